// The product's file table and settings: the build and the install each keep
// the order they always had, from the one table.
#include "Cp1250.h"
#include "InstallFakes.h"
#include "ProductBuild.h"
#include "ProductFiles.h"
#include "ProductInfo.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

namespace zelvona {
namespace {

std::vector<std::string> Names(std::span<const ProductFile> files) {
    std::vector<std::string> names;
    for (const ProductFile& file : files)
        names.emplace_back(file.Name);
    return names;
}

TEST(ProductFiles, BuildAndInstallOrdersAndTargets) {
    // Packages already shipped hold the files in build order.
    EXPECT_EQ(Names(kProductFiles),
              (std::vector<std::string>{"data\\Zelvona.fdb", "Zelvona.exe", "Zelvona.ini",
                                        "ZelvonaEltavolito.exe", "libeay32.dll", "ssleay32.dll"}));
    // The program and its libraries go in before the data files.
    EXPECT_EQ(Names(kInstalledFiles),
              (std::vector<std::string>{"Zelvona.exe", "ZelvonaEltavolito.exe", "libeay32.dll",
                                        "ssleay32.dll", "data\\Zelvona.fdb", "Zelvona.ini"}));
    for (const ProductFile& file : kInstalledFiles) {
        const bool data = file.Name == "data\\Zelvona.fdb" || file.Name == "Zelvona.ini";
        EXPECT_EQ(file.Target, data ? TargetFolder::Data : TargetFolder::Program) << file.Name;
    }
}

// A row whose name has an accent is one file for both roads: the build finds
// it in its folder under its UTF-8 name and stores it, and the install asks
// the package for it by the same name.
TEST(ProductFiles, ANameWithAnAccentIsTheSameFileForTheBuildAndTheInstall) {
    const std::string name = "data\\Ügyfelek – 2024.fdb";
    test::TempDir dir;
    test::WriteBytes(dir / "data" / PathFromUtf8("Ügyfelek – 2024.fdb"), "ügyfelek");
    const std::filesystem::path package = dir / "Zelvona.daz";
    TXArchive archive;
    ASSERT_TRUE(archive.AddFile(dir / ProductFilePath(name), package, false, nullptr,
                                ProductFilePath(name)));
    const PackageScan scan = ScanPackage(package, true);
    ASSERT_EQ(scan.Runs.size(), 1u);
    EXPECT_EQ(scan.Runs[0].StoredName, *Utf8ToCp1250(name));

    std::filesystem::create_directories(dir / "cél" / "data");
    ASSERT_TRUE(archive.ExtractFile(package, ProductFilePath(name), dir / "cél"));
    EXPECT_TRUE(archive.WantedFound());
    EXPECT_EQ(test::ReadBytes(dir / "cél" / ProductFilePath(name)), "ügyfelek");
}

TEST(ProductSettings, ValueNamesAndKeys) {
    EXPECT_EQ(SettingValueName(ProductSetting::FirebirdInstalled), "FirebirdInstalled");
    EXPECT_EQ(SettingValueName(ProductSetting::InstallPath), "InstallPath");
    EXPECT_EQ(SettingValueName(ProductSetting::DataPath), "DataPath");
    EXPECT_EQ(kProductKeyPath, "SOFTWARE\\Zelvona");
    EXPECT_EQ(kUninstallKeyPath,
              "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zelvona");
    EXPECT_EQ(kPackageFileName, "Zelvona.daz");
}

// Both build roads show or log this outcome as it is: each kind of failure
// names what a person can act on.
// The build runs elevated in a folder others may change: the folder moved
// away and a link to another tree put at its name once the build has begun,
// or a link in the place of its data folder, must neither read that tree
// into the package nor write the package there.
TEST(ProductBuild, TheBuildFolderMovedOrALinkInsideItRedirectsNothing) {
#ifdef _WIN32
    ZELVONA_POSIX_ONLY("symlink(), which plants the links");
#else
    using test::kProductBytes;
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        bool dataIsALink; // else the folder is moved at the first read
    };
    for (const Case c :
         {Case{"FolderMovedAndALinkAtItsName", false}, Case{"DataFolderIsALink", true}}) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const fs::path folder = dir / "build", victim = dir / "victim";
        for (const auto& [name, bytes] : kProductBytes) {
            test::WriteBytes(folder / PathFromStoredName(name), bytes);
            test::WriteBytes(victim / PathFromStoredName(name), "the other tree's " + name);
        }
        if (c.dataIsALink) {
            fs::remove_all(folder / "data");
            fs::create_directory_symlink(victim / "data", folder / "data");
        }
        static fs::path moveFrom, moveTo, linkTo;
        moveFrom = folder;
        moveTo = dir / "build moved";
        linkTo = victim;
        if (!c.dataIsALink)
            g_readFaultForTesting = [](const fs::path&, int64_t) {
                // The first read: the build has begun; the folder goes, a link takes its name.
                g_readFaultForTesting = nullptr;
                fs::rename(moveFrom, moveTo);
                fs::create_directory_symlink(linkTo, moveFrom);
                return false;
            };
        TXArchive archive;
        const PackageBuildOutcome outcome = BuildProductPackageFor(archive, folder);
        g_readFaultForTesting = nullptr;

        // The other tree: nothing read from it, nothing written to it.
        EXPECT_FALSE(fs::exists(victim / "Zelvona.daz"));
        const fs::path built = (c.dataIsALink ? folder : moveTo) / "Zelvona.daz";
        if (c.dataIsALink) {
            EXPECT_EQ(outcome.Ended, PackageBuildOutcome::Result::Raised);
            EXPECT_NE(outcome.Failure.find(PathToUtf8(folder / "data" / "Zelvona.fdb")),
                      std::string::npos)
                << outcome.Failure;
        } else {
            EXPECT_EQ(outcome.Ended, PackageBuildOutcome::Result::Written) << outcome.Failure;
            const fs::path out = dir / "out";
            fs::create_directories(out / "data");
            for (const auto& [name, bytes] : kProductBytes) {
                TXArchive reader;
                ASSERT_TRUE(reader.ExtractFile(built, PathFromStoredName(name), out)) << name;
                EXPECT_EQ(test::ReadBytes(out / PathFromStoredName(name)), bytes) << name;
            }
        }
        if (c.dataIsALink && fs::exists(built)) {
            const PackageScan scan = ScanPackage(built, true);
            for (const PackageFileRun& run : scan.Runs)
                EXPECT_NE(run.StoredName, "data\\Zelvona.fdb") << "read through the link";
        }
    }
#endif
}

TEST(ProductBuild, OutcomeSaysWhyThePackageWasNotWritten) {
    using test::kProductBytes;
    using Result = PackageBuildOutcome::Result;
    test::TempDir dir;
    const auto prepare = [&](const std::string& missing) {
        std::filesystem::remove_all(dir.path());
        for (const auto& [name, bytes] : kProductBytes)
            if (name != missing)
                test::WriteBytes(dir / PathFromStoredName(name), bytes);
    };

    prepare("");
    TXArchive written;
    PackageBuildOutcome outcome = BuildProductPackageFor(written, dir.path());
    EXPECT_EQ(outcome.Ended, Result::Written);
    EXPECT_EQ(outcome.Failure, "");
    EXPECT_TRUE(ScanPackage(dir / "Zelvona.daz", true).Sound);

    // The error raised for an unreadable file names it with its full path.
    prepare("Zelvona.ini");
    TXArchive raised;
    outcome = BuildProductPackageFor(raised, dir.path());
    EXPECT_EQ(outcome.Ended, Result::Raised);
    EXPECT_NE(outcome.Failure.find(PathToUtf8(dir / "Zelvona.ini")), std::string::npos)
        << outcome.Failure;

#ifdef _WIN32
    ZELVONA_POSIX_ONLY("RLIMIT_FSIZE, which makes a disk full at a chosen size");
#else
    // A short write names the package, which it has damaged.
    prepare("");
    TXArchive shortWrite;
    {
        test::FileSizeLimit limit(1000);
        outcome = BuildProductPackageFor(shortWrite, dir.path());
    }
    EXPECT_EQ(outcome.Ended, Result::ShortWrite);
    EXPECT_EQ(outcome.Failure, std::string("Zelvona.daz: ") + kArchiveWriteFailedText);
#endif
}

} // namespace
} // namespace zelvona
