"""The interface's own helpers that translate a text they are handed, as xgettext keywords.

    helpers.py LIST     one --keyword option a line, for the sources named in the file LIST

A helper says it translates by naming the parameter `english` (a `std::string_view`, a
`const std::string&` or a `const char*`): `caption(app, ctx, "Name")` is then read like
`tr(language, "Name")`, so a text passed through a helper reaches the template without a marker at
the call. Each keyword takes the text's position and the call's argument count, once for every
count the helper's default arguments allow, so a call of another function of that name with
another count is not read.
"""

import re
import sys

# A parameter holding a text to translate.
ENGLISH = re.compile(r"(?:\bstd::string_view|\bstd::string\s*&|\bchar\s*\*)\s*english$")
NAME = re.compile(r"(std::)?([A-Za-z_]\w*)\s*\($")
# Read with their own keywords (a context argument among them); and the catalogue's own look-ups.
OWN_KEYWORDS = {"tr", "tr_context", "count_label"}
LOOK_UPS = "app-ui/kit/i18n/"


def strip_comments_and_strings(text):
    """`text` with comments blanked and string and character literals emptied, lengths kept."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + " " * (min(j, n) - i - 1) + (c if j < n else ""))
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def parameters(text, start):
    """The top-level comma-separated parts between the parenthesis at `start` and its match."""
    depth, parts, begin = 0, [], start + 1
    for i in range(start, len(text)):
        c = text[i]
        if c in "(<[{":
            depth += 1
        elif c in ")>]}":
            depth -= 1
            if depth == 0:
                parts.append(text[begin:i])
                return [p.strip() for p in parts if p.strip()]
        elif c == "," and depth == 1:
            parts.append(text[begin:i])
            begin = i + 1
    return None


def keywords_of(text):
    """The (name, position, argument count) of every helper declared or defined in `text`."""
    code = strip_comments_and_strings(text)
    found = set()
    for m in re.finditer(r"\(", code):
        name = NAME.search(code[max(0, m.start() - 80) : m.start() + 1])
        # A type such as std::function<std::string(std::string_view english)> is no helper.
        if not name or name.group(1) or name.group(2) in OWN_KEYWORDS:
            continue
        params = parameters(code, m.start())
        if not params:
            continue
        plain = [p.split("=", 1)[0].strip() for p in params]
        at = next((i for i, p in enumerate(plain) if ENGLISH.search(p)), None)
        if at is None:
            continue
        required = sum(1 for p in params if "=" not in p)
        for count in range(max(required, at + 1), len(params) + 1):
            found.add((name.group(2), at + 1, count))
    return found


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    found = set()
    with open(argv[1], encoding="utf-8") as names:
        for path in names.read().split():
            if path.startswith(LOOK_UPS):
                continue
            with open(path, encoding="utf-8") as f:
                found |= keywords_of(f.read())
    for name, at, count in sorted(found):
        print(f"--keyword={name}:{at},{count}t")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
