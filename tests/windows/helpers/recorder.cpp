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
//   parent=<id of the process that started it>
//   parentexe=<that process's file name, e.g. explorer.exe>
//   elevation=<TOKEN_ELEVATION_TYPE of its token: 1 default, 2 full,
//             3 limited; -1 when unknown>
//   loaded=<the file of the library ZELVONA_RECORDER_LOAD named, empty when
//          none was found> (only with that variable)
//   replace=<target>\t<move error>\t<write error> (one per pair of
//          ZELVONA_RECORDER_REPLACE; 0 where the system allowed it)
//   move=<0 when the move asked for by ZELVONA_RECORDER_MOVE was done, else
//        the system's error code> (only when asked)
//   end
// Environment:
//   ZELVONA_RECORDER_LOG   the log file (default: <its own path>.log)
//   ZELVONA_RECORDER_SLEEP milliseconds to wait before recording (default 0)
//   ZELVONA_RECORDER_EXIT  its exit code (default 0)
//   ZELVONA_RECORDER_LOAD  a library it loads by bare name, as an installer
//                          loads its helpers, before recording
//   ZELVONA_RECORDER_REPLACE  "<target>|<replacement>[;...]": before recording
//                          it tries to put the replacement's bytes at each
//                          target as someone else would, first by a move over
//                          it (of a copy, so the replacement stays), then by
//                          an open for writing that writes them over it
//   ZELVONA_RECORDER_MOVE  "<from>|<to>": first moves <from> to <to>, as
//                          another user's program would while it runs
#include <windows.h>

#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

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

// The process that started this one: its id and file name.
std::pair<DWORD, std::wstring> Parent() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return {0, L""};
    DWORD parent = 0;
    std::wstring name;
    for (int pass = 0; pass < 2; ++pass) { // find our entry, then our parent's
        PROCESSENTRY32W entry{};
        entry.dwSize = sizeof entry;
        for (BOOL more = Process32FirstW(snapshot, &entry); more;
             more = Process32NextW(snapshot, &entry)) {
            if (pass == 0 && entry.th32ProcessID == GetCurrentProcessId())
                parent = entry.th32ParentProcessID;
            if (pass == 1 && parent != 0 && entry.th32ProcessID == parent)
                name = entry.szExeFile;
        }
    }
    CloseHandle(snapshot);
    return {parent, name};
}

int Elevation() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return -1;
    TOKEN_ELEVATION_TYPE type{};
    DWORD size = 0;
    const BOOL known = GetTokenInformation(token, TokenElevationType, &type, sizeof type, &size);
    CloseHandle(token);
    return known ? static_cast<int>(type) : -1;
}

// Tries both ways of putting `replacement`'s bytes at `target`; the
// system's answer to each, 0 where it allowed it.
std::pair<DWORD, DWORD> Replace(const std::wstring& target, const std::wstring& replacement) {
    DWORD moveError = 0, writeError = 0;
    const std::wstring staged = target + L".csere";
    if (!CopyFileW(replacement.c_str(), staged.c_str(), FALSE)) {
        moveError = GetLastError();
    } else if (!MoveFileExW(staged.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        moveError = GetLastError();
        DeleteFileW(staged.c_str());
    }
    HANDLE file = CreateFileW(target.c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        writeError = GetLastError();
    } else {
        HANDLE source = CreateFileW(replacement.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        char buffer[65536];
        DWORD got = 0, put = 0;
        while (source != INVALID_HANDLE_VALUE &&
               ReadFile(source, buffer, sizeof buffer, &got, nullptr) && got > 0)
            WriteFile(file, buffer, got, &put, nullptr);
        SetEndOfFile(file);
        if (source != INVALID_HANDLE_VALUE)
            CloseHandle(source);
        CloseHandle(file);
    }
    return {moveError, writeError};
}

// "<target>|<replacement>;..." tried pair by pair, one line each.
std::string ReplaceAll(const std::wstring& pairs) {
    std::string lines;
    size_t start = 0;
    while (start < pairs.size()) {
        size_t end = pairs.find(L';', start);
        if (end == std::wstring::npos)
            end = pairs.size();
        const std::wstring pair = pairs.substr(start, end - start);
        const size_t bar = pair.find(L'|');
        if (bar != std::wstring::npos) {
            const std::wstring target = pair.substr(0, bar);
            const std::pair<DWORD, DWORD> errors = Replace(target, pair.substr(bar + 1));
            lines += "\nreplace=" + Utf8(target) + "\t" + std::to_string(errors.first) + "\t" +
                     std::to_string(errors.second);
        }
        start = end + 1;
    }
    return lines;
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
    const std::pair<DWORD, std::wstring> parent = Parent();
    std::string attempts;
    const std::wstring library = Env(L"ZELVONA_RECORDER_LOAD");
    if (!library.empty()) {
        const HMODULE loaded = LoadLibraryW(library.c_str());
        wchar_t file[MAX_PATH] = {};
        if (loaded)
            GetModuleFileNameW(loaded, file, MAX_PATH);
        attempts += "\nloaded=" + Utf8(file);
    }
    attempts += ReplaceAll(Env(L"ZELVONA_RECORDER_REPLACE"));

    std::string moved;
    const std::wstring move = Env(L"ZELVONA_RECORDER_MOVE");
    if (const size_t bar = move.find(L'|'); bar != std::wstring::npos)
        moved = "\nmove=" +
                std::to_string(MoveFileW(move.substr(0, bar).c_str(), move.substr(bar + 1).c_str())
                                   ? 0
                                   : GetLastError());

    std::string block =
        "cmdline=" + Utf8(GetCommandLineW()) + "\nself=" + Utf8(self) + "\ncwd=" + Utf8(cwd) +
        "\nshow=" + std::to_string(show) + "\nconsole=" + (GetConsoleWindow() ? "1" : "0") +
        "\nparent=" + std::to_string(parent.first) + "\nparentexe=" + Utf8(parent.second) +
        "\nelevation=" + std::to_string(Elevation()) + attempts + moved + "\nend\n";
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
