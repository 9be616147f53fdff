// Heading detection and formatting: finds the headings of levels 1 to 5 in a body
// (by numbering, style name, outline level, or — in documents without any numbered
// heading — by explicit font size and boldness); the heading step gives the headings
// the document index recognises their level's direct formatting and, where they show
// none, their outline level. The module also owns the colour names and the alignment mapping
// that the other engines import.
#pragma once

#include "core/step.h"
#include "core/vocabulary.h"
#include "docx/document.h"
#include "docx/paragraph.h"

#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace core {

class DocumentIndex;

// Paragraph alignments of the canonical names "左对齐", "居中", "右对齐", "两端对齐".
enum class Alignment { LEFT, CENTER, RIGHT, JUSTIFY };

// The alignment of a canonical name; nullopt for any other text (whole-text match,
// no trimming, no case folding). Callers leave the paragraph's alignment as it is then.
std::optional<Alignment> _map_alignment(const QString& name);
// The w:jc value of an alignment: "left", "center", "right", "both".
QString jc_value(Alignment a);
// Writes what headings and captions set of a paragraph's look, finding its properties
// once: the alignment of a canonical name (any other name leaves it as it is), the
// spacing before and after in points, and the line spacing as a multiple.
void write_paragraph_look(docx::Paragraph paragraph, const QString& alignment, double space_before_pt,
                          double space_after_pt, double line_spacing);

enum class HeadingLevel { H1 = 1, H2 = 2, H3 = 3, H4 = 4, H5 = 5 };

struct HeadingStyle {
    QString font_name = QStringLiteral("黑体");  // a Chinese font sets the East Asian font only
    double font_size = 16;
    bool bold = true;
    bool italic = false;
    QString color_name = QStringLiteral("自动");  // "自动" and "黑色" keep colours the author chose
    QString alignment = QStringLiteral("左对齐");
    double space_before = 12;
    double space_after = 6;
    double line_spacing = 1.5;
    QString latin_font_name = QStringLiteral("保持原样");  // "西文字体": a name sets the Latin font
};

// One style per level; an absent style means headings of that level are left alone.
struct HeadingConfig {
    std::optional<HeadingStyle> h1 = HeadingStyle{.font_size = 22, .space_before = 24, .space_after = 12};
    std::optional<HeadingStyle> h2 = HeadingStyle{.font_size = 16, .space_before = 18, .space_after = 6};
    std::optional<HeadingStyle> h3 =
        HeadingStyle{.font_size = 14, .space_before = 12, .space_after = 6, .line_spacing = 1.25};
    std::optional<HeadingStyle> h4 =
        HeadingStyle{.font_size = 12, .space_before = 12, .space_after = 6, .line_spacing = 1.25};
    std::optional<HeadingStyle> h5 =
        HeadingStyle{.font_size = 10.5, .space_before = 6, .space_after = 3, .line_spacing = 1.0};

    // Any level other than H1..H4 counts as H5.
    const std::optional<HeadingStyle>& get_style(HeadingLevel level) const;
    void set_style(HeadingLevel level, std::optional<HeadingStyle> style);
};

// (paragraph index among the body's top-level paragraphs, trimmed text)
using HeadingItem = std::pair<int, QString>;
// Every level H1..H5 present, in order; each list sorted by index.
using HeadingDetection = std::map<HeadingLevel, std::vector<HeadingItem>>;
// Level → paragraph indices, for format_single.
using HeadingIndices = std::map<HeadingLevel, std::vector<int>>;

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

class HeadingFormatter {
public:
    // Exact style names ("Heading 1", "heading 1", "标题 1", …) to levels.
    static const QHash<QString, HeadingLevel>& STYLE_MAP();
    // (level, pattern), deepest level first; each anchored at the start of the text.
    static const std::vector<std::pair<HeadingLevel, QRegularExpression>>& NUMBERED_PATTERNS();
    // Colour name → RGB ("自动" → no colour); the vocabulary's table.
    static const QHash<QString, std::optional<Rgb>>& COLOR_MAP();

    // The heading step: gives the index's headings their level's look. A heading
    // that shows no outline level (its own or its style's) gets the one of its level
    // (level 1 → 0), so that navigation panes and contents fields list it; its style,
    // numbering and fields stay. Headings of a level without a style are left as they
    // are. No heading is a notice.
    static StepResult run(docx::Document& doc, const DocumentIndex& index, const HeadingConfig& config);
    // Reads the document into an index and runs the heading step; returns the number
    // of paragraphs formatted.
    static int format_document(docx::Document& doc, const HeadingConfig& config);
    // Formats the given paragraphs per level; indices past the end are passed over.
    static int format_single(docx::Document& doc, const HeadingConfig& config,
                             const HeadingIndices& indices);

    static std::optional<HeadingLevel> _match_numbered_level(const QString& text);
    // The heading number at the start of `text`; nullopt when it begins with none.
    // List markers (1） ① （1） (1) a) a．) are never heading numbers.
    static std::optional<NumberedMarker> _numbered_marker(const QString& text);
    // A list item's marker at the start: 1） 1) ①…⑳ （1） (1) a) a． a.
    static bool _is_list_marker(const QString& text);
    // A line of program code: it ends with ";", "{" or "}", holds "();", "->", "::",
    // "#include", "==", or, without Chinese, an assignment, a call or mostly symbols.
    static bool _reads_as_code(const QString& text);
    // Ends a sentence: "。", "；", "！", "？" (or their ASCII forms), a full stop, a colon
    // at the end of a long line.
    static bool _ends_sentence(const QString& text);
    // Body text, never a heading by its number or looks: long, ending a sentence, or code.
    static bool _is_body_like_text(const QString& text);
    static std::optional<double> _max_font_size(const docx::Paragraph& paragraph);
    static bool _is_bold(const docx::Paragraph& paragraph);
    static std::optional<HeadingLevel> _outline_heading_level(const docx::Paragraph& paragraph);
    static double _indent_value(const docx::Paragraph& paragraph);
    static void _apply_style(docx::Paragraph paragraph, const HeadingStyle& style);
    // The same for a heading of the index: a paragraph numbered automatically gets the
    // font, size and boldness in its paragraph mark too, which the drawn number takes;
    // a document title keeps its alignment and is never made smaller than it is.
    static void _apply_style(docx::Paragraph paragraph, const HeadingStyle& style, bool numbered, bool document_title);
    static std::optional<Alignment> _map_alignment(const QString& name) { return core::_map_alignment(name); }

private:
    static int format_in(const std::vector<docx::Paragraph>& paragraphs, const HeadingConfig& config,
                         const HeadingIndices& indices);
};

}  // namespace core
