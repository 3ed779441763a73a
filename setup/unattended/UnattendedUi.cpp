#include "UnattendedUi.h"

#include "UnattendedText.h"
#include "frontend/FrontendText.h"
#include "install/InstallRules.h"
#include "install/InstallText.h"

#include <stdexcept>
#include <utility>

namespace zelvona::unattended {

namespace {

// The box's caption.
std::string KindName(install::InstallUi::MessageKind kind) {
    return std::string(kind == install::InstallUi::MessageKind::Error ? kErrorCaption
                                                                      : kInformationCaption);
}

std::string StepName(install::InstallUi::Step step) {
    switch (step) {
    case install::InstallUi::Step::DatabaseServer:
        return std::string(kStepDatabaseServerText);
    case install::InstallUi::Step::ProgramFiles:
        return std::string(kStepProgramFilesText);
    case install::InstallUi::Step::ShortcutsAndRegistration:
        return std::string(kStepShortcutsText);
    }
    return "?";
}

} // namespace

UnattendedUi::UnattendedUi(const Request& request, InstallLog& log, install::InstallUi* display,
                           MessageBoxes* boxes, ResponsiveRunner keepResponsive)
    : request_(request), log_(log), display_(display), boxes_(boxes),
      keepResponsive_(std::move(keepResponsive)) {
    if (!boxes_ && !request_.BoxesSuppressed())
        throw std::logic_error("message boxes are needed unless suppressed");
}

void UnattendedUi::RunStarted() {
    if (display_)
        display_->RunStarted();
}

void UnattendedUi::WorkEnded(bool completed) {
    if (completed)
        log_.Write(std::string(kHeadlineLogText) + std::string(install::kHeadlineDone));
    if (display_)
        display_->WorkEnded(completed);
}

void UnattendedUi::RunEnded() {
    closed_ = true;
    if (display_)
        display_->RunEnded();
}

void UnattendedUi::StatusChanged(const std::string& text) {
    log_.Write(text.empty() ? std::string(kStatusClearedLogText)
                            : std::string(kStatusLogText) + text);
    if (display_)
        display_->StatusChanged(text);
}

void UnattendedUi::ProgressChanged(Progress progress, bool stepped) {
    if (stepped) {
        log_.Write(std::string(kBarSteppedLogText) + std::to_string(progress.Position) + "/" +
                   std::to_string(progress.Maximum));
    } else {
        log_.Write(std::string(kBarSetLogText) + std::to_string(progress.Position));
        if (progress.Maximum != progress_.Maximum)
            log_.Write(std::string(kBarRangeLogText) + std::to_string(progress.Maximum));
    }
    progress_ = progress;
    if (display_)
        display_->ProgressChanged(progress, stepped);
}

void UnattendedUi::ShowMessage(MessageKind kind, const std::string& text) {
    if (request_.BoxesSuppressed()) {
        log_.Write(std::string(kMessageLogText) + KindName(kind) + std::string(kWithoutBoxText) +
                   "): " + text);
        return;
    }
    log_.Write(std::string(kMessageBoxLogText) + KindName(kind) + "): " + text);
    boxes_->ShowMessage(kind, text);
    log_.Write(kAnswerOkLogText);
}

bool UnattendedUi::Ask(const std::string& text, const std::optional<bool>& answer,
                       const std::string& why) {
    log_.Write(std::string(kQuestionLogText) + text);
    bool yes;
    std::string source = why;
    if (answer) {
        yes = *answer;
    } else if (request_.BoxesSuppressed()) {
        yes = false;
        source = "/SUPPRESSMSGBOXES";
    } else {
        yes = boxes_->Confirm(text);
        source = kAnsweredInBoxText;
    }
    log_.Write(std::string(kAnswerLogText) + std::string(yes ? kYesText : kNoText) + " (" + source +
               ")");
    return yes;
}

bool UnattendedUi::Confirm(install::Question question) {
    const std::string text = install::QuestionText(question);
    if (question == install::Question::ExistingFolders) {
        std::optional<bool> answer;
        if (request_.Existing)
            answer = *request_.Existing == ExistingAnswer::Keep;
        return Ask(text, answer, answer ? (*answer ? "/EXISTING=keep" : "/EXISTING=abort") : "");
    }
    if (question == install::Question::Restart && request_.NoRestart)
        return Ask(text, false, "/NORESTART");
    return Ask(text, std::nullopt, "");
}

void UnattendedUi::QuestionAnsweredBefore(install::Question question, bool yes) {
    log_.Write(std::string(kQuestionLogText) + install::QuestionText(question));
    log_.Write(std::string(kAnswerLogText) + std::string(yes ? kYesText : kNoText) + " (" +
               std::string(kAnsweredBeforeText) + ")");
}

void UnattendedUi::Noted(const std::string& line) {
    log_.Write(line);
    if (display_)
        display_->Noted(line);
}

void UnattendedUi::StepStarted(Step step) {
    log_.Write(std::string(kStepStartedLogText) + StepName(step));
}

void UnattendedUi::StepEnded(Step step, bool succeeded) {
    log_.Write(std::string(kStepEndedLogText) + StepName(step) +
               std::string(succeeded ? kStepSucceededText : kStepFailedText));
}

void UnattendedUi::PackageChecked(bool sound, const std::string& problem) {
    log_.Write(sound ? std::string(kPackageSoundLogText)
                     : std::string(kPackageDamagedLogText) + problem);
}

void UnattendedUi::ProductFileDone(const std::string& path, FileResult result, uint64_t size,
                                   const std::string& reason) {
    switch (result) {
    case FileResult::Extracted:
        log_.Write(std::string(kFileExtractedLogText) + path + " (" + std::to_string(size) +
                   std::string(kBytesText) + ")");
        break;
    case FileResult::KeptExisting:
        log_.Write(std::string(kDatabaseKeptLogText) + path);
        break;
    case FileResult::NotInPackage:
        log_.Write(std::string(kFileNotInPackageLogText) + path);
        break;
    case FileResult::Failed:
        log_.Write(std::string(kFileNotExtractedLogText) + path + ": " + reason);
        break;
    }
}

void UnattendedUi::KeepResponsiveWhile(const std::function<void()>& work) {
    if (display_)
        display_->KeepResponsiveWhile(work);
    else if (keepResponsive_)
        keepResponsive_(work);
    else
        work();
}

} // namespace zelvona::unattended
