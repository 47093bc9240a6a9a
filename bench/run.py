#!/usr/bin/env python3
"""Times tarnic against the floor (bench/floor.c) on generated new-mail folders.

Both run with no controlling terminal (a new session), standard input from /dev/null and
standard output to /dev/null, in turn (A B A B). Before timing, their reports are compared byte
for byte (the login time line aside, as the clock moves between runs). The settings:

  warm       page cache warm, 0 to 100,000 files and two one-message folders, after a warm-up
  latency    through bench/slowfs.c, a FUSE file system that waits about --latency-ms in every
             lookup, getattr, open, read and readdir, with kernel caching off: 10 and 1,000 files
  cold       the page cache dropped before every run (root only): 10,000 files
  callgrind  instructions under valgrind's callgrind, all threads counted: 10,000 files

    run.py [--build DIR] [--settings warm,latency,cold,callgrind] [--latency-ms MS] [--work DIR]

The programs are taken from the benchmark build (--build, build-bench/ by default) unless named
with --tarnic, --floor, --measure and --slowfs. A setting that cannot run here says why and is
skipped, and so are its targets. Exits 1 if a target that was measured is missed.
"""
import argparse
import contextlib
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True  # leave no cache folder in the source tree
import generate  # noqa: E402

SETTINGS = ("warm", "latency", "cold", "callgrind")
MEASURE = None  # the launcher, bench/measure.c


class Skip(Exception):
    """A setting that cannot run on this machine, with the reason."""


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


def commands(args, folder):
    return [args.tarnic, "-c", folder, "user", "server"], [args.floor, folder, "user", "server"]


def measure(name, files, tarnic, floor, rounds, warm_up=True, before=lambda: None):
    """Medians over rounds of A B runs; before() runs ahead of every run, the checks included."""
    before()
    theirs = report_of(tarnic)
    before()
    if theirs != report_of(floor):
        sys.exit("%s: the reports of tarnic and the floor differ" % name)
    if warm_up:
        run_once(tarnic)
        run_once(floor)
    times = {"tarnic": [], "floor": []}
    peaks = {"tarnic": 0, "floor": 0}
    for _ in range(rounds):
        for who, argv in (("tarnic", tarnic), ("floor", floor)):
            before()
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


def print_header(title):
    print()
    print(title)
    print("%-12s %8s %12s %11s %7s %13s %12s %11s" % (
        "folder", "files", "tarnic ms", "floor ms", "ratio", "ms/1000 files", "tarnic KiB",
        "floor KiB"), flush=True)


def print_row(row):
    files = row["files"]
    per_thousand = row["tarnic"] / files * 1000 if files else 0
    print("%-12s %8d %12.3f %11.3f %7.3f %13.3f %12d %11d" % (
        row["name"], files, row["tarnic"], row["floor"], row["tarnic"] / row["floor"],
        per_thousand, row["tarnic_peak"], row["floor_peak"]), flush=True)


def warm_rounds(files):
    return 101 if files <= 10 else 21 if files <= 1000 else 9


def warm(args):
    print_header("warm page cache")
    folders = [(str(n), n, generate.make_folder(args.work, n)) for n in generate.SIZES]
    small, big = generate.make_body_pair(args.work)
    folders += [("4 KiB body", 1, small), ("10 MiB body", 1, big)]
    rows = {}
    for name, files, folder in folders:
        tarnic, floor = commands(args, folder)
        rows[name] = measure(name, files, tarnic, floor, warm_rounds(files))
        print_row(rows[name])
    return rows


def unmount(mountpoint):
    for argv in (["fusermount3", "-u", mountpoint], ["fusermount3", "-u", "-z", mountpoint],
                 ["umount", "-l", mountpoint]):
        if shutil.which(argv[0]) is None:
            continue
        if subprocess.run(argv, stderr=subprocess.DEVNULL).returncode == 0:
            return
    print("could not unmount %s" % mountpoint, file=sys.stderr)


@contextlib.contextmanager
def slow_mount(slowfs, delay_ms, source, work):
    """source seen through the slow file system, unmounted again however the block ends."""
    mountpoint = tempfile.mkdtemp(prefix="slow-", dir=work)
    errors = tempfile.TemporaryFile()
    server = subprocess.Popen([slowfs, "%.3f" % (delay_ms * 1000), source, mountpoint],
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=errors)
    try:
        deadline = time.monotonic() + 10
        while not os.path.ismount(mountpoint):
            ended = server.poll()
            if ended is not None or time.monotonic() > deadline:
                errors.seek(0)
                said = errors.read().decode(errors="replace").strip()
                why = ("it ended with %d" % ended if ended is not None
                       else "no mount after 10 s") + (": " + said if said else "")
                raise Skip("could not mount the slow file system (%s)" % why)
            time.sleep(0.02)
        yield mountpoint
    finally:
        if os.path.ismount(mountpoint):
            unmount(mountpoint)
        try:
            server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()
        errors.close()
        with contextlib.suppress(OSError):
            os.rmdir(mountpoint)


def latency(args):
    if args.slowfs is None:
        raise Skip("libfuse3 was not found when the benchmark was configured "
                   "(Debian: libfuse3-dev, then configure again)")
    if not os.path.exists("/dev/fuse"):
        raise Skip("/dev/fuse is missing")
    rows = {}
    for files in (10, 1000):
        source = generate.make_folder(args.work, files)
        with slow_mount(args.slowfs, args.latency_ms, source, args.work) as folder:
            if not rows:
                print_header("latency: %g ms per lookup, getattr, open, read and readdir "
                             "(drawn from %g to %g ms), no kernel cache" % (
                                 args.latency_ms, args.latency_ms / 2, args.latency_ms * 1.5))
            tarnic, floor = commands(args, folder)
            name = str(files)
            # No warm-up: nothing is cached to warm. The report checks have shown the kernel
            # every name, which it looks up one at a time in a folder the first time only.
            rows[name] = measure(name, files, tarnic, floor, 21 if files <= 10 else 5,
                                 warm_up=False)
            print_row(rows[name])
    return rows


DROP_CACHES = "/proc/sys/vm/drop_caches"


def drop_page_cache():
    os.sync()
    with open(DROP_CACHES, "w") as caches:
        caches.write("3\n")


def cold(args):
    if not hasattr(os, "geteuid") or os.geteuid() != 0:
        raise Skip("dropping the page cache needs root")
    try:
        drop_page_cache()
    except OSError as e:
        raise Skip("cannot drop the page cache (%s: %s)" % (DROP_CACHES, e.strerror))
    folder = generate.make_folder(args.work, 10000)
    kind = subprocess.run(["stat", "-f", "-c", "%T", folder], capture_output=True,
                          text=True).stdout.strip()
    if kind in ("tmpfs", "ramfs"):
        raise Skip("%s is held in memory (%s); give --work a folder on a disk" % (folder, kind))
    print_header("cold page cache: synced and dropped before every run")
    tarnic, floor = commands(args, folder)
    rows = {"10000": measure("10000", 10000, tarnic, floor, 9, warm_up=False,
                             before=drop_page_cache)}
    print_row(rows["10000"])
    return rows


def instructions(argv, out_file):
    subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out_file] + argv,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, start_new_session=True, check=True)
    with open(out_file) as profile:
        for line in profile:
            if line.startswith(("summary:", "totals:")):
                return int(line.split()[1])
    sys.exit("%s: no instruction count in %s" % (argv[0], out_file))


def callgrind(args):
    if shutil.which("valgrind") is None:
        raise Skip("valgrind is not installed (Debian: valgrind)")
    files = 10000
    folder = generate.make_folder(args.work, files)
    tarnic, floor = commands(args, folder)
    print()
    print("instructions under callgrind, all threads, %d files" % files)
    print("%-12s %16s %12s" % ("", "instructions", "per file"), flush=True)
    counts = {}
    for who, argv in (("tarnic", tarnic), ("floor", floor)):
        counts[who] = instructions(argv, os.path.join(args.work, "callgrind.%s.out" % who))
        print("%-12s %16d %12.0f" % (who, counts[who], counts[who] / files), flush=True)
    print("%-12s %16s %12.3f" % ("ratio", "", counts["tarnic"] / counts["floor"]), flush=True)
    return counts


def ratio(row):
    return row["tarnic"] / row["floor"]


def checks(results, latency_ms):
    """(what, got, target, met) for every target; got is None where its setting did not run."""
    warm_rows = results.get("warm")
    slow = results.get("latency")
    cold_rows = results.get("cold")
    counts = results.get("callgrind")

    def check(what, rows, value, shown, limit, target):
        if rows is None:
            return what, None, target, False
        got = value(rows)
        return what, shown % got, target, got <= limit

    peaks = [row["tarnic_peak"] for rows in (warm_rows, slow, cold_rows) if rows
             for row in rows.values()]
    return [
        check("program/floor, 1,000 files, %g ms per operation" % latency_ms, slow,
              lambda r: ratio(r["1000"]), "%.3f", 0.20, "<= 0.20"),
        check("program/floor, 10,000 files, cold cache", cold_rows,
              lambda r: ratio(r["10000"]), "%.3f", 0.40, "<= 0.40"),
        check("program/floor, 100,000 files, warm", warm_rows,
              lambda r: ratio(r["100000"]), "%.3f", 0.80, "<= 0.80"),
        check("program/floor, 10 files, warm", warm_rows,
              lambda r: ratio(r["10"]), "%.3f", 1.10, "<= 1.10"),
        check("program/floor, 0 files, warm", warm_rows,
              lambda r: ratio(r["0"]), "%.3f", 1.50, "<= 1.50"),
        check("instructions per file, program/floor", counts,
              lambda c: c["tarnic"] / c["floor"], "%.3f", 2.0, "<= 2.0"),
        check("peak memory, most of any run", peaks or None,
              max, "%d KiB", 4096, "<= 4096 KiB"),
        check("peak memory, 100,000 minus 1,000", warm_rows,
              lambda r: r["100000"]["tarnic_peak"] - r["1000"]["tarnic_peak"], "%d KiB", 512,
              "<= 512 KiB"),
        check("cost per file, 100,000 vs 1,000", warm_rows,
              lambda r: (r["100000"]["tarnic"] / 100000) / (r["1000"]["tarnic"] / 1000),
              "%.3f", 1.20, "<= 1.20"),
        check("10 MiB body vs 4 KiB body", warm_rows,
              lambda r: r["10 MiB body"]["tarnic"] / r["4 KiB body"]["tarnic"], "%.3f", 1.05,
              "<= 1.05 (noise)"),
    ]


def main():
    parser = argparse.ArgumentParser(
        description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(os.path.dirname(HERE), "build-bench"),
                        help="the benchmark build folder (default: build-bench/)")
    parser.add_argument("--tarnic")
    parser.add_argument("--floor")
    parser.add_argument("--measure")
    parser.add_argument("--slowfs")
    parser.add_argument("--no-slowfs", action="store_true",
                        help="the slow file system was not built: skip the latency setting")
    parser.add_argument("--settings", default=",".join(SETTINGS),
                        help="which to run, comma-separated (default: %(default)s)")
    parser.add_argument("--latency-ms", type=float, default=1.0,
                        help="the mean wait of the latency setting (default: 1)")
    parser.add_argument("--work", default=os.path.join(tempfile.gettempdir(), "tarnic-bench"),
                        help="where the folders are generated (default: %(default)s)")
    args = parser.parse_args()
    wanted = [s.strip() for s in args.settings.split(",") if s.strip()]
    unknown = [s for s in wanted if s not in SETTINGS]
    if unknown or not wanted:
        parser.error("settings are %s" % ", ".join(SETTINGS))
    if args.latency_ms <= 0:
        parser.error("--latency-ms must be more than 0")
    args.tarnic = args.tarnic or os.path.join(args.build, "tarnic")
    args.floor = args.floor or os.path.join(args.build, "bench", "floor")
    args.measure = args.measure or os.path.join(args.build, "bench", "measure")
    if args.no_slowfs:
        args.slowfs = None
    elif args.slowfs is None:
        built = os.path.join(args.build, "bench", "slowfs")
        args.slowfs = built if os.path.exists(built) else None
    for program in (args.tarnic, args.floor, args.measure):
        if not os.access(program, os.X_OK):
            sys.exit("%s is missing: build with `cmake --workflow --preset bench`" % program)
    args.work = os.path.abspath(args.work)
    global MEASURE
    MEASURE = args.measure

    os.makedirs(args.work, exist_ok=True)
    print("tarnic %s, folders under %s" % (args.tarnic, args.work), flush=True)
    runners = {"warm": warm, "latency": latency, "cold": cold, "callgrind": callgrind}
    results = {}
    skipped = []
    for setting in SETTINGS:
        if setting not in wanted:
            continue
        try:
            results[setting] = runners[setting](args)
        except Skip as why:
            print("\n%s: skipped, %s" % (setting, why), flush=True)
            skipped.append(setting)

    print()
    missed = False
    for what, got, target, met in checks(results, args.latency_ms):
        if got is None:
            continue
        print("%-48s %12s  target %-16s %s" % (what, got, target, "met" if met else "MISSED"))
        missed = missed or not met
    if skipped:
        print("not measured here: %s" % ", ".join(skipped))
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
