// The floor DASM and FOUT are measured against: a bare table-driven formatter that writes the
// same file kova writes for a 65816 image without symbols (origin 0, widths from REP and SEP
// only), and with --echo the same lines on standard output as kova's screen echo. No walk, no
// symbol lookups, no console: one precomputed template per opcode and width, hex digits from
// a table, plain buffered writes. The file is written the way kova writes one: an unnamed
// temporary file in the output's directory, synced behind its growing end and once more at
// the end, then linked under a fresh name, renamed over the output and its directory synced.
// bench/run_benchmarks.py checks its output byte for byte against kova's.
// Usage: kova_bench_bare dasm|fout IMAGE OUTPUT [--echo]
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "isa/opcode_table.hpp"
#include "isa/operand_format.hpp"
#include "platform/background_sync.hpp"
#include "profiles/build_profile.hpp"

namespace {

using kova::AddressMode;
using kova::ImmediateSize;
using kova::OpcodeDescriptor;
using kova::StatusEffect;

// A single reserve may not ask for more than this, because flush empties the buffer but never
// enlarges it. A listing line asks for 70 bytes.
constexpr std::size_t bufferSize = 1 << 16;

// Collects text in a fixed buffer ahead of a descriptor. Callers reserve the most they may need,
// write straight into the returned space, then commit what they used. The pointer holds until the
// next reserve, put or flush on the same object. The descriptor is not closed here; main does that
// for the output file.
class Output {
public:
    // A file output syncs behind its growing end as kova's writers do.
    explicit Output(int fd, kova::BackgroundSync* syncBehind = nullptr) : fd_(fd), syncBehind_(syncBehind) {}
    ~Output() { flush(); }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    char* reserve(std::size_t n) {
        // Flushing first keeps the reserved bytes in one contiguous piece. size_ does not move
        // here, so bytes written but not committed are simply overwritten by the next reserve.
        if (size_ + n > bufferSize) {
            flush();
        }
        return buffer_.data() + size_;
    }
    void commit(std::size_t n) { size_ += n; }
    void put(std::string_view text) {
        std::memcpy(reserve(text.size()), text.data(), text.size());
        commit(text.size());
    }
    void flush() {
        const char* at = buffer_.data();
        // A write may take fewer bytes than offered, so the loop goes on from where it stopped
        // until size_ is 0, which also rewinds the buffer for the next reserve.
        while (size_ > 0) {
            const ssize_t n = ::write(fd_, at, size_);
            if (n <= 0) {
                std::perror("write");
                // _Exit skips destructors, so a failed write is not tried again by ~Output.
                std::_Exit(1);
            }
            at += n;
            size_ -= static_cast<std::size_t>(n);
            written_ += n;
        }
        // 8 MiB. A flush writes at most 64 KiB, so at least 128 flushes pass between two requests.
        constexpr std::int64_t syncPiece = 8 << 20;
        if (syncBehind_ != nullptr && written_ - syncedTo_ >= syncPiece) {
            syncBehind_->request(fd_);
            syncedTo_ = written_;
        }
    }

private:
    int fd_;
    kova::BackgroundSync* syncBehind_;
    std::int64_t written_ = 0;
    std::int64_t syncedTo_ = 0;
    std::size_t size_ = 0;
    std::array<char, bufferSize> buffer_;
};

// Selects how the walk turns the bytes after the opcode into text.
enum class OperandKind : std::uint8_t { none, value, branch8, branch16, blockMove };

// Everything one opcode prints under one pair of widths, worked out before the walk.
struct Template {
    std::uint8_t length = 1;
    OperandKind kind = OperandKind::none;
    // Hex digits of a value operand; putHex needs an even number.
    std::uint8_t digits = 0;
    std::uint8_t prefixLength = 0;
    std::uint8_t suffixLength = 0;
    std::uint8_t widthsAfterRep = 0;  // REP/SEP: their operand decides; other opcodes keep widths
    bool rep = false;
    bool sep = false;
    // Copied with a fixed 8-byte memcpy, which is why the length is kept separately: bytes past it
    // are overwritten by what follows or left out of the commit.
    char prefix[8] = {};
    char suffix[8] = {};
};

struct Syntax {
    std::string_view before;
    std::string_view after;
};

// Gives the text on either side of the operand digits. The views point at string literals, so they
// stay valid after the return. Modes not named here, such as absolute and the branches, fall to
// the default and get a plain "$".
Syntax syntaxOf(AddressMode mode) {
    switch (mode) {
        case AddressMode::accumulator: return {"A", ""};
        case AddressMode::immediate:
        case AddressMode::statusBits: return {"#$", ""};
        case AddressMode::absoluteX:
        case AddressMode::directPageX:
        case AddressMode::absoluteLongX: return {"$", ",X"};
        case AddressMode::absoluteY:
        case AddressMode::directPageY: return {"$", ",Y"};
        case AddressMode::directIndexedIndirect:
        case AddressMode::absoluteIndexedIndirect: return {"($", ",X)"};
        case AddressMode::directIndirectIndexed: return {"($", "),Y"};
        case AddressMode::absoluteIndirect:
        case AddressMode::directIndirect: return {"($", ")"};
        case AddressMode::directIndirectLong: return {"[$", "]"};
        case AddressMode::directIndirectLongY: return {"[$", "],Y"};
        case AddressMode::stackRelative: return {"$", ",S"};
        case AddressMode::stackRelativeIndirectY: return {"($", ",S),Y"};
        case AddressMode::implied:
        case AddressMode::impliedNative: return {"", ""};
        case AddressMode::blockMove: return {"", ""};
        default: return {"$", ""};
    }
}

// Bit 1 of widthBits means an 8-bit accumulator and bit 0 an 8-bit index. An accumulator immediate
// with baseLength 2 gets length 2 and two digits under widths 3, but length 3 and four digits
// under widths 1.
Template makeTemplate(const OpcodeDescriptor& d, int widthBits) {
    Template t;
    const bool accumulator8 = (widthBits & 2) != 0;
    const bool index8 = (widthBits & 1) != 0;
    const bool wide = (d.immediate == ImmediateSize::byAccumulator && !accumulator8) ||
                      (d.immediate == ImmediateSize::byIndex && !index8);
    t.length = static_cast<std::uint8_t>(d.baseLength + (wide ? 1 : 0));
    const Syntax syntax = syntaxOf(d.mode);
    // The blank is part of the prefix, so an instruction without an operand ends in a blank too.
    // Mnemonic, blank and opening text together must fit the 8 bytes of t.prefix.
    std::string prefix = std::string(d.mnemonic) + " " + std::string(syntax.before);
    std::memcpy(t.prefix, prefix.data(), prefix.size());
    t.prefixLength = static_cast<std::uint8_t>(prefix.size());
    std::memcpy(t.suffix, syntax.after.data(), syntax.after.size());
    t.suffixLength = static_cast<std::uint8_t>(syntax.after.size());
    t.rep = d.status == StatusEffect::rep;
    t.sep = d.status == StatusEffect::sep;
    switch (d.mode) {
        case AddressMode::implied:
        case AddressMode::impliedNative:
        case AddressMode::accumulator: t.kind = OperandKind::none; break;
        case AddressMode::relative: t.kind = OperandKind::branch8; t.digits = 6; break;
        case AddressMode::relativeLong: t.kind = OperandKind::branch16; t.digits = 6; break;
        case AddressMode::blockMove: t.kind = OperandKind::blockMove; break;
        case AddressMode::absolute:
        case AddressMode::absoluteX:
        case AddressMode::absoluteY:
        case AddressMode::absoluteIndirect:
        case AddressMode::absoluteIndexedIndirect:
            t.kind = OperandKind::value;
            t.digits = 4;  // a banked JSR/JMP gets the bank in front, below
            break;
        case AddressMode::absoluteLong:
        case AddressMode::absoluteLongX: t.kind = OperandKind::value; t.digits = 6; break;
        // Relies on t.length, which already includes the extra byte of a wide immediate.
        case AddressMode::immediate: t.kind = OperandKind::value; t.digits = t.length >= 3 ? 4 : 2; break;
        default: t.kind = OperandKind::value; t.digits = 2; break;
    }
    // Has to follow the switch, since it replaces the 4 digits set there. A 4-byte jump carries
    // its own bank and is left alone.
    if (d.bankedJump && t.length == 3) {
        t.digits = 6;
    }
    return t;
}

// [widths][opcode]
std::vector<std::array<Template, 256>> makeTemplates() {
    std::vector<std::array<Template, 256>> all(4);
    for (int w = 0; w < 4; ++w) {
        for (int op = 0; op < 256; ++op) {
            // The first index has the same bit layout as widths in main, so the walk can use it
            // directly.
            all[static_cast<std::size_t>(w)][static_cast<std::size_t>(op)] =
                makeTemplate(kova::describeOpcode(static_cast<std::uint8_t>(op), kova::CpuType::wdc65816), w);
        }
    }
    return all;
}

// Writes the low byte last: 0x01ABCD with 6 digits puts "CD" at 4, "AB" at 2 and "01" at 0. Bits
// above the requested digits are dropped.
void putHex(char* out, std::uint32_t value, int digits) {
    // Pairs from the right; an odd count never happens here.
    for (int i = digits - 2; i >= 0; i -= 2) {
        std::memcpy(out + i, kova::hexDigitPairs.data() + 2 * (value & 0xFF), 2);
        value >>= 8;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || (std::string_view(argv[1]) != "dasm" && std::string_view(argv[1]) != "fout")) {
        std::fprintf(stderr, "usage: %s dasm|fout IMAGE OUTPUT [--echo]\n", argv[0]);
        return 2;
    }
    const bool list = std::string_view(argv[1]) == "fout";
    const bool echo = argc >= 5 && std::string_view(argv[4]) == "--echo";
    const int in = ::open(argv[2], O_RDONLY);
    const std::string outPath = argv[3];
    const std::size_t slash = outPath.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : outPath.substr(0, slash + 1);
    const int outFd = ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (in < 0 || outFd < 0) {
        std::perror("open");
        return 1;
    }
    // Read whole into a buffer of the file's size, allocated once and not cleared first: a
    // buffer grown piece by piece, each piece zeroed and the whole moved as it grows, costs
    // more than the walk's reads of the same bytes through kova's block cache.
    struct stat inStat {};
    if (::fstat(in, &inStat) != 0) {
        std::perror("fstat");
        return 1;
    }
    const auto length = static_cast<std::size_t>(inStat.st_size);
    const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(length + 8);
    for (std::size_t done = 0; done < length;) {
        const ssize_t n = ::read(in, buffer.get() + done, length - done);
        if (n <= 0) {
            std::perror("read");
            return 1;
        }
        done += static_cast<std::size_t>(n);
    }
    std::memset(buffer.get() + length, 0, 8);  // the last item reads zeros past the end
    const std::span<const std::uint8_t> image(buffer.get(), length + 8);

    const auto templates = makeTemplates();
    kova::BackgroundSync syncBehind;
    Output file(outFd, &syncBehind);
    Output screen(1);

    const kova::BuildProfile& profile = kova::kovaProfile();
    std::string header;
    for (std::string_view line : {profile.sourceHeaderStars, std::string_view(";"), profile.sourceHeaderTitle,
                                  std::string_view(";"), profile.sourceHeaderStars}) {
        header.append(line);
        header.append("\r\n");
    }
    header.append("          ORG   $0\r\n");
    file.put(header);

    constexpr std::string_view pageBreak = "\f\r\n\r\n\r\n";
    constexpr std::size_t headWidth = 19;
    constexpr std::size_t nameWidth = 11;  // ten blanks and the separator
    int widths = 3;
    int pageLines = 0;
    for (std::size_t at = 0; at <= length; ) {
        const std::uint8_t* const b = image.data() + at;
        const Template& t = templates[static_cast<std::size_t>(widths)][b[0]];
        char* const line = file.reserve(headWidth + nameWidth + 40);
        char* p = line;
        if (list) {
            std::memset(p, ' ', headWidth);
            putHex(p, static_cast<std::uint32_t>(at), 6);
            for (std::size_t i = 0; i < t.length; ++i) {
                std::memcpy(p + 7 + 3 * i, kova::hexDigitPairs.data() + 2 * b[i], 2);
            }
            p += headWidth;
        }
        std::memset(p, ' ', nameWidth);
        p += nameWidth;
        std::memcpy(p, t.prefix, 8);
        p += t.prefixLength;
        switch (t.kind) {
            case OperandKind::none: break;
            case OperandKind::value: {
                std::uint32_t value = b[1];
                if (t.length >= 3) {
                    value |= std::uint32_t{b[2]} << 8;
                }
                if (t.length >= 4) {
                    value |= std::uint32_t{b[3]} << 16;
                } else if (t.digits == 6) {
                    value |= static_cast<std::uint32_t>(at) & 0xFF0000u;  // banked JSR/JMP
                }
                putHex(p, value, t.digits);
                p += t.digits;
                break;
            }
            case OperandKind::branch8:
            case OperandKind::branch16: {
                const std::int32_t displacement = t.kind == OperandKind::branch8
                                                      ? static_cast<std::int8_t>(b[1])
                                                      : static_cast<std::int16_t>(b[1] | (b[2] << 8));
                std::int64_t target = static_cast<std::int64_t>(at) + t.length + displacement;
                if (t.kind == OperandKind::branch8 && target < 0) {
                    target += 65536;
                }
                putHex(p, static_cast<std::uint32_t>(target), 6);
                p += 6;
                break;
            }
            case OperandKind::blockMove:
                std::memcpy(p, kova::hexDigitPairs.data() + 2 * b[1], 2);
                p[2] = ',';
                std::memcpy(p + 3, kova::hexDigitPairs.data() + 2 * b[2], 2);
                p += 5;
                break;
        }
        std::memcpy(p, t.suffix, 8);
        p += t.suffixLength;
        if (t.rep) {
            widths &= ~(((b[1] & 0x20) ? 2 : 0) | ((b[1] & 0x10) ? 1 : 0));
        } else if (t.sep) {
            widths |= ((b[1] & 0x20) ? 2 : 0) | ((b[1] & 0x10) ? 1 : 0);
        }
        const auto n = static_cast<std::size_t>(p - line);
        if (echo) {
            char* const s = screen.reserve(n + 1);
            std::memcpy(s, line, n);
            s[n] = '\n';
            screen.commit(n + 1);
        }
        p[0] = '\r';
        p[1] = '\n';
        file.commit(n + 2);
        if (list && ++pageLines > 60) {
            file.put(pageBreak);
            pageLines = 0;
        }
        at += t.length;
    }
    file.flush();
    screen.flush();
    // Written as kova writes a file: on the disk before it takes its name, the mode a create
    // gives, the directory synced after the rename.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(outFd, 0666 & ~mask);
    const bool synced = syncBehind.finish() == 0 && ::fsync(outFd) == 0;
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", outFd);
    const std::string temporary = directory + ".bare-" + std::to_string(::getpid());
    const bool placed = synced && ::linkat(AT_FDCWD, self, AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0 &&
                        ::rename(temporary.c_str(), outPath.c_str()) == 0;
    const bool closed = ::close(outFd) == 0;
    const int directoryFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directoryFd >= 0) {
        ::fsync(directoryFd);
        ::close(directoryFd);
    }
    if (!placed) {
        std::perror("rename");
    }
    return placed && closed ? 0 : 1;
}
