#!/usr/bin/env python3
"""Benchmarks of kova and telvo as whole processes.

Generates the inputs (bench/make_inputs.cpp), runs each case several times with a command
script on standard input and standard output to /dev/null, and prints the median wall time,
the throughput, the peak resident memory and the ratio to a baseline tool where one applies.

    cmake --workflow --preset bench && python3 bench/run_benchmarks.py

Cases (--only takes these names): start-kova, start-telvo, lsym, dell (10,000 DELL+LAB pairs
in a full table of clustered names, against the same load without them), dasm816 (DASM and FOUT of
the 4 MiB 65816 image, measured in alternating blocks), page816 (PAGE of that image, against
its DASM), asm816 (ASM of that image in both dialects against DASM in the same
interleaved run), telvo816, dasm6502 and dasmw65c02 (the 64 KiB image as that chip, against
da65), find (against grep -c -F), grab (against cp), import (IMPORT of a Mesen file of 6016
labels against LSYM of as many records, and EXPORT of them as a Mesen file against SSYM),
telvo-maps (DASM under MAP HIROM against the start-up map), info (INFO's checksum over 64 MiB,
against sum -s), trace816 (TRACE from the vectors of the 4 MiB 65816 image, against the same run
without it). Every figure is a whole process, spawn included; a command's output file is
removed, and dirty pages written back, before each run (outside the timed part), so no run pays
for replacing or flushing the previous output.
The peak memory is the child's own ru_maxrss (the launcher, bench/run_child.cpp, is small).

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


class Case:
    def __init__(self, name, program, script, runs, note="", argv=()):
        self.name = name
        self.program = program
        self.script = script
        self.runs = runs
        self.note = note
        self.argv = list(argv)


def run_timed(launcher, runs, workdir, stdin_path, argv, stdout="/dev/null", fresh=None):
    """Runs argv `runs` times through the launcher; returns [(seconds, peak KiB)]."""
    extra = ["--fresh", fresh] if fresh else []
    out = subprocess.run(
        [str(launcher), str(runs), str(workdir), str(stdin_path), stdout] + extra + [str(a) for a in argv],
        check=True, capture_output=True, text=True).stdout
    results = []
    for line in out.split("\n"):
        if not line.strip():
            continue
        seconds, rss, code = line.split()
        if int(code) != 0:
            sys.exit(f"{argv[0]} exited with status {code}")
        results.append((float(seconds), int(rss)))
    return results


def write_script(workdir, name, text):
    path = workdir / (name + ".cmd")
    path.write_text(text)
    return path


class Missing(Exception):
    """A command wrote no output: the build does not have it yet."""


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


def fmt_time(seconds):
    if seconds < 0.1:
        return f"{seconds * 1e3:.2f} ms"
    return f"{seconds:.3f} s"


def fmt_rate(lines_per_s):
    return f"{lines_per_s / 1e6:.2f} M lines/s"


def median(results, index):
    return statistics.median(r[index] for r in results)


def prepare_inputs(generator, workdir):
    stamp = workdir / "inputs.stamp"
    key = hashlib.sha256(Path(generator).read_bytes()).hexdigest()
    if stamp.exists() and stamp.read_text() == key and (workdir / "BIG.BIN").exists():
        return
    print(f"generating inputs in {workdir} ...", flush=True)
    subprocess.run([str(generator), str(workdir)], check=True)
    stamp.write_text(key)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=str(ROOT / "build" / "bench"), help="build directory (default build/bench)")
    parser.add_argument("--workdir", default=None, help="inputs and outputs (default BUILD/bench-work)")
    parser.add_argument("--runs", type=int, default=0, help="runs per case (default 7, 31 for the short cases)")
    parser.add_argument("--only", default="", help="comma-separated case names to run")
    args = parser.parse_args()

    build = Path(args.build).resolve()
    kova = build / "kova"
    telvo = build / "telvo"
    launcher = build / "bench" / "kova_bench_run"
    generator = build / "bench" / "kova_bench_inputs"
    for tool in (kova, telvo, launcher, generator):
        if not tool.exists():
            sys.exit(f"missing {tool}: run `cmake --workflow --preset bench` first")
    workdir = Path(args.workdir).resolve() if args.workdir else build / "bench-work"
    workdir.mkdir(parents=True, exist_ok=True)
    prepare_inputs(generator, workdir)
    only = set(filter(None, args.only.split(",")))

    def runs(default):
        return args.runs if args.runs > 0 else default

    rows = []
    notes = []

    def measure(name, argv, script_text, n, stdout="/dev/null", outputs=(), fresh=None):
        for output in outputs:
            (workdir / output).unlink(missing_ok=True)  # a stale file must not pass for a new one
        script = write_script(workdir, name, script_text)
        # One untimed run first: it warms the page cache and leaves the outputs to check.
        run_timed(launcher, 1, workdir, script, argv, stdout, fresh)
        results = run_timed(launcher, n, workdir, script, argv, fresh=fresh)
        return median(results, 0), max(r[1] for r in results)

    def measure_interleaved(jobs, n):
        """Alternates blocks of runs of each job (dicts of measure's arguments), so that a
        change in the machine's load falls on a program and its baseline alike."""
        scripts = []
        for job in jobs:
            for output in job.get("outputs", ()):
                (workdir / output).unlink(missing_ok=True)
            script = write_script(workdir, job["name"], job.get("script", ""))
            run_timed(launcher, 1, workdir, script, job["argv"], job.get("stdout", "/dev/null"), job.get("fresh"))
            scripts.append(script)
        results = [[] for _ in jobs]
        rounds = min(n, 3)  # blocks of runs, so that short runs stay back to back
        for r in range(rounds):
            block = n // rounds + (1 if r < n % rounds else 0)
            for i, job in enumerate(jobs):
                results[i] += run_timed(launcher, block, workdir, scripts[i], job["argv"], fresh=job.get("fresh"))
        return [(median(r, 0), max(x[1] for x in r)) for r in results]

    def row(case, seconds, throughput, rss_kib, baseline="", ratio="", target="", ok=None):
        rows.append((case, fmt_time(seconds), throughput, f"{rss_kib / 1024:.1f} MiB", baseline, ratio, target,
                     "" if ok is None else ("yes" if ok else "NO")))

    def wanted(name):
        return not only or name in only

    limit = 8 * 1024  # peak RSS target in KiB

    overhead, _ = measure("spawn-true", ["/bin/true"], "", runs(31))
    notes.append(f"spawn + wait of /bin/true through the launcher: {fmt_time(overhead)} (included in every figure)")

    def start_case(program, path):
        def case():
            t, rss = measure(f"start-{program}", [path], "Q\n", runs(31))
            row(f"{program}: start to first prompt (Q)", t, "", rss, target="< 5 ms", ok=t < 0.005 and rss < limit)
        return case

    def lsym():
        # The warm-up run saves what it loaded: the round trip shows that all records arrived.
        (workdir / "CHK6016.DST").unlink(missing_ok=True)
        script = write_script(workdir, "lsym-check", "LSYM SYM6016\nSSYM CHK6016\nQ\n")
        run_timed(launcher, 1, workdir, script, [kova])
        check = workdir / "CHK6016.DST"
        if not check.exists():
            raise Missing("CHK6016.DST")
        if check.read_bytes() != (workdir / "SYM6016.DST").read_bytes():
            notes.append("LSYM then SSYM of SYM6016 did not give back the same file")
        t, rss = measure("lsym", [kova], "LSYM SYM6016\nQ\n", runs(31))
        row("kova: LSYM of 6016 labels and constants", t, f"{6016 / t / 1e6:.2f} M records/s", rss,
            target="< 5 ms", ok=t < 0.005 and rss < limit)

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
        (t, rss), (bt, _) = measure_interleaved([
            {"name": "dell", "argv": [kova], "script": "\n".join(lines) + "\nSSYM CHKCLUS\nQ\n"},
            {"name": "dell-base", "argv": [kova], "script": "LSYM CLUSTER\nQ\n"}], runs(7))
        check = workdir / "CHKCLUS.DST"
        if not check.exists():
            raise Missing("CHKCLUS.DST")
        if len(check.read_bytes()) != len((workdir / "CLUSTER.DST").read_bytes()):
            notes.append("DELL+LAB pairs changed the number of records of CLUSTER.DST")
        per_pair = max(t - bt, 0) / pairs
        row(f"kova: {pairs} DELL+LAB pairs in a full clustered table", t, f"{per_pair * 1e6:.2f} us/pair", rss,
            f"LSYM only {fmt_time(bt)}", f"{t / bt:.2f}x time", "< 500 us/pair", per_pair < 500e-6 and rss < limit)

    def dasm816_fout816():
        (t, rss), (ft, frss) = measure_interleaved([
            {"name": "dasm816", "argv": [kova], "script": "LOAD IMG816.BIN\nLSYM IMG816\nDASM OUT816\nQ\n",
             "outputs": ["OUT816.TXT"], "fresh": "OUT816.TXT"},
            {"name": "fout816", "argv": [kova], "script": "LOAD IMG816.BIN\nLSYM IMG816\nFOUT LST816\nQ\n",
             "outputs": ["LST816.TXT"], "fresh": "LST816.TXT"}], runs(7))
        items = source_item_lines(workdir / "OUT816.TXT")
        row(f"kova: DASM of 4 MiB 65816 ({items} item lines)", t, fmt_rate(items / t), rss,
            target=">= 5 M lines/s", ok=items / t >= 5e6 and rss < limit)
        fitems = list_item_lines(workdir / "LST816.TXT")
        ratio = ft / t
        row(f"kova: FOUT of 4 MiB 65816 ({fitems} item lines)", ft, fmt_rate(fitems / ft), frss,
            f"DASM {fmt_time(t)}", f"{ratio:.2f}x time", "<= 1.2x DASM", ratio <= 1.2 and frss < limit)

    def page816():
        (pt, prss), (t, _) = measure_interleaved([
            {"name": "page816", "argv": [kova], "script": "LOAD IMG816.BIN\nLSYM IMG816\nPAGE PAGE816\nQ\n",
             "stdout": "page816.out", "outputs": ["PAGE816.HTM", "page816.out"], "fresh": "PAGE816.HTM"},
            {"name": "dasm816", "argv": [kova], "script": "LOAD IMG816.BIN\nLSYM IMG816\nDASM OUT816\nQ\n",
             "outputs": ["OUT816.TXT"], "fresh": "OUT816.TXT"}], runs(7))
        summary = re.search(r"PAGE816\.HTM written: (\d+) lines", (workdir / "page816.out").read_text(errors="replace"))
        if not summary:
            raise Missing("PAGE816.HTM")
        lines = int(summary.group(1))
        size_mib = (workdir / "PAGE816.HTM").stat().st_size / MIB
        row(f"kova: PAGE of 4 MiB 65816 ({lines} listing lines, {size_mib:.0f} MiB)", pt, fmt_rate(lines / pt), prss,
            f"DASM {fmt_time(t)}", f"{pt / t:.2f}x time", ">= 5 M lines/s", lines / pt >= 5e6 and prss < limit)

    def asm816():
        (t, rss), (ct, crss), (tt, trss) = measure_interleaved([
            {"name": "asm-dasm816", "argv": [kova], "script": "LOAD IMG816.BIN\nLSYM IMG816\nDASM BASE816\nQ\n",
             "outputs": ["BASE816.TXT"], "fresh": "BASE816.TXT"},
            {"name": "asm-ca65", "argv": [kova], "script": "LOAD IMG816.BIN\nLSYM IMG816\nASM ASMA816\nQ\n",
             "outputs": ["ASMA816.S", "ASMA816.CFG"], "fresh": "ASMA816.S"},
            {"name": "asm-64tass", "argv": [kova],
             "script": "LOAD IMG816.BIN\nLSYM IMG816\nSYNTAX 64TASS\nASM ASMB816\nQ\n",
             "outputs": ["ASMB816.S"], "fresh": "ASMB816.S"}], runs(7))
        items = source_item_lines(workdir / "BASE816.TXT")
        for label, seconds, peak, output in (("CA65", ct, crss, "ASMA816.S"), ("64TASS", tt, trss, "ASMB816.S")):
            if not (workdir / output).exists():
                raise Missing(output)
            ratio = seconds / t
            row(f"kova: ASM ({label}) of 4 MiB 65816 ({items} items)", seconds, fmt_rate(items / seconds), peak,
                f"DASM {fmt_time(t)}, {rss / 1024:.1f} MiB", f"{ratio:.2f}x time", "<= 1.5x DASM, DASM's memory +0.5 MiB",
                ratio <= 1.5 and peak <= rss + 512)

    def telvo816():
        t, rss = measure("telvo816", [telvo], "LOAD IMG816.BIN\nDASM TEL816\nQ\n", runs(7), outputs=["TEL816.TXT"], fresh="TEL816.TXT")
        items = source_item_lines(workdir / "TEL816.TXT")
        row(f"telvo: DASM of 4 MiB LoROM ({items} item lines)", t, fmt_rate(items / t), rss,
            target="(memory only)", ok=rss < limit)

    def telvo_maps():
        # The same image under the start-up map and under HIROM, whose hooks go through the
        # map's bank regions: the other maps must not make the listing walk slower.
        (t, rss), (ht, hrss) = measure_interleaved([
            {"name": "telvo-lorom", "argv": [telvo], "script": "LOAD IMG816.BIN\nDASM TELLO\nQ\n",
             "outputs": ["TELLO.TXT"], "fresh": "TELLO.TXT"},
            {"name": "telvo-hirom", "argv": [telvo], "script": "LOAD IMG816.BIN\nMAP HIROM\nDASM TELHI\nQ\n",
             "outputs": ["TELHI.TXT"], "fresh": "TELHI.TXT"}], runs(7))
        items = source_item_lines(workdir / "TELHI.TXT")
        ratio = ht / t
        row(f"telvo: DASM of 4 MiB under MAP HIROM ({items} item lines)", ht, fmt_rate(items / ht), hrss,
            f"LOROM {fmt_time(t)}", f"{ratio:.2f}x time", "<= 1.1x LOROM", ratio <= 1.1 and hrss < limit)

    def info():
        # INFO sums every byte for the checksum; `sum -s` adds up the bytes of a file too.
        summer = shutil.which("sum")
        jobs = [{"name": "info", "argv": [telvo], "script": "LOAD BIG.BIN\nINFO\nQ\n", "stdout": "info.out",
                 "outputs": ["info.out"]}]
        if summer:
            jobs.append({"name": "sum", "argv": [summer, "-s", "BIG.BIN"]})
        results = measure_interleaved(jobs, runs(7))
        t, rss = results[0]
        if "Computed:" not in (workdir / "info.out").read_text(errors="replace"):
            raise Missing("INFO checksum line")
        gbps = size / t / 1e9
        if summer:
            st = results[1][0]
            row("telvo: INFO of 64 MiB (checksum over all bytes)", t, f"{gbps:.2f} GB/s", rss,
                f"sum -s {fmt_time(st)}", f"{st / t:.2f}x speed", ">= 1 GB/s", gbps >= 1 and rss < limit)
        else:
            row("telvo: INFO of 64 MiB (checksum over all bytes)", t, f"{gbps:.2f} GB/s", rss, "sum absent", "-",
                ">= 1 GB/s", gbps >= 1 and rss < limit)

    # The 64 KiB image as one of the 8-bit processors, against da65 decoding it as the same chip
    # (da65's 65C02 has the W65C02's bit instructions, WAI and STP).
    def dasm_8bit(case, out, kova_cpu, da65_cpu, chip):
        kova_job = {"name": case, "argv": [kova], "script": f"LOAD IMG6502.BIN\nCPU {kova_cpu}\nDASM {out}\nQ\n",
                    "outputs": [f"{out}.TXT"], "fresh": f"{out}.TXT"}
        da65 = shutil.which("da65")
        if not da65:
            (t, rss), = measure_interleaved([kova_job], runs(31))
        else:
            (t, rss), (bt, _) = measure_interleaved([kova_job, {
                "name": "da65", "argv": [da65, "--cpu", da65_cpu, "-o", "DA65.S", "IMG6502.BIN"],
                "outputs": ["DA65.S"], "fresh": "DA65.S"}], runs(31))
        items = source_item_lines(workdir / f"{out}.TXT")
        rate = items / t
        label = f"kova: DASM of 64 KiB {chip} ({items} item lines)"
        if not da65:
            row(label, t, fmt_rate(rate), rss, "da65 absent", "-", ">= 3x da65", rss < limit)
            notes.append(f"da65 not found (apt-get install cc65): the {chip} ratio is not measured")
            return
        brate = da65_item_lines(workdir / "DA65.S") / bt
        row(label, t, fmt_rate(rate), rss, f"da65 {fmt_time(bt)}, {fmt_rate(brate)}", f"{rate / brate:.2f}x lines/s",
            ">= 3x da65", rate / brate >= 3 and rss < limit)

    def dasm6502():
        dasm_8bit("dasm6502", "OUT6502", "6502", "6502", "6502")

    def dasmw65c02():
        dasm_8bit("dasmw65c02", "OUTW65", "W65C02", "65C02", "W65C02")

    def trace816():
        # TRACE from the vectors over the 4 MiB image, against the same run without it: the
        # difference in peak memory is the trace's, per image byte.
        image_bytes = (workdir / "IMG816.BIN").stat().st_size
        (t, rss), (bt, brss) = measure_interleaved([
            {"name": "trace816", "argv": [kova], "script": "LOAD IMG816.BIN\nLSYM IMG816\nTRACE\nA\nQ\n",
             "stdout": "trace.out", "outputs": ["trace.out"]},
            {"name": "trace816-base", "argv": [kova], "script": "LOAD IMG816.BIN\nLSYM IMG816\nQ\n"}], runs(7))
        text = (workdir / "trace.out").read_text(errors="replace")
        found = re.search(r"(\d+) instructions in (\d+) routines", text)
        if not found:
            raise Missing("TRACE summary")
        per_byte = (rss - brss) * 1024 / image_bytes
        row(f"kova: TRACE of 4 MiB 65816 ({found.group(1)} instructions)", t, f"{per_byte:.2f} bytes/image byte",
            rss, f"no TRACE {fmt_time(bt)}", f"+{(rss - brss) / 1024:.1f} MiB", "< 0.5 s, <= 2 bytes/byte",
            t < 0.5 and per_byte <= 2.0)

    big = workdir / "BIG.BIN"
    size = big.stat().st_size

    def find():
        hexbytes = " ".join(f"{b:02X}" for b in FIND_PATTERN)
        grep = shutil.which("grep")
        (t, rss), (gt, _) = measure_interleaved([
            {"name": "find", "argv": [kova], "script": f"LOAD BIG.BIN\nFIND {hexbytes}\nQ\n", "stdout": "find.out",
             "outputs": ["find.out"]},
            {"name": "grep", "argv": ["/usr/bin/env", "LC_ALL=C", grep, "-c", "-a", "-F", "-e",
                                      FIND_PATTERN.decode("latin-1"), "BIG.BIN"]}], runs(7))
        text = (workdir / "find.out").read_text(errors="replace")
        printed = len(re.findall(r"(?<![0-9A-F])[0-9A-F]{6}  ", text))
        expected = big.read_bytes().count(FIND_PATTERN)
        if printed == 0:
            raise Missing("FIND output")
        if printed != expected:
            notes.append(f"FIND printed {printed} offsets for {expected} matches in the file")
        gbps = size / t / 1e9
        row(f"kova: FIND {hexbytes} over 64 MiB ({expected} matches)", t, f"{gbps:.2f} GB/s", rss,
            f"grep -c -F {fmt_time(gt)}", f"{gt / t:.2f}x speed", ">= 1 GB/s", gbps >= 1 and rss < limit)

    def grab():
        grabbed = workdir / "GRAB.BIN"
        grabbed.unlink(missing_ok=True)
        (t, rss), (ct, _) = measure_interleaved([
            {"name": "grab", "argv": [kova], "script": f"LOAD BIG.BIN\nGRAB GRAB.BIN 0 {size - 1:X}\nQ\n",
             "fresh": "GRAB.BIN"},
            {"name": "cp", "argv": ["/bin/cp", "BIG.BIN", "CP.BIN"], "fresh": "CP.BIN"}], runs(7))
        if not grabbed.exists():
            raise Missing("GRAB.BIN")
        if grabbed.stat().st_size != size or grabbed.read_bytes() != big.read_bytes():
            notes.append("GRAB.BIN is not an exact copy of BIG.BIN")
        gbps = size / t / 1e9
        row("kova: GRAB of 64 MiB", t, f"{gbps:.2f} GB/s", rss, f"cp {fmt_time(ct)}", f"{ct / t:.2f}x speed",
            ">= 1 GB/s", gbps >= 1 and rss < limit)
        for leftover in (grabbed, workdir / "CP.BIN"):
            leftover.unlink(missing_ok=True)

    def import_export():
        # A check run first: everything imported comes out again, one line per label.
        (workdir / "CHKLAB.LBL").unlink(missing_ok=True)
        script = write_script(workdir, "import-check", "LOAD IMG816.BIN\nIMPORT LABELS.MLB\nA\nEXPORT CHKLAB.LBL\nQ\n")
        run_timed(launcher, 1, workdir, script, [kova])
        exported = count_lines(workdir / "CHKLAB.LBL")
        if exported != 6016:
            notes.append(f"IMPORT then EXPORT of LABELS.MLB wrote {exported} labels, not 6016")
        (it, irss), (lt, _) = measure_interleaved([
            {"name": "import", "argv": [kova], "script": "LOAD IMG816.BIN\nIMPORT LABELS.MLB\nA\nQ\n"},
            {"name": "import-lsym", "argv": [kova], "script": "LOAD IMG816.BIN\nLSYM SYM6016\nQ\n"}], runs(31))
        row("kova: IMPORT of a Mesen file, 6016 labels", it, f"{6016 / it / 1e6:.2f} M labels/s", irss,
            f"LSYM {fmt_time(lt)}", f"{it / lt:.2f}x time", "<= 3x LSYM", it <= 3 * lt and irss < limit)
        (et, erss), (st, _) = measure_interleaved([
            {"name": "export", "argv": [kova], "script": "LOAD IMG816.BIN\nLSYM SYM6016\nEXPORT OUT.MLB\nQ\n",
             "outputs": ["OUT.MLB"], "fresh": "OUT.MLB"},
            {"name": "export-ssym", "argv": [kova], "script": "LOAD IMG816.BIN\nLSYM SYM6016\nSSYM OUT6016\nQ\n",
             "outputs": ["OUT6016.DST"], "fresh": "OUT6016.DST"}], runs(31))
        row("kova: EXPORT of 6016 labels and constants as .MLB", et, f"{6016 / et / 1e6:.2f} M labels/s", erss,
            f"SSYM {fmt_time(st)}", f"{et / st:.2f}x time", "<= 2x SSYM", et <= 2 * st and erss < limit)

    cases = [("start-kova", start_case("kova", kova)), ("start-telvo", start_case("telvo", telvo)),
             ("lsym", lsym), ("dell", dell), ("dasm816", dasm816_fout816), ("page816", page816), ("asm816", asm816),
             ("telvo816", telvo816),
             ("dasm6502", dasm6502), ("dasmw65c02", dasmw65c02), ("find", find), ("grab", grab),
             ("import", import_export), ("telvo-maps", telvo_maps), ("info", info), ("trace816", trace816)]
    for name, case in cases:
        if not wanted(name):
            continue
        print(f"running {name} ...", flush=True)
        try:
            case()
        except Missing as missing:
            rows.append((name, "-", "-", "-", "", "", "", "no output"))
            notes.append(f"{name}: no {missing} was written; the command is not in this build yet")

    header = ("case", "median", "throughput", "peak RSS", "baseline", "ratio", "target", "met")
    widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header))]
    print()
    print(f"machine: {platform.machine()}, {os.cpu_count()} cores (nproc {len(os.sched_getaffinity(0))}), "
          f"{platform.system()} {platform.release()}, peak RSS target < 8 MiB in every case")
    print("  ".join(h.ljust(w) for h, w in zip(header, widths)))
    print("  ".join("-" * w for w in widths))
    for r in rows:
        print("  ".join(str(c).ljust(w) for c, w in zip(r, widths)))
    print()
    for n in notes:
        print("note:", n)
    return 0


if __name__ == "__main__":
    sys.exit(main())
