#include "ProcessLauncher.h"

#include "WinHandles.h"

#include <string>

namespace zelvona {

namespace {

// Dispatches the thread's messages while `process` runs. MsgWaitForMultipleObjects
// wakes only for input that arrived since the queue was last looked at, so the
// queue is emptied before every wait.
void WaitDispatchingMessages(HANDLE process) {
    for (;;) {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        const DWORD result = ::MsgWaitForMultipleObjects(1, &process, FALSE, INFINITE, QS_ALLINPUT);
        if (result != WAIT_OBJECT_0 + 1)
            return; // the process ended, or the wait itself failed
    }
}

} // namespace

bool RunProcess(std::wstring_view program, std::wstring_view parameters, bool visible, bool wait,
                std::wstring_view workingFolder) {
    std::wstring commandLine = ProcessCommandLine(program, parameters);
    const std::wstring folder(workingFolder);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = visible ? SW_SHOWNORMAL : SW_HIDE;
    const DWORD creationFlags = visible ? NORMAL_PRIORITY_CLASS : CREATE_NO_WINDOW;

    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, creationFlags,
                          nullptr, folder.empty() ? nullptr : folder.c_str(), &startup, &info))
        return false;
    UniqueHandle process(info.hProcess), thread(info.hThread);
    thread.Reset(); // never needed

    if (wait)
        WaitDispatchingMessages(process.Get());
    return true;
}

} // namespace zelvona
