// The blank-paragraph and spacing cleaner: removes empty body paragraphs and strips
// manual blanks (space, no-break space, ideographic space) from the edges of every
// remaining paragraph. Content that is not text protects its paragraph. It never
// removes a page break, a section break or a page-break-before (a paragraph holding
// one is never blank: a blank page the author made stays), nor a tab (an equation
// line keeps its leading tab).
#pragma once

#include "docx/document.h"
#include "docx/paragraph.h"

#include <QString>
#include <vector>

namespace core {

class DocumentIndex;

// What one pass of the cleaner did.
struct CleanResult {
    int changes = 0;           // paragraphs removed plus runs trimmed
    std::vector<int> removed;  // positions in the index it was given of the paragraphs removed, ascending
    bool trimmed = false;      // blanks were trimmed from some paragraph's edges (an indent may have been set)
};

// Works on the body's top-level paragraphs as `index` read them (it must be current:
// read since the body last changed); paragraphs in tables, headers, footers and text
// boxes are left alone. The index is not changed: DocumentIndex::follow_cleaning
// brings it up to date from the result.
//
// Paragraphs before the index's front_start() and 0 … cover_end-1 (the cover's page,
// the index's cover_end()) are left as they are: their blank lines space the cover's
// layout. `preserve_chapter_page_breaks` is kept for callers: chapter page breaks
// always stay.
CleanResult clean_document_spacing(docx::Document& doc, const DocumentIndex& index, bool preserve_chapter_page_breaks);
CleanResult clean_document_spacing(docx::Document& doc, const DocumentIndex& index, bool preserve_chapter_page_breaks,
                                   int cover_end);

// The same on a document read afresh; returns the number of changes. 0 for `cover_end`:
// the document has no cover.
int clean_document_spacing(docx::Document& doc, bool preserve_chapter_page_breaks = true, int cover_end = 0);

}  // namespace core
