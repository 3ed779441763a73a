// For the tests that run whole installs: the setup folder as shipped, with
// recording stand-ins for the programs the setup starts, and what an install
// leaves on the machine, read back in the 32-bit view where the program
// writes.
#pragma once

#include "WinHandles.h"

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zelvona::test {

namespace fs = std::filesystem;

inline const std::wstring kSettingsKey = L"SOFTWARE\\Zelvona";
inline const std::wstring kUninstallKey =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zelvona";

// <build> of a test program at <build>/tests/<group>/<name>.exe.
fs::path BuildFolder();

// Writes `bytes` as the whole file, making its folder first.
void WriteFileBytes(const fs::path& path, const std::string& bytes);

// The product files packed for the install tests, one per row of the product
// table: the program is the recording stand-in, so the installed program's
// start shows in its log; the database and the ini file have bytes of the
// test's choosing, every other file a few of its own.
struct SampleProduct {
    static constexpr std::string_view kIniName = "Zelvona.ini";
    std::string programBytes; // the stand-in's, once packed
    std::string databaseBytes = std::string(70000, 'D');
    std::string iniBytes = "[Adatbazis]\r\nHely=data\\Zelvona.fdb\r\n";

    // What the product file of this stored name holds.
    std::string BytesOf(std::string_view name) const;
};

// Fills `setupFolder` as shipped: ZelvonaTelepito.exe, Zelvona.daz built by
// the package routine from sample files written to `productFolder`, and the
// recording stand-in as Firebird.exe. Returns "" when done, else what went
// wrong.
std::string ShipSetupFolder(const fs::path& setupFolder, const fs::path& productFolder,
                            SampleProduct& product);

// Stamps the setup folder's ZelvonaTelepito.exe with its Zelvona.daz and
// Firebird.exe, as a release does (zelvona-package stamp). Returns "" when
// done, else the tool's complaint.
std::string StampSetupFolder(const fs::path& setupFolder);

// For the test's lifetime the system's access-control tool and command
// processor are the recording stand-in (Wine would run its own), and
// look-alikes of them lie where a careless search finds them first:
// "cacls.exe" and "cmd.exe" beside the setup program, "whoami.exe" in the
// temporary folder, where commands run by default. The setup grants through
// its held folders and starts none of them: any that runs shows in the
// recorder's log.
class SystemToolStandIns {
public:
    explicit SystemToolStandIns(const fs::path& setupFolder);
    ~SystemToolStandIns();
    SystemToolStandIns(const SystemToolStandIns&) = delete;
    SystemToolStandIns& operator=(const SystemToolStandIns&) = delete;

    // "" when all was put in place, else what was not.
    const std::string& Problem() const { return problem_; }
    const std::vector<fs::path>& Lookalikes() const { return lookalikes_; }

private:
    std::vector<fs::path> lookalikes_;
    std::string problem_;
};

// What the recording stand-ins wrote: the shared log, then what the installed
// program wrote beside itself. Where the desktop shell starts it (as the
// signed-in user), it gets the shell's environment, not the test's, and
// records into "<its path>.log".
std::string RecorderRecords(const fs::path& recorderLog);

// A value under HKEY_LOCAL_MACHINE: "sz:<text>", "dword:<n>", other types as
// "type<n>", "" when missing.
std::wstring RegistryValue(const std::wstring& key, const wchar_t* name);
bool KeyExists(const std::wstring& key);
// Sets a REG_SZ product setting, making the key when needed.
bool WriteSetting(const wchar_t* name, const std::wstring& value);

// The target of a shortcut file loaded back through the shell; "" when it
// cannot be loaded. COM must be started on the calling thread.
std::wstring LinkTarget(const fs::path& link);

// Wine carries out a restart that Windows is asked for: the session ends and
// the RunOnce entries run, as at the next start of Windows. A command line
// entered there is the witness that a restart was asked for.
bool ArmRestartWitness(const std::wstring& commandLine);
void DisarmRestartWitness();
// True while the witness waits in RunOnce: a restart takes each entry out
// before it runs it.
bool RestartWitnessArmed();

// Waits until every process that `parentId` started, and every process those
// started, has ended. A restart the setup asks Wine for is carried out by a
// program it starts, so once they are all gone a restart that has not run
// never will. false when some still run at the deadline.
bool WaitForProcessesStartedBy(DWORD parentId, std::chrono::milliseconds timeout);

// Starts a copy of the recorder stand-in as "<folder>\sentinel.exe" the way
// the setup starts the installed program (StartAsSignedInUser) and waits for
// its record: a start the setup asked for earlier has had its turn by then.
// Returns "" once the sentinel recorded itself, else what went wrong.
std::string RunSentinelThroughUserLaunch(const fs::path& recorder, const fs::path& folder,
                                         std::chrono::milliseconds timeout);

// A symbolic link made on the Unix side of Wine, as a user who prepares a
// folder would make a junction: Wine shows it as a reparse point, and follows
// it as Windows follows a junction. Removed again (the link, never its target)
// when the owner goes. Problem() is "" when the link stands.
class UnixLink {
public:
    UnixLink(const fs::path& target, const fs::path& link);
    ~UnixLink();
    UnixLink(const UnixLink&) = delete;
    UnixLink& operator=(const UnixLink&) = delete;
    const std::string& Problem() const { return problem_; }

private:
    fs::path linkPath_;
    std::string link_;
    std::string problem_;
};

// Runs a program of Wine's Unix side (Z:\bin\mv ...) and waits for it, as
// a user's program that no share mode of Wine's stops would.
void RunUnixCommand(const wchar_t* tool, const std::vector<std::string>& arguments);
// The folder's path on the Unix side; empty when not under Wine.
std::string UnixPathOf(const fs::path& path);

// Starts the renamer helper (helpers/renamer.cpp): it moves `folder` to
// `aside` as soon as nobody holds it, giving up after `seconds`; `sign` is
// the folder it watches first. The process, or none when it cannot start.
UniqueHandle StartRenamer(const fs::path& sign, const fs::path& folder, const fs::path& aside,
                          int seconds);

// A user's two programs that take a folder's name the moment the setup lets
// it go (the attack on names used after the holds): once `sign` exists, a
// Windows program (helpers/renamer.cpp) moves `folder` to `aside` as soon as
// nobody holds it, and a Unix program waiting for `aside` puts a link to
// `victim` at the freed name at once (from the Unix side: Wine's MoveFileExW
// of a Unix link moves the folder it points to, and Wine makes no junction).
// Both give up after `seconds`. The owner's end stops both, removes the link
// (never its target) and moves the folder back.
class FolderSnatcher {
public:
    FolderSnatcher(const fs::path& sign, const fs::path& folder, const fs::path& aside,
                   const fs::path& victim, int seconds);
    ~FolderSnatcher();
    FolderSnatcher(const FolderSnatcher&) = delete;
    FolderSnatcher& operator=(const FolderSnatcher&) = delete;
    // Waits for the move and the link; "" when both were made, else what was not.
    std::string Outcome();
    const std::string& Problem() const { return problem_; }

private:
    fs::path folder_, aside_, stop_;
    UniqueHandle renamer_;
    std::string problem_;
};

// Whether the folder's access list, as the system reads it back, has an entry
// for Everyone. Wine keeps no list, but shows the folder's Unix permissions
// as one: a folder whose list at creation had no Everyone entry has no
// permissions for others, and reads back without one.
bool EveryoneIsListed(const fs::path& folder);
// Whether that list lets Everyone add files (write, for a file): what the
// access step grants, which Wine too shows, as the Unix permissions it makes
// of a list given.
bool EveryoneMayWrite(const fs::path& path);

// The prefix's small drive, which a test may fill to the brim (a tmpfs of a
// few MiB that scripts/wine-env.sh mounts as S:): "s:", or "" when this
// prefix has none, with `missing` saying why.
std::wstring SmallDrive(std::string* missing = nullptr);

// Every file and folder below `folder`, as relative paths, sorted.
std::vector<std::wstring> TreeListing(const fs::path& folder);

// Removes what an install put on the machine: the product's folders in every
// layout (drives C:, D: and the small drive included), its shortcuts, settings and uninstall
// entry. The installed program a run started may still be ending, so a folder
// it holds is retried for a few seconds.
void RemoveInstall();

} // namespace zelvona::test
