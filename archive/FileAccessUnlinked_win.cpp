// BinaryFile::OpenUnlinked on Windows: FILE_FLAG_OPEN_REPARSE_POINT opens a
// link at the name as itself, and the opened handle tells a link and a
// second name apart.
#include "FileAccess.h"

#include <windows.h>

namespace zelvona {

BinaryFile BinaryFile::OpenUnlinked(const std::filesystem::path& path, bool emptied,
                                    bool& created) {
    BinaryFile file;
    file.path_ = path;
    created = false;
    const DWORD access = GENERIC_READ | GENERIC_WRITE;
    const DWORD flags =
        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT;
    HANDLE h = INVALID_HANDLE_VALUE;
    // Made anew, or else opened as it is; a name that comes or goes between
    // the two tries is tried again.
    for (int attempt = 0; attempt < 3 && h == INVALID_HANDLE_VALUE; ++attempt) {
        h = CreateFileW(path.c_str(), access, 0, nullptr, CREATE_NEW, flags, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            created = true;
            break;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            file.Fail("Nem sikerült létrehozni a fájlt");
        h = CreateFileW(path.c_str(), access, 0, nullptr, OPEN_EXISTING, flags, nullptr);
        if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_NOT_FOUND)
            file.Fail("Nem sikerült megnyitni a fájlt");
    }
    if (h == INVALID_HANDLE_VALUE)
        file.Fail("Nem sikerült megnyitni a fájlt");
    file.handle_ = h;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info))
        file.Fail("Nem sikerült megnyitni a fájlt");
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        ThrowFileError("Nem sikerült megnyitni a fájlt", path, std::string(kLinkAtNameText));
    if (info.nNumberOfLinks > 1)
        ThrowFileError("Nem sikerült megnyitni a fájlt", path, std::string(kHardLinkedText));
    if (emptied && !created && !SetEndOfFile(h))
        file.Fail("Nem sikerült megnyitni a fájlt");
    return file;
}

} // namespace zelvona
