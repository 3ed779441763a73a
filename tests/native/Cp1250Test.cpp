#include "Cp1250.h"

#include <gtest/gtest.h>

using namespace zelvona;

namespace {
std::string Cp(std::string_view utf8) {
    return *Utf8ToCp1250(utf8);
}
} // namespace

TEST(Cp1250, CaseMappingCoversHungarianAndOtherAccentedLetters) {
    struct Case {
        const char* lower;
        const char* upper;
    } cases[] = {
        {"létrehoz", "LÉTREHOZ"},
        {"árvíztűrő tükörfúrógép", "ÁRVÍZTŰRŐ TÜKÖRFÚRÓGÉP"},
        {"šťžźłąşľżčřď", "ŠŤŽŹŁĄŞĽŻČŘĎ"},
        {"zelvona.exe", "ZELVONA.EXE"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Cp1250UpperCase(Cp(c.lower)), Cp(c.upper)) << c.lower;
        EXPECT_EQ(Cp1250LowerCase(Cp(c.upper)), Cp(c.lower)) << c.upper;
    }
}

TEST(Cp1250, BytesWithoutSingleCounterpartKeepTheirValue) {
    // ß has no one-letter capital, µ's capital is Greek, digits and signs are not letters.
    for (const char* text : {"ß", "µ", "0123456789", "÷×§©"})
        EXPECT_EQ(Cp1250UpperCase(Cp(text)), Cp(text)) << text;
}

TEST(Cp1250, RoundTripsThroughUtf8AndUtf16) {
    const std::string utf8 = "data\\Zelvona ÁÉÍÓÖŐÚÜŰ áéíóöőúüű ©";
    const auto cp = Utf8ToCp1250(utf8);
    ASSERT_TRUE(cp);
    EXPECT_EQ(static_cast<unsigned char>(cp->back()), 0xA9);
    EXPECT_EQ(Cp1250ToUtf8(*cp), utf8);
    EXPECT_EQ(Utf16ToCp1250(Cp1250ToUtf16(*cp)), cp);
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(utf8)), utf8);
}

TEST(Cp1250, EveryByteSurvivesTheRoundTrip) {
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(Utf8ToCp1250(Cp1250ToUtf8(all)), all);
    EXPECT_EQ(Utf16ToCp1250(Cp1250ToUtf16(all)), all);
    EXPECT_EQ(Cp1250ToUtf16("\x81"), u"\x0081"); // unassigned bytes as Windows maps them
}

TEST(Cp1250, RefusesWhatTheCodePageCannotHold) {
    for (const char* text : {"日本", "ñ", "€uro\xFF", "\xC3"}) // ñ is not in 1250; bad UTF-8 too
        EXPECT_FALSE(Utf8ToCp1250(text)) << text;
    EXPECT_TRUE(Utf8ToCp1250("€")); // the euro sign is (0x80)
    EXPECT_FALSE(Utf16ToCp1250(u"\xD800"));
}
