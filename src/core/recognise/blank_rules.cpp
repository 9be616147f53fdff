#include "core/recognise/blank_rules.h"

#include <string>

namespace core {

using recognise::is_blank_text;
using recognise::is_blank_utf8;
using recognise::ParagraphFacts;
using recognise::StyleReader;
namespace xml = docx::xml;

bool is_wordless(const docx::Paragraph& p, const QString& text) {
    if (!is_blank_text(text)) return false;
    // The paragraph text reads only direct runs and hyperlinks; words in a content
    // control, a tracked insertion, a smart tag or ruby text make the paragraph just as
    // little blank, and removing it would lose them.
    bool words = false;
    std::string scratch;
    StyleReader styles(p.document());
    ParagraphFacts facts(p, styles);
    xml::walk_content(p.element(), [&](xmlNode* n) {
        if (xml::is(n, "t")) {
            scratch.clear();
            xml::append_text_content(n, scratch);
            // Underlined blanks are a fill-in line that the reader sees (学号：____).
            words = !is_blank_utf8(scratch) || (!scratch.empty() && xml::is(n->parent, "r") && facts.underlined(n->parent));
        }
        return !words;
    });
    return !words;
}

}  // namespace core
