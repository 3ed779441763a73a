#include "FileAccess.h"

#include "Cp1250.h"
#include "TextRules.h"

#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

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
    Digest(out, done);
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

FolderHandle HeldFolder::Folder() const {
    HANDLE copy = nullptr;
    if (handles_.empty() ||
        !DuplicateHandle(GetCurrentProcess(), handles_.back(), GetCurrentProcess(), &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
        ThrowFileError("Nem sikerült megnyitni a mappát", path_, LastSystemErrorText());
    return FolderHandle::Adopt(copy, path_);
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

namespace {

// The native calls that take a folder's handle as the root of a name. ntdll
// is in every process from its start, so it is found without a search; the
// functions are looked up rather than imported, as the shipped programs
// import only the libraries they list (XP has every one of them).
struct NtCalls {
    using CreateFile = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK,
                                        PLARGE_INTEGER, ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);
    using SetInformationFile = NTSTATUS(NTAPI*)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG,
                                                FILE_INFORMATION_CLASS);
    using QueryDirectoryFile = NTSTATUS(NTAPI*)(HANDLE, HANDLE, PVOID, PVOID, PIO_STATUS_BLOCK,
                                                PVOID, ULONG, FILE_INFORMATION_CLASS, BOOLEAN,
                                                PUNICODE_STRING, BOOLEAN);
    using StatusToError = ULONG(NTAPI*)(NTSTATUS);

    CreateFile Create = nullptr;
    SetInformationFile SetInformation = nullptr;
    QueryDirectoryFile QueryDirectory = nullptr;
    StatusToError ToError = nullptr;

    static const NtCalls& Get() {
        static const NtCalls calls = [] {
            NtCalls c;
            if (const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll")) {
                c.Create = Lookup<CreateFile>(ntdll, "NtCreateFile");
                c.SetInformation = Lookup<SetInformationFile>(ntdll, "NtSetInformationFile");
                c.QueryDirectory = Lookup<QueryDirectoryFile>(ntdll, "NtQueryDirectoryFile");
                c.ToError = Lookup<StatusToError>(ntdll, "RtlNtStatusToDosError");
            }
            return c;
        }();
        return calls;
    }

private:
    template <typename F> static F Lookup(HMODULE module, const char* name) {
        return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    }
};

constexpr NTSTATUS kStatusObjectNameNotFound = static_cast<NTSTATUS>(0xC0000034L);
constexpr NTSTATUS kStatusObjectPathNotFound = static_cast<NTSTATUS>(0xC000003AL);
constexpr NTSTATUS kStatusObjectNameCollision = static_cast<NTSTATUS>(0xC0000035L);
constexpr NTSTATUS kStatusNoSuchFile = static_cast<NTSTATUS>(0xC000000FL);
constexpr NTSTATUS kStatusNoMoreFiles = static_cast<NTSTATUS>(0x80000006L);

// One entry of a folder's listing (FileDirectoryInformation).
struct DirectoryEntry {
    ULONG NextEntryOffset;
    ULONG FileIndex;
    LARGE_INTEGER CreationTime, LastAccessTime, LastWriteTime, ChangeTime;
    LARGE_INTEGER EndOfFile, AllocationSize;
    ULONG FileAttributes;
    ULONG FileNameLength;
    WCHAR FileName[1];
};

// The system's text for a native status, worded as for its Win32 error.
std::string StatusText(NTSTATUS status) {
    const NtCalls& nt = NtCalls::Get();
    return SystemMessage(nt.ToError ? nt.ToError(status) : ERROR_GEN_FAILURE);
}

std::string MissingCallText() {
    return SystemMessage(ERROR_PROC_NOT_FOUND);
}

// One name inside the folder: no separator, no dot name, and none of the
// characters a folder's listing would take as a pattern.
bool IsLeaf(const std::filesystem::path& leaf) {
    const std::wstring& name = leaf.native();
    return !name.empty() && name != L"." && name != L".." &&
           name.find_first_of(L"\\/:*?<>\"") == std::wstring::npos;
}

// A name relative to a held folder, as the native calls take it.
class RelativeName {
public:
    RelativeName(HANDLE root, const std::filesystem::path& leaf) : text_(leaf.native()) {
        name_.Buffer = text_.data();
        name_.Length = static_cast<USHORT>(text_.size() * sizeof(wchar_t));
        name_.MaximumLength = name_.Length;
        InitializeObjectAttributes(&attributes_, &name_, OBJ_CASE_INSENSITIVE, root, nullptr);
    }
    POBJECT_ATTRIBUTES Get() { return &attributes_; }

private:
    std::wstring text_;
    UNICODE_STRING name_{};
    OBJECT_ATTRIBUTES attributes_{};
};

// Opens `leaf` inside the folder held by `root`, a link there opened itself.
NTSTATUS OpenRelative(HANDLE root, const std::filesystem::path& leaf, ACCESS_MASK access,
                      ULONG share, ULONG disposition, ULONG options, HANDLE& handle,
                      ULONG_PTR* information = nullptr) {
    const NtCalls& nt = NtCalls::Get();
    if (!nt.Create)
        return static_cast<NTSTATUS>(0xC0000002L); // STATUS_NOT_IMPLEMENTED
    RelativeName name(root, leaf);
    IO_STATUS_BLOCK io{};
    handle = nullptr;
    const NTSTATUS status = nt.Create(
        &handle, access | SYNCHRONIZE, name.Get(), &io, nullptr, FILE_ATTRIBUTE_NORMAL, share,
        disposition, options | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_REPARSE_POINT, nullptr, 0);
    if (status < 0)
        handle = nullptr;
    else if (information)
        *information = io.Information;
    return status;
}

class ScopedHandle {
public:
    explicit ScopedHandle(HANDLE h) : h_(h) {}
    ~ScopedHandle() {
        if (h_)
            CloseHandle(h_);
    }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
    HANDLE Get() const { return h_; }

private:
    HANDLE h_;
};

// Whether the name's own attributes say link while the handle opened at it
// does not: Wine opens where a link made on its Unix side leads even when
// asked for the link itself. Such a handle is not the name's, and nothing is
// done through it.
bool OpenedThroughALink(HANDLE opened, bool nameIsLink) {
    if (!nameIsLink)
        return false;
    BY_HANDLE_FILE_INFORMATION information{};
    return !GetFileInformationByHandle(opened, &information) ||
           !(information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

} // namespace

FolderHandle FolderHandle::Open(const std::filesystem::path& folder) {
    const HANDLE h =
        CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | READ_CONTROL,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        ThrowFileError("Nem sikerült megnyitni a mappát", folder, LastSystemErrorText());
    FolderHandle held = Adopt(h, folder);
    // The name's own attributes too: Wine follows a link made on its Unix side.
    BY_HANDLE_FILE_INFORMATION information{};
    const DWORD byName = GetFileAttributesW(folder.c_str());
    if (!GetFileInformationByHandle(h, &information))
        held.Fail("Nem sikerült megnyitni a mappát", {}, LastSystemErrorText());
    const DWORD attributes =
        information.dwFileAttributes |
        (byName == INVALID_FILE_ATTRIBUTES ? 0 : byName & FILE_ATTRIBUTE_REPARSE_POINT);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        held.Fail("Nem sikerült megnyitni a mappát", {}, SystemMessage(ERROR_DIRECTORY));
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        held.Fail("Nem sikerült megnyitni a mappát", {}, std::string(kLinkAtNameText));
    return held;
}

FolderHandle FolderHandle::Adopt(void* handle, std::filesystem::path folder) {
    FolderHandle held;
    held.handle_ = handle == INVALID_HANDLE_VALUE ? nullptr : handle;
    held.path_ = std::move(folder);
    return held;
}

bool FolderHandle::IsOpen() const {
    return handle_ != nullptr;
}

void FolderHandle::Close() noexcept {
    if (handle_) {
        CloseHandle(handle_);
        handle_ = nullptr;
    }
}

FolderHandle::Entry FolderHandle::Query(const std::filesystem::path& leaf) const {
    if (!IsLeaf(leaf))
        Fail("Nem sikerült megnyitni a fájlt", leaf, SystemMessage(ERROR_INVALID_NAME));
    const NtCalls& nt = NtCalls::Get();
    if (!nt.QueryDirectory)
        Fail("Nem sikerült megnyitni a fájlt", leaf, MissingCallText());
    // The name's own entry in the held folder's listing: its attributes are
    // the link's when one is there, never those of where it leads. A listing
    // keeps the pattern of its first query, so each look opens the held
    // folder anew, relative to its handle (an empty name is the folder).
    HANDLE listing = nullptr;
    NTSTATUS status =
        OpenRelative(handle_, std::filesystem::path(), FILE_LIST_DIRECTORY,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN,
                     FILE_DIRECTORY_FILE | FILE_OPEN_FOR_BACKUP_INTENT, listing);
    if (status < 0)
        Fail("Nem sikerült megnyitni a fájlt", leaf, StatusText(status));
    const ScopedHandle folder(listing);
    std::wstring text = leaf.native();
    UNICODE_STRING name{};
    name.Buffer = text.data();
    name.Length = static_cast<USHORT>(text.size() * sizeof(wchar_t));
    name.MaximumLength = name.Length;
    alignas(8) unsigned char buffer[sizeof(DirectoryEntry) + 520 * sizeof(wchar_t)];
    IO_STATUS_BLOCK io{};
    status = nt.QueryDirectory(
        listing, nullptr, nullptr, nullptr, &io, buffer, sizeof buffer,
        static_cast<FILE_INFORMATION_CLASS>(1) /* FileDirectoryInformation */, TRUE, &name, TRUE);
    Entry entry;
    if (status == kStatusNoSuchFile || status == kStatusNoMoreFiles ||
        status == kStatusObjectNameNotFound)
        return entry;
    if (status < 0)
        Fail("Nem sikerült megnyitni a fájlt", leaf, StatusText(status));
    const auto* found = reinterpret_cast<const DirectoryEntry*>(buffer);
    entry.Link = (found->FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    entry.Kind =
        (found->FileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryKind::Folder : EntryKind::File;
    return entry;
}

BinaryFile FolderHandle::CreateNew(const std::filesystem::path& leaf) {
    if (!IsLeaf(leaf))
        Fail("Nem sikerült létrehozni a fájlt", leaf, SystemMessage(ERROR_INVALID_NAME));
    HANDLE h = nullptr;
    const NTSTATUS status =
        OpenRelative(handle_, leaf, GENERIC_READ | GENERIC_WRITE, 0, FILE_CREATE,
                     FILE_NON_DIRECTORY_FILE | 0x00000004 /* FILE_SEQUENTIAL_ONLY */, h);
    if (status < 0)
        Fail("Nem sikerült létrehozni a fájlt", leaf, StatusText(status));
    BinaryFile file;
    file.handle_ = h;
    file.path_ = path_ / leaf;
    return file;
}

void FolderHandle::Remove(const std::filesystem::path& leaf) {
    const Entry entry = Query(leaf);
    if (entry.Kind == EntryKind::Missing)
        return;
    if (entry.Kind == EntryKind::Folder && !entry.Link)
        Fail("Nem sikerült törölni a fájlt", leaf, SystemMessage(ERROR_ACCESS_DENIED));
    HANDLE h = nullptr;
    NTSTATUS status = OpenRelative(handle_, leaf, DELETE | FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   FILE_OPEN, FILE_OPEN_FOR_BACKUP_INTENT, h);
    if (status == kStatusObjectNameNotFound || status == kStatusObjectPathNotFound)
        return;
    if (status < 0)
        Fail("Nem sikerült törölni a fájlt", leaf, StatusText(status));
    const ScopedHandle opened(h);
    if (OpenedThroughALink(h, entry.Link))
        Fail("Nem sikerült törölni a fájlt", leaf, std::string(kLinkAtNameText));
    FILE_DISPOSITION_INFORMATION disposition{};
    disposition.DoDeleteFile = TRUE;
    IO_STATUS_BLOCK io{};
    status = NtCalls::Get().SetInformation(h, &io, &disposition, sizeof disposition,
                                           FileDispositionInformation);
    if (status < 0)
        Fail("Nem sikerült törölni a fájlt", leaf, StatusText(status));
}

bool FolderHandle::Rename(const std::filesystem::path& from, const std::filesystem::path& to,
                          bool replace) {
    if (!IsLeaf(from) || !IsLeaf(to))
        Fail("Nem sikerült átnevezni a fájlt", to, SystemMessage(ERROR_INVALID_NAME));
    const NtCalls& nt = NtCalls::Get();
    if (!nt.SetInformation)
        Fail("Nem sikerült átnevezni a fájlt", to, MissingCallText());
    const Entry entry = Query(from);
    HANDLE h = nullptr;
    NTSTATUS status = OpenRelative(handle_, from, DELETE | FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   FILE_OPEN, FILE_OPEN_FOR_BACKUP_INTENT, h);
    if (status < 0)
        Fail("Nem sikerült átnevezni a fájlt", from, StatusText(status));
    const ScopedHandle opened(h);
    if (OpenedThroughALink(h, entry.Link))
        Fail("Nem sikerült átnevezni a fájlt", from, std::string(kLinkAtNameText));
    // The new name is a leaf of the same held folder, given by its handle.
    const std::wstring& name = to.native();
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFORMATION) +
                                      name.size() * sizeof(wchar_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFORMATION*>(buffer.data());
    rename->ReplaceIfExists = replace ? TRUE : FALSE;
    rename->RootDirectory = handle_;
    rename->FileNameLength = static_cast<ULONG>(name.size() * sizeof(wchar_t));
    std::memcpy(rename->FileName, name.data(), rename->FileNameLength);
    IO_STATUS_BLOCK io{};
    status =
        nt.SetInformation(h, &io, rename, static_cast<ULONG>(buffer.size()), FileRenameInformation);
    if (!replace && status == kStatusObjectNameCollision)
        return false;
    if (status < 0)
        Fail("Nem sikerült átnevezni a fájlt", to, StatusText(status));
    return true;
}

void FolderHandle::RemoveSelf() {
    const NtCalls& nt = NtCalls::Get();
    if (!nt.SetInformation)
        Fail("Nem sikerült törölni a mappát", {}, MissingCallText());
    FILE_DISPOSITION_INFORMATION disposition{};
    disposition.DoDeleteFile = TRUE;
    IO_STATUS_BLOCK io{};
    const NTSTATUS status = nt.SetInformation(handle_, &io, &disposition, sizeof disposition,
                                              FileDispositionInformation);
    if (status < 0)
        Fail("Nem sikerült törölni a mappát", {}, StatusText(status));
    Close(); // the folder goes with its last handle, which is this one
}

bool FolderHandle::CreateFolder(const std::filesystem::path& leaf) {
    if (!IsLeaf(leaf))
        Fail("Nem sikerült létrehozni a mappát", leaf, SystemMessage(ERROR_INVALID_NAME));
    HANDLE h = nullptr;
    const NTSTATUS status =
        OpenRelative(handle_, leaf, FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     FILE_CREATE, FILE_DIRECTORY_FILE | FILE_OPEN_FOR_BACKUP_INTENT, h);
    if (status == kStatusObjectNameCollision)
        return false;
    if (status < 0)
        Fail("Nem sikerült létrehozni a mappát", leaf, StatusText(status));
    CloseHandle(h);
    return true;
}

FolderHandle FolderHandle::OpenFolder(const std::filesystem::path& leaf, bool removable) const {
    if (!IsLeaf(leaf))
        Fail("Nem sikerült megnyitni a mappát", leaf, SystemMessage(ERROR_INVALID_NAME));
    // As a hold by its path asks (winsvc/FolderSafety.h): listing takes part
    // in the sharing check, deleting is not shared; the access list is
    // changed through the hold (the grant), which takes no part in it.
    HANDLE h = nullptr;
    const NTSTATUS status =
        OpenRelative(handle_, leaf,
                     FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | READ_CONTROL | WRITE_DAC |
                         (removable ? DELETE : 0),
                     FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_OPEN, FILE_OPEN_FOR_BACKUP_INTENT, h);
    FolderHandle held;
    held.path_ = path_ / leaf;
    if (status == kStatusObjectNameNotFound || status == kStatusObjectPathNotFound)
        return held;
    if (status < 0)
        Fail("Nem sikerült megnyitni a mappát", leaf, StatusText(status));
    held.handle_ = h;
    return held;
}

BinaryFile FolderHandle::OpenRead(const std::filesystem::path& relative) const {
    std::vector<std::filesystem::path> names(relative.begin(), relative.end());
    HANDLE at = handle_;
    std::vector<HANDLE> opened;
    const auto close = [&] {
        for (const HANDLE h : opened)
            CloseHandle(h);
        opened.clear();
    };
    BinaryFile file;
    file.path_ = path_ / relative;
    for (size_t i = 0; i < names.size(); ++i) {
        const bool last = i + 1 == names.size();
        if (!IsLeaf(names[i])) {
            close();
            Fail("Nem sikerült megnyitni a fájlt", relative, SystemMessage(ERROR_INVALID_NAME));
        }
        HANDLE h = nullptr;
        const NTSTATUS status =
            last ? OpenRelative(at, names[i], GENERIC_READ, FILE_SHARE_READ, FILE_OPEN,
                                FILE_NON_DIRECTORY_FILE | 0x00000004 /* FILE_SEQUENTIAL_ONLY */, h)
                 : OpenRelative(at, names[i], FILE_LIST_DIRECTORY | FILE_TRAVERSE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN,
                                FILE_DIRECTORY_FILE | FILE_OPEN_FOR_BACKUP_INTENT, h);
        if (status < 0) {
            close();
            // A folder on the way that is missing is a path not found, as by its path.
            const bool missing =
                status == kStatusObjectNameNotFound || status == kStatusObjectPathNotFound;
            Fail("Nem sikerült megnyitni a fájlt", relative,
                 !last && missing ? SystemMessage(ERROR_PATH_NOT_FOUND) : StatusText(status));
        }
        BY_HANDLE_FILE_INFORMATION information{};
        if (GetFileInformationByHandle(h, &information) &&
            (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            CloseHandle(h);
            close();
            Fail("Nem sikerült megnyitni a fájlt", relative, std::string(kLinkAtNameText));
        }
        if (last) {
            file.handle_ = h;
        } else {
            opened.push_back(h);
            at = h;
        }
    }
    close();
    return file;
}

BinaryFile FolderHandle::OpenUnlinked(const std::filesystem::path& leaf, bool emptied,
                                      bool& created) {
    BinaryFile file;
    file.path_ = path_ / leaf;
    created = false;
    if (!IsLeaf(leaf))
        Fail("Nem sikerült megnyitni a fájlt", leaf, SystemMessage(ERROR_INVALID_NAME));
    const ULONG options = FILE_NON_DIRECTORY_FILE | 0x00000004 /* FILE_SEQUENTIAL_ONLY */;
    HANDLE h = nullptr;
    // Made anew, or else opened as it is; a name that comes or goes between
    // the two tries is tried again.
    for (int attempt = 0; attempt < 3 && !h; ++attempt) {
        NTSTATUS status =
            OpenRelative(handle_, leaf, GENERIC_READ | GENERIC_WRITE, 0, FILE_CREATE, options, h);
        if (status >= 0) {
            created = true;
            break;
        }
        if (status != kStatusObjectNameCollision)
            Fail("Nem sikerült létrehozni a fájlt", leaf, StatusText(status));
        status =
            OpenRelative(handle_, leaf, GENERIC_READ | GENERIC_WRITE, 0, FILE_OPEN, options, h);
        if (status < 0 && status != kStatusObjectNameNotFound)
            Fail("Nem sikerült megnyitni a fájlt", leaf, StatusText(status));
    }
    if (!h)
        Fail("Nem sikerült megnyitni a fájlt", leaf, SystemMessage(ERROR_FILE_NOT_FOUND));
    file.handle_ = h;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info))
        file.Fail("Nem sikerült megnyitni a fájlt");
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        ThrowFileError("Nem sikerült megnyitni a fájlt", file.path_, std::string(kLinkAtNameText));
    if (info.nNumberOfLinks > 1)
        ThrowFileError("Nem sikerült megnyitni a fájlt", file.path_, std::string(kHardLinkedText));
    if (emptied && !created && !SetEndOfFile(h))
        file.Fail("Nem sikerült megnyitni a fájlt");
    return file;
}

} // namespace zelvona
