// The install run's ports: the front end it reports to (InstallUi) and the
// machine it works on (InstallSystem). The run knows nothing else of either,
// so it runs the same behind the wizard, without a window, or against test
// fakes.
//
// Texts and paths are UTF-8; paths use '\' as on Windows.
#pragma once

#include "FileAccess.h"
#include "InstallRules.h"
#include "Sha256.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zelvona::install {

// What the run tells its front end, as events of the run: the window maps
// them onto its pages and controls, the run without the wizard logs them (and
// passes them on to the window's progress page with /SILENT). Everything is
// called on the window's thread.
class InstallUi {
public:
    virtual ~InstallUi() = default;

    // Before anything else: from here on nothing may start a second run or
    // turn the page, and the front end shows its progress display.
    virtual void RunStarted() = 0;
    // The run's work is over (the one event after which only the closing
    // report follows): after every step succeeded with `completed`, and
    // before the first error box otherwise. Also when the run raises an error.
    virtual void WorkEnded(bool completed) = 0;
    // The report is given and the run is over: the window closes, which ends
    // the program. Not sent when the work raised an error: the window then
    // stays open on its progress display to show it.
    virtual void RunEnded() = 0;

    enum class Step { DatabaseServer, ProgramFiles, ShortcutsAndRegistration };
    // A step whose component is not chosen starts and ends doing nothing.
    virtual void StepStarted(Step) {}
    // Not sent when the step raised an error.
    virtual void StepEnded(Step, bool /*succeeded*/) {}

    // The status line; empty clears it.
    virtual void StatusChanged(const std::string& text) = 0;
    // Where the progress bar stands: `position` of 0..`maximum`, never past
    // its maximum. `stepped`: one unit of work done, rather than set.
    struct Progress {
        int Position = 0;
        int Maximum = 100; // a new bar's range, until the run sets its own
    };
    virtual void ProgressChanged(Progress progress, bool stepped) = 0;

    // The whole package checked before anything is created; `problem` says
    // what is wrong and where when it is not sound.
    virtual void PackageChecked(bool /*sound*/, const std::string& /*problem*/) {}
    enum class FileResult { Extracted, KeptExisting, NotInPackage, Failed };
    // One product file at its target path: its size when extracted, the
    // archive's reason when it failed.
    virtual void ProductFileDone(const std::string& /*path*/, FileResult /*result*/,
                                 uint64_t /*size*/, const std::string& /*reason*/) {}

    enum class MessageKind { Error, Information };
    // A modal box with an OK button: "Hiba" or "Információ".
    virtual void ShowMessage(MessageKind kind, const std::string& text) = 0;
    // A modal "Megerősítés" box with Yes and No showing QuestionText(question);
    // true only for Yes (No, Escape and the close box all answer no).
    virtual bool Confirm(Question question) = 0;
    // A question the plan carries the answer to, given before the run
    // started: where it would be asked, the run takes that answer instead.
    virtual void QuestionAnsweredBefore(Question /*question*/, bool /*yes*/) {}
    // A line for the run's log: what a failed run put back or left, a change
    // left out because it could not have been put back, a cut run's leftover
    // cleared. A front end without a log lets it go.
    virtual void Noted(const std::string& /*line*/) {}

    // Runs long archive work (checking the package, extracting a file) so
    // that the front end's windows keep painting and answering meanwhile (a
    // log-off question too); returns when the work is done and raises what
    // it raised. Without a window the work runs inline, as by default. The
    // run's only way of staying responsive: between such works the front end
    // brings itself up to date whenever it shows an event of the run.
    virtual void KeepResponsiveWhile(const std::function<void()>& work) { work(); }
};

// The machine the run works on: each call a capability of it (Windows, in
// machine/InstallSystem_win.h; the native fake in the tests, which one
// contract suite holds to the same cases, tests/contract/). What the machine
// says of itself is read once on its side and handed to the plan
// (SystemFacts), not asked here. On a 64-bit build the registry and Program
// Files are the 32-bit ones, as they are for the shipped 32-bit program.
class InstallSystem {
public:
    virtual ~InstallSystem() = default;

    // What a call that changes or starts something gave: whether it did
    // what was asked, and the system's reason when not. Every such call of
    // this port answers with one, its own extras beside it.
    struct Result {
        bool Succeeded = true;
        std::string Error;
        explicit operator bool() const { return Succeeded; }
    };
    // A result that is a failure until the call says it succeeded.
    struct Attempt : Result {
        Attempt() { Succeeded = false; }
    };
    static Result Failed(std::string reason) { return {false, std::move(reason)}; }

    // What is at a path, looked at without following a link or junction
    // there. Only "not found" means Missing: any other failure to look is
    // Unknown, with the system's reason.
    enum class PathKind { Missing, File, Folder, Unknown };
    struct PathState {
        PathKind Kind = PathKind::Missing;
        bool ReparsePoint = false; // a link or junction: it may lead anywhere
        std::string Error;         // when Unknown
    };
    virtual PathState QueryPath(const std::string& path) = 0;
    // What a look through a held folder's handle found, as a PathState;
    // Unknown, with the system's reason, when the look failed.
    static PathState QueryThrough(FolderHandle& folder, const std::filesystem::path& leaf) {
        PathState state;
        try {
            const FolderHandle::Entry entry = folder.Query(leaf);
            state.Kind = entry.Kind == FolderHandle::EntryKind::Missing  ? PathKind::Missing
                         : entry.Kind == FolderHandle::EntryKind::Folder ? PathKind::Folder
                                                                         : PathKind::File;
            state.ReparsePoint = entry.Link;
        } catch (const FileError& e) {
            state.Kind = PathKind::Unknown;
            state.Error = e.Reason();
        }
        return state;
    }

    // A folder held open from its check until the install's work ends: backup
    // semantics, the folder itself and never where a link there leads,
    // shared for reading and writing but not for deleting, so that nobody
    // can rename or remove it meanwhile and its name keeps meaning the
    // folder that was checked. Released when the owner goes.
    class FolderHold {
    public:
        virtual ~FolderHold() = default;
        // The handle everything inside the folder is reached through.
        virtual FolderHandle& Handle() = 0;
        // The path it was held by, for the log only.
        const std::string& Path() const { return path_; }

    protected:
        explicit FolderHold(std::string path) : path_(std::move(path)) {}

    private:
        std::string path_;
    };
    // What the install must know of a folder it opens to all users or writes
    // into, read through the held handle. `Self.Kind` is Missing when nothing
    // is there, Unknown (with the system's reason) when it could not be
    // opened so as to hold it: in use for deletion, say. `owner`: whether its
    // owner is Administrators, SYSTEM, TrustedInstaller or the setup token's
    // default owner.
    struct HeldFolder {
        PathState Self;
        bool OwnerTrusted = true;
        std::string Owner;                // the owner's name when not trusted
        std::string Error;                // the system's reason when the owner could not be read
        std::unique_ptr<FolderHold> Hold; // set whenever something was opened at the path
    };
    virtual HeldFolder HoldFolder(const std::string& path, bool owner) = 0;
    // The same for a folder this run has just made: held so that it can be
    // removed through its hold (RemoveHeldFolder).
    virtual HeldFolder HoldMadeFolder(const std::string& path, bool owner) = 0;

    // Access lists, read and changed through a held folder's handle only: a
    // name is never looked up again, so whatever is at the folder's name by
    // then (a link, another folder) is not what changes. `path` names the
    // folder or file for the log; the calls do not use it.
    //
    // Adds `entry` to the own access list of the held folder (`name` empty)
    // or of the file `name` directly in it, opened relative to the folder's
    // handle and refused when it is a link or has a second name: placed as
    // PlaceGrantedEntry says, with every other entry as it was and nothing
    // below the folder changed (what is in it keeps its lists).
    virtual Result GrantAccess(FolderHold& folder, const std::string& name,
                               const AccessEntry& entry, const std::string& path) = 0;
    // Who other than Administrators, SYSTEM, TrustedInstaller and the setup
    // token's default owner the held folder's own list lets change it
    // (OtherWhoMayChange): `Who` names the account, empty when nobody;
    // failed, with the system's reason, when the list cannot be read.
    struct FolderAccess : Result {
        std::string Who;
    };
    virtual FolderAccess ReadFolderAccess(FolderHold& folder, const std::string& path) = 0;
    // Gives the held folder, in place of its own list, the protected list a
    // folder made with NewFolderAccess::AdministratorsOnly gets; nothing
    // below it changes.
    virtual Result ProtectFolder(FolderHold& folder, const std::string& path) = 0;

    // Creates the folder and every missing folder above it; an existing
    // folder counts as created. The folder itself gets `access` when it is
    // made here; those above it inherit as usual.
    struct FolderMade : Result {
        // False when the drive keeps no access lists at all (FAT, exFAT): the
        // folder was made, and every user can change what is in it.
        bool AccessListKept = true;
    };
    virtual FolderMade CreateFolderTree(const std::string& path, NewFolderAccess access) = 0;

    // A file moved to another name in the same folder, the name itself (a
    // link is moved, never followed; where the system can only open what a
    // link leads to, the move is refused). With `replace` whatever file is at
    // `to` goes in the same step; without it the move is refused when
    // anything is there (TargetTaken), and both stay as they were.
    struct Moved : Result {
        bool TargetTaken = false;
    };
    virtual Moved RenameFile(const std::string& from, const std::string& to, bool replace) = 0;
    // Removes a file, or a link itself (refused where the system can only
    // open what it leads to); nothing there counts as removed.
    virtual Result RemoveFile(const std::string& path) = 0;
    // Removes an empty folder (a link or junction itself, as RemoveFile);
    // fails otherwise.
    virtual Result RemoveFolder(const std::string& path) = 0;

    // Inside a held folder: each name is a leaf of it, reached through the
    // hold's handle and never by a path, so that a link put at the folder's
    // name or above it, or the folder made a junction where it stands,
    // changes nothing of what these reach. Each answers as its by-name
    // counterpart above.
    virtual PathState QueryIn(FolderHold& folder, const std::string& leaf) = 0;
    virtual Moved RenameIn(FolderHold& folder, const std::string& from, const std::string& to,
                           bool replace) = 0;
    virtual Result RemoveIn(FolderHold& folder, const std::string& leaf) = 0;
    // Removes the held folder itself, which must be empty, through its hold;
    // the hold ends with it.
    virtual Result RemoveHeldFolder(FolderHold& folder) = 0;
    // The folder `leaf` of a held folder, held and looked at as HoldFolder
    // does one by its path.
    // `made`: one this run has just made, as HoldMadeFolder.
    virtual HeldFolder HoldFolderIn(FolderHold& parent, const std::string& leaf, bool owner,
                                    bool made) = 0;
    // Makes the folder `leaf` in a held folder; one there already counts as made.
    virtual Result CreateFolderIn(FolderHold& parent, const std::string& leaf) = 0;

    // Opens the package for reading and holds it: while the file is open
    // nobody can write, replace or delete it, so every pass over it (the
    // check, each extraction) reads the package that was checked. Raises
    // FileError when it cannot be opened.
    virtual BinaryFile OpenPackage(const std::string& path) = 0;

    // A program copied into a new folder of its own that only Administrators
    // and SYSTEM can change, so that nobody can swap it, or plant a library
    // beside it, between the copy and its end. The folder goes, with the
    // copy, by Remove() or at the latest when the owner does.
    class ProgramCopy {
    public:
        virtual ~ProgramCopy() = default;
        const std::string& Program() const { return program_; } // the copy's full path
        const std::string& Folder() const { return folder_; }
        // Removes the folder and the copy; once done, later calls do nothing.
        virtual Result Remove() = 0;

    protected:
        ProgramCopy(std::string program, std::string folder)
            : program_(std::move(program)), folder_(std::move(folder)) {}

    private:
        std::string program_, folder_;
    };
    // Succeeded when the copy was made; Error names what failed, with its
    // path and the system's reason.
    struct CopyResult : Attempt {
        std::unique_ptr<ProgramCopy> Copy; // null when not made
        // The SHA-256 of the bytes copied, as read from the held source: the
        // bytes that will run.
        std::optional<Sha256Digest> Digest;
    };
    // Makes the folder anew (refused when its name is taken) and copies the
    // program into it from a handle that nobody may write through meanwhile.
    virtual CopyResult CopyToAdminFolder(const std::string& program) = 0;

    // Succeeded when the program started.
    struct ProcessResult : Attempt {
        uint32_t ExitCode = 0; // when started and waited for
    };
    // Runs QuoteIfNeeded(program) + " " + parameters, shown or hidden; a bare
    // program name is the system folder's file of that name, never searched. It runs in
    // `workingFolder`, or in the setup's current folder when that is empty.
    // With `wait`, returns when the program has ended, processing the
    // window's messages meanwhile, with its exit code.
    virtual ProcessResult RunProcess(const std::string& program, const std::string& parameters,
                                     bool visible, bool wait, const std::string& workingFolder) = 0;

    // The registry, by place: each a key of HKEY_LOCAL_MACHINE in the 32-bit
    // view (kRegistryPlaces).
    //
    // Makes the place's key and the keys above it; one there counts as made.
    virtual Result CreateKey(RegistryPlace place) = 0;
    // Writes one value into the place's key, making the key when it is
    // missing, in place of one of the same name: a String as REG_SZ, a Dword
    // as REG_DWORD, a Stored value with its own type and bytes, exactly.
    // What a value that cannot be written gives: a failed result with the
    // system's reason (Reported), or a raised error (Raised).
    virtual Result WriteValue(RegistryPlace place, const RegistryValue& value,
                              WriteFailure failure) = 0;
    // The registry's earlier state, read before a change so that a failed run
    // can put it back. `Read` false: the key or a value could not be read
    // (other than missing), and the earlier state is unknown.
    struct RegistryState {
        bool Read = true;
        bool KeyExists = false;
        // Those of `names` that exist, each Stored: its type and bytes exactly.
        std::vector<RegistryValue> Values;
    };
    virtual RegistryState ReadRegistry(RegistryPlace place,
                                       const std::vector<std::string>& names) = 0;
    // Missing counts as deleted. A key goes with its values; never one that
    // has keys below it.
    virtual Result DeleteRegistryValue(RegistryPlace place, const std::string& name) = 0;
    virtual Result DeleteRegistryKey(RegistryPlace place) = 0;
    // The link files CreateShortcut would save, known before it does (empty
    // where the shell cannot give the folder).
    virtual std::vector<std::string> ShortcutFiles(const std::string& baseName,
                                                   const std::string& linkName, bool onDesktop) = 0;

    // A shortcut to folder\baseName.exe in the user's Start-menu folder
    // "Zelvona" as linkName.lnk, and with `onDesktop` as baseName.lnk on the
    // desktop. Raises an error when the shell link object cannot be made;
    // what else fails is in the result, one entry per link file.
    struct SavedLink {
        bool OnDesktop = false;
        std::string File; // the .lnk file, empty when its folder is unknown
        Result Saved;
    };
    virtual std::vector<SavedLink> CreateShortcut(const std::string& folder,
                                                  const std::string& baseName,
                                                  const std::string& linkName, bool onDesktop) = 0;
    // Starts the installed program in a normal window without waiting, with
    // its own folder as the working folder, as the signed-in user: never with
    // more rights than that user has, so not at all where no way gives it
    // the user's own. The run does not depend on the outcome; `Way` names the
    // way taken, `Error` why it was not started, for the log.
    struct StartResult : Attempt {
        std::string Way;
    };
    virtual StartResult StartProgram(const std::string& program,
                                     const std::string& workingFolder) = 0;

    // Succeeded when Windows took the request.
    using RestartResult = Attempt;
    // Enables the shutdown privilege and asks Windows to restart.
    virtual RestartResult RequestRestart() = 0;

};

// Passes every call on to another machine: the base of the decorators (the
// unattended log, test faults), which override only the calls they add to.
class ForwardingInstallSystem : public InstallSystem {
public:
    explicit ForwardingInstallSystem(InstallSystem& inner) : inner_(inner) {}

    PathState QueryPath(const std::string& path) override { return inner_.QueryPath(path); }
    HeldFolder HoldFolder(const std::string& path, bool owner) override {
        return inner_.HoldFolder(path, owner);
    }
    Result GrantAccess(FolderHold& folder, const std::string& name, const AccessEntry& entry,
                       const std::string& path) override {
        return inner_.GrantAccess(folder, name, entry, path);
    }
    FolderAccess ReadFolderAccess(FolderHold& folder, const std::string& path) override {
        return inner_.ReadFolderAccess(folder, path);
    }
    Result ProtectFolder(FolderHold& folder, const std::string& path) override {
        return inner_.ProtectFolder(folder, path);
    }
    HeldFolder HoldMadeFolder(const std::string& path, bool owner) override {
        return inner_.HoldMadeFolder(path, owner);
    }
    FolderMade CreateFolderTree(const std::string& path, NewFolderAccess access) override {
        return inner_.CreateFolderTree(path, access);
    }
    Moved RenameFile(const std::string& from, const std::string& to, bool replace) override {
        return inner_.RenameFile(from, to, replace);
    }
    Result RemoveFile(const std::string& path) override { return inner_.RemoveFile(path); }
    Result RemoveFolder(const std::string& path) override { return inner_.RemoveFolder(path); }
    // Inside a held folder.
    PathState QueryIn(FolderHold& folder, const std::string& leaf) override {
        return inner_.QueryIn(folder, leaf);
    }
    Moved RenameIn(FolderHold& folder, const std::string& from, const std::string& to,
                   bool replace) override {
        return inner_.RenameIn(folder, from, to, replace);
    }
    Result RemoveIn(FolderHold& folder, const std::string& leaf) override {
        return inner_.RemoveIn(folder, leaf);
    }
    Result RemoveHeldFolder(FolderHold& folder) override { return inner_.RemoveHeldFolder(folder); }
    HeldFolder HoldFolderIn(FolderHold& parent, const std::string& leaf, bool owner,
                            bool made) override {
        return inner_.HoldFolderIn(parent, leaf, owner, made);
    }
    Result CreateFolderIn(FolderHold& parent, const std::string& leaf) override {
        return inner_.CreateFolderIn(parent, leaf);
    }
    BinaryFile OpenPackage(const std::string& path) override { return inner_.OpenPackage(path); }
    CopyResult CopyToAdminFolder(const std::string& program) override {
        return inner_.CopyToAdminFolder(program);
    }
    ProcessResult RunProcess(const std::string& program, const std::string& parameters,
                             bool visible, bool wait, const std::string& workingFolder) override {
        return inner_.RunProcess(program, parameters, visible, wait, workingFolder);
    }
    Result CreateKey(RegistryPlace place) override { return inner_.CreateKey(place); }
    Result WriteValue(RegistryPlace place, const RegistryValue& value,
                      WriteFailure failure) override {
        return inner_.WriteValue(place, value, failure);
    }
    RegistryState ReadRegistry(RegistryPlace place,
                               const std::vector<std::string>& names) override {
        return inner_.ReadRegistry(place, names);
    }
    Result DeleteRegistryValue(RegistryPlace place, const std::string& name) override {
        return inner_.DeleteRegistryValue(place, name);
    }
    Result DeleteRegistryKey(RegistryPlace place) override {
        return inner_.DeleteRegistryKey(place);
    }
    std::vector<std::string> ShortcutFiles(const std::string& baseName, const std::string& linkName,
                                           bool onDesktop) override {
        return inner_.ShortcutFiles(baseName, linkName, onDesktop);
    }
    std::vector<SavedLink> CreateShortcut(const std::string& folder, const std::string& baseName,
                                          const std::string& linkName, bool onDesktop) override {
        return inner_.CreateShortcut(folder, baseName, linkName, onDesktop);
    }
    StartResult StartProgram(const std::string& program,
                             const std::string& workingFolder) override {
        return inner_.StartProgram(program, workingFolder);
    }
    RestartResult RequestRestart() override { return inner_.RequestRestart(); }

protected:
    InstallSystem& inner_;
};

} // namespace zelvona::install
