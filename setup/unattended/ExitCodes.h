// How a run without the wizard ends: the exit code a deployment script
// reads, and what it means, in one table that the log's closing line, the
// help (/?) and the refusal beside a running setup all read
// (docs/unattended.md).
//
// Administrators' scripts rely on the codes, so they stay as they always
// were, and one code may stand for several endings: 1 is a faulty command
// line, a program that could not start its work, and another setup running;
// the log's closing line tells them apart.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace zelvona::unattended {

enum class Ending {
    Installed,
    PackageBuilt,
    CommandLine, // also: the program could not start its work
    AnotherSetupRuns,
    Failed,
    PackageNotBuilt,
    ExistingFolders,
    RestartNeeded, // installed; the restart was not done (/RESTARTEXITCODE: another code)
};

struct ExitCodeRow {
    Ending Kind;
    int Code;
    // The run did what it was asked, a restart left undone or not. A code of
    // an ending that did not can never be a restart's own (/RESTARTEXITCODE).
    bool Succeeded;
    // The log's closing line: "Eredmény: kilépési kód <Code> – <Meaning>".
    std::string_view Meaning;
    // The help's line of the code, "<Code> – <HelpLine>"; empty on a row whose
    // code an earlier row's line speaks for.
    std::string_view HelpLine;
};

// In the help's order.
inline constexpr ExitCodeRow kExitCodes[] = {
    {Ending::Installed, 0, true, "a telepítés elkészült", "a telepítés elkészült"},
    {Ending::PackageBuilt, 0, true, "a csomag elkészült", {}},
    {Ending::CommandLine, 1, false, "hibás parancssor, nem települt semmi",
     "hibás parancssor, vagy a telepítő nem tudott elindulni"},
    {Ending::AnotherSetupRuns, 1, false, "egy másik Zelvona telepítő fut, nem települt semmi", {}},
    {Ending::Failed, 3, false, "a telepítés nem sikerült", "a telepítés nem sikerült"},
    {Ending::PackageNotBuilt, 3, false, "a csomag készítése nem sikerült", {}},
    {Ending::ExistingFolders, 4, false, "a célmappák már léteznek, a telepítés leállt",
     "a célmappák már léteznek, és a válasz: abort (vagy Nem)"},
    {Ending::RestartNeeded, 8, true, "a telepítés elkészült, a számítógépet újra kell indítani",
     "a telepítés elkészült, de a számítógépet újra kell indítani (vagy a /RESTARTEXITCODE=N "
     "kódja)"},
};

constexpr const ExitCodeRow& ExitCodeRowOf(Ending ending) {
    for (const ExitCodeRow& row : kExitCodes)
        if (row.Kind == ending)
            return row;
    return kExitCodes[0]; // every ending has its row: checked below
}

constexpr int ExitCode(Ending ending) {
    return ExitCodeRowOf(ending).Code;
}

// True for a code that some ending which did not succeed ends with.
constexpr bool MeansFailure(int code) {
    for (const ExitCodeRow& row : kExitCodes)
        if (row.Code == code && !row.Succeeded)
            return true;
    return false;
}

namespace detail {
constexpr bool EveryEndingHasOneRow() {
    for (int e = 0; e <= static_cast<int>(Ending::RestartNeeded); ++e) {
        int rows = 0;
        for (const ExitCodeRow& row : kExitCodes)
            rows += static_cast<int>(row.Kind) == e;
        if (rows != 1)
            return false;
    }
    return true;
}
static_assert(EveryEndingHasOneRow(), "each ending needs exactly one row");
} // namespace detail

// The log's closing line, "Eredmény: kilépési kód <code> – <the ending's
// meaning>"; `code` is the ending's own unless the run was given another
// (/RESTARTEXITCODE).
std::string ClosingLine(Ending ending, int code);
inline std::string ClosingLine(Ending ending) {
    return ClosingLine(ending, ExitCode(ending));
}

// The help's lines of the codes, "<code> – <line>" each, CR LF after each.
std::string ExitCodesHelp();

} // namespace zelvona::unattended
