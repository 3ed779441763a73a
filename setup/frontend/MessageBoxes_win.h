// The program's message boxes for a person, as both front ends show them:
// the wizard's window and the run without it.
#pragma once

#include "MessageBoxes.h"

#include <windows.h>

#include <string>

namespace zelvona {

class WindowsMessageBoxes final : public MessageBoxes {
public:
    // `owner`: the window each box belongs to and disables; null for none.
    explicit WindowsMessageBoxes(HWND owner) : owner_(owner) {}
    void ShowMessage(install::InstallUi::MessageKind kind, const std::string& text) override;
    bool Confirm(const std::string& text) override;
    void ShowRaisedError(const std::string& text) override;

private:
    HWND owner_;
};

} // namespace zelvona
