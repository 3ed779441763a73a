// A small driver for the setup program's window, run from another process as
// a user would: start the program, find its window and controls, read their
// places, texts and states, press buttons, send keys, answer message boxes.
//
// What cannot cross processes (a control's font, the name of each control)
// the program itself writes into a report file when it runs with
// ZELVONA_UI_TEST_REPORT naming a file of the temporary folder and receives the
// "ZelvonaWriteTestReport" message.
// The driver must have the target's bitness (it reads window data directly).
#pragma once

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zelvona::e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The setup program built beside this test program's tree.
fs::path SetupProgramPath();

// A folder of its own under the temporary folder, removed at scope end.
class TempFolder {
public:
    explicit TempFolder(const std::wstring& name);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const fs::path& path() const { return path_; }
    fs::path operator/(const fs::path& relative) const { return path_ / relative; }

private:
    fs::path path_;
};

// Polls `condition` until it holds or `timeout` passes.
template <typename F>
bool WaitFor(F&& condition, std::chrono::milliseconds timeout = 15s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        Sleep(50);
    }
}

struct ControlInfo {
    std::string name;
    HWND handle = nullptr;
    std::string fontFace;
    long fontHeight = 0; // LOGFONT height: negative = character height in pixels
    long fontWeight = 0;
    bool italic = false;
    std::string text; // UTF-8, as the program holds it
};

struct WindowReport {
    int dpi = 0;
    std::map<std::string, ControlInfo> controls;
    std::string focus;                // name of the focused control, or "frmTelepitoMain"
    std::vector<std::string> drives;  // the drive selector's entries
    std::string selectedDrive;
    bool firebirdPresent = false;
    bool hasIcon = false; // the window's own icon (WM_GETICON does not cross processes here)

    const ControlInfo& operator[](const std::string& name) const;
    std::string NameOf(HWND handle) const;
};

// A control's place relative to its parent's client area, and its size.
struct Placement {
    int left, top, width, height;
    bool operator==(const Placement&) const = default;
};
Placement PlacementOf(HWND control);

// The setup program, started with its own working folder and arguments; ended
// at scope end if it still runs.
class SetupProcess {
public:
    // `program`: a copy of the setup program placed elsewhere (its own folder
    // with a package beside it).
    SetupProcess(const std::vector<std::wstring>& arguments, const fs::path& workingFolder,
                 const fs::path& program = SetupProgramPath());
    ~SetupProcess();
    SetupProcess(const SetupProcess&) = delete;
    SetupProcess& operator=(const SetupProcess&) = delete;

    DWORD Id() const { return info_.dwProcessId; }
    bool Running() const;
    // Waits for the end; the exit code, or nullopt on timeout.
    std::optional<DWORD> WaitForExit(std::chrono::milliseconds timeout = 30s);

    // The main window once it is visible; null after the timeout.
    HWND WaitForMainWindow(std::chrono::milliseconds timeout = 30s);
    HWND MainWindow() const { return main_; }

    // A top-level window of the process with this class and caption (a
    // message box), once visible and holding the focus.
    HWND WaitForDialog(const std::wstring& caption, std::chrono::milliseconds timeout = 15s) const;
    // Any visible top-level window of the process other than the main window.
    HWND FindOtherWindow() const;
    // A message box of the process, shown or not yet: a modal box shows
    // itself only once its message queue has run empty.
    HWND FindBox() const;

    // Posts a message to the main window and waits until the program has
    // handled it: then it has handled every message posted to it before, and
    // any box that handling opened exists. False when the window went away.
    // Keyboard input takes another queue: wait for what the keys do instead.
    bool RoundTrip() const;

    // Asks the program for its report (fonts, names, focus).
    WindowReport Report() const;

private:
    PROCESS_INFORMATION info_{};
    HWND main_ = nullptr;
    fs::path reportPath_;
};

// Input. Keys go to the foreground window through the system's input queue,
// after the target window was brought to the front; they are handled after
// the call returns, in the order sent.
void SendKey(HWND target, WORD key, bool shift = false, bool alt = false);
// Clicks a button as the system does for a mouse click (BM_CLICK) and returns
// once the program has handled it.
void Click(HWND button);
// The same without waiting: for a click that opens a modal box.
void ClickAsync(HWND button);
// The close box of a window; posted, so handled after the call returns.
void PressCloseBox(HWND window);

// Texts of a window and its children through the system (works across processes).
std::wstring WindowText(HWND window);
std::vector<HWND> ChildWindows(HWND parent);
HWND ChildWithText(HWND parent, const std::wstring& text);
// Everything the texts of a box say, its buttons included, one per line.
std::wstring BoxText(HWND box);
// Siblings of `parent`'s children from the top of the stacking order down.
std::vector<HWND> ChildrenTopToBottom(HWND parent);

std::string Utf8(const std::wstring& wide);
std::wstring Wide(const std::string& utf8);

} // namespace zelvona::e2e
