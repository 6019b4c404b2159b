#pragma once
// A document (or a whole program state, for the tests of commands) over a small image written
// to a private temporary directory.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "commands/program_state.hpp"
#include "document/document.hpp"
#include "document/run_context.hpp"
#include "profiles/build_profile.hpp"
#include "support/capture_console.hpp"

namespace kova {

// One screen line: address, bytes (padded to 12 columns), name field, text.
inline std::string screenLine(std::string_view address, std::string_view bytes, std::string_view name,
                              std::string_view text) {
    std::string out(address);
    out.push_back(' ');
    out.append(bytes);
    // Six address digits, a blank and twelve byte columns make 19; longer bytes would be cut here.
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
        // Process id and test name keep tests that run at the same time apart.
        directory_ = std::filesystem::temp_directory_path() /
                     ("kova-unit-" + std::to_string(::getpid()) + "-" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(directory_);
    }
    void TearDown() override { std::filesystem::remove_all(directory_); }

    // A fresh document with the content loaded as GAME.BIN, for the engine's functions.
    Document& loadDocument(const std::vector<std::uint8_t>& content, const BuildProfile& profile = kovaProfile()) {
        state_.reset();
        document_ = std::make_unique<Document>(*profile.startupMap);
        run_ = std::make_unique<RunContext>(RunContext{profile, console_});
        open(*document_, content);
        return *document_;
    }
    // A fresh program state with the content loaded as GAME.BIN, for the commands.
    ProgramState& load(const std::vector<std::uint8_t>& content, const BuildProfile& profile = kovaProfile()) {
        document_.reset();
        state_ = std::make_unique<ProgramState>(profile, console_);
        run_.reset();
        open(state_->document, content);
        return *state_;
    }
    // The document last loaded, either way.
    Document& document() { return state_ ? state_->document : *document_; }
    const RunContext& run() const { return state_ ? state_->run : *run_; }

    std::filesystem::path directory_;
    CaptureConsole console_;
    std::unique_ptr<ProgramState> state_;
    std::unique_ptr<Document> document_;
    std::unique_ptr<RunContext> run_;

private:
    void open(Document& document, const std::vector<std::uint8_t>& content) {
        const auto path = directory_ / "GAME.BIN";
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
        std::string error;
        EXPECT_TRUE(document.image.open(path.string(), error)) << error;
    }
};

}  // namespace kova
