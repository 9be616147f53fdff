#include "core/page_margins.h"

#include "docx/xml.h"

#include <array>
#include <utility>

namespace core {

void complete_page_margins(docx::Section& section) {
    static constexpr std::array<std::pair<const char*, int>, 7> defaults = {{
        {"top", 1440}, {"right", 1800}, {"bottom", 1440}, {"left", 1800},
        {"header", 720}, {"footer", 720}, {"gutter", 0},
    }};
    const xmlNode* pgmar = docx::xml::child(section.element(), "pgMar");
    for (const auto& [side, twips] : defaults)
        if (!docx::xml::attr(pgmar, side)) section.set_margin(side, twips);
}

}  // namespace core
