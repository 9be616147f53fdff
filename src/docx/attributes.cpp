#include "docx/attributes.h"

#include "docx/units.h"
#include "docx/xml.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace docx {

namespace detail {
std::optional<QString> read_w_attr(const xmlNode* n, const char* local) { return n ? xml::attr(n, local) : std::nullopt; }
void write_w_attr(xmlNode* n, const char* local, const QString& value) { xml::set_attr(n, local, value); }
void erase_w_attr(xmlNode* n, const char* local) { xml::remove_attr(n, local); }

const xmlAttr* find_w_attr(const xmlNode* n, const char* local) {
    if (!n || n->type != XML_ELEMENT_NODE) return nullptr;
    for (const xmlAttr* a = n->properties; a; a = a->next)
        if (a->ns && a->ns->href && std::strcmp(reinterpret_cast<const char*>(a->name), local) == 0 &&
            std::strcmp(reinterpret_cast<const char*>(a->ns->href), ns::W) == 0)
            return a;
    return nullptr;
}

std::string_view attr_utf8(const xmlAttr* a, std::string& scratch) {
    const xmlNode* c = a->children;
    if (!c) return {};
    if (c->type == XML_TEXT_NODE && !c->next)
        return c->content ? std::string_view(reinterpret_cast<const char*>(c->content)) : std::string_view();
    xmlChar* v = xmlNodeListGetString(a->doc, c, 1);
    scratch = v ? reinterpret_cast<const char*>(v) : "";
    xmlFree(v);
    return scratch;
}
}  // namespace detail

namespace st {

namespace {

int clamp_to_int(double d) {
    if (d >= 2147483647.0) return INT_MAX;
    if (d <= -2147483648.0) return INT_MIN;
    return static_cast<int>(d);  // the whole part, as word processors read "240.0"
}

// A plain number (already in the attribute's own units), or a number with a
// universal-measure unit converted at `units_per_point`; nullopt otherwise.
// `measured` says which of the two it was.
std::optional<double> measure_in_units(QStringView s, double units_per_point, bool& measured) {
    measured = false;
    const QStringView t = s.trimmed();
    if (t.isEmpty()) return std::nullopt;
    static const struct {
        const char* unit;
        double points;
    } UNITS[] = {{"mm", 72.0 / 25.4}, {"cm", 72.0 / 2.54}, {"in", 72.0}, {"pt", 1.0}, {"pc", 12.0}, {"pi", 12.0}};
    for (const auto& u : UNITS) {
        if (t.size() > 2 && t.endsWith(QLatin1String(u.unit), Qt::CaseInsensitive)) {
            bool ok = false;
            const double v = t.left(t.size() - 2).toDouble(&ok);
            if (!ok || !std::isfinite(v)) return std::nullopt;
            measured = true;
            return v * u.points * units_per_point;
        }
    }
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<int> whole(QStringView s, double units_per_point) {
    bool measured = false;
    const auto v = measure_in_units(s, units_per_point, measured);
    if (!v) return std::nullopt;
    // A plain number keeps its whole part; a measure converts to the nearest unit.
    return clamp_to_int(measured ? std::round(*v) : *v);
}

// A whole number of at most nine digits with an optional minus sign, written with
// nothing around it: what nearly every file holds. Anything else (a sign, blanks,
// decimals, a unit, a longer number) is left to the full reading.
bool plain_int(std::string_view s, int& out) {
    std::size_t i = 0;
    const bool negative = !s.empty() && s[0] == '-';
    if (negative) i = 1;
    if (s.size() == i || s.size() - i > 9) return false;
    int v = 0;
    for (; i < s.size(); ++i) {
        const unsigned d = static_cast<unsigned char>(s[i]) - unsigned{'0'};
        if (d > 9) return false;
        v = v * 10 + static_cast<int>(d);
    }
    out = negative ? -v : v;
    return true;
}

QString decoded(std::string_view s) { return xml::decode(s); }

// A plain number that the type reads as is; `allow_negative` false makes a negative
// one absent, as the full reading does ("-0" is 0).
std::optional<int> plain_or(std::string_view s, bool allow_negative, std::optional<int> (*full)(QStringView)) {
    int v = 0;
    if (!plain_int(s, v)) return full(decoded(s));
    if (v < 0 && !allow_negative) return std::nullopt;
    return v;
}

}  // namespace

std::optional<int> SignedTwips::from_utf8(std::string_view s) { return plain_or(s, true, &SignedTwips::from_xml); }
std::optional<int> Twips::from_utf8(std::string_view s) { return plain_or(s, false, &Twips::from_xml); }
std::optional<int> HalfPoints::from_utf8(std::string_view s) { return plain_or(s, false, &HalfPoints::from_xml); }
std::optional<int> EighthPoints::from_utf8(std::string_view s) { return plain_or(s, false, &EighthPoints::from_xml); }

std::optional<int> SignedTwips::from_xml(QStringView s) { return whole(s, units::TWIPS_PER_PT); }
std::optional<int> Twips::from_xml(QStringView s) {
    const auto v = whole(s, units::TWIPS_PER_PT);
    if (!v || *v < 0) return std::nullopt;
    return v;
}
std::optional<int> HalfPoints::from_xml(QStringView s) {
    const auto v = whole(s, 2.0);
    if (!v || *v < 0) return std::nullopt;
    return v;
}
std::optional<int> EighthPoints::from_xml(QStringView s) {
    const QStringView t = s.trimmed();
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v) || v < 0) return std::nullopt;
    return clamp_to_int(v);
}

std::optional<bool> OnOff::from_xml(QStringView s) {
    const QStringView t = s.trimmed();
    for (const char* yes : {"true", "1", "on"})
        if (t.compare(QLatin1String(yes), Qt::CaseInsensitive) == 0) return true;
    for (const char* no : {"false", "0", "off"})
        if (t.compare(QLatin1String(no), Qt::CaseInsensitive) == 0) return false;
    return std::nullopt;
}

std::optional<QString> HexColor::from_xml(QStringView s) {
    const QStringView t = s.trimmed();
    if (t.compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0) return QStringLiteral("auto");
    if (t.size() != 6) return std::nullopt;
    for (QChar c : t)
        if (!c.isDigit() && !(c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'))) return std::nullopt;
    return t.toString().toUpper();
}

std::optional<double> Percentage::from_xml(QStringView s) {
    QStringView t = s.trimmed();
    if (t.endsWith(QLatin1Char('%'))) t.chop(1);
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

}  // namespace st

}  // namespace docx
