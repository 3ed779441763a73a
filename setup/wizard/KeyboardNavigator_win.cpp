/*
 * Turns key messages into focus moves and button clicks. Window handles and the rules' records of
 * them lie in two parallel lists that Add fills together, so an index the rules return also picks
 * the window. Tab and the access keys take a fresh Snapshot before asking KeyboardRules, because
 * pages and enabled states change while the window is open. HandleKeyMessage is the entry for
 * messages and uses SelectNextControl for Tab.
 */
#include "KeyboardNavigator_win.h"

#include "ControlFactory_win.h" // IsPushButton

namespace zelvona {

void KeyboardNavigator::Add(HWND control, TPage page, int tabOrder, char16_t accessKey) {
    handles_.push_back(control);
    controls_.push_back({page, tabOrder, accessKey, true, true});
}

std::vector<KeyControl> KeyboardNavigator::Snapshot() const {
    std::vector<KeyControl> controls = controls_;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        // IsWindowVisible also asks the parent windows, so a control on a hidden page comes out
        // invisible here, and Tab and the access keys pass it by.
        controls[i].visible = IsWindowVisible(handles_[i]) != FALSE;
        controls[i].enabled = IsWindowEnabled(handles_[i]) != FALSE;
    }
    return controls;
}

HWND KeyboardNavigator::FocusedControl() const {
    const HWND focus = GetFocus();
    if (!focus)
        return nullptr;
    for (std::size_t i = 0; i < handles_.size(); ++i)
        if (controls_[i].tabOrder >= 0 && (handles_[i] == focus || IsChild(handles_[i], focus)))
            return handles_[i];
    return nullptr;
}

void KeyboardNavigator::SelectNextControl(bool forward) {
    std::optional<std::size_t> current;
    if (const HWND focused = FocusedControl())
        for (std::size_t i = 0; i < handles_.size(); ++i)
            if (handles_[i] == focused)
                current = i;
    if (const auto next = NextControl(Snapshot(), current, forward))
        SetFocus(handles_[*next]);
}

bool KeyboardNavigator::HandleKeyMessage(const MSG& msg, HWND dropDown) {
    // Bit 29 of lParam is set while Alt is held; WM_SYSKEYDOWN can also come without it, when no
    // window has the focus.
    const bool alt = (msg.lParam & (1 << 29)) != 0;
    if (msg.message == WM_KEYDOWN) {
        const bool ctrl = GetKeyState(VK_CONTROL) < 0;
        const HWND focus = GetFocus();
        const bool listOpen = focus && SendMessageW(focus, CB_GETDROPPEDSTATE, 0, 0) != 0 &&
                              dropDown && IsChild(dropDown, focus);
        switch (msg.wParam) {
        case VK_TAB:
            if (ctrl)
                return false;
            SelectNextControl(GetKeyState(VK_SHIFT) >= 0);
            return true;
        case VK_RETURN:
            if (listOpen)
                return false;
            // No default button: Enter presses only the focused one.
            if (focus && IsPushButton(focus))
                SendMessageW(focus, BM_CLICK, 0, 0);
            return true;
        case VK_ESCAPE:
            // No cancel button either; Escape only closes an open drive list.
            return !listOpen;
        default:
            return false;
        }
    }
    if ((msg.message == WM_SYSKEYDOWN && alt) || msg.message == WM_SYSCHAR) {
        char16_t key = static_cast<char16_t>(msg.wParam);
        if (msg.message == WM_SYSKEYDOWN) {
            // For letters A to Z and digits the virtual key equals the upper-case character; other
            // codes are left to WM_SYSCHAR, which brings the character itself, such as an accented
            // letter.
            if (!((key >= u'A' && key <= u'Z') || (key >= u'0' && key <= u'9')))
                return false;
        } else {
            key = UpperCaseKey(key);
        }
        const auto target = AccessKeyTargetOf(Snapshot(), key);
        if (!target)
            return false;
        // Only the visible page answers; a disabled control takes nothing.
        if (target->takesIt) {
            const HWND control = handles_[target->index];
            if (!IsPushButton(control))
                SetFocus(control);
            SendMessageW(control, BM_CLICK, 0, 0);
        }
        return true;
    }
    return false;
}

} // namespace zelvona
