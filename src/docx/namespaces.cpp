/*
 * Scans the header's table in either direction, and builds xmlns declarations from it for markup
 * written as text.
 */
#include "docx/namespaces.h"

#include <stdexcept>

namespace docx::ns {

const char* uri(std::string_view p) {
    for (const Prefixed& e : TABLE)
        if (p == e.prefix) return e.uri;
    return nullptr;
}

const char* prefix(std::string_view u) {
    for (const Prefixed& e : TABLE)
        if (u == e.uri) return e.prefix;
    return nullptr;
}

std::string declarations(std::initializer_list<std::string_view> prefixes) {
    std::string out;
    for (std::string_view p : prefixes) {
        const char* u = uri(p);
        // XML has a constant but no row in the table, so asking for the prefix xml throws too.
        if (!u) throw std::logic_error("no namespace for prefix " + std::string(p));
        if (!out.empty()) out += ' ';
        out += "xmlns:";
        out += p;
        out += "=\"";
        out += u;
        out += '"';
    }
    return out;
}

}  // namespace docx::ns
