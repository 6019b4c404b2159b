#!/usr/bin/env python3
"""Writes the ca65 source and ld65 configuration of a SNES LoROM program whose source names its
RAM: variables reserved with .res in the direct page (0000), in low RAM (0200-1FFF), in a page the
code reaches with the direct page at 0300, in work RAM above low RAM (7E2000, 7F0000) and in save
RAM (700000). Routines in banks 00-03 use them with the data bank 00, 7E or their own bank, with
the direct page 0000 or 0300, and long; and they write the hardware registers, the DMA channels'
included. Before each such instruction stands a label acc_N (RAM) or reg_N (register), which
ld65's label file (-Ln) places; ORIG.ACC says what each one uses, and ORIG.REG the data bank and
direct page each routine runs with, as DBANK and DPAGE lines. The same seed gives the same files."""
import argparse
import random

CONFIG = """MEMORY {
    ZP:     start = $0000, size = $0100, type = rw;
    LORAM:  start = $0200, size = $0100, type = rw;
    DPRAM:  start = $0300, size = $0100, type = rw;
    MIDRAM: start = $0400, size = $1C00, type = rw;
    HIRAM:  start = $7E2000, size = $E000, type = rw;
    FARRAM: start = $7F0000, size = $10000, type = rw;
    SRAM:   start = $700000, size = $2000, type = rw;
%ROMS%}
SEGMENTS {
    ZEROPAGE: load = ZP, type = zp;
    LOWBSS:   load = LORAM, type = bss;
    DPBSS:    load = DPRAM, type = bss;
    MIDBSS:   load = MIDRAM, type = bss;
    HIBSS:    load = HIRAM, type = bss;
    FARBSS:   load = FARRAM, type = bss;
    SRAMBSS:  load = SRAM, type = bss;
%SEGMENTS%}
"""

REGISTERS = [0x2100, 0x2105, 0x210D, 0x2115, 0x2116, 0x2118, 0x2121, 0x2122, 0x212C, 0x2140, 0x2181,
             0x4200, 0x4202, 0x420B, 0x420C, 0x4212, 0x4016, 0x4218]
DMA = [0x0, 0x1, 0x2, 0x3, 0x4, 0x5, 0x6, 0x7, 0x8, 0x9, 0xA, 0xB, 0xF]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--banks", type=int, default=4)
    parser.add_argument("--routines", type=int, default=40, help="per bank")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("name")
    args = parser.parse_args()
    rng = random.Random(args.seed)

    # The variables of each RAM area: (segment, name prefix, count, size)
    areas = {"zp": ("ZEROPAGE", 96), "lo": ("LOWBSS", 100), "dp": ("DPBSS", 100), "mid": ("MIDBSS", 400),
             "hi": ("HIBSS", 400), "far": ("FARBSS", 300), "sr": ("SRAMBSS", 200)}
    variables = {}
    lines = [".p816", ".smart -"]
    for area, (segment, count) in areas.items():
        lines.append(f'.segment "{segment}"')
        names = []
        for i in range(count):
            name = f"{area}_{i}"
            lines.append(f"{name}: .res {rng.choice([1, 2, 2, 4])}")
            names.append(name)
        variables[area] = names

    accesses, registers, settings = [], [], []
    counter = [0]

    def access(kind, text, uses):
        counter[0] += 1
        label = f"{kind}_{counter[0]}"
        (accesses if kind == "acc" else registers).append((label, uses))
        return f"{label}: {text}"

    # Each routine: its context (data bank, direct page), a setup, accesses, a restore, RTL.
    contexts = ["db00", "db7e", "dp300", "own", "long"]
    routines = []
    for bank in range(args.banks):
        body = [f'.segment "BANK{bank}"']
        if bank == 0:
            body += ["reset:", "    sei", "    clc", "    xce", "    rep #$10", "    sep #$20", "    .a8", "    .i16",
                     "    ldx #$1FFF", "    txs"]
            body += [f"    jsl r{b}_{i}" for b in range(args.banks) for i in range(args.routines)]
            body += ["forever:", "    bra forever", "nmi:", "    rti"]
        for i in range(args.routines):
            context = contexts[(bank * args.routines + i) % len(contexts)]
            name = f"r{bank}_{i}"
            routines.append((name, context, bank))
            body += [f"{name}:", "    php", "    sep #$20", "    rep #$10", "    .a8", "    .i16"]
            if context == "db00":
                body += ["    pea $0000", "    plb", "    plb"]
            elif context == "db7e":
                body += ["    pea $7E7E", "    plb", "    plb"]
            elif context == "dp300":
                body += ["    phk", "    plb", "    pea $0300", "    pld"]
            else:
                body += ["    phk", "    plb"]
            body.append(f"{name}_body:")
            for _ in range(rng.randrange(6, 14)):
                op = rng.choice(["lda", "sta", "ldx", "inc", "stz", "cmp"])
                index = rng.choice(["", ",x"]) if op in ("lda", "sta", "cmp", "stz") else ""
                if context == "db00":
                    area = rng.choice(["zp", "lo", "mid"])
                    var = rng.choice(variables[area])
                    text = f"{op} z:{var}{index}" if area == "zp" else f"{op} a:{var}{index}"
                elif context == "db7e":
                    area = rng.choice(["lo", "mid", "hi", "hi"])
                    var = rng.choice(variables[area])
                    text = f"{op} a:.loword({var}){index}"
                elif context == "dp300":
                    var = rng.choice(variables["dp"])
                    text = f"{op} z:<({var}-$0300){index}"
                elif context == "long":
                    if op not in ("lda", "sta", "cmp"):
                        op = "lda"
                    index = rng.choice(["", ",x"])
                    var = rng.choice(variables[rng.choice(["far", "hi", "sr", "lo"])])
                    text = f"{op} f:{var}{index}"
                else:  # its own bank (01-03 see low RAM and the registers; 00 too)
                    var = rng.choice(variables[rng.choice(["lo", "mid"])])
                    text = f"{op} a:{var}{index}"
                body.append("    " + access("acc", text, var))
            if context != "long":
                for _ in range(rng.randrange(1, 4)):
                    if rng.random() < 0.4:
                        register = 0x4300 + 0x10 * rng.randrange(8) + rng.choice(DMA)
                    else:
                        register = rng.choice(REGISTERS)
                    if context == "db7e":
                        continue  # the registers are not in bank 7E
                    body.append("    " + access("reg", f"sta a:${register:04X}", register))
            if context == "dp300":
                body += ["    pea $0000", "    pld"]
            body += ["    plp", "    rtl"]
        lines += body

    # Header and vectors at the top of bank 0.
    lines += ['.segment "HEADER"', '    .byte "RAM NAMES TEST       "', "    .byte $20, $00, $08, $00",
              "    .byte $01, $33, $00", "    .word $0000, $FFFF",
              '.segment "VECTORS"', "    .word 0, 0, nmi, nmi, nmi, nmi, 0, nmi", "    .word 0, 0, nmi, nmi, nmi, nmi, reset, nmi"]
    open(f"{args.name}.s", "w").write("\n".join(lines) + "\n")

    roms, segments = [], []
    for bank in range(args.banks):
        size = "$7FB0" if bank == 0 else "$8000"
        roms.append(f"    ROM{bank}: start = ${bank:02X}8000, size = {size}, fill = yes, file = %O;\n")
        segments.append(f"    BANK{bank}: load = ROM{bank}, type = ro;\n")
    roms.append("    HDR: start = $00FFB0, size = $30, fill = yes, file = %O;\n")
    roms.append("    VEC: start = $00FFE0, size = $20, fill = yes, file = %O;\n")
    # ROM0 must come before the header in the file: order the areas as the image lays them out.
    ordered = [roms[0], roms[-2], roms[-1]] + roms[1:-2]
    segments += ["    HEADER: load = HDR, type = ro, start = $00FFC0;\n", "    VECTORS: load = VEC, type = ro;\n"]
    open(f"{args.name}.cfg", "w").write(CONFIG.replace("%ROMS%", "".join(ordered)).replace("%SEGMENTS%", "".join(segments)))

    with open(f"{args.name}.ACC", "w") as out:
        for label, uses in accesses:
            out.write(f"{label} {uses}\n")
        for label, register in registers:
            out.write(f"{label} ${register:04X}\n")
    with open(f"{args.name}.REG", "w") as out:
        for name, context, bank in routines:
            bank_value = {"db00": 0x00, "db7e": 0x7E}.get(context, bank)
            page = 0x0300 if context == "dp300" else 0x0000
            out.write(f"{name}_body {bank_value:02X} {page:04X}\n")


if __name__ == "__main__":
    main()
