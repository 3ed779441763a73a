// The window's keyboard: Tab and Shift+Tab through the tab stops of the
// shown page, Enter on the focused button, access keys (Alt+letter). The
// rules are KeyboardRules'; this reads the controls' state and the keys.
#pragma once

#include "KeyboardRules.h"

#include <windows.h>

#include <vector>

namespace zelvona {

class KeyboardNavigator {
public:
    // In design order. `tabOrder` -1: not a tab stop.
    void Add(HWND control, TPage page, int tabOrder, char16_t accessKey);

    // The tab stop that has the focus, or holds the focused window (the
    // drive selector's parts); null when none.
    HWND FocusedControl() const;
    // Moves the focus as Tab (forward) or Shift+Tab does.
    void SelectNextControl(bool forward);
    // true: the message was a key these rules took care of. `dropDown`: the
    // drop-down list whose open list keeps Enter and Escape for itself.
    bool HandleKeyMessage(const MSG& msg, HWND dropDown);

private:
    std::vector<KeyControl> Snapshot() const;

    std::vector<HWND> handles_;
    std::vector<KeyControl> controls_;
};

} // namespace zelvona
