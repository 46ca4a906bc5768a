#pragma once
// The floors of a library call: what any program that loads a library for one call must do to hand it
// a text and keep the answer, and nothing more. No checks beyond what keeps the floor from measuring
// nonsense, no guard, no lookup of the answer's block.

#include <cstddef>
#include <memory>

namespace korvane::benchmarks
{

// Loads "mySampleLibrary.dll" (searched for as the program searches), looks "GetMyText" up, calls it
// and unloads it. The answer's block is released first, with the one call the memory manager offers
// for that (runtime::TryRelease, behind KorvaneFree): without it every call would leak its answer.
void FloorCall(const wchar_t* input);

struct FloorAnswer
{
    std::unique_ptr<wchar_t[]> units;
    std::size_t length = 0; // code units
};

// FloorCall plus one memcpy of the answer into a block of its own from operator new[], where
// std::wstring takes its storage from too, left uninitialised as the copy overwrites it. The length
// comes from the size header that the library wrote, which is the least a caller can do to learn it.
FloorAnswer FloorCallWithCopy(const wchar_t* input);

} // namespace korvane::benchmarks
