// Text rules that every layer shares: trimming, a program path made ready for
// a command line, and the wording of a system error. Portable; bytes of UTF-8
// and Windows-1250 alike, which both keep the codes 0..32 as they are.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zelvona {

// The text without the characters with a code 0..32 at either end.
std::string_view TrimControl(std::string_view text);
std::wstring_view TrimControl(std::wstring_view text);

// Prepares a program path as the first element of a command line: trims every
// leading and trailing character with a code 0..32, then encloses the rest in
// double quotes when it holds a blank and is not already enclosed in them. A
// path without blanks is only trimmed, whatever quotes it holds.
std::wstring QuoteIfNeeded(std::wstring_view text);
std::string QuoteIfNeeded(std::string_view text);

// The system's reason for a failure as the program's messages quote it: the
// system's message for the code (`systemMessage`, UTF-8, as the system gave
// it) without the blanks, line ends and full stops at its end (a box adds its
// own full stop). When the system has no message, the code itself: a failed
// HRESULT (its top bit set) as "OLE error 80040154", as the shell link's
// failure is worded, any other code as "hibakód 5".
std::string SystemErrorText(std::uint32_t code, std::string_view systemMessage);

} // namespace zelvona
