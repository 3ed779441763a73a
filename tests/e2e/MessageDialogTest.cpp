// The program's message dialog, answered from another thread as a user would:
// captions, buttons, the default button, Escape, Enter and the close box.
#include "UiDriver.h"
#include "frontend/MessageDialog_win.h"

#include <gtest/gtest.h>

#include <future>

using namespace zelvona;
using namespace zelvona::e2e;

namespace {

struct Seen {
    std::wstring caption;
    std::vector<std::wstring> buttons;
    std::wstring defaultButton;
    bool centred = false;
};

BOOL CALLBACK FindDialog(HWND hwnd, LPARAM lParam) {
    wchar_t cls[16] = {};
    GetClassNameW(hwnd, cls, 16);
    if (IsWindowVisible(hwnd) && lstrcmpW(cls, L"#32770") == 0) {
        *reinterpret_cast<HWND*>(lParam) = hwnd;
        return FALSE;
    }
    return TRUE;
}

// Waits for this process's dialog, records it, then answers with `answer`.
Seen Answer(DWORD threadId, const std::function<void(HWND)>& answer) {
    Seen seen;
    HWND dialog = nullptr;
    WaitFor([&] {
        EnumThreadWindows(threadId, FindDialog, reinterpret_cast<LPARAM>(&dialog));
        return dialog != nullptr;
    });
    if (!dialog)
        return seen;
    Sleep(200);
    seen.caption = WindowText(dialog);
    for (HWND child : ChildWindows(dialog)) {
        wchar_t cls[16] = {};
        GetClassNameW(child, cls, 16);
        if (lstrcmpiW(cls, L"Button") != 0)
            continue;
        seen.buttons.push_back(WindowText(child));
        if ((GetWindowLongPtrW(child, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            seen.defaultButton = WindowText(child);
    }
    RECT rc{};
    GetWindowRect(dialog, &rc);
    seen.centred = std::abs((rc.left + rc.right) / 2 - GetSystemMetrics(SM_CXSCREEN) / 2) <= 1 &&
                   std::abs((rc.top + rc.bottom) / 2 - GetSystemMetrics(SM_CYSCREEN) / 2) <= 1;
    answer(dialog);
    return seen;
}

void PostKey(HWND dialog, WORD key) {
    HWND focus = GetFocus();
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info) && info.hwndFocus)
        focus = info.hwndFocus;
    PostMessageW(focus ? focus : dialog, WM_KEYDOWN, key, 1);
    PostMessageW(focus ? focus : dialog, WM_KEYUP, key, 0xC0000001);
}

} // namespace

TEST(MessageDialog, CaptionsButtonsAndAnswers) {
    enum class Input { Escape, Enter, CloseBox, SecondButton };
    struct Case {
        TMsgDlgType type;
        TMsgDlgButtons buttons;
        Input input;
        TModalResult expected;
        const wchar_t* caption;
    } cases[] = {
        {TMsgDlgType::Confirmation, TMsgDlgButtons::YesNo, Input::Escape, TModalResult::No, L"Megerősítés"},
        {TMsgDlgType::Confirmation, TMsgDlgButtons::YesNo, Input::Enter, TModalResult::Yes, L"Megerősítés"},
        {TMsgDlgType::Confirmation, TMsgDlgButtons::YesNo, Input::CloseBox, TModalResult::Cancel, L"Megerősítés"},
        {TMsgDlgType::Confirmation, TMsgDlgButtons::YesNo, Input::SecondButton, TModalResult::No, L"Megerősítés"},
        {TMsgDlgType::Error, TMsgDlgButtons::Ok, Input::Escape, TModalResult::Ok, L"Hiba"},
        {TMsgDlgType::Information, TMsgDlgButtons::Ok, Input::Enter, TModalResult::Ok, L"Információ"},
        {TMsgDlgType::Error, TMsgDlgButtons::Ok, Input::CloseBox, TModalResult::Cancel, L"Hiba"},
    };
    const DWORD thread = GetCurrentThreadId();
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.caption) + " input " + std::to_string(static_cast<int>(c.input)));
        auto answered = std::async(std::launch::async, [&] {
            return Answer(thread, [&](HWND dialog) {
                switch (c.input) {
                case Input::Escape:
                    PostKey(dialog, VK_ESCAPE);
                    break;
                case Input::Enter:
                    PostKey(dialog, VK_RETURN);
                    break;
                case Input::CloseBox:
                    PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
                    break;
                case Input::SecondButton:
                    PostMessageW(ChildWithText(dialog, L"&Nem"), BM_CLICK, 0, 0);
                    break;
                }
            });
        });
        const TModalResult result = MessageDlg(nullptr, L"Szöveg", c.type, c.buttons);
        const Seen seen = answered.get();
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(seen.caption, c.caption);
        EXPECT_TRUE(seen.centred);
        if (c.buttons == TMsgDlgButtons::YesNo) {
            EXPECT_EQ(seen.buttons, (std::vector<std::wstring>{L"&Igen", L"&Nem"}));
            EXPECT_EQ(seen.defaultButton, L"&Igen");
        } else {
            EXPECT_EQ(seen.buttons, std::vector<std::wstring>{L"OK"});
            EXPECT_EQ(seen.defaultButton, L"OK");
        }
    }
}
