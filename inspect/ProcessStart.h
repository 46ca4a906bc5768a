#pragma once
// Starting a process on a system that now and then refuses for a moment: under Wine, CreateProcessW
// fails with error 1359 (ERROR_INTERNAL_ERROR) when its server is busy, and the same call succeeds a
// little later. Every part that starts processes (the checker's children, the test drivers, the
// benchmarks) starts them here.

#include <windows.h>

namespace korvane::inspect
{

// Whether a failed start with `error` may succeed when tried again a moment later.
bool StartFailureMayPass(DWORD error) noexcept;

// How often a start that may pass is tried.
inline constexpr int StartTries = 5;

// The pause after failed try `attempt` (1, 2, ...): 200 ms, doubled for each try after the first
// (0.2 + 0.4 + 0.8 + 1.6 s at most in all).
constexpr DWORD RetryPauseMilliseconds(int attempt)
{
    return DWORD{200} << (attempt - 1);
}

// Tries `attempt` until it returns something, at most StartTries times, with the growing pause after
// each try that returned nothing (a failure that may pass); `beforePause(n)` hears of each failed try n
// that is tried again. Nothing when every try failed. A failure that cannot pass is for `attempt` to
// return (or throw) as its outcome: it ends the tries.
template <typename Attempt, typename BeforePause>
auto Patiently(Attempt attempt, BeforePause beforePause) -> decltype(attempt())
{
    for (int n = 1;; ++n)
    {
        auto outcome = attempt();
        if (outcome || n == StartTries)
            return outcome;
        beforePause(n);
        Sleep(RetryPauseMilliseconds(n));
    }
}

// CreateProcessW with these arguments (no security attributes, no environment of its own), tried
// again after a growing pause while it fails in a way that may pass. FALSE, with the last error of
// the last try, when every try failed or the failure cannot pass.
BOOL StartProcessPatiently(const wchar_t* application, wchar_t* commandLine, BOOL inheritHandles, DWORD flags,
                           const wchar_t* directory, STARTUPINFOW* startup, PROCESS_INFORMATION* started) noexcept;

} // namespace korvane::inspect
