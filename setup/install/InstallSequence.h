// One install run: what pressing Install on the agreement page does.
//
// Everything runs on the window's thread; the run keeps the window painted by
// processing its messages after each unit of work. Errors raised by the
// archive, the registry or the shell (a target file in use, a value that
// cannot be written) leave Run() as exceptions after the cursor has been
// restored; the window's event boundary shows them, and the window stays open
// in its progress state with its buttons disabled.
//
// The window, when Install is pressed:
//   WindowsInstallSystem system(handle, FOSVersionInfo.dwMajorVersion);
//   InstallSequence run(window /* its InstallUi */, system, choices);
//   run.Run(); // inside the window's error boundary
// and ignores close requests from its frame until Run() returns (the
// messages processed during the run reach its window procedure).
#pragma once

#include "Archive.h"
#include "FileAccess.h"
#include "InstallPorts.h"
#include "InstallRules.h"
#include "ProductInfo.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvona::install {

// The first page's choices and the command line the run reads.
struct InstallChoices {
    bool InstallProgram = true;        // chbProgramTelepitese
    bool InstallDatabaseServer = true; // chbAdatbaziskezeloTelepitese
    char Drive = 'C';                  // DriveComboBox
    std::optional<std::string> FirstArgument;
    ServerInstallerQuiet ServerInstaller; // as designed in the wizard
};

// Where the files step puts the program and its data.
struct FolderPlan {
    LayoutRow Row = LayoutRow::A;
    std::string ProgramDir, DataDir;
    // The step's failure text when a folder look-up gave nothing; the
    // folders are then empty.
    std::string_view Unknown;
};

// How a run ended, for a caller without a window to act on.
enum class RunOutcome {
    Installed,               // every chosen step ran
    Failed,                  // a step failed; its box said why
    ExistingFoldersDeclined, // the existing target folders were not to be used
    RestartRequested,        // installed; Windows took the restart request
    RestartPending,          // installed; the database server waits for a restart not done
    NotRun,                  // a second call: the run had started already
};

class InstallSequence {
public:
    InstallSequence(InstallUi& ui, InstallSystem& system, InstallChoices choices);
    InstallSequence(const InstallSequence&) = delete;
    InstallSequence& operator=(const InstallSequence&) = delete;

    // btnTelepitClick. Runs at most once; a call while running returns at
    // once with NotRun.
    RunOutcome Run();

    // The files step's folders, from the chosen drive, the system's folders
    // and the command line; asks nothing and changes nothing.
    FolderPlan PlanFolders() const;

    // True while Run() is working. A close request from the window frame is
    // to be ignored meanwhile: the run has no point at which it can stop.
    bool Running() const { return running_; }

    // State of the run, read by the window and by tests.
    std::string ProgramDir;       // empty until the files step sets it
    std::string DataDir;          // empty until the files step sets it
    std::string PackagePath;      // setup folder + "Zelvona.daz"
    std::string FTargetDriveRoot; // "c:\"
    bool FInstallFailed = false;
    // Exit code of the database server installer; 8 asks for a restart.
    int32_t FDbSetupResult = 0;

private:
    void ShowStatus(const std::string& text);
    void ReportError(const std::string& message);
    void WriteSetting(ProductSetting setting, const std::string& value);

    bool PackageSound();
    bool RunStep(InstallUi::Step step, bool (InstallSequence::*body)());
    bool InstallDatabaseServer();
    bool InstallProgramFiles();
    std::string InstallFolder(const FolderSpec& folder) const;
    bool HoldInstallFolders();
    bool HoldInstallFolder(const std::string& path, bool tableRow);
    bool CreateFolder(const std::string& folder, bool tableRow);
    bool ExtractProgramFile(const std::string& name, const std::string& targetFolder);
    void GrantEveryoneAccess(const std::vector<std::string>& targets);
    std::string GetEveryoneGroupName();
    bool CreateShortcutsAndRegister();
    void RegisterUninstall(const std::string& programDir);

    RunOutcome ReportOutcome();
    std::string FolderOf(TargetFolder target) const;

    InstallUi& ui_;
    InstallSystem& system_;
    const InstallChoices choices_;
    unsigned osMajorVersion_ = 0;
    bool running_ = false;
    bool ran_ = false;
    // Held from the check to the last extraction: every pass reads the
    // package that was checked, and nobody can change it meanwhile.
    BinaryFile package_;
    std::optional<TXArchive> FArchive; // only while the files step runs
    std::string everyoneGroup_;        // asked once per run
    // Held from their check to the end of the run (InstallSystem::HoldFolder).
    std::vector<std::unique_ptr<InstallSystem::FolderHold>> heldFolders_;
    std::string extractFailure_; // what the failure box adds, when anything
    bool foldersDeclined_ = false;
};

} // namespace zelvona::install
