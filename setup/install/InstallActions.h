// The changes an install run makes, one action each: it carries out its
// change and keeps, as it does, what puts it back (Rollback runs them).
//
// Each reads its own earlier state first and refuses a change it could not
// put back: the change is not made, fails as the system's refusal would, and
// the log says why. Only the run's own changes are put back, so what was
// there before the run is never removed: an existing folder or key stays, an
// overwritten value or file gets its earlier self back, a value of any type
// with its type and bytes.
//
// Recorded and said, not put back: the database server installer's work and
// the setting that records it (the server is installed whatever the run does
// next, and so the key that setting went into stays too), the access grants
// (a folder the run made goes as a whole, grants included), and the
// administrators' protected list given to an existing program folder in
// place of one that let others change it (putting that list back would open
// the folder to them again).
//
// What lies in a held folder is reached and put back through the hold
// (QueryIn, RenameIn, RemoveIn), and a held folder the run made is removed
// through its own hold (RemoveHeldFolder).
#pragma once

#include "InstallPorts.h"
#include "InstallRollback.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zelvona::install {

// A name inside a held folder, reached through the hold.
struct HeldName {
    InstallSystem::FolderHold* Hold = nullptr;
    std::string Leaf;
    std::string Path() const { return Hold->Path() + "\\" + Leaf; } // for the log
};

// Something at a name that a cut run, or anyone, may have left there: a
// file, or a link (to a folder too); not a real folder.
bool LeftAtName(const InstallSystem::PathState& state);

// ---- Folders ----------------------------------------------------------------

// A folder made by its path with every missing folder above it
// (CreateFolderTree): those that were missing go again, innermost first, a
// held one through its own hold, each only once it is empty.
class FoldersMade final : public InstallAction {
public:
    using Outcome = InstallSystem::FolderMade;
    FoldersMade(std::string path, NewFolderAccess access)
        : path_(std::move(path)), access_(access) {}
    Outcome Do(const ActionContext& context);
    bool Changed() const override { return !made_.empty(); }
    std::string What() const override { return path_; }
    void Undo(const ActionContext& context) override;

private:
    std::string path_;
    NewFolderAccess access_;
    std::vector<std::string> made_; // outer ones first
};

// A folder made in a held folder (CreateFolderIn).
class FolderMadeIn final : public InstallAction {
public:
    using Outcome = InstallSystem::Result;
    FolderMadeIn(InstallSystem::FolderHold& parent, std::string leaf)
        : parent_(parent), leaf_(std::move(leaf)) {}
    Outcome Do(const ActionContext& context);
    bool Changed() const override { return made_; }
    std::string What() const override { return Path(); }
    void Undo(const ActionContext& context) override;

private:
    std::string Path() const { return parent_.Path() + "\\" + leaf_; }
    InstallSystem::FolderHold& parent_;
    std::string leaf_;
    bool made_ = false;
};

// ---- Product files ----------------------------------------------------------

// A file written at its staged name in a held folder by `write` (the
// archive's extraction, which says whether it succeeded): removed again if
// it is still there.
class FileStaged final : public InstallAction {
public:
    using Outcome = bool;
    FileStaged(HeldName staged, std::function<bool()> write)
        : staged_(std::move(staged)), write_(std::move(write)) {}
    Outcome Do(const ActionContext& context);
    bool Changed() const override { return true; }
    std::string What() const override { return staged_.Path(); }
    void Undo(const ActionContext& context) override;

private:
    HeldName staged_;
    std::function<bool()> write_;
};

// A staged file moved into its place. The file there is first moved aside to
// its backup name, put back by the undo and removed by the finish; a file
// kept (a database) is never replaced: one found there at that moment stays,
// and the staged file goes.
class FileCommitted final : public InstallAction {
public:
    struct Outcome {
        bool Succeeded = false;
        bool KeptExisting = false; // a kept file found in place: the staged one went
        std::string Error;         // the system's reason when it failed
    };
    FileCommitted(HeldName target, bool keepExisting)
        : target_(std::move(target)), keepExisting_(keepExisting) {}
    Outcome Do(const ActionContext& context);
    bool Changed() const override { return movedAside_ || moved_; }
    std::string What() const override { return target_.Path(); }
    void Undo(const ActionContext& context) override;
    void Finish(const ActionContext& context) override;

private:
    HeldName target_;
    bool keepExisting_;
    bool movedAside_ = false, moved_ = false;
};

// ---- Registry -----------------------------------------------------------------

// A key made (CreateKey): removed, unless it was there before or a value a
// failed run leaves went into it.
class KeyMade final : public InstallAction {
public:
    using Outcome = InstallSystem::Result;
    explicit KeyMade(RegistryPlace place) : place_(place) {}
    Outcome Do(const ActionContext& context);
    bool Changed() const override { return made_; }
    std::string What() const override;
    void Undo(const ActionContext& context) override;

private:
    RegistryPlace place_;
    bool made_ = false;
};

// A value written with its earlier self, as the registry held it: that is
// written back, or the value goes when there was none.
class ValueSet final : public InstallAction {
public:
    using Outcome = InstallSystem::Result;
    ValueSet(RegistryPlace place, RegistryValue value, WriteFailure failure)
        : place_(place), value_(std::move(value)), failure_(failure) {}
    Outcome Do(const ActionContext& context);
    bool Changed() const override { return attempted_; }
    std::string What() const override;
    void Undo(const ActionContext& context) override;

private:
    RegistryPlace place_;
    RegistryValue value_;
    WriteFailure failure_;
    bool attempted_ = false;
    std::optional<RegistryValue> earlier_;
};

// A value that records work a failed run leaves done: written, said with
// that work, and left, with its key.
class ValueKept final : public InstallAction {
public:
    using Outcome = InstallSystem::Result;
    ValueKept(RegistryPlace place, RegistryValue value, WriteFailure failure)
        : place_(place), value_(std::move(value)), failure_(failure) {}
    Outcome Do(const ActionContext& context);
    bool Changed() const override { return true; }
    std::string What() const override;
    void Undo(const ActionContext&) override {}
    bool KeepsKey(RegistryPlace place) const override { return place == place_; }

private:
    RegistryPlace place_;
    RegistryValue value_;
    WriteFailure failure_;
};

// ---- Shortcuts ------------------------------------------------------------------

// The shortcut's link files saved (CreateShortcut), each with what was at
// its name: a link there is moved aside to its backup name first (put back
// by the undo, removed by the finish; one a cut run left aside comes back
// first), a new one goes again, and so do the folders made for them.
class ShortcutSaved final : public InstallAction {
public:
    using Outcome = std::vector<InstallSystem::SavedLink>;
    ShortcutSaved(std::string folder, std::string baseName, std::string linkName, bool onDesktop)
        : folder_(std::move(folder)), baseName_(std::move(baseName)),
          linkName_(std::move(linkName)), onDesktop_(onDesktop) {}
    Outcome Do(const ActionContext& context);
    bool Changed() const override { return !parts_.empty(); }
    std::string What() const override { return linkName_; }
    void Undo(const ActionContext& context) override;
    void Finish(const ActionContext& context) override;

private:
    // What it changed, in order: a missing folder made, a new link file, a
    // link moved aside.
    struct Part {
        enum class Kind { FolderMade, FileMade, MovedAside } What;
        std::string Path;
    };
    // Reads what is at a link file's name and makes way for the new one;
    // why not, when its earlier state cannot be read.
    std::string Prepare(const ActionContext& context, const std::string& file);
    std::string folder_, baseName_, linkName_;
    bool onDesktop_;
    std::vector<Part> parts_;
};

// ---- Recorded and said ------------------------------------------------------------

// The database server's installer run, waited for: its work stays, said
// before anything is put back.
class ServerInstalled final : public InstallAction {
public:
    using Outcome = InstallSystem::ProcessResult;
    ServerInstalled(std::string program, std::string parameters, std::string workingFolder)
        : program_(std::move(program)), parameters_(std::move(parameters)),
          workingFolder_(std::move(workingFolder)) {}
    Outcome Do(const ActionContext& context);
    bool Changed() const override { return true; }
    std::string What() const override { return program_; }
    std::string_view SaidFirst() const override;
    void Undo(const ActionContext&) override {}

private:
    std::string program_, parameters_, workingFolder_;
};

// An access entry granted through a hold (GrantAccess): said, not taken back.
class AccessGranted final : public InstallAction {
public:
    using Outcome = InstallSystem::Result;
    AccessGranted(InstallSystem::FolderHold& folder, std::string name, AccessEntry entry,
                  std::string path)
        : folder_(folder), name_(std::move(name)), entry_(std::move(entry)),
          path_(std::move(path)) {}
    Outcome Do(const ActionContext& context);
    bool Changed() const override { return granted_; }
    std::string What() const override { return path_; }
    void Undo(const ActionContext& context) override;

private:
    InstallSystem::FolderHold& folder_;
    std::string name_;
    AccessEntry entry_;
    std::string path_;
    bool granted_ = false;
};

// An existing program folder given the administrators' protected list
// through its hold (ProtectFolder): said, not taken back.
class FolderProtected final : public InstallAction {
public:
    using Outcome = InstallSystem::Result;
    FolderProtected(InstallSystem::FolderHold& folder, std::string path)
        : folder_(folder), path_(std::move(path)) {}
    Outcome Do(const ActionContext& context);
    bool Changed() const override { return protected_; }
    std::string What() const override { return path_; }
    void Undo(const ActionContext& context) override;

private:
    InstallSystem::FolderHold& folder_;
    std::string path_;
    bool protected_ = false;
};

} // namespace zelvona::install
