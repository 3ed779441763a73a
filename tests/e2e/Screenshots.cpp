// Takes the README's screenshots: both pages of the wizard and the database
// server question, each as a BMP of the window's screen area.
//
//   wizard_screenshots <output folder>
//
// Run by tests/e2e/screenshots.sh under Wine with an X server.
#include "UiDriver.h"

#include <shlobj.h>

#include <cstdio>
#include <fstream>

using namespace zelvona::e2e;

namespace {

bool SaveScreenArea(const RECT& area, const fs::path& file) {
    const int width = area.right - area.left, height = area.bottom - area.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height; // bottom-up, as a BMP file stores it
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
    GdiFlush();
    const DWORD stride = (width * 3 + 3) & ~3u;
    BITMAPFILEHEADER header{};
    header.bfType = 0x4D42;
    header.bfOffBits = sizeof header + sizeof info.bmiHeader;
    header.bfSize = header.bfOffBits + stride * height;
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&header), sizeof header);
    out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
    out.write(static_cast<const char*>(bits), static_cast<std::streamsize>(stride) * height);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return out.good();
}

RECT Around(HWND window, int margin) {
    RECT rc{};
    GetWindowRect(window, &rc);
    InflateRect(&rc, margin, margin);
    return rc;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: wizard_screenshots <output folder>\n");
        return 2;
    }
    const fs::path out = argv[1];
    TempFolder work(L"zelvona-screens");
    bool ok = true;
    {
        SetupProcess setup({}, work.path());
        HWND main = setup.WaitForMainWindow();
        if (!main)
            return 1;
        const WindowReport report = setup.Report();
        Sleep(500);
        ok &= SaveScreenArea(Around(main, 0), out / "wizard-page1.bmp");
        Click(report["btnTovabb"].handle);
        Sleep(500);
        ok &= SaveScreenArea(Around(main, 0), out / "wizard-page2.bmp");
    }
    {
        // With a server present the database box starts unchecked; checking it asks.
        wchar_t folder[MAX_PATH] = {};
        SHGetFolderPathW(nullptr, sizeof(void*) == 8 ? CSIDL_PROGRAM_FILESX86 : CSIDL_PROGRAM_FILES, nullptr, 0,
                         folder);
        const fs::path firebird = fs::path(folder) / L"Firebird";
        fs::create_directories(firebird / L"Firebird_2_1" / L"bin");
        std::ofstream(firebird / L"Firebird_2_1" / L"bin" / L"fbserver.exe") << "MZ";
        SetupProcess setup({}, work.path());
        HWND main = setup.WaitForMainWindow();
        if (main) {
            const WindowReport report = setup.Report();
            ClickAsync(report["chbAdatbaziskezeloTelepitese"].handle);
            HWND dialog = setup.WaitForDialog(L"Megerősítés");
            Sleep(500);
            ok &= dialog && SaveScreenArea(Around(main, 0), out / "confirmation.bmp");
        } else {
            ok = false;
        }
        std::error_code ec;
        fs::remove_all(firebird, ec);
    }
    return ok ? 0 : 1;
}
