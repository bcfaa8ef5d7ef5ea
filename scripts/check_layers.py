#!/usr/bin/env python3
"""Fails when a source file of src/ or tools/ includes what layers.txt does
not allow, naming the file and line of each offending include; and when code
under src/ calls a test seam, a function whose name ends in _for_testing.
Such a function is declared in a header of src/ (and defined beside it) so
that tests can reach it; the product itself never calls it.

    scripts/check_layers.py [ROOT]    (default: the repository this is in)

The rules and their format are described at the top of layers.txt.
"""

import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCE_SUFFIXES = ('.h', '.cc')
THIRD_PARTY = ('nlohmann', 'openssl', 'stb')
SCANNED = ('src', 'tools')
SEAM_CALL = re.compile(r'\b([A-Za-z_]\w*_for_testing)\s*\(')
# What may stand before a declared name in its declaration: a return type
# with its qualifiers, template arguments and attributes.
DECLARED_TYPE = re.compile(r'[\w\s:<>,*&\[\]]*[\w*&>\]]')
NOT_A_TYPE = {'return', 'co_return', 'co_yield', 'throw', 'else', 'do', 'case', 'new',
              'delete', 'sizeof', 'not', 'and', 'or'}


class TableError(Exception):
    pass


def read_table(path):
    """Returns ({prefix: {name: reason}}, [the layers of src/, lowest first])
    from layers.txt."""
    blocks = {}
    order = []
    rules = None
    last = None
    with open(path, encoding='utf-8') as table:
        for number, line in enumerate(table, 1):
            text = line.rstrip('\n')
            stripped = text.strip()
            if not stripped or text.startswith('#'):
                continue
            where = f'{path}:{number}'
            if stripped.startswith('order:'):
                if order:
                    raise TableError(f'{where}: a second order line')
                order = [name.strip() for name in stripped[len('order:'):].split('<')]
                if not all(order) or len(set(order)) != len(order):
                    raise TableError(f'{where}: the order names each folder once, '
                                     f'separated by <')
            elif stripped.startswith('[') and stripped.endswith(']'):
                prefix = stripped[1:-1].strip().rstrip('/')
                if prefix in blocks:
                    raise TableError(f'{where}: block [{prefix}] appears twice')
                rules = blocks[prefix] = {}
                last = None
            elif stripped.startswith('+'):
                if rules is None:
                    raise TableError(f'{where}: a rule before the first [block]')
                name, _, reason = stripped[1:].partition(' ')
                if not reason.strip():
                    raise TableError(f'{where}: the rule +{name} gives no reason')
                rules[name] = reason.strip()
                last = name
            elif text[0].isspace() and last is not None:
                rules[last] += ' ' + stripped  # a reason continued
            else:
                raise TableError(f'{where}: neither order, [block], +rule nor a continued '
                                 f'reason')
    if not order:
        raise TableError(f'{path}: no order line')
    return blocks, order


def top_folder(relative):
    """'src/network/x.cc' -> 'src/network'."""
    return '/'.join(relative.split('/')[:2])


def folder_names(root):
    """The names `#include "NAME/..."` may start with: folders of src/, tools/."""
    names = set()
    for scanned in SCANNED:
        base = os.path.join(root, scanned)
        if os.path.isdir(base):
            names.update(entry for entry in os.listdir(base)
                         if os.path.isdir(os.path.join(base, entry)))
    return names


def check_names(blocks, known):
    classes = {'<system>'} | {f'<{name}>' for name in THIRD_PARTY}
    for prefix, rules in blocks.items():
        for name in rules:
            if name not in known and name not in classes:
                raise TableError(f'layers.txt: [{prefix}] allows +{name}, which is neither a '
                                 f'folder of src/ or tools/ nor one of {sorted(classes)}')


def check_order(blocks, order):
    """Every block of a folder of src/ belongs to a layer of the order, and
    its rules name only layers below it: a rule that points up is refused
    before any file is read."""
    for prefix, rules in blocks.items():
        parts = prefix.split('/')
        if parts[0] != 'src' or len(parts) < 2:
            continue
        layer = parts[1]
        if layer not in order:
            raise TableError(f'layers.txt: [{prefix}] names a folder the order does not have')
        for name in rules:
            if name.startswith('<'):
                continue
            if name not in order or order.index(name) >= order.index(layer):
                raise TableError(f'layers.txt: [{prefix}] allows +{name}, which is not below '
                                 f'{layer} in the order')


def matches(prefix, relative):
    return relative == prefix or relative.startswith((prefix + '/', prefix + '.'))


def allowed_for(blocks, relative):
    allowed = set()
    for prefix, rules in blocks.items():
        if matches(prefix, relative):
            allowed.update(rules)
    return allowed


def include_target(bracket, name):
    """What an include needs a rule for, or None when it is always allowed."""
    if bracket == '"':
        return name.split('/')[0] if '/' in name else None
    first = name.split('/')[0]
    if first in THIRD_PARTY:
        return f'<{first}>'
    if '.' not in name and '/' not in name:
        return None  # the C++ standard library
    return '<system>'


def source_files(root):
    for scanned in SCANNED:
        for directory, _, files in os.walk(os.path.join(root, scanned)):
            for file_name in sorted(files):
                if file_name.endswith(SOURCE_SUFFIXES):
                    path = os.path.join(directory, file_name)
                    yield os.path.relpath(path, root).replace(os.sep, '/'), path


def violations(root, blocks):
    for relative, path in sorted(source_files(root)):
        folder = top_folder(relative)
        if folder not in blocks:
            yield f'{relative}: layers.txt has no block [{folder}] for this folder'
            continue
        own = folder.split('/')[1]
        allowed = allowed_for(blocks, relative)
        with open(path, encoding='utf-8', errors='replace') as source:
            for number, line in enumerate(source, 1):
                found = INCLUDE.match(line)
                if not found:
                    continue
                bracket, name = found.groups()
                target = include_target(bracket, name)
                if target is None or target == own or target in allowed:
                    continue
                shown = f'"{name}"' if bracket == '"' else f'<{name}>'
                yield (f'{relative}:{number}: includes {shown}, but {folder} may not '
                       f'include {target} (layers.txt)')


def blank(text):
    """The text with every character but line ends turned into a space, so
    that what is left keeps its line numbers."""
    return re.sub(r'[^\n]', ' ', text)


def literal_end(text, start):
    """Where the string or character literal opening at `start` ends."""
    quote = text[start]
    end = start + 1
    while end < len(text) and text[end] not in (quote, '\n'):
        end += 2 if text[end] == '\\' else 1
    return min(end + 1, len(text))


def raw_string_end(text, start):
    """Where the raw string literal whose quote opens at `start` ends."""
    delimiter = text[start + 1:text.find('(', start)]
    end = text.find(')' + delimiter + '"', start)
    return len(text) if end < 0 else end + len(delimiter) + 2


def directive_end(text, start):
    """Where the preprocessor line at `start` ends, with its continued lines."""
    end = start
    while True:
        line_end = text.find('\n', end)
        if line_end < 0:
            return len(text)
        if not text[end:line_end].rstrip().endswith('\\'):
            return line_end
        end = line_end + 1


def code_only(text):
    """The source with comments, string and character literals and
    preprocessor lines blanked out: what is left is code, line for line."""
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        line_start = text.rfind('\n', 0, i) + 1
        if text.startswith('//', i):
            end = text.find('\n', i)
            end = len(text) if end < 0 else end
        elif text.startswith('/*', i):
            end = text.find('*/', i + 2)
            end = len(text) if end < 0 else end + 2
        elif c == '"' and re.search(r'(?<!\w)(?:u8|u|U|L)?R$', text[line_start:i]):
            end = raw_string_end(text, i)
        elif c == '"' or (c == "'" and not text[i - 1:i].isdigit()):  # 1'000 is a number
            end = literal_end(text, i)
        elif c == '#' and not text[line_start:i].strip():
            end = directive_end(text, i)
        else:
            out.append(c)
            i += 1
            continue
        out.append(blank(text[i:end]))
        i = end
    return ''.join(out)


def is_declaration(code, start):
    """Whether the name at `start`, followed by its parameter list, is being
    declared or defined rather than called: within its statement it stands
    after a type, not after an operator, a keyword or nothing at all."""
    statement = max(code.rfind(mark, 0, start) for mark in ';{}') + 1
    before = code[statement:start]
    before = re.sub(r'(?:\w+\s*)?(?:::\s*\w+\s*)*::\s*$', '', before)  # Class::, ::
    before = re.sub(r'\b(?:public|protected|private)\s*:(?!:)', ' ', before).strip()
    if not before or not DECLARED_TYPE.fullmatch(before):
        return False
    return re.split(r'\W+', before.rstrip('*&>] \t\n'))[-1] not in NOT_A_TYPE


def seam_calls(root):
    """Code under src/ that calls a *_for_testing function: its seam is for
    tests only."""
    for relative, path in sorted(source_files(root)):
        if not relative.startswith('src/'):
            continue
        with open(path, encoding='utf-8', errors='replace') as source:
            code = code_only(source.read())
        for found in SEAM_CALL.finditer(code):
            if is_declaration(code, found.start(1)):
                continue
            number = code.count('\n', 0, found.start(1)) + 1
            yield (f'{relative}:{number}: calls {found.group(1)}, a seam for tests only: '
                   f'code under src/ may declare and define a *_for_testing function, '
                   f'never call it')


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), '..')
    root = os.path.realpath(root)
    try:
        blocks, order = read_table(os.path.join(root, 'layers.txt'))
        check_names(blocks, folder_names(root))
        check_order(blocks, order)
    except (TableError, OSError) as error:
        print(f'check_layers: {error}', file=sys.stderr)
        return 1
    includes = list(violations(root, blocks))
    calls = list(seam_calls(root))
    for line in includes + calls:
        print(line, file=sys.stderr)
    if includes:
        print(f'check_layers: {len(includes)} include(s) against the layers', file=sys.stderr)
    if calls:
        print(f'check_layers: {len(calls)} call(s) of test seams under src/', file=sys.stderr)
    if includes or calls:
        return 1
    print('check_layers: every include of src/ and tools/ follows layers.txt, and no code '
          'under src/ calls a *_for_testing seam')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
