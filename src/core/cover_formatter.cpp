#include "core/cover_formatter.h"

#include "core/page_margins.h"
#include "core/step.h"
#include "core/section_breaks.h"
#include "core/vocabulary.h"
#include "docx/effective_style.h"
#include "docx/errors.h"
#include "docx/field.h"
#include "docx/namespaces.h"
#include "docx/units.h"
#include "docx/xml.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <utility>

namespace core {

namespace xml = docx::xml;

namespace {

const QString AUTO_COLOR = QStringLiteral("自动");
const QString CENTRED_LAYOUT = QStringLiteral("整体居中");

// A page margin in twips from centimetres. A value that is not a finite number ends the
// call; the value is kept between 0 and 100 cm (a negative side margin is not a valid
// document, and a larger one is no page).
int margin_twips(double cm, const char* name) {
    if (!std::isfinite(cm))
        throw docx::DocxError(QStringLiteral("封面页边距“%1”不是数字：%2").arg(QLatin1String(name)).arg(cm));
    return docx::units::cm_to_twips(std::clamp(cm, 0.0, 100.0));
}

// The height in twips a paragraph takes on the page, as far as it can be told without
// laying it out: its lines at their largest type and line spacing, with the spacing
// before and after. `width` is the text width in twips.
double estimated_height(const docx::Paragraph& p, int width) {
    const docx::EffectiveParagraph look = docx::effective_paragraph(p);
    double size = 0;
    double text_width = 0;  // twips
    for (const docx::Run& run : p.runs()) {
        const double run_size = docx::effective_run(p, run).size_pt.value_or(10.5);
        size = std::max(size, run_size);
        for (QChar c : run.text()) text_width += (c.unicode() >= 0x2E80 ? 1.0 : 0.55) * run_size * 20;
    }
    if (size <= 0) size = docx::effective_run(p).size_pt.value_or(10.5);
    // A single line of CJK type takes about 1.3 times its size.
    double line = size * 20 * 1.3;
    const QString rule = look.line_rule.value_or(QStringLiteral("auto"));
    if (look.line && *look.line > 0) {
        if (rule == QStringLiteral("exact")) line = *look.line;
        else if (rule == QStringLiteral("atLeast")) line = std::max(line, static_cast<double>(*look.line));
        else line *= *look.line / 240.0;
    }
    const double lines = width > 0 ? std::max(1.0, std::ceil(text_width / width)) : 1.0;
    // A picture in the line takes its own height (one that floats takes none).
    double pictures = 0;
    for (const xmlNode* inline_picture : xml::descendants(p.element(), "inline"))
        for (const xmlNode* extent = inline_picture->children; extent; extent = extent->next)
            if (extent->type == XML_ELEMENT_NODE && extent->name &&
                std::string_view(reinterpret_cast<const char*>(extent->name)) == "extent")
                pictures += xml::int_attr(extent, "cy").value_or(0) / 635.0;
    auto spacing = [&](const std::optional<int>& twips, const std::optional<int>& in_lines) {
        if (in_lines && *in_lines > 0) return *in_lines / 100.0 * size * 20 * 1.3;
        return static_cast<double>(std::max(0, twips.value_or(0)));
    };
    return spacing(look.before_twips, look.before_lines) + lines * line + pictures +
           spacing(look.after_twips, look.after_lines);
}

// The height of a table: each row as tall as its tallest cell.
double estimated_height(const xmlNode* table, docx::Document* doc, int width) {
    double total = 0;
    for (const xmlNode* row : xml::element_children(table)) {
        if (!xml::is(row, "tr")) continue;
        double tallest = 0;
        for (const xmlNode* cell : xml::element_children(row)) {
            if (!xml::is(cell, "tc")) continue;
            double height = 0;
            for (xmlNode* p : xml::element_children(cell))
                if (xml::is(p, "p")) height += estimated_height(docx::Paragraph(p, doc), width / 2);
            tallest = std::max(tallest, height);
        }
        total += tallest;
    }
    return total;
}

// The style the settings give a cover slot; null for a line the cover step leaves as it is.
const CoverLineStyle* style_of_slot(const CoverConfig& config, CoverSlot slot) {
    switch (slot) {
    case CoverSlot::TITLE: return &config.title;
    case CoverSlot::SUBTITLE: return &config.subtitle;
    case CoverSlot::UNIT: return &config.unit;
    case CoverSlot::DATE: return &config.date;
    default: return nullptr;
    }
}

}  // namespace

void CoverFormatter::_fit_on_one_page(const DocumentIndex& index, docx::Section& section, const CoverConfig& config) {
    const int height = section.page_height().value_or(16838) - section.margin("top").value_or(1440) -
                       section.margin("bottom").value_or(1440);
    const int width = section.page_width().value_or(11906) - section.margin("left").value_or(1800) -
                      section.margin("right").value_or(1800);
    if (height <= 0) return;
    // The space the settings add: the spacing of the lines they style.
    struct Styled {
        docx::Paragraph paragraph;
        const CoverLineStyle* style;
    };
    std::vector<Styled> styled;
    double added = 0;
    double total = 0;
    for (int i = 0; i < index.cover_end(); ++i) {
        const IndexedParagraph& item = index[static_cast<std::size_t>(i)];
        total += estimated_height(item.paragraph, width);
        // Tables between the cover's lines take their room too.
        if (i + 1 < index.cover_end())
            for (const xmlNode* n = item.paragraph.element()->next;
                 n && n != index[static_cast<std::size_t>(i + 1)].paragraph.element(); n = n->next)
                if (xml::is(n, "tbl")) total += estimated_height(n, item.paragraph.document(), width);
        if (item.role != Role::COVER_LINE) continue;
        const CoverLineStyle* style = style_of_slot(config, item.cover_slot);
        if (!style || !style->enabled) continue;
        styled.push_back({item.paragraph, style});
        added += (std::max(0.0, _pt(style->space_before)) + std::max(0.0, _pt(style->space_after))) * 20;
    }
    // A margin of safety for what an estimate cannot see (a wider font, a grid).
    const double room = height * 0.92;
    if (total <= room || added <= 0) return;
    const double scale = std::clamp((room - (total - added)) / added, 0.0, 1.0);
    for (Styled& s : styled) {
        // Whole points, rounded down, so that the page holds.
        s.paragraph.set_space_before_pt(std::floor(std::max(0.0, _pt(s.style->space_before)) * scale));
        s.paragraph.set_space_after_pt(std::floor(std::max(0.0, _pt(s.style->space_after)) * scale));
    }
}

int CoverFormatter::format_document(docx::Document& doc, const CoverConfig& config) {
    return run(doc, DocumentIndex(doc), config).count;
}

StepResult CoverFormatter::run(docx::Document& doc, const DocumentIndex& index, const CoverConfig& config) {
    StepResult result;
    if (!config.auto_detect_first_page || !index.has_cover()) {
        result.notices << NOTICE_NO_COVER;
        return result;
    }

    // Every margin is read before anything changes, so a bad value leaves the document as it was.
    const CoverPageConfig& page = config.page;
    const std::array<std::pair<const char*, int>, 4> margins = {{
        {"top", margin_twips(page.top_margin_cm, "top_margin_cm")},
        {"bottom", margin_twips(page.bottom_margin_cm, "bottom_margin_cm")},
        {"left", margin_twips(page.left_margin_cm, "left_margin_cm")},
        {"right", margin_twips(page.right_margin_cm, "right_margin_cm")},
    }};

    // The lines are styled first: the index names them by position, and the section
    // break below may add a paragraph.
    int styled = 0;
    for (int i = 0; i < index.cover_end(); ++i) {
        const IndexedParagraph& item = index[static_cast<size_t>(i)];
        if (item.role != Role::COVER_LINE) continue;
        docx::Paragraph paragraph = item.paragraph;
        const CoverLineStyle* style = style_of_slot(config, item.cover_slot);
        if (!style || !style->enabled) continue;
        _apply_paragraph(paragraph, *style);
        ++styled;
    }

    // Margins, vertical centring and the empty first-page header are the cover's alone:
    // the cover becomes a section of its own when it shares one with what follows.
    // A break just added would send doc.sections() through the whole body again; the
    // first section is found by reading only as far as the first break.
    docx::Section first = start_section_at(doc, index, index.cover_end()) ? docx::first_section(doc)
                                                                           : doc.sections().front();
    complete_page_margins(first);
    for (const auto& [side, twips] : margins) first.set_margin(side, twips);
    _set_vertical_alignment(first, page.vertical_mode);
    if (config.exclude_header_footer) keep_page_number_off_first_page(doc, first.index());
    // The cover stays on its page: the spacing the settings added shrinks as far as it
    // must for the lines to fit the cover's page.
    if (styled > 0) _fit_on_one_page(index, first, config);
    result.count = styled;
    if (styled == 0) result.notices << NOTICE_NO_COVER;
    return result;
}

void CoverFormatter::_apply_paragraph(docx::Paragraph& paragraph, const CoverLineStyle& style) {
    paragraph.set_alignment(ALIGN_MAP().value(style.alignment, QStringLiteral("center")));
    // Spacing before and after cannot be negative in a document.
    paragraph.set_space_before_pt(std::max(0.0, _pt(style.space_before)));
    paragraph.set_space_after_pt(std::max(0.0, _pt(style.space_after)));
    const double size = _font_size(style.font_size);
    const std::optional<Rgb> color = _color(style.color_name);
    const QString& font = style.font_name;
    const bool bold = style.bold;
    const bool italic = style.italic;
    for (docx::Run run : paragraph.runs()) {
        apply_run_font(run, font);
        // A size of 0 or less is not a valid w:sz; the run keeps its own then.
        if (size > 0) apply_run_size(run, size);
        run.set_bold(bold);
        run.set_italic(italic);
        if (color) apply_run_color(run, *color);
    }
}

double CoverFormatter::_font_size(const QVariant& value) { return size_from_name(value); }

std::optional<Rgb> CoverFormatter::_color(const QString& name) {
    if (name == AUTO_COLOR) return Rgb{0, 0, 0};
    const auto it = COLOR_MAP().constFind(name);
    return it == COLOR_MAP().constEnd() ? std::nullopt : *it;
}

double CoverFormatter::_pt(const QVariant& value) {
    bool ok = false;
    const double pt = value.toDouble(&ok);
    return ok && std::isfinite(pt) ? pt : 0;
}

void CoverFormatter::_set_vertical_alignment(docx::Section& section, const QString& mode) {
    xml::remove_children(section.element(), "vAlign");
    section.set_vertical_alignment(mode == CENTRED_LAYOUT ? QStringLiteral("center") : QStringLiteral("top"));
}

}  // namespace core
