/*
 * Runs the work on a second thread, which sets an event as its last step, while the calling thread
 * dispatches messages until then.
 */
#include "ResponsiveWork_win.h"

#include "ProcessLauncher.h" // WaitDispatchingMessages
#include "WinHandles.h"

#include <windows.h>

#include <exception>
#include <thread>

namespace zelvona {

void RunDispatchingMessages(const std::function<void()>& work) {
    UniqueHandle done(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!done) {
        work();
        return;
    }
    std::exception_ptr error;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            // An exception that left the thread's function would end the process, so it is carried
            // over and raised after the join.
            error = std::current_exception();
        }
        ::SetEvent(done.Get());
    });
    WaitDispatchingMessages(done.Get());
    worker.join();
    if (error)
        std::rethrow_exception(error);
}

} // namespace zelvona
