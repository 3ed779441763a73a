#include "Screenshot.h"

#include "WinHandles.h"

#include <fstream>
#include <string>

namespace zelvona::e2e {

namespace {

struct MemoryDcTraits {
    using Value = HDC;
    static HDC Empty() noexcept { return nullptr; }
    static bool IsValid(HDC dc) noexcept { return dc != nullptr; }
    static void Free(HDC dc) noexcept { ::DeleteDC(dc); }
};

struct ScreenDcTraits {
    using Value = HDC;
    static HDC Empty() noexcept { return nullptr; }
    static bool IsValid(HDC dc) noexcept { return dc != nullptr; }
    static void Free(HDC dc) noexcept { ::ReleaseDC(nullptr, dc); }
};

struct BitmapTraits {
    using Value = HBITMAP;
    static HBITMAP Empty() noexcept { return nullptr; }
    static bool IsValid(HBITMAP bitmap) noexcept { return bitmap != nullptr; }
    static void Free(HBITMAP bitmap) noexcept { ::DeleteObject(bitmap); }
};

} // namespace

bool SaveScreenArea(const RECT& area, const std::filesystem::path& file, std::string* reason) {
    const auto fail = [reason](const std::string& why) {
        if (reason)
            *reason = why;
        return false;
    };
    const auto failWithError = [&fail](const char* call) {
        return fail(std::string(call) + " failed, error " + std::to_string(::GetLastError()));
    };
    const int width = area.right - area.left, height = area.bottom - area.top;
    if (width <= 0 || height <= 0)
        return fail("the window has no area on the screen (" + std::to_string(width) + "x" +
                    std::to_string(height) + ")");
    const UniqueResource<ScreenDcTraits> screen(::GetDC(nullptr));
    if (!screen)
        return failWithError("GetDC");
    const UniqueResource<MemoryDcTraits> memory(::CreateCompatibleDC(screen.Get()));
    if (!memory)
        return failWithError("CreateCompatibleDC");
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height; // bottom-up, as a BMP file stores it
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    const UniqueResource<BitmapTraits> bitmap(
        ::CreateDIBSection(screen.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap)
        return failWithError("CreateDIBSection");
    // The bitmap must be out of the memory DC again before it is deleted.
    const HGDIOBJ old = ::SelectObject(memory.Get(), bitmap.Get());
    const bool copied =
        ::BitBlt(memory.Get(), 0, 0, width, height, screen.Get(), area.left, area.top, SRCCOPY);
    ::GdiFlush();
    ::SelectObject(memory.Get(), old);
    if (!copied)
        return failWithError("BitBlt");

    const DWORD stride = (width * 3 + 3) & ~3u;
    BITMAPFILEHEADER header{};
    header.bfType = 0x4D42; // "BM"
    header.bfOffBits = sizeof header + sizeof info.bmiHeader;
    header.bfSize = header.bfOffBits + stride * height;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&header), sizeof header);
    out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
    out.write(static_cast<const char*>(bits), static_cast<std::streamsize>(stride) * height);
    out.close();
    if (!out)
        return fail("the file could not be written");
    return true;
}

RECT AreaOf(std::initializer_list<HWND> windows, int margin) {
    RECT area{};
    for (HWND window : windows) {
        RECT rc{};
        ::GetWindowRect(window, &rc);
        ::UnionRect(&area, &area, &rc);
    }
    ::InflateRect(&area, margin, margin);
    return area;
}

} // namespace zelvona::e2e
