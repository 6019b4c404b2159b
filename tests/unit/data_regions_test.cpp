// The classifier's fast paths held to the slow reference (every try at every byte, every
// address through the map's hooks) on seeded random images: data with fills, texts, tables
// of routine addresses and far addresses strewn in, traced from random entry points, under
// each map and processor, with labels and marks. The flag scan and the image address fast
// path are held to their plain forms with edge addresses.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "analysis/data_regions.hpp"
#include "analysis/trace_analysis.hpp"
#include "formats/memory_maps.hpp"
#include "image_fixture.hpp"
#include "reference_classifier.hpp"
#include "support/edge_addresses.hpp"
#include "symbol_fixture.hpp"

namespace kova {
namespace {

struct ImageCase {
    const char* name;
    const BuildProfile& profile;
    const char* map;  // telvo's MAP word; null: the profile's own
    CpuType cpu;
    std::int32_t origin;  // kova's ORG
    std::size_t size;
};

// Random bytes with what the tries look for laid in: runs of one value, printable runs with
// and without their end byte, and tables of words and far addresses that point at a few
// places the trace starts from (so that they are traced targets) or at labels.
std::vector<std::uint8_t> strewnImage(std::mt19937& random, std::size_t size, const std::vector<std::int32_t>& places) {
    std::vector<std::uint8_t> image(size);
    for (std::uint8_t& b : image) {
        b = static_cast<std::uint8_t>(random());
    }
    for (std::size_t piece = 0; piece < size / 64; ++piece) {
        const std::size_t at = random() % size;
        const int kind = static_cast<int>(random() % 5);
        const std::size_t length = 1 + random() % 24;
        for (std::size_t i = 0; i < length && at + i < size; ++i) {
            const std::int32_t place = places.empty() ? 0 : places[random() % places.size()];
            switch (kind) {
                case 0: image[at + i] = image[at]; break;                                     // a fill
                case 1: image[at + i] = static_cast<std::uint8_t>(0x20 + random() % 0x5F); break;  // text
                case 2: image[at + i] = i + 1 == length ? (random() % 2 == 0 ? 0x00 : 0xFF) : 'A'; break;
                case 3: image[at + i] = static_cast<std::uint8_t>(place >> (8 * (i % 2))); break;  // words
                default: image[at + i] = static_cast<std::uint8_t>(place >> (8 * (i % 3))); break;  // far
            }
        }
    }
    return image;
}

class ClassifierReference : public ImageFixture {
protected:
    // Both classifiers on one document, field by field.
    void expectSameAnalysis(const std::string& label) {
        const AnalysisState fast = classifyImage(document(), run(), document().currentTrace());
        const AnalysisState slow = reference::classifyImage(document(), run(), document().currentTrace());
        ASSERT_EQ(fast.classes.size(), slow.classes.size()) << label;
        const auto differs = std::mismatch(fast.classes.begin(), fast.classes.end(), slow.classes.begin());
        ASSERT_TRUE(differs.first == fast.classes.end())
            << label << ": first difference at offset " << (differs.first - fast.classes.begin());
        ASSERT_EQ(fast.generated.size(), slow.generated.size()) << label;
        for (std::size_t i = 0; i < fast.generated.size(); ++i) {
            EXPECT_EQ(fast.generated[i].address, slow.generated[i].address) << label;
            EXPECT_EQ(fast.generated[i].trimmedName(), slow.generated[i].trimmedName()) << label;
        }
        EXPECT_EQ(fast.logConflicts, slow.logConflicts) << label;
    }
};

TEST_F(ClassifierReference, RandomImagesUnderEveryMapAgreeWithTheSlowReference) {
    const ImageCase cases[] = {
        {"kova_65816", kovaProfile(), nullptr, CpuType::wdc65816, 0, 0x30000},
        {"kova_origin_near_bank_end", kovaProfile(), nullptr, CpuType::wdc65816, 0xFFE3, 0x20011},
        {"kova_origin_near_24_bit_end", kovaProfile(), nullptr, CpuType::wdc65816, 0xFF0000, 0xFFFF},
        {"kova_6502", kovaProfile(), nullptr, CpuType::mos6502, 0x8000, 0x8000},
        {"kova_tiny", kovaProfile(), nullptr, CpuType::wdc65816, 0, 61},
        {"telvo_lorom", telvoProfile(), "LOROM", CpuType::wdc65816, 0, 0x28003},
        {"telvo_lorom80", telvoProfile(), "LOROM80", CpuType::wdc65816, 0, 0x20000},
        {"telvo_hirom", telvoProfile(), "HIROM", CpuType::wdc65816, 0, 0x30000},
        {"telvo_exhirom", telvoProfile(), "EXHIROM", CpuType::wdc65816, 0, 0x410000},
    };
    for (const ImageCase& c : cases) {
        // The image past 4 MiB (ExHiROM's second region) once; the others thrice.
        const unsigned seeds = c.size > 0x100000 ? 1 : 3;
        for (unsigned seed = 1; seed <= seeds; ++seed) {
            std::mt19937 random(seed * 7919 + static_cast<unsigned>(c.size));
            const MemoryMap& map = c.map != nullptr ? *findSnesMemoryMap(c.map) : *c.profile.startupMap;
            // Entry points, and the shown addresses the tables point at: theirs and the labels'.
            std::vector<std::int32_t> places;
            std::vector<TraceEntryPoint> entries;
            for (int e = 0; e < 24; ++e) {
                const auto absolute =
                    static_cast<std::int32_t>(c.origin + static_cast<std::int64_t>(random() % c.size));
                const WidthState widths = WidthState::fromBits(static_cast<int>(random() % 4));
                entries.push_back({absolute, widths, random() % 2 == 0, {}});
                places.push_back(map.absoluteToSfx(absolute));
            }
            std::vector<std::int32_t> labels;
            for (int l = 0; l < 8; ++l) {
                labels.push_back(map.absoluteToSfx(
                    static_cast<std::int32_t>(c.origin + static_cast<std::int64_t>(random() % c.size))));
                places.push_back(labels.back());
            }
            Document& traced = loadDocument(strewnImage(random, c.size, places), c.profile);
            traced.memoryMap = &map;
            traced.cpu = c.cpu;
            traced.symbols.setOrigin(c.origin);
            for (std::size_t l = 0; l < labels.size(); ++l) {
                std::string name = "N";
                name.append(std::to_string(l));
                addSymbol(traced.symbols, labels[l], name);
            }
            std::string label = c.name;
            label.append(" seed ").append(std::to_string(seed));
            // Marks alone first, then the trace with them.
            const std::int32_t marked =
                traced.toShown(static_cast<std::int32_t>(c.origin + static_cast<std::int64_t>(c.size / 2)));
            traced.marks.mark(marked, marked + 40, MarkKind::text);
            expectSameAnalysis(label + ", marks");
            FlowResult flow = traceFromEntryPoints(traced, run(), entries);
            traced.trace = TraceMap{traced.traceKey(), std::move(flow.flags), std::move(flow.registers)};
            expectSameAnalysis(label + " traced");
            traced.marks.clear();
            expectSameAnalysis(label + " traced, no marks");
        }
    }
}

// The first nonzero byte against a plain scan, from every start, on maps whose few nonzero
// bytes sit at the ends, around the 32-byte steps and anywhere.
TEST(FlagScan, NextNonZeroFindsEveryNonzeroByteInOrder) {
    std::mt19937 random(32);
    for (const std::size_t size : {0UL, 1UL, 31UL, 32UL, 33UL, 64UL, 95UL, 1000UL, 4099UL}) {
        for (int trial = 0; trial < 20; ++trial) {
            std::vector<std::uint8_t> bytes(size);
            const std::size_t placed = size == 0 ? 0 : 1 + random() % 6;
            for (std::size_t i = 0; i < placed; ++i) {
                const std::size_t edges[] = {0, size - 1, 31, 32, 63, size / 2};
                const std::size_t at = random() % 2 == 0 ? edges[random() % std::size(edges)] : random() % size;
                if (at < size) {
                    bytes[at] = static_cast<std::uint8_t>(1 + random() % 255);
                }
            }
            for (std::size_t from = 0; from <= size; ++from) {
                std::size_t plain = from;
                while (plain < size && bytes[plain] == 0) {
                    ++plain;
                }
                ASSERT_EQ(nextNonZero(bytes, from), plain) << size << " from " << from;
            }
        }
    }
}

// kova's map answers without the hooks; every map, fast or not, as the hooks say, for edge
// addresses (0, FFFF, bank ends, 24-bit ends, the image's first and last bytes and either
// side of them) and uniform ones.
TEST(ImageAddress, FastPathAgreesWithTheMapsHooks) {
    std::mt19937 random(24);
    Document identity(identityMap);
    Document lorom(loromMap);
    Document hirom(*findSnesMemoryMap("HIROM"));
    Document exhirom(*findSnesMemoryMap("EXHIROM"));
    for (Document* doc : {&identity, &lorom, &hirom, &exhirom}) {
        for (const std::int32_t origin : {0, 0x8000, 0xFFFF, 0x123456, 0xFFFFFF}) {
            doc->symbols.setOrigin(origin);
            for (const std::int64_t size : {std::int64_t{1}, std::int64_t{0x10000}, std::int64_t{0x400001}}) {
                std::vector<std::int32_t> shown = {origin - 1, origin, static_cast<std::int32_t>(origin + size - 1),
                                                   static_cast<std::int32_t>(origin + size), -1, 0x1000000};
                for (int i = 0; i < 4000; ++i) {
                    shown.push_back(test_support::edgeWeightedAddress(random));
                }
                for (const std::int32_t address : shown) {
                    ASSERT_EQ(imageAddressOf(*doc, address, size), mappedImageAddressOf(*doc, address, size))
                        << doc->memoryMap->name << " origin " << origin << " size " << size << " address " << address;
                }
            }
        }
    }
}

}  // namespace
}  // namespace kova
