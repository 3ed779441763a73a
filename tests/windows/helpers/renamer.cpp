// A user's program that takes a folder's name the moment the setup lets the
// folder go: renamer.exe SIGN FOLDER ASIDE SECONDS waits until SIGN exists
// (something the setup makes while it holds the folder), then tries to move
// FOLDER to ASIDE over and over, as an ordinary program may once nobody holds
// it. Exit code 0: moved; 1: not within SECONDS; 2: a faulty command line.
#include <windows.h>

#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc != 5)
        return 2;
    const ULONGLONG deadline = GetTickCount64() + 1000ull * std::wcstoul(argv[4], nullptr, 10);
    while (GetFileAttributesW(argv[1]) == INVALID_FILE_ATTRIBUTES)
        if (GetTickCount64() > deadline)
            return 1;
    while (!MoveFileExW(argv[2], argv[3], 0))
        if (GetTickCount64() > deadline)
            return 1;
    return 0;
}
