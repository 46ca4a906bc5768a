// The icon group "MAINICON" inside the built Korvane.exe: the twelve images the shell and the
// window manager choose from, their stored formats, and that each one decodes and draws the mark.
#include "tests/resources/TestedExecutable.h"

#include "runtime/win32/HandleOwner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <compare>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include <windows.h>

namespace korvane::tests::resources
{
namespace
{

struct Image
{
    int size;
    int bits;
    bool png;
    // clang-tidy 14 takes the 0 that a defaulted <=> compares with for a null pointer.
    auto operator<=>(const Image&) const = default; // NOLINT(modernize-use-nullptr)
};

void PrintTo(const Image& image, std::ostream* out)
{
    *out << image.size << " px " << image.bits << " bit " << (image.png ? "PNG" : "DIB");
}

// 8-bit images for 256-colour screens and remote sessions, 32-bit ones with alpha for everything
// else; only the largest is PNG, which Windows before Vista cannot read.
const std::vector<Image> ExpectedImages = {
    {16, 8, false},  {24, 8, false},  {32, 8, false},  {48, 8, false},  {64, 8, false},   {16, 32, false},
    {24, 32, false}, {32, 32, false}, {48, 32, false}, {64, 32, false}, {128, 32, false}, {256, 32, true},
};

template <class T> T Read(std::span<const std::byte> bytes, std::size_t offset)
{
    T value{};
    if (offset + sizeof(T) <= bytes.size())
    {
        std::memcpy(&value, bytes.data() + offset, sizeof(T));
    }
    return value;
}

std::uint32_t ReadBigEndian32(std::span<const std::byte> bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4 && offset + i < bytes.size(); ++i)
    {
        value = value << 8 | std::to_integer<std::uint32_t>(bytes[offset + i]);
    }
    return value;
}

// One GRPICONDIRENTRY: 14 packed bytes in the RT_GROUP_ICON resource after a 6-byte header.
struct GroupEntry
{
    int width;
    int height;
    int planes;
    int bits;
    std::uint32_t bytes;
    std::uint16_t id;
};

// How a failure names the image it is about: "icon 3: 32 px, 8 bits".
std::string TraceOf(const GroupEntry& entry)
{
    return "icon " + std::to_string(entry.id) + ": " + std::to_string(entry.width) + " px, " +
           std::to_string(entry.bits) + " bits";
}

class Icon : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        module = LoadAsResources(TestedExecutable());
        ASSERT_TRUE(module) << "cannot map the executable, error " << GetLastError();
        const auto group = ResourceBytes(module.Get(), L"MAINICON", RT_GROUP_ICON);
        ASSERT_GE(group.size(), 6u) << "no icon group MAINICON";
        ASSERT_EQ(Read<std::uint16_t>(group, 0), 0) << "reserved";
        ASSERT_EQ(Read<std::uint16_t>(group, 2), 1) << "resource type: icon";
        const std::size_t count = Read<std::uint16_t>(group, 4);
        ASSERT_EQ(group.size(), 6 + 14 * count);
        for (std::size_t i = 0; i < count; ++i)
        {
            const std::size_t at = 6 + 14 * i;
            const auto side = [&](std::size_t offset) {
                const int stored = Read<std::uint8_t>(group, at + offset);
                return stored == 0 ? 256 : stored; // one byte: 0 stands for 256
            };
            entries.push_back({side(0), side(1), Read<std::uint16_t>(group, at + 4), Read<std::uint16_t>(group, at + 6),
                               Read<std::uint32_t>(group, at + 8), Read<std::uint16_t>(group, at + 12)});
        }
    }

    std::span<const std::byte> ImageBytes(const GroupEntry& entry) const
    {
        return ResourceBytes(module.Get(), MAKEINTRESOURCEW(entry.id), RT_ICON);
    }

    runtime::ModuleOwner module;
    std::vector<GroupEntry> entries;
};

bool IsPng(std::span<const std::byte> bytes)
{
    static constexpr unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return bytes.size() >= sizeof signature && std::memcmp(bytes.data(), signature, sizeof signature) == 0;
}

// Size, depth and format as the image's own header states them.
Image DescribedImage(std::span<const std::byte> bytes)
{
    if (IsPng(bytes))
    {
        // IHDR follows the signature: length, "IHDR", width, height, bit depth, colour type.
        EXPECT_EQ(ReadBigEndian32(bytes, 12), 0x49484452u) << "IHDR first";
        EXPECT_EQ(ReadBigEndian32(bytes, 16), ReadBigEndian32(bytes, 20)) << "square";
        EXPECT_EQ(Read<std::uint8_t>(bytes, 24), 8) << "8 bits per channel";
        EXPECT_EQ(Read<std::uint8_t>(bytes, 25), 6) << "colour type RGBA";
        return {static_cast<int>(ReadBigEndian32(bytes, 16)), 32, true};
    }
    const auto header = Read<BITMAPINFOHEADER>(bytes, 0);
    EXPECT_EQ(header.biSize, sizeof(BITMAPINFOHEADER));
    EXPECT_EQ(header.biHeight, 2 * header.biWidth) << "colour image and AND mask";
    EXPECT_EQ(header.biPlanes, 1);
    EXPECT_EQ(header.biCompression, static_cast<DWORD>(BI_RGB));
    // Every row is padded to 4 bytes; the mask has one bit per pixel.
    const std::size_t side = static_cast<std::size_t>(header.biWidth);
    const std::size_t palette = header.biBitCount <= 8 ? 4u << header.biBitCount : 0;
    const std::size_t colourRow = (side * header.biBitCount + 31) / 32 * 4;
    const std::size_t maskRow = (side + 31) / 32 * 4;
    EXPECT_EQ(bytes.size(), sizeof(BITMAPINFOHEADER) + palette + side * (colourRow + maskRow));
    return {header.biWidth, header.biBitCount, false};
}

TEST_F(Icon, GroupHasTheTwelveImages)
{
    std::vector<Image> listed;
    for (const GroupEntry& entry : entries)
    {
        EXPECT_EQ(entry.width, entry.height);
        EXPECT_EQ(entry.planes, 1);
        listed.push_back({entry.width, entry.bits, IsPng(ImageBytes(entry))});
    }
    std::sort(listed.begin(), listed.end());
    std::vector<Image> expected = ExpectedImages;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
}

TEST_F(Icon, EachImageIsStoredAsItsEntryDescribesIt)
{
    ASSERT_FALSE(entries.empty());
    for (const GroupEntry& entry : entries)
    {
        SCOPED_TRACE(TraceOf(entry));
        const auto bytes = ImageBytes(entry);
        ASSERT_FALSE(bytes.empty()) << "the group names an image that is not there";
        EXPECT_EQ(bytes.size(), entry.bytes);
        const Image described = DescribedImage(bytes);
        EXPECT_EQ(described.size, entry.width);
        EXPECT_EQ(described.bits, entry.bits);
    }
}

// A 32-bit top-down bitmap filled with a colour the icon does not use, to see what the icon covers.
class Canvas
{
  public:
    static constexpr std::uint32_t KeyColour = 0xFF00FF; // magenta, as 0x00RRGGBB

    explicit Canvas(int side) : side_(side), dc_(CreateCompatibleDC(nullptr))
    {
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), side, -side, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        bitmap_ =
            runtime::GdiObjectOwner<HBITMAP>(CreateDIBSection(dc_.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        pixels_ = static_cast<std::uint32_t*>(bits);
        previous_ = SelectObject(dc_.Get(), bitmap_.Get());
        std::fill_n(pixels_, side * side, KeyColour);
    }
    ~Canvas() { SelectObject(dc_.Get(), previous_); }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    bool Draw(HICON icon) const { return DrawIconEx(dc_.Get(), 0, 0, icon, side_, side_, 0, nullptr, DI_NORMAL); }

    // The pixel at a place given as fractions of the side, as 0x00RRGGBB.
    std::uint32_t At(double x, double y) const
    {
        GdiFlush();
        return pixels_[static_cast<int>(y * side_) * side_ + static_cast<int>(x * side_)] & 0xFFFFFF;
    }

  private:
    int side_;
    // The bitmap is deleted before the device context, once the destructor has selected it out.
    runtime::DeviceContextOwner dc_;
    runtime::GdiObjectOwner<HBITMAP> bitmap_;
    HGDIOBJ previous_ = nullptr;
    std::uint32_t* pixels_ = nullptr;
};

int Red(std::uint32_t rgb)
{
    return rgb >> 16 & 0xFF;
}
int Green(std::uint32_t rgb)
{
    return rgb >> 8 & 0xFF;
}
int Blue(std::uint32_t rgb)
{
    return rgb & 0xFF;
}

// Places on the mark, in fractions of the side, that every size draws the same way: a rounded
// corner, the teal ground below the letter, the white stem and arm, the amber leg. A mirrored or
// upside-down image, swapped colour channels or an inverted mask each fail one of them.
TEST_F(Icon, EachImageDrawsTheMark)
{
    ASSERT_FALSE(entries.empty());
    for (const GroupEntry& entry : entries)
    {
        SCOPED_TRACE(TraceOf(entry));
        const auto bytes = ImageBytes(entry);
        ASSERT_FALSE(bytes.empty());
        const runtime::IconOwner icon(CreateIconFromResourceEx(
            reinterpret_cast<PBYTE>(const_cast<std::byte*>(bytes.data())), static_cast<DWORD>(bytes.size()), TRUE,
            0x00030000, entry.width, entry.width, LR_DEFAULTCOLOR));
        ASSERT_TRUE(icon) << "the system cannot decode it, error " << GetLastError();
        const Canvas canvas(entry.width);
        ASSERT_TRUE(canvas.Draw(icon.Get()));

        EXPECT_EQ(canvas.At(0, 0), Canvas::KeyColour) << "the corner is transparent";
        const std::uint32_t ground = canvas.At(0.5, 0.9);
        EXPECT_GT(Blue(ground), Red(ground) + 60) << "teal ground, got " << std::hex << ground;
        for (const auto& [x, y] : {std::pair{0.36, 0.5}, std::pair{0.62, 0.3}})
        {
            const std::uint32_t white = canvas.At(x, y);
            EXPECT_GT(std::min({Red(white), Green(white), Blue(white)}), 220)
                << "white letter at " << x << ", " << y << ", got " << std::hex << white;
        }
        const std::uint32_t amber = canvas.At(0.66, 0.72);
        EXPECT_TRUE(Red(amber) > 220 && Blue(amber) < 100) << "amber leg, got " << std::hex << amber;
    }
}

} // namespace
} // namespace korvane::tests::resources
