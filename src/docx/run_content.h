// What the children of a run are, and which of them break the page. Every engine that
// reads run content element by element classifies it here, so that a line break, a
// page break and a field character read the same everywhere.
#pragma once

#include <libxml/tree.h>
#include <string>

namespace docx {

enum class RunContent {
    Text,               // w:t
    Tab,                // w:tab, w:ptab
    LineBreak,          // w:br without a type or of type textWrapping, w:cr
    PageBreak,          // w:br w:type="page"
    ColumnBreak,        // w:br w:type="column"
    NoBreakHyphen,      // w:noBreakHyphen (reads as '-')
    SoftHyphen,         // w:softHyphen (reads as nothing)
    FieldChar,          // w:fldChar
    Instruction,        // w:instrText, w:delInstrText
    RenderedPageBreak,  // w:lastRenderedPageBreak: where the page ended when last laid out
    Drawing,            // w:drawing, w:pict, w:object
    Properties,         // w:rPr
    Other,              // anything else (notes, symbols, deleted text, …)
};

// The kind of a run's child element (Other for non-elements and foreign elements).
RunContent classify(const xmlNode* n);
// The children that Run::text reads, and the soft hyphen, which reads as nothing.
bool is_text_content(RunContent kind);
inline bool is_text_content(const xmlNode* n) { return is_text_content(classify(n)); }
// Appends to `out` what the run child `c` of kind `kind` reads as in the run's text (its
// UTF-8 text, a tab, a line end, a hyphen; nothing for anything else).
void append_content_text(const xmlNode* c, RunContent kind, std::string& out);

// Visits the element children of the run element `run` with their kinds, in order;
// stops when `visit` returns false.
template <typename F>
void for_each_content(const xmlNode* run, F&& visit) {
    if (!run) return;
    for (xmlNode* c = run->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        if (!visit(c, classify(c))) return;
    }
}

// ---- page breaks ----------------------------------------------------------------

// True for a w:br of type page.
bool is_page_break(const xmlNode* n);

// Which markers count as breaking the page.
struct PageBreakTest {
    // w:pageBreakBefore on the paragraph (read as on/off: "0" and "false" are off).
    bool page_break_before = false;
    // w:lastRenderedPageBreak: the page ended there when a word processor last laid
    // the document out.
    bool rendered = false;
};

// True when a page-type w:br occurs anywhere below `root` (a paragraph, run or any
// container; property elements not searched), or one of the markers `test` adds.
bool breaks_page(const xmlNode* root, PageBreakTest test = {});

}  // namespace docx
