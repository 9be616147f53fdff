// A run (w:r): a thin proxy over its element; cheap to copy, owns nothing.
#pragma once

#include "docx/xml.h"

#include <QString>
#include <QStringView>
#include <libxml/tree.h>
#include <optional>
#include <string>
#include <string_view>

namespace docx {

class Document;

class Run {
public:
    explicit Run(xmlNode* r = nullptr) : r_(r) {}
    xmlNode* element() const { return r_; }
    bool valid() const { return r_ != nullptr; }

    // The run's text: w:t as written, w:tab → tab, w:br (no type or textWrapping) and
    // w:cr → line feed, page and column breaks → nothing, w:noBreakHyphen → '-',
    // w:softHyphen → nothing, w:sym → nothing; w:delText and w:instrText are not text.
    QString text() const;
    // The same text appended to `out` as UTF-8.
    void append_text_utf8(std::string& out) const;
    // Replaces the run's text (the elements text() reads) with `text`: a line feed
    // (or "\r\n") becomes w:br, a tab w:tab, other text w:t with xml:space="preserve"
    // where needed. Properties and other content (page breaks, pictures, fields) are
    // kept; characters that XML cannot hold are left out.
    void set_text(const QString& text);

    // The run properties element; created (first child) when absent.
    xmlNode* rpr();
    // The run properties element, or null.
    xmlNode* rpr_if_any() const;
    // The properties the run shows, for reading: its own, or those it keeps inside
    // mc:AlternateContent (which rpr_if_any does not give, so nothing writes there).
    const xmlNode* shown_rpr() const;
    // The w:rFonts element; created at its schema position when absent.
    xmlNode* rfonts();

    // Latin font: w:rFonts w:ascii (read); setting writes w:ascii and w:hAnsi.
    std::optional<QString> font_name() const;
    void set_font_name(const QString& name);
    // East Asian font: w:rFonts w:eastAsia.
    std::optional<QString> east_asia_font() const;
    void set_east_asia_font(const QString& name);
    // The rule every engine uses for a font name (RunWriter::set_fonts): an East Asian
    // font sets the East Asian font only, any other font the Latin font only.
    void set_fonts(const QString& name);
    // The same with the name as UTF-8, for a step that writes one name into many runs.
    void set_fonts(std::string_view utf8_name);

    // Font size (w:sz) in half-points / points. Setting drops any fraction of a
    // half-point (10.3 pt → 20 half-points).
    std::optional<int> size_half_points() const;
    std::optional<double> size_pt() const;
    void set_size_pt(double pt);
    // Writes a size already converted to half-points, as it is.
    void set_size_half_points(int half_points);
    void remove_size();

    // Bold and italic: nullopt = not set on the run, true = on, false = explicitly off.
    std::optional<bool> bold() const;
    void set_bold(std::optional<bool> on);
    std::optional<bool> italic() const;
    void set_italic(std::optional<bool> on);
    // Single underline on, or no underline element at all.
    bool underline() const;
    void set_underline(bool single);

    // RGB colour as six upper-case hex digits ("FF0000"), or nullopt (absent or "auto").
    std::optional<QString> color() const;
    // The colour the author gave this text on purpose: the run's own w:color, else its
    // character style's (along basedOn), when that is neither "auto" nor black. The
    // paragraph style's colour does not count. `doc` may be null (the run's own only).
    std::optional<QString> deliberate_color(const Document* doc) const;
    void set_color(const QString& rgb_hex);
    void set_color(int r, int g, int b);
    void remove_color();

private:
    xmlNode* r_;
};

// Whether a font name names an East Asian font: a name holding CJK characters
// ("宋体", "方正小标宋简体"), or the Latin spelling of one ("SimSun", "Microsoft YaHei",
// "FZ…", "Noto Serif CJK SC", "MS Mincho", …), in any letter case.
bool is_east_asian_font_name(QStringView name);

// A run's properties opened for several writes: w:rPr is found (or created) and put in
// schema order once, so that a step that writes font, size, colour and emphasis into
// every run searches it once. Each write gives what the Run setter of the same name
// gives, attribute order included.
class RunWriter {
public:
    // Creates w:rPr when the run has none.
    explicit RunWriter(const Run& run);
    // The paragraph mark's run properties (w:pPr/w:rPr) of the paragraph properties
    // `ppr`, created at their place when absent: what the number that automatic
    // numbering draws takes its look from.
    static RunWriter paragraph_mark(xmlNode* ppr);
    xmlNode* rpr() const { return rpr_.element(); }

    // An East Asian font name goes to w:eastAsia only, so that Latin text keeps its
    // font; any other name to w:ascii and w:hAnsi only, so that Chinese text keeps its.
    void set_fonts(std::string_view utf8_name);
    // The Latin font (w:ascii and w:hAnsi, whatever the name), and w:eastAsia alone.
    // A theme font of the same slot, which would win, is removed.
    void set_latin_font(std::string_view utf8_name);
    void set_east_asian_font(std::string_view utf8_name);
    void set_size_half_points(int half_points);
    void set_color(int r, int g, int b);
    // w:color w:val="auto" (theme colour attributes removed).
    void set_color_auto();
    void set_bold(std::optional<bool> on);
    void set_italic(std::optional<bool> on);
    void set_underline(bool single);

private:
    explicit RunWriter(xmlNode* rpr);
    xml::PropertyWriter rpr_;
};

}  // namespace docx
