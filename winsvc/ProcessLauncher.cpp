#include "ProcessLauncher.h"

#include "ServiceRules.h"
#include "WinHandles.h"

#include <string>

namespace zelvona {

bool WaitDispatchingMessages(HANDLE object) {
    // MsgWaitForMultipleObjects wakes only for input that arrived since the
    // queue was last looked at, so the queue is emptied before every wait.
    for (;;) {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        const DWORD result = ::MsgWaitForMultipleObjects(1, &object, FALSE, INFINITE, QS_ALLINPUT);
        if (result == WAIT_OBJECT_0)
            return true;
        if (result != WAIT_OBJECT_0 + 1)
            return false;
    }
}

LaunchResult LaunchProcess(std::wstring_view program, std::wstring_view parameters, bool visible,
                           bool wait, std::wstring_view workingFolder,
                           std::wstring_view executable) {
    LaunchResult result;
    std::wstring commandLine = ProcessCommandLine(program, parameters);
    const std::wstring folder(workingFolder);
    const std::wstring file(executable);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = visible ? SW_SHOWNORMAL : SW_HIDE;
    const DWORD creationFlags = visible ? NORMAL_PRIORITY_CLASS : CREATE_NO_WINDOW;

    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(file.empty() ? nullptr : file.c_str(), commandLine.data(), nullptr,
                          nullptr, FALSE, creationFlags, nullptr,
                          folder.empty() ? nullptr : folder.c_str(), &startup, &info)) {
        result.Error = ::GetLastError();
        return result;
    }
    UniqueHandle process(info.hProcess), thread(info.hThread);
    thread.Reset(); // never needed
    result.Started = true;

    if (wait) {
        DWORD exitCode = 0;
        if (WaitDispatchingMessages(process.Get()) &&
            ::GetExitCodeProcess(process.Get(), &exitCode))
            result.ExitCode = exitCode;
        else
            result.Error = ::GetLastError();
    }
    return result;
}

bool RunProcess(std::wstring_view program, std::wstring_view parameters, bool visible, bool wait,
                std::wstring_view workingFolder) {
    return LaunchProcess(program, parameters, visible, wait, workingFolder).Started;
}

} // namespace zelvona
