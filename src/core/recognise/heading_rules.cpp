/*
 * Judges a paragraph's text and formatting for signs of a heading. match_numbered_level turns away
 * unlikely openings and list markers, then takes the first pattern that fits; numbered_marker
 * builds on that level and adds the pattern, prefix and number. Neither of them consults
 * is_body_like_text, so a caller has to combine the answers. The functions at the end read runs
 * and paragraph properties instead of text. Tables and expressions are function-local statics,
 * built on first use.
 */
#include "core/recognise/heading_rules.h"

#include "core/vocabulary.h"

#include <algorithm>

namespace core::recognise {

namespace {

constexpr int BODY_LIKE_MIN_LENGTH = 100;  // longer than this is body text

// Length in characters (code points), not UTF-16 units.
int char_count(const QString& text) {
    int n = 0;
    for (QChar c : text)
        if (!c.isLowSurrogate()) ++n;
    return n;
}

// Without the clamp the cast could yield a value no HeadingLevel names; 7 becomes H5 and 0 becomes
// H1.
HeadingLevel level_from_number(int n) { return static_cast<HeadingLevel>(std::clamp(n, 1, 5)); }

}  // namespace

// The lookup is exact, case and space included: "HEADING 1" and "标题1" are not keys.
const QHash<QString, HeadingLevel>& heading_style_map() {
    static const QHash<QString, HeadingLevel> map = [] {
        QHash<QString, HeadingLevel> m;
        for (int n = 1; n <= 5; ++n) {
            const QString num = QString::number(n);
            m.insert(QStringLiteral("Heading ") + num, level_from_number(n));
            m.insert(QStringLiteral("heading ") + num, level_from_number(n));
            m.insert(QStringLiteral("标题 ") + num, level_from_number(n));
        }
        return m;
    }();
    return map;
}

// Order decides the result: "1.2.3" also fits the H2 pattern through "1.2" and the H1 pattern
// through "1.", so the H3 entry has to be tried before them.
const std::vector<std::pair<HeadingLevel, QRegularExpression>>& numbered_patterns() {
    static const std::vector<std::pair<HeadingLevel, QRegularExpression>> patterns = {
        {HeadingLevel::H5, unicode_re(QStringLiteral(R"(^(?:\d+\.\d+\.\d+\.\d+\.\d+|[A-Z][.、]))"))},
        {HeadingLevel::H4, unicode_re(QStringLiteral(R"(^(?:\d+\.\d+\.\d+\.\d+))"))},
        {HeadingLevel::H3, unicode_re(QStringLiteral(R"(^(?:\d+\.\d+\.\d+))"))},
        {HeadingLevel::H2,
         unicode_re(QStringLiteral(R"(^(?:[（(][一二三四五六七八九十]+[）)]|\d+\.\d+|第[一二三四五六七八九十]+节|第\d+节))"))},
        {HeadingLevel::H1,
         unicode_re(QStringLiteral(R"(^(?:第[一二三四五六七八九十]+章|第\d+章|[一二三四五六七八九十]+、|\d+[.、]))"))},
    };
    return patterns;
}

std::optional<HeadingLevel> match_numbered_level(const QString& text) {
    // Every pattern begins with a digit, a capital letter, a bracket, 第 or a Chinese
    // numeral: a line that begins otherwise is passed over without running them.
    static const QString openers = QStringLiteral("（(第一二三四五六七八九十");
    if (text.isEmpty()) return std::nullopt;
    const QChar first = text.front();
    const bool letter = first >= QLatin1Char('A') && first <= QLatin1Char('Z');
    // A capital counts only with "." or "、" right behind it, so an English line such as "Abstract"
    // stops here; the size test guards text[1].
    if (!first.isDigit() && !openers.contains(first) &&
        !(letter && text.size() > 1 && (text[1] == QLatin1Char('.') || text[1] == QChar(u'、'))))
        return std::nullopt;
    if (is_list_marker(text)) return std::nullopt;
    for (const auto& [level, re] : numbered_patterns())
        if (re.match(text).hasMatch()) return level;
    return std::nullopt;
}

namespace {

// 一 … 九十九 (and 百 for a hundred), 〇/零 as 0; -1 when the text is no such numeral.
int chinese_number(const QString& s) {
    static const QString digits = QStringLiteral("〇一二三四五六七八九");
    if (s == QStringLiteral("百")) return 100;
    int value = 0;
    int pending = -1;  // a digit not yet multiplied
    // "二十三": 二 waits in pending, 十 turns it into 20, 三 waits and is added at the end, giving 23. A
    // leading 十 finds nothing pending and counts as 10, so "十二" is 12.
    for (QChar c : s) {
        if (c == QChar(u'零')) c = QChar(u'〇');
        // A digit's place in the string is its value; two digits in a row, as in "二三", are
        // refused.
        if (const qsizetype d = digits.indexOf(c); d >= 0) {
            if (pending >= 0) return -1;
            pending = static_cast<int>(d);
        } else if (c == QChar(u'十')) {
            value += (pending < 0 ? 1 : pending) * 10;
            pending = -1;
        } else {
            return -1;
        }
    }
    return value + std::max(pending, 0);
}

// Decimal digits of any script ("１２" → 12); -1 when not all digits.
int decimal_number(const QString& s) {
    // Six digits at most keep the value below a million, so the int cannot overflow.
    if (s.isEmpty() || s.size() > 6) return -1;
    int value = 0;
    for (QChar c : s) {
        const int d = c.digitValue();
        if (d < 0) return -1;
        value = value * 10 + d;
    }
    return value;
}

int number_of(const QString& s) {
    const int d = decimal_number(s);
    return d >= 0 ? d : chinese_number(s);
}

bool is_han(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0x3400 && u <= 0x4DBF) || c.isHighSurrogate();
}

}  // namespace

std::optional<NumberedMarker> numbered_marker(const QString& text) {
    const std::optional<HeadingLevel> level = match_numbered_level(text);
    if (!level) return std::nullopt;
    static const QRegularExpression chapter = unicode_re(QStringLiteral(R"(^第\s*([一二三四五六七八九十百零〇\d]+)\s*([章节]))"));
    static const QRegularExpression chinese = unicode_re(QStringLiteral(R"(^([一二三四五六七八九十]+)、)"));
    static const QRegularExpression bracketed = unicode_re(QStringLiteral(R"(^[（(]([一二三四五六七八九十]+)[）)])"));
    static const QRegularExpression dotted = unicode_re(QStringLiteral(R"(^((?:\d+\.)*)(\d+)([.、]?))"));
    static const QRegularExpression letter = unicode_re(QStringLiteral(R"(^([A-Z])([.、]))"));
    NumberedMarker m;
    m.level = *level;
    // The five expressions open on different characters, so at most one can fit and their order is
    // free.
    if (const auto c = chapter.match(text); c.hasMatch()) {
        m.pattern = QStringLiteral("第X") + c.captured(2);
        m.number = number_of(c.captured(1));
    } else if (const auto c2 = chinese.match(text); c2.hasMatch()) {
        m.pattern = QStringLiteral("一、");
        m.number = number_of(c2.captured(1));
    } else if (const auto b = bracketed.match(text); b.hasMatch()) {
        // Either bracket form gives the same pattern, so "(二)" and "（二）" count as one numbering
        // style.
        m.pattern = QStringLiteral("（一）");
        m.number = number_of(b.captured(1));
    } else if (const auto l = letter.match(text); l.hasMatch()) {
        m.pattern = QStringLiteral("A") + l.captured(2);
        m.number = l.captured(1).at(0).unicode() - u'A' + 1;
    } else if (const auto d = dotted.match(text); d.hasMatch()) {
        const QString prefix = d.captured(1);
        // "1.2.3" splits into prefix "1.2.", its last dot kept, and number 3; two dots make depth
        // 3 and the pattern "1.1.1".
        const int depth = static_cast<int>(prefix.count(QLatin1Char('.'))) + 1;
        m.prefix = prefix;
        m.number = number_of(d.captured(2));
        // "1." and "1、" are patterns of their own; "1.1", "1.1.1", … by depth.
        m.pattern = depth == 1 ? QStringLiteral("1") + d.captured(3) : QStringLiteral("1") + QStringLiteral(".1").repeated(depth - 1);
    } else {
        return std::nullopt;
    }
    // A number the readers refuse, such as "二三、" or one of seven digits, drops the marker, though
    // match_numbered_level still gives a level.
    if (m.number < 0) return std::nullopt;
    return m;
}

bool is_list_marker(const QString& text) {
    // A marker begins with a digit, a circled number, a bracket or a small letter.
    if (text.isEmpty()) return false;
    // Each alternative of the expression below needs its opening character admitted here, or it
    // can never match.
    if (const QChar first = text.front(); !first.isDigit() && !(first >= QChar(u'①') && first <= QChar(u'⑳')) &&
                                          first != QChar(u'（') && first != QLatin1Char('(') &&
                                          !(first >= QLatin1Char('a') && first <= QLatin1Char('z')))
        return false;
    // A small letter with a plain dot is a marker only when no Latin letter follows: "a. text" is,
    // "e.g." is not.
    static const QRegularExpression re = unicode_re(
        QStringLiteral(R"(^(?:\d+\s*[）)]|[①-⑳]|[（(]\s*\d+\s*[）)]|[a-z]\s*[）．)]|[a-z]\.(?![A-Za-z])))"));
    return re.match(text).hasMatch();
}

bool reads_as_code(const QString& text) {
    if (text.isEmpty()) return false;
    const QChar last = text.back();
    if (last == QLatin1Char(';') || last == QLatin1Char('{') || last == QLatin1Char('}')) return true;
    static const char* const tokens[] = {"();", "->", "::", "#include", "==", "!=", "+=", "&&", "||", "</", "/>"};
    // These tokens mark code even beside Chinese; the weaker signs further down are tried only on
    // lines without Han characters.
    for (const char* t : tokens)
        if (text.contains(QLatin1String(t))) return true;
    if (std::any_of(text.begin(), text.end(), is_han)) return false;
    // Without Chinese: an assignment, a call closing the line, or mostly symbols.
    static const QRegularExpression call = unicode_re(QStringLiteral(R"([A-Za-z_]\w*\([^()]*\)$)"));
    if (text.contains(QLatin1Char('=')) || (last == QLatin1Char(')') && call.match(text).hasMatch() &&
                                            !text.contains(QLatin1Char(' '))))
        return true;
    int symbols = 0;
    int visible = 0;
    for (QChar c : text) {
        if (c.isSpace()) continue;
        ++visible;
        if (QStringLiteral("{}()[];=<>*&|/\\+-%^!~#$@\"'`").contains(c)) ++symbols;
    }
    // One symbol in three visible characters is enough: "a[i]" has 2 of 4 and passes, "R&D plan"
    // has 1 of 7 and does not.
    return visible >= 4 && symbols * 3 >= visible;
}

bool ends_sentence(const QString& text) {
    if (text.isEmpty()) return false;
    const QChar last = text.back();
    static const QString stops = QStringLiteral("。；！？;!?.．");
    if (stops.contains(last)) return true;
    // A colon ends a sentence that introduces what follows; a short line ending in one
    // may still be a title ("研究内容：").
    return (last == QChar(u'：') || last == QLatin1Char(':')) && char_count(text) > 20;
}

bool is_body_like_text(const QString& text) {
    return char_count(text) > BODY_LIKE_MIN_LENGTH || ends_sentence(text) || reads_as_code(text);
}

std::optional<double> max_font_size(const docx::Paragraph& paragraph) {
    std::optional<double> largest;
    for (const docx::Run& run : paragraph.runs())
        if (const auto pt = run.size_pt(); pt && (!largest || *pt > *largest)) largest = pt;
    return largest;
}

// One run set to not bold decides against; runs that leave it unset have no vote, and a paragraph
// where none sets it is not bold.
bool is_bold(const docx::Paragraph& paragraph) {
    bool any_set = false;
    for (const docx::Run& run : paragraph.runs()) {
        const std::optional<bool> bold = run.bold();
        if (!bold) continue;
        if (!*bold) return false;
        any_set = true;
    }
    return any_set;
}

std::optional<HeadingLevel> outline_heading_level(const docx::Paragraph& paragraph) {
    const std::optional<int> level = paragraph.outline_level();
    // Outline levels count from 0, so 0 to 4 become H1 to H5. Deeper ones are refused here, before
    // the clamp in level_from_number could turn them into H5.
    if (!level || *level < 0 || *level > 4) return std::nullopt;
    return level_from_number(*level + 1);
}

double indent_value(const docx::Paragraph& paragraph) {
    // A missing indent counts as 0, so unset and zero look alike to the caller.
    return paragraph.left_indent_pt().value_or(0) + paragraph.first_line_indent_pt().value_or(0);
}

}  // namespace core::recognise
