// Automatic list numbering as the reader sees it: the label ("1.", "（1）", "①", "1.1",
// "一、", "•") that a word processor draws before each numbered paragraph of the body,
// computed from the numbering part (word/numbering.xml) with the counters running
// across the whole body in document order.
#pragma once

#include <QString>
#include <libxml/tree.h>
#include <cstddef>
#include <string_view>
#include <unordered_map>

namespace docx {

class Document;
class Paragraph;

// What stands between the label and the paragraph's text (w:suff).
enum class LabelSuffix { Tab, Space, Nothing };

struct ListLabel {
    QString text;  // the label as drawn; "" when the level draws nothing (format none, empty level text)
    LabelSuffix suffix = LabelSuffix::Tab;
    bool bullet = false;  // a bullet level: `text` is the bullet character
    int num_id = 0;       // the list (w:numId) and the level (w:ilvl) that drew it
    int level = 0;
};

// The labels of every numbered paragraph of the body: top-level paragraphs and those in
// tables and block content controls, whose counters run together in document order.
// The numbering part is read once, when the object is made; the labels describe the
// document as it stood then.
class ListLabels {
public:
    explicit ListLabels(Document& doc);

    // The label of paragraph `p` (a w:p of the body), or null when automatic numbering
    // draws nothing before it: no list (none, or w:numId 0), a list the numbering part
    // does not define, or a level whose format is none or whose text is empty.
    const ListLabel* find(const xmlNode* p) const;
    // How many paragraphs have a label.
    std::size_t size() const { return labels_.size(); }
    // Every labelled paragraph with its label (in no particular order).
    const std::unordered_map<const xmlNode*, ListLabel>& all() const { return labels_; }

private:
    std::unordered_map<const xmlNode*, ListLabel> labels_;
};

// `n` written in the list number format `format` (a w:numFmt value: "decimal",
// "upperRoman", "chineseCounting", "decimalEnclosedCircle", …). Unknown formats, and
// numbers a format cannot write (a Roman zero, a 21st enclosed circle), are written in
// decimal; "none" and "bullet" write nothing.
QString format_list_number(int n, std::string_view format);

// Writes `label` as typed text at the start of paragraph `p`, followed by what its
// suffix stands for (a tab, a space, nothing), in a run with the properties of the
// paragraph's first run, so that the number stays when the numbering is taken away.
// Returns the new run (a w:r child of `p`); null when the label is empty.
xmlNode* type_list_label(Paragraph& p, const ListLabel& label);

}  // namespace docx
