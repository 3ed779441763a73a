// Windows-1250 text rules shared by every build.
//
// Package names and the program's case rules are Windows-1250 bytes. These
// routines are table-driven and portable, so the native tool, the 32-bit
// program and its 64-bit twin agree on every byte whatever the host's locale.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zelvona {

// Upper/lower case by the letters of the code page, accented ones included
// ("á" <-> "Á", "ő" <-> "Ő", "š" <-> "Š"); other bytes are kept.
unsigned char Cp1250ToUpper(unsigned char c);
unsigned char Cp1250ToLower(unsigned char c);
std::string Cp1250UpperCase(std::string_view text);
std::string Cp1250LowerCase(std::string_view text);

// Conversions at the edges. std::nullopt: the input holds a character that
// Windows-1250 cannot hold (or, for UTF-8/UTF-16 input, is malformed).
std::optional<std::string> Utf8ToCp1250(std::string_view utf8);
std::optional<std::string> Utf16ToCp1250(std::u16string_view utf16);
std::string Cp1250ToUtf8(std::string_view cp1250);
std::u16string Cp1250ToUtf16(std::string_view cp1250);

// Plain UTF-8 <-> UTF-16 for messages and paths; malformed input becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

} // namespace zelvona
