#include "core/header_footer_formatter.h"

#include "core/cover_formatter.h"
#include "core/page_margins.h"
#include "core/section_breaks.h"
#include "core/vocabulary.h"
#include "docx/package.h"
#include "docx/units.h"
#include "docx/field.h"
#include "docx/xml.h"

#include <QDate>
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

// Separate even-page headers and footers on or off for the whole document.
void set_even_and_odd_headers(docx::Document& doc, bool on) {
    if (on) {
        xml::remove_attr(xml::get_or_insert(doc.settings(), "evenAndOddHeaders"), "val");
    } else if (xmlNode* settings = doc.settings_if_any()) {
        xml::remove_children(settings, "evenAndOddHeaders");
    }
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

void write_header(docx::Document& doc, docx::HeaderFooter target, const HeaderLineConfig& header) {
    docx::Paragraph p = first_paragraph(doc, target.element());
    // No header text of the user's own keeps what the header shows already (a running
    // chapter title in a field, the university's name): only its look changes.
    if (!header.content.isEmpty() || !shows_something(target.element())) {
        HeaderFooterFormatter::_clear_paragraph(p);
        p.set_alignment(jc_for(header.alignment));
        HeaderFooterFormatter::_write_text_with_fields(p, header.content);
    }
    // A size that is not a finite number sets none.
    const double size = std::isfinite(header.font_size) ? header.font_size : 0;
    for (const docx::Run& run : p.runs())
        HeaderFooterFormatter::_set_run_style(run, header.font_name, size, header.color_name, header.bold, header.italic);
    HeaderFooterFormatter::_set_bottom_border(p, header.border_style);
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

void write_footer(docx::Document& doc, docx::HeaderFooter target, const FooterLook& active, const QString& note) {
    docx::Paragraph p = first_paragraph(doc, target.element());
    HeaderFooterFormatter::_clear_paragraph(p);
    p.set_alignment(jc_for(active.page_position));
    if (!note.isEmpty()) HeaderFooterFormatter::_write_text_with_fields(p, note + QLatin1Char(' '));
    HeaderFooterFormatter::_add_page_field(p, active.page_num_format);
    const double size = std::isfinite(active.font_size) ? active.font_size : 0;
    for (const docx::Run& run : p.runs())
        HeaderFooterFormatter::_set_run_style(run, active.font_name, size, AUTO_COLOR, false, false);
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

// What a section is to page numbering.
enum class SectionPart { COVER, FRONT, BODY };

struct SectionPlan {
    SectionPart part = SectionPart::BODY;
    bool first_of_part = false;  // numbering starts here
};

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
    const bool first_page_different = config.first_page_different;
    const bool odd_even_different = config.odd_even_different;
    const QString& note = footer.note;

    // Where the source restarted its numbering: a later section keeps such a restart and
    // otherwise continues from the section before it.
    QHash<const xmlNode*, std::optional<int>> source_start;
    for (const docx::Section& section : doc.sections()) source_start.insert(section.element(), section.page_number_start());

    // Front matter (Roman from I) and body (Arabic from 1) each begin a section: the
    // first chapter, and the page after the cover, get a section break when they do not
    // begin one already. A document without front matter is body from its first page.
    const bool front_matter = rules_on && index.has_front_matter() && index.first_chapter() > 0;
    xmlNode* chapter = front_matter ? index[static_cast<size_t>(index.first_chapter())].paragraph.element() : nullptr;
    const bool cover = front_matter && index.has_cover();
    // The index holds each paragraph's section as the body stood when it was read: the
    // chapter's section is that, plus the breaks added before the chapter below.
    const bool index_current = index.is_current(doc);
    int breaks_before_chapter = 0;
    if ((header_on || footer_on) && front_matter) {
        // Each break goes into a paragraph before the place it was asked for.
        if (start_section_at(doc, index, index.first_chapter())) ++breaks_before_chapter;
        if (cover && start_section_at(doc, index, index.cover_end()) && index.cover_end() <= index.first_chapter())
            ++breaks_before_chapter;
    }

    // Even pages show their own header and footer only while the document says so;
    // when it does, they get the same line as the odd pages.
    if (header_on || footer_on) set_even_and_odd_headers(doc, odd_even_different);

    std::vector<docx::Section> sections = doc.sections();
    const int count = static_cast<int>(sections.size());
    std::vector<SectionPlan> plan(static_cast<size_t>(count));
    if (front_matter) {
        const int chapter_section =
            index_current ? index[static_cast<size_t>(index.first_chapter())].section + breaks_before_chapter
                          : sections_of_paragraphs(doc).value(chapter, count - 1);
        for (int i = 0; i < count; ++i) {
            SectionPlan& p = plan[static_cast<size_t>(i)];
            if (i >= chapter_section) {
                p = {SectionPart::BODY, i == chapter_section};
            } else if (cover && i == 0) {
                p = {SectionPart::COVER, true};
            } else {
                p = {SectionPart::FRONT, i == (cover ? 1 : 0)};
            }
        }
    } else if (count > 0) {
        plan.front().first_of_part = true;
    }

    int treated = 0;
    for (int i = 0; i < count; ++i) {
        docx::Section& section = sections[static_cast<size_t>(i)];
        const SectionPlan& p = plan[static_cast<size_t>(i)];
        section.set_different_first_page(first_page_different);
        if (header_on) {
            // A distance is kept between 0 and 100 cm: a negative one is not a valid
            // document, and a larger one would wrap round when written in twips.
            const double mm = std::isfinite(header.top_margin)
                                  ? std::clamp(header.top_margin, 0.0, MAX_HEADER_DISTANCE_MM)
                                  : 0.0;
            complete_page_margins(section);
            section.set_header_distance(docx::units::mm_to_twips(mm));
        }

        FooterLook active{footer.page_num_format, footer.page_start, footer.page_position, footer.font_name,
                          footer.font_size};
        if (rules_on && (front_matter || count > 1)) {
            const SectionPageRule& rule = p.part == SectionPart::BODY ? rules.body : rules.preface;
            active = {rule.page_num_format, rule.page_start, rule.page_position, rule.font_name, rule.font_size};
        }

        if (footer_on) {
            std::optional<int> start = source_start.value(section.element());
            // A start number is a whole number from 0 on.
            if (p.first_of_part) start = std::max(0, active.page_start);
            section.set_page_number_start(start);
            section.set_page_number_format(
                PAGE_NUM_TYPE_FORMAT().value(active.page_num_format, QStringLiteral("decimal")));
        }
        if (header_on) {
            write_header(doc, section.header(), header);
            if (odd_even_different) write_header(doc, section.header(docx::HeaderFooterKind::Even), header);
        }
        if (footer_on) {
            write_footer(doc, section.footer(), active, note);
            if (odd_even_different) write_footer(doc, section.footer(docx::HeaderFooterKind::Even), active, note);
        }
        // The cover's page shows no header, footer or page number.
        if (p.part == SectionPart::COVER) CoverFormatter::_clear_header_footer(section);
        if (header_on || footer_on) ++treated;
    }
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
