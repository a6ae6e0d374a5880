#!/usr/bin/env python3
"""Writes a gzip twin (NAME.gz) beside every file of the web game that a server sends compressed,
byte for byte the same each time (no time stamp, no file name inside), and prints the sizes.

    web-compress.py SITE
"""
import gzip
import os
import sys

COMPRESSED = (".wasm", ".js", ".data", ".html", ".svg")


def main():
    site = sys.argv[1]
    raw_total = sent_total = 0
    for name in sorted(os.listdir(site)):
        path = os.path.join(site, name)
        if not name.endswith(COMPRESSED) or not os.path.isfile(path):
            continue
        with open(path, "rb") as f:
            raw = f.read()
        packed = gzip.compress(raw, compresslevel=9, mtime=0)
        with open(path + ".gz", "wb") as f:
            f.write(packed)
        raw_total += len(raw)
        sent_total += len(packed)
        print(f"  {name:<12} {len(raw):>10,} bytes, {len(packed):>10,} compressed")
    print(f"  {'in all':<12} {raw_total:>10,} bytes, {sent_total:>10,} compressed")


if __name__ == "__main__":
    main()
