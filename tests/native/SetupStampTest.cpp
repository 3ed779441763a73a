/*
 * Runs the package tool's stamp and verify commands on tiny hand-made PE files and checks the
 * bytes they leave on disk. Before each test the fixture makes a real package and a server
 * installer; StampWith then writes a program as the setup and hands all three files to the tool.
 * The tests read the setup back and compare it with digests worked out here from the same files,
 * or with the input itself where stamping has to be refused.
 */
#include "Archive.h"
#include "PackageToolRun.h"
#include "ReleasePins.h"
#include "SetupImage.h"
#include "Sha256.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace zelvona;
using namespace zelvona::test;

namespace {

// The reserved block as the setup's build lays it out, unstamped.
Bytes UnstampedBlock() {
    Bytes block = "ZELVONA-PINS";
    // The length is given because the literal holds zero bytes; without it the string would end
    // after the first byte.
    block += std::string("\x01\0\0\0", 4);
    // The marker takes 12 bytes and the field after it 4, so the zeros fill the remaining
    // kPinsBlockSize - 16.
    block += std::string(kPinsBlockSize - block.size(), '\0');
    return block;
}

// The smallest PE32 file the tool reads: MZ, PE, an optional header with its
// sixteen directories, then `body` (the blocks).
Bytes TinyProgram(const Bytes& body, uint32_t checksum = 0, bool signedAlready = false) {
    Bytes bytes(0x40, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    // Offset 0x3c holds the file offset of the PE signature: 0x40, right behind this header.
    bytes[0x3c] = 0x40;
    bytes += std::string("PE\0\0", 4);
    Bytes coff(20, '\0');
    coff[0] = 0x4c; // i386
    coff[1] = 0x01;
    coff[16] = static_cast<char>(224); // SizeOfOptionalHeader
    bytes += coff;
    Bytes optional(224, '\0');
    optional[0] = 0x0b;
    optional[1] = 0x01;
    // Stored lowest byte first: 0x12345 becomes 45 23 01 00 at offsets 64 to 67.
    for (int i = 0; i < 4; ++i)
        optional[64 + i] = static_cast<char>((checksum >> (8 * i)) & 0xff);
    // Sixteen entries of 8 bytes start at offset 96 and end at 96 + 128 = 224, the size given in
    // the COFF header.
    optional[92] = 16; // NumberOfRvaAndSizes
    if (signedAlready) {
        // Entry 4 starts at 96 + 32 = 128 and reads as offset 0x1000, size 0x20. Being non-zero is
        // what makes the program count as signed.
        optional[96 + 8 * 4] = 0x00; // the certificate table's file offset
        optional[96 + 8 * 4 + 1] = 0x10;
        optional[96 + 8 * 4 + 4] = 0x20; // and size
    }
    bytes += optional;
    return bytes + body;
}

class SetupStampTest : public ::testing::Test {
protected:
    // Has to stay the first member: the three paths below are initialised from it, in the order of
    // declaration.
    TempDir dir;
    fs::path setup = dir / "ZelvonaTelepito.exe";
    fs::path package = dir / "Zelvona.daz";
    fs::path server = dir / "Firebird.exe";

    void SetUp() override {
        WriteBytes(dir / "a.bin", SampleBytes(70000, 3));
        TXArchive archive;
        ASSERT_TRUE(archive.AddFile(dir / "a.bin", package, true, nullptr, "Zelvona.exe"));
        // The installer needs the PE shape too, since stamp refuses one that is not a program.
        WriteBytes(server, TinyProgram("the server's installer"));
    }
    // Writes the setup afresh on each call, so a stamp from an earlier call is never the starting
    // point.
    ToolRun StampWith(const Bytes& program) {
        WriteBytes(setup, program);
        return Tool({"stamp", setup.string(), package.string(), server.string()});
    }
};

} // namespace

TEST_F(SetupStampTest, StampsTheOneBlockAndVerifyPrintsWhatItPins) {
    const Bytes program = TinyProgram("code" + UnstampedBlock() + "more code");
    WriteBytes(setup, program);
    const ToolRun before = Tool({"verify", setup.string()});
    EXPECT_EQ(before.status, 1);
    EXPECT_TRUE(Contains(before.out, "not stamped")) << before.out;

    const ToolRun run = StampWith(program);
    ASSERT_EQ(run.status, 0) << run.err;
    const Bytes stamped = ReadBytes(setup);
    ASSERT_EQ(stamped.size(), program.size());
    const std::string packageHex = DigestHex(Sha256Of(ReadBytes(package)));
    const std::string serverHex = DigestHex(Sha256Of(ReadBytes(server)));
    // The offset found in the unstamped program holds for the stamped file as well, because the
    // sizes were just asserted equal.
    const size_t at = program.find("ZELVONA-PINS");
    const ReleasePins pins =
        PinsFromBlock(reinterpret_cast<const unsigned char*>(stamped.data()) + at);
    EXPECT_TRUE(pins.Stamped);
    EXPECT_EQ(DigestHex(pins.Package), packageHex);
    EXPECT_EQ(DigestHex(pins.ServerInstaller), serverHex);
    // Nothing but the block changed (the checksum was zero and stays so).
    EXPECT_EQ(stamped.substr(0, at), program.substr(0, at));
    EXPECT_EQ(stamped.substr(at + kPinsBlockSize), program.substr(at + kPinsBlockSize));

    const ToolRun verify = Tool({"verify", setup.string()});
    EXPECT_EQ(verify.status, 0) << verify.err;
    EXPECT_TRUE(Contains(verify.out, "package          " + packageHex)) << verify.out;
    EXPECT_TRUE(Contains(verify.out, "server installer " + serverHex)) << verify.out;
    // A package is still verified as a package.
    const ToolRun packageVerify = Tool({"verify", package.string()});
    EXPECT_EQ(packageVerify.status, 0) << packageVerify.err;
    EXPECT_TRUE(Contains(packageVerify.out, "sound")) << packageVerify.out;
}

TEST_F(SetupStampTest, KeepsAChecksumTrue) {
    // The checksum field starts out non-zero, unlike in the test above, so stamping has to bring
    // it up to date.
    const Bytes program = TinyProgram("code" + UnstampedBlock() + "x", 0x12345);
    ASSERT_EQ(StampWith(program).status, 0);
    const Bytes stamped = ReadBytes(setup);
    std::string problem;
    const auto facts = ReadPeFacts(stamped, problem);
    ASSERT_TRUE(facts) << problem;
    EXPECT_EQ(facts->Checksum, PeChecksum(stamped, facts->ChecksumOffset));
    // The new value also differs from the sum over the unstamped bytes, which shows that it was
    // worked out after the block was filled.
    EXPECT_NE(facts->Checksum, PeChecksum(program, facts->ChecksumOffset));
}

TEST_F(SetupStampTest, RefusesWhatItCannotStampSafely) {
    Bytes damaged = ReadBytes(package);
    damaged[damaged.size() - 2] ^= 1;
    const struct {
        const char* what;
        Bytes program;
        bool damagedPackage;
        const char* reason;
    } cases[] = {
        {"no block", TinyProgram("just code"), false, "no reserved block"},
        {"two blocks", TinyProgram(UnstampedBlock() + UnstampedBlock()), false, "2 reserved blocks"},
        {"signed", TinyProgram(UnstampedBlock(), 0, true), false, "signed already"},
        {"not a program", UnstampedBlock(), false, "not a Windows program"},
        {"a damaged package", TinyProgram(UnstampedBlock()), true, "not a sound package"},
    };
    // Kept because the loop overwrites the package; each round puts back either this or the
    // damaged copy.
    const Bytes sound = ReadBytes(package);
    for (const auto& c : cases) {
        WriteBytes(package, c.damagedPackage ? damaged : sound);
        const ToolRun run = StampWith(c.program);
        EXPECT_EQ(run.status, 1) << c.what;
        EXPECT_TRUE(Contains(run.err, c.reason)) << c.what << ": " << run.err;
        EXPECT_EQ(ReadBytes(setup), c.program) << c.what << ": the program was changed";
    }
    // A server installer that is no program is not pinned either.
    WriteBytes(package, sound);
    WriteBytes(server, "echo not a program");
    const ToolRun run = StampWith(TinyProgram(UnstampedBlock()));
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.err, "Firebird.exe: not a Windows program")) << run.err;
}
