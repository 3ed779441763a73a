#include "FileAccess.h"

#include "Cp1250.h"
#include "TextRules.h"

#include <windows.h>

#include <algorithm>
#include <memory>

namespace zelvona {
namespace {

HANDLE AsHandle(void* h) {
    return h ? static_cast<HANDLE>(h) : INVALID_HANDLE_VALUE;
}

// The system's text, released with LocalFree on every path. (The archive
// stands below winsvc/ and has no use for its owners otherwise.)
struct LocalFreeDeleter {
    void operator()(wchar_t* text) const noexcept { LocalFree(text); }
};

std::string SystemMessage(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD len = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    const std::unique_ptr<wchar_t, LocalFreeDeleter> text(buffer);
    const std::string message =
        len > 0 && text
            ? Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(text.get()), len))
            : std::string();
    return SystemErrorText(code, message);
}

} // namespace

std::string LastSystemErrorText() {
    return SystemMessage(GetLastError());
}

BinaryFile BinaryFile::Open(const std::filesystem::path& path, Mode mode) {
    BinaryFile file;
    file.path_ = path;
    DWORD access = GENERIC_READ | GENERIC_WRITE;
    // Readers share with readers only: nobody writes a package while it is
    // read. A file being written is shared with nobody, a log with readers.
    DWORD share = 0;
    DWORD disposition = OPEN_EXISTING;
    DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN;
    switch (mode) {
    case Mode::Read:
        access = GENERIC_READ;
        share = FILE_SHARE_READ;
        break;
    case Mode::CreateAlways:
        disposition = CREATE_ALWAYS;
        break;
    case Mode::ReadWrite:
        break;
    case Mode::CreateNew:
        // CREATE_NEW fails on any link at the name; the flag makes sure a
        // link is opened as itself, never followed.
        disposition = CREATE_NEW;
        flags |= FILE_FLAG_OPEN_REPARSE_POINT;
        break;
    case Mode::Rewrite:
        // Made anew: an earlier file goes, and so does a link at the name
        // (DeleteFileW removes a link itself, not what it points at), which
        // CREATE_NEW would refuse rather than follow.
        RemoveFileQuietly(path);
        access = GENERIC_WRITE;
        share = FILE_SHARE_READ;
        disposition = CREATE_NEW;
        flags |= FILE_FLAG_OPEN_REPARSE_POINT;
        break;
    }
    const bool creates =
        mode == Mode::CreateAlways || mode == Mode::CreateNew || mode == Mode::Rewrite;
    const HANDLE h = CreateFileW(path.c_str(), access, share, nullptr, disposition, flags, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        file.Fail(creates ? "Nem sikerült létrehozni a fájlt" : "Nem sikerült megnyitni a fájlt");
    file.handle_ = h;
    return file;
}

bool BinaryFile::IsOpen() const {
    return handle_ != nullptr;
}

size_t BinaryFile::Read(void* buffer, size_t size) {
    auto* out = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    while (done < size) {
        if (g_readFaultForTesting && g_readFaultForTesting(path_, position_ + int64_t(done))) {
            SetLastError(ERROR_CRC);
            Fail("Hiba a fájl olvasása közben");
        }
        const DWORD ask = static_cast<DWORD>(std::min<size_t>(size - done, 1u << 30));
        DWORD got = 0;
        if (!ReadFile(AsHandle(handle_), out + done, ask, &got, nullptr))
            Fail("Hiba a fájl olvasása közben");
        if (got == 0)
            break;
        done += got;
    }
    position_ += static_cast<int64_t>(done);
    return done;
}

size_t BinaryFile::Write(const void* data, size_t size) {
    const auto* in = static_cast<const unsigned char*>(data);
    size_t done = 0;
    while (done < size) {
        const DWORD ask = static_cast<DWORD>(std::min<size_t>(size - done, 1u << 30));
        DWORD put = 0;
        if (!WriteFile(AsHandle(handle_), in + done, ask, &put, nullptr) || put == 0) {
            writeError_ = LastSystemErrorText();
            done += put;
            break;
        }
        done += put;
    }
    position_ += static_cast<int64_t>(done);
    return done;
}

bool BinaryFile::Flush() {
    if (FlushFileBuffers(AsHandle(handle_)))
        return true;
    writeError_ = LastSystemErrorText();
    return false;
}

// The cache manager writes behind on its own. A FlushFileBuffers on another
// thread would not overlap the writes: a handle opened for synchronous I/O
// runs one call at a time, and a second handle is refused by the file's share
// mode.
void BinaryFile::FlushBehind() noexcept {}

void BinaryFile::Seek(int64_t offset) {
    LARGE_INTEGER to;
    to.QuadPart = offset;
    if (!SetFilePointerEx(AsHandle(handle_), to, nullptr, FILE_BEGIN))
        Fail("Hiba a fájl olvasása közben");
    position_ = offset;
}

int64_t BinaryFile::SeekToEnd() {
    LARGE_INTEGER zero{}, end{};
    if (!SetFilePointerEx(AsHandle(handle_), zero, &end, FILE_END))
        Fail("Hiba a fájl olvasása közben");
    position_ = end.QuadPart;
    return end.QuadPart;
}

int64_t BinaryFile::Size() const {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(AsHandle(handle_), &size))
        Fail("Hiba a fájl olvasása közben");
    return size.QuadPart;
}

void BinaryFile::Close() noexcept {
    if (handle_) {
        CloseHandle(AsHandle(handle_));
        handle_ = nullptr;
    }
}

namespace {

// As the setup holds its folders (winsvc/FolderSafety.h): an open without any
// data access takes no part in the sharing check, so listing is asked for;
// no FILE_SHARE_DELETE, so nobody can rename or remove the folder meanwhile.
constexpr DWORD kHoldAccess = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES;
constexpr DWORD kHoldSharing = FILE_SHARE_READ | FILE_SHARE_WRITE;

} // namespace

HeldFolder HeldFolder::Open(const std::filesystem::path& root, const std::filesystem::path& inside,
                            bool create) {
    const std::vector<std::filesystem::path> names = FolderNamesInside(root, inside);
    HeldFolder folder;
    folder.path_ = root;
    folder.handles_.reserve(names.size() + 1);
    // The root as named: a link there is followed, as its name asks.
    const std::wstring rootName = root.empty() ? std::wstring(L".") : root.native();
    HANDLE h = CreateFileW(rootName.c_str(), kHoldAccess, kHoldSharing, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        ThrowFileError("Nem sikerült megnyitni a mappát", root, LastSystemErrorText());
    folder.handles_.push_back(h);
    for (const std::filesystem::path& name : names) {
        auto text = folder.path_.native();
        if (!text.empty() && text.back() != L'\\' && text.back() != L'/')
            text += L'\\';
        text += name.native();
        folder.path_ = std::filesystem::path(text);
        // The folder before this one is held: the name is looked up in it.
        if (create && !CreateDirectoryW(text.c_str(), nullptr) &&
            GetLastError() != ERROR_ALREADY_EXISTS)
            ThrowFileError("Nem sikerült létrehozni a mappát", folder.path_, LastSystemErrorText());
        // What is at the name itself, a link or junction opened, never followed.
        h = CreateFileW(text.c_str(), kHoldAccess, kHoldSharing, nullptr, OPEN_EXISTING,
                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            ThrowFileError("Nem sikerült megnyitni a mappát", folder.path_, LastSystemErrorText());
        folder.handles_.push_back(h);
        BY_HANDLE_FILE_INFORMATION info{};
        if (!GetFileInformationByHandle(h, &info))
            ThrowFileError("Nem sikerült megnyitni a mappát", folder.path_, LastSystemErrorText());
        // Wine opens where a link made on its Unix side leads even when asked
        // for the link itself; the name's own attributes tell it. What is at
        // the name is held, so it cannot change meanwhile.
        const DWORD byName = GetFileAttributesW(text.c_str());
        if (byName != INVALID_FILE_ATTRIBUTES)
            info.dwFileAttributes |= byName & FILE_ATTRIBUTE_REPARSE_POINT;
        if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
            ThrowFileError("Nem sikerült megnyitni a mappát", folder.path_,
                           std::string(kLinkAtNameText));
        if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            ThrowFileError("Nem sikerült megnyitni a mappát", folder.path_,
                           SystemMessage(ERROR_DIRECTORY));
    }
    return folder;
}

void HeldFolder::Close() noexcept {
    for (void* h : handles_)
        CloseHandle(static_cast<HANDLE>(h));
    handles_.clear();
}

bool FileExists(const std::filesystem::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void RemoveFileQuietly(const std::filesystem::path& path) noexcept {
    if (DeleteFileW(path.c_str()))
        return;
    // A link to a folder (or a junction) is removed as a folder; the folder
    // it points at is not touched.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY))
        RemoveDirectoryW(path.c_str());
}

void ReplaceFileWith(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        ThrowFileError("Nem sikerült létrehozni a fájlt", to, LastSystemErrorText());
}

bool MoveFileIfAbsent(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH))
        return true;
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
        return false;
    ThrowFileError("Nem sikerült létrehozni a fájlt", to, SystemMessage(error));
}

} // namespace zelvona
