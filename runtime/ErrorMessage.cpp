/*
 * Sorts a stored exception by rethrowing it and seeing which handler catches it; the pointer must
 * not be null.
 */
#include "ErrorMessage.h"

#include "Exceptions.h"
#include "Utf8.h"

#include <new>

namespace rtl
{
std::wstring MessageOf(const std::exception_ptr& exception)
{
    try
    {
        std::rethrow_exception(exception);
    }
    catch (const Exception& e)
    {
        return e.Message();
    }
    catch (const std::bad_alloc&)
    {
        // Must precede the std::exception handler, which would also catch bad_alloc and show its
        // what() text instead.
        return EOutOfMemory().Message();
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
    catch (const EAbort&)
    {
        return true;
    }
    catch (...)
    {
        return false;
    }
}

} // namespace rtl
