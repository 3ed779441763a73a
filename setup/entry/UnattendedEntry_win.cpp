#include "UnattendedEntry_win.h"

#include "HiddenCommand.h" // GetTempDir
#include "SilentWindow_win.h"
#include "WinHandles.h"
#include "frontend/Application_win.h"
#include "frontend/DriveKinds_win.h"
#include "frontend/MessageBoxes_win.h"
#include "frontend/ResponsiveWork_win.h"
#include "machine/InstallSystem_win.h"
#include "machine/MachineProbes_win.h"
#include "unattended/UnattendedRun.h"

namespace zelvona {

using namespace unattended;

namespace {

// A GUI program has no console of its own: text for a person at a prompt
// goes to a redirected stream when there is one, else to the console of the
// program that started it. Nothing is said when neither exists.
void WriteToConsole(DWORD stream, const std::string& utf8) {
    const HANDLE handle = GetStdHandle(stream);
    DWORD written = 0;
    if (handle && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN &&
        GetFileType(handle) != FILE_TYPE_CHAR) {
        const std::string line = utf8 + "\r\n";
        WriteFile(handle, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
        return;
    }
    static const bool attached = AttachConsole(ATTACH_PARENT_PROCESS) != FALSE;
    if (!attached)
        return;
    const UniqueHandle console(CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                                           OPEN_EXISTING, 0, nullptr));
    if (!console)
        return;
    // The prompt has already been printed again: start on a fresh line.
    const std::wstring text = L"\r\n" + Utf8ToWide(utf8) + L"\r\n";
    WriteConsoleW(console.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// Some process has the file open, as the setup that is running has its log:
// while anyone holds it, an open that shares nothing fails.
bool HeldOpenByOthers(const std::filesystem::path& file) {
    const UniqueHandle alone(
        CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    return !alone && GetLastError() == ERROR_SHARING_VIOLATION;
}

UnattendedEnvironment MachineEnvironment(const StartupFacts& facts) {
    UnattendedEnvironment environment;
    environment.CommandLineText = facts.CommandLineText;
    environment.WindowsLabel = facts.Machine.OsLabel;
    // Without a service pack the label ends in a blank.
    while (!environment.WindowsLabel.empty() && environment.WindowsLabel.back() == ' ')
        environment.WindowsLabel.pop_back();
    environment.FirebirdPresent = facts.Machine.FirebirdPresent;
    environment.System = facts.System;
    environment.DriveKindOf = DriveKindOf;
    environment.TempFolder = std::filesystem::path(GetTempDir()); // any length
    environment.StandardError = [](const std::string& text) {
        WriteToConsole(STD_ERROR_HANDLE, text);
    };
    // With /VERYSILENT the hidden application window answers the session's
    // end meanwhile.
    environment.KeepResponsive = RunDispatchingMessages;
    return environment;
}

// Faults, or an install without the wizard. `display` is the window's
// progress page for /SILENT (null: no window), `owner` its handle (null
// without a window).
int RunOnThisMachine(const StartupFacts& facts, install::InstallUi* display, HWND owner) {
    const UnattendedEnvironment environment = MachineEnvironment(facts);
    install::WindowsInstallSystem system;
    WindowsMessageBoxes boxes(owner);
    return RunUnattended(facts.CommandLine, environment, system, display, &boxes);
}

} // namespace

int RefuseWhileAnotherRuns(const StartupFacts& facts) {
    WindowsMessageBoxes boxes(nullptr);
    return unattended::RefuseWhileAnotherRuns(facts.CommandLine, MachineEnvironment(facts), &boxes,
                                              HeldOpenByOthers);
}

void ShowHelp(const CommandLine& commandLine) {
    const std::string text = HelpText();
    WriteToConsole(STD_OUTPUT_HANDLE, text);
    if (!commandLine.BoxesSuppressed())
        WindowsMessageBoxes(nullptr).ShowMessage(install::InstallUi::MessageKind::Information,
                                                 text);
}

int ReportFaults(const StartupFacts& facts) {
    return RunOnThisMachine(facts, nullptr, nullptr);
}

int RunLoggedBuild(const StartupFacts& facts) {
    // The build never shows a window, with or without /SILENT.
    WindowsMessageBoxes boxes(nullptr);
    return RunUnattendedBuild(facts.CommandLine, MachineEnvironment(facts), &boxes);
}

int RunWithoutWizard(const StartupFacts& facts) {
    const CommandLine& commandLine = facts.CommandLine;
    if (commandLine.Level != UiLevel::Silent) {
        const InstallRunScope holdsOffLogOff(nullptr);
        return RunOnThisMachine(facts, nullptr, nullptr);
    }

    // /SILENT: the wizard's window, on its agreement page, which the run
    // turns into the progress display; the first page is never seen.
    SilentProgressWindow window;
    try {
        window.Create(facts.Machine);
    } catch (const std::exception& e) {
        if (!commandLine.BoxesSuppressed())
            Application.ShowException(e.what());
        return ExitCode(Ending::CommandLine);
    }
    window.Show();
    int code = ExitCode(Ending::CommandLine);
    {
        // The frame's close box and the session's end are refused meanwhile.
        const InstallRunScope running(window.Handle());
        code = RunOnThisMachine(facts, &window.Display(), window.Handle());
    }
    window.CloseUnlessClosed();
    Application.Run();
    return code;
}

} // namespace zelvona
