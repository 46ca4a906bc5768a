// A manifest read by the system's own XML reader (xmllite) into a flat list of elements.
#pragma once

#include <cstddef>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace korvane::tests::resources
{

struct XmlElement
{
    // Each step is "{namespace}name", joined by '/': "{urn:a}root/{urn:b}child".
    std::wstring path;
    // Attributes without a prefix, by name; namespace declarations are left out.
    std::map<std::wstring, std::wstring> attributes;
    // The element's own text, trimmed of white space.
    std::wstring text;
};

// Elements in document order. Throws std::runtime_error when the text is not well-formed XML.
std::vector<XmlElement> ReadXmlElements(std::span<const std::byte> document);

// One step of an XmlElement path.
std::wstring XmlStep(const std::wstring& space, const std::wstring& name);

} // namespace korvane::tests::resources
