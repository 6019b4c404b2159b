#!/usr/bin/env python3
"""Writes the ca65 source and ld65 configuration of a SNES LoROM program with the shape of a
real one: a reset routine that calls into every bank, routines with loops, branches, width
changes, table reads, pointer loads, jump tables and far calls, and between them data of
every kind (tables, text, fill, graphics, pointer tables), an internal header and vectors.
The same seed gives the same files. ca65's listing of the source tells what is code."""
import argparse
import os
import random

BANK = 0x8000


class Bank:
    def __init__(self, number, rng, routines):
        self.number = number
        self.rng = rng
        self.lines = []
        self.size = 0
        self.routines = routines
        self.names = [f"b{number}_r{i}" for i in range(routines)]
        self.pending_data = []
        self.label_count = 0
        self.binaries = []

    def label(self, stem):
        self.label_count += 1
        return f"b{self.number}_{stem}{self.label_count}"

    def emit(self, text, size):
        self.lines.append(text)
        self.size += size

    def data_table(self, count):
        name = self.label("tab")
        values = [self.rng.randrange(256) for _ in range(count)]
        self.pending_data.append((name, "bytes", values))
        return name

    def text(self):
        name = self.label("txt")
        words = ["PLAYER", "SCORE", "GAME OVER", "PRESS START", "LEVEL", "TIME", "WORLD", "CONTINUE",
                 "HIGH SCORE", "PAUSE", "OPTIONS", "SOUND"]
        value = " ".join(self.rng.choice(words) for _ in range(self.rng.randrange(1, 4)))
        self.pending_data.append((name, "text", value))
        return name

    def helpers(self):
        """Routines that leave other widths or another data bank behind, for --game."""
        n = self.number
        for line, size in ((f"b{n}_wide:", 0), ("        rep #$30", 2), ("        rts", 1),
                           (f"b{n}_wide_a:", 0), ("        rep #$20", 2), ("        rts", 1),
                           # Widens through a call of its own: the effect comes from the one it calls.
                           (f"b{n}_wide_nested:", 0), (f"        jsr .loword(b{n}_wide)", 3), ("        .a16", 0),
                           ("        .i16", 0), ("        lda #$1234", 3), ("        rts", 1), ("        .a8", 0),
                           ("        .i8", 0),
                           # Saves the flags around a change: the caller's widths come back.
                           (f"b{n}_saved:", 0), ("        php", 1), ("        rep #$30", 2), ("        .a16", 0),
                           ("        .i16", 0), ("        ldx #$0300", 3), ("        lda #$2100", 3), ("        tcd", 1),
                           ("        plp", 1), ("        .a8", 0), ("        .i8", 0), ("        rts", 1),
                           (f"b{n}_ram_bank:", 0), ("        lda #$7E", 2), ("        pha", 1), ("        plb", 1),
                           ("        rts", 1)):
            self.emit(line, size)

    def game_step(self, pick):
        """One of the constructs of a commercial program; widths are 8 bits before and after."""
        rng, n = self.rng, self.number
        if pick == 0:
            self.emit(f"        jsr .loword(b{n}_wide)", 3)
            self.emit("        .a16", 0)
            self.emit("        .i16", 0)
            self.emit(f"        lda #${rng.randrange(0x10000):04X}", 3)
            self.emit(f"        ldx #${rng.randrange(0x10000):04X}", 3)
            self.emit("        sep #$30", 2)
            self.emit("        .a8", 0)
            self.emit("        .i8", 0)
        elif pick == 1:
            self.emit(f"        jsr .loword(b{n}_wide_a)", 3)
            self.emit("        .a16", 0)
            self.emit(f"        lda #${rng.randrange(0x10000):04X}", 3)
            self.emit(f"        ldx #${rng.randrange(256):02X}", 2)
            self.emit("        sep #$20", 2)
            self.emit("        .a8", 0)
        elif pick == 2:
            self.emit(f"        jsr .loword(b{n}_wide_nested)", 3)
            self.emit("        .a16", 0)
            self.emit("        .i16", 0)
            self.emit(f"        ldy #${rng.randrange(0x10000):04X}", 3)
            self.emit("        sep #$30", 2)
            self.emit("        .a8", 0)
            self.emit("        .i8", 0)
        elif pick == 3:
            self.emit(f"        jsr .loword(b{n}_saved)", 3)
            self.emit(f"        lda #${rng.randrange(256):02X}", 2)
        elif pick == 4:
            skip = self.label("kept")
            self.emit("        php", 1)
            self.emit("        rep #$30", 2)
            self.emit("        .a16", 0)
            self.emit("        .i16", 0)
            self.emit(f"        lda #${rng.randrange(0x10000):04X}", 3)
            self.emit(f"        beq {skip}", 2)
            self.emit(f"        ldx #${rng.randrange(0x10000):04X}", 3)
            self.emit(f"{skip}:", 0)
            self.emit("        plp", 1)
            self.emit("        .a8", 0)
            self.emit("        .i8", 0)
            self.emit(f"        lda #${rng.randrange(256):02X}", 2)
        elif pick == 5:
            self.emit("        phb", 1)
            self.emit(f"        jsr .loword(b{n}_ram_bank)", 3)
            self.emit(f"        lda a:${rng.randrange(0x100, 0x2000):04X}", 3)
            self.emit("        plb", 1)
        else:
            self.emit("        pea $7E7E", 3)
            self.emit("        plb", 1)
            self.emit("        plb", 1)
            self.emit("        phk", 1)
            self.emit("        plb", 1)

    def routine(self, index):
        rng = self.rng
        name = self.names[index]
        self.emit(f"{name}:", 0)
        accumulator8 = True
        for _ in range(rng.randrange(6, 28)):
            pick = rng.randrange(21 if self.game else 14)
            if pick >= 14:
                self.game_step(pick - 14)
                continue
            if pick == 0:
                self.emit(f"        lda #${rng.randrange(256):02X}", 2)
            elif pick == 1:
                self.emit(f"        sta a:${0x2100 + rng.randrange(0x40):04X}", 3)
            elif pick == 2:
                table = self.data_table(rng.randrange(8, 48))
                self.emit(f"        ldx #${rng.randrange(8):02X}", 2)
                self.emit(f"        lda a:.loword({table}),x", 3)
            elif pick == 3:
                loop = self.label("loop")
                self.emit(f"        ldx #${rng.randrange(1, 32):02X}", 2)
                self.emit(f"{loop}:", 0)
                self.emit(f"        sta ${rng.randrange(0x200, 0x1F00):04X},x", 3)
                self.emit("        dex", 1)
                self.emit(f"        bne {loop}", 2)
            elif pick == 4:
                skip = self.label("skip")
                self.emit(f"        cmp #${rng.randrange(256):02X}", 2)
                self.emit(f"        beq {skip}", 2)
                self.emit("        inc a", 1)
                self.emit(f"        sta z:${rng.randrange(256):02X}", 2)
                self.emit(f"{skip}:", 0)
            elif pick == 5:
                self.emit("        rep #$20", 2)
                self.emit("        .a16", 0)
                self.emit(f"        lda #${rng.randrange(0x10000):04X}", 3)
                self.emit(f"        sta a:${rng.randrange(0x200, 0x1F00):04X}", 3)
                self.emit("        sep #$20", 2)
                self.emit("        .a8", 0)
            elif pick == 6:
                text = self.text()
                self.emit("        rep #$10", 2)
                self.emit("        .i16", 0)
                self.emit(f"        ldx #.loword({text})", 3)
                self.emit("        stx z:$00", 2)
                self.emit("        sep #$10", 2)
                self.emit("        .i8", 0)
            elif pick == 7 and index + 1 < self.routines:
                self.emit(f"        jsr .loword({self.names[rng.randrange(index + 1, self.routines)]})", 3)
            elif pick == 8 and index + 2 < self.routines:
                table = self.label("jt")
                targets = [self.names[rng.randrange(index + 1, self.routines)] for _ in range(rng.randrange(2, 5))]
                self.pending_data.append((table, "jump", targets))
                self.emit(f"        and #${len(targets) - 1:02X}", 2)
                self.emit("        asl a", 1)
                self.emit("        tax", 1)
                self.emit(f"        jsr (.loword({table}),x)", 3)
            elif pick == 9:
                self.emit(f"        adc #${rng.randrange(256):02X}", 2)
                self.emit("        clc", 1)
            elif pick == 10:
                self.emit("        pha", 1)
                self.emit("        phx", 1)
                self.emit(f"        lda ${rng.randrange(0x200, 0x1F00):04X}", 3)
                self.emit("        plx", 1)
                self.emit("        pla", 1)
            elif pick == 11 and index + 1 < self.routines:
                pointers = self.label("ptr")
                targets = [self.names[rng.randrange(index + 1, self.routines)] for _ in range(rng.randrange(2, 6))]
                self.pending_data.append((pointers, "pointers", targets))
                self.emit(f"        lda a:.loword({pointers}),y", 3)
            elif pick == 12:
                self.emit(f"        ldy #${rng.randrange(256):02X}", 2)
                self.emit("        iny", 1)
            else:
                self.emit("        nop", 1)
        self.emit("        rts", 1)

    def flush_data(self):
        rng = self.rng
        for name, kind, value in self.pending_data:
            if kind == "bytes":
                self.byte_rows(name, value)
            elif kind == "text":
                self.emit(f'{name}: .byte "{value}", $00', len(value) + 1)
            else:
                self.emit(f"{name}:", 0)
                for target in value:
                    self.emit(f"        .addr .loword({target})", 2)
        self.pending_data = []
        # Data of a real program between routines: a fill, now and then graphics.
        pick = rng.randrange(6)
        if pick == 0:
            self.emit(f"        .res {rng.randrange(8, 96)}, ${rng.choice([0, 0xFF]):02X}", 0)
            self.size += int(self.lines[-1].split()[1].rstrip(","))
        elif pick == 1 and self.graphics_left > 0:
            # Graphics: small blocks as rows, large ones from a file of their own, as projects do.
            count = rng.randrange(512, 6144)
            self.graphics_left -= count
            name = self.label("gfx")
            values = bytes(rng.randrange(256) for _ in range(count))
            if count < 1024:
                self.byte_rows(name, list(values))
            else:
                self.binaries.append((name + ".bin", values))
                self.emit(f'{name}: .incbin "{name}.bin"', count)

    def byte_rows(self, name, values):
        self.emit(f"{name}:", 0)
        for at in range(0, len(values), 16):
            row = values[at:at + 16]
            self.emit("        .byte " + ", ".join(f"${v:02X}" for v in row), len(row))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--banks", type=int, default=2)
    parser.add_argument("--routines", type=int, default=40, help="routines per bank")
    parser.add_argument("--graphics", type=int, default=8192, help="graphics bytes per bank, at most")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--title", default="TEST ROM")
    parser.add_argument("--game", action="store_true",
                        help="also widths changed across calls and inside PHP/PLP, bank and page changes, "
                             "native interrupt handlers")
    parser.add_argument("name")
    args = parser.parse_args()
    rng = random.Random(args.seed)
    banks = []
    for number in range(args.banks):
        bank = Bank(number, rng, args.routines)
        bank.game = args.game
        bank.graphics_left = args.graphics
        bank.emit(f'.segment "BANK{number}"', 0)
        if number == 0:
            bank.emit("reset:", 0)
            for line, size in (("        sei", 1), ("        clc", 1), ("        xce", 1), ("        rep #$30", 2),
                               ("        .a16", 0), ("        .i16", 0), ("        ldx #$1FFF", 3),
                               ("        txs", 1), ("        sep #$30", 2), ("        .a8", 0), ("        .i8", 0)):
                bank.emit(line, size)
            for other in range(args.banks):
                bank.emit(f"        jsl bank{other}_main", 4)
            bank.emit("mainloop:", 0)
            bank.emit("        wai", 1)
            bank.emit("        bra mainloop", 2)
            bank.emit("nmi:    rti", 1)
            bank.emit("irq:    rti", 1)
            if args.game:
                # Native handlers: entered with whatever widths the interrupted code had.
                for line, size in (("native_nmi:", 0), ("        rep #$30", 2), ("        .a16", 0), ("        .i16", 0),
                                   ("        pha", 1), ("        phx", 1), ("        ldx #$0220", 3),
                                   ("        lda #$1234", 3), ("        plx", 1), ("        pla", 1), ("        rti", 1),
                                   ("        .a8", 0), ("        .i8", 0),
                                   ("native_irq:", 0), ("        php", 1), ("        sep #$20", 2), ("        .a8", 0),
                                   ("        lda #$0F", 2), ("        sta a:$2100", 3), ("        plp", 1),
                                   ("        rti", 1)):
                    bank.emit(line, size)
        if args.game:
            bank.helpers()
        bank.emit(f"bank{number}_main:", 0)
        bank.emit("        phb", 1)
        bank.emit("        phk", 1)
        bank.emit("        plb", 1)
        for index in range(args.routines):
            bank.emit(f"        jsr .loword({bank.names[index]})", 3)
        bank.emit("        plb", 1)
        bank.emit("        rtl", 1)
        limit = BANK - (0x40 if number == 0 else 0) - 0x1400
        for index in range(args.routines):
            if bank.size > limit:
                raise SystemExit(f"bank {number} is full: fewer routines or graphics")
            bank.emit("        .a8", 0)
            bank.emit("        .i8", 0)
            bank.routine(index)
            bank.flush_data()
        banks.append(bank)

    rom_size = max(1, (args.banks * BANK - 1).bit_length() - 10)
    with open(args.name + ".s", "w") as out:
        out.write('.setcpu "65816"\n.smart -\n')
        for bank in banks:
            out.write("\n".join(bank.lines) + "\n")
        title = args.title.ljust(21)[:21]
        out.write('.segment "HEADER"\n')
        out.write(f'        .byte "{title}"\n')
        out.write(f"        .byte $20, $00, ${rom_size:02X}, $00, $01, $00, $00\n")
        out.write("        .word $0000, $FFFF\n")
        out.write("        .word $0000, $0000\n")
        if args.game:
            out.write("        .addr native_irq, native_irq, native_irq, native_nmi, $0000, native_irq\n")
        else:
            out.write("        .addr irq, irq, irq, nmi, $0000, irq\n")
        out.write("        .word $0000, $0000\n")
        out.write("        .addr irq, $0000, irq, nmi, reset, irq\n")
    folder = os.path.dirname(os.path.abspath(args.name))
    for bank in banks:
        for file_name, values in bank.binaries:
            with open(os.path.join(folder, file_name), "wb") as out:
                out.write(values)
    with open(args.name + ".cfg", "w") as cfg:
        cfg.write("MEMORY {\n")
        for number in range(args.banks):
            size = BANK - (0x40 if number == 0 else 0)
            cfg.write(f"    B{number}: start = ${number:02X}8000, size = ${size:X}, fill = yes, fillval = $FF;\n")
            if number == 0:
                cfg.write("    HDR: start = $00FFC0, size = $40, fill = yes, fillval = $00;\n")
        cfg.write("}\nSEGMENTS {\n")
        for number in range(args.banks):
            cfg.write(f"    BANK{number}: load = B{number}, type = ro;\n")
            if number == 0:
                cfg.write("    HEADER: load = HDR, type = ro;\n")
        cfg.write("}\n")


if __name__ == "__main__":
    main()
