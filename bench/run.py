#!/usr/bin/env python3
"""Times tarnic against the floor (bench/floor.c) on generated new-mail folders.

Both run with no controlling terminal (a new session), standard input from /dev/null and
standard output to /dev/null, in turn (A B A B) after a warm-up. Before timing, their reports
are compared byte for byte (the login time line aside, as the clock moves between runs).

    run.py --tarnic TARNIC --floor FLOOR --measure MEASURE [--work DIR]
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import generate  # noqa: E402


MEASURE = None  # the launcher, bench/measure.c


def run_once(argv):
    done = subprocess.run([MEASURE] + argv, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit("%s ended with %d" % (argv[0], done.returncode))
    wall, peak = done.stdout.split()
    return float(wall), int(peak)


def report_of(argv):
    with tempfile.TemporaryFile() as out:
        subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.DEVNULL,
                       start_new_session=True, check=True)
        out.seek(0)
        lines = out.read().split(b"\n")
    return lines[:1] + lines[2:]


def rounds_for(files):
    return 101 if files <= 10 else 21 if files <= 1000 else 9 if files <= 10000 else 5


def measure(name, files, tarnic, floor):
    if report_of(tarnic) != report_of(floor):
        sys.exit("%s: the reports of tarnic and the floor differ" % name)
    run_once(tarnic)
    run_once(floor)
    times = {"tarnic": [], "floor": []}
    peaks = {"tarnic": 0, "floor": 0}
    for _ in range(rounds_for(files)):
        for who, argv in (("tarnic", tarnic), ("floor", floor)):
            wall, peak = run_once(argv)
            times[who].append(wall)
            peaks[who] = max(peaks[who], peak)
    return {
        "name": name,
        "files": files,
        "tarnic": statistics.median(times["tarnic"]) * 1000,
        "floor": statistics.median(times["floor"]) * 1000,
        "tarnic_peak": peaks["tarnic"],
        "floor_peak": peaks["floor"],
    }


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tarnic", required=True)
    parser.add_argument("--floor", required=True)
    parser.add_argument("--measure", required=True)
    parser.add_argument("--work", default=os.path.join(tempfile.gettempdir(), "tarnic-bench"))
    args = parser.parse_args()
    global MEASURE
    MEASURE = args.measure

    os.makedirs(args.work, exist_ok=True)
    print("generating folders under %s" % args.work, flush=True)
    folders = [(str(n), n, generate.make_folder(args.work, n)) for n in generate.SIZES]
    small, big = generate.make_body_pair(args.work)
    folders += [("4 KiB body", 1, small), ("10 MiB body", 1, big)]

    rows = []
    header = "%-12s %8s %12s %11s %7s %13s %12s %11s" % (
        "folder", "files", "tarnic ms", "floor ms", "ratio", "ms/1000 files", "tarnic KiB",
        "floor KiB")
    print(header)
    for name, files, folder in folders:
        tarnic = [args.tarnic, "-c", folder, "user", "server"]
        floor = [args.floor, folder, "user", "server"]
        row = measure(name, files, tarnic, floor)
        rows.append(row)
        per_thousand = row["tarnic"] / files * 1000 if files else 0
        print("%-12s %8d %12.3f %11.3f %7.3f %13.3f %12d %11d" % (
            name, files, row["tarnic"], row["floor"], row["tarnic"] / row["floor"], per_thousand,
            row["tarnic_peak"], row["floor_peak"]), flush=True)

    by = {row["name"]: row for row in rows}
    ratio = by["100000"]["tarnic"] / by["100000"]["floor"]
    growth = (by["100000"]["tarnic"] / 100000) / (by["1000"]["tarnic"] / 1000)
    memory = by["100000"]["tarnic_peak"] - by["1000"]["tarnic_peak"]
    body = by["10 MiB body"]["tarnic"] / by["4 KiB body"]["tarnic"]
    startup = max(by[n]["tarnic"] / by[n]["floor"] for n in ("0", "10"))
    checks = [
        ("program/floor at 100,000 files", "%.3f" % ratio, "<= 1.10", ratio <= 1.10),
        ("cost per file, 100,000 vs 1,000", "%.3f" % growth, "<= 1.20", growth <= 1.20),
        ("peak memory, 100,000 minus 1,000", "%d KiB" % memory, "<= 512 KiB", memory <= 512),
        ("10 MiB body vs 4 KiB body", "%.3f" % body, "<= 1.05 (noise)", body <= 1.05),
        ("program/floor at 0 and 10 files", "%.3f" % startup, "<= 1.50", startup <= 1.50),
    ]
    print()
    for what, got, target, met in checks:
        print("%-36s %12s  target %-16s %s" % (what, got, target, "met" if met else "MISSED"))
    return 0 if all(met for *_, met in checks) else 1


if __name__ == "__main__":
    sys.exit(main())
