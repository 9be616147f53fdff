/*
 * Turns a template, either a .txt file of written rules or a .docx sample, into one flat map from
 * dotted keys to value texts. load_template is the way in. A .docx is first measured by
 * _extract_template_data, which takes one sample paragraph per kind, and its paragraph texts are
 * then read as rules. A .txt goes straight to _apply_rule_text. That function runs three passes
 * over the same map (rule lines, Markdown table rows, descriptive sentences), and a later write
 * replaces an earlier one, so written rules win over measured looks. The rule table fixes which
 * names are understood and which keys they fill.
 */
#include "core/template/template_data.h"

#include "core/document_index.h"
#include "core/vocabulary.h"
#include "core/recognise/heading_rules.h"
#include "docx/effective_style.h"
#include "docx/errors.h"
#include "docx/section.h"
#include "docx/units.h"
#include "docx/field.h"
#include "docx/xml.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

namespace core::tmpl {

namespace x = docx::xml;

namespace {

// Unicode properties let \s match the ideographic space and make Chinese characters word
// characters. So \b finds a boundary in "宋体 12pt" but none between 体 and 1 in "宋体12pt".
QRegularExpression re(const QString& pattern, QRegularExpression::PatternOptions extra = {}) {
    return QRegularExpression(pattern, QRegularExpression::UseUnicodePropertiesOption | extra);
}

// One rule name with the key prefix and the way its values are stored.
struct RuleName {
    // Compared exactly with the trimmed text before the colon of a rule line.
    QString name;
    // The stem of the keys. With SEPARATE and COMBINED a dot and a suffix follow
    // ("heading.1.font"), with COVER "_font" or "_color" ("cover.title_font"), and with VALUE the
    // base itself is the key for font and size.
    QString base;
    // Decides whether font and size get a key each (SEPARATE) or share one text such as "宋体 9pt"
    // (the other three).
    RuleMode mode;
};

// The single list of rule names: find_rule, RULE_NAMES and _is_rule_line all work from it, so an
// entry added here is known to all three.
const std::vector<RuleName>& rule_table() {
    static const std::vector<RuleName> table = {
        {QStringLiteral("一级标题"), QStringLiteral("heading.1"), RuleMode::SEPARATE},
        {QStringLiteral("二级标题"), QStringLiteral("heading.2"), RuleMode::SEPARATE},
        {QStringLiteral("三级标题"), QStringLiteral("heading.3"), RuleMode::SEPARATE},
        {QStringLiteral("四级标题"), QStringLiteral("heading.4"), RuleMode::SEPARATE},
        {QStringLiteral("五级标题"), QStringLiteral("heading.5"), RuleMode::SEPARATE},
        {QStringLiteral("正文"), QStringLiteral("body"), RuleMode::SEPARATE},
        {QStringLiteral("目录"), QStringLiteral("toc"), RuleMode::SEPARATE},
        {QStringLiteral("页眉"), QStringLiteral("header"), RuleMode::COMBINED},
        {QStringLiteral("页脚"), QStringLiteral("footer"), RuleMode::COMBINED},
        {QStringLiteral("图题注"), QStringLiteral("caption.figure"), RuleMode::VALUE},
        {QStringLiteral("表题注"), QStringLiteral("caption.table"), RuleMode::VALUE},
        {QStringLiteral("公式题注"), QStringLiteral("caption.formula"), RuleMode::VALUE},
        {QStringLiteral("封面主标题"), QStringLiteral("cover.title"), RuleMode::COVER},
        {QStringLiteral("封面副标题"), QStringLiteral("cover.subtitle"), RuleMode::COVER},
        {QStringLiteral("封面公司名称"), QStringLiteral("cover.company"), RuleMode::COVER},
        {QStringLiteral("封面日期"), QStringLiteral("cover.date"), RuleMode::COVER},
    };
    return table;
}

// The result points into the static table, so it stays valid and must not be freed. It is null for
// an unknown name, which callers take to mean that the line is ordinary text.
const RuleName* find_rule(const QString& name) {
    for (const RuleName& r : rule_table())
        if (r.name == name) return &r;
    return nullptr;
}

// Field name → key suffix, in the order in which later fields win.
const std::vector<std::pair<QString, QString>>& field_table() {
    // Several names share a suffix, and _apply_rule_values walks this table rather than the rule's
    // own order. With "缩进=0；首行缩进=2字符" both write `indent`, and 缩进 wins because it stands later
    // here.
    static const std::vector<std::pair<QString, QString>> table = {
        {QStringLiteral("颜色"), QStringLiteral("color")},        {QStringLiteral("对齐"), QStringLiteral("alignment")},
        {QStringLiteral("对齐方式"), QStringLiteral("alignment")}, {QStringLiteral("行距"), QStringLiteral("line_spacing")},
        {QStringLiteral("首行缩进"), QStringLiteral("indent")},    {QStringLiteral("缩进"), QStringLiteral("indent")},
        {QStringLiteral("段前距"), QStringLiteral("before")},      {QStringLiteral("段后距"), QStringLiteral("after")},
        {QStringLiteral("内容"), QStringLiteral("content")},       {QStringLiteral("页码样式"), QStringLiteral("page_style")},
        {QStringLiteral("页码格式"), QStringLiteral("page_format")}, {QStringLiteral("与正文距离"), QStringLiteral("distance")},
    };
    return table;
}

QStringList lines_of(const QString& text) {
    // \r\n comes first in the alternation so that a Windows line end counts as one break and does
    // not leave an empty line between two lines.
    static thread_local const QRegularExpression breaks(QStringLiteral("\\r\\n|[\\n\\r\\v\\f\\x{85}\\x{2028}\\x{2029}]"));
    return text.split(breaks);
}

}  // namespace

// A missing key reads as an empty text, so callers can't tell it from a key stored with an empty
// value.
QString _value(const TemplateData& data, const QString& key) { return data.value(key); }

const QStringList& RULE_NAMES() {
    static const QStringList names = [] {
        QStringList n;
        for (const RuleName& r : rule_table()) n << r.name;
        return n;
    }();
    return names;
}

bool _is_rule_line(const QString& text) {
    // Cutting at the ASCII colon and then at the full-width one leaves the text before whichever
    // comes first. A text with no colon is compared whole, so a paragraph that reads just "目录"
    // counts as well.
    QString head = text.section(QLatin1Char(':'), 0, 0);
    head = head.section(QChar(0xFF1A), 0, 0);
    return find_rule(head.trimmed()) != nullptr;
}

// Answers whether anything usable was found. Caption keys are not among the prefixes, so data that
// holds only caption values gives false.
bool _has_effective_template_config(const TemplateData& data) {
    static const QStringList prefixes = {QStringLiteral("cover."), QStringLiteral("heading."), QStringLiteral("body."),
                                         QStringLiteral("toc."),   QStringLiteral("header."),  QStringLiteral("footer.")};
    for (auto it = data.cbegin(); it != data.cend(); ++it) {
        // Extraction stores keys with empty texts for looks it could not determine, so the
        // presence of a key proves nothing.
        if (it.value().isEmpty()) continue;
        // detect_logo_position gives this text when it finds no drawing, and extraction stores it
        // for any document. Without this test every .docx would seem to hold a configuration.
        if (it.key() == QStringLiteral("cover.logo_position") && it.value() == QStringLiteral("未识别")) continue;
        for (const QString& p : prefixes)
            if (it.key().startsWith(p)) return true;
    }
    return false;
}

// Tries UTF-8 first because it is strict: Chinese text in GB18030 rarely forms valid UTF-8, so an
// error is a good sign to try the other encoding. The reverse order could turn UTF-8 bytes into
// wrong characters without an error.
QString _decode_text(const QByteArray& bytes) {
    QByteArray data = bytes;
    if (data.startsWith("\xEF\xBB\xBF")) data.remove(0, 3);
    // Stateless makes a character cut off at the end of the data an error instead of a remainder
    // kept for a next call that never comes.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(data);
    if (!utf8.hasError()) return text;
    // This encoding is looked up by name and may be unavailable in a given Qt build, hence the
    // validity test before decoding.
    QStringDecoder gb("GB18030");
    if (!gb.isValid()) throw TemplateError(QStringLiteral("无法识别模板文本的编码"));
    text = gb.decode(data);
    if (gb.hasError()) throw TemplateError(QStringLiteral("模板文本既不是 UTF-8 也不是 GB18030 编码"));
    return text;
}

QString _read_text_file(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        // The cause is narrowed down in order: no permission, then no such file, then whatever Qt
        // reports. The second half catches a file that exists but is unreadable when Qt gives a
        // different error code.
        if (f.error() == QFileDevice::PermissionsError || (QFileInfo::exists(path) && !QFileInfo(path).isReadable()))
            throw TemplateError(QStringLiteral("没有读取权限"));
        if (!QFileInfo::exists(path)) throw TemplateError(QStringLiteral("文件不存在"));
        throw TemplateError(QStringLiteral("无法读取模板文件：%1").arg(f.errorString()));
    }
    return _decode_text(f.readAll());
}

// ---- rules ----------------------------------------------------------------------------

void _apply_bold(TemplateData& data, const QString& key, const QString& value) {
    // Callers pass the 加粗 value without checking that the rule has one. Empty therefore means "not
    // mentioned" and keeps the weight as it is.
    if (value.isEmpty()) return;
    static const QStringList on = {QStringLiteral("1"), QStringLiteral("是"), QStringLiteral("true"), QStringLiteral("True")};
    static const QStringList off = {QStringLiteral("0"), QStringLiteral("否"), QStringLiteral("false"), QStringLiteral("False")};
    QString text = data.value(key);
    if (on.contains(value)) {
        // The weight is a word inside the font text, added at most once: "黑体" becomes "黑体 Bold".
        // In a combined text it lands behind the size ("黑体 16pt Bold"), so its position can't be
        // relied on.
        if (!text.contains(QStringLiteral("Bold"))) data.insert(key, (text + QStringLiteral(" Bold")).trimmed());
    } else if (off.contains(value)) {
        static thread_local const QRegularExpression bold = re(QStringLiteral("\\s*Bold\\b"));
        text.remove(bold);
        // "黑体 Bold 16pt" becomes "黑体 16pt". Values in neither list change nothing.
        data.insert(key, text.trimmed());
    }
}

// Splits the stored text into its pt size and the rest, replaces the parts the rule names, and
// joins them again. "宋体 10.5pt" with only 字号=9pt gives size "10.5pt" and font "宋体", and the result
// is "宋体 9pt".
void _apply_combined_font(TemplateData& data, const QString& key, const RuleValues& values) {
    static thread_local const QRegularExpression size_re = re(QStringLiteral("\\b\\d+(?:\\.\\d+)?pt\\b"));
    static thread_local const QRegularExpression strip_re = re(QStringLiteral("\\s*\\b\\d+(?:\\.\\d+)?pt\\b"));
    const QString current = data.value(key);
    const auto m = size_re.match(current);
    const QString size = m.hasMatch() ? m.captured(0) : QString();
    QString font = current;
    font.remove(strip_re);
    font = font.trimmed();
    // The rest kept here includes "Bold", so changing only the size keeps the weight. A new font
    // replaces the whole rest, and the weight then has to come from 加粗.
    const QString new_font = values.contains(QStringLiteral("字体")) ? values.value(QStringLiteral("字体")) : font;
    const QString new_size = values.contains(QStringLiteral("字号")) ? values.value(QStringLiteral("字号")) : size;
    data.insert(key, (new_font + QLatin1Char(' ') + new_size).trimmed());
    // Has to come after the insert, which would otherwise overwrite the mark.
    _apply_bold(data, key, values.value(QStringLiteral("加粗")));
}

// Works in two steps: font, size and weight in the form the mode asks for, then the remaining
// fields through field_table. Only fields present in `values` reach that second step, so two rules
// for the same name add up.
void _apply_rule_values(TemplateData& data, const QString& base, RuleMode mode, const RuleValues& values) {
    switch (mode) {
    case RuleMode::SEPARATE:
        if (values.contains(QStringLiteral("字体"))) data.insert(base + QStringLiteral(".font"), values.value(QStringLiteral("字体")));
        if (values.contains(QStringLiteral("字号"))) data.insert(base + QStringLiteral(".size"), values.value(QStringLiteral("字号")));
        // Reads back the font text just stored, so a new font and 加粗=是 in one rule give "黑体 Bold".
        _apply_bold(data, base + QStringLiteral(".font"), values.value(QStringLiteral("加粗")));
        break;
    case RuleMode::COMBINED: _apply_combined_font(data, base + QStringLiteral(".font"), values); break;
    case RuleMode::VALUE: _apply_combined_font(data, base, values); break;
    case RuleMode::COVER: _apply_combined_font(data, base + QStringLiteral("_font"), values); break;
    }
    for (const auto& [field, suffix] : field_table()) {
        // Tests for presence, not for content: "颜色=" stores an empty colour and so clears one
        // measured from the document.
        if (!values.contains(field)) continue;
        const QString value = values.value(field);
        switch (mode) {
        case RuleMode::VALUE:
            // The three caption kinds share these keys, so a 表题注 rule that gives an alignment also
            // replaces the one an earlier 图题注 rule gave. Space after goes under `caption.spacing`.
            if (suffix == QStringLiteral("alignment")) data.insert(QStringLiteral("caption.alignment"), value);
            else if (suffix == QStringLiteral("after")) data.insert(QStringLiteral("caption.spacing"), value);
            else if (suffix == QStringLiteral("before")) data.insert(QStringLiteral("caption.before"), value);
            break;
        case RuleMode::COVER:
            // A cover line takes only the colour from this table; its other fields are dropped.
            if (suffix == QStringLiteral("color")) data.insert(base + QStringLiteral("_color"), value);
            break;
        // SEPARATE and COMBINED land here, giving keys such as "heading.1.before" or
        // "header.distance".
        default: data.insert(base + QLatin1Char('.') + suffix, value);
        }
    }
}

// "一级标题：字体=黑体；字号=16pt；加粗=是" splits into three pieces and stores heading.1.font "黑体 Bold" and
// heading.1.size "16pt". The table and description passes follow over the whole text and overwrite
// values on the same keys.
void _apply_rule_text(TemplateData& data, const QString& text) {
    // The name ends at the first colon of either width, and something must follow it.
    static thread_local const QRegularExpression line_re = re(QStringLiteral("^\\s*([^:：]+)\\s*[:：]\\s*(.+?)\\s*$"));
    // The value may be empty here, which lets a rule clear a field. A piece without an equals sign
    // or colon does not match and is skipped.
    static thread_local const QRegularExpression piece_re = re(QStringLiteral("^\\s*([^=＝:：]+)\\s*[=＝:：]\\s*(.*?)\\s*$"));
    static thread_local const QRegularExpression separators(QStringLiteral("[;；]"));
    for (const QString& line : lines_of(text)) {
        const auto m = line_re.match(line);
        if (!m.hasMatch()) continue;
        const RuleName* rule = find_rule(m.captured(1).trimmed());
        // Ordinary sentences with a colon end here, since their first part is not a rule name.
        if (!rule) continue;
        RuleValues values;
        for (const QString& piece : m.captured(2).split(separators)) {
            const auto p = piece_re.match(piece);
            // A field named twice in one line keeps its last value.
            if (p.hasMatch()) values.insert(p.captured(1).trimmed(), p.captured(2).trimmed());
        }
        _apply_rule_values(data, rule->base, rule->mode, values);
    }
    _apply_markdown_table_rules(data, text);
    _apply_description_rules(data, text);
}

// Expects the columns name, font, size, alignment, bold and, optionally, spacing. Each accepted
// row becomes the same kind of values a rule line gives and goes through _apply_rule_values.
void _apply_markdown_table_rules(TemplateData& data, const QString& text) {
    static thread_local const QRegularExpression row_re = re(QStringLiteral("^\\s*\\|.*\\|\\s*$"));
    static thread_local const QRegularExpression paren_re = re(QStringLiteral("[（(].*?[）)]"));
    static thread_local const QRegularExpression both_re = re(QStringLiteral("段前/段后各\\s*([^\\s，,]+)"));
    static thread_local const QRegularExpression multiple_re = re(QStringLiteral("([0-9.]+)\\s*倍行距"));
    // Row names differ from rule names, and one row can feed two rules: "图/表题注" fills both the
    // figure and the table caption.
    static const QMap<QString, QStringList> rows = {
        {QStringLiteral("封面标题"), {QStringLiteral("封面主标题")}},
        {QStringLiteral("封面副标题"), {QStringLiteral("封面副标题")}},
        {QStringLiteral("一级标题"), {QStringLiteral("一级标题")}},
        {QStringLiteral("二级标题"), {QStringLiteral("二级标题")}},
        {QStringLiteral("三级标题"), {QStringLiteral("三级标题")}},
        {QStringLiteral("正文"), {QStringLiteral("正文")}},
        {QStringLiteral("图/表题注"), {QStringLiteral("图题注"), QStringLiteral("表题注")}},
        {QStringLiteral("页眉/页脚"), {QStringLiteral("页眉"), QStringLiteral("页脚")}},
    };
    for (const QString& line : lines_of(text)) {
        if (!row_re.match(line).hasMatch()) continue;
        QString row = line.trimmed();
        while (row.startsWith(QLatin1Char('|'))) row.remove(0, 1);
        while (row.endsWith(QLatin1Char('|'))) row.chop(1);
        QStringList cells = row.split(QLatin1Char('|'));
        for (QString& c : cells) c = c.trimmed();
        // Four or fewer cells can't hold the columns read below by fixed position, so this also
        // guards cells[4].
        if (cells.size() < 5) continue;
        QString name = cells[0];
        // A remark in brackets is not part of the name: "一级标题（章）" is looked up as "一级标题".
        name.remove(paren_re);
        name = name.trimmed();
        const auto target = rows.constFind(name);
        // The heading row and the dashed separator row of a table drop out here, as their first
        // cells are not known names.
        if (target == rows.constEnd()) continue;
        RuleValues values;
        // These three are set even from an empty cell, and an empty cell then stores an empty
        // text. Bold and spacing are set only when their cell says something recognisable.
        values.insert(QStringLiteral("字体"), cells[1]);
        values.insert(QStringLiteral("字号"), cells[2]);
        values.insert(QStringLiteral("对齐方式"), cells[3]);
        if (cells[4].contains(QStringLiteral("✅"))) values.insert(QStringLiteral("加粗"), QStringLiteral("是"));
        else if (cells[4].contains(QStringLiteral("❌"))) values.insert(QStringLiteral("加粗"), QStringLiteral("否"));
        if (cells.size() > 5) {
            // One number serves both sides: "段前/段后各 0.5行" stores "0.5行" before and after.
            if (const auto m = both_re.match(cells[5]); m.hasMatch()) {
                values.insert(QStringLiteral("段前距"), m.captured(1));
                values.insert(QStringLiteral("段后距"), m.captured(1));
            }
            if (const auto m = multiple_re.match(cells[5]); m.hasMatch())
                values.insert(QStringLiteral("行距"), m.captured(1) + QStringLiteral("倍行距"));
        }
        // A header and footer cell may say more than the alignment itself; if 居中 occurs anywhere
        // in it, the value is cut down to that word.
        if (name == QStringLiteral("页眉/页脚") && cells[3].contains(QStringLiteral("居中")))
            values.insert(QStringLiteral("对齐方式"), QStringLiteral("居中"));
        for (const QString& rule_name : *target)
            if (const RuleName* rule = find_rule(rule_name)) _apply_rule_values(data, rule->base, rule->mode, values);
    }
}

// Picks style words out of free text. "宋体小四号，居中" gives 字体 宋体, 字号 小四 and 对齐方式 居中. What is not
// mentioned stays absent, so it overwrites nothing later.
RuleValues _style_values(const QString& text) {
    static thread_local const QRegularExpression font_re = re(QStringLiteral("(宋体|黑体|楷体|仿宋|微软雅黑)"));
    // The leftmost match wins, so "小四号" is read as 小四 and not as 四号, which isn't in that text.
    static thread_local const QRegularExpression size_re = re(QStringLiteral(
        "(初号|小初|一号|小一|二号|小二|三号|小三|四号|小四|五号|小五|六号|小六|\\d+(?:\\.\\d+)?pt)"));
    RuleValues out;
    if (const auto m = font_re.match(text); m.hasMatch()) out.insert(QStringLiteral("字体"), m.captured(1));
    if (const auto m = size_re.match(text); m.hasMatch()) out.insert(QStringLiteral("字号"), m.captured(1));
    // These tests are exclusive and 居中 is asked first, so a text that names two alignments counts
    // as centred.
    if (text.contains(QStringLiteral("居中"))) out.insert(QStringLiteral("对齐方式"), QStringLiteral("居中"));
    else if (text.contains(QStringLiteral("左对齐"))) out.insert(QStringLiteral("对齐方式"), QStringLiteral("左对齐"));
    else if (text.contains(QStringLiteral("右对齐"))) out.insert(QStringLiteral("对齐方式"), QStringLiteral("右对齐"));
    return out;
}

// Reads descriptive sentences with fixed patterns, each on its own and independent of the others.
// It runs as the last pass, so a match replaces what a rule line or a table row stored under the
// same key.
void _apply_description_rules(TemplateData& data, const QString& input) {
    QString text = input;
    // Markdown emphasis would stand between a word and its colon ("**页眉**：") and keep the patterns
    // from matching.
    text.remove(QStringLiteral("**"));
    // Searches the whole text and returns the first match only, so a second sentence of the same
    // form has no effect.
    auto find = [&](const QString& pattern) { return re(pattern).match(text); };

    // 1. Header distance.
    if (const auto m = find(QStringLiteral("-\\s*页眉[：:]\\s*([^，,\\n]+)")); m.hasMatch())
        data.insert(QStringLiteral("header.distance"), m.captured(1).trimmed());
    // 2. Cover placement.
    const std::vector<std::tuple<QString, QString, QString>> areas = {
        {QStringLiteral("顶部"), QStringLiteral("LOGO/名称"), QStringLiteral("cover.logo_position")},
        {QStringLiteral("中间"), QStringLiteral("论文标题"), QStringLiteral("cover.title_position")},
        {QStringLiteral("下方"), QStringLiteral("副标题"), QStringLiteral("cover.subtitle_position")},
        {QStringLiteral("底部"), QStringLiteral("提交日期"), QStringLiteral("cover.date_position")},
    };
    // The words inside the brackets decide: "顶部：LOGO/名称（居中）" stores cover.logo_position "顶部居中".
    // Without 居中 there, the key keeps its earlier value.
    for (const auto& [area, word, key] : areas) {
        const auto m = find(QRegularExpression::escape(area) + QStringLiteral("[：:][^\\n]*") + QRegularExpression::escape(word) +
                            QStringLiteral("[^\\n]*?[（(]([^）)]+)[）)]"));
        if (m.hasMatch() && m.captured(1).contains(QStringLiteral("居中"))) data.insert(key, area + QStringLiteral("居中"));
    }
    // 3. The date's font.
    if (const auto m = find(QStringLiteral("底部[：:][^\\n]*提交日期[（(]([^）)]+)[）)]")); m.hasMatch()) {
        const RuleValues v = _style_values(m.captured(1));
        // Only font and size are passed on; an alignment found in the same brackets is left out.
        RuleValues font;
        if (v.contains(QStringLiteral("字体"))) font.insert(QStringLiteral("字体"), v.value(QStringLiteral("字体")));
        if (v.contains(QStringLiteral("字号"))) font.insert(QStringLiteral("字号"), v.value(QStringLiteral("字号")));
        // With nothing found, the call would still write the key, as an empty text if it was not
        // there yet.
        if (!font.isEmpty()) _apply_combined_font(data, QStringLiteral("cover.date_font"), font);
    }
    // 4. First-level contents entries.
    if (const auto m = find(QStringLiteral("一级目录[：:][^\\n]*?[（(]([^）)]+)[）)]")); m.hasMatch())
        _apply_rule_values(data, QStringLiteral("toc"), RuleMode::SEPARATE, _style_values(m.captured(1)));
    // 5. Second-level contents indent.
    if (const auto m = find(QStringLiteral("二级目录[：:][^\\n]*?缩进\\s*([^，,）)\\n]+)")); m.hasMatch())
        data.insert(QStringLiteral("toc.indent"), QStringLiteral("二级：") + m.captured(1).trimmed());
    // 6. Contents leader.
    if (text.contains(QStringLiteral("页码右对齐")) && text.contains(QStringLiteral("使用点线连接标题与页码")))
        data.insert(QStringLiteral("toc.page_style"), QStringLiteral("右对齐，点线连接"));
    // 7. Body paragraphs.
    if (const auto m = find(QStringLiteral("正文每段首行缩进\\s*([^，,\\s]+).*?段前/段后\\s*([^，,\\s]+).*?([0-9.]+\\s*倍行距)"));
        m.hasMatch()) {
        // "正文每段首行缩进2字符，段前/段后0行，1.5 倍行距" gives indent "2字符", before and after "0行", and line
        // spacing "1.5倍行距". All three parts must be present, or none of the four keys is written.
        data.insert(QStringLiteral("body.indent"), m.captured(1));
        data.insert(QStringLiteral("body.before"), m.captured(2));
        data.insert(QStringLiteral("body.after"), m.captured(2));
        QString spacing = m.captured(3);
        spacing.remove(re(QStringLiteral("\\s")));
        data.insert(QStringLiteral("body.line_spacing"), spacing);
    }
    // 8. Header content and its style.
    if (const auto m = find(QStringLiteral("页眉[：:][^\\n]*?为\\s*([^（(\\n]+)[（(]([^）)]+)[）)]")); m.hasMatch()) {
        // "页眉：内容为论文题目（宋体，小五，居中）" stores the content "论文题目", the font "宋体 小五" when none was set
        // before, and the alignment 居中.
        data.insert(QStringLiteral("header.content"), m.captured(1).trimmed());
        const RuleValues v = _style_values(m.captured(2));
        RuleValues font;
        if (v.contains(QStringLiteral("字体"))) font.insert(QStringLiteral("字体"), v.value(QStringLiteral("字体")));
        if (v.contains(QStringLiteral("字号"))) font.insert(QStringLiteral("字号"), v.value(QStringLiteral("字号")));
        if (!font.isEmpty()) _apply_combined_font(data, QStringLiteral("header.font"), font);
        if (m.captured(2).contains(QStringLiteral("居中"))) data.insert(QStringLiteral("header.alignment"), QStringLiteral("居中"));
    }
    // 9. Body page numbers.
    if (find(QStringLiteral("正文及以后[：:].*?阿拉伯数字")).hasMatch()) {
        // Replaces a footer text read earlier as well, because the footer is now described as a
        // page number.
        data.insert(QStringLiteral("footer.content"), QStringLiteral("页码"));
        data.insert(QStringLiteral("footer.page_style"), QStringLiteral("页码"));
        data.insert(QStringLiteral("footer.page_format"), QStringLiteral("阿拉伯数字"));
    }
    // 10. Front matter page rule.
    if (const auto m = find(QStringLiteral("封面、声明、摘要、目录[：:]\\s*(使用[^\\n]+?)[，,]\\s*(居中)")); m.hasMatch()) {
        const QString rule = m.captured(1).trimmed() + QStringLiteral("，") + m.captured(2);
        // One sentence covers the four parts before the body, so the same text, for example
        // "使用罗马数字，居中", goes under four keys.
        for (const char* key : {"footer.cover_page_rule", "footer.declaration_page_rule", "footer.abstract_page_rule",
                                "footer.toc_page_rule"})
            data.insert(QString::fromLatin1(key), rule);
    }
    // 11. Body page rule.
    if (const auto m = find(QStringLiteral("正文及以后[：:]\\s*(使用[^\\n]+?)[，,]\\s*(居中)(?:[，,]\\s*(从正文第\\s*1\\s*页开始))?"));
        m.hasMatch()) {
        QStringList parts{m.captured(1).trimmed(), m.captured(2)};
        // The last group is optional, and a start of -1 means it took no part in the match. If it
        // did, "从正文第 1 页开始" loses its spaces and becomes the third part of the rule.
        if (m.capturedStart(3) >= 0) {
            QString from = m.captured(3);
            from.remove(re(QStringLiteral("\\s")));
            parts << from;
        }
        data.insert(QStringLiteral("footer.body_page_rule"), parts.join(QStringLiteral("，")));
    }
    // 12. Caption numbering patterns.
    QStringList patterns;
    // The patterns are gathered in the order figure, table, formula. A kind without one leaves no
    // gap, so the joined text does not say which kind a part belongs to.
    for (const char* label : {"图题注", "表题注", "公式题注"}) {
        const auto m = find(QString::fromUtf8(label) + QStringLiteral("[：:][^\\n]*?格式为[“\"]([^”\"]+)"));
        if (m.hasMatch()) patterns << m.captured(1).trimmed();
    }
    if (!patterns.isEmpty()) data.insert(QStringLiteral("caption.numbering"), patterns.join(QStringLiteral(" / ")));
}

// ---- template documents ---------------------------------------------------------------

QString _size_text(double pt) { return QString::number(pt, 'g', 6) + QStringLiteral("pt"); }
// A point is 20 twips: 480 gives "24pt" and 210 gives "10.5pt". The form without trailing zeros is
// one that the size pattern in _apply_combined_font can find again.
QString _length_text_twips(int twips) { return _size_text(docx::units::twips_to_pt(twips)); }

namespace {

// A number in hundredths ("25" → "0.25", "200" → "2").
QString hundredths(int value) { return QString::number(value / 100.0, 'g', 6); }

// The first run whose text is not blank, or an invalid run.
docx::Run first_text_run(const docx::Paragraph& p) {
    // A run of spaces may carry a format that the visible text does not have, so it is passed over
    // as a sample.
    for (const docx::Run& r : p.runs())
        if (!r.text().trimmed().isEmpty()) return r;
    return docx::Run();
}

// The font name text (" Bold" included) and, with `include_size`, the size.
QString font_text(const docx::Paragraph& p, bool include_size) {
    const docx::EffectiveRun look = docx::effective_run(p, first_text_run(p));
    QString name = look.ascii.value_or(QString());
    if (name.isEmpty()) name = look.east_asia.value_or(QString());
    // A Chinese template names its East Asian face: that is the face its text shows.
    if (look.east_asia && !look.east_asia->isEmpty()) name = *look.east_asia;
    // The parts are joined as name, weight, size ("黑体 Bold 16pt"), the form that _apply_bold and
    // _apply_combined_font take apart when a rule changes it.
    QStringList parts;
    if (!name.isEmpty()) parts << name;
    if (look.bold.value_or(false)) parts << QStringLiteral("Bold");
    if (include_size && look.size_pt) parts << _size_text(*look.size_pt);
    return parts.join(QLatin1Char(' '));
}

QString size_text(const docx::Paragraph& p) {
    const docx::EffectiveRun look = docx::effective_run(p, first_text_run(p));
    return look.size_pt ? _size_text(*look.size_pt) : QString();
}

QString color_text(const docx::Paragraph& p) {
    const docx::EffectiveRun look = docx::effective_run(p, first_text_run(p));
    // Six characters means a hex colour. The WordprocessingML value "auto" fails the length test
    // and gives an empty text instead of "#auto".
    return look.color && look.color->size() == 6 ? QLatin1Char('#') + *look.color : QString();
}

QString alignment_text(const docx::EffectiveParagraph& look) {
    return alignment_name_for_jc(look.jc.value_or(QString()));
}

// Space before or after: in lines when the paragraph gives it in lines (those win in a
// word processor), else in points; nothing when 0.
QString spacing_text(const std::optional<int>& lines, const std::optional<int>& twips) {
    // Lines are stored in hundredths: 50 gives "0.5行" even with a twips value beside it. With 0
    // lines and 120 twips the result is "6pt".
    if (lines && *lines != 0) return hundredths(*lines) + QStringLiteral("行");
    if (twips && *twips != 0) return _length_text_twips(*twips);
    return {};
}

// The first-line indent: in characters when given so, else in points; a hanging indent
// is negative.
QString indent_text(const docx::EffectiveParagraph& look) {
    // A hanging indent is asked before a first-line indent within each unit, and characters before
    // twips. 200 hanging hundredths give "-2字符", and 480 first-line twips give "24pt".
    if (look.hanging_chars && *look.hanging_chars != 0) return QLatin1Char('-') + hundredths(*look.hanging_chars) + QStringLiteral("字符");
    if (look.first_line_chars && *look.first_line_chars != 0) return hundredths(*look.first_line_chars) + QStringLiteral("字符");
    if (look.hanging_twips && *look.hanging_twips != 0) return _length_text_twips(-*look.hanging_twips);
    if (look.first_line_twips && *look.first_line_twips != 0) return _length_text_twips(*look.first_line_twips);
    return {};
}

QString line_spacing_text(const docx::EffectiveParagraph& look) {
    if (!look.line) return {};
    // WordprocessingML treats a missing line rule as "auto".
    const QString rule = look.line_rule.value_or(QStringLiteral("auto"));
    // Under these two rules the value is a length in twips, so 400 gives "20pt"; otherwise it
    // counts 240ths of a line, and 360 gives "1.5 倍行距".
    if (rule == QStringLiteral("exact") || rule == QStringLiteral("atLeast")) return _length_text_twips(*look.line);
    return QString::number(*look.line / docx::units::LINE_UNITS, 'g', 6) + QStringLiteral(" 倍行距");
}

// Writes its eight keys even where the look is unknown, then with an empty text. The key names
// match those of a SEPARATE rule, which lets a written rule replace single values afterwards.
void add_paragraph_style(TemplateData& data, const QString& key, const docx::Paragraph& p) {
    const docx::EffectiveParagraph look = docx::effective_paragraph(p);
    data.insert(key + QStringLiteral(".font"), font_text(p, false));
    data.insert(key + QStringLiteral(".size"), size_text(p));
    data.insert(key + QStringLiteral(".color"), color_text(p));
    data.insert(key + QStringLiteral(".alignment"), alignment_text(look));
    data.insert(key + QStringLiteral(".before"), spacing_text(look.before_lines, look.before_twips));
    data.insert(key + QStringLiteral(".after"), spacing_text(look.after_lines, look.after_twips));
    data.insert(key + QStringLiteral(".line_spacing"), line_spacing_text(look));
    data.insert(key + QStringLiteral(".indent"), indent_text(look));
}

// Uses the underscore keys of the COVER mode, so that a written cover rule meets the same entries.
// The size is part of the font text here.
void add_text_style(TemplateData& data, const QString& key, const docx::Paragraph& p) {
    data.insert(key + QStringLiteral("_font"), font_text(p, true));
    data.insert(key + QStringLiteral("_color"), color_text(p));
}

// The paragraphs of a header or footer part, those in content controls included.
std::vector<docx::Paragraph> part_paragraphs(docx::Document& doc, xmlNode* root) {
    std::vector<docx::Paragraph> out;
    // A section may have no such part; the callers' loops then simply have nothing to visit.
    if (!root) return out;
    for (xmlNode* p : x::descendants(root, "p")) out.emplace_back(p, &doc);
    return out;
}

bool has_field(const docx::Paragraph& p) {
    return docx::field::contains_field(p.element());
}

bool part_has_drawing(xmlNode* root) {
    for (xmlNode* p : x::children(root, "p"))
        if (x::has_descendant(p, "drawing")) return true;
    return false;
}

QString page_format_text(const QString& xml) {
    // Looks for the field's format switch in the serialised XML. The last return is also the
    // answer when no switch is found, so the caller has to check whether Arabic was really asked
    // for.
    if (xml.contains(QStringLiteral("ROMAN"))) return QStringLiteral("罗马数字");
    if (xml.contains(QStringLiteral("CHINESENUM3"))) return QStringLiteral("中文数字");
    return QStringLiteral("阿拉伯数字");
}

QString detect_logo_position(docx::Document& doc, const DocumentIndex& index) {
    std::vector<docx::Section> sections = doc.sections();
    // Headers and footers are searched before the pages, so a drawing in any section's default
    // header or footer decides over one on the cover.
    for (const docx::Section& s : sections) {
        if (part_has_drawing(s.header().element_if_any())) return QStringLiteral("页眉");
        if (part_has_drawing(s.footer().element_if_any())) return QStringLiteral("页脚");
    }
    for (const IndexedParagraph& item : index.paragraphs()) {
        if (!x::has_descendant(item.paragraph.element(), "drawing")) continue;
        // The first paragraph with a drawing settles the answer; any alignment other than centre,
        // right or end, including none, counts as left.
        const QString jc = item.paragraph.alignment().value_or(QString());
        if (jc == QStringLiteral("center")) return QStringLiteral("居中");
        if (jc == QStringLiteral("right") || jc == QStringLiteral("end")) return QStringLiteral("右上角");
        return QStringLiteral("左上角");
    }
    return QStringLiteral("未识别");
}

}  // namespace

// Takes one paragraph per kind as the sample for that kind. A kind with no sample writes no keys,
// which sets it apart from a kind whose look is partly empty. Paragraphs in `ignored` are the
// template's own rule lines, whose look should not pass for a sample's.
TemplateData _extract_template_data(docx::Document& doc, const QSet<const xmlNode*>& ignored) {
    TemplateData data;
    const DocumentIndex index(doc);
    const auto& items = index.paragraphs();
    auto is_ignored = [&](const IndexedParagraph& item) { return ignored.contains(item.paragraph.element()); };

    // Cover: the lines the index gives the title, subtitle, unit and date slots.
    const std::vector<std::pair<CoverSlot, QString>> cover_slots = {{CoverSlot::TITLE, QStringLiteral("cover.title")},
                                                              {CoverSlot::SUBTITLE, QStringLiteral("cover.subtitle")},
                                                              {CoverSlot::UNIT, QStringLiteral("cover.company")},
                                                              {CoverSlot::DATE, QStringLiteral("cover.date")}};
    for (const auto& [slot, key] : cover_slots)
        for (const IndexedParagraph& item : items)
            if (item.role == Role::COVER_LINE && item.cover_slot == slot && !is_ignored(item)) {
                add_text_style(data, key, item.paragraph);
                // Leaves only the inner loop: the next slot searches again from the first
                // paragraph.
                break;
            }
    data.insert(QStringLiteral("cover.logo_position"), detect_logo_position(doc, index));

    // Contents: the first entry.
    for (const IndexedParagraph& item : items) {
        if (item.role != Role::TOC_ENTRY || is_ignored(item)) continue;
        add_paragraph_style(data, QStringLiteral("toc"), item.paragraph);
        data.insert(QStringLiteral("toc.page_style"),
                    docx::effective_paragraph(item.paragraph).dotted_tab_leader ? QStringLiteral("点状引导线") : QString());
        break;
    }

    // Headings: per level, a heading in a heading style first, else the first one.
    const HeadingDetection headings = index.headings();
    for (int level = 1; level <= 5; ++level) {
        const auto it = headings.find(static_cast<HeadingLevel>(level));
        if (it == headings.end()) continue;
        int chosen = -1;
        for (const HeadingItem& h : it->second) {
            // The index reports headings by their position in its paragraph list, which is why
            // `items` must come from the same index object.
            const IndexedParagraph& item = items[static_cast<std::size_t>(h.first)];
            if (is_ignored(item)) continue;
            const auto styled = recognise::heading_style_map().constFind(item.style_name);
            if (styled != recognise::heading_style_map().constEnd() && static_cast<int>(*styled) == level) {
                chosen = h.first;
                break;
            }
            // Keeps the first usable heading while the search for a styled one goes on. If 14 is a
            // plain second-level heading and 30 has a second-level style, 14 is held until 30
            // replaces it; with no styled heading, 14 stays.
            if (chosen < 0) chosen = h.first;
        }
        if (chosen >= 0)
            add_paragraph_style(data, QStringLiteral("heading.%1").arg(level), items[static_cast<std::size_t>(chosen)].paragraph);
    }

    // Captions: the first of each kind; the first found over the kinds gives the shared values.
    const CaptionDetection captions = index.captions();
    const std::vector<std::pair<QString, QString>> kinds = {{QStringLiteral("图"), QStringLiteral("caption.figure")},
                                                            {QStringLiteral("表"), QStringLiteral("caption.table")},
                                                            {QStringLiteral("公式"), QStringLiteral("caption.formula")}};
    bool shared = false;
    for (const auto& [kind, key] : kinds) {
        const auto& list = captions.at(kind);
        if (list.empty()) continue;
        const docx::Paragraph& p = items[static_cast<std::size_t>(list.front().index)].paragraph;
        data.insert(key, font_text(p, true));
        if (!shared) {
            shared = true;
            const docx::EffectiveParagraph look = docx::effective_paragraph(p);
            data.insert(QStringLiteral("caption.alignment"), alignment_text(look));
            // The same key that a caption rule's 段后距 writes. Space before is not measured here, so
            // `caption.before` comes from a written rule.
            data.insert(QStringLiteral("caption.spacing"), spacing_text(look.after_lines, look.after_twips));
        }
    }

    // Body: the first body paragraph of the first chapter (the front matter's texts,
    // a declaration or an abstract, are often set apart), else the first one.
    int body = -1;
    // A negative first chapter is raised to 0, which makes this a search of the whole document.
    // The loop below runs only while `body` is still negative.
    for (int i = std::max(0, index.first_chapter()); i < static_cast<int>(items.size()) && body < 0; ++i)
        if (items[static_cast<std::size_t>(i)].role == Role::BODY && !is_ignored(items[static_cast<std::size_t>(i)])) body = i;
    for (int i = 0; i < static_cast<int>(items.size()) && body < 0; ++i)
        if (items[static_cast<std::size_t>(i)].role == Role::BODY && !is_ignored(items[static_cast<std::size_t>(i)])) body = i;
    if (body >= 0) add_paragraph_style(data, QStringLiteral("body"), items[static_cast<std::size_t>(body)].paragraph);

    // Header: the first header line, over the sections in order, that shows text of its
    // own; a line whose text is a field's result (STYLEREF: the chapter title) says
    // nothing about what the header should read. Default headers first, then even and
    // first-page ones.
    std::vector<docx::Section> sections = doc.sections();
    bool header_found = false;
    // The kinds form the outer loop, so the default headers of all sections are tried before any
    // even or first-page one. The flag carries the exit through all three loops.
    for (docx::HeaderFooterKind kind :
         {docx::HeaderFooterKind::Default, docx::HeaderFooterKind::Even, docx::HeaderFooterKind::First}) {
        for (const docx::Section& s : sections) {
            for (const docx::Paragraph& p : part_paragraphs(doc, s.header(kind).element_if_any())) {
                const QString text = p.text().trimmed();
                if (text.isEmpty() || has_field(p)) continue;
                data.insert(QStringLiteral("header.content"), text);
                data.insert(QStringLiteral("header.font"), font_text(p, true));
                data.insert(QStringLiteral("header.alignment"), alignment_text(docx::effective_paragraph(p)));
                // The distance belongs to the section whose line was chosen and is stored in
                // centimetres with one decimal: 851 twips are about 15.01 mm and give "1.5 cm".
                if (const auto d = s.header_distance())
                    data.insert(QStringLiteral("header.distance"),
                                QString::number(docx::units::twips_to_mm(*d) / 10.0, 'f', 1) + QStringLiteral(" cm"));
                header_found = true;
                break;
            }
            if (header_found) break;
        }
        if (header_found) break;
    }
    // Footer: the first default footer line with text or a page number. The number's
    // format is its field's switch, else the section's page-number format.
    bool footer_found = false;
    for (const docx::Section& s : sections) {
        for (const docx::Paragraph& p : part_paragraphs(doc, s.footer().element_if_any())) {
            const QString text = p.text().trimmed();
            const QString xml = x::serialize(p.element());
            // The field code is not part of the visible text, and a number that was never
            // calculated may show nothing. Searching the XML keeps such a line from being skipped
            // as blank.
            const bool page = xml.contains(QStringLiteral("PAGE"));
            if (text.isEmpty() && !page) continue;
            data.insert(QStringLiteral("footer.content"), text.isEmpty() ? QStringLiteral("页码") : text);
            data.insert(QStringLiteral("footer.font"), font_text(p, true));
            data.insert(QStringLiteral("footer.alignment"), alignment_text(docx::effective_paragraph(p)));
            if (page) {
                data.insert(QStringLiteral("footer.page_style"), QStringLiteral("页码"));
                QString format = page_format_text(xml);
                const QString section_format = s.page_number_format().value_or(QString());
                // Arabic may be only the fallback of page_format_text. Without an Arabic switch in
                // the field, the section's own format decides: "upperRoman" gives 罗马数字, and a name
                // starting with "chinese" gives 中文数字.
                if (format == QStringLiteral("阿拉伯数字") && !xml.contains(QStringLiteral("Arabic"), Qt::CaseInsensitive)) {
                    if (section_format.endsWith(QStringLiteral("Roman"))) format = QStringLiteral("罗马数字");
                    else if (section_format.startsWith(QStringLiteral("chinese"))) format = QStringLiteral("中文数字");
                }
                data.insert(QStringLiteral("footer.page_format"), format);
            }
            footer_found = true;
            break;
        }
        if (footer_found) break;
    }
    return data;
}

// The suffix is lower-cased first, so "DOCX" is accepted too. Anything but txt and docx is refused
// before the file is opened.
TemplateData load_template(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    TemplateData data;
    if (suffix == QStringLiteral("txt")) {
        _apply_rule_text(data, _read_text_file(path));
        return data;
    }
    if (suffix != QStringLiteral("docx")) throw TemplateError(QStringLiteral("不支持的模板文件格式"));
    std::unique_ptr<docx::Document> doc;
    try {
        doc = docx::Document::open(path);
        // Holds bare node pointers into `doc`, so it is of use only while that document is open
        // and its paragraphs are not replaced.
        QSet<const xmlNode*> ignored;
        QStringList texts;
        for (const docx::Paragraph& p : doc->paragraphs()) {
            const QString text = p.text();
            texts << text;
            if (_is_rule_line(text)) ignored.insert(p.element());
        }
        data = _extract_template_data(*doc, ignored);
        // Must follow the extraction, whose result would otherwise replace the map and lose the
        // rules. Joining with line feeds keeps each paragraph a line of its own, as the rule
        // patterns need.
        _apply_rule_text(data, texts.join(QLatin1Char('\n')));
    } catch (const docx::DocxError& e) {
        // Gives a document that can't be opened the same error type as an unreadable text file,
        // with the library's message inside.
        throw TemplateError(QStringLiteral("模板文档无法打开：%1").arg(e.message()));
    }
    return data;
}

}  // namespace core::tmpl
