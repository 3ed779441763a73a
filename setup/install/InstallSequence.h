// One install run: what pressing Install on the agreement page does, and
// what the run without the wizard does.
//
// It applies a plan made beforehand (Plan(choices, ReadMachine(...)); the run
// without the wizard also states it in its log and settles the
// existing-folders question first) in the steps' order, each change through
// the rollback's actions, and reaches the front end as events of the run
// (InstallUi), on the thread that called Run(): the window's. Only long
// archive work runs beside it, handed to the front end to keep its windows
// answering (InstallUi::KeepResponsiveWhile).
// Errors raised by the archive, the registry or the shell (a target file in
// use, a value of the uninstall entry that cannot be written) leave Run() as
// exceptions after the work has been ended and put back; the window's event
// boundary shows them, and the window stays open in its progress state.
//
// The window, when Install is pressed (inside the program's install-running
// scope, which every window asks before it closes or lets the session end):
//   InstallSequence run(window /* its InstallUi */, system,
//                       Plan(choices, ReadMachine(system, choices, facts)));
//   run.Run(); // inside the window's error boundary
#pragma once

#include "Archive.h"
#include "FileAccess.h"
#include "InstallActions.h"
#include "InstallPlan.h"
#include "InstallPorts.h"
#include "InstallRollback.h"
#include "InstallRules.h"
#include "ProductInfo.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvona::install {

// How a run ended, for a caller without a window to act on.
enum class RunOutcome {
    Installed,               // every chosen step ran
    Failed,                  // a step failed; its box said why
    ExistingFoldersDeclined, // the existing target folders were not to be used
    RestartRequested,        // installed; Windows took the restart request
    RestartPending,          // installed; the database server waits for a restart not done
};

class InstallSequence {
public:
    // The plan is the run's only source: it was made, and perhaps stated and
    // answered, beforehand.
    InstallSequence(InstallUi& ui, InstallSystem& system, InstallPlan plan);
    InstallSequence(const InstallSequence&) = delete;
    InstallSequence& operator=(const InstallSequence&) = delete;

    // Applies the plan in the steps' order, once: each press of Install
    // makes a run of its own.
    RunOutcome Run();

    const InstallPlan& Plan() const { return plan_; }

private:
    bool ApplyPlan();
    void ReleaseHeld();
    void EndWork(bool completed);
    void ShowStatus(const std::string& text);
    void SetProgress(InstallUi::Progress progress);
    void StepProgress();
    void ReportError(const std::string& message);
    // A setting of the plan, with its step of the bar.
    void WriteSetting(const PlannedSetting& setting);

    bool PackageSound();
    bool RunStep(InstallUi::Step step, bool (InstallSequence::*body)());
    bool InstallDatabaseServer();
    // Copies the server's installer into an administrators' folder
    // (serverCopy_); false when it is missing or cannot be copied (reported).
    bool CopyServerInstaller();
    // A stamped setup's check of the server installer, before any change.
    bool ServerInstallerReleased();
    bool InstallProgramFiles();
    bool ExistingFoldersAccepted();
    bool HoldInstallFolder(const PlannedFolder& folder);
    // In `parent` as `leaf` when the folder lies in a held one, else by its path.
    bool CreateFolder(const PlannedFolder& folder, InstallSystem::FolderHold* parent,
                      const std::string& leaf);
    // A product file's name in the held folder it lies in; no hold when its
    // folder is none of the held ones.
    HeldName HeldNameOf(const std::string& target) const;
    // What a cut run left at the plan's names goes, through the holds.
    void ClearLeftovers();
    bool ExtractProgramFile(TXArchive& archive, const PlannedFile& file);
    bool CommitProgramFiles();
    // Reports the file as failed, its path and reason kept for the failure box.
    bool FileFailed(const std::string& target, const std::string& reason);
    // Why an existing program folder whose list lets others change it may
    // not be used; empty when it may (its list made the administrators').
    std::string ProtectedOrRefused(const PlannedFolder& folder, InstallSystem::FolderHold& hold);
    InstallSystem::FolderHold* HeldAt(const std::string& path);
    void GrantEveryoneAccess(const std::vector<std::string>& targets);
    bool CreateShortcutsAndRegister();

    RunOutcome ReportOutcome();

    InstallUi& ui_;
    InstallSystem& system_;
    InstallPlan plan_;
    // Every change of the run is one of its actions: a failed run is put back.
    Rollback rollback_;
    bool workEnded_ = false;
    InstallUi::Progress progress_; // as the front end's bar stands
    bool failed_ = false;
    bool foldersDeclined_ = false;
    bool restartNeeded_ = false; // the server's installer asked for a restart
    // Held from the check to the last extraction: every pass reads the
    // package that was checked, and nobody can change it meanwhile.
    BinaryFile package_;
    // Held from their check until the rollback has finished or undone
    // everything (InstallSystem::HoldFolder); what is granted is reached
    // through these.
    std::vector<std::unique_ptr<InstallSystem::FolderHold>> heldFolders_;
    // The server installer's copy, made by the check of a stamped setup and
    // run at the database server's step; with the digest of its bytes.
    std::unique_ptr<InstallSystem::ProgramCopy> serverCopy_;
    std::optional<Sha256Digest> serverDigest_;
    std::string extractFailure_; // what the failure box adds, when anything
    // The files extracted to their staged names, waiting to be moved into
    // place together; with their sizes.
    std::vector<std::pair<const PlannedFile*, uint64_t>> staged_;
};

} // namespace zelvona::install
