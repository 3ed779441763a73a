#include "InstallJournal.h"

#include "Archive.h"
#include "FileAccess.h"
#include "InstallText.h"

#include <algorithm>
#include <exception>

namespace zelvona::install {

namespace {

std::string Text(std::string_view text) {
    return std::string(text);
}

std::string ParentOf(const std::string& path) {
    const size_t slash = path.rfind('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string KeyText(RegistryPlace place) {
    return "HKLM\\" + Text(RegistryPath(place));
}

bool Present(const InstallSystem::PathState& state) {
    return state.Kind == InstallSystem::PathKind::File ||
           (state.Kind == InstallSystem::PathKind::Folder && state.ReparsePoint);
}

} // namespace

std::string StagedPath(const std::string& target) {
    return PathToUtf8(StagedName(PathFromUtf8(target)));
}

std::string BackupPath(const std::string& target) {
    return target + ".zelvona-old";
}

void InstallJournal::FileMade(const std::string& path) {
    changes_.emplace_back(Change::Kind::FileMade, path);
}

namespace {

InstallJournal::PathState Look(InstallSystem& system, const HeldName& name,
                               const std::string& leaf) {
    return system.QueryIn(*name.Hold, leaf);
}

} // namespace

void InstallJournal::FileMadeIn(const HeldName& name) {
    Change change(Change::Kind::FileMade, name.Path());
    change.Hold = name.Hold;
    change.Leaf = name.Leaf;
    changes_.push_back(std::move(change));
}

InstallSystem::Moved InstallJournal::MoveAside(const std::string& path) {
    const std::string backup = BackupPath(path);
    // A backup of an earlier cut run at that name goes in the same step.
    Moved moved = inner_.RenameFile(path, backup, true);
    if (moved)
        changes_.emplace_back(Change::Kind::MovedAside, path, backup);
    return moved;
}

InstallSystem::Moved InstallJournal::MoveAsideIn(const HeldName& name) {
    const std::string backup = BackupPath(name.Leaf);
    Moved moved = inner_.RenameIn(*name.Hold, name.Leaf, backup, true);
    if (moved) {
        Change change(Change::Kind::MovedAside, name.Path(), BackupPath(name.Path()));
        change.Hold = name.Hold;
        change.Leaf = name.Leaf;
        change.OtherLeaf = backup;
        changes_.push_back(std::move(change));
    }
    return moved;
}

void InstallJournal::FolderHeld(const std::string& path, FolderHold& hold) {
    for (Change& change : changes_)
        if (change.What == Change::Kind::FolderMade && change.Path == path)
            change.Hold = &hold;
}

void InstallJournal::CleanUpLeftovers(const std::vector<HeldName>& targets, bool withBackups) {
    for (const HeldName& target : targets) {
        FolderHold& folder = *target.Hold;
        const auto removed = [&](const std::string& leaf) {
            const Result result = inner_.RemoveIn(folder, leaf);
            const std::string path = folder.Path() + "\\" + leaf;
            inner_.Note(result ? Text(kLeftoverRemovedText) + path
                               : Text(kLeftoverNotRemovedText) + path + ": " + result.Error);
        };
        if (const std::string staged = StagedPath(target.Leaf);
            Present(Look(inner_, target, staged)))
            removed(staged);
        if (!withBackups)
            continue;
        const std::string backup = BackupPath(target.Leaf);
        if (!Present(Look(inner_, target, backup)))
            continue;
        // Cut between moving a file aside and putting the new one in its
        // place: the earlier file is the one to have there.
        if (Look(inner_, target, target.Leaf).Kind == PathKind::Missing &&
            inner_.RenameIn(folder, backup, target.Leaf, false)) {
            inner_.Note(Text(kLeftoverRestoredText) + target.Path());
            continue;
        }
        removed(backup);
    }
}

std::string InstallJournal::RecordMissingFolders(const std::string& path) {
    // Outer folders first, so that the undo, going backwards, empties a
    // folder before it tries to remove it.
    std::vector<std::string> missing;
    for (std::string folder = path; folder.size() > 3; folder = ParentOf(folder)) {
        const PathState state = inner_.QueryPath(folder);
        if (state.Kind == PathKind::Unknown)
            return folder + ": " + Text(kUndoEarlierUnknown) + state.Error;
        if (state.Kind != PathKind::Missing)
            break;
        missing.push_back(folder);
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
        changes_.emplace_back(Change::Kind::FolderMade, *it);
    return {};
}

std::string InstallJournal::RecordValues(RegistryPlace place,
                                         const std::vector<RegistryValue>& values) {
    std::vector<std::string> names;
    for (const RegistryValue& value : values)
        names.push_back(value.Name);
    const RegistryState earlier = inner_.ReadRegistry(place, names);
    if (!earlier.Read)
        return KeyText(place) + ": " + Text(kUndoEarlierUnknown);
    if (!earlier.KeyExists)
        changes_.emplace_back(Change::Kind::KeyMade, place);
    for (const RegistryValue& value : values) {
        Change change(Change::Kind::ValueSet, place, value);
        const auto found =
            std::find_if(earlier.Values.begin(), earlier.Values.end(),
                         [&](const RegistryValue& old) { return old.Name == value.Name; });
        if (found != earlier.Values.end())
            change.Earlier = *found;
        changes_.push_back(std::move(change));
    }
    return {};
}

// A change whose earlier state cannot be read is not made: it could not be
// put back, and guessing could remove what was there before.
InstallSystem::FolderMade InstallJournal::CreateFolderTree(const std::string& path,
                                                           NewFolderAccess access) {
    if (std::string unknown = RecordMissingFolders(path); !unknown.empty()) {
        inner_.Note(Text(kChangeRefusedText) + unknown);
        FolderMade refused;
        refused.Succeeded = false;
        refused.Error = std::move(unknown);
        return refused;
    }
    return inner_.CreateFolderTree(path, access);
}

InstallSystem::Result InstallJournal::CreateFolderIn(FolderHold& parent, const std::string& leaf) {
    const std::string path = parent.Path() + "\\" + leaf;
    const PathState state = inner_.QueryIn(parent, leaf);
    if (state.Kind == PathKind::Unknown) {
        const std::string unknown = path + ": " + Text(kUndoEarlierUnknown) + state.Error;
        inner_.Note(Text(kChangeRefusedText) + unknown);
        return Failed(unknown);
    }
    if (state.Kind == PathKind::Missing)
        changes_.emplace_back(Change::Kind::FolderMade, path);
    return inner_.CreateFolderIn(parent, leaf);
}

InstallSystem::Moved InstallJournal::RenameFile(const std::string& from, const std::string& to,
                                                bool replace) {
    Moved moved = inner_.RenameFile(from, to, replace);
    if (moved)
        changes_.emplace_back(Change::Kind::Moved, from, to);
    return moved;
}

InstallSystem::Moved InstallJournal::RenameIn(FolderHold& folder, const std::string& from,
                                              const std::string& to, bool replace) {
    Moved moved = inner_.RenameIn(folder, from, to, replace);
    if (moved) {
        Change change(Change::Kind::Moved, folder.Path() + "\\" + from, folder.Path() + "\\" + to);
        change.Hold = &folder;
        change.Leaf = from;
        change.OtherLeaf = to;
        changes_.push_back(std::move(change));
    }
    return moved;
}

InstallSystem::Result InstallJournal::CreateProductKey() {
    const RegistryState earlier = inner_.ReadRegistry(RegistryPlace::ProductSettings, {});
    if (!earlier.Read) {
        const std::string unknown =
            KeyText(RegistryPlace::ProductSettings) + ": " + Text(kUndoEarlierUnknown);
        inner_.Note(Text(kChangeRefusedText) + unknown);
        return Failed(unknown);
    }
    if (!earlier.KeyExists)
        changes_.emplace_back(Change::Kind::KeyMade, RegistryPlace::ProductSettings);
    return inner_.CreateProductKey();
}

InstallSystem::Result InstallJournal::WriteProductSetting(const std::string& name,
                                                          const std::string& value) {
    // It records the server installer's work, which stays: so does the value.
    if (name == SettingValueName(ProductSetting::FirebirdInstalled)) {
        changes_.emplace_back(Change::Kind::ServerValue);
    } else if (std::string unknown = RecordValues(RegistryPlace::ProductSettings,
                                                  {{name, RegistryValueKind::String, value, 0}});
               !unknown.empty()) {
        inner_.Note(Text(kChangeRefusedText) + unknown);
        return Failed(std::move(unknown));
    }
    return inner_.WriteProductSetting(name, value);
}

InstallSystem::Result
InstallJournal::WriteUninstallEntry(const std::vector<RegistryValue>& values) {
    // Recorded before: a value that cannot be written raises, after the key
    // and the values before it were written.
    if (std::string unknown = RecordValues(RegistryPlace::UninstallEntry, values);
        !unknown.empty()) {
        inner_.Note(Text(kChangeRefusedText) + unknown);
        return Failed(std::move(unknown));
    }
    return inner_.WriteUninstallEntry(values);
}

std::vector<InstallSystem::SavedLink> InstallJournal::CreateShortcut(const std::string& folder,
                                                                     const std::string& baseName,
                                                                     const std::string& linkName,
                                                                     bool onDesktop) {
    const std::vector<std::string> files = inner_.ShortcutFiles(baseName, linkName, onDesktop);
    std::string unknown;
    for (const std::string& file : files) {
        if (file.empty())
            continue;
        unknown = RecordMissingFolders(ParentOf(file));
        if (!unknown.empty())
            break;
        PathState state = inner_.QueryPath(file);
        // A backup a cut run left is the earlier link: it comes back first.
        if (state.Kind == PathKind::Missing && Present(inner_.QueryPath(BackupPath(file))) &&
            inner_.RenameFile(BackupPath(file), file, false))
            state = inner_.QueryPath(file);
        if (state.Kind == PathKind::Missing) {
            FileMade(file);
        } else if (!Present(state)) {
            unknown = file + ": " + Text(kUndoEarlierUnknown) + state.Error;
            break;
        } else if (const Moved aside = MoveAside(file); !aside) {
            unknown = file + ": " + aside.Error;
            break;
        }
    }
    if (unknown.empty())
        return inner_.CreateShortcut(folder, baseName, linkName, onDesktop);
    inner_.Note(Text(kChangeRefusedText) + unknown);
    // Not made, as a link the shell could not save: said in the result.
    std::vector<SavedLink> links;
    for (const std::string& file : files)
        links.push_back({onDesktop && links.empty() && files.size() > 1, file, Failed(unknown)});
    return links;
}

void InstallJournal::ServerInstallerRuns() {
    changes_.emplace_back(Change::Kind::ServerRan);
}

InstallSystem::Result InstallJournal::GrantAccess(FolderHold& folder, const std::string& name,
                                                  const AccessEntry& entry,
                                                  const std::string& path) {
    Result granted = inner_.GrantAccess(folder, name, entry, path);
    if (granted)
        changes_.emplace_back(Change::Kind::Granted, path);
    return granted;
}

InstallSystem::Result InstallJournal::ProtectFolder(FolderHold& folder, const std::string& path) {
    Result made = inner_.ProtectFolder(folder, path);
    if (made)
        changes_.emplace_back(Change::Kind::Protected, path);
    return made;
}

void InstallJournal::Say(std::string_view head, const std::string& what, const Result& result) {
    inner_.Note(result ? Text(kUndoneText) + Text(head) + what
                       : Text(kNotUndoneText) + what + ": " + result.Error);
}

void InstallJournal::UndoOne(const Change& change) {
    using Kind = Change::Kind;
    switch (change.What) {
    case Kind::FolderMade: {
        // Through its own hold, which goes with it; by name only a folder
        // above the held ones.
        const Result removed =
            change.Hold ? inner_.RemoveHeldFolder(*change.Hold) : inner_.RemoveFolder(change.Path);
        inner_.Note(removed ? Text(kUndoneText) + Text(kUndoFolderRemoved) + change.Path
                            : Text(kUndoFolderKept) + change.Path + ": " + removed.Error);
        break;
    }
    case Kind::FileMade:
        // A staged file that was moved into place has nothing left here.
        if (change.Hold) {
            if (inner_.QueryIn(*change.Hold, change.Leaf).Kind != PathKind::Missing)
                Say(kUndoFileRemoved, change.Path, inner_.RemoveIn(*change.Hold, change.Leaf));
        } else if (inner_.QueryPath(change.Path).Kind != PathKind::Missing) {
            Say(kUndoFileRemoved, change.Path, inner_.RemoveFile(change.Path));
        }
        break;
    case Kind::Moved:
        // Back to where it came from, which the record's earlier entries clear.
        Say(kUndoFileRemoved, change.Other,
            change.Hold ? inner_.RenameIn(*change.Hold, change.OtherLeaf, change.Leaf, true)
                        : inner_.RenameFile(change.Other, change.Path, true));
        break;
    case Kind::MovedAside:
        Say(kUndoFileRestored, change.Path,
            change.Hold ? inner_.RenameIn(*change.Hold, change.OtherLeaf, change.Leaf, true)
                        : inner_.RenameFile(change.Other, change.Path, true));
        break;
    case Kind::KeyMade: {
        const bool holdsServerValue =
            change.Place == RegistryPlace::ProductSettings &&
            std::any_of(changes_.begin(), changes_.end(),
                        [](const Change& c) { return c.What == Kind::ServerValue; });
        if (!holdsServerValue)
            Say(kUndoKeyRemoved, KeyText(change.Place), inner_.DeleteRegistryKey(change.Place));
        break;
    }
    case Kind::ValueSet: {
        const std::string what = KeyText(change.Place) + "\\" + change.Value.Name;
        if (!change.Earlier) {
            Say(kUndoValueRemoved, what,
                inner_.DeleteRegistryValue(change.Place, change.Value.Name));
        } else if (change.Place == RegistryPlace::UninstallEntry) {
            Say(kUndoValueRestored, what, inner_.WriteUninstallEntry({*change.Earlier}));
        } else if (change.Earlier->Kind == RegistryValueKind::String) {
            Say(kUndoValueRestored, what,
                inner_.WriteProductSetting(change.Value.Name, change.Earlier->Text));
        } else {
            inner_.Note(Text(kNotUndoneText) + what);
        }
        break;
    }
    case Kind::ServerRan:
    case Kind::ServerValue:
        break; // said once, first
    case Kind::Granted:
        inner_.Note(Text(kNotUndoneGrantText) + change.Path);
        break;
    case Kind::Protected:
        inner_.Note(Text(kNotUndoneProtectionText) + change.Path);
        break;
    }
}

void InstallJournal::Undo() {
    if (changes_.empty())
        return;
    inner_.Note(Text(kUndoStartText));
    if (std::any_of(changes_.begin(), changes_.end(),
                    [](const Change& c) { return c.What == Change::Kind::ServerRan; }))
        inner_.Note(Text(kNotUndoneServerText));
    for (auto it = changes_.rbegin(); it != changes_.rend(); ++it) {
        try {
            UndoOne(*it);
        } catch (const std::exception& e) {
            inner_.Note(Text(kNotUndoneText) + (it->Path.empty() ? KeyText(it->Place) : it->Path) +
                        ": " + e.what());
        }
    }
    changes_.clear();
}

void InstallJournal::Finish() {
    for (const Change& change : changes_) {
        if (change.What != Change::Kind::MovedAside)
            continue;
        try {
            // A shortcut that could not be saved again keeps its earlier self.
            Result result;
            if (change.Hold)
                result = inner_.QueryIn(*change.Hold, change.Leaf).Kind == PathKind::Missing
                             ? inner_.RenameIn(*change.Hold, change.OtherLeaf, change.Leaf, false)
                             : inner_.RemoveIn(*change.Hold, change.OtherLeaf);
            else
                result = inner_.QueryPath(change.Path).Kind == PathKind::Missing
                             ? inner_.RenameFile(change.Other, change.Path, false)
                             : inner_.RemoveFile(change.Other);
            if (!result)
                inner_.Note(Text(kBackupNotRemovedText) + change.Other + ": " + result.Error);
        } catch (const std::exception& e) {
            inner_.Note(Text(kBackupNotRemovedText) + change.Other + ": " + e.what());
        }
    }
    changes_.clear();
}

} // namespace zelvona::install
