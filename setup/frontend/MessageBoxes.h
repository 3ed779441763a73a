// Boxes for a person, as both front ends show them: the program's own message
// dialog on Windows, for the wizard's window and the run without it alike.
// The install run itself shows none; it asks its front end (InstallUi).
#pragma once

#include "install/InstallPorts.h" // InstallUi::MessageKind

#include <string>

namespace zelvona {

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    virtual void ShowMessage(install::InstallUi::MessageKind kind, const std::string& text) = 0;
    // Yes and No; true only for Yes.
    virtual bool Confirm(const std::string& text) = 0;
    // The application's standard error box, for an error raised by the run.
    virtual void ShowRaisedError(const std::string& text) = 0;
};

} // namespace zelvona
