// Recording fakes of the install run's two ports, shared by the tests that
// drive the real install sequence.
//
// The fake system maps Windows paths onto a temporary folder ("C:\Setup\x"
// becomes <tmp>/c/Setup/x), so folders, the package and the extracted files
// are real; the registry, processes, shortcuts and restarts are recorded.
#pragma once

#include "install/InstallPlan.h" // SystemFacts
#include "install/InstallPorts.h"
#include "install/InstallRules.h" // IsDatabaseFile

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "TextRules.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvona::test {

using namespace zelvona::install;

// Everything both fakes did, in one list, so that order across them shows.
using Log = std::vector<std::string>;

class FakeUi : public InstallUi {
public:
    explicit FakeUi(Log& log) : log_(log) {}

    void RunStarted() override {
        working = true;
        ++started;
        log_.push_back("run:started");
    }
    void WorkEnded(bool done) override {
        working = false;
        completed = done;
        log_.push_back(done ? "work:completed" : "work:failed");
    }
    void RunEnded() override {
        if (onRunEnded)
            onRunEnded();
        ++ended;
        log_.push_back("run:ended");
    }
    void StatusChanged(const std::string& text) override {
        status = text;
        log_.push_back("status:" + text);
    }
    void ProgressChanged(Progress progress, bool stepped) override {
        EXPECT_GE(progress.Position, 0);
        EXPECT_LE(progress.Position, progress.Maximum);
        if (stepped) {
            EXPECT_TRUE(progress.Position == position + 1 || progress.Position == max)
                << "a step moves the bar by one, or leaves it at its end";
            ++stepsSinceZero;
            log_.push_back("step");
        } else if (progress.Position == 0) {
            stepsSinceZero = 0;
        }
        position = progress.Position;
        max = progress.Maximum;
        if (onProgress)
            onProgress();
    }
    void ShowMessage(MessageKind kind, const std::string& text) override {
        boxes.push_back((kind == MessageKind::Error ? "Hiba: " : "Információ: ") + text);
        workingAtBoxes.push_back(working);
        log_.push_back("box:" + boxes.back());
    }
    bool Confirm(Question question) override {
        const std::string text = QuestionText(question);
        boxes.push_back("Megerősítés: " + text);
        workingAtBoxes.push_back(working);
        log_.push_back("box:" + boxes.back());
        if (answers.empty())
            throw std::logic_error("unexpected question: " + text);
        const bool yes = answers.front();
        answers.pop_front();
        return yes;
    }
    void PackageChecked(bool sound, const std::string& problem) override {
        log_.push_back(sound ? "package:sound" : "package:damaged:" + problem);
    }
    // The run's log lines, kept apart from the events.
    void Noted(const std::string& line) override {
        notes.push_back(line);
        if (onNote)
            onNote(line);
    }
    // Counts the archive work handed over to be run while the window paints.
    void KeepResponsiveWhile(const std::function<void()>& work) override {
        ++responsiveRuns;
        if (onKeepResponsive)
            onKeepResponsive();
        work();
    }
    int responsiveRuns = 0;
    std::function<void()> onKeepResponsive; // before the work, as a front end may fail to start it

    int started = 0, ended = 0;
    bool working = false;          // between the run's start and the end of its work
    std::optional<bool> completed; // as the work ended
    std::string status = "Kérem, olvassa el a felhasználási szerződést!";
    int max = 100, position = 0;
    int stepsSinceZero = 0;
    std::vector<std::string> boxes;
    std::vector<bool> workingAtBoxes;
    std::deque<bool> answers;
    std::vector<std::string> notes;
    std::function<void()> onProgress; // after each move of the bar, where the window catches up
    std::function<void()> onRunEnded;
    std::function<void(const std::string&)> onNote;

private:
    // Held by reference and shared with FakeSystem, so the log must outlive both fakes.
    Log& log_;
};

inline InstallSystem::ProcessResult Exited(uint32_t code) {
    InstallSystem::ProcessResult result;
    result.Succeeded = true;
    result.ExitCode = code;
    return result;
}
// Sets only the reason; the other fields keep the defaults of ProcessResult.
inline InstallSystem::ProcessResult NotStarted(const std::string& reason) {
    InstallSystem::ProcessResult result;
    result.Error = reason;
    return result;
}
inline InstallSystem::RestartResult Restarted() {
    InstallSystem::RestartResult result;
    result.Succeeded = true;
    return result;
}
inline InstallSystem::RestartResult RestartRefused(const std::string& reason) {
    InstallSystem::RestartResult result;
    result.Error = reason;
    return result;
}

// One RunProcess call. It is filled by position from a braced list there, so the order of the
// fields matters.
struct ProcessCall {
    std::string program, parameters, commandLine;
    bool visible, wait;
    std::string workingFolder;
    // The program file's bytes as it started; none for a system tool's bare name.
    std::optional<Bytes> ran;
};

class FakeSystem : public InstallSystem {
public:
    FakeSystem(Log& log, std::filesystem::path root) : log_(log), root_(std::move(root)) {}

    // Where a Windows path of the fake machine lies on this side.
    std::filesystem::path NativePath(const std::string& path) const {
        if (path.size() < 3 || path[1] != ':' || path[2] != '\\')
            throw std::logic_error("not an absolute Windows path: " + path);
        std::filesystem::path native =
            root_ / std::string(1, static_cast<char>(std::tolower(path[0])));
        size_t start = 3;
        while (start <= path.size()) {
            const size_t end = std::min(path.find('\\', start), path.size());
            if (end > start)
                native /= path.substr(start, end - start);
            start = end + 1;
        }
        return native;
    }
    // A symbolic link on this side stands for a link or junction on Windows.
    PathState QueryPath(const std::string& path) override {
        const PathState state = LookAt(path);
        // What happens on the machine right after the answer.
        if (onQueryPath)
            onQueryPath(path);
        return state;
    }
    PathState LookAt(const std::string& path) {
        PathState state;
        if (const auto it = unreadablePaths.find(path); it != unreadablePaths.end()) {
            state.Kind = PathKind::Unknown;
            state.Error = it->second;
            return state;
        }
        const auto status = std::filesystem::symlink_status(NativePath(path));
        state.ReparsePoint = std::filesystem::is_symlink(status);
        const auto target = state.ReparsePoint ? std::filesystem::status(NativePath(path)) : status;
        if (std::filesystem::is_directory(target))
            state.Kind = PathKind::Folder;
        else if (std::filesystem::exists(status))
            state.Kind = PathKind::File;
        return state;
    }
    // A held folder is a token that the fake counts; while one is held, the
    // fake's other users cannot move or remove it or a folder above it
    // (UserMove), as Windows refuses them while a handle without delete
    // sharing is open on it or below it.
    class FakeHold : public FolderHold {
    public:
        FakeHold(FakeSystem& system, std::string path)
            : FolderHold(path), system_(system), path_(std::move(path)) {
            // The folder itself, held by a descriptor as Windows holds it by
            // a handle; a link or a file in its place is held as itself.
            const std::filesystem::path native = system_.NativePath(path_);
            int fd = ::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0)
                fd = ::open(native.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
            Init(FolderHandle::Adopt(fd, native));
        }
        FakeHold(FakeSystem& system, std::string path, FolderHandle opened)
            : FolderHold(path), system_(system), path_(std::move(path)) {
            Init(std::move(opened));
        }
        ~FakeHold() override {
            system_.heldFolders.erase(system_.heldFolders.find(path_));
            system_.log_.push_back("release:" + path_);
        }
        FolderHandle& Handle() override { return folder_; }
        // The object itself, as a handle holds it: what its name leads to
        // later is another matter.
        std::pair<dev_t, ino_t> object{};
        // For what is reached relative to it; -1 when what is held is no folder.
        int folder = -1;

    private:
        void Init(FolderHandle opened) {
            system_.heldFolders.insert(path_);
            folder_ = std::move(opened);
            struct stat info {};
            if (folder_.NativeHandle() >= 0 && ::fstat(folder_.NativeHandle(), &info) == 0) {
                object = {info.st_dev, info.st_ino};
                if (S_ISDIR(info.st_mode))
                    folder = folder_.NativeHandle();
            }
        }

        FakeSystem& system_;
        std::string path_;
        FolderHandle folder_;
    };
    HeldFolder HoldFolder(const std::string& path, bool owner) override {
        return Hold(path, owner, [&] { return LookAt(path); },
                    [&] { return std::make_unique<FakeHold>(*this, path); });
    }
    // A hold by its path or inside another: `look` says what is there,
    // `hold` opens it; the rest is the same either way.
    template <typename Look, typename MakeHold>
    HeldFolder Hold(const std::string& path, bool owner, Look look, MakeHold hold) {
        log_.push_back("hold:" + path + (owner ? "|owner" : ""));
        HeldFolder facts;
        if (const auto it = unholdableFolders.find(path); it != unholdableFolders.end()) {
            facts.Self.Kind = PathKind::Unknown;
            facts.Self.Error = it->second;
            return facts;
        }
        facts.Self = look();
        if (facts.Self.Kind == PathKind::Missing || facts.Self.Kind == PathKind::Unknown)
            return facts;
        facts.Hold = hold();
        if (owner && facts.Self.Kind == PathKind::Folder && !facts.Self.ReparsePoint)
            if (const auto it = folderOwners.find(path); it != folderOwners.end()) {
                facts.OwnerTrusted = false;
                facts.Owner = it->second;
            }
        return facts;
    }
    // Access lists: one per file or folder (device and inode), as an access
    // list belongs to the object, not to a name; those not set read as
    // DefaultList(). Reached only through a hold, as the port says.
    using Object = std::pair<dev_t, ino_t>;
    std::map<Object, std::vector<AccessEntry>> lists;
    // What a folder inherits from a drive root or ProgramData that only
    // administrators may change: Administrators, SYSTEM, Users read and run,
    // CREATOR OWNER for what is made inside.
    static std::vector<AccessEntry> DefaultList() {
        using K = AccessEntry::Kind;
        constexpr uint8_t oici = kObjectInherit | kContainerInherit | kInheritedEntry;
        return {{K::Allow, "S-1-5-32-544", kFileAllAccess, oici},
                {K::Allow, "S-1-5-18", kFileAllAccess, oici},
                {K::Allow, "S-1-5-32-545", 0x001200A9, oici},
                {K::Allow, "S-1-3-0", 0x10000000, oici | kInheritOnly}};
    }
    // The protected list of CreateFolderTree's AdministratorsOnly and of ProtectFolder.
    static std::vector<AccessEntry> AdministratorsList() {
        using K = AccessEntry::Kind;
        constexpr uint8_t oici = kObjectInherit | kContainerInherit;
        return {{K::Allow, "S-1-5-32-544", kFileAllAccess, oici},
                {K::Allow, "S-1-5-18", kFileAllAccess, oici},
                {K::Allow, "S-1-5-32-545", 0x001200A9, oici}};
    }
    static std::optional<Object> ObjectAt(const std::filesystem::path& native) {
        struct stat info {};
        if (::lstat(native.c_str(), &info) != 0)
            return std::nullopt;
        return Object{info.st_dev, info.st_ino};
    }
    std::vector<AccessEntry> ListOf(const std::filesystem::path& native) const {
        const auto object = ObjectAt(native);
        const auto it = object ? lists.find(*object) : lists.end();
        return it == lists.end() ? DefaultList() : it->second;
    }
    void SetList(const std::filesystem::path& native, std::vector<AccessEntry> list) {
        if (const auto object = ObjectAt(native))
            lists[*object] = std::move(list);
    }
    std::vector<AccessEntry>& ListOf(Object object) {
        return lists.try_emplace(object, DefaultList()).first->second;
    }
    Result GrantAccess(FolderHold& folder, const std::string& name, const AccessEntry& entry,
                       const std::string& path) override {
        log_.push_back("grant:" + path);
        grants.push_back(path);
        // What another user does while the grants are given, after the
        // folders' checks.
        if (onGrant)
            onGrant(path);
        if (grantRefusal)
            return Failed(*grantRefusal);
        auto& held = dynamic_cast<FakeHold&>(folder);
        Object object = held.object;
        if (!name.empty()) {
            // The file itself, relative to the held folder, a link never followed.
            struct stat info {};
            if (held.folder < 0 ||
                ::fstatat(held.folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
                return Failed("A rendszer nem találja a megadott fájlt.");
            if (!S_ISREG(info.st_mode) || info.st_nlink != 1)
                return Failed("csatolási pont vagy más néven is elérhető fájl");
            object = {info.st_dev, info.st_ino};
        }
        auto& list = ListOf(object);
        list = WithGrantedEntry(list, entry);
        return {};
    }
    FolderAccess ReadFolderAccess(FolderHold& folder, const std::string& path) override {
        log_.push_back("access:" + path);
        FolderAccess access;
        if (accessUnreadable) {
            access.Succeeded = false;
            access.Error = *accessUnreadable;
            return access;
        }
        access.Who = OtherWhoMayChange(
            ListOf(dynamic_cast<FakeHold&>(folder).object),
            [](std::string_view sid) { return sid == "S-1-5-32-544" || sid == "S-1-5-18"; });
        return access;
    }
    Result ProtectFolder(FolderHold& folder, const std::string& path) override {
        log_.push_back("protect:" + path);
        if (protectRefusal)
            return Failed(*protectRefusal);
        ListOf(dynamic_cast<FakeHold&>(folder).object) = AdministratorsList();
        return {};
    }
    std::vector<std::string> grants; // the paths the grants named, in order
    std::optional<std::string> grantRefusal, protectRefusal, accessUnreadable;
    std::function<void(const std::string&)> onGrant;

    // Another user's program moves `from` to `to` (both Windows paths):
    // refused while `from` or a folder below it is held.
    bool UserMove(const std::string& from, const std::string& to) {
        for (const std::string& held : heldFolders)
            if (held == from || held.rfind(from + "\\", 0) == 0)
                return false;
        std::error_code ec;
        std::filesystem::rename(NativePath(from), NativePath(to), ec);
        return !ec;
    }
    FolderMade CreateFolderTree(const std::string& path, NewFolderAccess access) override {
        const bool ownList = access == NewFolderAccess::AdministratorsOnly;
        log_.push_back("mkdir:" + path + (ownList ? "|admins" : ""));
        FolderMade made;
        made.AccessListKept = !ownList || keepsAccessLists;
        if (failingFolders.count(path)) {
            made.Succeeded = false;
            made.Error = "Hozzáférés megtagadva";
            return made;
        }
        const bool existed = std::filesystem::is_directory(NativePath(path));
        std::error_code ec;
        std::filesystem::create_directories(NativePath(path), ec);
        if (std::filesystem::is_directory(NativePath(path))) {
            if (ownList && !existed) {
                administratorsFolders.insert(path);
                SetList(NativePath(path), AdministratorsList());
            }
            return made;
        }
        made.Succeeded = false;
        made.Error = ec.message();
        return made;
    }
    // Inside a held folder: through its descriptor (openat, renameat,
    // unlinkat), logged as their by-name counterparts are.
    PathState QueryIn(FolderHold& folder, const std::string& leaf) override {
        const std::string path = folder.Path() + "\\" + leaf;
        PathState state;
        if (const auto it = unreadablePaths.find(path); it != unreadablePaths.end()) {
            state.Kind = PathKind::Unknown;
            state.Error = it->second;
        } else {
            state = QueryThrough(folder.Handle(), leaf);
        }
        if (onQueryPath)
            onQueryPath(path);
        return state;
    }
    // A move as the port reports it: `move` says false when the target was taken.
    template <typename DoMove> static Moved Move(DoMove move) {
        Moved moved;
        try {
            moved.TargetTaken = !move();
        } catch (const FileError& e) {
            moved.Error = e.Reason();
        }
        moved.Succeeded = moved.Error.empty() && !moved.TargetTaken;
        if (moved.TargetTaken)
            moved.Error = "A fájl már létezik.";
        return moved;
    }
    Moved RenameIn(FolderHold& folder, const std::string& from, const std::string& to,
                   bool replace) override {
        log_.push_back("move:" + folder.Path() + "\\" + from + "|" + folder.Path() + "\\" + to +
                       (replace ? "" : "|keep"));
        return Move([&] { return folder.Handle().Rename(from, to, replace); });
    }
    Result RemoveIn(FolderHold& folder, const std::string& leaf) override {
        log_.push_back("delete:" + folder.Path() + "\\" + leaf);
        try {
            if (folder.Handle().Query(leaf).Kind == FolderHandle::EntryKind::Folder &&
                !folder.Handle().Query(leaf).Link)
                return Failed("Hozzáférés megtagadva");
            folder.Handle().Remove(leaf);
        } catch (const FileError& e) {
            return Failed(e.Reason());
        }
        return {};
    }
    // The held folder itself goes, wherever its name has gone meanwhile, as
    // Windows removes the object a handle holds.
    Result RemoveHeldFolder(FolderHold& folder) override {
        log_.push_back("rmfolder:" + folder.Path());
        const std::string self = "/proc/self/fd/" + std::to_string(folder.Handle().NativeHandle());
        std::error_code ec;
        const std::filesystem::path where = std::filesystem::read_symlink(self, ec);
        if (ec || ::rmdir(where.c_str()) != 0)
            return Failed(ec ? ec.message() : "A könyvtár nem üres.");
        folder.Handle().Close();
        return {};
    }
    HeldFolder HoldMadeFolder(const std::string& path, bool owner) override {
        return HoldFolder(path, owner);
    }
    HeldFolder HoldFolderIn(FolderHold& parent, const std::string& leaf, bool owner,
                            bool) override {
        const std::string path = parent.Path() + "\\" + leaf;
        return Hold(path, owner, [&] { return QueryIn(parent, leaf); }, [&] {
            return std::make_unique<FakeHold>(*this, path, parent.Handle().OpenFolder(leaf));
        });
    }
    Result CreateFolderIn(FolderHold& parent, const std::string& leaf) override {
        const std::string path = parent.Path() + "\\" + leaf;
        log_.push_back("mkdir:" + path);
        if (failingFolders.count(path))
            return Failed("Hozzáférés megtagadva");
        try {
            if (parent.Handle().CreateFolder(leaf))
                return {};
            const FolderHandle::Entry there = parent.Handle().Query(leaf);
            return there.Kind == FolderHandle::EntryKind::Folder && !there.Link
                       ? Result{}
                       : Failed("Nem hozható létre a fájl, mert már létezik.");
        } catch (const FileError& e) {
            return Failed(e.Reason());
        }
    }
    // Another user turns the folder at `path` into a mount point to
    // `victim` where it stands, as FSCTL_SET_REPARSE_POINT does to an empty
    // folder whatever holds it: a handle already open keeps the folder it
    // opened, a name through it leads to the victim. False when the folder
    // is not empty, which Windows refuses too.
    bool UserMakesMountPoint(const std::string& path, const std::filesystem::path& victim) {
        const std::filesystem::path native = NativePath(path);
        if (!std::filesystem::is_directory(std::filesystem::symlink_status(native)) ||
            !std::filesystem::is_empty(native))
            return false;
        const std::filesystem::path aside = root_ / ".mount-points" / std::to_string(++mountPoints);
        std::filesystem::create_directories(aside.parent_path());
        std::filesystem::rename(native, aside);
        std::filesystem::create_directory_symlink(victim, native);
        return true;
    }
    int mountPoints = 0;

    // Reads the package through its own handle, as the system's does; the
    // opens are counted.
    BinaryFile OpenPackage(const std::string& path) override {
        // Counted and logged ahead of the open, so an attempt that fails shows too.
        ++packageOpens;
        log_.push_back("open:" + path);
        return BinaryFile::Open(NativePath(path), BinaryFile::Mode::Read);
    }
    int packageOpens = 0;

    // The copy lies in "C:\Windows\Temp\Zelvona-<n>", n counting from 1.
    class FakeProgramCopy final : public ProgramCopy {
    public:
        FakeProgramCopy(FakeSystem& system, std::string program, std::string folder)
            : ProgramCopy(std::move(program), std::move(folder)), system_(system) {}
        ~FakeProgramCopy() override { Remove(); }
        Result Remove() override {
            // Remove may be called by the install run and again by the destructor; the flag makes
            // the second call do nothing, so the log holds one "rmdir" for each copy.
            if (!removed_) {
                removed_ = true;
                system_.log_.push_back("rmdir:" + Folder());
                std::filesystem::remove_all(system_.NativePath(Folder()));
            }
            return {};
        }

    private:
        FakeSystem& system_;
        bool removed_ = false;
    };
    CopyResult CopyToAdminFolder(const std::string& program) override {
        CopyResult result;
        const std::string folder = "C:\\Windows\\Temp\\Zelvona-" + std::to_string(++copies);
        const std::string copy = folder + "\\" + program.substr(program.rfind('\\') + 1);
        log_.push_back("copy:" + program + "|" + copy);
        if (copyRefusal) {
            result.Error = folder + ": " + *copyRefusal;
            return result;
        }
        std::filesystem::create_directories(NativePath(folder));
        std::filesystem::copy_file(NativePath(program), NativePath(copy));
        std::ifstream copied(NativePath(copy), std::ios::binary);
        result.Digest = Sha256Of(std::string((std::istreambuf_iterator<char>(copied)),
                                             std::istreambuf_iterator<char>()));
        copyOrigins[copy] = program;
        result.Copy = std::make_unique<FakeProgramCopy>(*this, copy, folder);
        result.Succeeded = true;
        return result;
    }
    int copies = 0;
    std::optional<std::string> copyRefusal;
    std::map<std::string, std::string> copyOrigins; // copy -> the program copied

    ProcessResult RunProcess(const std::string& program, const std::string& parameters,
                             bool visible, bool wait, const std::string& workingFolder) override {
        const std::string commandLine = QuoteIfNeeded(program) + " " + parameters;
        processes.push_back({program, parameters, commandLine, visible, wait, workingFolder, {}});
        log_.push_back("run:" + commandLine);
        if (onRun)
            onRun();
        if (program.find('\\') != std::string::npos &&
            std::filesystem::is_regular_file(NativePath(program)))
            processes.back().ran = ReadBytes(NativePath(program));
        // Results are set by the program's own name, whatever copy of it ran.
        const auto origin = copyOrigins.find(program);
        const auto it = processResults.find(origin == copyOrigins.end() ? program : origin->second);
        return it == processResults.end() ? Exited(0) : it->second;
    }
    // The registry: the settings key's REG_SZ values as text, those of another
    // type (or not as a write of a text leaves them) as stored; the uninstall
    // entry's values as written, in order, and so those of any other place.
    struct PlaceKey {
        bool* Exists;
        std::vector<RegistryValue>* Values;
    };
    PlaceKey KeyAt(RegistryPlace place) {
        if (place == RegistryPlace::UninstallEntry)
            return {&uninstallKey, &uninstall};
        auto& other = otherKeys[place];
        return {&other.first, &other.second};
    }
    static std::string PlaceName(RegistryPlace place) {
        return place == RegistryPlace::ProductSettings ? "product"
               : place == RegistryPlace::UninstallEntry
                   ? "uninstall"
                   : "place " + std::to_string(static_cast<int>(place));
    }
    Result CreateKey(RegistryPlace place) override {
        log_.push_back(place == RegistryPlace::ProductSettings ? "key:product"
                       : place == RegistryPlace::UninstallEntry
                           ? "uninstall"
                           : "key:" + PlaceName(place));
        if (registryRefusal)
            return Failed(*registryRefusal);
        if (place == RegistryPlace::ProductSettings)
            productKeyCreated = true;
        else
            *KeyAt(place).Exists = true;
        return {};
    }
    Result WriteValue(RegistryPlace place, const RegistryValue& value,
                      WriteFailure failure) override {
        const std::optional<RegistryValue> plain = PlainForm(value);
        if (place == RegistryPlace::ProductSettings) {
            log_.push_back("setting:" + value.Name + "=" + (plain ? plain->Text : "(stored)"));
            if (registryRefusal)
                return Failed(*registryRefusal);
            productKeyCreated = true;
            settings.erase(value.Name);
            otherSettings.erase(value.Name);
            if (plain && plain->Kind == RegistryValueKind::String)
                settings[value.Name] = plain->Text;
            else
                otherSettings[value.Name] = StoredForm(value);
            return {};
        }
        if (uninstallWriteThrows && place == RegistryPlace::UninstallEntry) {
            if (failure == WriteFailure::Raised)
                throw std::runtime_error("A(z) DisplayName érték nem írható");
            return Failed("A(z) DisplayName érték nem írható");
        }
        if (registryRefusal)
            return Failed(*registryRefusal);
        const PlaceKey key = KeyAt(place);
        *key.Exists = true;
        const RegistryValue kept = plain ? *plain : value;
        const auto it = std::find_if(key.Values->begin(), key.Values->end(),
                                     [&](const RegistryValue& v) { return v.Name == value.Name; });
        if (it == key.Values->end())
            key.Values->push_back(kept);
        else
            *it = kept;
        return {};
    }
    // The values in the order of `names`, as the system reads them one by one.
    RegistryState ReadRegistry(RegistryPlace place,
                               const std::vector<std::string>& names) override {
        RegistryState state;
        if (place == RegistryPlace::ProductSettings) {
            state.KeyExists = productKeyCreated || !settings.empty() || !otherSettings.empty();
            for (const std::string& name : names)
                if (const auto it = settings.find(name); it != settings.end())
                    state.Values.push_back(
                        StoredForm({name, RegistryValueKind::String, it->second, 0}));
                else if (const auto other = otherSettings.find(name); other != otherSettings.end())
                    state.Values.push_back(other->second);
        } else {
            const PlaceKey key = KeyAt(place);
            state.KeyExists = *key.Exists;
            for (const std::string& name : names)
                if (const auto it =
                        std::find_if(key.Values->begin(), key.Values->end(),
                                     [&](const RegistryValue& v) { return v.Name == name; });
                    it != key.Values->end())
                    state.Values.push_back(StoredForm(*it));
        }
        return state;
    }
    // A value someone else put in one of the run's keys, by its Windows type
    // number (1 REG_SZ, 2 REG_EXPAND_SZ, 3 REG_BINARY, 4 REG_DWORD, 7
    // REG_MULTI_SZ, 11 REG_QWORD), making the key: stored as the system
    // stores it, text as UTF-16 with its NUL (a multi-string with two), a
    // number low byte first, binary bytes as given.
    void PlantRegistryValue(RegistryPlace place, const std::string& name, uint32_t type,
                            const std::string& text, uint64_t number) {
        constexpr uint32_t kBinary = 3, kDword = 4, kMultiSz = 7, kQword = 11;
        RegistryValue stored;
        if (type == kDword) {
            stored = StoredForm({name, RegistryValueKind::Dword, {}, static_cast<uint32_t>(number)});
        } else if (type == kBinary || type == kQword) {
            stored = {name, RegistryValueKind::Stored, {}, 0, type, text};
            if (type == kQword)
                for (int byte = 0; byte < 8; ++byte)
                    stored.Bytes.push_back(static_cast<char>((number >> (8 * byte)) & 0xff));
        } else {
            stored = StoredForm({name, RegistryValueKind::String, text, 0});
            stored.Type = type;
            if (type == kMultiSz)
                stored.Bytes.append(2, '\0');
        }
        const Log::size_type logged = log_.size();
        (void)WriteValue(place, stored, WriteFailure::Reported);
        log_.resize(logged); // someone else's work, not the run's
    }
    Result DeleteRegistryValue(RegistryPlace place, const std::string& name) override {
        log_.push_back("regdel:" + name);
        if (place == RegistryPlace::ProductSettings) {
            settings.erase(name);
            otherSettings.erase(name);
        } else {
            std::vector<RegistryValue>& values = *KeyAt(place).Values;
            values.erase(std::remove_if(values.begin(), values.end(),
                                        [&](const RegistryValue& v) { return v.Name == name; }),
                         values.end());
        }
        return {};
    }
    Result DeleteRegistryKey(RegistryPlace place) override {
        log_.push_back("keydel:" + PlaceName(place));
        if (place == RegistryPlace::ProductSettings) {
            productKeyCreated = false;
            settings.clear();
            otherSettings.clear();
        } else {
            const PlaceKey key = KeyAt(place);
            *key.Exists = false;
            key.Values->clear();
        }
        return {};
    }
    // Link files are real files holding their target, so that they show in
    // the machine's files.
    std::vector<std::string> ShortcutFiles(const std::string& baseName, const std::string& linkName,
                                           bool onDesktop) override {
        std::vector<std::string> files;
        if (onDesktop)
            files.push_back("C:\\Users\\Public\\Desktop\\" + baseName + ".lnk");
        files.push_back("C:\\ProgramData\\Start Menu\\Zelvona\\" + linkName + ".lnk");
        return files;
    }
    std::vector<SavedLink> CreateShortcut(const std::string& folder, const std::string& baseName,
                                          const std::string& linkName, bool onDesktop) override {
        shortcuts.push_back(folder + "|" + baseName + "|" + linkName + "|" +
                            (onDesktop ? "desktop" : "-"));
        log_.push_back("shortcut:" + linkName);
        std::vector<SavedLink> links;
        for (const std::string& file : ShortcutFiles(baseName, linkName, onDesktop)) {
            const bool desktop = file.find("\\Desktop\\") != std::string::npos;
            Result saved = desktop && desktopRefusal ? Failed(*desktopRefusal) : Result{};
            if (saved) {
                std::filesystem::create_directories(NativePath(file).parent_path());
                WriteBytes(NativePath(file), folder + "\\" + baseName + ".exe");
            }
            links.push_back({desktop, file, saved});
        }
        return links;
    }
    Moved RenameFile(const std::string& from, const std::string& to, bool replace) override {
        log_.push_back("move:" + from + "|" + to + (replace ? "" : "|keep"));
        return Move([&] {
            if (!replace)
                return MoveFileIfAbsent(NativePath(from), NativePath(to));
            ReplaceFileWith(NativePath(from), NativePath(to));
            return true;
        });
    }
    Result RemoveFile(const std::string& path) override {
        log_.push_back("delete:" + path);
        const auto native = NativePath(path);
        const auto status = std::filesystem::symlink_status(native);
        if (std::filesystem::is_directory(status))
            return Failed("Hozzáférés megtagadva");
        std::error_code ec;
        std::filesystem::remove(native, ec);
        return ec ? Failed(ec.message()) : Result{};
    }
    Result RemoveFolder(const std::string& path) override {
        log_.push_back("rmfolder:" + path);
        const auto native = NativePath(path);
        const auto status = std::filesystem::symlink_status(native);
        if (!std::filesystem::exists(status))
            return {};
        if (!std::filesystem::is_directory(status) && !std::filesystem::is_symlink(status))
            return Failed("A könyvtárnév érvénytelen.");
        std::error_code ec;
        std::filesystem::remove(native, ec);
        return ec ? Failed("A könyvtár nem üres.") : Result{};
    }
    bool uninstallKey = false;
    StartResult StartProgram(const std::string& program,
                             const std::string& workingFolder) override {
        started.push_back(QuoteIfNeeded(program));
        startedIn.push_back(workingFolder);
        log_.push_back("start:" + QuoteIfNeeded(program));
        StartResult result;
        result.Succeeded = true;
        result.Way = "közvetlenül";
        return result;
    }
    RestartResult RequestRestart() override {
        ++restartRequests;
        log_.push_back("restart");
        return restartResult;
    }

    // The machine's facts, which its side reads once and hands to the run.
    unsigned osMajor = 10;
    std::string installerDir = "C:\\Setup\\";
    std::string programFiles = "C:\\Program Files";
    std::string commonAppData = "C:\\ProgramData";
    SystemFacts Facts() const { return {osMajor, installerDir, programFiles, commonAppData}; }
    std::map<std::string, ProcessResult> processResults;
    std::set<std::string> failingFolders;
    std::map<std::string, std::string> unreadablePaths; // path -> the system's reason
    std::map<std::string, std::string> folderOwners;    // an owner that is not trusted
    std::optional<std::string> registryRefusal;
    std::optional<std::string> desktopRefusal;
    bool uninstallWriteThrows = false;
    RestartResult restartResult = Restarted();
    std::map<std::string, std::string> unholdableFolders; // path -> why it cannot be held
    bool keepsAccessLists = true;                         // false: a FAT drive
    std::function<void()> onRun;
    std::function<void(const std::string&)> onQueryPath;

    std::vector<ProcessCall> processes;
    bool productKeyCreated = false;
    std::map<std::string, std::string> settings;
    std::map<std::string, RegistryValue> otherSettings; // Stored, by name
    // Any other place: whether its key is there, and its values in order.
    std::map<RegistryPlace, std::pair<bool, std::vector<RegistryValue>>> otherKeys;
    std::vector<RegistryValue> uninstall;
    std::vector<std::string> shortcuts;
    std::vector<std::string> started;
    std::vector<std::string> startedIn;
    int restartRequests = 0;
    std::multiset<std::string> heldFolders;
    std::set<std::string> administratorsFolders; // made with their own protected list
    // Whether the file or folder itself (whatever name leads to it) carries
    // the all-users entry that the access step grants.
    bool Granted(const std::filesystem::path& native) const {
        const auto object = ObjectAt(native);
        struct stat info {};
        if (!object || ::stat(native.c_str(), &info) != 0)
            return false;
        const auto it = lists.find({info.st_dev, info.st_ino});
        if (it == lists.end())
            return false;
        return std::any_of(it->second.begin(), it->second.end(), [](const AccessEntry& e) {
            return e.Sid == kEveryoneSid && !(e.Flags & kInheritedEntry);
        });
    }

private:
    Log& log_;
    std::filesystem::path root_;
};

// The bar's steps after it is set to 0 in a full run, as designed: the
// server's status line and setting; the files step's two status lines, a
// step per row of the folders table and per product file; the shortcuts'
// status line; the two settings; the cleared status line.
inline constexpr int kFullRunSteps =
    2 + 2 + static_cast<int>(kFolders.size() + kInstalledFiles.size()) + 1 + 2 + 1;

// The product files of the table, each with bytes of its own: the database
// takes two chunks, the n-th file of the build n thousand bytes.
inline const std::map<std::string, Bytes> kProductBytes = [] {
    std::map<std::string, Bytes> files;
    uint32_t n = 0;
    for (const ProductFile& file : kProductFiles) {
        ++n;
        files.emplace(file.Name, SampleBytes(IsDatabaseFile(file.Name) ? 700000 : 1000 * n, n));
    }
    return files;
}();

} // namespace zelvona::test
