// The install run's window port for a run without the wizard.
//
// Every status text, progress step, message, answer and note of the run goes
// to the log, in the order the run produces them. What a person could see
// goes on to a progress display (the window's progress page with /SILENT;
// none with /VERYSILENT), and so do the notes, for a display that keeps a
// log; unless boxes are suppressed, messages go to real message boxes. Long
// archive work runs as the display keeps responsive, else as the program's
// other windows do (`keepResponsive`), else inline.
// Questions are answered by the switches where they say something:
//   existing folders  /EXISTING; with boxes suppressed and no /EXISTING: abort
//   restart           No with /NORESTART or with boxes suppressed
//   anything else     No when boxes are suppressed (as the close box would)
#pragma once

#include "InstallLog.h"
#include "Request.h"
#include "frontend/MessageBoxes.h"
#include "install/InstallPorts.h"

#include <functional>
#include <string>

namespace zelvona::unattended {

class UnattendedUi final : public install::InstallUi {
public:
    // `display` may be null (no window); `boxes` may be null only when the
    // command line suppresses them; `keepResponsive` may be empty.
    using ResponsiveRunner = std::function<void(const std::function<void()>& work)>;
    UnattendedUi(const Request& request, InstallLog& log, install::InstallUi* display,
                 MessageBoxes* boxes, ResponsiveRunner keepResponsive = {});

    void RunStarted() override;
    void WorkEnded(bool completed) override;
    void RunEnded() override;
    void StatusChanged(const std::string& text) override;
    void ProgressChanged(Progress progress, bool stepped) override;
    void ShowMessage(MessageKind kind, const std::string& text) override;
    bool Confirm(install::Question question) override;
    void QuestionAnsweredBefore(install::Question question, bool yes) override;
    // Written to the log as it is, and passed on to the display.
    void Noted(const std::string& line) override;

    void StepStarted(Step step) override;
    void StepEnded(Step step, bool succeeded) override;
    void PackageChecked(bool sound, const std::string& problem) override;
    void ProductFileDone(const std::string& path, FileResult result, uint64_t size,
                         const std::string& reason) override;
    void KeepResponsiveWhile(const std::function<void()>& work) override;

    bool WindowClosed() const { return closed_; }

private:
    bool Ask(const std::string& text, const std::optional<bool>& answer, const std::string& why);

    const Request& request_;
    InstallLog& log_;
    install::InstallUi* display_;
    MessageBoxes* boxes_;
    ResponsiveRunner keepResponsive_;
    Progress progress_; // the bar as the run last set it: a new range is logged
    bool closed_ = false;
};

} // namespace zelvona::unattended
