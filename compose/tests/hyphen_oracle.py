"""Reference hyphenation points from Debian's python3-pyphen.

usage: hyphen_oracle.py <pattern file> <left> <right> < words
Reads one UTF-8 word a line and prints, for each, its break positions (characters before the
break), comma-separated, one line a word.
"""
import sys

import pyphen


def main():
    path, left, right = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    hyph = pyphen.Pyphen(filename=path, left=left, right=right)
    out = []
    for line in sys.stdin.buffer.read().decode('utf-8').split('\n'):
        if line:
            out.append(','.join(str(int(p)) for p in hyph.positions(line)))
    sys.stdout.write('\n'.join(out) + '\n')


if __name__ == '__main__':
    main()
