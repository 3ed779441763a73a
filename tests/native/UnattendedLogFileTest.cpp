// The unattended log's file: it is often asked for in a folder others can
// write to (the temporary folder, a share), so what is at its name may have
// been planted there.
#include "unattended/InstallLog.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace zelvona;
using namespace zelvona::test;
using namespace zelvona::unattended;

namespace {

TEST(InstallLogFile, ALinkAtTheLogsNameIsReplacedNeverFollowed) {
    TempDir dir;
    const fs::path file = dir / "telepítés.log";
    for (int kind = 0; kind < 3; ++kind) {
        fs::remove(file);
        const PlantedLink c = PlantLinkVictims(dir.path())[kind];
        fs::create_symlink(c.pointsAt, file);
        std::vector<std::string> reports;
        {
            InstallLog log(file, [&](const std::string& m) { reports.push_back(m); });
            EXPECT_TRUE(log.Writing()) << c.what;
            log.Write("Első sor");
        }
        EXPECT_EQ(reports, std::vector<std::string>{}) << c.what;
        EXPECT_FALSE(fs::is_symlink(file)) << c.what;
        const Bytes line = ReadBytes(file);
        // The byte-order mark, then the 23-character timestamp.
        EXPECT_EQ(line.rfind(kUtf8ByteOrderMark, 0), 0u) << c.what;
        EXPECT_EQ(line.substr(std::min<size_t>(kUtf8ByteOrderMark.size() + 23, line.size())),
                  "  Első sor\r\n")
            << c.what;
        ExpectLinkVictimsUntouched(dir.path(), c.what);
    }
}

} // namespace
