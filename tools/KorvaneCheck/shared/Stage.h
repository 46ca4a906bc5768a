#pragma once
// The stages of checking a library, in one table: the step of Korvane's press a child process is at
// (written to the parent as it starts each), the step a check looks at (the catalogue), and how the
// report names each when something goes wrong there.

#include <optional>
#include <string_view>

namespace korvane::tools
{

enum class Stage
{
    File,        // the library's file, read by the parent
    Load,        // LoadLibrary, its DllMain at DLL_PROCESS_ATTACH
    Lookup,      // GetProcAddress
    Call,        // GetMyText
    Release,     // the answer taken over and released
    Unload,      // FreeLibrary, its DllMain at DLL_PROCESS_DETACH
    AfterUnload, // what the library left behind, looked for once it is gone
    Probe,       // a probe exception raised after the unload
    Series,      // the leak series: many loads in one process
    Every,       // each of them
};

struct StageInfo
{
    Stage stage;
    std::wstring_view key;   // in records and in the catalogue: "load"
    std::wstring_view where; // for a person: "in GetMyText"
};

const StageInfo& InfoOf(Stage stage) noexcept;

// The stage with the key `key`, if there is one.
std::optional<Stage> FindStage(std::wstring_view key) noexcept;

} // namespace korvane::tools
