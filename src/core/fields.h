// Fields the word processor is asked to refresh: after a step changed what a field
// shows (a caption number, a heading a contents field lists), the document says so.
#pragma once

#include "docx/document.h"

namespace core {

class DocumentIndex;

// Asks the word processor to refresh every field when it next opens the document:
// w:updateFields in the settings, and w:dirty on every field begun in the body.
// With a reading of the document that is still current, only the paragraphs it
// found a field in are searched (with everything in the body that is not a
// paragraph): the outcome is the same.
void mark_fields_for_update(docx::Document& doc, const DocumentIndex* index = nullptr);

}  // namespace core
