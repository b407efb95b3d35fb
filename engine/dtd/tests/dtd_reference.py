#!/usr/bin/python3
"""The DTD reader's references.

  dtd_reference.py flatten FILE    the DTD with every external parameter entity's reference replaced
                                   by its file's text (recursively) and its declaration removed
  dtd_reference.py elements FILE   lxml's reading of the DTD (external modules loaded by libxml2), one
                                   line per declared element in the reader's test form: "name: EMPTY",
                                   "name: ANY", "name: mixed(a b)" or "name: <model>", and
                                   "name required: a b" (sorted) where it requires attributes

Models are written with one-member groups dropped and a group of the same kind without occurrence
spliced into its parent, which is how libxml2's binary trees print and how the test writes ours.
"""
import os
import re
import sys

QUOTED = r'(?:"[^"]*"|\'[^\']*\')'
EXTERNAL = re.compile(r'<!ENTITY\s+%\s+([^\s%;]+)\s+(?:SYSTEM\s+(' + QUOTED + r')|PUBLIC\s+' + QUOTED +
                      r'\s+(' + QUOTED + r'))\s*>')
REFERENCE = re.compile(r'%([^;%\s]+);')


COMMENT = re.compile(r'<!--.*?-->', re.S)


def flatten(path, depth=0):
    if depth > 16:
        raise SystemExit('modules nest too deep at ' + path)
    with open(path, encoding='utf-8', errors='replace') as f:
        text = f.read()
    # Comments are kept as they are: their examples declare and refer to modules too.
    pieces = COMMENT.split(text)
    comments = COMMENT.findall(text)
    # The first declaration naming an installed file wins: the driver's declarations inside its
    # configuration-error section name a web address.
    modules = {}
    for piece in pieces:
        for m in EXTERNAL.finditer(piece):
            system = os.path.join(os.path.dirname(path), (m.group(2) or m.group(3))[1:-1])
            if os.path.isfile(system):
                modules.setdefault(m.group(1), system)

    def replace(m):
        system = modules.get(m.group(1))
        if system is None:
            return m.group(0)
        return flatten(system, depth + 1)

    out = []
    for i, piece in enumerate(pieces):
        out.append(REFERENCE.sub(replace, EXTERNAL.sub('', piece)))
        if i < len(comments):
            out.append(comments[i])
    return ''.join(out)


OCCUR = {'once': '', 'opt': '?', 'mult': '*', 'plus': '+'}


def node(content):
    """lxml's content tree as ('name', n) | ('seq'|'or', [members]) | ('rep', occ, inner)."""
    if content.type == 'element':
        result = ('name', content.name)
    elif content.type == 'pcdata':
        result = ('name', '#PCDATA')
    else:
        kind = content.type
        members = []
        for child in (content.left, content.right):
            if child is None:
                continue
            n = node(child)
            members.extend(n[1] if n[0] == kind else [n])
        result = (kind, members) if len(members) > 1 else members[0]
    occ = OCCUR[content.occur]
    return ('rep', occ, result) if occ else result


def show(n):
    if n[0] == 'name':
        return n[1]
    if n[0] == 'rep':
        return show(n[2]) + n[1]
    return '(' + (', ' if n[0] == 'seq' else ' | ').join(show(m) for m in n[1]) + ')'


def names(content, out):
    if content is None:
        return out
    if content.type == 'element':
        out.append(content.name)
    names(content.left, out)
    names(content.right, out)
    return out


def qualified(declaration):
    """libxml2 keeps a prefix apart from the local name."""
    return declaration.prefix + ':' + declaration.name if declaration.prefix else declaration.name


def elements(path):
    from lxml import etree
    dtd = etree.DTD(path)
    lines = []
    for el in dtd.elements():
        if el.type == 'undefined':
            continue
        if el.type == 'empty':
            model = 'EMPTY'
        elif el.type == 'any':
            model = 'ANY'
        elif el.type == 'mixed':
            model = 'mixed(' + ' '.join(names(el.content, [])) + ')'
        else:
            model = show(node(el.content))
        lines.append(qualified(el) + ': ' + model)
        required = sorted({qualified(a) for a in el.attributes() if a.default == 'required'})
        if required:
            lines.append(qualified(el) + ' required: ' + ' '.join(required))
    return lines


if __name__ == '__main__':
    command, path = sys.argv[1], sys.argv[2]
    if command == 'flatten':
        sys.stdout.write(flatten(path))
    elif command == 'elements':
        sys.stdout.write(''.join(line + '\n' for line in elements(path)))
    else:
        raise SystemExit('unknown command ' + command)
