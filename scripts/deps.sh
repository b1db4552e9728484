#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests, the demo and the package need, when
# missing.
# With --fuzz also clang, its sanitizer and fuzzer runtimes and llvm-symbolizer (scripts/fuzz.sh).
set -euo pipefail

packages=(
    build-essential cmake pkg-config
    qt6-base-dev qt6-serialport-dev libgl-dev
    qt6-tools-dev qt6-l10n-tools qt6-translations-l10n fonts-wqy-microhei
    libgtest-dev libgmock-dev
    fonts-liberation
    xvfb xauth
    python3-serial
    ser2net
    libqt6svg6
    scdoc man-db
    poppler-utils
    dpkg-dev lintian desktop-file-utils appstream systemd
    libmosquitto-dev mosquitto mosquitto-clients
    libmodbus-dev mbpoll python3-pymodbus python3-serial-asyncio
    iproute2
    qt6-websockets-dev chromium chromium-driver python3-selenium prometheus
)
if [ "${1:-}" = "--fuzz" ]; then
    packages+=(clang libclang-rt-dev llvm)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
