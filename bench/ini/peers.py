#!/usr/bin/env python3
"""zolini against the INI tools a user may already have: git config, crudini, Python's configparser.

Times whole processes, as a script calling them sees them: reading a key of the last section,
setting that key, and listing the section names, in files of 10, 1,000 and 100,000 sections of 5
keys each. One round runs every tool for every operation and size, in an order that turns from
round to round, so that a change in the machine's speed meets all of them alike. Each time is the
median over the rounds; each ratio is the median of the per-round ratios zolini / peer (below 1:
zolini is faster).

Notes on fairness:
- git has no command that lists sections; "git config --list --name-only" (every key, as
  section.key) stands in for it.
- zolini flushes the new file and its folder to disk on every set; git, crudini and configparser
  do not. The folder given with --dir decides what a flush costs (tmpfs: nothing).
- configparser runs as "python3 -c" with a short script; its times include Python's start-up, as
  any command-line use of it would.
- crudini and configparser take seconds per call on 100,000 sections: they run only on files of
  at most --slow-limit sections (1,000 unless told otherwise).

Usage: bench/ini/peers.py [--zolini PATH] [--rounds N] [--sizes 10,1000,100000] [--dir DIR]
                          [--slow-limit SECTIONS]
"""

import argparse
import os
import shutil
import statistics
import sys
import tempfile
import time

KEYS_PER_SECTION = 5
OPERATIONS = ("get", "set", "sections")

CONFIGPARSER_SCRIPT = r"""
import configparser, sys
op, path = sys.argv[1], sys.argv[2]
c = configparser.ConfigParser(interpolation=None)
c.read(path)
if op == "get":
    print(c[sys.argv[3]][sys.argv[4]])
elif op == "set":
    c[sys.argv[3]][sys.argv[4]] = sys.argv[5]
    with open(path, "w") as f:
        c.write(f)
else:
    print("\n".join(c.sections()))
"""


def command(tool, zolini, op, path, section, key, value):
    """The argument vector that makes `tool` do `op` on `path`."""
    if tool == "zolini":
        return {"get": [zolini, "get", path, section, key],
                "set": [zolini, "set", path, section, key, value],
                "sections": [zolini, "sections", path]}[op]
    if tool == "git":
        name = section + "." + key
        return {"get": ["git", "config", "-f", path, name],
                "set": ["git", "config", "-f", path, name, value],
                "sections": ["git", "config", "-f", path, "--list", "--name-only"]}[op]
    if tool == "crudini":
        return {"get": ["crudini", "--get", path, section, key],
                "set": ["crudini", "--set", path, section, key, value],
                "sections": ["crudini", "--get", path]}[op]
    return [sys.executable, "-c", CONFIGPARSER_SCRIPT, op, path, section, key, value]


def write_file(path, sections):
    with open(path, "w") as f:
        for i in range(sections):
            f.write("[s%d]\n" % i)
            for j in range(KEYS_PER_SECTION):
                f.write("k%d = value %d %d\n" % (j, i, j))


def run(argv, env):
    """Wall seconds of one run of `argv`, its output thrown away; fails on a non-zero exit."""
    start = time.perf_counter()
    with open(os.devnull, "wb") as null:
        to_null = [(os.POSIX_SPAWN_DUP2, null.fileno(), 1)]
        pid = os.posix_spawnp(argv[0], argv, env, file_actions=to_null)
        _, status, _ = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("failed: " + " ".join(argv))
    return wall


def output_of(argv, env):
    read, write = os.pipe()
    pid = os.posix_spawnp(argv[0], argv, env, file_actions=[(os.POSIX_SPAWN_DUP2, write, 1)])
    os.close(write)
    with os.fdopen(read, "rb") as f:
        out = f.read()
    os.waitpid(pid, 0)
    return out.decode().strip()


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    built = os.path.join(here, "..", "..", "build", "tools", "zolini", "zolini")
    parser.add_argument("--zolini", default=built,
                        help="the zolini to time (default: build/tools/zolini/zolini)")
    parser.add_argument("--rounds", type=int, default=15,
                        help="rounds, each running everything once")
    parser.add_argument("--sizes", default="10,1000,100000", help="section counts, comma-separated")
    parser.add_argument("--dir", default=None,
                        help="folder for the files (default: the temporary folder)")
    parser.add_argument("--slow-limit", type=int, default=1000,
                        help="largest file, in sections, for crudini and configparser")
    args = parser.parse_args()
    zolini = os.path.abspath(args.zolini)
    if not os.access(zolini, os.X_OK):
        sys.exit("no zolini at %s (build first, or give --zolini)" % zolini)
    sizes = [int(s) for s in args.sizes.split(",")]
    tools = ["zolini"] + [t for t in ("git", "crudini") if shutil.which(t)] + ["configparser"]
    # git reads only the given file, not the user's or the system's settings.
    env = dict(os.environ, GIT_CONFIG_NOSYSTEM="1", GIT_CONFIG_GLOBAL=os.devnull, LC_ALL="C")

    folder = tempfile.mkdtemp(prefix="zolini-peers-", dir=args.dir)
    try:
        jobs = {}  # (size, op, tool) -> the file it works on
        for size in sizes:
            source = os.path.join(folder, "read-%d.ini" % size)
            write_file(source, size)
            for tool in tools:
                if tool in ("crudini", "configparser") and size > args.slow_limit:
                    continue
                # each tool sets in its own copy
                own = os.path.join(folder, "%s-%d.ini" % (tool, size))
                shutil.copyfile(source, own)
                for op in OPERATIONS:
                    jobs[(size, op, tool)] = own if op == "set" else source
        key = "k%d" % (KEYS_PER_SECTION - 1)
        for (size, op, tool), path in jobs.items():  # every tool reads the same before it is timed
            if op == "get":
                got = output_of(command(tool, zolini, op, path, "s%d" % (size - 1), key, ""), env)
                if got != "value %d %d" % (size - 1, KEYS_PER_SECTION - 1):
                    sys.exit("%s read %r from %s" % (tool, got, path))

        order = list(jobs)
        times = {job: [] for job in order}
        for r in range(args.rounds):
            for job in order[r % len(order):] + order[:r % len(order)]:
                size, op, tool = job
                value = "round %d" % r  # a new value each round: every set changes the file
                argv = command(tool, zolini, op, jobs[job], "s%d" % (size - 1), key, value)
                times[job].append(run(argv, env))
            print("round %d of %d done" % (r + 1, args.rounds), file=sys.stderr)

        print("median wall time in ms over %d rounds; ratio: median of zolini/peer per round"
              % args.rounds)
        peers = tools[1:]
        print("%-9s %-9s %8s" % ("sections", "operation", "zolini") +
              "".join(" %12s %8s" % (p, "ratio") for p in peers))
        for size in sizes:
            for op in OPERATIONS:
                ours = times[(size, op, "zolini")]
                row = "%-9d %-9s %8.2f" % (size, op, 1000 * statistics.median(ours))
                for peer in peers:
                    if (size, op, peer) not in times:
                        row += " %12s %8s" % ("-", "-")
                        continue
                    theirs = times[(size, op, peer)]
                    ratio = statistics.median(a / b for a, b in zip(ours, theirs))
                    row += " %12.2f %8.2f" % (1000 * statistics.median(theirs), ratio)
                print(row)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
