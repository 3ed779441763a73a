#include "ShellFolders.h"

#include "ServiceRules.h"
#include "WinError.h"
#include "WinHandles.h"
#include "WinTwin.h"

#include <shlobj.h>
#include <shobjidl.h>

#include <filesystem>
#include <system_error>

namespace zelvona {

namespace {

// A folder through its item identifier list, as the shortcut step asks for it;
// empty when the shell cannot give it.
std::wstring FolderFromLocation(int csidl) {
    UniquePidl pidl;
    if (FAILED(::SHGetSpecialFolderLocation(nullptr, csidl, pidl.Put())) || !pidl)
        return {};
    wchar_t path[MAX_PATH + 1] = {};
    if (!::SHGetPathFromIDListW(pidl.Get(), path))
        return {};
    return path;
}

[[noreturn]] void ThrowOleError(HRESULT hr) {
    throw WinError(SystemErrorText(static_cast<DWORD>(hr)), hr);
}

// Interface lookups on the link object fail as a failed interface cast does.
template <typename T> ComPtr<T> RequireInterface(const ComPtr<IUnknown>& object) {
    ComPtr<T> result;
    if (FAILED(object.QueryInterface(result)) || !result)
        throw WinError("Interface not supported", E_NOINTERFACE);
    return result;
}

} // namespace

std::wstring GetSpecialFolderPath(int csidl, HWND owner) {
    wchar_t path[MAX_PATH + 1] = {};
    if (!::SHGetSpecialFolderPathW(owner, path, TwinFolderCsidl(csidl), FALSE))
        return {};
    return WithoutTrailingBackslash(path);
}

std::wstring GetInstallerDir() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2); // truncated: try a larger buffer
    }
    return FolderOfModulePath(path);
}

std::vector<LinkFileResult> CreateShortcut(std::wstring_view folder,
                                           std::wstring_view programBaseName,
                                           std::wstring_view linkName, bool onDesktop) {
    ComPtr<IUnknown> object;
    const HRESULT hr =
        ::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                           IID_IUnknown, object.PutVoid());
    if (FAILED(hr))
        ThrowOleError(hr);
    const ComPtr<IShellLinkW> link = RequireInterface<IShellLinkW>(object);
    const ComPtr<IPersistFile> file = RequireInterface<IPersistFile>(object);

    const std::wstring desktopFolder =
        onDesktop ? FolderFromLocation(CSIDL_DESKTOPDIRECTORY) : std::wstring();
    // A missing Programs folder is made, like the Zelvona folder in it.
    const std::wstring programsFolder = FolderFromLocation(CSIDL_PROGRAMS | CSIDL_FLAG_CREATE);
    const ShortcutPlan plan =
        PlanShortcut(folder, programBaseName, linkName, onDesktop, desktopFolder, programsFolder);

    // Setter failures are not examined: a link missing a field is still written.
    link->SetArguments(plan.arguments.c_str());
    link->SetPath(plan.target.c_str());
    link->SetWorkingDirectory(plan.workingFolder.c_str());
    link->SetDescription(plan.description.c_str());

    if (!plan.startMenuFolder.empty()) {
        std::error_code ignored; // a folder that cannot be made shows as a failed save
        std::filesystem::create_directories(std::filesystem::path(plan.startMenuFolder), ignored);
    }
    // The plan lists the desktop copy first, when it has a folder.
    std::vector<LinkFileResult> results;
    if (onDesktop && desktopFolder.empty())
        results.push_back({true, {}, HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)});
    for (const std::wstring& linkFile : plan.linkFiles)
        results.push_back({onDesktop && !desktopFolder.empty() && results.empty(), linkFile,
                           file->Save(linkFile.c_str(), FALSE)});
    if (programsFolder.empty())
        results.push_back({false, {}, HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)});
    return results;
}

std::vector<std::wstring> ShortcutFiles(std::wstring_view programBaseName,
                                        std::wstring_view linkName, bool onDesktop) {
    const std::wstring desktopFolder =
        onDesktop ? FolderFromLocation(CSIDL_DESKTOPDIRECTORY) : std::wstring();
    return PlanShortcut(L"", programBaseName, linkName, onDesktop, desktopFolder,
                        FolderFromLocation(CSIDL_PROGRAMS))
        .linkFiles;
}

} // namespace zelvona
