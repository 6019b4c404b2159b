#!/usr/bin/env python3
"""Emulator logs of what ran, written for ROMs built with ca65/ld65 from make_rom.py the way
each emulator writes them: from ca65's listing, each logged instruction's bytes and the widths
it runs with (the listing's .a8/.a16/.i8/.i16), the data bytes code reads. telvo imports each
log (no REG, no TRACE) and writes the source with ASM; ca65's listing of that source says which
bytes it writes as which instructions. Checks, for each format:
  - every logged instruction is written as one instruction of the same length,
  - no byte logged as data is written inside an instruction,
  - the source rebuilds the ROM byte for byte (a board's whole .nes file with 64tass too),
  - a routine reached only through a RAM vector (JML [$0010]) is code,
  - EXPORT's .cdl, imported again, exports the same file.
The NES logs (Mesen 2, Mesen, FCEUX) are checked the same way with kova on an NROM program,
and on UxROM, MMC1 and MMC3 programs of several banks under their boards.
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


def unnamed_targets(source, pattern):
    # Calls and jumps written with a number where the callee should have a name.
    return re.findall(pattern, source)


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
    source, rebuilt = rebuilt_with_listing(folder)
    if rebuilt != image:
        failures.append(f"{name}: the rebuild is not the ROM ({len(rebuilt)} bytes for {len(image)})")
    written = written_instructions(folder, len(image))
    wrong, data_as_code = against_log(written, starts, data, len(image))
    if wrong:
        failures.append(f"{name}: {len(wrong)} of {len(starts)} logged instructions not written as such, first at "
                        f"{shown_of(wrong[0]):06X}")
    if data_as_code:
        failures.append(f"{name}: {data_as_code} bytes logged as data written as code")
    if vector not in written:
        failures.append(f"{name}: the routine called through the RAM vector is not code")
    # What the logged code calls or jumps to is named, whether or not the log says how it was reached.
    unnamed = unnamed_targets(source, r"\b(?:jsr|jmp) a:\$[0-9A-F]{4}\b|\b(?:jsl|jml) f:\$[0-9A-F]{6}\b")
    if unnamed:
        failures.append(f"{name}: {len(unnamed)} calls or jumps without the target's name, first {unnamed[0]}")
    # The exported log read back gives the same log.
    again = run([telvo, "ORIG.SFC"], folder, b"IMPORT OUT.CDL\nA\nEXPORT OUT2.CDL\nQ\n")
    first = open(os.path.join(folder, "OUT.CDL"), "rb").read() if os.path.exists(os.path.join(folder, "OUT.CDL")) else b""
    second = open(os.path.join(folder, "OUT2.CDL"), "rb").read() if os.path.exists(os.path.join(folder, "OUT2.CDL")) else b""
    if not first or first != second:
        failures.append(f"{name}: the exported .cdl does not read back the same "
                        f"({again.stdout.decode(errors='replace')[-300:]})")
    figures.append((name, len(starts), len(wrong), sum(data), data_as_code))


def written_in(listing, base_of):
    # The instructions ca65's listing of the rebuilt source shows, by offset.
    return {offset: length for offset, length, is_code, _, _ in listing_statements(listing, base_of) if is_code}


def against_log(written, starts, data, size):
    # The logged instructions not written as such, and the bytes logged as data written as code.
    wrong = [o for o, start in starts.items() if written.get(o) != start[0]]
    covered = bytearray(size + 0x10000)
    for offset, length in written.items():
        covered[offset:offset + length] = b"\1" * length
    return wrong, sum(1 for i in range(size) if data[i] and covered[i])


def rebuilt_with_listing(folder):
    # OUT.S rebuilt by the command its own Rebuild line gives, with ca65's listing in OUT.LST.
    source = open(os.path.join(folder, "OUT.S"), encoding="latin-1").read()
    rebuild = next((l[len("; Rebuild: "):] for l in source.splitlines() if l.startswith("; Rebuild: ")), "")
    result = run(rebuild.replace("ca65 ", "ca65 -l OUT.LST ", 1), folder)
    return source, open(os.path.join(folder, "OUT.BIN"), "rb").read() if result.returncode == 0 else b""


def nes_logs(starts, data, prg, chr_rom, cpu_of=lambda offset: 0x8000 + offset % 0x8000):
    """Mesen 2, Mesen and FCEUX files of one run: PRG bytes, then CHR bytes. `cpu_of` gives
    the CPU address a PRG byte ran or was read at, for FCEUX's window bits."""
    mesen2 = bytearray(len(prg) + len(chr_rom))
    mesen1 = bytearray(len(prg) + len(chr_rom))
    fceux = bytearray(len(prg) + len(chr_rom))
    for offset in range(len(prg)):
        window = ((cpu_of(offset) - 0x8000) >> 13) << 2  # the 8 KiB window FCEUX saw the byte in
        if data[offset]:
            mesen2[offset] = mesen1[offset] = 0x02
            fceux[offset] = 0x02 | window
    for offset, (length, target) in starts.items():
        window = ((cpu_of(offset) - 0x8000) >> 13) << 2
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
        _, rebuilt = rebuilt_with_listing(folder)
        if rebuilt != prg + chr_rom:
            failures.append(f"{name}: the rebuild is not the PRG and CHR ROM ({len(rebuilt)} bytes)")
        written = written_in(os.path.join(folder, "OUT.LST"), lambda seg, a: a - 0x8000 if a >= 0x8000 else None)
        wrong, as_code = against_log(written, starts, data, len(prg))
        if wrong:
            failures.append(f"{name}: {len(wrong)} of {len(starts)} logged instructions not written as such, "
                            f"first at {0x8000 + wrong[0]:04X}")
        if as_code:
            failures.append(f"{name}: {as_code} bytes logged as data written as code")
        figures.append((name, len(starts), len(wrong), sum(data), as_code))


# Banked NES programs: several switched banks of code, each with tables and text between its
# routines, a fixed bank that switches to each and calls in, and a routine of a switched bank
# reached only through JMP ($0010). One row per board: mapper, bank size and count, the
# switched banks with code and the window each runs at, the setup kova needs after the one it
# offers, the code that selects bank {bank} through register {register}, the fixed routines.
BANKED_BOARDS = [
    {"name": "UxRom", "mapper": 2, "bank": 0x4000, "banks": 8, "chr": 1,
     "code": {0: 0x8000, 1: 0x8000, 2: 0x8000, 4: 0x8000}, "hidden": 2, "setup": "",
     "init": "", "select": "lda #{bank}\n            jsr bankswitch",
     "routines": "bankswitch: tax\n            sta banktable,x\n            rts\n"
                 "banktable:  .byte 0, 1, 2, 3, 4, 5, 6, 7\n"},
    {"name": "Mmc1", "mapper": 1, "bank": 0x4000, "banks": 8, "chr": 0,
     "code": {0: 0x8000, 3: 0x8000, 5: 0x8000, 6: 0x8000}, "hidden": 5, "setup": "",
     "init": "lda #$80\n            sta $8000\n            lda #$0E\n            jsr set_ctrl",
     "select": "lda #{bank}\n            jsr set_prg",
     "routines": "".join(name + ":\n" + ("            sta $" + address + "\n            lsr a\n") * 4 +
                         "            sta $" + address + "\n            rts\n"
                         for name, address in (("set_ctrl", "8000"), ("set_prg", "E000")))},
    {"name": "Mmc3", "mapper": 4, "bank": 0x2000, "banks": 16, "chr": 2,
     "code": {1: 0x8000, 3: 0x8000, 5: 0xA000, 8: 0x8000}, "hidden": 3, "setup": "NES 05 A000\n",
     "init": "", "select": "ldx #{bank}\n            lda #{register}\n            jsr select_bank",
     "routines": "select_bank:\n            sta $8000\n            stx $8001\n            rts\n"},
]


def window_of(board, bank):
    """The CPU address a bank is shown and runs at."""
    last = board["banks"] - 1
    if board["bank"] == 0x4000:
        return 0xC000 if bank == last else 0x8000
    return {last - 1: 0xC000, last: 0xE000}.get(bank, board["code"].get(bank, 0x8000))


def fixed_segment(board):
    return "FIXED" if board["bank"] == 0x4000 else "FIXEDE"


BANK_CODE = """.segment "BANK{bank:02X}"
b{bank}_entry:  ldx #0
@loop:      lda b{bank}_table,x
            sta $0300,x
            inx
            cpx #4
            bne @loop
            jsr b{bank}_local
            jsr fixed_util
            rts
b{bank}_table:  .byte $10, $20, $4C, $60
b{bank}_local:  ldy #{bank}
            lda b{bank}_text,y
            beq @done
            sta $0400
@done:      rts
b{bank}_text:   .byte "BANK {bank:02X} TEXT", 0
b{bank}_words:  .word $1234, $5678
b{bank}_last:   lda b{bank}_words
            rts
"""
HIDDEN_CODE = """hidden:     ldx #5
@wait:      dex
            bne @wait
            lda hidden_table,x
            sta $0500
            rts
hidden_table: .byte 1, 2, 3, 4
"""
FIXED_CODE = """.segment "{segment}"
reset:      sei
            cld
            ldx #$FF
            txs
{init}{calls}            lda #<hidden
            sta $10
            lda #>hidden
            sta $11
            {select}
            jsr call_vector
forever:    jmp forever
call_vector: jmp ($0010)
fixed_util: lda fixed_table
            sta $2006
            rts
fixed_table: .byte $3F, $00, $12, $34
nmi:        rti
{routines}.segment "VECTORS"
            .word nmi, reset, nmi
.segment "CHR"
            .res {chr}, $A5
"""


def banked_source(board):
    register = lambda bank: 7 if board["code"][bank] == 0xA000 else 6
    out = ['.segment "HEADER"\n            .byte "NES", $1A, %d, %d, $%02X, $00\n            .res 8, 0\n'
           % (board["banks"] * board["bank"] // 0x4000, board["chr"], (board["mapper"] & 0x0F) << 4)]
    calls = ""
    for bank in sorted(board["code"]):
        out.append(BANK_CODE.format(bank=bank))
        if bank == board["hidden"]:
            out.append(HIDDEN_CODE)
        calls += ("            " + board["select"].format(bank=bank, register=register(bank)) +
                  f"\n            jsr b{bank}_entry\n            jsr b{bank}_last\n")
    out.append(FIXED_CODE.format(segment=fixed_segment(board), calls=calls,
                                 init="            " + board["init"] + "\n" if board["init"] else "",
                                 select=board["select"].format(bank=board["hidden"], register=register(board["hidden"])),
                                 routines=board["routines"], chr=board["chr"] * 0x2000))
    return "".join(out)


def banked_config(board):
    lines = ["MEMORY {", "    HDR: start = $0000, size = $0010, file = %O, fill = yes;"]
    for bank in range(board["banks"]):
        lines.append("    P%02X: start = $%04X, size = $%04X, file = %%O, fill = yes, fillval = $FF;"
                     % (bank, window_of(board, bank), board["bank"]))
    lines += ["    CHR: start = $0000, size = $%04X, file = %%O, fill = yes;" % (board["chr"] * 0x2000), "}",
              "SEGMENTS {", "    HEADER: load = HDR, type = ro;"]
    for bank in sorted(board["code"]):
        lines.append("    BANK%02X: load = P%02X, type = ro;" % (bank, bank))
    last = board["banks"] - 1
    lines += ["    %s: load = P%02X, type = ro;" % (fixed_segment(board), last),
              "    VECTORS: load = P%02X, type = ro, start = $FFFA;" % last,
              "    CHR: load = CHR, type = ro, optional = yes;", "}", ""]
    return "\n".join(lines)


def read_file(folder, name):
    path = os.path.join(folder, name)
    return open(path, "rb").read() if os.path.exists(path) else b""


def check_banked_nes(kova, work, board, failures, figures):
    """Logs of a banked program: every instruction that ran and the tables it read; kova imports
    each under the board (no TRACE) and writes the whole file; ca65's listing of that source
    says which bytes it writes as instructions, by bank."""
    folder = os.path.join(work, "NES" + board["name"].upper())
    os.makedirs(folder, exist_ok=True)
    open(os.path.join(folder, "G.s"), "w").write(banked_source(board))
    open(os.path.join(folder, "G.cfg"), "w").write(banked_config(board))
    for step in ("ca65 -l G.LST G.s -o G.o", "ld65 -C G.cfg -o G.NES G.o"):
        result = run(step, folder)
        if result.returncode != 0:
            failures.append(f"the {board['name']} program does not build: " + result.stdout.decode(errors="replace")[:400])
            return
    size, last = board["bank"], board["banks"] - 1
    whole = read_file(folder, "G.NES")
    prg, chr_rom = whole[16:16 + board["banks"] * size], whole[16 + board["banks"] * size:]
    bases = {"BANK%02X" % bank: bank * size for bank in board["code"]}
    bases.update({fixed_segment(board): last * size, "VECTORS": last * size + size - 6})
    statements = listing_statements(os.path.join(folder, "G.LST"),
                                    lambda seg, a: bases[seg] + a if seg in bases else None)
    starts, data = {}, bytearray(len(prg))
    for offset, length, is_code, _, _ in statements:
        if is_code:
            starts[offset] = (length, None)
        elif offset % size < size - 6:  # the CPU reads the vectors, not the program
            data[offset:offset + length] = b"\1" * length
    hidden = prg.find(b"\xA2\x05\xCA", board["hidden"] * size)
    starts[hidden] = (2, "jump")
    for bank in board["code"]:
        starts[bank * size] = (starts[bank * size][0], "call")
    cpu_of = lambda offset: window_of(board, offset // size) + offset % size
    logs = nes_logs(starts, data, prg, chr_rom, cpu_of)
    # Each log alone, and Mesen 2's with TRACE after it: the trace goes on from the logged code.
    for name, log_name, log, trace in [row + ("",) for row in logs] + [logs[0] + ("TRACE\n",)]:
        name = board["name"] + name[3:] + ("+Trace" if trace else "")
        open(os.path.join(folder, log_name), "wb").write(log)
        for stale in ("OUT.S", "OUT.LST", "OUT.NES", "OUT.CDL", "OUT2.CDL", "TOUT.S", "TOUT.NES"):
            if os.path.exists(os.path.join(folder, stale)):
                os.remove(os.path.join(folder, stale))
        tass = run("command -v 64tass", folder).returncode == 0
        also = "SYNTAX 64TASS\nASM TOUT\nSYNTAX CA65\n" if tass else ""
        script = f"A\n{board['setup']}IMPORT {log_name}\nA\n{trace}ASM OUT\n{also}EXPORT OUT.CDL\nQ\nQ\n"
        output = run([kova, "G.NES"], folder, script.encode()).stdout.decode(errors="replace")
        if f"{log_name} (" not in output or not read_file(folder, "OUT.S"):
            failures.append(f"{name}: no import report or no source: {output[-600:]}")
            continue
        result = run("ca65 -l OUT.LST OUT.S -o OUT.O && ld65 -C OUT.CFG -o OUT.NES OUT.O", folder)
        if result.returncode != 0 or read_file(folder, "OUT.NES") != whole:
            failures.append(f"{name}: the rebuild is not the .nes file ({len(read_file(folder, 'OUT.NES'))} bytes "
                            f"for {len(whole)})")
        if tass and (run("64tass -q -Wno-wrap-pc -b -X -o TOUT.NES TOUT.S", folder).returncode != 0 or
                     read_file(folder, "TOUT.NES") != whole):
            failures.append(f"{name}: 64tass's rebuild is not the .nes file")

        def out_offset(segment, address):
            bank = re.fullmatch(r"BANK([0-9A-F]{2})", segment or "")
            return int(bank.group(1), 16) * size + address % size if bank else None
        written = written_in(os.path.join(folder, "OUT.LST"), out_offset)
        wrong, as_code = against_log(written, starts, data, len(prg))
        if wrong:
            failures.append(f"{name}: {len(wrong)} of {len(starts)} logged instructions not written as such, "
                            "first at %02X%04X" % (wrong[0] // size, cpu_of(wrong[0])))
        if as_code:
            failures.append(f"{name}: {as_code} bytes logged as data written as code")
        if written.get(hidden) != 2:
            failures.append(f"{name}: the routine called through the RAM vector is not code")
        # TRACE follows every call from the fixed bank to the bank written before it: each has a name.
        source = read_file(folder, "OUT.S").decode("latin-1")
        unnamed = len(unnamed_targets(source, r"jsr a:\$[89AB][0-9A-F]{3}\b"))
        if trace and unnamed:
            failures.append(f"{name}: {unnamed} calls into switched windows without the callee's name")
        # Mesen 2's file written back, imported again, is written back the same.
        again = run([kova, "G.NES"], folder, f"A\n{board['setup']}IMPORT OUT.CDL\nA\nEXPORT OUT2.CDL\nQ\nQ\n".encode())
        if not read_file(folder, "OUT.CDL") or read_file(folder, "OUT.CDL") != read_file(folder, "OUT2.CDL"):
            failures.append(f"{name}: the exported .cdl does not read back the same "
                            f"({again.stdout.decode(errors='replace')[-300:]})")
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
        for board in BANKED_BOARDS:
            check_banked_nes(sys.argv[3], work, board, failures, figures)
    print(f"{'format':<18} {'logged':>7} {'wrong':>6} {'data':>7} {'as code':>8}")
    for name, logged, wrong, data_bytes, as_code in figures:
        print(f"{name:<18} {logged:>7} {wrong:>6} {data_bytes:>7} {as_code:>8}")
    for failure in failures:
        print("FAIL " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
