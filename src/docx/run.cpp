#include "docx/run.h"

#include "docx/units.h"
#include "docx/xml.h"

#include <cmath>

namespace docx {

namespace {

bool is_line_break(const xmlNode* br) {
    const auto type = xml::attr(br, "type");
    return !type || *type == QLatin1String("textWrapping");
}

void set_on_off(xmlNode* rpr, const char* local, std::optional<bool> on) {
    if (!on) {
        xml::remove_children(rpr, local);
        return;
    }
    xmlNode* e = xml::get_or_insert(rpr, local);
    if (*on) xml::remove_attr(e, "val");
    else xml::set_attr(e, "val", QStringLiteral("0"));
}

}  // namespace

QString Run::text() const {
    QString out;
    if (!r_) return out;
    for (xmlNode* c = r_->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        if (xml::is(c, "t")) out += xml::text_content(c);
        else if (xml::is(c, "tab") || xml::is(c, "ptab")) out += QLatin1Char('\t');
        else if (xml::is(c, "br")) {
            if (is_line_break(c)) out += QLatin1Char('\n');
        } else if (xml::is(c, "cr")) out += QLatin1Char('\n');
        else if (xml::is(c, "noBreakHyphen")) out += QLatin1Char('-');
    }
    return out;
}

void Run::set_text(const QString& text) {
    // Everything but the properties goes; the new content follows them.
    for (xmlNode* c = r_->children; c;) {
        xmlNode* next = c->next;
        if (!xml::is(c, "rPr")) xml::remove(c);
        c = next;
    }
    QString chunk;
    auto flush = [&]() {
        if (chunk.isEmpty()) return;
        xmlNode* t = xml::append(r_, "t");
        if (chunk.front().isSpace() || chunk.back().isSpace())
            xml::set_attr_ns(t, ns::XML, "space", QStringLiteral("preserve"));
        const QByteArray utf8 = chunk.toUtf8();
        xmlNodeAddContentLen(t, reinterpret_cast<const xmlChar*>(utf8.constData()), utf8.size());
        chunk.clear();
    };
    for (QChar ch : text) {
        if (ch == QLatin1Char('\t')) {
            flush();
            xml::append(r_, "tab");
        } else if (ch == QLatin1Char('\n') || ch == QLatin1Char('\r')) {
            flush();
            xml::append(r_, "br");
        } else {
            chunk += ch;
        }
    }
    flush();
}

xmlNode* Run::rpr() { return xml::get_or_insert(r_, "rPr"); }
xmlNode* Run::rpr_if_any() const { return xml::child(r_, "rPr"); }
xmlNode* Run::rfonts() { return xml::get_or_insert(rpr(), "rFonts"); }

std::optional<QString> Run::font_name() const { return xml::attr(xml::child(rpr_if_any(), "rFonts"), "ascii"); }

void Run::set_font_name(const QString& name) {
    xmlNode* f = rfonts();
    xml::set_attr(f, "ascii", name);
    xml::set_attr(f, "hAnsi", name);
    // A theme font would win over the name just written.
    xml::remove_attr(f, "asciiTheme");
    xml::remove_attr(f, "hAnsiTheme");
}

std::optional<QString> Run::east_asia_font() const {
    return xml::attr(xml::child(rpr_if_any(), "rFonts"), "eastAsia");
}

void Run::set_east_asia_font(const QString& name) {
    xmlNode* f = rfonts();
    xml::set_attr(f, "eastAsia", name);
    xml::remove_attr(f, "eastAsiaTheme");
}

void Run::set_fonts(const QString& name) {
    set_font_name(name);
    set_east_asia_font(name);
}

std::optional<int> Run::size_half_points() const { return xml::int_attr(xml::child(rpr_if_any(), "sz"), "val"); }

std::optional<double> Run::size_pt() const {
    auto hp = size_half_points();
    if (!hp) return std::nullopt;
    return units::half_points_to_pt(*hp);
}

void Run::set_size_pt(double pt) {
    xml::set_child_val(rpr(), "sz", QString::number(units::pt_to_half_points(pt)));
}

void Run::remove_size() {
    if (xmlNode* p = rpr_if_any()) xml::remove_children(p, "sz");
}

std::optional<bool> Run::bold() const { return xml::on_off(rpr_if_any(), "b"); }
void Run::set_bold(std::optional<bool> on) {
    if (!on && !rpr_if_any()) return;
    set_on_off(rpr(), "b", on);
}
std::optional<bool> Run::italic() const { return xml::on_off(rpr_if_any(), "i"); }
void Run::set_italic(std::optional<bool> on) {
    if (!on && !rpr_if_any()) return;
    set_on_off(rpr(), "i", on);
}

bool Run::underline() const {
    auto v = xml::child_val(rpr_if_any(), "u");
    return v && *v != QLatin1String("none");
}

void Run::set_underline(bool single) {
    if (single) xml::set_child_val(rpr(), "u", QStringLiteral("single"));
    else if (xmlNode* p = rpr_if_any()) xml::remove_children(p, "u");
}

std::optional<QString> Run::color() const {
    auto v = xml::child_val(rpr_if_any(), "color");
    if (!v || v->compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0) return std::nullopt;
    return v->toUpper();
}

void Run::set_color(const QString& rgb_hex) {
    xmlNode* c = xml::set_child_val(rpr(), "color", rgb_hex.toUpper());
    // A theme colour would win over the value just written.
    xml::remove_attr(c, "themeColor");
    xml::remove_attr(c, "themeShade");
    xml::remove_attr(c, "themeTint");
}

void Run::set_color(int r, int g, int b) {
    set_color(QStringLiteral("%1%2%3")
                  .arg(r & 0xFF, 2, 16, QLatin1Char('0'))
                  .arg(g & 0xFF, 2, 16, QLatin1Char('0'))
                  .arg(b & 0xFF, 2, 16, QLatin1Char('0')));
}

void Run::remove_color() {
    if (xmlNode* p = rpr_if_any()) xml::remove_children(p, "color");
}

}  // namespace docx
