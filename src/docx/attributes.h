// Typed attributes: each simple type of WordprocessingML that the program reads or
// writes has one converter here (text in the file ↔ value), and an element's attribute
// is declared once with its type, as in
//
//     inline constexpr OptionalAttribute<st::HalfPoints> SZ_VAL{"val"};
//     std::optional<int> hp = SZ_VAL.get(sz);       // nullopt when absent or malformed
//     SZ_VAL.set(sz, 21);
//
// A value that a file holds in a form the type does not allow reads as absent, so the
// caller's default applies; it never throws and never reaches arithmetic as garbage.
#pragma once

#include <QString>
#include <QStringView>
#include <libxml/tree.h>
#include <optional>
#include <string>
#include <string_view>

namespace docx::st {

// A length in twentieths of a point (ST_TwipsMeasure / ST_SignedTwipsMeasure): a whole
// number ("720", decimals such as "240.0" keep their whole part) or a universal
// measure ("1in", "2.54cm", "25.4mm", "72pt", "6pc", "6pi"). Out-of-range values are
// clamped to int.
struct SignedTwips {
    using value_type = int;
    static std::optional<int> from_xml(QStringView s);
    static std::optional<int> from_utf8(std::string_view s);  // the same, from the file's bytes
    static QString to_xml(int v) { return QString::number(v); }
};
// The same, never negative: a negative value in the file reads as absent.
struct Twips {
    using value_type = int;
    static std::optional<int> from_xml(QStringView s);
    static std::optional<int> from_utf8(std::string_view s);  // the same, from the file's bytes
    static QString to_xml(int v) { return QString::number(v < 0 ? 0 : v); }
};
// A font size in half-points (ST_HpsMeasure): a whole number or a universal measure.
struct HalfPoints {
    using value_type = int;
    static std::optional<int> from_xml(QStringView s);
    static std::optional<int> from_utf8(std::string_view s);  // the same, from the file's bytes
    static QString to_xml(int v) { return QString::number(v < 0 ? 0 : v); }
};
// A border width in eighths of a point (ST_EighthPointMeasure).
struct EighthPoints {
    using value_type = int;
    static std::optional<int> from_xml(QStringView s);
    static std::optional<int> from_utf8(std::string_view s);  // the same, from the file's bytes
    static QString to_xml(int v) { return QString::number(v < 0 ? 0 : v); }
};
// On/off (ST_OnOff): "true", "1", "on" → true; "false", "0", "off" → false (any case).
struct OnOff {
    using value_type = bool;
    static std::optional<bool> from_xml(QStringView s);
    static QString to_xml(bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); }
};
// An RGB colour (ST_HexColor) as six upper-case hex digits, or "auto".
struct HexColor {
    using value_type = QString;
    static std::optional<QString> from_xml(QStringView s);
    static QString to_xml(const QString& v) { return v.toUpper(); }
};
// A percentage (ST_DecimalNumberOrPercent as used by w:w and table widths): "50%",
// "50" (whole percent) → 50.0.
struct Percentage {
    using value_type = double;
    static std::optional<double> from_xml(QStringView s);
    static QString to_xml(double v) { return QString::number(v) + QLatin1Char('%'); }
};

}  // namespace docx::st

namespace docx {

namespace detail {
std::optional<QString> read_w_attr(const xmlNode* n, const char* local);
// The attribute w:`local` of `n`, or null.
const xmlAttr* find_w_attr(const xmlNode* n, const char* local);
// The value of `a` as the file holds it (UTF-8): the tree's own text when it is one
// piece, as it nearly always is, else gathered into `scratch`.
std::string_view attr_utf8(const xmlAttr* a, std::string& scratch);
void write_w_attr(xmlNode* n, const char* local, const QString& value);
void erase_w_attr(xmlNode* n, const char* local);
}  // namespace detail

// An optional attribute w:`local` of simple type ST.
template <typename ST>
struct OptionalAttribute {
    using value_type = typename ST::value_type;
    const char* local;

    // The value, or nullopt when the attribute (or the element) is absent or malformed.
    std::optional<value_type> get(const xmlNode* n) const {
        if constexpr (requires(std::string_view b) { ST::from_utf8(b); }) {
            // Read from the bytes: a number needs no decoding and no copy.
            const xmlAttr* a = detail::find_w_attr(n, local);
            if (!a) return std::nullopt;
            std::string scratch;
            return ST::from_utf8(detail::attr_utf8(a, scratch));
        } else {
            const auto s = detail::read_w_attr(n, local);
            if (!s) return std::nullopt;
            return ST::from_xml(*s);
        }
    }
    value_type get_or(const xmlNode* n, const value_type& fallback) const { return get(n).value_or(fallback); }
    // Writes the value; nullopt removes the attribute.
    void set(xmlNode* n, const std::optional<value_type>& v) const {
        if (v) detail::write_w_attr(n, local, ST::to_xml(*v));
        else detail::erase_w_attr(n, local);
    }
};

// The attributes the document library reads and writes with a unit.
namespace attr {
inline constexpr OptionalAttribute<st::HalfPoints> SZ{"val"};          // w:sz, w:szCs
inline constexpr OptionalAttribute<st::EighthPoints> BORDER_SZ{"sz"};  // w:top, w:bottom, … of a border
inline constexpr OptionalAttribute<st::OnOff> ON_OFF{"val"};           // w:b, w:i, w:pageBreakBefore, …
inline constexpr OptionalAttribute<st::HexColor> COLOR{"val"};         // w:color
inline constexpr OptionalAttribute<st::SignedTwips> IND_LEFT{"left"};  // w:ind
inline constexpr OptionalAttribute<st::SignedTwips> IND_RIGHT{"right"};
inline constexpr OptionalAttribute<st::Twips> IND_FIRST_LINE{"firstLine"};
inline constexpr OptionalAttribute<st::Twips> IND_HANGING{"hanging"};
inline constexpr OptionalAttribute<st::Twips> SPACING_BEFORE{"before"};  // w:spacing
inline constexpr OptionalAttribute<st::Twips> SPACING_AFTER{"after"};
inline constexpr OptionalAttribute<st::Percentage> SCALE{"val"};  // w:w
}  // namespace attr

}  // namespace docx
