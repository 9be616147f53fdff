// Headers and footers that more than one step sets: the cover page's, which shows
// nothing.
#pragma once

#include "docx/section.h"

namespace core {

// Different first page on, and no runs in the first-page header and footer.
void clear_first_page_header_footer(docx::Section& section);

}  // namespace core
