/*
 * Turns a run's settings and the merge options into JSON and reads them back. Each record is
 * described once, by a table of entries that pair a JSON key with a writer and a reader;
 * record_to_json walks the table, record_from_json walks the JSON object and looks each key up in
 * it, so both directions share the same keys. Reading lays the JSON over values already there, so
 * a preset need hold only what differs from its defaults. A wrong type, an unknown key or a value
 * outside its limits throws PresetError naming the dotted path. Rules that tie several values
 * together run after a whole record has been read.
 */
#include "core/preset.h"

#include "core/merge/merge_engine.h"
#include "core/vocabulary.h"

#include <QJsonArray>
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace core {

namespace {

// The readers below call this as a bare guard and go on to convert the value on the next line;
// [[noreturn]] holds because the body does nothing but throw. `expected` is UTF-8 text put into
// the message as it stands.
[[noreturn]] void wrong_type(const QString& path, const char* expected) {
    throw PresetError(QStringLiteral("配置项“%1”的类型不对，应为%2").arg(path, QString::fromUtf8(expected)));
}

// Unknown keys are refused rather than skipped, so a misspelt "font_szie" is reported instead of
// quietly leaving the default in force. A key that older presets may still hold therefore needs an
// entry of its own, see retired_flag.
[[noreturn]] void unknown_key(const QString& path) {
    throw PresetError(QStringLiteral("未知的配置项“%1”").arg(path));
}

// ---- one value ----------------------------------------------------------------------

// Drops the noise of unit conversions (23.999999999999996 → 24), so that presets read
// as a person would write them.
double tidy(double v) { return std::abs(v) < 1e6 ? std::round(v * 1e9) / 1e9 : v; }

// The writer overloads: `field` picks one by the type of the member it is given. Built-in and Qt
// types are found only among the overloads declared before `field`, so an overload for another
// such type belongs above it, together with a matching from_json.
QJsonValue to_json(double v) { return tidy(v); }
QJsonValue to_json(int v) { return v; }
QJsonValue to_json(bool v) { return v; }
QJsonValue to_json(const QString& v) { return v; }
QJsonValue to_json(const QStringList& v) { return QJsonArray::fromStringList(v); }
// The numbers keep their order and duplicates; an empty list is written as [], which reads back as
// an empty list and so differs from leaving the key out.
QJsonValue to_json(const QList<int>& v) {
    QJsonArray a;
    for (int i : v) a.append(i);
    return a;
}

// A page number of the body range: null when there is none.
QJsonValue to_json(const std::optional<int>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }

// Any other optional value is written only when it is set.
template <typename V>
QJsonValue to_json(const std::optional<V>& v) {
    // Undefined is the mark that record_to_json skips. An optional<int> does not come here: the
    // plain overload above is preferred to a template, so a missing page number is written as null
    // while other unset optionals leave no key at all.
    return v ? to_json(*v) : QJsonValue(QJsonValue::Undefined);
}

// JSON has one number type, so 12 and 12.0 both count as whole and 12.5 does not. The test has to
// come before toInt(), which gives 0 for a number that is not whole instead of failing. The bound
// is strict: 2147483646 passes, 2147483647 does not, and the same holds on the negative side, so
// what passes fits an int.
bool is_whole(const QJsonValue& v) {
    return v.isDouble() && std::isfinite(v.toDouble()) && v.toDouble() == std::floor(v.toDouble()) &&
           std::abs(v.toDouble()) < 2147483647.0;
}

// Sets `out` only once the type has been checked, as the other single-value readers do. Text such
// as "12" is not converted, and no range is checked here; members with limits use an entry such as
// non_negative instead.
void from_json(double& out, const QJsonValue& v, const QString& path) {
    if (!v.isDouble()) wrong_type(path, "数字");
    out = v.toDouble();
}
void from_json(int& out, const QJsonValue& v, const QString& path) {
    if (!is_whole(v)) wrong_type(path, "整数");
    out = v.toInt();
}
// Only true and false are taken; the numbers 0 and 1 are a wrong type.
void from_json(bool& out, const QJsonValue& v, const QString& path) {
    if (!v.isBool()) wrong_type(path, "true 或 false");
    out = v.toBool();
}
// The text is stored as it stands: not trimmed, and empty text is accepted. Members that allow
// only certain words go through size_label or choice.
void from_json(QString& out, const QJsonValue& v, const QString& path) {
    if (!v.isString()) wrong_type(path, "文本");
    out = v.toString();
}
// The list in the JSON replaces the one in `out`; nothing is merged or appended. One item that is
// not text refuses the whole value, and the message names the list, not the position of the item.
void from_json(QStringList& out, const QJsonValue& v, const QString& path) {
    if (!v.isArray()) wrong_type(path, "文本列表");
    out.clear();
    for (const QJsonValue& item : v.toArray()) {
        if (!item.isString()) wrong_type(path, "文本列表");
        out << item.toString();
    }
}
// Here null is a value: it empties the optional. For optional<int> this plain overload is
// preferred to the template below, which has no such case.
void from_json(std::optional<int>& out, const QJsonValue& v, const QString& path) {
    if (v.isNull()) {
        out.reset();
        return;
    }
    if (!is_whole(v)) wrong_type(path, "整数或 null");
    out = v.toInt();
}

template <typename V>
void from_json(std::optional<V>& out, const QJsonValue& v, const QString& path) {
    // null is handed on to the reader of V, and the readers above refuse it, so JSON can set such
    // an optional but not empty it; leaving the key out keeps what is there. `out` is assigned
    // only after the value has been read in full.
    V value{};
    from_json(value, v, path);
    out = value;
}
// Replaces the list, as for texts. Each item must be a whole number; sign, order and duplicates
// are not looked at here.
void from_json(QList<int>& out, const QJsonValue& v, const QString& path) {
    if (!v.isArray()) wrong_type(path, "整数列表");
    out.clear();
    for (const QJsonValue& item : v.toArray()) {
        if (!is_whole(item)) wrong_type(path, "整数列表");
        out << item.toInt();
    }
}

// ---- records, field by field --------------------------------------------------------

template <typename T>
struct Field {
    // Only the pointer is kept, so the name must outlive the table; string literals do. It is
    // compared and written as Latin-1, and within one table it must be unique, because the lookup
    // stops at the first match.
    const char* name;
    // Returns the member's value as JSON, or Undefined to leave the key out.
    std::function<QJsonValue(const T&)> write;
    // Reads one value into the record. The text is the full dotted path of the key, used only for
    // error messages; a value that does not fit throws PresetError.
    std::function<void(T&, const QJsonValue&, const QString&)> read;
};

// Builds the entry for a plain member. M comes from the member pointer and selects the to_json and
// from_json overloads; since the readers take a non-const reference, one must exist for exactly
// that type or the table does not compile. T comes from the pointer too: a member inherited from a
// base would yield an entry for the base, which does not fit the record's table.
template <typename T, typename M>
Field<T> field(const char* name, M T::*member) {
    return {name, [member](const T& t) { return to_json(t.*member); },
            [member](T& t, const QJsonValue& v, const QString& path) { from_json(t.*member, v, path); }};
}

// QJsonObject keeps its keys sorted, so the order of entries in a table does not show in the
// output and entries may be moved freely.
template <typename T>
QJsonObject record_to_json(const T& record, const std::vector<Field<T>>& fields) {
    QJsonObject o;
    for (const auto& f : fields) {
        const QJsonValue v = f.write(record);
        // An Undefined value is how an unset optional and a retired key stay out of the output.
        if (!v.isUndefined()) o.insert(QString::fromLatin1(f.name), v);
    }
    return o;
}

// Walks the keys of the JSON, not the table, so members the object does not name keep their value:
// {"bold": true} read over a style changes nothing but `bold`. The keys come in sorted order, not
// in the order of the file or the table, so a reader must not depend on another member having been
// read before it.
template <typename T>
void record_from_json(T& record, const QJsonValue& value, const QString& path, const std::vector<Field<T>>& fields) {
    if (!value.isObject()) wrong_type(path, "对象");
    const QJsonObject o = value.toObject();
    for (auto it = o.begin(); it != o.end(); ++it) {
        // Builds the path for messages level by level: "toc", then "toc.level1", then
        // "toc.level1.font_size". An empty path leaves the bare key, without a leading dot.
        const QString key = path.isEmpty() ? it.key() : path + QLatin1Char('.') + it.key();
        // The match is exact and case-sensitive: "Bold" is an unknown key where "bold" is a known
        // one.
        auto f = std::find_if(fields.begin(), fields.end(),
                              [&](const Field<T>& x) { return it.key() == QLatin1String(x.name); });
        if (f == fields.end()) unknown_key(key);
        f->read(record, it.value(), key);
    }
}

// A number that the panel shows as a whole number, kept as a decimal in the record.
template <typename T>
Field<T> whole(const char* name, double T::*member) {
    // Goes through an int, so the check is the one for whole numbers: 15 and 15.0 are taken, 15.5
    // is refused although the member could hold it.
    return {name, [member](const T& t) { return to_json(t.*member); },
            [member](T& t, const QJsonValue& v, const QString& path) {
                int i = 0;
                from_json(i, v, path);
                t.*member = i;
            }};
}

// A key that older presets hold and that no longer means anything here: read (and its
// type checked) but never written.
template <typename T>
Field<T> retired_flag(const char* name) {
    // T has to be given at the call, as in retired_flag<TocConfig>("enabled"), because no member
    // pointer is there to deduce it from. The entry keeps the key from being refused as unknown.
    return {name, [](const T&) { return QJsonValue(QJsonValue::Undefined); },
            [](T&, const QJsonValue& v, const QString& path) {
                // The value goes into a local and is dropped. For the contents, header-and-footer
                // and cover records, preset_from_json looks at "enabled" once more through
                // read_retired_switch.
                bool b = false;
                from_json(b, v, path);
            }};
}

// A record inside a record, written whole and read key by key.
template <typename T, typename Sub>
Field<T> nested(const char* name, std::function<Sub&(T&)> get, const std::vector<Field<Sub>>& fields) {
    // One getter serves both directions and returns a mutable reference, hence the const_cast; the
    // writer only reads through it. `fields` is captured by reference, so the sub-table must live
    // as long as this entry. The tables passed here are function statics; a local vector would
    // leave the entry with a dangling reference.
    return {name, [get, &fields](const T& t) { return QJsonValue(record_to_json(get(const_cast<T&>(t)), fields)); },
            [get, &fields](T& t, const QJsonValue& v, const QString& path) { record_from_json(get(t), v, path, fields); }};
}

// The form for a sub-record that is a plain member. It wraps the member pointer in a getter and
// hands over to the overload above, which is also used directly where no member pointer can name
// the sub-record, as with the levels of the contents.
template <typename T, typename Sub>
Field<T> nested(const char* name, Sub T::*member, const std::vector<Field<Sub>>& fields) {
    return nested<T, Sub>(name, std::function<Sub&(T&)>([member](T& t) -> Sub& { return t.*member; }), fields);
}

// The nine entries shared by the heading, caption, table and formula records. Style must declare
// all nine members under these names. The vector is returned by value so that each caller can
// append entries of its own without touching the others' tables.
template <typename Style>
std::vector<Field<Style>> paragraph_style_fields() {
    return {field("font_name", &Style::font_name),     field("font_size", &Style::font_size),
            field("bold", &Style::bold),               field("italic", &Style::italic),
            field("color_name", &Style::color_name),   field("alignment", &Style::alignment),
            field("space_before", &Style::space_before), field("space_after", &Style::space_after),
            field("line_spacing", &Style::line_spacing)};
}

// Like the tables below, built once on the first call and then shared. It has to be a static
// behind a reference, not a fresh vector per call, because nested entries hold references to such
// tables.
const std::vector<Field<HeadingStyle>>& heading_style_fields() {
    static const auto fields = [] {
        auto f = paragraph_style_fields<HeadingStyle>();
        // Among the records built on the shared nine entries, only headings have this key; in a
        // caption, table or formula record it is refused as unknown.
        f.push_back(field("latin_font_name", &HeadingStyle::latin_font_name));
        return f;
    }();
    return fields;
}

const std::vector<Field<CaptionStyle>>& caption_style_fields() {
    static const auto fields = paragraph_style_fields<CaptionStyle>();
    return fields;
}

const std::vector<Field<TableConfig>>& table_fields() {
    static const auto fields = [] {
        auto f = paragraph_style_fields<TableConfig>();
        using T = TableConfig;
        // The shared entries already take the keys font_name, font_size and bold, so the second
        // set of the same kind carries the prefix caption_ and is read independently of the first.
        f.insert(f.end(), {field("table_align", &T::table_align), field("width_mode", &T::width_mode),
                           field("repeat_header", &T::repeat_header), field("outer_border_width", &T::outer_border_width),
                           field("inner_border_width", &T::inner_border_width),
                           field("header_bg_color", &T::header_bg_color),
                           field("content_bg_color", &T::content_bg_color), field("cell_h_align", &T::cell_h_align),
                           field("cell_v_align", &T::cell_v_align), field("cell_padding", &T::cell_padding),
                           field("caption_font_name", &T::caption_font_name),
                           field("caption_font_size", &T::caption_font_size), field("caption_bold", &T::caption_bold),
                           field("caption_gap", &T::caption_gap), field("number_format", &T::number_format)});
        return f;
    }();
    return fields;
}

const std::vector<Field<FormulaConfig>>& formula_fields() {
    static const auto fields = [] {
        auto f = paragraph_style_fields<FormulaConfig>();
        using F = FormulaConfig;
        f.insert(f.end(), {field("number_format", &F::number_format), field("number_gap", &F::number_gap),
                           field("blank_lines", &F::blank_lines), field("formula_mode", &F::formula_mode)});
        return f;
    }();
    return fields;
}

// This record does not build on paragraph_style_fields: its sizes and spacings carry their unit in
// the key (font_size_px, space_before_mm), so a heading's "font_size" or "space_before" is an
// unknown key here. The entries check types only; what the values may be is left to the record's
// validate(), called through check_record.
const std::vector<Field<body_style::BodyStyleConfig>>& body_style_fields() {
    using B = body_style::BodyStyleConfig;
    static const std::vector<Field<B>> fields = {
        field("font_name", &B::font_name),       field("font_size_px", &B::font_size_px),
        field("line_spacing", &B::line_spacing), field("space_before_mm", &B::space_before_mm),
        field("space_after_mm", &B::space_after_mm), field("alignment", &B::alignment),
        field("color_hex", &B::color_hex),       field("indent_mode", &B::indent_mode),
        field("indent_scope", &B::indent_scope), field("indent_mm", &B::indent_mm),
        field("keywords", &B::keywords),         field("keyword_bold", &B::keyword_bold),
        field("keyword_italic", &B::keyword_italic), field("keyword_underline", &B::keyword_underline),
        field("keyword_color_hex", &B::keyword_color_hex), field("list_mode", &B::list_mode),
        field("quote_font_size_px", &B::quote_font_size_px), field("quote_color_hex", &B::quote_color_hex),
        field("latin_font_name", &B::latin_font_name)};
    return fields;
}

// Each reader sees one value, so a rule between two of them, such as the order of page_start and
// page_end, cannot be checked in this table; check_record does that once the record has been read.
const std::vector<Field<body_style::BodyRangeConfig>>& body_range_fields() {
    using R = body_style::BodyRangeConfig;
    static const std::vector<Field<R>> fields = {
        field("mode", &R::mode), field("page_start", &R::page_start), field("page_end", &R::page_end),
        field("selected_paragraph_indices", &R::selected_paragraph_indices),
        field("exclude_keywords", &R::exclude_keywords), field("exclude_styles", &R::exclude_styles)};
    return fields;
}

// ---- the contents, header-and-footer and cover records ------------------------------

const std::vector<Field<TocTitleStyle>>& toc_title_fields() {
    using S = TocTitleStyle;
    static const std::vector<Field<S>> fields = {
        field("font_name", &S::font_name), field("font_size", &S::font_size), field("bold", &S::bold),
        field("italic", &S::italic),       field("alignment", &S::alignment), field("color_name", &S::color_name)};
    return fields;
}

const std::vector<Field<TocLevelStyle>>& toc_level_fields() {
    using S = TocLevelStyle;
    // A measure and its unit are separate keys, so a preset that gives only {"indent": 2} keeps
    // the unit already in the record. To change the measure with certainty, give both keys. This
    // differs from the merge options, where `length` takes value and unit together.
    static const std::vector<Field<S>> fields = {
        field("font_name", &S::font_name),
        field("font_size", &S::font_size),
        field("color_name", &S::color_name),
        field("bold", &S::bold),
        field("italic", &S::italic),
        field("alignment", &S::alignment),
        field("indent", &S::indent),
        field("indent_unit", &S::indent_unit),
        field("space_before", &S::space_before),
        field("space_before_unit", &S::space_before_unit),
        field("space_after", &S::space_after),
        field("space_after_unit", &S::space_after_unit),
        field("line_spacing", &S::line_spacing),
        field("leader_style", &S::leader_style),
        field("number_style", &S::number_style),
        field("number_spacing", &S::number_spacing),
        field("number_spacing_unit", &S::number_spacing_unit),
        field("right_tab_cm", &S::right_tab_cm),
        field("page_tab_cm", &S::page_tab_cm),
        field("show_page_num", &S::show_page_num),
        field("page_num_align", &S::page_num_align)};
    return fields;
}

const std::vector<Field<TocConfig>>& toc_fields() {
    using C = TocConfig;
    static const std::vector<Field<C>> fields = [] {
        // The table is put together in a lambda because the five levels are appended in a loop.
        // "enabled" is accepted here without effect on the record; read_retired_switch gives it
        // its meaning for the run.
        std::vector<Field<C>> f = {retired_flag<C>("enabled"), field("show_levels", &C::show_levels),
                                   field("show_page_num", &C::show_page_num),
                                   field("page_num_align", &C::page_num_align),
                                   nested("title", &C::title, toc_title_fields())};
        static const char* const names[] = {"level1", "level2", "level3", "level4", "level5"};
        // The levels are elements of one member, so no member pointer can name a single one; a
        // getter with the index captured by value does. "level1" stands for levels[0] and "level5"
        // for levels[4].
        for (int i = 0; i < 5; ++i)
            f.push_back(nested<C, TocLevelStyle>(
                names[i], [i](C& c) -> TocLevelStyle& { return c.levels[static_cast<std::size_t>(i)]; },
                toc_level_fields()));
        return f;
    }();
    return fields;
}

const std::vector<Field<HeaderLineConfig>>& header_line_fields() {
    using H = HeaderLineConfig;
    // The two retired keys at the end are type-checked and dropped: "odd_even_different" inside
    // "header" changes nothing, while the same key directly under "header_footer" is the one that
    // is stored. "enabled" here is a live member, unlike the "enabled" of the enclosing record.
    static const std::vector<Field<H>> fields = {
        field("enabled", &H::enabled),     field("content", &H::content),       field("font_name", &H::font_name),
        field("font_size", &H::font_size), field("color_name", &H::color_name), field("bold", &H::bold),
        field("italic", &H::italic),       field("alignment", &H::alignment),   field("border_style", &H::border_style),
        whole("top_margin", &H::top_margin),
        // Older presets repeat the document-wide switches here.
        retired_flag<H>("first_page_different"), retired_flag<H>("odd_even_different")};
    return fields;
}

const std::vector<Field<FooterLineConfig>>& footer_line_fields() {
    using F = FooterLineConfig;
    static const std::vector<Field<F>> fields = {
        field("enabled", &F::enabled),     field("page_num_format", &F::page_num_format),
        field("page_start", &F::page_start), field("page_position", &F::page_position),
        field("font_name", &F::font_name), field("font_size", &F::font_size), field("note", &F::note)};
    return fields;
}

const std::vector<Field<SectionPageRule>>& section_rule_fields() {
    using R = SectionPageRule;
    // One table serves both the preface and the body rule, so a key added here becomes valid in
    // both.
    static const std::vector<Field<R>> fields = {
        field("page_num_format", &R::page_num_format), field("page_start", &R::page_start),
        field("page_position", &R::page_position),     field("font_name", &R::font_name),
        field("font_size", &R::font_size),             field("apply_range", &R::apply_range)};
    return fields;
}

const std::vector<Field<SectionPageRules>>& section_rules_fields() {
    using R = SectionPageRules;
    // The calls to section_rule_fields() build that table first if it does not exist yet, so the
    // references kept by the nested entries refer to a finished table whatever is called first.
    static const std::vector<Field<R>> fields = {field("enabled", &R::enabled),
                                                 nested("preface", &R::preface, section_rule_fields()),
                                                 nested("body", &R::body, section_rule_fields())};
    return fields;
}

const std::vector<Field<HeaderFooterConfig>>& header_footer_fields() {
    using C = HeaderFooterConfig;
    // Only the outer "enabled" is retired: it may switch the whole step off through
    // read_retired_switch. The "enabled" keys inside header, footer and section_page_rules are
    // ordinary members, and they are written out again.
    static const std::vector<Field<C>> fields = {
        retired_flag<C>("enabled"),
        field("first_page_different", &C::first_page_different),
        field("odd_even_different", &C::odd_even_different),
        field("apply_range", &C::apply_range),
        nested("header", &C::header, header_line_fields()),
        nested("footer", &C::footer, footer_line_fields()),
        nested("section_page_rules", &C::section_page_rules, section_rules_fields())};
    return fields;
}

const std::vector<Field<CoverLineStyle>>& cover_line_fields() {
    using L = CoverLineStyle;
    // Shared by the title, subtitle, unit and date lines of the cover, so the four accept the same
    // keys. There is no line_spacing among them, and a cover line that holds one is refused.
    static const std::vector<Field<L>> fields = {
        field("enabled", &L::enabled),       field("font_name", &L::font_name), field("font_size", &L::font_size),
        field("bold", &L::bold),             field("italic", &L::italic),       field("color_name", &L::color_name),
        field("alignment", &L::alignment),   field("space_before", &L::space_before),
        field("space_after", &L::space_after)};
    return fields;
}

const std::vector<Field<CoverPageConfig>>& cover_page_fields() {
    using P = CoverPageConfig;
    static const std::vector<Field<P>> fields = {
        field("top_margin_cm", &P::top_margin_cm),   field("bottom_margin_cm", &P::bottom_margin_cm),
        field("left_margin_cm", &P::left_margin_cm), field("right_margin_cm", &P::right_margin_cm),
        field("vertical_mode", &P::vertical_mode)};
    return fields;
}

const std::vector<Field<CoverConfig>>& cover_fields() {
    using C = CoverConfig;
    // The exclude_ and auto_detect_ switches are ordinary members; only "enabled" is retired, and
    // preset_from_json uses it to turn the cover step off.
    static const std::vector<Field<C>> fields = {
        retired_flag<C>("enabled"),
        field("auto_detect_first_page", &C::auto_detect_first_page),
        field("exclude_header_footer", &C::exclude_header_footer),
        field("exclude_toc", &C::exclude_toc),
        field("exclude_heading", &C::exclude_heading),
        field("exclude_body", &C::exclude_body),
        nested("title", &C::title, cover_line_fields()),
        nested("subtitle", &C::subtitle, cover_line_fields()),
        nested("unit", &C::unit, cover_line_fields()),
        nested("date", &C::date, cover_line_fields()),
        nested("page", &C::page, cover_page_fields())};
    return fields;
}

// ---- the official-document record -----------------------------------------------

[[noreturn]] void invalid_value(const QString& path, const QString& why) {
    throw PresetError(QStringLiteral("配置项“%1”的取值无效：%2").arg(path, why));
}

// A font size as the panels write it: a size name ("三号") or a number of points ("16",
// "10.5") that a word processor can set.
bool is_size_label(const QString& label) {
    if (WORD_SIZE_MAP().contains(label)) return true;
    bool ok = false;
    const double points = label.toDouble(&ok);
    return ok && std::isfinite(points) && points >= 1 && points <= 1638;
}

template <typename T>
Field<T> size_label(const char* name, QString T::*member) {
    return {name, [member](const T& t) { return to_json(t.*member); },
            [member](T& t, const QJsonValue& v, const QString& path) {
                QString label;
                from_json(label, v, path);
                // Tested and stored in trimmed form, so " 16 " becomes "16", while the message
                // quotes the text as it was written. The member is left alone when the label is
                // refused.
                if (!is_size_label(label.trimmed()))
                    invalid_value(path, QStringLiteral("“%1”不是字号（应为“三号”这样的字号名或“16”这样的磅值）").arg(label));
                t.*member = label.trimmed();
            }};
}

// A number of millimetres or characters that cannot be negative.
template <typename T>
Field<T> non_negative(const char* name, double T::*member) {
    return {name, [member](const T& t) { return to_json(t.*member); },
            [member](T& t, const QJsonValue& v, const QString& path) {
                double d = 0;
                from_json(d, v, path);
                // Zero passes; NaN needs the finite test because `d < 0` is false for it. There is
                // no upper limit here: whether a length fits depends on other members, which
                // check_official looks at afterwards.
                if (!std::isfinite(d) || d < 0) invalid_value(path, QStringLiteral("不能为负数"));
                t.*member = d;
            }};
}

// Lines on a page, characters on a line.
template <typename T>
Field<T> grid_count(const char* name, int T::*member) {
    return {name, [member](const T& t) { return to_json(t.*member); },
            [member](T& t, const QJsonValue& v, const QString& path) {
                int n = 0;
                from_json(n, v, path);
                // Both ends are included. The lower end keeps a page from having no lines and a
                // line from having no characters, and check_official compares the indents with the
                // latter.
                if (n < 1 || n > 100) invalid_value(path, QStringLiteral("应为 1 到 100 之间的整数"));
                t.*member = n;
            }};
}

const std::vector<Field<OfficialFont>>& official_font_fields() {
    using F = OfficialFont;
    // Used for every font of the official record, the page number's included, so each of them
    // takes a size as text: "font_size": "16" is right, the bare number 16 is a wrong type.
    static const std::vector<Field<F>> fields = {field("font_name", &F::font_name), field("fallback", &F::fallback),
                                                 size_label("font_size", &F::font_size), field("bold", &F::bold)};
    return fields;
}

const std::vector<Field<OfficialPageConfig>>& official_page_fields() {
    using P = OfficialPageConfig;
    // The millimetre entries let 0 through, which suits a margin but not the text block;
    // check_official refuses a block without width or height.
    static const std::vector<Field<P>> fields = {
        field("enabled", &P::enabled),
        non_negative("top_margin_mm", &P::top_margin_mm),
        non_negative("left_margin_mm", &P::left_margin_mm),
        non_negative("text_width_mm", &P::text_width_mm),
        non_negative("text_height_mm", &P::text_height_mm),
        grid_count("lines_per_page", &P::lines_per_page),
        grid_count("chars_per_line", &P::chars_per_line)};
    return fields;
}

const std::vector<Field<OfficialPageNumberConfig>>& official_page_number_fields() {
    using N = OfficialPageNumberConfig;
    static const std::vector<Field<N>> fields = {field("enabled", &N::enabled),
                                                 nested("font", &N::font, official_font_fields()),
                                                 non_negative("gap_mm", &N::gap_mm), field("outside", &N::outside)};
    return fields;
}

const std::vector<Field<OfficialConfig>>& official_fields() {
    using C = OfficialConfig;
    // There is no "enabled" at this level, not even a retired one, so it is refused as unknown;
    // the step is switched by apply.official alone. The three _chars entries are limited further
    // in check_official, against chars_per_line.
    static const std::vector<Field<C>> fields = {
        nested("page", &C::page, official_page_fields()),
        nested("issue_number", &C::issue_number, official_font_fields()),
        field("bracket_years", &C::bracket_years),
        field("add_separator_line", &C::add_separator_line),
        nested("title", &C::title, official_font_fields()),
        nested("addressee", &C::addressee, official_font_fields()),
        nested("body", &C::body, official_font_fields()),
        non_negative("first_line_indent_chars", &C::first_line_indent_chars),
        nested("level1", &C::level1, official_font_fields()),
        nested("level2", &C::level2, official_font_fields()),
        nested("level3", &C::level3, official_font_fields()),
        nested("level4", &C::level4, official_font_fields()),
        non_negative("attachment_indent_chars", &C::attachment_indent_chars),
        non_negative("date_right_indent_chars", &C::date_right_indent_chars),
        nested("imprint", &C::imprint, official_font_fields()),
        nested("page_number", &C::page_number, official_page_number_fields())};
    return fields;
}

// What no single value shows: the text block and its margins must fit on the A4 sheet,
// the page number below the block, an indent on a line.
void check_official(const OfficialConfig& c, const QString& path) {
    // The checks below look at the sizes whether or not page.enabled and page_number.enabled are
    // set, so a preset with the page layout switched off must still hold sizes that fit.
    constexpr double PAGE_WIDTH_MM = 210, PAGE_HEIGHT_MM = 297;
    const QString page = path + QStringLiteral(".page.");
    // Tidies the number for messages, so that a sum does not show the noise of binary fractions.
    const auto mm = [](double v) { return QString::number(tidy(v)); };
    // non_negative has already refused negative sizes, so zero is what remains to be caught here.
    if (c.page.text_width_mm <= 0) invalid_value(page + QStringLiteral("text_width_mm"), QStringLiteral("版心宽度应大于 0"));
    if (c.page.text_height_mm <= 0)
        invalid_value(page + QStringLiteral("text_height_mm"), QStringLiteral("版心高度应大于 0"));
    // A sum equal to the sheet passes. With a left margin of 28 and a width of 156 the sum is 184
    // and fits in 210; with a width of 190 it is 218 and is refused. The message names both keys,
    // because either of them may be the one to change.
    if (c.page.left_margin_mm + c.page.text_width_mm > PAGE_WIDTH_MM)
        throw PresetError(QStringLiteral("配置项“%1left_margin_mm”与“%1text_width_mm”之和为 %2 毫米，超出 A4 纸宽 210 毫米")
                              .arg(page, mm(c.page.left_margin_mm + c.page.text_width_mm)));
    if (c.page.top_margin_mm + c.page.text_height_mm > PAGE_HEIGHT_MM)
        throw PresetError(QStringLiteral("配置项“%1top_margin_mm”与“%1text_height_mm”之和为 %2 毫米，超出 A4 纸高 297 毫米")
                              .arg(page, mm(c.page.top_margin_mm + c.page.text_height_mm)));
    // What is left below the text block, used only after the height check has passed. With a top
    // margin of 37 and a height of 225 it is 297 - 37 - 225 = 35, so a gap of 7 or even 35 is
    // taken and one of 36 is refused.
    const double bottom = PAGE_HEIGHT_MM - c.page.top_margin_mm - c.page.text_height_mm;
    if (c.page_number.gap_mm > bottom)
        invalid_value(path + QStringLiteral(".page_number.gap_mm"),
                      QStringLiteral("页码距版心 %1 毫米，超出版心下方的 %2 毫米").arg(mm(c.page_number.gap_mm), mm(bottom)));
    // Each value stands beside its key so that the message can name the one at fault. An indent
    // must be shorter than the line: at 28 characters a line, 27.5 passes and 28 is refused, since
    // it would leave no room for text.
    const std::pair<const char*, double> indents[] = {{"first_line_indent_chars", c.first_line_indent_chars},
                                                      {"attachment_indent_chars", c.attachment_indent_chars},
                                                      {"date_right_indent_chars", c.date_right_indent_chars}};
    for (const auto& [name, chars] : indents)
        if (chars >= c.page.chars_per_line)
            invalid_value(path + QLatin1Char('.') + QLatin1String(name),
                          QStringLiteral("缩进 %1 字不短于每行的 %2 字").arg(mm(chars)).arg(c.page.chars_per_line));
}

// The kinds a run can be told to take every file for; "auto" lets the index decide.
const char* const KIND_CHOICES = "auto、thesis、report 或 official";

// Older presets switch a step off inside its own configuration ("enabled": false); the
// run's switch for that step is the one that counts, and such a preset still turns it off.
void read_retired_switch(const QJsonValue& value, const QString& path, bool& apply) {
    if (!value.isObject()) return;  // the record reader names the wrong type
    // Callers run record_from_json on the same value first, so an "enabled" that is not a boolean
    // has already been refused by the retired entry in the table.
    const QJsonObject o = value.toObject();
    const auto it = o.constFind(QStringLiteral("enabled"));
    if (it == o.constEnd()) return;
    bool on = true;
    from_json(on, *it, path + QStringLiteral(".enabled"));
    // Only false has an effect: "enabled": true does not bring back a step that "apply" turned
    // off. Keys are read in sorted order, "apply" before "cover", "header_footer" and "toc", so
    // the retired switch has the last word: {"apply": {"toc": true}, "toc": {"enabled": false}}
    // leaves the contents step off.
    if (!on) apply = false;
}

// The body records say themselves which values they cannot take (an alignment that
// does not exist, a page range that ends before it starts, …).
template <typename Record>
void check_record(const Record& record, const QString& path) {
    // Run on the complete record, after the JSON has been laid over what was there, so a preset
    // that gives only one end of a range is judged together with the other end it inherits. All
    // the problems are reported in one message.
    const QStringList problems = record.validate();
    if (!problems.isEmpty())
        throw PresetError(QStringLiteral("配置项“%1”的取值无效：%2").arg(path, problems.join(QStringLiteral("；"))));
}

// ---- the heading and caption records ---------------------------------------------

const char* const HEADING_LEVELS[] = {"h1", "h2", "h3", "h4", "h5"};

QJsonObject heading_to_json(const HeadingConfig& config) {
    QJsonObject o;
    for (int i = 0; i < 5; ++i) {
        // Index 0 is "h1" and heading level 1, hence the + 1. A level without a style is written
        // as null rather than left out: read back over defaults that have a style, a missing key
        // would keep that style, while null switches it off.
        const auto& style = config.get_style(static_cast<HeadingLevel>(i + 1));
        o.insert(QString::fromLatin1(HEADING_LEVELS[i]),
                 style ? QJsonValue(record_to_json(*style, heading_style_fields())) : QJsonValue(QJsonValue::Null));
    }
    return o;
}

// Not a table-driven record, because a level is reached through get_style and set_style and may be
// null. The path is fixed to "heading", the key under which presets hold it.
void heading_from_json(HeadingConfig& config, const QJsonValue& value) {
    if (!value.isObject()) wrong_type(QStringLiteral("heading"), "对象");
    const QJsonObject o = value.toObject();
    for (auto it = o.begin(); it != o.end(); ++it) {
        const QString path = QStringLiteral("heading.") + it.key();
        // 0 stands for "no such level": matches give 1 to 5, so a key like "h6" stays at 0 and is
        // refused.
        int level = 0;
        for (int i = 0; i < 5; ++i)
            if (it.key() == QLatin1String(HEADING_LEVELS[i])) level = i + 1;
        if (level == 0) unknown_key(path);
        // null switches the level off; an object changes the fields it names.
        if (it.value().isNull()) {
            config.set_style(static_cast<HeadingLevel>(level), std::nullopt);
            continue;
        }
        // An object changes a level that is on and switches on one that is off. For a level that
        // is off, {"bold": true} starts from a new HeadingStyle, so its other values are that
        // type's defaults.
        HeadingStyle style = config.get_style(static_cast<HeadingLevel>(level)).value_or(HeadingStyle{});
        record_from_json(style, it.value(), path, heading_style_fields());
        // `style` is a copy, so the level changes only after the whole object has been read
        // without an error.
        config.set_style(static_cast<HeadingLevel>(level), style);
    }
}

// The three records are plain members, so all three are always present in the output; a caption
// record has no "off" state as a heading level has.
QJsonObject caption_to_json(const CaptionConfig& config) {
    return {{QStringLiteral("figure"), record_to_json(config.figure, caption_style_fields())},
            {QStringLiteral("table"), record_to_json(config.table, table_fields())},
            {QStringLiteral("formula"), record_to_json(config.formula, formula_fields())}};
}

void caption_from_json(CaptionConfig& config, const QJsonValue& value) {
    if (!value.isObject()) wrong_type(QStringLiteral("caption"), "对象");
    const QJsonObject o = value.toObject();
    for (auto it = o.begin(); it != o.end(); ++it) {
        const QString path = QStringLiteral("caption.") + it.key();
        // Each kind has a record type and a table of its own, so the keys allowed under "table"
        // and "formula" differ from those under "figure". null is refused here by record_from_json
        // as a wrong type.
        if (it.key() == QLatin1String("figure")) record_from_json(config.figure, it.value(), path, caption_style_fields());
        else if (it.key() == QLatin1String("table")) record_from_json(config.table, it.value(), path, table_fields());
        else if (it.key() == QLatin1String("formula")) record_from_json(config.formula, it.value(), path, formula_fields());
        else unknown_key(path);
    }
}

}  // namespace

// These overloads write one record on its own, in the same form as inside a preset. The retired
// "enabled" does not appear in any of them.
QJsonObject config_to_json(const TocConfig& config) { return record_to_json(config, toc_fields()); }
QJsonObject config_to_json(const HeaderFooterConfig& config) { return record_to_json(config, header_footer_fields()); }
QJsonObject config_to_json(const CoverConfig& config) { return record_to_json(config, cover_fields()); }
QJsonObject config_to_json(const OfficialConfig& config) { return record_to_json(config, official_fields()); }

void config_from_json(TocConfig& config, const QJsonValue& json, const QString& path) {
    record_from_json(config, json, path, toc_fields());
}
void config_from_json(HeaderFooterConfig& config, const QJsonValue& json, const QString& path) {
    record_from_json(config, json, path, header_footer_fields());
}
void config_from_json(CoverConfig& config, const QJsonValue& json, const QString& path) {
    record_from_json(config, json, path, cover_fields());
}
void config_from_json(OfficialConfig& config, const QJsonValue& json, const QString& path) {
    // Read into a copy, because the limits tie the page, the page number and the indents together
    // and can be judged only when all keys are in: a preset that changes just left_margin_mm is
    // measured against the width already there. `config` changes only after both the reading and
    // the check have passed.
    OfficialConfig read = config;
    record_from_json(read, json, path, official_fields());
    check_official(read, path);
    config = read;
}

// An empty result alone does not tell "auto" from a word that names no kind, so callers must look
// at `ok`, which has to point at a bool. DocumentKind::OTHER can be the outcome of recognising a
// file but is not a kind a run may be told to use, so its key is refused.
std::optional<DocumentKind> kind_from_choice(const QString& choice, bool* ok) {
    const std::optional<DocumentKind> kind = kind_from_key(choice);
    *ok = choice == QLatin1String("auto") || (kind && *kind != DocumentKind::OTHER);
    return *ok ? kind : std::nullopt;
}

QString kind_choices() { return QString::fromUtf8(KIND_CHOICES); }

// Differs from a plain FormatJob, which starts with the body style, header-and-footer, contents
// and cover steps off. Members not set here, such as check_only, backup and `kind`, keep the
// values FormatJob gives them.
FormatJob default_job() {
    FormatJob job;
    // The body step runs only when its switch is on and both of these records are set, so turning
    // apply_body_style on is not enough by itself.
    job.body_range_config = body_style::BodyRangeConfig{};
    job.body_style_config = body_style::BodyStyleConfig{};
    job.apply_heading = job.apply_body_style = job.apply_caption = true;
    job.apply_header_footer = job.apply_toc = job.apply_cover = job.apply_official = true;
    job.renumber_captions = job.preserve_chapter_page_breaks = job.save_as_new = true;
    return job;
}

// check_only, backup and backup_time are not written, and preset_from_json has no key for them;
// the caller sets them for each run. A new top-level key needs an insert here and a branch there,
// or a written preset is refused as unknown when read back.
QJsonObject preset_to_json(const FormatJob& job) {
    QJsonObject apply{{QStringLiteral("heading"), job.apply_heading},
                      {QStringLiteral("caption"), job.apply_caption},
                      {QStringLiteral("body_style"), job.apply_body_style},
                      {QStringLiteral("header_footer"), job.apply_header_footer},
                      {QStringLiteral("toc"), job.apply_toc},
                      {QStringLiteral("cover"), job.apply_cover},
                      {QStringLiteral("official"), job.apply_official}};
    QJsonObject o;
    // An empty kind is written as the word "auto", which kind_from_choice accepts on the way back.
    o.insert(QStringLiteral("kind"), job.kind ? kind_key(*job.kind) : QStringLiteral("auto"));
    o.insert(QStringLiteral("apply"), apply);
    o.insert(QStringLiteral("renumber_captions"), job.renumber_captions);
    o.insert(QStringLiteral("preserve_chapter_page_breaks"), job.preserve_chapter_page_breaks);
    o.insert(QStringLiteral("save_as_new"), job.save_as_new);
    // An empty folder means "beside the source". It is written as null, and the reader clears the
    // folder on null, so it also overrides a folder set in the defaults.
    o.insert(QStringLiteral("output_dir"), job.output_dir.isEmpty() ? QJsonValue(QJsonValue::Null) : job.output_dir);
    o.insert(QStringLiteral("heading"), heading_to_json(job.heading_config));
    o.insert(QStringLiteral("caption"), caption_to_json(job.caption_config));
    o.insert(QStringLiteral("toc"), config_to_json(job.toc_config));
    o.insert(QStringLiteral("header_footer"), config_to_json(job.header_footer_config));
    o.insert(QStringLiteral("cover"), config_to_json(job.cover_config));
    o.insert(QStringLiteral("official"), config_to_json(job.official_config));
    // null is kept apart from a missing key: reading null empties the record, and the body step
    // then does not run, while a missing key keeps the record of the defaults.
    o.insert(QStringLiteral("body_range"), job.body_range_config
                                               ? QJsonValue(record_to_json(*job.body_range_config, body_range_fields()))
                                               : QJsonValue(QJsonValue::Null));
    o.insert(QStringLiteral("body_style"), job.body_style_config
                                               ? QJsonValue(record_to_json(*job.body_style_config, body_style_fields()))
                                               : QJsonValue(QJsonValue::Null));
    return o;
}

FormatJob preset_from_json(const QJsonObject& json, const FormatJob& defaults) {
    // Everything is read into this copy, so an error part of the way through leaves the caller
    // with its defaults and no half-read job. An empty object gives the defaults back unchanged.
    FormatJob job = defaults;
    for (auto it = json.begin(); it != json.end(); ++it) {
        const QString key = it.key();
        const QJsonValue& v = it.value();
        if (key == QLatin1String("apply")) {
            if (!v.isObject()) wrong_type(key, "对象");
            const QJsonObject apply = v.toObject();
            for (auto a = apply.begin(); a != apply.end(); ++a) {
                const QString path = QStringLiteral("apply.") + a.key();
                // Points into the copy. A name that matches none of the seven switches gives
                // nullptr, which is reported under its full path, such as "apply.covers".
                bool* target = a.key() == QLatin1String("heading")         ? &job.apply_heading
                               : a.key() == QLatin1String("caption")       ? &job.apply_caption
                               : a.key() == QLatin1String("body_style")    ? &job.apply_body_style
                               : a.key() == QLatin1String("header_footer") ? &job.apply_header_footer
                               : a.key() == QLatin1String("toc")           ? &job.apply_toc
                               : a.key() == QLatin1String("cover")         ? &job.apply_cover
                               : a.key() == QLatin1String("official")      ? &job.apply_official
                                                                           : nullptr;
                if (!target) unknown_key(path);
                from_json(*target, a.value(), path);
            }
        } else if (key == QLatin1String("kind")) {
            QString choice;
            from_json(choice, v, key);
            bool ok = false;
            job.kind = kind_from_choice(choice, &ok);
            // `ok` has to be asked, since an empty job.kind is also what "auto" stands for. The
            // throw discards the copy, so it does not matter that job.kind has been assigned
            // already.
            if (!ok) invalid_value(key, QStringLiteral("“%1”不是文档类型，应为 %2").arg(choice, kind_choices()));
        } else if (key == QLatin1String("official")) {
            // Goes through config_from_json and not straight to record_from_json, because only the
            // former runs check_official.
            config_from_json(job.official_config, v, key);
        } else if (key == QLatin1String("renumber_captions")) {
            from_json(job.renumber_captions, v, key);
        } else if (key == QLatin1String("preserve_chapter_page_breaks")) {
            from_json(job.preserve_chapter_page_breaks, v, key);
        } else if (key == QLatin1String("save_as_new")) {
            from_json(job.save_as_new, v, key);
        } else if (key == QLatin1String("output_dir")) {
            // null and "" both leave the folder empty; other text is taken as it is, without
            // asking whether such a folder exists.
            if (v.isNull()) job.output_dir.clear();
            else from_json(job.output_dir, v, key);
        } else if (key == QLatin1String("heading")) {
            heading_from_json(job.heading_config, v);
        } else if (key == QLatin1String("caption")) {
            caption_from_json(job.caption_config, v);
        } else if (key == QLatin1String("toc")) {
            record_from_json(job.toc_config, v, key, toc_fields());
            // The order matters: record_from_json first refuses a value that is not an object or
            // holds unknown keys, then the retired "enabled" is looked at once more for its effect
            // on the run. It passes the first reading because the table lists it as a retired
            // flag.
            read_retired_switch(v, key, job.apply_toc);
        } else if (key == QLatin1String("header_footer")) {
            record_from_json(job.header_footer_config, v, key, header_footer_fields());
            read_retired_switch(v, key, job.apply_header_footer);
        } else if (key == QLatin1String("cover")) {
            record_from_json(job.cover_config, v, key, cover_fields());
            read_retired_switch(v, key, job.apply_cover);
        } else if (key == QLatin1String("body_range")) {
            if (v.isNull()) job.body_range_config.reset();
            else {
                // An object starts from the record in the defaults or, where that is null, from a
                // new one, so naming the record is enough to bring it back. Work goes on in a
                // local copy, which replaces the job's record only after check_record has passed.
                body_style::BodyRangeConfig r = job.body_range_config.value_or(body_style::BodyRangeConfig{});
                record_from_json(r, v, key, body_range_fields());
                check_record(r, key);
                job.body_range_config = r;
            }
        } else if (key == QLatin1String("body_style")) {
            if (v.isNull()) job.body_style_config.reset();
            else {
                // The same steps as for the range. The range and the style are separate records:
                // setting this one to null stops the body step even when a range is set.
                body_style::BodyStyleConfig s = job.body_style_config.value_or(body_style::BodyStyleConfig{});
                record_from_json(s, v, key, body_style_fields());
                check_record(s, key);
                job.body_style_config = s;
            }
        } else {
            unknown_key(key);
        }
    }
    return job;
}

// ---- the merge command's options ---------------------------------------------------

namespace {

// For values limited to a list, a span or a shape. `what` completes the sentence in the message,
// so callers pass a phrase that can follow its last word.
[[noreturn]] void not_one_of(const QString& path, const QString& what) {
    throw PresetError(QStringLiteral("配置项“%1”应为%2").arg(path, what));
}

// A text that must be one of `allowed`.
template <typename T>
Field<T> choice(const char* name, QString T::*member, const QStringList& allowed) {
    // `allowed` is captured by value, so the entry does not depend on the list passed in staying
    // alive. The text must match one of its items exactly; it is not trimmed as a size label is.
    return {name, [member](const T& t) { return to_json(t.*member); },
            [member, allowed](T& t, const QJsonValue& v, const QString& path) {
                QString value;
                from_json(value, v, path);
                if (!allowed.contains(value))
                    not_one_of(path, QStringLiteral("以下之一：%1").arg(allowed.join(QStringLiteral("、"))));
                t.*member = value;
            }};
}

// A whole number from `low` to `high`.
template <typename T>
Field<T> ranged(const char* name, int T::*member, int low, int high) {
    return {name, [member](const T& t) { return to_json(t.*member); },
            [member, low, high](T& t, const QJsonValue& v, const QString& path) {
                // The whole-number test must come first: toInt() gives 0 for text or for 1.5, and
                // 0 lies inside spans such as 0 to 3, so without it a wrong value would pass as 0.
                // Both ends of the span are included.
                if (!is_whole(v) || v.toInt() < low || v.toInt() > high)
                    not_one_of(path, QStringLiteral(" %1 到 %2 之间的整数").arg(low).arg(high));
                t.*member = v.toInt();
            }};
}

// A length as the merge page takes it: {"value": "1.27", "unit": "cm"}.
template <typename T>
Field<T> length(const char* name, merge::Length T::*member) {
    // A length is written as an object of two texts and so needs a writer and a reader of its own.
    // The value is kept as text, in the form it was typed.
    return {name,
            [member](const T& t) {
                return QJsonValue(QJsonObject{{QStringLiteral("value"), (t.*member).value},
                                              {QStringLiteral("unit"), (t.*member).unit}});
            },
            [member](T& t, const QJsonValue& v, const QString& path) {
                // For a value that is not an object this gives an empty one, which the test below
                // then refuses. Exactly the two keys must be there: with a third, or with one
                // missing, the length is refused. {"value": 1.27, "unit": "cm"} is refused too,
                // because the value must be text; whether that text is a number is not checked
                // here.
                const QJsonObject o = v.toObject();
                if (!v.isObject() || o.size() != 2 || !o.value(QStringLiteral("value")).isString() ||
                    !merge::MERGE_UNITS().contains(o.value(QStringLiteral("unit")).toString()))
                    not_one_of(path, QStringLiteral("形如 {\"value\": \"1.27\", \"unit\": \"cm\"} 的长度（单位 %1）")
                                         .arg(merge::MERGE_UNITS().join(QStringLiteral("、"))));
                // Value and unit are replaced together, so a new number cannot end up with the
                // unit of the old one.
                t.*member = merge::Length{o.value(QStringLiteral("value")).toString(),
                                          o.value(QStringLiteral("unit")).toString()};
            }};
}

const std::vector<Field<merge::MergeOptions>>& merge_fields() {
    using M = merge::MergeOptions;
    // Entries made with choice and ranged refuse values outside their list or span; those made
    // with field check the type alone. So page_number_start must lie from 1 to 999, while
    // front_page_number_start and body_page_number_start have no such limit at this point.
    static const std::vector<Field<M>> fields = {
        choice("merge_mode", &M::merge_mode, merge::MERGE_MODES()),
        field("page_break", &M::page_break),
        field("keep_format", &M::keep_format),
        ranged("header_footer_mode", &M::header_footer_mode, 0, 3),
        field("first_page_different", &M::first_page_different),
        field("odd_even_different", &M::odd_even_different),
        field("header_text", &M::header_text),
        field("header_first_text", &M::header_first_text),
        field("header_even_text", &M::header_even_text),
        field("footer_text", &M::footer_text),
        field("footer_first_text", &M::footer_first_text),
        field("footer_even_text", &M::footer_even_text),
        field("header_font", &M::header_font),
        field("header_size", &M::header_size),
        field("header_alignment", &M::header_alignment),
        length("header_distance", &M::header_distance),
        field("footer_font", &M::footer_font),
        field("footer_size", &M::footer_size),
        field("footer_alignment", &M::footer_alignment),
        length("footer_distance", &M::footer_distance),
        ranged("page_number_mode", &M::page_number_mode, 0, 3),
        ranged("toc_mode", &M::toc_mode, 0, 3),
        choice("toc_levels", &M::toc_levels, merge::MERGE_TOC_LEVELS()),
        choice("page_number_format", &M::page_number_format, merge::MERGE_PAGE_NUM_FORMATS()),
        ranged("page_number_start", &M::page_number_start, 1, 999),
        choice("front_page_number_format", &M::front_page_number_format, merge::MERGE_PAGE_NUM_FORMATS()),
        field("front_page_number_start", &M::front_page_number_start),
        choice("body_page_number_format", &M::body_page_number_format, merge::MERGE_PAGE_NUM_FORMATS()),
        field("body_page_number_start", &M::body_page_number_start),
        field("toc_title", &M::toc_title),
        field("toc_page_break", &M::toc_page_break),
    };
    return fields;
}

}  // namespace

// The merge options have a JSON object of their own and are not part of a preset: preset_to_json
// does not write them, and preset_from_json knows no key for them.
QJsonObject config_to_json(const merge::MergeOptions& options) { return record_to_json(options, merge_fields()); }

void config_from_json(merge::MergeOptions& options, const QJsonValue& json, const QString& path) {
    // Read into a copy: a file with a wrong value changes nothing.
    merge::MergeOptions read = options;
    // Options the JSON does not name keep the values in `options`. The limits in merge_fields each
    // concern a single value, so no check of the whole record follows, unlike for the official
    // record.
    record_from_json(read, json, path, merge_fields());
    options = read;
}

}  // namespace core
