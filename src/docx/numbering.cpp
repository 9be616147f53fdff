/*
 * Works out the label that each list paragraph of the body shows, and can turn a label into typed
 * text. Building a ListLabels makes a Reader, which indexes the numbering part, and a Walker,
 * which goes through the body in document order. For a paragraph in a list, the Walker gets the
 * List from the Reader, advances its counters and then formats the level text, so a label depends
 * on the paragraphs counted before it. Lists of one abstract definition may share their counters.
 * Reader and Walker are gone once the labels are made; the labels hold their own text, keyed by
 * paragraph node.
 */
#include "docx/numbering.h"

#include "docx/document.h"
#include "docx/package.h"
#include "docx/paragraph.h"
#include "docx/xml.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>

namespace docx {

namespace {

// Levels are 0 to 8 in the markup's w:ilvl and in the arrays here, but %1 to %9 in a level text.
constexpr int LEVELS = 9;

// ---- number formats --------------------------------------------------------------

QString roman(int n, bool upper) {
    if (n <= 0 || n >= 4000) return QString::number(n);
    // Largest first, with the subtractive pairs as entries of their own, so that taking the
    // biggest value that fits is enough: 1994 gives m, cm, xc, iv.
    static const std::pair<int, const char*> parts[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"},
                                                        {100, "c"},  {90, "xc"},  {50, "l"},  {40, "xl"},
                                                        {10, "x"},   {9, "ix"},   {5, "v"},   {4, "iv"},
                                                        {1, "i"}};
    QString out;
    for (const auto& [value, text] : parts)
        while (n >= value) {
            out += QLatin1String(text);
            n -= value;
        }
    return upper ? out.toUpper() : out;
}

// A, B, …, Z, AA, BB, …: the letter repeated once more for each round of the alphabet.
QString letters(int n, bool upper) {
    if (n <= 0) return QString::number(n);
    // Counting starts at 1: 26 is z, 27 is aa and 28 is bb (not ab), because the remainder picks
    // the letter and the quotient how often it is repeated.
    const QChar letter(static_cast<char16_t>((upper ? u'A' : u'a') + (n - 1) % 26));
    return QString((n - 1) / 26 + 1, letter);
}

// Chinese counting below ten thousand: 十一, 二十, 一百零一, 一千零一十.
QString counting_below_10000(int n, const char16_t* digits, const char16_t* units, bool short_ten) {
    // The loop below writes nothing for a zero digit, so a bare zero would come out empty.
    if (n == 0) return QString(QChar(digits[0]));
    QString out;
    bool zero_pending = false;
    const int powers[] = {1000, 100, 10, 1};
    bool started = false;
    for (int i = 0; i < 4; ++i) {
        const int d = n / powers[i] % 10;
        // A zero is only remembered. Several in a row give a single 零 before the next nonzero
        // digit, and zeros at the end give none: 1001 is 一千零一, 1100 is 一千一百.
        if (d == 0) {
            if (started) zero_pending = true;
            continue;
        }
        if (zero_pending) out += QChar(digits[0]);
        zero_pending = false;
        // 十 alone for the tens of a number below twenty.
        if (!(short_ten && i == 2 && d == 1 && !started)) out += QChar(digits[d]);
        // The ones digit takes no unit, so `units` needs just three characters: thousand, hundred,
        // ten.
        if (i < 3) out += QChar(units[i]);
        started = true;
    }
    return out;
}

// Splits the number at ten thousand and writes both halves with the routine above. From 100000000
// on, the upper half would itself pass 9999, so such numbers stay decimal.
QString counting(int n, const char16_t* digits, const char16_t* units, char16_t ten_thousand, bool short_ten) {
    if (n < 0 || n >= 100000000) return QString::number(n);
    if (n < 10000) return counting_below_10000(n, digits, units, short_ten);
    QString out = counting_below_10000(n / 10000, digits, units, short_ten) + QChar(ten_thousand);
    const int rest = n % 10000;
    if (rest == 0) return out;
    // The routine leaves out leading zeros, so the gap after the ten-thousands is marked here:
    // 10500 is 一万零五百, while 12000 is 一万二千.
    if (rest < 1000) out += QChar(digits[0]);
    // The short form of ten is for the front of a number only, so it is off for the rest: 100010
    // is 十万零一十.
    return out + counting_below_10000(rest, digits, units, false);
}

QString chinese_counting(int n) {
    return counting(n, u"零一二三四五六七八九", u"千百十", u'万', true);
}

// The leading one is written out in this style: 10 is 壹拾, where chinese_counting gives 十.
QString chinese_legal(int n) {
    return counting(n, u"零壹贰叁肆伍陆柒捌玖", u"仟佰拾", u'万', false);
}

// One character from a table of `count` for 1 … count; decimal beyond it.
QString from_table(int n, const char16_t* table, int count) {
    if (n < 1 || n > count) return QString::number(n);
    return QString(QChar(table[n - 1]));
}

// The enclosed forms of 1 … 20 follow one another from `first`.
QString enclosed(int n, char16_t first) {
    if (n < 1 || n > 20) return QString::number(n);
    return QString(QChar(static_cast<char16_t>(first + n - 1)));
}

QString full_width(int n) {
    QString out = QString::number(n);
    // A minus sign is not a digit and stays as it is.
    for (QChar& c : out)
        if (c.isDigit()) c = QChar(static_cast<char16_t>(u'０' + (c.unicode() - u'0')));
    return out;
}

// Replaces digit by digit and writes no units: 10 is 一〇, where chinese_counting gives 十.
QString ideograph_digital(int n) {
    static const char16_t digits[] = u"〇一二三四五六七八九";
    QString out = QString::number(n);
    for (QChar& c : out)
        if (c.isDigit()) c = QChar(digits[c.unicode() - u'0']);
    return out;
}

// A bullet drawn in a symbol font (Symbol, Wingdings) is stored as the font's own code,
// often in the private-use area: the reader saw the shape, which is written here as its
// Unicode character.
QString bullet_character(const QString& text, const QString& font) {
    if (text.size() != 1) return text;
    const char16_t c = text[0].unicode();
    const bool symbol_font = font.startsWith(QLatin1String("Symbol"), Qt::CaseInsensitive) ||
                             font.startsWith(QLatin1String("Wingdings"), Qt::CaseInsensitive);
    int code = -1;
    // A private-use code from F000 to F0FF is cut to its low byte whatever the font is called; a
    // code below 100 hex is taken as a font code only in a symbol font. So F0B7 and a plain B7 in
    // Symbol both end as •, and a plain B7 in another font is returned unchanged.
    if (c >= 0xF000 && c <= 0xF0FF)
        code = c - 0xF000;
    else if (symbol_font && c < 0x100)
        code = c;
    if (code < 0) return text;
    // The fonts give one code different shapes: A8 is ◻ in Wingdings and ◆ in Symbol. Private-use
    // codes in a font of any other name are read by the Symbol table.
    const bool wingdings = font.startsWith(QLatin1String("Wingdings"), Qt::CaseInsensitive);
    if (wingdings) {
        switch (code) {
        case 0x6C: return QStringLiteral("●");
        case 0x6E: return QStringLiteral("■");
        case 0x71: return QStringLiteral("❑");
        case 0x75: return QStringLiteral("◆");
        case 0x76: return QStringLiteral("❖");
        case 0xA7: return QStringLiteral("▪");
        case 0xA8: return QStringLiteral("◻");
        case 0xD8: return QStringLiteral("➢");
        case 0xFC: return QStringLiteral("✔");
        // A shape without an entry still shows as a list item, though its exact form is lost.
        default: return QStringLiteral("•");
        }
    }
    switch (code) {
    case 0xB7: return QStringLiteral("•");
    case 0xA8: return QStringLiteral("◆");
    case 0x2D: return QStringLiteral("–");
    case 0x6F: return QStringLiteral("o");
    default: return QStringLiteral("•");
    }
}

// ---- the numbering part ----------------------------------------------------------

struct Level {
    // False for a level that the markup does not describe. A paragraph on such a level gets no
    // label and advances no counter.
    bool defined = false;
    int start = 0;
    std::string format = "decimal";
    QString text;                 // w:lvlText, with its %1 … %9
    std::optional<int> restart;   // w:lvlRestart
    bool legal = false;           // w:isLgl
    LabelSuffix suffix = LabelSuffix::Tab;
    QString style;                // w:pStyle: the paragraph style bound to this level
    QString font;                 // the number's w:rFonts/@w:ascii
};

// What the markup leaves out takes a default: decimal format, start 0, tab suffix, empty text. The
// result is a complete level, so an override that uses it replaces the old level and does not
// merge with it.
Level read_level(const xmlNode* lvl) {
    Level l;
    l.defined = true;
    l.start = xml::int_attr(xml::child(lvl, "start"), "val").value_or(0);
    if (const auto f = xml::child_val(lvl, "numFmt")) l.format = f->toStdString();
    if (const xmlNode* t = xml::child(lvl, "lvlText")) l.text = xml::attr_or(t, "val");
    if (const xmlNode* r = xml::child(lvl, "lvlRestart")) l.restart = xml::int_attr(r, "val");
    l.legal = xml::on_off(lvl, "isLgl").value_or(false);
    const QString suff = xml::child_val(lvl, "suff").value_or(QString());
    l.suffix = suff == QLatin1String("space") ? LabelSuffix::Space
               : suff == QLatin1String("nothing") ? LabelSuffix::Nothing
                                                  : LabelSuffix::Tab;
    l.style = xml::child_val(lvl, "pStyle").value_or(QString());
    l.font = xml::attr_or(xml::child(xml::child(lvl, "rPr"), "rFonts"), "ascii");
    return l;
}

using Levels = std::array<Level, LEVELS>;

// `value` holds the last number given on a level and means something only while `used` is true. A
// level restarts by clearing `used`; the old value stays behind and must not be read.
struct Counters {
    std::array<int, LEVELS> value{};
    std::array<bool, LEVELS> used{};
};

// One w:num as the paragraphs use it: its levels (the abstract definition's, with the
// overrides applied) and the counters it advances.
struct List {
    Levels levels;
    // Not owned. It points to counters held by the Reader, which other lists may advance too.
    Counters* counters = nullptr;
};

// Indexes the numbering part by id and builds a List when it is first asked for. It owns the lists
// and counters, so the pointers it gives out are good for as long as it lives.
class Reader {
public:
    explicit Reader(Document& doc) : doc_(doc) {
        const Package& pkg = doc.package();
        // The first internal relationship whose part exists decides, and the rest are ignored.
        // With none, both indexes stay empty and list() gives null for every id.
        for (const Relationship& r : pkg.relationships_of_type(doc.main_part(), QString::fromLatin1(reltype::NUMBERING))) {
            if (r.external) continue;
            const QString part = pkg.resolve_target(doc.main_part(), r.target);
            if (!pkg.has_part(part)) continue;
            if (xmlDoc* x = doc.package().xml(part)) root_ = xmlDocGetRootElement(x);
            break;
        }
        if (!root_) return;
        for (xmlNode* c = root_->children; c; c = c->next) {
            if (xml::is(c, "abstractNum")) {
                // A repeated id replaces the earlier entry, so the last definition in the part
                // counts.
                if (const auto id = xml::int_attr(c, "abstractNumId")) abstracts_.insert(*id, c);
            } else if (xml::is(c, "num")) {
                if (const auto id = xml::int_attr(c, "numId")) nums_.insert(*id, c);
            }
        }
    }

    // The list of w:numId `id`, or null when the part does not define it.
    List* list(int id) {
        // A null result is stored as well, so an undefined id is worked out once. Lists are held
        // by pointer and keep their address when the map grows.
        if (const auto known = lists_.find(id); known != lists_.end()) return known->second.get();
        std::unique_ptr<List> made = make_list(id);
        // Taken before the move below empties `made`.
        List* out = made.get();
        lists_.emplace(id, std::move(made));
        return out;
    }

    // The w:numPr of a style along its basedOn chain (null: none), found once per style.
    const xmlNode* style_numpr(const QString& style_id) {
        // Null is a valid stored answer (no numbering), so the test is whether an entry exists,
        // not what it holds.
        if (const auto known = style_numpr_.constFind(style_id); known != style_numpr_.constEnd()) return *known;
        const xmlNode* found = nullptr;
        xmlNode* style = doc_.style_by_id(style_id);
        // The nearest w:numPr wins over those of the styles further down the chain. The limit of
        // 32 styles ends a chain that loops back on itself.
        for (int depth = 0; style && depth < 32 && !found; ++depth) {
            found = xml::child(xml::child(style, "pPr"), "numPr");
            const auto based = xml::child_val(style, "basedOn");
            style = based ? doc_.style_by_id(*based) : nullptr;
        }
        style_numpr_.insert(style_id, found);
        return found;
    }

    QString default_style_id() {
        if (!default_style_) {
            const xmlNode* s = doc_.default_style(QStringLiteral("paragraph"));
            // An empty string records that there is no default style; the optional keeps that
            // apart from "not looked up yet".
            default_style_ = s ? xml::attr_or(s, "styleId") : QString();
        }
        return *default_style_;
    }

private:
    // The abstract definition of w:num `num_id`, following a w:numStyleLink to the
    // definition that the numbering style names.
    const xmlNode* abstract_of(int num_id, int depth = 0) {
        // An unknown id gives null. The depth limit ends the recursion when numbering styles link
        // to one another in a circle.
        const xmlNode* num = nums_.value(num_id);
        if (!num || depth > 8) return nullptr;
        const auto abstract_id = xml::int_attr(xml::child(num, "abstractNumId"), "val");
        const xmlNode* abstract = abstract_id ? abstracts_.value(*abstract_id) : nullptr;
        if (const auto link = xml::child_val(abstract, "numStyleLink")) {
            const xmlNode* style = doc_.style_by_id(*link);
            const auto linked = xml::int_attr(xml::child(xml::child(xml::child(style, "pPr"), "numPr"), "numId"), "val");
            // A link that leads back to this same w:num, or to no definition, is passed over, and
            // the definition's own levels serve instead.
            if (linked && *linked != num_id) {
                if (const xmlNode* target = abstract_of(*linked, depth + 1)) return target;
            }
        }
        return abstract;
    }

    std::unique_ptr<List> make_list(int num_id) {
        const xmlNode* abstract = abstract_of(num_id);
        if (!abstract) return nullptr;
        auto list = std::make_unique<List>();
        // Levels outside 0 to 8 are dropped, which keeps the array index in range. A level given
        // twice keeps the later one.
        for (const xmlNode* c = abstract->children; c; c = c->next)
            if (xml::is(c, "lvl"))
                if (const auto i = xml::int_attr(c, "ilvl"); i && *i >= 0 && *i < LEVELS) list->levels[*i] = read_level(c);
        // Overrides: a whole level, a start, or both. A list that sets a start begins
        // its own count; the lists of one abstract definition that set none continue
        // one another.
        bool own_count = false;
        // The lookup cannot give null here: abstract_of() found a definition, which it does only
        // for a known w:num.
        for (const xmlNode* c = nums_.value(num_id)->children; c; c = c->next) {
            if (!xml::is(c, "lvlOverride")) continue;
            const auto i = xml::int_attr(c, "ilvl");
            if (!i || *i < 0 || *i >= LEVELS) continue;
            if (const xmlNode* lvl = xml::child(c, "lvl")) {
                const Level replaced = read_level(lvl);
                list->levels[*i] = replaced;
                // Only a start written in the markup separates the count; the default that
                // read_level() fills in does not.
                if (xml::child(lvl, "start")) own_count = true;
            }
            // Comes after the whole-level override, so that with both present the start lands on
            // the new level and is not overwritten.
            if (const auto start = xml::int_attr(xml::child(c, "startOverride"), "val")) {
                list->levels[*i].start = *start;
                own_count = true;
            }
        }
        if (own_count) {
            owned_counters_.push_back(std::make_unique<Counters>());
            list->counters = owned_counters_.back().get();
        } else {
            // The key is the definition reached after links, so a list that goes through a
            // numbering style counts together with those that name the definition directly. If
            // list 5 has drawn 1 and 2 and list 6 shares its definition, the next item of list 6
            // is 3.
            auto& shared = shared_counters_[abstract];
            if (!shared) shared = std::make_unique<Counters>();
            list->counters = shared.get();
        }
        return list;
    }

    Document& doc_;
    xmlNode* root_ = nullptr;
    // These nodes belong to the parsed part that the package holds. Replacing or removing the part
    // while the Reader is in use would leave them dangling.
    QHash<int, const xmlNode*> abstracts_;
    QHash<int, const xmlNode*> nums_;
    std::unordered_map<int, std::unique_ptr<List>> lists_;
    std::unordered_map<const xmlNode*, std::unique_ptr<Counters>> shared_counters_;
    std::vector<std::unique_ptr<Counters>> owned_counters_;
    QHash<QString, const xmlNode*> style_numpr_;
    std::optional<QString> default_style_;
};

// The level text with each %1 … %9 replaced by that level's number.
QString label_text(const List& list, int level) {
    const Level& own = list.levels[static_cast<size_t>(level)];
    QString out;
    const QString& t = own.text;
    for (qsizetype i = 0; i < t.size(); ++i) {
        // Other uses of the percent sign, such as %0 or one at the end of the text, are copied as
        // they stand.
        if (t[i] == QLatin1Char('%') && i + 1 < t.size() && t[i + 1] >= QLatin1Char('1') && t[i + 1] <= QLatin1Char('9')) {
            const int k = t[i + 1].unicode() - u'1';
            ++i;
            const Level& ref = list.levels[static_cast<size_t>(k)];
            // A level not yet counted shows the number before its start.
            const int value = list.counters->used[static_cast<size_t>(k)] ? list.counters->value[static_cast<size_t>(k)]
                                                                          : ref.start - 1;
            // Just the number is left out, not the text around it: "%1.%2" gives ".3" when the
            // first level has no format and the second stands at 3.
            if (ref.format == "none" || ref.format == "bullet") continue;
            // w:isLgl of the level being drawn makes every number in its label decimal: an
            // upper-roman 2 above a 3 gives 2.3, not II.3. The lower bound of 0 matters for an
            // uncounted level whose start is 0, which would show -1.
            out += format_list_number(std::max(value, 0), own.legal ? std::string_view("decimal") : ref.format);
            continue;
        }
        out += t[i];
    }
    return out;
}

class Walker {
public:
    Walker(Reader& reader, std::unordered_map<const xmlNode*, ListLabel>& labels) : reader_(reader), labels_(labels) {}

    void walk(const xmlNode* container, int depth = 0) {
        // Bounds the recursion; paragraphs nested deeper get no label and are not counted.
        if (depth > 64) return;
        for (const xmlNode* c = container->children; c; c = c->next) {
            if (c->type != XML_ELEMENT_NODE) continue;
            // The search does not go on inside a paragraph, so paragraphs nested in one, such as
            // those of a text box, neither get a label nor advance a counter.
            if (xml::is(c, "p"))
                paragraph(c);
            else if (!xml::is_properties(c))
                walk(c, depth + 1);
        }
    }

private:
    void paragraph(const xmlNode* p) {
        const xmlNode* ppr = xml::child(p, "pPr");
        const xmlNode* own = xml::child(ppr, "numPr");
        std::optional<int> num_id = xml::int_attr(xml::child(own, "numId"), "val");
        std::optional<int> level = xml::int_attr(xml::child(own, "ilvl"), "val");
        // A paragraph without a style of its own uses the default paragraph style, which may carry
        // numbering.
        const QString style_id = xml::child_val(ppr, "pStyle").value_or(reader_.default_style_id());
        if (!num_id || !level) {
            // The style gives what the paragraph does not.
            const xmlNode* styled = style_id.isEmpty() ? nullptr : reader_.style_numpr(style_id);
            const auto styled_num = xml::int_attr(xml::child(styled, "numId"), "val");
            if (!num_id) num_id = styled_num;
            // The style's level goes with the style's list. A paragraph that names a different
            // list does not inherit it and goes on to the steps below.
            if (!level && styled_num && num_id == styled_num) level = xml::int_attr(xml::child(styled, "ilvl"), "val");
        }
        // w:numId 0 on the paragraph switches off the numbering of its style: being a value, it
        // was not replaced by the style's number above.
        if (!num_id || *num_id == 0) return;
        List* list = reader_.list(*num_id);
        if (!list) return;
        if (!level) {
            // A style bound to a level of the list names that level.
            for (int i = 0; i < LEVELS && !level; ++i)
                if (!style_id.isEmpty() && list->levels[static_cast<size_t>(i)].style == style_id) level = i;
        }
        // With no level from the paragraph, its style or a bound level, the top level applies. The
        // clamp keeps a level number from the markup inside the arrays.
        const int l = std::clamp(level.value_or(0), 0, LEVELS - 1);
        const Level& def = list->levels[static_cast<size_t>(l)];
        if (!def.defined) return;
        // Must come before the tests for an invisible label: a level that draws nothing still
        // counts and still restarts the levels below it.
        advance(*list, l);
        if (def.format == "none" || def.text.isEmpty()) return;
        ListLabel label;
        label.bullet = def.format == "bullet";
        label.text = label.bullet ? bullet_character(def.text, def.font) : label_text(*list, l);
        // Happens when the text holds nothing but placeholders of levels that write no number.
        if (label.text.isEmpty()) return;
        label.suffix = def.suffix;
        label.num_id = *num_id;
        label.level = l;
        labels_.emplace(p, std::move(label));
    }

    static void advance(List& list, int level) {
        Counters& c = *list.counters;
        const auto l = static_cast<size_t>(level);
        if (c.used[l]) {
            ++c.value[l];
        } else {
            // The first item, or the first after a restart, takes the start value itself; adding
            // one here would make a list that starts at 1 begin with 2.
            c.value[l] = list.levels[l].start;
            c.used[l] = true;
        }
        // A lower level starts again when a level above the one it restarts after
        // advances (w:lvlRestart 0: never).
        for (int m = level + 1; m < LEVELS; ++m) {
            // The value counts levels from 1 while `level` counts from 0, so "less than" means
            // that level or one above it. For level index 2, the default of 2 restarts it after
            // index 0 or 1; a w:lvlRestart of 1 restarts it after index 0 only.
            const int after = list.levels[static_cast<size_t>(m)].restart.value_or(m);
            if (after != 0 && level < after) c.used[static_cast<size_t>(m)] = false;
        }
    }

    Reader& reader_;
    std::unordered_map<const xmlNode*, ListLabel>& labels_;
};

}  // namespace

QString format_list_number(int n, std::string_view format) {
    if (format == "none" || format == "bullet") return {};
    // Pads to two digits: 9 is 09, 10 stays 10.
    if (format == "decimalZero") return n >= 0 && n < 10 ? QStringLiteral("0") + QString::number(n) : QString::number(n);
    if (format == "upperRoman") return roman(n, true);
    if (format == "lowerRoman") return roman(n, false);
    if (format == "upperLetter") return letters(n, true);
    if (format == "lowerLetter") return letters(n, false);
    if (format == "chineseCounting" || format == "chineseCountingThousand" || format == "japaneseCounting" ||
        format == "taiwaneseCounting" || format == "koreanCounting")
        return chinese_counting(n);
    if (format == "chineseLegalSimplified") return chinese_legal(n);
    // The tables here do not begin again at their end: an eleventh item in this format is written
    // 11.
    if (format == "ideographTraditional") return from_table(n, u"甲乙丙丁戊己庚辛壬癸", 10);
    if (format == "ideographZodiac") return from_table(n, u"子丑寅卯辰巳午未申酉戌亥", 12);
    if (format == "decimalEnclosedCircle" || format == "decimalEnclosedCircleChinese") return enclosed(n, u'①');
    if (format == "decimalEnclosedFullstop") return enclosed(n, u'⒈');
    if (format == "decimalEnclosedParen") return enclosed(n, u'⑴');
    if (format == "decimalFullWidth" || format == "decimalFullWidth2") return full_width(n);
    if (format == "ideographDigital" || format == "taiwaneseDigital" || format == "japaneseDigitalTenThousand")
        return ideograph_digital(n);
    return QString::number(n);
}

ListLabels::ListLabels(Document& doc) {
    // Counters begin afresh with each Reader, so making another ListLabels numbers the body from
    // the start again.
    Reader reader(doc);
    if (!doc.body()) return;
    Walker(reader, labels_).walk(doc.body());
}

const ListLabel* ListLabels::find(const xmlNode* p) const {
    // The key is the node's address. A paragraph added after the labels were made has none, and a
    // freed node's address may be used again, so look up only nodes that have stayed in the
    // document.
    const auto found = labels_.find(p);
    return found == labels_.end() ? nullptr : &found->second;
}

xmlNode* type_list_label(Paragraph& p, const ListLabel& label) {
    if (label.text.isEmpty() || !p.valid()) return nullptr;
    // Looked for before add_run(), since in a paragraph without runs the new one would be found as
    // the first.
    xmlNode* first = nullptr;
    xml::walk_content(p.element(), [&](xmlNode* e) {
        if (xml::is(e, "r")) first = e;
        return first == nullptr;
    });
    QString text = label.text;
    if (label.suffix == LabelSuffix::Tab) text += QLatin1Char('\t');
    else if (label.suffix == LabelSuffix::Space) text += QLatin1Char(' ');
    xmlNode* run = p.add_run(text).element();
    if (const xmlNode* rpr = xml::child(first, "rPr")) {
        // A copy, because a node has just one parent: moving the original would take the
        // formatting from the first run.
        xmlNode* copy = xml::deep_copy(rpr, p.element()->doc);
        // Revision marks belong to the run they were made on.
        for (const char* mark : {"rPrChange", "ins", "del", "moveFrom", "moveTo"}) xml::remove_children(copy, mark);
        // The schema wants w:rPr ahead of the run's text.
        xml::prepend_node(run, copy);
    }
    // At the start: after the paragraph's properties.
    if (xmlNode* ppr = xml::properties_holder(p.element(), "pPr")) {
        xml::insert_after(ppr, run);
    } else {
        // add_run() has already placed the run in the paragraph, so it is taken out before it goes
        // in at the front.
        xmlUnlinkNode(run);
        xml::prepend_node(p.element(), run);
    }
    return run;
}

}  // namespace docx
