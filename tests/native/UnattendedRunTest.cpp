// Unattended runs: the real install sequence behind the unattended front end,
// on the recording fake machine of InstallFakes.h, checked by exit code, by
// what the machine holds afterwards and by the log's lines.
#include "unattended/UnattendedRun.h"
#include "unattended/InstallLog.h"

#include "Archive.h"
#include "Cp1250.h"
#include "FileAccess.h"
#include "InstallFakes.h"
#include "ProductBuild.h"
#include "entry/CommandLine.h"
#include "install/InstallText.h"

#include <gtest/gtest.h>

#include <optional>
#include <regex>

using namespace zelvona;
using namespace zelvona::install;
using namespace zelvona::test;
using namespace zelvona::unattended;
namespace fs = std::filesystem;

namespace {

// The fake's process results are set under this path: tests fill processResults[kFirebird],
// although what the log shows being started is the copy in kCopyFolder.
const std::string kFirebird = "C:\\Setup\\Firebird.exe";
const std::string kCopyFolder = "C:\\Windows\\Temp\\Zelvona-1"; // the fake's first copy
// Both folders belong to the default layout on drive C:. With /DRIVE=d: the program goes to
// d:\Zelvona instead, so tests that pick a drive spell their paths out.
const std::string kProgramDir = "C:\\Program Files\\Zelvona";
const std::string kDataDir = "C:\\ProgramData\\Zelvona";

// Stands in for the message boxes of a person at the screen. Each box becomes one string in shown,
// its prefix telling which method was called, so a test can compare the whole sequence at once.
// Questions are answered from the queue in answers.
class FakeBoxes : public MessageBoxes {
public:
    void ShowMessage(InstallUi::MessageKind kind, const std::string& text) override {
        // Every kind other than Error is recorded with the prefix "Információ: ", so a test cannot
        // tell two non-error kinds apart by this text.
        shown.push_back((kind == InstallUi::MessageKind::Error ? "Hiba: " : "Információ: ") + text);
    }
    bool Confirm(const std::string& text) override {
        shown.push_back("Megerősítés: " + text);
        // The queue is checked first because front() on an empty deque is undefined. Throwing
        // instead of picking an answer keeps a question the test did not foresee from passing as a
        // plain No.
        if (answers.empty())
            throw std::logic_error("unexpected question: " + text);
        const bool yes = answers.front();
        answers.pop_front();
        return yes;
    }
    void ShowRaisedError(const std::string& text) override { shown.push_back("Kivétel: " + text); }

    std::vector<std::string> shown;
    // Used from the front, one per Confirm. Answers left over are not reported here; a test that
    // cares has to count the questions in shown.
    std::deque<bool> answers;
};

// The log's events without their timestamps; every line is checked for one,
// and the file for the byte-order mark before the first.
std::vector<std::string> LogEvents(const fs::path& file) {
    // The timestamp is 10 + 1 + 8 + 1 + 3 = 23 characters, then two spaces, then the event in
    // group 1. The dot does not match CR or LF, so a line with a bare break inside it fails the
    // match as well.
    static const std::regex kLine(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}  (.*)$)");
    const std::string text = ReadBytes(file);
    std::vector<std::string> events;
    // rfind with position 0 can match only at the very start, which makes it a "starts with" test
    // that does not search the rest. The same idiom is used throughout these tests.
    if (text.rfind(kUtf8ByteOrderMark, 0) != 0) {
        // A non-fatal failure and an explicit return, because the ASSERT macros work only in
        // functions returning void. The caller gets an empty list, so callers that use back() or
        // an index have to reckon with that.
        ADD_FAILURE() << "the log does not begin with the byte-order mark";
        return events;
    }
    // Walks the text line by line. For a file holding the 3-byte mark and one line with the event
    // "A", start is 3, the line is 23 + 2 + 1 = 26 bytes, end is 29 and the next start is 31, the
    // size of the text, so the loop stops.
    size_t start = kUtf8ByteOrderMark.size();
    while (start < text.size()) {
        const size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            // The unfinished rest is not added to the events; going on would be endless, as start
            // could not move past it.
            ADD_FAILURE() << "log does not end with CR LF";
            break;
        }
        // Kept in a named variable because match refers into it: the captured text has to be
        // copied out before line goes away.
        const std::string line = text.substr(start, end - start);
        std::smatch match;
        // A line without a timestamp fails the test but does not stop the reading. It is left out
        // of the result, so counts and positions taken from the list skip it.
        if (!std::regex_match(line, match, kLine))
            ADD_FAILURE() << "no timestamp: " << line;
        else
            events.push_back(match[1]);
        start = end + 2;
    }
    return events;
}

// Each expected text appears in a later event than the one before it.
void ExpectInOrder(const std::vector<std::string>& events,
                   const std::vector<std::string>& expected) {
    // at is the first event not yet used up. With the events "A x", "C", "B y" and the expected
    // "A", "B", it goes to 1 after the first match, passes over "C" and ends at 3. Events nobody
    // asked for may stand between, and a text counts when it is anywhere in the event.
    size_t at = 0;
    for (const std::string& want : expected) {
        while (at < events.size() && events[at].find(want) == std::string::npos)
            ++at;
        // Leaves only this function, not the test that called it: the caller's later checks still
        // run. It also guards the step below from going past the end.
        ASSERT_LT(at, events.size()) << "missing, or out of order: " << want;
        // Stepping past the match means one event cannot satisfy two expected texts, so a text
        // listed twice has to be logged twice.
        ++at;
    }
}

// Counts events, not occurrences: an event that holds the text twice adds one.
size_t CountContaining(const std::vector<std::string>& events, const std::string& text) {
    return std::count_if(events.begin(), events.end(),
                         [&](const std::string& e) { return e.find(text) != std::string::npos; });
}

// A machine of its own for one case of a table, shipped like the fixture's.
struct ShippedMachine {
    // Puts the package and the server's installer where the fixture's own machine has them, so the
    // same switches give the same run here. The package comes in as bytes, which lets many cases
    // share the one the fixture built.
    explicit ShippedMachine(const std::string& package) : system(calls, dir / "machine") {
        WriteBytes(system.NativePath("C:\\Setup\\Zelvona.daz"), package);
        WriteBytes(system.NativePath(kFirebird), "MZ");
    }
    fs::path LogFile() const { return dir.path() / "run.log"; }
    // Runs the setup without the wizard on this machine with these switches,
    // logging to LogFile() unless told not to; the exit code.
    int Run(const std::vector<std::string>& switches, const UnattendedEnvironment& environment,
            MessageBoxes* boxes, InstallUi* display = nullptr, bool withLog = true) {
        // The switches are written in UTF-8 and go through the real command-line parser as UTF-16,
        // so a case tests the parsing together with the run.
        std::vector<std::u16string> wide;
        for (const std::string& s : switches)
            wide.push_back(Utf8ToUtf16(s));
        if (withLog)
            wide.push_back(Utf8ToUtf16("/LOG=" + PathToUtf8(LogFile())));
        // A copy, since the caller's environment describes the fixture's machine. Only the system
        // facts are replaced; the callbacks, the drives and the temporary folder stay the
        // caller's, so standard error still lands in the fixture's list.
        UnattendedEnvironment onThisMachine = environment;
        onThisMachine.System = system.Facts();
        // RunUnattended takes the display before the boxes, while this Run takes the boxes first.
        // Both may be null, so mind the order when adding a call.
        return RunUnattended(ParseCommandLine(wide), onThisMachine, system, display, boxes);
    }

    // Declared before system because system is built from both calls and a folder under dir, and
    // members are initialized in this order whatever the constructor's list says.
    TempDir dir;
    zelvona::test::Log calls;
    FakeSystem system;
};

// Builds a real package from kProductBytes once per test, ships it to a fake machine and describes
// that machine in environment. Tests change sys or environment first, then call Run and look at
// the exit code, the fake machine and Events(). A second run on the same machine would find the
// first one's folders and ask about them, so tests with several runs use a ShippedMachine for
// each.
class UnattendedRun : public ::testing::Test {
protected:
    UnattendedRun() : sys(calls, tmp / "machine") {
        const fs::path source = tmp / "build";
        for (const auto& [name, bytes] : kProductBytes)
            WriteBytes(source / PathFromStoredName(name), bytes);
        // EXPECT and not ASSERT: the fatal macros return from the enclosing function in a way a
        // constructor does not allow.
        TXArchive archive;
        EXPECT_TRUE(BuildProductPackage(archive, source));
        package = ReadBytes(source / "Zelvona.daz");
        // The bytes stay in package as well, so a test can damage a copy of them or ship them to
        // another machine.
        WriteBytes(Native("C:\\Setup\\Zelvona.daz"), package);
        WriteBytes(Native(kFirebird), "MZ stand-in");
        // The folder has to exist for a bare /LOG, whose file goes there: the log does not create
        // the folder it is put in.
        fs::create_directories(tmp / "temp");

        environment.WindowsLabel = "Windows 10";
        // The facts are taken here, at construction. ShippedMachine::Run replaces them with its
        // own machine's.
        environment.System = sys.Facts();
        environment.TempFolder = tmp / "temp";
        // Knows capital letters only. /DRIVE=d: therefore has to arrive here as 'D'; a small
        // letter would fall to the default, count as a drive that does not exist and end the run
        // with code 1, as /DRIVE=Q: does.
        environment.DriveKindOf = [](char letter) {
            switch (letter) {
            case 'C':
            case 'D':
                return DriveKind::Fixed;
            case 'N':
                return DriveKind::Network;
            case 'E':
                return DriveKind::Other; // a CD drive
            default:
                return DriveKind::Missing;
            }
        };
        // Each text said on standard error becomes one element. The list is not emptied between
        // runs, so tests that loop over cases clear it themselves.
        environment.StandardError = [this](const std::string& text) {
            standardError.push_back(text);
        };
    }

    fs::path Native(const std::string& path) { return sys.NativePath(path); }

    // Runs with the given switches; the log goes to logFile unless /LOG is given.
    int Run(std::vector<std::string> arguments, InstallUi* display = nullptr,
            MessageBoxes* boxes = nullptr) {
        // Takes its arguments by value because the log switch may be added to them. Both the
        // parsed switches and the command line text are made from the completed list, so the log's
        // two lines about them agree.
        std::vector<std::u16string> wide;
        bool hasLog = false;
        // The prefix also matches a bare "/LOG", which asks for the default file, so that request
        // is not overridden below. Such a run does not write to logFile, and Events() says nothing
        // about it.
        for (const std::string& a : arguments)
            hasLog |= a.rfind("/LOG", 0) == 0;
        if (!hasLog)
            arguments.push_back("/LOG=" + PathToUtf8(logFile));
        for (const std::string& a : arguments)
            wide.push_back(Utf8ToUtf16(a));
        const CommandLine commandLine = ParseCommandLine(wide);
        // Built anew for each run, with a space only between arguments: "" becomes "/A", then "/A
        // /B". Nothing is quoted here, which is why the logged Parancssor line shows the path bare
        // while the Kapcsolók line has it in quotes.
        environment.CommandLineText.clear();
        for (const std::string& a : arguments)
            environment.CommandLineText += (environment.CommandLineText.empty() ? "" : " ") + a;
        return RunUnattended(commandLine, environment, sys, display, boxes);
    }

    // Reads and checks the whole file at each call. A run begins its log afresh, so only the
    // latest run to logFile is seen; save the result before running again.
    std::vector<std::string> Events() { return LogEvents(logFile); }

    // The order of these members matters: logFile and sys are made from tmp, and sys also from
    // calls, so those two have to come first.
    TempDir tmp;
    // Both names hold letters outside ASCII, so a run that logs here has to carry them from UTF-8
    // to UTF-16 and back without loss.
    fs::path logFile = tmp / "napló" / "telepítés.log";
    zelvona::test::Log calls;
    FakeSystem sys;
    Bytes package;
    UnattendedEnvironment environment;
    std::vector<std::string> standardError;

private:
    // The value is not used; the initializer is there for what it does. It makes the folder of
    // logFile while the members are set up, after tmp and before the constructor's body. Without
    // the folder the log could not be created.
    bool logFolder_ = fs::create_directories(tmp / "napló");
};

// The reference run: both components on a clean machine with nobody watching. It pins down the
// results on the machine first, then the log's order, then the progress bar.
TEST_F(UnattendedRun, VerySilentFullInstallLogsEveryEventInOrder) {
    const int code = Run({"/VERYSILENT", "/SUPPRESSMSGBOXES"});
    EXPECT_EQ(code, 0);

    // The machine holds the whole install, and the program was started.
    for (const auto& file : kInstalledFiles) {
        // Each file in the table carries its own target, program or data folder; its content is
        // compared with the bytes the package was built from.
        const std::string folder = file.Target == TargetFolder::Program ? kProgramDir : kDataDir;
        EXPECT_EQ(ReadBytes(Native(JoinPath(folder, file.Name))),
                  kProductBytes.at(std::string(file.Name)));
    }
    EXPECT_EQ(sys.settings.at("InstallPath"), kProgramDir);
    // Compares the whole set of uninstall values, so one too many fails just as one too few does.
    EXPECT_EQ(sys.uninstall, UninstallEntryValues(kProgramDir));
    EXPECT_EQ(sys.started, std::vector<std::string>{"\"" + kProgramDir + "\\Zelvona.exe\""});
    EXPECT_TRUE(standardError.empty());

    const std::vector<std::string> events = Events();
    // Nothing is started for the grants: no access tool, no command processor.
    EXPECT_EQ(CountContaining(events, "cacls"), 0u);
    // The text may stand anywhere in an event, so the count for "cacls" above covers icacls too.
    EXPECT_EQ(CountContaining(events, "cmd.exe"), 0u);
    // Several texts here are the beginning of later ones, as kDataDir is of kDataDir\data. That
    // still proves an event for each: were the grant on kDataDir not logged, its text would match
    // the event of \data, and the entry for \data would then find none left. Keep the entries in
    // the order the run logs them.
    ExpectInOrder(
        events,
        {"Zelvona telepítő – telepítés varázsló nélkül",
         "Parancssor: /VERYSILENT /SUPPRESSMSGBOXES /LOG=" + PathToUtf8(logFile),
         "Kapcsolók: /VERYSILENT /SUPPRESSMSGBOXES /LOG=\"" + PathToUtf8(logFile) + "\"",
         "Windows: Windows 10 (fő verziószám 10)",
         "Célmeghajtó: C:", "Összetevők: program, dbserver (a varázsló első oldala szerint)",
         "Mappaelrendezés: a – Program Files és a közös alkalmazásadat-mappa",
         // The plan, stated before anything is applied.
         "Terv: adatbáziskezelő: " + kFirebird + " /SP- /VERYSILENT",
         "Terv: programmappa: " + kProgramDir, "Terv: adatmappa: " + kDataDir,
         "Terv: mappa: " + kDataDir + "\\mentes",
         "Terv: hozzáférés mindenkinek: " + kDataDir + "\\mentes",
         "Terv: fájl: " + kDataDir + "\\data\\Zelvona.fdb (a meglévő megmarad)",
         "Terv: parancsikon: Zelvona (asztalon is) -> " + kProgramDir + "\\Zelvona.exe",
         "Terv: beállítás: DataPath = " + kDataDir, "Folyamatjelző beállítva: 0",
         "Folyamatjelző tartománya: 0..20",
         // The whole package is checked before anything changes.
         "A telepítő csomag ép",
         "Registry kulcs létrehozva: HKLM (32 bites nézet)\\SOFTWARE\\Zelvona",
         "Lépés kezdete: adatbáziskezelő telepítése",
         "Állapotsor: Adatbáziskezelő telepítése folyamatban.",
         // Its copy runs, in a folder only administrators can change.
         "Program átmásolva egy csak a rendszergazdák által módosítható mappába: " + kFirebird +
             " -> " + kCopyFolder + "\\Firebird.exe",
         // Nothing of the server's installer may wait for a person either.
         "Program indítása (látható, megvárva): " + kCopyFolder +
             "\\Firebird.exe /SP- /VERYSILENT /SUPPRESSMSGBOXES /NORESTART "
             "/COMPONENTS=\"ServerComponent\\SuperServerComponent,ServerComponent,"
             "ClientComponent\" /RESTARTEXITCODE=8 /NOCPL (munkamappa: " +
             kCopyFolder + ")",
         "A program véget ért, kilépési kódja: 0 (" + kCopyFolder + "\\Firebird.exe",
         "Ideiglenes mappa törölve: " + kCopyFolder,
         "Registry érték írva: HKLM (32 bites nézet)\\SOFTWARE\\Zelvona\\FirebirdInstalled "
         "(REG_SZ) = 1",
         "Lépés vége: adatbáziskezelő telepítése – sikerült",
         "Lépés kezdete: program mappák és fájlok", "Állapotsor: Mappák létrehozása folyamatban",
         "Mappa létrehozva: " + kProgramDir, "Mappa létrehozva: " + kDataDir,
         "Mappa létrehozva: " + kDataDir + "\\data", "Mappa létrehozva: " + kDataDir + "\\docs",
         "Mappa létrehozva: " + kDataDir + "\\mentes",
         // Each held folder on its own, through its handle, the group by its SID.
         "Hozzáférés megadva a tartott mappán keresztül: Mindenki (S-1-1-0), teljes hozzáférés, "
         "a benne később létrehozottak is öröklik: " +
             kDataDir,
         "Hozzáférés megadva a tartott mappán keresztül: Mindenki (S-1-1-0), teljes hozzáférés, "
         "a benne később létrehozottak is öröklik: " +
             kDataDir + "\\data",
         "Hozzáférés megadva a tartott mappán keresztül: Mindenki (S-1-1-0), teljes hozzáférés, "
         "a benne később létrehozottak is öröklik: " +
             kDataDir + "\\docs",
         "Hozzáférés megadva a tartott mappán keresztül: Mindenki (S-1-1-0), teljes hozzáférés, "
         "a benne később létrehozottak is öröklik: " +
             kDataDir + "\\mentes",
         "Állapotsor: Fájlok másolása folyamatban",
         "Fájl kibontva: " + kProgramDir + "\\Zelvona.exe (2000 bájt)",
         "Fájl kibontva: " + kProgramDir + "\\ZelvonaEltavolito.exe (4000 bájt)",
         "Fájl kibontva: " + kProgramDir + "\\libeay32.dll (5000 bájt)",
         "Fájl kibontva: " + kProgramDir + "\\ssleay32.dll (6000 bájt)",
         "Fájl kibontva: " + kDataDir + "\\data\\Zelvona.fdb (700000 bájt)",
         "Fájl kibontva: " + kDataDir + "\\Zelvona.ini (3000 bájt)",
         "Lépés vége: program mappák és fájlok – sikerült",
         "Lépés kezdete: parancsikonok és eltávolítási bejegyzés",
         "Uninstall\\Zelvona\\DisplayName (REG_SZ) = Zelvona",
         "Uninstall\\Zelvona\\NoModify (REG_DWORD) = 1",
         "Állapotsor: Parancsikon létrehozása folyamatban",
         "Parancsikon: Start menü\\Zelvona\\Zelvona.lnk -> " + kProgramDir + "\\Zelvona.exe",
         "Parancsikon: Asztal\\Zelvona.lnk -> " + kProgramDir + "\\Zelvona.exe",
         "Parancsikon: Start menü\\Zelvona\\Zelvona eltávolítása.lnk -> " + kProgramDir +
             "\\ZelvonaEltavolito.exe",
         "Lépés vége: parancsikonok és eltávolítási bejegyzés – sikerült",
         "SOFTWARE\\Zelvona\\InstallPath (REG_SZ) = " + kProgramDir,
         "SOFTWARE\\Zelvona\\DataPath (REG_SZ) = " + kDataDir, "Címsor: A telepítés elkészült.",
         "Állapotsor törölve", "Folyamatjelző beállítva: 20",
         "Üzenet (Információ, üzenetablak nélkül): A telepítés sikeresen befejeződött.",
         "Program indítása (nem várja meg): \"" + kProgramDir +
             "\\Zelvona.exe\" (munkamappa: " + kProgramDir + ")",
         "A program elindult (", "Eredmény: kilépési kód 0 – a telepítés elkészült"});

    // The bar as the wizard's would stand.
    const auto zero = std::find(events.begin(), events.end(), "Folyamatjelző beállítva: 0");
    // Has to be fatal: the count below starts at zero, and from the end it would report a wrong
    // number of steps instead of the real reason.
    ASSERT_NE(zero, events.end());
    // Only steps after the bar was set to 0 are counted, the same span FakeUi keeps in
    // stepsSinceZero. The two tests share kFullRunSteps, so the log and the window are held to the
    // same number.
    EXPECT_EQ(
        std::count_if(zero, events.end(),
                      [](const std::string& e) { return e.rfind("Folyamatjelző lép:", 0) == 0; }),
        kFullRunSteps);
    // Compared in full and as the last element, unlike the partial match above, so nothing may
    // follow the result or be added to it.
    EXPECT_EQ(events.back(), "Eredmény: kilépési kód 0 – a telepítés elkészült");
}

// The same install with a window and boxes. What the window receives is compared with what the log
// says, so a status text sent to one and not the other fails here.
TEST_F(UnattendedRun, SilentShowsTheSameSequenceOnTheWindowAndBoxesForAPerson) {
    // A record apart from the machine's calls, so the status texts can be picked out without the
    // file and registry work between them.
    zelvona::test::Log windowCalls;
    FakeUi window(windowCalls);
    FakeBoxes boxes;
    EXPECT_EQ(Run({"/SILENT"}, &window, &boxes), 0);
    // A person watches: the server's installer shows its progress as designed.
    ASSERT_FALSE(sys.processes.empty());
    // With /SILENT the server's installer gets /SILENT and no /SUPPRESSMSGBOXES; the very silent
    // run above gives it /VERYSILENT and /SUPPRESSMSGBOXES. The trailing space in the text makes
    // sure the whole switch is matched.
    EXPECT_EQ(sys.processes[0].parameters.rfind("/SP- /SILENT /NORESTART ", 0), 0u)
        << sys.processes[0].parameters;

    // The progress display saw the run as the wizard's page would...
    EXPECT_EQ(window.position, 20);
    EXPECT_EQ(window.stepsSinceZero, kFullRunSteps);
    EXPECT_EQ(window.started, 1);
    EXPECT_EQ(window.completed, true);
    EXPECT_EQ(window.ended, 1);
    // ...but the boxes are the front end's, not the window's.
    EXPECT_TRUE(window.boxes.empty());
    EXPECT_EQ(boxes.shown,
              std::vector<std::string>{"Információ: A telepítés sikeresen befejeződött."});

    // Status texts reach the window and the log in the same order.
    std::vector<std::string> windowStatus, logStatus;
    // "status:" is 7 characters, so a longer entry carries a text, and an entry of exactly 7 is
    // the clearing of the line. The log words that as "Állapotsor törölve", which the filter below
    // does not take either, so both lists hold real texts only.
    for (const std::string& c : windowCalls)
        if (c.rfind("status:", 0) == 0 && c.size() > 7)
            windowStatus.push_back(c.substr(7));
    for (const std::string& e : Events())
        if (e.rfind("Állapotsor: ", 0) == 0)
            logStatus.push_back(e.substr(std::string("Állapotsor: ").size()));
    EXPECT_EQ(windowStatus, logStatus);
    // One text each for the server, the folders, the files and the shortcuts.
    EXPECT_EQ(windowStatus.size(), 4u);
    ExpectInOrder(Events(), {"Üzenetablak (Információ): A telepítés sikeresen befejeződött.",
                             "Válasz: OK", "Eredmény: kilépési kód 0"});
}

// The package check and each extraction run as the front end keeps its
// windows answering: the window's own way with /SILENT, the entry's (the
// hidden application window's) with /VERYSILENT.
TEST_F(UnattendedRun, LongWorkRunsAsTheFrontEndKeepsItsWindowsAnswering) {
    // One call for the check of the whole package and one for each file extracted.
    const int checkAndExtractions = 1 + static_cast<int>(kInstalledFiles.size());
    int handedOver = 0;
    // It has to call work itself: the package check and the extractions happen inside it, so a
    // callback that only counted would leave them undone.
    environment.KeepResponsive = [&](const std::function<void()>& work) {
        ++handedOver;
        work();
    };
    zelvona::test::Log windowCalls;
    FakeUi window(windowCalls);
    FakeBoxes boxes;
    EXPECT_EQ(Run({"/SILENT"}, &window, &boxes), 0);
    EXPECT_EQ(window.responsiveRuns, checkAndExtractions);
    // Checked before the second run, so the count found after that run is the very silent one's
    // alone.
    EXPECT_EQ(handedOver, 0) << "the window keeps itself answering";

    // A machine of its own, because the fixture's now holds an install: a second run there, with
    // boxes suppressed and no /EXISTING, would stop with code 4. The KeepResponsive set above goes
    // along, as it is part of environment.
    ShippedMachine quiet(package);
    EXPECT_EQ(quiet.Run({"/VERYSILENT", "/SUPPRESSMSGBOXES"}, environment, nullptr), 0);
    EXPECT_EQ(handedOver, checkAndExtractions);
    EXPECT_EQ(quiet.system.started.size(), 1u);
}

// Who answers the question about existing folders: /EXISTING first, then /SUPPRESSMSGBOXES with
// No, else the person in a box. Each case is checked by the answer's log line as well as by what
// became of the old files.
TEST_F(UnattendedRun, ExistingFoldersFollowTheAnswerGiven) {
    struct Case {
        std::vector<std::string> switches;
        std::deque<bool> boxAnswers; // when a person is asked
        int code;
        // True when the run went on over the old install. It decides both the expected program
        // file and which half of the checks below applies.
        bool replaced;
        std::string answerLine;
    };
    const Case cases[] = {
        {{"/VERYSILENT", "/SUPPRESSMSGBOXES", "/EXISTING=keep"},
         {},
         0,
         true,
         "Válasz: Igen (/EXISTING=keep)"},
        {{"/VERYSILENT", "/SUPPRESSMSGBOXES", "/EXISTING=abort"},
         {},
         4,
         false,
         "Válasz: Nem (/EXISTING=abort)"},
        // An unattended run never replaces files it was not told to.
        {{"/VERYSILENT", "/SUPPRESSMSGBOXES"}, {}, 4, false, "Válasz: Nem (/SUPPRESSMSGBOXES)"},
        // The switch answers even when boxes are shown.
        {{"/SILENT", "/EXISTING=keep"}, {}, 0, true, "Válasz: Igen (/EXISTING=keep)"},
        {{"/SILENT"}, {false}, 4, false, "Válasz: Nem (üzenetablakban)"},
        {{"/SILENT"}, {true}, 0, true, "Válasz: Igen (üzenetablakban)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answerLine);
        ShippedMachine shipped(package);
        FakeSystem& machine = shipped.system;
        // An earlier install: its program and its database.
        const std::string oldExe = kProgramDir + "\\Zelvona.exe";
        const std::string database = kDataDir + "\\data\\Zelvona.fdb";
        // Writing these two files is what makes the target folders exist, and so brings up the
        // question.
        WriteBytes(machine.NativePath(oldExe), "old program");
        WriteBytes(machine.NativePath(database), "the broker's records");

        FakeBoxes boxes;
        boxes.answers = c.boxAnswers;
        const fs::path log = shipped.LogFile();
        // Both components: a stop must come before the server is installed.
        std::vector<std::string> switches = {"/COMPONENTS=program,dbserver"};
        switches.insert(switches.end(), c.switches.begin(), c.switches.end());
        EXPECT_EQ(shipped.Run(switches, environment, &boxes), c.code);

        // Holds in both outcomes: a run that replaces the program still leaves the broker's
        // database alone, though the package has one of its own.
        EXPECT_EQ(ReadBytes(machine.NativePath(database)), "the broker's records");
        EXPECT_EQ(ReadBytes(machine.NativePath(oldExe)),
                  c.replaced ? kProductBytes.at("Zelvona.exe") : "old program");
        // Asked once, before any step; the files step takes that answer.
        EXPECT_EQ(std::count_if(boxes.shown.begin(), boxes.shown.end(),
                                [](const std::string& box) {
                                    // Picks out this one question by the start of its text, as
                                    // shown may also hold the closing message. The expected count
                                    // is the number of answers supplied: 1 where a person is
                                    // asked, 0 where a switch answers.
                                    return box.rfind("Megerősítés: Figyelem", 0) == 0;
                                }),
                  static_cast<long>(c.boxAnswers.size()));
        const auto events = LogEvents(log);
        ExpectInOrder(
            events,
            {"Kérdés (Megerősítés): Figyelem, a telepítés célmappája már létezik!", c.answerLine});
        if (c.replaced) {
            EXPECT_EQ(machine.processes.size(), 1u) << "the server installer";
            // The data folder and its data, docs and mentes subfolders.
            EXPECT_EQ(machine.grants.size(), 4u);
            // The question comes up again in the files step and is logged there with the answer
            // given before the install, which is how the log shows that nobody was asked twice.
            ExpectInOrder(events,
                          {c.answerLine, "Lépés kezdete: adatbáziskezelő telepítése",
                           "Lépés kezdete: program mappák és fájlok",
                           "Válasz: Igen (a telepítés előtt megválaszolva)",
                           "Meglévő adatbázis megtartva: " + database, "Eredmény: kilépési kód 0"});
        } else {
            // Exit code 4 means the machine is as it was: not even the server ran.
            EXPECT_TRUE(machine.processes.empty());
            EXPECT_TRUE(machine.uninstall.empty());
            EXPECT_TRUE(machine.started.empty());
            EXPECT_EQ(CountContaining(events, "Lépés kezdete"), 0u);
            ExpectInOrder(events,
                          {c.answerLine, "Eredmény: kilépési kód 4 – a célmappák már léteznek"});
        }
    }
}

// Deployment tools read 3010 as "installed, restart needed": /RESTARTEXITCODE
// gives that code in place of 8, and only when the restart was not done.
TEST_F(UnattendedRun, ServerInstallerAskingForARestartGivesEightOrTheCodeGiven) {
    // One row for each way the restart question can end. code and restartPending are separate
    // because they can disagree: /RESTARTEXITCODE=0 ends with 0 while the closing line still says
    // that a restart is needed.
    struct Case {
        const char* name;
        std::vector<std::string> switches;
        std::deque<bool> boxAnswers;
        // What the fake machine gives back when asked to restart. Rows with requests at 0 do not
        // get that far, whatever stands here.
        InstallSystem::RestartResult restart;
        int code;
        bool restartPending; // the closing line's meaning
        // How many times the machine was asked to restart: 1 only where a person said Yes, even if
        // the system then refused.
        int requests;
        std::string answerLine;
    };
    InstallSystem::RestartResult accepted;
    accepted.Succeeded = true;
    InstallSystem::RestartResult refused;
    refused.Error = "A hozzáférés megtagadva.";
    // Two rows show the rule best. A Yes with an accepted restart gives 0, even beside
    // /RESTARTEXITCODE=3010. A Yes that the system refuses gives 8, or 3010 when that code was
    // given. The value 2147483647 is the largest a signed 32-bit exit code can hold.
    const Case cases[] = {
        {"NoRestart",
         {"/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART"},
         {},
         accepted,
         8,
         true,
         0,
         "Válasz: Nem (/NORESTART)"},
        {"Suppressed",
         {"/VERYSILENT", "/SUPPRESSMSGBOXES"},
         {},
         accepted,
         8,
         true,
         0,
         "Válasz: Nem (/SUPPRESSMSGBOXES)"},
        {"NoRestartWithBoxes",
         {"/SILENT", "/NORESTART"},
         {},
         accepted,
         8,
         true,
         0,
         "Válasz: Nem (/NORESTART)"},
        {"PersonSaysNo",
         {"/SILENT"},
         {false},
         accepted,
         8,
         true,
         0,
         "Válasz: Nem (üzenetablakban)"},
        {"PersonSaysYes",
         {"/SILENT"},
         {true},
         accepted,
         0,
         false,
         1,
         "Válasz: Igen (üzenetablakban)"},
        {"RestartRefused",
         {"/SILENT"},
         {true},
         refused,
         8,
         true,
         1,
         "Válasz: Igen (üzenetablakban)"},
        {"CodeGiven",
         {"/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART", "/RESTARTEXITCODE=3010"},
         {},
         accepted,
         3010,
         true,
         0,
         "Válasz: Nem (/NORESTART)"},
        {"CodeGivenLargest",
         {"/VERYSILENT", "/SUPPRESSMSGBOXES", "/RESTARTEXITCODE=2147483647"},
         {},
         accepted,
         2147483647,
         true,
         0,
         "Válasz: Nem (/SUPPRESSMSGBOXES)"},
        // Installed is all the tool is to hear; the log still says why.
        {"CodeGivenZero",
         {"/VERYSILENT", "/SUPPRESSMSGBOXES", "/RESTARTEXITCODE=0"},
         {},
         accepted,
         0,
         true,
         0,
         "Válasz: Nem (/SUPPRESSMSGBOXES)"},
        {"CodeGivenRestartDone",
         {"/SILENT", "/RESTARTEXITCODE=3010"},
         {true},
         accepted,
         0,
         false,
         1,
         "Válasz: Igen (üzenetablakban)"},
        {"CodeGivenRestartRefused",
         {"/SILENT", "/RESTARTEXITCODE=3010"},
         {true},
         refused,
         3010,
         true,
         1,
         "Válasz: Igen (üzenetablakban)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShippedMachine shipped(package);
        FakeSystem& machine = shipped.system;
        // Succeeded only says that the installer could be run; the exit code tells how it ended.
        // With 8, the code it was told to use for a restart, the step counts as done, which is why
        // FirebirdInstalled is checked below.
        machine.processResults[kFirebird].Succeeded = true;
        machine.processResults[kFirebird].ExitCode = 8;
        machine.restartResult = c.restart;
        FakeBoxes boxes;
        boxes.answers = c.boxAnswers;
        EXPECT_EQ(shipped.Run(c.switches, environment, &boxes), c.code);
        EXPECT_EQ(machine.restartRequests, c.requests);
        // The program needs its server, which works only after the restart.
        EXPECT_TRUE(machine.started.empty());
        EXPECT_EQ(machine.settings.at("FirebirdInstalled"), "1");
        const std::vector<std::string> events = LogEvents(shipped.LogFile());
        // The question's line breaks appear as " | ", since the log writes each event on one line.
        ExpectInOrder(events,
                      {"A program véget ért, kilépési kódja: 8",
                       "Kérdés (Megerősítés): A telepítés sikeresen befejeződött. | A program "
                       "helyes működéséhez újra kell indítani a számítógépet. | Újraindítja most a "
                       "számítógépet?",
                       c.answerLine});
        // Fatal, because back() on an empty list is undefined.
        ASSERT_FALSE(events.empty());
        // Compared in full. For the CodeGiven row it reads "Eredmény: kilépési kód 3010 – a
        // telepítés elkészült, a számítógépet újra kell indítani"; where the restart was done, the
        // part after the comma is absent.
        EXPECT_EQ(events.back(),
                  "Eredmény: kilépési kód " + std::to_string(c.code) + " – a telepítés elkészült" +
                      (c.restartPending ? ", a számítógépet újra kell indítani" : ""));
    }
}

// The code is the run's own: the server's installer is still told to end
// with 8, and a run that needs no restart, or fails, ends as it always did.
TEST_F(UnattendedRun, RestartExitCodeChangesOnlyARunThatNeedsARestart) {
    // Shared by both runs below: neither a successful nor a failing one may pass the 3010 on to
    // the server's installer. The text stops before the working folder, which ExpectInOrder
    // allows.
    const std::string serverCommand =
        "Program indítása (látható, megvárva): " + kCopyFolder +
        "\\Firebird.exe /SP- /VERYSILENT /SUPPRESSMSGBOXES /NORESTART "
        "/COMPONENTS=\"ServerComponent\\SuperServerComponent,ServerComponent,ClientComponent\" "
        "/RESTARTEXITCODE=8 /NOCPL";
    EXPECT_EQ(Run({"/VERYSILENT", "/SUPPRESSMSGBOXES", "/RESTARTEXITCODE=3010"}), 0);
    EXPECT_EQ(sys.started, std::vector<std::string>{"\"" + kProgramDir + "\\Zelvona.exe\""});
    ExpectInOrder(Events(), {"Kapcsolók: /VERYSILENT /SUPPRESSMSGBOXES /RESTARTEXITCODE=3010 /LOG=",
                             serverCommand, "Eredmény: kilépési kód 0 – a telepítés elkészült"});

    ShippedMachine failing(package);
    failing.system.processResults[kFirebird].Succeeded = true;
    // The installer was told to report a restart with 8, so a 3010 from it is like any other
    // unexpected code: the run fails with 3, although the same number was given as the run's own
    // restart code.
    failing.system.processResults[kFirebird].ExitCode = 3010;
    EXPECT_EQ(failing.Run({"/VERYSILENT", "/SUPPRESSMSGBOXES", "/RESTARTEXITCODE=3010"},
                          environment, nullptr),
              3);
    ExpectInOrder(LogEvents(failing.LogFile()),
                  {serverCommand, "A telepítő kilépési kódja: 3010.",
                   "Eredmény: kilépési kód 3 – a telepítés nem sikerült"});
}

TEST_F(UnattendedRun, DamagedPackageGivesThreeWithTheReasonAndChangesNothing) {
    // A copy, so package stays whole for whatever else uses it.
    Bytes broken = package;
    // XOR with a value other than zero is sure to change the byte, whatever it was, and the file
    // keeps its size. So the fault has to be found from the content, not from the length.
    broken[broken.size() - 10] ^= 0x55;
    WriteBytes(Native("C:\\Setup\\Zelvona.daz"), broken);
    // Both components: not even the database server is installed.
    EXPECT_EQ(Run({"/VERYSILENT", "/SUPPRESSMSGBOXES"}), 3);

    // The parent folders are looked at, not only Zelvona's own, so even an empty folder left
    // behind would show.
    EXPECT_FALSE(fs::exists(Native("C:\\Program Files")));
    EXPECT_FALSE(fs::exists(Native("C:\\ProgramData")));
    EXPECT_TRUE(sys.processes.empty());
    EXPECT_FALSE(sys.productKeyCreated);
    EXPECT_TRUE(sys.settings.empty());
    // The reason is taken from a scan of the same file, so the test holds the log to ScanPackage's
    // wording without repeating it here.
    const std::string problem = ScanPackage(Native("C:\\Setup\\Zelvona.daz"), true).Problem;
    // Fatal, because an empty problem would make the expected text below match a line that gives
    // no reason.
    ASSERT_FALSE(problem.empty());
    const std::vector<std::string> events = Events();
    ExpectInOrder(events,
                  {"A telepítő csomag hibás: " + problem,
                   "Üzenet (Hiba, üzenetablak nélkül): A program fájlok másolása nem sikerült.",
                   "Üzenet (Hiba, üzenetablak nélkül): A telepítés nem sikerült.",
                   "Eredmény: kilépési kód 3 – a telepítés nem sikerült"});
    EXPECT_EQ(CountContaining(events, "Lépés kezdete"), 0u);
}

// Here the package is put together file by file: a build with a product file absent fails, as the
// build test at the end shows, and would give no package to try. Its contents are intact, so the
// refusal comes from the list of product files.
TEST_F(UnattendedRun, PackageLackingAProductFileGivesThreeAndTheLogNamesIt) {
    const fs::path source = tmp / "without the ini";
    TXArchive archive;
    for (const auto& [name, bytes] : kProductBytes) {
        if (name == "Zelvona.ini")
            continue;
        // The same relative path places the file under source and names it in the archive, so
        // apart from the one left out the package has the usual names.
        const fs::path relative = PathFromStoredName(name);
        WriteBytes(source / relative, bytes);
        // Fatal: if a file could not be added, more than Zelvona.ini would be absent and the
        // reason checked below would not be the one under test.
        ASSERT_TRUE(
            archive.AddFile(source / relative, source / "Zelvona.daz", false, nullptr, relative));
    }
    WriteBytes(Native("C:\\Setup\\Zelvona.daz"), ReadBytes(source / "Zelvona.daz"));
    EXPECT_EQ(Run({"/VERYSILENT", "/SUPPRESSMSGBOXES"}), 3);

    EXPECT_FALSE(fs::exists(Native("C:\\Program Files")));
    EXPECT_TRUE(sys.processes.empty());
    EXPECT_FALSE(sys.productKeyCreated);
    ExpectInOrder(Events(),
                  {"A telepítő csomag hibás: a termék fájljai közül hiányzik: Zelvona.ini",
                   "Üzenet (Hiba, üzenetablak nélkül): A program fájlok másolása nem sikerült.",
                   "Eredmény: kilépési kód 3 – a telepítés nem sikerült"});
}

// Refuses the desktop shortcut and all registry writes at once. Exit code 0 is right here, and the
// log is then the only place that tells what was not done.
TEST_F(UnattendedRun, WhatFailedIsLoggedWithItsReasonAndNeverAsDone) {
    sys.desktopRefusal = "Hozzáférés megtagadva";
    sys.registryRefusal = "A beállításjegyzék nem írható";
    // Registry values and shortcuts do not decide the outcome.
    EXPECT_EQ(Run({"/VERYSILENT", "/SUPPRESSMSGBOXES"}), 0);
    const std::vector<std::string> events = Events();
    // "Parancsikon: " opens the line of a shortcut that was made; a refused one begins
    // "Parancsikon nem menthető". The start menu's shortcut below shows that one refusal does not
    // stop the others.
    EXPECT_EQ(CountContaining(events, "Parancsikon: Asztal\\"), 0u);
    // Each line is expected exactly once: a failure may be neither passed over nor repeated.
    for (const std::string& line : std::vector<std::string>{
             "Parancsikon nem menthető: Asztal\\Zelvona.lnk (C:\\Users\\Public\\Desktop\\"
             "Zelvona.lnk): Hozzáférés megtagadva",
             "Parancsikon: Start menü\\Zelvona\\Zelvona.lnk -> " + kProgramDir + "\\Zelvona.exe",
             "Registry kulcs nem hozható létre: HKLM (32 bites nézet)\\SOFTWARE\\Zelvona: A "
             "beállításjegyzék nem írható",
             "Registry érték nem írható: HKLM (32 bites nézet)\\SOFTWARE\\Zelvona\\InstallPath "
             "(REG_SZ) = " +
                 kProgramDir + ": A beállításjegyzék nem írható",
             "Eltávolítási bejegyzés kulcsa nem nyitható meg és nem hozható létre: HKLM (32 bites "
             "nézet)\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zelvona: A "
             "beállításjegyzék nem írható"})
        EXPECT_EQ(CountContaining(events, line), 1u) << line;
    EXPECT_EQ(CountContaining(events, "Registry érték írva"), 0u);
}

TEST_F(UnattendedRun, FolderThatCannotBeMadeIsLoggedWithTheSystemsReason) {
    // Unlike a shortcut or a registry value, a folder that cannot be made ends the run with 3.
    // Only the program component is chosen, so the server plays no part in it.
    sys.failingFolders = {kDataDir + "\\docs"};
    EXPECT_EQ(Run({"/VERYSILENT", "/SUPPRESSMSGBOXES", "/COMPONENTS=program"}), 3);
    EXPECT_EQ(CountContaining(Events(), "Mappa létrehozása nem sikerült: " + kDataDir +
                                            "\\docs: Hozzáférés megtagadva"),
              1u);
}

// Different causes, one outcome: code 3, a window that closes, no boxes, nothing started, and the
// cause in the log ahead of the result.
TEST_F(UnattendedRun, FailuresEndWithThree) {
    // Package missing, server installer failing, a raised error in a step.
    struct Case {
        const char* name;
        // Spoils the machine after the package has been shipped to it, so a case can remove or
        // refuse what is already there.
        std::function<void(FakeSystem&)> arrange;
        std::string logLine;
        // Left out by the rows that stop before the access rights are given. The raised error
        // comes later, when the uninstall entry is written, so by then the grants have been made.
        bool granted = false; // the access step ran
    };
    const Case cases[] = {
        {"PackageMissing",
         [](FakeSystem& m) { fs::remove(m.NativePath("C:\\Setup\\Zelvona.daz")); },
         "Üzenet (Hiba, üzenetablak nélkül): Nem található a telepítő csomag: "
         "C:\\Setup\\Zelvona.daz"},
        {"ServerInstallerFails",
         [](FakeSystem& m) {
             // Succeeded stays true: the installer ran and then reported a failure. The message
             // has to quote its code, 3 here, which is the server installer's number and only by
             // chance the same as the run's own.
             m.processResults[kFirebird].Succeeded = true;
             m.processResults[kFirebird].ExitCode = 3;
         },
         "A Firebird adatbáziskezelő telepítése nem sikerült (C:\\Setup\\Firebird.exe). A "
         "telepítő kilépési kódja: 3."},
        {"RaisedError", [](FakeSystem& m) { m.uninstallWriteThrows = true; },
         "Hiba: A(z) DisplayName érték nem írható", true},
        // Another program holds the data folder for deletion: nothing is granted.
        {"DataFolderHeldForDeletion",
         [](FakeSystem& m) {
             m.unholdableFolders[kDataDir] = "A folyamat nem fér hozzá a fájlhoz";
         },
         "Üzenet (Hiba, üzenetablak nélkül): " + kDataDir +
             " mappa nem használható: a telepítés végéig nem tartható nyitva: A folyamat nem fér "
             "hozzá a fájlhoz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShippedMachine shipped(package);
        FakeSystem& machine = shipped.system;
        c.arrange(machine);
        zelvona::test::Log windowCalls;
        FakeUi window(windowCalls);
        FakeBoxes boxes;
        // The boxes are passed in although they are suppressed, so that the empty list below
        // proves they were not used.
        EXPECT_EQ(shipped.Run({"/SILENT", "/SUPPRESSMSGBOXES"}, environment, &boxes, &window), 3);
        // Nobody watches: the window closes whatever happened, and no box waits.
        EXPECT_EQ(window.ended, 1);
        EXPECT_TRUE(boxes.shown.empty());
        EXPECT_TRUE(machine.started.empty());
        ExpectInOrder(LogEvents(shipped.LogFile()),
                      {c.logLine, "Eredmény: kilépési kód 3 – a telepítés nem sikerült"});
        // Looks for the wording of a grant that was made; comparing with granted checks both
        // directions, that it is there in the one case and absent in the others.
        EXPECT_EQ(CountContaining(LogEvents(shipped.LogFile()), "Hozzáférés megadva") > 0,
                  c.granted);
    }
}

// A failure after the files are in place: everything the run made goes
// again, and the log lists it; the server's own install and the grants stay.
TEST_F(UnattendedRun, AFailedRunPutsBackWhatItChangedAndTheLogSaysWhat) {
    // The uninstall entry is written after the folders, the files and the grants, so a failure
    // there leaves the most to take back.
    sys.uninstallWriteThrows = true;
    EXPECT_EQ(Run({"/VERYSILENT", "/SUPPRESSMSGBOXES"}), 3);
    for (const char* path : {"C:\\Program Files\\Zelvona", "C:\\ProgramData\\Zelvona"})
        EXPECT_FALSE(fs::exists(Native(path))) << path;
    // The whole map is compared, so any other value left under the product's key fails.
    // FirebirdInstalled stays because the server itself stays installed.
    EXPECT_EQ(sys.settings, (std::map<std::string, std::string>{{"FirebirdInstalled", "1"}}));
    EXPECT_FALSE(sys.uninstallKey);
    // The order is the reverse of the install. The ini was extracted after the program, so it goes
    // first; files go before the folders that held them; and mentes, made later, goes before the
    // program folder, which was made first. The error itself is logged only after all this.
    ExpectInOrder(Events(),
                  {"Visszaállítás: a sikertelen telepítés változásai visszavonva, fordított "
                   "sorrendben:",
                   "Nem vonódik vissza: az adatbázis-kiszolgáló telepítőjének munkája és az ezt "
                   "rögzítő FirebirdInstalled érték",
                   "Visszavonva: registry kulcs törölve: HKLM\\SOFTWARE\\Microsoft\\Windows\\"
                   "CurrentVersion\\Uninstall\\Zelvona",
                   "Visszavonva: fájl törölve: C:\\ProgramData\\Zelvona\\Zelvona.ini",
                   "Visszavonva: fájl törölve: C:\\Program Files\\Zelvona\\Zelvona.exe",
                   "Nem vonódik vissza: a hozzáférési jog megadása (a telepítés által "
                   "létrehozott mappa egészében törlődik): C:\\ProgramData\\Zelvona\\mentes",
                   "Visszavonva: mappa törölve: C:\\ProgramData\\Zelvona\\mentes",
                   "Visszavonva: mappa törölve: C:\\Program Files\\Zelvona",
                   "Hiba: A(z) DisplayName érték nem írható",
                   "Eredmény: kilépési kód 3 – a telepítés nem sikerült"});
}

// /VERYSILENT hides the window but not the boxes; only /SUPPRESSMSGBOXES does that. Comparing the
// whole list also shows that the raised error brings up one box, with no second one about the
// failed install.
TEST_F(UnattendedRun, RaisedErrorIsShownInTheStandardBoxUnlessSuppressed) {
    sys.uninstallWriteThrows = true;
    FakeBoxes boxes;
    EXPECT_EQ(Run({"/VERYSILENT"}, nullptr, &boxes), 3);
    EXPECT_EQ(boxes.shown, std::vector<std::string>{"Kivétel: A(z) DisplayName érték nem írható"});
    // The same reason is logged twice, first by the step that met it and then by the run that
    // ended because of it.
    ExpectInOrder(Events(),
                  {"Eltávolítási bejegyzés: HKLM (32 bites nézet)\\SOFTWARE\\Microsoft\\"
                   "Windows\\CurrentVersion\\Uninstall\\Zelvona – hiba: A(z) DisplayName "
                   "érték nem írható",
                   "Hiba: A(z) DisplayName érték nem írható", "Eredmény: kilépési kód 3"});
}

// A fault in the command line is said in one place: in a box if boxes are allowed, else in the
// log, and on standard error only when there is no log either. All cases end with 1 before the
// machine is touched.
TEST_F(UnattendedRun, CommandLineFaultsInstallNothingAndGiveOne) {
    struct Case {
        const char* name;
        std::vector<std::string> switches;
        bool withLog;
        std::string fault;  // in the message
        // "log" means neither of the other two: both comparisons below then expect false. The log
        // has to name the fault in the "box" cases too, whenever one was asked for.
        std::string goesTo; // "box", "log" or "stderr"
    };
    // Q: and E: reach the same message by different ways: DriveKindOf does not know the first and
    // calls the second a CD drive. /EXISTING=maybe comes without a silent switch, so it is the
    // wizard's command line that is faulty there.
    const Case cases[] = {
        {"DriveMissingSuppressed",
         {"/VERYSILENT", "/SUPPRESSMSGBOXES", "/DRIVE=Q:"},
         true,
         "A célmeghajtó nem létezik, vagy nem helyi lemez és nem hálózati meghajtó: /DRIVE=Q:",
         "log"},
        {"DriveCdWithBoxes",
         {"/SILENT", "/DRIVE=E:"},
         true,
         "A célmeghajtó nem létezik, vagy nem helyi lemez és nem hálózati meghajtó: /DRIVE=E:",
         "box"},
        {"UnknownSwitchSuppressedNoLog",
         {"/VERYSILENT", "/SUPPRESSMSGBOXES", "/QUIET"},
         false,
         "Ismeretlen kapcsoló: /QUIET",
         "stderr"},
        {"MalformedInTheWizard",
         {"/EXISTING=maybe"},
         true,
         "Hibás kapcsoló: /EXISTING=maybe",
         "box"},
        {"RestartExitCodeMalformedSuppressed",
         {"/VERYSILENT", "/SUPPRESSMSGBOXES", "/RESTARTEXITCODE=3010x"},
         true,
         "Hibás kapcsoló: /RESTARTEXITCODE=3010x",
         "log"},
        {"TwiceSuppressed",
         {"/VERYSILENT", "/SUPPRESSMSGBOXES", "/DRIVE=C:", "/DRIVE=D:"},
         true,
         "Eltérő értékkel kétszer megadott kapcsoló: /DRIVE=C:, /DRIVE=D:",
         "log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShippedMachine shipped(package);
        FakeSystem& machine = shipped.system;
        // The callback in environment adds to the fixture's list for each machine, so without this
        // a case would see the texts of those before it.
        standardError.clear();
        FakeBoxes boxes;
        EXPECT_EQ(shipped.Run(c.switches, environment, &boxes, nullptr, c.withLog), 1);

        EXPECT_FALSE(machine.productKeyCreated);
        EXPECT_TRUE(machine.processes.empty());
        EXPECT_FALSE(fs::exists(machine.NativePath("C:\\Program Files")));
        const auto contains = [&](const std::vector<std::string>& list) {
            // Exactly once: saying the fault twice in the same place is as wrong as not saying it.
            return CountContaining(list, c.fault) == 1;
        };
        EXPECT_EQ(contains(boxes.shown), c.goesTo == "box");
        EXPECT_EQ(contains(standardError), c.goesTo == "stderr");
        if (c.withLog)
            ExpectInOrder(LogEvents(shipped.LogFile()),
                          {c.fault, "Eredmény: kilépési kód 1 – hibás parancssor"});
    }
}

// Without /COMPONENTS the choice is the wizard's preset, which depends on whether the server is
// already there; with it the list alone decides. The last row shows this: the server is installed
// again although it is present.
TEST_F(UnattendedRun, ComponentsComeFromTheListOrTheFirstPagesPreset) {
    struct Case {
        std::vector<std::string> switches;
        bool firebirdPresent;
        bool serverRun;
        bool programInstalled;
    };
    const Case cases[] = {
        {{}, false, true, true},
        {{}, true, false, true}, // the server is there: the first page leaves it unticked
        {{"/COMPONENTS=dbserver"}, false, true, false},
        {{"/COMPONENTS=program"}, false, false, true},
        {{"/COMPONENTS=program,dbserver"}, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.firebirdPresent << " " << c.switches.size());
        ShippedMachine shipped(package);
        FakeSystem& machine = shipped.system;
        // Changes the fixture's environment itself, which works because each case sets it anew
        // before its run.
        environment.FirebirdPresent = c.firebirdPresent;
        std::vector<std::string> switches = {"/VERYSILENT", "/SUPPRESSMSGBOXES"};
        switches.insert(switches.end(), c.switches.begin(), c.switches.end());
        EXPECT_EQ(shipped.Run(switches, environment, nullptr, nullptr, false), 0);
        // The value is written when the server's step succeeds, so its presence stands for that
        // step having run.
        EXPECT_EQ(machine.settings.count("FirebirdInstalled") == 1, c.serverRun);
        EXPECT_EQ(fs::exists(machine.NativePath(kProgramDir + "\\Zelvona.exe")),
                  c.programInstalled);
    }
}

// The small letter is kept in the paths, d:\Zelvona, while the log names the drive as D:. In the
// root of a drive there is no Program Files to inherit rights from, hence the line about
// administrators only.
TEST_F(UnattendedRun, DriveAndLayoutArgumentReachTheInstall) {
    EXPECT_EQ(Run({"/VERYSILENT", "/SUPPRESSMSGBOXES", "/DRIVE=d:", "/COMPONENTS=program"}), 0);
    EXPECT_EQ(sys.settings.at("InstallPath"), "d:\\Zelvona");
    EXPECT_EQ(ReadBytes(Native("d:\\Zelvona\\Zelvona.exe")), kProductBytes.at("Zelvona.exe"));
    ExpectInOrder(Events(),
                  {"Célmeghajtó: D:", "Mappaelrendezés: c – a célmeghajtó gyökerében",
                   "Mappa létrehozva (csak a rendszergazdák módosíthatják): d:\\Zelvona"});
    // The warning is for drives without access lists, so on this one it has to be absent.
    EXPECT_EQ(CountContaining(Events(), "nem tárol hozzáférési listát"), 0u);
}

// A FAT or exFAT drive keeps no access lists: the program folder in its root
// cannot be the administrators'. The install goes on, and the log says so.
TEST_F(UnattendedRun, DriveWithoutAccessListsIsInstalledOnAndTheLogSaysSo) {
    sys.keepsAccessLists = false;
    EXPECT_EQ(Run({"/VERYSILENT", "/SUPPRESSMSGBOXES", "/DRIVE=d:", "/COMPONENTS=program"}), 0);
    EXPECT_EQ(ReadBytes(Native("d:\\Zelvona\\Zelvona.exe")), kProductBytes.at("Zelvona.exe"));
    // The first line is the plain one, without the remark that only administrators can change the
    // folder; that remark would be untrue here, and the count below checks that it stands nowhere
    // in the log.
    ExpectInOrder(Events(),
                  {"Mappa létrehozva: d:\\Zelvona",
                   "Figyelem: a meghajtó nem tárol hozzáférési listát (FAT, exFAT), így a mappát "
                   "és a benne lévő programot bármely felhasználó módosíthatja: d:\\Zelvona",
                   "Eredmény: kilépési kód 0"});
    EXPECT_EQ(CountContaining(Events(), "csak a rendszergazdák"), 0u);
}

// A log that cannot be written costs the run nothing but the log: the exit code stays 0 and the
// program is installed. Only the notice about it has to reach somebody, once.
TEST_F(UnattendedRun, UnwritableLogIsSaidOnceAndTheInstallGoesOn) {
    // The folder does not exist and the log does not make it, so opening the file fails.
    const std::string badLog = PathToUtf8(tmp / "nincs ilyen mappa" / "x.log");
    EXPECT_EQ(Run({"/VERYSILENT", "/SUPPRESSMSGBOXES", "/LOG=" + badLog}), 0);
    EXPECT_EQ(standardError.size(), 1u);
    // Only the beginning is compared, as the system's own reason may follow. at(0) throws on an
    // empty list, so a notice that was not given ends in a reported failure and not in undefined
    // behaviour.
    EXPECT_EQ(standardError.at(0).rfind("A naplófájl nem írható: " + badLog, 0), 0u);
    EXPECT_EQ(sys.started.size(), 1u);

    // With boxes for a person, the box says it.
    FakeBoxes boxes;
    ShippedMachine shipped(package);
    FakeSystem& machine = shipped.system;
    EXPECT_EQ(RunUnattended(ParseCommandLine({u"/VERYSILENT", u"/COMPONENTS=program",
                                              Utf8ToUtf16("/LOG=" + badLog)}),
                            environment, machine, nullptr, &boxes),
              0);
    // Fatal because both elements are read next. The notice about the log comes before the closing
    // message, as the log is opened at the start of the run.
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].rfind("Hiba: A naplófájl nem írható: ", 0), 0u);
    EXPECT_EQ(boxes.shown[1], "Információ: A telepítés sikeresen befejeződött.");
}

TEST_F(UnattendedRun, DefaultLogGoesToTheTemporaryFolder) {
    // Run sees the bare /LOG and adds no path of its own, so the file is the one the run chooses.
    EXPECT_EQ(Run({"/VERYSILENT", "/SUPPRESSMSGBOXES", "/LOG"}), 0);
    // PathFromUtf8 for the accented name: a plain narrow string would be read in the system's code
    // page on Windows.
    const fs::path file = tmp / "temp" / PathFromUtf8("Zelvona telepítő.log");
    // Fatal, since back() below needs at least one event.
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(LogEvents(file).back(), "Eredmény: kilépési kód 0 – a telepítés elkészült");
}

TEST(InstallLog, LinesAreFlushedAsWrittenWithTimestampsAndNoBreaks) {
    TempDir dir;
    const fs::path file = dir / "a.log";
    // What was in the file before has to be gone: the comparison below is with the whole content,
    // so an appended log would fail.
    WriteBytes(file, "an earlier run\r\n");
    int reports = 0;
    // A fixed instant, shown in local time.
    const auto when =
        std::chrono::system_clock::from_time_t(1797367512) + std::chrono::milliseconds(345);
    // The third argument is the clock. With it fixed, the timestamp in the file can be computed by
    // FormatTimestamp and compared exactly.
    InstallLog log(
        file, [&](const std::string&) { ++reports; }, [when] { return when; });
    EXPECT_TRUE(log.Writing());
    log.Write("Első sor");
    // Read while the log is still open: nothing waits in a buffer.
    EXPECT_EQ(ReadBytes(file),
              std::string(kUtf8ByteOrderMark) + FormatTimestamp(when) + "  Első sor\r\n");
    // A run of breaks counts as one: CR LF CR LF gives a single " | ", and so do the lone CR and
    // the lone LF. The result is "A | B | C | D", one event on one line, which LogEvents could not
    // read otherwise.
    log.Write("A\r\n\r\nB\rC\nD");
    EXPECT_EQ(LogEvents(file), (std::vector<std::string>{"Első sor", "A | B | C | D"}));
    // Date, space and time take 10 + 1 + 8 = 19 characters, which leaves the milliseconds. They do
    // not depend on the time zone, so the expected text is the same on any machine.
    EXPECT_EQ(FormatTimestamp(when).substr(19), ".345");
    EXPECT_EQ(reports, 0);
}

// Notepad before Windows 10 (1903), Wine's and Windows PowerShell 5.1 take a
// UTF-8 file without the mark for the ANSI code page: the mark comes first,
// once, whatever was at the name and however many lines follow.
TEST(InstallLog, TheFileBeginsWithOneByteOrderMark) {
    TempDir dir;
    const fs::path file = dir / "a.log";
    const std::string mark(kUtf8ByteOrderMark);
    const struct {
        const char* what;
        // No value means that nothing is at the name, which differs from the empty string: that
        // makes a file of zero bytes.
        std::optional<std::string> before; // what was at the name
    } cases[] = {
        {"a new file", std::nullopt},
        {"an empty file", ""},
        {"an earlier run's log", mark + "2026-12-15 20:45:12.345  Régi sor\r\n"},
        {"a log without the mark", "2026-12-15 20:45:12.345  R\xE9gi sor\r\n"},
    };
    for (const auto& c : cases) {
        // Clears what the case before left; a name with nothing at it is no error. Without it only
        // the first row, where there is no file yet, would rest on the order of the rows.
        fs::remove(file);
        if (c.before)
            WriteBytes(file, *c.before);
        {
            // No report callback is given, as the file can be written in all these cases. The
            // block closes the log before the file is read.
            InstallLog log(file, nullptr);
            log.Write("Első sor");
            log.Write("Második sor");
        }
        const std::string text = ReadBytes(file);
        EXPECT_EQ(text.rfind(mark, 0), 0u) << c.what;
        // Searching from byte 1 passes over the mark at the start, so a hit would be a second one,
        // such as a mark kept from the earlier log.
        EXPECT_EQ(text.find(mark, 1), std::string::npos) << c.what; // no second one
        // Exactly the two new lines: the earlier run's "Régi sor" must not survive in either of
        // its encodings.
        EXPECT_EQ(LogEvents(file), (std::vector<std::string>{"Első sor", "Második sor"})) << c.what;
    }
}

TEST(InstallLog, AWriteThatFailsIsReportedOnceAndIgnored) {
    // A Linux device that can be opened but fails each write as if the disk were full. Systems
    // without it skip the test.
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    std::vector<std::string> reports;
    InstallLog log("/dev/full", [&](const std::string& m) { reports.push_back(m); });
    // More than one write, so that a report for each failed line would show up in the count.
    log.Write("egy");
    log.Write("kettő");
    EXPECT_FALSE(log.Writing());
    ASSERT_EQ(reports.size(), 1u);
    // An exact comparison: no reason from the system follows here, unlike the file that cannot be
    // created in the next test.
    EXPECT_EQ(reports[0], "A naplófájl nem írható: /dev/full");
}

TEST(InstallLog, AFileThatCannotBeCreatedIsReportedOnceAndIgnored) {
    TempDir dir;
    std::vector<std::string> reports;
    InstallLog log(dir / "nincs" / "a.log", [&](const std::string& m) { reports.push_back(m); });
    // Known right after construction, before any line is written. The two writes that follow must
    // neither throw nor report again.
    EXPECT_FALSE(log.Writing());
    log.Write("egy");
    log.Write("kettő");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].rfind("A naplófájl nem írható: " + PathToUtf8(dir / "nincs" / "a.log"), 0),
              0u);
    // The log has not made the folder on its own; a mistyped path stays a reported error.
    EXPECT_FALSE(fs::exists(dir / "nincs"));
}

} // namespace

namespace {

// Beside a running setup nothing is installed, and the refusal is said where
// the run would have said its outcome: a log begun as every run's log begins
// (unless the running setup holds that file) and ended with the refusal's
// own closing line, a box unless boxes are suppressed, else standard error.
TEST_F(UnattendedRun, ASecondSetupIsRefusedWhereTheRunWouldSayItsOutcome) {
    const std::string refusal = "A Zelvona telepítő már fut. Várja meg, amíg befejeződik, és "
                                "csak azután indítsa el újra.";
    // Its folder does not exist, so the log cannot be opened there.
    const fs::path unwritable = tmp / "nincs ilyen mappa" / "napló.log";
    struct Case {
        // The members after switches have defaults, so a row names only what it expects to differ:
        // no log held, nothing logged, no box, nothing on standard error.
        const char* name;
        std::vector<std::string> switches;
        bool logHeld = false;
        bool logged = false;
        std::vector<std::string> shown{};
        std::vector<std::string> standardError{};
    };
    // The place of the refusal follows the switches: a box where boxes are allowed, else the log,
    // and standard error when the log is held or cannot be written. In the wizard's row /LOG is
    // given and still nothing is logged, as no silent switch is.
    const Case cases[] = {
        {.name = "VerySilentSuppressed",
         .switches = {"/VERYSILENT", "/SUPPRESSMSGBOXES", "/LOG=" + PathToUtf8(logFile)},
         .logged = true},
        {.name = "Silent",
         .switches = {"/SILENT", "/LOG=" + PathToUtf8(logFile)},
         .logged = true,
         .shown = {"Információ: " + refusal}},
        {.name = "LogHeldByTheRunningSetup",
         .switches = {"/VERYSILENT", "/SUPPRESSMSGBOXES", "/LOG=" + PathToUtf8(logFile)},
         .logHeld = true,
         .standardError = {refusal}},
        {.name = "TheWizardKeepsNoLog",
         .switches = {"/LOG=" + PathToUtf8(logFile)},
         .shown = {"Információ: " + refusal}},
        {.name = "LogNotWritable",
         .switches = {"/VERYSILENT", "/SUPPRESSMSGBOXES", "/LOG=" + PathToUtf8(unwritable)},
         .standardError = {"A naplófájl nem írható: " + PathToUtf8(unwritable), refusal}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(logFile);
        // A recognizable content, so a file left alone can be told from one that was begun anew.
        WriteBytes(logFile, "the running setup's log");
        standardError.clear();
        std::vector<std::u16string> wide;
        for (const std::string& a : c.switches)
            wide.push_back(Utf8ToUtf16(a));
        const CommandLine commandLine = ParseCommandLine(wide);
        // Set by hand, as the fixture's Run is not used here. The refusal and the run compared
        // with it below both log this same text.
        environment.CommandLineText = "ZelvonaTelepito.exe /VERYSILENT";
        std::vector<fs::path> asked;
        FakeBoxes boxes;
        // The last argument tells whether a running setup holds the given log. Noting the paths it
        // is asked about shows that the question is put for the right file.
        EXPECT_EQ(RefuseWhileAnotherRuns(commandLine, environment, &boxes,
                                         [&](const fs::path& log) {
                                             asked.push_back(log);
                                             return c.logHeld;
                                         }),
                  1);
        EXPECT_EQ(boxes.shown, c.shown);
        // Each as expected, the system's reason after it where it gives one.
        ASSERT_EQ(standardError.size(), c.standardError.size());
        for (size_t i = 0; i < standardError.size(); ++i)
            EXPECT_EQ(standardError[i].rfind(c.standardError[i], 0), 0u) << standardError[i];
        if (c.logHeld) {
            // Asked once, and about the file named by /LOG. Since the answer was yes, that file
            // has to keep its content, which is checked next.
            EXPECT_EQ(asked, std::vector<fs::path>{logFile});
        }
        if (!c.logged) {
            // Covers all the rows without a log, the held file among them: the running setup's log
            // is neither emptied nor added to.
            EXPECT_EQ(ReadBytes(logFile), "the running setup's log");
            continue;
        }
        // Taken now, since the run below writes its own log over the same file.
        const std::vector<std::string> said = Events();
        // Opened as a run's log is: the same lines for the same command line
        // (an unknown switch beside it is no switch of the log's).
        std::vector<std::u16string> faulty = wide;
        // The unknown switch makes the run stop at the command line, after it has opened its log
        // but before it touches the machine. That gives the opening lines to compare with and
        // installs nothing.
        faulty.push_back(u"/QUIET");
        // The rows without /SUPPRESSMSGBOXES show the fault in a box; these take it, apart from
        // the boxes whose content was checked above.
        FakeBoxes runBoxes;
        RunUnattended(ParseCommandLine(faulty), environment, sys, nullptr, &runBoxes);
        std::vector<std::string> expected = Events();
        // Fatal, because resize(3) would fill a shorter list with empty strings instead of
        // failing.
        ASSERT_GE(expected.size(), 3u);
        expected.resize(3);
        expected.push_back(refusal);
        expected.push_back(
            "Eredmény: kilépési kód 1 – egy másik Zelvona telepítő fut, nem települt semmi");
        // The whole log of a refusal is the three opening lines, the refusal and the closing line,
        // five in all, with nothing else between them.
        EXPECT_EQ(said, expected);
    }
    // Checked after all the cases, so it covers the refusals and also the runs stopped by /QUIET.
    EXPECT_TRUE(calls.empty()) << "the machine was touched";
}

TEST_F(UnattendedRun, BuildWritesThePackageOrSaysWhyNot) {
    const fs::path folder = tmp / "termék";
    for (const auto& [name, bytes] : kProductBytes)
        WriteBytes(folder / PathFromStoredName(name), bytes);
    // Runs the build on folder, with the log going to logFile. The log is begun anew by each call,
    // so Events() speaks of the latest build only.
    const auto build = [&](std::vector<std::u16string> arguments, MessageBoxes* boxes) {
        arguments.push_back(Utf8ToUtf16("/LOG=" + PathToUtf8(logFile)));
        return RunUnattendedBuild(ParseCommandLine(arguments), environment, boxes, folder);
    };

    EXPECT_EQ(build({u"létrehoz", u"/VERYSILENT", u"/SUPPRESSMSGBOXES"}, nullptr), 0);
    // The finished package is read back by the same scan an install relies on, so the test does
    // not take the exit code's word for it.
    const PackageScan scan = ScanPackage(folder / "Zelvona.daz", true);
    EXPECT_TRUE(scan.Sound) << scan.Problem;
    EXPECT_EQ(scan.Runs.size(), kProductFiles.size());
    // The size in the log is compared with the file's real one, so it has to be taken after the
    // package is complete.
    ExpectInOrder(Events(), {"Zelvona telepítő – telepítő csomag készítése",
                             "Csomag: " + PathToUtf8(folder / "Zelvona.daz"),
                             "Csomag elkészült: " + PathToUtf8(folder / "Zelvona.daz") + " (" +
                                 std::to_string(fs::file_size(folder / "Zelvona.daz")) + " bájt)",
                             "Eredmény: kilépési kód 0 – a csomag elkészült"});

    // A product file missing: the failure is the build's, said in the log or a box.
    fs::remove(folder / "Zelvona.daz");
    fs::remove(folder / "Zelvona.ini");
    // The word for building stands last and in capitals here, first and in small letters above;
    // neither place nor case turns it into a command-line fault, which would give 1 and not 3.
    EXPECT_EQ(build({u"/VERYSILENT", u"/SUPPRESSMSGBOXES", u"LÉTREHOZ"}, nullptr), 3);
    ExpectInOrder(Events(),
                  {"Zelvona.ini", "Eredmény: kilépési kód 3 – a csomag készítése nem sikerült"});
    // With a log open the failure is said there, and standard error stays empty.
    EXPECT_TRUE(standardError.empty());
    FakeBoxes boxes;
    EXPECT_EQ(build({u"/SILENT", u"létrehoz"}, &boxes), 3);
    ASSERT_EQ(boxes.shown.size(), 1u);
    // The box has to name the file that is absent, not just say that the build failed.
    EXPECT_NE(boxes.shown[0].find("Zelvona.ini"), std::string::npos) << boxes.shown[0];
}

} // namespace
