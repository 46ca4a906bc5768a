#pragma once
// The floors of a library call: what any program that loads a library for one call must do to hand it
// a text and keep the answer, and nothing more. No checks beyond what keeps the floor from measuring
// nonsense, no guard, no lookup of the answer's block.

#include <cstddef>
#include <cstdlib>
#include <memory>

namespace bench
{

// Loads "mySampleLibrary.dll" (searched for as the program searches), looks "GetMyText" up, calls it
// and unloads it. The answer's block is released first, with the one call the memory manager offers
// for that (KorvaneFree's): without it every call would leak its answer.
void FloorCall(const wchar_t* input);

struct FreeDeleter
{
    void operator()(void* block) const noexcept { std::free(block); }
};

struct FloorAnswer
{
    std::unique_ptr<wchar_t[], FreeDeleter> units;
    std::size_t length = 0; // code units
};

// FloorCall plus one memcpy of the answer into a block of its own from the C run time's heap, the
// heap that std::wstring takes its storage from. The length comes from the size header that the
// library wrote, which is the least a caller can do to learn it.
FloorAnswer FloorCallWithCopy(const wchar_t* input);

} // namespace bench
