#include "core/merge/merge_engine.h"

#include "core/recognise/style_rules.h"

#include "core/document_index.h"
#include "core/header_footer_formatter.h"
#include "core/recognise/contents_rules.h"
#include "core/vocabulary.h"
#include "docx/bookmark.h"
#include "docx/document.h"
#include "docx/errors.h"
#include "docx/import.h"
#include "docx/numbering.h"
#include "docx/run_content.h"
#include "docx/field.h"
#include "docx/units.h"
#include "docx/xml.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <vector>

namespace core::merge {

namespace {

using docx::Document;
using docx::HeaderFooterKind;
using docx::Paragraph;
using docx::Run;
namespace xml = docx::xml;

struct Cancelled {};

// The first paragraph standing directly in a header or footer (one is appended when
// there is none).
Paragraph first_direct_paragraph(Document& doc, xmlNode* root) {
    xmlNode* p = xml::child(root, "p");
    if (!p) {
        p = xml::create(root, "p");
        // A header or footer may end with a w:sectPr-less body only; a paragraph goes at the end.
        xml::append_node(root, p);
    }
    return Paragraph(p, &doc);
}

bool paragraph_has_text(const Paragraph& p) {
    bool any = false;
    xml::walk(p.element(), [&](xmlNode* e) {
        if (xml::is(e, "t") && !xml::text_content(e).isEmpty()) any = true;
        return !any;
    });
    return any;
}

// Empties every paragraph standing directly in a header or footer (its properties stay).
void clear_part_paragraphs(xmlNode* root) {
    for (xmlNode* p : xml::children(root, "p"))
        for (xmlNode* c : xml::element_children(p))
            if (!xml::is(c, "pPr")) xml::remove(c);
}

// The line goes through the header and footer step's writer, so that "{页码}",
// "{总页数}" and "{日期}" become the same fields there and here; every run of it, the
// fields' included, takes the font and size.
void write_part(Document& doc, xmlNode* root, const QString& text, const QString& font, const QString& size,
                const QString& align) {
    clear_part_paragraphs(root);
    Paragraph p = first_direct_paragraph(doc, root);
    p.set_alignment(alignment_from_text(align));
    if (text.isEmpty()) return;
    core::HeaderFooterFormatter::_write_text_with_fields(p, text);
    const double points = word_size_points(size);
    for (Run run : p.runs()) {
        run.set_fonts(font);
        run.set_size_pt(points);
    }
}

Paragraph insert_paragraph_at_start(Document& doc, const QString& text) {
    xmlNode* p = xml::create(doc.body(), "p");
    xml::prepend_node(doc.body(), p);
    Paragraph para(p, &doc);
    if (!text.isEmpty()) para.add_run(text);
    return para;
}

void set_paragraph_style_if_defined(Document& doc, Paragraph p, const QString& name) {
    if (xmlNode* style = doc.style_by_name(name, QStringLiteral("paragraph")))
        if (auto id = xml::attr(style, "styleId")) xml::set_child_val(p.ppr(), "pStyle", *id);
}

void set_update_fields_on_open(Document& doc) {
    docx::field::update_on_open(doc);
}

// ---- the contents the documents bring -----------------------------------------------

// True for a paragraph that carries a section break: it closes a section.
bool closes_section(const xmlNode* block) {
    return xml::is(block, "p") && xml::child(xml::child(block, "pPr"), "sectPr");
}

// Removes a body element; a paragraph that closes a section keeps its properties
// (and so the section) and loses only its content.
void remove_block(xmlNode* block) {
    if (closes_section(block)) {
        for (xmlNode* c : xml::element_children(block))
            if (!xml::is(c, "pPr")) xml::remove(c);
        return;
    }
    xml::remove(block);
}

bool holds_text(const xmlNode* n) {
    if (xml::is(n, "t")) return !xml::text_content(n).isEmpty();
    bool any = false;
    xml::walk_content(n, [&](xmlNode* e) {
        if (xml::is(e, "t") && !xml::text_content(e).isEmpty()) any = true;
        return !any;
    });
    return any;
}

xmlNode* previous_element(xmlNode* n) {
    for (n = n ? n->prev : nullptr; n; n = n->prev)
        if (n->type == XML_ELEMENT_NODE) return n;
    return nullptr;
}

xmlNode* next_element(xmlNode* n) {
    for (n = n ? n->next : nullptr; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE) return n;
    return nullptr;
}

// The ancestor of `n` that is a child of `parent` (n itself when it is one).
xmlNode* child_holding(xmlNode* n, const xmlNode* parent) {
    while (n && n->parent != parent) n = n->parent;
    return n;
}

bool is_contents_title(Document& doc, xmlNode* block) {
    if (!xml::is(block, "p")) return false;
    const Paragraph p(block, &doc);
    const QString style = p.style_name();
    if (style.compare(QStringLiteral("TOC Heading"), Qt::CaseInsensitive) == 0 || style == QStringLiteral("目录"))
        return true;
    return core::_is_toc_title(p.text().trimmed());
}

// A contents field: a TOC field that lists outline levels, or one without the switches
// that build a list of figures or tables from captions or styles (\c, \a, \t, \f).
bool is_contents_instruction(const QString& instruction) {
    if (!docx::field::is_named(instruction, QStringLiteral("TOC"))) return false;
    static const QRegularExpression outline(QStringLiteral(R"(\\[ou]\b)"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression lists(QStringLiteral(R"(\\[actf]\b)"), QRegularExpression::CaseInsensitiveOption);
    return outline.match(instruction).hasMatch() || !lists.match(instruction).hasMatch();
}

// A contents title written in front of the field in the field's first paragraph, a
// note in brackets after it allowed ("目  录（三号黑体）").
bool is_contents_title_text(QString text) {
    static const QRegularExpression note(QStringLiteral(R"([（(][^（()）]*[)）]\s*$)"));
    text = text.trimmed();
    return core::_is_toc_title(text) || core::_is_toc_title(text.remove(note).trimmed());
}

// A paragraph that shows nothing but a page break.
bool is_lone_page_break(xmlNode* block) {
    return xml::is(block, "p") && !closes_section(block) && !holds_text(block) &&
           docx::breaks_page(block) && !xml::has_descendant(block, "drawing") && !xml::has_descendant(block, "pict") &&
           !docx::field::contains_field(block);
}

// True when the element ends a page: a section break, or a page break as its last content.
bool ends_page(xmlNode* block) {
    if (closes_section(block)) return true;
    if (!xml::is(block, "p")) return false;
    for (xmlNode* c = block->last; c; c = c->prev) {
        if (c->type != XML_ELEMENT_NODE || xml::is(c, "pPr") || xml::is(c, "bookmarkEnd")) continue;
        return docx::breaks_page(c) && !holds_text(c);
    }
    return false;
}

// A paragraph that shows nothing: no text, picture or field (a page break or a
// section break may stand in it).
bool is_blank(xmlNode* block) {
    return xml::is(block, "p") && !holds_text(block) && !xml::has_descendant(block, "drawing") &&
           !xml::has_descendant(block, "pict") && !xml::has_descendant(block, "object") &&
           !docx::field::contains_field(block);
}

// True when the section after the one that `closer` closes names its own header or
// footer of every kind the closed section names: without the closed section, it would
// otherwise show the headers and footers of the section before.
bool next_section_has_own_parts(xmlNode* closer) {
    xmlNode* gone = xml::child(xml::child(closer, "pPr"), "sectPr");
    xmlNode* next = nullptr;
    for (xmlNode* b = next_element(closer); b && !next; b = next_element(b)) {
        if (xml::is(b, "sectPr")) next = b;
        else if (closes_section(b)) next = xml::child(xml::child(b, "pPr"), "sectPr");
    }
    for (const char* local : {"headerReference", "footerReference"}) {
        QSet<QString> own;
        for (xmlNode* r : xml::children(next, local)) own.insert(xml::attr_or(r, "type", QStringLiteral("default")));
        for (xmlNode* r : xml::children(gone, local))
            if (!own.contains(xml::attr_or(r, "type", QStringLiteral("default")))) return false;
    }
    return true;
}

// After contents were removed from between `before` and `after`: a section that held
// nothing else goes with its section break (its pages would stand empty under their
// header), and a page break that closed the contents' page goes when a page ends right
// before it (it would leave a blank page).
void tidy_after_removal(xmlNode* before, xmlNode* after) {
    xmlNode* first = before;
    while (first && is_blank(first) && !closes_section(first)) first = previous_element(first);
    if (!first || closes_section(first)) {
        xmlNode* last = after;
        while (last && is_blank(last) && !closes_section(last)) last = next_element(last);
        if (last && closes_section(last) && is_blank(last) && next_section_has_own_parts(last)) {
            xmlNode* from = first ? next_element(first) : nullptr;
            if (!from) {
                from = last;
                for (xmlNode* b = previous_element(last); b && b != first; b = previous_element(b)) from = b;
            }
            for (xmlNode* b = from; b;) {
                xmlNode* next = b == last ? nullptr : next_element(b);
                xml::remove(b);
                b = next;
            }
            return;
        }
    }
    if (after && is_lone_page_break(after) && (!before || ends_page(before))) xml::remove(after);
}

// What one walk over the body finds: a field instruction that names TOC, and a
// paragraph whose text reads as a contents title. Only a paragraph's w:t elements are
// read, and only while they are short enough to be a title, so that the many longer
// paragraphs are never turned into text.
struct ContentsScan {
    bool toc_field = false;
    bool title = false;
};

ContentsScan scan_for_contents(const xmlNode* body) {
    constexpr std::size_t TITLE_BYTES = 64;  // of UTF-8
    ContentsScan scan;
    auto names_toc = [](const QString& text) { return text.contains(QLatin1String("TOC"), Qt::CaseInsensitive); };
    for (const xmlNode* c = body->children; c; c = c->next) {
        // Contents that can be removed stand in paragraphs and content controls only.
        const bool paragraph = xml::is(c, "p");
        if (!paragraph && !xml::is(c, "sdt")) continue;
        char text[TITLE_BYTES];  // no allocation for the many paragraphs that are longer
        std::size_t length = 0;
        bool short_enough = paragraph && !scan.title;
        xml::walk_content(c, [&](xmlNode* e) {
            if (short_enough && xml::is(e, "t")) {
                for (const xmlNode* n = e->children; n && short_enough; n = n->next) {
                    if (n->type != XML_TEXT_NODE || !n->content) continue;
                    const std::size_t more = std::strlen(reinterpret_cast<const char*>(n->content));
                    short_enough = length + more <= TITLE_BYTES;
                    if (short_enough) std::memcpy(text + length, n->content, more);
                    if (short_enough) length += more;
                }
            } else if (!scan.toc_field && xml::is(e, "instrText")) {
                for (const xmlNode* n = e->children; n; n = n->next)
                    if (n->type == XML_TEXT_NODE && n->content &&
                        names_toc(QString::fromUtf8(reinterpret_cast<const char*>(n->content))))
                        scan.toc_field = true;
            } else if (!scan.toc_field && xml::is(e, "fldSimple")) {
                scan.toc_field = names_toc(xml::attr(e, "instr").value_or(QString()));
            }
            return short_enough || !scan.toc_field;
        });
        if (short_enough && length > 0)
            scan.title = core::_is_toc_title(QString::fromUtf8(text, static_cast<qsizetype>(length)).trimmed());
        if (scan.toc_field && scan.title) break;
    }
    return scan;
}

// Removes every contents field (with the contents title just above it) and every
// typed contents the document index recognises. What stands beside a field in the
// paragraphs where it begins or ends stays.
void remove_own_contents(Document& doc) {
    xmlNode* body = doc.body();
    struct Span {
        xmlNode* begin;
        xmlNode* end;
    };
    const ContentsScan scan = scan_for_contents(body);
    std::vector<Span> spans;
    if (scan.toc_field) {
        for (const docx::field::Field& f : docx::field::fields(body)) {
            if (f.depth != 0 || f.simple || !f.begin || !f.end || !is_contents_instruction(f.instruction)) continue;
            spans.push_back({f.begin, f.end});
        }
    }
    QSet<xmlNode*> gone;
    for (const Span& span : spans) {
        xmlNode* first = child_holding(span.begin, body);
        xmlNode* last = child_holding(span.end, body);
        if (!first || !last || gone.contains(first) || gone.contains(last)) continue;
        // Only a field among paragraphs and content controls: one that begins or ends in a
        // table is left alone.
        auto block_ok = [](xmlNode* b) { return xml::is(b, "p") || xml::is(b, "sdt"); };
        if (!block_ok(first) || !block_ok(last)) continue;
        std::vector<xmlNode*> blocks;
        bool ok = true;
        for (xmlNode* b = first;; b = next_element(b)) {
            if (!b || xml::is(b, "sectPr")) {
                ok = false;
                break;
            }
            blocks.push_back(b);
            if (b == last) break;
        }
        if (!ok) continue;
        // Text before the field's begin, or after its end, in their paragraphs stays.
        xmlNode* head = xml::is(first, "p") ? child_holding(span.begin, first) : nullptr;
        xmlNode* tail = xml::is(last, "p") ? child_holding(span.end, last) : nullptr;
        bool keep_tail = false;
        QString head_text;
        for (xmlNode* c = head ? head->prev : nullptr; c; c = c->prev) {
            QString piece;
            for (xmlNode* t : xml::descendants(c, "t")) piece += xml::text_content(t);
            head_text.prepend(piece);
        }
        bool keep_head = !head_text.trimmed().isEmpty() && !is_contents_title_text(head_text);
        for (xmlNode* c = tail ? tail->next : nullptr; c && !keep_tail; c = c->next) keep_tail = holds_text(c);

        xmlNode* before = previous_element(first);
        if (!keep_head && before && is_contents_title(doc, before)) {
            xmlNode* title = before;
            before = previous_element(title);
            gone.insert(title);
            remove_block(title);
        }
        xmlNode* after = next_element(last);
        auto remove_siblings = [](xmlNode* from, xmlNode* to) {
            for (xmlNode* c = from; c;) {
                xmlNode* next = c == to ? nullptr : c->next;
                xml::remove(c);
                c = next;
            }
        };
        for (xmlNode* b : blocks) {
            gone.insert(b);
            const bool is_first = b == first, is_last = b == last;
            if (is_first && is_last && (keep_head || keep_tail)) {
                remove_siblings(head, tail);
            } else if (is_first && keep_head) {
                remove_siblings(head, b->last);
            } else if (is_last && keep_tail) {
                xmlNode* from = tail;
                for (xmlNode* c = tail; c; c = c->prev)
                    if (c->type == XML_ELEMENT_NODE && !xml::is(c, "pPr")) from = c;
                remove_siblings(from, tail);
            } else {
                remove_block(b);
            }
        }
        if (!keep_head && !keep_tail) tidy_after_removal(before, after);
    }

    // A typed contents needs its title: no title, no index to read.
    if (!scan.title) return;
    const core::DocumentIndex index(doc);
    const auto& items = index.paragraphs();
    std::vector<std::vector<xmlNode*>> contents;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].role != core::Role::TOC_TITLE) continue;
        std::vector<xmlNode*> block{items[i].paragraph.element()};
        std::size_t j = i + 1;
        std::size_t last_entry = i;
        for (; j < items.size(); ++j) {
            if (items[j].role == core::Role::TOC_ENTRY) last_entry = j;
            else if (items[j].role != core::Role::BLANK) break;
        }
        if (last_entry == i) continue;  // a title without entries is no contents
        for (std::size_t k = i + 1; k <= last_entry; ++k) block.push_back(items[k].paragraph.element());
        contents.push_back(std::move(block));
        i = last_entry;
    }
    for (const auto& block : contents) {
        xmlNode* before = previous_element(block.front());
        xmlNode* after = next_element(block.back());
        for (xmlNode* p : block) remove_block(p);
        tidy_after_removal(before, after);
    }
}

// ---- the unified contents -----------------------------------------------------------

struct ContentsHeading {
    xmlNode* paragraph;
    int level;
    QString text;
};

// The headings of levels 1 … max_level, in document order: paragraphs directly in
// the body with an outline level, or else in a heading style, that show text. A
// heading's automatic number is part of its entry, as the reader sees it.
std::vector<ContentsHeading> contents_headings(Document& doc, int max_level) {
    std::vector<ContentsHeading> out;
    std::optional<docx::ListLabels> labels;
    // The level a paragraph style gives, by style id ("" for the default style).
    QHash<QString, int> style_levels;
    for (xmlNode* c = doc.body()->children; c; c = c->next) {
        if (!xml::is(c, "p")) continue;
        const Paragraph p(c, &doc);
        // One pass over the paragraph's properties finds both its own level and its style.
        xmlNode* own = nullptr;
        xmlNode* style = nullptr;
        xmlNode* ppr = c->children;
        while (ppr && ppr->type != XML_ELEMENT_NODE) ppr = ppr->next;  // w:pPr stands first
        if (xml::is(ppr, "pPr"))
            for (xmlNode* k = ppr->children; k; k = k->next) {
                if (xml::is(k, "pStyle")) style = k;
                else if (xml::is(k, "outlineLvl")) own = k;
            }
        int level = 0;
        if (own) {
            const int v = xml::int_attr(own, "val").value_or(9);
            level = v >= 0 && v <= 8 ? v + 1 : 0;  // 9: body text
        } else {
            const QString id = style ? xml::attr(style, "val").value_or(QString()) : QString();
            auto it = style_levels.constFind(id);
            if (it == style_levels.constEnd()) {
                int from_style = 0;
                if (const auto outline = p.effective_outline_level()) from_style = *outline + 1;
                else from_style = recognise::heading_style_level(p.style_name());
                it = style_levels.insert(id, from_style);
            }
            level = *it;
        }
        if (level < 1 || level > max_level) continue;
        QString text = p.text();
        text.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        text = text.simplified();
        if (text.isEmpty()) continue;
        if (p.has_effective_numbering()) {
            if (!labels) labels.emplace(doc);
            if (const docx::ListLabel* label = labels->find(p.element()); label && !label->bullet)
                text = label->text + QLatin1Char(' ') + text;
        }
        out.push_back({p.element(), level, text});
    }
    return out;
}

int max_level_of(const QString& range) {
    const qsizetype dash = range.lastIndexOf(QLatin1Char('-'));
    bool ok = false;
    const int n = range.mid(dash + 1).trimmed().toInt(&ok);
    return ok ? std::clamp(n, 1, 9) : 3;
}

// The text width of the first section: where the page numbers stand.
int text_right_edge(Document& doc) {
    auto sections = doc.sections();
    if (!sections.empty()) {
        const docx::Section& s = sections.front();
        const int width = s.page_width().value_or(11906);
        const int edge = width - s.margin("left").value_or(1800) - s.margin("right").value_or(1800);
        if (edge > 720) return edge;
    }
    return 8306;
}

// ---- the run ------------------------------------------------------------------------

class Merge {
public:
    Merge(const MergeOptions& o, const MergeProgress& progress, const std::atomic_bool& cancel)
        : o_(o), progress_(progress), cancel_(cancel) {}

    std::unique_ptr<Document> run() {
        const int n = static_cast<int>(o_.files.size());
        report(0, n);
        doc_ = Document::open(o_.files[0]);
        const bool unified_contents = o_.toc_mode == 1;
        if (unified_contents) remove_own_contents(*doc_);
        docx::Importer importer(*doc_);
        const QString brk = page_break_mode(o_);
        const bool keep_own = o_.header_footer_mode == 0;
        {
            const auto blocks = doc_->block_elements();
            starts_.push_back(blocks.empty() ? nullptr : blocks.front());
        }
        const bool keep_look = o_.keep_format && o_.merge_mode != QStringLiteral("统一格式合并");
        for (int k = 1; k < n; ++k) {
            check_cancel();
            std::unique_ptr<Document> src = Document::open(o_.files[k]);
            // A document that keeps its look starts a section of its own when its page
            // set-up is not the one of the section it would continue.
            const xmlNode* src_first = keep_look && !keep_own ? first_sectpr(*src) : nullptr;
            const bool new_setup = src_first && doc_->final_sectpr() &&
                                   page_setup(src_first) != page_setup(doc_->final_sectpr());
            if (keep_own) close_document_section();
            else if (brk == QLatin1String("section") || new_setup) doc_->add_section_break();
            else if (brk == QLatin1String("page")) doc_->add_page_break();
            // Only the copy in memory changes; the file stays as it is.
            if (unified_contents) remove_own_contents(*src);
            docx::AppendOptions ao;
            ao.section_headers_footers = keep_own;
            ao.final_sectpr = keep_own;
            ao.keep_styles = keep_look;
            const docx::Appended added = importer.append_body(*src, ao);
            // Its last section keeps its page set-up: the result's closing section
            // properties (which the next break copies) take it.
            if (keep_look && !keep_own) take_page_setup(doc_->final_sectpr(), src->final_sectpr());
            if (keep_own && added.final_sectpr) {
                xmlNode* old = doc_->final_sectpr();
                if (old) {
                    xml::insert_after(old, added.final_sectpr);
                    xml::remove(old);
                } else {
                    xml::append_node(doc_->body(), added.final_sectpr);
                }
            } else if (added.final_sectpr) {
                xml::remove(added.final_sectpr);
            }
            if (keep_own) give_first_section_its_own_headers(added.first);
            starts_.push_back(added.first);
            report(k + 1, n);
            check_cancel();
        }
        apply_basic_mode();
        apply_header_footer();
        apply_page_numbers();
        apply_toc();
        return std::move(doc_);
    }

    void check_cancel() const {
        if (cancel_.load()) throw Cancelled{};
    }

private:
    void report(int current, int total) const {
        if (progress_) progress_(current, total);
    }

    // The section properties that describe the page itself: size and orientation,
    // margins, columns and the line grid.
    static constexpr const char* PAGE_SETUP[] = {"pgSz", "pgMar", "cols", "docGrid"};

    static QByteArray page_setup(const xmlNode* sectpr) {
        QByteArray out;
        for (const char* local : PAGE_SETUP) {
            out += local;
            if (const xmlNode* c = xml::child(sectpr, local)) xml::canonical(c, out);
            out += ';';
        }
        return out;
    }

    // The section properties of a document's first section.
    static xmlNode* first_sectpr(Document& doc) {
        const auto& breaks = doc.section_breaks();
        return breaks.empty() ? doc.final_sectpr() : breaks.front();
    }

    void take_page_setup(xmlNode* target, const xmlNode* from) {
        if (!target || !from || page_setup(target) == page_setup(from)) return;
        for (const char* local : PAGE_SETUP) {
            xml::remove_children(target, local);
            if (const xmlNode* c = xml::child(from, local)) xml::insert_in_order(target, xml::deep_copy(c, doc_->xml()));
        }
    }

    // Keeping every document's own headers and footers: the content so far closes with
    // a section break that carries the current final section properties unchanged.
    void close_document_section() {
        xmlNode* last = doc_->final_sectpr();
        if (!last) last = xml::append(doc_->body(), "sectPr");
        Paragraph p = doc_->add_paragraph();
        xml::insert_in_order(p.ppr(), xml::deep_copy(last, doc_->xml()));
    }

    // A later document's first section that has no header or footer of a kind in use
    // showed none; in the result it would inherit the previous document's, so it gets
    // an empty one of its own.
    void give_first_section_its_own_headers(xmlNode* first) {
        xmlNode* sectpr = nullptr;
        for (xmlNode* c = first; c && !sectpr; c = c->next) {
            if (xml::is(c, "sectPr")) sectpr = c;
            else if (xml::is(c, "p")) sectpr = xml::child(xml::child(c, "pPr"), "sectPr");
        }
        if (!sectpr) sectpr = doc_->final_sectpr();
        if (!sectpr) return;
        const bool title_pg = xml::on_off(sectpr, "titlePg").value_or(false);
        const bool even = xml::on_off(doc_->settings(), "evenAndOddHeaders").value_or(false);
        for (bool header : {true, false}) {
            const char* local = header ? "headerReference" : "footerReference";
            QSet<QString> have;
            for (xmlNode* ref : xml::children(sectpr, local)) have.insert(xml::attr_or(ref, "type", QStringLiteral("default")));
            QStringList wanted{QStringLiteral("default")};
            if (title_pg) wanted << QStringLiteral("first");
            if (even) wanted << QStringLiteral("even");
            for (const QString& kind : wanted) {
                if (have.contains(kind)) continue;
                const auto [part, rid] = doc_->create_header_footer_part(header);
                xmlNode* ref = xml::create(sectpr, local);
                xml::set_attr(ref, "type", kind);
                xml::set_attr_ns(ref, docx::ns::R, "id", rid);
                xml::insert_in_order(sectpr, ref);
            }
        }
    }

    void apply_basic_mode() {
        if (o_.merge_mode == QStringLiteral("统一格式合并")) {
            if (xmlNode* style = doc_->style_by_name(QStringLiteral("Normal"), QStringLiteral("paragraph"))) {
                xmlNode* rpr = xml::get_or_insert(style, "rPr");
                xmlNode* fonts = xml::get_or_insert(rpr, "rFonts");
                for (const char* a : {"ascii", "hAnsi", "eastAsia"}) xml::set_attr(fonts, a, QStringLiteral("宋体"));
                xml::set_child_val(rpr, "sz", QStringLiteral("18"));
                doc_->invalidate_styles();
            }
            for (Paragraph p : doc_->paragraphs()) p.set_line_spacing_multiple(1.5);
        } else if (o_.merge_mode == QStringLiteral("修订对比合并")) {
            Paragraph p = insert_paragraph_at_start(*doc_, QStringLiteral("修订对比合并结果"));
            set_paragraph_style_if_defined(*doc_, p, QStringLiteral("Heading 1"));
        }
    }

    void apply_header_footer() {
        const int mode = o_.header_footer_mode;
        if (mode == 0) return;
        const int header_twips = length_twips(o_.header_distance);
        const int footer_twips = length_twips(o_.footer_distance);
        if (mode == 1 && o_.odd_even_different)
            xml::get_or_insert(doc_->settings(), "evenAndOddHeaders");
        for (docx::Section s : doc_->sections()) {
            s.set_header_distance(header_twips);
            s.set_footer_distance(footer_twips);
            if (mode == 3) {
                write_part(*doc_, s.header().element(), {}, QStringLiteral("宋体"), QStringLiteral("小五"),
                           QStringLiteral("居中"));
                write_part(*doc_, s.footer().element(), {}, QStringLiteral("宋体"), QStringLiteral("小五"),
                           QStringLiteral("居中"));
                // "Remove all" also empties the first-page and even-page ones that exist.
                for (HeaderFooterKind kind : {HeaderFooterKind::First, HeaderFooterKind::Even}) {
                    if (xmlNode* h = s.header(kind).element_if_any()) clear_part_paragraphs(h);
                    if (xmlNode* f = s.footer(kind).element_if_any()) clear_part_paragraphs(f);
                }
                continue;
            }
            if (mode != 1) continue;
            s.set_different_first_page(o_.first_page_different);
            auto header = [&](HeaderFooterKind kind, const QString& text) {
                write_part(*doc_, s.header(kind).element(), text, o_.header_font, o_.header_size, o_.header_alignment);
            };
            auto footer = [&](HeaderFooterKind kind, const QString& text) {
                write_part(*doc_, s.footer(kind).element(), text, o_.footer_font, o_.footer_size, o_.footer_alignment);
            };
            header(HeaderFooterKind::Default, o_.header_text);
            footer(HeaderFooterKind::Default, o_.footer_text);
            if (o_.first_page_different) {
                header(HeaderFooterKind::First, o_.header_first_text);
                footer(HeaderFooterKind::First, o_.footer_first_text);
            }
            if (o_.odd_even_different) {
                header(HeaderFooterKind::Even, o_.header_even_text);
                footer(HeaderFooterKind::Even, o_.footer_even_text);
            }
        }
    }

    // For each section, the document (index into the file list) its content begins in.
    std::vector<int> section_documents() {
        std::vector<int> out;
        QHash<xmlNode*, int> start_of;
        for (size_t i = 0; i < starts_.size(); ++i)
            if (starts_[i]) start_of.insert(starts_[i], static_cast<int>(i));
        int current = 0;
        int section_doc = -1;
        for (xmlNode* c = doc_->body()->children; c; c = c->next) {
            if (c->type != XML_ELEMENT_NODE) continue;
            if (auto it = start_of.constFind(c); it != start_of.constEnd()) current = *it;
            if (section_doc < 0) section_doc = current;
            if (xml::is(c, "sectPr")) break;
            if (xml::is(c, "p") && xml::child(xml::child(c, "pPr"), "sectPr")) {
                out.push_back(section_doc);
                section_doc = -1;
            }
        }
        out.push_back(section_doc < 0 ? current : section_doc);
        return out;
    }

    void apply_page_numbers() {
        const int mode = o_.page_number_mode;
        if (mode < 1 || mode > 3) return;
        auto sections = doc_->sections();
        const std::vector<int> docs = mode == 3 ? section_documents() : std::vector<int>(sections.size(), 0);
        QSet<QString> footers_done;
        for (size_t i = 0; i < sections.size(); ++i) {
            docx::Section& s = sections[i];
            QString format = o_.page_number_format;
            if (mode == 1) {
                // One count through the whole result: later sections continue it, whatever
                // start their own document gave them.
                s.set_page_number_start(i == 0 ? std::optional<int>(std::max(0, o_.page_number_start))
                                               : std::nullopt);
            } else if (mode == 2) {
                s.set_page_number_start(std::max(0, o_.page_number_start));
            } else {
                const bool front = i < docs.size() && docs[i] == 0;
                format = front ? o_.front_page_number_format : o_.body_page_number_format;
                s.set_page_number_start(
                    page_number_start_value(front ? o_.front_page_number_start : o_.body_page_number_start));
            }
            const QString fmt = page_number_fmt(format);
            // A section that shows plain numbers keeps whatever it had, unless told otherwise;
            // in one continuous count the later sections keep their own format.
            const bool own_format = s.page_number_format().has_value() && !(mode == 1 && i > 0);
            if (fmt != QLatin1String("decimal") || own_format) s.set_page_number_format(fmt);

            docx::HeaderFooter footer = s.footer();
            xmlNode* root = footer.element();
            const QString part = footer.part_name();
            if (footers_done.contains(part)) continue;
            footers_done.insert(part);
            // A footer that already shows the page number (its document's own, or the
            // unified footer's {页码}) keeps it as it is: a second number would print twice.
            bool shows_number = false;
            for (const docx::field::Field& f : docx::field::fields(root))
                shows_number = shows_number || docx::field::is_named(f.instruction, QStringLiteral("PAGE"));
            if (shows_number) continue;
            Paragraph p = first_direct_paragraph(*doc_, root);
            p.set_alignment(QStringLiteral("center"));
            if (paragraph_has_text(p)) p.add_run(QStringLiteral(" "));
            // The page number is the header and footer step's PAGE field.
            const bool page_words = format == QStringLiteral("第 1 页");
            core::HeaderFooterFormatter::_write_text_with_fields(
                p, page_words ? QStringLiteral("第 {页码} 页") : QStringLiteral("{页码}"));
        }
        set_update_fields_on_open(*doc_);
    }

    // The unified contents, first in the body: its title, then a contents field whose
    // result already lists every heading of the chosen levels (each entry a link to a
    // bookmark on its heading, with a page reference that the update on opening fills),
    // so that it reads right before any update and never shows a wrong page.
    void apply_toc() {
        if (o_.toc_mode != 1) return;
        const QString levels = toc_level_range(o_.toc_levels);
        const std::vector<ContentsHeading> headings = contents_headings(*doc_, max_level_of(levels));
        xmlNode* body = doc_->body();
        xmlNode* first_block = nullptr;
        for (xmlNode* c = body->children; c && !first_block; c = c->next)
            if (c->type == XML_ELEMENT_NODE) first_block = c;
        auto new_paragraph = [&]() {
            xmlNode* p = xml::create(body, "p");
            if (first_block) xml::insert_before(first_block, p);
            else xml::append_node(body, p);
            return Paragraph(p, doc_.get());
        };

        const QString title_text = o_.toc_title.trimmed().isEmpty() ? QStringLiteral("目录") : o_.toc_title.trimmed();
        Paragraph title = new_paragraph();
        xmlNode* title_style = doc_->style_by_name(QStringLiteral("TOC Heading"), QStringLiteral("paragraph"));
        if (!title_style) title_style = doc_->style_by_name(QStringLiteral("目录"), QStringLiteral("paragraph"));
        if (auto id = title_style ? xml::attr(title_style, "styleId") : std::nullopt) {
            xml::set_child_val(title.ppr(), "pStyle", *id);
            title.add_run(title_text);
        } else {
            // No contents title style: a centred bold line in the default style.
            title.set_alignment(QStringLiteral("center"));
            Run r = title.add_run(title_text);
            r.set_bold(true);
            r.set_size_pt(16);
        }

        const QString instruction = QStringLiteral("TOC \\o \"%1\" \\h \\z \\u").arg(levels);
        auto open_field = [&](Paragraph p) {
            xmlNode* r = xml::append(p.element(), "r");
            docx::field::append_char(r, docx::field::CharType::Begin);
            docx::field::append_instruction(r, instruction);
            docx::field::append_char(r, docx::field::CharType::Separate);
        };
        // Read only when there is a heading to mark: it walks the whole body.
        std::optional<docx::bookmark::Allocator> bookmarks;
        if (!headings.empty()) bookmarks.emplace(body);
        const int right_edge = headings.empty() ? 0 : text_right_edge(*doc_);
        bool opened = false;
        for (const ContentsHeading& h : headings) {
            const int id = bookmarks->next_id();
            const QString name = bookmarks->next_name(QStringLiteral("_Toc"));
            docx::bookmark::wrap_paragraph(h.paragraph, id, name);

            Paragraph entry = new_paragraph();
            const QString style_name = QStringLiteral("toc %1").arg(h.level);
            if (xmlNode* style = doc_->style_by_name(style_name, QStringLiteral("paragraph")))
                if (auto sid = xml::attr(style, "styleId")) xml::set_child_val(entry.ppr(), "pStyle", *sid);
            entry.set_left_indent_pt((h.level - 1) * 21.0);
            entry.add_tab_stop(right_edge, QStringLiteral("right"), QStringLiteral("dot"));
            if (!opened) open_field(entry);
            opened = true;
            xmlNode* link = docx::bookmark::append_internal_link(entry.element(), name);
            Run(xml::append(link, "r")).set_text(h.text);
            Run(xml::append(link, "r")).set_text(QStringLiteral("\t"));
            // No number until the update on opening writes the right one.
            docx::field::add_field_run(link, QStringLiteral("PAGEREF %1 \\h").arg(name), QString());
        }
        // The field ends in a paragraph of its own, which also closes the contents' page.
        Paragraph closing = new_paragraph();
        if (!opened) open_field(closing);
        docx::field::append_char(xml::append(closing.element(), "r"), docx::field::CharType::End);
        if (o_.toc_page_break) {
            xmlNode* br = xml::append(xml::append(closing.element(), "r"), "br");
            xml::set_attr(br, "type", QStringLiteral("page"));
        }
        set_update_fields_on_open(*doc_);
    }

    const MergeOptions& o_;
    const MergeProgress& progress_;
    const std::atomic_bool& cancel_;
    std::unique_ptr<Document> doc_;
    std::vector<xmlNode*> starts_;  // the first element of each document in the result
};

int roman_value(const QString& text) {
    static const QHash<QChar, int> values{{QLatin1Char('I'), 1},   {QLatin1Char('V'), 5},   {QLatin1Char('X'), 10},
                                          {QLatin1Char('L'), 50},  {QLatin1Char('C'), 100}, {QLatin1Char('D'), 500},
                                          {QLatin1Char('M'), 1000}};
    const QString t = text.toUpper();
    int total = 0;
    for (int i = 0; i < t.size(); ++i) {
        const int v = values.value(t[i], 0);
        if (!v) return 0;
        const int next = i + 1 < t.size() ? values.value(t[i + 1], 0) : 0;
        total += v < next ? -v : v;
    }
    return total;
}

}  // namespace

QString page_break_mode(const MergeOptions& o) {
    if (o.page_number_mode == 2 || o.page_number_mode == 3) return QStringLiteral("section");
    if (o.merge_mode == QStringLiteral("分页分隔合并") && o.page_break) return QStringLiteral("page");
    return QStringLiteral("none");
}

QString alignment_from_text(const QString& text) {
    return core::jc_for_alignment_name(text).value_or(QStringLiteral("center"));
}

double word_size_points(const QString& name) { return core::WORD_SIZE_MAP().value(name, 9.0); }

int length_twips(const Length& length) {
    bool ok = false;
    const double value = length.value.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) return 0;
    double points;
    if (length.unit == QLatin1String("mm")) points = value / 25.4 * 72.0;
    else if (length.unit == QStringLiteral("磅")) points = value;
    else points = value / 2.54 * 72.0;
    const double twips = std::round(points * docx::units::TWIPS_PER_PT);
    // A distance is a whole number of twips within what a section can hold.
    return static_cast<int>(std::clamp(twips, 0.0, 31680.0));
}

QString page_number_fmt(const QString& name) {
    static const QHash<QString, QString> fmts{
        {QStringLiteral("1, 2, 3, ..."), QStringLiteral("decimal")},
        {QStringLiteral("第 1 页"), QStringLiteral("decimal")},
        {QStringLiteral("- 1 -"), QStringLiteral("numberInDash")},
        {QStringLiteral("I, II, III, ..."), QStringLiteral("upperRoman")},
        {QStringLiteral("i, ii, iii, ..."), QStringLiteral("lowerRoman")},
        {QStringLiteral("A, B, C, ..."), QStringLiteral("upperLetter")},
        {QStringLiteral("a, b, c, ..."), QStringLiteral("lowerLetter")},
        {QStringLiteral("一, 二, 三, ..."), QStringLiteral("chineseCounting")},
        {QStringLiteral("壹, 贰, 叁, ..."), QStringLiteral("chineseLegalSimplified")}};
    return fmts.value(name, QStringLiteral("decimal"));
}

int page_number_start_value(const QString& text) {
    const QString t = text.trimmed();
    bool ok = false;
    const int n = t.toInt(&ok);
    if (ok && n >= 0) return n;
    const int r = roman_value(t);
    return r > 0 ? r : 1;
}

QString toc_level_range(const QString& name) {
    QString t = name.trimmed();
    if (t.contains(QLatin1Char('-'))) return t.remove(QStringLiteral("级"));
    if (t.endsWith(QStringLiteral("级"))) return QStringLiteral("1-") + t.chopped(1);
    return QStringLiteral("1-3");
}

MergeResult merge_documents(const MergeOptions& options, const QString& output, const MergeProgress& progress,
                            const std::atomic_bool& cancel) {
    MergeResult r;
    r.output_path = output;
    if (options.files.size() < 2) {
        r.error = QStringLiteral("请至少添加 2 个 Word 文档再合并");
        return r;
    }
    try {
        Merge merge(options, progress, cancel);
        std::unique_ptr<Document> doc = merge.run();
        merge.check_cancel();
        r.sections = static_cast<int>(doc->sections().size());
        doc->save(output);
        if (progress) progress(static_cast<int>(options.files.size()), static_cast<int>(options.files.size()));
        r.success = true;
        r.documents = static_cast<int>(options.files.size());
    } catch (const Cancelled&) {
        r.cancelled = true;
        r.error = STATUS_CANCELLED;
    } catch (const docx::DocxError& e) {
        r.error = e.message();
    } catch (const std::bad_alloc&) {
        r.error = QStringLiteral("内存不足，无法完成合并");
    } catch (const std::exception& e) {
        r.error = QString::fromUtf8(e.what());
    }
    return r;
}

}  // namespace core::merge
