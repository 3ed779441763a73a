// The window's side of the install run, in process: the agreement page turned
// into the progress display, the bar, and closing while the run works.
#include "UiDriver.h"
#include "entry/StartupFacts_win.h"
#include "wizard/TelepitoMain_win.h"

#include <gtest/gtest.h>

#include <commctrl.h>

using namespace zelvona;
using namespace zelvona::e2e;

namespace {

// Handles pending messages; true when the program was told to end.
bool Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT)
            return true;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return false;
}

} // namespace

TEST(InstallView, AgreementPageBecomesTheProgressDisplay) {
    TfrmTelepitoMain form;
    WizardStart start;
    start.Machine = GatherStartupFacts().Machine;
    form.Create(start);
    ShowWindow(form.Handle(), SW_SHOW);
    Click(form.Control("btnTovabb"));
    Pump();
    ASSERT_TRUE(IsWindowVisible(form.Control("pnlLicenc")));

    EXPECT_FALSE(IsWindowVisible(form.Control("lblTelepitesFolyamatban")));
    const int designWidth = PlacementOf(form.Control("lblTelepitesFolyamatban")).width;
    // While the run works, the frame's close box does nothing; the run's own end closes.
    const InstallRunScope running(form.Handle());
    form.RunStarted();
    for (HWND button :
         {form.Control("btnTelepit"), form.Control("btnMegsem2"), form.Control("btnVissza")})
        EXPECT_FALSE(IsWindowEnabled(button));
    EXPECT_FALSE(IsWindowVisible(form.Control("redLicenc")));
    EXPECT_EQ(PlacementOf(form.Control("lblInfo")).top, 50);
    EXPECT_EQ(PlacementOf(form.Control("lblInfo")).left, 10);
    EXPECT_TRUE(IsWindowVisible(form.Control("lblTelepitesFolyamatban")));
    EXPECT_TRUE(IsWindowVisible(form.Control("ProgressBar")));

    form.StatusChanged("Fájlok másolása...");
    EXPECT_EQ(WindowText(form.Control("lblInfo")), L"Fájlok másolása...");
    form.ProgressChanged({0, 20}, false);
    for (int i = 1; i <= 20; ++i)
        form.ProgressChanged({i, 20}, true);
    EXPECT_EQ(SendMessageW(form.Control("ProgressBar"), PBM_GETPOS, 0, 0), 20);
    EXPECT_EQ(SendMessageW(form.Control("ProgressBar"), PBM_GETRANGE, FALSE, 0), 20);

    form.WorkEnded(true);
    EXPECT_EQ(WindowText(form.Control("lblTelepitesFolyamatban")), L"A telepítés elkészült.");
    EXPECT_LT(PlacementOf(form.Control("lblTelepitesFolyamatban")).width, designWidth)
        << "the headline keeps fitting its text";

    PostMessageW(form.Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(Pump());
    EXPECT_TRUE(IsWindow(form.Handle()));
    form.RunEnded();
    EXPECT_TRUE(Pump()) << "closing ends the program";
    EXPECT_FALSE(IsWindow(form.Handle()));
}
