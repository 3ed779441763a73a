#include "MachineProbes_win.h"

#include "ShellFolders.h"
#include "WinError.h" // WideToUtf8

#include <shlobj.h>

#include <string>

namespace zelvona {

OSVERSIONINFOA SystemVersionRecord() {
    OSVERSIONINFOA version{};
    static_assert(sizeof version == 148);
    version.dwOSVersionInfoSize = sizeof version;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    GetVersionExA(&version);
#pragma GCC diagnostic pop
    return version;
}

bool IsFirebirdInstalled(HWND owner) {
    const std::wstring programFiles = GetSpecialFolderPath(CSIDL_PROGRAM_FILES, owner);
    // An empty answer must not turn into a path on the current drive.
    if (programFiles.empty())
        return false;
    const std::wstring path = programFiles + L"\\Firebird\\Firebird_2_1\\bin\\fbserver.exe";
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

install::SystemFacts ReadSystemFacts(unsigned osMajorVersion) {
    install::SystemFacts facts;
    facts.OsMajorVersion = osMajorVersion;
    facts.InstallerDir = WideToUtf8(GetInstallerDir());
    facts.ProgramFiles = WideToUtf8(GetSpecialFolderPath(CSIDL_PROGRAM_FILES));
    facts.CommonAppData = WideToUtf8(GetSpecialFolderPath(CSIDL_COMMON_APPDATA));
    return facts;
}

} // namespace zelvona
