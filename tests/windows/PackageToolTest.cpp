// The package tool as a Windows console program: create, list, verify and
// extract, with accented names, through the real command processor.
#include "FileAccess.h"
#include "HiddenCommand.h"
#include "InstallFixture.h"
#include "TestSupport.h"
#include "TextRules.h"

#include <gtest/gtest.h>

namespace zelvona {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::TempFolder;

class PackageToolTest : public testing::Test {
protected:
    // Runs the tool in the work folder; the marker line tells its exit status.
    std::string Tool(const std::wstring& arguments) {
        const fs::path tool = test::HelperProgram(L"zelvona-package");
        return RunHiddenCommand(QuoteIfNeeded(tool.wstring()) + L" " + arguments +
                                    L" && echo =OK= || echo =FAILED=",
                                work.str());
    }
    static void WriteFile(const fs::path& path, const std::string& bytes) {
        std::ofstream out(path, std::ios::binary);
        out << bytes;
    }
    TempFolder work{L"zelvona-package"};
};

TEST_F(PackageToolTest, RoundTripKeepsAccentedNamesAndEveryByte) {
    // Three chunks' worth of every byte value, and a small file.
    std::string big;
    for (int i = 0; i < 1500000; ++i)
        big += static_cast<char>((i * 7 + i / 256) & 0xFF);
    WriteFile(work / L"Ügyfél adatok.dat", big);
    WriteFile(work / L"olvass el.txt", "Zelvona\r\n");

    std::string out = Tool(L"create csomag.daz \"Ügyfél adatok.dat\" \"olvass el.txt\"");
    ASSERT_NE(out.find("=OK="), std::string::npos) << out;

    // Names are stored as Windows-1250 bytes.
    const std::string package = ReadFileBytes(work / L"csomag.daz");
    EXPECT_NE(package.find("\xDCgyf\xE9l adatok.dat"), std::string::npos);

    out = Tool(L"list csomag.daz");
    EXPECT_NE(out.find("Ügyfél adatok.dat\t1500000\t3"), std::string::npos) << out;
    EXPECT_NE(out.find("olvass el.txt\t9\t1"), std::string::npos) << out;
    out = Tool(L"verify csomag.daz");
    EXPECT_NE(out.find("=OK="), std::string::npos) << out;

    fs::create_directories(work / L"ki");
    out = Tool(
        L"extract csomag.daz \"ügyfél ADATOK.dat\" ki"); // matched case-insensitively, accents too
    ASSERT_NE(out.find("=OK="), std::string::npos) << out;
    EXPECT_EQ(ReadFileBytes(work / L"ki" / L"Ügyfél adatok.dat"), big);
    out = Tool(L"extract csomag.daz \"olvass el.txt\" ki");
    ASSERT_NE(out.find("=OK="), std::string::npos) << out;
    EXPECT_EQ(ReadFileBytes(work / L"ki" / L"olvass el.txt"), "Zelvona\r\n");
}

// The folders of the stored name are made under the destination, and what
// stands at a folder's name there is never followed: a link made on the Unix
// side reads as a reparse point, as a junction someone planted would.
TEST_F(PackageToolTest, ExtractMakesTheStoredFoldersButNeverThroughALink) {
    fs::create_directories(work / L"adatok" / L"napló");
    WriteFile(work / L"adatok" / L"napló" / L"Zelvona.fdb", "adatbázis");
    std::string out = Tool(L"create csomag.daz adatok\\napló\\Zelvona.fdb");
    ASSERT_NE(out.find("=OK="), std::string::npos) << out;

    fs::create_directories(work / L"ki");
    out = Tool(L"extract csomag.daz Zelvona.fdb ki");
    ASSERT_NE(out.find("=OK="), std::string::npos) << out;
    EXPECT_EQ(ReadFileBytes(work / L"ki" / L"adatok" / L"napló" / L"Zelvona.fdb"), "adatbázis");

    fs::create_directories(work / L"máshol");
    fs::create_directories(work / L"ki2");
    const test::UnixLink link(work / L"máshol", work / L"ki2" / L"adatok");
    ASSERT_EQ(link.Problem(), "");
    out = Tool(L"extract csomag.daz Zelvona.fdb ki2");
    EXPECT_NE(out.find("=FAILED="), std::string::npos) << out;
    EXPECT_NE(out.find(std::string(kLinkAtNameText)), std::string::npos) << out;
    EXPECT_TRUE(fs::is_empty(work / L"máshol"));
}

TEST_F(PackageToolTest, RefusesNamesOutsideWindows1250AndDamagedPackages) {
    WriteFile(work / L"Ωmega.txt", "x");
    std::string out = Tool(L"create csomag.daz \"Ωmega.txt\"");
    EXPECT_NE(out.find("=FAILED="), std::string::npos) << out;

    WriteFile(work / L"rossz.daz", "this is not a package at all");
    out = Tool(L"verify rossz.daz");
    EXPECT_NE(out.find("=FAILED="), std::string::npos) << out;
    out = Tool(L"extract rossz.daz valami.txt");
    EXPECT_NE(out.find("=FAILED="), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(work / L"valami.txt"));
}

} // namespace
} // namespace zelvona
