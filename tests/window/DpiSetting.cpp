/*
 * Writes the user's LogPixels value on construction and throws DriverError if the registry refuses
 * it; destruction writes 96, whatever value was there before, and ignores a failure.
 */
#include "tests/window/DpiSetting.h"

#include "tests/window/DriverError.h"

#include <windows.h>

namespace korvane::tests::window
{

namespace
{

constexpr DWORD RestoredDpi = 96;

bool WriteLogPixels(DWORD dpi)
{
    return RegSetKeyValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels", REG_DWORD, &dpi, sizeof dpi) ==
           ERROR_SUCCESS;
}

} // namespace

DpiSetting::DpiSetting(int dpi)
{
    if (!WriteLogPixels(static_cast<DWORD>(dpi)))
        throw DriverError("cannot set LogPixels to " + std::to_string(dpi));
}

DpiSetting::~DpiSetting()
{
    WriteLogPixels(RestoredDpi);
}

} // namespace korvane::tests::window
