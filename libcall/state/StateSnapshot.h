#pragma once
// A snapshot of several kinds of state at once, taken before a library is loaded and compared after
// it is gone. Each kind is a small class that knows how to read itself, put itself back and say what
// it holds; adding a kind is adding it to a snapshot's list.
//
// A kind provides:
//   static constexpr std::wstring_view Name;   what it is, for a person: "the thread's locale"
//   static Kind Capture();                     the state now
//   void Restore() const;                      makes it the state again
//   bool Same(const Kind& other) const;        whether nothing a program relies on differs
//   std::wstring Describe() const;             its value, for a person: "0409"

#include <cwchar>
#include <iterator>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace korvane::libcall
{

// A setting's number as a kind's Describe() spells it: hexadecimal capitals, at least `digits` of them.
inline std::wstring SettingHex(unsigned long long value, int digits)
{
    wchar_t text[24];
    std::swprintf(text, std::size(text), L"%0*llX", digits, value);
    return text;
}

// One kind that differs between two snapshots, for a person.
struct StateChange
{
    std::wstring_view what;
    std::wstring before;
    std::wstring after;
};

template <typename... Kinds> class StateSnapshot
{
  public:
    static StateSnapshot Capture() { return StateSnapshot(Kinds::Capture()...); }

    template <typename Kind> const Kind& Get() const noexcept { return std::get<Kind>(kinds_); }
    template <typename Kind> void Set(const Kind& kind) noexcept { std::get<Kind>(kinds_) = kind; }

    // The kinds that differ in `later`, in the order of the list.
    std::vector<StateChange> ChangesTo(const StateSnapshot& later) const
    {
        std::vector<StateChange> changes;
        (AddChange<Kinds>(later, changes), ...);
        return changes;
    }

    // Puts back each kind that differs in `now`, in the order of the list.
    void RestoreWhereChanged(const StateSnapshot& now) const { (RestoreIfChanged<Kinds>(now), ...); }

  private:
    explicit StateSnapshot(Kinds... kinds) : kinds_(std::move(kinds)...) {}

    template <typename Kind> void AddChange(const StateSnapshot& later, std::vector<StateChange>& changes) const
    {
        const Kind& before = Get<Kind>();
        const Kind& after = later.Get<Kind>();
        if (!before.Same(after))
            changes.push_back({Kind::Name, before.Describe(), after.Describe()});
    }

    template <typename Kind> void RestoreIfChanged(const StateSnapshot& now) const
    {
        if (!Get<Kind>().Same(now.Get<Kind>()))
            Get<Kind>().Restore();
    }

    std::tuple<Kinds...> kinds_;
};

} // namespace korvane::libcall
