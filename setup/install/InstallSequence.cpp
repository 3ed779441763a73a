#include "InstallSequence.h"

#include "FileAccess.h"
#include "InstallText.h"
#include "ScopeExit.h"

#include <filesystem>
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
        if (!scan.Holds(PathFromUtf8(file.Name)))
            lacked += (lacked.empty() ? "" : ", ") + Text(file.Name);
    return lacked;
}

} // namespace

InstallSequence::InstallSequence(InstallUi& ui, InstallSystem& system, InstallChoices choices)
    : ui_(ui), system_(system), choices_(std::move(choices)) {}

RunOutcome InstallSequence::Run() {
    // A second press can only come from messages processed inside the run,
    // and the run closes the window when it ends: once is all there is.
    if (running_ || ran_)
        return RunOutcome::NotRun;
    running_ = true;
    ran_ = true;
    const ScopeExit notRunning([this] { running_ = false; });

    ui_.SetWaitCursor(true);
    // Restored last on every way out, a raised error included, so the error
    // box the window then shows has the normal cursor.
    const ScopeExit restoreCursor([this] { ui_.SetWaitCursor(false); });
    const ScopeExit releasePackage([this] { package_.Close(); });
    // The folders stay held until the install's work has ended, whichever
    // way it ends.
    const ScopeExit releaseFolders([this] { heldFolders_.clear(); });

    // The buttons go before the first message processing: no input may
    // start a second run or turn the page.
    ui_.DisableAgreementButtons();
    ui_.PrepareProgressPage();
    FInstallFailed = false;
    ShowStatus({}); // clears the line above the agreement; its bar step is undone below
    ui_.ShowHeadline();
    ui_.SetProgressPosition(0);
    ui_.SetProgressRange(0, kProgressMax);
    ui_.ShowProgressBar();
    ui_.ProcessMessages();

    osMajorVersion_ = system_.OsMajorVersion();
    PackagePath = system_.GetInstallerDir() + Text(kPackageFileName);
    if (!system_.FileExists(PackagePath)) {
        ReportError(Text(kPackageMissingText) + PackagePath);
    } else if (PackageSound()) {
        system_.CreateProductKey(); // its outcome shows in the values written later
        ui_.ProcessMessages();
        if (RunStep(InstallUi::Step::DatabaseServer, &InstallSequence::InstallDatabaseServer) &&
            RunStep(InstallUi::Step::ProgramFiles, &InstallSequence::InstallProgramFiles)) {
            RunStep(InstallUi::Step::ShortcutsAndRegistration,
                    &InstallSequence::CreateShortcutsAndRegister);
            // Without the program component the folders of an earlier
            // installation stay recorded.
            if (!ProgramDir.empty()) {
                WriteSetting(ProductSetting::InstallPath, ProgramDir);
                WriteSetting(ProductSetting::DataPath, DataDir);
            }
            ui_.SetHeadline(Text(kHeadlineDone));
        }
    }
    package_.Close();
    heldFolders_.clear();
    ui_.SetWaitCursor(false);

    // Whatever the report does, the window closes after it; the run counts
    // as ended first, or the window would refuse its own closing.
    const auto close = [this] {
        running_ = false;
        ui_.CloseWindow();
    };
    RunOutcome outcome;
    try {
        outcome = ReportOutcome();
    } catch (...) {
        close();
        throw;
    }
    close();
    return outcome;
}

void InstallSequence::ShowStatus(const std::string& text) {
    ui_.SetStatusText(text);
    ui_.StepProgress();
    ui_.ProcessMessages();
}

void InstallSequence::ReportError(const std::string& message) {
    ui_.SetWaitCursor(false);
    FInstallFailed = true;
    ui_.ShowMessage(InstallUi::MessageKind::Error, message);
}

void InstallSequence::WriteSetting(ProductSetting setting, const std::string& value) {
    // A setting that cannot be written is simply missing afterwards; the
    // outcome of the run does not depend on it.
    system_.WriteProductSetting(Text(SettingValueName(setting)), value);
    ui_.StepProgress();
    ui_.ProcessMessages();
}

bool InstallSequence::PackageSound() {
    // Only the files step reads the package. A damaged one must not leave a
    // half-installed machine behind: it is checked whole before any step,
    // the database server's included, changes anything.
    if (!choices_.InstallProgram)
        return true;
    // Opened once and held until the last extraction: the package is read
    // again for every file, after the database server's installer has run,
    // and by name it could be another by then.
    package_ = system_.OpenPackage(PackagePath);
    PackageScan scan;
    system_.KeepResponsiveWhile([&] { scan = ScanPackage(package_, true); });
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
    if (!choices_.InstallDatabaseServer)
        return true;
    ShowStatus(Text(kStatusDatabaseServer));
    const std::string installer = system_.GetInstallerDir() + Text(kDatabaseInstallerName);
    if (!system_.FileExists(installer)) {
        ReportError(Text(kDatabaseInstallerMissingText) + installer + ")");
        return false;
    }
    // It runs elevated. Beside the setup (Downloads, a share) anyone could
    // swap it, or plant a library it loads by name, while it runs: a copy
    // runs instead, in a new folder of its own (also its working folder) that
    // only administrators can change, removed once the installer has ended.
    // The boxes name the installer as the user sees it, beside the setup.
    const InstallSystem::CopyResult copy = system_.CopyToAdminFolder(installer);
    if (!copy.Copy) {
        ReportError(Text(kDatabaseInstallerNotCopiedText) + installer + "): " + copy.Error);
        return false;
    }
    // Waited for, so the program is never started before its server is in
    // place and a failed server install is not reported as a success.
    const InstallSystem::ProcessResult result =
        system_.RunProcess(copy.Copy->Program(),
                           DatabaseInstallerParameters(osMajorVersion_, choices_.ServerInstaller),
                           true, true, copy.Copy->Folder());
    copy.Copy->Remove(); // also by the owner's end, should the run raise
    if (!result.Started) {
        ReportError(Text(kDatabaseInstallerNotStartedText) + installer + "): " + result.Error);
        return false;
    }
    FDbSetupResult = static_cast<int32_t>(result.ExitCode);
    if (JudgeDatabaseInstallerExit(result.ExitCode) == DatabaseInstallerOutcome::Failed) {
        ReportError(Text(kDatabaseInstallerFailedText) + installer + "). " +
                    Text(kDatabaseInstallerExitCodeText) + std::to_string(result.ExitCode) + ".");
        return false;
    }
    WriteSetting(ProductSetting::FirebirdInstalled, "1");
    return true;
}

std::string InstallSequence::FolderOf(TargetFolder target) const {
    return target == TargetFolder::Program ? ProgramDir : DataDir;
}

FolderPlan InstallSequence::PlanFolders() const {
    FolderPlan plan;
    // A path built on an empty look-up would land in the drive's root.
    const std::string programFiles =
        system_.GetSpecialFolderPath(InstallSystem::SpecialFolder::ProgramFiles);
    if (programFiles.empty()) {
        plan.Unknown = kProgramFilesUnknownText;
        return plan;
    }
    const std::string driveRoot = TargetDriveRoot(choices_.Drive);
    plan.Row = ChooseLayoutRow(system_.OsMajorVersion(), JoinPath(programFiles, kProductName),
                               driveRoot, IsWin7Argument(choices_.FirstArgument));
    if (plan.Row == LayoutRow::C) {
        plan.ProgramDir = driveRoot + Text(kProductName);
        plan.DataDir = plan.ProgramDir;
        return plan;
    }
    const std::string commonData =
        system_.GetSpecialFolderPath(InstallSystem::SpecialFolder::CommonAppData);
    if (commonData.empty()) {
        plan.Unknown = kCommonAppDataUnknownText;
        return plan;
    }
    plan.ProgramDir = JoinPath(programFiles, kProductName);
    plan.DataDir = JoinPath(commonData, kProductName);
    return plan;
}

bool InstallSequence::InstallProgramFiles() {
    if (!choices_.InstallProgram)
        return true;
    FArchive.emplace();
    const ScopeExit releaseArchive([this] { FArchive.reset(); });
    ShowStatus(Text(kStatusFolders));

    FTargetDriveRoot = TargetDriveRoot(choices_.Drive);
    const FolderPlan plan = PlanFolders();
    if (!plan.Unknown.empty()) {
        ReportError(Text(plan.Unknown));
        return false;
    }
    ProgramDir = plan.ProgramDir;
    DataDir = plan.DataDir;

    if (system_.FolderExists(ProgramDir) || system_.FolderExists(DataDir)) {
        if (!ui_.Confirm(Question::ExistingFolders)) {
            foldersDeclined_ = true;
            FInstallFailed = true; // the sequence's own failure box says enough
            return false;
        }
    }

    // Each folder is held, and so checked, before anything is made in it,
    // and stays held until the install's work ends; the grants name only held
    // folders.
    if (!HoldInstallFolders())
        return false;
    const AccessGrants grants = AccessGrantsFor(ProgramDir, DataDir);
    GrantEveryoneAccess(grants.Folders);

    ShowStatus(Text(kStatusFiles));
    for (const ProductFile& file : kInstalledFiles) {
        if (!ExtractProgramFile(Text(file.Name), FolderOf(file.Target))) {
            ReportError(Text(kFilesNotCopiedText) + extractFailure_);
            return false;
        }
    }
    package_.Close(); // the last extraction is done
    GrantEveryoneAccess(grants.FilesAfterExtraction);
    return true;
}

std::string InstallSequence::InstallFolder(const FolderSpec& folder) const {
    const std::string base = FolderOf(folder.Base);
    return folder.Sub.empty() ? base : JoinPath(base, folder.Sub);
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

bool InstallSequence::HoldInstallFolders() {
    // Ordinary users may make folders in ProgramData and in a drive's root,
    // and after a first install anyone may write into the data folder. A
    // junction made there in advance, or put in a folder's place while the
    // install runs, would carry the all-users grant and our files into
    // another tree; a data folder of a user's own is theirs to change under
    // us. So each folder is held from its check on: outer ones first, each
    // before anything is made in it.
    bool dataDirHeld = DataDir == ProgramDir;
    for (const FolderSpec& folder : kFolders) {
        // The data folder itself, before anything inside it; it is no row of
        // the folders table, so its making takes no step of the bar.
        if (folder.Base == TargetFolder::Data && !dataDirHeld) {
            if (!HoldInstallFolder(DataDir, false))
                return false;
            dataDirHeld = true;
        }
        if (!HoldInstallFolder(InstallFolder(folder), true))
            return false;
    }
    return true;
}

bool InstallSequence::HoldInstallFolder(const std::string& path, bool tableRow) {
    const bool owner = path == DataDir;
    InstallSystem::HeldFolder facts = system_.HoldFolder(path, owner);
    std::string refusal = FolderRefusal(facts, false);
    const bool missing = facts.Self.Kind != InstallSystem::PathKind::Folder;
    // A row of the folders table is made (or found made) with its step of the bar.
    if (refusal.empty() && (tableRow || missing)) {
        if (missing)
            facts.Hold.reset(); // whatever was found in the folder's place
        if (!CreateFolder(path, tableRow))
            return false;
        if (missing) {
            facts = system_.HoldFolder(path, owner);
            refusal = FolderRefusal(facts, true);
        }
    }
    if (!refusal.empty()) {
        ReportError(path + Text(kFolderRefusedText) + refusal);
        return false;
    }
    heldFolders_.push_back(std::move(facts.Hold));
    return true;
}

bool InstallSequence::CreateFolder(const std::string& folder, bool tableRow) {
    const InstallSystem::FolderMade made =
        system_.CreateFolderTree(folder, NewFolderAccessFor(folder, ProgramDir, DataDir));
    if (tableRow) {
        ui_.StepProgress();
        ui_.ProcessMessages();
    }
    if (!made) {
        ReportError(folder + Text(kFolderNotCreatedText));
        return false;
    }
    return true;
}

bool InstallSequence::ExtractProgramFile(const std::string& name, const std::string& targetFolder) {
    ui_.StepProgress();
    ui_.ProcessMessages();
    const std::string target = JoinPath(targetFolder, name);
    extractFailure_.clear();
    // The user's data outlives a reinstall. Only a sure "not there" lets the
    // template in: a passing error (a network drive) must not read as absent.
    if (IsDatabaseFile(name)) {
        using Kind = InstallSystem::PathKind;
        const InstallSystem::PathState state = system_.QueryPath(target);
        if (state.Kind == Kind::Unknown || (state.Kind == Kind::Folder && !state.ReparsePoint)) {
            const std::string reason =
                state.Kind == Kind::Unknown ? state.Error : Text(kFolderInFilePlaceText);
            extractFailure_ = "\r\n" + target + ": " + reason;
            ui_.ProductFileDone(target, InstallUi::FileResult::Failed, 0, reason);
            return false;
        }
        if (state.Kind != Kind::Missing) {
            ui_.ProductFileDone(target, InstallUi::FileResult::KeptExisting, 0, {});
            return true;
        }
    }
    // And by construction: a database that appears meanwhile is never replaced.
    const ExistingTarget existing =
        IsDatabaseFile(name) ? ExistingTarget::Keep : ExistingTarget::Replace;
    bool extracted = false;
    system_.KeepResponsiveWhile([&] {
        extracted = FArchive->ExtractFile(package_, ProductFilePath(name),
                                          system_.NativePath(targetFolder), existing);
    });
    if (!extracted) {
        ui_.ProductFileDone(target, InstallUi::FileResult::Failed, 0, FArchive->LastError);
    } else if (FArchive->KeptExisting()) {
        ui_.ProductFileDone(target, InstallUi::FileResult::KeptExisting, 0, {});
    } else if (!FArchive->WantedFound()) {
        ui_.ProductFileDone(target, InstallUi::FileResult::NotInPackage, 0, {});
    } else {
        std::error_code ec;
        const auto size = std::filesystem::file_size(system_.NativePath(target), ec);
        ui_.ProductFileDone(target, InstallUi::FileResult::Extracted, ec ? 0 : size, {});
    }
    return extracted;
}

void InstallSequence::GrantEveryoneAccess(const std::vector<std::string>& targets) {
    // Best effort: the worst outcome is a data folder without the extra
    // access entry, which is no reason to stop an install.
    try {
        if (targets.empty() ||
            !WantsAccessStep(osMajorVersion_, IsWin7Argument(choices_.FirstArgument)))
            return;
        if (everyoneGroup_.empty())
            everyoneGroup_ = GetEveryoneGroupName();
        for (const std::string& target : targets)
            system_.RunProcess(Text(kAccessToolName), AccessToolParameters(target, everyoneGroup_),
                               false, true, {});
    } catch (...) {
    }
}

std::string InstallSequence::GetEveryoneGroupName() {
    // The group's name follows the language of Windows; only its SID is fixed.
    return ParseEveryoneGroupName(system_.RunHiddenCommand(Text(kGroupQueryCommand), {}));
}

bool InstallSequence::CreateShortcutsAndRegister() {
    if (!choices_.InstallProgram)
        return true;
    RegisterUninstall(ProgramDir);
    ShowStatus(Text(kStatusShortcuts));
    for (const ShortcutSpec& shortcut : kShortcuts)
        system_.CreateShortcut(ProgramDir, Text(shortcut.TargetName), Text(shortcut.LinkName),
                               shortcut.OnDesktop);
    // Its failures are silent: registry writes and shortcut files do not
    // decide the outcome.
    return true;
}

void InstallSequence::RegisterUninstall(const std::string& programDir) {
    // A key that can be neither opened nor created (no rights) costs the
    // entry, not the install.
    system_.WriteUninstallEntry(UninstallEntryValues(programDir));
}

RunOutcome InstallSequence::ReportOutcome() {
    if (FInstallFailed) {
        ui_.ShowMessage(InstallUi::MessageKind::Error, Text(kInstallFailedText));
        return foldersDeclined_ ? RunOutcome::ExistingFoldersDeclined : RunOutcome::Failed;
    }
    ShowStatus({});
    ui_.SetProgressPosition(kProgressMax);
    if (FDbSetupResult == static_cast<int32_t>(kRestartExitCode)) {
        // The program needs its server, which works only after the restart:
        // it is not started in this case.
        if (!ui_.Confirm(Question::Restart))
            return RunOutcome::RestartPending;
        const InstallSystem::RestartResult restart = system_.RequestRestart();
        if (restart.Accepted)
            return RunOutcome::RestartRequested;
        ui_.ShowMessage(InstallUi::MessageKind::Error, Text(kRestartFailedText) + restart.Error);
        return RunOutcome::RestartPending;
    }
    ui_.ShowMessage(InstallUi::MessageKind::Information, Text(kInstallSucceededText));
    if (ProgramDir.empty())
        return RunOutcome::Installed;
    const std::string program = JoinPath(ProgramDir, kProgramExeName);
    if (system_.FileExists(program))
        system_.StartProgram(program, ProgramDir);
    return RunOutcome::Installed;
}

} // namespace zelvona::install
