#!/usr/bin/env bash
# scripts/package-check.sh [PACKAGE.deb]: installs the package (default: the one in build/) on
# this machine, checks that every program answers --version with the package's version and that
# the desktop files, manual pages and completion are in place, then purges it and checks that
# none of its files is left. Needs root or sudo; a telvora-tools already installed is refused.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
if [ $# -gt 0 ]; then
    deb=$1
else
    debs=("$build"/telvora-tools_*.deb)
    deb=${debs[0]}
fi
[ -f "$deb" ] || { echo "package-check.sh: no package; run scripts/package.sh first" >&2; exit 1; }
deb=$(realpath "$deb")
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if dpkg-query -W -f='${Status}' telvora-tools 2>/dev/null | grep -q "ok installed"; then
    echo "package-check.sh: telvora-tools is installed already; remove it first" >&2
    exit 1
fi

failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

listing=$(mktemp)
trap '$sudo apt-get purge -y -qq telvora-tools >/dev/null 2>&1 || true; rm -f "$listing"' EXIT

echo "== install $(basename "$deb")"
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "$deb" >/dev/null
version=$(dpkg-query -W -f='${Version}' telvora-tools)
dpkg -L telvora-tools >"$listing"

echo "== --version (package $version)"
for program in telvora telvora-sim telvora-selftest telvora-setup telvora-bridge; do
    path=$(command -v "$program") || { fail "$program is not on PATH"; continue; }
    [ "$path" = "/usr/bin/$program" ] || fail "$program is $path, not /usr/bin/$program"
    said=$(QT_QPA_PLATFORM=offscreen "$program" --version 2>&1) || fail "$program --version failed"
    [ "$said" = "$program $version" ] && echo "$said" || fail "$program --version says '$said'"
done

echo "== files"
for file in \
    /usr/share/applications/io.telvora.Selftest.desktop /usr/share/applications/io.telvora.Setup.desktop \
    /usr/share/icons/hicolor/scalable/apps/io.telvora.Selftest.svg \
    /usr/share/icons/hicolor/scalable/apps/io.telvora.Setup.svg \
    /usr/share/metainfo/io.telvora.Selftest.metainfo.xml /usr/share/metainfo/io.telvora.Setup.metainfo.xml \
    /usr/share/bash-completion/completions/telvora \
    /usr/share/doc/telvora-tools/copyright /usr/share/doc/telvora-tools/changelog.gz; do
    [ -f "$file" ] || fail "$file is missing"
done
for page in telvora telvora-sim telvora-selftest telvora-setup telvora-bridge; do
    found=$(man -w "$page" 2>/dev/null) || { fail "man $page finds nothing"; continue; }
    [ "$found" = "/usr/share/man/man1/$page.1.gz" ] || fail "man $page is $found"
done
echo "$(wc -l <"$listing") paths installed"

echo "== purge"
DEBIAN_FRONTEND=noninteractive $sudo apt-get purge -y -qq telvora-tools >/dev/null
left=0
while IFS= read -r path; do
    # Folders such as /usr/bin stay for other packages; ours (named telvora) must go.
    if [ -e "$path" ] && { [ ! -d "$path" ] || [[ $path == *telvora* ]]; }; then
        fail "left after purge: $path"
        left=$((left + 1))
    fi
done <"$listing"
[ $left -eq 0 ] && echo "nothing of the package is left"
exit $failed
