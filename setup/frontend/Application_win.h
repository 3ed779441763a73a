// The application object: its title, the run loop with the main window's
// keyboard rules, processing of pending messages and the standard error box.
#pragma once

#include "WinError.h" // Utf8ToWide, WideToUtf8
#include "WinHandles.h"

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace zelvona {

// What the run loop asks the main window before a message is dispatched.
class KeyboardTarget {
public:
    virtual ~KeyboardTarget() = default;
    // true: the message was a key the window's own rules took care of.
    virtual bool HandleKeyMessage(const MSG& msg) = 0;
};

class TApplication {
public:
    // The caption of the standard error box and the text of the program's
    // taskbar entry, which belongs to the application window below.
    std::wstring Title;

    // The application window: a window of no size that owns the main window
    // and stands for the program in the taskbar (the main window is a tool
    // window and has no entry of its own). Made on first use.
    HWND Handle();
    void SetIcon(HICON big, HICON small);

    // The window whose keys pass through HandleKeyMessage and whose closing
    // ends the run loop.
    void SetMainWindow(HWND window, KeyboardTarget* keys) {
        mainWindow_ = window;
        keys_ = keys;
    }

    // Shows the main window and dispatches messages until it is destroyed.
    // Returns the process exit code.
    int Run();

    // Handles every pending message, without waiting for new ones.
    void ProcessMessages();

    // The standard error box: the text (a full stop added by the usual rule),
    // the title as caption, an error icon and OK. `utf8Message` as raised.
    void ShowException(std::string_view utf8Message) const;

    // An install is under way (InstallRunScope): every window of the program
    // answers WM_QUERYENDSESSION with FALSE.
    bool InstallRunning() const { return installRunning_; }

private:
    friend class InstallRunScope;

    void Dispatch(MSG& msg);
    static LRESULT CALLBACK WindowProc(HWND, UINT, WPARAM, LPARAM);

    HWND handle_ = nullptr;
    HWND mainWindow_ = nullptr;
    KeyboardTarget* keys_ = nullptr;
    bool installRunning_ = false;
};

extern TApplication Application;

// Beside the program in the log-off screen while an install runs.
inline constexpr std::string_view kInstallRunningReason =
    "A Zelvona telepítése folyamatban van. Várja meg, amíg befejeződik.";

// For its lifetime an install runs, and a log-off or shutdown would leave it
// half done: the program's windows refuse the session's end, and where the
// system can show why (Vista and later) the reason stands beside them in
// the log-off screen. Windows sends the question to top-level windows only,
// so the application window (made here when missing, hidden: /VERYSILENT
// has no other) answers it too.
// The program's own restart request at the end of a run must come after the
// scope, or outside any message processing within it: it is asynchronous,
// and the question it raises is answered when messages are next processed.
class InstallRunScope {
public:
    // `mainWindow`: the window showing the run; null without one.
    explicit InstallRunScope(HWND mainWindow);
    ~InstallRunScope();
    InstallRunScope(const InstallRunScope&) = delete;
    InstallRunScope& operator=(const InstallRunScope&) = delete;

private:
    std::vector<HWND> reasonShown_;
    bool wasRunning_;
};

// Runs a handler at the window procedure's boundary: any error it raises goes
// to the standard error box instead of across the system's call frames.
template <typename F> void Guarded(F&& handler) noexcept;

// The process's command line as CommandLineToArgvW splits it, without the
// program's own name.
std::vector<std::u16string> ProgramArguments();

} // namespace zelvona

#include <exception>

namespace zelvona {
template <typename F> void Guarded(F&& handler) noexcept {
    try {
        handler();
    } catch (const std::exception& e) {
        Application.ShowException(e.what());
    } catch (...) {
        Application.ShowException("Ismeretlen hiba");
    }
}
} // namespace zelvona
