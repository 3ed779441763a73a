/*
 * Passes the front ends' requests for a box on to the program's own dialog, and raised errors to
 * the application's standard error box.
 */
#include "MessageBoxes_win.h"

#include "Application_win.h"
#include "MessageDialog_win.h"

namespace zelvona {

void WindowsMessageBoxes::ShowMessage(install::InstallUi::MessageKind kind,
                                      const std::string& text) {
    MessageDlg(owner_, Utf8ToWide(text),
               kind == install::InstallUi::MessageKind::Error ? TMsgDlgType::Error
                                                              : TMsgDlgType::Information,
               TMsgDlgButtons::Ok);
}

bool WindowsMessageBoxes::Confirm(const std::string& text) {
    // Only the Yes button gives true: Escape answers No and the close box Cancel, and a dialog
    // that fails to open also counts as Cancel.
    return MessageDlg(owner_, Utf8ToWide(text), TMsgDlgType::Confirmation, TMsgDlgButtons::YesNo) ==
           TModalResult::Yes;
}

void WindowsMessageBoxes::ShowRaisedError(const std::string& text) {
    Application.ShowException(text);
}

} // namespace zelvona
