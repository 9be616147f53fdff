#include "core/toc_formatter.h"

#include "core/vocabulary.h"
#include "docx/errors.h"
#include "docx/units.h"
#include "docx/field.h"
#include "docx/run_content.h"
#include "docx/xml.h"

#include <QStringList>
#include <algorithm>
#include <climits>
#include <cmath>
#include <unordered_map>

namespace core {

namespace xml = docx::xml;

namespace {

QRegularExpression unicode_re(const QString& pattern,
                              QRegularExpression::PatternOptions extra = QRegularExpression::NoPatternOption) {
    return QRegularExpression(pattern, QRegularExpression::UseUnicodePropertiesOption | extra);
}

// Unicode decimal digits (full-width and others) as ASCII, so that the text reads as a number.
QString ascii_digits(QString text) {
    for (QChar& c : text)
        if (c.isDigit()) c = QLatin1Char(static_cast<char>('0' + c.digitValue()));
    return text;
}

// The first run of decimal digits as a number (INT_MAX when it overflows), if any.
std::optional<int> first_integer(const QString& text) {
    static const QRegularExpression digits = unicode_re(QStringLiteral("\\d+"));
    const QRegularExpressionMatch m = digits.match(text);
    if (!m.hasMatch()) return std::nullopt;
    bool ok = false;
    const int value = ascii_digits(m.captured(0)).toInt(&ok);
    return ok ? value : INT_MAX;
}

// What the recogniser and the page lookup read of one top-level paragraph, read once.
struct ParagraphInfo {
    docx::Paragraph paragraph;
    QString text;   // trimmed
    QString style;  // style name
    bool title = false;
    bool page_break = false;
};

std::vector<ParagraphInfo> read_paragraphs(docx::Document& doc) {
    std::vector<ParagraphInfo> out;
    for (const docx::Paragraph& p : doc.paragraphs()) {
        ParagraphInfo info{p, p.text().trimmed(), p.style_name()};
        info.title = _is_toc_title(info.text);
        info.page_break = _paragraph_has_page_break(p);
        out.push_back(std::move(info));
    }
    return out;
}

std::vector<TocItem> recognise(const std::vector<ParagraphInfo>& paragraphs, docx::Document& doc) {
    const auto first_title =
        std::find_if(paragraphs.begin(), paragraphs.end(), [](const ParagraphInfo& p) { return p.title; });
    const bool has_title = first_title != paragraphs.end();

    std::vector<TocItem> items;
    if (has_title) {
        // A document uses few styles: each name is tested once.
        QHash<QString, bool> toc_style;
        auto is_toc_style = [&](const QString& name) {
            auto known = toc_style.constFind(name);
            if (known == toc_style.cend()) known = toc_style.insert(name, _is_toc_style(name));
            return *known;
        };
        for (const ParagraphInfo& p : paragraphs)
            if (is_toc_style(p.style))
                items.push_back({TocItem::Kind::ENTRY, p.paragraph, _entry_level(p.style, p.text)});
    }
    if (!items.empty() || _document_has_field(doc, QStringLiteral("TOC"))) {
        if (has_title) items.push_back({TocItem::Kind::TITLE, first_title->paragraph, 0});
        return items;
    }
    if (!has_title) return {};

    // A hand-typed table of contents. No paragraph has a table-of-contents style here,
    // so a title is never an entry and stops the scan of the title before it: every
    // paragraph is looked at by at most one scan.
    for (auto title = first_title; title != paragraphs.end(); ++title) {
        if (!title->title) continue;
        std::vector<TocItem> entries;
        for (auto p = title + 1; p != paragraphs.end() && !p->page_break; ++p) {
            if (p->text.isEmpty()) continue;
            if (!_is_toc_entry(p->style, p->text)) break;
            entries.push_back({TocItem::Kind::ENTRY, p->paragraph, _entry_level(p->style, p->text)});
        }
        if (entries.size() >= 3) {
            items.push_back({TocItem::Kind::TITLE, title->paragraph, 0});
            items.insert(items.end(), entries.begin(), entries.end());
            return items;
        }
    }
    return {};
}

HeadingPageLookup build_lookup(const std::vector<ParagraphInfo>& paragraphs) {
    HeadingPageLookup lookup;
    int page = 1;
    bool inside_toc = false;
    for (const ParagraphInfo& p : paragraphs) {
        if (p.title) {
            inside_toc = true;
        } else if (inside_toc && p.page_break) {
            inside_toc = false;
            ++page;
            continue;
        }
        if (inside_toc) continue;
        if (_is_heading_like(p.style, p.text)) {
            const QString page_text = QString::number(page);
            for (const QString& key : {p.text, _normalize_lookup_text(p.text), _title_key(p.text)})
                if (!key.isEmpty()) lookup.insert(key, page_text);
        }
        if (p.page_break) ++page;
    }
    return lookup;
}

// ---- the runs of an entry ------------------------------------------------------------

using docx::field::CharType;
using docx::field::is_char;

// A field that begins after the entry's first visible run and ends in the same
// paragraph, under the same parent (a page reference, as a word processor writes it).
struct PageField {
    xmlNode* begin_run = nullptr;
    xmlNode* end_run = nullptr;
    // The run holding the field's separator when nothing of the field follows it in that
    // run: the page number goes right after it, into the field's result.
    xmlNode* result_anchor = nullptr;
};

struct EntryRuns {
    // Runs that show the entry's text: direct runs and runs of hyperlinks, outside any
    // field instruction, holding no field characters, with text. In document order.
    std::vector<xmlNode*> visible;
    std::vector<PageField> page_fields;
};

EntryRuns scan_entry_runs(const docx::Paragraph& paragraph) {
    struct OpenField {
        xmlNode* begin_run;
        bool after_text;
        QString instruction;
        xmlNode* separate_run = nullptr;
        bool separate_last = false;
    };
    EntryRuns out;
    std::vector<OpenField> open;  // fields begun in this paragraph and not yet ended
    auto visit = [&](xmlNode* run) {
        const bool in_instruction = !open.empty() && !open.back().separate_run;
        bool structural = false;
        for (xmlNode* c = run->children; c; c = c->next) {
            if (xml::is(c, "instrText")) {
                structural = true;
                if (!open.empty() && !open.back().separate_run) open.back().instruction += xml::text_content(c);
            } else if (xml::is(c, "fldChar")) {
                structural = true;
                if (is_char(c, CharType::Begin)) {
                    open.push_back({run, !out.visible.empty(), {}});
                } else if (open.empty()) {
                    continue;  // the separator or end of a field begun in an earlier paragraph
                } else if (is_char(c, CharType::Separate)) {
                    open.back().separate_run = run;
                    bool last = true;
                    for (xmlNode* n = c->next; n && last; n = n->next)
                        last = !xml::is(n, "fldChar") && !xml::is(n, "instrText");
                    open.back().separate_last = last;
                } else if (is_char(c, CharType::End)) {
                    const OpenField f = open.back();
                    open.pop_back();
                    if (f.after_text && f.begin_run->parent == run->parent &&
                        docx::field::is_named(f.instruction, QStringLiteral("PAGEREF")))
                        out.page_fields.push_back({f.begin_run, run, f.separate_last ? f.separate_run : nullptr});
                }
            }
        }
        if (!structural && !in_instruction && !docx::Run(run).text().isEmpty()) out.visible.push_back(run);
    };
    for (xmlNode* c = paragraph.element()->children; c; c = c->next) {
        if (xml::is(c, "r")) {
            visit(c);
        } else if (xml::is(c, "hyperlink")) {
            for (xmlNode* r = c->children; r; r = r->next)
                if (xml::is(r, "r")) visit(r);
        }
    }
    return out;
}

using docx::is_text_content;

// Removes the visible text of the entry: the text content of its visible runs, and each
// run that holds nothing else. Field characters, instructions, hyperlinks, pictures and
// page breaks stay.
void _clear_paragraph(const EntryRuns& runs) {
    for (xmlNode* run : runs.visible) {
        bool other_content = false;
        for (xmlNode* c = run->children; c;) {
            xmlNode* next = c->next;
            if (is_text_content(c)) xml::remove(c);
            else if (c->type == XML_ELEMENT_NODE && !xml::is(c, "rPr")) other_content = true;
            c = next;
        }
        if (!other_content) xml::remove(run);
    }
}

xmlNode* new_run(const xmlNode* context, const QString& text) {
    xmlNode* r = xml::create(context, "r");
    docx::Run(r).set_text(text);
    return r;
}

// Direct runs and runs of hyperlinks: every run an entry shows.
std::vector<docx::Run> entry_runs(const docx::Paragraph& paragraph) {
    std::vector<docx::Run> out;
    for (xmlNode* c = paragraph.element()->children; c; c = c->next) {
        if (xml::is(c, "r")) {
            out.emplace_back(c);
        } else if (xml::is(c, "hyperlink")) {
            for (xmlNode* r = c->children; r; r = r->next)
                if (xml::is(r, "r")) out.emplace_back(r);
        }
    }
    return out;
}

QString text_value(const QVariantMap& map, const QString& key, const QString& fallback) {
    return map.contains(key) ? map.value(key).toString() : fallback;
}

}  // namespace

// ---- HeadingPageLookup -----------------------------------------------------------------

namespace {

// (state, UTF-16 unit) → state, with each state's outgoing units listed in order.
class Transitions {
public:
    int add_state() {
        units_.emplace_back();
        return static_cast<int>(units_.size()) - 1;
    }
    int get(int state, char16_t unit) const {
        const auto it = map_.find(key(state, unit));
        return it == map_.end() ? -1 : it->second;
    }
    void set(int state, char16_t unit, int target) {
        if (map_.insert_or_assign(key(state, unit), target).second) units_[static_cast<size_t>(state)].push_back(unit);
    }
    const std::vector<char16_t>& units(int state) const { return units_[static_cast<size_t>(state)]; }

private:
    static quint64 key(int state, char16_t unit) { return (static_cast<quint64>(state) << 16) | unit; }
    std::unordered_map<quint64, int> map_;
    std::vector<std::vector<char16_t>> units_;
};

// Suffix automaton of all keys: for any text, the first key (by index) that contains it.
class ContainingKeys {
public:
    ContainingKeys() { new_state(0, -1, 0); }

    // Keys are added in index order: the substrings of a state first occur in the key
    // being added when the state is made, and a split-off state inherits that key.
    void add(const QString& key, int index) {
        int last = 0;
        for (QChar c : key) last = extend(last, c.unicode(), index);
    }

    int first_containing(const QString& text) const {
        int v = 0;
        for (QChar c : text)
            if ((v = next_.get(v, c.unicode())) < 0) return INT_MAX;
        return states_[static_cast<size_t>(v)].first;
    }

private:
    struct State {
        int len;
        int link;
        int first;  // the first key holding this state's substrings
    };

    int new_state(int len, int link, int first) {
        states_.push_back({len, link, first});
        return next_.add_state();
    }

    int clone(int p, int q, char16_t c) {
        const State from = states_[static_cast<size_t>(q)];  // new_state moves the vector
        const int copy = new_state(states_[static_cast<size_t>(p)].len + 1, from.link, from.first);
        for (char16_t u : next_.units(q)) next_.set(copy, u, next_.get(q, u));
        for (; p != -1 && next_.get(p, c) == q; p = states_[static_cast<size_t>(p)].link) next_.set(p, c, copy);
        states_[static_cast<size_t>(q)].link = copy;
        return copy;
    }

    int extend(int last, char16_t c, int index) {
        if (const int q = next_.get(last, c); q >= 0) {
            if (states_[static_cast<size_t>(q)].len == states_[static_cast<size_t>(last)].len + 1) return q;
            return clone(last, q, c);
        }
        const int cur = new_state(states_[static_cast<size_t>(last)].len + 1, 0, index);
        int p = last;
        for (; p != -1 && next_.get(p, c) < 0; p = states_[static_cast<size_t>(p)].link) next_.set(p, c, cur);
        if (p != -1) {
            const int q = next_.get(p, c);
            states_[static_cast<size_t>(cur)].link =
                states_[static_cast<size_t>(q)].len == states_[static_cast<size_t>(p)].len + 1 ? q : clone(p, q, c);
        }
        return cur;
    }

    std::vector<State> states_;
    Transitions next_;
};

// Aho–Corasick automaton of all keys: for any text, the first key (by index) it contains.
class ContainedKeys {
public:
    explicit ContainedKeys(const std::vector<std::pair<QString, QString>>& keys) {
        nodes_.push_back({});
        next_.add_state();
        for (size_t i = 0; i < keys.size(); ++i) {
            int v = 0;
            for (QChar c : keys[i].first) {
                int t = next_.get(v, c.unicode());
                if (t < 0) {
                    nodes_.push_back({});
                    t = next_.add_state();
                    next_.set(v, c.unicode(), t);
                }
                v = t;
            }
            nodes_[static_cast<size_t>(v)].first = std::min(nodes_[static_cast<size_t>(v)].first, static_cast<int>(i));
        }
        // Breadth first, so that a node's fallback (a shorter suffix) is complete before it.
        std::vector<int> queue{0};
        for (size_t head = 0; head < queue.size(); ++head) {
            const int u = queue[head];
            for (char16_t c : next_.units(u)) {
                const int w = next_.get(u, c);
                int fallback = 0;
                if (u != 0) {
                    int f = nodes_[static_cast<size_t>(u)].fail;
                    while (f != 0 && next_.get(f, c) < 0) f = nodes_[static_cast<size_t>(f)].fail;
                    fallback = std::max(next_.get(f, c), 0);
                }
                Node& node = nodes_[static_cast<size_t>(w)];
                node.fail = fallback;
                node.first = std::min(node.first, nodes_[static_cast<size_t>(fallback)].first);
                queue.push_back(w);
            }
        }
    }

    int first_contained(const QString& text) const {
        int v = 0;
        int best = INT_MAX;
        for (QChar c : text) {
            while (v != 0 && next_.get(v, c.unicode()) < 0) v = nodes_[static_cast<size_t>(v)].fail;
            v = std::max(next_.get(v, c.unicode()), 0);
            best = std::min(best, nodes_[static_cast<size_t>(v)].first);
        }
        return best;
    }

private:
    struct Node {
        int fail = 0;
        int first = INT_MAX;  // the first key that ends here, itself or as a suffix
    };
    std::vector<Node> nodes_;
    Transitions next_;
};

}  // namespace

struct HeadingPageLookup::SubstringIndex {
    ContainingKeys containing;
    ContainedKeys contained;
    explicit SubstringIndex(const std::vector<std::pair<QString, QString>>& keys) : contained(keys) {
        for (size_t i = 0; i < keys.size(); ++i) containing.add(keys[i].first, static_cast<int>(i));
    }
};

HeadingPageLookup::HeadingPageLookup() = default;
HeadingPageLookup::~HeadingPageLookup() = default;
HeadingPageLookup::HeadingPageLookup(HeadingPageLookup&&) noexcept = default;
HeadingPageLookup& HeadingPageLookup::operator=(HeadingPageLookup&&) noexcept = default;

void HeadingPageLookup::insert(const QString& key, const QString& page) {
    if (index_.contains(key)) return;
    index_.insert(key, static_cast<qsizetype>(items_.size()));
    items_.emplace_back(key, page);
    substrings_.reset();
}

const QString* HeadingPageLookup::find(const QString& key) const {
    const auto it = index_.constFind(key);
    return it == index_.constEnd() ? nullptr : &items_[static_cast<size_t>(*it)].second;
}

const QString* HeadingPageLookup::find_overlapping(const QString& key) const {
    if (key.isEmpty() || items_.empty()) return nullptr;
    if (!substrings_) substrings_ = std::make_unique<SubstringIndex>(items_);
    const int first =
        std::min(substrings_->containing.first_containing(key), substrings_->contained.first_contained(key));
    return first == INT_MAX ? nullptr : &items_[static_cast<size_t>(first)].second;
}

// ---- patterns and predicates -------------------------------------------------------------

const QRegularExpression& TOC_STYLE_RE() {
    static const QRegularExpression re =
        unicode_re(QStringLiteral("^(TOC|目录)\\s*\\d*"), QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression& PAGE_NUMBER_RE() {
    static const QRegularExpression re = unicode_re(
        QStringLiteral("^(.*?)(?:\\s*[\\.\\x{2026}]{2,}\\s*|\\t|\\s{2,})(\\d+|[ivxlcdmIVXLCDM]+)$"));
    return re;
}

const QRegularExpression& HEADING_RE() {
    static const QRegularExpression re =
        unicode_re(QStringLiteral("^\\s*(第\\s*\\d+\\s*章|\\d+(?:\\.\\d+)*[.、\\s]|[一二三四五六七八九十]+、)"));
    return re;
}

const QRegularExpression& TITLE_PREFIX_RE() {
    static const QRegularExpression re = unicode_re(
        QStringLiteral("^\\s*(第\\s*\\d+\\s*章\\s*|\\d+(?:\\.\\d+)*[.、\\s]+|[一二三四五六七八九十]+、\\s*)"));
    return re;
}

bool _is_toc_title(const QString& text) { return is_toc_title_text(text); }

bool _is_toc_style(const QString& style_name) { return TOC_STYLE_RE().match(style_name).hasMatch(); }

bool _is_toc_entry(const QString& style_name, const QString& text) {
    const QString stripped = text.trimmed();
    if (stripped.isEmpty()) return false;
    if (_is_toc_style(style_name)) return true;
    return !_is_toc_title(stripped) && PAGE_NUMBER_RE().match(stripped).hasMatch();
}

bool _is_heading_like(const QString& style_name, const QString& text) {
    const QString stripped = text.trimmed();
    if (stripped.isEmpty() || _is_toc_title(stripped)) return false;
    return style_name.startsWith(QStringLiteral("Heading")) || style_name.startsWith(QStringLiteral("标题")) ||
           HEADING_RE().match(stripped).hasMatch();
}

bool _paragraph_has_page_break(const docx::Paragraph& paragraph) { return docx::breaks_page(paragraph.element()); }

bool _document_has_field(docx::Document& doc, const QString& field_name) {
    docx::field::Reader reader;
    bool found = false;
    xml::walk_content(doc.body(), [&](xmlNode* n) {
        if (const QString* instruction = reader.feed(n)) found = docx::field::is_named(*instruction, field_name);
        return !found;
    });
    return found;
}

QString _normalize_lookup_text(const QString& text) {
    static const QRegularExpression removed = unicode_re(QStringLiteral("[\\s\\t.。、，,：:（）()]"));
    return text.trimmed().remove(removed);
}

QString _title_key(const QString& text) {
    QString rest = text;
    const QRegularExpressionMatch m = TITLE_PREFIX_RE().match(rest);
    if (m.hasMatch()) rest.remove(0, m.capturedLength(0));
    return _normalize_lookup_text(rest.trimmed());
}

int _entry_level(const QString& style_name, const QString& text) {
    if (const auto n = first_integer(style_name)) return std::clamp(*n, 1, 5);
    static const QRegularExpression number = unicode_re(QStringLiteral("^(\\d+(?:\\.\\d+)*)"));
    const QRegularExpressionMatch m = number.match(text.trimmed());
    if (m.hasMatch()) return std::clamp(static_cast<int>(m.captured(1).count(QLatin1Char('.'))) + 1, 1, 5);
    return 1;
}

std::pair<QString, QString> _split_entry_page(const QString& text) {
    const QString stripped = text.trimmed();
    const QRegularExpressionMatch m = PAGE_NUMBER_RE().match(stripped);
    if (!m.hasMatch()) return {stripped, QString()};
    return {m.captured(1).trimmed(), m.captured(2).trimmed()};
}

HeadingPageLookup _build_heading_page_lookup(docx::Document& doc) { return build_lookup(read_paragraphs(doc)); }

std::vector<TocItem> _iter_toc_paragraphs(docx::Document& doc) { return recognise(read_paragraphs(doc), doc); }

QString _lookup_entry_page(const QString& entry_text, const HeadingPageLookup& lookup) {
    for (const QString& key : {_normalize_lookup_text(entry_text), _title_key(entry_text)}) {
        if (key.isEmpty()) continue;
        if (const QString* page = lookup.find(key)) return *page;
        if (const QString* page = lookup.find_overlapping(key)) return *page;
    }
    return {};
}

// ---- converters ----------------------------------------------------------------------

double _font_size(const QVariant& value) { return size_from_name(value); }

double _line_spacing(const QVariant& value) {
    static const QRegularExpression number = unicode_re(QStringLiteral("(\\d+(?:\\.\\d+)?)"));
    const QRegularExpressionMatch m = number.match(value.toString());
    if (!m.hasMatch()) return 1.5;
    return ascii_digits(m.captured(1)).toDouble();
}

double _length(const QVariant& value, const QString& unit) {
    if (!value.isValid() || value.isNull()) return 0;
    double number = 0;
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        if (text.isEmpty()) return 0;
        bool ok = false;
        number = ascii_digits(text).toDouble(&ok);
        if (!ok || !std::isfinite(number))
            throw docx::DocxError(QStringLiteral("目录格式设置中的长度“%1”不是数字").arg(text));
    } else {
        bool ok = false;
        number = value.toDouble(&ok);
        if (!ok || !std::isfinite(number))
            throw docx::DocxError(QStringLiteral("目录格式设置中的长度“%1”不是数字").arg(value.toString()));
    }
    if (number == 0) return 0;
    if (unit == QStringLiteral("厘米")) return number * 72.0 / 2.54;
    if (unit == QStringLiteral("毫米")) return number * 72.0 / 25.4;
    if (unit == QStringLiteral("字符") || unit == QStringLiteral("行")) return number * 12.0;
    return number;  // 磅, and any unit not in the list
}

QString _tab_leader(const QString& name) {
    if (name == QStringLiteral("无")) return QStringLiteral("none");
    if (name.contains(QStringLiteral("实线"))) return QStringLiteral("underscore");
    if (name.contains(QStringLiteral("短划线"))) return QStringLiteral("hyphen");
    return QStringLiteral("dot");
}

int _content_right_edge(const QVariantMap& level_map) {
    for (const char* key : {"right_tab_cm", "page_tab_cm"}) {
        bool ok = false;
        const double cm = level_map.value(QLatin1String(key)).toDouble(&ok);
        if (ok && std::isfinite(cm)) return docx::units::cm_to_twips(cm);
    }
    return docx::units::cm_to_twips(15.8);
}

// ---- TocFormatter -----------------------------------------------------------------------

int TocFormatter::format_document(docx::Document& doc, const QVariantMap& config) {
    if (config.isEmpty() || !config.value(QStringLiteral("enabled"), true).toBool()) return 0;
    const QString show_levels = text_value(config, QStringLiteral("show_levels"), QStringLiteral("3级"));
    const std::optional<int> level_limit = first_integer(show_levels);
    if (!level_limit) throw docx::DocxError(QStringLiteral("目录显示层级“%1”中没有数字").arg(show_levels));

    // Everything is read from the unchanged document before the first change.
    const std::vector<ParagraphInfo> paragraphs = read_paragraphs(doc);
    const std::vector<TocItem> items = recognise(paragraphs, doc);
    if (items.empty()) return 0;
    const HeadingPageLookup lookup = build_lookup(paragraphs);

    QVariantMap shared;
    shared.insert(QStringLiteral("show_page_num"), config.value(QStringLiteral("show_page_num"), true));
    shared.insert(QStringLiteral("page_num_align"),
                  config.value(QStringLiteral("page_num_align"), QStringLiteral("右对齐")));

    int count = 0;
    int entries = 0;
    for (const TocItem& item : items) {
        if (item.kind == TocItem::Kind::TITLE) {
            _apply_title(item.paragraph, config.value(QStringLiteral("title")).toMap());
            ++count;
            continue;
        }
        if (item.level > *level_limit) continue;
        ++entries;
        QVariantMap level_map = shared;
        const QVariantMap own = config.value(QStringLiteral("level%1").arg(item.level)).toMap();
        for (auto it = own.cbegin(); it != own.cend(); ++it) level_map.insert(it.key(), it.value());
        _apply_entry(item.paragraph, level_map, item.level, lookup, QString::number(entries));
        ++count;
    }
    return count;
}

void TocFormatter::_apply_title(docx::Paragraph paragraph, const QVariantMap& title) {
    const QString name = text_value(title, QStringLiteral("alignment"), QStringLiteral("居中对齐"));
    paragraph.set_alignment(ALIGN_MAP().value(name, QStringLiteral("center")));
    paragraph.set_space_before_pt(12);
    paragraph.set_space_after_pt(12);
    for (const docx::Run& run : paragraph.runs()) _apply_run_style(run, title, 16);
}

void TocFormatter::_apply_entry(docx::Paragraph paragraph, const QVariantMap& level_map, int level,
                                const HeadingPageLookup& lookup, const QString& fallback_page) {
    const QString name = text_value(level_map, QStringLiteral("alignment"), QStringLiteral("两端对齐"));
    paragraph.set_alignment(ALIGN_MAP().value(name, QStringLiteral("both")));

    const double indent = _length(level_map.value(QStringLiteral("indent"), 2 * (level - 1)),
                                  text_value(level_map, QStringLiteral("indent_unit"), QStringLiteral("字符")));
    paragraph.set_left_indent_pt(indent);
    // A character-based indent that the style sets would win over the points just written.
    paragraph.set_ind_attr("leftChars", 0);

    // Spacing cannot be negative in a valid document.
    paragraph.set_space_before_pt(std::max(
        0.0, _length(level_map.value(QStringLiteral("space_before")),
                     text_value(level_map, QStringLiteral("space_before_unit"), QStringLiteral("磅")))));
    paragraph.set_space_after_pt(std::max(
        0.0, _length(level_map.value(QStringLiteral("space_after")),
                     text_value(level_map, QStringLiteral("space_after_unit"), QStringLiteral("磅")))));
    paragraph.set_line_spacing_multiple(_line_spacing(
        text_value(level_map, QStringLiteral("line_spacing"), QStringLiteral("1.5倍行距"))));

    _apply_page_number_layout(paragraph, level_map, lookup, fallback_page);

    for (const docx::Run& run : entry_runs(paragraph)) _apply_run_style(run, level_map, 12);
}

void TocFormatter::_apply_page_number_layout(docx::Paragraph paragraph, const QVariantMap& level_map,
                                             const HeadingPageLookup& lookup, const QString& fallback_page) {
    auto [entry, page] = _split_entry_page(paragraph.text());
    // A blank paragraph in a table-of-contents style gets no invented page number.
    if (entry.isEmpty()) return;
    const bool show_page = level_map.value(QStringLiteral("show_page_num"), true).toBool();
    if (page.isEmpty() && show_page) {
        page = _lookup_entry_page(entry, lookup);
        if (page.isEmpty()) page = fallback_page;
    }
    if (page.isEmpty()) return;

    const EntryRuns runs = scan_entry_runs(paragraph);
    if (runs.visible.empty()) return;  // its text stands only inside field characters
    paragraph.clear_tab_stops();
    xmlNode* first = runs.visible.front();
    xmlNode* text_run = xml::insert_before(first, new_run(first, entry));

    if (show_page) {
        paragraph.add_tab_stop(_content_right_edge(level_map), QStringLiteral("right"),
                               _tab_leader(level_map.value(QStringLiteral("leader_style")).toString()));
        xmlNode* tab_run = xml::insert_after(text_run, new_run(first, QStringLiteral("\t")));
        // Into the result of the entry's page reference when it has one, so that the
        // field shows the page once and still updates; else right after the tab.
        xmlNode* anchor = tab_run;
        for (const PageField& f : runs.page_fields)
            if (f.result_anchor) anchor = f.result_anchor;
        xml::insert_after(anchor, new_run(first, page));
        _clear_paragraph(runs);
        return;
    }

    _clear_paragraph(runs);
    // Without page numbers the entry's page reference goes as a whole.
    for (const PageField& f : runs.page_fields) {
        for (xmlNode* n = f.begin_run; n;) {
            xmlNode* next = n == f.end_run ? nullptr : n->next;
            xml::remove(n);
            n = next;
        }
    }
}

void TocFormatter::_apply_run_style(docx::Run run, const QVariantMap& style, double default_size) {
    apply_run_font(run, text_value(style, QStringLiteral("font_name"), QStringLiteral("宋体")));

    double points = style.contains(QStringLiteral("font_size")) ? _font_size(style.value(QStringLiteral("font_size")))
                                                                : default_size;
    // A size that no word processor accepts counts as a size text it cannot read.
    if (!(points >= 1 && points <= 1638)) points = 12;
    apply_run_size(run, points);

    run.set_bold(style.value(QStringLiteral("bold"), false).toBool());
    run.set_italic(style.value(QStringLiteral("italic"), false).toBool());

    const QString color = text_value(style, QStringLiteral("color_name"), QStringLiteral("自动"));
    if (color == QStringLiteral("自动")) {
        apply_run_color(run, Rgb{0, 0, 0});
    } else if (const auto it = COLOR_MAP().constFind(color); it != COLOR_MAP().constEnd() && it->has_value()) {
        apply_run_color(run, **it);
    }
}

void TocFormatter::mark_fields_for_update(docx::Document& doc) {
    docx::field::update_on_open(doc);
    docx::field::mark_dirty(doc.body());
}

}  // namespace core
