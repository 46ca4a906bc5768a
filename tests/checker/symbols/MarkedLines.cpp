#include "tests/checker/symbols/MarkedLines.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace korvane::tools
{

unsigned MarkedLine(std::wstring_view source, std::string_view marker)
{
    std::ifstream file{std::filesystem::path(KORVANE_PLACES_SOURCES) / source};
    const std::string comment = "/* line: " + std::string(marker) + " */";
    unsigned number = 0;
    for (std::string line; std::getline(file, line);)
    {
        ++number;
        if (line.find(comment) != std::string::npos)
            return number;
    }
    return 0;
}

} // namespace korvane::tools
