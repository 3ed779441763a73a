#include "UserLaunch.h"

#include "ServiceRules.h"
#include "WinError.h"
#include "WinHandles.h"

#include <windows.h>

#include <exdisp.h>
#include <servprov.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shlobj.h>

#include <string_view>
#include <vector>

namespace zelvona {

namespace {

std::wstring Failure(const std::wstring& path, DWORD code) {
    return path + L": " + Utf8ToWide(SystemErrorText(code));
}

// "C:\..." or "\\server\share\...". A relative name, "\..." or "C:..." would
// be resolved against the setup's current folder (or, through the shell,
// against the shell's), where someone else may have put a program.
bool IsFullPath(std::wstring_view path) {
    const auto separator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
    if (path.size() >= 3 &&
        ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) &&
        path[1] == L':' && separator(path[2]))
        return true;
    return path.size() >= 3 && separator(path[0]) && separator(path[1]) && !separator(path[2]);
}

// The shell reports nothing back, so what it would fail on is found out here.
std::wstring CheckBeforeStart(const std::wstring& program, const std::wstring& workingFolder) {
    for (const std::wstring* path : {&program, &workingFolder})
        if (!IsFullPath(*path))
            return Failure(*path, ERROR_BAD_PATHNAME);
    const DWORD programAttributes = ::GetFileAttributesW(program.c_str());
    if (programAttributes == INVALID_FILE_ATTRIBUTES)
        return Failure(program, ::GetLastError());
    if (programAttributes & FILE_ATTRIBUTE_DIRECTORY) // the shell would open a folder window
        return Failure(program, ERROR_ACCESS_DENIED);
    const DWORD folderAttributes = ::GetFileAttributesW(workingFolder.c_str());
    if (folderAttributes == INVALID_FILE_ATTRIBUTES)
        return Failure(workingFolder, ::GetLastError());
    if (!(folderAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return Failure(workingFolder, ERROR_DIRECTORY);
    return {};
}

// The TOKEN_USER of a token, in a buffer that holds its SID too; empty when
// it cannot be read.
std::vector<BYTE> UserOfToken(HANDLE token) {
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    if (size == 0)
        return {};
    std::vector<BYTE> buffer(size);
    if (!::GetTokenInformation(token, TokenUser, buffer.data(), size, &size))
        return {};
    return buffer;
}

PSID SidOf(std::vector<BYTE>& user) {
    return reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
}

// Run as... gives the setup another account than the signed-in person's; the
// program would then keep its settings in the administrator's profile.
bool RunsAsAnotherUserThanTheShell(HANDLE ownToken) {
    DWORD shellProcessId = 0;
    const HWND shell = ::GetShellWindow();
    if (!shell || !::GetWindowThreadProcessId(shell, &shellProcessId) || shellProcessId == 0)
        return false;
    // PROCESS_QUERY_LIMITED_INFORMATION would do, but XP does not know it.
    UniqueHandle process(::OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, shellProcessId));
    UniqueHandle shellToken;
    if (!process || !::OpenProcessToken(process.Get(), TOKEN_QUERY, shellToken.Put()))
        return false;
    std::vector<BYTE> own = UserOfToken(ownToken);
    std::vector<BYTE> theirs = UserOfToken(shellToken.Get());
    return !own.empty() && !theirs.empty() && !::EqualSid(SidOf(own), SidOf(theirs));
}

// Only then does the shell's token differ from ours. Without a split (XP,
// UAC off, the built-in Administrator) or unelevated, a direct start gives the
// same rights, and it reports its failures, which the shell does not.
bool ShellWouldStartItForAnotherToken() {
    UniqueHandle token;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.Put()))
        return false;
    TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
    DWORD size = 0;
    // Before Vista there is no such class; the call fails and there is no split.
    if (::GetTokenInformation(token.Get(), TokenElevationType, &type, sizeof type, &size) &&
        type == TokenElevationTypeFull)
        return true;
    return RunsAsAnotherUserThanTheShell(token.Get());
}

HRESULT SetText(UniqueVariant& variant, const std::wstring& text) {
    VARIANT* value = variant.Put();
    value->bstrVal = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (!value->bstrVal)
        return E_OUTOFMEMORY;
    value->vt = VT_BSTR;
    return S_OK;
}

// Asks the desktop's shell view for its Shell.Application object, whose
// ShellExecute runs in the shell's own process, with the shell's token.
HRESULT StartThroughDesktopShell(const std::wstring& program, const std::wstring& parameters,
                                 const std::wstring& workingFolder) {
    ComPtr<IShellWindows> windows;
    // Local server only: the shell windows object must be the running shell's,
    // not a copy inside this elevated process.
    HRESULT hr = ::CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER,
                                    __uuidof(IShellWindows), windows.PutVoid());
    if (FAILED(hr))
        return hr;

    UniqueVariant location, root;
    location.Get()->vt = VT_I4;
    location.Get()->lVal = CSIDL_DESKTOP;
    LONG desktopWindow = 0;
    ComPtr<IDispatch> desktop;
    hr = windows->FindWindowSW(location.Get(), root.Get(), SWC_DESKTOP, &desktopWindow,
                               SWFO_NEEDDISPATCH, desktop.Put());
    if (hr != S_OK || !desktop) // S_FALSE: no desktop window
        return FAILED(hr) ? hr : E_FAIL;

    ComPtr<IServiceProvider> services;
    if (FAILED(hr = desktop.QueryInterface(services)))
        return hr;
    ComPtr<IShellBrowser> browser;
    if (FAILED(hr = services->QueryService(SID_STopLevelBrowser, __uuidof(IShellBrowser),
                                           browser.PutVoid())))
        return hr;
    if (!browser)
        return E_NOINTERFACE;
    ComPtr<IShellView> view;
    if (FAILED(hr = browser->QueryActiveShellView(view.Put())))
        return hr;
    if (!view)
        return E_NOINTERFACE;
    ComPtr<IDispatch> background;
    if (FAILED(
            hr = view->GetItemObject(SVGIO_BACKGROUND, __uuidof(IDispatch), background.PutVoid())))
        return hr;
    ComPtr<IShellFolderViewDual> folderView;
    if (FAILED(hr = background.QueryInterface(folderView)))
        return hr;
    ComPtr<IDispatch> application;
    if (FAILED(hr = folderView->get_Application(application.Put())))
        return hr;
    ComPtr<IShellDispatch2> shell;
    if (FAILED(hr = application.QueryInterface(shell)))
        return hr;

    UniqueBstr file(::SysAllocStringLen(program.data(), static_cast<UINT>(program.size())));
    UniqueVariant arguments, folder, verb, show;
    if (!file || FAILED(hr = SetText(arguments, parameters)) ||
        FAILED(hr = SetText(folder, workingFolder)) || FAILED(hr = SetText(verb, L"open")))
        return FAILED(hr) ? hr : E_OUTOFMEMORY;
    show.Get()->vt = VT_I4;
    show.Get()->lVal = SW_SHOWNORMAL;

    // The setup has the foreground and must pass it on, or the program opens
    // behind the setup's window.
    DWORD shellProcessId = 0;
    if (::GetWindowThreadProcessId(reinterpret_cast<HWND>(static_cast<LONG_PTR>(desktopWindow)),
                                   &shellProcessId))
        ::AllowSetForegroundWindow(shellProcessId);

    // [in] VARIANTs by value: they stay ours to clear.
    return shell->ShellExecute(file.Get(), arguments.Value(), folder.Value(), verb.Value(),
                               show.Value());
}

UserLaunchResult StartDirectly(const std::wstring& program, const std::wstring& parameters,
                               const std::wstring& workingFolder) {
    std::wstring commandLine = ProcessCommandLine(program, parameters);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION info{};
    // The full path as the file to run: the command line's first word would
    // be searched for, the setup's own folder first.
    if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                          NORMAL_PRIORITY_CLASS, nullptr, workingFolder.c_str(), &startup, &info))
        return {UserLaunchWay::NotStarted, Failure(program, ::GetLastError())};
    UniqueHandle process(info.hProcess), thread(info.hThread);
    return {UserLaunchWay::Directly, {}};
}

} // namespace

UserLaunchResult StartAsSignedInUser(const std::wstring& program, const std::wstring& parameters,
                                     const std::wstring& workingFolder) {
    std::wstring problem = CheckBeforeStart(program, workingFolder);
    if (!problem.empty())
        return {UserLaunchWay::NotStarted, std::move(problem)};
    if (ShellWouldStartItForAnotherToken() &&
        SUCCEEDED(StartThroughDesktopShell(program, parameters, workingFolder)))
        return {UserLaunchWay::ThroughDesktopShell, {}};
    return StartDirectly(program, parameters, workingFolder);
}

} // namespace zelvona
