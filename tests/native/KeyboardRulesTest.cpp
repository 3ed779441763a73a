#include "wizard/KeyboardRules.h"

#include <gtest/gtest.h>

#include <string>

using namespace zelvona;

namespace {

// The wizard's keyboard-relevant controls in design order, with the first
// page showing: the help button hidden, the agreement page not shown.
enum : std::size_t {
    Drives,
    Program,
    Database,
    Help,
    Next,
    Cancel1, // first page
    Install,
    Cancel2,
    Back,
    Agreement,
    Progress, // agreement page
    Count
};

std::vector<KeyControl> Wizard(bool agreementPage = false) {
    std::vector<KeyControl> c(Count);
    const auto set = [&](std::size_t i, TPage page, int tab, char16_t key, bool visible) {
        c[i] = KeyControl{page, tab, key, visible, true};
    };
    const bool first = !agreementPage;
    set(Drives, TPage::Main, 2, 0, first);
    set(Program, TPage::Main, 3, 0, first);
    set(Database, TPage::Main, 4, 0, first);
    set(Help, TPage::Main, 5, u'S', false);
    set(Next, TPage::Main, 0, u'T', first);
    set(Cancel1, TPage::Main, 1, u'M', first);
    set(Install, TPage::Licenc, 0, u'T', agreementPage);
    set(Cancel2, TPage::Licenc, 1, u'M', agreementPage);
    set(Back, TPage::Licenc, 2, u'V', agreementPage);
    set(Agreement, TPage::Licenc, 3, 0, agreementPage);
    set(Progress, TPage::Licenc, -1, 0, false);
    return c;
}

} // namespace

TEST(AccessKey, CaptionMarksItsKeyWithOneAmpersand) {
    const struct {
        std::u16string caption;
        char16_t key;
    } cases[] = {
        {u"&Segítség", u'S'}, {u"« &Vissza", u'V'}, {u"&Tovább »", u'T'}, {u"&igen", u'I'},
        {u"&&Mentés", 0},     {u"A && &b", u'B'},   {u"vége&", 0},        {u"", 0},
        {u"nincs jele", 0},   {u"&őrzés", u'Ő'},    {u"&ügy", u'Ü'},      {u"&1. lépés", u'1'},
        {u"&&&x", u'X'},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(AccessKeyOf(cases[i].caption), cases[i].key) << "case " << i;
}

TEST(AccessKey, UpperCaseCoversTheHungarianLetters) {
    const struct {
        char16_t key, upper;
    } cases[] = {
        {u'a', u'A'}, {u'z', u'Z'}, {u'Q', u'Q'}, {u'5', u'5'}, {u'á', u'Á'}, {u'é', u'É'},
        {u'í', u'Í'}, {u'ó', u'Ó'}, {u'ö', u'Ö'}, {u'ő', u'Ő'}, {u'ú', u'Ú'}, {u'ü', u'Ü'},
        {u'ű', u'Ű'}, {u'Ő', u'Ő'}, {u'Ű', u'Ű'}, {u'÷', u'÷'}, {u'ß', u'ß'}, {u'ÿ', u'Ÿ'},
        {u'ĺ', u'Ĺ'}, {u'Ĺ', u'Ĺ'}, {u'ı', u'ı'}, {u'ž', u'Ž'}, {u'č', u'Č'}, {u'ł', u'Ł'},
    };
    for (const auto& c : cases)
        EXPECT_EQ(static_cast<int>(UpperCaseKey(c.key)), static_cast<int>(c.upper))
            << "U+" << std::hex << static_cast<int>(c.key);
}

TEST(TabKey, VisitsTheShownPageByTabOrderAndWrapsRound) {
    const auto first = Wizard();
    auto disabledNext = Wizard();
    disabledNext[Next].enabled = false;
    const auto agreement = Wizard(true);
    std::vector<KeyControl> none = Wizard();
    for (KeyControl& c : none)
        c.enabled = false;
    const std::optional<std::size_t> nothing;
    const struct {
        const char* what;
        const std::vector<KeyControl>& controls;
        std::optional<std::size_t> current;
        bool forward;
        std::optional<std::size_t> next;
    } cases[] = {
        {"the first tab order first", first, nothing, true, Next},
        {"Shift+Tab without focus: the last", first, nothing, false, Database},
        {"by tab order, not design order", first, Next, true, Cancel1},
        {"on to the drives", first, Cancel1, true, Drives},
        {"the hidden help button is passed", first, Database, true, Next},
        {"backwards round the start", first, Next, false, Database},
        {"backwards", first, Drives, false, Cancel1},
        {"a disabled one is passed", disabledNext, Database, true, Cancel1},
        {"a disabled current one counts as none", disabledNext, Next, true, Cancel1},
        {"the other page", agreement, Install, true, Cancel2},
        {"the agreement text, then round", agreement, Agreement, true, Install},
        {"a control of the hidden page counts as none", agreement, Drives, false, Agreement},
        {"nothing can take it", none, Next, true, nothing},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NextControl(c.controls, c.current, c.forward), c.next) << c.what;
}

TEST(TabKey, OrderGoesPageByPageAndKeepsDesignOrderForEqualTabs) {
    std::vector<KeyControl> c = {
        {TPage::Licenc, 0, 0, true, true}, // 0
        {TPage::Main, 1, 0, true, true},   // 1
        {TPage::Window, 7, 0, true, true}, // 2
        {TPage::Main, 0, 0, true, true},   // 3
        {TPage::Main, 1, 0, true, true},   // 4: same tab order as 1
        {TPage::Main, -1, 0, true, true},  // 5: no tab stop
    };
    EXPECT_EQ(TabOrder(c), (std::vector<std::size_t>{2, 3, 1, 4, 0}));
}

TEST(AccessKeyTarget, OnlyTheShownPageAnswersAndADisabledControlSwallows) {
    const auto first = Wizard();
    const auto agreement = Wizard(true);
    auto nextDisabled = Wizard();
    nextDisabled[Next].enabled = false;
    const struct {
        const char* what;
        const std::vector<KeyControl>& controls;
        char16_t key;
        std::optional<std::size_t> target;
        bool takesIt;
    } cases[] = {
        {"first page: Tovább", first, u'T', Next, true},
        {"agreement page: Telepítés", agreement, u'T', Install, true},
        {"Vissza only on its page", first, u'V', std::nullopt, false},
        {"Vissza", agreement, u'V', Back, true},
        {"hidden help button", first, u'S', std::nullopt, false},
        {"disabled: swallowed", nextDisabled, u'T', Next, false},
        {"no key", first, 0, std::nullopt, false},
        {"unknown key", first, u'Q', std::nullopt, false},
    };
    for (const auto& c : cases) {
        const auto got = AccessKeyTargetOf(c.controls, c.key);
        ASSERT_EQ(got.has_value(), c.target.has_value()) << c.what;
        if (got) {
            EXPECT_EQ(got->index, *c.target) << c.what;
            EXPECT_EQ(got->takesIt, c.takesIt) << c.what;
        }
    }
}
