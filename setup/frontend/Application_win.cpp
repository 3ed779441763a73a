/*
 * Runs the program's message traffic around one global Application object. Run pumps messages
 * until the program quits, while ProcessMessages drains the queue during long work; both go
 * through Dispatch, so keys behave alike in either. A hidden-size application window stands for
 * the program on the taskbar and passes activation and closing on to the main window.
 * InstallRunScope sets the flag by which that window refuses the session's end.
 */
#include "Application_win.h"

#include "StartupRules.h"
#include "SystemLibrary.h"

#include <shellapi.h>

namespace zelvona {

TApplication Application;

std::vector<std::u16string> ProgramArguments() {
    std::vector<std::u16string> arguments;
    int count = 0;
    LPWSTR* const argv = CommandLineToArgvW(GetCommandLineW(), &count);
    const UniqueLocalMemory owner(argv);
    if (!argv)
        return arguments;
    // Index 0 is the program's own name. The strings are copied because they lie inside the block
    // that owner holds.
    for (int i = 1; i < count; ++i)
        arguments.emplace_back(argv[i], argv[i] + wcslen(argv[i]));
    return arguments;
}

void TApplication::Dispatch(MSG& msg) {
    // A key message the handler takes stops here, so it is never translated into a character or
    // delivered to a control.
    if (keys_ && mainWindow_ && (msg.hwnd == mainWindow_ || IsChild(mainWindow_, msg.hwnd)) &&
        keys_->HandleKeyMessage(msg))
        return;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

LRESULT CALLBACK TApplication::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const HWND main = Application.mainWindow_;
    switch (message) {
    case WM_ACTIVATE:
        // Activated from the taskbar or Alt+Tab: the main window takes over.
        if (LOWORD(wParam) != WA_INACTIVE && main && IsWindowVisible(main) &&
            IsWindowEnabled(main)) {
            SetActiveWindow(main);
            return 0;
        }
        break;
    // Windows uses the low four bits of wParam itself, so they are masked off: 0xF063 still counts
    // as SC_CLOSE, 0xF060.
    case WM_SYSCOMMAND:
        // "Close window" of the taskbar entry closes the program as the close box does.
        if ((wParam & 0xFFF0) == SC_CLOSE) {
            if (main)
                PostMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
            return 0;
        }
        break;
    case WM_CLOSE:
        if (main)
            PostMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_QUERYENDSESSION:
        if (Application.InstallRunning())
            return FALSE;
        break;
    default:
        break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

HWND TApplication::Handle() {
    // Made on first use with the Title of that moment, so Title must be set earlier. Zero width
    // and height leave nothing to see on the screen.
    if (!handle_) {
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = WindowProc;
        wc.hInstance = instance;
        wc.lpszClassName = L"TApplication";
        RegisterClassExW(&wc);
        handle_ =
            CreateWindowExW(0, L"TApplication", Title.c_str(),
                            WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                            GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0,
                            0, nullptr, nullptr, instance, nullptr);
    }
    return handle_;
}

void TApplication::SetIcon(HICON big, HICON small) {
    SendMessageW(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
    SendMessageW(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
}

int TApplication::Run() {
    if (!mainWindow_)
        return 0;
    // The taskbar entry, then the window it stands for.
    if (handle_)
        ShowWindow(handle_, SW_SHOWNOACTIVATE);
    ShowWindow(mainWindow_, SW_SHOW);
    SetForegroundWindow(mainWindow_);
    MSG msg;
    // GetMessageW gives 0 for WM_QUIT and -1 for an error; both end the loop.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
        Dispatch(msg);
    // Cleared after destruction, so that a later Handle call makes a new window instead of
    // returning a dead one.
    if (handle_) {
        DestroyWindow(handle_);
        handle_ = nullptr;
    }
    return 0;
}

void TApplication::ProcessMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Leave it for the run loop, which ends the program.
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        Dispatch(msg);
    }
}

void TApplication::ShowException(std::string_view utf8Message) const {
    const std::wstring wide = Utf8ToWide(utf8Message);
    const std::u16string text = ErrorBoxText(std::u16string(wide.begin(), wide.end()));
    const std::wstring shown(text.begin(), text.end());
    // Before the window is shown (build mode, start-up) the box has no owner.
    const HWND owner = mainWindow_ && IsWindowVisible(mainWindow_) ? mainWindow_ : nullptr;
    MessageBoxW(owner, shown.c_str(), Title.c_str(),
                MB_OK | MB_ICONERROR | (owner ? 0 : MB_TASKMODAL));
}

// The earlier flag is kept so that a scope inside another restores true, not false, when it ends.
InstallRunScope::InstallRunScope(HWND mainWindow) : wasRunning_(Application.installRunning_) {
    Application.installRunning_ = true;
    using CreateReason = BOOL(WINAPI*)(HWND, LPCWSTR);
    // Looked up at run time because Windows XP lacks this function; without it only the displayed
    // reason is missing, and the flag still works.
    const auto create =
        ProcAddress<CreateReason>(GetModuleHandleW(L"user32.dll"), "ShutdownBlockReasonCreate");
    const std::wstring reason = Utf8ToWide(kInstallRunningReason);
    // Application.Handle() creates its window if need be, so a run without a main window still has
    // one to answer the session's end.
    for (const HWND window : {Application.Handle(), mainWindow})
        if (window && create && create(window, reason.c_str()))
            reasonShown_.push_back(window);
}

InstallRunScope::~InstallRunScope() {
    using DestroyReason = BOOL(WINAPI*)(HWND);
    const auto destroy =
        ProcAddress<DestroyReason>(GetModuleHandleW(L"user32.dll"), "ShutdownBlockReasonDestroy");
    // The main window may have been closed during the scope, hence the IsWindow test.
    for (const HWND window : reasonShown_)
        if (destroy && IsWindow(window))
            destroy(window);
    Application.installRunning_ = wasRunning_;
}

} // namespace zelvona
