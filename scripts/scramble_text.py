#!/usr/bin/env python3
"""Prints text read from standard input, scrambled with a key, as a C++ string literal.

The About box keeps its note only in this form (src/about/about_text.h); the program's
UnscrambleText gives the text back with the same key:

    printf '%s' 'The note.' | scripts/scramble_text.py 271828
"""
import sys

BYTES_PER_LINE = 22


def scramble(text: bytes, key: bytes) -> bytes:
    return bytes(code ^ key[i % len(key)] for i, code in enumerate(text))


def main() -> None:
    if len(sys.argv) != 2 or not sys.argv[1]:
        sys.exit("usage: scramble_text.py KEY < text")
    scrambled = scramble(sys.stdin.buffer.read().rstrip(b"\n"), sys.argv[1].encode("latin-1"))
    for start in range(0, len(scrambled), BYTES_PER_LINE):
        chunk = scrambled[start:start + BYTES_PER_LINE]
        print('    "' + "".join(f"\\x{code:02x}" for code in chunk) + '"')


if __name__ == "__main__":
    main()
