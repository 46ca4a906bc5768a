#pragma once
// How much work one look-up may still do. Every loop of the readers that a file's contents drive (units,
// entries, attributes, line opcodes, range entries, symbols) spends from it, so that no file, however
// large or twisted, keeps the checker busy for longer than a person waits for a fault's line.

#include <cstdint>

namespace korvane::tools
{

class WorkBudget
{
  public:
    explicit WorkBudget(std::uint64_t steps) noexcept : left_(steps) {}

    // Takes `steps` from the budget; false, from now on, once it is spent.
    bool Spend(std::uint64_t steps = 1) noexcept
    {
        if (exhausted_ || steps > left_)
        {
            exhausted_ = true;
            return false;
        }
        left_ -= steps;
        return true;
    }

    bool Exhausted() const noexcept { return exhausted_; }

  private:
    std::uint64_t left_;
    bool exhausted_ = false;
};

} // namespace korvane::tools
