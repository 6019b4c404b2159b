#!/usr/bin/env python3
"""Writes the telvo sample: DEMO.SFC (a 64 KiB LoROM image, no copier header)
and DEMO.DST (its symbol file).

The program is written below as tables, one instruction per row, each row a
pair (bytes, text).  The bytes are hex values; {NAME:k} stands for the value
of a label or constant:  b = low byte, w = low 16 bits, l = 24 bits, all
little-endian, and r = 8-bit branch displacement to NAME.  The text is the
instruction in ordinary assembler notation, for review only.

Every address here is an SNES address (bank:offset as one number), the form
that telvo shows and that its symbol file holds.

Usage:  make_sample.py            write DEMO.SFC and DEMO.DST beside this file
        make_sample.py --check    exit 1 unless both files equal what would be written
        make_sample.py --rows     print each instruction as "address bytes text"
"""

import pathlib
import struct
import sys

WINDOW = 0x8000          # LoROM: each 32 KiB of the image is offsets 8000-FFFF of one bank
IMAGE_SIZE = 2 * WINDOW  # banks 00 and 01


def image_offset(snes):
    """Position in the image of an SNES address in a ROM window."""
    bank, offset = snes >> 16, snes & 0xFFFF
    assert offset >= 0x8000, hex(snes)
    return bank * WINDOW + offset - 0x8000


# RAM and hardware registers, named so that operands read as words.
EQUATES = {
    "DPPTR": 0x000000,     # 3-byte pointer in direct page, used by COPYTEXT
    "FRAMECNT": 0x000010,  # counted up by NMI
    "TEXTBUF": 0x000200,   # WRAM copy of the message
    "INIDISP": 0x002100,   # screen brightness / forced blank
    "CGADD": 0x002121,     # palette address
    "NMITIMEN": 0x004200,  # interrupt enable
    "MDMAEN": 0x00420B,    # DMA start
    "RDNMI": 0x004210,     # NMI flag, read to acknowledge
    "DMAP0": 0x004300,     # DMA channel 0: mode
    "BBAD0": 0x004301,     #   B-bus register
    "A1T0L": 0x004302,     #   source offset
    "A1B0": 0x004304,      #   source bank
    "DAS0L": 0x004305,     #   byte count
}

MESSAGE = b"KOVA AND TELVO SAMPLE"
TITLE = b"KOVA TELVO SAMPLE    "  # 21 characters, blank-padded
assert len(TITLE) == 21

# 16 colours, BGR 5:5:5.
COLOURS = [0x0000, 0x7FFF, 0x001F, 0x03E0, 0x7C00, 0x03FF, 0x7FE0, 0x7C1F,
           0x4210, 0x2108, 0x0010, 0x0200, 0x4000, 0x0210, 0x4200, 0x4010]
PALETTE_BYTES = b"".join(struct.pack("<H", c) for c in COLOURS)

CONSTANTS = {
    "MSGLEN": len(MESSAGE),
    "PALLEN": len(PALETTE_BYTES),
    "MOVELEN": 16 - 1,    # MVN moves A+1 bytes: the four long words of FARDATA
    "SCORES": 0x3000,     # destination offset in bank 7E
}

# Program items:
#   ("org", address)                 continue at this SNES address
#   ("label", name)                  a label here
#   ("reg", digit)                   mode switch here: E0 = A and X/Y 16 bits, E2 = A 8, X/Y 16
#   (bytes, text)                    one instruction
#   ("dc", kind, name, values)       data constant; kind A, B, C, H or W as typed to DC
PROGRAM = [
    ("org", 0x008000),
    # Reset: the CPU starts in emulation mode (8-bit registers).
    ("label", "RESET"),
    ("78", "SEI"),
    ("18", "CLC"),
    ("FB", "XCE"),                     # native mode
    ("C2 30", "REP #$30"),
    ("reg", 0),
    ("A2 FF 1F", "LDX #$1FFF"),
    ("9A", "TXS"),
    ("A9 00 00", "LDA #$0000"),
    ("5B", "TCD"),                     # direct page 0000
    ("4B", "PHK"),
    ("AB", "PLB"),                     # data bank 00
    ("E2 20", "SEP #$20"),
    ("reg", 2),
    ("A9 8F", "LDA #$8F"),
    ("8D {INIDISP:w}", "STA INIDISP"),   # forced blank
    ("9C {NMITIMEN:w}", "STZ NMITIMEN"),
    ("20 {CLEARDP:w}", "JSR CLEARDP"),
    ("20 {COPYTEXT:w}", "JSR COPYTEXT"),
    ("20 {DMAPAL:w}", "JSR DMAPAL"),
    ("22 {FARINIT:l}", "JSL FARINIT"),
    ("A9 0F", "LDA #$0F"),
    ("8D {INIDISP:w}", "STA INIDISP"),   # full brightness
    ("A9 81", "LDA #$81"),
    ("8D {NMITIMEN:w}", "STA NMITIMEN"), # NMI and joypad reading on
    ("58", "CLI"),
    # Main loop: wait for the next frame, then run one of two tasks by its parity.
    ("label", "MAINLOOP"),
    ("A5 {FRAMECNT:b}", "LDA FRAMECNT"),
    ("label", "WAITNMI"),
    ("C5 {FRAMECNT:b}", "CMP FRAMECNT"),
    ("F0 {WAITNMI:r}", "BEQ WAITNMI"),
    ("29 01", "AND #$01"),
    ("0A", "ASL A"),
    ("AA", "TAX"),                     # B is 00 since LDA #$0000
    ("FC {TASKS:w}", "JSR (TASKS,X)"),
    ("80 {MAINLOOP:r}", "BRA MAINLOOP"),

    ("label", "TASKEVEN"),
    ("A9 0F", "LDA #$0F"),
    ("8D {INIDISP:w}", "STA INIDISP"),
    ("60", "RTS"),
    ("label", "TASKODD"),
    ("A9 08", "LDA #$08"),
    ("8D {INIDISP:w}", "STA INIDISP"),
    ("60", "RTS"),

    # Clears direct page 0000-00FF a word at a time, from the top down.
    ("label", "CLEARDP"),
    ("C2 20", "REP #$20"),
    ("reg", 0),
    ("A2 FE 00", "LDX #$00FE"),
    ("label", "CLRLOOP"),
    ("74 {DPPTR:b}", "STZ DPPTR,X"),
    ("CA", "DEX"),
    ("CA", "DEX"),
    ("10 {CLRLOOP:r}", "BPL CLRLOOP"),
    ("E2 20", "SEP #$20"),
    ("reg", 2),
    ("60", "RTS"),

    # Copies the banked pointer to DPPTR, then the message through it to TEXTBUF.
    ("label", "COPYTEXT"),
    ("A2 00 00", "LDX #$0000"),
    ("label", "PTRLOOP"),
    ("BF {TEXTPTR:l}", "LDA TEXTPTR,X"),   # long,X
    ("95 {DPPTR:b}", "STA DPPTR,X"),
    ("E8", "INX"),
    ("E0 03 00", "CPX #$0003"),
    ("D0 {PTRLOOP:r}", "BNE PTRLOOP"),
    ("A0 00 00", "LDY #$0000"),
    ("label", "TEXTLOOP"),
    ("B7 {DPPTR:b}", "LDA [DPPTR],Y"),
    ("99 {TEXTBUF:w}", "STA TEXTBUF,Y"),
    ("C8", "INY"),
    ("C0 {MSGLEN:w}", "CPY #MSGLEN"),
    ("D0 {TEXTLOOP:r}", "BNE TEXTLOOP"),
    ("60", "RTS"),

    # Sends PALETTE to colour RAM with DMA channel 0.
    ("label", "DMAPAL"),
    ("9C {CGADD:w}", "STZ CGADD"),
    ("9C {DMAP0:w}", "STZ DMAP0"),       # one register, A to B
    ("A9 22", "LDA #$22"),               # B-bus 2122, colour data
    ("8D {BBAD0:w}", "STA BBAD0"),
    ("A2 {PALETTE:w}", "LDX #PALETTE"),
    ("8E {A1T0L:w}", "STX A1T0L"),
    ("9C {A1B0:w}", "STZ A1B0"),
    ("A2 {PALLEN:w}", "LDX #PALLEN"),
    ("8E {DAS0L:w}", "STX DAS0L"),
    ("A9 01", "LDA #$01"),
    ("8D {MDMAEN:w}", "STA MDMAEN"),     # start channel 0
    ("60", "RTS"),

    # Vertical blank: count frames.
    ("label", "NMI"),
    ("C2 30", "REP #$30"),
    ("reg", 0),
    ("48", "PHA"),
    ("DA", "PHX"),
    ("5A", "PHY"),
    ("8B", "PHB"),
    ("4B", "PHK"),
    ("AB", "PLB"),
    ("E2 20", "SEP #$20"),
    ("reg", 2),
    ("AD {RDNMI:w}", "LDA RDNMI"),
    ("E6 {FRAMECNT:b}", "INC FRAMECNT"),
    ("C2 30", "REP #$30"),
    ("reg", 0),
    ("AB", "PLB"),
    ("7A", "PLY"),
    ("FA", "PLX"),
    ("68", "PLA"),
    ("40", "RTI"),
    ("label", "IRQ"),                   # also every unused vector
    ("40", "RTI"),

    ("dc", "A", "TASKS", ["TASKEVEN", "TASKODD"]),
    ("dc", "B", "TEXTPTR", ["MSGTEXT"]),
    ("dc", "H", "PALETTE", list(PALETTE_BYTES)),

    # Internal header: title, map mode 20 (LoROM), ROM only, 64 KiB (2^6 KiB),
    # no RAM, region 01, maker 00, version 00; then checksum complement and checksum.
    ("org", 0x00FFC0),
    ("dc", "C", "HDRTITLE", TITLE),
    ("dc", "H", "HDRINFO", [0x20, 0x00, 0x06, 0x00, 0x01, 0x00, 0x00]),
    ("dc", "A", "HDRSUM", [0xFFFF, 0x0000]),   # filled in by checksum()
    # Vectors: native COP BRK ABORT NMI - IRQ, emulation COP - ABORT NMI RESET IRQ/BRK.
    ("dc", "A", "NATVECT", [0, 0, "IRQ", "IRQ", "IRQ", "NMI", 0, "IRQ"]),
    ("dc", "A", "EMUVECT", [0, 0, "IRQ", 0, "IRQ", "NMI", "RESET", "IRQ"]),

    ("org", 0x018000),
    # Called with JSL from bank 00: moves FARDATA to SCORES in bank 7E.
    ("label", "FARINIT"),
    ("8B", "PHB"),
    ("C2 30", "REP #$30"),
    ("reg", 0),
    ("A9 {MOVELEN:w}", "LDA #MOVELEN"),
    ("A2 {FARDATA:w}", "LDX #FARDATA"),
    ("A0 {SCORES:w}", "LDY #SCORES"),
    ("54 7E 01", "MVN $01,$7E"),         # source bank 01, destination 7E (bytes: dest, source)
    ("E2 20", "SEP #$20"),
    ("reg", 2),
    ("AB", "PLB"),
    ("6B", "RTL"),
    ("dc", "W", "FARDATA", [0, 1000, 100000, 10000000]),
    ("dc", "C", "MSGTEXT", MESSAGE),
]

# Bytes per element, and the type stored in the symbol file, of each DC kind.
DC_KINDS = {"A": (2, "A"), "B": (3, "LA"), "C": (1, "S"), "H": (1, "H"), "W": (4, "LW")}

# Width state before the first mode switch: the CPU resets with 8-bit registers.
RESET_WIDTHS = 3


def assemble(symbols):
    """One pass over PROGRAM: returns the image, the labels, the data constants and
    the mode switches.  Sizes never depend on values, so a first pass with no
    symbols finds every address."""
    image = bytearray(IMAGE_SIZE)
    labels, constants, switches = {}, [], [(0x000000, RESET_WIDTHS)]
    rows = []
    pc = None

    def value(name):
        return symbols.get(name, CONSTANTS.get(name, EQUATES.get(name, 0)))

    def put(data):
        nonlocal pc
        start = image_offset(pc)
        image[start:start + len(data)] = data
        pc += len(data)

    for item in PROGRAM:
        if item[0] == "org":
            pc = item[1]
        elif item[0] == "label":
            labels[item[1]] = pc
        elif item[0] == "reg":
            switches.append((pc, item[1]))
        elif item[0] == "dc":
            _, kind, name, values = item
            size = DC_KINDS[kind][0]
            if kind in "CH":
                data = bytes(values)
            else:
                data = b"".join(
                    (value(v) if isinstance(v, str) else v).to_bytes(size, "little")
                    for v in values)
            constants.append((pc, name, kind, len(data) // size))
            labels[name] = pc
            put(data)
        else:
            template, _text = item
            tokens = template.split()
            length = sum({"b": 1, "r": 1, "w": 2, "l": 3}[t[-2]] if t[0] == "{" else 1
                         for t in tokens)
            data = bytearray()
            for token in tokens:
                if token[0] != "{":
                    data.append(int(token, 16))
                    continue
                name, kind = token[1:-1].split(":")
                v = value(name)
                if kind == "r":
                    displacement = v - (pc + length)
                    if symbols:
                        assert -128 <= displacement <= 127, item
                    data.append(displacement & 0xFF)
                else:
                    size = {"b": 1, "w": 2, "l": 3}[kind]
                    data += (v & ((1 << 8 * size) - 1)).to_bytes(size, "little")
            rows.append((pc, bytes(data), _text))
            put(data)
    return image, labels, constants, switches, rows


def checksum(image, header):
    """Sum of all bytes, counting the checksum pair as it will be stored."""
    at = image_offset(header + 0x1C)
    image[at:at + 4] = b"\xff\xff\x00\x00"
    total = sum(image) & 0xFFFF
    image[at:at + 4] = struct.pack("<HH", total ^ 0xFFFF, total)


def record(address, count, name, kind):
    return struct.pack("<ih", address, count) + name.ljust(10).encode() + kind.ljust(2).encode()


def symbol_file(labels, constants, switches):
    """Origin record, mode switches, then labels and data constants by address."""
    out = [record(0, 1, "START", "O")]
    out += [record(a, 1, "", "E%d" % d) for a, d in sorted(switches)]
    constant_names = {name for _, name, _, _ in constants}
    entries = [(a, name, 1, "L") for name, a in labels.items() if name not in constant_names]
    entries += [(a, name, 1, "L") for name, a in EQUATES.items()]
    entries += [(a, name, count, DC_KINDS[kind][1]) for a, name, kind, count in constants]
    for a, name, count, kind in sorted(entries):
        assert len(name) <= 10 and name.isupper(), name
        out.append(record(a, count, name, kind))
    return b"".join(out)



def build():
    _, labels, _, _, _ = assemble({})
    image, labels, constants, switches, _ = assemble(labels)
    checksum(image, 0x00FFC0)
    return bytes(image), symbol_file(labels, constants, switches)


def program_rows():
    """Each instruction as "address bytes text", for tests that check a listing."""
    _, labels, _, _, _ = assemble({})
    rows = assemble(labels)[4]
    return ["%06X %s %s" % (pc, " ".join("%02X" % b for b in data), text) for pc, data, text in rows]


def main(argv):
    here = pathlib.Path(__file__).resolve().parent
    image, symbols = build()
    outputs = {here / "DEMO.SFC": image, here / "DEMO.DST": symbols}
    if argv[1:] == ["--check"]:
        stale = [p.name for p, data in outputs.items() if not p.exists() or p.read_bytes() != data]
        if stale:
            print("out of date: " + " ".join(stale) + "; run make_sample.py")
            return 1
        return 0
    if argv[1:] == ["--rows"]:
        print("\n".join(program_rows()))
        return 0
    if argv[1:]:
        print("usage: make_sample.py [--check | --rows]")
        return 2
    for path, data in outputs.items():
        path.write_bytes(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
