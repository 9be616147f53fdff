/*
 * Works out which chapter a paragraph opens and reduces its number to a plain label. chapter_label
 * tries the chapter-line pattern on a paragraph in any style, then the two looser heading patterns
 * if the style is a level-1 heading. Whatever a pattern captures goes through
 * normalize_chapter_label, which keeps digits and has chinese_number_to_int read the rest. The
 * caption pattern and chapter_from_old_number stand apart from that path and deal with caption
 * numbers such as 2-1.
 */
#include "core/recognise/caption_rules.h"

#include "core/vocabulary.h"

#include "docx/errors.h"

#include <QHash>
#include <algorithm>
#include <string_view>

namespace core::recognise {

// Each thread keeps its own compiled copy of a pattern: the batch worker and the
// interface thread may match at the same time.

namespace {

// "Heading 1" or "标题 1" in any letter case and with any spaces, read without
// building a new string for every paragraph.
bool is_heading_one_name(const QString& name) {
    // The target must be lower case and free of spaces, since only the name is folded and
    // stripped. "Heading 10" fails at its last 0, where the target is already used up, and
    // "Heading" fails at the end because `at` stops short.
    auto equals = [&](std::u16string_view target) {
        size_t at = 0;
        for (QChar c : name) {
            if (c == QLatin1Char(' ')) continue;
            char16_t u = c.unicode();
            if (u >= u'A' && u <= u'Z') u = static_cast<char16_t>(u - u'A' + u'a');
            if (at == target.size() || u != target[at]) return false;
            ++at;
        }
        return at == target.size();
    };
    return equals(u"heading1") || equals(u"标题1");
}

}  // namespace

bool is_heading_one(const docx::Paragraph& paragraph) {
    try {
        return is_heading_one_name(paragraph.style_name());
    } catch (const docx::DocxError&) {
        // A style name that cannot be read counts as no level-1 heading, so chapter_label goes on
        // to an empty label instead of throwing.
        return false;
    }
}

QString chapter_label(const docx::Paragraph& paragraph, const QString& paragraph_text) {
    const QString text = paragraph_text.trimmed();
    if (text.isEmpty()) return {};
    if (const auto m = chapter_re().match(text); m.hasMatch())
        return normalize_chapter_label(m.captured(1));
    // Without this check an ordinary list line such as "3 方法" in body text would open a chapter.
    if (!is_heading_one(paragraph)) return {};
    for (const QRegularExpression* re :
         {&numbered_heading_re(), &chinese_heading_re()}) {
        if (const auto m = re->match(text); m.hasMatch()) return normalize_chapter_label(m.captured(1));
    }
    return {};
}

const QRegularExpression& caption_re() {
    // The description runs to the end of the text, line breaks included.
    static thread_local const QRegularExpression re = unicode_re(
        R"(^([图表]|公式)\s*(\d+(?:[-\.]\d+)*)\s*(.*))", QRegularExpression::DotMatchesEverythingOption);
    return re;
}

const QRegularExpression& chapter_re() {
    static thread_local const QRegularExpression re =
        unicode_re(R"(^第?\s*([一二三四五六七八九十百千万零〇两\d]+)\s*[章节篇])");
    return re;
}

const QRegularExpression& numbered_heading_re() {
    // The number must be followed by a dot, 、, a blank or the end, so "3.1" gives 3 while "3D"
    // gives nothing.
    static thread_local const QRegularExpression re = unicode_re(R"(^(\d+)(?:[\.、\s]|$))");
    return re;
}

const QRegularExpression& chinese_heading_re() {
    static thread_local const QRegularExpression re = unicode_re(R"(^([一二三四五六七八九十]+)、)");
    return re;
}

// `digit` waits for its unit, `section` sums what lies below 万, and `total` holds the finished 万
// part. For 三万二千五, 3 becomes 30000 in total, 2 becomes 2000 in section, and 5 is added at the end:
// 32005.
long long chinese_number_to_int(const QString& text) {
    static const QHash<QChar, int> digits{
        {QChar(u'零'), 0}, {QChar(u'〇'), 0}, {QChar(u'一'), 1}, {QChar(u'二'), 2},
        {QChar(u'两'), 2}, {QChar(u'三'), 3}, {QChar(u'四'), 4}, {QChar(u'五'), 5},
        {QChar(u'六'), 6}, {QChar(u'七'), 7}, {QChar(u'八'), 8}, {QChar(u'九'), 9},
    };
    static const QHash<QChar, int> units{{QChar(u'十'), 10}, {QChar(u'百'), 100}, {QChar(u'千'), 1000}};
    long long total = 0;
    long long section = 0;
    long long digit = 0;
    for (const QChar c : text) {
        if (const auto d = digits.constFind(c); d != digits.constEnd()) {
            digit = *d;
        } else if (c == QChar(u'万')) {
            total += (section + digit) * 10000;
            section = 0;
            digit = 0;
        } else if (const auto u = units.constFind(c); u != units.constEnd()) {
            // A unit with no digit before it counts once: 十二 is 10 + 2.
            section += (digit == 0 ? 1 : digit) * *u;
            digit = 0;
        } else {
            return 0;
        }
    }
    return total + section + digit;
}

QString normalize_chapter_label(const QString& raw_label) {
    const QString label = raw_label.trimmed();
    const bool all_digits =
        !label.isEmpty() && std::all_of(label.begin(), label.end(), [](QChar c) { return c.isDigit(); });
    if (all_digits) return label;
    const long long value = chinese_number_to_int(label);
    // Zero means the label could not be read, as with a mix like 2十, so the raw label is kept.
    return value != 0 ? QString::number(value) : label;
}

QString chapter_from_old_number(const QString& old_number) {
    QString unified = old_number;
    unified.replace(QLatin1Char('.'), QLatin1Char('-'));
    const QStringList parts = unified.split(QLatin1Char('-'));
    // A number without a separator, such as "5", names no chapter.
    if (parts.size() < 2 || parts.front().isEmpty()) return {};
    const QString& first = parts.front();
    return std::all_of(first.begin(), first.end(), [](QChar c) { return c.isDigit(); }) ? first : QString();
}

}  // namespace core::recognise
