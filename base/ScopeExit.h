// Runs an action when a scope is left, by return or by exception: for the
// one-off undo steps that have no resource type of their own (a flag set
// for the length of a call, a member reset). Portable.
#pragma once

#include <utility>

namespace zelvona {

template <typename F> class ScopeExit {
public:
    explicit ScopeExit(F action) : action_(std::move(action)) {}
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    ~ScopeExit() { action_(); }

private:
    F action_;
};

} // namespace zelvona
