#include "Archive.h"
#include "FileAccess.h"
#include "Sha256.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace zelvona;
using namespace zelvona::test;

// The published vectors (FIPS 180-2, appendix B) and the empty message,
// through whichever code the build hashes with: OpenSSL natively, CryptoAPI
// in the Windows build.
TEST(Sha256, GivesThePublishedDigests) {
    const struct {
        std::string message;
        const char* digest;
    } vectors[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& vector : vectors)
        EXPECT_EQ(DigestHex(Sha256Of(vector.message)), vector.digest)
            << vector.message.size() << " bytes";
    // Fed in uneven pieces, the million 'a' give the same digest.
    Sha256 pieces;
    const std::string a(1000000, 'a');
    for (size_t at = 0, step = 1; at < a.size(); at += step, step = step * 3 + 1)
        pieces.Update(a.data() + at, std::min(step, a.size() - at));
    EXPECT_EQ(DigestHex(pieces.Final()),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// The whole-package check hashes the bytes it reads: the digest is that of
// the file, and a package it cannot vouch for has none.
TEST(Sha256, PackageScanDigestsTheBytesItChecked) {
    TempDir dir;
    WriteBytes(dir / "a.bin", SampleBytes(3 * ArchiveBufferSize + 17, 7));
    WriteBytes(dir / "b.bin", SampleBytes(1000, 8));
    TXArchive archive;
    ASSERT_TRUE(archive.AddFile(dir / "a.bin", dir / "p.daz", true, nullptr, "a.bin"));
    ASSERT_TRUE(archive.AddFile(dir / "b.bin", dir / "p.daz", false, nullptr, "b.bin"));
    const Bytes bytes = ReadBytes(dir / "p.daz");

    for (const int threads : {1, 4}) {
        BinaryFile package = BinaryFile::Open(dir / "p.daz", BinaryFile::Mode::Read);
        package.Seek(100); // an earlier pass left it anywhere
        const PackageScan scan = ScanPackage(package, true, threads, true);
        ASSERT_TRUE(scan.Sound) << scan.Problem;
        ASSERT_TRUE(scan.Digest.has_value());
        EXPECT_EQ(*scan.Digest, Sha256Of(bytes)) << threads;
        // A second pass over the held package gives the same digest.
        EXPECT_EQ(ScanPackage(package, true, threads, true).Digest, scan.Digest);
        // Not asked for, or a walk that skips chunks' data: no digest.
        EXPECT_FALSE(ScanPackage(package, true, threads).Digest.has_value());
        EXPECT_FALSE(ScanPackage(package, false, threads, true).Digest.has_value());
    }

    // A damaged package has no digest to compare.
    Bytes damaged = bytes;
    damaged[damaged.size() - 3] ^= 0x40;
    WriteBytes(dir / "d.daz", damaged);
    BinaryFile package = BinaryFile::Open(dir / "d.daz", BinaryFile::Mode::Read);
    const PackageScan scan = ScanPackage(package, true, 1, true);
    EXPECT_FALSE(scan.Sound);
    EXPECT_FALSE(scan.Digest.has_value());
}
