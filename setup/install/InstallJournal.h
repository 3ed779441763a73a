// The run's way back: the machine as the run sees it, with every change the
// run makes recorded, together with what puts it back, before the change is
// asked for. A run that ends as failed calls Undo(), which goes through the
// record backwards; one that succeeds calls Finish(), which drops the
// backups. Only this run's own changes are recorded, so what was there
// before the run is never removed: an existing folder stays, an overwritten
// value or file gets its earlier self back. A change whose earlier state
// cannot be read is not made, and fails as the system's refusal would.
//
// Not put back, and said so in the log: the database server installer's own
// work with FirebirdInstalled, which records it (the server is installed
// whatever our run does next), the access grants (a folder the run made
// goes as a whole, grants included), and the administrators' protected list
// given to an existing program folder in place of one that let others change
// it (putting that list back would open the folder to them again).
//
// A run that is killed undoes nothing: the next run cleans up the temporary
// and backup names (CleanUpLeftovers).
//
// What lies in a held folder is recorded with the hold and put back through
// it (QueryIn, RenameIn, RemoveIn), and a held folder the run made is removed
// through its own hold (RemoveHeldFolder): the caller keeps every hold until
// Undo() or Finish() has returned.
#pragma once

#include "InstallPorts.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zelvona::install {

// The name a file waits at, flushed, until all of the run's files are there
// (ExistingTarget::Stage), and the name a replaced file is kept at until the
// run has succeeded.
std::string StagedPath(const std::string& target);
std::string BackupPath(const std::string& target);

// A name inside a held folder, reached through the hold.
struct HeldName {
    InstallSystem::FolderHold* Hold = nullptr;
    std::string Leaf;
    std::string Path() const { return Hold->Path() + "\\" + Leaf; } // for the log
};

class InstallJournal final : public ForwardingInstallSystem {
public:
    explicit InstallJournal(InstallSystem& inner) : ForwardingInstallSystem(inner) {}
    InstallJournal(const InstallJournal&) = delete;
    InstallJournal& operator=(const InstallJournal&) = delete;

    // A file this run wrote at `path` without the port (the archive's staged
    // extraction): removed by Undo() if it is still there.
    void FileMade(const std::string& path);
    void FileMadeIn(const HeldName& name);
    // Said, not put back: the database server installer's own work.
    void ServerInstallerRuns();
    // Moves the file at `path` to BackupPath(path), recorded so that Undo()
    // moves it back and Finish() removes the backup.
    Moved MoveAside(const std::string& path);
    Moved MoveAsideIn(const HeldName& name);
    // A folder the run made is held from here on: Undo() removes it through
    // that hold.
    void FolderHeld(const std::string& path, FolderHold& hold);
    // Whatever a cut run left at the staged and backup names of `targets`
    // goes; a backup whose file is missing is put back first. Names only
    // this setup makes; a link there is removed itself, never followed.
    void CleanUpLeftovers(const std::vector<HeldName>& targets, bool withBackups);

    // Puts back what the run changed, the latest change first. Each change
    // is put back on its own; one that cannot be is left, and the log says
    // why. Only std::exception is caught: anything else ends the undo.
    void Undo();
    // The run succeeded: the backups go (a failure leaves one for the next
    // run to remove).
    void Finish();

    // Recorded changes.
    FolderMade CreateFolderTree(const std::string& path, NewFolderAccess access) override;
    Result CreateFolderIn(FolderHold& parent, const std::string& leaf) override;
    Moved RenameFile(const std::string& from, const std::string& to, bool replace) override;
    Moved RenameIn(FolderHold& folder, const std::string& from, const std::string& to,
                   bool replace) override;
    Result CreateProductKey() override;
    Result WriteProductSetting(const std::string& name, const std::string& value) override;
    Result WriteUninstallEntry(const std::vector<RegistryValue>& values) override;
    std::vector<SavedLink> CreateShortcut(const std::string& folder, const std::string& baseName,
                                          const std::string& linkName, bool onDesktop) override;
    // Recorded to be said, not put back, once done.
    Result GrantAccess(FolderHold& folder, const std::string& name, const AccessEntry& entry,
                       const std::string& path) override;
    Result ProtectFolder(FolderHold& folder, const std::string& path) override;

private:
    struct Change {
        enum class Kind {
            FolderMade,  // Path
            FileMade,    // Path
            Moved,       // Path moved to Other
            MovedAside,  // Path moved to Other, its backup
            KeyMade,     // Place
            ValueSet,    // Place, Value.Name; Earlier: its value before
            ServerRan,   // the server installer ran: its work stays
            ServerValue, // FirebirdInstalled written: the product key stays
            Granted,     // Path granted to all users
            Protected,   // Path, a program folder, given the administrators' protected list
        } What;
        explicit Change(Kind what, std::string path = {}, std::string other = {})
            : What(what), Path(std::move(path)), Other(std::move(other)) {}
        Change(Kind what, RegistryPlace place, RegistryValue value = {})
            : What(what), Place(place), Value(std::move(value)) {}
        std::string Path, Other;
        // Set for a name inside a held folder (Path and Other then only for
        // the log), or for a held folder the run made.
        FolderHold* Hold = nullptr;
        std::string Leaf, OtherLeaf;
        RegistryPlace Place = RegistryPlace::ProductSettings;
        RegistryValue Value;
        std::optional<RegistryValue> Earlier;
    };

    // Both record what they find and return why the earlier state could not
    // be read, or nothing.
    std::string RecordMissingFolders(const std::string& path);
    std::string RecordValues(RegistryPlace place, const std::vector<RegistryValue>& values);
    void UndoOne(const Change& change);
    void Say(std::string_view head, const std::string& what, const Result& result);

    std::vector<Change> changes_;
};

} // namespace zelvona::install
