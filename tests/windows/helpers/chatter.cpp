// Writes a known text for the hidden command runner's tests:
//   chatter <lines> <width>
// line i (from 0) is "<i, 4 digits>:" followed by width letters and CRLF; every
// third line goes to standard error, the rest to standard output. Each line is
// written with one WriteFile, so the order in a shared pipe is the order here.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int wmain(int argc, wchar_t** argv) {
    const int lines = argc > 1 ? _wtoi(argv[1]) : 0;
    const int width = argc > 2 ? _wtoi(argv[2]) : 0;
    for (int i = 0; i < lines; ++i) {
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "%04d:", i);
        std::string line = prefix;
        for (int j = 0; j < width; ++j)
            line += static_cast<char>('a' + (i + j) % 26);
        line += "\r\n";
        DWORD written = 0;
        WriteFile(GetStdHandle(i % 3 == 2 ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE), line.data(),
                  static_cast<DWORD>(line.size()), &written, nullptr);
    }
    return 0;
}
