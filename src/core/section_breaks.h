// Section breaks that page numbering needs: the cover a section of its own, the first
// chapter at the start of a section. A page break that stands before such a place
// becomes a next-page section break; a place with no page break before it gets one.
#pragma once

#include "core/document_index.h"
#include "docx/document.h"

#include <QHash>

namespace core {

// True when paragraph `at` begins a section: only blank paragraphs stand between it and
// the previous section break (or the start of the body).
bool begins_section(const DocumentIndex& index, int at);

// Makes paragraph `at` begin a section that starts on a new page and returns true, or
// returns false and changes nothing when it begins one already. The new section break
// copies the properties of the section that held the paragraph, so the pages before it
// look as they did. The index is stale afterwards.
bool start_section_at(docx::Document& doc, const DocumentIndex& index, int at);

// Section number (0-based, in document order) of each top-level paragraph element.
QHash<const xmlNode*, int> sections_of_paragraphs(const docx::Document& doc);

}  // namespace core
