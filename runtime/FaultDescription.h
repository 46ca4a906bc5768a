#pragma once
// Turns a structured exception that left foreign code into a message a person can read.

#include <string>

#include <windows.h>

namespace rtl
{

// The file name (no folder) of the module that holds `address`, or an empty text when none does.
std::wstring ModuleNameAt(const void* address);

// The message for a fault, for example "Access violation at address 00007FF8A1B21234 in module
// 'mySampleLibrary.dll'. Read of address 0000000000000000.". Reads module names, so the module that
// faulted must still be loaded.
std::wstring DescribeFault(const EXCEPTION_RECORD& fault);

// Throws the exception of the program's own that stands for `fault`.
[[noreturn]] void ThrowFault(const EXCEPTION_RECORD& fault);

} // namespace rtl
