// An extracted file is on the disk before it gets the target's name, and the
// folder after: a power cut leaves the old file or the whole new one, never a
// renamed but empty or partial one. Watched through the system calls
// themselves (FileCallRecorder.h).
#include "Archive.h"
#include "FileAccess.h"
#include "FileCallRecorder.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

using namespace zelvona;
using namespace zelvona::test;

namespace {

std::set<std::string> FilesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

class FlushBeforeRename : public ::testing::Test {
protected:
    void SetUp() override {
        WriteBytes(dir / "p.daz", Signature() +
                                      Chunk("Zelvona.fdb", SampleBytes(ArchiveBufferSize)) +
                                      Chunk("Zelvona.fdb", SampleBytes(1000, 2)));
        folder = fs::canonical(dir.path());
        target = folder / "Zelvona.fdb";
        temp = folder / "Zelvona.fdb.zelvona-tmp";
    }
    ~FlushBeforeRename() override { WatchFileCalls({}); }

    // A package whose database is large enough to be flushed behind its
    // writes; returns the database's bytes.
    Bytes WriteLargePackage() {
        const Bytes piece = SampleBytes(ArchiveBufferSize);
        const Bytes chunk = Chunk("Zelvona.fdb", piece);
        Bytes package = Signature(), bytes;
        for (int i = 0; i < 30; ++i) {
            package += chunk;
            bytes += piece;
        }
        package += Chunk("Zelvona.fdb", SampleBytes(1000, 2));
        WriteBytes(dir / "p.daz", package);
        return bytes + SampleBytes(1000, 2);
    }

    size_t IndexOf(const std::vector<FileCall>& calls, const FileCall& call) {
        return static_cast<size_t>(std::find(calls.begin(), calls.end(), call) - calls.begin());
    }

    TempDir dir;
    fs::path folder, target, temp;
    TXArchive archive;
};

TEST_F(FlushBeforeRename, TheFileIsFlushedBeforeItsMoveAndTheFolderAfter) {
    struct Case {
        const char* what;
        ExistingTarget existing;
        bool withoutRenameNoReplace;
        FileCall move;
    } cases[] = {
        {"Replace", ExistingTarget::Replace, false, {"rename", temp, target}},
        {"Keep", ExistingTarget::Keep, false, {"renameat2", temp, target}},
        {"Keep without RENAME_NOREPLACE", ExistingTarget::Keep, true, {"link", temp, target}},
    };
    for (const auto& c : cases) {
        fs::remove(target);
        WatchFileCalls(folder);
        WithoutRenameNoReplace(c.withoutRenameNoReplace);
        ASSERT_TRUE(archive.ExtractFile(dir / "p.daz", "Zelvona.fdb", dir.path(), c.existing))
            << c.what << ": " << archive.LastError;
        const std::vector<FileCall> calls = WatchedFileCalls();
        const size_t flush = IndexOf(calls, {"fsync", temp, {}});
        const size_t move = IndexOf(calls, c.move);
        const size_t folderFlush = IndexOf(calls, {"fsync", folder, {}});
        ASSERT_LT(move, calls.size()) << c.what << ": the file was not moved";
        EXPECT_LT(flush, move) << c.what << ": the file was not flushed before its move";
        EXPECT_LT(move, folderFlush) << c.what << ": the folder was not flushed after the move";
        EXPECT_EQ(ReadBytes(target), SampleBytes(ArchiveBufferSize) + SampleBytes(1000, 2))
            << c.what;
        EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"p.daz", "Zelvona.fdb"})) << c.what;
    }
}

// A large file is flushed on another thread while it is written, so that the
// disk works while the chunks are inflated; that never stands in for the
// flush before the move, which still follows the last of those.
TEST_F(FlushBeforeRename, ALargeFileIsFlushedBehindItsWritesAndStillBeforeItsMove) {
    const Bytes bytes = WriteLargePackage();
    WatchFileCalls(folder);
    ASSERT_TRUE(archive.ExtractFile(dir / "p.daz", "Zelvona.fdb", dir.path())) << archive.LastError;
    const std::vector<FileCall> calls = WatchedFileCalls();
    size_t behind = 0, lastBehind = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].name == "fdatasync") {
            EXPECT_EQ(calls[i].path, temp);
            ++behind;
            lastBehind = i;
        }
    }
    ASSERT_GE(behind, 1u) << "the file was not flushed while it grew";
    const size_t flush = IndexOf(calls, {"fsync", temp, {}});
    const size_t move = IndexOf(calls, {"rename", temp, target});
    ASSERT_LT(move, calls.size()) << "the file was not moved";
    EXPECT_LT(lastBehind, flush) << "the flush before the move came before one behind the writes";
    EXPECT_LT(flush, move) << "the file was not flushed before its move";
    EXPECT_TRUE(ReadBytes(target) == bytes);
}

// The system reports a write-back error to one flush only: when the flush
// behind the writes meets it, the flush before the move finds nothing wrong,
// so the failure must be carried to it.
TEST_F(FlushBeforeRename, AFailureSeenOnlyBehindTheWritesMovesNothing) {
    WriteLargePackage();
    WriteBytes(target, "the broker's own database");
    WatchFileCalls(folder);
    FailFlushOf("fdatasync", ".zelvona-tmp");
    EXPECT_FALSE(archive.ExtractFile(dir / "p.daz", "Zelvona.fdb", dir.path()));
    EXPECT_EQ(archive.LastError, kArchiveWriteFailedText);
    EXPECT_EQ(archive.LastSystemReason, std::strerror(EIO));
    for (const FileCall& call : WatchedFileCalls())
        EXPECT_NE(call.name, "rename") << "moved although a flush failed";
    EXPECT_TRUE(ReadBytes(target) == "the broker's own database");
    EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"p.daz", "Zelvona.fdb"}));
}

// A disk that cannot flush (a full disk that let the writes into its cache,
// a failing device) fails the extraction like a short write: nothing moved,
// the target as it was, no temporary file.
TEST_F(FlushBeforeRename, AFailingFlushMovesNothingAndLeavesNoTemporaryFile) {
    struct Case {
        const char* what;
        ExistingTarget existing;
        const char* before; // at the target; null: nothing
    } cases[] = {
        {"Replace over the broker's file", ExistingTarget::Replace, "the broker's own database"},
        {"Replace, nothing there", ExistingTarget::Replace, nullptr},
        {"Keep, nothing there", ExistingTarget::Keep, nullptr},
    };
    for (const auto& c : cases) {
        fs::remove(target);
        if (c.before)
            WriteBytes(target, c.before);
        const auto before = FilesIn(folder);
        WatchFileCalls(folder);
        FailFlushOf("fsync", ".zelvona-tmp");
        archive.LastError.clear();
        EXPECT_FALSE(archive.ExtractFile(dir / "p.daz", "Zelvona.fdb", dir.path(), c.existing))
            << c.what;
        EXPECT_EQ(archive.LastError, kArchiveWriteFailedText) << c.what;
        EXPECT_EQ(archive.LastSystemReason, std::strerror(EIO)) << c.what;
        for (const FileCall& call : WatchedFileCalls())
            EXPECT_EQ(call.name, "fsync") << c.what << ": " << call.name << " " << call.path;
        if (c.before) {
            EXPECT_EQ(ReadBytes(target), c.before) << c.what;
        }
        EXPECT_EQ(FilesIn(folder), before) << c.what;
    }
}

TEST_F(FlushBeforeRename, AFolderThatCannotBeFlushedIsReportedByName) {
    WatchFileCalls(folder);
    // Appended, not "/" + string: GCC 12 warns falsely (-Wrestrict) on that form.
    std::string name = "/";
    name += folder.filename().string();
    FailFlushOf("fsync", name);
    try {
        archive.ExtractFile(dir / "p.daz", "Zelvona.fdb", dir.path());
        FAIL() << "no error raised";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find("\"" + folder.string() + "\""), std::string::npos)
            << e.what();
    }
}

} // namespace
