/*
 * Holds the tables that turn the Chinese names of font sizes, colours and alignments into points,
 * RGB values and alignment codes, with the helpers that write fonts, colours and sizes onto runs.
 * The tables are function-local statics, built on the first call and returned by const reference,
 * so a table derived from another calls that one's accessor and finds it complete. Ordered lists
 * sit beside the hash maps because a hash keeps no order. Lookups report an unknown name by a
 * fallback, an empty string or an empty optional rather than by throwing.
 */
#include "core/vocabulary.h"

#include <cstring>

#include <algorithm>

#include <QRegularExpression>

#include <cmath>

namespace core {

// ---- font sizes ------------------------------------------------------------------

const std::vector<SizeEntry>& WORD_FONT_SIZES() {
    // The order matters: names and combined indexes follow it, and its fall from large to small
    // decides ties in nearest_size_index.
    static const std::vector<SizeEntry> sizes = {
        {QStringLiteral("初号"), 42}, {QStringLiteral("小初"), 36}, {QStringLiteral("一号"), 26},
        {QStringLiteral("小一"), 24}, {QStringLiteral("二号"), 22}, {QStringLiteral("小二"), 18},
        {QStringLiteral("三号"), 16}, {QStringLiteral("小三"), 15}, {QStringLiteral("四号"), 14},
        {QStringLiteral("小四"), 12}, {QStringLiteral("五号"), 10.5}, {QStringLiteral("小五"), 9},
        {QStringLiteral("六号"), 7.5}, {QStringLiteral("小六"), 6.5}, {QStringLiteral("七号"), 5.5},
        {QStringLiteral("八号"), 5},
    };
    return sizes;
}

const QHash<QString, double>& WORD_SIZE_MAP() {
    static const QHash<QString, double> map = [] {
        QHash<QString, double> m;
        for (const SizeEntry& e : WORD_FONT_SIZES()) m.insert(e.name, e.points);
        return m;
    }();
    return map;
}

const QStringList& WORD_SIZE_NAMES() {
    static const QStringList names = [] {
        QStringList n;
        for (const SizeEntry& e : WORD_FONT_SIZES()) n << e.name;
        return n;
    }();
    return names;
}

const std::vector<double>& WORD_NUMERIC_SIZES() {
    static const std::vector<double> sizes = {5,  5.5, 6.5, 7.5, 8,  9,  10, 10.5, 11, 12, 13,
                                              14, 16,  18,  20,  22, 24, 26, 28,   36, 48, 72};
    return sizes;
}

// Whole sizes print without a decimal point and others with one decimal: 12 gives "12", 10.5 gives
// "10.5". The value must be finite and fit a long long, since the whole-number branch casts it.
QString numeric_size_label(double points) {
    if (points == std::floor(points)) return QString::number(static_cast<long long>(points));
    return QString::number(points, 'f', 1);
}

const std::vector<SizeEntry>& ALL_WORD_FONT_SIZES() {
    // The 16 named sizes come first, at indexes 0 to 15, and the numeric ones follow from 16. Many
    // point values therefore occur twice: 12 is both 小四 and "12".
    static const std::vector<SizeEntry> all = [] {
        std::vector<SizeEntry> v = WORD_FONT_SIZES();
        for (double pt : WORD_NUMERIC_SIZES()) v.push_back({numeric_size_label(pt), pt});
        return v;
    }();
    return all;
}

// Returns an index into ALL_WORD_FONT_SIZES. 12 gives 9 (小四), not the later "12"; 11 gives 24, the
// numeric "11", as no named size is that close; 17 lies midway between 18 and 16 and gives 5 (小二),
// the earlier entry. NaN or infinity gives 0, because no distance then compares as smaller.
int nearest_size_index(double points) {
    const std::vector<SizeEntry>& all = ALL_WORD_FONT_SIZES();
    int best = 0;
    double best_distance = std::abs(all[0].points - points);
    for (int i = 1; i < static_cast<int>(all.size()); ++i) {
        const double d = std::abs(all[i].points - points);
        if (d < best_distance) {  // strictly nearer: the first of equals wins
            best = i;
            best_distance = d;
        }
    }
    return best;
}

double size_from_name(const QVariant& value) {
    constexpr double fallback = 12;
    // The stored type decides, not convertibility: a bool or an invalid variant falls to the
    // default and gives 12. Finite numbers pass through without a range check, so zero and
    // negative values come back unchanged.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: {
        const double pt = value.toDouble();
        return std::isfinite(pt) ? pt : fallback;
    }
    case QMetaType::QString: {
        QString text = value.toString().trimmed();
        // Names are tried before the text is read as a number; the digit rewriting below is needed
        // only for the second attempt.
        const auto named = WORD_SIZE_MAP().constFind(text);
        if (named != WORD_SIZE_MAP().constEnd()) return *named;
        // Any decimal digit counts, so that a size typed with full-width digits reads.
        for (QChar& c : text)
            if (c.isDigit()) c = QChar(u'0' + c.digitValue());
        bool ok = false;
        const double pt = text.toDouble(&ok);
        return ok && std::isfinite(pt) ? pt : fallback;
    }
    default:
        return fallback;
    }
}

// ---- colours ---------------------------------------------------------------------

const QHash<QString, std::optional<Rgb>>& COLOR_MAP() {
    // An empty optional stands for the automatic colour, so a caller has to tell a missing key
    // from a key whose value is empty.
    static const QHash<QString, std::optional<Rgb>> map = {
        {QStringLiteral("黑色"), Rgb{0, 0, 0}},     {QStringLiteral("红色"), Rgb{255, 0, 0}},
        {QStringLiteral("蓝色"), Rgb{0, 0, 255}},   {QStringLiteral("深蓝"), Rgb{0, 32, 128}},
        {QStringLiteral("绿色"), Rgb{0, 128, 0}},   {QStringLiteral("橙色"), Rgb{255, 140, 0}},
        {QStringLiteral("紫色"), Rgb{128, 0, 128}}, {QStringLiteral("灰色"), Rgb{128, 128, 128}},
        {QStringLiteral("深红"), Rgb{139, 0, 0}},   {QStringLiteral("自动"), std::nullopt},
    };
    return map;
}

const QHash<QString, Rgb>& HEADER_FOOTER_COLOR_MAP() {
    // Shades differ from COLOR_MAP under the same names (红色 is 220, 38, 38 here), and 自动 has no
    // entry.
    static const QHash<QString, Rgb> map = {
        {QStringLiteral("黑色"), Rgb{0, 0, 0}},      {QStringLiteral("红色"), Rgb{220, 38, 38}},
        {QStringLiteral("蓝色"), Rgb{37, 99, 235}},  {QStringLiteral("深蓝"), Rgb{30, 64, 175}},
        {QStringLiteral("绿色"), Rgb{22, 163, 74}},  {QStringLiteral("橙色"), Rgb{234, 88, 12}},
        {QStringLiteral("紫色"), Rgb{126, 34, 206}}, {QStringLiteral("灰色"), Rgb{100, 116, 139}},
        {QStringLiteral("深红"), Rgb{153, 27, 27}},
    };
    return map;
}

const QStringList& COLORS() {
    // These are the keys of COLOR_MAP in a fixed order; a colour added to one must be added to the
    // other.
    static const QStringList colors = {
        QStringLiteral("自动"), QStringLiteral("黑色"), QStringLiteral("红色"), QStringLiteral("蓝色"),
        QStringLiteral("深蓝"), QStringLiteral("绿色"), QStringLiteral("橙色"), QStringLiteral("紫色"),
        QStringLiteral("灰色"), QStringLiteral("深红"),
    };
    return colors;
}

// ---- alignment -------------------------------------------------------------------

const QStringList& ALIGNMENT_NAMES() {
    static const QStringList names = {QStringLiteral("左对齐"), QStringLiteral("居中"),
                                      QStringLiteral("右对齐"), QStringLiteral("两端对齐")};
    return names;
}

// Builds a map limited to the given names, compared byte for byte with ALIGNMENT_TABLE. A name
// absent from the table stops a build with assertions enabled and is left out of the map
// otherwise.
QHash<QString, QString> alignment_map(std::initializer_list<const char*> names) {
    QHash<QString, QString> map;
    for (const char* name : names) {
        const auto it = std::find_if(std::begin(ALIGNMENT_TABLE), std::end(ALIGNMENT_TABLE),
                                     [&](const AlignmentName& a) { return std::strcmp(a.name, name) == 0; });
        Q_ASSERT(it != std::end(ALIGNMENT_TABLE));
        if (it != std::end(ALIGNMENT_TABLE)) map.insert(QString::fromUtf8(it->name), QString::fromLatin1(it->jc));
    }
    return map;
}

// Inverts jc_for_alignment_name; an unknown code gives an empty string.
QString alignment_name_for_jc(const QString& jc) {
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> m;
        // The optional is dereferenced unchecked, so every entry of ALIGNMENT_NAMES must also be
        // in the list inside jc_for_alignment_name.
        for (const QString& name : ALIGNMENT_NAMES()) m.insert(*jc_for_alignment_name(name), name);
        // The aliases copy names stored by the loop, so they must come after it.
        m.insert(QStringLiteral("start"), m.value(QStringLiteral("left")));
        m.insert(QStringLiteral("end"), m.value(QStringLiteral("right")));
        return m;
    }();
    return names.value(jc);
}

std::optional<QString> jc_for_alignment_name(const QString& name) {
    static const QHash<QString, QString> map = alignment_map({"左对齐", "居中", "右对齐", "两端对齐"});
    const auto it = map.constFind(name);
    if (it == map.constEnd()) return std::nullopt;
    return *it;
}

const QHash<QString, QString>& ALIGN_MAP() {
    // Also takes the spelling 居中对齐, for which jc_for_alignment_name returns nothing.
    static const QHash<QString, QString> map = alignment_map({"左对齐", "居中", "居中对齐", "右对齐", "两端对齐"});
    return map;
}

// ---- font families ---------------------------------------------------------------

const QStringList& HEADING_FONT_FAMILIES() {
    static const QStringList fonts = {
        QStringLiteral("宋体"),     QStringLiteral("黑体"), QStringLiteral("等线"),
        QStringLiteral("微软雅黑"), QStringLiteral("仿宋"), QStringLiteral("楷体"),
        QStringLiteral("Arial"),    QStringLiteral("Times New Roman"), QStringLiteral("Calibri"),
    };
    return fonts;
}

const QStringList& COMMON_FONT_NAMES() {
    static const QStringList fonts = {
        QStringLiteral("宋体"), QStringLiteral("黑体"), QStringLiteral("微软雅黑"),
        QStringLiteral("仿宋"), QStringLiteral("楷体"), QStringLiteral("Arial"),
        QStringLiteral("Times New Roman"), QStringLiteral("Calibri"),
    };
    return fonts;
}

// ---- writing onto runs -----------------------------------------------------------

void apply_run_font(docx::Run run, const QString& font_name) { run.set_fonts(font_name); }

// Blank text and LATIN_FONT_KEEP both mean that the run's Latin font stays as it is.
bool names_latin_font(const QString& latin_font_name) {
    const QString name = latin_font_name.trimmed();
    return !name.isEmpty() && name != LATIN_FONT_KEEP;
}

void apply_run_latin_font(docx::RunWriter& w, const QString& latin_font_name) {
    if (!names_latin_font(latin_font_name)) return;
    // The bytes need a named local: the string_view below only points into them, and they must
    // outlive the call.
    const QByteArray utf8 = latin_font_name.trimmed().toUtf8();
    w.set_latin_font(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

void apply_run_color(docx::Run run, const Rgb& color) {
    run.set_color(color.r, color.g, color.b);
}

// The outer optional is empty for an unknown name, the inner one for 自动. Both 自动 and 黑色 count as
// default; 红色 does not.
std::optional<ColorSetting> color_setting_for_name(const QString& name) {
    const auto it = COLOR_MAP().constFind(name);
    if (it == COLOR_MAP().constEnd()) return std::nullopt;
    const std::optional<Rgb>& rgb = *it;
    return ColorSetting{rgb, !rgb || *rgb == Rgb{0, 0, 0}};
}

void apply_run_color(docx::RunWriter& w, const docx::Run& run, const docx::Document* doc,
                     const ColorSetting& setting) {
    // A default colour yields to one set deliberately on the run, whereas any other setting
    // overwrites it.
    if (setting.is_default && run.deliberate_color(doc)) return;
    if (setting.rgb) w.set_color(setting.rgb->r, setting.rgb->g, setting.rgb->b);
    else w.set_color_auto();
}

void apply_run_size(docx::Run run, double points) {
    run.set_size_pt(points);
}

bool is_toc_title_text(const QString& text) {
    // Unicode properties let \s match the full-width space often typed between the two characters.
    // The Contents spellings are compared case-sensitively, so "contents" is no title.
    static const QRegularExpression spaced(QStringLiteral("^目\\s*录$"), QRegularExpression::UseUnicodePropertiesOption);
    const QString t = text.trimmed();
    if (t == QLatin1String("Contents") || t == QLatin1String("CONTENTS")) return true;
    // Most paragraphs fail the first and last character; the expression is not run for them.
    return t.startsWith(u'目') && t.endsWith(u'录') && spaced.match(t).hasMatch();
}

// Unicode matching is added to whatever options the caller passes, so \d, \w and \s reach beyond
// ASCII. Calling optimize compiles the pattern here instead of at its first match.
QRegularExpression unicode_re(const QString& pattern, QRegularExpression::PatternOptions extra) {
    QRegularExpression re(pattern, QRegularExpression::UseUnicodePropertiesOption | extra);
    re.optimize();
    return re;
}

}  // namespace core
