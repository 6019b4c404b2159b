#!/usr/bin/env python3
"""The names of RAM and registers in telvo's outputs, on programs from make_ram_rom.py whose
source names every RAM variable it uses (through the data bank 00, 7E and the code's own, the
direct page 0000 and 0300, and long) and writes hardware registers. telvo gets PLATFORM SNES,
TRACE and each routine's data bank and direct page (DBANK, DPAGE), then writes FOUT's listing
and ASM in both syntaxes. Checks, for each program:
  - at least 90 % of the RAM operands carry the name of their variable's place (W7E0310 for a
    variable at 0310, S700002 in save RAM) in the listing and as many in ASM,
  - every register operand has a name in the listing and in ASM,
  - both rebuilds (ca65/ld65 and 64tass) give the file back byte for byte,
and prints the figures, with the share TRACE names alone, without the registers given (the low
RAM of the system banks and long addresses). Usage: check_ram_names.py TELVO WORKDIR"""
import collections
import os
import re
import sys

from check_readable import run

HERE = os.path.dirname(os.path.abspath(__file__))
LISTED = re.compile(r"^([0-9A-F]{6}) (?:[0-9A-F]{2} ){1,4} *(?:\S+ +)?([A-Z]{3}) (\S+)")
NAME = re.compile(r"\b([WS][0-9A-F]{6})\b")


def place_of(address):
    """Where telvo names a bus address: low RAM of the system banks under 7E."""
    bank, low = address >> 16, address & 0xFFFF
    if (bank & 0x7F) <= 0x3F and low < 0x2000:
        return 0x7E0000 | low
    return address


def check(telvo, work, name, banks, routines, seed, failures, figures):
    folder = os.path.join(work, name)
    os.makedirs(folder, exist_ok=True)
    steps = [run([sys.executable, os.path.join(HERE, "make_ram_rom.py"), "--banks", str(banks), "--routines",
                  str(routines), "--seed", str(seed), "ORIG"], folder),
             run("ca65 -g ORIG.s -o ORIG.o", folder), run("ld65 -C ORIG.cfg -Ln ORIG.LBL -o ORIG.SFC ORIG.o", folder)]
    for step in steps:
        if step.returncode != 0:
            failures.append(f"{name}: the original does not build: {step.stdout.decode(errors='replace')[:400]}")
            return
    image = open(os.path.join(folder, "ORIG.SFC"), "rb").read()
    labels = {}
    for line in open(os.path.join(folder, "ORIG.LBL")):
        _, address, label = line.split()
        labels[label.lstrip(".")] = int(address, 16)
    traced = ["PLATFORM SNES", "A", "TRACE", "A"]
    settings = []
    for line in open(os.path.join(folder, "ORIG.REG")):
        routine, bank, page = line.split()
        settings += [f"DBANK {labels[routine]:06X} {bank}", f"DPAGE {labels[routine]:06X} {page}"]
    # TRACE alone first, for the figure of what it names without the registers.
    run([telvo, "ORIG.SFC"], folder, ("\n".join(traced + ["FOUT ALONE", "Q", "Q"]) + "\n").encode())
    script = traced + settings + ["FOUT LIST", "ASM OUT", "SYNTAX 64TASS", "ASM OUTB", "Q", "Q"]
    run([telvo, "ORIG.SFC"], folder, ("\n".join(script) + "\n").encode())

    def listed_operands(listing):
        listed = {}
        for line in open(os.path.join(folder, listing), encoding="latin-1"):
            match = LISTED.match(line)
            if match:
                listed[int(match.group(1), 16)] = match.group(3)
        return listed

    listed, alone = listed_operands("LIST.TXT"), listed_operands("ALONE.TXT")
    ram_total = ram_named = ram_named_alone = register_total = register_named = 0
    expected_names = collections.Counter()
    for line in open(os.path.join(folder, "ORIG.ACC")):
        label, uses = line.split()
        operand = listed.get(labels[label], "")
        if uses.startswith("$"):
            register_total += 1
            register_named += "$" not in operand and operand != ""
            continue
        ram_total += 1
        place = place_of(labels[uses])
        expected = ("W" if 0x7E0000 <= place <= 0x7FFFFF else "S") + f"{place:06X}"
        if NAME.search(operand) and NAME.search(operand).group(1) == expected:
            ram_named += 1
            expected_names[expected] += 1
        found_alone = NAME.search(alone.get(labels[label], ""))
        ram_named_alone += bool(found_alone) and found_alone.group(1) == expected

    # ASM: the RAM names its instructions use, and the register operands written in hex.
    source = open(os.path.join(folder, "OUT.S"), encoding="latin-1").read().splitlines()
    asm_names = collections.Counter()
    asm_register_hex = 0
    for line in source:
        if not line.startswith(" ") or "=" in line:
            continue
        asm_names.update(NAME.findall(line.split(";")[0]))
        if re.search(r"\bsta a:\$(21|4[0-3])[0-9A-F]{2}\b", line):
            asm_register_hex += 1
    asm_ram_named = sum(min(count, asm_names[n]) for n, count in expected_names.items())

    for syntax, rebuild_source in (("ca65", "OUT.S"), ("64tass", "OUTB.S")):
        text = open(os.path.join(folder, rebuild_source), encoding="latin-1").read()
        rebuild = next(l for l in text.splitlines() if l.startswith("; Rebuild: "))[len("; Rebuild: "):]
        result = run(rebuild, folder)
        target = rebuild_source.replace(".S", ".BIN")
        rebuilt = open(os.path.join(folder, target), "rb").read() if result.returncode == 0 else b""
        if rebuilt != image:
            failures.append(f"{name}: the {syntax} rebuild is not the file ({len(rebuilt)} bytes for {len(image)})")

    ram_share = ram_named / max(1, ram_total)
    asm_share = asm_ram_named / max(1, ram_total)
    figures.append((name, len(image), ram_total, ram_named, ram_share, asm_ram_named, asm_share, register_total,
                    register_named, asm_register_hex, ram_named_alone / max(1, ram_total)))
    if ram_share < 0.9 or asm_share < 0.9:
        failures.append(f"{name}: RAM operands named {100 * ram_share:.1f} % in the listing, "
                        f"{100 * asm_share:.1f} % in ASM")
    if register_named != register_total or asm_register_hex != 0:
        failures.append(f"{name}: {register_total - register_named} register operands without a name in the listing, "
                        f"{asm_register_hex} in ASM")


def main():
    telvo, work = sys.argv[1], sys.argv[2]
    for tool in ("ca65", "ld65", "64tass"):
        if run(f"command -v {tool}", work if os.path.isdir(work) else "/").returncode != 0:
            print(f"{tool} is not installed; skipped")
            return 0
    os.makedirs(work, exist_ok=True)
    failures, figures = [], []
    for rom in [("RAM1", 1, 30, 31), ("RAM4", 4, 60, 32)]:
        check(telvo, work, *rom, failures, figures)
    print(f"{'ROM':<6} {'bytes':>7} {'RAM ops':>7} {'listed':>7} {'share':>7} {'in ASM':>7} {'share':>7} "
          f"{'reg ops':>7} {'named':>6} {'ASM hex':>7} {'TRACE alone':>11}")
    for name, size, total, named, share, asm_named, asm_share, regs, regs_named, regs_hex, alone in figures:
        print(f"{name:<6} {size:>7} {total:>7} {named:>7} {100 * share:>6.1f}% {asm_named:>7} {100 * asm_share:>6.1f}% "
              f"{regs:>7} {regs_named:>6} {regs_hex:>7} {100 * alone:>10.1f}%")
    for failure in failures:
        print("FAIL " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
