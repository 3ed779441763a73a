// The run's way back: the actions done, in order (InstallActions.h), each
// knowing how to put its own change back. A run that ends as failed calls
// Undo(), which puts them back latest first; one that succeeds calls
// Finish(), which drops what was kept for the way back (the backups). Each
// is put back on its own: one that cannot be is left, and the log says why.
//
// A run that is killed undoes nothing: the next run clears the names it left
// (a planned step of the files step, InstallPlan::Leftovers).
//
// The actions reach the machine through the port itself, and what they say
// goes to the run's log through the front end (InstallUi::Noted). A folder
// the run holds is reached through its hold (`heldAt`): the caller keeps
// every hold until Undo() or Finish() has returned.
#pragma once

#include "InstallPorts.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelvona::install {

class InstallAction;

// What an action reaches as it is done, undone or finished.
class ActionContext {
public:
    using Sayer = std::function<void(const std::string& line)>;
    using HoldLookup = std::function<InstallSystem::FolderHold*(const std::string& path)>;

    InstallSystem& System() const { return system_; }
    // A line for the run's log.
    void Said(const std::string& line) const { say_(line); }
    // The run's hold on the folder at `path`, or none.
    InstallSystem::FolderHold* HeldAt(const std::string& path) const { return heldAt_(path); }
    // Whether an action done wrote a value into `place` that a failed run
    // leaves: the key then stays with it.
    bool KeyKept(RegistryPlace place) const;
    // One part of an undo or a finish, on its own: what it raises is said,
    // `head` and `what` before the error, and the rest goes on. Only
    // std::exception is met: anything else ends the whole undo or finish.
    void OnItsOwn(std::string_view head, const std::string& what,
                  const std::function<void()>& part) const;

private:
    friend class Rollback;
    ActionContext(InstallSystem& system, Sayer say, HoldLookup heldAt,
                  const std::vector<std::unique_ptr<InstallAction>>& done)
        : system_(system), say_(std::move(say)), heldAt_(std::move(heldAt)), done_(done) {}

    InstallSystem& system_;
    Sayer say_;
    HoldLookup heldAt_;
    const std::vector<std::unique_ptr<InstallAction>>& done_;
};

// One change of the run and its way back, decided as the change is made.
// Each kind has `Outcome Do(const ActionContext&)`, which reads the earlier
// state it needs first, refuses a change it could not put back, and carries
// the change out through the port.
class InstallAction {
public:
    virtual ~InstallAction() = default;
    // Whether it has anything to put back or to say: a change refused, or
    // one that found its result there already, has not.
    virtual bool Changed() const = 0;
    // What it is about, for the log when putting it back raises: a path or a key.
    virtual std::string What() const = 0;
    // Said before anything is put back: what a failed run leaves whatever it does.
    virtual std::string_view SaidFirst() const { return {}; }
    // Puts back what it changed, its latest part first, or says why it stays.
    virtual void Undo(const ActionContext& context) = 0;
    // The run succeeded: what was kept for the way back goes.
    virtual void Finish(const ActionContext& /*context*/) {}
    // Whether it wrote into `place` a value that a failed run leaves.
    virtual bool KeepsKey(RegistryPlace /*place*/) const { return false; }
};

class Rollback {
public:
    Rollback(InstallSystem& system, ActionContext::Sayer say, ActionContext::HoldLookup heldAt)
        : context_(system, std::move(say), std::move(heldAt), done_) {}
    Rollback(const Rollback&) = delete;
    Rollback& operator=(const Rollback&) = delete;

    // Carries out one action and keeps it for the way back; gives what its
    // Do() gives. Kept before it is done: what it changed before an error
    // it raised is put back too.
    template <typename Action, typename... Args> auto Do(Args&&... args) {
        auto action = std::make_unique<Action>(std::forward<Args>(args)...);
        Action& doing = *action;
        done_.push_back(std::move(action));
        return doing.Do(context_);
    }

    // Puts back what the run changed, the latest action first.
    void Undo();
    // The run succeeded: each action drops what it kept for the way back (a
    // failure leaves a backup for the next run to remove).
    void Finish();

private:
    std::vector<std::unique_ptr<InstallAction>> done_;
    ActionContext context_;
};

} // namespace zelvona::install
