#include "PackageTool.h"

#include "Archive.h"
#include "Cp1250.h"
#include "FileAccess.h"
#include "ProductBuild.h"
#include "ReleasePins.h"
#include "SetupImage.h"
#include "Sha256.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <new>

namespace zelvona {

const char* const kPackageToolUsage =
    "usage: zelvona-package [--threads N] COMMAND ...\n"
    "\n"
    "  create PACKAGE FILE...              new package (replacing any) holding each FILE\n"
    "                                      in order, stored under FILE as given\n"
    "  add [--new] [--as NAME] PACKAGE FILE\n"
    "                                      append FILE (--new: start a new package;\n"
    "                                      --as: store it under NAME)\n"
    "  extract PACKAGE NAME [DESTFOLDER]   write the file NAME (matched by its file-name\n"
    "                                      part, case-insensitive) under DESTFOLDER, or\n"
    "                                      next to the package, making the folders of\n"
    "                                      its stored name there (never through a link)\n"
    "  list PACKAGE                        one line per file: stored name, size, chunks\n"
    "  verify PACKAGE                      check signature, headers and every chunk\n"
    "  verify SETUP                        print the SHA-256 of the package and of the\n"
    "                                      server installer SETUP is stamped with\n"
    "                                      (exit 1 when it is not stamped)\n"
    "  build [FOLDER]                      append the product files of FOLDER\n"
    "                                      (default: the current folder) to\n"
    "                                      FOLDER/Zelvona.daz, in the order files\n"
    "                                      lists them\n"
    "  files                               one line per product file, in build order:\n"
    "                                      stored name, and the folder the setup\n"
    "                                      installs it in (program or data)\n"
    "  stamp SETUP PACKAGE SERVER_INSTALLER\n"
    "                                      pin the SHA-256 of PACKAGE (checked whole)\n"
    "                                      and of SERVER_INSTALLER in SETUP's reserved\n"
    "                                      block; before signing, never after\n"
    "\n"
    "--threads N: chunks compressed or inflated side by side (default: the\n"
    "machine's cores, at most 8; 1: one thread). The package is the same.\n"
    "Names are stored as Windows-1250 with '\\' as the folder separator.\n"
    "Exit status: 0 success, 1 the operation failed, 2 bad usage.\n";

namespace {

namespace fs = std::filesystem;

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Context {
    std::ostream& out;
    std::ostream& err;
    int threads = 0;

    TXArchive Archive() const {
        TXArchive archive;
        archive.Threads = threads;
        return archive;
    }
};

int Fail(Context& ctx, const std::string& message) {
    ctx.err << "zelvona-package: " << message << "\n";
    return 1;
}

int Create(Context& ctx, const std::vector<std::string>& args) {
    if (args.size() < 2)
        throw UsageError("create needs a package and at least one file");
    const fs::path package = PathFromUtf8(args[0]);
    TXArchive archive = ctx.Archive();
    for (size_t i = 1; i < args.size(); ++i) {
        if (!archive.AddFile(PathFromUtf8(args[i]), package, i == 1))
            return Fail(ctx, "writing " + PathToUtf8(package) + " failed: " + archive.LastError);
    }
    ctx.out << "created " << PathToUtf8(package) << ": " << args.size() - 1 << " file(s), "
            << archive.ByteCount << " bytes\n";
    return 0;
}

int Add(Context& ctx, std::vector<std::string> args) {
    bool createNew = false;
    std::string entryName;
    while (!args.empty() && args[0].rfind("--", 0) == 0) {
        if (args[0] == "--new") {
            createNew = true;
            args.erase(args.begin());
        } else if (args[0] == "--as" && args.size() > 1 && !args[1].empty()) {
            entryName = args[1];
            args.erase(args.begin(), args.begin() + 2);
        } else {
            throw UsageError("unknown or incomplete option " + args[0]);
        }
    }
    if (args.size() != 2)
        throw UsageError("add needs a package and one file");
    TXArchive archive = ctx.Archive();
    const fs::path package = PathFromUtf8(args[0]);
    if (!archive.AddFile(PathFromUtf8(args[1]), package, createNew, nullptr,
                         PathFromUtf8(entryName)))
        return Fail(ctx, "writing " + PathToUtf8(package) + " failed: " + archive.LastError);
    ctx.out << "added " << args[1] << " to " << args[0] << ": " << archive.ByteCount << " bytes\n";
    return 0;
}

std::string DescribeDamage(const fs::path& package, int threads) {
    try {
        const PackageScan scan = ScanPackage(package, true, threads);
        if (!scan.Sound)
            return scan.Problem;
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

int Extract(Context& ctx, const std::vector<std::string>& args) {
    if (args.size() < 2 || args.size() > 3)
        throw UsageError("extract needs a package, a name and optionally a folder");
    TXArchive archive = ctx.Archive();
    archive.CreateFolders = true;
    const fs::path package = PathFromUtf8(args[0]);
    const fs::path dest = args.size() == 3 ? PathFromUtf8(args[2]) : fs::path();
    if (!archive.ExtractFile(package, PathFromUtf8(args[1]), dest)) {
        std::string message = PathToUtf8(package) + ": " + archive.LastError;
        if (archive.LastError == kArchiveDamagedText) {
            const std::string detail = DescribeDamage(package, ctx.threads);
            if (!detail.empty())
                message += " " + detail;
        }
        return Fail(ctx, message);
    }
    if (!archive.WantedFound())
        return Fail(ctx, "\"" + args[1] + "\" is not in " + PathToUtf8(package));
    ctx.out << "extracted " << args[1] << " from " << args[0] << "\n";
    return 0;
}

int List(Context& ctx, const std::vector<std::string>& args, bool verify) {
    if (args.size() != 1)
        throw UsageError(std::string(verify ? "verify" : "list") + " needs one package");
    const fs::path package = PathFromUtf8(args[0]);
    const PackageScan scan = ScanPackage(package, verify, ctx.threads);
    if (!scan.Sound)
        return Fail(ctx, PathToUtf8(package) + ": " + scan.Problem);
    if (verify) {
        int64_t chunks = 0;
        for (const auto& run : scan.Runs)
            chunks += run.Chunks;
        ctx.out << args[0] << ": sound, " << scan.Runs.size() << " file(s) in " << chunks
                << " chunk(s), " << scan.PackageSize << " bytes\n";
    } else {
        for (const auto& run : scan.Runs)
            ctx.out << Cp1250ToUtf8(run.StoredName) << "\t" << run.Size << "\t" << run.Chunks
                    << "\n";
    }
    return 0;
}

int Build(Context& ctx, const std::vector<std::string>& args) {
    if (args.size() > 1)
        throw UsageError("build takes at most one folder");
    const fs::path folder = args.empty() ? fs::path() : PathFromUtf8(args[0]);
    TXArchive archive = ctx.Archive();
    if (!BuildProductPackage(archive, folder))
        return Fail(ctx, "building " + PathToUtf8(folder / PathFromStoredName(kPackageFileName)) +
                             " failed: " + archive.LastError + " The package is damaged.");
    ctx.out << "built " << PathToUtf8(folder / PathFromStoredName(kPackageFileName)) << ": "
            << kProductFiles.size() << " product files, " << archive.ByteCount
            << " bytes written\n";
    return 0;
}

int Files(Context& ctx, const std::vector<std::string>& args) {
    if (!args.empty())
        throw UsageError("files takes no arguments");
    for (const ProductFile& file : kProductFiles)
        ctx.out << file.Name << "\t" << (file.Target == TargetFolder::Program ? "program" : "data")
                << "\n";
    return 0;
}

std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw FileError(PathToUtf8(path) + ": cannot be opened");
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw FileError(PathToUtf8(path) + ": cannot be read");
    return bytes;
}

// The one reserved block of a setup program; nullopt with `problem` set when
// it has none or more than one.
std::optional<size_t> OnePinsBlock(const std::string& bytes, std::string& problem) {
    const std::vector<size_t> blocks = FindPinsBlocks(bytes);
    if (blocks.empty()) {
        problem = "has no reserved block for the pinned payloads (not a setup program of this "
                  "version, or a build that dropped it)";
        return std::nullopt;
    }
    if (blocks.size() > 1) {
        problem = "has " + std::to_string(blocks.size()) +
                  " reserved blocks for the pinned payloads, and which one the setup reads "
                  "cannot be told";
        return std::nullopt;
    }
    return blocks.front();
}

Sha256Digest FileDigest(const fs::path& path) {
    BinaryFile file = BinaryFile::Open(path, BinaryFile::Mode::Read);
    Sha256 sha;
    std::string buffer(1 << 16, '\0');
    while (const size_t n = file.Read(buffer.data(), buffer.size()))
        sha.Update(buffer.data(), n);
    return sha.Final();
}

int Stamp(Context& ctx, const std::vector<std::string>& args) {
    if (args.size() != 3)
        throw UsageError("stamp needs a setup program, a package and a server installer");
    const fs::path setup = PathFromUtf8(args[0]);
    const fs::path packagePath = PathFromUtf8(args[1]);
    const fs::path installer = PathFromUtf8(args[2]);
    std::string bytes = ReadWhole(setup);
    std::string problem;
    const std::optional<PeFacts> pe = ReadPeFacts(bytes, problem);
    if (!pe)
        return Fail(ctx, args[0] + ": " + problem);
    // A signature covers the block: stamping after it would break it.
    if (pe->Signed)
        return Fail(ctx, args[0] + ": is signed already; stamp it before it is signed");
    const std::optional<size_t> block = OnePinsBlock(bytes, problem);
    if (!block)
        return Fail(ctx, args[0] + ": " + problem);

    // The package is pinned only when sound: the setup would refuse it anyway.
    BinaryFile package = BinaryFile::Open(packagePath, BinaryFile::Mode::Read);
    const PackageScan scan = ScanPackage(package, true, ctx.threads, true);
    if (!scan.Sound || !scan.Digest)
        return Fail(ctx, args[1] + ": not a sound package: " + scan.Problem);
    package.Close();
    if (!LooksLikeProgram(ReadWhole(installer)))
        return Fail(ctx, args[2] + ": not a Windows program (no MZ header)");
    const Sha256Digest serverDigest = FileDigest(installer);

    bytes[*block + kPinsStampedOffset] = 1;
    for (size_t i = 1; i < 4; ++i)
        bytes[*block + kPinsStampedOffset + i] = 0;
    std::copy(scan.Digest->begin(), scan.Digest->end(), bytes.begin() + *block + kPinsPackageOffset);
    std::copy(serverDigest.begin(), serverDigest.end(),
              bytes.begin() + *block + kPinsServerInstallerOffset);
    // A program that had a checksum keeps a true one; a zero stays zero.
    if (pe->Checksum != 0) {
        const uint32_t sum = PeChecksum(bytes, pe->ChecksumOffset);
        for (size_t i = 0; i < 4; ++i)
            bytes[pe->ChecksumOffset + i] = static_cast<char>((sum >> (8 * i)) & 0xff);
    }
    BinaryFile out = BinaryFile::Open(setup, BinaryFile::Mode::ReadWrite);
    out.Seek(0);
    if (out.Write(bytes.data(), bytes.size()) != bytes.size() || !out.Flush())
        return Fail(ctx, "writing " + args[0] + " failed: " + out.WriteErrorText());
    ctx.out << "stamped " << args[0] << "\n"
            << "package          " << DigestHex(*scan.Digest) << "  " << args[1] << "\n"
            << "server installer " << DigestHex(serverDigest) << "  " << args[2] << "\n";
    return 0;
}

int VerifySetup(Context& ctx, const std::string& name, const std::string& bytes) {
    std::string problem;
    if (!ReadPeFacts(bytes, problem))
        return Fail(ctx, name + ": " + problem);
    const std::optional<size_t> block = OnePinsBlock(bytes, problem);
    if (!block)
        return Fail(ctx, name + ": " + problem);
    const ReleasePins pins =
        PinsFromBlock(reinterpret_cast<const unsigned char*>(bytes.data()) + *block);
    if (!pins.Stamped) {
        ctx.out << name << ": not stamped; it checks no pinned payloads\n";
        return 1;
    }
    ctx.out << name << ": stamped\n"
            << "package          " << DigestHex(pins.Package) << "\n"
            << "server installer " << DigestHex(pins.ServerInstaller) << "\n";
    return 0;
}

} // namespace

int RunPackageTool(std::vector<std::string> args, std::ostream& out, std::ostream& err) {
    Context ctx{out, err};
    if (args.size() >= 2 && args[0] == "--threads") {
        const std::string& value = args[1];
        const bool digits =
            !value.empty() && value.size() <= 2 &&
            std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (!digits || std::stoi(value) < 1 || std::stoi(value) > 64) {
            err << "zelvona-package: --threads takes a number from 1 to 64\n\n"
                << kPackageToolUsage;
            return 2;
        }
        ctx.threads = std::stoi(value);
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty()) {
        err << kPackageToolUsage;
        return 2;
    }
    const std::string& command = args[0];
    if (command == "--help" || command == "-h" || command == "help") {
        out << kPackageToolUsage;
        return 0;
    }
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    try {
        if (command == "create")
            return Create(ctx, rest);
        if (command == "add")
            return Add(ctx, rest);
        if (command == "extract")
            return Extract(ctx, rest);
        if (command == "list")
            return List(ctx, rest, false);
        if (command == "verify") {
            // A setup program or a package, told apart by their first bytes.
            if (rest.size() == 1) {
                BinaryFile file = BinaryFile::Open(PathFromUtf8(rest[0]), BinaryFile::Mode::Read);
                char head[2] = {};
                if (file.Read(head, 2) == 2 && head[0] == 'M' && head[1] == 'Z') {
                    file.Close();
                    return VerifySetup(ctx, rest[0], ReadWhole(PathFromUtf8(rest[0])));
                }
            }
            return List(ctx, rest, true);
        }
        if (command == "stamp")
            return Stamp(ctx, rest);
        if (command == "build")
            return Build(ctx, rest);
        if (command == "files")
            return Files(ctx, rest);
        throw UsageError("unknown command \"" + command + "\"");
    } catch (const UsageError& e) {
        err << "zelvona-package: " << e.what() << "\n\n" << kPackageToolUsage;
        return 2;
    } catch (const std::bad_alloc&) {
        return Fail(ctx, "out of memory");
    } catch (const std::exception& e) {
        return Fail(ctx, e.what());
    }
}

} // namespace zelvona
