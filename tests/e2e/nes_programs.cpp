/*
 * Holds small ca65 sources for three NES mappers with their ld65 configs, assembles one on
 * request, and reads back where each instruction and label landed. buildNesProgram leaves
 * GAME.LST, GAME.MAP and GAME.NES in the workspace; parseNesListing takes the text of such a
 * listing and map and joins them by segment name with the program's segmentBanks. The segment
 * names in a source, its config and its bank map therefore have to agree. shownAddress and
 * tracedName turn a bank and CPU address into the combined address and the label name built on it.
 */
#include "nes_programs.hpp"

#include <cstdlib>
#include <regex>
#include <sstream>

namespace e2e {
namespace {

// bankswitch stores A over the table byte that already holds the same value: A = 4 gives X = 4 and
// writes 4 onto banktable+4. ROM and CPU then agree on the bus during the write, so banktable must
// stay 0 to 7 in order. The CHR loop emits 256 times 32 bytes, exactly the $2000 of its area.
constexpr std::string_view uxromSource = R"(; UxROM: eight 16 KiB banks, the last fixed at $C000, and 8 KiB of CHR ROM.
current_bank = $0010
.segment "HEADER"
            .byte "NES", $1A, 8, 1, $20, $00
            .res 8, 0
.segment "BANK00"
b0_entry:   ldx #$00
            jsr fixed_util
            jsr b0_local
            rts
b0_local:   lda b0_table,x
            rts
b0_table:   .byte $10, $20, $30, $40
.segment "BANK01"
b1_entry:   ldy #$04
@loop:      jsr b1_local
            dey
            bne @loop
            rts
            .res 9, $EA
b1_local:   lda #$20
            sta $2007
            rts
.segment "BANK02"
b2_entry:   nop
            nop
            jsr b2_local
            jmp fixed_util
            .res 7, $00
b2_local:   lda #$01
            rts
.segment "BANK03"
b3_entry:   lda #$03
            jsr fixed_util
            rts
.segment "BANK04"
b4_entry:   inx
            rts
.segment "BANK05"
b5_entry:   iny
            rts
.segment "BANK06"
b6_entry:   dex
            jsr fixed_util
            rts
.segment "FIXED"
reset:      sei
            cld
            ldx #$FF
            txs
            lda #0
            jsr bankswitch
            jsr b0_entry
            lda #1
            jsr bankswitch
            jsr b1_entry
            lda #2
            jsr bankswitch
            jsr b2_entry
            ldy #3
            jsr switch_y
            jsr b3_entry
            lda #4
            sta banktable+4
            jsr b4_entry
            ; two paths select two banks and meet before the call
            lda $00
            beq @other
            lda #5
            jsr bankswitch
            jmp join_call
@other:     lda #6
            jsr bankswitch
join_call:  jsr $8000
            ; a bank from RAM
            lda current_bank
            jsr bankswitch
ram_call:   jsr $8000
            ; a routine that writes no bank register keeps the bank
            lda #6
            jsr bankswitch
            jsr wait_vbl
            jsr b6_entry
forever:    jmp forever
nmi:        rti
bankswitch: tax
            sta banktable,x
            rts
switch_y:   lda banktable,y
            sta banktable,y
            rts
wait_vbl:
            bit $2002
            bpl wait_vbl
            rts
fixed_util: lda #$3F
            sta $2006
            rts
banktable:  .byte 0, 1, 2, 3, 4, 5, 6, 7
.segment "VECTORS"
            .word nmi, reset, nmi
.segment "CHR"
            .repeat 256, i
            .byte i, i ^ $FF, i, 0, 0, i, $55, $AA, i, i, i, i, 1, 2, 3, 4
            .byte 0, 0, 0, 0, 0, 0, 0, 0, $FF, $FF, $FF, $FF, i, i, i, i
            .endrepeat
)";

// Eight 16 KiB banks from $8000 with the last at $C000; `chr` bytes of CHR ROM.
std::string sixteenKibConfig(bool chr) {
    // ld65 writes the areas to the output in the order they are declared, so the header must come
    // first and the banks must follow in number order.
    std::string text = "MEMORY {\n    HDR: start = $0000, size = $0010, file = %O, fill = yes;\n";
    for (int bank = 0; bank < 8; ++bank) {
        // Filling every area to its full size puts bank n at file offset $10 + n * $4000, bank 7
        // at $1C010. The areas may share the start 8000 because each is a separate area.
        text += "    P0" + std::to_string(bank) + ": start = $" + (bank == 7 ? "C000" : "8000") +
                ", size = $4000, file = %O, fill = yes, fillval = $FF;\n";
    }
    if (chr) {
        text += "    CHR: start = $0000, size = $2000, file = %O, fill = yes;\n";
    }
    text += "}\nSEGMENTS {\n    HEADER: load = HDR, type = ro;\n";
    // Stops before bank 7, whose area takes FIXED and VECTORS instead of a BANK07 segment.
    for (int bank = 0; bank < 7; ++bank) {
        text += "    BANK0" + std::to_string(bank) + ": load = P0" + std::to_string(bank) + ", type = ro;\n";
    }
    // Starting at $FFFA puts the three vector words in the last six bytes of the fixed bank; the
    // gap after FIXED is filled with $FF.
    text += "    FIXED: load = P07, type = ro;\n    VECTORS: load = P07, type = ro, start = $FFFA;\n";
    if (chr) {
        text += "    CHR: load = CHR, type = ro;\n";
    }
    return text + "}\n";
}

// MMC1 takes a value one bit per write, lowest first, and the fifth write loads the register its
// address selects. The four writes before four_call thus leave bank 03 in place, and the first
// write of the next set_prg completes that value, leaving its other four bits pending. Writing $80
// clears them before bank 06 is selected. The four data bytes in BANK02 put b2_entry at 8004, not
// at the window's start.
constexpr std::string_view mmc1Source = R"(; MMC1 (SxROM): eight 16 KiB banks, the last fixed at $C000 in mode 3; CHR RAM.
.segment "HEADER"
            .byte "NES", $1A, 8, 0, $10, $00
            .res 8, 0
.segment "BANK00"
b0_entry:   lda #$00
            sta $0300
            rts
.segment "BANK01"
b1_entry:   jsr b1_local
            jmp fixed_util
b1_local:   lda #$11
            rts
.segment "BANK02"
            .byte $00, $01, $02, $03
b2_entry:   ldx #$02
            jsr fixed_util
            rts
.segment "BANK03"
b3_entry:   rts
.segment "BANK04"
b4_entry:   rts
.segment "BANK05"
b5_entry:   rts
.segment "BANK06"
b6_entry:   rts
.segment "FIXED"
reset:      sei
            ldx #$FF
            txs
            lda #$80
            sta $8000
            lda #$0E
            jsr set_ctrl
            lda #1
            jsr set_prg
            jsr b1_entry
            lda #0
            jsr set_prg
            jsr b0_entry
            lda #2
            jsr set_prg
            jsr b2_entry
            ; inline, five writes of one bit each
            lda #3
            sta $E000
            lsr a
            sta $E000
            lsr a
            sta $E000
            lsr a
            sta $E000
            lsr a
            sta $E000
            jsr b3_entry
            ; four writes fill no register: bank 03 stays
            lda #4
            sta $E000
            lsr a
            sta $E000
            lsr a
            sta $E000
            lsr a
            sta $E000
four_call:  jsr $8000
            ; a bank from RAM
            lda $00
            jsr set_prg
unk_call:
            jsr $8000
            ; a value not known may have left bits in the shift register: reset it first
            lda #$80
            sta $8000
            lda #6
            jsr set_prg
            jsr b6_entry
forever:    jmp forever
set_ctrl:
            sta $8000
            lsr a
            sta $8000
            lsr a
            sta $8000
            lsr a
            sta $8000
            lsr a
            sta $8000
            rts
set_prg:    sta $E000
            lsr a
            sta $E000
            lsr a
            sta $E000
            lsr a
            sta $E000
            lsr a
            sta $E000
            rts
fixed_util: lda #$00
            sta $2001
            rts
nmi:        rti
.segment "VECTORS"
            .word nmi, reset, nmi
)";

// A write to $8000 picks the register and the PRG mode, the next one to $8001 gives the bank; $46
// is register 6 with the mode bit $40. The reset code can change mode while it runs because bank
// 0F stays at E000 in both modes. The CHR loop emits $400 times 16 bytes, the $4000 that the
// header's 2 units announce.
constexpr std::string_view mmc3Source = R"(; MMC3 (TxROM): sixteen 8 KiB banks; R6 at $8000, R7 at $A000, banks 0E and 0F fixed at
; $C000 and $E000; 16 KiB of CHR ROM.
.segment "HEADER"
            .byte "NES", $1A, 8, 2, $40, $00
            .res 8, 0
.segment "BANK02"
b2_entry:   jsr b5_sub
            jsr b2_local
            rts
b2_local:   lda #$22
            rts
.segment "BANK05"
b5_entry:   jsr b5_sub
            rts
b5_sub:     lda #$55
            rts
.segment "BANK06"
b6_entry:   jsr fixed_c
            rts
.segment "BANK08"
b8_entry:   ldy #$08
            rts
.segment "FIXEDC"
select_r6x: lda #$06
            sta $8000
            stx $8001
            rts
fixed_c:    lda #$00
            sta $2000
            rts
.segment "FIXEDE"
reset:      sei
            ldx #$FF
            txs
            lda #$07
            sta $8000
            lda #$05
            sta $8001
            lda #$06
            sta $8000
            lda #$02
            sta $8001
            jsr b2_entry
            jsr b5_entry
            ldx #$06
            jsr select_r6x
            jsr b6_entry
            ; PRG mode 1 puts R6 at $C000 and the second-last bank at $8000
            lda #$46
            sta $8000
            lda #$08
            sta $8001
mode1_call: jsr $8000
            lda #$06
            sta $8000
            lda #$08
            sta $8001
            jsr b8_entry
forever:    jmp forever
nmi:        rti
.segment "VECTORS"
            .word nmi, reset, nmi
.segment "CHR"
            .repeat $400, i
            .byte <i, $3C, <i ^ $5A, >i, $00, $FF, <i, $81, <i, >i, $18, <i, $24, >i, $42, <i
            .endrepeat
)";

std::string mmc3Config() {
    std::string text = "MEMORY {\n    HDR: start = $0000, size = $0010, file = %O, fill = yes;\n";
    for (int bank = 0; bank < 16; ++bank) {
        // Bank 05 is linked at A000 because the source selects it through R7; the "NES 05 A000"
        // command in nesPrograms has to match this.
        const std::string window = bank == 5 ? "A000" : bank == 14 ? "C000" : bank == 15 ? "E000" : "8000";
        // Keeps the last two of six hex digits, so bank 14 becomes P0E, the name the segments
        // below load into.
        text += "    P" + hex6(bank).substr(4) + ": start = $" + window +
                ", size = $2000, file = %O, fill = yes, fillval = $FF;\n";
    }
    text += "    CHR: start = $0000, size = $4000, file = %O, fill = yes;\n}\nSEGMENTS {\n"
            "    HEADER: load = HDR, type = ro;\n    BANK02: load = P02, type = ro;\n"
            "    BANK05: load = P05, type = ro;\n    BANK06: load = P06, type = ro;\n"
            "    BANK08: load = P08, type = ro;\n    FIXEDC: load = P0E, type = ro;\n"
            "    FIXEDE: load = P0F, type = ro;\n    VECTORS: load = P0F, type = ro, start = $FFFA;\n"
            "    CHR: load = CHR, type = ro;\n}\n";
    return text;
}

// HEADER, VECTORS and CHR are left out on purpose: parseNesListing skips segments that have no
// bank here.
std::map<std::string, int> sixteenKibBanks() {
    std::map<std::string, int> banks;
    for (int bank = 0; bank < 7; ++bank) {
        banks["BANK0" + std::to_string(bank)] = bank;
    }
    banks["FIXED"] = 7;
    return banks;
}

const std::string uxromConfig = sixteenKibConfig(true);
const std::string mmc1Config = sixteenKibConfig(false);
const std::string mmc3ConfigText = mmc3Config();

}  // namespace

// The table is built on the first call and the reference stays valid from then on. It copies from
// the config strings above, so the first call must come after this file's static initialisation.
// Labels paired with -1 are calls whose bank has no single answer in the table, such as ram_call,
// and must be spelled as in the source. The final set names segments entered by no call with one
// known bank: UxRom's BANK05 is reached through join_call alone.
const std::vector<NesProgram>& nesPrograms() {
    static const std::vector<NesProgram> programs = {
        {"UxRom", uxromSource, uxromConfig, "", sixteenKibBanks(), 0x4000, {{"join_call", -1}, {"ram_call", -1}},
         {"BANK05"}},
        {"Mmc1", mmc1Source, mmc1Config, "", sixteenKibBanks(), 0x4000, {{"unk_call", -1}}, {"BANK04", "BANK05"}},
        {"Mmc3", mmc3Source, mmc3ConfigText, "NES 05 A000\n",
         {{"BANK02", 2}, {"BANK05", 5}, {"BANK06", 6}, {"BANK08", 8}, {"FIXEDC", 14}, {"FIXEDE", 15}},
         0x2000, {{"mode1_call", -1}}, {}},
    };
    return programs;
}

NesListing parseNesListing(const NesProgram& program, const std::string& listing, const std::string& map) {
    NesListing out;
    std::map<std::string, long>& starts = out.segmentStarts;
    // Matches a name followed by start, end and size, which only the map's segment list has; the
    // start is kept.
    const std::regex segmentRow(R"(^(\w+)\s+([0-9A-F]{6})\s+[0-9A-F]{6}\s+[0-9A-F]{6}\s)");
    std::istringstream mapLines(map);
    std::smatch match;
    for (std::string line; std::getline(mapLines, line);) {
        if (std::regex_search(line, match, segmentRow)) {
            starts.emplace(match[1], std::stol(match[2], nullptr, 16));
        }
    }
    // The raw string needs its own delimiter because the pattern itself contains a parenthesis
    // followed by a quote.
    const std::regex segmentLine(R"re(^\.segment\s+"(\w+)")re");
    // Local labels such as @loop do not match and are not recorded, though the next pattern still
    // reads the instruction after them.
    const std::regex label(R"(^([A-Za-z_]\w*):)");
    // The label group is tried first, so "nmi: rti" yields rti, not nmi. The operand stops before
    // a comment and its leading spaces, and directives fail on their dot.
    const std::regex instruction(R"(^(?:@?\w+:)?\s*([a-z]{3})\b\s*([^;]*?)\s*(?:;.*)?$)");
    std::istringstream lines(listing);
    std::string segment;
    for (std::string line; std::getline(lines, line);) {
        // A ca65 listing line has a six-digit offset, an r when it is relocatable, bytes from
        // column 11 and source from column 24. The length test also keeps substr from throwing.
        if (line.size() < 24 || line[6] != 'r') {
            continue;
        }
        // Needs a name of its own: match holds iterators into this string, so it must outlive
        // their use below.
        const std::string source = line.substr(24);
        if (std::regex_search(source, match, segmentLine)) {
            segment = match[1];
            continue;
        }
        const auto bank = program.segmentBanks.find(segment);
        if (bank == program.segmentBanks.end()) {
            continue;
        }
        // Listing offsets count from the segment's start, so offset 4 in a segment at 8000 gives
        // 8004. A segment with no row in the map counts from 0.
        const long cpu = starts[segment] + std::stol(line.substr(0, 6), nullptr, 16);
        // No continue after a label, since an instruction often shares its line.
        if (std::regex_search(source, match, label)) {
            out.labels[match[1]] = {bank->second, cpu};
        }
        if (!std::regex_search(source, match, instruction)) {
            continue;
        }
        ListedInstruction item{bank->second, cpu, {}, {}, match[2], segment};
        for (char c : std::string(match[1])) {
            item.mnemonic.push_back(static_cast<char>(c - 'a' + 'A'));
        }
        // Twelve columns hold four byte groups, enough for a 6502 instruction's three at most.
        // They stay text because ca65 prints rr for bytes the linker has yet to fill in.
        std::istringstream byteText(line.substr(11, 12));
        for (std::string byte; byteText >> byte;) {
            item.bytes.push_back(byte);
        }
        out.instructions.push_back(item);
    }
    return out;
}

// Bank 2 and 8004 give 028004. The CPU address must fit in 16 bits, or it would run into the
// bank's bits.
long shownAddress(int bank, long cpu) { return (long{bank} << 16) | cpu; }

// Bank 0 drops its two leading digits: prefix S gives S8009 there, but S018000 for 8000 in bank 1.
std::string tracedName(char prefix, int bank, long cpu) {
    const std::string hex = hex6(shownAddress(bank, cpu));
    return std::string(1, prefix) + (bank == 0 ? hex.substr(2) : hex);
}

bool buildNesProgram(const Workspace& workspace, const NesProgram& program) {
    workspace.write("game.s", program.source);
    workspace.write("game.cfg", program.config);
    // The chain stops at the first failing step, so only a completed link returns true. The
    // redirection covers ld65 alone, leaving ca65's messages visible. The workspace path sits in
    // single quotes and must not contain one.
    const std::string build = "cd '" + workspace.path().string() +
                              "' && ca65 -l GAME.LST game.s -o game.o && ld65 -C game.cfg -m GAME.MAP -o GAME.NES "
                              "game.o >/dev/null 2>&1";
    return std::system(build.c_str()) == 0;
}

}  // namespace e2e
