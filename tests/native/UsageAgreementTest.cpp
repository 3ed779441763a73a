#include "wizard/UsageAgreement.h"

#include "Cp1250.h"
#include "ProductInfo.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

using namespace zelvona;

namespace {

std::string ReadAgreementFile() {
    std::ifstream in(ZELVONA_RESOURCES_DIR "/UsageAgreement.txt", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

size_t Characters(const std::string& utf8) { return Utf8ToUtf16(utf8).size(); }

} // namespace

TEST(UsageAgreement, FieldsComeFromTheProductDetails) {
    EXPECT_EQ(ExpandUsageAgreement("a {KIADO} ({SZEKHELY}, {ADOSZAM}) {EMAIL} {WEBOLDAL} {X}"),
              "a " + std::string(kPublisherName) + " (" + std::string(kPublisherSeat) + ", " +
                  std::string(kPublisherTaxNumber) + ") " + std::string(kPublisherEmail) + " " +
                  std::string(kWebSite) + " {X}");
    EXPECT_EQ(ExpandUsageAgreement("{KIADO"), "{KIADO");
}

TEST(UsageAgreement, ShippedTextKeepsItsShapeOnceFilledIn) {
    const std::string raw = ReadAgreementFile();
    ASSERT_FALSE(raw.empty());
    ASSERT_EQ(raw.find('\r'), std::string::npos) << "hard lines end with LF in the source";
    const std::string text = ExpandUsageAgreement(raw);
    EXPECT_EQ(text.find('{'), std::string::npos) << "a field left unfilled";
    EXPECT_TRUE(Utf8ToCp1250(text)) << "the program's texts are Windows-1250";

    const auto lines = Lines(text);
    ASSERT_EQ(lines.size(), 140u);
    size_t empty = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_LE(Characters(lines[i]), 56u) << "line " << i + 1 << ": " << lines[i];
        empty += lines[i].empty();
    }
    EXPECT_EQ(empty, 32u);
    EXPECT_EQ(lines.front(), "SZOFTVER FELHASZNÁLÁSI SZERZŐDÉS");
    EXPECT_NE(text.find(std::string(kPublisherName)), std::string::npos);
    EXPECT_NE(text.find(std::string(kWebSite)), std::string::npos);
    EXPECT_EQ(lines.back(), "Verzió: 2.0");
}

TEST(UsageAgreement, ShippedTextFollowsTheOutline) {
    const auto lines = Lines(ExpandUsageAgreement(ReadAgreementFile()));
    // Chapters, clauses and feature items in order, each at the start of a line.
    std::vector<std::string> expected = {"I. ", "1. ", "a) "};
    for (char item = 'b'; item <= 'w'; ++item)
        expected.push_back(std::string(1, item) + ") ");
    expected.insert(expected.end(), {"2. ", "II. ", "3. ", "4. ", "5. ", "6. ", "7. ", "III. ",
                                     "8. ", "IV. "});
    for (int clause = 9; clause <= 15; ++clause)
        expected.push_back(std::to_string(clause) + ". ");
    expected.push_back("Hatályos: ");
    size_t next = 0;
    for (const std::string& line : lines)
        if (next < expected.size() && line.rfind(expected[next], 0) == 0)
            ++next;
    EXPECT_EQ(next, expected.size()) << "missing or out of order: " << expected[next];
}
