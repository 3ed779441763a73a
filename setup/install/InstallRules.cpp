#include "InstallRules.h"

#include "Cp1250.h" // Utf8ToUtf16
#include "InstallText.h"
#include "ProductInfo.h"
#include "TextRules.h" // QuoteIfNeeded

#include <stdexcept>

namespace zelvona::install {

namespace {

// Changes only A to Z, whatever the locale, so bytes of UTF-8 letters pass through unchanged.
char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool IsWin7Argument(const std::optional<std::string>& firstArgument) {
    return firstArgument && *firstArgument == kWin7Argument;
}

bool IsUsableDrive(DriveKind kind) {
    return kind == DriveKind::Fixed || kind == DriveKind::Network;
}

std::string TargetDriveRoot(char driveLetter) {
    return std::string(1, LowerAscii(driveLetter)) + ":\\";
}

Layout ChooseLayout(unsigned osMajorVersion, std::string_view programDir,
                    std::string_view targetDriveRoot, bool win7Argument) {
    // Only the drive letter and colon are compared: "C:\Program Files" matches "c:\". The size
    // checks guard the indexing, so an empty or one-character path falls through to the rules
    // below.
    if (osMajorVersion >= 6 && programDir.size() >= 2 && targetDriveRoot.size() >= 2 &&
        LowerAscii(programDir[0]) == LowerAscii(targetDriveRoot[0]) &&
        LowerAscii(programDir[1]) == LowerAscii(targetDriveRoot[1]))
        return Layout::ProgramFilesAndCommonData;
    // Also reached on Vista or later when the drives differ: with Program Files on C:, target
    // "d:\" and the argument, this layout wins over DriveRoot.
    if (win7Argument)
        return Layout::ProgramFilesByArgument;
    return Layout::DriveRoot;
}

std::string DatabaseInstallerParameters(unsigned osMajorVersion, ServerInstallerQuiet quiet) {
    // The 8 at the end is written out by hand and must stay equal to kRestartExitCode, or a
    // restart request would be judged a failure.
    std::string parameters =
        std::string("/SP- ") + (quiet.NoWindow ? "/VERYSILENT" : "/SILENT") +
        (quiet.SuppressMessageBoxes ? " /SUPPRESSMSGBOXES" : "") +
        " /NORESTART "
        "/COMPONENTS=\"ServerComponent\\SuperServerComponent,ServerComponent,ClientComponent\" "
        "/RESTARTEXITCODE=8";
    if (osMajorVersion > 5)
        parameters += " /NOCPL";
    return parameters;
}

DatabaseInstallerOutcome JudgeDatabaseInstallerExit(uint32_t exitCode) {
    if (exitCode == 0 || exitCode == kRestartExitCode)
        return DatabaseInstallerOutcome::Succeeded;
    return DatabaseInstallerOutcome::Failed;
}

bool WantsAccessStep(unsigned osMajorVersion, bool win7Argument) {
    return osMajorVersion > 5 || win7Argument;
}

AccessEntry AllUsersFullControl() {
    return {AccessEntry::Kind::Allow, std::string(kEveryoneSid), kFileAllAccess,
            static_cast<uint8_t>(kObjectInherit | kContainerInherit)};
}

EntryPlacement PlaceGrantedEntry(const std::vector<AccessEntry>& list, const AccessEntry& entry) {
    for (size_t i = 0; i < list.size(); ++i) {
        const AccessEntry& e = list[i];
        if (e.Flags & kInheritedEntry)
            return {false, i};
        if (e.What == AccessEntry::Kind::Allow && e.Sid == entry.Sid && e.Flags == entry.Flags)
            return {true, i};
    }
    return {false, list.size()};
}

std::vector<AccessEntry> WithGrantedEntry(std::vector<AccessEntry> list, const AccessEntry& entry) {
    const EntryPlacement place = PlaceGrantedEntry(list, entry);
    if (place.Merge)
        list[place.Index].Mask |= entry.Mask;
    else
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(place.Index), entry);
    return list;
}

std::string OtherWhoMayChange(const std::vector<AccessEntry>& list,
                              const std::function<bool(std::string_view sid)>& trusted) {
    constexpr std::string_view kCreatorOwner = "S-1-3-0", kCreatorGroup = "S-1-3-1";
    for (const AccessEntry& e : list) {
        if (e.What == AccessEntry::Kind::Deny)
            continue;
        if (e.What == AccessEntry::Kind::Other)
            return e.Sid.empty() ? std::string("?") : e.Sid;
        if (!(e.Mask & kChangingRights) || trusted(e.Sid))
            continue;
        if (e.Sid == kCreatorOwner || e.Sid == kCreatorGroup)
            continue;
        // An inherit-only entry that nothing made inside inherits grants nothing.
        if ((e.Flags & kInheritOnly) && !(e.Flags & (kObjectInherit | kContainerInherit)))
            continue;
        return e.Sid;
    }
    return {};
}

std::string GrantedGroupName(const AccessEntry& entry) {
    return entry.Sid == kEveryoneSid ? std::string(kEveryoneGroupText) : entry.Sid;
}

AccessGrants AccessGrantsFor(std::string_view programDir, std::string_view dataDir) {
    AccessGrants grants;
    if (programDir != dataDir)
        grants.Folders.emplace_back(dataDir);
    // The row with an empty Sub is skipped because the base folder is decided above.
    for (const FolderSpec& folder : kFolders)
        if (folder.Base == TargetFolder::Data && !folder.Sub.empty())
            grants.Folders.push_back(JoinPath(dataDir, folder.Sub));
    // Names with a backslash lie in subfolders, whose own grants cover them by inheritance.
    if (programDir == dataDir)
        for (const ProductFile& file : kInstalledFiles)
            if (file.Target == TargetFolder::Data && file.Name.find('\\') == std::string_view::npos)
                grants.FilesAfterExtraction.push_back(JoinPath(dataDir, file.Name));
    return grants;
}

NewFolderAccess NewFolderAccessFor(std::string_view folder, std::string_view programDir,
                                   std::string_view dataDir) {
    return programDir == dataDir && folder == programDir ? NewFolderAccess::AdministratorsOnly
                                                         : NewFolderAccess::Inherited;
}

std::vector<RegistryValue> UninstallEntryValues(std::string_view programDir) {
    using enum RegistryValueKind;
    const std::string uninstaller = QuoteIfNeeded(JoinPath(programDir, kUninstallerExeName));
    // Each row fills the field its kind uses and leaves the other empty or zero.
    return {
        {"DisplayName", String, std::string(kProductName), 0},
        {"DisplayVersion", String, std::string(kDisplayVersion), 0},
        {"HelpLink", String, std::string(kWebSiteUrl), 0},
        {"LangID", String, std::string(kLangId), 0},
        {"Publisher", String, std::string(kUninstallPublisher), 0},
        {"NoModify", Dword, {}, 1},
        {"NoRepair", Dword, {}, 1},
        {"UninstallString", String, uninstaller, 0},
        {"URLInfoAbout", String, std::string(kWebSiteUrl), 0},
    };
}

bool IsDatabaseFile(std::string_view name) {
    return name.find(kDatabaseNameMark) != std::string_view::npos;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    // An empty folder also gets the separator, so "" and "data" give "\data".
    if (path.empty() || path.back() != '\\')
        path += '\\';
    path += name;
    return path;
}

std::string RestartQuestionText() {
    std::string text(kInstallSucceededText);
    text += "\r\n\r\n";
    text += kRestartNeededText;
    text += "\r\n\r\n";
    text += kRestartQuestionText;
    return text;
}

std::string QuestionText(Question question) {
    // Without a default label, compilers can warn when a new Question has no case.
    switch (question) {
    case Question::ExistingFolders:
        return std::string(kFoldersExistText);
    case Question::Restart:
        return RestartQuestionText();
    }
    return {};
}

RegistryValue StoredForm(const RegistryValue& value) {
    RegistryValue stored{value.Name, RegistryValueKind::Stored, {}, 0};
    switch (value.Kind) {
    case RegistryValueKind::Stored:
        return value;
    case RegistryValueKind::String: {
        const std::u16string text = Utf8ToUtf16(value.Text);
        stored.Type = kRegSz;
        for (const char16_t unit : text) {
            stored.Bytes += static_cast<char>(unit & 0xFF);
            stored.Bytes += static_cast<char>(unit >> 8);
        }
        stored.Bytes += std::string(2, '\0');
        break;
    }
    case RegistryValueKind::Dword:
        stored.Type = kRegDword;
        for (int shift = 0; shift < 32; shift += 8)
            stored.Bytes += static_cast<char>((value.Number >> shift) & 0xFF);
        break;
    }
    return stored;
}

std::optional<RegistryValue> PlainForm(const RegistryValue& value) {
    if (value.Kind != RegistryValueKind::Stored)
        return value;
    const auto byte = [&](size_t at) { return static_cast<unsigned char>(value.Bytes[at]); };
    RegistryValue plain{value.Name, RegistryValueKind::String, {}, 0};
    if (value.Type == kRegDword && value.Bytes.size() == 4) {
        plain.Kind = RegistryValueKind::Dword;
        plain.Number =
            byte(0) | byte(1) << 8 | byte(2) << 16 | static_cast<uint32_t>(byte(3)) << 24;
    } else if (value.Type == kRegSz && value.Bytes.size() % 2 == 0 && value.Bytes.size() >= 2) {
        std::u16string text;
        for (size_t at = 0; at + 2 < value.Bytes.size(); at += 2)
            text += static_cast<char16_t>(byte(at) | byte(at + 1) << 8);
        plain.Text = Utf16ToUtf8(text);
    } else {
        return std::nullopt;
    }
    // Only what a write gives back byte for byte: one NUL at the end, none
    // inside, and text that survives the round trip through UTF-8.
    if (plain.Text.find('\0') != std::string::npos || StoredForm(plain) != value)
        return std::nullopt;
    return plain;
}

namespace {

// Each place's row stands at the place's own position.
constexpr bool RowsInPlaceOrder() {
    for (size_t at = 0; at < kRegistryPlaces.size(); ++at)
        if (static_cast<size_t>(kRegistryPlaces[at].Place) != at)
            return false;
    return true;
}
static_assert(RowsInPlaceOrder());

} // namespace

std::string_view RegistryPath(RegistryPlace place) {
    const auto at = static_cast<size_t>(place);
    if (at >= kRegistryPlaces.size())
        throw std::logic_error("a registry place without its row: " + std::to_string(at));
    return kRegistryPlaces[at].Path;
}

} // namespace zelvona::install
