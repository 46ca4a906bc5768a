#pragma once
// The user's dpi setting of the Wine prefix (HKCU\Control Panel\Desktop, LogPixels), changed for the
// lifetime of this object: programs started meanwhile see the new value. 96 is put back at the end,
// the value the suite's prefix always has.

namespace korvane::tests::window
{

class DpiSetting
{
  public:
    explicit DpiSetting(int dpi);
    ~DpiSetting();
    DpiSetting(const DpiSetting&) = delete;
    DpiSetting& operator=(const DpiSetting&) = delete;
};

} // namespace korvane::tests::window
