// The setup window TfrmTelepitoMain: its start-up presets from what the entry
// learnt (FormCreate) and the wizard's handlers. Its design (controls, pages,
// click handlers) is TelepitoMainDesign_win.cpp, its part in the install run
// TelepitoMainInstallUi_win.cpp. The package build is the entry's, before the
// window exists.
#pragma once

#include "ControlFactory_win.h"
#include "DriveSelector_win.h"
#include "KeyboardNavigator_win.h"
#include "WinHandles.h"
#include "frontend/Application_win.h"
#include "frontend/StartupRules.h" // MachineAtStartup
#include "install/InstallPlan.h"   // SystemFacts
#include "install/InstallPorts.h"

#include <windows.h>

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zelvona {

// What the wizard starts from, handed over by the entry.
struct WizardStart {
    MachineAtStartup Machine;
    // The command line's first argument: "Win7" chooses the folder layout.
    std::optional<std::string> FirstArgument;
    // False after an error of the start-up (a package build that could not
    // read a product file): the selector keeps the drive it starts on.
    bool PresetDrive = true;
    // The machine Install works on, the entry's as for the run without the
    // wizard; none for a window that only shows a run's progress (/SILENT).
    install::InstallSystem* System = nullptr;
    // What the machine's side read of it once for the install's plan.
    install::SystemFacts Facts{};
};

// The window is also the install run's view of the user: status line,
// progress bar, message boxes (TelepitoMainInstallUi_win.cpp).
class TfrmTelepitoMain : public KeyboardTarget, public install::InstallUi {
public:
    TfrmTelepitoMain() = default;
    ~TfrmTelepitoMain() override;
    TfrmTelepitoMain(const TfrmTelepitoMain&) = delete;
    TfrmTelepitoMain& operator=(const TfrmTelepitoMain&) = delete;

    // Creates the window hidden, builds its controls, then runs FormCreate
    // on what the entry learnt at start-up.
    void Create(const WizardStart& start);
    HWND Handle() const { return handle_; }
    // A control of the design by its name; null for an unknown name.
    HWND Control(std::string_view name) const;

    // Start-up state, read once by the entry and kept in the start, never
    // updated afterwards: the server probe here, the system's version record
    // (FOSVersionInfo) as start_.Machine.Version, which only its label shows.
    bool FFirebirdPresent() const { return start_.Machine.FirebirdPresent; }

    // Handlers.
    void FormCreate();
    void btnTovabbClick();
    void btnVisszaClick();
    void btnMegsem1Click();
    void btnSegitsegClick();
    void chbAdatbaziskezeloTelepiteseClick();
    void CheckOnClick();
    void btnTelepitClick();

    // Shows the page that Install is on, which the run turns into its
    // progress display (/SILENT shows no other).
    void ShowProgressPage();

    // Sets a check box; its click handler runs when the state changes, as
    // after a user's click.
    void SetChecked(HWND checkBox, bool checked);
    static bool Checked(HWND checkBox);

    bool HandleKeyMessage(const MSG& msg) override;

    // Closes the window, which ends the program; while an install runs only
    // this way closes it, never the frame's close box.
    void CloseWindow();

    // install::InstallUi: the run's events on the agreement page, which
    // becomes the progress display.
    void RunStarted() override;
    void WorkEnded(bool completed) override;
    void RunEnded() override;
    void StatusChanged(const std::string& text) override;
    void ProgressChanged(Progress progress, bool stepped) override;
    void ShowMessage(MessageKind kind, const std::string& text) override;
    bool Confirm(install::Question question) override;
    // On a thread of its own while the window dispatches its messages.
    void KeepResponsiveWhile(const std::function<void()>& work) override;

private:
    static constexpr int kWindowFontPx = 13;

    using Handler = void (TfrmTelepitoMain::*)();

    struct DesignedControl {
        HWND TfrmTelepitoMain::*field; // null for the drive selector
        ControlDesign design;
        int pictureId = 0;         // bitmap resource, 0 for none
        Handler onClick = nullptr; // a button's press, a check box's change
    };
    static std::span<const DesignedControl> Design();

    // A wizard page: the panel of the design that holds the page's controls.
    struct DesignedPage {
        TPage page;
        HWND TfrmTelepitoMain::*panel;
    };
    // In the order Next and Back walk them, which is TPage's order.
    static std::span<const DesignedPage> Pages();

    struct BuiltControl {
        const char* name;
        HWND handle;
        bool tabStop;
        bool richText;
        HFONT font;
        Handler onClick;
    };

    static LRESULT CALLBACK WindowProc(HWND, UINT, WPARAM, LPARAM);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void CreateControls();
    HWND ParentOf(TPage page) const;
    // Hides every other page, then shows this one.
    void ShowPage(std::size_t index);
    void OnCommand(HWND control, int code);
    void WriteTestReport() const;

    // Controls (child windows of the window or of a page).
    HWND bvlBottom{}, lblCopyright{}, imgLogo{}, lblOSVer{}, bvlVertical{}, pnlLicenc{}, pnlMain{};
    HWND lblUdvozles{}, lblDescription{}, lblDrive{}, chbProgramTelepitese{},
        chbAdatbaziskezeloTelepitese{}, lblHelp{}, btnSegitseg{}, btnTovabb{}, btnMegsem1{};
    TDriveComboBox DriveComboBox;
    HWND lblInfo{}, lblTelepitesFolyamatban{}, btnTelepit{}, btnMegsem2{}, btnVissza{}, redLicenc{},
        ProgressBar{};

    WizardStart start_;

    HWND handle_ = nullptr;
    std::vector<BuiltControl> controls_;
    KeyboardNavigator keys_;
    // Released after the window, whose controls use them to the end.
    FontSet fonts_;
    std::vector<UniqueBitmap> pictures_;
    // Released after the window and its rich-edit control are gone.
    UniqueModule richEdit_;
    std::size_t shownPage_ = 0; // index into Pages()
    HWND lastFocus_ = nullptr;
    bool activatedOnce_ = false;
    UINT testReportMessage_ = 0;
    int dpi_ = 96;
    bool waitCursor_ = false;
    bool closingByProgram_ = false;
    int progressMaximum_ = 100; // a new bar's range
};

} // namespace zelvona
