#!/usr/bin/env python3
"""Times `zolcfg --env import` of an exported configuration into a fresh folder against
`zolcfg --json export` of the same configuration, whole processes side by side.

Usage: bench/zolcfg/import_vs_export.py [--zolcfg PATH] [--counts N,N...] [--runs R]

For each N: writes N store types and N stores, exports them once (the document, checked), imports
that document once into a fresh folder and checks that exporting it gives every entry back
unchanged, then R interleaved rounds of an export of the written folder and an import into a new
empty folder each time. Prints the median wall-clock times, their ratio, and how each median grew
from one N to the next against N's growth. Import backups go to a scratch state folder
(XDG_STATE_HOME). Only Python's standard library is used.
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from generated_configuration import check_export, write_configuration


def run(command, timeout, environment=None):
    started = time.perf_counter()
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout,
                          env=environment)
    elapsed = time.perf_counter() - started
    if done.returncode != 0:
        sys.exit(f"{' '.join(command)} failed ({done.returncode}): {done.stderr.decode(errors='replace')}")
    return elapsed, done.stdout


def check_import(exported, document):
    # A fresh folder starts with the default store types: every entry of the document must come
    # back exactly as it went in, whatever else the folder holds.
    for part in ("storetypes", "stores"):
        by_name = {entry["name"]: entry for entry in json.loads(exported)[part]}
        for entry in json.loads(document)[part]:
            if by_name.get(entry["name"]) != entry:
                sys.exit(f"{part} entry {entry['name']} imported as {by_name.get(entry['name'])}")


class Bench:
    def __init__(self, zolcfg, scratch, timeout):
        self.zolcfg, self.scratch, self.timeout = zolcfg, scratch, timeout
        self.environment = dict(os.environ, XDG_STATE_HOME=os.path.join(scratch, "state"))
        self.folders = 0

    def export(self, folder):
        return run([self.zolcfg, "--dir", folder, "--json", "export"], self.timeout)

    def import_fresh(self, document_file):
        # A new empty folder for every import, so that each one creates everything.
        self.folders += 1
        folder = os.path.join(self.scratch, f"fresh{self.folders}")
        os.makedirs(folder)
        elapsed, _ = run([self.zolcfg, "--dir", folder, "--env", "import", document_file], self.timeout,
                         self.environment)
        return elapsed, folder

    def measure(self, count, runs):
        source = os.path.join(self.scratch, f"source{count}")
        os.makedirs(source)
        write_configuration(source, count)
        self.export(source)  # settles the keys the driver derives on a first reading
        _, document = self.export(source)
        check_export(document, count)
        document_file = os.path.join(self.scratch, f"document{count}.json")
        with open(document_file, "wb") as out:
            out.write(document)
        _, folder = self.import_fresh(document_file)
        check_import(self.export(folder)[1], document)
        shutil.rmtree(folder)
        export_times, import_times = [], []
        for _ in range(runs):
            export_times.append(self.export(source)[0])
            elapsed, folder = self.import_fresh(document_file)
            import_times.append(elapsed)
            shutil.rmtree(folder)
        return statistics.median(export_times), statistics.median(import_times)


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--zolcfg", default=os.path.join(root, "build", "tools", "zolcfg", "zolcfg"))
    parser.add_argument("--counts", default="1000,10000")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--timeout", type=float, default=1800)
    args = parser.parse_args()
    counts = [int(count) for count in args.counts.split(",")]

    scratch = tempfile.mkdtemp(prefix="zolcfg-import-bench-")
    try:
        bench = Bench(args.zolcfg, scratch, args.timeout)
        previous = None
        print(f"median of {args.runs} runs       export      import   import / export")
        for count in counts:
            export_median, import_median = bench.measure(count, args.runs)
            print(f"  N = {count:6d}   {export_median:9.3f} s {import_median:9.3f} s   "
                  f"{import_median / export_median:6.2f}")
            if previous is not None:
                last_count, last_export, last_import = previous
                print(f"  growth {last_count} -> {count} (N x{count / last_count:g}): "
                      f"export x{export_median / last_export:.1f}, import x{import_median / last_import:.1f}")
            previous = count, export_median, import_median
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
