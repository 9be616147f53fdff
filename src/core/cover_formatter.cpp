#include "core/cover_formatter.h"

#include "core/page_margins.h"
#include "core/vocabulary.h"
#include "docx/errors.h"
#include "docx/units.h"
#include "docx/xml.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace core {

namespace xml = docx::xml;

namespace {

const QString AUTO_COLOR = QStringLiteral("自动");
const QString CENTRED_LAYOUT = QStringLiteral("整体居中");

bool flag(const QVariantMap& m, const QString& key, bool fallback) {
    const auto it = m.constFind(key);
    return it == m.constEnd() ? fallback : it->toBool();
}

QString text(const QVariantMap& m, const QString& key, const QString& fallback) {
    const auto it = m.constFind(key);
    return it == m.constEnd() ? fallback : it->toString();
}

// A page margin in twips from centimetres. A value that is not a number ends the call;
// the value is kept between 0 and 100 cm (a negative side margin is not a valid
// document, and a larger one is no page).
int margin_twips(const QVariantMap& page, const QString& key, double fallback_cm) {
    double cm = fallback_cm;
    if (const auto it = page.constFind(key); it != page.constEnd()) {
        bool ok = false;
        cm = it->toDouble(&ok);
        if (!ok || !std::isfinite(cm))
            throw docx::DocxError(QStringLiteral("封面页边距“%1”不是数字：%2").arg(key, it->toString()));
    }
    return docx::units::cm_to_twips(std::clamp(cm, 0.0, 100.0));
}

}  // namespace

const QRegularExpression& CoverFormatter::DATE_RE() {
    static const QRegularExpression re(
        QStringLiteral("(\\d{4}\\s*年\\s*\\d{1,2}\\s*月|\\d{4}[-/.]\\d{1,2}[-/.]\\d{1,2}|日期|Date)"),
        QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::CaseInsensitiveOption);
    return re;
}

int CoverFormatter::format_document(docx::Document& doc, const QVariantMap& config) {
    if (config.isEmpty() || !flag(config, QStringLiteral("enabled"), true)) return 0;
    std::vector<docx::Paragraph> cover =
        _cover_paragraphs(doc, flag(config, QStringLiteral("auto_detect_first_page"), true));
    if (cover.empty()) return 0;

    // Every margin is read before anything changes, so a bad value leaves the document as it was.
    const QVariantMap page = config.value(QStringLiteral("page")).toMap();
    const std::array<std::pair<const char*, int>, 4> margins = {{
        {"top", margin_twips(page, QStringLiteral("top_margin_cm"), 2.8)},
        {"bottom", margin_twips(page, QStringLiteral("bottom_margin_cm"), 2.8)},
        {"left", margin_twips(page, QStringLiteral("left_margin_cm"), 2.6)},
        {"right", margin_twips(page, QStringLiteral("right_margin_cm"), 2.6)},
    }};
    docx::Section first = doc.sections().front();
    complete_page_margins(first);
    for (const auto& [side, twips] : margins) first.set_margin(side, twips);
    _set_vertical_alignment(first, text(page, QStringLiteral("vertical_mode"), CENTRED_LAYOUT));
    if (flag(config, QStringLiteral("exclude_header_footer"), true)) _clear_header_footer(first);

    const int n = static_cast<int>(cover.size());
    const QVariantMap title = config.value(QStringLiteral("title")).toMap();
    const QVariantMap subtitle = config.value(QStringLiteral("subtitle")).toMap();
    const QVariantMap unit = config.value(QStringLiteral("unit")).toMap();
    const QVariantMap date = config.value(QStringLiteral("date")).toMap();
    const QString enabled = QStringLiteral("enabled");
    int styled = 0;

    if (flag(title, enabled, true)) {
        _apply_paragraph(cover[0], title, 22);
        ++styled;
    }
    if (n >= 2 && flag(subtitle, enabled, true)) {
        _apply_paragraph(cover[1], subtitle, 14);
        ++styled;
    }

    // The date line: the last paragraph from the third on whose text holds a date, or
    // failing that the last paragraph of a cover of four or more. The unit line stands
    // just before it, from the third paragraph on.
    int date_index = -1;
    for (int i = n - 1; i >= 2 && date_index < 0; --i)
        if (DATE_RE().match(cover[static_cast<size_t>(i)].text()).hasMatch()) date_index = i;
    if (date_index < 0 && n >= 4) date_index = n - 1;
    const int unit_index = date_index - 1 >= 2 ? date_index - 1 : -1;

    if (unit_index >= 0 && flag(unit, enabled, true)) {
        _apply_paragraph(cover[static_cast<size_t>(unit_index)], unit, 12);
        ++styled;
    }
    if (date_index >= 0 && flag(date, enabled, true)) {
        _apply_paragraph(cover[static_cast<size_t>(date_index)], date, 12);
        ++styled;
    }
    return styled;
}

std::vector<docx::Paragraph> CoverFormatter::_cover_paragraphs(docx::Document& doc, bool auto_detect) {
    std::vector<docx::Paragraph> cover;
    if (!auto_detect) return cover;
    for (const docx::Paragraph& p : doc.paragraphs()) {
        if (!p.text().trimmed().isEmpty()) cover.push_back(p);
        if (_has_page_break(p)) break;
    }
    return cover;
}

bool CoverFormatter::_has_page_break(const docx::Paragraph& paragraph) {
    bool found = false;
    xml::walk_content(paragraph.element(), [&](xmlNode* e) {
        found = xml::is(e, "br") && xml::attr(e, "type") == QStringLiteral("page");
        return !found;
    });
    return found;
}

void CoverFormatter::_apply_paragraph(docx::Paragraph& paragraph, const QVariantMap& style, double default_size) {
    paragraph.set_alignment(ALIGN_MAP().value(text(style, QStringLiteral("alignment"), QStringLiteral("居中")),
                                              QStringLiteral("center")));
    // Spacing before and after cannot be negative in a document.
    paragraph.set_space_before_pt(std::max(0.0, _pt(style.value(QStringLiteral("space_before")))));
    paragraph.set_space_after_pt(std::max(0.0, _pt(style.value(QStringLiteral("space_after")))));
    const auto size_it = style.constFind(QStringLiteral("font_size"));
    const double size = size_it == style.constEnd() ? default_size : _font_size(*size_it);
    const std::optional<QColor> color = _color(text(style, QStringLiteral("color_name"), AUTO_COLOR));
    const QString font = text(style, QStringLiteral("font_name"), QStringLiteral("宋体"));
    const bool bold = flag(style, QStringLiteral("bold"), false);
    const bool italic = flag(style, QStringLiteral("italic"), false);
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

std::optional<QColor> CoverFormatter::_color(const QString& name) {
    if (name == AUTO_COLOR) return QColor(0, 0, 0);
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

void CoverFormatter::_clear_header_footer(docx::Section& section) {
    section.set_different_first_page(true);
    for (docx::HeaderFooter part : {section.header(docx::HeaderFooterKind::First),
                                     section.footer(docx::HeaderFooterKind::First)}) {
        // The cover page shows nothing: every run at any depth goes (in content controls,
        // table cells, hyperlinks, tracked insertions), and so does every simple field,
        // which would show its page number again once the word processor updates it.
        // Paragraphs, tables and their properties stay. Removal runs last to first in
        // document order, so that anything inside a run or a field (a text box in a
        // drawing) goes before the element that holds it.
        std::vector<xmlNode*> shown;
        xml::walk(part.element(), [&](xmlNode* n) {
            if (xml::is(n, "r") || xml::is(n, "fldSimple")) shown.push_back(n);
            return true;
        });
        for (auto it = shown.rbegin(); it != shown.rend(); ++it) xml::remove(*it);
    }
}

}  // namespace core
