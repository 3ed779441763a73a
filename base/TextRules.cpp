/*
 * Trims text, quotes program paths and words system errors, with one template behind each narrow
 * and wide pair so that both follow the same rules.
 */
#include "TextRules.h"

#include <cstdio>
#include <type_traits>

namespace zelvona {

namespace {

template <typename Char> std::basic_string_view<Char> Trim(std::basic_string_view<Char> text) {
    // Where char is signed, byte 0xE1 would compare as -31 and be trimmed like a blank; the
    // unsigned cast keeps accented letters at the ends.
    auto isControlOrBlank = [](Char c) { return static_cast<std::make_unsigned_t<Char>>(c) <= 32; };
    size_t begin = 0, end = text.size();
    while (begin < end && isControlOrBlank(text[begin]))
        ++begin;
    while (end > begin && isControlOrBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

template <typename Char> std::basic_string<Char> Quote(std::basic_string_view<Char> text) {
    std::basic_string<Char> trimmed(Trim(text));
    // Only a blank inside calls for quotes: a tab there does not, and empty text comes back empty.
    if (trimmed.find(Char(' ')) == std::basic_string<Char>::npos)
        return trimmed;
    if (trimmed.size() >= 2 && trimmed.front() == Char('"') && trimmed.back() == Char('"'))
        return trimmed;
    return Char('"') + trimmed + Char('"');
}

} // namespace

std::string_view TrimControl(std::string_view text) {
    return Trim(text);
}
std::wstring_view TrimControl(std::wstring_view text) {
    return Trim(text);
}

std::wstring QuoteIfNeeded(std::wstring_view text) {
    return Quote(text);
}
std::string QuoteIfNeeded(std::string_view text) {
    return Quote(text);
}

std::string SystemErrorText(std::uint32_t code, std::string_view systemMessage) {
    size_t end = systemMessage.size();
    // Blanks and full stops go in any mix, so "Denied. \r\n" becomes "Denied"; a message of
    // nothing else counts as none.
    while (end > 0 && (static_cast<unsigned char>(systemMessage[end - 1]) <= 32 ||
                       systemMessage[end - 1] == '.'))
        --end;
    if (end > 0)
        return std::string(systemMessage.substr(0, end));
    if (code & 0x80000000u) {
        // The text takes 19 bytes with its terminator: 10 of wording, 8 digits.
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "OLE error %.8X", static_cast<unsigned>(code));
        return buffer;
    }
    return "hibakód " + std::to_string(code);
}

} // namespace zelvona
