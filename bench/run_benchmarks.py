#!/usr/bin/env python3
"""Benchmarks of kova and telvo as whole processes, each case against its baseline.

Generates the inputs (bench/make_inputs.cpp), then runs every case together with its peers
(baselines, other forms of the same work) in rounds: each round runs every peer once, in an
order rotated from round to round, so that a change in the machine's load falls on a program
and its baseline alike. For every case it prints the fastest and the median run, the
throughput, the peak resident memory, its baseline's fastest and median run, and the ratio of
the two: the median of the per-round ratios, with their range.

    cmake --workflow --preset bench && python3 bench/run_benchmarks.py

Cases (--only takes these names): start, lsym, dell (10,000 DELL+LAB pairs in a full table
of clustered names, against the same load without them), script (10,000 commands), dasm816
(DASM and FOUT of the 4 MiB 65816 image against the bare formatter, bench/bare_formatter.cpp),
dasm816sym (the same with its symbols), page816 (PAGE of that image, against its DASM),
asm816 (ASM of that image in both dialects against DASM in the same rounds), telvo816,
telvo-maps (DASM under MAP HIROM against the start-up map), registers816 (DASM with DBANK
and DPAGE set, every operand named on the bus, against the plain DASM), dasm6502 and dasmw65c02 (the
64 KiB image as that chip, against da65), find
(against cat and grep -c -F), grab (against cp), import (IMPORT of a Mesen file of 6016 labels
against LSYM of as many records, and EXPORT of them as a Mesen file against SSYM), info (INFO's
checksum over 64 MiB, against sum -s), trace816 (TRACE from the vectors of the 4 MiB image,
against the same run without it and a DASM of that image), project816 (OPEN of the project file of that image after TRACE
against its DASM, and SAVE after OPEN against DASM after OPEN), nes512 (TRACE of a 512 KiB
UxROM .nes against the same run without it, and its whole-file ASM against DASM), logs816
(IMPORT of a Mesen 2 code/data log of the 4 MiB image against the same run without it).
against the same run without it), readable816 (DASM of the 4 MiB image marked data against its
DASM as instructions, per byte; TRACE and ASM against TRACE and DASM of it).

Every peer writes its real output to a file (grep's output to /dev/null would let it stop at
the first match); only cat, whose output is the input file itself, writes to /dev/null, where
it still reads every byte. Before a run the output files of the last one are removed and dirty
pages written back, outside the timed part. kova syncs every file it writes before the file
counts as written, a large one behind its growing end on a thread, and renames it into place;
the bare formatter writes its file the same way (an unnamed temporary file, synced behind and
at the end, linked, renamed, the directory synced) with buffers of kova's size, and cp's
baseline syncs its copy. The bare formatter's files and screen echo are checked byte for byte
against kova's. The peak memory is the child's own ru_maxrss (the launcher,
bench/run_child.cpp, is small).

Targets of DASM, FOUT and ASM: DASM and FOUT of the 4 MiB image each within 1.2 x the bare
formatter's DASM and FOUT with the screen echo, ASM within 1.5 x DASM (with the symbols both).

Python 3 standard library only. Exit status 0 even when a target is missed: the targets are
reported, not asserted.
"""

import argparse
import hashlib
import os
import platform
import re
import shutil
import statistics
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
MIB = 1 << 20
FIND_PATTERN = bytes([0x8D, 0x0B])
LIMIT_KIB = 8 * 1024  # peak RSS target


class Missing(Exception):
    """A command wrote no output: the build does not have it yet."""


class Peer:
    """One program run: argv, a command script on standard input, standard output to a file,
    and the files the run writes (removed before each run)."""

    def __init__(self, name, argv, script="", stdout=None, fresh=()):
        self.name = name
        self.argv = [a if isinstance(a, bytes) else str(a) for a in argv]  # bytes go as they are
        self.script = script
        self.stdout = stdout if stdout is not None else name + ".out"
        self.fresh = list(fresh)


class Bench:
    def __init__(self, launcher, workdir):
        self.launcher = launcher
        self.workdir = workdir

    def run(self, peer, runs=1):
        """Runs the peer through the launcher; returns [(seconds, peak KiB)]."""
        script = self.workdir / (peer.name + ".cmd")
        if not script.exists() or script.read_text() != peer.script:
            script.write_text(peer.script)
        # The screen output of the last run goes too; /dev/null is never a name to remove.
        outputs = peer.fresh + ([peer.stdout] if not peer.stdout.startswith("/") else [])
        fresh = [] if not peer.fresh else ["--fresh", ",".join(outputs)]
        out = subprocess.run([str(self.launcher), str(runs), str(self.workdir), str(script), peer.stdout] + fresh +
                             peer.argv, check=True, capture_output=True, text=True).stdout
        results = []
        for line in out.split("\n"):
            if not line.strip():
                continue
            seconds, rss, code = line.split()
            if int(code) != 0:
                sys.exit(f"{peer.name} exited with status {code}")
            results.append((float(seconds), int(rss)))
        return results

    def rounds(self, peers, n):
        """One untimed run of each peer (it warms the page cache and leaves the outputs to
        check), then n rounds of one run each, the order rotated by one every round."""
        for peer in peers:
            for name in peer.fresh:
                (self.workdir / name).unlink(missing_ok=True)
            self.run(peer)
        results = {peer.name: [] for peer in peers}
        for r in range(n):
            k = r % len(peers)
            for peer in peers[k:] + peers[:k]:
                results[peer.name] += self.run(peer)
        return results


def fmt_time(seconds):
    if seconds < 0.1:
        return f"{seconds * 1e3:.2f} ms"
    return f"{seconds:.3f} s"


def fmt_rate(lines_per_s):
    return f"{lines_per_s / 1e6:.2f} M lines/s"


def times(results):
    return [t for t, _ in results]


def peak(results):
    return max(rss for _, rss in results)


def per_round_ratio(case, baseline):
    ratios = [c / b for (c, _), (b, _) in zip(case, baseline)]
    return statistics.median(ratios), min(ratios), max(ratios)


def count_lines(path):
    if not Path(path).exists():
        raise Missing(Path(path).name)
    with open(path, "rb") as f:
        return f.read().count(b"\n")


def source_item_lines(path):
    return count_lines(path) - 6  # the six header lines


def list_item_lines(path):
    if not Path(path).exists():
        raise Missing(Path(path).name)
    data = Path(path).read_bytes()
    breaks = data.count(b"\x0c\r\n")
    return data.count(b"\n") - 6 - 3 * breaks


def da65_item_lines(path):
    n = 0
    for line in Path(path).read_text(errors="replace").split("\n"):
        text = line.strip()
        if text and not text.startswith(";") and not text.startswith(".setcpu"):
            n += 1
    return n


def prepare_inputs(generator, workdir):
    stamp = workdir / "inputs.stamp"
    key = hashlib.sha256(Path(generator).read_bytes()).hexdigest()
    if stamp.exists() and stamp.read_text() == key and (workdir / "BIG.BIN").exists():
        return
    print(f"generating inputs in {workdir} ...", flush=True)
    subprocess.run([str(generator), str(workdir)], check=True)
    stamp.write_text(key)


def command_script(count):
    """`count` commands after loading the image and its symbols: listings, dumps, new labels
    and processor choices in turn, at addresses spread over the image (no question asked)."""
    lines = ["LOAD IMG816.BIN", "LSYM IMG816"]
    for i in range(count):
        address = 0x1000 + (i * 0x6A5) % 0x3F0000
        kind = i % 4
        if kind == 0:
            lines.append(f"{address:X}L")
        elif kind == 1:
            lines.append(f"DUMP {address:X} 40")
        elif kind == 2:
            lines.append(f"LAB Q{i:06d} {0x3F0000 + i:X}")
        else:
            lines.append("CPU 65816")
    return "\n".join(lines + ["Q"]) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=str(ROOT / "build" / "bench"), help="build directory (default build/bench)")
    parser.add_argument("--workdir", default=None, help="inputs and outputs (default BUILD/bench-work)")
    parser.add_argument("--rounds", type=int, default=0, help="rounds per case (default 9, 31 for the short cases)")
    parser.add_argument("--only", default="", help="comma-separated case names to run")
    parser.add_argument("--before", default="", help="another build directory: its kova and telvo run as peers "
                        "of this build's, and each case gets a row of this build's time over that one's")
    args = parser.parse_args()

    build = Path(args.build).resolve()
    kova = build / "kova"
    telvo = build / "telvo"
    launcher = build / "bench" / "kova_bench_run"
    generator = build / "bench" / "kova_bench_inputs"
    bare = build / "bench" / "kova_bench_bare"
    for tool in (kova, telvo, launcher, generator, bare):
        if not tool.exists():
            sys.exit(f"missing {tool}: run `cmake --workflow --preset bench` first")
    workdir = Path(args.workdir).resolve() if args.workdir else build / "bench-work"
    workdir.mkdir(parents=True, exist_ok=True)
    prepare_inputs(generator, workdir)
    only = set(filter(None, args.only.split(",")))
    bench = Bench(launcher, workdir)

    def rounds(default):
        return args.rounds if args.rounds > 0 else default

    rows = []
    notes = []
    before = Path(args.before).resolve() if args.before else None
    programs = {str(kova): "kova", str(telvo): "telvo"}

    def run_rounds(peers, n):
        """bench.rounds, with a twin from the --before build next to every kova and telvo run."""
        twins = []
        if before is not None:
            for peer in list(peers):
                if peer.argv[0] in programs:
                    twin = Peer(peer.name + "-before", [before / programs[peer.argv[0]]] + peer.argv[1:], peer.script,
                                fresh=peer.fresh)
                    peers.append(twin)
                    twins.append((peer, twin))
        r = bench.rounds(peers, n)
        for peer, twin in twins:
            row(f"{peer.name}: this build", r[peer.name], "", "--before build", r[twin.name], "(before/after)")
        return r

    # memory_kib: the case's own bound on peak RSS where its state grows with the image.
    def row(case, results, throughput="", baseline_name="", baseline=None, target="", ok=None, memory_kib=LIMIT_KIB):
        t = times(results)
        cells = [case, fmt_time(min(t)), fmt_time(statistics.median(t)), throughput, f"{peak(results) / 1024:.1f} MiB"]
        if baseline is not None:
            bt = times(baseline)
            ratio, low, high = per_round_ratio(results, baseline)
            cells += [baseline_name, f"{fmt_time(min(bt))} / {fmt_time(statistics.median(bt))}",
                      f"{ratio:.2f}x ({low:.2f}-{high:.2f})"]
        else:
            cells += [baseline_name, "", ""]
        met = "" if ok is None else ("yes" if ok and peak(results) < memory_kib else "NO")
        rows.append(cells + [target, met])

    def ratio_of(results, baseline):
        return per_round_ratio(results, baseline)[0]

    def start():
        peers = [Peer("start-kova", [kova], "Q\n"), Peer("start-telvo", [telvo], "Q\n"), Peer("true", ["/bin/true"])]
        r = run_rounds(peers, rounds(31))
        for name in ("kova", "telvo"):
            res = r[f"start-{name}"]
            row(f"{name}: start to first prompt (Q)", res, "", "spawn of /bin/true", r["true"], "< 5 ms",
                statistics.median(times(res)) < 0.005)

    def lsym():
        # The warm-up run saves what it loaded: the round trip shows that all records arrived.
        check = workdir / "CHK6016.DST"
        check.unlink(missing_ok=True)
        bench.run(Peer("lsym-check", [kova], "LSYM SYM6016\nSSYM CHK6016\nQ\n"))
        if not check.exists():
            raise Missing("CHK6016.DST")
        if check.read_bytes() != (workdir / "SYM6016.DST").read_bytes():
            notes.append("LSYM then SSYM of SYM6016 did not give back the same file")
        r = run_rounds([Peer("lsym", [kova], "LSYM SYM6016\nQ\n"), Peer("start-kova", [kova], "Q\n")], rounds(31))
        t = statistics.median(times(r["lsym"]))
        row("kova: LSYM of 6016 labels and constants", r["lsym"], f"{6016 / t / 1e6:.2f} M records/s",
            "kova start (Q)", r["start-kova"], "< 5 ms", t < 0.005)

    def dell():
        # Deletes and redefines labels spread over the full clustered table; each pair must
        # leave the table as it was, which the final SSYM shows.
        pairs = 10000
        lines = ["LSYM CLUSTER"]
        for k in range(pairs):
            i = (k * 997) % 6016
            lines.append(f"DELL L{i:05d}")
            lines.append(f"LAB {(i % 1024) * 0x4000 + i // 1024:X} L{i:05d}")
        (workdir / "CHKCLUS.DST").unlink(missing_ok=True)
        r = run_rounds([Peer("dell", [kova], "\n".join(lines) + "\nSSYM CHKCLUS\nQ\n"),
                        Peer("dell-base", [kova], "LSYM CLUSTER\nQ\n")], rounds(9))
        check = workdir / "CHKCLUS.DST"
        if not check.exists():
            raise Missing("CHKCLUS.DST")
        if len(check.read_bytes()) != len((workdir / "CLUSTER.DST").read_bytes()):
            notes.append("DELL+LAB pairs changed the number of records of CLUSTER.DST")
        d = r["dell"]
        per_pair = max(statistics.median(times(d)) - statistics.median(times(r["dell-base"])), 0) / pairs
        row(f"kova: {pairs} DELL+LAB pairs in a full clustered table", d, f"{per_pair * 1e6:.2f} us/pair",
            "LSYM only", r["dell-base"], "< 500 us/pair", per_pair < 500e-6)

    def script():
        count = 10000
        r = run_rounds([Peer("script", [kova], command_script(count)),
                          Peer("start-kova", [kova], "LOAD IMG816.BIN\nLSYM IMG816\nQ\n")], rounds(9))
        t = statistics.median(times(r["script"]))
        row(f"kova: script of {count} commands (L, DUMP, LAB, CPU)", r["script"], f"{count / t / 1e3:.0f} k commands/s",
            "LOAD, LSYM, Q", r["start-kova"], "(rate)", True)

    def same_bytes(a, b):
        pa, pb = workdir / a, workdir / b
        if not pa.exists():
            raise Missing(a)
        return pb.exists() and pa.read_bytes() == pb.read_bytes()

    def echo_is_in(echo, screen):
        return (workdir / echo).read_bytes() in (workdir / screen).read_bytes()

    def dasm816():
        load = "LOAD IMG816.BIN\n"
        peers = [
            Peer("dasm816", [kova], load + "DASM OUT816\nQ\n", fresh=["OUT816.TXT"]),
            Peer("bare-dasm", [bare, "dasm", "IMG816.BIN", "BARE816.TXT", "--echo"], fresh=["BARE816.TXT"]),
            Peer("bare-dasm-quiet", [bare, "dasm", "IMG816.BIN", "BAREQ816.TXT"], fresh=["BAREQ816.TXT"]),
            Peer("fout816", [kova], load + "FOUT LST816\nQ\n", fresh=["LST816.TXT"]),
            Peer("bare-fout", [bare, "fout", "IMG816.BIN", "BARELST.TXT", "--echo"], fresh=["BARELST.TXT"]),
        ]
        r = run_rounds(peers, rounds(9))
        for ours, theirs, echo in (("OUT816.TXT", "BARE816.TXT", "bare-dasm.out"),
                                   ("LST816.TXT", "BARELST.TXT", "bare-fout.out")):
            if not same_bytes(ours, theirs):
                notes.append(f"{theirs} (bare formatter) differs from kova's {ours}")
            screen = "dasm816.out" if ours == "OUT816.TXT" else "fout816.out"
            if not echo_is_in(echo, screen):
                notes.append(f"the bare formatter's echo is not kova's screen output ({screen})")
        items = source_item_lines(workdir / "OUT816.TXT")
        d = r["dasm816"]
        row(f"kova: DASM of 4 MiB 65816, no symbols ({items} item lines)", d,
            fmt_rate(items / statistics.median(times(d))), "bare formatter, echo", r["bare-dasm"], "<= 1.2x bare",
            ratio_of(d, r["bare-dasm"]) <= 1.2)
        f = r["fout816"]
        fitems = list_item_lines(workdir / "LST816.TXT")
        row(f"kova: FOUT of 4 MiB 65816, no symbols ({fitems} item lines)", f,
            fmt_rate(fitems / statistics.median(times(f))), "bare formatter FOUT, echo", r["bare-fout"],
            "<= 1.2x bare FOUT", ratio_of(f, r["bare-fout"]) <= 1.2)
        row("kova: FOUT (as above)", f, "", "kova DASM", d, "(FOUT over DASM)")
        row("bare formatter: DASM without the echo", r["bare-dasm-quiet"], "", "bare formatter, echo", r["bare-dasm"],
            "(floor)")
        # What FOUT's larger file and echo cost with no formatting to speak of: the floor of
        # FOUT's ratio to DASM on this machine.
        row("bare formatter: FOUT", r["bare-fout"], "", "bare formatter DASM", r["bare-dasm"], "(floor)")

    def dasm816sym():
        load = "LOAD IMG816.BIN\nLSYM IMG816\n"
        peers = [Peer("dasm816sym", [kova], load + "DASM SYM816\nQ\n", fresh=["SYM816.TXT"]),
                 Peer("fout816sym", [kova], load + "FOUT SYML816\nQ\n", fresh=["SYML816.TXT"]),
                 Peer("bare-dasm", [bare, "dasm", "IMG816.BIN", "BARE816.TXT", "--echo"], fresh=["BARE816.TXT"])]
        r = run_rounds(peers, rounds(9))
        items = source_item_lines(workdir / "SYM816.TXT")
        d = r["dasm816sym"]
        rate = items / statistics.median(times(d))
        row(f"kova: DASM of 4 MiB 65816 with its symbols ({items} item lines)", d, fmt_rate(rate),
            "bare formatter (no symbols)", r["bare-dasm"], ">= 5 M lines/s", rate >= 5e6)
        f = r["fout816sym"]
        row("kova: FOUT of the same", f, fmt_rate(list_item_lines(workdir / "SYML816.TXT") / statistics.median(times(f))),
            "kova DASM with symbols", d, "(FOUT over DASM)")

    def page816():
        load = "LOAD IMG816.BIN\nLSYM IMG816\n"
        r = run_rounds([Peer("page816", [kova], load + "PAGE PAGE816\nQ\n", fresh=["PAGE816.HTM"]),
                        Peer("dasm816sym", [kova], load + "DASM SYM816\nQ\n", fresh=["SYM816.TXT"])], rounds(9))
        summary = re.search(r"PAGE816\.HTM written: (\d+) lines", (workdir / "page816.out").read_text(errors="replace"))
        if not summary:
            raise Missing("PAGE816.HTM")
        lines = int(summary.group(1))
        size_mib = (workdir / "PAGE816.HTM").stat().st_size / MIB
        p = r["page816"]
        rate = lines / statistics.median(times(p))
        row(f"kova: PAGE of 4 MiB 65816 ({lines} listing lines, {size_mib:.0f} MiB)", p, fmt_rate(rate),
            "kova DASM with symbols", r["dasm816sym"], ">= 5 M lines/s", rate >= 5e6)

    def telvo816():
        r = run_rounds([Peer("telvo816", [telvo], "LOAD IMG816.BIN\nDASM TEL816\nQ\n", fresh=["TEL816.TXT"]),
                          Peer("bare-dasm", [bare, "dasm", "IMG816.BIN", "BARE816.TXT", "--echo"],
                               fresh=["BARE816.TXT"])], rounds(9))
        items = source_item_lines(workdir / "TEL816.TXT")
        t = r["telvo816"]
        row(f"telvo: DASM of 4 MiB LoROM ({items} item lines)", t, fmt_rate(items / statistics.median(times(t))),
            "bare formatter (kova's lines)", r["bare-dasm"], "(memory only)", True)

    # The 64 KiB image as one of the 8-bit processors, against da65 decoding it as the same chip
    # (da65's 65C02 has the W65C02's bit instructions, WAI and STP).
    def dasm_8bit(case, out, kova_cpu, da65_cpu, chip):
        ours = Peer(case, [kova], f"LOAD IMG6502.BIN\nCPU {kova_cpu}\nDASM {out}\nQ\n", fresh=[f"{out}.TXT"])
        da65 = shutil.which("da65")
        if not da65:
            r = run_rounds([ours], rounds(31))
            items = source_item_lines(workdir / f"{out}.TXT")
            row(f"kova: DASM of 64 KiB {chip} ({items} item lines)", r[case],
                fmt_rate(items / statistics.median(times(r[case]))), "da65 absent", None, ">= 3x da65", True)
            notes.append(f"da65 not found (apt-get install cc65): the {chip} ratio is not measured")
            return
        r = run_rounds([ours, Peer("da65", [da65, "--cpu", da65_cpu, "-o", "DA65.S", "IMG6502.BIN"], fresh=["DA65.S"])],
                         rounds(31))
        items = source_item_lines(workdir / f"{out}.TXT")
        theirs = da65_item_lines(workdir / "DA65.S")
        # Per line: kova's time per line over da65's.
        scaled = [(t * theirs / items, rss) for t, rss in r["da65"]]
        k = r[case]
        row(f"kova: DASM of 64 KiB {chip} ({items} item lines)", k, fmt_rate(items / statistics.median(times(k))),
            f"da65 ({theirs} lines), per line", scaled, "<= 0.33x da65 per line",
            ratio_of(k, scaled) <= 1 / 3)

    def dasm6502():
        dasm_8bit("dasm6502", "OUT6502", "6502", "6502", "6502")

    def dasmw65c02():
        dasm_8bit("dasmw65c02", "OUTW65", "W65C02", "65C02", "W65C02")

    big = workdir / "BIG.BIN"
    size = big.stat().st_size

    def find():
        hexbytes = " ".join(f"{b:02X}" for b in FIND_PATTERN)
        grep = shutil.which("grep")
        r = run_rounds([
            Peer("find", [kova], f"LOAD BIG.BIN\nFIND {hexbytes}\nQ\n"),
            Peer("cat", ["/bin/cat", "BIG.BIN"], stdout="/dev/null"),
            Peer("grep", ["/usr/bin/env", "LC_ALL=C", grep, "-c", "-a", "-F", "-e", FIND_PATTERN, "BIG.BIN"])],
            rounds(9))
        text = (workdir / "find.out").read_text(errors="replace")
        printed = len(re.findall(r"(?<![0-9A-F])[0-9A-F]{6}  ", text))
        expected = big.read_bytes().count(FIND_PATTERN)
        if printed == 0:
            raise Missing("FIND output")
        if printed != expected:
            notes.append(f"FIND printed {printed} offsets for {expected} matches in the file")
        counted = (workdir / "grep.out").read_text().strip()
        if not counted.isdigit() or int(counted) == 0:
            notes.append(f"grep -c found no line with the pattern ({counted!r})")
        f = r["find"]
        gbps = size / statistics.median(times(f)) / 1e9
        row(f"kova: FIND {hexbytes} over 64 MiB ({expected} matches)", f, f"{gbps:.2f} GB/s", "cat >/dev/null",
            r["cat"], "<= 1.5x cat", ratio_of(f, r["cat"]) <= 1.5)
        row("kova: FIND (as above)", f, "", f"grep -c -F to a file ({counted} lines)", r["grep"], "(reference)")

    def grab():
        r = run_rounds([
            Peer("grab", [kova], f"LOAD BIG.BIN\nGRAB GRAB.BIN 0 {size - 1:X}\nQ\n", fresh=["GRAB.BIN"]),
            # GRAB syncs the file it writes before it replaces the old one; cp does not.
            Peer("cp", ["/bin/sh", "-c", "cp BIG.BIN CP.BIN && sync CP.BIN ."], fresh=["CP.BIN"])], rounds(9))
        grabbed = workdir / "GRAB.BIN"
        if not grabbed.exists():
            raise Missing("GRAB.BIN")
        if grabbed.stat().st_size != size or grabbed.read_bytes() != big.read_bytes():
            notes.append("GRAB.BIN is not an exact copy of BIG.BIN")
        g = r["grab"]
        row("kova: GRAB of 64 MiB", g, f"{size / statistics.median(times(g)) / 1e9:.2f} GB/s", "cp, then sync", r["cp"],
            "<= 1.2x cp", ratio_of(g, r["cp"]) <= 1.2)
        for leftover in (grabbed, workdir / "CP.BIN"):
            leftover.unlink(missing_ok=True)

    def import_export():
        # A check run first: everything imported comes out again, one line per label.
        (workdir / "CHKLAB.LBL").unlink(missing_ok=True)
        bench.run(Peer("import-check", [kova], "LOAD IMG816.BIN\nIMPORT LABELS.MLB\nA\nEXPORT CHKLAB.LBL\nQ\n"))
        exported = count_lines(workdir / "CHKLAB.LBL")
        if exported != 6016:
            notes.append(f"IMPORT then EXPORT of LABELS.MLB wrote {exported} labels, not 6016")
        r = run_rounds([Peer("import", [kova], "LOAD IMG816.BIN\nIMPORT LABELS.MLB\nA\nQ\n"),
                        Peer("import-lsym", [kova], "LOAD IMG816.BIN\nLSYM SYM6016\nQ\n")], rounds(31))
        i = r["import"]
        row("kova: IMPORT of a Mesen file, 6016 labels", i, f"{6016 / statistics.median(times(i)) / 1e6:.2f} M labels/s",
            "LSYM of 6016 records", r["import-lsym"], "<= 3x LSYM", ratio_of(i, r["import-lsym"]) <= 3)
        r = run_rounds([Peer("export", [kova], "LOAD IMG816.BIN\nLSYM SYM6016\nEXPORT OUT.MLB\nQ\n", fresh=["OUT.MLB"]),
                        Peer("export-ssym", [kova], "LOAD IMG816.BIN\nLSYM SYM6016\nSSYM OUT6016\nQ\n",
                             fresh=["OUT6016.DST"])], rounds(31))
        e = r["export"]
        row("kova: EXPORT of 6016 labels and constants as .MLB", e,
            f"{6016 / statistics.median(times(e)) / 1e6:.2f} M labels/s", "SSYM", r["export-ssym"], "<= 2x SSYM",
            ratio_of(e, r["export-ssym"]) <= 2)

    def trace816():
        # TRACE from the vectors over the 4 MiB image, against the same run without it and
        # against a DASM of the same image, interleaved: the difference in peak memory is the
        # trace's and its analysis's, per image byte.
        image_bytes = (workdir / "IMG816.BIN").stat().st_size
        load = "LOAD IMG816.BIN\nLSYM IMG816\n"
        r = run_rounds([Peer("trace816", [kova], load + "TRACE\nQ\n"),
                        Peer("trace816-base", [kova], load + "Q\n"),
                        Peer("trace816-dasm", [kova], load + "DASM TRB816\nQ\n", fresh=["TRB816.TXT"])], rounds(9))
        text = (workdir / "trace816.out").read_text(errors="replace")
        found = re.search(r"(\d+) instructions in (\d+) routines", text)
        if not found:
            raise Missing("TRACE summary")
        t = r["trace816"]
        extra = peak(t) - peak(r["trace816-base"])
        per_byte = extra * 1024 / image_bytes
        # The analysis keeps state per image byte: its bound is the load's peak and 4 bytes a byte.
        bound = peak(r["trace816-base"]) + 4 * image_bytes / 1024
        row(f"kova: TRACE of 4 MiB 65816 ({found.group(1)} instructions)", t, f"{per_byte:.2f} bytes/image byte",
            f"no TRACE (+{extra / 1024:.1f} MiB)", r["trace816-base"], "<= 4 bytes/byte", per_byte <= 4.0, bound)
        row("kova: TRACE (as above)", t, "", "kova DASM of the same image", r["trace816-dasm"], "<= 1x DASM",
            ratio_of(t, r["trace816-dasm"]) <= 1.0, bound)

    def logs816():
        # IMPORT of a Mesen 2 code/data log of the 4 MiB image (its bytes read in runs of code
        # with widths and data, each instruction decoded), against the same run without it.
        image = (workdir / "IMG816.BIN").read_bytes()
        pattern = bytes([0x31] * 96 + [0x11] * 64 + [0x02] * 32 + [0x00] * 64)
        (workdir / "IMG816.cdl").write_bytes((pattern * (len(image) // len(pattern) + 1))[:len(image)])
        r = run_rounds([Peer("logs816", [kova], "LOAD IMG816.BIN\nIMPORT IMG816.cdl\nA\nQ\nQ\n"),
                        Peer("logs816-base", [kova], "LOAD IMG816.BIN\nQ\n")], rounds(9))
        text = (workdir / "logs816.out").read_text(errors="replace")
        found = re.search(r"(\d+) instructions, (\d+) data bytes", text)
        if not found:
            raise Missing("IMPORT report")
        t = r["logs816"]
        extra = peak(t) - peak(r["logs816-base"])
        row(f"kova: IMPORT of a code/data log of 4 MiB ({found.group(1)} instructions)", t,
            f"{extra * 1024 / len(image):.2f} bytes/image byte", f"no IMPORT (+{extra / 1024:.1f} MiB)",
            r["logs816-base"], "< 1 s", statistics.median(times(t)) < 1.0)

    def project816():
        # The project of the 4 MiB image after TRACE (its records and analysis): OPEN against a
        # DASM of the image, and SAVE against a DASM in the same session, in the same rounds.
        for stale in ("P816.kproj",):
            (workdir / stale).unlink(missing_ok=True)
        bench.run(Peer("project-make", [kova], "LOAD IMG816.BIN\nLSYM IMG816\nTRACE\nSAVE P816.kproj\nQ\n"))
        if not (workdir / "P816.kproj").exists():
            raise Missing("P816.kproj")
        lines = count_lines(workdir / "P816.kproj")
        r = run_rounds([Peer("project-open", [kova], "OPEN P816.kproj\nQ\n"),
                        Peer("project-dasm", [kova], "LOAD IMG816.BIN\nLSYM IMG816\nDASM PL816\nQ\n",
                             fresh=["PL816.TXT"]),
                        Peer("project-open-save", [kova], "OPEN P816.kproj\nSAVE PS816.kproj\nQ\n",
                             fresh=["PS816.kproj"]),
                        Peer("project-open-dasm", [kova], "OPEN P816.kproj\nDASM PD816\nQ\n", fresh=["PD816.TXT"])],
                       rounds(9))
        if (workdir / "PS816.kproj").read_bytes() != (workdir / "P816.kproj").read_bytes():
            notes.append("the project saved after OPEN differs from the one opened")
        o = r["project-open"]
        # The opened project holds TRACE's state: the same bound as TRACE's, over the DASM's peak.
        bound = peak(r["project-dasm"]) + 4 * (workdir / "IMG816.BIN").stat().st_size / 1024
        row(f"kova: OPEN of a traced 4 MiB project ({lines} lines)", o, "", "DASM of the image", r["project-dasm"],
            "<= 1x DASM", ratio_of(o, r["project-dasm"]) <= 1, bound)
        s = r["project-open-save"]
        row("kova: OPEN, then SAVE of it", s, "", "OPEN, then DASM", r["project-open-dasm"], "<= 1x (SAVE <= DASM)",
            ratio_of(s, r["project-open-dasm"]) <= 1, bound)

    def nes512():
        # A 512 KiB UxROM .nes: TRACE per bank against the same run without it (the
        # difference in peak memory per PRG byte), and the whole-file ASM against DASM.
        prg_bytes = 512 * 1024
        r = run_rounds([Peer("nes-trace", [kova, "GAME512.NES"], "A\nTRACE\nA\nQ\n"),
                        Peer("nes-base", [kova, "GAME512.NES"], "A\nQ\n"),
                        Peer("nes-asm", [kova, "GAME512.NES"], "A\nASM NESA\nQ\n",
                             fresh=["NESA.S", "NESA.CFG", "NESA.CHR"]),
                        Peer("nes-dasm", [kova, "GAME512.NES"], "A\nDASM NESD\nQ\n", fresh=["NESD.TXT"])],
                       rounds(9))
        text = (workdir / "nes-trace.out").read_text(errors="replace")
        found = re.search(r"(\d+) instructions in (\d+) routines", text)
        followed = re.search(r"(\d+) calls into switched banks followed", text)
        if not found or not followed:
            raise Missing("NES TRACE summary")
        t = r["nes-trace"]
        extra = peak(t) - peak(r["nes-base"])
        per_byte = extra * 1024 / prg_bytes
        row(f"kova: TRACE of a 512 KiB UxROM ({found.group(1)} instructions, {followed.group(1)} bank calls)", t,
            f"{per_byte:.2f} bytes/PRG byte", f"no TRACE (+{extra / 1024:.1f} MiB)", r["nes-base"],
            "< 0.5 s, <= 4 bytes/byte", statistics.median(times(t)) < 0.5 and per_byte <= 4.0)
        if not (workdir / "NESA.S").exists():
            raise Missing("NESA.S")
        a = r["nes-asm"]
        d = r["nes-dasm"]
        items = source_item_lines(workdir / "NESD.TXT")
        row(f"kova: ASM of the whole 512 KiB .nes ({items} items)", a, fmt_rate(items / statistics.median(times(a))),
            "DASM of its PRG ROM", d, "<= 1.5x DASM", ratio_of(a, d) <= 1.5)

    def asm816():
        load = "LOAD IMG816.BIN\nLSYM IMG816\n"
        r = run_rounds([Peer("asm-dasm816", [kova], load + "DASM BASE816\nQ\n", fresh=["BASE816.TXT"]),
                        Peer("asm-ca65", [kova], load + "ASM ASMA816\nQ\n", fresh=["ASMA816.S", "ASMA816.CFG"]),
                        Peer("asm-64tass", [kova], load + "SYNTAX 64TASS\nASM ASMB816\nQ\n", fresh=["ASMB816.S"])],
                       rounds(9))
        items = source_item_lines(workdir / "BASE816.TXT")
        d = r["asm-dasm816"]
        for label, name, output in (("CA65", "asm-ca65", "ASMA816.S"), ("64TASS", "asm-64tass", "ASMB816.S")):
            if not (workdir / output).exists():
                raise Missing(output)
            a = r[name]
            row(f"kova: ASM ({label}) of 4 MiB 65816 ({items} items)", a, fmt_rate(items / statistics.median(times(a))),
                f"DASM, {peak(d) / 1024:.1f} MiB", d, "<= 1.5x DASM, DASM's memory +0.5 MiB",
                ratio_of(a, d) <= 1.5 and peak(a) <= peak(d) + 512)

    def readable816():
        # After TRACE every output shows data as data. Data lines cost no more per byte than
        # instruction lines: DASM of the 4 MiB image marked data throughout, against DASM of it
        # as instructions. ASM of the traced image against DASM of the same traced image, the
        # TRACE in both.
        image_bytes = (workdir / "IMG816.BIN").stat().st_size
        load = "LOAD IMG816.BIN\nLSYM IMG816\n"
        marked = f"LOAD IMG816.BIN\nDATA 0 {image_bytes - 1:X} HEX\n"
        r = run_rounds([Peer("data-dasm", [kova], marked + "DASM DATA816\nQ\n", fresh=["DATA816.TXT"]),
                        Peer("code-dasm", [kova], "LOAD IMG816.BIN\nDASM CODE816\nQ\n", fresh=["CODE816.TXT"]),
                        Peer("traced-asm", [kova], load + "TRACE\nASM TRA816\nQ\n",
                             fresh=["TRA816.S", "TRA816.CFG"]),
                        Peer("traced-dasm", [kova], load + "TRACE\nDASM TRD816\nQ\n", fresh=["TRD816.TXT"])],
                       rounds(9))
        for output in ("DATA816.TXT", "TRA816.S"):
            if not (workdir / output).exists():
                raise Missing(output)
        d, c = r["data-dasm"], r["code-dasm"]
        row(f"kova: DASM of 4 MiB marked data ({image_bytes} bytes as hex rows)", d,
            f"{image_bytes / statistics.median(times(d)) / MIB:.1f} MiB/s", "DASM as instructions", c,
            "<= 1x per byte", ratio_of(d, c) <= 1.0)
        a, t = r["traced-asm"], r["traced-dasm"]
        row("kova: TRACE and ASM of 4 MiB 65816", a, "", "TRACE and DASM", t, "<= 1.5x DASM",
            ratio_of(a, t) <= 1.5)

    def telvo_maps():
        # The same image under the start-up map and under HIROM, whose hooks go through the
        # map's bank regions: the other maps must not make the listing walk slower.
        r = run_rounds([Peer("telvo-lorom", [telvo], "LOAD IMG816.BIN\nDASM TELLO\nQ\n", fresh=["TELLO.TXT"]),
                        Peer("telvo-hirom", [telvo], "LOAD IMG816.BIN\nMAP HIROM\nDASM TELHI\nQ\n",
                             fresh=["TELHI.TXT"])], rounds(9))
        items = source_item_lines(workdir / "TELHI.TXT")
        h = r["telvo-hirom"]
        row(f"telvo: DASM of 4 MiB under MAP HIROM ({items} item lines)", h,
            fmt_rate(items / statistics.median(times(h))), "LOROM", r["telvo-lorom"], "<= 1.1x LOROM",
            ratio_of(h, r["telvo-lorom"]) <= 1.1)

    def registers816():
        # DASM of the same image with the data bank and direct page set, so that every operand
        # is named on the bus (one register lookup per operand), against the plain DASM.
        r = run_rounds([Peer("telvo-plain", [telvo], "LOAD IMG816.BIN\nDASM TELPL\nQ\n", fresh=["TELPL.TXT"]),
                        Peer("telvo-registers", [telvo],
                             "LOAD IMG816.BIN\nDBANK 008000 7E\nDPAGE 008000 0300\nDBANK 208000 00\n"
                             "DASM TELRG\nQ\n", fresh=["TELRG.TXT"])], rounds(9))
        items = source_item_lines(workdir / "TELRG.TXT")
        t = r["telvo-registers"]
        row(f"telvo: DASM of 4 MiB with DBANK and DPAGE ({items} item lines)", t,
            fmt_rate(items / statistics.median(times(t))), "no registers", r["telvo-plain"], "<= 1.2x plain",
            ratio_of(t, r["telvo-plain"]) <= 1.2)

    def info():
        # INFO sums every byte for the checksum; `sum -s` adds up the bytes of a file too.
        summer = shutil.which("sum")
        peers = [Peer("info", [telvo], "LOAD BIG.BIN\nINFO\nQ\n")]
        if summer:
            peers.append(Peer("sum", [summer, "-s", "BIG.BIN"]))
        r = run_rounds(peers, rounds(9))
        if "Computed:" not in (workdir / "info.out").read_text(errors="replace"):
            raise Missing("INFO checksum line")
        t = r["info"]
        gbps = size / statistics.median(times(t)) / 1e9
        if summer:
            row("telvo: INFO of 64 MiB (checksum over all bytes)", t, f"{gbps:.2f} GB/s", "sum -s", r["sum"],
                ">= 1 GB/s", gbps >= 1)
        else:
            row("telvo: INFO of 64 MiB (checksum over all bytes)", t, f"{gbps:.2f} GB/s", "sum absent", None,
                ">= 1 GB/s", gbps >= 1)

    cases = [("start", start), ("lsym", lsym), ("dell", dell), ("script", script), ("dasm816", dasm816),
             ("dasm816sym", dasm816sym), ("page816", page816), ("asm816", asm816),
             ("readable816", readable816), ("telvo816", telvo816), ("telvo-maps", telvo_maps),
             ("registers816", registers816),
             ("dasm6502", dasm6502), ("dasmw65c02", dasmw65c02), ("find", find), ("grab", grab),
             ("import", import_export), ("info", info), ("trace816", trace816), ("project816", project816),
             ("nes512", nes512), ("logs816", logs816)]
    for name, case in cases:
        if only and name not in only:
            continue
        print(f"running {name} ...", flush=True)
        try:
            case()
        except Missing as missing:
            rows.append([name, "-", "-", "-", "-", "", "", "", "", "no output"])
            notes.append(f"{name}: no {missing} was written; the command is not in this build yet")

    header = ["case", "min", "median", "throughput", "peak RSS", "baseline", "its min / median",
              "ratio (per round)", "target", "met"]
    widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header))]
    print()
    print(f"machine: {platform.machine()}, {os.cpu_count()} cores (nproc {len(os.sched_getaffinity(0))}), "
          f"{platform.system()} {platform.release()}; peak RSS target < 8 MiB in every case "
          "whose state does not grow with the image (TRACE and OPEN: 4 bytes per image byte)")
    print("  ".join(h.ljust(w) for h, w in zip(header, widths)))
    print("  ".join("-" * w for w in widths))
    for r in rows:
        print("  ".join(str(c).ljust(w) for c, w in zip(r, widths)).rstrip())
    print()
    for n in notes:
        print("note:", n)
    return 0


if __name__ == "__main__":
    sys.exit(main())
