/*
 * Holds at most one HFONT and deletes it on destruction; a move leaves the source empty, so the
 * font is not deleted twice.
 */
#pragma once

#include <utility>

#include <windows.h>

namespace vcl
{

// Owns a font made with CreateFontIndirectW.
class GdiFont
{
  public:
    GdiFont() = default;
    explicit GdiFont(HFONT font) noexcept : font_(font) {}
    ~GdiFont()
    {
        if (font_ != nullptr)
            DeleteObject(font_);
    }
    GdiFont(GdiFont&& other) noexcept : font_(std::exchange(other.font_, nullptr)) {}
    GdiFont& operator=(GdiFont&& other) noexcept
    {
        // The font held until now passes to other and is deleted when other is destroyed.
        std::swap(font_, other.font_);
        return *this;
    }
    GdiFont(const GdiFont&) = delete;
    GdiFont& operator=(const GdiFont&) = delete;

    HFONT Get() const noexcept { return font_; }

  private:
    HFONT font_ = nullptr;
};

} // namespace vcl
