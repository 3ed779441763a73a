// The wizard's window as the only thing an install with /SILENT shows: its
// agreement page, which the run turns into the progress display. The run
// without the wizard needs no more of the window than this.
#pragma once

#include "frontend/StartupRules.h" // MachineAtStartup
#include "install/InstallPorts.h"

#include <windows.h>

#include <memory>

namespace zelvona {

class TfrmTelepitoMain;

class SilentProgressWindow {
public:
    SilentProgressWindow();
    ~SilentProgressWindow();
    SilentProgressWindow(const SilentProgressWindow&) = delete;
    SilentProgressWindow& operator=(const SilentProgressWindow&) = delete;

    // Creates the window, hidden, on its agreement page: the first page is
    // never seen. Raises what the window's creation raises; the window lives
    // on until this object ends, as the owner of the box that reports it.
    void Create(const MachineAtStartup& machine);
    void Show();
    HWND Handle() const;
    // The run's view of the user while it works.
    install::InstallUi& Display();
    // The run asks the window to close when it ends, unless it stopped
    // before the install began (an unusable drive): then it closes here.
    void CloseUnlessClosed();

private:
    std::unique_ptr<TfrmTelepitoMain> form_;
};

} // namespace zelvona
