// Calls StartAsSignedInUser or OpenAsSignedInUser from a process of its own,
// so a test can run them under another token than its own (the unelevated
// half of a split token).
//
//   zelvona_test_userlaunch [--failing-shell] RESULT_FILE PROGRAM PARAMETERS WORKING_FOLDER
//   zelvona_test_userlaunch [--failing-shell] RESULT_FILE --open DOCUMENT
//
// --failing-shell: the desktop shell's way fails (E_ACCESSDENIED) and writes
// "shell-asked" to RESULT_FILE.asked when it is asked.
// Writes to RESULT_FILE (UTF-8):
//   way=shell|directly|notstarted|withheld
//   rights=same|elevated|anotheruser|noshell
//   error=<the reported error, empty when started>
// Exits with 0 when the result was written, 2 on bad usage or when COM or the
// result file failed.
#include "UserLaunch.h"
#include "WinError.h"
#include "WinHandles.h"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::filesystem::path g_asked;

long FailingShell(const std::wstring&, const std::wstring&, const std::wstring&, int) {
    std::ofstream(g_asked, std::ios::binary) << "shell-asked\n";
    return E_ACCESSDENIED;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    std::vector<std::wstring> args(argv + 1, argv + argc);
    zelvona::DesktopShellOpen shell = zelvona::OpenThroughDesktopShell;
    if (!args.empty() && args.front() == L"--failing-shell") {
        shell = FailingShell;
        args.erase(args.begin());
    }
    const bool open = args.size() == 3 && args[1] == L"--open";
    if (!open && args.size() != 4)
        return 2;
    g_asked = std::filesystem::path(args[0] + L".asked");
    zelvona::ComInit com(COINIT_APARTMENTTHREADED);
    if (!com.Succeeded())
        return 2;
    const zelvona::UserLaunchResult result =
        open ? zelvona::OpenAsSignedInUser(args[2], shell)
             : zelvona::StartAsSignedInUser(args[1], args[2], args[3], shell);
    using Way = zelvona::UserLaunchWay;
    using Rights = zelvona::RightsBesideShell;
    const char* way = result.Way == Way::ThroughDesktopShell ? "shell"
                      : result.Way == Way::Directly          ? "directly"
                      : result.Way == Way::Withheld          ? "withheld"
                                                             : "notstarted";
    const char* rights = result.Rights == Rights::Same          ? "same"
                         : result.Rights == Rights::Elevated    ? "elevated"
                         : result.Rights == Rights::AnotherUser ? "anotheruser"
                                                                : "noshell";
    std::ofstream out(std::filesystem::path(args[0]), std::ios::binary);
    out << "way=" << way << "\nrights=" << rights << "\nerror=" << zelvona::WideToUtf8(result.Error)
        << "\n";
    out.close();
    return out ? 0 : 2;
}
