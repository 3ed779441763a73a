// The window's side of the install run (install::InstallUi): the run's
// events shown on the agreement page, which becomes the progress display,
// and its message boxes.
#include "TelepitoMain_win.h"
#include "frontend/MessageBoxes_win.h"
#include "frontend/ResponsiveWork_win.h"
#include "install/InstallText.h"

#include <commctrl.h>

namespace zelvona {

void TfrmTelepitoMain::RunStarted() {
    waitCursor_ = true;
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    // Disabled for good: the run happens once.
    EnableWindow(btnTelepit, FALSE);
    EnableWindow(btnMegsem2, FALSE);
    EnableWindow(btnVissza, FALSE);
    ShowWindow(redLicenc, SW_HIDE);
    // The status line moves below the headline, 50 px from the page's top.
    RECT rc{};
    GetWindowRect(lblInfo, &rc);
    MapWindowPoints(HWND_DESKTOP, pnlLicenc, reinterpret_cast<POINT*>(&rc), 2);
    SetWindowPos(lblInfo, nullptr, rc.left, MulDiv(50, dpi_, 96), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(lblTelepitesFolyamatban, SW_SHOW);
    ShowWindow(ProgressBar, SW_SHOW);
}

void TfrmTelepitoMain::WorkEnded(bool completed) {
    if (completed) {
        SetWindowTextW(lblTelepitesFolyamatban,
                       Utf8ToWide(std::string(install::kHeadlineDone)).c_str());
        FitLabelToText(lblTelepitesFolyamatban);
        InvalidateRect(pnlLicenc, nullptr, TRUE);
    }
    // The boxes of the report, an error's too, come with the normal cursor.
    waitCursor_ = false;
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
}

void TfrmTelepitoMain::RunEnded() {
    CloseWindow();
}

void TfrmTelepitoMain::StatusChanged(const std::string& text) {
    SetWindowTextW(lblInfo, Utf8ToWide(text).c_str());
}

void TfrmTelepitoMain::ProgressChanged(Progress progress, bool /*stepped*/) {
    if (progress.Maximum != progressMaximum_) {
        progressMaximum_ = progress.Maximum;
        SendMessageW(ProgressBar, PBM_SETRANGE32, 0, progress.Maximum);
    }
    SendMessageW(ProgressBar, PBM_SETPOS, progress.Position, 0);
    // Each unit of work ends with a move of the bar: the window catches up
    // with what was asked of it meanwhile, a repaint or a click.
    Application.ProcessMessages();
}

void TfrmTelepitoMain::ShowMessage(MessageKind kind, const std::string& text) {
    WindowsMessageBoxes(handle_).ShowMessage(kind, text);
}

bool TfrmTelepitoMain::Confirm(install::Question question) {
    return WindowsMessageBoxes(handle_).Confirm(install::QuestionText(question));
}

void TfrmTelepitoMain::KeepResponsiveWhile(const std::function<void()>& work) {
    RunDispatchingMessages(work);
}

void TfrmTelepitoMain::CloseWindow() {
    // Handled once the run has returned to the message loop.
    closingByProgram_ = true;
    PostMessageW(handle_, WM_CLOSE, 0, 0);
}

} // namespace zelvona
