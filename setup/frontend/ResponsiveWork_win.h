// How a front end with a window keeps it painting and answering while long
// archive work runs (InstallUi::KeepResponsiveWhile): the wizard's window,
// the /SILENT window and, with /VERYSILENT, the hidden application window,
// whose answer to a log-off question holds the session's end off.
#pragma once

#include <functional>

namespace zelvona {

// Runs `work` on a thread of its own while this thread dispatches its
// windows' messages, as during the database installer's run; returns when
// the work is done and raises what it raised. Inline when no thread can be
// waited for.
void RunDispatchingMessages(const std::function<void()>& work);

} // namespace zelvona
