#!/usr/bin/env python3
"""How many of a program's instructions TRACE gets right with no REG typed: programs from
make_rom.py --game (widths changed across calls and inside PHP/PLP, native interrupt
handlers, bank and page changes, jump tables, data between routines), built with ca65/ld65,
traced and written back with ASM by telvo. ca65's listing of the original says where each
instruction starts and how long it is; ca65's listing of the written source what telvo wrote.
An instruction is right when the written source has one at the same place with the same
length. Prints the figures; fails below the share given (default 99.5 %) or when the rebuild
is not the file. Usage: check_trace.py TELVO WORKDIR [--banks N --routines N --seed N --least P]"""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_readable import HERE, listing_items, lorom_offset, run  # noqa: E402


def instructions_of(listing, base_of):
    return {(offset, count) for offset, count, is_code in listing_items(listing, base_of) if is_code}


def measure(telvo, folder, args):
    os.makedirs(folder, exist_ok=True)
    steps = [run([sys.executable, os.path.join(HERE, "make_rom.py"), "--banks", str(args.banks), "--routines",
                  str(args.routines), "--graphics", str(args.graphics), "--seed", str(args.seed), "--game",
                  "--title", "GAME", "ORIG"], folder),
             run("ca65 -l ORIG.LST ORIG.s -o ORIG.o", folder), run("ld65 -C ORIG.cfg -o ORIG.SFC ORIG.o", folder)]
    for step in steps:
        if step.returncode != 0:
            return None, "the original does not build: " + step.stdout.decode(errors="replace")[:400]

    def original_base(segment, address, relative):
        return 0x7FC0 + address if segment == "HEADER" else int(segment[4:]) * 0x8000 + address
    expected = instructions_of(os.path.join(folder, "ORIG.LST"), original_base)
    session = run([telvo, "ORIG.SFC"], folder, b"TRACE\nA\nASM OUT\nQ\n")
    output = session.stdout.decode(errors="replace")
    source = open(os.path.join(folder, "OUT.S"), encoding="latin-1").read()
    rebuild = next((l[len("; Rebuild: "):] for l in source.splitlines() if l.startswith("; Rebuild: ")), "")
    result = run(rebuild.replace("ca65 ", "ca65 -l OUT.LST ", 1), folder)
    image = open(os.path.join(folder, "ORIG.SFC"), "rb").read()
    rebuilt = open(os.path.join(folder, "OUT.BIN"), "rb").read() if result.returncode == 0 else b""
    if rebuilt != image:
        return None, "the rebuild is not the file"
    written = instructions_of(os.path.join(folder, "OUT.LST"), lambda s, a, r: lorom_offset(a))
    right = len(expected & written)
    summary = next((l for l in output.splitlines() if " instructions in " in l), "")
    return (right, len(expected), len(image), summary), None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("telvo")
    parser.add_argument("work")
    parser.add_argument("--banks", type=int, default=8)
    parser.add_argument("--routines", type=int, default=40)
    parser.add_argument("--graphics", type=int, default=12000)
    parser.add_argument("--seed", type=int, default=28)
    parser.add_argument("--least", type=float, default=99.5)
    args = parser.parse_args()
    for tool in ("ca65", "ld65"):
        if run(f"command -v {tool}", args.work if os.path.isdir(args.work) else ".").returncode != 0:
            print(f"{tool} is not installed; skipped")
            return 0
    figures, failure = measure(args.telvo, os.path.join(args.work, f"GAME{args.seed}"), args)
    if failure:
        print("FAIL " + failure)
        return 1
    right, total, size, summary = figures
    share = 100.0 * right / max(1, total)
    print(f"{size} bytes, {total} instructions in the listing, {right} right: {share:.3f} %")
    print(summary)
    if share < args.least:
        print(f"FAIL fewer than {args.least} % right")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
