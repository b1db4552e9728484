#!/usr/bin/env bash
# scripts/package.sh [CMAKE OPTIONS]: builds the Debian package telvora-tools_<version>_<arch>.deb
# into build/ (or $BUILD_DIR) and checks it as distributions do: lintian (errors fail),
# desktop-file-validate and appstreamcli validate --no-net on the files in the package, every
# manual page rendered without warnings, and systemd-analyze verify on the bridge's service.
# Prints the package's path last.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/deps.sh"
# CI builds treat every warning as an error.
if [ -n "${CI:-}" ]; then
    "$root/scripts/build.sh" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON "$@"
else
    "$root/scripts/build.sh" "$@"
fi
rm -f "$build"/telvora-tools_*.deb
cmake --build "$build" --target package >/dev/null
debs=("$build"/telvora-tools_*.deb)
deb=${debs[0]}
[ -f "$deb" ] || { echo "package.sh: no package was made" >&2; exit 1; }

echo "== lintian $(basename "$deb")"
# Tags at warning level and below are listed, not fatal; the README names the ones we keep.
lintian --fail-on error --tag-display-limit 0 "$deb"

files=$(mktemp -d)
trap 'rm -rf "$files"' EXIT
dpkg-deb -x "$deb" "$files"

echo "== desktop-file-validate"
for entry in "$files"/usr/share/applications/*.desktop; do
    desktop-file-validate "$entry"
    echo "$(basename "$entry"): ok"
done

echo "== appstreamcli validate --no-net"
appstreamcli validate --no-net "$files"/usr/share/metainfo/*.metainfo.xml

echo "== manual pages"
for page in "$files"/usr/share/man/man1/*.1.gz; do
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    if [ -n "$warnings" ]; then
        echo "$(basename "$page"): $warnings" >&2
        exit 1
    fi
    echo "$(basename "$page"): ok"
done

echo "== systemd-analyze verify"
"$root/scripts/verify-unit.sh" "$files/usr/lib/systemd/system/telvora-bridge@.service" "$files" "$files/usr/share/man"
echo "$deb"
