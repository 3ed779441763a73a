#include "InstallRollback.h"

#include "InstallText.h"

#include <algorithm>
#include <exception>

namespace zelvona::install {

bool ActionContext::KeyKept(RegistryPlace place) const {
    return std::any_of(done_.begin(), done_.end(),
                       [&](const auto& action) { return action->KeepsKey(place); });
}

void ActionContext::OnItsOwn(std::string_view head, const std::string& what,
                             const std::function<void()>& part) const {
    try {
        part();
    } catch (const std::exception& e) {
        Said(std::string(head) + what + ": " + e.what());
    }
}

void Rollback::Undo() {
    if (std::none_of(done_.begin(), done_.end(),
                     [](const auto& action) { return action->Changed(); })) {
        done_.clear();
        return;
    }
    context_.Said(std::string(kUndoStartText));
    for (const auto& action : done_)
        if (action->Changed() && !action->SaidFirst().empty())
            context_.Said(std::string(action->SaidFirst()));
    for (auto it = done_.rbegin(); it != done_.rend(); ++it)
        if ((*it)->Changed())
            context_.OnItsOwn(kNotUndoneText, (*it)->What(), [&] { (*it)->Undo(context_); });
    done_.clear();
}

void Rollback::Finish() {
    for (const auto& action : done_)
        action->Finish(context_);
    done_.clear();
}

} // namespace zelvona::install
