#include "HiddenCommand.h"

#include "ServiceRules.h"
#include "WinHandles.h"

namespace zelvona {

namespace {

// The system's own cmd.exe by full path: a bare "cmd.exe" would be looked for
// in the setup program's folder first, where a planted file could run in its
// place.
std::wstring CommandProcessorPath() {
    const std::wstring folder = GetSystemDir();
    return folder.empty() ? L"cmd.exe" : folder + L"cmd.exe";
}

} // namespace

std::wstring GetSystemDir() {
    std::wstring folder(MAX_PATH, L'\0');
    UINT length = ::GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
    if (length >= folder.size()) { // too small: `length` is the size needed
        folder.resize(length);
        length = ::GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
    }
    if (length == 0 || length >= folder.size())
        return {};
    folder.resize(length);
    return WithTrailingBackslash(folder);
}

std::wstring GetTempDir() {
    std::wstring path(MAX_PATH + 1, L'\0');
    DWORD length = ::GetTempPathW(static_cast<DWORD>(path.size()), path.data());
    if (length >= path.size()) { // too small: `length` is the size needed
        path.resize(length + 1);
        length = ::GetTempPathW(static_cast<DWORD>(path.size()), path.data());
    }
    if (length == 0 || length >= path.size())
        return {};
    path.resize(length);
    return WithTrailingBackslash(path);
}

std::string RunHiddenCommand(std::wstring_view command, std::wstring_view workingFolder) {
    std::string output;
    const std::wstring folder = workingFolder.empty() ? GetTempDir() : std::wstring(workingFolder);

    SECURITY_ATTRIBUTES inheritable{};
    inheritable.nLength = sizeof inheritable;
    inheritable.bInheritHandle = TRUE;
    UniqueHandle readEnd, writeEnd;
    if (!::CreatePipe(readEnd.Put(), writeEnd.Put(), &inheritable, 0))
        return output; // nothing started

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd.Get();
    startup.hStdError = writeEnd.Get();

    // CreateProcessW may write into the command line buffer.
    std::wstring commandLine = HiddenCommandLine(CommandProcessorPath(), command);
    PROCESS_INFORMATION info{};
    const BOOL started =
        ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                         folder.empty() ? nullptr : folder.c_str(), &startup, &info);
    // Only the started processes may hold the write end now, or the pipe never ends.
    writeEnd.Reset();
    if (!started)
        return output;
    UniqueHandle process(info.hProcess), thread(info.hThread);

    char buffer[256];
    DWORD read = 0;
    while (::ReadFile(readEnd.Get(), buffer, sizeof buffer - 1, &read, nullptr) && read > 0) {
        buffer[read] = '\0';
        output.append(buffer); // up to the first NUL, as text
    }
    ::WaitForSingleObject(process.Get(), INFINITE);
    return output;
}

} // namespace zelvona
