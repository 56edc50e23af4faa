#!/usr/bin/env python3
"""Checks the includes between the folders of src/ against the layers of docs/ARCHITECTURE.md.

The document's block fenced as ```layers names the folders of src/, one layer
a line, the top layer first ("entry", then "main_window", ...). A file may
include headers of its own folder and of folders on lower layers only: an
include of a folder on its own line or above is reported, and so is a folder
of src/ that no layer names. With every include going down, the folders can
hold no include cycle.

Usage: check-layers.py SRC_DIR ARCHITECTURE_MD
Exit 0 when every include goes down, 1 with one line a fault otherwise,
2 when the arguments or the document's block are unusable.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/[^"]*"', re.M)


def read_layers(md_path):
    text = open(md_path, encoding='utf-8').read()
    m = re.search(r'^```layers\n(.*?)^```', text, re.M | re.S)
    if not m:
        return None
    layers = {}
    for depth, line in enumerate(l for l in m.group(1).splitlines() if l.strip()):
        for folder in line.split('#')[0].split():
            layers[folder.rstrip('/')] = depth
    return layers


def folder_includes(src):
    """(folder, file, line number, included folder) for each include of another folder."""
    for folder in sorted(os.listdir(src)):
        top = os.path.join(src, folder)
        if not os.path.isdir(top):
            continue
        for dirpath, _, files in os.walk(top):
            for name in sorted(files):
                if not name.endswith(('.h', '.hpp', '.cpp')):
                    continue
                path = os.path.join(dirpath, name)
                text = open(path, encoding='utf-8', errors='replace').read()
                for m in INCLUDE.finditer(text):
                    target = m.group(1)
                    if target != folder and os.path.isdir(os.path.join(src, target)):
                        line = text.count('\n', 0, m.start()) + 1
                        yield folder, os.path.relpath(path, src), line, target


def main(argv):
    if len(argv) != 3:
        print('usage: check-layers.py SRC_DIR ARCHITECTURE_MD')
        return 2
    src, md = argv[1], argv[2]
    layers = read_layers(md)
    if not layers:
        print(f'{md}: no ```layers block')
        return 2
    faults = []
    folders = sorted(d for d in os.listdir(src) if os.path.isdir(os.path.join(src, d)))
    for folder in folders:
        if folder not in layers:
            faults.append(f'src/{folder}/ is on no layer of {md}')
    for folder, path, line, target in folder_includes(src):
        if folder not in layers or target not in layers:
            continue
        if layers[target] <= layers[folder]:
            where = 'its own layer' if layers[target] == layers[folder] else 'a higher layer'
            faults.append(f'src/{path}:{line}: includes {target}/, on {where} than {folder}/')
    for f in faults:
        print(f)
    if not faults:
        print(f'{len(folders)} folders, every include goes to a lower layer')
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
