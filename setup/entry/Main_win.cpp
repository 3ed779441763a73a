// ZelvonaTelepito.exe: the setup program's entry. It reads the command line
// and the machine once, chooses the road (ChooseRoad), and takes it: the
// wizard's window and the run without it stand below, and neither sees the
// other or the choice.
#include "ProductBuild.h"
#include "ProductInfo.h"
#include "SetupTurn_win.h"
#include "StartupFacts_win.h"
#include "SystemLibrary.h"
#include "UnattendedEntry_win.h"
#include "WinHandles.h"
#include "frontend/Application_win.h"
#include "machine/InstallSystem_win.h"
#include "wizard/TelepitoMain_win.h"

#include <commctrl.h>

#include <optional>

namespace {

// The build word without /SILENT or /VERYSILENT: the product files of the
// working folder packed, no window. The exit code, or nullopt when a product
// file could not be read: shown as any error of the start-up, and the wizard
// follows.
std::optional<int> BuildPackage() {
    using namespace zelvona;
    TXArchive archive;
    const PackageBuildOutcome outcome = BuildProductPackageFor(archive);
    if (outcome.Ended == PackageBuildOutcome::Result::Written)
        return 0;
    Application.ShowException(outcome.Failure);
    // A damaged package: never end as after a success.
    if (outcome.Ended == PackageBuildOutcome::Result::ShortWrite)
        return 1;
    return std::nullopt;
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    using namespace zelvona;
    // Before anything loads a library by name (COM, the shell, themes): the
    // setup is usually started from a downloads folder or a share.
    RestrictDllSearch();
    const std::vector<UniqueModule> systemLibraries = PreloadSystemLibraries();
    // The shortcut step's shell objects need COM on this thread for the
    // program's whole life.
    ComInit com(COINIT_APARTMENTTHREADED);

    // The controls' classes stay registered while the library is loaded:
    // for the program's whole life.
    const UniqueModule commonControls = LoadCommonControls();
    using InitControls = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES |
                                             ICC_USEREX_CLASSES | ICC_PROGRESS_CLASS};
    if (const auto initControls =
            ProcAddress<InitControls>(commonControls.Get(), "InitCommonControlsEx"))
        initControls(&icc);

    Application.Title = Utf8ToWide(kApplicationTitle);

    // Read once, for whichever front end runs. Switches of an install
    // without the wizard (docs/unattended.md): a command line without them
    // takes the wizard's road, as it always did.
    const StartupFacts facts = GatherStartupFacts();
    const Road road = ChooseRoad(facts.CommandLine);
    std::optional<SetupTurn> turn;
    if (TakesTurn(road) && !turn.emplace().Granted())
        return RefuseWhileAnotherRuns(facts);
    WizardStart start{facts.Machine, facts.CommandLine.FirstArgument};
    switch (road) {
    case Road::Help:
        ShowHelp(facts.CommandLine);
        return 0;
    case Road::Faults:
        return ReportFaults(facts);
    case Road::LoggedBuild:
        return RunLoggedBuild(facts);
    case Road::Silent:
    case Road::VerySilent:
        return RunWithoutWizard(facts);
    case Road::Build:
        if (const std::optional<int> code = BuildPackage())
            return *code;
        start.PresetDrive = false;
        break;
    case Road::Wizard:
        break;
    }

    install::WindowsInstallSystem system;
    start.System = &system;
    start.Facts = facts.System;
    TfrmTelepitoMain form;
    try {
        form.Create(start);
    } catch (const std::exception& e) {
        Application.ShowException(e.what());
        return 1;
    }
    return Application.Run();
}
