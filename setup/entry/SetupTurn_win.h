// One setup at a time: two would run two database server installers over
// the same temporary files.
#pragma once

#include "WinHandles.h"

namespace zelvona {

// The turn is a mutex that only administrators (and SYSTEM) can make, so no
// standard user can take it first and keep every later setup out.
//
// Where Windows has private namespaces (Vista and later) it lives in one
// whose boundary is the Administrators group: only a process in which that
// group is in force can make the namespace, and only Administrators and
// SYSTEM may open it. Where it has none (XP), or does not carry them out
// (Wine), the mutex is named in Global\, where anyone may make an object of
// that name first: an existing one counts only when Administrators or SYSTEM
// own it (the setup makes its own with Administrators as the owner).
// Something else under the name holds nobody back: the setups pass over it
// to the next name of a short row, so they are still kept apart; with every
// name of the row taken by others, a setup runs without a turn.
class SetupTurn {
public:
    SetupTurn();
    ~SetupTurn();
    SetupTurn(const SetupTurn&) = delete;
    SetupTurn& operator=(const SetupTurn&) = delete;

    // No other setup holds the turn; this process has it until its end.
    bool Granted() const { return granted_; }

private:
    HANDLE namespace_ = nullptr; // the private namespace, open while the mutex lives
    UniqueHandle mutex_;
    bool granted_ = false;
};

} // namespace zelvona
