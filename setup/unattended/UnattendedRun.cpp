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

std::string Meaning(int code) {
    switch (code) {
    case kExitInstalled:
        return "a telepítés elkészült";
    case kExitCommandLine:
        return "hibás parancssor, nem települt semmi";
    case kExitFailed:
        return "a telepítés nem sikerült";
    case kExitExistingFolders:
        return "a célmappák már léteznek, a telepítés leállt";
    case kExitRestartNeeded:
        return "a telepítés elkészült, a számítógépet újra kell indítani";
    default:
        return "?";
    }
}

ExitCode ExitCodeFor(install::RunOutcome outcome) {
    switch (outcome) {
    case install::RunOutcome::Installed:
    case install::RunOutcome::RestartRequested:
        return kExitInstalled;
    case install::RunOutcome::ExistingFoldersDeclined:
        return kExitExistingFolders;
    case install::RunOutcome::RestartPending:
        return kExitRestartNeeded;
    case install::RunOutcome::Failed:
    case install::RunOutcome::NotRun:
        break;
    }
    return kExitFailed;
}

std::string LayoutText(install::Layout layout) {
    switch (layout) {
    case install::Layout::ProgramFilesAndCommonData:
        return "a – Program Files és a közös alkalmazásadat-mappa";
    case install::Layout::ProgramFilesByArgument:
        return "b – Program Files és a közös alkalmazásadat-mappa (Win7 argumentum)";
    case install::Layout::DriveRoot:
        return "c – a célmeghajtó gyökerében: " + std::string(kProductName);
    }
    return "?";
}

std::string ComponentsText(const install::InstallChoices& choices) {
    if (choices.InstallProgram && choices.InstallDatabaseServer)
        return "program, dbserver";
    if (choices.InstallProgram)
        return "program";
    return choices.InstallDatabaseServer ? "dbserver" : "(nincs)";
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
        log_->Write(std::string(kApplicationTitle) + " – " + std::string(what));
        log_->Write("Parancssor: " + environment.CommandLineText);
        log_->Write("Kapcsolók: " +
                    (request.SwitchesText.empty() ? std::string("(nincs)") : request.SwitchesText));
    }

    InstallLog& Log() { return *log_; }
    bool Suppressed() const { return suppressed_; }

    // A fault that no log may hold: a box, or standard error when boxes
    // are suppressed.
    void Tell(const std::string& text) {
        if (!suppressed_)
            boxes_->ShowMessage(InstallUi::MessageKind::Error, text);
        else if (environment_.StandardError)
            environment_.StandardError(text);
        else
            std::fprintf(stderr, "%s\n", text.c_str());
    }

    // A failure said in the log and, unless boxes are suppressed and the log
    // holds it, to a person.
    void Report(const std::string& message) {
        log_->Write(message);
        if (!suppressed_ || !log_->Writing())
            Tell(message);
    }

    int End(int code, std::string_view meaning = {}) {
        log_->Write("Eredmény: kilépési kód " + std::to_string(code) + " – " +
                    (meaning.empty() ? Meaning(code) : std::string(meaning)));
        return code;
    }

private:
    const UnattendedEnvironment& environment_;
    MessageBoxes* boxes_;
    const bool suppressed_;
    std::optional<InstallLog> log_;
};

} // namespace

int RunUnattendedBuild(const Request& request, const UnattendedEnvironment& environment,
                       MessageBoxes* boxes, const std::filesystem::path& folder) {
    Session session(request, environment, boxes, "telepítő csomag készítése");
    if (!request.Errors.empty()) {
        session.Report(ErrorMessage(request));
        return session.End(kExitCommandLine);
    }
    const std::filesystem::path package =
        (folder.empty() ? std::filesystem::current_path() : folder) /
        PathFromUtf8(kPackageFileName);
    session.Log().Write("Csomag: " + PathToUtf8(package));
    TXArchive archive;
    // A short write leaves a damaged package behind: a failure like any other.
    const PackageBuildOutcome outcome = BuildProductPackageFor(archive, folder);
    if (outcome.Ended != PackageBuildOutcome::Result::Written) {
        session.Report(outcome.Failure);
        return session.End(kExitFailed, "a csomag készítése nem sikerült");
    }
    std::error_code ec;
    session.Log().Write("Csomag elkészült: " + PathToUtf8(package) + " (" +
                        std::to_string(std::filesystem::file_size(package, ec)) + " bájt)");
    return session.End(kExitInstalled, "a csomag elkészült");
}

int RunUnattended(const Request& request, const UnattendedEnvironment& environment,
                  InstallSystem& system, InstallUi* display, MessageBoxes* boxes) {
    Session session(request, environment, boxes, "telepítés varázsló nélkül");
    InstallLog& log = session.Log();
    const bool suppressed = session.Suppressed();
    const auto refuse = [&session](const std::string& message) {
        session.Report(message);
        return session.End(kExitCommandLine);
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
        log.Write("Windows: " + environment.WindowsLabel + " (fő verziószám " +
                  std::to_string(environment.System.OsMajorVersion) + ")");
        log.Write(std::string("Célmeghajtó: ") + choices.Drive + ":");
        log.Write("Összetevők: " + ComponentsText(choices) +
                  (request.Components ? " (/COMPONENTS)" : " (a varázsló első oldala szerint)"));
    } catch (const std::exception& e) {
        // Nothing was installed: the program could not start its work.
        session.Report(std::string("Hiba: ") + e.what());
        return session.End(kExitCommandLine);
    }

    LoggingInstallSystem loggedSystem(system, log);
    UnattendedUi ui(request, log, display, suppressed ? nullptr : boxes,
                    environment.KeepResponsive);
    install::InstallPlan plan;
    try {
        plan = install::Plan(choices, install::ReadMachine(system, choices, environment.System));
        // An unknown system folder is the files step's failure, said there.
        if (choices.InstallProgram && plan.Unknown.empty())
            log.Write("Mappaelrendezés: " + LayoutText(plan.FolderLayout));
        for (const std::string& line : install::DescribePlan(plan))
            log.Write(line);
        // Settled before anything is installed, the database server
        // included, so that stopping here leaves the machine as it was; the
        // files step takes the plan's answer.
        if (plan.FoldersExist) {
            plan.ExistingFoldersAnswer = ui.Confirm(install::Question::ExistingFolders);
            if (!*plan.ExistingFoldersAnswer)
                return session.End(kExitExistingFolders);
        }
    } catch (const std::exception& e) {
        session.Report(std::string("Hiba: ") + e.what());
        return session.End(kExitCommandLine);
    }
    install::InstallSequence run(ui, loggedSystem, std::move(plan));

    int code = kExitFailed;
    std::string meaning;
    try {
        code = ExitCodeFor(run.Run());
        // The deployment tool's own code for it, said in the log by what it means.
        if (code == kExitRestartNeeded) {
            code = request.RestartExitCode.value_or(kExitRestartNeeded);
            meaning = Meaning(kExitRestartNeeded);
        }
    } catch (...) {
        // The wizard would stay open on its progress page; a run that
        // nobody watches ends, with the error in the log.
        std::string text = "Ismeretlen hiba";
        try {
            throw;
        } catch (const std::exception& e) {
            text = e.what();
        } catch (...) {
        }
        log.Write("Hiba: " + text);
        if (!suppressed)
            boxes->ShowRaisedError(text);
        if (!ui.WindowClosed())
            ui.RunEnded();
        code = kExitFailed;
    }
    return session.End(code, meaning);
}

} // namespace zelvona::unattended
