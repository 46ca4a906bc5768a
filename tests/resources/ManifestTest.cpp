// The application manifest inside the built Korvane.exe: what it says, read by an XML reader, and
// that the system's side-by-side loader accepts it and acts on it.
#include "tests/resources/TestedExecutable.h"
#include "tests/resources/TestOwners.h"
#include "tests/resources/XmlElements.h"

#include "runtime/win32/TextEncoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <map>
#include <string>
#include <vector>

#include <windows.h>

namespace korvane::tests::resources
{
namespace
{

using runtime::ToUtf8;

// The expected paths are built from these namespace names and compared as plain text with what the
// XML reader reports, so one differing character means that no element is found. The reader gives
// the resolved namespace, whichever prefix or default declaration the manifest uses for it.
const std::wstring AsmV1 = L"urn:schemas-microsoft-com:asm.v1";
const std::wstring AsmV3 = L"urn:schemas-microsoft-com:asm.v3";
const std::wstring Compatibility = L"urn:schemas-microsoft-com:compatibility.v1";
const std::wstring WindowsSettings2005 = L"http://schemas.microsoft.com/SMI/2005/WindowsSettings";
const std::wstring WindowsSettings2016 = L"http://schemas.microsoft.com/SMI/2016/WindowsSettings";

// Joins the steps into the same form that ReadXmlElements gives an element: {{AsmV1, L"assembly"},
// {AsmV3, L"security"}} becomes
// "{urn:schemas-microsoft-com:asm.v1}assembly/{urn:schemas-microsoft-com:asm.v3}security". The
// first step gets no slash in front, and an empty list gives an empty path. The pairs hold
// references to the namespace strings, which therefore have to live until the call returns.
std::wstring Path(std::initializer_list<std::pair<const std::wstring&, const wchar_t*>> steps)
{
    std::wstring path;
    for (const auto& [space, name] : steps)
    {
        path += (path.empty() ? L"" : L"/") + XmlStep(space, name);
    }
    return path;
}

// Copies the elements whose whole path is equal, in document order; a longer path below the wanted
// one does not match. Repeated elements all come back, so the size of the result shows both a
// missing and a doubled element.
std::vector<XmlElement> ElementsAt(const std::vector<XmlElement>& elements, const std::wstring& path)
{
    std::vector<XmlElement> found;
    std::copy_if(elements.begin(), elements.end(), std::back_inserter(found),
                 [&](const XmlElement& element) { return element.path == path; });
    return found;
}

// GoogleTest makes a new fixture object for each test, so every test here maps the executable
// afresh.
class Manifest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        module = LoadAsResources(TestedExecutable());
        // A fatal failure in SetUp keeps the test body from running, so the bodies use the module
        // without checking it again.
        ASSERT_TRUE(module) << "cannot map " << ToUtf8(TestedExecutable()) << ", error " << GetLastError();
    }

    // The spans from ResourceBytes point into this mapping and may not be used after it is gone.
    runtime::ModuleOwner module;
};

TEST_F(Manifest, IsTheOnlyManifestAndHasIdOne)
{
    std::vector<std::wstring> names;
    EnumResourceNamesW(
        module.Get(), RT_MANIFEST,
        [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR found) -> BOOL {
            // The lambda has to capture nothing to be usable as a C callback, so the vector comes
            // in through the LONG_PTR argument. An integer name is not a pointer to text: the
            // number itself sits in the pointer value, and id 1 read as a string would be a read
            // at address 1.
            reinterpret_cast<std::vector<std::wstring>*>(found)->push_back(
                IS_INTRESOURCE(name) ? std::to_wstring(reinterpret_cast<ULONG_PTR>(name)) : std::wstring(name));
            // TRUE asks for the next name. FALSE would end the enumeration at the first manifest
            // and hide a second one.
            return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&names));
    // Comparing the whole list catches no manifest, another id and an additional manifest alike.
    EXPECT_EQ(names, std::vector<std::wstring>{L"1"});
}

TEST_F(Manifest, DeclaresWhatTheProgramNeeds)
{
    const auto bytes = ResourceBytes(module.Get(), MAKEINTRESOURCEW(1), RT_MANIFEST);
    // ResourceBytes gives an empty span for a resource that is not there, so this tells a missing
    // manifest from one that cannot be parsed.
    ASSERT_FALSE(bytes.empty());
    std::vector<XmlElement> elements;
    ASSERT_NO_THROW(elements = ReadXmlElements(bytes));

    const std::wstring assembly = Path({{AsmV1, L"assembly"}});
    // The assembly element is in the v1 namespace but the settings below it are in v3, and the two
    // dpi elements each have a namespace of their own. A path with the parent's namespace repeated
    // would find nothing.
    const std::wstring settings = Path({{AsmV1, L"assembly"}, {AsmV3, L"application"}, {AsmV3, L"windowsSettings"}});
    struct Expected
    {
        std::wstring path;
        std::map<std::wstring, std::wstring> attributes; // exactly these
        std::wstring text;
    };
    const Expected table[] = {
        {assembly, {{L"manifestVersion", L"1.0"}}, {}},
        {settings + L"/" + XmlStep(WindowsSettings2005, L"dpiAware"), {}, L"true/pm"},
        {settings + L"/" + XmlStep(WindowsSettings2016, L"dpiAwareness"), {}, L"PerMonitorV2"},
        {Path({{AsmV1, L"assembly"},
               {AsmV1, L"dependency"},
               {AsmV1, L"dependentAssembly"},
               {AsmV1, L"assemblyIdentity"}}),
         {{L"type", L"win32"},
          {L"name", L"Microsoft.Windows.Common-Controls"},
          {L"version", L"6.0.0.0"},
          {L"processorArchitecture", L"*"},
          {L"publicKeyToken", L"6595b64144ccf1df"},
          {L"language", L"*"}},
         {}},
        {Path({{AsmV1, L"assembly"},
               {AsmV3, L"trustInfo"},
               {AsmV3, L"security"},
               {AsmV3, L"requestedPrivileges"},
               {AsmV3, L"requestedExecutionLevel"}}),
         {{L"level", L"asInvoker"}, {L"uiAccess", L"false"}},
         {}},
    };
    for (const Expected& expected : table)
    {
        SCOPED_TRACE(ToUtf8(expected.path));
        const auto found = ElementsAt(elements, expected.path);
        // This has to be fatal, since the next lines index found[0]. It also rejects a second
        // element at the same path, even one with the same content.
        ASSERT_EQ(found.size(), 1u) << "the element should be there once";
        // The maps are compared whole, so an attribute too many fails just as a missing or
        // different one does.
        EXPECT_EQ(found[0].attributes, expected.attributes);
        EXPECT_EQ(ToUtf8(found[0].text), ToUtf8(expected.text));
    }
}

TEST_F(Manifest, SupportsVistaTo10)
{
    const auto bytes = ResourceBytes(module.Get(), MAKEINTRESOURCEW(1), RT_MANIFEST);
    ASSERT_FALSE(bytes.empty());
    std::vector<XmlElement> elements;
    ASSERT_NO_THROW(elements = ReadXmlElements(bytes));

    std::vector<std::wstring> ids;
    for (const XmlElement& element : ElementsAt(elements, Path({{AsmV1, L"assembly"},
                                                                {Compatibility, L"compatibility"},
                                                                {Compatibility, L"application"},
                                                                {Compatibility, L"supportedOS"}})))
    {
        // An element without an Id gives an empty string, which then fails the comparison below
        // instead of making at() throw.
        std::wstring id = element.attributes.contains(L"Id") ? element.attributes.at(L"Id") : L"";
        // The hexadecimal letters of a GUID mean the same in either case, so the manifest may
        // write them in capitals.
        std::transform(id.begin(), id.end(), id.begin(), [](wchar_t c) { return std::towlower(c); });
        ids.push_back(id);
    }
    // The order of the supportedOS elements is left free. Duplicates stay in the list, so an id
    // given twice still fails.
    std::sort(ids.begin(), ids.end());
    // Compared with a sorted list, so a new id has to be put in its sorted place and in lower
    // case: "{8e..." comes before "{e2..." because digits sort before letters.
    const std::vector<std::wstring> expected = {
        L"{1f676c76-80e1-4239-95bb-83d0f6d0da78}", // Windows 8.1
        L"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", // Windows 7
        L"{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", // Windows 8
        L"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", // Windows 10 and 11
        L"{e2011457-1546-43c5-a5fe-008deee3d3f0}", // Windows Vista
    };
    EXPECT_EQ(ids, expected);
}

// What the loader does with the manifest when the program starts: build an activation context from
// resource 1, take the dpi settings from it and redirect comctl32.dll to version 6 in winsxs.
TEST_F(Manifest, SystemBuildsTheProgramsActivationContextFromIt)
{
    const std::wstring exe = TestedExecutable();
    ACTCTXW description{};
    description.cbSize = sizeof description;
    // Without this flag the system does not look at lpResourceName.
    description.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    description.lpSource = exe.c_str();
    description.lpResourceName = MAKEINTRESOURCEW(1);
    HANDLE const created = CreateActCtxW(&description);
    ASSERT_NE(created, INVALID_HANDLE_VALUE) << "the system rejects the manifest, error " << GetLastError();
    const ActivationContextOwner context(created);

    struct Setting
    {
        const wchar_t* space; // nullptr: the 2005 namespace
        const wchar_t* name;
        const wchar_t* value;
    };
    const Setting settings[] = {
        {nullptr, L"dpiAware", L"true/pm"},
        {WindowsSettings2016.c_str(), L"dpiAwareness", L"PerMonitorV2"},
    };
    for (const Setting& setting : settings)
    {
        SCOPED_TRACE(ToUtf8(setting.name));
        wchar_t value[64] = L"";
        SIZE_T written = 0;
        // The size is counted in characters, not bytes. Asking the finished context shows what the
        // system understood, where the XML tests show only what was written.
        ASSERT_TRUE(QueryActCtxSettingsW(0, context.Get(), setting.space, setting.name, value, 64, &written))
            << "error " << GetLastError();
        EXPECT_EQ(ToUtf8(value), ToUtf8(setting.value));
    }

    ULONG_PTR cookie = 0;
    ASSERT_TRUE(ActivateActCtx(context.Get(), &cookie));
    // The redirection applies while the context is active on this thread, so the library has to be
    // loaded between the activation and the deactivation.
    const runtime::ModuleOwner comctl32(LoadLibraryW(L"comctl32.dll"));
    // Comes before the assertion on purpose: a failed ASSERT leaves the function at once and would
    // leave the context active on the thread while its owner releases it.
    DeactivateActCtx(0, cookie);
    ASSERT_TRUE(comctl32);
    wchar_t path[MAX_PATH];
    // The call returns the length without the terminator, which becomes the length of the string.
    // A failure returns 0, so the string is empty and the search below finds nothing.
    std::wstring loaded(path, GetModuleFileNameW(comctl32.Get(), path, MAX_PATH));
    std::transform(loaded.begin(), loaded.end(), loaded.begin(), [](wchar_t c) { return std::towlower(c); });
    EXPECT_NE(loaded.find(L"\\winsxs\\"), std::wstring::npos) << "comctl32 came from " << ToUtf8(loaded);
}

} // namespace
} // namespace korvane::tests::resources
