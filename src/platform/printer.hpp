#pragma once
// The line printer: a device or file path (LPT1), written one line at a time. A path that
// cannot take a line now (absent, a FIFO without reader, a busy device) is "not ready",
// which the dumps retry; anything else is a failure. The path is never created.
#include <csignal>
#include <string>
#include <string_view>

namespace kova {

enum class PrintResult { sent, notReady, failed };

class Printer {
public:
    explicit Printer(std::string path);
    ~Printer();
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;

    // Sends the line followed by "\r\n". After notReady, call again with the same line:
    // bytes the printer already took are not sent twice.
    PrintResult sendLine(std::string_view line);

private:
    bool openDevice(PrintResult& result);
    void closeDevice();

    std::string path_;
    int fd_ = -1;
    std::string pending_;       // the line being sent, with its line end
    std::size_t pendingSent_ = 0;
    bool linePending_ = false;
    struct sigaction savedPipeAction_ {};
    bool pipeActionSaved_ = false;
};

}  // namespace kova
