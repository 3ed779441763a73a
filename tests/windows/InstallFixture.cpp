#include "InstallFixture.h"

#include "Archive.h"
#include "FileAccess.h"
#include "PackageTool.h"
#include "ProductBuild.h"
#include "ShellFolders.h"
#include "TestSupport.h"
#include "UserLaunch.h"
#include "WinError.h"
#include "WinHandles.h"
#include "WinTwin.h"
#include "install/InstallRules.h" // IsDatabaseFile

#include <aclapi.h>
#include <objbase.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace zelvona::test {

fs::path BuildFolder() {
    wchar_t self[MAX_PATH * 4] = {};
    GetModuleFileNameW(nullptr, self, static_cast<DWORD>(std::size(self)));
    // The first step drops the file name, the next two the group and "tests":
    // C:\b\tests\windows\x.exe gives C:\b\tests\windows, then C:\b\tests, then C:\b.
    return fs::path(self).parent_path().parent_path().parent_path();
}

void WriteFileBytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    // Binary mode keeps line ends as given; in text mode the "\r\n" of the sample settings would
    // be written as "\r\r\n".
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string SampleProduct::BytesOf(std::string_view name) const {
    if (name == kProgramExeName)
        return programBytes;
    if (install::IsDatabaseFile(name))
        return databaseBytes;
    if (name == kIniName)
        return iniBytes;
    // "MZ libeay32.dll", say: a program's first bytes.
    return "MZ " + std::string(name);
}

std::string ShipSetupFolder(const fs::path& setupFolder, const fs::path& productFolder,
                            SampleProduct& product) {
    const fs::path build = BuildFolder();
    const fs::path recorder = build / L"tests" / L"windows" / L"zelvona_test_recorder.exe";
    fs::create_directories(setupFolder);
    fs::copy_file(build / L"setup" / L"ZelvonaTelepito.exe", setupFolder / L"ZelvonaTelepito.exe",
                  fs::copy_options::overwrite_existing);
    fs::copy_file(recorder, setupFolder / L"Firebird.exe", fs::copy_options::overwrite_existing);

    for (const ProductFile& file : kProductFiles) {
        const fs::path path = productFolder / ProductFilePath(file.Name);
        fs::create_directories(path.parent_path());
        if (file.Name == kProgramExeName) {
            fs::copy_file(recorder, path, fs::copy_options::overwrite_existing);
            product.programBytes = ReadFileBytes(path);
        } else {
            WriteFileBytes(path, product.BytesOf(file.Name));
        }
    }

    TXArchive archive;
    if (!BuildProductPackage(archive, productFolder))
        return "the sample package was not built: " + archive.LastError;
    fs::copy_file(productFolder / L"Zelvona.daz", setupFolder / L"Zelvona.daz",
                  fs::copy_options::overwrite_existing);
    return {};
}

std::string StampSetupFolder(const fs::path& setupFolder) {
    std::ostringstream out, err;
    const int status = RunPackageTool({"stamp", PathToUtf8(setupFolder / L"ZelvonaTelepito.exe"),
                                       PathToUtf8(setupFolder / L"Zelvona.daz"),
                                       PathToUtf8(setupFolder / L"Firebird.exe")},
                                      out, err);
    return status == 0 ? std::string()
                       : "stamping failed (" + std::to_string(status) + "): " + err.str();
}

namespace {

const wchar_t kWineDllOverrides[] = L"Software\\Wine\\DllOverrides";

// The system's tools a setup once started for its grants: the access-control
// tool and the command processor (the group query).
const wchar_t* const kSystemTools[] = {L"cacls.exe", L"cmd.exe"};

fs::path RecorderProgram() {
    return BuildFolder() / L"tests" / L"windows" / L"zelvona_test_recorder.exe";
}

} // namespace

SystemToolStandIns::SystemToolStandIns(const fs::path& setupFolder) {
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    // Wine prefers its built-in tools to a file of the same name.
    const wchar_t native[] = L"native";
    for (const wchar_t* name : kSystemTools) {
        const fs::path tool = fs::path(system) / name;
        const fs::path saved = fs::path(system) / (std::wstring(name) + L".zelvona-eredeti");
        std::error_code ec;
        if (fs::exists(tool) && !fs::exists(saved))
            fs::rename(tool, saved, ec);
        if (ec || !fs::copy_file(RecorderProgram(), tool, fs::copy_options::overwrite_existing, ec))
            problem_ = "the stand-in cannot replace " + tool.string() + ": " + ec.message();
        if (RegSetKeyValueW(HKEY_CURRENT_USER, kWineDllOverrides, name, REG_SZ, native,
                            sizeof native) != ERROR_SUCCESS)
            problem_ = "the override for " + fs::path(name).string() + " cannot be set";
    }

    std::error_code ec;
    for (const fs::path& lookalike : {setupFolder / L"cacls.exe", setupFolder / L"cmd.exe",
                                      fs::temp_directory_path() / L"whoami.exe"}) {
        if (fs::copy_file(RecorderProgram(), lookalike, fs::copy_options::overwrite_existing, ec))
            lookalikes_.push_back(lookalike);
        else
            problem_ = "cannot plant " + lookalike.string() + ": " + ec.message();
    }
}

SystemToolStandIns::~SystemToolStandIns() {
    std::error_code ec;
    for (const fs::path& lookalike : lookalikes_)
        fs::remove(lookalike, ec);
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    for (const wchar_t* name : kSystemTools) {
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kWineDllOverrides, name);
        const fs::path tool = fs::path(system) / name;
        const fs::path saved = fs::path(system) / (std::wstring(name) + L".zelvona-eredeti");
        if (fs::exists(saved)) {
            fs::remove(tool, ec);
            fs::rename(saved, tool, ec);
        }
    }
}

namespace {

// `access` with its registry view flag.
UniqueHKey OpenKey(const std::wstring& key, REGSAM access) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, access, &opened) != ERROR_SUCCESS)
        return {};
    return UniqueHKey(opened);
}

} // namespace

std::wstring RegistryValue(const std::wstring& key, const wchar_t* name) {
    const UniqueHKey opened = OpenKey(key, KEY_READ | kRegistryView);
    if (!opened)
        return {};
    BYTE data[4096] = {};
    // A REG_SZ value may be stored without its null. Keeping the last two bytes of the zeroed
    // buffer out of reach makes sure the text ends; a value longer than 4094 bytes fails the query
    // and reads as missing.
    DWORD size = sizeof data - sizeof(wchar_t);
    DWORD type = 0;
    if (RegQueryValueExW(opened.Get(), name, nullptr, &type, data, &size) != ERROR_SUCCESS)
        return {};
    // The prefix tells an empty text, "sz:", from a missing value, "".
    if (type == REG_SZ)
        return L"sz:" + std::wstring(reinterpret_cast<const wchar_t*>(data));
    if (type == REG_DWORD && size == 4)
        return L"dword:" + std::to_wstring(*reinterpret_cast<const DWORD*>(data));
    // Other types give their number, so REG_BINARY reads as "type3". A REG_DWORD that is not four
    // bytes long ends here as "type4".
    return L"type" + std::to_wstring(type);
}

bool KeyExists(const std::wstring& key) {
    // A key that exists but may not be opened for reading counts as missing too.
    return static_cast<bool>(OpenKey(key, KEY_READ | kRegistryView));
}

bool WriteSetting(const wchar_t* name, const std::wstring& value) {
    HKEY created = nullptr;
    // Opens the key when it is there already, so other settings in it stay.
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSettingsKey.c_str(), 0, nullptr, 0,
                        KEY_SET_VALUE | kRegistryView, nullptr, &created, nullptr) != ERROR_SUCCESS)
        return false;
    const UniqueHKey key(created);
    // The registry wants bytes with the null included: "ab" is (2 + 1) * 2 = 6.
    return RegSetValueExW(key.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) ==
           ERROR_SUCCESS;
}

std::wstring LinkTarget(const fs::path& link) {
    ComPtr<IShellLinkW> shellLink;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                shellLink.PutVoid())))
        return {};
    ComPtr<IPersistFile> file;
    wchar_t path[MAX_PATH] = {};
    // The order matters: the file interface comes from the link object, loading fills that object,
    // and GetPath then reads from it. The first failure skips the rest.
    if (FAILED(shellLink.QueryInterface(file)) || FAILED(file->Load(link.c_str(), STGM_READ)) ||
        FAILED(shellLink->GetPath(path, MAX_PATH, nullptr, 0)))
        return {};
    return path;
}

namespace {
const wchar_t kRunOnceKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
const wchar_t kRestartWitness[] = L"ZelvonaTesztUjraindulas";
} // namespace

bool ArmRestartWitness(const std::wstring& commandLine) {
    // Wine's restart runs the native view's entries, whatever this program's bitness.
    HKEY created = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kRunOnceKey, 0, nullptr, 0,
                        KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, &created,
                        nullptr) != ERROR_SUCCESS)
        return false;
    const UniqueHKey key(created);
    return RegSetValueExW(key.Get(), kRestartWitness, 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(commandLine.c_str()),
                          static_cast<DWORD>((commandLine.size() + 1) * sizeof(wchar_t))) ==
           ERROR_SUCCESS;
}

void DisarmRestartWitness() {
    // Must name the same registry view as the arming did, or the entry would be looked for in
    // another key.
    const UniqueHKey key = OpenKey(kRunOnceKey, KEY_SET_VALUE | KEY_WOW64_64KEY);
    if (key)
        RegDeleteValueW(key.Get(), kRestartWitness);
}

bool RestartWitnessArmed() {
    const UniqueHKey key = OpenKey(kRunOnceKey, KEY_QUERY_VALUE | KEY_WOW64_64KEY);
    // With no buffers given, the query tells whether the value exists and copies nothing.
    return key && RegQueryValueExW(key.Get(), kRestartWitness, nullptr, nullptr, nullptr,
                                   nullptr) == ERROR_SUCCESS;
}

namespace {

// The running processes descended from `ancestor` (it need not run itself).
// Identifiers are reused, so a process made before the ancestor ended is no
// descendant of it.
std::vector<DWORD> RunningDescendants(DWORD ancestor) {
    struct Entry {
        DWORD id;
        DWORD parent;
    };
    std::vector<Entry> entries;
    const UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot)
        return {};
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the structure's size is filled in first.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more;
         more = Process32NextW(snapshot.Get(), &entry))
        entries.push_back({entry.th32ProcessID, entry.th32ParentProcessID});
    // The list grows while it is walked, which is why it is indexed: push_back would invalidate an
    // iterator. With 20 started by 10 and 30 by 20, it goes from {10} to {10, 20} to {10, 20, 30}.
    // The search for known identifiers keeps a loop of parent numbers from running forever.
    std::vector<DWORD> found{ancestor};
    for (size_t at = 0; at < found.size(); ++at)
        for (const Entry& e : entries)
            if (e.parent == found[at] && e.id != ancestor &&
                std::find(found.begin(), found.end(), e.id) == found.end())
                found.push_back(e.id);
    // The ancestor was just the starting point and does not count, even while it still runs.
    found.erase(found.begin());
    return found;
}

} // namespace

bool WaitForProcessesStartedBy(DWORD parentId, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!RunningDescendants(parentId).empty()) {
        // Asked after a look at the processes, so even a timeout of zero gets one look.
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        Sleep(50);
    }
    return true;
}

std::string RunSentinelThroughUserLaunch(const fs::path& recorder, const fs::path& folder,
                                         std::chrono::milliseconds timeout) {
    const fs::path sentinel = folder / L"sentinel.exe";
    const fs::path log = folder / L"sentinel.exe.log";
    std::error_code ec;
    // A record left by an earlier sentinel would end the wait below at once.
    fs::remove(log, ec);
    if (!fs::copy_file(recorder, sentinel, fs::copy_options::overwrite_existing, ec))
        return "the sentinel cannot be made: " + ec.message();
    const UserLaunchResult launch = StartAsSignedInUser(sentinel.wstring(), {}, folder.wstring());
    // Either way of starting will do; with any other result there is no sentinel to wait for.
    if (launch.Way != UserLaunchWay::ThroughDesktopShell && launch.Way != UserLaunchWay::Directly)
        return "the sentinel did not start: " + WideToUtf8(launch.Error);
    // The wait is for text in the log, as the file can exist before the record is written.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Started by the shell it gets the shell's environment, so it records
    // beside itself.
    while (ReadFileBytes(log).find("cmdline=") == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline)
            return "the sentinel recorded nothing";
        Sleep(50);
    }
    return "";
}

namespace {

// The Unix path of a Windows path, through Wine's own export; "" elsewhere.
std::string UnixPath(const fs::path& path) {
    using Convert = char*(CDECL*)(LPCWSTR);
    // The detour through void* avoids the compiler's warning about casting between unlike function
    // types.
    const auto convert = reinterpret_cast<Convert>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!convert)
        return {};
    char* unixPath = convert(path.c_str());
    if (!unixPath)
        return {};
    // Copied before the buffer goes back to the process heap, where Wine allocated it; free()
    // would be the wrong release.
    std::string result = unixPath;
    HeapFree(GetProcessHeap(), 0, unixPath);
    return result;
}

// Runs a program of the Unix side through the helper that takes on what that
// does to the asking process (tests/windows/helpers/unixrun.cpp); waits for
// it unless `detached`, where it goes on beside the test.
void StartUnixTool(const wchar_t* tool, const std::vector<std::string>& arguments, bool detached) {
    const fs::path helper = BuildFolder() / L"tests" / L"windows" / L"zelvona_test_unixrun.exe";
    std::wstring commandLine = L"\"" + helper.wstring() + L"\" \"Z:" + tool + L"\"";
    for (const std::string& argument : arguments)
        commandLine += L" \"" + Utf8ToWide(argument) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(helper.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                        CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info))
        return;
    UniqueHandle process(info.hProcess), thread(info.hThread);
    if (!detached)
        WaitForSingleObject(process.Get(), 15000);
}

void RunUnixTool(const wchar_t* tool, const std::vector<std::string>& arguments) {
    StartUnixTool(tool, arguments, false);
}

void RunUnixToolDetached(const wchar_t* tool, const std::vector<std::string>& arguments) {
    StartUnixTool(tool, arguments, true);
}

} // namespace

void RunUnixCommand(const wchar_t* tool, const std::vector<std::string>& arguments) {
    RunUnixTool(tool, arguments);
}

std::string UnixPathOf(const fs::path& path) {
    return UnixPath(path);
}

UnixLink::UnixLink(const fs::path& target, const fs::path& link) {
    const std::string unixTarget = UnixPath(target);
    link_ = UnixPath(link);
    linkPath_ = link;
    if (unixTarget.empty() || link_.empty()) {
        problem_ = "no Unix path (not under Wine?)";
        return;
    }
    RunUnixTool(L"/bin/ln", {"-s", unixTarget, link_});
    // Wine may signal a Unix program's handle before the program is done.
    const auto linked = [&link] {
        // The attributes are those of the link, not of its target, so the reparse flag tells it
        // from a plain folder at the same path.
        const DWORD attributes = GetFileAttributesW(link.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES &&
               (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    };
    // Waits up to 50 times 100 ms, about five seconds, and ends as soon as the link shows.
    for (int wait = 0; wait < 50 && !linked(); ++wait)
        Sleep(100);
    if (!linked())
        problem_ = "cannot link " + link_ + " to " + unixTarget;
}

UnixLink::~UnixLink() {
    // After a problem, whatever stands at the path may not be this object's link, so it is left
    // alone.
    if (link_.empty() || !problem_.empty())
        return;
    RunUnixTool(L"/bin/rm", {"-f", link_});
    for (int wait = 0;
         wait < 50 && GetFileAttributesW(linkPath_.c_str()) != INVALID_FILE_ATTRIBUTES; ++wait)
        Sleep(100);
}

UniqueHandle StartRenamer(const fs::path& sign, const fs::path& folder, const fs::path& aside,
                          int seconds) {
    const fs::path helper = BuildFolder() / L"tests" / L"windows" / L"zelvona_test_renamer.exe";
    std::wstring commandLine = L"\"" + helper.wstring() + L"\" \"" + sign.wstring() + L"\" \"" +
                               folder.wstring() + L"\" \"" + aside.wstring() + L"\" " +
                               std::to_wstring(seconds);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(helper.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                        CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info))
        return UniqueHandle();
    CloseHandle(info.hThread);
    return UniqueHandle(info.hProcess);
}

FolderSnatcher::FolderSnatcher(const fs::path& sign, const fs::path& folder, const fs::path& aside,
                               const fs::path& victim, int seconds)
    : folder_(folder), aside_(aside), stop_(victim.parent_path() / L"snatcher.stop") {
    const std::string unixAside = UnixPath(aside), unixVictim = UnixPath(victim),
                      unixFolder = UnixPath(folder), unixStop = UnixPath(stop_);
    if (unixAside.empty() || unixVictim.empty() || unixFolder.empty() || unixStop.empty()) {
        problem_ = "no Unix path (not under Wine?)";
        return;
    }
    // Waits for the move in a tight loop, so that the link follows it at once.
    RunUnixToolDetached(L"/usr/bin/perl",
                        {"-e",
                         "my ($to, $target, $link, $stop, $secs) = @ARGV; my $end = time + $secs; "
                         "until (-e $to) { exit 1 if time > $end || -e $stop } "
                         "symlink($target, $link) or exit 1;",
                         unixAside, unixVictim, unixFolder, unixStop, std::to_string(seconds)});
    renamer_ = StartRenamer(sign, folder, aside, seconds);
    if (!renamer_)
        problem_ = "the renamer did not start: " + std::to_string(GetLastError());
}

std::string FolderSnatcher::Outcome() {
    if (!problem_.empty())
        return problem_;
    WaitForSingleObject(renamer_.Get(), 30000);
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(renamer_.Get(), &code);
    if (code != 0)
        return "the folder was not moved (renamer exit code " + std::to_string(code) + ")";
    // Wine may report the Unix program's start before its work shows.
    for (int wait = 0; wait < 100; ++wait) {
        const DWORD attributes = GetFileAttributesW(folder_.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            return {};
        Sleep(50);
    }
    return "no link was put at the freed name";
}

FolderSnatcher::~FolderSnatcher() {
    WriteFileBytes(stop_, "stop");
    if (renamer_) {
        TerminateProcess(renamer_.Get(), 3);
        WaitForSingleObject(renamer_.Get(), 5000);
    }
    const DWORD attributes = GetFileAttributesW(folder_.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        RunUnixTool(L"/bin/rm", {"-f", UnixPath(folder_)});
        for (int wait = 0;
             wait < 50 && GetFileAttributesW(folder_.c_str()) != INVALID_FILE_ATTRIBUTES; ++wait)
            Sleep(100);
    }
    if (GetFileAttributesW(aside_.c_str()) != INVALID_FILE_ATTRIBUTES)
        MoveFileExW(aside_.c_str(), folder_.c_str(), 0);
    DeleteFileW(stop_.c_str());
}

namespace {

// Whether the object's own list has an entry for Everyone that `wanted` takes.
template <typename Wanted> bool HasEveryoneEntry(const fs::path& path, Wanted wanted) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    UniqueLocalMemory owned(descriptor);
    BYTE everyone[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof everyone;
    if (!CreateWellKnownSid(WinWorldSid, nullptr, everyone, &size))
        return false;
    for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
        ACCESS_ALLOWED_ACE* ace = nullptr;
        if (GetAce(dacl, i, reinterpret_cast<void**>(&ace)) &&
            EqualSid(reinterpret_cast<PSID>(&ace->SidStart), everyone) && wanted(*ace))
            return true;
    }
    return false;
}

} // namespace

bool EveryoneIsListed(const fs::path& folder) {
    return HasEveryoneEntry(folder, [](const ACCESS_ALLOWED_ACE&) { return true; });
}

bool EveryoneMayWrite(const fs::path& path) {
    return HasEveryoneEntry(path, [](const ACCESS_ALLOWED_ACE& ace) {
        return ace.Header.AceType == ACCESS_ALLOWED_ACE_TYPE && (ace.Mask & FILE_WRITE_DATA);
    });
}

std::vector<std::wstring> TreeListing(const fs::path& folder) {
    std::vector<std::wstring> entries;
    std::error_code ec;
    // A folder that cannot be opened gives an empty list, and an error on the way ends the walk
    // with what was found so far.
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        entries.push_back(it->path().lexically_relative(folder).wstring());
    // The order of a directory walk is unspecified; sorted, two listings can be compared directly.
    std::sort(entries.begin(), entries.end());
    return entries;
}

std::wstring SmallDrive(std::string* missing) {
    const auto variable = [](const wchar_t* name) {
        wchar_t value[512] = {};
        // The call returns the length without the null when the value fits, the size needed when
        // it does not, and 0 when the variable is unset. Up to 511 characters fit; a longer value
        // is treated as unset.
        const DWORD length = GetEnvironmentVariableW(name, value, std::size(value));
        return length > 0 && length < std::size(value) ? std::wstring(value, length)
                                                       : std::wstring();
    };
    // Only a drive the prefix really has: a letter alone would be the
    // system's own disk on a machine where the scripts did not make it.
    std::wstring drive = variable(L"ZELVONA_SMALL_DRIVE");
    // GetDriveTypeW wants the root with its backslash, so "s:" is asked about as "s:\".
    if (!drive.empty() && GetDriveTypeW((drive + L"\\").c_str()) == DRIVE_FIXED)
        return drive;
    if (missing) {
        // A reason given in the environment comes first; the other two texts tell a drive that was
        // not named from one that was named but is not fixed.
        const std::wstring why = variable(L"ZELVONA_SMALL_DRIVE_MISSING");
        *missing = !why.empty()    ? WideToUtf8(why)
                   : drive.empty() ? "the prefix has no small drive (it is made by "
                                     "wine_prefix_new in scripts/wine-env.sh)"
                                   : "the small drive " + WideToUtf8(drive) +
                                         " is not a fixed drive of this prefix";
    }
    return {};
}

namespace {

// Every folder an install may have made, in any layout.
std::vector<fs::path> InstallFolders() {
    // RemoveInstall deletes these folders with all they hold, so a path added here must belong to
    // the product alone.
    std::vector<fs::path> folders = {
        fs::path(GetSpecialFolderPath(TwinFolderCsidl(CSIDL_PROGRAM_FILES))) / L"Zelvona",
        fs::path(GetSpecialFolderPath(TwinFolderCsidl(CSIDL_COMMON_APPDATA))) / L"Zelvona",
        fs::path(L"C:\\Zelvona"), fs::path(L"D:\\Zelvona")};
    if (const std::wstring smallDrive = SmallDrive(); !smallDrive.empty())
        folders.push_back(fs::path(smallDrive + L"\\Zelvona"));
    return folders;
}

} // namespace

std::string RecorderRecords(const fs::path& recorderLog) {
    std::string records = ReadFileBytes(recorderLog);
    // Records follow in the order of the folders, not of time, so a position in the text does not
    // tell which program started first.
    for (const fs::path& folder : InstallFolders())
        records += ReadFileBytes(folder / L"Zelvona.exe.log");
    return records;
}

void RemoveInstall() {
    std::error_code ec;
    for (const fs::path& folder : InstallFolders()) {
        // Up to 50 tries with 100 ms between them. A folder that is missing is skipped at once,
        // and a try that removed a part leaves less for the next.
        for (int attempt = 0; attempt < 50 && fs::exists(folder); ++attempt) {
            fs::remove_all(folder, ec);
            if (ec)
                Sleep(100);
        }
    }
    // Shortcuts that were not made are no error: removing a missing path reports none.
    fs::remove_all(fs::path(GetSpecialFolderPath(CSIDL_PROGRAMS)) / L"Zelvona", ec);
    fs::remove(fs::path(GetSpecialFolderPath(CSIDL_DESKTOPDIRECTORY)) / L"Zelvona.lnk", ec);
    DeleteKeyTree(HKEY_LOCAL_MACHINE, kSettingsKey);
    DeleteKeyTree(HKEY_LOCAL_MACHINE, kUninstallKey);
}

} // namespace zelvona::test
