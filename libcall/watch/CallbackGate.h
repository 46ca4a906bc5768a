#pragma once
// The one way a callback the library handed the system reaches the library: through a trampoline of
// the program's that asks this gate first. Once the session closes the gate, on its way to the
// unload, a callback that comes due runs the trampoline only, never the library; the session waits
// for the callbacks already inside the library before it lets the library go. The gate outlives the
// session: a callback may come due long after.

#include <atomic>
#include <memory>

namespace korvane::libcall
{

class CallbackGate
{
  public:
    // A callback about to enter the library: false once the gate is closed, and then it must not.
    bool Enter() noexcept
    {
        running_.fetch_add(1);
        if (open_.load())
            return true;
        running_.fetch_sub(1);
        return false;
    }
    void Leave() noexcept { running_.fetch_sub(1); }

    // A callback that the system will run once, queued: the session waits for it too.
    void Queue() noexcept { queued_.fetch_add(1); }
    void Dequeue() noexcept { queued_.fetch_sub(1); }

    void Close() noexcept { open_.store(false); }
    bool IsOpen() const noexcept { return open_.load(); }
    // Nothing of the library runs on another thread now, and nothing queued is left to run.
    bool Drained() const noexcept { return running_.load() == 0 && queued_.load() == 0; }

  private:
    std::atomic<bool> open_{true};
    std::atomic<long> running_{0};
    std::atomic<long> queued_{0};
};

using SharedGate = std::shared_ptr<CallbackGate>;

// Enters the gate for one callback and leaves it at the end of the scope.
class GateEntry
{
  public:
    explicit GateEntry(CallbackGate& gate) noexcept : gate_(gate), entered_(gate.Enter()) {}
    ~GateEntry()
    {
        if (entered_)
            gate_.Leave();
    }
    GateEntry(const GateEntry&) = delete;
    GateEntry& operator=(const GateEntry&) = delete;
    explicit operator bool() const noexcept { return entered_; }

  private:
    CallbackGate& gate_;
    bool entered_;
};

} // namespace korvane::libcall
