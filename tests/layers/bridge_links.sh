#!/usr/bin/env bash
# bridge_links.sh BRIDGE: the daemon links no Qt Gui or Widgets and holds no symbol of the
# windows' or the command line's namespaces.
set -uo pipefail
bridge=$1
failures=0
if ldd "$bridge" | grep -E 'libQt6(Gui|Widgets)'; then
    echo "telvora-bridge links Qt Gui or Widgets"
    failures=$((failures + 1))
fi
symbols=$(nm -C "$bridge" | grep -E 'telvora::(selftest|setup|cli|widgets)::' | head -5)
if [ -n "$symbols" ]; then
    printf 'telvora-bridge holds symbols of the windows or the command line:\n%s\n' "$symbols"
    failures=$((failures + 1))
fi
[ $failures -eq 0 ] && echo "telvora-bridge: no Qt Gui, no window or command-line code"
exit $((failures > 0))
