#!/usr/bin/env bash
# Brings the translation catalogs (i18n/*.ts) up to date with the sources: every text in tr()
# appears, new ones unfinished, gone ones dropped. Then translate the unfinished ones (Qt
# Linguist, or the XML by hand, keeping to i18n/glossary.md) and commit the .ts files.
#
#     scripts/translations.sh            update every catalog
#     scripts/translations.sh --check    change nothing; list what is missing or unfinished
set -euo pipefail
cd "$(dirname "$0")/.."

# Each catalog and the folders whose texts it holds.
declare -A folders=(
    [base]="protocol port files traffic engine"
    [windows]="windowcore widgets selftest setup"
    [cli]="cli checkout"
    [bridge]="bridge sim"
)
languages=(de zh_CN)
lupdate=$(command -v lupdate || echo /usr/lib/qt6/bin/lupdate)

if [ "${1:-}" = "--check" ]; then
    exec python3 scripts/check_translations.py "$lupdate"
fi

for catalog in base windows cli bridge; do
    ts=()
    for language in "${languages[@]}"; do
        ts+=("i18n/${catalog}_${language}.ts")
    done
    # -I .: the includes name their folder from the root; without the headers lupdate loses a
    # class's namespace, and tr() looks its texts up under the qualified name.
    # shellcheck disable=SC2086
    "$lupdate" -silent -no-obsolete -locations none -extensions cpp,h -I . ${folders[$catalog]} -ts "${ts[@]}"
done
