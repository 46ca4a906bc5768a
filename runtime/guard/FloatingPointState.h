#pragma once
// The processor's floating-point settings: the SSE control and status register (MXCSR) and the x87
// control word. The x64 calling convention makes them the caller's, but a library can change them
// and leave them so; the program puts its own back.

#include <cstdint>

namespace korvane::runtime
{

struct FloatingPointState
{
    static constexpr std::uint32_t MxcsrStatusFlags = 0x3F;

    std::uint32_t mxcsr = 0;
    std::uint16_t x87Control = 0;

    // The settings of this thread now.
    static FloatingPointState Current() noexcept
    {
        FloatingPointState state;
        __asm__ volatile("stmxcsr %0" : "=m"(state.mxcsr));
        __asm__ volatile("fnstcw %0" : "=m"(state.x87Control));
        return state;
    }

    // Makes these the thread's settings; x87 exceptions still pending are cleared first, so that
    // unmasking them cannot raise one the library left behind.
    void Restore() const noexcept
    {
        __asm__ volatile("fnclex\n\tfldcw %0" : : "m"(x87Control));
        __asm__ volatile("ldmxcsr %0" : : "m"(mxcsr));
    }

    // The same settings without MXCSR's sticky status flags (the exceptions raised so far), which
    // every float operation may set: what is left says how the processor computes.
    FloatingPointState Controls() const noexcept { return {mxcsr & ~MxcsrStatusFlags, x87Control}; }

    friend bool operator==(const FloatingPointState&, const FloatingPointState&) = default;
};

// Puts `settings` back when it goes out of scope, however the scope is left: after a library is
// unloaded, since its DllMain may change the settings too.
class RestoreOnExit
{
  public:
    explicit RestoreOnExit(const FloatingPointState& settings) noexcept : settings_(settings) {}
    ~RestoreOnExit() { settings_.Restore(); }
    RestoreOnExit(const RestoreOnExit&) = delete;
    RestoreOnExit& operator=(const RestoreOnExit&) = delete;

  private:
    const FloatingPointState& settings_;
};

} // namespace korvane::runtime
