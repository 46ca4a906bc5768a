#include "libcall/LibraryLoad.h"

namespace korvane::libcall
{
namespace
{

// Turns off the system's critical-error boxes for this thread for its lifetime.
class QuietErrorMode
{
  public:
    QuietErrorMode() noexcept { SetThreadErrorMode(SEM_FAILCRITICALERRORS, &previous_); }
    ~QuietErrorMode() { SetThreadErrorMode(previous_, nullptr); }
    QuietErrorMode(const QuietErrorMode&) = delete;
    QuietErrorMode& operator=(const QuietErrorMode&) = delete;

  private:
    DWORD previous_ = 0;
};

} // namespace

runtime::ModuleOwner LoadLibraryQuietly(const wchar_t* name, DWORD flags)
{
    HMODULE module = nullptr;
    DWORD error = ERROR_SUCCESS;
    {
        const QuietErrorMode quiet;
        module = flags == 0 ? LoadLibraryW(name) : LoadLibraryExW(name, nullptr, flags);
        error = GetLastError();
    }
    // Restoring the error mode may touch the last error; the caller reads the loader's.
    SetLastError(error);
    return runtime::ModuleOwner(module);
}

} // namespace korvane::libcall
