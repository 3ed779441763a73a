// Keeps the prefix's desktop, and with it the desktop shell, for as long as
// the tests run, as a signed-in user's session keeps its shell on Windows.
//
//   zelvona_test_desktopkeeper READY_FILE
//
// Wine's server closes a desktop (WM_CLOSE to explorer.exe, which then ends
// and takes the desktop's ShellWindows object with it) one second after it
// counts no thread of another process on it. It counts by comparing the
// threads attached to the desktop with the desktop owner's running threads,
// so a thread explorer starts for a moment, attached to nothing, makes a
// desktop still in use look empty when some other program ends at that
// moment. Nothing brings the shell back: every later start through it fails
// with REGDB_E_KEYMISSING, since Wine registers no LocalServer32 for the
// class. Threads of this program, each attached to the desktop through a
// message-only window, keep that count well above any explorer reaches.
//
// Writes READY_FILE once every thread is attached; stays until it is ended.
#include <windows.h>

namespace {

constexpr int kThreads = 32;

HANDLE attached = nullptr;
LONG waiting = kThreads;

DWORD WINAPI Attach(void*) {
    CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    if (InterlockedDecrement(&waiting) == 0)
        SetEvent(attached);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchMessageW(&message);
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2)
        return 2;
    attached = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    for (int i = 0; i < kThreads; ++i) {
        const HANDLE thread = CreateThread(nullptr, 0, Attach, nullptr, 0, nullptr);
        if (!thread)
            return 2;
        CloseHandle(thread);
    }
    if (WaitForSingleObject(attached, 30000) != WAIT_OBJECT_0)
        return 2;
    const HANDLE ready = CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    if (ready == INVALID_HANDLE_VALUE)
        return 2;
    CloseHandle(ready);
    Sleep(INFINITE);
    return 0;
}
