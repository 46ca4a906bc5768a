// The cursor every reader of the file goes through: LEB128 numbers as the DWARF format encodes them, and
// reads that would pass the end, which read nothing and fail the cursor for good.

#include "tools/KorvaneCheck/symbols/ByteReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace korvane::tools
{
namespace
{

std::vector<std::byte> BytesOf(std::initializer_list<unsigned> values)
{
    std::vector<std::byte> bytes;
    for (const unsigned value : values)
        bytes.push_back(static_cast<std::byte>(value));
    return bytes;
}

TEST(ByteReader, ReadsLeb128NumbersThatFit64Bits)
{
    struct Case
    {
        const char* what;
        std::vector<std::byte> bytes;
        bool isSigned;
        std::uint64_t value; // the signed ones as their two's complement
        bool ok;
    };
    const Case cases[] = {
        {"one byte", BytesOf({0x02}), false, 2, true},
        {"two bytes", BytesOf({0x80, 0x01}), false, 128, true},
        {"the largest", BytesOf({0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01}), false, UINT64_MAX, true},
        {"a bit past 64", BytesOf({0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x02}), false, 0, false},
        {"eleven bytes", BytesOf({0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}), false, 0, false},
        {"no last byte", BytesOf({0x80, 0x80}), false, 0, false},
        {"minus one", BytesOf({0x7f}), true, static_cast<std::uint64_t>(-1), true},
        {"minus 128", BytesOf({0x80, 0x7f}), true, static_cast<std::uint64_t>(-128), true},
        {"plus 63", BytesOf({0x3f}), true, 63, true},
        {"minus one in ten bytes", BytesOf({0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f}), true,
         static_cast<std::uint64_t>(-1), true},
    };
    for (const Case& c : cases)
    {
        ByteReader reader(c.bytes);
        const std::uint64_t value = c.isSigned ? static_cast<std::uint64_t>(reader.Sleb()) : reader.Uleb();
        EXPECT_EQ(reader.Ok(), c.ok) << c.what;
        EXPECT_EQ(value, c.value) << c.what;
    }
}

TEST(ByteReader, ReadsNothingPastItsEndAndStaysFailed)
{
    const std::vector<std::byte> bytes = BytesOf({'a', 'b', 0x01});
    ByteReader reader(bytes);
    EXPECT_EQ(reader.U16(), 0x6261u);
    EXPECT_EQ(reader.U32(), 0u); // one byte left
    EXPECT_FALSE(reader.Ok());
    EXPECT_EQ(reader.U8(), 0u); // and it stays failed, though that byte is there
    EXPECT_EQ(reader.Offset(), 2u);

    ByteReader text(bytes);
    EXPECT_EQ(text.CString(), ""); // no NUL before the end
    EXPECT_FALSE(text.Ok());

    ByteReader part(bytes);
    EXPECT_FALSE(part.Take(4).Ok());
    EXPECT_FALSE(part.Ok());

    ByteReader seek(bytes);
    seek.Seek(3); // the end itself is a place
    EXPECT_TRUE(seek.Ok() && seek.AtEnd());
    seek.Seek(4);
    EXPECT_FALSE(seek.Ok());
}

} // namespace
} // namespace korvane::tools
