/*
 * Leaves the completion to the section; no margin value is chosen here.
 */
#include "core/page_margins.h"

#include "docx/xml.h"

#include <array>
#include <utility>

namespace core {

void complete_page_margins(docx::Section& section) { section.complete_margins(); }

}  // namespace core
