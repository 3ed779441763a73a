#include "UnattendedRun.h"

#include "FileAccess.h"
#include "LoggingInstallSystem.h"
#include "ProductBuild.h"
#include "ProductInfo.h"
#include "UnattendedText.h"
#include "install/InstallRules.h"
#include "install/InstallSequence.h"
#include "install/InstallText.h"

#include <cstdio>
#include <optional>

namespace zelvona::unattended {

using install::InstallSystem;
using install::InstallUi;

namespace {

Ending EndingOf(install::RunOutcome outcome) {
    switch (outcome) {
    case install::RunOutcome::Installed:
    case install::RunOutcome::RestartRequested:
        return Ending::Installed;
    case install::RunOutcome::ExistingFoldersDeclined:
        return Ending::ExistingFolders;
    case install::RunOutcome::RestartPending:
        return Ending::RestartNeeded;
    case install::RunOutcome::Failed:
        break;
    }
    return Ending::Failed;
}

std::string LayoutText(install::Layout layout) {
    switch (layout) {
    case install::Layout::ProgramFilesAndCommonData:
        return std::string(kLayoutProgramFilesText);
    case install::Layout::ProgramFilesByArgument:
        return std::string(kLayoutByArgumentText);
    case install::Layout::DriveRoot:
        return std::string(kLayoutDriveRootText) + std::string(kProductName);
    }
    return "?";
}

std::string ComponentsText(const install::InstallChoices& choices) {
    if (choices.InstallProgram && choices.InstallDatabaseServer)
        return "program, dbserver";
    if (choices.InstallProgram)
        return "program";
    return choices.InstallDatabaseServer ? "dbserver" : std::string(kNoneText);
}

} // namespace

std::string ErrorMessage(const Request& request) {
    std::string text(kCommandLineFaultHeader);
    for (const std::string& error : request.Errors)
        text += "\r\n" + error;
    text += "\r\n" + std::string(kHelpHint);
    return text;
}

std::filesystem::path LogPath(const Request& request, const std::filesystem::path& tempFolder) {
    if (!request.Log)
        return {};
    if (!request.LogFile.empty())
        return PathFromUtf8(request.LogFile);
    return tempFolder / PathFromUtf8(kDefaultLogName);
}

install::InstallChoices ChoicesFor(const Request& request, bool firebirdPresent) {
    install::InstallChoices choices;
    if (request.Components) {
        choices.InstallProgram = request.Components->Program;
        choices.InstallDatabaseServer = request.Components->DatabaseServer;
    } else {
        // As the first page presets them; its question about an installed
        // server is not asked: the list is the answer.
        choices.InstallProgram = true;
        choices.InstallDatabaseServer = !firebirdPresent;
    }
    choices.Drive = request.Drive.value_or('C');
    choices.FirstArgument = request.FirstArgument;
    // No window of ours means none of the server installer's either, and no
    // box of its may wait for a person when ours may not.
    choices.ServerInstaller.NoWindow = request.Level == UiLevel::VerySilent;
    choices.ServerInstaller.SuppressMessageBoxes = request.BoxesSuppressed();
    return choices;
}

namespace {

void ToStandardError(const UnattendedEnvironment& environment, const std::string& text) {
    if (environment.StandardError)
        environment.StandardError(text);
    else
        std::fprintf(stderr, "%s\n", text.c_str());
}

// The log's opening lines, the same for every run without the wizard and
// for the refusal beside a running setup.
void WriteOpeningLines(InstallLog& log, std::string_view what, const Request& request,
                       const UnattendedEnvironment& environment) {
    log.Write(std::string(kApplicationTitle) + " – " + std::string(what));
    log.Write(std::string(kCommandLineLogText) + environment.CommandLineText);
    log.Write(std::string(kSwitchesLogText) +
              (request.SwitchesText.empty() ? std::string(kNoneText) : request.SwitchesText));
}

// What every run without the wizard shares: where faults are said, the log
// and its opening lines, and the closing line with the exit code.
class Session {
public:
    Session(const Request& request, const UnattendedEnvironment& environment,
            MessageBoxes* boxes, std::string_view what)
        : environment_(environment), boxes_(boxes),
          suppressed_(request.BoxesSuppressed() || !boxes) {
        const std::filesystem::path logPath = LogPath(request, environment.TempFolder);
        if (logPath.empty())
            log_.emplace();
        else
            log_.emplace(logPath, [this](const std::string& text) { Tell(text); });
        WriteOpeningLines(*log_, what, request, environment);
    }

    InstallLog& Log() { return *log_; }
    bool Suppressed() const { return suppressed_; }

    // A fault that no log may hold: a box, or standard error when boxes
    // are suppressed.
    void Tell(const std::string& text) {
        if (!suppressed_)
            boxes_->ShowMessage(InstallUi::MessageKind::Error, text);
        else
            ToStandardError(environment_, text);
    }

    // A failure said in the log and, unless boxes are suppressed and the log
    // holds it, to a person.
    void Report(const std::string& message) {
        log_->Write(message);
        if (!suppressed_ || !log_->Writing())
            Tell(message);
    }

    // The closing line; returns the code, the ending's own unless given.
    int End(Ending ending, std::optional<int> code = {}) {
        const int exitCode = code.value_or(ExitCode(ending));
        log_->Write(ClosingLine(ending, exitCode));
        return exitCode;
    }

private:
    const UnattendedEnvironment& environment_;
    MessageBoxes* boxes_;
    const bool suppressed_;
    std::optional<InstallLog> log_;
};

} // namespace

int RefuseWhileAnotherRuns(const Request& request, const UnattendedEnvironment& environment,
                           MessageBoxes* boxes,
                           const std::function<bool(const std::filesystem::path&)>& heldByOthers) {
    const std::string text(kSetupAlreadyRunningText);
    bool logged = false;
    const std::filesystem::path logPath =
        request.Unattended() ? LogPath(request, environment.TempFolder) : std::filesystem::path();
    // The same /LOG as the run under way is common in a deployment script:
    // emptied here, that run's log would be lost and then written on past
    // its end.
    if (!logPath.empty() && !(heldByOthers && heldByOthers(logPath))) {
        InstallLog log(logPath, [&environment](const std::string& fault) {
            ToStandardError(environment, fault);
        });
        WriteOpeningLines(log, kUnattendedInstallTitle, request, environment);
        log.Write(text);
        log.Write(ClosingLine(Ending::AnotherSetupRuns));
        logged = log.Writing();
    }
    if (!request.BoxesSuppressed())
        boxes->ShowMessage(InstallUi::MessageKind::Information, text);
    else if (!logged)
        ToStandardError(environment, text);
    return ExitCode(Ending::AnotherSetupRuns);
}

int RunUnattendedBuild(const Request& request, const UnattendedEnvironment& environment,
                       MessageBoxes* boxes, const std::filesystem::path& folder) {
    Session session(request, environment, boxes, kUnattendedBuildTitle);
    if (!request.Errors.empty()) {
        session.Report(ErrorMessage(request));
        return session.End(Ending::CommandLine);
    }
    const std::filesystem::path package =
        (folder.empty() ? std::filesystem::current_path() : folder) /
        PathFromUtf8(kPackageFileName);
    session.Log().Write(std::string(kPackageLogText) + PathToUtf8(package));
    TXArchive archive;
    // A short write leaves a damaged package behind: a failure like any other.
    const PackageBuildOutcome outcome = BuildProductPackageFor(archive, folder);
    if (outcome.Ended != PackageBuildOutcome::Result::Written) {
        session.Report(outcome.Failure);
        return session.End(Ending::PackageNotBuilt);
    }
    std::error_code ec;
    session.Log().Write(std::string(kPackageBuiltLogText) + PathToUtf8(package) + " (" +
                        std::to_string(std::filesystem::file_size(package, ec)) +
                        std::string(kBytesText) + ")");
    return session.End(Ending::PackageBuilt);
}

int RunUnattended(const Request& request, const UnattendedEnvironment& environment,
                  InstallSystem& system, InstallUi* display, MessageBoxes* boxes) {
    Session session(request, environment, boxes, kUnattendedInstallTitle);
    InstallLog& log = session.Log();
    const bool suppressed = session.Suppressed();
    const auto refuse = [&session](const std::string& message) {
        session.Report(message);
        return session.End(Ending::CommandLine);
    };
    if (!request.Errors.empty())
        return refuse(ErrorMessage(request));

    install::InstallChoices choices;
    try {
        if (request.Drive) {
            const install::DriveKind kind = environment.DriveKindOf
                                                ? environment.DriveKindOf(*request.Drive)
                                                : install::DriveKind::Fixed;
            if (!install::IsUsableDrive(kind))
                return refuse(std::string(kCommandLineFaultHeader) + "\r\n" +
                              std::string(kDriveUnusableText) + "/DRIVE=" + *request.Drive + ":");
        }
        choices = ChoicesFor(request, environment.FirebirdPresent);
        log.Write(std::string(kWindowsLogText) + environment.WindowsLabel +
                  std::string(kMajorVersionText) +
                  std::to_string(environment.System.OsMajorVersion) + ")");
        log.Write(std::string(kTargetDriveLogText) + choices.Drive + ":");
        log.Write(
            std::string(kComponentsLogText) + ComponentsText(choices) +
            std::string(request.Components ? kComponentsBySwitchText : kComponentsByFirstPageText));
    } catch (const std::exception& e) {
        // Nothing was installed: the program could not start its work.
        session.Report(std::string(kErrorLogText) + e.what());
        return session.End(Ending::CommandLine);
    }

    LoggingInstallSystem loggedSystem(system, log);
    UnattendedUi ui(request, log, display, suppressed ? nullptr : boxes,
                    environment.KeepResponsive);
    install::InstallPlan plan;
    try {
        plan = install::Plan(choices, install::ReadMachine(system, choices, environment.System));
        // An unknown system folder is the files step's failure, said there.
        if (choices.InstallProgram && plan.Unknown.empty())
            log.Write(std::string(kLayoutLogText) + LayoutText(plan.FolderLayout));
        for (const std::string& line : install::DescribePlan(plan))
            log.Write(line);
        // Settled before anything is installed, the database server
        // included, so that stopping here leaves the machine as it was; the
        // files step takes the plan's answer.
        if (plan.FoldersExist) {
            plan.ExistingFoldersAnswer = ui.Confirm(install::Question::ExistingFolders);
            if (!*plan.ExistingFoldersAnswer)
                return session.End(Ending::ExistingFolders);
        }
    } catch (const std::exception& e) {
        session.Report(std::string(kErrorLogText) + e.what());
        return session.End(Ending::CommandLine);
    }
    install::InstallSequence run(ui, loggedSystem, std::move(plan));

    Ending ending = Ending::Failed;
    std::optional<int> code;
    try {
        ending = EndingOf(run.Run());
        // The deployment tool's own code for it, said in the log by what it means.
        if (ending == Ending::RestartNeeded)
            code = request.RestartExitCode;
    } catch (...) {
        // The wizard would stay open on its progress page; a run that
        // nobody watches ends, with the error in the log.
        std::string text(kUnknownErrorText);
        try {
            throw;
        } catch (const std::exception& e) {
            text = e.what();
        } catch (...) {
        }
        log.Write(std::string(kErrorLogText) + text);
        if (!suppressed)
            boxes->ShowRaisedError(text);
        if (!ui.WindowClosed())
            ui.RunEnded();
        ending = Ending::Failed;
    }
    return session.End(ending, code);
}

} // namespace zelvona::unattended
