/*
 * Converts text between Windows-1250 bytes, UTF-8 and UTF-16, and changes the case of Windows-1250
 * text by table lookup. Decoders turn input into code points one at a time, and encoders append
 * each code point in the target form. 0xFFFFFFFF marks malformed input between the two halves.
 * Conversions into Windows-1250 give up on it with an empty optional, while those between UTF-8
 * and UTF-16 put a replacement character in its place.
 */
#include "Cp1250.h"

#include <array>

namespace zelvona {
namespace {

#include "Cp1250Tables.inc"

// Reverse of kCp1250ToUnicode for the characters above 0x7F, built once.
struct ReverseTable {
    std::array<std::pair<char16_t, unsigned char>, 128> entries{};
    size_t count = 0;
    constexpr ReverseTable() {
        for (int b = 0x80; b < 0x100; ++b)
            entries[count++] = {kCp1250ToUnicode[b], static_cast<unsigned char>(b)};
    }
    // A linear search in ascending byte order, so if two bytes shared a character the lower byte
    // would be returned.
    std::optional<unsigned char> Find(char32_t cp) const {
        for (size_t i = 0; i < count; ++i)
            if (entries[i].first == cp)
                return entries[i].second;
        return std::nullopt;
    }
};
constexpr ReverseTable kReverse;

std::optional<unsigned char> EncodeCodePoint(char32_t cp) {
    if (cp < 0x80)
        return static_cast<unsigned char>(cp);
    // Also stops the decoders' 0xFFFFFFFF, so malformed text fails just like a character without a
    // byte. The table holds 16-bit values, so nothing larger could match.
    if (cp > 0xFFFF)
        return std::nullopt;
    return kReverse.Find(cp);
}

// Decodes one UTF-8 sequence at text[i]; advances i. Returns 0xFFFFFFFF when malformed.
char32_t NextUtf8(std::string_view text, size_t& i) {
    // The caller ensures i < text.size(). At least this byte is consumed even on failure, so the
    // callers' loops always advance.
    const auto lead = static_cast<unsigned char>(text[i++]);
    if (lead < 0x80)
        return lead;
    int extra;
    char32_t cp;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        cp = lead & 0x07;
    } else {
        return 0xFFFFFFFF;
    }
    for (int k = 0; k < extra; ++k) {
        if (i >= text.size())
            return 0xFFFFFFFF;
        const auto c = static_cast<unsigned char>(text[i]);
        // The offending byte is not consumed and is decoded next as a new lead: C5 41 yields one
        // failure, then 'A'.
        if ((c & 0xC0) != 0x80)
            return 0xFFFFFFFF;
        // C5 91 starts with cp = 5 and becomes (5 << 6) | 0x11 = 0x151.
        cp = (cp << 6) | (c & 0x3F);
        ++i;
    }
    // Smallest code point allowed for each count of extra bytes. It rejects overlong forms: C0 AF
    // decodes to 0x2F, below 0x80.
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0xFFFFFFFF;
    return cp;
}

char32_t NextUtf16(std::u16string_view text, size_t& i) {
    const char16_t u = text[i++];
    if (u < 0xD800 || u > 0xDFFF)
        return u;
    if (u <= 0xDBFF && i < text.size() && text[i] >= 0xDC00 && text[i] <= 0xDFFF) {
        const char16_t low = text[i++];
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        return 0x10000 + ((char32_t(u) - 0xD800) << 10) + (low - 0xDC00);
    }
    // An unpaired surrogate; just that one unit was consumed.
    return 0xFFFFFFFF;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void AppendUtf16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else {
        // Leaves 20 bits, ten for each surrogate: 0x1F600 becomes 0xF600, then D83D DE00.
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
}

constexpr char32_t kReplacement = 0xFFFD;

} // namespace

unsigned char Cp1250ToUpper(unsigned char c) {
    return kCp1250Upper[c];
}
unsigned char Cp1250ToLower(unsigned char c) {
    return kCp1250Lower[c];
}

std::string Cp1250UpperCase(std::string_view text) {
    std::string out(text);
    // The cast to unsigned char matters where char is signed: bytes from 0x80 up would otherwise
    // index before the table.
    for (auto& c : out)
        c = static_cast<char>(kCp1250Upper[static_cast<unsigned char>(c)]);
    return out;
}

std::string Cp1250LowerCase(std::string_view text) {
    std::string out(text);
    for (auto& c : out)
        c = static_cast<char>(kCp1250Lower[static_cast<unsigned char>(c)]);
    return out;
}

// All or nothing: one unencodable character discards the whole result. Empty input gives an empty
// string, not nullopt.
std::optional<std::string> Utf8ToCp1250(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const auto byte = EncodeCodePoint(NextUtf8(utf8, i));
        if (!byte)
            return std::nullopt;
        out += static_cast<char>(*byte);
    }
    return out;
}

std::optional<std::string> Utf16ToCp1250(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size();) {
        const auto byte = EncodeCodePoint(NextUtf16(utf16, i));
        if (!byte)
            return std::nullopt;
        out += static_cast<char>(*byte);
    }
    return out;
}

std::string Cp1250ToUtf8(std::string_view cp1250) {
    std::string out;
    // Only a starting size; characters that take several UTF-8 bytes make the string grow.
    out.reserve(cp1250.size());
    for (const char c : cp1250)
        AppendUtf8(out, kCp1250ToUnicode[static_cast<unsigned char>(c)]);
    return out;
}

std::u16string Cp1250ToUtf16(std::string_view cp1250) {
    std::u16string out;
    out.reserve(cp1250.size());
    for (const char c : cp1250)
        out += kCp1250ToUnicode[static_cast<unsigned char>(c)];
    return out;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const char32_t cp = NextUtf8(utf8, i);
        // Decoding goes on after a malformed sequence, so this conversion never reports failure
        // and can lose information.
        AppendUtf16(out, cp == 0xFFFFFFFF ? kReplacement : cp);
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size();) {
        const char32_t cp = NextUtf16(utf16, i);
        AppendUtf8(out, cp == 0xFFFFFFFF ? kReplacement : cp);
    }
    return out;
}

} // namespace zelvona
