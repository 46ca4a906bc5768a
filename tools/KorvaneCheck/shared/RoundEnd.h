#pragma once
// How a round in a child process came to its end, as the child tells the parent.

#include <string_view>

namespace korvane::tools
{

enum class RoundEnd
{
    Completed,
    NotLoaded, // the load failed with RoundResult::loadError
    NoExport,  // loaded, but there is no GetMyText
};

struct RoundResult
{
    RoundEnd end = RoundEnd::Completed;
    unsigned long loadError = 0;
};

} // namespace korvane::tools
