// The window's side of the install run (install::InstallUi): what the run
// shows on the agreement page while it works, and its message boxes.
#include "MessageBoxes_win.h"
#include "TelepitoMain_win.h"

#include <commctrl.h>

namespace zelvona {

void TfrmTelepitoMain::SetWaitCursor(bool wait) {
    waitCursor_ = wait;
    SetCursor(LoadCursorW(nullptr, wait ? IDC_WAIT : IDC_ARROW));
}

void TfrmTelepitoMain::DisableAgreementButtons() {
    EnableWindow(btnTelepit, FALSE);
    EnableWindow(btnMegsem2, FALSE);
    EnableWindow(btnVissza, FALSE);
}

void TfrmTelepitoMain::PrepareProgressPage() {
    ShowWindow(redLicenc, SW_HIDE);
    // The status line moves below the headline.
    RECT rc{};
    GetWindowRect(lblInfo, &rc);
    MapWindowPoints(HWND_DESKTOP, pnlLicenc, reinterpret_cast<POINT*>(&rc), 2);
    SetWindowPos(lblInfo, nullptr, rc.left, MulDiv(50, dpi_, 96), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TfrmTelepitoMain::ShowHeadline() {
    ShowWindow(lblTelepitesFolyamatban, SW_SHOW);
}

void TfrmTelepitoMain::SetHeadline(const std::string& text) {
    SetWindowTextW(lblTelepitesFolyamatban, Utf8ToWide(text).c_str());
    FitLabelToText(lblTelepitesFolyamatban);
    InvalidateRect(pnlLicenc, nullptr, TRUE);
}

void TfrmTelepitoMain::SetStatusText(const std::string& text) {
    SetWindowTextW(lblInfo, Utf8ToWide(text).c_str());
}

void TfrmTelepitoMain::SetProgressRange(int minimum, int maximum) {
    SendMessageW(ProgressBar, PBM_SETRANGE32, minimum, maximum);
}

void TfrmTelepitoMain::SetProgressPosition(int position) {
    SendMessageW(ProgressBar, PBM_SETPOS, position, 0);
}

void TfrmTelepitoMain::ShowProgressBar() {
    ShowWindow(ProgressBar, SW_SHOW);
}

void TfrmTelepitoMain::StepProgress() {
    // A progress bar's own step wraps round past its maximum; this one stops there.
    const auto position = static_cast<int>(SendMessageW(ProgressBar, PBM_GETPOS, 0, 0));
    const auto maximum = static_cast<int>(SendMessageW(ProgressBar, PBM_GETRANGE, FALSE, 0));
    if (position >= maximum)
        SendMessageW(ProgressBar, PBM_SETPOS, maximum, 0);
    else
        SendMessageW(ProgressBar, PBM_STEPIT, 0, 0);
}

void TfrmTelepitoMain::ProcessMessages() {
    Application.ProcessMessages();
}

void TfrmTelepitoMain::ShowMessage(MessageKind kind, const std::string& text) {
    WindowsMessageBoxes(handle_).ShowMessage(kind, text);
}

bool TfrmTelepitoMain::Confirm(install::Question question) {
    return WindowsMessageBoxes(handle_).Confirm(install::QuestionText(question));
}

void TfrmTelepitoMain::CloseWindow() {
    // Handled once the run has returned to the message loop.
    closingByProgram_ = true;
    PostMessageW(handle_, WM_CLOSE, 0, 0);
}

} // namespace zelvona
