#include "core/document_index.h"

#include "core/body_style_formatter.h"
#include "core/cover_formatter.h"
#include "core/document_cleaner.h"
#include "core/section_breaks.h"
#include "core/toc_formatter.h"
#include "core/vocabulary.h"
#include "docx/errors.h"
#include "docx/field.h"
#include "docx/run_content.h"
#include "docx/xml.h"

#include <QHash>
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

QRegularExpression unicode_re(const char* pattern, QRegularExpression::PatternOptions extra = {}) {
    QRegularExpression re(QString::fromUtf8(pattern), QRegularExpression::UseUnicodePropertiesOption | extra);
    re.optimize();
    return re;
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
constexpr int COVER_MAX_LINES = 24;       // "a handful of short lines"
constexpr int COVER_LINE_MAX_LENGTH = 60; // longer is a body sentence
constexpr int SIZE_CANDIDATE_MAX_LENGTH = 60;

// A label：value line of a cover ("学号：2021001", "导 师：张三", "密    级：公开").
bool is_label_value(const QString& text) {
    static thread_local const QRegularExpression re = unicode_re(R"(^[^：:]{1,14}[：:])");
    return re.match(text).hasMatch();
}

bool ends_like_sentence(const QString& text) {
    return text.endsWith(QChar(u'。')) || text.endsWith(QChar(u'；'));
}

// Level of a heading style name, 0 for none: "Heading 2", "heading 2", "标题 2", "标题2", "二级标题".
int heading_style_level(const QString& name) {
    static thread_local const QRegularExpression re =
        unicode_re(R"(^(?:heading\s*([1-9])|标题\s*([1-9])|([一二三四五])级标题)$)", QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(name.trimmed());
    if (!m.hasMatch()) return 0;
    if (!m.captured(1).isEmpty()) return m.captured(1).toInt();
    if (!m.captured(2).isEmpty()) return m.captured(2).toInt();
    return QStringLiteral("一二三四五").indexOf(m.captured(3)) + 1;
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
            if (!own.section_break && x::is(c, "sectPr")) own.section_break = true;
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
    static thread_local const QRegularExpression re =
        unicode_re(R"(^(?:Fig\.?|Figure|Table)\s*\d)", QRegularExpression::CaseInsensitiveOption);
    return re.match(text).hasMatch();
}

}  // namespace

// ---- recognisers of single texts -----------------------------------------------------

bool DocumentIndex::is_matter_title(const QString& text) {
    if (text.isEmpty() || longer_than(text, 30) || ends_like_sentence(text)) return false;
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
    if (s.endsWith(QStringLiteral("声明")) || s.endsWith(QStringLiteral("授权书"))) return true;
    if (s.startsWith(QStringLiteral("攻读")) && s.contains(QStringLiteral("期间"))) return true;
    if (s.endsWith(QStringLiteral("摘要")) && char_count(s) <= 8) return true;
    return false;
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

bool DocumentIndex::is_caption_style(const QString& style_name) {
    static thread_local const QRegularExpression re = unicode_re(
        R"((caption|题注|图片标签|表格标签|图标签|表标签|图题|表题|公式标签))", QRegularExpression::CaseInsensitiveOption);
    return re.match(style_name).hasMatch();
}

bool DocumentIndex::is_heading_style(const QString& style_name) { return heading_style_level(style_name) > 0; }

bool DocumentIndex::caption_by_text(const QString& text, QString* kind, QString* number, QString* description) {
    if (text.isEmpty() || ends_like_sentence(text)) return false;
    // Both readings below begin with a caption label (图, 表, 公式): a text that begins
    // with another character is no caption, and most texts are not.
    const QChar first = text.front();
    if (first != QChar(u'图') && first != QChar(u'表') && first != QChar(u'公')) return false;
    if (const auto m = CaptionFormatter::CAPTION_RE().match(text); m.hasMatch()) {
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
            it = facts_by_name.insert(name, {name, false, heading_style_level(name) > 0, is_caption_style(name),
                                             _is_toc_style(name), !body_style::is_non_body_style(name)});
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
        if (HeadingFormatter::_match_numbered_level(item.text) && !label_value &&
            std::any_of(item.text.begin(), item.text.end(), [](QChar c) { return c.isLetter(); }))
            return 0;
        if (item.paragraph.effective_outline_level().value_or(9) <= 4) return 0;
    }
    if (lines == 0 || lines > COVER_MAX_LINES) return 0;
    return end;
}

bool DocumentIndex::follow_cleaning(docx::Document& doc, const std::vector<int>& removed, bool trimmed) {
    if (doc.xml() != xml_) return false;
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
    if (size_ranked_ != other.size_ranked_) out << QStringLiteral("size_ranked differs");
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
        if (CoverFormatter::DATE_RE().match(items_[static_cast<std::size_t>(open[static_cast<std::size_t>(k)])].text).hasMatch())
            date = k;
    if (date < 0 && count >= 4) date = count - 1;
    if (date >= 0) slot(date) = CoverSlot::DATE;
    if (date - 1 >= 2) slot(date - 1) = CoverSlot::UNIT;
}

void DocumentIndex::read_contents(docx::Document& doc, const std::vector<TocLine>& lines) {
    const std::vector<TocItem> contents = _recognise_toc(doc, lines);
    QHash<const xmlNode*, int> position;
    if (!contents.empty())
        for (std::size_t i = 0; i < items_.size(); ++i) position.insert(items_[i].paragraph.element(), static_cast<int>(i));
    for (const TocItem& toc : contents) {
        const auto it = position.constFind(toc.paragraph.element());
        if (it == position.constEnd() || *it < cover_end_) continue;
        IndexedParagraph& item = items_[static_cast<std::size_t>(*it)];
        if (toc.kind == TocItem::Kind::TITLE) {
            item.role = Role::TOC_TITLE;
        } else {
            item.role = Role::TOC_ENTRY;
            item.level = toc.level;
            item.toc_page = _split_entry_page(item.text).second;
        }
    }
    // Entries in contents styles are contents wherever they stand (a list of figures
    // under its own title).
    for (std::size_t i = static_cast<std::size_t>(cover_end_); i < items_.size(); ++i) {
        IndexedParagraph& item = items_[i];
        if (item.role != Role::OTHER || !item.toc_style) continue;
        item.role = Role::TOC_ENTRY;
        item.level = std::max(1, _entry_level(item.style_name, item.text));
        item.toc_page = _split_entry_page(item.text).second;
    }
}

void DocumentIndex::read_headings_and_captions() {
    bool has_numbered = false;  // or styled, or with an outline level
    std::vector<SizeCandidate> candidates;
    for (std::size_t i = static_cast<std::size_t>(cover_end_); i < items_.size(); ++i) {
        IndexedParagraph& item = items_[i];
        if (item.role != Role::OTHER) continue;
        const QString& text = item.text;
        const bool body_like = HeadingFormatter::_is_body_like_text(text);
        QString kind, number, description;
        // A continued table's caption ("续表2-1 …") reads as the table caption it repeats.
        const bool continued = text.startsWith(QStringLiteral("续表"));
        const bool caption_text = caption_by_text(continued ? text.mid(1) : text, &kind, &number, &description);
        if (!body_like) {
            int level = 0;
            HeadingSource source = HeadingSource::NONE;
            if (const auto numbered = HeadingFormatter::_match_numbered_level(text);
                numbered && !reads_like_sentence(text)) {
                level = static_cast<int>(*numbered);
                source = HeadingSource::NUMBER;
            } else if (const auto styled = HeadingFormatter::STYLE_MAP().constFind(item.style_name);
                       styled != HeadingFormatter::STYLE_MAP().constEnd()) {
                level = static_cast<int>(*styled);
                source = HeadingSource::STYLE;
            } else if (const auto outline = HeadingFormatter::_outline_heading_level(item.paragraph)) {
                level = static_cast<int>(*outline);
                source = HeadingSource::OUTLINE;
            } else if (item.heading_style && heading_style_level(item.style_name) <= 5 && !caption_text) {
                level = heading_style_level(item.style_name);
                source = HeadingSource::STYLE;
            }
            if (level > 0) {
                item.role = Role::HEADING;
                item.level = level;
                item.heading_source = source;
                // Sizes rank headings only in documents that mark none otherwise.
                has_numbered = true;
                continue;
            }
        }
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
        if (body_like || char_count(text) >= SIZE_CANDIDATE_MAX_LENGTH || item.caption_style || item.toc_style ||
            caption_text)
            continue;
        const std::optional<double> size = HeadingFormatter::_max_font_size(item.paragraph);
        const bool bold = HeadingFormatter::_is_bold(item.paragraph);
        if (size || bold)
            candidates.push_back({static_cast<int>(i), size.value_or(0), bold,
                                  HeadingFormatter::_indent_value(item.paragraph)});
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
             CaptionFormatter::CHAPTER_RE().match(item.text).hasMatch());
        if (chapter_heading) in_references = false;
        if (in_references && (item.role == Role::OTHER || item.role == Role::HEADING)) {
            item.role = Role::REFERENCE;
            item.level = 0;
            item.heading_source = HeadingSource::NONE;
            continue;
        }
        if (item.role != Role::OTHER || item.caption_like) continue;
        if (item.numbered)
            item.role = Role::LIST_ITEM;
        else if (item.body_style)
            item.role = Role::BODY;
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
            if (const auto m = CaptionFormatter::CHAPTER_RE().match(item.text);
                m.hasMatch() && m.captured(0).endsWith(QChar(u'章')))
                label = CaptionFormatter::_normalize_chapter_label(m.captured(1));
            else if (const auto n = CaptionFormatter::NUMBERED_HEADING_RE().match(item.text); n.hasMatch())
                label = CaptionFormatter::_normalize_chapter_label(n.captured(1));
            else if (const auto c = CaptionFormatter::CHINESE_HEADING_RE().match(item.text); c.hasMatch())
                label = CaptionFormatter::_normalize_chapter_label(c.captured(1));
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
