#!/usr/bin/env python3
"""IMPORT of a large bsnes-plus trace log: writes a log of SIZE GiB (default 1) on /dev/shm
from the lines of a ROM's trace (every instruction of ca65's listing, as check_logs.py makes
it, the whole run repeated as a game's main loop repeats), imports it into telvo and prints
the wall time and the peak resident memory. The log is removed afterwards.
Usage: trace_log_import.py TELVO WORKDIR [SIZE_GIB]"""
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "roms"))
import check_logs  # noqa: E402


def main():
    telvo, work = sys.argv[1], sys.argv[2]
    gib = float(sys.argv[3]) if len(sys.argv) > 3 else 1.0
    folder = os.path.join(work, "LOGS")
    problem = check_logs.build(folder, 31)
    if problem:
        print("the ROM does not build: " + problem)
        return 1
    image = open(os.path.join(folder, "ORIG.SFC"), "rb").read()
    statements = check_logs.original(folder)
    starts = {o: (n, a8, i8) for o, n, c, a8, i8 in statements if c}
    block = check_logs.bsnes_trace(starts, image)
    path = f"/dev/shm/kova-bench-{os.getpid()}-trace.log"
    target = int(gib * (1 << 30))
    try:
        with open(path, "wb") as out:
            written = 0
            chunk = block * max(1, (8 << 20) // len(block))
            while written < target:
                out.write(chunk)
                written += len(chunk)
        began = time.monotonic()
        with open(os.path.join(folder, "import.out"), "w+b") as output:
            # A child forked from this process counts its memory in its peak: the small time(1)
            # starts telvo and tells its own.
            child = subprocess.Popen(["/usr/bin/time", "-f", "peak %M", telvo, "ORIG.SFC"], cwd=folder,
                                     stdin=subprocess.PIPE, stdout=output, stderr=subprocess.STDOUT)
            child.stdin.write(f"IMPORT {path}\nA\nQ\nQ\n".encode())
            child.stdin.close()
            child.wait()
            elapsed = time.monotonic() - began
            output.seek(0)
            text = output.read().decode(errors="replace")
        peaks = [int(l.split()[1]) for l in text.splitlines() if l.startswith("peak ")]
        peak = peaks[0] if peaks else 0
        report = [l for l in text.splitlines() if "trace log" in l]
        print(f"log {written / (1 << 30):.2f} GiB, image {len(image)} bytes: {elapsed:.2f} s, peak RSS {peak / 1024:.1f} MiB")
        print(report[0] if report else text[-400:])
    finally:
        if os.path.exists(path):
            os.remove(path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
