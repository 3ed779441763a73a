// Every call the install run makes to the machine, made to fail in turn, and
// separately made the point where the machine stops dead (a power cut). The
// run over the fake machine (InstallFakes.h) is compared as a whole, files
// with their bytes, folders and registry, before and after.
//
// Invariants:
// - a run that ends as installed has done what a clean run does, apart from
//   what the run lets fail silently (a setting, the uninstall entry, a
//   shortcut, a grant) where that call was the one that failed;
// - a run that ends as failed leaves the machine as it was, apart from the
//   database server's FirebirdInstalled, and its box, error or log carries
//   the system's reason;
// - an existing database keeps its bytes in every run;
// - after a dead stop a second run succeeds and leaves no staged or backup file.
#include "install/InstallSequence.h"
#include "install/InstallText.h"
#include "unattended/InstallLog.h"
#include "unattended/LoggingInstallSystem.h"
#include "unattended/UnattendedRun.h"

#include "Archive.h"
#include "Cp1250.h"
#include "InstallFakes.h"
#include "ProductBuild.h"
#include "TestSupport.h"
#include "TextRules.h"
#include "entry/CommandLine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <sstream>

using namespace zelvona;
using namespace zelvona::install;
using namespace zelvona::test;
namespace fs = std::filesystem;

namespace {

// The machine stopping: nothing in the program may catch it as an error of
// the system, and no call reaches the machine once it has happened.
struct PowerCut {};

class FaultySystem final : public InstallSystem {
public:
    enum class Mode { None, Fail, Dead };
    // `second`: a later call that fails too (Fail only), the undo's or the finish's.
    FaultySystem(InstallSystem& inner, Mode mode, int at, int second = 0)
        : inner_(inner), mode_(mode), at_(at), second_(second) {}

    int calls = 0;
    std::string failedCall; // the call that failed or stopped the machine
    std::string secondCall; // the second one that failed
    bool dead = false;
    int undoFrom = 0;    // the undo's first call, when it ran
    int lastSetting = 0; // the last settings write: the finish follows
    std::string Reason() const { return ReasonAt(at_); }
    static std::string ReasonAt(int call) {
        return "szimulált rendszerhiba a(z) " + std::to_string(call) + ". hívásnál";
    }

    PathState QueryPath(const std::string& p) override {
        if (Hit("QueryPath " + p)) {
            PathState state;
            state.Kind = PathKind::Unknown;
            state.Error = ReasonNow();
            return state;
        }
        return inner_.QueryPath(p);
    }
    HeldFolder HoldFolder(const std::string& p, bool owner) override {
        if (Hit("HoldFolder " + p)) {
            HeldFolder facts;
            facts.Self.Kind = PathKind::Unknown;
            facts.Self.Error = ReasonNow();
            return facts;
        }
        return inner_.HoldFolder(p, owner);
    }
    Result GrantAccess(FolderHold& folder, const std::string& name, const AccessEntry& entry,
                       const std::string& p) override {
        return Hit("GrantAccess " + p) ? Failed(Reason()) : inner_.GrantAccess(folder, name, entry, p);
    }
    FolderAccess ReadFolderAccess(FolderHold& folder, const std::string& p) override {
        if (Hit("ReadFolderAccess " + p)) {
            FolderAccess access;
            access.Succeeded = false;
            access.Error = Reason();
            return access;
        }
        return inner_.ReadFolderAccess(folder, p);
    }
    Result ProtectFolder(FolderHold& folder, const std::string& p) override {
        return Hit("ProtectFolder " + p) ? Failed(Reason()) : inner_.ProtectFolder(folder, p);
    }
    FolderMade CreateFolderTree(const std::string& p, NewFolderAccess access) override {
        if (Hit("CreateFolderTree " + p)) {
            FolderMade made;
            made.Succeeded = false;
            made.Error = ReasonNow();
            return made;
        }
        return inner_.CreateFolderTree(p, access);
    }
    Moved RenameFile(const std::string& from, const std::string& to, bool replace) override {
        if (Hit("RenameFile " + from + " -> " + to)) {
            Moved moved;
            moved.Succeeded = false;
            moved.Error = ReasonNow();
            return moved;
        }
        return inner_.RenameFile(from, to, replace);
    }
    Result RemoveFile(const std::string& p) override {
        return Hit("RemoveFile " + p) ? Failed(ReasonNow()) : inner_.RemoveFile(p);
    }
    Result RemoveFolder(const std::string& p) override {
        return Hit("RemoveFolder " + p) ? Failed(ReasonNow()) : inner_.RemoveFolder(p);
    }
    PathState QueryIn(FolderHold& folder, const std::string& leaf) override {
        if (Hit("QueryIn " + folder.Path() + "\\" + leaf)) {
            PathState state;
            state.Kind = PathKind::Unknown;
            state.Error = ReasonNow();
            return state;
        }
        return inner_.QueryIn(folder, leaf);
    }
    Moved RenameIn(FolderHold& folder, const std::string& from, const std::string& to,
                   bool replace) override {
        if (Hit("RenameIn " + folder.Path() + "\\" + from + " -> " + to)) {
            Moved moved;
            moved.Succeeded = false;
            moved.Error = ReasonNow();
            return moved;
        }
        return inner_.RenameIn(folder, from, to, replace);
    }
    Result RemoveIn(FolderHold& folder, const std::string& leaf) override {
        return Hit("RemoveIn " + folder.Path() + "\\" + leaf) ? Failed(ReasonNow())
                                                              : inner_.RemoveIn(folder, leaf);
    }
    HeldFolder HoldMadeFolder(const std::string& p, bool owner) override {
        if (Hit("HoldMadeFolder " + p)) {
            HeldFolder facts;
            facts.Self.Kind = PathKind::Unknown;
            facts.Self.Error = ReasonNow();
            return facts;
        }
        return inner_.HoldMadeFolder(p, owner);
    }
    HeldFolder HoldFolderIn(FolderHold& parent, const std::string& leaf, bool owner,
                            bool made) override {
        if (Hit("HoldFolderIn " + parent.Path() + "\\" + leaf)) {
            HeldFolder facts;
            facts.Self.Kind = PathKind::Unknown;
            facts.Self.Error = ReasonNow();
            return facts;
        }
        return inner_.HoldFolderIn(parent, leaf, owner, made);
    }
    Result CreateFolderIn(FolderHold& parent, const std::string& leaf) override {
        return Hit("CreateFolderIn " + parent.Path() + "\\" + leaf)
                   ? Failed(ReasonNow())
                   : inner_.CreateFolderIn(parent, leaf);
    }
    Result RemoveHeldFolder(FolderHold& folder) override {
        return Hit("RemoveHeldFolder " + folder.Path()) ? Failed(ReasonNow())
                                                        : inner_.RemoveHeldFolder(folder);
    }
    BinaryFile OpenPackage(const std::string& p) override {
        if (Hit("OpenPackage " + p))
            throw FileError(p + ": " + ReasonNow(), ReasonNow());
        return inner_.OpenPackage(p);
    }
    CopyResult CopyToAdminFolder(const std::string& program) override {
        if (Hit("CopyToAdminFolder " + program)) {
            CopyResult refused;
            refused.Error = ReasonNow();
            return refused;
        }
        return inner_.CopyToAdminFolder(program);
    }
    ProcessResult RunProcess(const std::string& program, const std::string& parameters,
                             bool visible, bool wait, const std::string& folder) override {
        if (Hit("RunProcess " + program + " " + parameters))
            return NotStarted(ReasonNow());
        return inner_.RunProcess(program, parameters, visible, wait, folder);
    }
    Result CreateKey(RegistryPlace place) override {
        return Hit("CreateKey " + std::string(RegistryPath(place))) ? Failed(ReasonNow())
                                                                    : inner_.CreateKey(place);
    }
    // A value that cannot be written fails as the call is told to: raised or reported.
    Result WriteValue(RegistryPlace place, const RegistryValue& value,
                      WriteFailure failure) override {
        const std::string what = "WriteValue " + value.Name;
        if (failure == WriteFailure::Raised)
            Raise(what);
        const bool hit = failure == WriteFailure::Reported && Hit(what);
        if (place == RegistryPlace::ProductSettings)
            lastSetting = calls;
        return hit ? Failed(ReasonNow()) : inner_.WriteValue(place, value, failure);
    }
    RegistryState ReadRegistry(RegistryPlace place,
                               const std::vector<std::string>& names) override {
        if (Hit("ReadRegistry")) {
            RegistryState state;
            state.Read = false;
            return state;
        }
        return inner_.ReadRegistry(place, names);
    }
    Result DeleteRegistryValue(RegistryPlace place, const std::string& name) override {
        return Hit("DeleteRegistryValue " + name) ? Failed(ReasonNow())
                                                  : inner_.DeleteRegistryValue(place, name);
    }
    Result DeleteRegistryKey(RegistryPlace place) override {
        return Hit("DeleteRegistryKey") ? Failed(ReasonNow()) : inner_.DeleteRegistryKey(place);
    }
    std::vector<std::string> ShortcutFiles(const std::string& baseName, const std::string& linkName,
                                           bool onDesktop) override {
        Raise("ShortcutFiles " + linkName);
        return inner_.ShortcutFiles(baseName, linkName, onDesktop);
    }
    std::vector<SavedLink> CreateShortcut(const std::string& folder, const std::string& baseName,
                                          const std::string& linkName, bool onDesktop) override {
        Raise("CreateShortcut " + linkName);
        return inner_.CreateShortcut(folder, baseName, linkName, onDesktop);
    }
    StartResult StartProgram(const std::string& program, const std::string& folder) override {
        if (Hit("StartProgram")) {
            StartResult result;
            result.Error = ReasonNow();
            return result;
        }
        return inner_.StartProgram(program, folder);
    }
    RestartResult RequestRestart() override {
        return Hit("RequestRestart") ? RestartRefused(ReasonNow()) : inner_.RequestRestart();
    }
    // Told each line of the run's log: the undo's first call follows its opening line.
    void Noted(const std::string& line) {
        if (line.rfind(kUndoStartText, 0) == 0 && !undoFrom)
            undoFrom = calls + 1;
    }

public:
    // The reason of the call failing now: the first fault's or the second's.
    std::string ReasonNow() const { return ReasonAt(calls); }
    // The run's call to its front end that can fail as the machine's do (the
    // long archive work handed over to a thread), counted and failed in turn
    // with them.
    void FrontEndCall(const std::string& what) { Raise(what); }

private:
    // Whether this call is the one to fail; a dead machine answers nothing.
    bool Hit(const std::string& what) {
        if (dead)
            throw PowerCut{};
        ++calls;
        if (second_ && calls == second_ && mode_ == Mode::Fail) {
            secondCall = what;
            return true;
        }
        if (calls != at_ || mode_ == Mode::None)
            return false;
        failedCall = what;
        if (mode_ == Mode::Dead) {
            dead = true;
            throw PowerCut{};
        }
        return true;
    }
    // A call without a failure in its answer fails by raising.
    void Raise(const std::string& what) {
        if (Hit(what))
            throw std::runtime_error(what + ": " + ReasonNow());
    }

    InstallSystem& inner_;
    Mode mode_;
    int at_;
    int second_;
};

// Everything of the machine that a run may change.
struct Snapshot {
    std::map<std::string, std::string> files; // relative path -> bytes
    std::set<std::string> folders;
    bool productKey = false, uninstallKey = false;
    std::map<std::string, std::string> settings;
    std::map<std::string, RegistryValue> otherSettings;
    std::vector<RegistryValue> uninstall;

    bool operator==(const Snapshot&) const = default;
    std::string Describe() const {
        std::ostringstream out;
        for (const auto& f : folders)
            out << "  [" << f << "]\n";
        for (const auto& [name, bytes] : files)
            out << "  " << name << " (" << bytes.size() << ")\n";
        out << "  product key " << productKey << ", uninstall key " << uninstallKey << "\n";
        for (const auto& [k, v] : settings)
            out << "  " << k << "=" << v << "\n";
        for (const auto& [k, v] : otherSettings)
            out << "  " << k << " (type " << v.Type << ", " << v.Bytes.size() << " bytes)\n";
        for (const auto& v : uninstall)
            out << "  uninstall " << v.Name << "\n";
        return out.str();
    }
};

Snapshot Take(const FakeSystem& sys, const fs::path& root) {
    Snapshot s;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string rel = entry.path().lexically_relative(root).generic_string();
        if (entry.is_symlink() || entry.is_regular_file())
            s.files[rel] = entry.is_symlink() ? "->" + fs::read_symlink(entry.path()).string()
                                              : ReadBytes(entry.path());
        else if (entry.is_directory())
            s.folders.insert(rel);
    }
    s.productKey = sys.productKeyCreated;
    s.uninstallKey = sys.uninstallKey;
    s.settings = sys.settings;
    s.otherSettings = sys.otherSettings;
    s.uninstall = sys.uninstall;
    return s;
}

bool IsLeftover(const std::string& name) {
    return name.ends_with(".zelvona-tmp") || name.ends_with(".zelvona-old");
}

std::map<std::string, Bytes> WithSuffix(const std::string& suffix) {
    std::map<std::string, Bytes> bytes = kProductBytes;
    for (auto& [name, b] : bytes)
        b += suffix;
    return bytes;
}

Bytes BuildPackage(const std::map<std::string, Bytes>& files, const fs::path& work) {
    for (const auto& [name, bytes] : files)
        WriteBytes(work / PathFromStoredName(name), bytes);
    TXArchive archive;
    EXPECT_TRUE(BuildProductPackage(archive, work));
    return ReadBytes(work / "Zelvona.daz");
}

const std::string kDatabase = "data\\Zelvona.fdb";

// One scenario: a machine as it stands before the run, and how the run is made.
struct Scenario {
    const char* name;
    bool unattended;
    char drive;
    bool earlierVersion; // installed before, with a database full of data
};

// The machine before the run: a folder to copy and the fake's registry.
struct Image {
    TempDir dir;
    fs::path Root() const { return dir.path() / "machine"; }
    bool productKey = false, uninstallKey = false;
    std::map<std::string, std::string> settings;
    std::vector<RegistryValue> uninstall;
};

struct Outcome {
    bool succeeded = false;
    bool dead = false;
    int calls = 0;
    std::string failedCall, secondCall;
    int undoFrom = 0, lastSetting = 0; // as FaultySystem saw them
    std::string said; // boxes, the raised error and the log, for the reason
};

// Hundreds of runs, each flushing every file it writes: on a memory disk
// where there is one.
class TempOnMemoryDisk {
public:
    TempOnMemoryDisk() {
        if (const char* old = std::getenv("TMPDIR"))
            saved_ = old;
        if (fs::is_directory("/dev/shm"))
            ::setenv("TMPDIR", "/dev/shm", 1);
    }
    ~TempOnMemoryDisk() {
        if (saved_)
            ::setenv("TMPDIR", saved_->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

private:
    std::optional<std::string> saved_;
};

class FaultInjection : public ::testing::TestWithParam<Scenario> {
protected:
    void SetUp() override {
        const Scenario& sc = GetParam();
        package_ = BuildPackage(kProductBytes, work_.path() / "new");
        fs::create_directories(image_.Root() / "d");
        fs::create_directories(image_.Root() / "c" / "Windows" / "Temp");
        WriteBytes(image_.Root() / "c" / "Setup" / "Zelvona.daz", package_);
        WriteBytes(image_.Root() / "c" / "Setup" / "Firebird.exe", "MZ");
        if (sc.earlierVersion) {
            // The earlier version, installed by a clean run of its own package,
            // then a database full of the broker's data.
            const Bytes earlier = BuildPackage(WithSuffix(" (régi)"), work_.path() / "old");
            WriteBytes(image_.Root() / "c" / "Setup" / "Zelvona.daz", earlier);
            Log log;
            FakeSystem sys(log, image_.Root());
            FakeUi ui(log);
            InstallSequence(ui, sys, Plan(Choices(), ReadMachine(sys, Choices(), sys.Facts())))
                .Run();
            database_ = "a bróker adatai";
            WriteBytes(sys.NativePath(DatabasePath()), database_);
            WriteBytes(image_.Root() / "c" / "Setup" / "Zelvona.daz", package_);
            image_.productKey = sys.productKeyCreated;
            image_.uninstallKey = sys.uninstallKey;
            image_.settings = sys.settings;
            image_.uninstall = sys.uninstall;
            ASSERT_EQ(ui.boxes.back(), "Információ: A telepítés sikeresen befejeződött.");
        }
    }

    InstallChoices Choices() const {
        InstallChoices choices;
        choices.InstallProgram = true;
        choices.InstallDatabaseServer = true;
        choices.Drive = GetParam().drive;
        return choices;
    }
    std::string DatabasePath() const {
        return GetParam().drive == 'D' ? "D:\\Zelvona\\data\\Zelvona.fdb"
                                       : "C:\\ProgramData\\Zelvona\\data\\Zelvona.fdb";
    }

    // A machine of its own, as the image stands.
    struct Machine {
        TempDir dir;
        Log log;
        std::unique_ptr<FakeSystem> sys;
        fs::path Root() const { return dir.path() / "machine"; }
    };
    std::unique_ptr<Machine> Fresh() {
        auto m = std::make_unique<Machine>();
        fs::copy(image_.Root(), m->Root(), fs::copy_options::recursive);
        m->sys = std::make_unique<FakeSystem>(m->log, m->Root());
        m->sys->productKeyCreated = image_.productKey;
        m->sys->uninstallKey = image_.uninstallKey;
        m->sys->settings = image_.settings;
        m->sys->uninstall = image_.uninstall;
        return m;
    }

    // One run on `m` through the faulty port.
    Outcome RunOn(Machine& m, FaultySystem::Mode mode, int at, int second = 0) {
        Outcome out;
        FaultySystem faulty(*m.sys, mode, at, second);
        const fs::path logFile = m.dir.path() / "run.log";
        try {
            if (GetParam().unattended) {
                std::vector<std::u16string> args = {
                    u"/VERYSILENT", u"/SUPPRESSMSGBOXES", u"/EXISTING=keep",
                    Utf8ToUtf16("/LOG=" + PathToUtf8(logFile)),
                    Utf8ToUtf16(std::string("/DRIVE=") + GetParam().drive + ":")};
                unattended::UnattendedEnvironment env;
                env.WindowsLabel = "Windows 10";
                env.TempFolder = m.dir.path();
                env.System = m.sys->Facts();
                env.KeepResponsive = [&faulty](const std::function<void()>& work) {
                    faulty.FrontEndCall("KeepResponsiveWhile");
                    work();
                };
                env.StandardError = [&out](const std::string& text) { out.said += text + "\n"; };
                // Nobody watches: the display is only told the run's log lines.
                Log displayed;
                FakeUi display(displayed);
                display.onNote = [&](const std::string& line) { faulty.Noted(line); };
                // The display keeps itself responsive where there is one.
                display.onKeepResponsive = [&faulty] {
                    faulty.FrontEndCall("KeepResponsiveWhile");
                };
                out.succeeded = unattended::RunUnattended(ParseCommandLine(args), env, faulty,
                                                          &display, nullptr) == 0;
            } else {
                unattended::InstallLog log(logFile, nullptr);
                unattended::LoggingInstallSystem logged(faulty, log);
                FakeUi ui(m.log);
                ui.answers = {true};
                ui.onNote = [&](const std::string& line) { faulty.Noted(line); };
                ui.onKeepResponsive = [&faulty] { faulty.FrontEndCall("KeepResponsiveWhile"); };
                try {
                    // Planned first, as the wizard plans: what it reads may fail too.
                    InstallSequence run(
                        ui, logged, Plan(Choices(), ReadMachine(logged, Choices(), m.sys->Facts())));
                    out.succeeded = run.Run() == RunOutcome::Installed;
                } catch (const std::exception& e) {
                    out.said += std::string(e.what()) + "\n";
                }
                for (const std::string& box : ui.boxes)
                    out.said += box + "\n";
                // What the rollback said, which the wizard has no log for.
                for (const std::string& note : ui.notes)
                    out.said += note + "\n";
            }
        } catch (const PowerCut&) {
        }
        out.dead = faulty.dead;
        out.calls = faulty.calls;
        out.failedCall = faulty.failedCall;
        out.secondCall = faulty.secondCall;
        out.undoFrom = faulty.undoFrom;
        out.lastSetting = faulty.lastSetting;
        std::error_code ec;
        if (fs::exists(logFile, ec))
            out.said += ReadBytes(logFile);
        return out;
    }

    TempOnMemoryDisk memoryDisk_;
    TempDir work_;
    Image image_;
    Bytes package_;
    Bytes database_; // the broker's, when there is one
};

// What a clean run left: the product files and no staged or backup file.
void ExpectInstalledWhole(const Snapshot& after, const Snapshot& clean, const std::string& at) {
    for (const auto& [name, bytes] : clean.files)
        if (!name.ends_with(".lnk")) {
            EXPECT_EQ(after.files.count(name) ? after.files.at(name) : "<none>", bytes)
                << name << at;
        }
    for (const auto& [name, bytes] : after.files)
        EXPECT_FALSE(IsLeftover(name)) << name << at;
    // The shortcuts' folders come with the shortcuts, which may fail silently.
    const auto product = [](const std::set<std::string>& folders) {
        std::set<std::string> kept;
        for (const std::string& f : folders)
            if (f.rfind("c/Users", 0) != 0 && f.rfind("c/ProgramData/Start Menu", 0) != 0)
                kept.insert(f);
        return kept;
    };
    EXPECT_EQ(product(after.folders), product(clean.folders)) << at;
}

TEST_P(FaultInjection, EveryCallFailingOrStoppingTheMachineKeepsTheInvariants) {
    const std::string silentlyTolerated[] = {"WriteValue",    "CreateKey",   "CreateShortcut",
                                             "ShortcutFiles", "GrantAccess", "StartProgram",
                                             "ReadRegistry"};
    const auto tolerated = [&](const std::string& call) {
        return std::any_of(std::begin(silentlyTolerated), std::end(silentlyTolerated),
                           [&](const std::string& t) { return call.rfind(t, 0) == 0; });
    };

    // A clean run: how many calls there are, and what it leaves.
    auto cleanMachine = Fresh();
    const Snapshot before = Take(*cleanMachine->sys, cleanMachine->Root());
    const Outcome clean = RunOn(*cleanMachine, FaultySystem::Mode::None, 0);
    ASSERT_TRUE(clean.succeeded) << clean.said;
    const Snapshot installed = Take(*cleanMachine->sys, cleanMachine->Root());
    const int points = clean.calls;
    ASSERT_GT(points, 20);
    std::cout << "[ injection points ] " << GetParam().name << ": " << points << "\n";

    for (int k = 1; k <= points; ++k) {
        // The k-th call fails.
        {
            auto m = Fresh();
            const Outcome out = RunOn(*m, FaultySystem::Mode::Fail, k);
            Snapshot after = Take(*m->sys, m->Root());
            const std::string at =
                " (call " + std::to_string(k) + " failing: " + out.failedCall + ")";
            if (!database_.empty()) {
                EXPECT_EQ(ReadBytes(m->sys->NativePath(DatabasePath())), database_) << at;
            }
            if (out.succeeded) {
                // A backup that could not go after the success is the next run's.
                if ((out.failedCall.rfind("RemoveFile", 0) == 0 ||
                     out.failedCall.rfind("RemoveIn", 0) == 0) &&
                    out.failedCall.ends_with(".zelvona-old")) {
                    EXPECT_NE(out.said.find(kBackupNotRemovedText), std::string::npos) << at;
                    EXPECT_TRUE(RunOn(*m, FaultySystem::Mode::None, 0).succeeded) << at;
                    after = Take(*m->sys, m->Root());
                }
                ExpectInstalledWhole(after, installed, at);
                // A change the run left out and said so (it could not have undone it).
                const bool refused = out.said.find(kChangeRefusedText) != std::string::npos;
                if (!refused && !tolerated(out.failedCall)) {
                    EXPECT_EQ(after.settings, installed.settings) << at;
                    EXPECT_EQ(after.uninstall, installed.uninstall) << at;
                    for (const auto& [name, bytes] : installed.files)
                        EXPECT_EQ(after.files.count(name), 1u) << name << at;
                }
            } else {
                Snapshot expected = before;
                // The server installer's own work stays, with the value that records it.
                if (after.settings.count("FirebirdInstalled") &&
                    !before.settings.count("FirebirdInstalled")) {
                    expected.settings["FirebirdInstalled"] = "1";
                    expected.productKey = true;
                }
                EXPECT_TRUE(after == expected) << at << "\nbefore:\n"
                                               << expected.Describe() << "after:\n"
                                               << after.Describe();
                FaultySystem probe(*m->sys, FaultySystem::Mode::Fail, k);
                EXPECT_NE(out.said.find(probe.Reason()), std::string::npos) << at << "\n"
                                                                            << out.said;
            }
        }
        // The machine stops dead at the k-th call; a second run goes over what is left.
        {
            auto m = Fresh();
            const Outcome out = RunOn(*m, FaultySystem::Mode::Dead, k);
            const std::string at =
                " (dead at call " + std::to_string(k) + ": " + out.failedCall + ")";
            EXPECT_TRUE(out.dead) << at;
            if (!database_.empty()) {
                EXPECT_EQ(ReadBytes(m->sys->NativePath(DatabasePath())), database_) << at;
            }
            const Outcome second = RunOn(*m, FaultySystem::Mode::None, 0);
            EXPECT_TRUE(second.succeeded) << at << "\n" << second.said;
            ExpectInstalledWhole(Take(*m->sys, m->Root()), installed, at);
            if (!database_.empty()) {
                EXPECT_EQ(ReadBytes(m->sys->NativePath(DatabasePath())), database_) << at;
            }
        }
        if (HasFailure())
            break; // the first broken point says enough
    }
}

// A second fault where the way back runs: after the first fault with the
// longest undo (the latest call whose failure fails the run), each call of
// the undo failing in turn; after a settings write failing (the run still
// succeeds), each call of the finish failing in turn. Invariants: the
// database byte for byte; what could not be put back is named in the log
// with the system's reason; a next run succeeds and leaves no staged or
// backup name.
TEST_P(FaultInjection, EachCallOfTheUndoAndOfTheFinishFailingAfterAFirstFault) {
    auto cleanMachine = Fresh();
    const Snapshot before = Take(*cleanMachine->sys, cleanMachine->Root());
    const Outcome clean = RunOn(*cleanMachine, FaultySystem::Mode::None, 0);
    ASSERT_TRUE(clean.succeeded) << clean.said;
    const Snapshot installed = Take(*cleanMachine->sys, cleanMachine->Root());

    Outcome longest;
    int first = 0;
    for (int k = clean.calls; k >= 1 && !first; --k) {
        auto m = Fresh();
        const Outcome out = RunOn(*m, FaultySystem::Mode::Fail, k);
        if (!out.succeeded && out.undoFrom) {
            first = k;
            longest = out;
        }
    }
    ASSERT_GT(first, 0);
    ASSERT_GT(clean.lastSetting, 0);
    const int undoCalls = longest.calls - longest.undoFrom + 1;
    const int finishCalls = clean.calls - clean.lastSetting;
    std::cout << "[ double faults ] " << GetParam().name << ": after call " << first << " ("
              << longest.failedCall << "), " << undoCalls << " calls of the undo; after call "
              << clean.lastSetting << ", " << finishCalls << " calls of the finish\n";
    ASSERT_GT(undoCalls, 3);

    const auto checkNextRun = [&](Machine& m, const std::string& at) {
        if (!database_.empty()) {
            EXPECT_EQ(ReadBytes(m.sys->NativePath(DatabasePath())), database_) << at;
        }
        const Outcome next = RunOn(m, FaultySystem::Mode::None, 0);
        EXPECT_TRUE(next.succeeded) << at << "\n" << next.said;
        ExpectInstalledWhole(Take(*m.sys, m.Root()), installed, at);
        if (!database_.empty()) {
            EXPECT_EQ(ReadBytes(m.sys->NativePath(DatabasePath())), database_) << at;
        }
    };
    for (int j = longest.undoFrom; j <= longest.calls; ++j) {
        auto m = Fresh();
        const Outcome out = RunOn(*m, FaultySystem::Mode::Fail, first, j);
        const std::string at = " (call " + std::to_string(first) + " failing, then undo call " +
                               std::to_string(j) + ": " + out.secondCall + ")";
        EXPECT_FALSE(out.succeeded) << at;
        Snapshot expected = before;
        const Snapshot after = Take(*m->sys, m->Root());
        if (after.settings.count("FirebirdInstalled") &&
            !before.settings.count("FirebirdInstalled")) {
            expected.settings["FirebirdInstalled"] = "1";
            expected.productKey = true;
        }
        // Whatever was left as it was is named, with the system's reason.
        if (!(after == expected)) {
            EXPECT_NE(out.said.find(FaultySystem::ReasonAt(j)), std::string::npos)
                << at << "\nbefore:\n"
                << expected.Describe() << "after:\n"
                << after.Describe() << out.said;
        }
        checkNextRun(*m, at);
        if (HasFailure())
            break;
    }
    for (int j = clean.lastSetting + 1; j <= clean.calls; ++j) {
        auto m = Fresh();
        const Outcome out = RunOn(*m, FaultySystem::Mode::Fail, clean.lastSetting, j);
        const std::string at = " (the last setting failing, then finish call " + std::to_string(j) +
                               ": " + out.secondCall + ")";
        EXPECT_TRUE(out.succeeded) << at << "\n" << out.said;
        const Snapshot after = Take(*m->sys, m->Root());
        if (std::any_of(after.files.begin(), after.files.end(),
                        [](const auto& file) { return IsLeftover(file.first); })) {
            EXPECT_NE(out.said.find(std::string(kBackupNotRemovedText)), std::string::npos) << at;
            EXPECT_NE(out.said.find(FaultySystem::ReasonAt(j)), std::string::npos) << at;
        }
        checkNextRun(*m, at);
        if (HasFailure())
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, FaultInjection,
                         ::testing::Values(Scenario{"FullInstall", false, 'C', false},
                                           Scenario{"ReinstallYes", false, 'C', true},
                                           Scenario{"ReinstallExistingKeep", true, 'C', true},
                                           Scenario{"DriveRoot", false, 'D', false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
