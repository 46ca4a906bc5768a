#pragma once

namespace korvane::runtime
{

// Makes an exception that nothing caught end the program with a report: a message box with the error
// icon, the application's title and the exception's text, then exit code 1. The default (abort with
// no word) would leave a person with a program that silently never appeared.
void InstallUnhandledExceptionReport();

} // namespace korvane::runtime
