#pragma once
// The five data constant types, one row each: how DC names them, how the store keeps them,
// how LAB describes them and how the listing lays them out.
#include <array>
#include <string_view>

namespace kova {

struct DataConstantType {
    char letter;                   // DC's type argument
    std::string_view storedType;   // the record's type, trimmed
    int elementBytes;
    std::string_view description;  // LAB's "Data type:" line
    bool showsBytesAndEntries;     // LAB counts bytes and entries; the others show the count alone
    std::string_view listingPrefix;  // a listing line's text up to the first element
    int elementsPerLine;
    bool characters;               // the elements are the bytes themselves (text)
};

inline constexpr std::array<DataConstantType, 5> dataConstantTypes = {{
    {'A', "A", 2, "Data type: Address data", true, "DC  A,'", 8, false},
    {'B', "LA", 3, "Data type: Long Address data", true, "DC  LA,'", 4, false},
    {'C', "S", 1, "Data type: ASCII text", false, "DC  C,'", 40, true},
    {'H', "H", 1, "Data type: Hex data", false, "DC  H,'", 8, false},
    {'W', "LW", 4, "Data type: Long word data", true, "DC  LW,'", 4, false},
}};

// The row for a record's trimmed type, or null for labels, switches and unknown types.
constexpr const DataConstantType* dataConstantTypeOf(std::string_view trimmedType) {
    for (const DataConstantType& type : dataConstantTypes) {
        if (type.storedType == trimmedType) {
            return &type;
        }
    }
    return nullptr;
}

// The row for DC's one-letter type argument, or null.
constexpr const DataConstantType* dataConstantTypeForLetter(std::string_view text) {
    for (const DataConstantType& type : dataConstantTypes) {
        if (text.size() == 1 && type.letter == text[0]) {
            return &type;
        }
    }
    return nullptr;
}

}  // namespace kova
