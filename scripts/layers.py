#!/usr/bin/env python3
"""Checks the floors of the house: which folder's code may include which, and that no two
source files include each other in a circle (x.h with x.cpp counted as one).

    scripts/layers.py [ROOT]

Exit status 0 when all is well, 1 with every finding listed."""
import os
import re
import sys

# Each folder and the folders its code may include (its own always). From the floor up.
FLOORS = {
    'i18n': [],
    'protocol': ['i18n'],
    'port': ['i18n', 'protocol'],
    'files': ['i18n', 'protocol'],
    'traffic': ['i18n', 'protocol', 'files'],
    'engine': ['i18n', 'protocol', 'port', 'files', 'traffic'],
    'checkout': ['i18n', 'protocol', 'port', 'files', 'traffic', 'engine'],
    'sim': ['i18n', 'protocol', 'port', 'files', 'traffic'],
    'cli': ['i18n', 'protocol', 'port', 'files', 'traffic', 'engine', 'checkout'],
    'bridge': ['i18n', 'protocol', 'port', 'files', 'traffic', 'engine'],
    'windowcore': ['i18n', 'protocol', 'port', 'files', 'traffic'],
    'widgets': ['i18n', 'protocol', 'port', 'files', 'traffic', 'windowcore'],
    'selftest': ['i18n', 'protocol', 'port', 'files', 'traffic', 'engine', 'checkout', 'windowcore', 'widgets'],
    'setup': ['i18n', 'protocol', 'port', 'files', 'traffic', 'windowcore', 'widgets'],
}
GENERATED = {'version.h'}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def sources(root):
    for top in list(FLOORS) + ['tests', 'bench']:
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs[:] = [d for d in dirs if d != 'corpus']
            for name in files:
                if name.endswith(('.h', '.cpp')):
                    yield os.path.relpath(os.path.join(folder, name), root)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    files = set(sources(root))
    findings = []
    graph = {}
    for path in sorted(files):
        top = path.split('/')[0]
        module = os.path.splitext(path)[0]
        with open(os.path.join(root, path), encoding='utf-8', errors='replace') as f:
            text = f.read()
        for name in INCLUDE.findall(text):
            if name in GENERATED or name.endswith('.moc') or name.startswith('moc_'):
                continue
            if name not in files:
                findings.append(f'{path}: includes "{name}", which is not a path from the project root')
                continue
            target_top = name.split('/')[0]
            if top in FLOORS and target_top != top and target_top not in FLOORS[top]:
                findings.append(f'{path}: {top}/ may not include {name}')
            target = os.path.splitext(name)[0]
            if target != module:
                graph.setdefault(module, set()).add(target)
    findings += [f'include circle: {" -> ".join(c)}' for c in circles(graph)]
    for line in findings:
        print(line)
    if not findings:
        print(f'{len(files)} files: every include from the project root, on its floor, no circle')
    return 1 if findings else 0


def circles(graph):
    """The strongly connected parts of more than one module (Tarjan, iterative)."""
    index, low, on, stack, out, counter = {}, {}, set(), [], [], [0]
    for start in list(graph):
        if start in index:
            continue
        work = [(start, iter(sorted(graph.get(start, ()))))]
        index[start] = low[start] = counter[0]
        counter[0] += 1
        stack.append(start)
        on.add(start)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in index:
                    index[child] = low[child] = counter[0]
                    counter[0] += 1
                    stack.append(child)
                    on.add(child)
                    work.append((child, iter(sorted(graph.get(child, ())))))
                elif child in on:
                    low[node] = min(low[node], index[child])
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                part = []
                while True:
                    member = stack.pop()
                    on.discard(member)
                    part.append(member)
                    if member == node:
                        break
                if len(part) > 1:
                    out.append(sorted(part))
    return out


if __name__ == '__main__':
    sys.exit(main())
