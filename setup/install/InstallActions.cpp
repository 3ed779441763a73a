/*
 * Carries out the steps of an install so that a run that fails can be put back. An action's Do
 * notes what it finds before it changes anything, its Undo works from those notes, and Finish,
 * where there is one, clears the backups after success. An action that depends on the earlier
 * state refuses the change when that state cannot be read. A product file passes through a staged
 * name to its own, while the file it replaces waits at a backup name. The access and protection
 * changes at the end are not taken back, only reported.
 */
#include "InstallActions.h"

#include "InstallPlan.h" // BackupPath
#include "InstallText.h"

namespace zelvona::install {

namespace {

using PathKind = InstallSystem::PathKind;
using Result = InstallSystem::Result;

// Makes a string that + can build on, which a string_view does not offer.
std::string Text(std::string_view text) {
    return std::string(text);
}

// "C:\A\B" gives "C:\A" and "C:\A" gives "C:"; a path without a backslash gives an empty string,
// which ends a walk upwards.
std::string ParentOf(const std::string& path) {
    const size_t slash = path.rfind('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string KeyText(RegistryPlace place) {
    return "HKLM\\" + Text(RegistryPath(place));
}

// A change that is not made, since it could not be put back: said, and
// failed as the system's refusal would be.
Result Refused(const ActionContext& context, const std::string& unknown) {
    context.Said(Text(kChangeRefusedText) + unknown);
    return InstallSystem::Failed(unknown);
}

// What putting something back did: the head and the name when it was put
// back, the name and the system's reason when not.
void SayUndone(const ActionContext& context, std::string_view head, const std::string& what,
               const Result& result) {
    context.Said(result ? Text(kUndoneText) + Text(head) + what
                        : Text(kNotUndoneText) + what + ": " + result.Error);
}

// The folders missing on the way up to `path` (outer ones first, so that
// the undo, going backwards, empties a folder before it removes it); why
// not, when one of them cannot be looked at.
std::string MissingFolders(InstallSystem& system, const std::string& path,
                           std::vector<std::string>& missing) {
    // Collected from the inside out, then added in reverse. With only C:\A there, the path
    // C:\A\B\C finds C:\A\B\C and C:\A\B, and `missing` receives C:\A\B first. The limit of 3
    // characters stops the walk at the drive's root. When a folder cannot be looked at, `missing`
    // stays as it was.
    std::vector<std::string> found;
    for (std::string folder = path; folder.size() > 3; folder = ParentOf(folder)) {
        const InstallSystem::PathState state = system.QueryPath(folder);
        if (state.Kind == PathKind::Unknown)
            return folder + ": " + Text(kUndoEarlierUnknown) + state.Error;
        // Anything that exists ends the walk, a file too; creating the folders then has to report
        // that.
        if (state.Kind != PathKind::Missing)
            break;
        found.push_back(folder);
    }
    missing.insert(missing.end(), found.rbegin(), found.rend());
    return {};
}

// A folder the run made, removed: through its own hold when the run holds
// it, which goes with it; by name only a folder above the held ones.
void RemoveMadeFolder(const ActionContext& context, const std::string& path) {
    // A failure is only said, not returned, so the undo goes on with the folders that remain.
    InstallSystem& system = context.System();
    InstallSystem::FolderHold* hold = context.HeldAt(path);
    const Result removed = hold ? system.RemoveHeldFolder(*hold) : system.RemoveFolder(path);
    context.Said(removed ? Text(kUndoneText) + Text(kUndoFolderRemoved) + path
                         : Text(kUndoFolderKept) + path + ": " + removed.Error);
}

// A backup after a successful run: it goes, unless its file is missing (a
// shortcut that could not be saved again), which then gets it back.
void DropBackup(const ActionContext& context, const std::string& backup,
                const std::function<Result()>& drop) {
    // Only a failure is said; a backup that goes as planned leaves no line. `drop` decides between
    // removing the backup and moving it back.
    context.OnItsOwn(kBackupNotRemovedText, backup, [&] {
        if (const Result result = drop(); !result)
            context.Said(Text(kBackupNotRemovedText) + backup + ": " + result.Error);
    });
}

} // namespace

// True for what can be moved aside as a single name: a file, or a folder that is a reparse point.
// A real folder, a missing name and one that cannot be looked at all give false.
bool LeftAtName(const InstallSystem::PathState& state) {
    return state.Kind == PathKind::File || (state.Kind == PathKind::Folder && state.ReparsePoint);
}

// ---- Folders ----------------------------------------------------------------

InstallSystem::FolderMade FoldersMade::Do(const ActionContext& context) {
    // The list is filled before anything is created, so that a creation that stops halfway still
    // leaves the undo every folder that was missing.
    if (const std::string unknown = MissingFolders(context.System(), path_, made_);
        !unknown.empty()) {
        InstallSystem::FolderMade refused;
        // Only the result part is filled in; the other fields of FolderMade keep their defaults.
        static_cast<Result&>(refused) = Refused(context, unknown);
        return refused;
    }
    return context.System().CreateFolderTree(path_, access_);
}

void FoldersMade::Undo(const ActionContext& context) {
    // Inner folders first: C:\A\B\C has to go before C:\A\B can be empty.
    for (auto it = made_.rbegin(); it != made_.rend(); ++it)
        context.OnItsOwn(kNotUndoneText, *it, [&] { RemoveMadeFolder(context, *it); });
}

Result FolderMadeIn::Do(const ActionContext& context) {
    const InstallSystem::PathState state = context.System().QueryIn(parent_, leaf_);
    if (state.Kind == PathKind::Unknown)
        return Refused(context, Path() + ": " + Text(kUndoEarlierUnknown) + state.Error);
    // Noted before the creation: a folder that was there already is not the run's to remove.
    made_ = state.Kind == PathKind::Missing;
    return context.System().CreateFolderIn(parent_, leaf_);
}

void FolderMadeIn::Undo(const ActionContext& context) {
    // Does not look at made_ itself, so it may be called only for a folder that Do found missing.
    RemoveMadeFolder(context, Path());
}

// ---- Product files ----------------------------------------------------------

bool FileStaged::Do(const ActionContext&) {
    return write_();
}

void FileStaged::Undo(const ActionContext& context) {
    // A staged file that was moved into place has nothing left here.
    InstallSystem& system = context.System();
    // A name that cannot be looked at is not taken as missing: the removal is tried, and its
    // failure is then said.
    if (system.QueryIn(*staged_.Hold, staged_.Leaf).Kind != PathKind::Missing)
        SayUndone(context, kUndoFileRemoved, staged_.Path(),
                  system.RemoveIn(*staged_.Hold, staged_.Leaf));
}

// Moves the staged file to its own name. The outcome holds success, whether an existing file was
// kept in its place, and the reason for a failure. moved_ and movedAside_ are set right after
// their renames, so Undo knows exactly how far this came.
FileCommitted::Outcome FileCommitted::Do(const ActionContext& context) {
    InstallSystem& system = context.System();
    InstallSystem::FolderHold& folder = *target_.Hold;
    const std::string& leaf = target_.Leaf;
    const std::string staged = StagedPath(leaf);
    const auto failed = [](std::string reason) { return Outcome{false, false, std::move(reason)}; };
    // The rename is itself the test: it does not replace, so there is no gap between looking and
    // moving in which a database could appear.
    if (keepExisting_) {
        // Never over a database that appeared meanwhile.
        const InstallSystem::Moved moved = system.RenameIn(folder, staged, leaf, false);
        if (moved.TargetTaken) {
            // The existing file wins: the staged one is dropped and the step still counts as a
            // success, with neither flag set, so Undo and Finish leave the file alone.
            system.RemoveIn(folder, staged);
            return {true, true, {}};
        }
        if (!moved)
            return failed(moved.Error);
        moved_ = true;
        return {true, false, {}};
    }
    // The earlier file waits at its backup name until the run has succeeded;
    // a backup a cut run left there goes in the same step.
    const InstallSystem::PathState state = system.QueryIn(folder, leaf);
    if (state.Kind == PathKind::Unknown)
        return failed(state.Error);
    // A real folder is never moved aside for a file; a folder that is a reparse point is, like a
    // file.
    if (state.Kind == PathKind::Folder && !state.ReparsePoint)
        return failed(Text(kFolderInFilePlaceText));
    if (state.Kind != PathKind::Missing) {
        const InstallSystem::Moved aside = system.RenameIn(folder, leaf, BackupPath(leaf), true);
        if (!aside)
            return failed(aside.Error);
        // Set before the second rename: if that one fails, moved_ is still false and Undo has just
        // the earlier file to bring back.
        movedAside_ = true;
    }
    const InstallSystem::Moved moved = system.RenameIn(folder, staged, leaf, true);
    if (!moved)
        return failed(moved.Error);
    moved_ = true;
    return {true, false, {}};
}

// Reverses the two renames in the opposite order: the new file leaves the name first, then the
// earlier one returns to it. Each half depends on its own flag, and the restoring rename may
// replace, so a new file that could not be moved away does not by itself keep the old one out.
void FileCommitted::Undo(const ActionContext& context) {
    InstallSystem& system = context.System();
    InstallSystem::FolderHold& folder = *target_.Hold;
    const std::string& leaf = target_.Leaf;
    const std::string staged = StagedPath(leaf);
    // Back to its staged name, which the staged file's own undo then clears.
    if (moved_)
        context.OnItsOwn(kNotUndoneText, folder.Path() + "\\" + staged, [&] {
            SayUndone(context, kUndoFileRemoved, target_.Path(),
                      system.RenameIn(folder, leaf, staged, true));
        });
    if (movedAside_)
        context.OnItsOwn(kNotUndoneText, target_.Path(), [&] {
            SayUndone(context, kUndoFileRestored, target_.Path(),
                      system.RenameIn(folder, BackupPath(leaf), leaf, true));
        });
}

void FileCommitted::Finish(const ActionContext& context) {
    // Without an earlier file there is no backup to clear.
    if (!movedAside_)
        return;
    InstallSystem& system = context.System();
    InstallSystem::FolderHold& folder = *target_.Hold;
    const std::string& leaf = target_.Leaf;
    const std::string backup = BackupPath(leaf);
    DropBackup(context, BackupPath(target_.Path()), [&] {
        // When nothing is at the target name, the backup may be the last copy, so it is moved back
        // instead of removed. This rename does not replace, in case a file appears there in
        // between.
        return system.QueryIn(folder, leaf).Kind == PathKind::Missing
                   ? system.RenameIn(folder, backup, leaf, false)
                   : system.RemoveIn(folder, backup);
    });
}

// ---- Registry -----------------------------------------------------------------

Result KeyMade::Do(const ActionContext& context) {
    // No value names are asked for: only whether the key exists matters here.
    const InstallSystem::RegistryState earlier = context.System().ReadRegistry(place_, {});
    if (!earlier.Read)
        return Refused(context, What() + ": " + Text(kUndoEarlierUnknown));
    // Noted before CreateKey, after which a new key could not be told from an old one.
    made_ = !earlier.KeyExists;
    return context.System().CreateKey(place_);
}

std::string KeyMade::What() const {
    return KeyText(place_);
}

void KeyMade::Undo(const ActionContext& context) {
    // A key the context wants kept stays, and nothing is said about it.
    if (!context.KeyKept(place_))
        SayUndone(context, kUndoKeyRemoved, What(), context.System().DeleteRegistryKey(place_));
}

Result ValueSet::Do(const ActionContext& context) {
    const InstallSystem::RegistryState earlier =
        context.System().ReadRegistry(place_, {value_.Name});
    if (!earlier.Read)
        return Refused(context, What() + ": " + Text(kUndoEarlierUnknown));
    // Without a match earlier_ stays empty, which tells Undo to delete the value instead of
    // writing an old one back.
    for (const RegistryValue& found : earlier.Values)
        if (found.Name == value_.Name)
            earlier_ = found;
    // Set before the write, so an attempt that fails is on record too.
    attempted_ = true;
    return context.System().WriteValue(place_, value_, failure_);
}

std::string ValueSet::What() const {
    return KeyText(place_);
}

void ValueSet::Undo(const ActionContext& context) {
    InstallSystem& system = context.System();
    const std::string what = What() + "\\" + value_.Name;
    // A value that was there is written back as it was read; one that was not is deleted, so that
    // no empty value stays behind.
    if (earlier_)
        SayUndone(context, kUndoValueRestored, what,
                  system.WriteValue(place_, *earlier_, failure_));
    else
        SayUndone(context, kUndoValueRemoved, what,
                  system.DeleteRegistryValue(place_, value_.Name));
}

// Writes without reading the earlier value first, so nothing is noted here from which it could be
// put back.
Result ValueKept::Do(const ActionContext& context) {
    return context.System().WriteValue(place_, value_, failure_);
}

std::string ValueKept::What() const {
    return KeyText(place_);
}

// ---- Shortcuts ------------------------------------------------------------------

std::string ShortcutSaved::Prepare(const ActionContext& context, const std::string& file) {
    // Frees one link's name and notes in parts_ what Undo has to reverse; an empty result means
    // the name is ready. The folders are noted before the file, so that going backwards the file
    // is gone before its folder is removed.
    InstallSystem& system = context.System();
    std::vector<std::string> missing;
    if (std::string unknown = MissingFolders(system, ParentOf(file), missing); !unknown.empty())
        return unknown;
    for (const std::string& folder : missing)
        parts_.push_back({Part::Kind::FolderMade, folder});
    InstallSystem::PathState state = system.QueryPath(file);
    // A backup a cut run left is the earlier link: it comes back first.
    if (state.Kind == PathKind::Missing && LeftAtName(system.QueryPath(BackupPath(file))) &&
        system.RenameFile(BackupPath(file), file, false))
        state = system.QueryPath(file);
    // Still missing, so there is nothing to set aside and Undo has only the new link to remove. A
    // link that just came back from its backup goes on below and is moved aside like any other.
    if (state.Kind == PathKind::Missing) {
        parts_.push_back({Part::Kind::FileMade, file});
        return {};
    }
    // A real folder at the name ends here, as does a name that cannot be looked at.
    if (!LeftAtName(state))
        return file + ": " + Text(kUndoEarlierUnknown) + state.Error;
    // A backup of an earlier cut run at that name goes in the same step.
    if (const InstallSystem::Moved aside = system.RenameFile(file, BackupPath(file), true); !aside)
        return file + ": " + aside.Error;
    // Noted only once the rename has succeeded, so Undo never looks for a backup this run did not
    // make.
    parts_.push_back({Part::Kind::MovedAside, file});
    return {};
}

ShortcutSaved::Outcome ShortcutSaved::Do(const ActionContext& context) {
    InstallSystem& system = context.System();
    const std::vector<std::string> files = system.ShortcutFiles(baseName_, linkName_, onDesktop_);
    std::string unknown;
    // Every name is prepared before the first link is made, so one refusal means that no link is
    // made. Empty names are passed over. What was prepared up to then stays in parts_ for Undo.
    for (const std::string& file : files)
        if (!file.empty() && !(unknown = Prepare(context, file)).empty())
            break;
    if (unknown.empty())
        return system.CreateShortcut(folder_, baseName_, linkName_, onDesktop_);
    context.Said(Text(kChangeRefusedText) + unknown);
    // Not made, as a link the shell could not save: said in the result.
    Outcome links;
    // One failed entry for each name, in the same order. The leading flag is set only on the first
    // of several names when a desktop link was asked for: with two names the first has it, with
    // one name none has.
    for (const std::string& file : files)
        links.push_back({onDesktop_ && links.empty() && files.size() > 1, file,
                         InstallSystem::Failed(unknown)});
    return links;
}

void ShortcutSaved::Undo(const ActionContext& context) {
    InstallSystem& system = context.System();
    // Backwards through the notes: a link goes, or its earlier file returns, before the folders
    // made for it are removed.
    for (auto it = parts_.rbegin(); it != parts_.rend(); ++it) {
        const std::string& path = it->Path;
        context.OnItsOwn(kNotUndoneText, path, [&] {
            switch (it->What) {
            case Part::Kind::FolderMade:
                RemoveMadeFolder(context, path);
                break;
            case Part::Kind::FileMade:
                // A link that was never saved leaves nothing to remove and nothing to say.
                if (system.QueryPath(path).Kind != PathKind::Missing)
                    SayUndone(context, kUndoFileRemoved, path, system.RemoveFile(path));
                break;
            case Part::Kind::MovedAside:
                // Replaces the new link, if one was saved, in the same step.
                SayUndone(context, kUndoFileRestored, path,
                          system.RenameFile(BackupPath(path), path, true));
                break;
            }
        });
    }
}

void ShortcutSaved::Finish(const ActionContext& context) {
    InstallSystem& system = context.System();
    for (const Part& part : parts_)
        if (part.What == Part::Kind::MovedAside) {
            const std::string backup = BackupPath(part.Path);
            DropBackup(context, backup, [&] {
                // When the new link was not saved, its name is empty and the earlier link returns
                // to it; otherwise the backup is removed.
                return system.QueryPath(part.Path).Kind == PathKind::Missing
                           ? system.RenameFile(backup, part.Path, false)
                           : system.RemoveFile(backup);
            });
        }
}

// ---- Recorded and said ------------------------------------------------------------

InstallSystem::ProcessResult ServerInstalled::Do(const ActionContext& context) {
    // The program's result goes back to the caller as it is, and nothing is noted for an undo.
    return context.System().RunProcess(program_, parameters_, true, true, workingFolder_);
}

std::string_view ServerInstalled::SaidFirst() const {
    return kNotUndoneServerText;
}

Result AccessGranted::Do(const ActionContext& context) {
    const Result granted = context.System().GrantAccess(folder_, name_, entry_, path_);
    // Remembers whether the grant was really made, so that a refused one can be told from one that
    // stands.
    granted_ = granted.Succeeded;
    return granted;
}

void AccessGranted::Undo(const ActionContext& context) {
    // The grant itself is not withdrawn: the line names the path on which it remains.
    context.Said(Text(kNotUndoneGrantText) + path_);
}

Result FolderProtected::Do(const ActionContext& context) {
    const Result made = context.System().ProtectFolder(folder_, path_);
    // Set only when the system made the change, as with the grant above.
    protected_ = made.Succeeded;
    return made;
}

void FolderProtected::Undo(const ActionContext& context) {
    // The folder keeps its new protection, and the line says where.
    context.Said(Text(kNotUndoneProtectionText) + path_);
}

} // namespace zelvona::install
