#!/usr/bin/env python3
"""Emulator logs of what ran, written for ROMs built with ca65/ld65 from make_rom.py the way
each emulator writes them: from ca65's listing, each logged instruction's bytes and the widths
it runs with (the listing's .a8/.a16/.i8/.i16), the data bytes code reads. telvo imports each
log (no REG, no TRACE) and writes the source with ASM; ca65's listing of that source says which
bytes it writes as which instructions. Checks, for each format:
  - every logged instruction is written as one instruction of the same length,
  - no byte logged as data is written inside an instruction,
  - the source rebuilds the ROM byte for byte,
  - a routine reached only through a RAM vector (JML [$0010]) is code,
  - EXPORT's .cdl, imported again, exports the same file.
The NES logs (Mesen 2, Mesen, FCEUX) are checked the same way with kova on an NROM program.
Usage: check_logs.py TELVO WORKDIR [KOVA]"""
import os
import random
import re
import struct
import subprocess
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
LINE = re.compile(r"^([0-9A-F]{6})(r?) +\d+ +(.*)$")
WIDTH = re.compile(r"^\s*\.(a8|a16|i8|i16)\b", re.I)

# A routine no static path reaches: its address goes to RAM and a JML through it calls it.
VECTOR_ROUTINE = """
        .a8
        .i8
vector_call:
        lda #<hidden
        sta z:$10
        lda #>hidden
        sta z:$11
        lda #^hidden
        sta z:$12
        jml [$0010]
hidden:
        rep #$30
        .a16
        .i16
        lda #$1234
        ldx #$5678
        sta a:$0200,x
        sep #$30
        .a8
        .i8
        lda #$12
        sta a:$0300
hidden_loop:
        bra hidden_loop
"""


# An NROM program: a table and a text that code reads, a routine reached only through JMP ($0010).
NES_SOURCE = """.setcpu "6502"
.segment "HEADER"
        .byte "NES", $1A, 2, 1, 0, 0
        .res 8, 0
.segment "CODE"
reset:  sei
        ldx #$FF
        txs
        lda #<hidden
        sta $10
        lda #>hidden
        sta $11
        ldy #0
loop:   lda table,y
        sta $0200,y
        iny
        cpy #8
        bne loop
        ldx text
        jmp ($0010)
table:  .byte 1, 2, 3, 4, $4C, 6, 7, 8
text:   .byte "HELLO", 0
hidden: ldx #5
hl:     dex
        bne hl
        jsr sub
forever: jmp forever
sub:    lda #$40
        rts
nmi:    rti
.segment "VECTORS"
        .addr nmi, reset, nmi
.segment "CHARS"
        .res $2000, $55
"""
NES_CONFIG = """MEMORY {
    HDR: start = 0, size = $10, fill = yes;
    PRG: start = $8000, size = $7FFA, fill = yes, fillval = $EA;
    VEC: start = $FFFA, size = 6, fill = yes;
    CHR: start = 0, size = $2000, fill = yes;
}
SEGMENTS {
    HEADER: load = HDR, type = ro;
    CODE: load = PRG, type = ro;
    VECTORS: load = VEC, type = ro;
    CHARS: load = CHR, type = ro;
}
"""


def run(command, cwd, stdin=None):
    return subprocess.run(command, cwd=cwd, input=stdin, shell=isinstance(command, str),
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, check=False)


def listing_statements(path, base_of):
    """(file offset, bytes, is code, accumulator8, index8) of every statement of a listing."""
    segment, out = None, []
    a8, i8 = True, True
    with open(path, encoding="latin-1") as listing:
        for raw in listing:
            raw = raw.rstrip("\n")
            match = LINE.match(raw)
            if not match:
                continue
            address, rest = int(match.group(1), 16), raw[11:]
            fields = rest[:12].split()
            source = rest[12:].strip() if len(rest) > 12 else ""
            seg = re.match(r'\.segment\s+"([^"]+)"', source, re.I)
            if seg:
                segment = seg.group(1)
                continue
            text = re.sub(r"^[A-Za-z_@.][A-Za-z0-9_@.]*:\s*", "", source)
            width = WIDTH.match(text)
            if width:
                kind = width.group(1).lower()
                a8 = kind == "a8" if kind in ("a8", "a16") else a8
                i8 = kind == "i8" if kind in ("i8", "i16") else i8
                continue
            word = text.split()[0].lower() if text.split() else ""
            is_code = bool(word) and not word.startswith(".") and re.fullmatch(r"[a-z]{3}", word) is not None
            if not fields:
                continue
            if not source:
                is_code = False  # a continuation line of the statement above
            offset = base_of(segment, address)
            if offset is not None:
                out.append((offset, len(fields), is_code, a8, i8))
    return out


def shown_of(offset):
    return ((offset // 0x8000) << 16) | (0x8000 + offset % 0x8000)


def lorom_offset(shown):
    bank, low = shown >> 16, shown & 0xFFFF
    return (bank & 0x7F) * 0x8000 + (low - 0x8000) if low >= 0x8000 else None


def build(folder, seed):
    os.makedirs(folder, exist_ok=True)
    made = run([sys.executable, os.path.join(HERE, "make_rom.py"), "--banks", "2", "--routines", "30",
                "--graphics", "4096", "--seed", str(seed), "--title", "LOGS", "ORIG"], folder)
    if made.returncode != 0:
        return made.stdout.decode(errors="replace")
    source = open(os.path.join(folder, "ORIG.s")).read()
    # The vector routine in bank 1, called from the first routine of bank 0.
    source = source.replace('.segment "BANK1"\n', '.segment "BANK1"\n' + VECTOR_ROUTINE, 1)
    source = source.replace("b0_r0:\n", "b0_r0:\n        jsl vector_call_far\n", 1)
    source = source.replace(".segment \"HEADER\"", "vector_call_far = vector_call\n.segment \"HEADER\"", 1)
    open(os.path.join(folder, "ORIG.s"), "w").write(source)
    for step in ("ca65 -l ORIG.LST ORIG.s -o ORIG.o", "ld65 -C ORIG.cfg -o ORIG.SFC ORIG.o"):
        result = run(step, folder)
        if result.returncode != 0:
            return result.stdout.decode(errors="replace")[:600]
    return None


def original(folder):
    def base(segment, address):
        if segment == "HEADER":
            return 0x7FC0 + address
        return int(segment[4:]) * 0x8000 + address
    return listing_statements(os.path.join(folder, "ORIG.LST"), base)


def what_ran(statements, size, rng):
    """The emulator's view: most instructions ran (each with its widths), the data of most
    tables was read; the rest the run never touched."""
    starts = {}  # offset: (length, a8, i8)
    data = bytearray(size)
    for offset, length, is_code, a8, i8 in statements:
        if is_code and rng.random() < 0.9:
            starts[offset] = (length, a8, i8)
        elif not is_code and rng.random() < 0.7:
            data[offset:offset + length] = b"\1" * length
    return starts, data


def code_bits(starts, data, size, opcode_bit, operand_bit, a8_bit, i8_bit, data_bit):
    bits = bytearray(size)
    for offset in range(size):
        if data[offset]:
            bits[offset] |= data_bit
    for offset, (length, a8, i8) in starts.items():
        widths = (a8_bit if a8 else 0) | (i8_bit if i8 else 0)
        bits[offset] = opcode_bit | widths
        for b in range(1, length):
            bits[offset + b] = operand_bit | widths
    return bits


def mesen2(starts, data, image):
    bits = code_bits(starts, data, len(image), 0x01, 0x01, 0x20, 0x10, 0x02)
    return b"CDLv2" + struct.pack("<I", zlib.crc32(image)) + bytes(bits)


def mesen2_headerless(starts, data, image):
    return bytes(code_bits(starts, data, len(image), 0x01, 0x01, 0x20, 0x10, 0x02))


def dotnet_string(text):
    return bytes([len(text)]) + text.encode()


def bizhawk(starts, data, image):
    rom = bytes(code_bits(starts, data, len(image), 0x01, 0x02, 0x20, 0x10, 0x04))
    wram = bytes(0x20000)
    out = dotnet_string("BIZHAWK-CDL-2") + dotnet_string("SNES".ljust(15)) + struct.pack("<i", 2)
    for name, block in (("WRAM", wram), ("CARTROM", rom)):
        out += dotnet_string(name) + struct.pack("<i", len(block)) + block
    return out


def bsnes_usage(starts, data, image, rng):
    # Code runs from banks 00-7D or their FastROM mirrors 80-FF: the map folds both.
    usage = bytearray(16 * 1024 * 1024 + 0x10000)
    bits = code_bits(starts, data, len(image), 0x30, 0x20, 0x02, 0x01, 0x80)
    for offset, value in enumerate(bits):
        if value:
            usage[shown_of(offset) | (0x800000 if rng.random() < 0.5 else 0)] |= value
    return bytes(usage)


def bsnes_trace(starts, image):
    lines = []
    for offset in sorted(starts):
        length, a8, i8 = starts[offset]
        shown = shown_of(offset)
        flags = "nv" + ("M" if a8 else "m") + ("X" if i8 else "x") + "dIzc"
        line = (f"{shown:06x} nop                    [000000] A:0000 X:0000 Y:0000 S:01ff D:0000 "
                f"DB:{shown >> 16:02x} {flags} V:  0 H: 186")
        lines.append(line)
        lines.append(line)  # code in loops logs again
    return ("\n".join(lines) + "\n").encode()


def written_instructions(folder, size):
    starts = {}
    for offset, length, is_code, _, _ in listing_statements(os.path.join(folder, "OUT.LST"),
                                                           lambda s, a: lorom_offset(a)):
        if is_code and offset is not None and offset + length <= size:
            starts[offset] = length
    return starts


def check_format(telvo, folder, name, log_name, log, starts, data, image, vector, failures, figures, setup=""):
    open(os.path.join(folder, log_name), "wb").write(log)
    for stale in ("OUT.S", "OUT.LST", "OUT.BIN", "OUT.o"):
        if os.path.exists(os.path.join(folder, stale)):
            os.remove(os.path.join(folder, stale))
    session = run([telvo, "ORIG.SFC"], folder, f"{setup}IMPORT {log_name}\nA\nASM OUT\nEXPORT OUT.CDL\nQ\n".encode())
    output = session.stdout.decode(errors="replace")
    if "instructions" not in output:
        failures.append(f"{name}: no import report: {output[-600:]}")
        return
    source = open(os.path.join(folder, "OUT.S"), encoding="latin-1").read()
    rebuild = next((l[len("; Rebuild: "):] for l in source.splitlines() if l.startswith("; Rebuild: ")), "")
    result = run(rebuild.replace("ca65 ", "ca65 -l OUT.LST ", 1), folder)
    rebuilt = open(os.path.join(folder, "OUT.BIN"), "rb").read() if result.returncode == 0 else b""
    if rebuilt != image:
        failures.append(f"{name}: the rebuild is not the ROM ({len(rebuilt)} bytes for {len(image)})")
    written = written_instructions(folder, len(image))
    wrong = [o for o, (length, _, _) in starts.items() if written.get(o) != length]
    covered = bytearray(len(image))
    for offset, length in written.items():
        covered[offset:offset + length] = b"\1" * length
    data_as_code = sum(1 for i in range(len(image)) if data[i] and covered[i])
    if wrong:
        failures.append(f"{name}: {len(wrong)} of {len(starts)} logged instructions not written as such, first at "
                        f"{shown_of(wrong[0]):06X}")
    if data_as_code:
        failures.append(f"{name}: {data_as_code} bytes logged as data written as code")
    if vector not in written:
        failures.append(f"{name}: the routine called through the RAM vector is not code")
    # The exported log read back gives the same log.
    again = run([telvo, "ORIG.SFC"], folder, b"IMPORT OUT.CDL\nA\nEXPORT OUT2.CDL\nQ\n")
    first = open(os.path.join(folder, "OUT.CDL"), "rb").read() if os.path.exists(os.path.join(folder, "OUT.CDL")) else b""
    second = open(os.path.join(folder, "OUT2.CDL"), "rb").read() if os.path.exists(os.path.join(folder, "OUT2.CDL")) else b""
    if not first or first != second:
        failures.append(f"{name}: the exported .cdl does not read back the same "
                        f"({again.stdout.decode(errors='replace')[-300:]})")
    figures.append((name, len(starts), len(wrong), sum(data), data_as_code))


def nes_logs(starts, data, prg, chr_rom):
    """Mesen 2, Mesen and FCEUX files of one run: PRG bytes, then CHR bytes."""
    mesen2 = bytearray(len(prg) + len(chr_rom))
    mesen1 = bytearray(len(prg) + len(chr_rom))
    fceux = bytearray(len(prg) + len(chr_rom))
    for offset in range(len(prg)):
        window = ((offset % 0x8000) >> 13) << 2  # the 8 KiB window FCEUX saw the byte in
        if data[offset]:
            mesen2[offset] = mesen1[offset] = 0x02
            fceux[offset] = 0x02 | window
    for offset, (length, target) in starts.items():
        window = ((offset % 0x8000) >> 13) << 2
        for b in range(length):
            mesen2[offset + b] = mesen1[offset + b] = 0x01
            fceux[offset + b] = 0x01 | window
        if target == "call":
            mesen2[offset] |= 0x08
            mesen1[offset] |= 0x80
        elif target == "jump":
            mesen2[offset] |= 0x04
            mesen1[offset] |= 0x10
    crc = zlib.crc32(prg + chr_rom)
    return [("NesMesen2", "G.cdl", b"CDLv2" + struct.pack("<I", crc) + bytes(mesen2)),
            ("NesMesen", "M.cdl", bytes(mesen1)), ("NesFceux", "F.cdl", bytes(fceux))]


def check_nes(kova, work, failures, figures):
    folder = os.path.join(work, "NES")
    os.makedirs(folder, exist_ok=True)
    open(os.path.join(folder, "G.s"), "w").write(NES_SOURCE)
    open(os.path.join(folder, "G.cfg"), "w").write(NES_CONFIG)
    for step in ("ca65 -l G.LST G.s -o G.o", "ld65 -C G.cfg -o G.NES G.o"):
        result = run(step, folder)
        if result.returncode != 0:
            failures.append("the NES program does not build: " + result.stdout.decode(errors="replace")[:400])
            return
    whole = open(os.path.join(folder, "G.NES"), "rb").read()
    prg, chr_rom = whole[16:16 + 0x8000], whole[16 + 0x8000:]
    statements = listing_statements(os.path.join(folder, "G.LST"),
                                    lambda seg, a: a if seg == "CODE" else None)  # relative to the segment
    source = NES_SOURCE.splitlines()
    starts, data = {}, bytearray(len(prg))
    for offset, length, is_code, _, _ in statements:
        if is_code:
            starts[offset] = (length, None)
        else:
            data[offset:offset + length] = b"\1" * length
    hidden = prg.find(b"\xA2\x05\xCA")
    sub = prg.find(b"\xA9\x40\x60")
    starts[hidden] = (2, "jump")
    starts[sub] = (2, "call")
    del source
    for name, log_name, log in nes_logs(starts, data, prg, chr_rom):
        open(os.path.join(folder, log_name), "wb").write(log)
        for stale in ("OUT.S", "OUT.LST", "OUT.BIN"):
            if os.path.exists(os.path.join(folder, stale)):
                os.remove(os.path.join(folder, stale))
        script = f"CPU 6502\nHEDR 10\nORG 8000\nLOAD G.NES\nN\nIMPORT {log_name}\nA\nASM OUT\nQ\nQ\n"
        output = run([kova], folder, script.encode()).stdout.decode(errors="replace")
        if f"{log_name} (" not in output:
            failures.append(f"{name}: no import report: {output[-400:]}")
            continue
        text = open(os.path.join(folder, "OUT.S"), encoding="latin-1").read()
        rebuild = next((l[len("; Rebuild: "):] for l in text.splitlines() if l.startswith("; Rebuild: ")), "")
        result = run(rebuild.replace("ca65 ", "ca65 -l OUT.LST ", 1), folder)
        rebuilt = open(os.path.join(folder, "OUT.BIN"), "rb").read() if result.returncode == 0 else b""
        if rebuilt != prg + chr_rom:
            failures.append(f"{name}: the rebuild is not the PRG and CHR ROM ({len(rebuilt)} bytes)")
        written = {}
        for offset, length, is_code, _, _ in listing_statements(os.path.join(folder, "OUT.LST"),
                                                               lambda seg, a: a - 0x8000 if a >= 0x8000 else None):
            if is_code:
                written[offset] = length
        wrong = [o for o, (length, _) in starts.items() if written.get(o) != length]
        covered = bytearray(len(prg) + 0x10000)
        for offset, length in written.items():
            covered[offset:offset + length] = b"\1" * length
        as_code = sum(1 for i in range(len(prg)) if data[i] and covered[i])
        if wrong:
            failures.append(f"{name}: {len(wrong)} of {len(starts)} logged instructions not written as such, "
                            f"first at {0x8000 + wrong[0]:04X}")
        if as_code:
            failures.append(f"{name}: {as_code} bytes logged as data written as code")
        figures.append((name, len(starts), len(wrong), sum(data), as_code))


def main():
    telvo, work = sys.argv[1], sys.argv[2]
    for tool in ("ca65", "ld65"):
        if run(f"command -v {tool}", HERE).returncode != 0:
            print(f"{tool} is not installed; skipped")
            return 0
    folder = os.path.join(work, "LOGS")
    problem = build(folder, 31)
    if problem:
        print("FAIL the ROM does not build: " + problem)
        return 1
    image = open(os.path.join(folder, "ORIG.SFC"), "rb").read()
    statements = original(folder)
    rng = random.Random(7)
    starts, data = what_ran(statements, len(image), rng)
    hidden = image.find(b"\xDC\x10\x00\xC2\x30") + 3  # after JML [$0010]
    for offset, length, is_code, a8, i8 in statements:
        if is_code and hidden <= offset < hidden + 24:
            starts[offset] = (length, a8, i8)  # it ran
    formats = [("Mesen2", "ORIG.cdl", mesen2(starts, data, image)),
               ("Mesen2Headerless", "OLD.cdl", mesen2_headerless(starts, data, image)),
               ("BizHawk", "ORIG.bizcdl", bizhawk(starts, data, image)),
               ("BsnesUsage", "ORIG-usage.bin", bsnes_usage(starts, data, image, rng))]
    trace_only = {o: v for o, v in starts.items()}
    failures, figures = [], []
    for name, log_name, log in formats:
        # Bus addresses are folded through the map in use: the FastROM banks are mirrors in LOROM80.
        setup = "MAP LOROM80\n" if name == "BsnesUsage" else ""
        check_format(telvo, folder, name, log_name, log, starts, data, image, hidden, failures, figures, setup)
    check_format(telvo, folder, "BsnesTrace", "ORIG-trace.log", bsnes_trace(trace_only, image), trace_only,
                 bytearray(len(image)), image, hidden, failures, figures)
    if len(sys.argv) > 3:
        check_nes(sys.argv[3], work, failures, figures)
    print(f"{'format':<18} {'logged':>7} {'wrong':>6} {'data':>7} {'as code':>8}")
    for name, logged, wrong, data_bytes, as_code in figures:
        print(f"{name:<18} {logged:>7} {wrong:>6} {data_bytes:>7} {as_code:>8}")
    for failure in failures:
        print("FAIL " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
