// The formatting vocabulary shared by the engines and the panels: Chinese font-size
// names, numeric sizes, colour names, alignment names, font-family lists and length
// units, and the one way every engine writes a font, a colour and a size onto a run.
// Each table is defined once (vocabulary.cpp); modules that "own" a table re-export it.
#pragma once

#include "docx/run.h"

#include <QVariant>
#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace core {

// ---- font sizes ------------------------------------------------------------------

struct SizeEntry {
    QString name;   // "小四", or a numeric label "10.5"
    double points;
};

// The 16 Chinese size names with their points, in combo order ("初号" … "八号").
const std::vector<SizeEntry>& WORD_FONT_SIZES();
// Name → points for the 16 names.
const QHash<QString, double>& WORD_SIZE_MAP();
// The names alone, in order.
const QStringList& WORD_SIZE_NAMES();
// The 22 numeric sizes, ascending (5 … 72).
const std::vector<double>& WORD_NUMERIC_SIZES();
// The label of a numeric size: "12" for whole numbers, "10.5" otherwise.
QString numeric_size_label(double points);
// The 16 named entries followed by the 22 numeric ones (38 entries).
const std::vector<SizeEntry>& ALL_WORD_FONT_SIZES();
// Index into ALL_WORD_FONT_SIZES of the entry nearest to `points` (first on ties).
int nearest_size_index(double points);
// Size lookup used by the cover and table-of-contents engines: a number passes
// unchanged; a text is trimmed, looked up in WORD_SIZE_MAP, else read as a decimal
// number; anything else gives 12 pt.
double size_from_name(const QVariant& value);

// ---- colours ---------------------------------------------------------------------

// A colour as the document stores it: red, green and blue, 0–255 each.
struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// There are two colour tables on purpose: the header and footer have lighter colours of
// their own under the same names.
// The heading, caption, contents and cover engines' colours: name → RGB; "自动" maps
// to no colour (nullopt). Unknown names are absent.
const QHash<QString, std::optional<Rgb>>& COLOR_MAP();
// The header and footer's colours: name → RGB ("自动" and unknown names are absent).
const QHash<QString, Rgb>& HEADER_FOOTER_COLOR_MAP();
// The panels' colour list, in order ("自动", "黑色", …).
const QStringList& COLORS();

// ---- alignment -------------------------------------------------------------------

// Every alignment name the program knows, with its w:jc value: the four canonical names,
// "居中对齐" (centred), and the header and footer's "居右", "内侧" and "外侧" (plain
// right, left and right). Each engine accepts the names it lists in alignment_map.
struct AlignmentName {
    const char* name;
    const char* jc;
};
inline constexpr AlignmentName ALIGNMENT_TABLE[] = {
    {"左对齐", "left"}, {"居中", "center"}, {"右对齐", "right"}, {"两端对齐", "both"},
    {"居中对齐", "center"}, {"居右", "right"}, {"内侧", "left"}, {"外侧", "right"},
};
// Name → w:jc value for the names given (each must be in ALIGNMENT_TABLE).
QHash<QString, QString> alignment_map(std::initializer_list<const char*> names);
// The canonical name of a w:jc value as a document stores it ("start" and "end" are
// left and right); "" for other values.
QString alignment_name_for_jc(const QString& jc);

// The four canonical names in order: "左对齐", "居中", "右对齐", "两端对齐".
const QStringList& ALIGNMENT_NAMES();
// Canonical name → w:jc value ("left", "center", "right", "both"); other names absent.
std::optional<QString> jc_for_alignment_name(const QString& name);
// The alignment table of the cover and table-of-contents engines: the four canonical
// names and "居中对齐" (centred), name → w:jc value. Other names are absent; each engine
// falls back to its own default for the paragraph kind.
const QHash<QString, QString>& ALIGN_MAP();

// ---- table-of-contents titles --------------------------------------------------

// A table-of-contents title: "目录", "Contents" or "CONTENTS" once trimmed, where
// "目" and "录" may stand apart by any white space ("目 录", "目  录", "目\u3000录"),
// as thesis templates space them.
bool is_toc_title_text(const QString& text);

// ---- font families ---------------------------------------------------------------

// Heading panel: 9 names, with "等线".
const QStringList& HEADING_FONT_FAMILIES();
// Caption, cover, header/footer and table-of-contents panels: 8 names.
const QStringList& COMMON_FONT_NAMES();

// ---- length units ----------------------------------------------------------------

inline constexpr double MM_PER_PT = 25.4 / 72;  // 0.35277777777777775
inline constexpr double MM_PER_INCH = 25.4;
inline constexpr double MM_PER_CM = 10.0;
inline constexpr double MM_PER_CHAR = 3.7;
inline constexpr double DEFAULT_LINE_HEIGHT_MM = 4.23;

// The "西文字体" setting: the first choice leaves the Latin font of the text as it is.
inline const QString LATIN_FONT_KEEP = QStringLiteral("保持原样");
// Whether a "西文字体" value names a font to write (not "保持原样", not blank).
bool names_latin_font(const QString& latin_font_name);

// ---- writing onto runs -----------------------------------------------------------

// The one font rule of every step (docx::RunWriter::set_fonts): a Chinese font name
// sets w:eastAsia only, so that Latin text keeps its Latin font; another name sets the
// Latin font (w:ascii, w:hAnsi) only.
void apply_run_font(docx::Run run, const QString& font_name);
// The "西文字体" setting: a font name sets w:ascii and w:hAnsi (theme fonts that would
// win removed); "保持原样" writes nothing.
void apply_run_latin_font(docx::RunWriter& w, const QString& latin_font_name);
// Explicit RGB colour (w:color w:val, six hex digits).
void apply_run_color(docx::Run run, const Rgb& color);

// A colour setting as the steps write it: `rgb` nullopt is automatic (w:val "auto").
// A setting at its default ("自动", "黑色", black) gives the text the default look but
// never overwrites a colour the author chose (docx::Run::deliberate_color): a red
// letterhead stays red. Only a colour the user picked that is not the default
// colours every run.
struct ColorSetting {
    std::optional<Rgb> rgb;
    bool is_default = true;
};
// The setting of a colour name of COLOR_MAP ("自动" → auto, "黑色" → black, both
// defaults; another name → that colour); nullopt for an unknown name (leave as is).
std::optional<ColorSetting> color_setting_for_name(const QString& name);
// Writes the setting onto a run (see ColorSetting); `doc` finds character styles.
void apply_run_color(docx::RunWriter& w, const docx::Run& run, const docx::Document* doc,
                     const ColorSetting& setting);
// Font size in points (w:sz, half-points).
void apply_run_size(docx::Run run, double points);

// A pattern read with Unicode properties (\d, \s and \w take every script's digits,
// spaces and letters), compiled at once.
QRegularExpression unicode_re(const QString& pattern, QRegularExpression::PatternOptions extra = {});

}  // namespace core
