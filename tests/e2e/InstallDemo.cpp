// Drives one complete install through the wizard for scripts/run-setup.sh,
// saving a screenshot of each page, of the progress display and of the final
// box; and prints where the installed shortcuts point.
//
//   install_demo drive <setup folder> <screenshot folder>
//   install_demo links
//
// The setup program runs from <setup folder> with its package and the
// database server installer beside it. Not a test: it stops at the first
// thing that does not appear and says so.
#include "InstallFixture.h"
#include "Screenshot.h"
#include "UiDriver.h"

#include <commctrl.h>
#include <objbase.h>
#include <shlobj.h>

#include <cstdio>
#include <fstream>

using namespace zelvona::e2e;
using zelvona::test::LinkTarget;

namespace {

// Saves the area and names the picture on the output, for run.sh's listing.
void Shoot(const RECT& area, const fs::path& file) {
    std::string reason;
    if (SaveScreenArea(area, file, &reason))
        std::printf("screenshot %s\n", file.filename().string().c_str());
    else
        std::fprintf(stderr, "install_demo: %s could not be saved: %s\n",
                     file.filename().string().c_str(), reason.c_str());
}

int Fail(const char* what) {
    std::fprintf(stderr, "install_demo: %s\n", what);
    return 1;
}

int Drive(const fs::path& setupFolder, const fs::path& shots) {
    SetupProcess setup({}, setupFolder, setupFolder / L"ZelvonaTelepito.exe");
    const HWND main = setup.WaitForMainWindow();
    if (!main)
        return Fail("the wizard did not appear");
    const WindowReport report = setup.Report();
    const auto checked = [](HWND box) {
        return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
    };
    // Both components, whatever the start-up probe preset.
    for (const char* name : {"chbProgramTelepitese", "chbAdatbaziskezeloTelepitese"})
        if (!checked(report[name].handle))
            ClickAsync(report[name].handle);
    if (const HWND question = setup.WaitForDialog(L"Megerősítés", 1s))
        Click(ChildWithText(question, L"&Igen"));
    Sleep(300);
    Shoot(AreaOf({main}), shots / "1-components.bmp");

    Click(report["btnTovabb"].handle);
    if (!WaitFor([&] { return IsWindowVisible(report["btnTelepit"].handle) != FALSE; }, 5s))
        return Fail("the agreement page did not appear");
    Sleep(300);
    Shoot(AreaOf({main}), shots / "2-agreement.bmp");

    ClickAsync(report["btnTelepit"].handle);
    // The database server's stand-in takes its time, as the real one does:
    // the display is caught while the run waits for it.
    const HWND bar = report["ProgressBar"].handle;
    WaitFor([&] { return IsWindowVisible(bar) && SendMessageW(bar, PBM_GETPOS, 0, 0) > 0; }, 10s);
    Sleep(500);
    Shoot(AreaOf({main}), shots / "3-progress.bmp");

    const HWND box = setup.WaitForDialog(L"Információ", 120s);
    if (!box) {
        if (const HWND other = setup.FindOtherWindow()) {
            Shoot(AreaOf({main, other}), shots / "4-result.bmp");
            std::fprintf(stderr, "install_demo: the run showed \"%s\" instead of the success box\n",
                         Utf8(WindowText(other)).c_str());
        }
        return Fail("no success box");
    }
    Shoot(AreaOf({main, box}), shots / "4-result.bmp");
    for (HWND child : ChildWindows(box))
        if (!WindowText(child).empty())
            std::printf("box: %s\n", Utf8(WindowText(child)).c_str());
    Click(ChildWithText(box, L"OK"));
    if (!setup.WaitForExit(30s))
        return Fail("the window did not close");
    std::printf("the setup program ended\n");
    return 0;
}

std::wstring Target(const fs::path& link) {
    const std::wstring target = LinkTarget(link);
    return target.empty() ? L"(cannot be loaded)" : target;
}

int Links() {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    std::vector<fs::path> links;
    for (const int csidl : {CSIDL_PROGRAMS, CSIDL_DESKTOPDIRECTORY}) {
        wchar_t folder[MAX_PATH] = {};
        SHGetFolderPathW(nullptr, csidl, nullptr, 0, folder);
        for (const fs::path& candidate : {fs::path(folder) / L"Zelvona", fs::path(folder)}) {
            std::error_code ec;
            for (const auto& entry : fs::directory_iterator(candidate, ec))
                if (entry.path().extension() == L".lnk" &&
                    entry.path().stem().wstring().rfind(L"Zelvona", 0) == 0)
                    links.push_back(entry.path());
        }
    }
    for (const fs::path& link : links)
        std::printf("%s -> %s\n", Utf8(link.wstring()).c_str(), Utf8(Target(link)).c_str());
    CoUninitialize();
    return links.empty() ? 1 : 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 4 && std::wstring(argv[1]) == L"drive")
        return Drive(argv[2], argv[3]);
    if (argc == 2 && std::wstring(argv[1]) == L"links")
        return Links();
    std::fprintf(stderr, "usage: install_demo drive <setup folder> <screenshot folder>\n"
                         "       install_demo links\n");
    return 2;
}
