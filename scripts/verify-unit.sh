#!/usr/bin/env bash
# scripts/verify-unit.sh UNIT ROOT MANDIR: systemd-analyze verify on an instance of the bridge's
# service template UNIT, installed under ROOT (an unpacked package, a staging folder): its
# ExecStart program must be there, and its Documentation= page in MANDIR (a folder with man1/).
# Warnings (an unknown key, a setting in the wrong section) fail too.
set -euo pipefail
unit=$1 root=$(realpath "$2") mandir=$3
command -v systemd-analyze >/dev/null || { echo "verify-unit.sh: systemd-analyze is missing (scripts/deps.sh)" >&2; exit 1; }
program=$(sed -n 's/^ExecStart=\([^ ]*\).*/\1/p' "$unit")
[ -x "$root$program" ] || { echo "verify-unit.sh: $(basename "$unit") starts $program, which is not in $root" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The unit as it is but for the root of its program; verify needs an instance of a template.
sed "s#^ExecStart=$program #ExecStart=$root$program #" "$unit" >"$work/telvora-bridge@hall-a.service"
if ! messages=$(MANPATH=$mandir systemd-analyze verify "$work/telvora-bridge@hall-a.service" 2>&1) || [ -n "$messages" ]; then
    echo "$(basename "$unit"): $messages" >&2
    exit 1
fi
echo "$(basename "$unit"): ok"
