// The namespaces of a WordprocessingML package: one table of prefixes and URIs. Code
// names a namespace by its constant here; markup built as text declares its prefixes
// with declarations().
#pragma once

#include <string>
#include <string_view>

namespace docx::ns {

inline constexpr char W[] = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline constexpr char R[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr char MC[] = "http://schemas.openxmlformats.org/markup-compatibility/2006";
inline constexpr char WP[] = "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
inline constexpr char A[] = "http://schemas.openxmlformats.org/drawingml/2006/main";
inline constexpr char PIC[] = "http://schemas.openxmlformats.org/drawingml/2006/picture";
inline constexpr char M[] = "http://schemas.openxmlformats.org/officeDocument/2006/math";
inline constexpr char SL[] = "http://schemas.openxmlformats.org/schemaLibrary/2006/main";
inline constexpr char W14[] = "http://schemas.microsoft.com/office/word/2010/wordml";
inline constexpr char WPC[] = "http://schemas.microsoft.com/office/word/2010/wordprocessingCanvas";
inline constexpr char WPG[] = "http://schemas.microsoft.com/office/word/2010/wordprocessingGroup";
inline constexpr char WPS[] = "http://schemas.microsoft.com/office/word/2010/wordprocessingShape";
inline constexpr char V[] = "urn:schemas-microsoft-com:vml";
inline constexpr char O[] = "urn:schemas-microsoft-com:office:office";
inline constexpr char W10[] = "urn:schemas-microsoft-com:office:word";
inline constexpr char XML[] = "http://www.w3.org/XML/1998/namespace";
// The package's own parts: [Content_Types].xml and the .rels parts.
inline constexpr char CONTENT_TYPES[] = "http://schemas.openxmlformats.org/package/2006/content-types";
inline constexpr char PACKAGE_RELATIONSHIPS[] = "http://schemas.openxmlformats.org/package/2006/relationships";

struct Prefixed {
    const char* prefix;
    const char* uri;
};

// The prefixes that the package's parts use by convention, each with its namespace.
inline constexpr Prefixed TABLE[] = {
    {"w", W},     {"r", R},       {"mc", MC},   {"wp", WP},   {"a", A},   {"pic", PIC}, {"m", M},
    {"sl", SL},   {"w14", W14},   {"wpc", WPC}, {"wpg", WPG}, {"wps", WPS}, {"v", V},   {"o", O},
    {"w10", W10},
};

// The namespace of a conventional prefix; nullptr when the table lacks it.
const char* uri(std::string_view prefix);
// The conventional prefix of a namespace; nullptr when the table lacks it.
const char* prefix(std::string_view uri);
// `xmlns:p="uri"` for each prefix, in the order given, separated by spaces.
std::string declarations(std::initializer_list<std::string_view> prefixes);

}  // namespace docx::ns
