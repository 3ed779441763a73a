// The window's keyboard rules without the window: which control Tab and
// Shift+Tab move to, and which control an access key (Alt+letter) presses.
// The window feeds in what it knows of its controls (KeyboardNavigator_win).
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace zelvona {

// Where a control of the design sits: on the window itself or on a page.
enum class TPage { Window, Main, Licenc };

// What the rules know of one control, in design order.
struct KeyControl {
    TPage page = TPage::Window;
    int tabOrder = -1;      // -1: not a tab stop
    char16_t accessKey = 0; // upper case, 0 for none
    bool visible = true;
    bool enabled = true;
};

// The access key of a caption: the character after a single '&', in upper
// case; "&&" shows an ampersand and marks nothing. 0 when there is none.
char16_t AccessKeyOf(std::u16string_view caption);

// A key's upper case as the system gives it for the Latin letters of
// Hungarian texts (ASCII, Latin-1, Latin Extended-A); others stay as they are.
char16_t UpperCaseKey(char16_t key);

// The tab stops in the order Tab visits them: page by page (the window's
// own, then the first page, then the agreement page), each by tab order,
// equal tab orders in design order. Indices into `controls`.
std::vector<std::size_t> TabOrder(const std::vector<KeyControl>& controls);

// The control Tab (forward) or Shift+Tab moves to from `current` (the
// focused tab stop, if any): the next visible, enabled one, round the end.
// Without a current one, the first (or last). None when nothing can take it.
std::optional<std::size_t> NextControl(const std::vector<KeyControl>& controls,
                                       std::optional<std::size_t> current, bool forward);

// What an access key does: nothing (no visible control has it), or it goes
// to the first visible control that has it; a disabled one swallows it.
struct AccessKeyTarget {
    std::size_t index;
    bool takesIt; // false: the control is disabled, the key is swallowed
};
std::optional<AccessKeyTarget> AccessKeyTargetOf(const std::vector<KeyControl>& controls,
                                                 char16_t key);

} // namespace zelvona
