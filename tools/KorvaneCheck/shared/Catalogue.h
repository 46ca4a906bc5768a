#pragma once
// Every check the checker makes, in one table: a stable id that people and CI files refer to, the
// group it belongs to, the step of Korvane's press it looks at, and the one-line expectation that
// --list-checks prints. A finding in the report names its check by the id.

#include "tools/KorvaneCheck/shared/Stage.h"

#include <optional>
#include <span>
#include <string_view>

namespace korvane::tools
{

enum class CheckId
{
    ImportFound,
    Loads,
    LoadTime,
    NoLoadInDllMain,
    NoWaitInDllMain,
    ExportFound,
    NoFault,
    AllocationFailureHandled,
    AnswerBlock,
    SizeHeader,
    NulInside,
    InputUnchanged,
    ReleasesOwnBlocks,
    NoQuitPosted,
    Unloaded,
    BlocksReleased,
    FloatingPoint,
    ThreadSettings,
    ProcessSettings,
    NoThreadLeft,
    NoHandlerLeft,
    NoFilterLeft,
    ProceduresKept,
    NoWindowLeft,
    NoTimerLeft,
    NoHookLeft,
    NoCallbackLeft,
    NoSlotLeft,
    NoConsoleLeft,
    NoModuleLeft,
    NoLockLeft,
    NoLateCall,
    ProcessGoesOn,
    NoMemoryLeak,
    NoHandleLeak,
};

struct CheckInfo
{
    CheckId id;
    std::wstring_view key;         // short kebab-case, stable: "size-header"
    std::wstring_view group;       // "imports", "load", "answer", ...
    Stage step;                    // the step of a press it looks at
    std::wstring_view expectation; // what holds for a library that keeps the contract
};

// The catalogue, in the order the checks run.
std::span<const CheckInfo> Catalogue() noexcept;

const CheckInfo& InfoOf(CheckId id) noexcept;

// The check with the id `key`, if there is one.
std::optional<CheckId> FindCheck(std::wstring_view key) noexcept;

} // namespace korvane::tools
