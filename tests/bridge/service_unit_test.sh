#!/usr/bin/env bash
# tests/bridge/service_unit_test.sh UNIT PROGRAM MANDIR README: the generated service unit lets
# the bridge open every kind of serial device the README names, tells how to hand it secrets
# as credentials, and passes systemd-analyze verify.
set -euo pipefail
unit=$1 program=$2 mandir=$3 readme=$4
root=$(cd "$(dirname "$0")/../.." && pwd)
status=0
# USB adapters by their stable names (ttyUSB, ttyACM) and the other kinds the README lists.
kinds=$( (echo ttyUSB; echo ttyACM; grep -o '`\(tty[A-Za-z]*\|rfcomm\)\*`' "$readme" | tr -d '`*') | sort -u)
[ -n "$kinds" ] || { echo "no serial device kinds found in $readme" >&2; exit 1; }
for kind in $kinds; do
    if ! grep -qx "DeviceAllow=char-$kind rw" "$unit"; then
        echo "$unit: no DeviceAllow=char-$kind rw" >&2
        status=1
    fi
done
grep -q "LoadCredential=" "$unit" || { echo "$unit: does not tell how to pass credentials" >&2; status=1; }
# The built program where the unit looks for it, in a staging root.
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
path=$(sed -n 's/^ExecStart=\([^ ]*\).*/\1/p' "$unit")
mkdir -p "$stage$(dirname "$path")"
ln -s "$(realpath "$program")" "$stage$path"
"$root/scripts/verify-unit.sh" "$unit" "$stage" "$mandir" || status=1
exit $status
