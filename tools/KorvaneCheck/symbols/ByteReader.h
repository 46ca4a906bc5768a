#pragma once
// A cursor over bytes of the mapped file that never reads outside them. A read that would go past the
// end reads nothing, answers zero and marks the reader failed; every later read fails too, so a
// reader of a structure can read all its fields and ask once, at the end, whether they were there.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace korvane::tools
{

using Bytes = std::span<const std::byte>;

class ByteReader
{
  public:
    ByteReader() noexcept = default;
    explicit ByteReader(Bytes bytes) noexcept : bytes_(bytes) {}

    bool Ok() const noexcept { return !failed_; }
    std::uint64_t Offset() const noexcept { return offset_; }
    std::uint64_t Size() const noexcept { return bytes_.size(); }
    bool AtEnd() const noexcept { return failed_ || offset_ >= bytes_.size(); }

    // From now on every read fails: for a value the data's own rules forbid.
    void Fail() noexcept { failed_ = true; }
    // Moves to `offset` from the start; past the end the reader fails.
    void Seek(std::uint64_t offset) noexcept;
    void Skip(std::uint64_t count) noexcept;

    std::uint8_t U8() noexcept { return static_cast<std::uint8_t>(Unsigned(1)); }
    std::uint16_t U16() noexcept { return static_cast<std::uint16_t>(Unsigned(2)); }
    std::uint32_t U32() noexcept { return static_cast<std::uint32_t>(Unsigned(4)); }
    std::uint64_t U64() noexcept { return Unsigned(8); }
    // A little-endian unsigned number of `size` bytes (1 to 8).
    std::uint64_t Unsigned(unsigned size) noexcept;
    // LEB128 numbers; one that does not fit 64 bits fails the reader.
    std::uint64_t Uleb() noexcept;
    std::int64_t Sleb() noexcept;
    // A text up to its terminating NUL (not included); one with no NUL before the end fails the reader.
    std::string_view CString() noexcept;
    // The next `count` bytes, as a reader of their own; this one moves past them.
    ByteReader Take(std::uint64_t count) noexcept;
    Bytes Rest() const noexcept;

  private:
    bool Has(std::uint64_t count) noexcept;

    Bytes bytes_;
    std::uint64_t offset_ = 0;
    bool failed_ = false;
};

} // namespace korvane::tools
