#pragma once
// The data bank and the direct page that code runs with, where they are known. Each source of
// the fact keeps its own runs: what the user set with DBANK and DPAGE, what an emulator log
// recorded, what TRACE found. The strongest source that knows a value decides it.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace kova {

inline constexpr std::int32_t unknownRegister = -1;

// One register's value from an internal address on, up to the next change.
struct RegisterChange {
    std::int32_t absolute = 0;
    std::int32_t value = unknownRegister;
    friend bool operator==(const RegisterChange&, const RegisterChange&) = default;
};

class RegisterRuns {
public:
    bool empty() const { return changes_.empty(); }
    const std::vector<RegisterChange>& changes() const { return changes_; }
    // The value in force at an address; unknown before the first change.
    std::int32_t at(std::int32_t absolute) const {
        const auto after = std::upper_bound(changes_.begin(), changes_.end(), absolute,
                                            [](std::int32_t a, const RegisterChange& c) { return a < c.absolute; });
        return after == changes_.begin() ? unknownRegister : std::prev(after)->value;
    }
    // Sets the value from `absolute` on, up to the next change that was there; unknownRegister
    // hands the range back to the weaker sources.
    void set(std::int32_t absolute, std::int32_t value) {
        const auto found = std::lower_bound(changes_.begin(), changes_.end(), absolute,
                                            [](const RegisterChange& c, std::int32_t a) { return c.absolute < a; });
        if (found != changes_.end() && found->absolute == absolute) {
            found->value = value;
        } else {
            changes_.insert(found, RegisterChange{absolute, value});
        }
    }
    // For builders that go up the addresses: adds a change only where the value changes.
    void append(std::int32_t absolute, std::int32_t value) {
        if (changes_.empty() ? value != unknownRegister : changes_.back().value != value) {
            changes_.push_back(RegisterChange{absolute, value});
        }
    }
    void clear() { changes_.clear(); }
    friend bool operator==(const RegisterRuns&, const RegisterRuns&) = default;

private:
    std::vector<RegisterChange> changes_;  // by address, one per address
};

// The value at an address from the first layer, strongest first, that knows it.
inline std::int32_t strongestRegisterAt(std::initializer_list<const RegisterRuns*> layers, std::int32_t absolute) {
    for (const RegisterRuns* layer : layers) {
        if (layer != nullptr) {
            const std::int32_t value = layer->at(absolute);
            if (value != unknownRegister) {
                return value;
            }
        }
    }
    return unknownRegister;
}

struct CodeRegisters {
    std::int32_t dataBank = unknownRegister;    // 00-FF
    std::int32_t directPage = unknownRegister;  // 0000-FFFF
    friend bool operator==(const CodeRegisters&, const CodeRegisters&) = default;
};

// The runs of both registers that one source knows.
struct CodeRegisterRuns {
    RegisterRuns dataBank;
    RegisterRuns directPage;
    bool empty() const { return dataBank.empty() && directPage.empty(); }
    friend bool operator==(const CodeRegisterRuns&, const CodeRegisterRuns&) = default;
};

}  // namespace kova
