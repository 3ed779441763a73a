// The log of an unattended run: UTF-8 text that begins with the byte-order
// mark (docs/unattended.md says why), one line per event, each line
// "YYYY-MM-DD hh:mm:ss.mmm  text" in local time, written and flushed as the
// run goes, so a run that is cut short still leaves every line up to there.
//
// A log that cannot be opened or written is no reason to fail the install:
// the first failure is handed to the reporter once, and the log falls silent.
// The log is often asked for in a folder others can write to: a link planted
// at its name is removed, never written through.
#pragma once

#include "FileAccess.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace zelvona::unattended {

// The first bytes of every log: U+FEFF in UTF-8.
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

class InstallLog {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    using Reporter = std::function<void(const std::string& message)>;

    // A log that writes nowhere (no /LOG).
    InstallLog() = default;
    // Creates (or empties) the file and writes the byte-order mark; others
    // may read it meanwhile. A failure goes to `reporter` once.
    InstallLog(const std::filesystem::path& file, Reporter reporter, Clock clock = nullptr);
    InstallLog(const InstallLog&) = delete;
    InstallLog& operator=(const InstallLog&) = delete;

    // One event. Line breaks inside the text (a message box's paragraphs)
    // become " | ", so an event is always one line.
    void Write(std::string_view text);

    // Open and not failed since.
    bool Writing() const { return writing_; }

private:
    void Fail(const std::string& reason);

    std::filesystem::path file_;
    BinaryFile out_;
    Reporter reporter_;
    Clock clock_;
    bool writing_ = false;
};

// "2026-12-15 20:45:12.345" in local time.
std::string FormatTimestamp(std::chrono::system_clock::time_point when);

// Every run of CR and LF characters replaced by " | ".
std::string OneLine(std::string_view text);

} // namespace zelvona::unattended
