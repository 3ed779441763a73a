// The machine port's contract (tests/contract/InstallSystemContract.h) held
// against the native fake that the install tests and the fault-injection
// test run on. A symbolic link here stands for a link or junction there.
#include "InstallSystemContract.h"
#include "InstallFakes.h"

#include <filesystem>

namespace zelvona::test {
namespace {

namespace fs = std::filesystem;

// Adapts the native FakeSystem to the operations the typed contract suite calls, so that
// InstallSystemContract runs against it under the name Fake. Helpers take Windows-style paths and
// turn them into real ones with NativePath, then plant or inspect files directly on disk. Moves by
// another process and planted registry values go through the fake itself.
class FakeMachine {
public:
    FakeMachine() { fs::create_directories(system_.NativePath(Root())); }

    InstallSystem& System() { return system_; }
    std::string Root() { return "C:\\szerződés"; }

    void WriteFile(const std::string& path, const std::string& bytes) {
        WriteBytes(system_.NativePath(path), bytes);
    }
    std::optional<std::string> ReadFile(const std::string& path) {
        const fs::path native = system_.NativePath(path);
        if (!fs::is_regular_file(native))
            return std::nullopt;
        return ReadBytes(native);
    }
    void MakeFolder(const std::string& path) { fs::create_directories(system_.NativePath(path)); }
    bool Exists(const std::string& path) {
        // symlink_status looks at the link itself, so a link whose target is gone still counts as
        // existing; following it would answer false.
        return fs::exists(fs::symlink_status(system_.NativePath(path)));
    }
    bool IsLink(const std::string& path) { return fs::is_symlink(system_.NativePath(path)); }
    // Errors come back as text instead of an exception; an empty string means the link was made.
    std::string MakeLink(const std::string& target, const std::string& link, bool folder) {
        std::error_code ec;
        if (folder)
            fs::create_directory_symlink(system_.NativePath(target), system_.NativePath(link), ec);
        else
            fs::create_symlink(system_.NativePath(target), system_.NativePath(link), ec);
        return ec ? ec.message() : std::string();
    }
    bool AnotherProcessMoves(const std::string& from, const std::string& to) {
        return system_.UserMove(from, to);
    }
    void MoveBehindHolds(const std::string& from, const std::string& to) {
        // Renames on the real file system without telling the fake, unlike AnotherProcessMoves,
        // which goes through UserMove. A failure throws.
        fs::rename(system_.NativePath(from), system_.NativePath(to));
    }
    void PlantValue(RegistryPlace place, const std::string& name, const PlantedValue& value) {
        system_.PlantRegistryValue(place, name, value.Kind, value.Text,
                                   value.Number);
    }
    void ClearRegistry() {}

private:
    // Must stay above system_, which is built from dir_ and log_: members are initialised in
    // declaration order.
    TempDir dir_;
    Log log_;
    FakeSystem system_{log_, dir_.path()};
};

INSTANTIATE_TYPED_TEST_SUITE_P(Fake, InstallSystemContract, FakeMachine);

} // namespace
} // namespace zelvona::test
