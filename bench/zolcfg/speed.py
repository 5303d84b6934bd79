#!/usr/bin/env python3
"""Runs the speed figures of zolcfg and the driver in one go and prints them as one table.

Usage: bench/zolcfg/speed.py [--build DIR] [--sizes N,N,...] [--rounds R] [--startup-rounds R]
                             [--startup-only]

- Start-up: `zolcfg --dir D get storetype CSV alias` on the default configuration against
  `git config -f F --get core.x` on a one-key file.
- Whole configuration: `zolcfg --json export` of N store types and N stores against a C program on
  inih that parses both files and dumps every key as JSON (bench/zolcfg/inih_dump.c) and, up to
  10,000, a Python configparser script that does the same.
- One attribute through the exports: build/bench/driver/attribute_bench (a cached GetValues and a
  SetValues against a stat and an atomic replace with fsync of the same size).

Whole processes are timed side by side, round by round; the table holds medians and the ratios of
medians. The peers it needs (git, inih, a C compiler) are installed when missing (Debian).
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

# The Debian packages of the peers and of building the inih dump.
PEER_PACKAGES = ["git", "libinih-dev", "gcc", "pkg-config"]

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


def check_dump(output, count):
    document = json.loads(output)
    if [len(sections) for sections in document.values()] != [count, count]:
        sys.exit("a dump did not read every section")




def ensure_packages():
    missing = [package for package in PEER_PACKAGES
               if subprocess.run(["dpkg-query", "-W", "-f=${Status}", package], capture_output=True,
                                 text=True).stdout.find("install ok installed") < 0]
    if not missing:
        return
    print(f"installing: {' '.join(missing)}", file=sys.stderr)
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    environment = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    subprocess.run(sudo + ["apt-get", "update", "-qq"], check=True, env=environment)
    subprocess.run(sudo + ["apt-get", "install", "-y", "-qq"] + missing, check=True, env=environment)


def build_inih_dump(folder):
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "inih_dump.c")
    program = os.path.join(folder, "inih_dump")
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "inih"], check=True, capture_output=True,
                           text=True).stdout.split()
    subprocess.run(["cc", "-O2", "-o", program, source] + flags, check=True)
    return program


def run(command, timeout=1800):
    started = time.perf_counter()
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
    elapsed = time.perf_counter() - started
    if done.returncode != 0:
        sys.exit(f"{command[0]} failed ({done.returncode}): {done.stderr.decode(errors='replace')}")
    return elapsed, done.stdout


def interleaved_medians(commands, rounds):
    """Runs each command once per round, in turn; the median seconds of each."""
    times = {name: [] for name in commands}
    for _ in range(rounds):
        for name, command in commands.items():
            times[name].append(run(command)[0])
    return {name: statistics.median(values) for name, values in times.items()}


def startup_figures(zolcfg, folder, rounds):
    config = os.path.join(folder, "startup")
    os.makedirs(config)
    get = [zolcfg, "--dir", config, "get", "storetype", "CSV", "alias"]
    # The first command writes the default store types and what their first reading derives.
    run(get)
    git_file = os.path.join(folder, "startup.gitconfig")
    with open(git_file, "w", encoding="utf-8") as out:
        out.write("[core]\n\tx = 1\n")
    git = ["git", "config", "-f", git_file, "--get", "core.x"]
    return interleaved_medians({"zolcfg": get, "git": git}, rounds)


def export_figures(zolcfg, inih_dump, folder, count, rounds, with_configparser):
    config = os.path.join(folder, f"export-{count}")
    os.makedirs(config)
    write_configuration(config, count)
    files = [os.path.join(config, "sources.ini"), os.path.join(config, "kvrods.ini")]
    commands = {"zolcfg": zolcfg_command(zolcfg, config), "inih": [inih_dump] + files}
    check_export(run(commands["zolcfg"])[1], count)
    check_dump(run(commands["inih"])[1], count)
    if with_configparser:
        commands["configparser"] = configparser_command(config)
        check_dump(run(commands["configparser"])[1], count)
    medians = interleaved_medians(commands, rounds)
    shutil.rmtree(config, ignore_errors=True)
    return medians


def attribute_figures(bench):
    done = subprocess.run([bench, "--benchmark_format=json", "--benchmark_repetitions=5",
                           "--benchmark_report_aggregates_only=true"], check=True, capture_output=True,
                          text=True)
    figures = {}
    for entry in json.loads(done.stdout)["benchmarks"]:
        if entry.get("aggregate_name") == "median":
            name = entry["run_name"].split("/")[0].removeprefix("BM_")
            scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3}[entry["time_unit"]]
            figures[name] = entry["real_time"] * scale
    return figures


def milliseconds(seconds):
    return f"{seconds * 1000:,.2f} ms"


def microseconds(seconds):
    return f"{seconds * 1e6:,.2f} µs"


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(root, "build"))
    parser.add_argument("--sizes", default="1000,10000,100000")
    parser.add_argument("--rounds", type=int, default=3, help="rounds of each export")
    parser.add_argument("--startup-rounds", type=int, default=301)
    parser.add_argument("--startup-only", action="store_true", help="the start-up figure alone")
    args = parser.parse_args()
    zolcfg = os.path.join(args.build, "tools", "zolcfg", "zolcfg")
    bench = os.path.join(args.build, "bench", "driver", "attribute_bench")
    for program in (zolcfg,) if args.startup_only else (zolcfg, bench):
        if not os.access(program, os.X_OK):
            sys.exit(f"{program} is missing: build first (cmake --build {args.build})")
    ensure_packages()

    folder = tempfile.mkdtemp(prefix="zolcfg-speed-")
    try:
        inih_dump = build_inih_dump(folder)
        rows = []
        startup = startup_figures(zolcfg, folder, args.startup_rounds)
        rows.append(("start-up: `zolcfg get` / `git config --get`", milliseconds(startup["zolcfg"]),
                     milliseconds(startup["git"]), f"{startup['zolcfg'] / startup['git']:.2f}"))
        sizes = [] if args.startup_only else [int(size) for size in args.sizes.split(",")]
        for count in sizes:
            medians = export_figures(zolcfg, inih_dump, folder, count, args.rounds, count <= 10000)
            rows.append((f"`zolcfg --json export`, {count:,} store types and stores / inih dump",
                         milliseconds(medians["zolcfg"]), milliseconds(medians["inih"]),
                         f"{medians['zolcfg'] / medians['inih']:.2f}"))
            if "configparser" in medians:
                rows.append(("the same / configparser dump", milliseconds(medians["zolcfg"]),
                             milliseconds(medians["configparser"]),
                             f"{medians['zolcfg'] / medians['configparser']:.2f}"))
        if not args.startup_only:
            attribute = attribute_figures(bench)
            rows.append(("cached `GetValues` of one attribute / one `stat`",
                         microseconds(attribute["GetValuesOfOneAttribute"]),
                         microseconds(attribute["StatOfTheStoreTypesFile"]),
                         f"{attribute['GetValuesOfOneAttribute'] / attribute['StatOfTheStoreTypesFile']:.2f}"))
            rows.append(("`SetValues` of one attribute / atomic replace with fsync",
                         microseconds(attribute["SetValuesOfOneAttribute"]),
                         microseconds(attribute["AtomicReplaceOfTheSameSize"]),
                         f"{attribute['SetValuesOfOneAttribute'] / attribute['AtomicReplaceOfTheSameSize']:.2f}"))
    finally:
        shutil.rmtree(folder, ignore_errors=True)

    print(f"One run on a machine with {os.cpu_count()} cores; medians, ratio zolConfiguration / peer:")
    print()
    print("| figure | zolConfiguration | peer | ratio |")
    print("|---|---|---|---|")
    for row in rows:
        print("| " + " | ".join(row) + " |")


if __name__ == "__main__":
    main()
