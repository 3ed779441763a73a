// Errors raised by the Windows layer. Their text is UTF-8 (as every message
// of the program) and is what the application's error box shows.
#pragma once

#include <windows.h>

#include <stdexcept>
#include <string>
#include <string_view>

namespace zelvona {

class WinError : public std::runtime_error {
public:
    WinError(const std::string& message, long code) : std::runtime_error(message), code_(code) {}
    // The Win32 error code or HRESULT that caused it.
    long Code() const noexcept { return code_; }

private:
    long code_;
};

// The system's reason for an error code or HRESULT, in UTF-8, worded as
// every message of the program words it (TextRules.h), so that it also
// says something when the system has no message for the code.
std::string SystemErrorText(DWORD code);

// UTF-16 <-> UTF-8 for Windows' wide strings, by the archive's converter
// (malformed input becomes U+FFFD).
std::string WideToUtf8(std::wstring_view text);
std::wstring Utf8ToWide(std::string_view text);

} // namespace zelvona
