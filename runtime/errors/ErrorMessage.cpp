/*
 * Sorts a stored exception by rethrowing it into catch clauses; the pointer must not be null.
 */
#include "runtime/errors/ErrorMessage.h"

#include "runtime/errors/Errors.h"
#include "runtime/win32/TextEncoding.h"

#include <new>

namespace korvane::runtime
{
std::wstring MessageOf(const std::exception_ptr& exception)
{
    try
    {
        std::rethrow_exception(exception);
    }
    catch (const Error& e)
    {
        return e.Message();
    }
    catch (const std::bad_alloc&)
    {
        // This clause has to precede the one for std::exception, its base, so that both kinds of
        // memory failure read alike.
        return OutOfMemory().Message();
    }
    catch (const std::exception& e)
    {
        return FromUtf8(e.what());
    }
    catch (...)
    {
        return L"An unknown exception occurred.";
    }
}

bool IsSilent(const std::exception_ptr& exception)
{
    try
    {
        std::rethrow_exception(exception);
    }
    catch (const SilentAbort&)
    {
        return true;
    }
    catch (...)
    {
        return false;
    }
}

} // namespace korvane::runtime
