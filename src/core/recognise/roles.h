// What the document index hands out about the paragraphs it recognised: heading levels
// and the headings found, captions per kind, the lines of a table of contents. The
// recognisers and the index produce them; the steps, the preview and the template
// engine read them.
#pragma once

#include "docx/paragraph.h"

#include <QString>
#include <QStringList>
#include <map>
#include <utility>
#include <vector>

namespace core {

enum class HeadingLevel { H1 = 1, H2 = 2, H3 = 3, H4 = 4, H5 = 5 };

// (paragraph index among the body's top-level paragraphs, trimmed text)
using HeadingItem = std::pair<int, QString>;
// Every level H1..H5 present, in order; each list sorted by index.
using HeadingDetection = std::map<HeadingLevel, std::vector<HeadingItem>>;

// The number a heading-like line begins with: its pattern ("第X章", "一、", "（一）",
// "1.", "1、", "1.1", "1.1.1", …, "A."), the numbers before the last one ("1.2" of
// "1.2.3"; empty for the others), the last number (一 → 1, 十二 → 12) and the level
// the pattern stands for.
struct NumberedMarker {
    QString pattern;
    QString prefix;
    int number = 0;
    HeadingLevel level = HeadingLevel::H1;
};

// The caption kind labels, in order: "图" (figure), "表" (table), "公式" (formula).
const QStringList& CAPTION_PREFIXES();

// One detected caption. After renumbering: the new text and the new number.
struct CaptionItem {
    int index = 0;        // among the body's top-level paragraphs
    QString text;         // the trimmed paragraph text
    QString number;       // the number as written ("2-1", "１"); empty when none
    QString description;  // the text after the number; may be empty
};

// Captions per kind label, always the three kinds "图", "表", "公式" in that order,
// each list in document order.
struct CaptionDetection {
    std::vector<std::pair<QString, std::vector<CaptionItem>>> kinds;
    // Captions inside text boxes (kind label, item): `index` is the top-level paragraph
    // that holds the text box. Not among `kinds`, not counted by total().
    std::vector<std::pair<QString, CaptionItem>> in_text_boxes;

    CaptionDetection();
    // The items of a kind label; throws std::out_of_range for any other label.
    const std::vector<CaptionItem>& at(const QString& kind) const;
    std::vector<CaptionItem>& at(const QString& kind);
    int total() const;
};

// One paragraph of a recognised table of contents.
struct TocItem {
    enum class Kind { TITLE, ENTRY };
    Kind kind = Kind::ENTRY;
    docx::Paragraph paragraph;
    int level = 0;  // 0 for the title, 1 … 5 for entries
};

// What the recogniser reads of one top-level paragraph, for a caller that has read it
// already: its trimmed text, its style name, and whether a page-type break stands in it
// (a paragraph's own page-break-before does not count).
struct TocLine {
    docx::Paragraph paragraph;
    QString text;
    QString style;
    bool page_break = false;
};

}  // namespace core
