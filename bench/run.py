#!/usr/bin/env python3
"""Times tarnic against the floor (bench/floor.c) on generated new-mail folders.

Three programs run in turn in every round (A B C A B C): tarnic, the floor, and the confined
floor (the floor with a confinement of its own, nothing of the program's: no_new_privs, Landlock
handling every file-system right with reading granted beneath every top-level entry but /dev,
and a seccomp allow-list of its own calls, made right before its first message is opened). Each runs with no controlling terminal (a new session), standard
input from /dev/null and standard output to /dev/null. Before timing, their reports are compared
byte for byte (the login time line aside, as the clock moves between runs). Every ratio is the
median of the rounds' paired ratios (tarnic's run over the floor's run of the same round), shown
with its spread (the middle half of the rounds' ratios). The settings:

  warm       page cache warm, 0 to 100,000 files and two one-message folders, after a warm-up
  onecpu     as warm, 10,000 and 100,000 files, every program pinned to one CPU
  latency    through bench/slowfs.c, a FUSE file system that waits about --latency-ms in every
             lookup, getattr, open, read and readdir, with kernel caching off: 10 and 1,000 files;
             and the time to the first page of 1,000 files under a pseudo-terminal (until the
             page prompt shows) against bench/first_reads.c, five messages read side by side
  cold       the page cache dropped before every run (root only): 10,000 files
  callgrind  instructions under valgrind's callgrind, all threads counted: 10,000 files
  maildir    warm page cache: tarnic -c on a Maildir of 10,000 messages against tarnic -c on
             the folder of 10,000 .CNM files with the same values, paired in rounds (A B A B);
             their entries are compared first, sorted, as the two list in different orders
  fuse       the folders of 10 and 1,000 files through bench/slowfs.c served without delay:
             tarnic -c against the program named with --baseline (an earlier build, which read
             such a folder in its own process), paired in rounds (A B A B)
  charset    warm page cache: tarnic -c on a Maildir of 10,000 messages whose subjects are
             gb18030 base64 words against the same subjects as UTF-8 base64 words, paired in
             rounds (A B A B); their entries are compared first
  count      `tarnic --count`, page cache warm, against the listing floor (bench/floor_count.c:
             readdir, the name test, the number written) at 100,000 files and against the plain
             floor at 0 files
  mbox       an mbox of the first 1,000, 10,000 and all 100,000 messages (about 1 GiB), page
             cache warm: tarnic -c and tarnic --count against the mbox floor
             (bench/floor_mbox.c: 1 MiB reads, "\nFrom " counted with memchr), in rounds
             (A B C); then the same on one CPU (100,000)
  mh         warm page cache: tarnic -c on an MH folder of 10,000 messages against tarnic -c on
             the folder of 10,000 .CNM files with the same values, paired in rounds (A B A B)

    run.py [--build DIR] [--settings warm,onecpu,latency,fuse,cold,callgrind,maildir,charset,count,
                                     mbox,mh]
           [--sizes 0,10,...] [--latency-ms MS] [--baseline PROGRAM] [--work DIR]

The programs are taken from the benchmark build (--build, build-bench/ by default) unless named
with --tarnic, --floor, --confined-floor, --count-floor, --mbox-floor, --first-reads, --measure
and --slowfs.
A setting that cannot run here says why and is skipped, and so are its targets. Exits 1 if a target that was
measured is missed.
"""
import argparse
import contextlib
import os
import pty
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True  # leave no cache folder in the source tree
import generate  # noqa: E402

SETTINGS = ("warm", "onecpu", "latency", "fuse", "cold", "callgrind", "maildir", "charset",
            "count", "mbox", "mh")
MEASURE = None  # the launcher, bench/measure.c


class Skip(Exception):
    """A setting that cannot run on this machine, with the reason."""


def run_once(argv, cpu=None):
    """(wall seconds, peak KiB, CPU seconds) of one run, on one CPU if `cpu` is given."""
    pin = ["taskset", "-c", str(cpu)] if cpu is not None else []
    done = subprocess.run(pin + [MEASURE] + argv, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit("%s ended with %d" % (argv[0], done.returncode))
    wall, peak, cpu_seconds = done.stdout.split()
    return float(wall), int(peak), float(cpu_seconds)


def report_of(argv):
    with tempfile.TemporaryFile() as out:
        subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.DEVNULL,
                       start_new_session=True, check=True)
        out.seek(0)
        lines = out.read().split(b"\n")
    return lines[:1] + lines[2:]


def commands(args, folder):
    return {"tarnic": [args.tarnic, "-c", folder, "user", "server"],
            "floor": [args.floor, folder, "user", "server"],
            "confined": [args.confined_floor, folder, "user", "server"]}


def quartiles(values):
    """(lower quartile, median, upper quartile)."""
    if len(values) < 4:
        return min(values), statistics.median(values), max(values)
    q = statistics.quantiles(values, n=4, method="inclusive")
    return q[0], q[1], q[2]


def paired(numerators, denominators):
    return quartiles([a / b for a, b in zip(numerators, denominators) if b > 0])


def rounds_of(programs, rounds, warm_up=True, before=lambda: None, cpu=None):
    """Wall and CPU times of every round's run of each program, in turn (A B C A B C), and each
    program's peak memory."""
    if warm_up:
        for argv in programs.values():
            run_once(argv, cpu)
    walls = {who: [] for who in programs}
    cpus = {who: [] for who in programs}
    peaks = {who: 0 for who in programs}
    for _ in range(rounds):
        for who, argv in programs.items():
            before()
            wall, peak, cpu_seconds = run_once(argv, cpu)
            walls[who].append(wall)
            cpus[who].append(cpu_seconds)
            peaks[who] = max(peaks[who], peak)
    return walls, cpus, peaks


def measure(name, files, programs, rounds, warm_up=True, before=lambda: None, cpu=None):
    """Paired ratios over rounds of A B C runs; before() runs ahead of every run, checks too."""
    before()
    theirs = report_of(programs["floor"])
    for who in ("tarnic", "confined"):
        before()
        if report_of(programs[who]) != theirs:
            sys.exit("%s: the reports of %s and the floor differ" % (name, who))
    walls, cpus, peaks = rounds_of(programs, rounds, warm_up, before, cpu)
    return {
        "name": name,
        "files": files,
        "tarnic": statistics.median(walls["tarnic"]) * 1000,
        "floor": statistics.median(walls["floor"]) * 1000,
        "confined": statistics.median(walls["confined"]) * 1000,
        "ratio": paired(walls["tarnic"], walls["floor"]),
        "to_confined": paired(walls["tarnic"], walls["confined"]),
        "confined_ratio": paired(walls["confined"], walls["floor"]),
        "cpu_ratio": paired(cpus["tarnic"], cpus["floor"]),
        "tarnic_peak": peaks["tarnic"],
        "floor_peak": peaks["floor"],
    }


def spread(q):
    return "%.3f %.3f-%.3f" % (q[1], q[0], q[2])


def print_header(title):
    print()
    print(title)
    print("%-11s %6s %10s %9s %9s %19s %19s %19s %19s %7s %6s" % (
        "folder", "files", "tarnic ms", "floor ms", "conf. ms", "tarnic/floor",
        "tarnic/confined", "confined/floor", "CPU tarnic/floor", "KiB", "floor"), flush=True)


def print_row(row):
    print("%-11s %6d %10.3f %9.3f %9.3f %19s %19s %19s %19s %7d %6d" % (
        row["name"], row["files"], row["tarnic"], row["floor"], row["confined"],
        spread(row["ratio"]), spread(row["to_confined"]), spread(row["confined_ratio"]),
        spread(row["cpu_ratio"]), row["tarnic_peak"], row["floor_peak"]), flush=True)


def warm_rounds(files):
    return 101 if files <= 10 else 21 if files <= 1000 else 9


def warm(args):
    print_header("warm page cache (ratios: median, then the middle half of the rounds)")
    folders = [(str(n), n, generate.make_folder(args.work, n)) for n in args.sizes]
    if args.sizes == generate.SIZES:
        small, big = generate.make_body_pair(args.work)
        folders += [("4 KiB body", 1, small), ("10 MiB body", 1, big)]
    rows = {}
    for name, files, folder in folders:
        rows[name] = measure(name, files, commands(args, folder), warm_rounds(files))
        print_row(rows[name])
    return rows


def onecpu(args):
    cpu = min(os.sched_getaffinity(0))
    print_header("warm page cache, every program on CPU %d alone" % cpu)
    rows = {}
    for files in (10000, 100000):
        folder = generate.make_folder(args.work, files)
        rows[str(files)] = measure(str(files), files, commands(args, folder), warm_rounds(files),
                                   cpu=cpu)
        print_row(rows[str(files)])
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


PAGE_PROMPT = b"Strike any key for next page"


def under_terminal(argv, until):
    """Seconds from the start of `argv` under a new pseudo-terminal until its output holds
    `until` (None: until it ends); then it is ended."""
    start = time.monotonic()
    pid, master = pty.fork()
    if pid == 0:
        try:
            os.execv(argv[0], argv)
        finally:
            os._exit(127)
    seen = b""
    took = None
    try:
        while took is None:
            ready, _, _ = select.select([master], [], [], 30)
            if not ready:
                sys.exit("%s: nothing within 30 s under the terminal" % argv[0])
            try:
                chunk = os.read(master, 65536)
            except OSError:  # the terminal's other side is closed: the program ended
                chunk = b""
            if until is not None and until in seen + chunk:
                took = time.monotonic() - start
            elif not chunk:
                os.waitpid(pid, 0)
                if until is not None:
                    sys.exit("%s ended before showing %r" % (argv[0], until))
                took = time.monotonic() - start
                pid = 0
            seen = (seen + chunk)[-len(PAGE_PROMPT) * 2:]
    finally:
        if pid:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
        os.close(master)
    return took


def first_page(args, folder, rounds):
    """The first page's time against five parallel reads, both under a pseudo-terminal."""
    tarnic = [args.tarnic, folder, "user", "server"]
    reference = [args.first_reads, folder]
    pages, references = [], []
    for _ in range(rounds):
        pages.append(under_terminal(tarnic, PAGE_PROMPT))
        references.append(under_terminal(reference, None))
    return {"page": statistics.median(pages) * 1000,
            "reference": statistics.median(references) * 1000,
            "ratio": paired(pages, references)}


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
            name = str(files)
            # No warm-up: nothing is cached to warm. The report checks have shown the kernel
            # every name, which it looks up one at a time in a folder the first time only.
            rows[name] = measure(name, files, commands(args, folder), 21 if files <= 10 else 5,
                                 warm_up=False)
            print_row(rows[name])
            if files == 1000:
                page = first_page(args, folder, 9)
                rows["first page"] = page
                print("first page of %d files under a terminal: %.3f ms, five parallel reads "
                      "%.3f ms, ratio %s" % (files, page["page"], page["reference"],
                                             spread(page["ratio"])), flush=True)
    return rows


def fuse(args):
    """tarnic against an earlier build on a FUSE folder that answers at once."""
    if args.slowfs is None:
        raise Skip("libfuse3 was not found when the benchmark was configured")
    if not os.path.exists("/dev/fuse"):
        raise Skip("/dev/fuse is missing")
    if args.baseline is None:
        raise Skip("no --baseline program to compare with")
    print()
    print("fuse: served without delay, no kernel cache; tarnic -c against %s" % args.baseline)
    print("%-8s %12s %12s %19s" % ("files", "tarnic ms", "baseline ms", "tarnic/baseline"),
          flush=True)
    rows = {}
    for files in (10, 1000):
        source = generate.make_folder(args.work, files)
        with slow_mount(args.slowfs, 0, source, args.work) as folder:
            programs = {who: [program, "-c", folder, "user", "server"]
                        for who, program in (("tarnic", args.tarnic),
                                             ("baseline", args.baseline))}
            if report_of(programs["tarnic"]) != report_of(programs["baseline"]):
                sys.exit("fuse %d: the reports of tarnic and the baseline differ" % files)
            walls, _, _ = rounds_of(programs, 41 if files <= 10 else 11)
            row = {"tarnic": statistics.median(walls["tarnic"]) * 1000,
                   "baseline": statistics.median(walls["baseline"]) * 1000,
                   "ratio": paired(walls["tarnic"], walls["baseline"])}
            rows[str(files)] = row
            print("%-8d %12.3f %12.3f %19s" % (files, row["tarnic"], row["baseline"],
                                               spread(row["ratio"])), flush=True)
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
    rows = {"10000": measure("10000", 10000, commands(args, folder), 9, warm_up=False,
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
    programs = commands(args, folder)
    print()
    print("instructions under callgrind, all threads, %d files" % files)
    print("%-12s %16s %12s" % ("", "instructions", "per file"), flush=True)
    counts = {}
    for who in ("tarnic", "floor"):
        argv = programs[who]
        counts[who] = instructions(argv, os.path.join(args.work, "callgrind.%s.out" % who))
        print("%-12s %16d %12.0f" % (who, counts[who], counts[who] / files), flush=True)
    print("%-12s %16s %12.3f" % ("ratio", "", counts["tarnic"] / counts["floor"]), flush=True)
    return counts


def entries_of(argv):
    """The report's entries without their numbers, sorted, and the summary line."""
    lines = report_of(argv)
    text = b"\n".join(lines[3:])
    blocks = text.split(b"\n\n")
    entries = sorted(block.split(b")", 1)[1] for block in blocks if b")" in block[:8])
    return entries, [line for line in lines if b"New message(s)" in line]


def against_cnm(args, kind, label, folder, files):
    """tarnic -c on `folder` against tarnic -c on the .CNM folder of `files` messages with the
    same values, 21 paired rounds (A B A B) after a warm-up; the entries compared first."""
    programs = {kind: [args.tarnic, "-c", folder, "user", "server"],
                "cnm": [args.tarnic, "-c", generate.make_folder(args.work, files), "user",
                        "server"]}
    if entries_of(programs[kind]) != entries_of(programs["cnm"]):
        sys.exit("%s: the entries of the %s and the .CNM folder differ" % (kind, label))
    walls, _, _ = rounds_of(programs, 21)
    row = {kind: statistics.median(walls[kind]) * 1000,
           "cnm": statistics.median(walls["cnm"]) * 1000,
           "ratio": paired(walls[kind], walls["cnm"])}
    print()
    print("warm page cache, %d messages: a%s %s against a .CNM folder, both tarnic -c" % (
        files, "n" if label[0] in "AEIMO" else "", label))
    print("%-12s %12s %12s %19s" % ("", "%s ms" % label, ".CNM ms", "%s/.CNM" % label))
    print("%-12s %12.3f %12.3f %19s" % (str(files), row[kind], row["cnm"], spread(row["ratio"])),
          flush=True)
    return {str(files): row}


def maildir(args):
    return against_cnm(args, "maildir", "Maildir", generate.make_maildir(args.work, 10000), 10000)


def mh(args):
    return against_cnm(args, "mh", "MH folder", generate.make_mh(args.work, 10000), 10000)


def charset(args):
    """tarnic -c on a Maildir of 10,000 messages with gb18030 subjects against the same with
    UTF-8 ones, 21 paired rounds (A B A B) after a warm-up; the entries compared first."""
    files = 10000
    programs = {who: [args.tarnic, "-c", generate.make_charset_maildir(args.work, files, name),
                      "user", "server"]
                for who, name in (("gb18030", "gb18030"), ("utf8", "utf-8"))}
    if entries_of(programs["gb18030"]) != entries_of(programs["utf8"]):
        sys.exit("charset: the entries of the gb18030 and the UTF-8 Maildir differ")
    walls, _, _ = rounds_of(programs, 21)
    row = {"gb18030": statistics.median(walls["gb18030"]) * 1000,
           "utf8": statistics.median(walls["utf8"]) * 1000,
           "ratio": paired(walls["gb18030"], walls["utf8"])}
    print()
    print("warm page cache, %d messages: gb18030 subjects against UTF-8 ones, both tarnic -c"
          % files)
    print("%-12s %12s %12s %19s" % ("", "gb18030 ms", "UTF-8 ms", "gb18030/UTF-8"))
    print("%-12s %12.3f %12.3f %19s" % (str(files), row["gb18030"], row["utf8"],
                                        spread(row["ratio"])), flush=True)
    return {str(files): row}


def output_of(argv):
    with tempfile.TemporaryFile() as out:
        subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.DEVNULL,
                       start_new_session=True, check=True)
        out.seek(0)
        return out.read()


def count(args):
    """tarnic --count against the listing floor and the plain floor, warm."""
    print()
    print("count: tarnic --count, warm page cache (ratios: median, then the middle half of the "
          "rounds)")
    print("%-11s %6s %10s %10s %9s %19s %19s %19s %7s %6s" % (
        "folder", "files", "count ms", "listing ms", "floor ms", "count/listing", "count/floor",
        "CPU count/listing", "KiB", "list."), flush=True)
    rows = {}
    for files in (0, 100000):
        folder = generate.make_folder(args.work, files)
        programs = {"tarnic": [args.tarnic, "--count", folder],
                    "listing": [args.count_floor, folder],
                    "floor": [args.floor, folder, "user", "server"]}
        # The same number from both, and the one the floor's report ends with.
        said = output_of(programs["tarnic"])
        summary = report_of(programs["floor"])[-3].split(b" New message")[0].strip()
        if said != output_of(programs["listing"]) or said != summary + b"\n":
            sys.exit("count %d: tarnic says %r, the listing floor %r, the floor's summary %r" % (
                files, said, output_of(programs["listing"]), summary))
        walls, cpus, peaks = rounds_of(programs, warm_rounds(files))
        row = {"name": str(files), "files": files,
               "tarnic": statistics.median(walls["tarnic"]) * 1000,
               "listing": statistics.median(walls["listing"]) * 1000,
               "floor": statistics.median(walls["floor"]) * 1000,
               "to_listing": paired(walls["tarnic"], walls["listing"]),
               "to_floor": paired(walls["tarnic"], walls["floor"]),
               "cpu_to_listing": paired(cpus["tarnic"], cpus["listing"]),
               "tarnic_peak": peaks["tarnic"], "listing_peak": peaks["listing"]}
        rows[str(files)] = row
        print("%-11s %6d %10.3f %10.3f %9.3f %19s %19s %19s %7d %6d" % (
            row["name"], files, row["tarnic"], row["listing"], row["floor"],
            spread(row["to_listing"]), spread(row["to_floor"]), spread(row["cpu_to_listing"]),
            row["tarnic_peak"], row["listing_peak"]), flush=True)
    return rows


def mbox_row(args, files, cpu=None):
    path, fresh = generate.make_mbox(args.work, files)
    programs = {"report": [args.tarnic, "-c", path, "user", "server"],
                "count": [args.tarnic, "--count", path],
                "floor": [args.mbox_floor, path]}
    said = output_of(programs["count"])
    summary = report_of(programs["report"])[-3].split(b" New message")[0].strip()
    if said != b"%d\n" % fresh or summary != b"%d" % fresh:
        sys.exit("mbox %d: %d new messages, but the count says %r and the report %r" % (
            files, fresh, said, summary))
    walls, cpus, peaks = rounds_of(programs, 5 if files >= 100000 else 21, cpu=cpu)
    row = {"name": str(files), "files": files,
           "report": statistics.median(walls["report"]) * 1000,
           "count": statistics.median(walls["count"]) * 1000,
           "floor": statistics.median(walls["floor"]) * 1000,
           "ratio": paired(walls["report"], walls["floor"]),
           "count_ratio": paired(walls["count"], walls["floor"]),
           "cpu_ratio": paired(cpus["report"], cpus["floor"]),
           "tarnic_peak": max(peaks["report"], peaks["count"]), "report_peak": peaks["report"],
           "floor_peak": peaks["floor"]}
    print("%-11s %7d %10.3f %9.3f %9.3f %19s %19s %19s %7d %6d" % (
        row["name"], files, row["report"], row["count"], row["floor"], spread(row["ratio"]),
        spread(row["count_ratio"]), spread(row["cpu_ratio"]), row["report_peak"],
        row["floor_peak"]), flush=True)
    return row


def mbox(args):
    """tarnic -c and --count on an mbox against the floor that only counts its "From " lines."""
    header = "%-11s %7s %10s %9s %9s %19s %19s %19s %7s %6s" % (
        "messages", "", "report ms", "count ms", "floor ms", "report/floor", "count/floor",
        "CPU report/floor", "KiB", "floor")
    print()
    print("mbox, warm page cache (ratios: median, then the middle half of the rounds)")
    print(header, flush=True)
    rows = {str(files): mbox_row(args, files) for files in generate.MBOX_SIZES}
    cpu = min(os.sched_getaffinity(0))
    print("mbox, warm page cache, every program on CPU %d alone" % cpu)
    print(header, flush=True)
    rows["one CPU"] = mbox_row(args, 100000, cpu)
    return rows


def checks(results):
    """(what, got, target, verdict) for every target measured. A ratio's verdict is met or
    MISSED by its median; where the target lies within the middle half of the rounds' ratios,
    the spread is wider than the margin, and the verdict says so."""
    found = []

    def ratio(what, setting, key, field, limit):
        rows = results.get(setting)
        if not rows or key not in rows:
            return
        low, median, high = rows[key][field]
        verdict = "met" if median <= limit else "MISSED"
        if low <= limit <= high:
            verdict += ", spread wider than margin"
        found.append((what, spread((low, median, high)), "<= %.2f" % limit, verdict))

    def value(what, got, shown, limit, target):
        if got is not None:
            found.append((what, shown % got, target, "met" if got <= limit else "MISSED"))

    ratio("warm 100,000, tarnic/floor", "warm", "100000", "ratio", 0.50)
    ratio("warm 100,000, CPU time tarnic/floor", "warm", "100000", "cpu_ratio", 1.60)
    ratio("one CPU, warm 10,000, tarnic/floor", "onecpu", "10000", "ratio", 1.05)
    ratio("one CPU, warm 100,000, tarnic/floor", "onecpu", "100000", "ratio", 1.05)
    ratio("warm 10, tarnic/confined floor", "warm", "10", "to_confined", 1.10)
    ratio("warm 0, tarnic/floor", "warm", "0", "ratio", 1.10)
    ratio("1,000 at %g ms per operation, tarnic/floor" % LATENCY_MS, "latency", "1000", "ratio",
          0.04)
    ratio("first page at %g ms per operation / 5 parallel reads" % LATENCY_MS, "latency",
          "first page", "ratio", 1.20)
    ratio("FUSE without delay, 10, tarnic/baseline", "fuse", "10", "ratio", 1.10)
    ratio("FUSE without delay, 1,000, tarnic/baseline", "fuse", "1000", "ratio", 1.10)
    ratio("cold 10,000, tarnic/floor", "cold", "10000", "ratio", 0.30)
    ratio("warm 10,000, Maildir/.CNM folder", "maildir", "10000", "ratio", 1.50)
    ratio("warm 10,000, gb18030/UTF-8 subjects", "charset", "10000", "ratio", 1.20)
    ratio("count, warm 100,000, tarnic --count/listing floor", "count", "100000", "to_listing",
          1.20)
    ratio("count, warm 0, tarnic --count/floor", "count", "0", "to_floor", 1.10)
    ratio("mbox, warm 100,000, tarnic -c/mbox floor", "mbox", "100000", "ratio", 1.00)
    ratio("mbox, warm 100,000, one CPU, tarnic -c/mbox floor", "mbox", "one CPU", "ratio", 1.50)
    ratio("mbox, warm 100,000, tarnic --count/mbox floor", "mbox", "100000", "count_ratio", 1.00)
    ratio("warm 10,000, MH/.CNM folder", "mh", "10000", "ratio", 1.20)
    counts = results.get("callgrind")
    value("instructions per file, tarnic/floor",
          counts["tarnic"] / counts["floor"] if counts else None, "%.3f", 1.5, "<= 1.50")
    timed = [rows[key] for rows in (results.get(s) for s in ("warm", "onecpu", "latency", "cold",
                                                              "count", "mbox"))
             if rows for key in rows if "tarnic_peak" in rows[key]]
    value("peak memory, most of any run", max(r["tarnic_peak"] for r in timed) if timed else None,
          "%d KiB", 4096, "<= 4096 KiB")
    warm_rows = results.get("warm") or {}
    value("peak memory, 100,000 minus 1,000",
          warm_rows["100000"]["tarnic_peak"] - warm_rows["1000"]["tarnic_peak"]
          if "100000" in warm_rows and "1000" in warm_rows else None, "%d KiB", 512,
          "<= 512 KiB")
    value("10 MiB body vs 4 KiB body, tarnic",
          warm_rows["10 MiB body"]["tarnic"] / warm_rows["4 KiB body"]["tarnic"]
          if "10 MiB body" in warm_rows else None, "%.3f", 1.05, "<= 1.05 (noise)")
    return found


LATENCY_MS = 1.0


def main():
    parser = argparse.ArgumentParser(
        description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(os.path.dirname(HERE), "build-bench"),
                        help="the benchmark build folder (default: build-bench/)")
    parser.add_argument("--tarnic")
    parser.add_argument("--floor")
    parser.add_argument("--confined-floor")
    parser.add_argument("--count-floor")
    parser.add_argument("--mbox-floor")
    parser.add_argument("--first-reads")
    parser.add_argument("--measure")
    parser.add_argument("--slowfs")
    parser.add_argument("--no-slowfs", action="store_true",
                        help="the slow file system was not built: skip the latency setting")
    parser.add_argument("--settings", default=",".join(SETTINGS),
                        help="which to run, comma-separated (default: %(default)s)")
    parser.add_argument("--sizes", default=",".join(str(n) for n in generate.SIZES),
                        help="the warm setting's folder sizes (default: %(default)s; the "
                        "one-message folders only with all of them)")
    parser.add_argument("--baseline",
                        help="an earlier tarnic for the fuse setting to compare with")
    parser.add_argument("--latency-ms", type=float, default=1.0,
                        help="the mean wait of the latency setting (default: 1)")
    parser.add_argument("--work", default=os.path.join(tempfile.gettempdir(), "tarnic-bench"),
                        help="where the folders are generated (default: %(default)s)")
    args = parser.parse_args()
    wanted = [s.strip() for s in args.settings.split(",") if s.strip()]
    unknown = [s for s in wanted if s not in SETTINGS]
    if unknown or not wanted:
        parser.error("settings are %s" % ", ".join(SETTINGS))
    try:
        args.sizes = [int(n) for n in args.sizes.split(",") if n.strip()]
    except ValueError:
        parser.error("--sizes takes numbers of messages, comma-separated")
    if args.latency_ms <= 0:
        parser.error("--latency-ms must be more than 0")
    args.tarnic = args.tarnic or os.path.join(args.build, "tarnic")
    args.floor = args.floor or os.path.join(args.build, "bench", "floor")
    args.confined_floor = args.confined_floor or os.path.join(args.build, "bench",
                                                              "floor_confined")
    args.count_floor = args.count_floor or os.path.join(args.build, "bench", "floor_count")
    args.mbox_floor = args.mbox_floor or os.path.join(args.build, "bench", "floor_mbox")
    args.first_reads = args.first_reads or os.path.join(args.build, "bench", "first_reads")
    args.measure = args.measure or os.path.join(args.build, "bench", "measure")
    if args.no_slowfs:
        args.slowfs = None
    elif args.slowfs is None:
        built = os.path.join(args.build, "bench", "slowfs")
        args.slowfs = built if os.path.exists(built) else None
    for program in (args.tarnic, args.floor, args.confined_floor, args.count_floor,
                    args.mbox_floor, args.first_reads, args.measure):
        if not os.access(program, os.X_OK):
            sys.exit("%s is missing: build with `cmake --workflow --preset bench`" % program)
    args.work = os.path.abspath(args.work)
    global MEASURE, LATENCY_MS
    MEASURE = args.measure
    LATENCY_MS = args.latency_ms

    os.makedirs(args.work, exist_ok=True)
    print("tarnic %s, folders under %s" % (args.tarnic, args.work), flush=True)
    runners = {"warm": warm, "onecpu": onecpu, "latency": latency, "fuse": fuse, "cold": cold,
               "callgrind": callgrind, "maildir": maildir, "charset": charset, "count": count,
               "mbox": mbox, "mh": mh}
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
    for what, got, target, verdict in checks(results):
        print("%-56s %19s  target %-11s %s" % (what, got, target, verdict))
        missed = missed or verdict.startswith("MISSED")
    if skipped:
        print("not measured here: %s" % ", ".join(skipped))
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
