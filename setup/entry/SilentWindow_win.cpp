/*
 * Puts the wizard's form to work as a bare progress display: Create builds it and turns it to the
 * progress page, and Show then makes it visible and paints it at once.
 */
#include "SilentWindow_win.h"

#include "wizard/TelepitoMain_win.h"

namespace zelvona {

SilentProgressWindow::SilentProgressWindow() : form_(std::make_unique<TfrmTelepitoMain>()) {}

// Defined here because unique_ptr can delete the form only where its type is complete.
SilentProgressWindow::~SilentProgressWindow() = default;

void SilentProgressWindow::Create(const MachineAtStartup& machine) {
    WizardStart start;
    start.Machine = machine;
    form_->Create(start);
    form_->ShowProgressPage();
}

void SilentProgressWindow::Show() {
    ShowWindow(form_->Handle(), SW_SHOW);
    UpdateWindow(form_->Handle());
}

HWND SilentProgressWindow::Handle() const {
    return form_->Handle();
}

install::InstallUi& SilentProgressWindow::Display() {
    return *form_;
}

void SilentProgressWindow::CloseUnlessClosed() {
    if (IsWindow(form_->Handle()))
        form_->CloseWindow();
}

} // namespace zelvona
