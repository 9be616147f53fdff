#include "core/toc_formatter.h"

#include "core/document_index.h"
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

// Heading text → the page it stands on, counted in hard page breaks; the contents'
// own pages (from a contents title to the next page break) are passed over. What a
// heading is, the index says: a heading or a front- or back-matter title.
HeadingPageLookup build_lookup(const DocumentIndex& index) {
    HeadingPageLookup lookup;
    int page = 1;
    bool inside_toc = false;
    for (const IndexedParagraph& p : index.paragraphs()) {
        const bool title = _is_toc_title(p.text);
        const bool page_break = p.run_page_break;
        if (title) {
            inside_toc = true;
        } else if (inside_toc && page_break) {
            inside_toc = false;
            ++page;
            continue;
        }
        if (inside_toc) continue;
        if (!title && (p.role == Role::HEADING || p.role == Role::MATTER_TITLE)) {
            const QString page_text = QString::number(page);
            for (const QString& key : {p.text, _normalize_lookup_text(p.text), _title_key(p.text)})
                if (!key.isEmpty()) lookup.insert(key, page_text);
        }
        if (page_break) ++page;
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

const QRegularExpression& TITLE_PREFIX_RE() {
    static const QRegularExpression re = unicode_re(
        QStringLiteral("^\\s*(第\\s*\\d+\\s*章\\s*|\\d+(?:\\.\\d+)*[.、\\s]+|[一二三四五六七八九十]+、\\s*)"));
    return re;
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

HeadingPageLookup _build_heading_page_lookup(docx::Document& doc) { return build_lookup(DocumentIndex(doc)); }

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

double _length(double value, const QString& unit) {
    if (!std::isfinite(value))
        throw docx::DocxError(QStringLiteral("目录格式设置中的长度“%1”不是数字").arg(value));
    if (value == 0) return 0;
    if (unit == QStringLiteral("厘米")) return value * 72.0 / 2.54;
    if (unit == QStringLiteral("毫米")) return value * 72.0 / 25.4;
    if (unit == QStringLiteral("字符") || unit == QStringLiteral("行")) return value * 12.0;
    return value;  // 磅, and any unit not in the list
}

QString _tab_leader(const QString& name) {
    if (name == QStringLiteral("无")) return QStringLiteral("none");
    if (name.contains(QStringLiteral("实线"))) return QStringLiteral("underscore");
    if (name.contains(QStringLiteral("短划线"))) return QStringLiteral("hyphen");
    return QStringLiteral("dot");
}

int _content_right_edge(const TocLevelStyle& style) {
    for (const std::optional<double>& cm : {style.right_tab_cm, style.page_tab_cm})
        if (cm && std::isfinite(*cm)) return docx::units::cm_to_twips(*cm);
    return docx::units::cm_to_twips(15.8);
}

// ---- TocFormatter -----------------------------------------------------------------------

int TocFormatter::format_document(docx::Document& doc, const TocConfig& config) {
    return run(doc, DocumentIndex(doc), config).count;
}

StepResult TocFormatter::run(docx::Document& /*doc: the index holds its paragraphs*/, const DocumentIndex& index, const TocConfig& config) {
    StepResult result;
    const std::optional<int> level_limit = first_integer(config.show_levels);
    if (!level_limit) throw docx::DocxError(QStringLiteral("目录显示层级“%1”中没有数字").arg(config.show_levels));

    // Everything is read from the unchanged document before the first change.
    std::vector<TocItem> items;
    for (const IndexedParagraph& p : index.paragraphs()) {
        if (p.role == Role::TOC_TITLE) items.push_back({TocItem::Kind::TITLE, p.paragraph, 0});
        else if (p.role == Role::TOC_ENTRY) items.push_back({TocItem::Kind::ENTRY, p.paragraph, std::clamp(p.level, 1, 5)});
    }
    // Entries without a contents title are no contents of the document's own (a list
    // of figures set apart, a stray contents style).
    if (std::none_of(items.begin(), items.end(), [](const TocItem& i) { return i.kind == TocItem::Kind::TITLE; }))
        items.clear();
    if (items.empty()) {
        result.notices << NOTICE_NO_TOC;
        return result;
    }
    const HeadingPageLookup lookup;  // entries keep the page numbers they show; none is invented

    int count = 0;
    int entries = 0;
    for (const TocItem& item : items) {
        if (item.kind == TocItem::Kind::TITLE) {
            _apply_title(item.paragraph, config.title);
            ++count;
            continue;
        }
        if (item.level > *level_limit) continue;
        ++entries;
        _apply_entry(item.paragraph, config.level(item.level), config.show_page_num, lookup, QString::number(entries));
        ++count;
    }
    result.count = count;
    if (count == 0) result.notices << NOTICE_NO_TOC;
    return result;
}

void TocFormatter::_apply_title(docx::Paragraph paragraph, const TocTitleStyle& title) {
    paragraph.set_alignment(ALIGN_MAP().value(title.alignment, QStringLiteral("center")));
    paragraph.set_space_before_pt(12);
    paragraph.set_space_after_pt(12);
    const RunLook look{title.font_name, title.font_size, title.bold, title.italic,
                       title.color_name.value_or(QStringLiteral("自动"))};
    for (const docx::Run& run : paragraph.runs()) _apply_run_style(run, look);
}

void TocFormatter::_apply_entry(docx::Paragraph paragraph, const TocLevelStyle& style, bool show_page_num,
                                const HeadingPageLookup& lookup, const QString& fallback_page) {
    paragraph.set_alignment(ALIGN_MAP().value(style.alignment, QStringLiteral("both")));

    paragraph.set_left_indent_pt(_length(style.indent, style.indent_unit));
    // A character-based indent that the style sets would win over the points just written.
    paragraph.set_ind_attr("leftChars", 0);

    // Spacing cannot be negative in a valid document.
    paragraph.set_space_before_pt(std::max(0.0, _length(style.space_before, style.space_before_unit)));
    paragraph.set_space_after_pt(std::max(0.0, _length(style.space_after, style.space_after_unit)));
    paragraph.set_line_spacing_multiple(_line_spacing(style.line_spacing));

    _apply_page_number_layout(paragraph, style, show_page_num, lookup, fallback_page);

    const RunLook look{style.font_name, style.font_size, style.bold, style.italic, style.color_name};
    for (const docx::Run& run : entry_runs(paragraph)) _apply_run_style(run, look);
}

void TocFormatter::_apply_page_number_layout(docx::Paragraph paragraph, const TocLevelStyle& style,
                                             bool show_page_num, const HeadingPageLookup& lookup,
                                             const QString& fallback_page) {
    auto [entry, page] = _split_entry_page(paragraph.text());
    // A blank paragraph in a table-of-contents style gets no invented page number.
    if (entry.isEmpty()) return;
    const bool show_page = style.show_page_num.value_or(show_page_num);
    // Only an entry that shows a page number gets one again: a number looked up or
    // counted would be text the document never had.
    (void)lookup;
    (void)fallback_page;
    if (page.isEmpty()) return;

    const EntryRuns runs = scan_entry_runs(paragraph);
    if (runs.visible.empty()) return;  // its text stands only inside field characters
    paragraph.clear_tab_stops();
    xmlNode* first = runs.visible.front();
    xmlNode* text_run = xml::insert_before(first, new_run(first, entry));

    if (show_page) {
        paragraph.add_tab_stop(_content_right_edge(style), QStringLiteral("right"), _tab_leader(style.leader_style));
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

void TocFormatter::_apply_run_style(docx::Run run, const RunLook& look) {
    apply_run_font(run, look.font_name);

    double points = _font_size(look.font_size);
    // A size that no word processor accepts counts as a size text it cannot read.
    if (!(points >= 1 && points <= 1638)) points = 12;
    apply_run_size(run, points);

    run.set_bold(look.bold);
    run.set_italic(look.italic);

    if (look.color_name == QStringLiteral("自动")) {
        apply_run_color(run, Rgb{0, 0, 0});
    } else if (const auto it = COLOR_MAP().constFind(look.color_name); it != COLOR_MAP().constEnd() && it->has_value()) {
        apply_run_color(run, **it);
    }
}

}  // namespace core
