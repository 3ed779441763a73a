#include "FileAccess.h"

#include "Cp1250.h"
#include "Sha256.h"

#include <utility>

namespace zelvona {

ReadFaultHook g_readFaultForTesting = nullptr;

std::string PathToUtf8(const std::filesystem::path& path) {
#ifdef _WIN32
    const std::wstring& w = path.native();
    return Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(w.data()), w.size()));
#else
    return path.native();
#endif
}

std::filesystem::path PathFromUtf8(std::string_view utf8) {
#ifdef _WIN32
    const std::u16string w = Utf8ToUtf16(utf8);
    return std::filesystem::path(std::wstring(w.begin(), w.end()));
#else
    return std::filesystem::path(std::string(utf8));
#endif
}

void BinaryFile::Digest(const unsigned char* data, size_t size) {
    if (!digest_ || position_ != digested_ || size == 0)
        return;
    digest_->Update(data, size);
    digested_ += static_cast<int64_t>(size);
}

BinaryFile::BinaryFile(BinaryFile&& other) noexcept {
    *this = std::move(other);
}

BinaryFile& BinaryFile::operator=(BinaryFile&& other) noexcept {
    if (this != &other) {
        Close();
        path_ = std::move(other.path_);
        position_ = other.position_;
        writeError_ = std::move(other.writeError_);
        digest_ = std::exchange(other.digest_, nullptr);
        digested_ = other.digested_;
#ifdef _WIN32
        handle_ = other.handle_;
        other.handle_ = nullptr;
#else
        fd_ = other.fd_;
        other.fd_ = -1;
        flusher_ = std::move(other.flusher_);
#endif
    }
    return *this;
}

BinaryFile::~BinaryFile() {
    Close();
}

void ThrowFileError(std::string_view what, const std::filesystem::path& path,
                    const std::string& reason) {
    // "Zelvona.ini" alone does not say which folder was searched.
    std::error_code error;
    std::filesystem::path shown = path.empty() ? path : std::filesystem::absolute(path, error);
    if (error)
        shown = path;
    throw FileError(std::string(what) + ": \"" + PathToUtf8(shown) + "\". " + reason, reason);
}

void BinaryFile::Fail(std::string_view what) const {
    ThrowFileError(what, path_, LastSystemErrorText());
}

std::vector<std::filesystem::path> FolderNamesInside(const std::filesystem::path& root,
                                                     const std::filesystem::path& inside) {
    const auto refuse = [&] {
        ThrowFileError("Nem sikerült megnyitni a mappát", root / inside,
                       std::string(kLeavesTheFolderText));
    };
    if (inside.has_root_name() || inside.has_root_directory())
        refuse();
    std::vector<std::filesystem::path> names;
    for (const std::filesystem::path& name : inside) {
        const auto& text = name.native();
        if (text.empty() || name == ".")
            continue;
        // ':' names a drive or, on Windows, a stream of the folder before it;
        // no folder of a package has one on either system.
        if (name == ".." || text.find(':') != text.npos)
            refuse();
        names.push_back(name);
    }
    return names;
}

HeldFolder::HeldFolder(HeldFolder&& other) noexcept {
    *this = std::move(other);
}

HeldFolder& HeldFolder::operator=(HeldFolder&& other) noexcept {
    if (this != &other) {
        Close();
        path_ = std::move(other.path_);
#ifdef _WIN32
        handles_ = std::move(other.handles_);
        other.handles_.clear();
#else
        fd_ = other.fd_;
        other.fd_ = -1;
#endif
    }
    return *this;
}

HeldFolder::~HeldFolder() {
    Close();
}

FolderHandle::FolderHandle(FolderHandle&& other) noexcept {
    *this = std::move(other);
}

FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept {
    if (this != &other) {
        Close();
        path_ = std::move(other.path_);
#ifdef _WIN32
        handle_ = other.handle_;
        other.handle_ = nullptr;
#else
        fd_ = other.fd_;
        other.fd_ = -1;
#endif
    }
    return *this;
}

FolderHandle::~FolderHandle() {
    Close();
}

void FolderHandle::Fail(std::string_view what, const std::filesystem::path& leaf,
                        const std::string& reason) const {
    ThrowFileError(what, leaf.empty() ? path_ : path_ / leaf, reason);
}

} // namespace zelvona
