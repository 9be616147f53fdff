#include "core/header_footer_formatter.h"

#include "core/page_margins.h"
#include "core/page_parts.h"
#include "core/section_breaks.h"
#include "core/vocabulary.h"
#include "docx/namespaces.h"
#include "docx/package.h"
#include "docx/units.h"
#include "docx/field.h"
#include "docx/xml.h"

#include <QDate>
#include <QSet>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace core {

namespace xml = docx::xml;

namespace {

const QString DASHED_PAGE_FORMAT = QStringLiteral("阿拉伯数字（带短横线）");
const QString NO_BORDER = QStringLiteral("无");
const QString AUTO_COLOR = QStringLiteral("自动");
constexpr double MAX_HEADER_DISTANCE_MM = 1000;

QString jc_for(const QString& alignment) {
    return HeaderFooterFormatter::ALIGN_MAP().value(alignment, QStringLiteral("center"));
}

// ---- header and footer parts -------------------------------------------------------

// The first paragraph of a container, looking through block content controls (Word
// wraps its page-number footers in one); null when there is none.
xmlNode* first_paragraph_in(const xmlNode* container) {
    for (xmlNode* child : xml::element_children(container)) {
        if (xml::is(child, "p")) return child;
        if (xml::is(child, "sdt"))
            if (xmlNode* p = first_paragraph_in(xml::child(child, "sdtContent"))) return p;
    }
    return nullptr;
}

// The paragraph that a header or footer line is written into; added when the part has none.
docx::Paragraph first_paragraph(docx::Document& doc, xmlNode* root) {
    xmlNode* p = first_paragraph_in(root);
    return docx::Paragraph(p ? p : xml::append(root, "p"), &doc);
}

// Separate even-page headers and footers for the whole document. The setting is only
// ever added: a document that has it keeps its even-page headers and footers.
void turn_on_even_and_odd_headers(docx::Document& doc) {
    xml::remove_attr(xml::get_or_insert(doc.settings(), "evenAndOddHeaders"), "val");
}

bool even_and_odd_headers(docx::Document& doc) {
    const xmlNode* settings = doc.settings_if_any();
    return settings && xml::on_off(settings, "evenAndOddHeaders").value_or(false);
}

// True when the part shows any text or field.
bool shows_something(const xmlNode* root) {
    bool found = false;
    xml::walk_content(root, [&](xmlNode* e) {
        found = docx::field::is_structure(e) || (xml::is(e, "t") && !xml::text_content(e).isEmpty());
        return !found;
    });
    return found;
}

// True when the part shows nothing at all: no text, field, picture, object or symbol.
bool is_blank_part(const xmlNode* root) {
    bool found = false;
    xml::walk_content(root, [&](xmlNode* e) {
        found = docx::field::is_structure(e) || (xml::is(e, "t") && !xml::text_content(e).trimmed().isEmpty()) ||
                xml::is(e, "drawing") || xml::is(e, "pict") || xml::is(e, "object") || xml::is(e, "sym");
        return !found;
    });
    return found == false;
}

// The PAGE fields of a part, in text boxes too.
std::vector<docx::field::Field> page_fields(const xmlNode* root) {
    std::vector<docx::field::Field> out;
    for (const docx::field::Field& f : docx::field::fields(root))
        if (docx::field::is_named(f.instruction, QStringLiteral("PAGE"))) out.push_back(f);
    return out;
}

// The paragraph that holds a node; null when none does.
xmlNode* enclosing_paragraph(xmlNode* n) {
    for (; n; n = n->parent)
        if (xml::is(n, "p")) return n;
    return nullptr;
}

// A text with its white space left out.
QString compact(QString text) {
    static const QRegularExpression space(QStringLiteral("[\\s\u3000]"), QRegularExpression::UseUnicodePropertiesOption);
    return text.remove(space);
}

// The part's text, paragraphs joined, white space left out.
QString compact_text(const xmlNode* root) {
    QString out;
    xml::walk_content(root, [&](xmlNode* e) {
        if (xml::is(e, "t")) out += xml::text_content(e);
        return true;
    });
    return compact(out);
}

// A plain running title: a paragraph of plain text with no field, picture or tab, and
// no gap of spaces that sets two texts apart ("学校名称      第一章 绪论").
bool is_plain_running_title(const xmlNode* p) {
    bool plain = true;
    QString text;
    xml::walk_content(p, [&](xmlNode* e) {
        if (docx::field::is_structure(e) || xml::is(e, "tab") || xml::is(e, "ptab") || xml::is(e, "drawing") ||
            xml::is(e, "pict") || xml::is(e, "object") || xml::is(e, "txbxContent"))
            plain = false;
        else if (xml::is(e, "t"))
            text += xml::text_content(e);
        return plain;
    });
    static const QRegularExpression gap(QStringLiteral("[ \u3000\u00a0]{2,}"));
    return plain && !text.trimmed().contains(gap);
}

void style_header_paragraph(docx::Paragraph& p, const HeaderLineConfig& header) {
    // A size that is not a finite number sets none.
    const double size = std::isfinite(header.font_size) ? header.font_size : 0;
    for (const docx::Run& run : p.runs())
        HeaderFooterFormatter::_set_run_style(run, header.font_name, size, header.color_name, header.bold, header.italic);
    HeaderFooterFormatter::_set_bottom_border(p, header.border_style);
}

// Writes the header line into the first paragraph of a part. The text there is replaced
// only where the part shows nothing, or where that paragraph is a plain running title
// and the document's headers show one such title (`may_replace`); anything else (a
// running chapter title, a field, two texts set apart, a logo) stays and only its look
// changes. Returns false when text of the user's own was not written because the header
// showed something else.
bool write_header(docx::Document& doc, docx::HeaderFooter target, const HeaderLineConfig& header, bool may_replace) {
    xmlNode* root = target.element();
    docx::Paragraph p = first_paragraph(doc, root);
    const bool blank = is_blank_part(root);
    bool written = true;
    if (blank || (!header.content.isEmpty() && may_replace && is_plain_running_title(p.element()))) {
        HeaderFooterFormatter::_clear_paragraph(p);
        p.set_alignment(jc_for(header.alignment));
        HeaderFooterFormatter::_write_text_with_fields(p, header.content);
    } else if (!header.content.isEmpty()) {
        // A header that shows the same words already loses nothing.
        written = compact_text(p.element()) == compact(header.content);
    }
    style_header_paragraph(p, header);
    return written;
}

// What a footer line shows: the footer's settings with the section's rule over them;
// the note always comes from the footer itself.
struct FooterLook {
    QString page_num_format;
    int page_start = 1;
    QString page_position;
    QString font_name;
    double font_size = 10;
};

void style_footer_paragraph(docx::Paragraph& p, const FooterLook& active) {
    p.set_alignment(jc_for(active.page_position));
    const double size = std::isfinite(active.font_size) ? active.font_size : 0;
    for (const docx::Run& run : p.runs())
        HeaderFooterFormatter::_set_run_style(run, active.font_name, size, AUTO_COLOR, false, false);
}

// True when the part shows the note already (its fields' results aside): every plain
// stretch of the note stands in the part's text, in order.
bool shows_note(const xmlNode* root, const QString& note) {
    static const QRegularExpression variable(QStringLiteral("\\{(页码|总页数|日期)\\}"));
    const QString text = compact_text(root);
    qsizetype at = 0;
    for (const QString& piece : note.split(variable, Qt::SkipEmptyParts)) {
        const QString want = compact(piece);
        if (want.isEmpty()) continue;
        at = text.indexOf(want, at);
        if (at < 0) return false;
        at += want.size();
    }
    return true;
}

// Writes the footer line into a part. A footer that shows a page number already keeps
// it, its look ("- 8 -", "第 8 页") and its place: only the number's font, size and
// alignment follow the settings, and a format switch goes so that the section's format
// shows. A footer that shows other things (a note, a line, a logo) keeps them, and the
// page number comes in a paragraph of its own after them. Only a blank footer is
// written from scratch.
void write_footer(docx::Document& doc, docx::HeaderFooter target, const FooterLook& active, const QString& note) {
    xmlNode* root = target.element();
    const std::vector<docx::field::Field> existing = page_fields(root);
    const bool note_shown = shows_note(root, note);
    if (!existing.empty()) {
        std::vector<xmlNode*> styled;
        for (const docx::field::Field& f : existing) {
            docx::field::remove_format_switch(f);
            xmlNode* holder = enclosing_paragraph(f.begin);
            if (!holder || std::find(styled.begin(), styled.end(), holder) != styled.end()) continue;
            styled.push_back(holder);
            docx::Paragraph p(holder, &doc);
            style_footer_paragraph(p, active);
        }
        if (!note_shown) {
            xmlNode* first = xml::element_children(root).empty() ? nullptr : xml::element_children(root).front();
            xmlNode* host = xml::create(root, "p");
            if (first) xml::insert_before(first, host);
            else xml::append_node(root, host);
            docx::Paragraph p(host, &doc);
            HeaderFooterFormatter::_write_text_with_fields(p, note);
            style_footer_paragraph(p, active);
        }
        return;
    }
    const bool blank = is_blank_part(root);
    docx::Paragraph p = blank ? first_paragraph(doc, root) : docx::Paragraph(xml::append(root, "p"), &doc);
    if (blank) HeaderFooterFormatter::_clear_paragraph(p);
    // A note with the page number in it ("第{页码}页") is the number's look itself.
    const bool number_in_note = note.contains(QStringLiteral("{页码}"));
    if (!note_shown) HeaderFooterFormatter::_write_text_with_fields(p, number_in_note ? note : note + QLatin1Char(' '));
    if (note_shown || !number_in_note) HeaderFooterFormatter::_add_page_field(p, active.page_num_format);
    style_footer_paragraph(p, active);
}

// Takes the format switches out of the page fields of every header and footer in
// effect for the section, so that the number shows in the section's format.
void let_section_format_show(docx::Section& section) {
    for (const bool header : {true, false})
        for (const auto kind : {docx::HeaderFooterKind::Default, docx::HeaderFooterKind::First,
                                docx::HeaderFooterKind::Even}) {
            const docx::HeaderFooter part = header ? section.header(kind) : section.footer(kind);
            if (const xmlNode* root = part.element_if_any())
                for (const docx::field::Field& f : page_fields(root)) docx::field::remove_format_switch(f);
        }
}

}  // namespace

// ---- tables ------------------------------------------------------------------------

const QHash<QString, Rgb>& HeaderFooterFormatter::COLOR_MAP() { return HEADER_FOOTER_COLOR_MAP(); }

const QHash<QString, QString>& HeaderFooterFormatter::ALIGN_MAP() {
    static const QHash<QString, QString> map = alignment_map({"左对齐", "居中", "右对齐", "居右", "内侧", "外侧"});
    return map;
}

const QHash<QString, QString>& HeaderFooterFormatter::PAGE_FORMAT_SWITCH() {
    static const QHash<QString, QString> map = {
        {QStringLiteral("阿拉伯数字"), QStringLiteral("Arabic")},
        {QStringLiteral("阿拉伯数字（带短横线）"), QStringLiteral("Arabic")},
        {QStringLiteral("小写字母"), QStringLiteral("alphabetic")},
        {QStringLiteral("大写字母"), QStringLiteral("ALPHABETIC")},
        {QStringLiteral("罗马数字"), QStringLiteral("ROMAN")},
        {QStringLiteral("罗马数字（小写）"), QStringLiteral("roman")},
        {QStringLiteral("罗马数字（大写）"), QStringLiteral("ROMAN")},
        {QStringLiteral("中文数字"), QStringLiteral("CHINESENUM3")},
        {QStringLiteral("中文数字（大写）"), QStringLiteral("CHINESENUM2")},
    };
    return map;
}

const QHash<QString, QString>& HeaderFooterFormatter::PAGE_NUM_TYPE_FORMAT() {
    static const QHash<QString, QString> map = {
        {QStringLiteral("阿拉伯数字"), QStringLiteral("decimal")},
        {QStringLiteral("阿拉伯数字（带短横线）"), QStringLiteral("decimal")},
        {QStringLiteral("小写字母"), QStringLiteral("lowerLetter")},
        {QStringLiteral("大写字母"), QStringLiteral("upperLetter")},
        {QStringLiteral("罗马数字"), QStringLiteral("upperRoman")},
        {QStringLiteral("罗马数字（小写）"), QStringLiteral("lowerRoman")},
        {QStringLiteral("罗马数字（大写）"), QStringLiteral("upperRoman")},
        {QStringLiteral("中文数字"), QStringLiteral("chineseCounting")},
        {QStringLiteral("中文数字（大写）"), QStringLiteral("chineseCountingThousand")},
    };
    return map;
}

// ---- the document ------------------------------------------------------------------

int HeaderFooterFormatter::format_document(docx::Document& doc, const HeaderFooterConfig& config) {
    return run(doc, DocumentIndex(doc), config).count;
}

namespace {

// What a section is to page numbering: the pages before the front matter (a cover, a
// form) show no number; the front matter and the body do.
enum class SectionPart { UNNUMBERED, FRONT, BODY };

struct SectionPlan {
    SectionPart part = SectionPart::BODY;
    bool first_of_part = false;  // numbering starts here
};

// True when paragraph `at` begins a page: it has a page break before it, or only blank
// paragraphs stand between it and a page or section break.
bool begins_page(const DocumentIndex& index, int at) {
    const IndexedParagraph& here = index[static_cast<size_t>(at)];
    if (at == 0 || here.paragraph.page_break_before()) return true;
    for (int i = at - 1; i >= 0; --i) {
        const IndexedParagraph& item = index[static_cast<size_t>(i)];
        if (item.section != here.section || item.run_page_break) return true;
        if (!item.text.isEmpty() || item.picture) return false;
    }
    return true;
}

// The paragraph the front-matter pages begin at, so that a section may begin there: where
// the index says the front matter begins, or, when that shares its page with what stands
// before it, the next front-matter title or contents title that begins a page. The pages
// before it keep what they showed. The first chapter when no front matter stands before
// it (declarations alone are no front matter).
int front_matter_start(const DocumentIndex& index) {
    int start = std::max(index.front_start(), index.cover_end());
    if (start == 0) {
        // The index says 0 both for a title that stands first and for no title at all.
        const IndexedParagraph& first = index[0];
        const bool title = first.role == Role::TOC_TITLE || first.role == Role::TOC_ENTRY ||
                           (first.role == Role::MATTER_TITLE && !DocumentIndex::is_declaration_title(first.text));
        if (!title) start = index.first_chapter();
    }
    if (start >= index.first_chapter()) return index.first_chapter();
    if (begins_page(index, start)) return start;
    for (int i = start + 1; i < index.first_chapter(); ++i) {
        const IndexedParagraph& item = index[static_cast<size_t>(i)];
        if ((item.role == Role::MATTER_TITLE || item.role == Role::TOC_TITLE) &&
            !DocumentIndex::is_declaration_title(item.text) && begins_page(index, i))
            return i;
    }
    return start;
}

// The parts of the document's sections that show nothing on the unnumbered pages.
struct PartNames {
    QStringList names;
    bool contains(const QString& name) const { return !name.isEmpty() && names.contains(name); }
};

// The header or footer a numbered section writes into. A section that shows what an
// unnumbered section before it shows (a cover's footer it inherits, or refers to as a
// section break copied from the cover's did) gets a part of its own, a copy of the inherited one, so that the cover stays as it was; where the
// inherited part refers to pictures or links it is shared as before, and
// `shared_with_unnumbered` says so.
docx::HeaderFooter own_target(docx::HeaderFooter target, const PartNames& unnumbered,
                              bool& shared_with_unnumbered) {
    // A part created for a section without one in effect would be the first section's.
    const QString name = target.part_name();
    if (name.isEmpty() ? unnumbered.names.isEmpty() || !target.is_linked_to_previous() : !unnumbered.contains(name))
        return target;
    const xmlNode* inherited = target.element_if_any();
    if (inherited && refers_to_parts(inherited)) {
        shared_with_unnumbered = true;
        return target;
    }
    xmlNode* root = target.create_own();
    for (xmlNode* p : xml::element_children(root)) xml::remove(p);
    if (inherited)
        for (xmlNode* child : xml::element_children(inherited)) xml::append_node(root, xml::deep_copy(child, root->doc));
    return target;
}

const QString NOTICE_HEADER_KEPT =
    QStringLiteral("页眉：%1 个页眉原有其他内容（章名、域或多段文字），已保留原内容，未写入设定的页眉文字");

}  // namespace

StepResult HeaderFooterFormatter::run(docx::Document& doc, const DocumentIndex& index,
                                      const HeaderFooterConfig& config) {
    StepResult result;
    const HeaderLineConfig& header = config.header;
    const FooterLineConfig& footer = config.footer;
    const SectionPageRules& rules = config.section_page_rules;
    const bool rules_on = rules.enabled;
    const bool header_on = header.enabled;
    const bool footer_on = footer.enabled;
    const QString& note = footer.note;

    // Where the source restarted its numbering: a later section keeps such a restart and
    // otherwise continues from the section before it.
    QHash<const xmlNode*, std::optional<int>> source_start;
    for (const docx::Section& section : doc.sections()) source_start.insert(section.element(), section.page_number_start());

    // Every page from the first front-matter title up to the first chapter is front
    // matter (Roman, from I, continuing over its sections); the body begins at the first
    // chapter (Arabic from 1). The pages before the front matter (a cover, a form) show
    // no number. The first chapter, and the front matter where it begins a page, get a
    // section break when they do not begin a section already. A document without front
    // matter is body from its first page.
    const bool front_matter = rules_on && index.has_front_matter() && index.first_chapter() > 0;
    const int front_start = front_matter ? front_matter_start(index) : -1;
    xmlNode* chapter = front_matter ? index[static_cast<size_t>(index.first_chapter())].paragraph.element() : nullptr;
    xmlNode* front = front_matter ? index[static_cast<size_t>(front_start)].paragraph.element() : nullptr;
    if ((header_on || footer_on) && front_matter) {
        const bool front_begins_page =
            front_start > 0 && front_start < index.first_chapter() && begins_page(index, front_start);
        // Each break goes into a paragraph before the place it was asked for; the later
        // place first, so that the index still names the sections before it.
        start_section_at(doc, index, index.first_chapter());
        if (front_begins_page) start_section_at(doc, index, front_start);
    }

    // Even pages show their own header and footer when the document says so or the
    // setting asks for it; a document that has them keeps them.
    if ((header_on || footer_on) && config.odd_even_different) turn_on_even_and_odd_headers(doc);
    const bool even_pages = even_and_odd_headers(doc);

    std::vector<docx::Section> sections = doc.sections();
    const int count = static_cast<int>(sections.size());
    std::vector<SectionPlan> plan(static_cast<size_t>(count));
    if (front_matter) {
        const bool current = index.is_current(doc);
        const QHash<const xmlNode*, int> of = current ? QHash<const xmlNode*, int>() : sections_of_paragraphs(doc);
        auto section_of = [&](int at, xmlNode* p) {
            return current ? index[static_cast<size_t>(at)].section : of.value(p, count - 1);
        };
        const int chapter_section = section_of(index.first_chapter(), chapter);
        const int front_section = std::min(section_of(front_start, front), chapter_section);
        for (int i = 0; i < count; ++i) {
            SectionPlan& p = plan[static_cast<size_t>(i)];
            if (i >= chapter_section) {
                p = {SectionPart::BODY, i == chapter_section};
            } else if (i < front_section) {
                p = {SectionPart::UNNUMBERED, false};
            } else {
                p = {SectionPart::FRONT, i == front_section};
            }
        }
    } else if (count > 0) {
        plan.front().first_of_part = true;
    }

    // The parts the unnumbered pages show, which the numbered sections leave alone.
    PartNames unnumbered;
    for (int i = 0; i < count; ++i) {
        if (plan[static_cast<size_t>(i)].part != SectionPart::UNNUMBERED) continue;
        const docx::Section& section = sections[static_cast<size_t>(i)];
        for (const auto kind : {docx::HeaderFooterKind::Default, docx::HeaderFooterKind::First,
                                docx::HeaderFooterKind::Even}) {
            unnumbered.names << section.header(kind).part_name() << section.footer(kind).part_name();
        }
    }

    // A header text of the user's own replaces a plain running title only where the
    // document shows one title in all its headers.
    QSet<QString> header_texts;
    for (const docx::Section& section : sections)
        if (const xmlNode* root = section.header().element_if_any(); root && shows_something(root))
            if (const xmlNode* p = first_paragraph_in(root)) header_texts.insert(compact_text(p));
    const bool may_replace_header = header_texts.size() <= 1;

    int treated = 0;
    int headers_kept = 0;
    bool number_on_unnumbered = false;
    for (int i = 0; i < count; ++i) {
        docx::Section& section = sections[static_cast<size_t>(i)];
        const SectionPlan& p = plan[static_cast<size_t>(i)];
        // A different first page is added when asked for, never taken away.
        if (config.first_page_different) section.set_different_first_page(true);
        if (header_on) {
            // A distance is kept between 0 and 100 cm: a negative one is not a valid
            // document, and a larger one would wrap round when written in twips.
            const double mm = std::isfinite(header.top_margin)
                                  ? std::clamp(header.top_margin, 0.0, MAX_HEADER_DISTANCE_MM)
                                  : 0.0;
            complete_page_margins(section);
            section.set_header_distance(docx::units::mm_to_twips(mm));
        }
        if (header_on || footer_on) ++treated;
        // The unnumbered pages keep their headers and footers and their numbering as the
        // source had them.
        if (p.part == SectionPart::UNNUMBERED) continue;

        FooterLook active{footer.page_num_format, footer.page_start, footer.page_position, footer.font_name,
                          footer.font_size};
        if (rules_on && (front_matter || count > 1)) {
            const SectionPageRule& rule = p.part == SectionPart::BODY ? rules.body : rules.preface;
            active = {rule.page_num_format, rule.page_start, rule.page_position, rule.font_name, rule.font_size};
        }

        if (footer_on) {
            // The front matter is numbered on over its sections; a later section of the
            // body keeps a restart the source made there.
            std::optional<int> start =
                p.part == SectionPart::FRONT ? std::nullopt : source_start.value(section.element());
            // A start number is a whole number from 0 on. The first section of a document
            // without front matter starts at 1 without saying so: a section break added
            // there later (a cover of its own) then leaves the pages after it numbered on
            // as the source numbered them.
            const bool implied = i == 0 && !front_matter && !start && active.page_start == 1;
            if (p.first_of_part && !implied) start = std::max(0, active.page_start);
            section.set_page_number_start(start);
            section.set_page_number_format(
                PAGE_NUM_TYPE_FORMAT().value(active.page_num_format, QStringLiteral("decimal")));
        }
        std::vector<docx::HeaderFooterKind> kinds{docx::HeaderFooterKind::Default};
        if (even_pages) kinds.push_back(docx::HeaderFooterKind::Even);
        for (const docx::HeaderFooterKind kind : kinds) {
            if (header_on) {
                const docx::HeaderFooter target =
                    own_target(section.header(kind), unnumbered, number_on_unnumbered);
                if (!write_header(doc, target, header, may_replace_header)) ++headers_kept;
            }
            if (footer_on) {
                bool shared = false;
                const docx::HeaderFooter target = own_target(section.footer(kind), unnumbered, shared);
                write_footer(doc, target, active, note);
                number_on_unnumbered = number_on_unnumbered || shared;
            }
        }
        if (footer_on) let_section_format_show(section);
    }
    // Where a numbered section had to share the footer of the pages before the front
    // matter, the first page of those pages (a one-page cover) shows no number; its
    // header and footer text stays.
    if (number_on_unnumbered)
        for (int i = 0; i < count; ++i)
            if (plan[static_cast<size_t>(i)].part == SectionPart::UNNUMBERED)
                keep_page_number_off_first_page(doc, i);
    if (headers_kept > 0) result.notices << NOTICE_HEADER_KEPT.arg(headers_kept);
    result.count = treated;
    return result;
}

std::optional<SectionPageRule> HeaderFooterFormatter::_section_rule_for_index(int index, int count,
                                                                              const SectionPageRules& rules) {
    if (!rules.enabled || count < 2) return std::nullopt;
    return index == 0 ? rules.preface : rules.body;
}

void HeaderFooterFormatter::_set_page_number_type(docx::Section& section, int start, const QString& format_name) {
    section.set_page_number_start(start);
    section.set_page_number_format(PAGE_NUM_TYPE_FORMAT().value(format_name, QStringLiteral("decimal")));
}

// ---- paragraphs and runs -------------------------------------------------------------

void HeaderFooterFormatter::_clear_paragraph(docx::Paragraph& paragraph) {
    // A simple field (w:fldSimple) stands where a run would: left alone, a page number
    // written that way would show beside the new one.
    for (xmlNode* child : xml::element_children(paragraph.element()))
        if (xml::is(child, "r") || xml::is(child, "fldSimple")) xml::remove(child);
}

void HeaderFooterFormatter::_write_text_with_fields(docx::Paragraph& paragraph, const QString& text) {
    static const QRegularExpression variable(QStringLiteral("\\{页码\\}|\\{总页数\\}|\\{日期\\}"),
                                             QRegularExpression::UseUnicodePropertiesOption);
    qsizetype at = 0;
    for (auto it = variable.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedStart() > at) paragraph.add_run(text.mid(at, m.capturedStart() - at));
        const QString token = m.captured();
        if (token == QStringLiteral("{页码}")) {
            _add_field(paragraph, QStringLiteral("PAGE"), QStringLiteral("1"));
        } else if (token == QStringLiteral("{总页数}")) {
            _add_field(paragraph, QStringLiteral("NUMPAGES"), QStringLiteral("1"));
        } else {
            _add_field(paragraph, QStringLiteral("DATE \\@ \"yyyy-MM-dd\""),
                       QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
        }
        at = m.capturedEnd();
    }
    if (at < text.size()) paragraph.add_run(text.mid(at));
}

void HeaderFooterFormatter::_add_field(docx::Paragraph& paragraph, const QString& instruction,
                                       const QString& shown) {
    docx::field::add_field(paragraph, instruction, shown);
}

void HeaderFooterFormatter::_add_page_field(docx::Paragraph& paragraph, const QString& format_name) {
    const bool dashed = format_name == DASHED_PAGE_FORMAT;
    if (dashed) paragraph.add_run(QStringLiteral("- "));
    // The section's page-number format decides how the number shows, in the header and
    // the footer alike: the field carries no format switch of its own.
    _add_field(paragraph, QStringLiteral("PAGE"), QStringLiteral("1"));
    if (dashed) paragraph.add_run(QStringLiteral(" -"));
}

void HeaderFooterFormatter::_set_run_style(docx::Run run, const QString& font_name, double size,
                                           const QString& color_name, bool bold, bool italic) {
    apply_run_font(run, font_name);
    run.remove_size();
    run.set_bold(bold);
    run.set_italic(italic);
    if (const auto color = COLOR_MAP().constFind(color_name); color != COLOR_MAP().constEnd())
        apply_run_color(run, *color);
    // A size of 0 means none; a negative one would not be a valid w:sz.
    if (size > 0) apply_run_size(run, size);
}

void HeaderFooterFormatter::_set_bottom_border(docx::Paragraph& paragraph, const QString& border_style) {
    xmlNode* borders = xml::get_or_insert(paragraph.ppr(), "pBdr");
    for (xmlNode* side : xml::element_children(borders)) xml::remove(side);
    if (border_style == NO_BORDER) return;
    xmlNode* bottom = xml::get_or_insert(borders, "bottom");
    xml::set_attr(bottom, "val", border_style == QStringLiteral("双横线") ? QStringLiteral("double")
                                                                           : QStringLiteral("single"));
    xml::set_attr(bottom, "sz", QStringLiteral("6"));
    xml::set_attr(bottom, "space", QStringLiteral("1"));
    xml::set_attr(bottom, "color", QStringLiteral("auto"));
}

}  // namespace core
