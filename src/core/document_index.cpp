#include "core/document_index.h"

#include "core/recognise/blank_rules.h"
#include "core/recognise/caption_rules.h"
#include "core/recognise/contents_rules.h"
#include "core/recognise/cover_rules.h"
#include "core/recognise/heading_rules.h"
#include "core/recognise/style_rules.h"
#include "core/vocabulary.h"
#include "docx/effective_style.h"
#include "docx/errors.h"
#include "docx/field.h"
#include "docx/run_content.h"
#include "docx/xml.h"

#include <QHash>
#include <QSet>
#include <QRegularExpression>
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace core {

namespace x = docx::xml;

namespace {

// Length in characters (code points), not UTF-16 units.
int char_count(const QString& text) {
    int n = 0;
    for (QChar c : text)
        if (!c.isLowSurrogate()) ++n;
    return n;
}

// char_count(text) > limit, without counting when the length in units settles it: a
// character is one or two units.
bool longer_than(const QString& text, int limit) {
    if (text.size() <= limit) return false;
    if (text.size() > 2 * static_cast<qsizetype>(limit)) return true;
    return char_count(text) > limit;
}

// The text without any white space, in lower case: "摘  要" → "摘要", "ABSTRACT" → "abstract".
QString squeezed(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (!c.isSpace()) out += c.toLower();
    return out;
}

constexpr int COVER_SEARCH_LIMIT = 60;    // the cover's page ends within this many paragraphs
constexpr int COVER_MIN_LINES = 2;        // a lone line is no sure cover
constexpr int COVER_MAX_LINES = 24;       // "a handful of short lines"
constexpr int COVER_LINE_MAX_LENGTH = 60; // longer is a body sentence
constexpr int SIZE_CANDIDATE_MAX_LENGTH = 60;
constexpr int BODY_LIKE_LENGTH = 100;     // longer is body text, whatever its style
constexpr double LARGE_TYPE_PT = 16;      // 三号: a title's size, not a body text's
constexpr double LARGE_TYPE_RATIO = 1.3;  // and clearly larger than the body text around it

// A label：value line of a cover ("学号：2021001", "导 师：张三", "密    级：公开").
bool is_label_value(const QString& text) {
    static thread_local const QRegularExpression re = unicode_re(R"(^[^：:]{1,14}[：:])");
    return re.match(text).hasMatch();
}

bool ends_like_sentence(const QString& text) {
    return text.endsWith(QChar(u'。')) || text.endsWith(QChar(u'；'));
}

// What one walk over a paragraph's content finds: a page-type break, a picture, a field,
// a rendered page break, and content that is not text and protects its paragraph
// (pictures, embedded objects, section breaks, fields, equations, symbol characters,
// note and comment references: a paragraph made only of them has no text, yet removing
// it would lose what the reader sees or break a field that spans paragraphs).
struct ContentMarks {
    bool page_break = false;
    bool picture = false;
    bool field = false;
    bool rendered = false;
    bool kept = false;
};

// One walk over a paragraph's content that reads both its marks and its text: the text
// is what docx::Paragraph::text gives (the text children of the runs that are children
// of the paragraph or of a hyperlink in it, in document order), gathered as UTF-8 and
// decoded once.
ContentMarks read_content(const docx::Paragraph& p, QString& text) {
    static thread_local std::string utf8;
    utf8.clear();
    ContentMarks m;
    const xmlNode* root = p.element();
    const xmlNode* text_run = nullptr;  // the last run whose children are text
    x::walk_content(root, [&](xmlNode* e) {
        // A run's children are visited after the run and before any later run; they read
        // as docx::Run::append_text_utf8 reads them.
        if (text_run && e->parent == text_run) docx::append_content_text(e, docx::classify(e), utf8);
        // The first letter of the name picks the few names to compare.
        switch (e->name ? e->name[0] : 0) {
        case 'r':
            if (x::is(e, "r") && (e->parent == root || (e->parent->parent == root && x::is(e->parent, "hyperlink"))))
                text_run = e;
            break;
        case 'b':
            if (!m.page_break && x::is(e, "br") && x::attr(e, "type") == QStringLiteral("page")) m.page_break = true;
            break;
        case 'l':
            if (x::is(e, "lastRenderedPageBreak")) m.rendered = true;
            break;
        case 'd':
            if (x::is(e, "drawing")) m.picture = m.kept = true;
            break;
        case 'p':
            if (x::is(e, "pict")) m.picture = m.kept = true;
            break;
        case 'o':
            if (x::is(e, "object")) m.picture = m.kept = true;
            else if (x::is_ns(e, docx::ns::M, "oMath")) m.kept = true;
            break;
        case 'f':
            if (x::is(e, "fldChar") || x::is(e, "fldSimple")) m.field = m.kept = true;
            else if (x::is(e, "footnoteReference")) m.kept = true;
            break;
        case 'i':
            if (x::is(e, "instrText")) m.field = m.kept = true;
            break;
        case 's':
            if (x::is(e, "sym") || x::is(e, "sectPr")) m.kept = true;
            break;
        case 'e':
            if (x::is(e, "endnoteReference")) m.kept = true;
            break;
        case 'c':
            if (x::is(e, "commentReference")) m.kept = true;
            break;
        default:
            break;
        }
        return true;
    });
    text = x::decode(utf8);
    // One giant paragraph should not keep its buffer for the rest of the thread.
    if (utf8.capacity() > (std::size_t{1} << 20)) std::string().swap(utf8);
    return m;
}

// What one look along a paragraph's own properties (its first w:pPr) finds, each element
// the first of its name, as the single getters (style_id, has_section_break,
// page_break_before, has_numbering) find them.
struct OwnProperties {
    // The style key: the w:val of w:pStyle as the file holds it. `style_read` is false
    // when the value is not one plain text node (an entity reference inside): the
    // paragraph's style is then read the plain way.
    bool style_read = true;
    bool has_style = false;
    std::string_view style;
    bool section_break = false;
    bool page_break_before = false;
    bool numbering = false;  // a w:numPr of its own
};

bool in_w(const xmlNs* ns) { return ns && ns->href && std::strcmp(reinterpret_cast<const char*>(ns->href), docx::ns::W) == 0; }

OwnProperties own_properties(const docx::Paragraph& p) {
    OwnProperties own;
    const xmlNode* ppr = p.ppr_if_any();
    // Properties kept inside mc:AlternateContent are read from the first alternative,
    // so such a paragraph is recognised as what it shows; a section end there is not
    // one the document's sections know.
    const bool alternate = !ppr;
    if (alternate) ppr = x::properties_for_reading(p.element(), "pPr");
    if (!ppr) return own;
    const xmlNode* style = nullptr;
    const xmlNode* page_break_before = nullptr;
    for (const xmlNode* c = ppr->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE || !c->name) continue;
        switch (c->name[0]) {
        case 'p':
            if (!style && x::is(c, "pStyle")) style = c;
            else if (!page_break_before && x::is(c, "pageBreakBefore")) page_break_before = c;
            break;
        case 's':
            if (!own.section_break && !alternate && x::is(c, "sectPr")) own.section_break = true;
            break;
        case 'n':
            if (!own.numbering && x::is(c, "numPr")) own.numbering = true;
            break;
        default:
            break;
        }
    }
    // An on/off value is read the plain way: the element is rare.
    if (page_break_before) own.page_break_before = x::on_off(ppr, "pageBreakBefore").value_or(false);
    if (style) {
        for (const xmlAttr* a = style->properties; a; a = a->next) {
            if (!in_w(a->ns) || std::strcmp(reinterpret_cast<const char*>(a->name), "val") != 0) continue;
            // The first w:val, as xml::attr reads it.
            const xmlNode* t = a->children;
            if (!t) {
                own.has_style = true;  // an empty value
            } else if (t->type == XML_TEXT_NODE && !t->next) {
                own.has_style = true;
                own.style = t->content ? std::string_view(reinterpret_cast<const char*>(t->content)) : std::string_view();
            } else {
                own.style_read = false;
            }
            break;
        }
    }
    return own;
}

// What a paragraph's style makes of it, read once per style for the whole reading.
struct StyleFacts {
    QString name;             // as docx::Paragraph::style_name reads it
    bool numbered = false;    // docx::Paragraph::style_has_numbering
    bool heading = false, caption = false, toc = false, body = false;
    double size_pt = 0;       // the type size the style gives, 0 when none
};

struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
};

QString style_name_of(const docx::Paragraph& p) {
    try {
        return p.style_name();
    } catch (const docx::DocxError&) {
        return {};
    }
}

struct SizeCandidate {
    int index;
    double size;
    bool bold;
    double indent;
};

// A picture, drawing (chart, shape, text box) or embedded object anywhere inside `n`.
bool holds_picture(const xmlNode* n) {
    bool found = false;
    x::walk_content(n, [&](xmlNode* e) {
        if (x::is(e, "drawing") || x::is(e, "pict") || x::is(e, "object")) found = true;
        return !found;
    });
    return found;
}

// A SEQ field inside (complex or simple): the numbering a word processor's caption
// command inserts.
bool holds_seq_field(const xmlNode* p) {
    bool found = false;
    x::walk_content(p, [&](xmlNode* e) {
        QString instruction;
        if (x::is(e, "instrText")) instruction = x::text_content(e);
        else if (x::is(e, "fldSimple")) instruction = x::attr_or(e, "instr");
        if (instruction.trimmed().startsWith(QStringLiteral("SEQ"), Qt::CaseInsensitive)) found = true;
        return !found;
    });
    return found;
}

// The English line of a bilingual caption ("Fig. 2.1 …", "Figure 3", "Table 3.1 …").
bool is_english_caption_line(const QString& text) {
    if (text.isEmpty() || !QStringLiteral("FfTt").contains(text.front())) return false;
    static thread_local const QRegularExpression re =
        unicode_re(R"(^(?:Fig\.?|Figure|Table)\s*\d)", QRegularExpression::CaseInsensitiveOption);
    return re.match(text).hasMatch();
}

}  // namespace

// ---- recognisers of single texts -----------------------------------------------------

bool DocumentIndex::is_matter_title(const QString& text) {
    if (text.isEmpty() || longer_than(text, 30) || ends_like_sentence(text)) return false;
    // A template's note after the title ("ABSTRACT(三号新罗马)", "摘  要（黑体三号）") is
    // no part of it.
    static thread_local const QRegularExpression note = unicode_re(R"(^(.+?)\s*[（(][^（()）]{1,20}[)）]$)");
    if (text.endsWith(QChar(u')')) || text.endsWith(QChar(u'）')))
        if (const auto m = note.match(text); m.hasMatch() && is_matter_title(m.captured(1))) return true;
    const QString s = squeezed(text);
    static const QStringList exact{
        QStringLiteral("摘要"),       QStringLiteral("中文摘要"),   QStringLiteral("英文摘要"),
        QStringLiteral("abstract"),   QStringLiteral("目录"),       QStringLiteral("contents"),
        QStringLiteral("tableofcontents"), QStringLiteral("致谢"),  QStringLiteral("谢辞"),
        QStringLiteral("致谢辞"),     QStringLiteral("acknowledgements"), QStringLiteral("acknowledgments"),
        QStringLiteral("参考文献"),   QStringLiteral("references"), QStringLiteral("bibliography"),
        QStringLiteral("作者简介"),   QStringLiteral("个人简历"),   QStringLiteral("后记"),
        QStringLiteral("插图目录"),   QStringLiteral("图目录"),     QStringLiteral("表格目录"),
        QStringLiteral("表目录"),     QStringLiteral("附图目录"),   QStringLiteral("附表目录"),
        QStringLiteral("图表目录"),   QStringLiteral("插图和附表清单"), QStringLiteral("符号说明"),
        QStringLiteral("主要符号表"), QStringLiteral("符号表"),     QStringLiteral("缩略语表"),
        QStringLiteral("声明"),       QStringLiteral("listoffigures"), QStringLiteral("listoftables"),
    };
    if (exact.contains(s)) return true;
    if (s.startsWith(QStringLiteral("附录")) || s.startsWith(QStringLiteral("appendix"))) return true;
    // Declarations and lists of achievements carry the university's name in front.
    if (is_declaration_title(text)) return true;
    if (s.startsWith(QStringLiteral("攻读")) && s.contains(QStringLiteral("期间"))) return true;
    if (s.endsWith(QStringLiteral("摘要")) && char_count(s) <= 8) return true;
    return false;
}

bool DocumentIndex::is_declaration_title(const QString& text) {
    // The university's name or the kind of statement may stand in front: "原创性声明",
    // "学位论文版权使用授权书".
    if (text.isEmpty() || longer_than(text, 30) || ends_like_sentence(text)) return false;
    // A template's note after the title ("原创性声明（黑体三号）") is no part of it.
    static thread_local const QRegularExpression note = unicode_re(R"(^(.+?)\s*[（(][^（()）]{1,20}[)）]$)");
    if (const auto m = note.match(text); m.hasMatch() && is_declaration_title(m.captured(1))) return true;
    const QString s = squeezed(text);
    return s.endsWith(QStringLiteral("声明")) || s.endsWith(QStringLiteral("授权书"));
}

bool DocumentIndex::is_back_matter_title(const QString& text) {
    if (!is_matter_title(text)) return false;
    if (is_references_title(text)) return true;
    const QString s = squeezed(text);
    static const QStringList back{
        QStringLiteral("致谢"),     QStringLiteral("谢辞"),     QStringLiteral("致谢辞"),
        QStringLiteral("acknowledgements"), QStringLiteral("acknowledgments"), QStringLiteral("作者简介"),
        QStringLiteral("个人简历"), QStringLiteral("后记"),
    };
    if (back.contains(s)) return true;
    if (s.startsWith(QStringLiteral("附录")) || s.startsWith(QStringLiteral("appendix"))) return true;
    return s.startsWith(QStringLiteral("攻读")) && s.contains(QStringLiteral("期间"));
}

bool DocumentIndex::is_references_title(const QString& text) {
    const QString s = squeezed(text);
    return s == QStringLiteral("参考文献") || s == QStringLiteral("references") || s == QStringLiteral("bibliography") ||
           s == QStringLiteral("主要参考文献");
}

QString DocumentIndex::appendix_letter(const QString& text, int ordinal) {
    const QString s = squeezed(text);
    QString rest;
    if (s.startsWith(QStringLiteral("附录")))
        rest = s.mid(2);
    else if (s.startsWith(QStringLiteral("appendix")))
        rest = s.mid(8);
    else
        return {};
    if (!rest.isEmpty() && rest.at(0).isLetter() && rest.at(0).unicode() < 128) return rest.left(1).toUpper();
    static const QString chinese = QStringLiteral("一二三四五六七八九十");
    if (!rest.isEmpty()) {
        const qsizetype n = chinese.indexOf(rest.at(0));
        if (n >= 0) return QString(QChar(u'A' + static_cast<char16_t>(n)));
        if (rest.at(0).isDigit()) {
            const int d = rest.at(0).digitValue();
            if (d >= 1) return QString(QChar(u'A' + static_cast<char16_t>(d - 1)));
        }
    }
    return QString(QChar(u'A' + static_cast<char16_t>(std::clamp(ordinal, 0, 25))));
}

bool DocumentIndex::reads_like_sentence(const QString& text) {
    // What follows the number: "1. 数据采集：从传感器读取原始数据" → "数据采集：从传感器读取原始数据".
    static thread_local const QRegularExpression number =
        unicode_re(R"(^(?:第[一二三四五六七八九十百\d]+[章节]|[（(][一二三四五六七八九十\d]+[）)]|[一二三四五六七八九十]+、|[①-⑳]|[A-Za-z][.、]|\d+(?:\.\d+)*[.、)）]?)\s*)");
    const auto m = number.match(text);
    const QString rest = m.hasMatch() ? text.mid(m.capturedEnd()) : text;
    static thread_local const QRegularExpression inner = unicode_re(R"([：:，,。；;！？!?])");
    const auto p = inner.match(rest);
    if (!p.hasMatch()) return char_count(rest) > 40;
    // A colon, comma or full stop inside a line longer than a title.
    return char_count(rest) > 12 || p.capturedStart() < rest.size() - 1;
}

QString DocumentIndex::caption_kind_of_style(const QString& style_name) {
    const QString s = style_name.toLower();
    if (s.contains(QStringLiteral("公式")) || s.contains(QStringLiteral("equation"))) return QStringLiteral("公式");
    if (s.contains(QChar(u'图')) || s.contains(QStringLiteral("figure"))) return QStringLiteral("图");
    if (s.contains(QChar(u'表')) || s.contains(QStringLiteral("table"))) return QStringLiteral("表");
    return {};
}

bool DocumentIndex::is_caption_style(const QString& style_name) { return recognise::is_caption_style(style_name); }

bool DocumentIndex::is_heading_style(const QString& style_name) { return recognise::heading_style_level(style_name) > 0; }

bool DocumentIndex::caption_by_text(const QString& text, QString* kind, QString* number, QString* description) {
    if (text.isEmpty() || ends_like_sentence(text)) return false;
    // Both readings below begin with a caption label (图, 表, 公式): a text that begins
    // with another character is no caption, and most texts are not.
    const QChar first = text.front();
    if (first != QChar(u'图') && first != QChar(u'表') && first != QChar(u'公')) return false;
    if (const auto m = recognise::caption_re().match(text); m.hasMatch()) {
        if (kind) *kind = m.captured(1);
        if (number) *number = m.captured(2);
        if (description) *description = m.captured(3).trimmed();
        return true;
    }
    for (const QString& label : CAPTION_PREFIXES()) {
        if (!text.startsWith(label) || text.size() == label.size()) continue;
        const QChar next = text.at(label.size());
        if (!(next.isSpace() || next == QLatin1Char(':') || next == QChar(0xFF1A))) return false;
        if (kind) *kind = label;
        if (number) number->clear();
        if (description) {
            QString rest = text.mid(label.size()).trimmed();
            while (!rest.isEmpty() && (rest.at(0) == QLatin1Char(':') || rest.at(0) == QChar(0xFF1A)))
                rest = rest.mid(1).trimmed();
            *description = rest;
        }
        return true;
    }
    return false;
}

bool DocumentIndex::reads_as_caption_title(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    static const QString sentence_end = QStringLiteral("。：:；;");
    if (sentence_end.contains(t.back())) return false;
    // What follows the label and the number, past the marks that may stand between.
    static thread_local const QRegularExpression label = unicode_re(R"(^(?:续?表|图|公式)\s*(?:\d+(?:\s*[-\.．－–—_]\s*\d+)*)?[\s:：\.．、—\-]*)");
    const auto m = label.match(t);
    const QString rest = m.hasMatch() ? t.mid(m.capturedEnd(0)) : t;
    static thread_local const QRegularExpression sentence = unicode_re(
        R"(^(?:[是为即则和与及的、，,。；;]|就是|所示|中$|中[^\p{Han}]|中(?:可|的|所|给|显|展|描|列|包|表|我|各|有|是|为)|给出|显示|表示|描述|展示|说明|可以|可见|列出|示出|反映|对应|包括|包含|分别))");
    return !sentence.match(rest).hasMatch();
}

bool DocumentIndex::is_list_entry(const QString& text) {
    static thread_local const QRegularExpression re = unicode_re(R"((?:\.{4,}|…{2,}|·{4,}|\t)\s*[\dIVXivx]+\s*$)");
    return re.match(text).hasMatch();
}

namespace {

// The element next to `node` among the body's children that shows something, passing over
// at most one blank paragraph and one English caption line; null at the body's edge.
template <typename Lookup>
const xmlNode* shown_neighbour(const xmlNode* node, bool forward, Lookup&& paragraph_at) {
    int blanks = 0, english = 0;
    for (const xmlNode* n = forward ? node->next : node->prev; n; n = forward ? n->next : n->prev) {
        if (n->type != XML_ELEMENT_NODE) continue;
        if (x::is(n, "tbl") || x::is(n, "sdt")) return n;
        if (!x::is(n, "p")) continue;  // bookmarks, proofing marks
        const IndexedParagraph* item = paragraph_at(n);
        if (!item) return n;
        if (item->picture) return n;
        if (item->role == Role::BLANK && !item->section_break && blanks++ == 0) continue;
        if (is_english_caption_line(item->text) && english++ == 0) continue;
        return n;
    }
    return nullptr;
}

}  // namespace

bool DocumentIndex::beside_picture(std::size_t i) const {
    const IndexedParagraph& item = items_[i];
    if (item.picture) return true;  // the picture and its caption in one paragraph
    auto at = [&](const xmlNode* n) -> const IndexedParagraph* {
        const auto it = position_.constFind(n);
        return it == position_.constEnd() ? nullptr : &items_[static_cast<std::size_t>(*it)];
    };
    for (const bool forward : {false, true}) {
        const xmlNode* n = shown_neighbour(item.paragraph.element(), forward, at);
        if (!n) continue;
        if (const IndexedParagraph* p = at(n)) {
            if (p->picture) return true;
        } else if (holds_picture(n)) {
            return true;  // a figure laid out in a table or a content control
        }
    }
    return false;
}

bool DocumentIndex::beside_table(std::size_t i) const {
    auto at = [&](const xmlNode* n) -> const IndexedParagraph* {
        const auto it = position_.constFind(n);
        return it == position_.constEnd() ? nullptr : &items_[static_cast<std::size_t>(*it)];
    };
    for (const bool forward : {false, true}) {
        const xmlNode* n = shown_neighbour(items_[i].paragraph.element(), forward, at);
        if (!n) continue;
        if (x::is(n, "tbl")) return true;
        if (x::is(n, "sdt")) {
            const xmlNode* content = x::child(n, "sdtContent");
            for (const xmlNode* c = content ? content->children : nullptr; c; c = c->next)
                if (c->type == XML_ELEMENT_NODE) {
                    if (x::is(c, "tbl")) return true;
                    break;
                }
        }
    }
    return false;
}

// ---- the index ------------------------------------------------------------------------

DocumentIndex::DocumentIndex(docx::Document& doc) : xml_(doc.xml()), version_(x::body_version(doc.xml())) {
    const std::vector<docx::Paragraph> paragraphs = doc.paragraphs();
    items_.resize(paragraphs.size());
    // Sections are counted along the body's children, so that a section that ends
    // inside a content control between two paragraphs counts too.
    int section = 0;
    const xmlNode* between = doc.body() ? doc.body()->children : nullptr;  // the children after the last paragraph
    // A document uses few styles: each is read and classified once, keyed by the style id
    // as the file holds it. Paragraphs in a row mostly share their style, so the last one
    // is tried first (`last_key` points into the tree, which the reading does not change).
    QHash<QString, StyleFacts> facts_by_name;  // names classified
    auto facts_of_name = [&](const QString& name) -> const StyleFacts& {
        auto it = facts_by_name.constFind(name);
        if (it == facts_by_name.cend())
            it = facts_by_name.insert(name, {name, false, recognise::heading_style_level(name) > 0, is_caption_style(name),
                                             _is_toc_style(name), !recognise::is_non_body_style(name)});
        return *it;
    };
    std::optional<StyleFacts> unstyled;  // no w:pStyle: the default paragraph style
    std::unordered_map<std::string, StyleFacts, KeyHash, std::equal_to<>> styled;  // by style id
    StyleFacts plain;  // a style read the plain way, for one paragraph
    // The facts last found (the map's entries stay where they are).
    const StyleFacts* last = nullptr;
    std::string_view last_key;
    bool last_has_style = false;
    auto read_facts = [&](const docx::Paragraph& p) {
        StyleFacts facts = facts_of_name(style_name_of(p));
        facts.numbered = p.style_has_numbering();
        facts.size_pt = docx::effective_run(p).size_pt.value_or(0);
        return facts;
    };
    auto facts_of = [&](const docx::Paragraph& p, const OwnProperties& own) -> const StyleFacts& {
        if (!own.style_read) {
            plain = read_facts(p);
            return plain;
        }
        if (last && last_has_style == own.has_style && last_key == own.style) return *last;
        const StyleFacts* found = nullptr;
        if (!own.has_style) {
            if (!unstyled) unstyled = read_facts(p);
            found = &*unstyled;
        } else {
            auto it = styled.find(own.style);
            if (it == styled.end()) it = styled.emplace(std::string(own.style), read_facts(p)).first;
            found = &it->second;
        }
        last = found;
        last_key = own.style;
        last_has_style = own.has_style;
        return *found;
    };
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        IndexedParagraph& item = items_[i];
        const docx::Paragraph& p = paragraphs[i];
        item.paragraph = p;
        QString text;
        const ContentMarks marks = read_content(p, text);
        item.wordless = is_wordless(p, text);
        // Trimmed in its own buffer: most lines of a thesis begin with blanks.
        item.text = std::move(text).trimmed();
        // The decoder reserves a unit per byte of UTF-8, three times what Chinese text
        // needs; the index keeps every paragraph's text to the end of the run.
        if (item.text.capacity() > item.text.size() + 8) item.text.squeeze();
        const OwnProperties own = own_properties(p);
        const StyleFacts& facts = facts_of(p, own);
        item.style_name = facts.name;
        for (; between && between != p.element(); between = between->next) {
            if (!x::is(between, "sdt")) continue;
            std::vector<xmlNode*> inside;
            if (const xmlNode* content = x::child(between, "sdtContent")) docx::collect_section_breaks(content, inside);
            section += static_cast<int>(inside.size());
        }
        if (between) between = between->next;
        item.section = section;
        item.section_break = own.section_break;
        if (item.section_break) ++section;
        item.page_break = marks.page_break || own.page_break_before;
        item.picture = marks.picture;
        item.field = marks.field;
        // Its own w:numPr decides when it names a list; the plain reading tells.
        item.numbered = own.numbering ? p.has_effective_numbering() : facts.numbered;
        item.heading_style = facts.heading;
        item.caption_style = facts.caption;
        item.toc_style = facts.toc;
        item.body_style = facts.body;
        item.style_size_pt = facts.size_pt;
        item.run_page_break = marks.page_break;
        item.rendered_page_break = marks.rendered;
        item.kept_content = marks.kept || item.section_break;
        item.role = item.text.isEmpty() ? Role::BLANK : Role::OTHER;
    }
    read_cover();
    read_contents(doc, toc_lines());
    for (std::size_t i = static_cast<std::size_t>(cover_end_); i < items_.size(); ++i) {
        IndexedParagraph& item = items_[i];
        if (item.role == Role::OTHER && is_matter_title(item.text)) item.role = Role::MATTER_TITLE;
    }
    read_headings_and_captions();
    read_references_and_lists();
    read_chapters();
    read_kind();
    read_front_start();
    read_text_box_captions();
    position_.clear();
}

std::vector<TocLine> DocumentIndex::toc_lines() const {
    std::vector<TocLine> lines;
    lines.reserve(items_.size());
    for (const IndexedParagraph& item : items_)
        lines.push_back({item.paragraph, item.text, item.style_name, item.run_page_break});
    return lines;
}

bool DocumentIndex::is_current(const docx::Document& doc) const {
    return doc.xml() == xml_ && x::body_version(doc.xml()) == version_;
}

int DocumentIndex::find_cover_end() const {
    // The cover's page: up to the first page or section break near the top.
    const int n = static_cast<int>(items_.size());
    int end = -1;
    for (int i = 0; i < n && i < COVER_SEARCH_LIMIT; ++i) {
        const IndexedParagraph& item = items_[static_cast<std::size_t>(i)];
        if (i > 0 && item.paragraph.page_break_before()) {
            end = i;
            break;
        }
        if (item.section_break || item.page_break) {
            end = i + 1;
            break;
        }
    }
    if (end <= 0) return 0;

    int lines = 0;
    for (int i = 0; i < end; ++i) {
        const IndexedParagraph& item = items_[static_cast<std::size_t>(i)];
        if (item.text.isEmpty()) continue;
        ++lines;
        // A heading, a contents or a body sentence means the first page is no cover.
        if (item.heading_style || item.toc_style || item.caption_style) return 0;
        if (char_count(item.text) > COVER_LINE_MAX_LENGTH || ends_like_sentence(item.text)) return 0;
        const bool label_value = is_label_value(item.text);  // 学校代码：10286 is no contents line
        if (is_toc_title_text(item.text) || (!label_value && !_split_entry_page(item.text).second.isEmpty())) return 0;
        if (is_matter_title(item.text)) return 0;
        if (recognise::match_numbered_level(item.text) && !label_value &&
            std::any_of(item.text.begin(), item.text.end(), [](QChar c) { return c.isLetter(); }))
            return 0;
        if (item.paragraph.effective_outline_level().value_or(9) <= 4) return 0;
    }
    // One line alone on the first page is a title page, a heading or a note as often as
    // a cover: a cover shows its title with more (a name, a unit, a date).
    if (lines < COVER_MIN_LINES || lines > COVER_MAX_LINES) return 0;
    return end;
}

bool DocumentIndex::follow_cleaning(docx::Document& doc, const std::vector<int>& removed, bool trimmed) {
    if (doc.xml() != xml_) return false;
    // The positions of an official document's elements are not followed: read again.
    if (official_.title_first >= 0 || official_.date >= 0) return false;
    // Trimming can change the sizes and indents that rank headings in a document that
    // marks none otherwise (a run of blanks emptied, blanks turned into an indent).
    if (trimmed && size_ranked_) return false;
    const int n = static_cast<int>(items_.size());
    for (std::size_t k = 0; k < removed.size(); ++k) {
        const int r = removed[k];
        if (r < 0 || r >= n || (k > 0 && r <= removed[k - 1])) return false;
        const IndexedParagraph& item = items_[static_cast<std::size_t>(r)];
        // Only paragraphs without text go; anything else is a reading this cannot follow.
        if (!item.text.isEmpty() || item.role != Role::BLANK) return false;
        // A lone page break ends the scan of a hand-typed contents after its title: one
        // gone could let that scan reach further. It could reach this one only from a
        // contents title with no page break between.
        if (item.run_page_break) {
            for (int before = r - 1; before >= 0; --before) {
                const IndexedParagraph& b = items_[static_cast<std::size_t>(before)];
                if (_is_toc_title(b.text)) return false;
                if (b.run_page_break) break;
            }
        }
    }
    if (!removed.empty()) {
        auto shifted = [&](int position) {
            return position - static_cast<int>(std::lower_bound(removed.begin(), removed.end(), position) - removed.begin());
        };
        cover_end_ = shifted(cover_end_);
        front_start_ = shifted(front_start_);
        if (first_chapter_ >= 0) first_chapter_ = shifted(first_chapter_);
        std::size_t out = 0;
        for (std::size_t i = 0, k = 0; i < items_.size(); ++i) {
            if (k < removed.size() && removed[k] == static_cast<int>(i)) {
                ++k;
                continue;
            }
            if (out != i) items_[out] = std::move(items_[i]);
            ++out;
        }
        items_.resize(out);
        // The cover is looked for near the top, up to the first break: blank lines gone
        // can bring a break within reach, a lone page break gone can move the cover's end.
        if (find_cover_end() != cover_end_) return false;
    }
    // The body must now hold exactly the paragraphs kept.
    const std::vector<docx::Paragraph> paragraphs = doc.paragraphs();
    if (paragraphs.size() != items_.size()) return false;
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (paragraphs[i].element() != items_[i].paragraph.element()) return false;
    version_ = x::body_version(doc.xml());
    return true;
}

QStringList DocumentIndex::differences(const DocumentIndex& other) const {
    QStringList out;
    if (items_.size() != other.items_.size())
        out << QStringLiteral("paragraphs: %1 against %2").arg(items_.size()).arg(other.items_.size());
    if (cover_end_ != other.cover_end_) out << QStringLiteral("cover_end: %1 against %2").arg(cover_end_).arg(other.cover_end_);
    if (first_chapter_ != other.first_chapter_)
        out << QStringLiteral("first_chapter: %1 against %2").arg(first_chapter_).arg(other.first_chapter_);
    if (front_matter_ != other.front_matter_) out << QStringLiteral("front_matter differs");
    if (front_start_ != other.front_start_)
        out << QStringLiteral("front_start: %1 against %2").arg(front_start_).arg(other.front_start_);
    if (kind_ != other.kind_) out << QStringLiteral("kind differs");
    if (size_ranked_ != other.size_ranked_) out << QStringLiteral("size_ranked differs");
    if (unsure_headings_ != other.unsure_headings_) out << QStringLiteral("unsure_headings differs");
    if (unsure_body_ != other.unsure_body_) out << QStringLiteral("unsure_body differs");
    const std::size_t common = std::min(items_.size(), other.items_.size());
    for (std::size_t i = 0; i < common; ++i) {
        const IndexedParagraph& a = items_[i];
        const IndexedParagraph& b = other.items_[i];
        QStringList fields;
        auto check = [&](bool same, const char* name) {
            if (!same) fields << QString::fromLatin1(name);
        };
        check(a.paragraph.element() == b.paragraph.element(), "paragraph");
        check(a.text == b.text, "text");
        check(a.style_name == b.style_name, "style_name");
        check(a.section == b.section, "section");
        check(a.role == b.role, "role");
        check(a.level == b.level, "level");
        check(a.heading_source == b.heading_source, "heading_source");
        check(a.cover_slot == b.cover_slot, "cover_slot");
        check(a.caption_kind == b.caption_kind, "caption_kind");
        check(a.caption_number == b.caption_number, "caption_number");
        check(a.caption_description == b.caption_description, "caption_description");
        check(a.caption_continued == b.caption_continued, "caption_continued");
        check(a.caption_like == b.caption_like, "caption_like");
        check(a.chapter == b.chapter, "chapter");
        check(a.toc_page == b.toc_page, "toc_page");
        check(a.page_break == b.page_break, "page_break");
        check(a.section_break == b.section_break, "section_break");
        check(a.picture == b.picture, "picture");
        check(a.field == b.field, "field");
        check(a.numbered == b.numbered, "numbered");
        check(a.heading_style == b.heading_style, "heading_style");
        check(a.caption_style == b.caption_style, "caption_style");
        check(a.toc_style == b.toc_style, "toc_style");
        check(a.body_style == b.body_style, "body_style");
        check(a.run_page_break == b.run_page_break, "run_page_break");
        check(a.rendered_page_break == b.rendered_page_break, "rendered_page_break");
        check(a.kept_content == b.kept_content, "kept_content");
        check(a.wordless == b.wordless, "wordless");
        check(a.document_title == b.document_title, "document_title");
        if (!fields.isEmpty())
            out << QStringLiteral("paragraph %1 (%2): %3").arg(i).arg(a.text.left(20), fields.join(QStringLiteral(", ")));
    }
    return out;
}

void DocumentIndex::read_cover() {
    const int end = find_cover_end();
    if (end <= 0) return;
    cover_end_ = end;

    // Label：value lines and lines in frames keep their layout; the four styled slots go
    // to the remaining lines in order: title, subtitle, then the date line (the last one
    // from the third on that holds a date, else the last of four or more) and the unit
    // line just before it.
    std::vector<int> open;
    for (int i = 0; i < end; ++i) {
        IndexedParagraph& item = items_[static_cast<std::size_t>(i)];
        if (item.text.isEmpty()) continue;
        item.role = Role::COVER_LINE;
        const bool framed = x::child(item.paragraph.ppr_if_any(), "framePr") != nullptr;
        if (is_label_value(item.text)) {
            item.cover_slot = CoverSlot::FIELD;
        } else if (framed) {
            item.cover_slot = CoverSlot::OTHER;
        } else {
            item.cover_slot = CoverSlot::OTHER;
            open.push_back(i);
        }
    }
    const int count = static_cast<int>(open.size());
    auto slot = [&](int k) -> CoverSlot& { return items_[static_cast<std::size_t>(open[static_cast<std::size_t>(k)])].cover_slot; };
    if (count >= 1) slot(0) = CoverSlot::TITLE;
    if (count >= 2) slot(1) = CoverSlot::SUBTITLE;
    int date = -1;
    for (int k = count - 1; k >= 2 && date < 0; --k)
        if (recognise::date_re().match(items_[static_cast<std::size_t>(open[static_cast<std::size_t>(k)])].text).hasMatch())
            date = k;
    if (date < 0 && count >= 4) date = count - 1;
    if (date >= 0) slot(date) = CoverSlot::DATE;
    if (date - 1 >= 2) slot(date - 1) = CoverSlot::UNIT;
}

namespace {

// A line of a list of figures or tables ("图1-1 设置标题样式 2"): a numbered caption's
// text, then its page. Even set in a contents style or standing on after the contents it
// is no entry of the contents, and no body text either: it keeps its own look.
bool lists_a_caption(const QString& text) {
    QString kind, number, description;
    return DocumentIndex::caption_by_text(_split_entry_page(text).first, &kind, &number, &description) &&
           !number.isEmpty();
}

}  // namespace

void DocumentIndex::read_contents(docx::Document& doc, const std::vector<TocLine>& lines) {
    std::vector<TocItem> contents = _recognise_toc(doc, lines);
    QHash<const xmlNode*, int> position;
    if (!contents.empty())
        for (std::size_t i = 0; i < items_.size(); ++i) position.insert(items_[i].paragraph.element(), static_cast<int>(i));
    // A typed contents (its title first, then lines ending in page numbers) is the
    // document's own only where a contents stands: a sample contents quoted in the body
    // of a regulation is text.
    if (!contents.empty() && contents.front().kind == TocItem::Kind::TITLE && contents.size() > 1) {
        const auto title = position.constFind(contents.front().paragraph.element());
        if (title == position.constEnd() || !contents_is_confident(*title)) contents.clear();
    }
    for (const TocItem& toc : contents) {
        const auto it = position.constFind(toc.paragraph.element());
        if (it == position.constEnd() || *it < cover_end_) continue;
        IndexedParagraph& item = items_[static_cast<std::size_t>(*it)];
        if (toc.kind != TocItem::Kind::TITLE && lists_a_caption(item.text)) continue;
        if (toc.kind == TocItem::Kind::TITLE) {
            item.role = Role::TOC_TITLE;
        } else {
            item.role = Role::TOC_ENTRY;
            item.level = toc.level;
            item.toc_page = _split_entry_page(item.text).second;
        }
    }
    // Entries in contents styles are contents wherever they stand.
    for (std::size_t i = static_cast<std::size_t>(cover_end_); i < items_.size(); ++i) {
        IndexedParagraph& item = items_[i];
        if (item.role != Role::OTHER || !item.toc_style || lists_a_caption(item.text)) continue;
        item.role = Role::TOC_ENTRY;
        item.level = std::max(1, _entry_level(item.style_name, item.text));
        item.toc_page = _split_entry_page(item.text).second;
    }
}

namespace {

// A line that begins with a heading number, read with the others of its pattern.
struct NumberedLine {
    int index;
    NumberedMarker marker;
    bool fit;     // a title's length and form: no sentence, no code
    bool matter;  // also reads as a front-matter title ("（二）摘要")
    bool explicit_heading;  // its style or outline level makes it a heading anyway
};

// What makes two lines of one pattern look alike: style, size, boldness, alignment.
struct LineLook {
    QString style;
    double size;
    bool bold;
    QString alignment;
    bool operator==(const LineLook&) const = default;
};

LineLook look_of(const IndexedParagraph& item) {
    return {item.style_name, recognise::max_font_size(item.paragraph).value_or(0),
            recognise::is_bold(item.paragraph), item.paragraph.alignment().value_or(QString())};
}

// The text after a heading number: "2.《登记表》" → "《登记表》".
QString after_marker(const QString& text) {
    static thread_local const QRegularExpression number = unicode_re(
        R"(^(?:第\s*[一二三四五六七八九十百零〇\d]+\s*[章节]|[（(][一二三四五六七八九十]+[）)]|[一二三四五六七八九十]+、|[A-Z][.、]|\d+(?:\.\d+)*[.、]?)\s*)");
    const auto m = number.match(text);
    return m.hasMatch() ? text.mid(m.capturedEnd()) : text;
}

}  // namespace

void DocumentIndex::read_document_title() {
    // The first lines after the cover, up to three, centred and large (15 pt or more, or
    // in a heading or title style), none of them numbered, a sentence or a front-matter title.
    int lines = 0;
    for (std::size_t i = static_cast<std::size_t>(cover_end_); i < items_.size() && lines < 3; ++i) {
        IndexedParagraph& item = items_[i];
        if (item.role == Role::BLANK) continue;
        if (item.role != Role::OTHER || item.page_break || item.section_break || item.kept_content) return;
        const QString& text = item.text;
        if (recognise::is_body_like_text(text) || longer_than(text, 40) ||
            recognise::match_numbered_level(text) || recognise::is_list_marker(text))
            return;
        if (item.paragraph.alignment().value_or(QString()) != QStringLiteral("center")) return;
        const bool title_style = item.heading_style || item.style_name.compare(QStringLiteral("Title"), Qt::CaseInsensitive) == 0 ||
                                 item.style_name == QStringLiteral("标题");
        if (!title_style && recognise::max_font_size(item.paragraph).value_or(0) < 15) return;
        item.document_title = true;
        ++lines;
    }
}

bool DocumentIndex::contents_is_confident(int title) const {
    // No chapter has begun before it: a numbered level-1 title, a level-1 heading style
    // or outline level.
    for (int i = 0; i < title; ++i) {
        const IndexedParagraph& item = items_[static_cast<std::size_t>(i)];
        // The cover's lines and front-matter titles (an abstract in a heading style) are
        // no chapter.
        if (item.text.isEmpty() || i < cover_end_ || is_matter_title(item.text)) continue;
        if (recognise::heading_style_level(item.style_name) == 1) return false;
        if (const auto level = recognise::match_numbered_level(item.text);
            level && static_cast<int>(*level) == 1 && !reads_like_sentence(item.text) && !is_label_value(item.text))
            return false;
        if (item.paragraph.effective_outline_level().value_or(9) == 0) return false;
    }
    return true;
}

void DocumentIndex::read_headings_and_captions() {
    bool has_numbered = false;  // or styled, or with an outline level
    std::vector<SizeCandidate> candidates;
    std::vector<NumberedLine> numbered_lines;
    read_document_title();
    for (std::size_t i = static_cast<std::size_t>(cover_end_); i < items_.size(); ++i) {
        IndexedParagraph& item = items_[i];
        const bool matter = item.role == Role::MATTER_TITLE;
        if (item.role != Role::OTHER && !matter) continue;
        const QString& text = item.text;
        const bool body_like = recognise::is_body_like_text(text);
        const std::optional<NumberedMarker> marker = recognise::numbered_marker(text);
        const bool fit = marker && !body_like && !reads_like_sentence(text);
        if (matter) {
            // "（二）摘要" among "（一）封面" and "（三）目录" goes with its siblings.
            if (fit) numbered_lines.push_back({static_cast<int>(i), *marker, true, true, false});
            continue;
        }
        QString kind, number, description;
        // A continued table's caption ("续表2-1 …") reads as the table caption it repeats.
        const bool continued = text.startsWith(QStringLiteral("续表"));
        const bool caption_text = caption_by_text(continued ? text.mid(1) : text, &kind, &number, &description);
        // A style or an outline level says heading: believed for a line of a title's length
        // that is no code, even when it ends in a colon ("研究内容：").
        const bool ends_with_colon = text.endsWith(QChar(u'：')) || text.endsWith(QLatin1Char(':'));
        if (!longer_than(text, BODY_LIKE_LENGTH) && !recognise::reads_as_code(text) &&
            (!recognise::ends_sentence(text) || ends_with_colon)) {
            int level = 0;
            HeadingSource source = HeadingSource::NONE;
            if (const auto styled = recognise::heading_style_map().constFind(item.style_name);
                styled != recognise::heading_style_map().constEnd()) {
                level = static_cast<int>(*styled);
                source = HeadingSource::STYLE;
            } else if (const auto outline = recognise::outline_heading_level(item.paragraph);
                       outline && !recognise::is_list_marker(text)) {
                level = static_cast<int>(*outline);
                source = HeadingSource::OUTLINE;
            } else if (item.heading_style && recognise::heading_style_level(item.style_name) <= 5 && !caption_text) {
                level = recognise::heading_style_level(item.style_name);
                source = HeadingSource::STYLE;
            }
            if (level > 0) {
                item.role = Role::HEADING;
                item.level = level;
                item.heading_source = source;
                // Sizes rank headings only in documents that mark none otherwise.
                has_numbered = true;
                if (fit) numbered_lines.push_back({static_cast<int>(i), *marker, true, false, true});
                continue;
            }
        }
        if (fit) {
            // Decided below, with the other lines of its pattern.
            numbered_lines.push_back({static_cast<int>(i), *marker, true, false, false});
            continue;
        }
        // A sentence that begins with a number keeps its siblings from being headings.
        if (marker) numbered_lines.push_back({static_cast<int>(i), *marker, false, false, false});
        // A paragraph in a caption style is a caption wherever it stands. A caption typed
        // in another style is one only when it reads as a title and stands beside what it
        // captions: a figure's beside a picture, a table's beside a table. A line of a list
        // of figures is none.
        bool caption = item.caption_style;
        if (caption_text && !caption) {
            if (!is_list_entry(text) && reads_as_caption_title(text)) {
                if (position_.isEmpty())
                    for (std::size_t k = 0; k < items_.size(); ++k)
                        position_.insert(items_[k].paragraph.element(), static_cast<int>(k));
                if (item.field && holds_seq_field(item.paragraph.element())) caption = true;
                else if (kind == QStringLiteral("图")) caption = beside_picture(i);
                else if (kind == QStringLiteral("表")) caption = beside_table(i);
                else caption = !continued;
                // A numbered title beside nothing it could caption is left as it stands.
                if (!caption && !number.isEmpty()) item.caption_like = true;
            }
        }
        if (caption) {
            if (!caption_text) kind = caption_kind_of_style(item.style_name);
            if (!kind.isEmpty()) {
                item.role = Role::CAPTION;
                item.caption_kind = kind;
                item.caption_number = number;
                item.caption_description = caption_text ? description : text;
                item.caption_continued = caption_text && continued;
                continue;
            }
        }
        // A numbered line, a list item or the document's title is no heading by its looks.
        if (marker || item.document_title || recognise::is_list_marker(text)) continue;
        if (body_like || char_count(text) >= SIZE_CANDIDATE_MAX_LENGTH || item.caption_style || item.toc_style ||
            caption_text)
            continue;
        const std::optional<double> size = recognise::max_font_size(item.paragraph);
        const bool bold = recognise::is_bold(item.paragraph);
        if (size || bold)
            candidates.push_back({static_cast<int>(i), size.value_or(0), bold,
                                  recognise::indent_value(item.paragraph)});
    }

    // Lines of one pattern form runs: a line continues the latest open run of its pattern
    // (and prefix, for 1.1 and deeper) whose last number is one less, preferring one that
    // looks like it; a run opened inside another closes when the outer one goes on. The
    // lines of a run are headings of one level together, or none of them is.
    struct NumberRun {
        std::vector<int> lines;  // positions in numbered_lines
        QString key;
        int last = 0;
        LineLook look;
    };
    std::vector<NumberRun> runs;
    std::vector<int> open;
    for (int k = 0; k < static_cast<int>(numbered_lines.size()); ++k) {
        const NumberedLine& line = numbered_lines[static_cast<std::size_t>(k)];
        const QString key = line.marker.pattern + QLatin1Char('|') + line.marker.prefix;
        const LineLook look = look_of(items_[static_cast<std::size_t>(line.index)]);
        int chosen = -1;
        int fallback = -1;
        int repeated = -1;  // a run of the same look that ends in the same number: a slip of the pen
        for (int j = static_cast<int>(open.size()) - 1; j >= 0; --j) {
            const NumberRun& r = runs[static_cast<std::size_t>(open[static_cast<std::size_t>(j)])];
            if (r.key != key) continue;
            if (line.marker.number > 1 && r.last == line.marker.number && r.look == look && repeated < 0) repeated = j;
            if (r.last != line.marker.number - 1) continue;
            if (fallback < 0) fallback = j;
            if (r.look == look) {
                chosen = j;
                break;
            }
        }
        if (chosen < 0) chosen = fallback;
        if (chosen < 0) chosen = repeated;
        if (chosen >= 0) {
            NumberRun& r = runs[static_cast<std::size_t>(open[static_cast<std::size_t>(chosen)])];
            r.lines.push_back(k);
            r.last = line.marker.number;
            open.resize(static_cast<std::size_t>(chosen) + 1);
        } else {
            runs.push_back({{k}, key, line.marker.number, look});
            open.push_back(static_cast<int>(runs.size()) - 1);
        }
    }
    // Nothing but blank lines between two lines, and no page or section break: items in a row.
    auto blank_between = [&](int a, int b) {
        if (items_[static_cast<std::size_t>(a)].section_break || items_[static_cast<std::size_t>(a)].run_page_break)
            return false;
        for (int i = a + 1; i <= b; ++i) {
            const IndexedParagraph& item = items_[static_cast<std::size_t>(i)];
            if (item.page_break || (i < b && item.section_break)) return false;
            if (i < b && item.role != Role::BLANK) return false;
        }
        return true;
    };
    QSet<QString> patterns_seen;
    for (const NumberRun& r : runs) {
        const NumberedLine& first = numbered_lines[static_cast<std::size_t>(r.lines.front())];
        // Numbers begin at one, but for the first lines of a pattern: a file may hold one
        // chapter of a larger work ("第三章", "3.1", …).
        const bool first_of_pattern = !patterns_seen.contains(first.marker.pattern);
        patterns_seen.insert(first.marker.pattern);
        bool all_fit = true;
        bool all_matter = true;
        bool all_book_titles = true;
        int adjacent = 0;
        for (std::size_t m = 0; m < r.lines.size(); ++m) {
            const NumberedLine& line = numbered_lines[static_cast<std::size_t>(r.lines[m])];
            all_fit = all_fit && line.fit;
            all_matter = all_matter && line.matter;
            all_book_titles = all_book_titles && after_marker(items_[static_cast<std::size_t>(line.index)].text).startsWith(QChar(u'《'));
            if (m > 0 && blank_between(numbered_lines[static_cast<std::size_t>(r.lines[m - 1])].index, line.index)) ++adjacent;
        }
        const int gaps = static_cast<int>(r.lines.size()) - 1;
        // The line before the run introduces a list when it ends in a colon.
        bool after_colon = false;
        for (int i = first.index - 1; i >= 0; --i) {
            const IndexedParagraph& before = items_[static_cast<std::size_t>(i)];
            if (before.role == Role::BLANK) continue;
            after_colon = before.role != Role::HEADING &&
                          (before.text.endsWith(QChar(u'：')) || before.text.endsWith(QLatin1Char(':')));
            break;
        }
        // Items in a row with nothing between, titles of documents, lines after a colon.
        const bool list_like = (gaps > 0 && adjacent * 2 > gaps) || all_book_titles || (after_colon && (gaps == 0 || adjacent > 0));
        if (all_matter) continue;
        const bool headings = all_fit && (first.marker.number == 1 || first_of_pattern) && !list_like;
        for (int k : r.lines) {
            const NumberedLine& line = numbered_lines[static_cast<std::size_t>(k)];
            IndexedParagraph& item = items_[static_cast<std::size_t>(line.index)];
            if (headings) {
                item.role = Role::HEADING;
                item.level = static_cast<int>(line.marker.level);
                item.heading_source = HeadingSource::NUMBER;
                has_numbered = true;
            } else if (line.fit && !line.explicit_heading && !line.matter) {
                ++unsure_headings_;
            }
        }
    }
    if (has_numbered || candidates.empty()) return;
    size_ranked_ = true;
    // Documents without any numbered, styled or outlined heading: rank by size, then
    // boldness, then indent.
    std::stable_sort(candidates.begin(), candidates.end(), [](const SizeCandidate& a, const SizeCandidate& b) {
        if (a.size != b.size) return a.size > b.size;
        if (a.bold != b.bold) return a.bold;
        return a.indent < b.indent;
    });
    const int total = static_cast<int>(candidates.size());
    for (int rank = 0; rank < total; ++rank) {
        const SizeCandidate& c = candidates[static_cast<std::size_t>(rank)];
        int level = std::min(5, rank * 5 / total + 1);
        if (c.bold) level = std::max(1, level - 1);
        IndexedParagraph& item = items_[static_cast<std::size_t>(c.index)];
        item.role = Role::HEADING;
        item.level = level;
        item.heading_source = HeadingSource::SIZE;
    }
}

void DocumentIndex::read_references_and_lists() {
    bool in_references = false;
    for (std::size_t i = static_cast<std::size_t>(cover_end_); i < items_.size(); ++i) {
        IndexedParagraph& item = items_[i];
        if (item.role == Role::MATTER_TITLE) {
            in_references = is_references_title(item.text);
            continue;
        }
        const bool chapter_heading =
            item.role == Role::HEADING && item.level == 1 &&
            (item.heading_source == HeadingSource::STYLE || item.heading_source == HeadingSource::OUTLINE ||
             recognise::chapter_re().match(item.text).hasMatch());
        if (chapter_heading) in_references = false;
        if (in_references && (item.role == Role::OTHER || item.role == Role::HEADING)) {
            item.role = Role::REFERENCE;
            item.level = 0;
            item.heading_source = HeadingSource::NONE;
            continue;
        }
        if (item.role != Role::OTHER || item.document_title || item.caption_like) continue;
        if (is_list_entry(item.text) && lists_a_caption(item.text)) continue;
        // The English line of a bilingual caption ("Fig.2.1 …" right under "图2-1 …") is
        // part of the caption, not body text: it keeps its look.
        if (is_english_caption_line(item.text)) {
            xmlNode* e = item.paragraph.element();
            const bool beside_caption =
                (i > 0 && items_[i - 1].role == Role::CAPTION &&
                 xmlPreviousElementSibling(e) == items_[i - 1].paragraph.element()) ||
                (i + 1 < items_.size() && items_[i + 1].role == Role::CAPTION &&
                 xmlNextElementSibling(e) == items_[i + 1].paragraph.element());
            if (beside_caption) continue;
        }
        if (item.numbered)
            item.role = Role::LIST_ITEM;
        else if (item.body_style)
            item.role = Role::BODY;
    }
    keep_large_type_out_of_the_body();
}

void DocumentIndex::keep_large_type_out_of_the_body() {
    // The size most of the body's text is set in, weighed by its length.
    auto size_of = [](const IndexedParagraph& item) {
        double largest = 0;
        for (const docx::Run& run : item.paragraph.runs())
            largest = std::max(largest, run.size_pt().value_or(item.style_size_pt));
        return largest > 0 ? largest : item.style_size_pt;
    };
    QHash<int, qsizetype> weight;  // half-points → characters
    std::vector<std::pair<std::size_t, double>> sizes;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].role != Role::BODY) continue;
        const double size = size_of(items_[i]);
        sizes.emplace_back(i, size);
        weight[static_cast<int>(size * 2)] += items_[i].text.size();
    }
    int body_half_points = 0;
    qsizetype most = -1;
    for (auto it = weight.cbegin(); it != weight.cend(); ++it)
        if (it.value() > most || (it.value() == most && it.key() < body_half_points)) {
            most = it.value();
            body_half_points = it.key();
        }
    const double body = body_half_points / 2.0;
    if (body <= 0) return;
    // Type of a title's size (三号 and up) and clearly larger than the body's.
    for (const auto& [i, size] : sizes) {
        if (size < LARGE_TYPE_PT || size < body * LARGE_TYPE_RATIO) continue;
        items_[i].role = Role::OTHER;
        ++unsure_body_;
    }
}

void DocumentIndex::read_chapters() {
    QString current;
    int automatic = 0;
    int appendices = 0;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        IndexedParagraph& item = items_[i];
        if (item.role == Role::MATTER_TITLE) {
            const QString letter = appendix_letter(item.text, appendices);
            if (!letter.isEmpty()) {
                ++appendices;
                current = letter;
            } else {
                current.clear();
            }
        } else if (item.role == Role::HEADING && item.level == 1) {
            if (first_chapter_ < 0) first_chapter_ = static_cast<int>(i);
            QString label;
            if (const auto m = recognise::chapter_re().match(item.text);
                m.hasMatch() && m.captured(0).endsWith(QChar(u'章')))
                label = recognise::normalize_chapter_label(m.captured(1));
            else if (const auto n = recognise::numbered_heading_re().match(item.text); n.hasMatch())
                label = recognise::normalize_chapter_label(n.captured(1));
            else if (const auto c = recognise::chinese_heading_re().match(item.text); c.hasMatch())
                label = recognise::normalize_chapter_label(c.captured(1));
            else if (item.numbered && item.heading_style)
                label = QString::number(++automatic);
            if (!label.isEmpty()) {
                if (item.numbered && item.heading_style && label != QString::number(automatic)) automatic = label.toInt();
                current = label;
            }
        }
        item.chapter = current;
    }
    if (first_chapter_ < 0) return;
    for (int i = cover_end_; i < first_chapter_; ++i) {
        const Role role = items_[static_cast<std::size_t>(i)].role;
        if (role == Role::TOC_TITLE || role == Role::TOC_ENTRY || role == Role::MATTER_TITLE) {
            front_matter_ = true;
            break;
        }
    }
}

void DocumentIndex::read_front_start() {
    // The first front-matter title, contents title or entry, or the first chapter. A
    // chapter ranked by its type size alone is no sure sign of where the front pages end.
    // A declaration (声明, 授权书) is a signed form that stands before the abstract: its
    // pages are not front matter but belong to the pages before it.
    int start = first_chapter_ >= 0 && items_[static_cast<std::size_t>(first_chapter_)].heading_source != HeadingSource::SIZE
                    ? first_chapter_
                    : -1;
    for (int i = 0; i < static_cast<int>(items_.size()) && (start < 0 || i < start); ++i) {
        const IndexedParagraph& item = items_[static_cast<std::size_t>(i)];
        if (item.role == Role::TOC_TITLE || item.role == Role::TOC_ENTRY ||
            (item.role == Role::MATTER_TITLE && !is_back_matter_title(item.text) &&
             !is_declaration_title(item.text))) {
            start = i;
            break;
        }
    }
    front_start_ = std::max(0, start);
    // What stands before it keeps its look: no step but the cover's gives it a role.
    for (int i = 0; i < front_start_; ++i) {
        IndexedParagraph& item = items_[static_cast<std::size_t>(i)];
        if (item.role == Role::BLANK || item.role == Role::COVER_LINE || item.role == Role::OTHER) continue;
        item.role = Role::OTHER;
        item.level = 0;
        item.heading_source = HeadingSource::NONE;
        item.caption_kind.clear();
        item.caption_number.clear();
        item.caption_description.clear();
    }
}

namespace {

// 发文字号: the issuing organ's short name, the year in 〔〕 (or [] or （）) and the number:
// "培训中心函〔2020〕26号", "国办发[2021]5号".
const QRegularExpression& ISSUE_NUMBER_RE() {
    static const QRegularExpression re = unicode_re(
        R"([\p{Han}A-Za-z]{1,16}[〔\[［（(【](?:19|20)\d{2}[〕\]］）)】]第?\d{1,5}号)");
    return re;
}

// The title of an official document: "关于…的通知", "…培训班通知", "关于…的请示".
const QRegularExpression& OFFICIAL_TITLE_RE() {
    static const QRegularExpression re = unicode_re(
        R"(^(?:.*关于.+(?:通知|通报|请示|报告|批复|复函|函|意见|决定|纪要|公告|通告|决议|命令|议案|方案|办法|规定|答复)|.*(?:通知|通报|请示|批复|复函|通告|公告|纪要))$)");
    return re;
}

// 成文日期 on a line of its own: "2020年12月24日", "二〇二〇年十二月十八日".
const QRegularExpression& DATE_LINE_RE() {
    static const QRegularExpression re = unicode_re(
        R"(^(?:(?:19|20)\d{2}|[〇零○Ｏ一二三四五六七八九]{4})年(?:\d{1,2}|[一二三四五六七八九十]{1,3})月(?:\d{1,2}|[一二三四五六七八九十]{1,3})日$)");
    return re;
}

// A further item of an attachment note: "2.××××", "3．××××".
const QRegularExpression& NOTE_ITEM_RE() {
    static const QRegularExpression re = unicode_re(R"(^\d{1,2}[.．、])");
    return re;
}

bool is_red(const docx::Paragraph& p) {
    for (const docx::Run& run : p.runs()) {
        const std::optional<QString> colour = run.color();
        if (!colour || colour->size() != 6) continue;
        bool ok = false;
        const uint rgb = colour->toUInt(&ok, 16);
        if (ok && ((rgb >> 16) & 0xFF) >= 0xC0 && ((rgb >> 8) & 0xFF) < 0x60 && (rgb & 0xFF) < 0x60) return true;
    }
    return false;
}

// An article of a regulation: "第一条 …", "第十二条　…" (the number in Chinese numerals).
const QRegularExpression& ARTICLE_RE() {
    static const QRegularExpression re = unicode_re(R"(^第([一二三四五六七八九十百零〇]{1,6})条(?:\s|　|$))");
    return re;
}

// A regulation's articles: its first three articles, 第一条, 第二条 and 第三条, each opening a
// paragraph of its own, in that order.
bool has_articles(const std::vector<IndexedParagraph>& items) {
    int next = 1;
    for (const IndexedParagraph& item : items) {
        if (!item.text.startsWith(QChar(u'第'))) continue;
        const QRegularExpressionMatch m = ARTICLE_RE().match(item.text);
        if (!m.hasMatch()) continue;
        if (recognise::chinese_number_to_int(m.captured(1)) != next) return false;
        if (++next > 3) return true;
    }
    return false;
}

// The title of a regulation or a norm ("…管理办法", "…实施细则", "…写作规范") or the head of an
// attachment ("附件2") on a short line of its own.
bool is_regulation_head(const QString& text) {
    static const QRegularExpression re =
        unicode_re(R"((?:^附件\s*\d{0,2}$)|(?:(?:办法|规定|细则|规范|条例|规则|章程|制度|准则|守则)$))");
    return !longer_than(text, 40) && !ends_like_sentence(text) && re.match(squeezed(text)).hasMatch();
}

// Whether the body text is set as an official document sets it: most of its sentences
// (by length) in a 仿宋 face at 三号 (16 pt). A thesis or a report sets its body smaller and
// in 宋体. One run per paragraph (its first with words) speaks for the paragraph.
bool official_typography(const std::vector<IndexedParagraph>& items) {
    constexpr int SENTENCE_MIN_LENGTH = 15;
    constexpr int PARAGRAPHS_READ = 300;
    qsizetype official = 0, total = 0;
    int read = 0;
    for (const IndexedParagraph& item : items) {
        if (item.text.size() < SENTENCE_MIN_LENGTH) continue;
        if (++read > PARAGRAPHS_READ) break;
        total += item.text.size();
        for (const docx::Run& run : item.paragraph.runs()) {
            if (run.text().trimmed().isEmpty()) continue;
            const docx::EffectiveRun look = docx::effective_run(item.paragraph, run);
            const QString face = look.east_asia.value_or(QString());
            const double size = look.size_pt.value_or(0);
            if ((face.contains(QStringLiteral("仿宋")) || face.contains(QStringLiteral("fangsong"), Qt::CaseInsensitive)) &&
                size >= 15.5 && size <= 16.5)
                official += item.text.size();
            break;
        }
    }
    return total > 0 && official * 10 >= total * 6;
}

bool ends_with_colon(const QString& text) { return text.endsWith(QChar(u'：')) || text.endsWith(QLatin1Char(':')); }

}  // namespace

void DocumentIndex::read_kind() {
    const int n = static_cast<int>(items_.size());
    OfficialLayout& layout = official_;
    layout = {};
    // The head of the document: its first short lines, up to the first body sentence.
    constexpr int HEAD_LINES = 12;
    constexpr int HEAD_LINE_MAX_LENGTH = 60;
    constexpr int SIGNATURE_MAX_LENGTH = 30;
    int title = -1;
    for (int i = 0, lines = 0; i < n && lines < HEAD_LINES; ++i) {
        const IndexedParagraph& item = items_[static_cast<std::size_t>(i)];
        if (item.text.isEmpty()) continue;
        ++lines;
        if (longer_than(item.text, HEAD_LINE_MAX_LENGTH) || ends_like_sentence(item.text)) break;
        const QString s = squeezed(item.text);
        if (s.contains(QStringLiteral("签发人")) && (s.contains(QChar(u'：')) || s.contains(QLatin1Char(':'))))
            layout.signer = i;
        if (ISSUE_NUMBER_RE().match(s).hasMatch() && !longer_than(s, 40)) {
            if (layout.issue_number < 0) layout.issue_number = i;
            continue;
        }
        if (layout.letterhead < 0 && title < 0 && !longer_than(s, 30)) {
            const bool centred = item.paragraph.alignment().value_or(QString()) == QStringLiteral("center");
            const double size = recognise::max_font_size(item.paragraph).value_or(0);
            const bool red = is_red(item.paragraph);
            if ((s.endsWith(QStringLiteral("文件")) && (centred || red || size >= 22)) || (centred && red && size >= 22)) {
                layout.letterhead = i;
                continue;
            }
        }
        if (!ends_with_colon(item.text) && OFFICIAL_TITLE_RE().match(s).hasMatch() &&
            !recognise::match_numbered_level(item.text))
            title = i;
    }
    // A title may run over several lines: the lines right above the one that names the
    // document's type, set as it is (same alignment, much the same size), below the
    // letterhead and the issue number.
    auto set_title = [&](int last_line) {
        const IndexedParagraph& last = items_[static_cast<std::size_t>(last_line)];
        const std::optional<QString> alignment = last.paragraph.alignment();
        const double size = recognise::max_font_size(last.paragraph).value_or(0);
        int first = last_line;
        const int floor = std::max({layout.letterhead, layout.issue_number, layout.signer});
        for (int i = last_line - 1; i > floor; --i) {
            const IndexedParagraph& item = items_[static_cast<std::size_t>(i)];
            if (item.text.isEmpty() || longer_than(item.text, HEAD_LINE_MAX_LENGTH) || ends_like_sentence(item.text) ||
                ends_with_colon(item.text) || item.paragraph.alignment() != alignment ||
                std::abs(recognise::max_font_size(item.paragraph).value_or(0) - size) > 1)
                break;
            first = i;
        }
        layout.title_first = first;
        layout.title_last = last_line;
    };
    bool addressee = false, attachment = false, signed_date = false, imprint = false;
    if (title >= 0) {
        set_title(title);
        int previous = -1;  // the last line with text
        for (int i = title + 1; i < n; ++i) {
            const IndexedParagraph& item = items_[static_cast<std::size_t>(i)];
            if (item.text.isEmpty()) continue;
            const QString s = squeezed(item.text);
            // An organ or a list of organs; a sentence that leads into the text ("现将有关事项
            // 通知如下：") is text.
            if (previous < 0 && ends_with_colon(item.text) && !longer_than(item.text, HEAD_LINE_MAX_LENGTH) &&
                !item.text.contains(QChar(u'。')) && !item.text.contains(QChar(u'，')) &&
                !item.text.contains(QStringLiteral("如下"))) {
                addressee = true;
                layout.addressee = i;
            }
            const bool attachment_line = s.startsWith(QStringLiteral("附件")) && s.size() > 2 &&
                                         (s.at(2).isDigit() || s.at(2) == QChar(u'：') || s.at(2) == QLatin1Char(':')) &&
                                         !longer_than(s, HEAD_LINE_MAX_LENGTH);
            if (attachment_line) {
                attachment = true;
                // The attachment note stands between the text and the date; an attachment's
                // own head after the date is the attachment itself.
                if (layout.date < 0 && layout.attachment_first < 0) layout.attachment_first = layout.attachment_last = i;
            } else if (layout.attachment_last >= 0 && layout.attachment_last == previous && layout.date < 0 &&
                       NOTE_ITEM_RE().match(s).hasMatch() && !longer_than(s, HEAD_LINE_MAX_LENGTH)) {
                layout.attachment_last = i;  // "2.××××" under "附件：1.××××"
            }
            if (previous >= 0 && s.endsWith(QChar(u'日')) && DATE_LINE_RE().match(s).hasMatch()) {
                const QString& signature = items_[static_cast<std::size_t>(previous)].text;
                if (!longer_than(signature, SIGNATURE_MAX_LENGTH) && !ends_like_sentence(signature)) {
                    signed_date = true;
                    if (layout.date < 0) {
                        layout.date = i;
                        if (previous != layout.attachment_last && previous != layout.addressee &&
                            !signature.contains(QChar(u'：')) && !signature.contains(QLatin1Char(':')))
                            layout.signature = previous;
                    }
                }
            }
            if (s.startsWith(QStringLiteral("抄送：")) || s.startsWith(QStringLiteral("抄送:")) ||
                (s.endsWith(QStringLiteral("印发")) && s.contains(QChar(u'年')) && !longer_than(s, 60))) {
                imprint = true;
                layout.imprint.push_back(i);
            }
            previous = i;
        }
    }
    const bool letterhead = layout.letterhead >= 0, issue_number = layout.issue_number >= 0,
               signer = layout.signer >= 0;
    const int specific = letterhead + issue_number + signer + addressee + imprint;
    const int elements = specific + (title >= 0) + attachment + signed_date;
    bool thesis_front = front_matter_;
    for (const IndexedParagraph& item : items_) {
        if (thesis_front) break;
        if (item.role == Role::TOC_TITLE) thesis_front = true;
        if (item.role == Role::MATTER_TITLE && squeezed(item.text).contains(QStringLiteral("摘要"))) thesis_front = true;
        if (item.role == Role::MATTER_TITLE && squeezed(item.text) == QStringLiteral("abstract")) thesis_front = true;
    }
    // A regulation or a norm issued as an administrative document: articles (第一条 …), or
    // the official document's type with a regulation's title or an attachment's head.
    bool regulation = false;
    if (!thesis_front) {
        regulation = has_articles(items_);
        if (!regulation && official_typography(items_)) {
            for (int i = 0, lines = 0; i < n && lines < HEAD_LINES && !regulation; ++i) {
                const IndexedParagraph& item = items_[static_cast<std::size_t>(i)];
                if (item.text.isEmpty()) continue;
                ++lines;
                regulation = is_regulation_head(item.text) || i == title;
            }
        }
    }
    // A regulation's title: its head line that names a regulation ("…管理办法", "…实施细则"),
    // centred, perhaps over two lines.
    if (regulation && layout.title_first < 0) {
        for (int i = 0, lines = 0; i < n && lines < HEAD_LINES; ++i) {
            const IndexedParagraph& item = items_[static_cast<std::size_t>(i)];
            if (item.text.isEmpty()) continue;
            ++lines;
            if (longer_than(item.text, HEAD_LINE_MAX_LENGTH) || ends_like_sentence(item.text)) break;
            if (is_regulation_head(item.text) && !squeezed(item.text).startsWith(QStringLiteral("附件")) &&
                item.paragraph.alignment().value_or(QString()) == QStringLiteral("center")) {
                set_title(i);
                break;
            }
        }
    }
    // The text: after the addressee (or the title, or the head), up to the attachment note,
    // the signature and date, or the imprint, whichever comes first.
    {
        int first = layout.addressee >= 0 ? layout.addressee + 1 : layout.title_last >= 0 ? layout.title_last + 1 : -1;
        if (first < 0) first = std::max({layout.letterhead, layout.issue_number, layout.signer}) + 1;
        int end = n;
        for (const int stop : {layout.attachment_first, layout.signature, layout.date})
            if (stop >= first) end = std::min(end, stop);
        for (const int line : layout.imprint)
            if (line >= first) end = std::min(end, line);
        layout.body_first = first;
        layout.body_end = std::max(first, end);
    }
    if (!thesis_front && ((specific >= 1 && elements >= 3 && (title >= 0 || issue_number || letterhead)) || regulation))
        kind_ = DocumentKind::OFFICIAL;
    else if (thesis_front)
        kind_ = DocumentKind::THESIS;
    else if (first_chapter_ >= 0 || std::any_of(items_.begin(), items_.end(), [](const IndexedParagraph& item) {
                 return item.role == Role::HEADING;
             }))
        kind_ = DocumentKind::REPORT;
    else
        kind_ = DocumentKind::OTHER;
}

std::vector<int> DocumentIndex::indices(Role role) const {
    std::vector<int> out;
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].role == role) out.push_back(static_cast<int>(i));
    return out;
}

HeadingDetection DocumentIndex::headings() const {
    HeadingDetection result;
    for (int level = 1; level <= 5; ++level) result[static_cast<HeadingLevel>(level)];
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].role == Role::HEADING)
            result[static_cast<HeadingLevel>(std::clamp(items_[i].level, 1, 5))].emplace_back(static_cast<int>(i), items_[i].text);
    return result;
}

void DocumentIndex::read_text_box_captions() {
    // Text boxes stand in drawings and VML shapes of the top-level paragraphs; a drawing
    // written twice (mc:Choice and its mc:Fallback) is read from its first form only.
    for (std::size_t i = static_cast<std::size_t>(cover_end_); i < items_.size(); ++i) {
        const IndexedParagraph& item = items_[i];
        if (!item.picture) continue;
        x::walk_content(item.paragraph.element(), [&](xmlNode* e) {
            if (!x::is(e, "txbxContent")) return true;
            for (const xmlNode* up = e->parent; up && up != item.paragraph.element(); up = up->parent)
                if (x::is_ns(up, docx::ns::MC, "Fallback")) return true;
            x::walk_content(e, [&](xmlNode* p) {
                if (!x::is(p, "p")) return true;
                const docx::Paragraph inner(p, item.paragraph.document());
                const QString text = inner.text().trimmed();
                QString kind, number, description;
                const bool continued = text.startsWith(QStringLiteral("续表"));
                const bool typed = caption_by_text(continued ? text.mid(1) : text, &kind, &number, &description);
                bool styled = false;
                try {
                    styled = is_caption_style(inner.style_name());
                } catch (const docx::DocxError&) {
                }
                if (styled && !typed) {
                    kind = caption_kind_of_style(inner.style_name());
                    description = text;
                }
                if (kind.isEmpty() || text.isEmpty() || is_list_entry(text)) return true;
                if (styled || (typed && !number.isEmpty() && reads_as_caption_title(text)))
                    text_box_captions_.emplace_back(kind, CaptionItem{static_cast<int>(i), text, number, description});
                return true;
            });
            return true;
        });
    }
}

CaptionDetection DocumentIndex::captions() const {
    CaptionDetection result;
    result.in_text_boxes = text_box_captions_;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const IndexedParagraph& item = items_[i];
        if (item.role != Role::CAPTION) continue;
        result.at(item.caption_kind)
            .push_back({static_cast<int>(i), item.text, item.caption_number, item.caption_description});
    }
    return result;
}

}  // namespace core
