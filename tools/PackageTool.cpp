#include "PackageTool.h"

#include "Archive.h"
#include "Cp1250.h"
#include "FileAccess.h"
#include "ProductBuild.h"

#include <algorithm>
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
    "  build [FOLDER]                      append the six product files of FOLDER\n"
    "                                      (default: the current folder) to\n"
    "                                      FOLDER/Zelvona.daz\n"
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
        if (command == "verify")
            return List(ctx, rest, true);
        if (command == "build")
            return Build(ctx, rest);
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
