// Page margins of a section that is about to receive one margin value. A w:pgMar
// must carry all seven of its attributes; a section written without one (as some
// converters do) would otherwise end up with a partial, schema-invalid element.
#pragma once

#include "docx/section.h"

namespace core {

// Gives the section's w:pgMar every attribute it lacks, with the values the document
// library writes for a section without margins (docx::Section::complete_margins).
// Present values stay.
void complete_page_margins(docx::Section& section);

}  // namespace core
