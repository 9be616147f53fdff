// Headers and footers that more than one step sets: the cover page's, which loses its
// page number and nothing else.
#pragma once

#include "docx/document.h"
#include "docx/section.h"

namespace core {

// Keeps the page number off the first page of section `section_index`, and nothing
// else: when the header or footer that page shows holds a page number, the section
// gets a first page of its own whose header and footer are copies of what the page
// showed without the number (a line of nothing but the number and its dressing, "- 1 -",
// goes whole). Headers and footers shared with other sections stay as they were, and
// so does every other text. Returns false when the page showed no number, or when
// what it showed refers to pictures or links and cannot be copied (the number stays).
bool keep_page_number_off_first_page(docx::Document& doc, int section_index);

// True when some element below `root` refers to another part (a picture, a link): such
// content cannot simply be copied into a new part.
bool refers_to_parts(const xmlNode* root);

}  // namespace core
