#!/usr/bin/env python3
"""Checks the translation catalogs (i18n/*.ts) against the sources, changing nothing:

- every text the sources put through tr() is in its catalog (else: scripts/translations.sh);
- every message is translated, none left unfinished or empty;
- a translation keeps its source's placeholders (%1, %2, %n: a lost one is a wrong message)
  and its line breaks' count where the source has some (columns of --help).

    scripts/check_translations.py [LUPDATE]

Exit status 0 when all is well, 1 with every finding listed."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CATALOGS = {
    'base': ['protocol', 'port', 'files', 'traffic', 'engine'],
    'windows': ['windowcore', 'widgets', 'selftest', 'setup'],
    'cli': ['cli', 'checkout'],
    'bridge': ['bridge', 'sim'],
}
LANGUAGES = ['de', 'zh_CN']
PLACEHOLDER = re.compile(r'%(?:L?[1-9][0-9]?|n)')


def messages(path):
    for context in ET.parse(path).getroot().iter('context'):
        name = context.findtext('name')
        for message in context.iter('message'):
            yield name, message


def translations(message):
    translation = message.find('translation')
    if translation is None:
        return None, []
    forms = translation.findall('numerusform')
    texts = [f.text or '' for f in forms] if forms else [translation.text or '']
    return translation, texts


def check_catalog(path, findings):
    for context, message in messages(path):
        source = message.findtext('source') or ''
        where = f'{os.path.relpath(path, ROOT)}: {context}: "{source[:60]}"'
        translation, texts = translations(message)
        if translation is None or translation.get('type') in ('unfinished', 'vanished', 'obsolete') \
                or not all(t.strip() for t in texts):
            kind = 'unfinished' if translation is None else (translation.get('type') or 'empty')
            findings.append(f'{where}: {kind}')
            continue
        wanted = sorted(set(PLACEHOLDER.findall(source)))
        for text in texts:
            got = sorted(set(PLACEHOLDER.findall(text)))
            numerus = message.get('numerus') == 'yes'
            if numerus and '%n' in wanted and '%n' not in got and len(texts) > 1:
                got = sorted(set(got) | {'%n'})  # a singular form may spell "one"
            if got != wanted:
                findings.append(f'{where}: placeholders {got} in "{text[:60]}", the source has {wanted}')
            if source.count('\n') and text.count('\n') != source.count('\n'):
                findings.append(f'{where}: {text.count(chr(10))} line breaks, the source has {source.count(chr(10))}')


def main():
    lupdate = sys.argv[1] if len(sys.argv) > 1 else shutil.which('lupdate') or '/usr/lib/qt6/bin/lupdate'
    findings = []
    with tempfile.TemporaryDirectory() as scratch:
        for catalog, folders in CATALOGS.items():
            for language in LANGUAGES:
                path = os.path.join(ROOT, 'i18n', f'{catalog}_{language}.ts')
                if not os.path.exists(path):
                    findings.append(f'{os.path.relpath(path, ROOT)}: missing')
                    continue
                check_catalog(path, findings)
                copy = os.path.join(scratch, os.path.basename(path))
                shutil.copy(path, copy)
                subprocess.run([lupdate, '-silent', '-no-obsolete', '-locations', 'none', '-extensions', 'cpp,h',
                                '-I', ROOT]
                               + [os.path.join(ROOT, f) for f in folders] + ['-ts', copy],
                               check=True, capture_output=True)
                known = {(c, m.findtext('source'), m.findtext('comment')) for c, m in messages(path)}
                for c, m in messages(copy):
                    if (c, m.findtext('source'), m.findtext('comment')) not in known:
                        findings.append(f'{os.path.relpath(path, ROOT)}: {c}: "{(m.findtext("source") or "")[:60]}" '
                                        'is in the sources but not in the catalog (run scripts/translations.sh)')
                    if m.find('translation') is not None and m.find('translation').get('type') == 'vanished':
                        pass
                kept = {(c, m.findtext('source'), m.findtext('comment')) for c, m in messages(copy)
                        if m.find('translation') is None or m.find('translation').get('type') not in ('vanished', 'obsolete')}
                for entry in sorted(known - kept, key=str):
                    findings.append(f'{os.path.relpath(path, ROOT)}: {entry[0]}: "{(entry[1] or "")[:60]}" '
                                    'is no longer in the sources (run scripts/translations.sh)')
    for finding in findings:
        print(finding)
    print(f'{len(findings)} finding(s)' if findings else 'every catalog is current and complete')
    return 1 if findings else 0


if __name__ == '__main__':
    sys.exit(main())
