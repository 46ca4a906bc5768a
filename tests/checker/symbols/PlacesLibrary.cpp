#include "tests/checker/symbols/PlacesLibrary.h"

namespace korvane::tools
{

std::wstring PlacesLibraryPath(const char* build)
{
    const std::string name(build);
    return L"places\\" + std::wstring(name.begin(), name.end()) + L".dll";
}

PlacesLibrary::PlacesLibrary(const std::wstring& path) : module_(LoadLibraryW(path.c_str())) {}

std::uint32_t PlacesLibrary::ExportRva(const char* name) const
{
    return RvaOf(reinterpret_cast<const void*>(GetProcAddress(module_.Get(), name)));
}

std::uint32_t PlacesLibrary::CallRva(const char* name) const
{
    using Place = void* (*)();
    const auto place = reinterpret_cast<Place>(reinterpret_cast<void*>(GetProcAddress(module_.Get(), name)));
    return place != nullptr ? RvaOf(place()) : 0;
}

std::uint32_t PlacesLibrary::RvaOf(const void* address) const noexcept
{
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address) -
                                      reinterpret_cast<std::uintptr_t>(module_.Get()));
}

} // namespace korvane::tools
