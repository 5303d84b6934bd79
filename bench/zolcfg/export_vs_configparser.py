#!/usr/bin/env python3
"""Times `zolcfg --json export` against a plain Python configparser script that reads the same
two INI files and dumps every key as JSON, whole processes side by side in one run.

Usage: bench/zolcfg/export_vs_configparser.py [--zolcfg PATH] [--count N] [--runs R] [--keep DIR]

Writes a store-types file of N store types and a stores file of N stores (one per store type),
runs both once to check their output and to settle the files, then R rounds of each, and prints
the median wall-clock times and their ratio. Only Python's standard library is used.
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

CONFIGPARSER_DUMP = r"""
import configparser, json, sys
document = {}
for path in sys.argv[1:]:
    parser = configparser.ConfigParser(interpolation=None, strict=False)
    parser.optionxform = str
    parser.read(path, encoding="utf-8")
    document[path] = {section: dict(parser[section]) for section in parser.sections()}
json.dump(document, sys.stdout)
"""


def zolcfg_command(zolcfg, folder):
    return [zolcfg, "--dir", folder, "--json", "export"]


def configparser_command(folder):
    return [sys.executable, "-c", CONFIGPARSER_DUMP, os.path.join(folder, "sources.ini"),
            os.path.join(folder, "kvrods.ini")]


def run(command, timeout):
    started = time.perf_counter()
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
    elapsed = time.perf_counter() - started
    if done.returncode != 0:
        sys.exit(f"{command[0]} failed ({done.returncode}): {done.stderr.decode(errors='replace')}")
    return elapsed, done.stdout


def check_dump(output, count):
    document = json.loads(output)
    if [len(sections) for sections in document.values()] != [count, count]:
        sys.exit("configparser did not read every section")


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--zolcfg", default=os.path.join(root, "build", "tools", "zolcfg", "zolcfg"))
    parser.add_argument("--count", type=int, default=10000)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--timeout", type=float, default=1800)
    parser.add_argument("--keep", help="write the files to this folder and leave them there")
    args = parser.parse_args()

    folder = args.keep or tempfile.mkdtemp(prefix="zolcfg-bench-")
    os.makedirs(folder, exist_ok=True)
    try:
        write_configuration(folder, args.count)
        elapsed, output = run(zolcfg_command(args.zolcfg, folder), args.timeout)
        check_export(output, args.count)
        print(f"first zolcfg export (checked): {elapsed:.2f} s")
        elapsed, output = run(configparser_command(folder), args.timeout)
        check_dump(output, args.count)
        print(f"first configparser dump (checked): {elapsed:.2f} s")
        zolcfg_times, python_times = [], []
        for _ in range(args.runs):
            zolcfg_times.append(run(zolcfg_command(args.zolcfg, folder), args.timeout)[0])
            python_times.append(run(configparser_command(folder), args.timeout)[0])
        zolcfg_median = statistics.median(zolcfg_times)
        python_median = statistics.median(python_times)
        print(f"{args.count} store types and {args.count} stores, median of {args.runs} runs:")
        print(f"  zolcfg --json export   {zolcfg_median:8.3f} s")
        print(f"  configparser to JSON   {python_median:8.3f} s")
        print(f"  ratio configparser / zolcfg: {python_median / zolcfg_median:.2f} "
              f"(above 1: zolcfg is faster)")
    finally:
        if not args.keep:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
