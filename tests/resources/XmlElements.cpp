/*
 * Feeds the bytes of a document to xmllite and turns its stream of nodes into a flat list in which
 * each element carries its full path from the root. ReadXmlElements runs the loop and keeps a
 * stack of the open elements; the top of the stack supplies the path for a new child and receives
 * the text that is read. The helpers copy strings out of the reader before it moves on, and
 * Attributes puts it back on the element it started from. Check turns a failed HRESULT into an
 * exception, which discards the unfinished list.
 */
#include "tests/resources/XmlElements.h"

#include "tests/resources/TestOwners.h"

#include "runtime/win32/SystemFunction.h"

#include <stdexcept>

#include <windows.h>
#include <objbase.h>
#include <shlwapi.h>
#include <xmllite.h>

namespace korvane::tests::resources
{
namespace
{

// Only negative results throw: S_FALSE, with which the reader reports the end of the input,
// passes. The number in the message is signed decimal, so 0x80004005 reads -2147467259.
void Check(HRESULT result, const char* what)
{
    if (FAILED(result))
    {
        throw std::runtime_error(std::string(what) + " failed, HRESULT " + std::to_string(result));
    }
}

// Space inside the text is kept: in "  a b " the first character kept is at 2 and the last at 4,
// so 3 characters remain, "a b". Text of white space alone has no first character and gives an
// empty string.
std::wstring Trimmed(const std::wstring& text)
{
    const auto first = text.find_first_not_of(L" \t\r\n");
    const auto last = text.find_last_not_of(L" \t\r\n");
    return first == std::wstring::npos ? std::wstring() : text.substr(first, last - first + 1);
}

// One function for the reader's getters of the same shape. The text belongs to the reader and is
// valid only until it moves, hence the copy.
std::wstring Value(HRESULT (STDMETHODCALLTYPE IXmlReader::*get)(const WCHAR**, UINT*), IXmlReader& reader)
{
    const WCHAR* text = nullptr;
    UINT length = 0;
    Check((reader.*get)(&text, &length), "IXmlReader value");
    return {text, length};
}

std::map<std::wstring, std::wstring> Attributes(IXmlReader& reader)
{
    std::map<std::wstring, std::wstring> attributes;
    for (HRESULT at = reader.MoveToFirstAttribute(); at == S_OK; at = reader.MoveToNextAttribute())
    {
        // xmllite reports xmlns declarations among the attributes. They are recognised by their
        // namespace, which is the same for xmlns="..." and xmlns:prefix="...".
        if (Value(&IXmlReader::GetNamespaceUri, reader) == L"http://www.w3.org/2000/xmlns/")
        {
            continue;
        }
        attributes[Value(&IXmlReader::GetLocalName, reader)] = Value(&IXmlReader::GetValue, reader);
    }
    // The loop leaves the reader standing on an attribute.
    Check(reader.MoveToElement(), "IXmlReader::MoveToElement");
    return attributes;
}

} // namespace

std::wstring XmlStep(const std::wstring& space, const std::wstring& name)
{
    return L"{" + space + L"}" + name;
}

std::vector<XmlElement> ReadXmlElements(std::span<const std::byte> document)
{
    // xmllite ships with Windows (and Wine) but mingw-w64 has no import library for it. Declared
    // first, so that it stays loaded until the reader and the stream have been released.
    const runtime::ModuleOwner xmllite(LoadLibraryW(L"xmllite.dll"));
    if (!xmllite)
    {
        throw std::runtime_error("xmllite.dll is missing");
    }
    using CreateReader = HRESULT(WINAPI*)(REFIID, void**, IMalloc*);
    const auto create = runtime::SystemFunction<CreateReader>(L"xmllite.dll", "CreateXmlReader");
    if (create == nullptr)
    {
        throw std::runtime_error("xmllite.dll has no CreateXmlReader");
    }
    void* created = nullptr;
    Check(create(__uuidof(IXmlReader), &created, nullptr), "CreateXmlReader");
    const ComObjectOwner<IXmlReader> owner(static_cast<IXmlReader*>(created));
    IXmlReader& reader = *owner.Get();
    const ComObjectOwner<IStream> stream(
        SHCreateMemStream(reinterpret_cast<const BYTE*>(document.data()), static_cast<UINT>(document.size())));
    // A document with a DTD then makes Read fail, which the check after the loop turns into an
    // exception.
    Check(reader.SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit), "SetProperty");
    Check(reader.SetInput(stream.Get()), "IXmlReader::SetInput");

    std::vector<XmlElement> elements;
    // Indices and not pointers, because push_back may move the elements to new memory.
    std::vector<std::size_t> open; // indices into `elements` of the elements not yet closed
    XmlNodeType type{};
    HRESULT result = S_OK;
    while ((result = reader.Read(&type)) == S_OK)
    {
        switch (type)
        {
        case XmlNodeType_Element: {
            // The reader sends no end node for <a/>, so such an element must not go on the stack:
            // it would become the parent of its next siblings.
            const bool empty = reader.IsEmptyElement();
            const std::wstring parent = open.empty() ? std::wstring() : elements[open.back()].path + L"/";
            elements.push_back({parent + XmlStep(Value(&IXmlReader::GetNamespaceUri, reader),
                                                 Value(&IXmlReader::GetLocalName, reader)),
                                Attributes(reader),
                                {}});
            if (!empty)
            {
                open.push_back(elements.size() - 1);
            }
            break;
        }
        case XmlNodeType_EndElement:
            open.pop_back();
            break;
        case XmlNodeType_Text:
        case XmlNodeType_CDATA:
            if (!open.empty())
            {
                // Goes to the innermost open element only. In <a>x<b>y</b>z</a> the text of a
                // becomes "xz" and that of b "y".
                elements[open.back()].text += Value(&IXmlReader::GetValue, reader);
            }
            break;
        default:
            break;
        }
    }
    Check(result, "IXmlReader::Read");
    if (!open.empty())
    {
        throw std::runtime_error("the document ends inside an element");
    }
    // Trimmed only now that all pieces are joined; trimming each piece would lose the white space
    // where a child element or a CDATA section divides the text.
    for (XmlElement& element : elements)
    {
        element.text = Trimmed(element.text);
    }
    return elements;
}

} // namespace korvane::tests::resources
