#include "libcall/watch/Registrations.h"

#include "runtime/win32/ModuleName.h"

#include <cwchar>
#include <iterator>

namespace korvane::libcall
{

std::wstring_view PhaseName(LibraryPhase phase) noexcept
{
    switch (phase)
    {
    case LibraryPhase::Load:
        return L"load";
    case LibraryPhase::Call:
        return L"call";
    case LibraryPhase::Unload:
        return L"unload";
    }
    return L"?";
}

Registrations::Registrations(DWORD sessionThread, bool describe)
    : sessionThread_(sessionThread), describe_(describe), gate_(std::make_shared<CallbackGate>()),
      windows_(sessionThread)
{
}

Registrations::~Registrations()
{
    // A record that a callback may still come through, long after the session, is kept for as long as
    // the process lives: a few dozen bytes for each object the library ended without waiting.
    static std::mutex keptLock;
    static std::vector<std::unique_ptr<CallbackRecord>> kept;
    const std::lock_guard hold(keptLock);
    for (auto& record : records_)
        if (!record->settled)
            kept.push_back(std::move(record));
}

LibraryPhase Registrations::Phase() const noexcept
{
    const std::lock_guard hold(lock_);
    return phase_;
}

void Registrations::EnterPhase(LibraryPhase phase) noexcept
{
    const std::lock_guard hold(lock_);
    phase_ = phase;
}

void Registrations::AddModule(HMODULE module)
{
    const auto base = reinterpret_cast<std::uintptr_t>(module);
    const auto& dos = *reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto& nt = *reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos.e_lfanew);
    Module added{base, nt.OptionalHeader.SizeOfImage, runtime::ModuleFileName(module)};
    const std::lock_guard hold(lock_);
    modules_.push_back(std::move(added));
}

bool Registrations::IsLibraryAddress(std::uintptr_t address) const noexcept
{
    const std::lock_guard hold(lock_);
    for (const Module& module : modules_)
        if (address >= module.base && address - module.base < module.size)
            return true;
    return false;
}

HMODULE Registrations::Library() const noexcept
{
    const std::lock_guard hold(lock_);
    return modules_.empty() ? nullptr : reinterpret_cast<HMODULE>(modules_.front().base);
}

std::wstring Registrations::Whereabouts(std::uintptr_t address) const
{
    wchar_t offset[24];
    {
        const std::lock_guard hold(lock_);
        for (const Module& module : modules_)
            if (address >= module.base && address - module.base < module.size)
            {
                std::swprintf(offset, std::size(offset), L"+0x%llX",
                              static_cast<unsigned long long>(address - module.base));
                return module.name + offset;
            }
    }
    // Another module's, such as the common controls' subclass procedure.
    HMODULE module = nullptr;
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(address), &module))
    {
        std::swprintf(offset, std::size(offset), L"+0x%llX",
                      static_cast<unsigned long long>(address - reinterpret_cast<std::uintptr_t>(module)));
        return runtime::ModuleFileName(module) + offset;
    }
    std::swprintf(offset, std::size(offset), L"%016llX", static_cast<unsigned long long>(address));
    return offset;
}

void Registrations::Add(LeftoverKind kind, std::uintptr_t handle, std::uintptr_t detail, std::uintptr_t callback,
                        std::wstring name)
{
    const std::lock_guard hold(lock_);
    entries_.push_back(Entry{kind, phase_, Fate::Open, handle, detail, callback, describe_ ? std::move(name) : L""});
}

Registrations::Ending Registrations::End(LeftoverKind kind, std::uintptr_t handle, std::uintptr_t detail, bool deferred)
{
    const std::lock_guard hold(lock_);
    // The newest first: a handle the system hands out again belongs to the latest registration.
    for (std::size_t index = entries_.size(); index-- > 0;)
    {
        Entry& entry = entries_[index];
        if (entry.kind != kind || entry.handle != handle || (detail != 0 && entry.detail != detail))
            continue;
        const Fate before = entry.fate;
        if (before == Fate::Open || before == Fate::EndingDeferred)
            entry.fate = deferred ? Fate::EndingDeferred : Fate::EndedByLibrary;
        else if (before == Fate::EndedBySession)
            entry.fate = Fate::LibraryCameLate;
        else
            continue; // ended long ago: an older registration of a handle handed out again
        return {true, before};
    }
    return {};
}

void Registrations::SettingChanged(LeftoverKind kind, std::uintptr_t before, std::uintptr_t now)
{
    const std::lock_guard hold(lock_);
    for (Entry& entry : entries_)
        if (entry.kind == kind && entry.fate == Fate::Open)
        {
            if (now == entry.handle)
                entry.fate = Fate::EndedByLibrary;
            else
                entry.detail = now;
            return;
        }
    if (now != before)
        entries_.push_back(Entry{kind, phase_, Fate::Open, before, now, 0, {}});
}

void Registrations::Finished(LeftoverKind kind, std::uintptr_t handle)
{
    const std::lock_guard hold(lock_);
    for (std::size_t index = entries_.size(); index-- > 0;)
        if (Entry& entry = entries_[index]; entry.kind == kind && entry.handle == handle)
        {
            if (entry.fate == Fate::Open)
                entry.fate = Fate::EndedByLibrary;
            return;
        }
}

CallbackRecord* Registrations::NewRecord(void* callback, void* context)
{
    auto record = std::make_unique<CallbackRecord>();
    record->gate = gate_;
    record->callback = callback;
    record->context = context;
    const std::lock_guard hold(lock_);
    records_.push_back(std::move(record));
    return records_.back().get();
}

std::uintptr_t Registrations::OpenHandleOf(LeftoverKind kind, std::uintptr_t detail, std::uintptr_t callback) const
{
    const std::lock_guard hold(lock_);
    for (std::size_t index = entries_.size(); index-- > 0;)
        if (const Entry& entry = entries_[index];
            entry.kind == kind && entry.fate == Fate::Open && entry.detail == detail && entry.callback == callback)
            return entry.handle;
    return 0;
}

CallbackRecord* Registrations::RecordOf(LeftoverKind kind, void* object) const
{
    const std::lock_guard hold(lock_);
    for (std::size_t index = entries_.size(); index-- > 0;)
        if (const Entry& entry = entries_[index];
            entry.kind == kind && entry.handle == reinterpret_cast<std::uintptr_t>(object))
            return reinterpret_cast<CallbackRecord*>(entry.detail);
    return nullptr;
}

void Registrations::EndMembersOf(void* owner, bool waited)
{
    const std::lock_guard hold(lock_);
    for (Entry& entry : entries_)
    {
        if (entry.detail == 0 || (entry.fate != Fate::Open && entry.fate != Fate::EndingDeferred))
            continue;
        if (entry.kind != LeftoverKind::PoolTimer && entry.kind != LeftoverKind::PoolWork &&
            entry.kind != LeftoverKind::PoolWait && entry.kind != LeftoverKind::QueueTimer)
            continue;
        auto* const record = reinterpret_cast<CallbackRecord*>(entry.detail);
        if (record->owner == owner)
        {
            record->ended = true;
            record->settled = waited;
            entry.fate = Fate::EndedByLibrary;
        }
    }
}

void Registrations::ComInitialized(bool ole)
{
    Add(LeftoverKind::ComApartment, ole ? 1u : 0u);
}

void Registrations::ComUninitialized(bool ole)
{
    // The latest initialisation of the same kind is the one undone.
    End(LeftoverKind::ComApartment, ole ? 1u : 0u);
}

int Registrations::OpenComInitializations(bool ole) const noexcept
{
    const std::lock_guard hold(lock_);
    int open = 0;
    for (const Entry& entry : entries_)
        if (entry.kind == LeftoverKind::ComApartment && entry.handle == (ole ? 1u : 0u) && entry.fate == Fate::Open)
            ++open;
    return open;
}

void Registrations::Describe(Entry& entry, std::wstring what)
{
    const std::lock_guard hold(lock_);
    entry.description = std::move(what);
}

void Registrations::AddUndone(Leftover leftover)
{
    const std::lock_guard hold(lock_);
    undone_.push_back(std::move(leftover));
}

void Registrations::LockAcquired(std::uintptr_t lock)
{
    if (!IsLibraryAddress(lock))
        return;
    const std::lock_guard hold(lock_);
    for (auto& [address, holders] : locksHeld_)
        if (address == lock)
        {
            ++holders;
            return;
        }
    locksHeld_.emplace_back(lock, 1u);
}

void Registrations::LockReleased(std::uintptr_t lock)
{
    const std::lock_guard hold(lock_);
    for (auto held = locksHeld_.begin(); held != locksHeld_.end(); ++held)
        if (held->first == lock)
        {
            if (--held->second == 0)
                locksHeld_.erase(held);
            return;
        }
}

std::vector<std::uintptr_t> Registrations::LocksHeld() const
{
    const std::lock_guard hold(lock_);
    std::vector<std::uintptr_t> locks;
    for (const auto& [address, holders] : locksHeld_)
        locks.push_back(address);
    return locks;
}

std::vector<Leftover> Registrations::Leftovers() const
{
    const std::lock_guard hold(lock_);
    std::vector<Leftover> leftovers = undone_;
    for (const Entry& entry : entries_)
        if (entry.fate == Fate::EndedBySession)
            leftovers.push_back({entry.kind, entry.madeIn, entry.description, entry.callback});
    return leftovers;
}

} // namespace korvane::libcall
