// The toolchain's threading runtime calls GetTickCount64, which the kernel32
// of Windows XP lacks: importing it would keep the 32-bit programs from
// loading there at all. This definition of the import slot takes the place
// of the import library's, so the system's function is used where it exists
// and a 64-bit count built from GetTickCount elsewhere.
#if defined(_WIN32) && !defined(_WIN64)

#include <windows.h>

#include <atomic>
#include <cstdint>

namespace {

using Function = ULONGLONG(WINAPI*)();

// Constant-initialised, without a guarded static: the threading runtime's own
// waits call in here, and a guard may wait on that runtime.
std::atomic<Function> systemFunction{nullptr};
std::atomic<bool> lookedUp{false};
// The 32-bit count wraps every 49.7 days; the wraps seen are kept in the high
// half, the last count seen in the low half, updated by any thread.
std::atomic<uint64_t> extendedCount{0};

ULONGLONG WINAPI TickCount64() {
    if (!lookedUp.load(std::memory_order_acquire)) {
        // Threads that race here store the same value.
        systemFunction.store(reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(
                                 GetModuleHandleW(L"kernel32.dll"), "GetTickCount64"))),
                             std::memory_order_relaxed);
        lookedUp.store(true, std::memory_order_release);
    }
    if (const Function system = systemFunction.load(std::memory_order_relaxed))
        return system();
    uint64_t seen = extendedCount.load();
    for (;;) {
        const DWORD now = GetTickCount();
        uint64_t wraps = seen >> 32;
        if (now < static_cast<DWORD>(seen))
            ++wraps;
        const uint64_t next = (wraps << 32) | now;
        if (extendedCount.compare_exchange_weak(seen, next))
            return next;
    }
}

} // namespace

extern "C" {
// The name the import library gives the slot that callers jump through.
extern void* const zelvonaTickCount64Slot __asm__("__imp__GetTickCount64@0");
void* const zelvonaTickCount64Slot = reinterpret_cast<void*>(&TickCount64);
}

#endif
