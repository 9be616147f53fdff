// The document's font table (word/fontTable.xml): what it says of the fonts the text
// names, for a machine that lacks one of them.
#pragma once

#include <QString>

namespace docx {

class Document;

// Names `alternative` as the font to show in place of `font` on a machine without it
// (w:font w:name=`font` with w:altName), in the font table the document has. A font the
// table already describes keeps its entry; a document without a font table gets none.
// Returns whether an entry was added.
bool name_font_alternative(Document& doc, const QString& font, const QString& alternative);

}  // namespace docx
