#!/usr/bin/env python3
"""Test data for merge_bench.sh, the same on every run (fixed seed).

  gen_merge_data.py numbers DIR   three files numbers1..3.txt: 10,000,000 random 11-digit
                                  mobile numbers in all, a third of them repeats, CR LF
  gen_merge_data.py text DIR      text.txt: 1,000,000 lines of Chinese and English words in
                                  mixed letter case, code page 936, CR LF
  gen_merge_data.py tiny DIR      tiny.txt: 20,000,000 lines of one character each (letters of
                                  both cases, digits, signs), LF
  gen_merge_data.py huge DIR      huge.txt: one line of 200 MB of Chinese and English words,
                                  code page 936, CR LF
"""
import os
import random
import sys

HANZI = None


def hanzi():
    # The 3755 characters of the first level of GB2312.
    global HANZI
    if HANZI is None:
        HANZI = [bytes([hi, lo]).decode("gb2312") for hi in range(0xB0, 0xD8) for lo in range(0xA1, 0xFF)
                 if not (hi == 0xD7 and lo > 0xF9)]
    return HANZI


ENGLISH = ("market price order phone number contact service office supply trade city road "
           "company limited group china beijing shanghai steel paper food travel hotel").split()


def words(rng, count):
    out = []
    for _ in range(count):
        if rng.random() < 0.5:
            out.append("".join(rng.choice(hanzi()) for _ in range(rng.randint(2, 4))))
        else:
            word = rng.choice(ENGLISH)
            case = rng.random()
            out.append(word.upper() if case < 0.25 else word.capitalize() if case < 0.6 else word)
    return " ".join(out)


def numbers(folder, total=10_000_000, files=3):
    rng = random.Random(20240611)
    distinct = total - total // 3
    seen = set()
    while len(seen) < distinct:
        seen.add(b"1%d%09d" % (rng.randint(3, 9), rng.randrange(10**9)))
    unique = list(seen)
    lines = unique + [rng.choice(unique) for _ in range(total - distinct)]
    rng.shuffle(lines)
    share = (len(lines) + files - 1) // files
    for i in range(files):
        with open(os.path.join(folder, "numbers%d.txt" % (i + 1)), "wb") as f:
            f.write(b"\r\n".join(lines[i * share:(i + 1) * share]) + b"\r\n")


def text(folder, total=1_000_000):
    rng = random.Random(20240612)
    lines = [words(rng, rng.randint(2, 5)).encode("gbk") for _ in range(total)]
    with open(os.path.join(folder, "text.txt"), "wb") as f:
        f.write(b"\r\n".join(lines) + b"\r\n")


def tiny(folder, total=20_000_000):
    rng = random.Random(20240613)
    alphabet = bytes(range(0x21, 0x7F))
    # A block of random lines, taken again and again in a shifting order: cheap to make, and
    # every character comes often.
    block = bytearray()
    for c in rng.choices(alphabet, k=1 << 20):
        block += bytes([c, 0x0A])
    with open(os.path.join(folder, "tiny.txt"), "wb") as f:
        written = 0
        while written < total:
            start = 2 * rng.randrange(1 << 20)
            piece = (block[start:] + block[:start])[:2 * min(1 << 20, total - written)]
            f.write(piece)
            written += len(piece) // 2


def huge(folder, size=200 << 20):
    rng = random.Random(20240614)
    block = words(rng, 400_000).encode("gbk") + b" "
    with open(os.path.join(folder, "huge.txt"), "wb") as f:
        written = 0
        while written < size:
            piece = block[:size - written]
            if len(piece) < len(block):
                piece = piece[:piece.rfind(b" ") + 1]  # no character cut in two
            f.write(piece)
            written += len(piece)
            if len(piece) < len(block):
                break
        f.write(b"\r\n")


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("numbers", "text", "tiny", "huge"):
        sys.exit(__doc__)
    globals()[sys.argv[1]](sys.argv[2])
