#include "UserLaunch.h"

#include "ServiceRules.h"
#include "WinError.h"
#include "WinHandles.h"

#include <windows.h>

#include <exdisp.h>
#include <servprov.h>
#include <shellapi.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shlobj.h>

#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

namespace zelvona {

namespace {

std::wstring Failure(const std::wstring& path, DWORD code) {
    std::string reason = SystemMessage(code);
    if (reason.empty())
        reason = "hibakód " + std::to_string(code);
    return path + L": " + Utf8ToWide(reason);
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

// A token's information of a class that holds SIDs, in a buffer that holds
// them too; empty when it cannot be read (a class the system does not know).
std::vector<BYTE> TokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS what) {
    DWORD size = 0;
    ::GetTokenInformation(token, what, nullptr, 0, &size);
    if (size == 0)
        return {};
    std::vector<BYTE> buffer(size);
    if (!::GetTokenInformation(token, what, buffer.data(), size, &size))
        return {};
    return buffer;
}

LaunchTokenFacts::Elevation ElevationOf(HANDLE token) {
    using Elevation = LaunchTokenFacts::Elevation;
    TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
    DWORD size = 0;
    // Before Vista there is no such class; the call fails and there is no split.
    if (!::GetTokenInformation(token, TokenElevationType, &type, sizeof type, &size))
        return Elevation::Unknown;
    return type == TokenElevationTypeFull      ? Elevation::Full
           : type == TokenElevationTypeLimited ? Elevation::Limited
                                               : Elevation::Default;
}

// The RID of the token's mandatory integrity level; 0 where there is none (XP).
std::uint32_t IntegrityOf(HANDLE token) {
    std::vector<BYTE> label = TokenInformation(token, TokenIntegrityLevel);
    if (label.empty())
        return 0;
    const PSID sid = reinterpret_cast<TOKEN_MANDATORY_LABEL*>(label.data())->Label.Sid;
    if (!sid || !::IsValidSid(sid) || *::GetSidSubAuthorityCount(sid) == 0)
        return 0;
    return *::GetSidSubAuthority(sid, *::GetSidSubAuthorityCount(sid) - 1);
}

bool HoldsAdministratorRights() {
    BYTE administrators[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof administrators;
    BOOL member = FALSE;
    // A group present only to deny (a filtered token's) does not count.
    return ::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size) &&
           ::CheckTokenMembership(nullptr, administrators, &member) && member;
}

// The desktop shell's process (explorer.exe), or 0 when this session has none
// (a service's session; Wine registers none either).
DWORD ShellProcessId() {
    DWORD shellProcessId = 0;
    const HWND shell = ::GetShellWindow();
    if (!shell || !::GetWindowThreadProcessId(shell, &shellProcessId))
        return 0;
    return shellProcessId;
}

LaunchTokenFacts GatherTokenFacts() {
    LaunchTokenFacts facts;
    UniqueHandle own;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, own.Put())) {
        // Nothing known: a direct start is never taken on a guess.
        facts.Own = LaunchTokenFacts::Elevation::Full;
        return facts;
    }
    facts.Own = ElevationOf(own.Get());
    facts.OwnIsAdministrator = HoldsAdministratorRights();
    facts.OwnIntegrity = IntegrityOf(own.Get());

    const DWORD shellProcessId = ShellProcessId();
    // PROCESS_QUERY_LIMITED_INFORMATION would do, but XP does not know it.
    UniqueHandle process(
        shellProcessId ? ::OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, shellProcessId) : nullptr);
    UniqueHandle shellToken;
    if (!process || !::OpenProcessToken(process.Get(), TOKEN_QUERY, shellToken.Put()))
        return facts;
    std::vector<BYTE> ownUser = TokenInformation(own.Get(), TokenUser);
    std::vector<BYTE> shellUser = TokenInformation(shellToken.Get(), TokenUser);
    if (ownUser.empty() || shellUser.empty())
        return facts;
    facts.ShellFound = true;
    // Run as... gives the setup another account than the signed-in person's;
    // the program would then keep its settings in that account's profile.
    facts.ShellIsSameUser =
        ::EqualSid(reinterpret_cast<TOKEN_USER*>(ownUser.data())->User.Sid,
                   reinterpret_cast<TOKEN_USER*>(shellUser.data())->User.Sid) != FALSE;
    facts.ShellIntegrity = IntegrityOf(shellToken.Get());
    return facts;
}

HRESULT SetText(UniqueVariant& variant, const std::wstring& text) {
    VARIANT* value = variant.Put();
    value->bstrVal = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (!value->bstrVal)
        return E_OUTOFMEMORY;
    value->vt = VT_BSTR;
    return S_OK;
}

} // namespace

long OpenThroughDesktopShell(const std::wstring& file, const std::wstring& parameters,
                             const std::wstring& workingFolder, int showCommand) {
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

    // The desktop found must be the running shell's, not one that COM made
    // for this process's account.
    DWORD desktopProcessId = 0;
    ::GetWindowThreadProcessId(reinterpret_cast<HWND>(static_cast<LONG_PTR>(desktopWindow)),
                               &desktopProcessId);
    const DWORD shellProcessId = ShellProcessId();
    if (shellProcessId != 0 && desktopProcessId != shellProcessId)
        return E_ACCESSDENIED;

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

    UniqueBstr name(::SysAllocStringLen(file.data(), static_cast<UINT>(file.size())));
    UniqueVariant arguments, folder, verb, show;
    if (!name || FAILED(hr = SetText(arguments, parameters)) ||
        FAILED(hr = SetText(folder, workingFolder)) || FAILED(hr = SetText(verb, L"open")))
        return FAILED(hr) ? hr : E_OUTOFMEMORY;
    show.Get()->vt = VT_I4;
    show.Get()->lVal = showCommand;

    // The setup has the foreground and must pass it on, or the program opens
    // behind the setup's window.
    if (desktopProcessId)
        ::AllowSetForegroundWindow(desktopProcessId);

        // [in] VARIANTs by value: they stay ours to clear. The method, not
        // shellapi.h's ShellExecute macro.
#pragma push_macro("ShellExecute")
#undef ShellExecute
    return shell->ShellExecute(name.Get(), arguments.Value(), folder.Value(), verb.Value(),
                               show.Value());
#pragma pop_macro("ShellExecute")
}

namespace {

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

// The shell's failure, as the log shows it.
std::wstring ShellFailure(HRESULT hr) {
    std::string reason = SystemMessage(static_cast<DWORD>(hr));
    if (reason.empty()) {
        char code[32];
        std::snprintf(code, sizeof code, "hibakód 0x%08lX", static_cast<unsigned long>(hr));
        reason = code;
    }
    return Utf8ToWide(reason);
}

// Hands the start to the shell where this process has more rights than the
// signed-in user; the direct way (`direct`) only where it has not.
template <typename Direct>
UserLaunchResult StartWithTheUsersRights(const std::wstring& file, const std::wstring& parameters,
                                         const std::wstring& workingFolder, int showCommand,
                                         DesktopShellOpen shell, Direct direct) {
    const RightsBesideShell rights = RightsBeside(GatherTokenFacts());
    if (rights == RightsBesideShell::Same) {
        UserLaunchResult result = direct();
        result.Rights = rights;
        return result;
    }
    // Without a shell in this session, asking COM for one could have a shell
    // made for this account: nothing is asked.
    if (rights == RightsBesideShell::NoShell)
        return {UserLaunchWay::Withheld, {}, rights};
    const HRESULT hr = shell(file, parameters, workingFolder, showCommand);
    if (SUCCEEDED(hr))
        return {UserLaunchWay::ThroughDesktopShell, {}, rights};
    return {UserLaunchWay::Withheld, ShellFailure(hr), rights};
}

} // namespace

UserLaunchResult StartAsSignedInUser(const std::wstring& program, const std::wstring& parameters,
                                     const std::wstring& workingFolder, DesktopShellOpen shell) {
    std::wstring problem = CheckBeforeStart(program, workingFolder);
    if (!problem.empty())
        return {UserLaunchWay::NotStarted, std::move(problem)};
    return StartWithTheUsersRights(program, parameters, workingFolder, SW_SHOWNORMAL, shell, [&] {
        return StartDirectly(program, parameters, workingFolder);
    });
}

UserLaunchResult OpenAsSignedInUser(const std::wstring& document, DesktopShellOpen shell) {
    return StartWithTheUsersRights(document, {}, {}, SW_SHOW, shell, [&]() -> UserLaunchResult {
        SHELLEXECUTEINFOW info{};
        info.cbSize = sizeof info;
        info.lpVerb = L"open";
        info.lpFile = document.c_str();
        info.nShow = SW_SHOW;
        if (::ShellExecuteExW(&info))
            return {UserLaunchWay::Directly, {}};
        return {UserLaunchWay::NotStarted, Failure(document, ::GetLastError())};
    });
}

} // namespace zelvona
