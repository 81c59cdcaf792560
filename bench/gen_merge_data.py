#!/usr/bin/env python3
"""Test data for merge_bench.sh, the same on every run (fixed seed).

  gen_merge_data.py numbers DIR   three files numbers1..3.txt: 10,000,000 random 11-digit
                                  mobile numbers in all, a third of them repeats, CR LF
  gen_merge_data.py text DIR      text.txt: 1,000,000 lines of Chinese and English words in
                                  mixed letter case, code page 936, CR LF
"""
import os
import random
import sys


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
    # The 3755 characters of the first level of GB2312.
    hanzi = [bytes([hi, lo]).decode("gb2312") for hi in range(0xB0, 0xD8) for lo in range(0xA1, 0xFF)
             if not (hi == 0xD7 and lo > 0xF9)]
    english = ("market price order phone number contact service office supply trade city road "
               "company limited group china beijing shanghai steel paper food travel hotel").split()
    lines = []
    for _ in range(total):
        words = []
        for _ in range(rng.randint(2, 5)):
            if rng.random() < 0.5:
                words.append("".join(rng.choice(hanzi) for _ in range(rng.randint(2, 4))))
            else:
                word = rng.choice(english)
                case = rng.random()
                words.append(word.upper() if case < 0.25 else word.capitalize() if case < 0.6 else word)
        lines.append(" ".join(words).encode("gbk"))
    with open(os.path.join(folder, "text.txt"), "wb") as f:
        f.write(b"\r\n".join(lines) + b"\r\n")


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("numbers", "text"):
        sys.exit(__doc__)
    globals()[sys.argv[1]](sys.argv[2])
