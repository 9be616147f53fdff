#include "core/document_cleaner.h"

#include "core/vocabulary.h"

#include "docx/run.h"
#include "docx/xml.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace core {

namespace {

namespace xml = docx::xml;

constexpr char MATH_NS[] = "http://schemas.openxmlformats.org/officeDocument/2006/math";
constexpr int TOC_TITLE_LOOKBACK = 30;

// The chapter-heading test for the paragraph after a page break.
const QRegularExpression& HEADING_RE() {
    static const QRegularExpression re(QStringLiteral(R"(^\s*(第\s*\d+\s*章|\d+(?:\.\d+)*[.、\s]|[一二三四五六七八九十]+、))"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

// Only these four count as blank for the cleaner; a line break is text.
bool is_blank_char(QChar c) {
    return c == u' ' || c == u'\t' || c == QChar(0x00A0) || c == QChar(0x3000);
}

QString strip_leading(const QString& s) {
    qsizetype i = 0;
    while (i < s.size() && is_blank_char(s[i])) ++i;
    return s.mid(i);
}

QString strip_trailing(const QString& s) {
    qsizetype n = s.size();
    while (n > 0 && is_blank_char(s[n - 1])) --n;
    return s.left(n);
}

bool is_blank_text(const QString& s) {
    for (QChar c : s)
        if (!is_blank_char(c)) return false;
    return true;
}

// What the rules need to know of one paragraph, read once before anything changes.
struct ParagraphInfo {
    bool page_break = false;   // a w:br of type "page" somewhere inside
    bool kept_content = false; // content that is not text: pictures, objects, section breaks, fields, …
    bool keep = false;         // kept content, a page break or a rendered page break
    bool blank = false;        // text empty or only blank characters, and no words elsewhere inside
    QString trimmed;           // text trimmed of all white space
    bool visible_or_kept() const { return !blank || kept_content; }
    bool page_break_only() const { return blank && page_break && !kept_content; }
    bool removable_blank() const { return blank && !keep; }
};

// Non-text content that protects a paragraph. Beyond pictures, embedded objects and
// section breaks this covers fields (complex and simple), equations, symbol characters
// and note and comment references: a paragraph made only of them has no text, yet
// removing it would lose what the reader sees or break a field that spans paragraphs.
bool is_kept_content(const xmlNode* n) {
    static const char* const kept[] = {"drawing", "pict",   "object",           "sectPr",
                                       "fldChar", "instrText", "fldSimple",     "sym",
                                       "footnoteReference", "endnoteReference", "commentReference"};
    for (const char* local : kept)
        if (xml::is(n, local)) return true;
    return xml::is_ns(n, MATH_NS, "oMath");
}

// The blank characters of is_blank_char as the file holds them (UTF-8): space, tab,
// U+00A0 and U+3000.
constexpr std::string_view BLANKS_UTF8[] = {" ", "\t", "\xC2\xA0", "\xE3\x80\x80"};

// The blank test on text as the file holds it (UTF-8), without decoding it.
bool is_blank_utf8(std::string_view s) {
    while (!s.empty()) {
        const auto blank = std::find_if(std::begin(BLANKS_UTF8), std::end(BLANKS_UTF8),
                                        [&](std::string_view b) { return s.starts_with(b); });
        if (blank == std::end(BLANKS_UTF8)) return false;
        s.remove_prefix(blank->size());
    }
    return true;
}

ParagraphInfo read_info(const docx::Paragraph& p, std::string& scratch) {
    ParagraphInfo info;
    bool words = false;  // a w:t anywhere inside with a character that is not blank
    // Section breaks sit in the paragraph's properties, which the walk does not enter.
    if (xml::child(p.ppr_if_any(), "sectPr")) info.kept_content = info.keep = true;
    xml::walk_content(p.element(), [&](xmlNode* n) {
        if (xml::is(n, "br") && xml::attr(n, "type") == QStringLiteral("page")) {
            info.page_break = true;
            info.keep = true;
        } else if (xml::is(n, "lastRenderedPageBreak")) {
            info.keep = true;
        } else if (is_kept_content(n)) {
            info.kept_content = true;
            info.keep = true;
        } else if (!words && xml::is(n, "t")) {
            scratch.clear();
            xml::append_text_content(n, scratch);
            words = !is_blank_utf8(scratch);
        }
        return true;
    });
    const QString text = p.text();
    // The paragraph text reads only direct runs and hyperlinks; words in a content
    // control, a tracked insertion, a smart tag or ruby text make the paragraph just as
    // little blank, and removing it would lose them.
    info.blank = !words && is_blank_text(text);
    info.trimmed = text.trimmed();
    return info;
}

bool is_chapter_heading(const docx::Paragraph& p, const QString& trimmed) {
    const QString style = p.style_name();
    return style.startsWith(QStringLiteral("Heading")) || style.startsWith(QStringLiteral("标题")) ||
           HEADING_RE().match(trimmed).hasMatch();
}

// Removes the paragraph unless it is all that stands between two tables: without it
// a word processor would join the two tables into one.
bool remove_paragraph(xmlNode* p) {
    if (xml::is(xmlPreviousElementSibling(p), "tbl") && xml::is(xmlNextElementSibling(p), "tbl")) return false;
    xml::remove(p);
    return true;
}

void set_text_content(xmlNode* n, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    xmlNodeSetContent(n, nullptr);
    xmlNodeAddContentLen(n, reinterpret_cast<const xmlChar*>(utf8.constData()), static_cast<int>(utf8.size()));
}

enum class Edge { Leading, Trailing };

// The children of `parent` from one edge inwards, looked at only as far as the walk goes.
xmlNode* edge_child(const xmlNode* parent, Edge edge) { return edge == Edge::Leading ? parent->children : parent->last; }
xmlNode* inwards(const xmlNode* n, Edge edge) { return edge == Edge::Leading ? n->next : n->prev; }

// Whether the UTF-8 text starts (Leading) or ends (Trailing) with a blank character.
bool blank_at_edge(std::string_view s, Edge edge) {
    return std::any_of(std::begin(BLANKS_UTF8), std::end(BLANKS_UTF8), [&](std::string_view b) {
        return edge == Edge::Leading ? s.starts_with(b) : s.ends_with(b);
    });
}

// Strips blank characters from one edge of a run's text, element by element (the run's
// properties and non-text content stay). Returns true when text remains at that edge,
// which ends the walk; sets `changed` when the run's text changed.
bool trim_run(xmlNode* r, Edge edge, bool& changed) {
    for (xmlNode *n = edge_child(r, edge), *following = nullptr; n; n = following) {
        following = inwards(n, edge);  // taken first: a tab below is removed
        if (n->type != XML_ELEMENT_NODE) continue;
        if (xml::is(n, "t") || xml::is(n, "delText")) {
            // Most texts have no blank at the edge: they are read as UTF-8 and left alone.
            std::string utf8;
            xml::append_text_content(n, utf8);
            if (utf8.empty()) continue;
            if (!blank_at_edge(utf8, edge)) return true;
            const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
            const QString stripped = edge == Edge::Leading ? strip_leading(text) : strip_trailing(text);
            if (stripped != text) {
                set_text_content(n, stripped);
                changed = true;
            }
            if (!stripped.isEmpty()) return true;
        } else if (xml::is(n, "tab")) {
            xml::remove(n);
            changed = true;
        } else if (xml::is(n, "br")) {
            const QString type = xml::attr_or(n, "type", QStringLiteral("textWrapping"));
            if (type == QStringLiteral("textWrapping")) return true;
        } else if (xml::is(n, "cr") || xml::is(n, "noBreakHyphen")) {
            return true;
        }
    }
    return false;
}

// True when a child of the paragraph other than a direct run shows text (a hyperlink,
// an inserted run, a content control, an equation): trimming never reaches past it.
bool shows_text(const xmlNode* child) {
    if (xml::is(child, "del") || xml::is(child, "moveFrom")) return false;
    if (xml::is_ns(child, MATH_NS, "oMath") || xml::is_ns(child, MATH_NS, "oMathPara")) return true;
    for (xmlNode* r : xml::descendants(child, "r"))
        if (!is_blank_text(docx::Run(r).text())) return true;
    return false;
}

// Trims one edge of the paragraph: direct runs from that edge inwards until text
// remains. Returns the number of runs whose text changed.
int trim_edge(xmlNode* p, Edge edge, std::vector<xmlNode*>& changed_runs) {
    int count = 0;
    for (xmlNode* child = edge_child(p, edge); child; child = inwards(child, edge)) {
        if (child->type != XML_ELEMENT_NODE) continue;
        if (xml::is(child, "pPr")) continue;
        if (!xml::is(child, "r")) {
            if (shows_text(child)) break;
            continue;
        }
        bool changed = false;
        const bool text_remains = trim_run(child, edge, changed);
        if (changed && std::find(changed_runs.begin(), changed_runs.end(), child) == changed_runs.end()) {
            changed_runs.push_back(child);
            ++count;
        }
        if (text_remains) break;
    }
    return count;
}

int trim_paragraph(xmlNode* p) {
    std::vector<xmlNode*> changed_runs;
    return trim_edge(p, Edge::Leading, changed_runs) + trim_edge(p, Edge::Trailing, changed_runs);
}

}  // namespace

int clean_document_spacing(docx::Document& doc, bool preserve_chapter_page_breaks) {
    // The list is taken once: a paragraph removed earlier in the pass still counts in
    // the backward and forward looks of later ones. Those looks are precomputed so that
    // each paragraph costs the same whatever the length of the document.
    const std::vector<docx::Paragraph> paragraphs = doc.paragraphs();
    const int n = static_cast<int>(paragraphs.size());
    std::vector<ParagraphInfo> info;
    info.reserve(paragraphs.size());
    std::string scratch;
    for (const docx::Paragraph& p : paragraphs) info.push_back(read_info(p, scratch));

    // Forward looks: the last paragraph with visible or kept content, and for each
    // paragraph the next later one whose trimmed text is not empty.
    int last_visible = -1;
    std::vector<int> next_nonempty(paragraphs.size(), -1);
    for (int i = n - 1, next = -1; i >= 0; --i) {
        next_nonempty[i] = next;
        if (!info[i].trimmed.isEmpty()) next = i;
        if (last_visible < 0 && info[i].visible_or_kept()) last_visible = i;
    }

    // Backward looks, carried along the pass.
    bool last_marker_is_page_break = false;  // nearest earlier page break or visible content
    int last_page_break = -1;
    int last_toc_title = -1;

    int changes = 0;
    for (int i = 0; i < n; ++i) {
        const ParagraphInfo& pi = info[i];
        xmlNode* element = paragraphs[i].element();
        bool removed = false;

        if (pi.page_break_only() && (last_marker_is_page_break || last_visible < i)) {
            removed = remove_paragraph(element);
        } else if (!preserve_chapter_page_breaks && pi.page_break_only() && last_page_break >= 0 &&
                   next_nonempty[i] >= 0 &&
                   is_chapter_heading(paragraphs[next_nonempty[i]], info[next_nonempty[i]].trimmed) &&
                   !(last_toc_title >= 0 && last_toc_title >= i - TOC_TITLE_LOOKBACK &&
                     last_page_break < last_toc_title)) {
            removed = remove_paragraph(element);
        } else if (pi.removable_blank()) {
            removed = remove_paragraph(element);
        }

        if (removed)
            ++changes;
        else
            changes += trim_paragraph(element);

        if (pi.page_break) {
            last_marker_is_page_break = true;
            last_page_break = i;
        } else if (pi.visible_or_kept()) {
            last_marker_is_page_break = false;
        }
        if (is_toc_title_text(pi.trimmed)) last_toc_title = i;
    }
    return changes;
}

}  // namespace core
