#!/usr/bin/env python3
"""ROMs built with ca65/ld65 from make_rom.py, traced and written back with ASM by telvo:
ca65's listing of the original source says which bytes are code, ca65's listing of the
written source which bytes it writes as instructions. Checks, for each ROM:
  - at most 1 % of the bytes that are not code are written as instructions,
  - every code byte is still an instruction,
  - the written source is at most 3 times as long as the original,
  - both rebuilds (ca65/ld65 and 64tass) give the file back, byte for byte and length for length,
  - a label and a data constant placed inside an instruction stand where they were put,
and prints the figures. Usage: check_readable.py TELVO WORKDIR [--large]"""
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
LINE = re.compile(r"^([0-9A-F]{6})(r?) +\d+ +(.*)$")
BYTE = re.compile(r"^(?:[0-9A-Fr]{2} ){0,4}")


def run(command, cwd, stdin=None):
    return subprocess.run(command, cwd=cwd, input=stdin, shell=isinstance(command, str),
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, check=False)


def listing_items(path, base_of):
    """(file offset, length, is code) of every statement of a ca65 listing. `base_of` gives a
    segment's file offset from its name (relocatable), or maps an absolute address."""
    segment = None
    out = []
    previous_code = False
    with open(path, encoding="latin-1") as listing:
        for raw in listing:
            raw = raw.rstrip("\n")
            match = LINE.match(raw)
            if not match:
                continue
            address, relative, rest = int(match.group(1), 16), match.group(2), raw[11:]
            fields = rest[:12]
            source = rest[12:].strip() if len(rest) > 12 else ""
            count = len(fields.split())
            seg = re.match(r'\.segment\s+"([^"]+)"', source, re.I)
            if seg:
                segment = seg.group(1)
                continue
            text = re.sub(r"^[A-Za-z_@.][A-Za-z0-9_@.]*:\s*", "", source)
            word = text.split()[0].lower() if text.split() else ""
            is_code = bool(word) and not word.startswith(".") and re.fullmatch(r"[a-z]{3}[0-7]?", word) is not None
            if not source:
                is_code = False  # a continuation line of the statement above
                if count == 0:
                    continue
            elif count == 0:
                previous_code = is_code
                continue
            offset = base_of(segment, address, relative == "r")
            if offset is not None:
                out.append((offset, count, is_code))
            previous_code = is_code
    return out


def lorom_offset(shown):
    bank, low = shown >> 16, shown & 0xFFFF
    return bank * 0x8000 + (low - 0x8000) if low >= 0x8000 else None


def original_code(listing):
    def base(segment, address, relative):
        if segment == "HEADER":
            return 0x7FC0 + address
        return int(segment[4:]) * 0x8000 + address
    code = bytearray()
    items = listing_items(listing, base)
    size = max(o + n for o, n, _ in items)
    code = bytearray(size)
    for offset, count, is_code in items:
        if is_code:
            code[offset:offset + count] = b"\1" * count
    return code, items


def written_instructions(listing, size):
    # The written source places every window with .org: the listing's addresses are SNES addresses.
    marks = bytearray(size)
    labels = {}
    for offset, count, is_code in listing_items(listing, lambda s, a, r: lorom_offset(a)):
        if is_code and offset + count <= size:
            marks[offset:offset + count] = b"\1" * count
    return marks


def header_line(source, prefix):
    for line in source.splitlines():
        if line.startswith(prefix):
            return line[len(prefix):]
    return ""


def shown_of(offset):
    return ((offset // 0x8000) << 16) | (0x8000 + offset % 0x8000)


def check(telvo, work, name, banks, routines, graphics, seed, failures, figures, verify=True):
    folder = os.path.join(work, name)
    os.makedirs(folder, exist_ok=True)
    built = run([sys.executable, os.path.join(HERE, "make_rom.py"), "--banks", str(banks), "--routines",
                 str(routines), "--graphics", str(graphics), "--seed", str(seed), "--title", name, "ORIG"], folder)
    steps = [built, run("ca65 -l ORIG.LST ORIG.s -o ORIG.o", folder), run("ld65 -C ORIG.cfg -o ORIG.SFC ORIG.o", folder)]
    for step in steps:
        if step.returncode != 0:
            failures.append(f"{name}: the original does not build: {step.stdout.decode(errors='replace')[:400]}")
            return
    image = open(os.path.join(folder, "ORIG.SFC"), "rb").read()
    code, items = original_code(os.path.join(folder, "ORIG.LST"))
    code = code + bytearray(len(image) - len(code))

    # A label and a data constant of the user's inside instructions of three bytes.
    threes = [o for o, n, c in items if c and n == 3 and o > 0x100]
    label_at, constant_at = threes[len(threes) // 3] + 1, threes[2 * len(threes) // 3] + 2
    proof = " VERIFY" if verify else ""
    script = (f"LAB {shown_of(label_at):06X} MINE\nDC H {shown_of(constant_at):06X} 1 TBL\n"
              f"TRACE\nA\nASM OUT{proof}\nSYNTAX 64TASS\nASM OUTB{proof}\nSYNTAX CA65\n"
              f"DASM LIST\nQ\n")
    session = run([telvo, "ORIG.SFC"], folder, script.encode())
    output = session.stdout.decode(errors="replace")
    if verify and output.count("Verified - the rebuild is identical") != 2:
        failures.append(f"{name}: VERIFY did not prove both rebuilds: {output[-800:]}")
    source = open(os.path.join(folder, "OUT.S"), encoding="latin-1").read()
    # The printed rebuild, with a listing of the same assembly for the count of instructions.
    rebuild = header_line(source, "; Rebuild: ")
    result = run(rebuild.replace("ca65 ", "ca65 -l OUT.LST ", 1), folder)
    rebuilt = open(os.path.join(folder, "OUT.BIN"), "rb").read() if result.returncode == 0 else b""
    if rebuilt != image:
        failures.append(f"{name}: the ca65 rebuild is not the file ({len(rebuilt)} bytes for {len(image)})")
    tass = header_line(open(os.path.join(folder, "OUTB.S"), encoding="latin-1").read(), "; Rebuild: ")
    result = run(tass, folder)
    rebuilt = open(os.path.join(folder, "OUTB.BIN"), "rb").read() if result.returncode == 0 else b""
    if rebuilt != image:
        failures.append(f"{name}: the 64tass rebuild is not the file ({len(rebuilt)} bytes for {len(image)})")

    if not os.path.exists(os.path.join(folder, "OUT.LST")):
        failures.append(f"{name}: the written source does not assemble")
        return
    written = written_instructions(os.path.join(folder, "OUT.LST"), len(image))
    non_code = len(image) - sum(code)
    as_instructions = sum(1 for i in range(len(image)) if written[i] and not code[i])
    code_kept = sum(1 for i in range(len(image)) if written[i] and code[i])
    original_size = os.path.getsize(os.path.join(folder, "ORIG.s"))
    written_size = os.path.getsize(os.path.join(folder, "OUT.S"))
    ratio = written_size / original_size
    share = as_instructions / max(1, non_code)
    figures.append((name, len(image), sum(code), non_code, as_instructions, share, code_kept, ratio))
    if share > 0.01:
        failures.append(f"{name}: {100 * share:.2f} % of the non-code bytes are instructions")
    # The bytes of the two instructions the user's names cut are data now, by the user's word.
    cut = set(range(label_at - 1, label_at + 2)) | set(range(constant_at - 2, constant_at + 1))
    lost = sum(1 for i in range(len(image)) if code[i] and not written[i] and i not in cut)
    if lost > 0:
        failures.append(f"{name}: {lost} code bytes are not written as instructions")
    if ratio > 3:
        failures.append(f"{name}: the source is {ratio:.2f} times the original's length")
    lines = source.splitlines()
    if not any(l.startswith("MINE:") for l in lines) or not any(l.startswith("TBL:") for l in lines):
        failures.append(f"{name}: the user's label or constant has no line of its own in OUT.S")
    dasm = open(os.path.join(folder, "LIST.TXT"), encoding="latin-1").read().splitlines()
    if not any(l.startswith("MINE       ") for l in dasm) or not any(l.startswith("TBL        DC  H,'") for l in dasm):
        failures.append(f"{name}: the user's label or constant has no line of its own in DASM's file")


def main():
    telvo, work = sys.argv[1], sys.argv[2]
    large = "--large" in sys.argv
    os.makedirs(work, exist_ok=True)
    for tool in ("ca65", "ld65", "64tass"):
        if run(f"command -v {tool}", work).returncode != 0:
            print(f"{tool} is not installed; skipped")
            return 0
    os.makedirs(work, exist_ok=True)
    failures, figures = [], []
    roms = [("HOMEBREW1", 1, 24, 4096, 11), ("HOMEBREW2", 2, 30, 8192, 12), ("HOMEBREW4", 4, 36, 12288, 13),
            ("HOMEBREW8", 8, 40, 12000, 14)]
    if large:
        roms = [("COMMERCIAL", 96, 44, 14000, 21)]
    for rom in roms:
        check(telvo, work, *rom, failures, figures, verify=not large)
    print(f"{'ROM':<12} {'bytes':>9} {'code':>8} {'not code':>9} {'as instr':>8} {'share':>7} {'code kept':>9} {'source x':>8}")
    for name, size, code, non_code, wrong, share, kept, ratio in figures:
        print(f"{name:<12} {size:>9} {code:>8} {non_code:>9} {wrong:>8} {100 * share:>6.3f}% {kept:>9} {ratio:>8.2f}")
    for failure in failures:
        print("FAIL " + failure)
    print(f"{len(figures) - len(set(f.split(':')[0] for f in failures))} passed, "
          f"{len(set(f.split(':')[0] for f in failures))} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
