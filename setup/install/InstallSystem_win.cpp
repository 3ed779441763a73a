#include "InstallSystem_win.h"

#include "FileAccess.h"
#include "HiddenCommand.h"
#include "InstallText.h"
#include "ProcessLauncher.h"
#include "Registry.h"
#include "ServiceRules.h"
#include "Settings.h"
#include "ShellFolders.h"
#include "WinError.h"
#include "WinHandles.h"

#include <shlobj.h>

#include <exception>
#include <system_error>
#include <thread>

namespace zelvona::install {

namespace {

std::wstring Wide(std::string_view text) {
    return Utf8ToWide(text);
}

DWORD Attributes(const std::string& path) {
    return ::GetFileAttributesW(Wide(path).c_str());
}

std::string ErrorText(DWORD code) {
    std::string text = SystemMessage(code);
    return text.empty() ? "hibakód " + std::to_string(code) : text;
}

std::string LastErrorText() {
    return ErrorText(::GetLastError());
}

// Console programs write in the OEM code page (852 on a Hungarian Windows).
std::string OemToUtf8(const std::string& bytes) {
    if (bytes.empty())
        return {};
    const UINT codePage = ::GetOEMCP();
    const int size = ::MultiByteToWideChar(codePage, 0, bytes.data(),
                                           static_cast<int>(bytes.size()), nullptr, 0);
    if (size <= 0)
        return bytes;
    std::wstring wide(size, L'\0');
    ::MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(),
                          size);
    return WideToUtf8(wide);
}

} // namespace

void WindowsInstallSystem::KeepResponsiveWhile(const std::function<void()>& work) {
    UniqueHandle done(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!done) {
        work();
        return;
    }
    std::exception_ptr error;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        ::SetEvent(done.Get());
    });
    WaitDispatchingMessages(done.Get());
    worker.join();
    if (error)
        std::rethrow_exception(error);
}

WindowsInstallSystem::WindowsInstallSystem(HWND owner, unsigned osMajorVersion)
    : owner_(owner), osMajorVersion_(osMajorVersion) {}

bool WindowsInstallSystem::FileExists(const std::string& path) {
    const DWORD attributes = Attributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool WindowsInstallSystem::FolderExists(const std::string& path) {
    const DWORD attributes = Attributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool WindowsInstallSystem::CreateFolderTree(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(NativePath(path), error);
    return FolderExists(path);
}

std::string WindowsInstallSystem::GetSpecialFolderPath(SpecialFolder folder) {
    const int csidl =
        folder == SpecialFolder::ProgramFiles ? CSIDL_PROGRAM_FILES : CSIDL_COMMON_APPDATA;
    return WideToUtf8(zelvona::GetSpecialFolderPath(csidl, owner_));
}

std::string WindowsInstallSystem::GetInstallerDir() {
    return WideToUtf8(zelvona::GetInstallerDir());
}

InstallSystem::ProcessResult WindowsInstallSystem::RunProcess(const std::string& program,
                                                              const std::string& parameters,
                                                              bool visible, bool wait) {
    // The exit code is kept: the database server installer's outcome decides
    // the install's.
    ProcessResult result;
    // A bare name is a tool of the system's (the access-control tool). The
    // setup runs with administrator rights, and Windows would look beside the
    // setup program first, often a downloads folder: the system folder's own
    // file runs, while the command line keeps the bare name.
    std::wstring executable;
    if (program.find_first_of("\\/:") == std::string::npos)
        if (const std::wstring systemDir = GetSystemDir(); !systemDir.empty())
            executable = systemDir + Wide(program);
    const LaunchResult launch =
        LaunchProcess(Wide(program), Wide(parameters), visible, wait, {}, executable);
    result.Started = launch.Started;
    if (!launch.Started) {
        result.Error = ErrorText(launch.Error);
        return result;
    }
    if (wait)
        result.ExitCode = launch.ExitCode.value_or(STILL_ACTIVE); // a failed wait is no success
    return result;
}

std::string WindowsInstallSystem::RunHiddenCommand(const std::string& command,
                                                   const std::string& workingFolder) {
    // cmd.exe looks for a command's programs in its current folder first; the
    // temporary folder is anyone's who runs as the user, the system folder is not.
    const std::wstring folder = workingFolder.empty() ? GetSystemDir() : Wide(workingFolder);
    return OemToUtf8(zelvona::RunHiddenCommand(Wide(command), folder));
}

bool WindowsInstallSystem::CreateProductKey() {
    return CreateRegKey(HKEY_LOCAL_MACHINE, kProductSettingsKey);
}

bool WindowsInstallSystem::WriteProductSetting(const std::string& name, const std::string& value) {
    return WriteRegString(HKEY_LOCAL_MACHINE, kProductSettingsKey, Wide(name), Wide(value));
}

bool WindowsInstallSystem::WriteUninstallEntry(const std::vector<RegistryValue>& values) {
    std::optional<RegistryKey> key =
        RegistryKey::CreateOrOpen(HKEY_LOCAL_MACHINE, Wide(kUninstallKeyPath));
    if (!key)
        return false;
    for (const RegistryValue& value : values) {
        if (value.Kind == RegistryValueKind::Dword)
            key->WriteDword(Wide(value.Name), value.Number);
        else
            key->WriteString(Wide(value.Name), Wide(value.Text));
    }
    return true;
}

void WindowsInstallSystem::CreateShortcut(const std::string& folder, const std::string& baseName,
                                          const std::string& linkName, bool onDesktop) {
    zelvona::CreateShortcut(Wide(folder), Wide(baseName), Wide(linkName), onDesktop);
}

void WindowsInstallSystem::StartProgram(const std::string& commandLine) {
    std::wstring line = Wide(commandLine);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION info{};
    if (::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                         &startup, &info)) {
        UniqueHandle process(info.hProcess), thread(info.hThread);
    }
}

InstallSystem::RestartResult WindowsInstallSystem::RequestRestart() {
    RestartResult result;
    // Without the shutdown privilege enabled in the token the request is refused.
    UniqueHandle token;
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY,
                            token.Put()) ||
        !::LookupPrivilegeValueW(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid) ||
        !::AdjustTokenPrivileges(token.Get(), FALSE, &privileges, 0, nullptr, nullptr) ||
        ::GetLastError() == ERROR_NOT_ALL_ASSIGNED) {
        result.Error = LastErrorText();
        return result;
    }
    if (!::ExitWindowsEx(EWX_REBOOT, SHTDN_REASON_MAJOR_APPLICATION |
                                         SHTDN_REASON_MINOR_INSTALLATION |
                                         SHTDN_REASON_FLAG_PLANNED)) {
        result.Error = LastErrorText();
        return result;
    }
    result.Accepted = true;
    return result;
}

std::filesystem::path WindowsInstallSystem::NativePath(const std::string& path) {
    return PathFromUtf8(path);
}

} // namespace zelvona::install
