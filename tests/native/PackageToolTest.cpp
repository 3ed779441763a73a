#include "PackageToolRun.h"
#include "ProductBuild.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sstream>
#include <sys/resource.h>

using namespace zelvona;
using namespace zelvona::test;

namespace {

class PackageToolTest : public ::testing::Test {
protected:
    TempDir dir;
    void SetUp() override { fs::current_path(dir.path()); }

    void WriteProductFiles(const fs::path& folder) {
        for (size_t i = 0; i < kProductFiles.size(); ++i)
            WriteBytes(folder / PathFromStoredName(kProductFiles[i].Name),
                       SampleBytes(100000 * i + 7, i));
    }
};

} // namespace

TEST_F(PackageToolTest, BadUsageExitsWithTwoAndShowsTheUsage) {
    const std::vector<std::vector<std::string>> cases = {{},
                                                         {"frobnicate"},
                                                         {"create", "p.daz"},
                                                         {"add", "--as"},
                                                         {"add", "--bogus", "p", "f"},
                                                         {"add", "p.daz"},
                                                         {"extract", "p.daz"},
                                                         {"list"},
                                                         {"verify", "a", "b"},
                                                         {"build", "a", "b"},
                                                         {"files", "a"}};
    for (const auto& args : cases) {
        const ToolRun run = Tool(args);
        EXPECT_EQ(run.status, 2) << (args.empty() ? "" : args[0]);
        EXPECT_TRUE(Contains(run.err, "usage: zelvona-package")) << run.err;
    }
    const ToolRun help = Tool({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(Contains(help.out, "usage: zelvona-package"));
}

TEST_F(PackageToolTest, CreateListExtractAndVerifyRoundTrip) {
    WriteBytes("data/Zelvona.fdb", SampleBytes(1300000));
    WriteBytes("Ügyfél.txt", "ügyfél");
    ASSERT_EQ(Tool({"create", "p.daz", "data/Zelvona.fdb", "Ügyfél.txt"}).status, 0);

    const ToolRun list = Tool({"list", "p.daz"});
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.out, "data\\Zelvona.fdb\t1300000\t3\nÜgyfél.txt\t8\t1\n");

    fs::create_directories("out/data");
    EXPECT_EQ(Tool({"extract", "p.daz", "zelvona.FDB", "out"}).status, 0);
    EXPECT_EQ(ReadBytes("out/data/Zelvona.fdb"), SampleBytes(1300000)); // '\' became '/'
    EXPECT_EQ(Tool({"extract", "p.daz", "ÜGYFÉL.TXT", "out"}).status, 0);
    EXPECT_EQ(ReadBytes("out/Ügyfél.txt"), "ügyfél");

    const ToolRun verify = Tool({"verify", "p.daz"});
    EXPECT_EQ(verify.status, 0);
    EXPECT_TRUE(Contains(verify.out, "sound, 2 file(s) in 4 chunk(s)")) << verify.out;
}

// As an archive tool is expected to, extract makes the folders of the stored
// name under the destination, asked for by its full name as listed.
TEST_F(PackageToolTest, ExtractMakesTheFoldersOfTheStoredName) {
    WriteBytes("data/Zelvona.fdb", SampleBytes(1300000));
    ASSERT_EQ(Tool({"create", "p.daz", "data/Zelvona.fdb"}).status, 0);
    fs::create_directories("ki");
    const ToolRun run = Tool({"extract", "p.daz", "data\\Zelvona.fdb", "ki"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(ReadBytes("ki/data/Zelvona.fdb") == SampleBytes(1300000));
}

// The destination may be a folder others can write to: what stands at a
// folder's name there is never followed, and nothing lands outside it.
TEST_F(PackageToolTest, ExtractNeverMakesFoldersThroughALinkNorOutsideTheDestination) {
    WriteBytes("src.txt", "payload");
    ASSERT_EQ(Tool({"add", "--new", "--as", "data/sub/x.txt", "p.daz", "src.txt"}).status, 0);
    const fs::path out = dir / "ki";
    struct Case {
        const char* what;
        fs::path planted;        // where in the destination
        fs::path pointsAt;       // a link's target; empty: a file
        std::string_view reason; // in the tool's message
    } cases[] = {
        {"a link at the first folder", out / "data", dir / "victim folder", kLinkAtNameText},
        {"a link to a name yet to be made", out / "data", dir / "planted", kLinkAtNameText},
        {"a link one folder deeper", out / "data" / "sub", dir / "victim folder", kLinkAtNameText},
        {"a file at the folder's name", out / "data", {}, std::strerror(ENOTDIR)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(out);
        fs::remove_all(dir / "victim folder");
        fs::create_directories(dir / "victim folder");
        fs::create_directories(c.planted.parent_path());
        if (c.pointsAt.empty())
            WriteBytes(c.planted, "a file");
        else
            fs::create_directory_symlink(c.pointsAt, c.planted);

        const ToolRun run = Tool({"extract", "p.daz", "x.txt", out.string()});
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(Contains(run.err, "Nem sikerült megnyitni a mappát: \"" + ShownPath(c.planted) +
                                          "\". " + std::string(c.reason)))
            << run.err;
        EXPECT_TRUE(fs::is_empty(dir / "victim folder"));
        EXPECT_FALSE(fs::exists(dir / "planted"));
        EXPECT_EQ(c.pointsAt.empty() ? ReadBytes(c.planted) : fs::read_symlink(c.planted).string(),
                  c.pointsAt.empty() ? "a file" : c.pointsAt.string());
    }

    // Names that would lead out of it are refused by the package's own check.
    for (const char* name : {"..\\x.txt", "data\\..\\..\\x.txt"}) {
        WriteBytes("bad.daz", Signature() + Chunk(name, "outside"));
        fs::remove_all(out);
        fs::create_directories(out);
        const ToolRun run = Tool({"extract", "bad.daz", "x.txt", out.string()});
        EXPECT_EQ(run.status, 1) << name;
        EXPECT_TRUE(Contains(run.err, "leads outside the destination folder")) << run.err;
        EXPECT_FALSE(fs::exists(dir / "x.txt")) << name;
        EXPECT_TRUE(fs::is_empty(out)) << name;
    }
}

TEST_F(PackageToolTest, EveryThreadCountBuildsTheSamePackage) {
    WriteProductFiles(dir.path());
    std::string reference;
    for (const char* threads : {"1", "2", "8"}) {
        fs::remove("Zelvona.daz");
        ASSERT_EQ(Tool({"--threads", threads, "build"}).status, 0) << threads;
        const Bytes package = ReadBytes("Zelvona.daz");
        if (reference.empty())
            reference = package;
        EXPECT_TRUE(package == reference) << threads;
        EXPECT_EQ(Tool({"--threads", threads, "verify", "Zelvona.daz"}).status, 0) << threads;
    }
}

TEST_F(PackageToolTest, AddAppendsOrStartsANewPackageUnderAChosenName) {
    WriteBytes("a.txt", "alpha");
    ASSERT_EQ(Tool({"add", "--new", "--as", "docs/első.txt", "p.daz", "a.txt"}).status, 0);
    ASSERT_EQ(Tool({"add", "p.daz", "a.txt"}).status, 0);
    EXPECT_EQ(Tool({"list", "p.daz"}).out, "docs\\első.txt\t5\t1\na.txt\t5\t1\n");
    ASSERT_EQ(Tool({"add", "--new", "p.daz", "a.txt"}).status, 0);
    EXPECT_EQ(Tool({"list", "p.daz"}).out, "a.txt\t5\t1\n");
}

TEST_F(PackageToolTest, FailuresExitWithOneAndSayWhatAndWhere) {
    WriteBytes("sound.daz", Signature() + Chunk("Zelvona.exe", "exe"));
    Bytes z = ZlibLevel1("payload");
    z.back() ^= 1;
    WriteBytes("badsum.daz", Signature() + Chunk("Zelvona.exe", "exe") +
                                 RawHeader("Zelvona.ini", 7, static_cast<int32_t>(z.size())) + z);
    WriteBytes("cut.daz", Signature() + Chunk("Zelvona.exe", "exe").substr(0, 120));
    WriteBytes("foreign.daz", "PK\x03\x04 not ours");
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> saying;
    } cases[] = {
        {{"extract", "sound.daz", "Zelvona.ini"}, {"\"Zelvona.ini\" is not in", "sound.daz"}},
        {{"extract", "badsum.daz", "Zelvona.ini"}, {"Hibás fájl.", "chunk 2", "offset 141"}},
        {{"extract", "cut.daz", "Zelvona.exe"}, {"Hibás fájl.", "past the end", "offset 18"}},
        {{"verify", "badsum.daz"}, {"badsum.daz", "does not inflate", "offset 141"}},
        {{"list", "foreign.daz"}, {"foreign.daz", "not a package"}},
        {{"extract", "missing.daz", "x"}, {"missing.daz"}},
        {{"create", "new.daz", "nothere.ini"}, {"nothere.ini"}},
        {{"add", "--as", "日本.txt", "new.daz", "sound.daz"}, {"Windows-1250", "日本.txt"}},
    };
    for (const auto& c : cases) {
        const ToolRun run = Tool(c.args);
        EXPECT_EQ(run.status, 1) << c.args[0] << " " << c.args[1];
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err; // one line
        for (const auto& part : c.saying)
            EXPECT_TRUE(Contains(run.err, part)) << run.err << " lacks " << part;
    }
    EXPECT_FALSE(fs::exists("Zelvona.ini"));
}

TEST_F(PackageToolTest, BuildPacksTheProductFilesInOrderAndAppendsOnARerun) {
    WriteProductFiles("rel");
    ASSERT_EQ(Tool({"build", "rel"}).status, 0);
    std::string expected;
    for (size_t i = 0; i < kProductFiles.size(); ++i)
        expected +=
            std::string(kProductFiles[i].Name) + "\t" + std::to_string(100000 * i + 7) + "\t1\n";
    EXPECT_EQ(Tool({"list", "rel/Zelvona.daz"}).out, expected);

    // The working folder decides when no folder is given; a rerun appends.
    fs::current_path("rel");
    ASSERT_EQ(Tool({"build"}).status, 0);
    EXPECT_EQ(Tool({"list", "Zelvona.daz"}).out, expected + expected);
}

// Scripts make their sample product files from this list: what the build
// reads, in its order, each with the folder the setup puts it in.
TEST_F(PackageToolTest, FilesListsWhatTheBuildPacksWithTheFolderEachGoesTo) {
    const ToolRun files = Tool({"files"});
    ASSERT_EQ(files.status, 0) << files.err;
    std::istringstream lines(files.out);
    std::vector<std::string> names;
    std::string line;
    while (std::getline(lines, line)) {
        const size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        names.push_back(line.substr(0, tab));
        const ProductFile& row = kProductFiles.at(names.size() - 1);
        EXPECT_EQ(line.substr(tab + 1), row.Target == TargetFolder::Program ? "program" : "data")
            << line;
        WriteBytes(fs::path("rel") / PathFromStoredName(names.back()), "sample of " + names.back());
    }
    ASSERT_EQ(Tool({"build", "rel"}).status, 0) << "a file the list left out";
    std::string listed;
    for (const std::string& name : names)
        listed += name + "\t" + std::to_string(("sample of " + name).size()) + "\t1\n";
    EXPECT_EQ(Tool({"list", "rel/Zelvona.daz"}).out, listed);
}

TEST_F(PackageToolTest, BuildStopsAtAMissingProductFileKeepingThoseBefore) {
    WriteProductFiles(dir.path());
    fs::remove("Zelvona.ini");
    const ToolRun run = Tool({"build"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.err, "Zelvona.ini")) << run.err;
    EXPECT_EQ(Tool({"list", "Zelvona.daz"}).out,
              "data\\Zelvona.fdb\t7\t1\nZelvona.exe\t100007\t1\n");
}

// The build folder may be one others can write to: a link or a second name
// at the package's name stops the build, naming the package and why, and the
// file it leads to is not written.
TEST_F(PackageToolTest, BuildRefusesAPackageNameThatIsALinkOrASecondName) {
    WriteProductFiles(dir.path());
    const Bytes theirs = "someone else's file";
    struct Case {
        const char* what;
        void (*plant)(const fs::path& target, const fs::path& link);
        std::string_view reason;
    } cases[] = {
        {"a link", [](const fs::path& t, const fs::path& l) { fs::create_symlink(t, l); },
         kLinkAtNameText},
        {"a second name", [](const fs::path& t, const fs::path& l) { fs::create_hard_link(t, l); },
         kHardLinkedText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove("Zelvona.daz");
        WriteBytes("theirs.txt", theirs);
        c.plant(dir / "theirs.txt", "Zelvona.daz");
        const ToolRun run = Tool({"build"});
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(Contains(run.err, "Nem sikerült megnyitni a fájlt: \"" +
                                          ShownPath(dir / "Zelvona.daz") + "\". " +
                                          std::string(c.reason)))
            << run.err;
        EXPECT_EQ(ReadBytes("theirs.txt"), theirs);
    }
}

TEST_F(PackageToolTest, BuildReportsAFullDiskInsteadOfPassingItOver) {
    WriteProductFiles(dir.path());
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limit = saved;
    limit.rlim_cur = 150000; // full while adding the second file
    setrlimit(RLIMIT_FSIZE, &limit);
    const ToolRun run = Tool({"build"});
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.err, "Lehetséges, hogy a meghajtó megtelt.")) << run.err;
    EXPECT_EQ(fs::file_size("Zelvona.daz"), 150000u);
    EXPECT_NE(Tool({"verify", "Zelvona.daz"}).status, 0); // the package is known to be damaged
}
