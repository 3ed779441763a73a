// Takes names first, as any user's program can: makes a mutex (held) under
// each name with the system's default security, says which it made, and
// stays until it is ended.
//
//   zelvona_test_squatter READY_FILE NAME...
//
// Writes READY_FILE (UTF-8) once every name was tried, one line per name:
//   <name>=made|<the system's error code>
#include <windows.h>

#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc < 3)
        return 2;
    std::string said;
    for (int i = 2; i < argc; ++i) {
        const HANDLE made = CreateMutexW(nullptr, TRUE, argv[i]);
        const DWORD error = GetLastError();
        const int size = WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
        std::string name(size > 0 ? size - 1 : 0, '\0');
        WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, name.data(), size, nullptr, nullptr);
        said +=
            name + "=" +
            (made && error != ERROR_ALREADY_EXISTS ? std::string("made") : std::to_string(error)) +
            "\n";
    }
    // Written whole under another name, then moved into place: the test reads
    // it only once it is complete.
    const std::wstring ready = argv[1], partial = ready + L".part";
    const HANDLE file = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    if (file == INVALID_HANDLE_VALUE ||
        !WriteFile(file, said.data(), static_cast<DWORD>(said.size()), &written, nullptr))
        return 2;
    CloseHandle(file);
    if (!MoveFileExW(partial.c_str(), ready.c_str(), MOVEFILE_REPLACE_EXISTING))
        return 2;
    Sleep(INFINITE);
    return 0;
}
