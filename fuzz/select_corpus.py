#!/usr/bin/env python3
"""Picks a small corpus to keep in the repository from a large one: the few
inputs that together reach most of what the whole corpus reaches, chosen
greedily by the features libFuzzer records in a merge control file.

    TARGET -merge=1 -merge_control_file=CTL /tmp/empty BIG_DIR...
    select_corpus.py CTL OUT_DIR [COUNT]

copies at most COUNT (default 30) inputs to OUT_DIR, named by content hash,
and prints the share of features they keep. Inputs already in OUT_DIR (or
copies of them the merge read elsewhere) stay and count first: only inputs
that reach something new beside them are added.
"""
import hashlib
import os
import shutil
import sys


def read_control(path):
    with open(path) as f:
        lines = f.read().splitlines()
    count = int(lines[0])
    files = lines[2:2 + count]
    features = {}
    for line in lines[2 + count:]:
        parts = line.split()
        if parts and parts[0] == "FT":
            features[int(parts[1])] = set(int(x) for x in parts[2:])
    return files, features


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha1(f.read()).hexdigest()


def main(control, out, count):
    files, features = read_control(control)
    everything = set().union(*features.values()) if features else set()
    kept, covered = [], set()
    present = set()
    if os.path.isdir(out):
        for name in os.listdir(out):
            present.add(digest(os.path.join(out, name)))
    for i in list(features):
        if digest(files[i]) in present:
            covered |= features.pop(i)
    already = len(covered)
    while len(kept) < count:
        best = max(features, key=lambda i: (len(features[i] - covered), -os.path.getsize(files[i])), default=None)
        if best is None or not features[best] - covered:
            break
        kept.append(best)
        covered |= features.pop(best)
    os.makedirs(out, exist_ok=True)
    for i in kept:
        data = open(files[i], "rb").read()
        shutil.copyfile(files[i], os.path.join(out, hashlib.sha1(data).hexdigest()[:16]))
    share = 100.0 * len(covered) / max(1, len(everything))
    print("added %d inputs: %d features beside the %d already kept, %d of %d in all (%.1f%%)"
          % (len(kept), len(covered) - already, already, len(covered), len(everything), share))


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2], int(sys.argv[3]) if len(sys.argv) == 4 else 30)
