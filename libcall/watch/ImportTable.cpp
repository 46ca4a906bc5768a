#include "libcall/watch/ImportTable.h"

namespace korvane::libcall
{
namespace
{

void WriteSlot(void** slot, void* value) noexcept
{
    DWORD protection = 0;
    if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection))
        return;
    *slot = value;
    VirtualProtect(slot, sizeof *slot, protection, &protection);
}

} // namespace

void RedirectImports(HMODULE module,
                     const std::function<void*(const char* dllName, const char* name, void* address)>& visit)
{
    // The loader has checked these headers when it mapped the module.
    auto* const base = reinterpret_cast<BYTE*>(module);
    const auto& dos = *reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto& nt = *reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos.e_lfanew);
    if (nt.OptionalHeader.NumberOfRvaAndSizes <= IMAGE_DIRECTORY_ENTRY_IMPORT)
        return;
    const IMAGE_DATA_DIRECTORY& imports = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0 || imports.Size == 0)
        return;
    for (auto* descriptor = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         descriptor->Name != 0; ++descriptor)
    {
        if (descriptor->FirstThunk == 0)
            continue;
        const char* const dllName = reinterpret_cast<const char*>(base + descriptor->Name);
        auto** slot = reinterpret_cast<void**>(base + descriptor->FirstThunk);
        // Without the names' table the slots hold addresses only: each is told by its address.
        if (descriptor->OriginalFirstThunk == 0)
        {
            for (; *slot != nullptr; ++slot)
                if (void* const replacement = visit(dllName, nullptr, *slot))
                    WriteSlot(slot, replacement);
            continue;
        }
        const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA64*>(base + descriptor->OriginalFirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slot)
        {
            const char* const name =
                IMAGE_SNAP_BY_ORDINAL64(names->u1.Ordinal)
                    ? nullptr
                    : reinterpret_cast<const char*>(
                          reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData)->Name);
            if (void* const replacement = visit(dllName, name, *slot))
                WriteSlot(slot, replacement);
        }
    }
}

} // namespace korvane::libcall
