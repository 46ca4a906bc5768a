#pragma once

#include <string>
#include <string_view>

namespace rtl
{

// UTF-8 to UTF-16; invalid sequences become U+FFFD.
std::wstring FromUtf8(std::string_view text);

} // namespace rtl
