// Takes the README's screenshots: both pages of the wizard and the database
// server question, each as a BMP of the window's screen area.
//
//   wizard_screenshots <output folder>
//
// Run by tests/e2e/screenshots.sh under Wine with an X server.
#include "Screenshot.h"
#include "UiDriver.h"

#include <shlobj.h>

#include <cstdio>
#include <fstream>

using namespace zelvona::e2e;

namespace {

// Saves the area, or says on standard error which picture failed and why.
bool Shoot(const RECT& area, const fs::path& file) {
    std::string reason;
    if (SaveScreenArea(area, file, &reason))
        return true;
    std::fprintf(stderr, "wizard_screenshots: %s could not be saved: %s\n",
                 file.filename().string().c_str(), reason.c_str());
    return false;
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
        if (!main) {
            std::fprintf(stderr, "wizard_screenshots: the wizard did not appear\n");
            return 1;
        }
        const WindowReport report = setup.Report();
        Sleep(500);
        ok &= Shoot(AreaOf({main}), out / "wizard-page1.bmp");
        Click(report["btnTovabb"].handle);
        Sleep(500);
        ok &= Shoot(AreaOf({main}), out / "wizard-page2.bmp");
    }
    {
        // With a server present the database box starts unchecked; checking it asks.
        wchar_t folder[MAX_PATH] = {};
        SHGetFolderPathW(nullptr, sizeof(void*) == 8 ? CSIDL_PROGRAM_FILESX86 : CSIDL_PROGRAM_FILES,
                         nullptr, 0, folder);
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
            if (!dialog)
                std::fprintf(stderr,
                             "wizard_screenshots: the database server question did not appear\n");
            ok &= dialog && Shoot(AreaOf({main}), out / "confirmation.bmp");
        } else {
            std::fprintf(stderr, "wizard_screenshots: the wizard did not appear a second time\n");
            ok = false;
        }
        std::error_code ec;
        fs::remove_all(firebird, ec);
    }
    return ok ? 0 : 1;
}
