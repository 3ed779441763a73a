#include "InstallSequence.h"

#include "FileAccess.h"
#include "InstallText.h"
#include "ScopeExit.h"
#include "TextRules.h" // QuoteIfNeeded

#include <algorithm>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <utility>

namespace zelvona::install {

namespace {

std::string Text(std::string_view text) {
    return std::string(text);
}

// The product files that extraction would not find in the package, by their
// stored names, in build order; empty when it holds them all.
std::string LackedProductFiles(const PackageScan& scan) {
    std::string lacked;
    for (const ProductFile& file : kProductFiles)
        if (!scan.Holds(ProductFilePath(file.Name)))
            lacked += (lacked.empty() ? "" : ", ") + Text(file.Name);
    return lacked;
}

// The refusal of a file beside a stamped setup that is not the released one.
std::string NotReleased(const std::string& path) {
    return Text(kNotReleasedFileBefore) + path + Text(kNotReleasedFileAfter);
}

// " (<the system's reason>)" when a look failed for another reason than
// nothing being there.
std::string Because(const InstallSystem::PathState& state) {
    return state.Error.empty() ? std::string() : " (" + state.Error + ")";
}

// Why an extraction failed: the archive's text, which can only guess at a
// full disk, and the system's own reason where it gave one.
std::string ExtractionFailure(const TXArchive& archive) {
    return archive.LastSystemReason.empty()
               ? archive.LastError
               : archive.LastError + " (" + archive.LastSystemReason + ")";
}

} // namespace

InstallSequence::InstallSequence(InstallUi& ui, InstallSystem& system, InstallPlan plan)
    : ui_(ui), system_(system), plan_(std::move(plan)),
      rollback_(
          system_, [this](const std::string& line) { ui_.Noted(line); },
          [this](const std::string& path) { return HeldAt(path); }) {}

RunOutcome InstallSequence::Run() {
    // Before the first message is processed: no input may start a second
    // run or turn the page.
    ui_.RunStarted();
    bool completed = false;
    try {
        completed = ApplyPlan();
    } catch (...) {
        // A raised error fails the run like a failure box does. Only the
        // system's errors are met here: whatever is not one (the process
        // ending) leaves the undo on its first call.
        package_.Close();
        rollback_.Undo();
        ReleaseHeld();
        EndWork(false);
        throw;
    }
    // The folders stay held until the rollback is done: the undo and the
    // finish reach what lies in them through the holds, and a folder the
    // run made is removed through its own.
    package_.Close();
    if (failed_)
        rollback_.Undo();
    else
        rollback_.Finish();
    ReleaseHeld();
    EndWork(completed);
    // Whatever the report does, the run ends after it.
    RunOutcome outcome;
    try {
        outcome = ReportOutcome();
    } catch (...) {
        ui_.RunEnded();
        throw;
    }
    ui_.RunEnded();
    return outcome;
}

bool InstallSequence::ApplyPlan() {
    ShowStatus({}); // clears the line above the agreement; its bar step is undone below
    SetProgress({0, plan_.ProgressMaximum});

    // Only a file there goes on; a look that failed says why.
    if (const InstallSystem::PathState package = system_.QueryPath(plan_.PackagePath);
        package.Kind != InstallSystem::PathKind::File) {
        ReportError(Text(kPackageMissingText) + plan_.PackagePath + Because(package));
        return false;
    }
    if (!PackageSound() || !ServerInstallerReleased())
        return false;
    rollback_.Do<KeyMade>(plan_.SettingsKey.Place); // its outcome shows in the values written later
    if (!RunStep(InstallUi::Step::DatabaseServer, &InstallSequence::InstallDatabaseServer) ||
        !RunStep(InstallUi::Step::ProgramFiles, &InstallSequence::InstallProgramFiles))
        return false;
    RunStep(InstallUi::Step::ShortcutsAndRegistration,
            &InstallSequence::CreateShortcutsAndRegister);
    // Without the program component the folders of an earlier installation
    // stay recorded.
    for (const PlannedSetting& setting : plan_.Settings)
        WriteSetting(setting);
    return true;
}

void InstallSequence::ReleaseHeld() {
    // The package and the folders stay held until the install's work and
    // its undo or finish have ended, whichever way it ends.
    package_.Close();
    serverCopy_.reset(); // a copy the check made but no step ran
    heldFolders_.clear();
}

HeldName InstallSequence::HeldNameOf(const std::string& target) const {
    const size_t slash = target.rfind('\\');
    const std::string folder = target.substr(0, slash);
    HeldName name;
    name.Leaf = target.substr(slash + 1);
    for (const auto& hold : heldFolders_)
        if (hold->Path() == folder)
            name.Hold = hold.get();
    // The plan holds every file's folder; reaching one by name is never a way out.
    if (!name.Hold)
        throw std::logic_error("not a held folder: " + folder);
    return name;
}

void InstallSequence::EndWork(bool completed) {
    if (workEnded_)
        return;
    workEnded_ = true;
    ui_.WorkEnded(completed);
}

void InstallSequence::ShowStatus(const std::string& text) {
    ui_.StatusChanged(text);
    StepProgress();
}

void InstallSequence::SetProgress(InstallUi::Progress progress) {
    progress_ = progress;
    ui_.ProgressChanged(progress_, false);
}

void InstallSequence::StepProgress() {
    progress_.Position = std::min(progress_.Position + 1, progress_.Maximum);
    ui_.ProgressChanged(progress_, true);
}

void InstallSequence::ReportError(const std::string& message) {
    // Every error ends the run's work: the box comes after its end.
    failed_ = true;
    EndWork(false);
    ui_.ShowMessage(InstallUi::MessageKind::Error, message);
}

void InstallSequence::WriteSetting(const PlannedSetting& setting) {
    // A setting that cannot be written is simply missing afterwards; the
    // outcome of the run does not depend on it.
    const RegistryValue value{Text(SettingValueName(setting.Setting)), RegistryValueKind::String,
                              setting.Value, 0};
    const PlannedKey& key = plan_.SettingsKey;
    if (setting.KeptByAFailedRun)
        rollback_.Do<ValueKept>(key.Place, value, key.Failure);
    else
        rollback_.Do<ValueSet>(key.Place, value, key.Failure);
    StepProgress();
}

bool InstallSequence::PackageSound() {
    // Only the files step reads the package. A damaged one must not leave a
    // half-installed machine behind: it is checked whole before any step,
    // the database server's included, changes anything.
    if (!plan_.Choices.InstallProgram)
        return true;
    // Opened once and held until the last extraction: the package is read
    // again for every file, after the database server's installer has run,
    // and by name it could be another by then.
    package_ = system_.OpenPackage(plan_.PackagePath);
    // A stamped setup hashes the package in the same pass, through the same
    // held handle: the bytes compared are the bytes checked and extracted.
    const ReleasePins& pins = plan_.Choices.Pins;
    PackageScan scan;
    ui_.KeepResponsiveWhile([&] { scan = ScanPackage(package_, true, 0, pins.Stamped); });
    if (scan.Sound && pins.Stamped && scan.Digest != pins.Package) {
        const std::string refusal = NotReleased(plan_.PackagePath);
        ui_.PackageChecked(false, refusal);
        ReportError(refusal);
        return false;
    }
    // A package without one of the product files would install a product
    // without it and call that a success.
    if (scan.Sound)
        if (const std::string lacked = LackedProductFiles(scan); !lacked.empty()) {
            scan.Sound = false;
            scan.Problem = Text(kPackageLacksFilesText) + lacked;
        }
    ui_.PackageChecked(scan.Sound, scan.Problem);
    if (!scan.Sound)
        ReportError(Text(kFilesNotCopiedText));
    return scan.Sound;
}

bool InstallSequence::RunStep(InstallUi::Step step, bool (InstallSequence::*body)()) {
    ui_.StepStarted(step);
    const bool succeeded = (this->*body)();
    ui_.StepEnded(step, succeeded);
    return succeeded;
}

bool InstallSequence::InstallDatabaseServer() {
    if (!plan_.Choices.InstallDatabaseServer)
        return true;
    ShowStatus(Text(kStatusDatabaseServer));
    const std::string& installer = plan_.ServerInstaller;
    if (!serverCopy_ && !CopyServerInstaller())
        return false;
    const std::unique_ptr<InstallSystem::ProgramCopy> copy = std::move(serverCopy_);
    // Waited for, so the program is never started before its server is in
    // place and a failed server install is not reported as a success.
    const InstallSystem::ProcessResult result = rollback_.Do<ServerInstalled>(
        copy->Program(), plan_.ServerInstallerParameters, copy->Folder());
    copy->Remove(); // also by the owner's end, should the run raise
    if (!result) {
        ReportError(Text(kDatabaseInstallerNotStartedText) + installer + "): " + result.Error);
        return false;
    }
    restartNeeded_ = result.ExitCode == kRestartExitCode;
    if (JudgeDatabaseInstallerExit(result.ExitCode) == DatabaseInstallerOutcome::Failed) {
        ReportError(Text(kDatabaseInstallerFailedText) + installer + "). " +
                    Text(kDatabaseInstallerExitCodeText) + std::to_string(result.ExitCode) + ".");
        return false;
    }
    if (plan_.ServerSetting)
        WriteSetting(*plan_.ServerSetting);
    return true;
}

bool InstallSequence::CopyServerInstaller() {
    const std::string& installer = plan_.ServerInstaller;
    if (const InstallSystem::PathState state = system_.QueryPath(installer);
        state.Kind != InstallSystem::PathKind::File) {
        ReportError(Text(kDatabaseInstallerMissingText) + installer + ")" +
                    (state.Error.empty() ? std::string() : ": " + state.Error));
        return false;
    }
    // It runs elevated. Beside the setup (Downloads, a share) anyone could
    // swap it, or plant a library it loads by name, while it runs: a copy
    // runs instead, in a new folder of its own (also its working folder) that
    // only administrators can change, removed once the installer has ended.
    // The boxes name the installer as the user sees it, beside the setup.
    InstallSystem::CopyResult copy = system_.CopyToAdminFolder(installer);
    if (!copy.Copy) {
        ReportError(Text(kDatabaseInstallerNotCopiedText) + installer + "): " + copy.Error);
        return false;
    }
    serverCopy_ = std::move(copy.Copy);
    serverDigest_ = copy.Digest;
    return true;
}

bool InstallSequence::ServerInstallerReleased() {
    // Checked before anything changes: the copy that will run is made now,
    // hashed as it is copied from the held source, and run at its step.
    if (!plan_.Choices.InstallDatabaseServer || !plan_.Choices.Pins.Stamped)
        return true;
    if (!CopyServerInstaller())
        return false;
    if (serverDigest_ != plan_.Choices.Pins.ServerInstaller) {
        serverCopy_->Remove();
        serverCopy_.reset();
        ReportError(NotReleased(plan_.ServerInstaller));
        return false;
    }
    return true;
}

bool InstallSequence::InstallProgramFiles() {
    if (!plan_.Choices.InstallProgram)
        return true;
    ShowStatus(Text(kStatusFolders));
    if (!plan_.Unknown.empty()) {
        ReportError(Text(plan_.Unknown));
        return false;
    }
    if (!ExistingFoldersAccepted()) {
        foldersDeclined_ = true;
        failed_ = true; // the sequence's own failure box says enough
        return false;
    }

    // Ordinary users may make folders in ProgramData and in a drive's root,
    // and after a first install anyone may write into the data folder. A
    // junction made there in advance, or put in a folder's place while the
    // install runs, would carry the all-users grant and our files into
    // another tree; a data folder of a user's own is theirs to change under
    // us. So each folder is held from its check on, outer ones first, each
    // before anything is made in it, until the install's work ends; the
    // grants name only held folders.
    for (const PlannedFolder& folder : plan_.Folders)
        if (!HoldInstallFolder(folder))
            return false;
    GrantEveryoneAccess(plan_.Grants.Folders);

    ShowStatus(Text(kStatusFiles));
    ClearLeftovers();

    // All or nothing for the product as a whole: every file is extracted
    // and flushed at its staged name first, and only then are they moved
    // into place, one after the other; a failure on the way leaves the
    // earlier version whole (the rollback puts back what was moved).
    TXArchive archive; // only while the files step runs
    for (const PlannedFile& file : plan_.Files) {
        if (!ExtractProgramFile(archive, file)) {
            ReportError(Text(kFilesNotCopiedText) + extractFailure_);
            return false;
        }
    }
    package_.Close(); // the last extraction is done
    if (!CommitProgramFiles()) {
        ReportError(Text(kFilesNotCopiedText) + extractFailure_);
        return false;
    }
    GrantEveryoneAccess(plan_.Grants.FilesAfterExtraction);
    return true;
}

bool InstallSequence::CommitProgramFiles() {
    for (const auto& [file, size] : staged_) {
        const FileCommitted::Outcome committed =
            rollback_.Do<FileCommitted>(HeldNameOf(file->Target), file->KeepExisting);
        if (!committed.Succeeded)
            return FileFailed(file->Target, committed.Error);
        ui_.ProductFileDone(file->Target,
                            committed.KeptExisting ? InstallUi::FileResult::KeptExisting
                                                   : InstallUi::FileResult::Extracted,
                            committed.KeptExisting ? 0 : size, {});
    }
    return true;
}

void InstallSequence::ClearLeftovers() {
    // Names only this setup makes, and never the database's backup. A link
    // there is removed itself, never followed.
    for (const PlannedLeftover& leftover : plan_.Leftovers) {
        const HeldName target = HeldNameOf(leftover.Target);
        InstallSystem::FolderHold& folder = *target.Hold;
        const std::string path = folder.Path() + "\\" + leftover.Leaf;
        if (!LeftAtName(system_.QueryIn(folder, leftover.Leaf)))
            continue;
        // Cut between moving a file aside and putting the new one in its
        // place: the earlier file is the one to have there.
        if (leftover.Backup &&
            system_.QueryIn(folder, target.Leaf).Kind == InstallSystem::PathKind::Missing &&
            system_.RenameIn(folder, leftover.Leaf, target.Leaf, false)) {
            ui_.Noted(Text(kLeftoverRestoredText) + target.Path());
            continue;
        }
        const InstallSystem::Result removed = system_.RemoveIn(folder, leftover.Leaf);
        ui_.Noted(removed ? Text(kLeftoverRemovedText) + path
                          : Text(kLeftoverNotRemovedText) + path + ": " + removed.Error);
    }
}

bool InstallSequence::FileFailed(const std::string& target, const std::string& reason) {
    // The failure box names the file and the system's reason, whichever
    // stage of the files step it failed at.
    extractFailure_ = "\r\n" + target + ": " + reason;
    ui_.ProductFileDone(target, InstallUi::FileResult::Failed, 0, reason);
    return false;
}

bool InstallSequence::ExistingFoldersAccepted() {
    if (!plan_.FoldersExist)
        return true;
    if (plan_.ExistingFoldersAnswer) {
        ui_.QuestionAnsweredBefore(Question::ExistingFolders, *plan_.ExistingFoldersAnswer);
        return *plan_.ExistingFoldersAnswer;
    }
    return ui_.Confirm(Question::ExistingFolders);
}

namespace {

// Why a folder must not be used, from what the system found through its
// handle; empty when it may. A missing folder is still to be made
// (`mustExist` false); a file in its place is left to the folder's creation
// to report.
std::string FolderRefusal(const InstallSystem::HeldFolder& facts, bool mustExist) {
    using Kind = InstallSystem::PathKind;
    if (facts.Self.Kind == Kind::Unknown)
        return Text(kFolderNotHeldText) + facts.Self.Error;
    if (facts.Self.ReparsePoint)
        return Text(kFolderIsReparsePointText);
    if (facts.Self.Kind != Kind::Folder)
        return mustExist ? Text(kFolderUnreadableText) + facts.Self.Error : std::string();
    if (!facts.Error.empty())
        return Text(kFolderUnreadableText) + facts.Error;
    if (!facts.OwnerTrusted)
        return Text(kFolderOwnerText) + facts.Owner;
    return {};
}

} // namespace

bool InstallSequence::HoldInstallFolder(const PlannedFolder& folder) {
    // A folder inside one already held is reached through that hold: its
    // name could lead elsewhere by then (the held folder made a junction
    // where it stands).
    const size_t slash = folder.Path.rfind('\\');
    InstallSystem::FolderHold* parent = nullptr;
    if (folder.Access == NewFolderAccess::Inherited && slash != std::string::npos)
        for (const auto& hold : heldFolders_)
            if (hold->Path() == folder.Path.substr(0, slash))
                parent = hold.get();
    const std::string leaf = folder.Path.substr(slash + 1);
    // One the run has just made is held so that the undo can remove it through its hold.
    const auto hold = [&](bool made) {
        return parent ? system_.HoldFolderIn(*parent, leaf, folder.CheckOwner, made)
               : made ? system_.HoldMadeFolder(folder.Path, folder.CheckOwner)
                      : system_.HoldFolder(folder.Path, folder.CheckOwner);
    };
    InstallSystem::HeldFolder facts = hold(false);
    std::string refusal = FolderRefusal(facts, false);
    const bool missing = facts.Self.Kind != InstallSystem::PathKind::Folder;
    // A row of the folders table is made (or found made) with its step of the bar.
    if (refusal.empty() && (folder.TableRow || missing)) {
        if (missing)
            facts.Hold.reset(); // whatever was found in the folder's place
        if (!CreateFolder(folder, parent, leaf))
            return false;
        if (missing) {
            facts = hold(true);
            refusal = FolderRefusal(facts, true);
        }
    }
    // Found there, the program folder may have a list that lets others put
    // their own files beside the program: an earlier version's folder in a
    // drive's root inherited the root's, which usually lets every user.
    if (refusal.empty() && folder.CheckAccess && !missing)
        refusal = ProtectedOrRefused(folder, *facts.Hold);
    if (!refusal.empty()) {
        ReportError(folder.Path + Text(kFolderRefusedText) + refusal);
        return false;
    }
    heldFolders_.push_back(std::move(facts.Hold));
    return true;
}

std::string InstallSequence::ProtectedOrRefused(const PlannedFolder& folder,
                                                InstallSystem::FolderHold& hold) {
    const InstallSystem::FolderAccess access = system_.ReadFolderAccess(hold, folder.Path);
    if (!access)
        return Text(kFolderUnreadableText) + access.Error;
    if (access.Who.empty())
        return {};
    // Given what a folder the setup makes gets, through the hold, in place of
    // a list that let others put their own files beside the program.
    if (const InstallSystem::Result made = rollback_.Do<FolderProtected>(hold, folder.Path); !made)
        return Text(kFolderOthersMayChangeText) + access.Who + Text(kFolderNotProtectedText) +
               made.Error;
    return {};
}

InstallSystem::FolderHold* InstallSequence::HeldAt(const std::string& path) {
    for (const auto& hold : heldFolders_)
        if (hold->Path() == path)
            return hold.get();
    return nullptr;
}

bool InstallSequence::CreateFolder(const PlannedFolder& folder, InstallSystem::FolderHold* parent,
                                   const std::string& leaf) {
    const InstallSystem::Result made = parent
                                           ? rollback_.Do<FolderMadeIn>(*parent, leaf)
                                           : rollback_.Do<FoldersMade>(folder.Path, folder.Access);
    if (folder.TableRow) {
        StepProgress();
    }
    if (!made) {
        ReportError(folder.Path + Text(kFolderNotCreatedText));
        return false;
    }
    return true;
}

bool InstallSequence::ExtractProgramFile(TXArchive& archive, const PlannedFile& file) {
    StepProgress();
    const std::string& target = file.Target;
    const HeldName name = HeldNameOf(target);
    extractFailure_.clear();
    // The user's data outlives a reinstall. Only a sure "not there" lets the
    // template in: a passing error (a network drive) must not read as absent.
    if (file.KeepExisting) {
        using Kind = InstallSystem::PathKind;
        const InstallSystem::PathState state = system_.QueryIn(*name.Hold, name.Leaf);
        if (state.Kind == Kind::Unknown || (state.Kind == Kind::Folder && !state.ReparsePoint)) {
            return FileFailed(target, state.Kind == Kind::Unknown ? state.Error
                                                                  : Text(kFolderInFilePlaceText));
        }
        if (state.Kind != Kind::Missing) {
            ui_.ProductFileDone(target, InstallUi::FileResult::KeptExisting, 0, {});
            return true;
        }
    }
    // Staged only: the move into place comes when every file is there.
    const bool extracted =
        rollback_.Do<FileStaged>(HeldName{name.Hold, StagedPath(name.Leaf)}, [&] {
            bool written = false;
            ui_.KeepResponsiveWhile([&] {
                written =
                    archive.ExtractFile(package_, ProductFilePath(file.Name), name.Hold->Handle(),
                                        PathFromUtf8(name.Leaf), ExistingTarget::Stage);
            });
            return written;
        });
    if (!extracted) {
        return FileFailed(target, ExtractionFailure(archive));
    } else if (!archive.WantedFound()) {
        ui_.ProductFileDone(target, InstallUi::FileResult::NotInPackage, 0, {});
    } else {
        staged_.emplace_back(&file, archive.ExtractedSize());
    }
    return extracted;
}

void InstallSequence::GrantEveryoneAccess(const std::vector<std::string>& targets) {
    // Best effort: the worst outcome is a data folder without the extra
    // access entry, which is no reason to stop an install.
    if (!plan_.AccessStep)
        return;
    // Through the holds: a held folder, or a file directly in one, never a
    // name looked up again, and nothing below it.
    for (const std::string& target : targets) {
        try {
            std::string name;
            InstallSystem::FolderHold* folder = HeldAt(target);
            if (!folder) {
                const size_t slash = target.rfind('\\');
                if (slash == std::string::npos)
                    continue;
                folder = HeldAt(target.substr(0, slash));
                name = target.substr(slash + 1);
            }
            if (folder)
                rollback_.Do<AccessGranted>(*folder, name, plan_.Grants.Entry, target);
        } catch (const std::exception& e) {
            // Passed over as a refused grant is, but said.
            ui_.Noted(Text(kGrantRefusedText) + GrantedGroupName(plan_.Grants.Entry) + ": " +
                      target + ": " + e.what());
        }
    }
}

bool InstallSequence::CreateShortcutsAndRegister() {
    if (!plan_.Choices.InstallProgram)
        return true;
    // A key that can be neither opened nor created (no rights) costs the
    // entry, not the install.
    const PlannedKey& entry = plan_.UninstallKey;
    if (rollback_.Do<KeyMade>(entry.Place))
        for (const RegistryValue& value : plan_.UninstallValues)
            rollback_.Do<ValueSet>(entry.Place, value, entry.Failure);
    ShowStatus(Text(kStatusShortcuts));
    for (const PlannedShortcut& shortcut : plan_.Shortcuts)
        rollback_.Do<ShortcutSaved>(shortcut.Folder, shortcut.TargetName, shortcut.LinkName,
                                    shortcut.OnDesktop);
    // Its failures are silent: registry writes and shortcut files do not
    // decide the outcome.
    return true;
}

RunOutcome InstallSequence::ReportOutcome() {
    if (failed_) {
        ui_.ShowMessage(InstallUi::MessageKind::Error, Text(kInstallFailedText));
        return foldersDeclined_ ? RunOutcome::ExistingFoldersDeclined : RunOutcome::Failed;
    }
    ShowStatus({});
    SetProgress({plan_.ProgressMaximum, plan_.ProgressMaximum});
    if (restartNeeded_) {
        // The program needs its server, which works only after the restart:
        // it is not started in this case.
        if (!ui_.Confirm(Question::Restart))
            return RunOutcome::RestartPending;
        const InstallSystem::RestartResult restart = system_.RequestRestart();
        if (restart)
            return RunOutcome::RestartRequested;
        ui_.ShowMessage(InstallUi::MessageKind::Error, Text(kRestartFailedText) + restart.Error);
        return RunOutcome::RestartPending;
    }
    ui_.ShowMessage(InstallUi::MessageKind::Information, Text(kInstallSucceededText));
    // Said to have succeeded, the run has: starting the program decides nothing.
    try {
        if (!plan_.ProgramToStart.empty() &&
            system_.QueryPath(plan_.ProgramToStart).Kind == InstallSystem::PathKind::File)
            system_.StartProgram(plan_.ProgramToStart, plan_.ProgramDir);
    } catch (const std::exception& e) {
        // Passed over as a refused start is, but said.
        ui_.Noted(Text(kProgramNotStartedText) + QuoteIfNeeded(plan_.ProgramToStart) + ": " +
                     e.what());
    }
    return RunOutcome::Installed;
}

} // namespace zelvona::install
