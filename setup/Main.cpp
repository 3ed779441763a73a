// ZelvonaTelepito.exe: the setup program's entry.
#include "Application.h"
#include "ProductInfo.h"
#include "SetupTurn_win.h"
#include "StartupFacts_win.h"
#include "SystemLibrary.h"
#include "TelepitoMain.h"
#include "WinHandles.h"
#include "unattended/UnattendedEntry_win.h"

#include <commctrl.h>

#include <optional>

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
    const unattended::CommandLine& commandLine = facts.CommandLine;
    // A faulty command line ends with its faults, whatever else it asks for.
    if (commandLine.Help && commandLine.Errors.empty()) {
        unattended::ShowHelp(commandLine);
        return 0;
    }
    // The package build and a faulty command line install nothing: they need
    // no turn, so a package can be built while a setup runs.
    std::optional<SetupTurn> turn;
    if (commandLine.Errors.empty() && !commandLine.BuildMode && !turn.emplace().Granted())
        return unattended::RefuseWhileAnotherRuns(facts);
    if (unattended::WithoutWizard(commandLine))
        return unattended::RunWithoutWizard(facts);

    TfrmTelepitoMain form;
    try {
        form.Create(facts);
    } catch (const std::exception& e) {
        Application.ShowException(e.what());
        return 1;
    }
    return Application.Run();
}
