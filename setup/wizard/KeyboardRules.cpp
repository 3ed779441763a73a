/*
 * Decides, from plain records of the controls, where Tab goes and what an access key reaches.
 * Captions and typed keys both pass through UpperCaseKey, so they can be compared directly.
 * NextControl filters the list that TabOrder sorts; the results are indices into the caller's
 * list, which must therefore keep its order.
 */
#include "KeyboardRules.h"

#include <algorithm>

namespace zelvona {

char16_t UpperCaseKey(char16_t key) {
    if (key >= u'a' && key <= u'z')
        return static_cast<char16_t>(key - 0x20);
    // Latin-1: à..þ except the division sign.
    if (key >= 0xE0 && key <= 0xFE && key != 0xF7)
        return static_cast<char16_t>(key - 0x20);
    // Latin Extended-A: capital and small letter side by side, the capital
    // on the even code in most runs (ő U+0151 -> Ő U+0150), on the odd one
    // in U+0139..U+0148 and U+0179..U+017E. U+0130, U+0131 and U+0138 have
    // no such pair.
    const bool capitalOdd = (key >= 0x139 && key <= 0x148) || (key >= 0x179 && key <= 0x17E);
    const bool paired = (key >= 0x100 && key <= 0x12F) || (key >= 0x132 && key <= 0x137) ||
                        capitalOdd || (key >= 0x14A && key <= 0x177);
    // The test picks the small letter of a pair: U+0151 is odd where capitals are even and becomes
    // U+0150; U+017A is even where capitals are odd and becomes U+0179.
    if (paired && ((key % 2 == 1) != capitalOdd))
        return static_cast<char16_t>(key - 1);
    if (key == 0xFF)
        return 0x178;
    return key;
}

char16_t AccessKeyOf(std::u16string_view caption) {
    for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != u'&')
            continue;
        if (caption[i + 1] == u'&') {
            // Steps over the second ampersand as well; otherwise "&&Ab" would yield A instead of
            // no key.
            ++i;
            continue;
        }
        return UpperCaseKey(caption[i + 1]);
    }
    return 0;
}

std::vector<std::size_t> TabOrder(const std::vector<KeyControl>& controls) {
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < controls.size(); ++i)
        if (controls[i].tabOrder >= 0)
            order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const KeyControl& x = controls[a];
        const KeyControl& y = controls[b];
        if (x.page != y.page)
            return x.page < y.page;
        return x.tabOrder < y.tabOrder;
    });
    return order;
}

std::optional<std::size_t> NextControl(const std::vector<KeyControl>& controls,
                                       std::optional<std::size_t> current, bool forward) {
    std::vector<std::size_t> candidates;
    for (const std::size_t i : TabOrder(controls))
        if (controls[i].visible && controls[i].enabled)
            candidates.push_back(i);
    if (candidates.empty())
        return std::nullopt;
    const std::size_t n = candidates.size();
    const auto at =
        current ? std::find(candidates.begin(), candidates.end(), *current) : candidates.end();
    // A current control that has since been hidden or disabled is not among the candidates and
    // counts as none.
    if (at == candidates.end())
        return forward ? candidates.front() : candidates.back();
    const std::size_t i = static_cast<std::size_t>(at - candidates.begin());
    // Adding n first keeps the unsigned index from wrapping below zero: with n = 3, going back
    // from 0 gives 2.
    return candidates[forward ? (i + 1) % n : (i + n - 1) % n];
}

std::optional<AccessKeyTarget> AccessKeyTargetOf(const std::vector<KeyControl>& controls,
                                                 char16_t key) {
    // 0 stands for no access key and would match the first visible control without one.
    if (key == 0)
        return std::nullopt;
    for (std::size_t i = 0; i < controls.size(); ++i)
        if (controls[i].accessKey == key && controls[i].visible)
            return AccessKeyTarget{i, controls[i].enabled};
    return std::nullopt;
}

} // namespace zelvona
