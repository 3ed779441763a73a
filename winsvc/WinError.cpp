#include "WinError.h"

#include "Cp1250.h"
#include "TextRules.h"
#include "WinHandles.h"

namespace zelvona {

// Windows' wide characters are UTF-16 code units: the one portable converter
// serves both.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

std::string WideToUtf8(std::wstring_view text) {
    return Utf16ToUtf8(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}

std::wstring Utf8ToWide(std::string_view text) {
    const std::u16string utf16 = Utf8ToUtf16(text);
    return std::wstring(reinterpret_cast<const wchar_t*>(utf16.data()), utf16.size());
}

std::string SystemErrorText(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    const UniqueLocalMemory owner(buffer);
    const std::string message =
        length > 0 && buffer ? WideToUtf8(std::wstring_view(buffer, length)) : std::string();
    return SystemErrorText(static_cast<std::uint32_t>(code), message);
}

} // namespace zelvona
