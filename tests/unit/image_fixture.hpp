#pragma once
// A program state over a small image written to a private temporary directory.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/capture_console.hpp"
#include "profiles/build_profile.hpp"
#include "commands/program_state.hpp"

namespace kova {

// One screen line: address, bytes (padded to 12 columns), name field, text.
inline std::string screenLine(std::string_view address, std::string_view bytes, std::string_view name,
                              std::string_view text) {
    std::string out(address);
    out.push_back(' ');
    out.append(bytes);
    out.resize(19, ' ');
    out.append(name);
    out.resize(30, ' ');
    out.append(text);
    out.push_back('\n');
    return out;
}

class ImageFixture : public ::testing::Test {
protected:
    void SetUp() override {
        directory_ = std::filesystem::temp_directory_path() /
                     ("kova-unit-" + std::to_string(::getpid()) + "-" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(directory_);
    }
    void TearDown() override { std::filesystem::remove_all(directory_); }

    // A fresh state with the content loaded as GAME.BIN.
    ProgramState& load(const std::vector<std::uint8_t>& content, const BuildProfile& profile = kovaProfile()) {
        const auto path = directory_ / "GAME.BIN";
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
        state_ = std::make_unique<ProgramState>(profile, console_);
        std::string error;
        EXPECT_TRUE(state_->image.open(path.string(), error)) << error;
        return *state_;
    }

    std::filesystem::path directory_;
    CaptureConsole console_;
    std::unique_ptr<ProgramState> state_;
};

}  // namespace kova
