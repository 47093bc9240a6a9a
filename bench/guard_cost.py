#!/usr/bin/env python3
"""What the deadline's guard costs a normal run: two builds of tarnic side by side, one
without the guard (--base, for example a build of the commit before it) and one with it
(--guarded), over warm folders of 0 and 10 messages (bench/generate.py).

Each round runs base and guarded once each, in alternating order, through bench/measure.c
(no terminal, standard input and output /dev/null); the figure is the median of the paired
ratios guarded/base, with the quartiles of those ratios as the spread.

    guard_cost.py --base OLD/tarnic --guarded NEW/tarnic --measure build-bench/bench/measure
                  [--rounds 301] [--work DIR]

Pin it (taskset -c LIST python3 bench/guard_cost.py ...): both programs and their threads
stay on those CPUs.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True
import generate  # noqa: E402


def wall(measure, argv):
    done = subprocess.run([measure] + argv, capture_output=True, text=True, check=True)
    return float(done.stdout.split()[0])


def quartiles(values):
    q = statistics.quantiles(values, n=4)
    return q[0], q[2]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--base", required=True)
    parser.add_argument("--guarded", required=True)
    parser.add_argument("--measure", required=True)
    parser.add_argument("--rounds", type=int, default=301)
    parser.add_argument("--work")
    args = parser.parse_args()
    work = args.work or tempfile.mkdtemp(prefix="guard-cost-")
    print("%-9s %10s %10s %8s %17s" % ("messages", "base us", "guarded us", "ratio",
                                       "quartiles"))
    for count in (0, 10):
        folder = generate.make_folder(work, count)
        runs = {who: [path, "-c", folder, "user", "server"]
                for who, path in (("base", args.base), ("guarded", args.guarded))}
        for who in runs:  # warm-up
            wall(args.measure, runs[who])
        times = {"base": [], "guarded": []}
        ratios = []
        for i in range(args.rounds):
            order = ("base", "guarded") if i % 2 == 0 else ("guarded", "base")
            got = {who: wall(args.measure, runs[who]) for who in order}
            for who in got:
                times[who].append(got[who])
            ratios.append(got["guarded"] / got["base"])
        low, high = quartiles(ratios)
        print("%-9d %10.1f %10.1f %8.3f %8.3f-%.3f" % (
            count, statistics.median(times["base"]) * 1e6,
            statistics.median(times["guarded"]) * 1e6, statistics.median(ratios), low, high),
            flush=True)


if __name__ == "__main__":
    main()
