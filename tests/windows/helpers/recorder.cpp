// Stand-in for a program that the setup starts (the database server's
// installer, the access-control tool, the installed program): it records how
// it was started and exits with a chosen code. Copy it under the name the
// setup looks for, into the folder the system's search finds first.
//
// Appends one block to the log file (UTF-8):
//   cmdline=<its whole command line>
//   self=<the file it runs from>
//   cwd=<its current folder>
//   show=<STARTUPINFO wShowWindow, or -1 without STARTF_USESHOWWINDOW>
//   console=<1 when it has a console window, else 0>
//   end
// Environment:
//   ZELVONA_RECORDER_LOG   the log file (default: <its own path>.log)
//   ZELVONA_RECORDER_SLEEP milliseconds to wait before recording (default 0)
//   ZELVONA_RECORDER_EXIT  its exit code (default 0)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::wstring Env(const wchar_t* name) {
    wchar_t buffer[4096];
    const DWORD length = GetEnvironmentVariableW(name, buffer, 4096);
    return length > 0 && length < 4096 ? std::wstring(buffer, length) : std::wstring();
}

std::string Utf8(const std::wstring& text) {
    if (text.empty())
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), (int)text.size(), nullptr, 0, nullptr, nullptr);
    std::string result(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), (int)text.size(), result.data(), size, nullptr, nullptr);
    return result;
}

} // namespace

int wmain() {
    const std::wstring sleep = Env(L"ZELVONA_RECORDER_SLEEP");
    if (!sleep.empty())
        Sleep(static_cast<DWORD>(std::wcstoul(sleep.c_str(), nullptr, 10)));

    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring log = Env(L"ZELVONA_RECORDER_LOG");
    if (log.empty())
        log = std::wstring(self) + L".log";
    wchar_t cwd[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, cwd);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    GetStartupInfoW(&startup);
    const int show = (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : -1;

    std::string block = "cmdline=" + Utf8(GetCommandLineW()) + "\nself=" + Utf8(self) +
                        "\ncwd=" + Utf8(cwd) +
                        "\nshow=" + std::to_string(show) +
                        "\nconsole=" + (GetConsoleWindow() ? "1" : "0") + "\nend\n";
    // Several recorders may log at once: append under an exclusive open, retried.
    for (int attempt = 0; attempt < 200; ++attempt) {
        HANDLE file = CreateFileW(log.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            WriteFile(file, block.data(), (DWORD)block.size(), &written, nullptr);
            CloseHandle(file);
            break;
        }
        Sleep(10);
    }
    const std::wstring code = Env(L"ZELVONA_RECORDER_EXIT");
    return code.empty() ? 0 : static_cast<int>(std::wcstol(code.c_str(), nullptr, 10));
}
