#include "InstallLog.h"

#include "UnattendedText.h"

#include <cstdio>
#include <ctime>

namespace zelvona::unattended {

InstallLog::InstallLog(const std::filesystem::path& file, Reporter reporter, Clock clock)
    : file_(file), reporter_(std::move(reporter)), clock_(std::move(clock)) {
    if (!clock_)
        clock_ = [] { return std::chrono::system_clock::now(); };
    try {
        out_ = BinaryFile::Open(file_, BinaryFile::Mode::Rewrite);
    } catch (const FileError& e) {
        Fail(e.Reason());
        return;
    }
    writing_ = true;
    // The file is made anew by every run, so the mark is its first three
    // bytes, once. Without it the Notepad of Windows before 10 (1903) guesses
    // the encoding and may take the accents for the ANSI code page, and so
    // does Windows PowerShell's Get-Content; with it every version reads UTF-8.
    if (out_.Write(kUtf8ByteOrderMark.data(), kUtf8ByteOrderMark.size()) !=
        kUtf8ByteOrderMark.size())
        Fail({});
}

void InstallLog::Write(std::string_view text) {
    if (!writing_)
        return;
    // Line ends are CR LF: the log is read with Windows tools. The file is
    // unbuffered, so each line is in it once written.
    const std::string line = FormatTimestamp(clock_()) + "  " + OneLine(text) + "\r\n";
    if (out_.Write(line.data(), line.size()) != line.size())
        Fail({});
}

void InstallLog::Fail(const std::string& reason) {
    writing_ = false;
    if (!reporter_)
        return;
    std::string message = std::string(kLogNotWritableText) + PathToUtf8(file_);
    if (!reason.empty())
        message += " (" + reason + ")";
    // Said once: after this the log stays silent.
    Reporter reporter = std::move(reporter_);
    reporter_ = nullptr;
    reporter(message);
}

std::string FormatTimestamp(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()) % 1000;
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>((millis.count() + 1000) % 1000));
    return text;
}

std::string OneLine(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool inBreak = false;
    for (char c : text) {
        if (c == '\r' || c == '\n') {
            if (!inBreak)
                out += " | ";
            inBreak = true;
            continue;
        }
        inBreak = false;
        out += c;
    }
    return out;
}

} // namespace zelvona::unattended
