/*
 * Reads and edits the text and character properties of one run element in the libxml2 tree.
 * set_text() turns a string into w:t, w:tab and w:br elements, and the text readers turn run
 * content back into UTF-8. Most property getters look only at the run's own w:rPr, and
 * deliberate_color() goes on to the character style. Setters mostly go through a RunWriter, which
 * creates w:rPr when it is built from a run and writes in schema order, whereas clearing a
 * property on a Run avoids the writer so that no empty element appears.
 */
#include "docx/run.h"

#include "docx/attributes.h"
#include "docx/document.h"
#include "docx/run_content.h"
#include "docx/units.h"
#include "docx/xml.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace docx {

namespace {

// A character that XML 1.0 can hold (tab and line ends are handled before).
bool allowed_in_xml(QChar ch) {
    // Surrogates are refused here because set_text() takes valid pairs before asking, so one that
    // arrives here stands alone.
    const char16_t u = ch.unicode();
    return u >= 0x20 && !ch.isSurrogate() && u != 0xFFFE && u != 0xFFFF;
}

// Three states: nullopt removes the element so that the style decides, true and false write it and
// override the style.
void set_on_off(xml::PropertyWriter& rpr, const char* local, std::optional<bool> on) {
    if (!on) {
        rpr.remove(local);
        return;
    }
    xmlNode* e = rpr.get_or_insert(local);
    // The element without w:val means on. Removing the attribute also undoes a "0" written
    // earlier.
    if (*on) xml::remove_attr(e, "val");
    else xml::set_attr(e, "val", std::string_view("0"));
}

}  // namespace

QString Run::text() const {
    std::string utf8;
    append_text_utf8(utf8);
    return xml::decode(utf8);
}

// Appends without clearing, so that Paragraph::text() can gather many runs in one buffer. A null
// run adds nothing.
void Run::append_text_utf8(std::string& out) const {
    if (!r_) return;
    for_each_content(r_, [&](xmlNode* c, RunContent kind) {
        append_content_text(c, kind, out);
        return true;
    });
}

void Run::set_text(const QString& text) {
    // The elements that make up the text go; properties and everything else (page
    // breaks, pictures, field characters, notes) stay. The new text takes the place
    // of the first text element, or follows the run's other content.
    std::vector<xmlNode*> old;
    for (xmlNode* c = r_->children; c; c = c->next)
        if (is_text_content(c)) old.push_back(c);
    // The first old text element marks where the new text goes. It has to stay in the tree until
    // the new nodes are in, which is why the old ones are removed at the very end.
    xmlNode* place = old.empty() ? nullptr : old.front();
    // Inserting before the same fixed node each time keeps the new elements in the order of the
    // calls.
    auto put = [&](const char* local) {
        xmlNode* n = xml::create(r_, local);
        return place ? xml::insert_before(place, n) : xml::append_node(r_, n);
    };
    QString chunk;
    // Writes the gathered characters as one w:t. An empty chunk writes nothing, so two tabs in a
    // row give two w:tab with no empty w:t between them.
    auto flush = [&]() {
        if (chunk.isEmpty()) return;
        xmlNode* t = put("t");
        // Without xml:space="preserve", a reader may drop spaces at either end of the w:t.
        if (chunk.front().isSpace() || chunk.back().isSpace())
            xml::set_attr_ns(t, ns::XML, "space", QStringLiteral("preserve"));
        const QByteArray utf8 = chunk.toUtf8();
        // This call takes raw text, so "&" and "<" need no escaping beforehand.
        xmlNodeAddContentLen(t, reinterpret_cast<const xmlChar*>(utf8.constData()), utf8.size());
        chunk.clear();
    };
    // "a\tb\r\nc" becomes w:t "a", w:tab, w:t "b", w:br, w:t "c".
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch == QLatin1Char('\t')) {
            flush();
            put("tab");
        } else if (ch == QLatin1Char('\n') || ch == QLatin1Char('\r')) {
            // "\r\n" is one line end.
            if (ch == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
            flush();
            put("br");
        } else if (ch.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            // Both halves of the pair are added together, and the index moves past the second so
            // that it is not judged alone.
            chunk += ch;
            chunk += text[++i];
        } else if (allowed_in_xml(ch)) {
            chunk += ch;
        }
        // Anything else (control characters, unpaired surrogates) cannot be stored in
        // XML: the saved document would not open again. It is left out.
    }
    // Writes what follows the last tab or line end.
    flush();
    for (xmlNode* c : old) xml::remove(c);
}

xmlNode* Run::rpr() { return xml::properties_for_writing(r_, "rPr"); }
xmlNode* Run::rpr_if_any() const { return xml::child(r_, "rPr"); }
const xmlNode* Run::shown_rpr() const { return xml::properties_for_reading(r_, "rPr"); }
// Creates w:rPr and w:rFonts as needed, so it is for setters; the font getters look without
// creating.
xmlNode* Run::rfonts() { return xml::get_or_insert(rpr(), "rFonts"); }

// Gives only the name written in w:ascii. A font set through a theme attribute is not resolved.
std::optional<QString> Run::font_name() const { return xml::attr(xml::child(rpr_if_any(), "rFonts"), "ascii"); }

namespace {

// The view borrows the bytes. Passing a temporary toUtf8() is fine while the call using the view
// is in the same full expression, but the view must not be stored.
std::string_view utf8_view(const QByteArray& bytes) { return {bytes.constData(), static_cast<size_t>(bytes.size())}; }

void set_latin_font(xmlNode* f, std::string_view name) {
    xml::set_attr(f, "ascii", name);
    xml::set_attr(f, "hAnsi", name);
    // A theme font would win over the name just written.
    xml::remove_attr(f, "asciiTheme");
    xml::remove_attr(f, "hAnsiTheme");
}

// Changes the East Asian slot alone, so a Latin font set earlier stays, and the other way round.
void set_east_asian_font(xmlNode* f, std::string_view name) {
    xml::set_attr(f, "eastAsia", name);
    xml::remove_attr(f, "eastAsiaTheme");
}

bool is_east_asian_font_name_utf8(std::string_view name) {
    return is_east_asian_font_name(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
}

}  // namespace

bool is_east_asian_font_name(QStringView name) {
    // One East Asian character anywhere in the name is enough, so "宋体" is settled here without the
    // list below.
    for (QChar c : name) {
        const char16_t u = c.unicode();
        // CJK ideographs, kana, hangul and the CJK symbols (a high surrogate stands for
        // the ideographs of the supplementary planes).
        if ((u >= 0x2E80 && u <= 0x9FFF) || (u >= 0xAC00 && u <= 0xD7AF) || (u >= 0xF900 && u <= 0xFAFF) ||
            c.isHighSurrogate())
            return true;
    }
    // Romanised names are compared by their beginning, lower-cased and trimmed: " SimSun-ExtB"
    // matches "simsun". New entries in the list must therefore be lower case.
    const QString n = name.trimmed().toString().toLower();
    static const char* const PREFIXES[] = {
        "simsun", "nsimsun", "simhei", "simkai", "simfang", "simli", "simyou", "fangsong", "kaiti", "microsoft yahei",
        "microsoftyahei", "microsoft jhenghei", "dengxian", "stsong", "stheiti", "stkaiti", "stfangsong",
        "stzhongsong", "stxihei", "stxinwei", "stliti", "sthupo", "stcaiyun", "stxingkai", "stxinwei", "lisu",
        "youyuan", "fz", "noto sans cjk", "noto serif cjk", "source han", "wenquanyi", "wqy", "ar pl",
        "pingfang", "hiragino", "songti", "heiti", "kaiti", "mingliu", "pmingliu", "ms mincho", "ms gothic",
        "ms pmincho", "ms pgothic", "yu mincho", "yu gothic", "meiryo", "malgun", "batang", "gulim", "dotum",
        "gungsuh", "hyshangwei", "hywenhei", "adobe song", "adobe heiti", "adobe kaiti", "adobe fangsong"};
    for (const char* prefix : PREFIXES)
        if (n.startsWith(QLatin1String(prefix))) return true;
    return false;
}

void Run::set_font_name(const QString& name) { set_latin_font(rfonts(), utf8_view(name.toUtf8())); }

std::optional<QString> Run::east_asia_font() const {
    return xml::attr(xml::child(rpr_if_any(), "rFonts"), "eastAsia");
}

void Run::set_east_asia_font(const QString& name) { set_east_asian_font(rfonts(), utf8_view(name.toUtf8())); }

void Run::set_fonts(const QString& name) { set_fonts(utf8_view(name.toUtf8())); }

void Run::set_fonts(std::string_view utf8_name) { RunWriter(*this).set_fonts(utf8_name); }

std::optional<int> Run::size_half_points() const { return attr::SZ.get(xml::child(rpr_if_any(), "sz")); }

std::optional<double> Run::size_pt() const {
    auto hp = size_half_points();
    if (!hp) return std::nullopt;
    // Sizes are stored in half-points, so 21 reads as 10.5 pt.
    return units::half_points_to_pt(*hp);
}

// Zero and negative sizes become one half-point. The limit applies here only:
// set_size_half_points() writes its number as given.
void Run::set_size_pt(double pt) { set_size_half_points(std::max(units::pt_to_half_points(pt), 1)); }

void Run::set_size_half_points(int half_points) { RunWriter(*this).set_size_half_points(half_points); }

void Run::remove_size() {
    if (xmlNode* p = rpr_if_any()) xml::remove_children(p, "sz");
}

std::optional<bool> Run::bold() const { return xml::on_off(rpr_if_any(), "b"); }
void Run::set_bold(std::optional<bool> on) {
    // Only a real value goes through RunWriter, whose constructor would create w:rPr. Clearing
    // takes the other branch and leaves a run without properties as it is.
    if (on) RunWriter(*this).set_bold(on);
    else if (xmlNode* p = rpr_if_any()) xml::remove_children(p, "b");
}
std::optional<bool> Run::italic() const { return xml::on_off(rpr_if_any(), "i"); }
void Run::set_italic(std::optional<bool> on) {
    if (on) RunWriter(*this).set_italic(on);
    else if (xmlNode* p = rpr_if_any()) xml::remove_children(p, "i");
}

bool Run::underline() const {
    auto v = xml::child_val(rpr_if_any(), "u");
    return v && *v != QLatin1String("none");
}

void Run::set_underline(bool single) {
    // Turning underline off removes w:u rather than writing "none", so an underline from a style
    // can still show.
    if (single) RunWriter(*this).set_underline(true);
    else if (xmlNode* p = rpr_if_any()) xml::remove_children(p, "u");
}

std::optional<QString> Run::color() const {
    auto v = xml::child_val(rpr_if_any(), "color");
    // "auto" names no colour and reads like a missing one. Other values come back in upper case,
    // so they can be compared directly.
    if (!v || v->compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0) return std::nullopt;
    return v->toUpper();
}

namespace {

void set_color_val(xml::PropertyWriter& rpr, std::string_view upper_hex) {
    xmlNode* c = rpr.set_child_val("color", upper_hex);
    // A theme colour would win over the value just written.
    xml::remove_attr(c, "themeColor");
    xml::remove_attr(c, "themeShade");
    xml::remove_attr(c, "themeTint");
}

}  // namespace

void Run::set_color(const QString& rgb_hex) {
    xml::PropertyWriter rpr(this->rpr());
    // Only the letter case is changed, so the string must already have the form that w:color
    // takes.
    set_color_val(rpr, utf8_view(rgb_hex.toUpper().toUtf8()));
}

void Run::set_color(int r, int g, int b) { RunWriter(*this).set_color(r, g, b); }

namespace {

// A colour value that shows as something other than black: six hex digits, not "000000".
std::optional<QString> coloured(const xmlNode* rpr) {
    const auto v = xml::child_val(rpr, "color");
    if (!v) return std::nullopt;
    const auto hex = attr::COLOR.get(xml::child(rpr, "color"));
    // An empty string means a colour is written but is black, automatic or not readable as one,
    // while nullopt means none is written. The caller needs the difference to know whether to go
    // on searching.
    if (!hex || *hex == QLatin1String("auto") || *hex == QLatin1String("000000")) return QString();
    return *hex;
}

}  // namespace

// Looks at the run, then at its character style and the styles that one is based on, and the first
// colour written decides. A run with 000000 under a style with FF0000 gives nullopt, because its
// own black ends the search. The paragraph's style is not consulted.
std::optional<QString> Run::deliberate_color(const Document* doc) const {
    const xmlNode* rpr = rpr_if_any();
    // The run's own colour decides when it has one, black or "auto" included.
    if (const auto own = coloured(rpr)) return own->isEmpty() ? std::nullopt : own;
    const auto id = xml::child_val(rpr, "rStyle");
    if (!doc || !id) return std::nullopt;
    const xmlNode* style = doc->style_by_id(*id);
    // The limit of 32 styles ends the walk when basedOn forms a loop.
    for (int depth = 0; style && depth < 32; ++depth) {
        if (const auto c = coloured(xml::child(style, "rPr"))) return c->isEmpty() ? std::nullopt : c;
        const auto based = xml::child_val(style, "basedOn");
        style = based ? doc->style_by_id(*based) : nullptr;
    }
    return std::nullopt;
}

void Run::remove_color() {
    if (xmlNode* p = rpr_if_any()) xml::remove_children(p, "color");
}

namespace {

// Every run's properties are written in this order.
const schema::Positions& run_properties_order() {
    // Built once on first use and shared by the writers after that.
    static const schema::Positions order("rPr");
    return order;
}

}  // namespace

RunWriter::RunWriter(const Run& run) : rpr_(xml::properties_for_writing(run.element(), "rPr"), run_properties_order()) {}

RunWriter::RunWriter(xmlNode* rpr) : rpr_(rpr, run_properties_order()) {}

// The formatting of the paragraph mark is a w:rPr inside w:pPr. It is found or created there, and
// the returned writer then treats it like the properties of a run.
RunWriter RunWriter::paragraph_mark(xmlNode* ppr) { return RunWriter(xml::PropertyWriter(ppr).get_or_insert("rPr")); }

void RunWriter::set_fonts(std::string_view utf8_name) {
    // The name picks one slot: "SimSun" changes the East Asian font, "Arial" the Latin pair, and
    // the other slot keeps its value.
    if (is_east_asian_font_name_utf8(utf8_name)) set_east_asian_font(utf8_name);
    else set_latin_font(utf8_name);
}

void RunWriter::set_latin_font(std::string_view utf8_name) {
    // The docx:: qualifier is needed: inside the class the plain name finds this member, not the
    // free function.
    docx::set_latin_font(rpr_.get_or_insert("rFonts"), utf8_name);
}

void RunWriter::set_east_asian_font(std::string_view utf8_name) {
    docx::set_east_asian_font(rpr_.get_or_insert("rFonts"), utf8_name);
}

void RunWriter::set_size_half_points(int half_points) {
    // A 32-bit int takes at most 11 characters, sign included, so the conversion fits. to_chars
    // writes no terminator, hence the length taken from its end pointer.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, half_points).ptr;
    rpr_.set_child_val("sz", std::string_view(digits, static_cast<size_t>(end - digits)));
}

void RunWriter::set_color(int r, int g, int b) {
    // Six upper-case hex digits, each channel taken modulo 256.
    static constexpr char HEX[] = "0123456789ABCDEF";
    // Masking each half-byte keeps the index within the 16 digits even for values out of range:
    // 300 gives "2C", the same as 44.
    const char hex[6] = {HEX[(r >> 4) & 0xF], HEX[r & 0xF], HEX[(g >> 4) & 0xF],
                         HEX[g & 0xF],        HEX[(b >> 4) & 0xF], HEX[b & 0xF]};
    set_color_val(rpr_, std::string_view(hex, 6));
}

// Writes an explicit "auto" instead of removing the colour, so it overrides a style's colour, and
// deliberate_color() stops at it with nullopt.
void RunWriter::set_color_auto() { set_color_val(rpr_, "auto"); }

void RunWriter::set_bold(std::optional<bool> on) { set_on_off(rpr_, "b", on); }
void RunWriter::set_italic(std::optional<bool> on) { set_on_off(rpr_, "i", on); }

// By the time false removes w:u here, the writer has already opened w:rPr.
// Run::set_underline(false) avoids that.
void RunWriter::set_underline(bool single) {
    if (single) rpr_.set_child_val("u", std::string_view("single"));
    else rpr_.remove("u");
}

}  // namespace docx
