// The blank-paragraph and spacing cleaner: removes empty body paragraphs and page
// breaks that would make an empty page, optionally the page breaks that open chapters,
// and strips manual blanks (space, tab, no-break space, ideographic space) from the
// edges of every remaining paragraph. Content that is not text protects its paragraph.
#pragma once

#include "docx/document.h"

namespace core {

// Works on the body's top-level paragraphs as they stand when it starts; paragraphs in
// tables, headers, footers and text boxes are left alone. Returns the number of
// changes: paragraphs removed plus runs trimmed.
//
// Paragraphs 0 … cover_end-1 are the cover's page (the document index's cover_end()):
// their blank lines space the cover's layout and stay; their edges are trimmed like
// any other paragraph's. 0: the document has no cover.
int clean_document_spacing(docx::Document& doc, bool preserve_chapter_page_breaks = true, int cover_end = 0);

}  // namespace core
