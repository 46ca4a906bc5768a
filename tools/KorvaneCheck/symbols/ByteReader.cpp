#include "tools/KorvaneCheck/symbols/ByteReader.h"

#include <cstring>

namespace korvane::tools
{

bool ByteReader::Has(std::uint64_t count) noexcept
{
    if (!failed_ && count <= bytes_.size() - offset_)
        return true;
    failed_ = true;
    return false;
}

void ByteReader::Seek(std::uint64_t offset) noexcept
{
    if (failed_ || offset > bytes_.size())
    {
        failed_ = true;
        return;
    }
    offset_ = offset;
}

void ByteReader::Skip(std::uint64_t count) noexcept
{
    if (Has(count))
        offset_ += count;
}

std::uint64_t ByteReader::Unsigned(unsigned size) noexcept
{
    if (size == 0 || size > 8 || !Has(size))
    {
        failed_ = true;
        return 0;
    }
    std::uint64_t value = 0;
    for (unsigned i = 0; i < size; ++i)
        value |= static_cast<std::uint64_t>(bytes_[offset_ + i]) << (8 * i);
    offset_ += size;
    return value;
}

std::uint64_t ByteReader::Uleb() noexcept
{
    std::uint64_t value = 0;
    for (unsigned shift = 0; Has(1); shift += 7)
    {
        const auto byte = static_cast<std::uint8_t>(bytes_[offset_++]);
        const std::uint64_t bits = byte & 0x7fu;
        // The tenth byte may carry only the top bit of 64; more is a number this reader has no room for.
        if (shift >= 64 || (shift == 63 && bits > 1))
        {
            failed_ = true;
            return 0;
        }
        value |= bits << shift;
        if ((byte & 0x80u) == 0)
            return value;
    }
    return 0;
}

std::int64_t ByteReader::Sleb() noexcept
{
    std::uint64_t value = 0;
    for (unsigned shift = 0; Has(1); shift += 7)
    {
        const auto byte = static_cast<std::uint8_t>(bytes_[offset_++]);
        if (shift >= 64)
        {
            failed_ = true;
            return 0;
        }
        value |= static_cast<std::uint64_t>(byte & 0x7fu) << shift;
        if ((byte & 0x80u) == 0)
        {
            if (shift + 7 < 64 && (byte & 0x40u) != 0)
                value |= ~std::uint64_t{0} << (shift + 7); // the sign of the last byte fills the rest
            return static_cast<std::int64_t>(value);
        }
    }
    return 0;
}

std::string_view ByteReader::CString() noexcept
{
    if (failed_ || offset_ >= bytes_.size())
    {
        failed_ = true;
        return {};
    }
    const auto* start = reinterpret_cast<const char*>(bytes_.data() + offset_);
    const auto* nul = static_cast<const char*>(std::memchr(start, 0, bytes_.size() - offset_));
    if (nul == nullptr)
    {
        failed_ = true;
        return {};
    }
    const std::string_view text(start, static_cast<std::size_t>(nul - start));
    offset_ += text.size() + 1;
    return text;
}

ByteReader ByteReader::Take(std::uint64_t count) noexcept
{
    if (!Has(count))
    {
        ByteReader failed;
        failed.failed_ = true;
        return failed;
    }
    ByteReader part(bytes_.subspan(offset_, count));
    offset_ += count;
    return part;
}

Bytes ByteReader::Rest() const noexcept
{
    return failed_ ? Bytes{} : bytes_.subspan(offset_);
}

} // namespace korvane::tools
