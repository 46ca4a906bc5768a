// A form's window as the system sees it. This executable's import of DefWindowProcW is pointed at a
// recorder for the length of a test, so the test sees what the form hands on to the system.
#include "classlib/TForm.h"
#include "ui/frmMainControls.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <windows.h>

namespace korvane::tests
{
namespace
{

using WindowProcedure = LRESULT(WINAPI*)(HWND, UINT, WPARAM, LPARAM);

// Points this executable's import of `function` from `dll` at `replacement` until destroyed.
class ImportPatch
{
  public:
    ImportPatch(const char* dll, const char* function, void* replacement) : slot_(FindSlot(dll, function))
    {
        if (slot_ != nullptr)
            original_ = Swap(replacement);
    }
    ~ImportPatch()
    {
        if (slot_ != nullptr)
            Swap(original_);
    }
    ImportPatch(const ImportPatch&) = delete;
    ImportPatch& operator=(const ImportPatch&) = delete;

    bool Found() const noexcept { return slot_ != nullptr; }

  private:
    static void** FindSlot(const char* dll, const char* function)
    {
        auto* const base = reinterpret_cast<unsigned char*>(GetModuleHandleW(nullptr));
        const auto* const nt =
            reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
        const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        for (auto* descriptor = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
             descriptor->Name != 0; ++descriptor)
        {
            if (_stricmp(reinterpret_cast<const char*>(base + descriptor->Name), dll) != 0)
                continue;
            auto* names = reinterpret_cast<IMAGE_THUNK_DATA64*>(base + descriptor->OriginalFirstThunk);
            auto* slots = reinterpret_cast<IMAGE_THUNK_DATA64*>(base + descriptor->FirstThunk);
            for (; names->u1.AddressOfData != 0; ++names, ++slots)
            {
                if (IMAGE_SNAP_BY_ORDINAL64(names->u1.Ordinal))
                    continue;
                const auto* const byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
                if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0)
                    return reinterpret_cast<void**>(&slots->u1.Function);
            }
        }
        return nullptr;
    }

    void* Swap(void* value)
    {
        DWORD protection = 0;
        VirtualProtect(slot_, sizeof(void*), PAGE_READWRITE, &protection);
        void* const previous = *slot_;
        *slot_ = value;
        VirtualProtect(slot_, sizeof(void*), protection, &protection);
        return previous;
    }

    void** slot_;
    void* original_ = nullptr;
};

std::vector<HWND> ncDestroyHandles; // what DefWindowProcW was given with WM_NCDESTROY

LRESULT WINAPI RecordingDefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    static const auto system = reinterpret_cast<WindowProcedure>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "DefWindowProcW")));
    if (message == WM_NCDESTROY)
        ncDestroyHandles.push_back(window);
    return system(window, message, wParam, lParam);
}

class MainWindowForm : public classlib::TForm
{
  public:
    MainWindowForm()
        : TForm(L"TFORM1", {{L"Button1Click", [](classlib::EventSource*) {}}},
                {{L"Edit1", ui::Edit1Id}, {L"Edit2", ui::Edit2Id}, {L"Button1", ui::Button1Id}})
    {
    }
};

// The system's own clean-up of a window runs in DefWindowProcW at WM_NCDESTROY, and needs the
// window's handle even though the form has already let go of it.
TEST(FormWindow, LastMessageReachesTheSystemWithTheWindowsHandle)
{
    const ImportPatch patch("user32.dll", "DefWindowProcW", reinterpret_cast<void*>(&RecordingDefWindowProc));
    ASSERT_TRUE(patch.Found());
    ncDestroyHandles.clear();
    HWND window = nullptr;
    {
        const MainWindowForm form;
        window = form.Handle();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(form.Name(), L"Form1");
    }
    EXPECT_FALSE(IsWindow(window));
    ASSERT_EQ(ncDestroyHandles.size(), 1u);
    EXPECT_EQ(ncDestroyHandles.front(), window);
}

} // namespace
} // namespace korvane::tests
