#include "UnattendedUi.h"

#include "install/InstallRules.h"
#include "install/InstallText.h"

#include <stdexcept>
#include <utility>

namespace zelvona::unattended {

namespace {

std::string KindName(install::InstallUi::MessageKind kind) {
    return kind == install::InstallUi::MessageKind::Error ? "Hiba" : "Információ";
}

std::string StepName(install::InstallUi::Step step) {
    switch (step) {
    case install::InstallUi::Step::DatabaseServer:
        return "adatbáziskezelő telepítése";
    case install::InstallUi::Step::ProgramFiles:
        return "program mappák és fájlok";
    case install::InstallUi::Step::ShortcutsAndRegistration:
        return "parancsikonok és eltávolítási bejegyzés";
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
        log_.Write("Címsor: " + std::string(install::kHeadlineDone));
    if (display_)
        display_->WorkEnded(completed);
}

void UnattendedUi::RunEnded() {
    closed_ = true;
    if (display_)
        display_->RunEnded();
}

void UnattendedUi::StatusChanged(const std::string& text) {
    log_.Write(text.empty() ? std::string("Állapotsor törölve") : "Állapotsor: " + text);
    if (display_)
        display_->StatusChanged(text);
}

void UnattendedUi::ProgressChanged(Progress progress, bool stepped) {
    if (stepped) {
        log_.Write("Folyamatjelző lép: " + std::to_string(progress.Position) + "/" +
                   std::to_string(progress.Maximum));
    } else {
        log_.Write("Folyamatjelző beállítva: " + std::to_string(progress.Position));
        if (progress.Maximum != progress_.Maximum)
            log_.Write("Folyamatjelző tartománya: 0.." + std::to_string(progress.Maximum));
    }
    progress_ = progress;
    if (display_)
        display_->ProgressChanged(progress, stepped);
}

void UnattendedUi::ShowMessage(MessageKind kind, const std::string& text) {
    if (request_.BoxesSuppressed()) {
        log_.Write("Üzenet (" + KindName(kind) + ", üzenetablak nélkül): " + text);
        return;
    }
    log_.Write("Üzenetablak (" + KindName(kind) + "): " + text);
    boxes_->ShowMessage(kind, text);
    log_.Write("Válasz: OK");
}

bool UnattendedUi::Ask(const std::string& text, const std::optional<bool>& answer,
                       const std::string& why) {
    log_.Write("Kérdés (Megerősítés): " + text);
    bool yes;
    std::string source = why;
    if (answer) {
        yes = *answer;
    } else if (request_.BoxesSuppressed()) {
        yes = false;
        source = "/SUPPRESSMSGBOXES";
    } else {
        yes = boxes_->Confirm(text);
        source = "üzenetablakban";
    }
    log_.Write(std::string("Válasz: ") + (yes ? "Igen" : "Nem") + " (" + source + ")");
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
    log_.Write("Kérdés (Megerősítés): " + install::QuestionText(question));
    log_.Write(std::string("Válasz: ") + (yes ? "Igen" : "Nem") +
               " (a telepítés előtt megválaszolva)");
}

void UnattendedUi::StepStarted(Step step) {
    log_.Write("Lépés kezdete: " + StepName(step));
}

void UnattendedUi::StepEnded(Step step, bool succeeded) {
    log_.Write("Lépés vége: " + StepName(step) + (succeeded ? " – sikerült" : " – nem sikerült"));
}

void UnattendedUi::PackageChecked(bool sound, const std::string& problem) {
    log_.Write(sound ? std::string("A telepítő csomag ép") : "A telepítő csomag hibás: " + problem);
}

void UnattendedUi::ProductFileDone(const std::string& path, FileResult result, uint64_t size,
                                   const std::string& reason) {
    switch (result) {
    case FileResult::Extracted:
        log_.Write("Fájl kibontva: " + path + " (" + std::to_string(size) + " bájt)");
        break;
    case FileResult::KeptExisting:
        log_.Write("Meglévő adatbázis megtartva: " + path);
        break;
    case FileResult::NotInPackage:
        log_.Write("A fájl nincs a csomagban: " + path);
        break;
    case FileResult::Failed:
        log_.Write("Fájl kibontása nem sikerült: " + path + ": " + reason);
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
