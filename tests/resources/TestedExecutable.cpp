#include "tests/resources/TestedExecutable.h"

#include <shellapi.h>

namespace korvane::tests::resources
{

std::wstring TestedExecutable()
{
    int count = 0;
    const runtime::LocalMemoryOwner<wchar_t*> arguments(CommandLineToArgvW(GetCommandLineW(), &count));
    for (int i = 1; i < count; ++i)
    {
        const std::wstring argument = arguments.Get()[i];
        if (!argument.starts_with(L"--gtest"))
        {
            // A path given from the build's own (Unix) side resolves against the current drive.
            wchar_t full[MAX_PATH];
            const DWORD length = GetFullPathNameW(argument.c_str(), MAX_PATH, full, nullptr);
            return length > 0 && length < MAX_PATH ? std::wstring(full, length) : argument;
        }
    }
    return {};
}

runtime::ModuleOwner LoadAsResources(const std::wstring& path)
{
    return runtime::ModuleOwner(
        LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
}

std::span<const std::byte> ResourceBytes(HMODULE module, const wchar_t* name, const wchar_t* type)
{
    HRSRC const found = FindResourceW(module, name, type);
    if (found == nullptr)
    {
        return {};
    }
    // A resource stays mapped as long as its module; there is nothing to free.
    const void* const data = LockResource(LoadResource(module, found));
    return {static_cast<const std::byte*>(data), data == nullptr ? 0 : SizeofResource(module, found)};
}

} // namespace korvane::tests::resources
