// Runs: text and its replacement, fonts, size, bold and italic, underline, colour.
#include "docx/run.h"
#include "docx_fixture.h"

using docxtest::child_names;
using docxtest::Fixture;
namespace xml = docx::xml;

namespace {

// Takes the run out of the paragraph's run list as the document stands at the call, so a test can
// call it again after an edit and look at the result afresh. The fixture is passed by reference
// because the run refers to elements of the fixture's document and must not outlive it. The index
// is range-checked, unlike the [0] used further down, and the run is returned by value so that it
// does not depend on the list.
docx::Run first_run(Fixture& f) { return f.para().runs().at(0); }

}  // namespace

// Each case is checked from two sides: the names of the children show what survived and in which
// place, and text() shows the content. In the first case w:t, w:tab and w:t all count as old text,
// so the three collapse into one new w:t behind the untouched w:rPr.
TEST(RunText, SetTextKeepsPropertiesAndReplacesOnlyText) {
    struct Case {
        const char* what;
        const char* run;       // the run's content
        const char* text;      // the new text
        const char* children;  // the run's children afterwards
    };
    // The expected children also fix where the new w:t lands. With old text present it takes that
    // text's place: behind the page break in one case, ahead of the drawing in another. With no
    // old text, as beside the field character, it goes after the last child. Empty text leaves no
    // w:t at all, not an empty one.
    const std::vector<Case> cases = {
        {"properties kept, text replaced", "<w:rPr><w:b/></w:rPr><w:t>旧</w:t><w:tab/><w:t>文</w:t>", "新",
         "w:rPr w:t"},
        {"no properties", "<w:t>旧</w:t>", "新", "w:t"},
        {"empty text", "<w:rPr><w:i/></w:rPr><w:t>旧</w:t>", "", "w:rPr"},
        // Content that is not text stays where it was: a page break, a picture, a field.
        {"page break kept", "<w:br w:type=\"page\"/><w:t>第一章</w:t>", "第一章", "w:br w:t"},
        {"picture kept", "<w:t>图</w:t><w:drawing/>", "图", "w:t w:drawing"},
        {"field character kept", "<w:rPr><w:b/></w:rPr><w:fldChar w:fldCharType=\"begin\"/>", "x",
         "w:rPr w:fldChar w:t"},
        {"line breaks are text", "<w:t>甲</w:t><w:br/><w:t>乙</w:t><w:cr/>", "丙", "w:t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f(QStringLiteral("<w:p><w:r>%1</w:r></w:p>").arg(QString::fromUtf8(c.run)));
        // The handle is taken before the change and used after it, so replacing the run's children
        // must leave the w:r element itself in place.
        docx::Run run = first_run(f);
        run.set_text(QString::fromUtf8(c.text));
        EXPECT_EQ(child_names(run.element()), QString::fromLatin1(c.children));
        EXPECT_EQ(run.text(), QString::fromUtf8(c.text));
    }
    // Writing back what was read changes nothing that shows.
    Fixture f("<w:p><w:r><w:rPr><w:b/></w:rPr><w:br w:type=\"page\"/><w:t xml:space=\"preserve\">第1章 </w:t>"
              "<w:tab/><w:t>绪论</w:t><w:drawing/></w:r></w:p>");
    docx::Run run = first_run(f);
    // text() leaves the page break and the drawing out, so what is written back is "第1章 ", a tab
    // and "绪论". The tab character has to become a w:tab again, which gives w:t w:tab w:t, and that
    // group must land between the w:br and the w:drawing. The space before the tab must survive
    // too.
    run.set_text(run.text());
    EXPECT_EQ(child_names(run.element()), QStringLiteral("w:rPr w:br w:t w:tab w:t w:drawing"));
    EXPECT_EQ(run.text(), QStringLiteral("第1章 \t绪论"));
}

// In w:rFonts a theme attribute wins over the named font of the same slot. A setter that wrote
// w:eastAsia and left w:eastAsiaTheme standing would change the file but not what the reader sees,
// so the test checks that the theme attributes go as well as that the names arrive.
TEST(RunFonts, LatinAndEastAsianFontsReplaceThemeFonts) {
    Fixture f("<w:p><w:r><w:rPr><w:b/><w:rFonts w:asciiTheme=\"minorHAnsi\" w:hAnsiTheme=\"minorHAnsi\" "
              "w:eastAsiaTheme=\"minorEastAsia\" w:cs=\"Arial\"/></w:rPr><w:t>x</w:t></w:r></w:p><w:sectPr/>");
    docx::Run run = first_run(f);
    // A slot filled by a theme font has no name of its own, so both getters are empty here
    // although the run does have fonts.
    EXPECT_FALSE(run.font_name());
    EXPECT_FALSE(run.east_asia_font());
    run.set_east_asia_font(QStringLiteral("宋体"));
    // This pointer is used again after set_font_name, so the setters must edit the existing
    // w:rFonts. Replacing the element would leave the pointer dangling.
    xmlNode* fonts = xml::child(run.rpr(), "rFonts");
    EXPECT_EQ(xml::attr(fonts, "eastAsia"), QStringLiteral("宋体"));
    EXPECT_FALSE(xml::attr(fonts, "eastAsiaTheme"));
    // The Latin slots are not the East Asian font's business.
    EXPECT_EQ(xml::attr(fonts, "asciiTheme"), QStringLiteral("minorHAnsi"));
    run.set_font_name(QStringLiteral("Times New Roman"));
    // The Latin name fills two slots, w:ascii and w:hAnsi. Reading font_name alone would not prove
    // that the second was written, hence the look at the attribute.
    EXPECT_EQ(run.font_name(), QStringLiteral("Times New Roman"));
    EXPECT_EQ(xml::attr(fonts, "hAnsi"), QStringLiteral("Times New Roman"));
    EXPECT_EQ(run.east_asia_font(), QStringLiteral("宋体"));
    EXPECT_EQ(xml::attr(fonts, "cs"), QStringLiteral("Arial"));  // left alone
    for (const char* gone : {"asciiTheme", "hAnsiTheme", "eastAsiaTheme"}) EXPECT_FALSE(xml::attr(fonts, gone)) << gone;
    // The file had them out of order; writing into them put them in schema order.
    EXPECT_EQ(child_names(run.rpr()), QStringLiteral("w:rFonts w:b"));
    f.save_and_check();

    // A run without properties gets w:rPr first and w:rFonts inside it.
    Fixture g("<w:p><w:r><w:t>x</w:t></w:r></w:p><w:sectPr/>");
    docx::Run bare = first_run(g);
    bare.set_east_asia_font(QStringLiteral("黑体"));
    // Properties have to be the first child of a run, so the new w:rPr goes in front of the w:t
    // that was already there.
    EXPECT_EQ(child_names(bare.element()), QStringLiteral("w:rPr w:t"));
    EXPECT_EQ(bare.east_asia_font(), QStringLiteral("黑体"));
    EXPECT_FALSE(bare.font_name());
    g.save_and_check();

    // The name given as UTF-8 (a step converts it once for every run) writes the same.
    Fixture h("<w:p><w:r><w:rPr><w:rFonts w:asciiTheme=\"minorHAnsi\"/></w:rPr><w:t>x</w:t></w:r>"
              "<w:r><w:rPr><w:rFonts w:asciiTheme=\"minorHAnsi\"/></w:rPr><w:t>x</w:t></w:r></w:p><w:sectPr/>");
    // Both runs start from identical markup, so their serialized forms can differ only through the
    // overload that was used. Each overload has to convert the name and choose the slot in the
    // same way.
    docx::Run by_qstring = h.para().runs()[0];
    docx::Run by_utf8 = h.para().runs()[1];
    by_qstring.set_fonts(QStringLiteral("方正小标宋简体"));
    by_utf8.set_fonts(std::string_view("方正小标宋简体"));
    EXPECT_EQ(xml::serialize(by_utf8.element()), xml::serialize(by_qstring.element()));
}

// w:sz counts half-points, so 10.5 pt is stored as 21. The test covers both units, the rounding
// between them, the place of w:sz among its neighbours, and removal.
TEST(RunSize, HalfPointsSetReadAndRemoved) {
    Fixture f("<w:p><w:r><w:rPr><w:rFonts w:ascii=\"A\"/><w:b/><w:color w:val=\"000000\"/><w:lang w:val=\"zh-CN\"/></w:rPr>"
              "<w:t>x</w:t></w:r></w:p><w:sectPr/>");
    docx::Run run = first_run(f);
    // A run without w:sz gives no value rather than zero, which lets a caller tell "not set here"
    // from a size.
    EXPECT_FALSE(run.size_half_points());
    EXPECT_FALSE(run.size_pt());
    // Any fraction of a half-point is dropped; a value computed a hair below a
    // half-point still counts as that half-point.
    const std::vector<std::pair<double, int>> sizes = {{10.5, 21}, {12, 24}, {42, 84}, {7.5, 15}, {5.5, 11},
                                                       {10.3, 20}, {10.75, 21}, {0.7 * 45, 63}};
    // Traced through: 10.3 pt is 20.6 half-points and becomes 20, and 10.75 pt is 21.5 and becomes
    // 21. The product 0.7 * 45 comes out in floating point just under 31.5, so doubling it gives
    // slightly less than 63. Plain truncation would store 62, where 63 is expected.
    for (const auto& [pt, half] : sizes) {
        SCOPED_TRACE(pt);
        // The same run is used for all the sizes, so from the second pass on an existing w:sz is
        // overwritten. The child list after the loop shows that no second one was added.
        run.set_size_pt(pt);
        EXPECT_EQ(run.size_half_points(), half);
        // The size read back is the stored one, not the one asked for: after 10.3 it is 10.0.
        // Dividing by 2.0 keeps the half, so 21 gives 10.5.
        EXPECT_EQ(run.size_pt(), half / 2.0);
    }
    // w:sz belongs between w:color and w:lang. Appending it at the end would put it behind w:lang
    // and break the schema's order.
    EXPECT_EQ(child_names(run.rpr()), QStringLiteral("w:rFonts w:b w:color w:sz w:lang"));
    // A size already in half-points is written as it is.
    run.set_size_half_points(43);
    // 43 half-points are 21.5 pt. The raw attribute is read here, so the check does not lean on
    // the getter.
    EXPECT_EQ(xml::child_val(run.rpr(), "sz"), QStringLiteral("43"));
    EXPECT_EQ(child_names(run.rpr()), QStringLiteral("w:rFonts w:b w:color w:sz w:lang"));
    f.save_and_check();
    run.remove_size();
    EXPECT_FALSE(run.size_half_points());
    EXPECT_EQ(child_names(run.rpr()), QStringLiteral("w:rFonts w:b w:color w:lang"));
}

// The three states are on, off and not stated. Off has to be written out, because it can override
// a style that is bold, while not stated leaves the decision to the style.
TEST(RunEmphasis, BoldAndItalicAreTriState) {
    struct Case {
        const char* rpr;
        std::optional<bool> bold;
    };
    // An element without w:val means on, so presence alone is not the answer and the value has to
    // be looked at. w:bCs is the separate switch for complex scripts and says nothing about w:b.
    const std::vector<Case> read = {
        {"", std::nullopt},
        {"<w:b/>", true},
        {"<w:b w:val=\"1\"/>", true},
        {"<w:b w:val=\"true\"/>", true},
        {"<w:b w:val=\"on\"/>", true},
        {"<w:b w:val=\"0\"/>", false},
        {"<w:b w:val=\"false\"/>", false},
        {"<w:b w:val=\"off\"/>", false},
        {"<w:bCs/>", std::nullopt},
    };
    for (const Case& c : read) {
        SCOPED_TRACE(c.rpr);
        Fixture f(QStringLiteral("<w:p><w:r><w:rPr>%1</w:rPr></w:r></w:p>").arg(QString::fromUtf8(c.rpr)));
        // Comparing the optionals keeps "off" and "not stated" apart. EXPECT_FALSE would not do
        // for an explicit off, because an optional that holds false still converts to true.
        EXPECT_EQ(first_run(f).bold(), c.bold);
    }

    Fixture f("<w:p><w:r><w:rPr><w:rFonts w:ascii=\"A\"/><w:sz w:val=\"24\"/></w:rPr><w:t>x</w:t></w:r>"
              "<w:r><w:t>y</w:t></w:r></w:p><w:sectPr/>");
    docx::Run run = first_run(f);
    run.set_bold(false);
    EXPECT_EQ(run.bold(), false);
    // Off is stored as w:val="0" on an element that stays. Removing w:b instead would mean "not
    // stated".
    EXPECT_EQ(xml::attr(xml::child(run.rpr(), "b"), "val"), QStringLiteral("0"));
    run.set_bold(true);
    EXPECT_EQ(run.bold(), true);
    // On is the bare element, so the "0" from the step before has to go. If it stayed, the run
    // would still read as not bold.
    EXPECT_FALSE(xml::attr(xml::child(run.rpr(), "b"), "val"));
    run.set_italic(false);
    EXPECT_EQ(run.italic(), false);
    EXPECT_EQ(child_names(run.rpr()), QStringLiteral("w:rFonts w:b w:i w:sz"));
    run.set_bold(std::nullopt);
    // This asks whether there is a value at all: clearing must take the w:b element away, not set
    // it to off.
    EXPECT_FALSE(run.bold());
    EXPECT_EQ(child_names(run.rpr()), QStringLiteral("w:rFonts w:i w:sz"));
    // Clearing on a run without properties creates nothing.
    docx::Run bare = f.para().runs()[1];
    bare.set_italic(std::nullopt);
    // rpr_if_any gives null when the run has no w:rPr, so it can show that clearing left the run
    // without one.
    EXPECT_EQ(bare.rpr_if_any(), nullptr);
    f.save_and_check();
}

// Underline differs from bold in how off is stored: set_underline(false) removes w:u, and an
// existing w:val="none" reads as not underlined. For colour the test covers reading, writing as
// numbers and as text, and the removal of the theme attributes.
TEST(RunEmphasis, UnderlineAndColour) {
    Fixture f("<w:p><w:r><w:rPr><w:b/><w:color w:val=\"auto\"/><w:u w:val=\"none\"/></w:rPr><w:t>x</w:t></w:r>"
              "<w:r><w:rPr><w:color w:val=\"1f4e79\" w:themeColor=\"accent1\" w:themeShade=\"80\"/><w:sz w:val=\"20\"/>"
              "</w:rPr><w:t>y</w:t></w:r></w:p><w:sectPr/>");
    docx::Run a = f.para().runs()[0];
    docx::Run b = f.para().runs()[1];
    EXPECT_FALSE(a.underline());
    EXPECT_FALSE(a.color());  // "auto" is no colour
    // Colours are reported in upper case whatever the file holds, so callers can compare them as
    // plain strings.
    EXPECT_EQ(b.color(), QStringLiteral("1F4E79"));
    a.set_underline(true);
    EXPECT_TRUE(a.underline());
    EXPECT_EQ(xml::child_val(a.rpr(), "u"), QStringLiteral("single"));
    a.set_underline(false);
    EXPECT_FALSE(a.underline());
    EXPECT_FALSE(xml::child(a.rpr(), "u"));

    // Each channel is taken modulo 256.
    const struct {
        int r, g, b;
        const char* hex;
    } colours[] = {{0, 0, 0, "000000"}, {255, 0, 10, "FF000A"}, {171, 205, 239, "ABCDEF"}, {256, -1, 511, "00FFFF"}};
    // The last row shows the wrap: 256 becomes 0, -1 becomes 255 and 511 becomes 255, which gives
    // 00FFFF. The remainder operator alone would leave -1 negative, so negative channels need
    // care.
    for (const auto& c : colours) {
        b.set_color(c.r, c.g, c.b);
        EXPECT_EQ(b.color(), QString::fromLatin1(c.hex));
    }
    b.set_color(255, 0, 10);
    EXPECT_EQ(b.color(), QStringLiteral("FF000A"));
    xmlNode* color = xml::child(b.rpr(), "color");
    // A theme colour takes precedence over w:val, so leaving w:themeColor behind would make the
    // new colour invisible. The shade and tint only modify a theme colour and go with it.
    for (const char* gone : {"themeColor", "themeShade", "themeTint"}) EXPECT_FALSE(xml::attr(color, gone)) << gone;
    b.set_color(QStringLiteral("00b050"));
    EXPECT_EQ(b.color(), QStringLiteral("00B050"));
    EXPECT_EQ(child_names(b.rpr()), QStringLiteral("w:color w:sz"));
    a.set_underline(true);
    a.set_color(QStringLiteral("FF0000"));
    // w:u was removed earlier and is now created anew, yet w:color keeps its place before it,
    // because "auto" was overwritten in the element that was already there.
    EXPECT_EQ(child_names(a.rpr()), QStringLiteral("w:b w:color w:u"));
    f.save_and_check();
    b.remove_color();
    EXPECT_FALSE(b.color());
    EXPECT_FALSE(xml::child(b.rpr(), "color"));
}

// Drives one writer through six setters on a bare run and on a run whose properties are complete
// but disordered. Both must end in the same order, and the result is compared as a whole string,
// so a stray attribute, a duplicate element or a changed attribute place would show.
TEST(RunWriter, WritesFontSizeColourAndEmphasisIntoOneRPrKeepingAttributePlaces) {
    struct Case {
        const char* run;
        const char* expected;  // the w:rPr afterwards
    };
    const std::vector<Case> cases = {
        {"<w:r><w:t>x</w:t></w:r>",
         "<w:rPr><w:rFonts w:eastAsia=\"黑体\"/><w:b/><w:i w:val=\"0\"/>"
         "<w:color w:val=\"FF0000\"/><w:sz w:val=\"32\"/><w:u w:val=\"single\"/></w:rPr>"},
        // Out of order, theme colours to drop, values to change in place; the Latin
        // theme font stays (a Chinese font name sets the East Asian font only).
        {"<w:r><w:rPr><w:sz w:val=\"20\"/><w:rFonts w:asciiTheme=\"minorHAnsi\" w:eastAsia=\"宋体\"/>"
         "<w:color w:val=\"00ff00\" w:themeColor=\"accent1\"/><w:b w:val=\"0\"/><w:i/></w:rPr><w:t>x</w:t></w:r>",
         "<w:rPr><w:rFonts w:asciiTheme=\"minorHAnsi\" w:eastAsia=\"黑体\"/><w:b/><w:i w:val=\"0\"/>"
         "<w:color w:val=\"FF0000\"/><w:sz w:val=\"32\"/><w:u w:val=\"single\"/></w:rPr>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.run);
        Fixture f(QStringLiteral("<w:p>") + QString::fromUtf8(c.run) + QStringLiteral("</w:p><w:sectPr/>"));
        // The setters below are called in an order that is not the schema's: size and colour come
        // before bold and italic. The expected strings have w:b, w:i, w:color, w:sz, w:u, so the
        // order has to come from the writer and not from the caller.
        docx::RunWriter w(first_run(f));
        w.set_fonts("黑体");
        w.set_size_half_points(32);
        w.set_color(255, 0, 0);
        w.set_bold(true);
        w.set_italic(false);
        w.set_underline(true);
        // The writer's w:rPr must be the very node that a new reading of the run finds, otherwise
        // the changes would sit in an element outside the run.
        EXPECT_EQ(w.rpr(), first_run(f).rpr_if_any());
        EXPECT_EQ(xml::serialize(first_run(f).rpr_if_any()).toStdString(), c.expected);
        EXPECT_EQ(first_run(f).text(), QStringLiteral("x"));
        f.save_and_check();
    }
}

// The one font rule of every step: a Chinese font name sets the East Asian font only,
// so that Latin text keeps its Latin font (a Times New Roman abstract must not become
// 宋体); any other name sets the Latin font only. set_latin_font always sets the Latin
// slots, and a theme font that would win over them goes.
TEST(RunFonts, ChineseNamesSetTheEastAsianSlotOnlyOtherNamesTheLatinSlots) {
    struct Case {
        const char* what;
        const char* fonts;  // the run's w:rFonts before
        const char* name;   // the name written by set_fonts
        const char* latin;  // set_latin_font afterwards, or null
        const char* expected;
    };
    // Attribute order is part of what is expected: attributes that stay keep their places and new
    // ones go to the end. In the last case the two theme attributes disappear, which leaves w:cs
    // in front, followed by w:eastAsia from set_fonts and then w:ascii and w:hAnsi from
    // set_latin_font.
    const std::vector<Case> cases = {
        {"Chinese name keeps a named Latin font", "w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\"", "宋体",
         nullptr, "<w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\" w:eastAsia=\"宋体\"/>"},
        {"Chinese name keeps a Latin theme font", "w:asciiTheme=\"minorHAnsi\" w:hAnsiTheme=\"minorHAnsi\"", "黑体",
         nullptr, "<w:rFonts w:asciiTheme=\"minorHAnsi\" w:hAnsiTheme=\"minorHAnsi\" w:eastAsia=\"黑体\"/>"},
        {"Chinese name replaces an East Asian theme font", "w:eastAsiaTheme=\"minorEastAsia\"", "仿宋", nullptr,
         "<w:rFonts w:eastAsia=\"仿宋\"/>"},
        {"Latin spelling of a Chinese font", "w:ascii=\"Arial\"", "SimSun", nullptr,
         "<w:rFonts w:ascii=\"Arial\" w:eastAsia=\"SimSun\"/>"},
        {"Latin name keeps the East Asian font", "w:eastAsia=\"宋体\" w:asciiTheme=\"minorHAnsi\"", "Times New Roman",
         nullptr, "<w:rFonts w:eastAsia=\"宋体\" w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\"/>"},
        {"西文字体 set beside a Chinese font", "w:asciiTheme=\"majorHAnsi\" w:hAnsiTheme=\"majorHAnsi\" w:cs=\"Arial\"",
         "宋体", "Times New Roman",
         "<w:rFonts w:cs=\"Arial\" w:eastAsia=\"宋体\" w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\"/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f(QStringLiteral("<w:p><w:r><w:rPr><w:rFonts %1/></w:rPr><w:t>Abstract 摘要</w:t></w:r></w:p><w:sectPr/>")
                      .arg(QString::fromUtf8(c.fonts)));
        docx::RunWriter w(first_run(f));
        w.set_fonts(c.name);
        // This runs after set_fonts and must not disturb the East Asian font just written.
        if (c.latin) w.set_latin_font(c.latin);
        EXPECT_EQ(xml::serialize(xml::child(first_run(f).rpr_if_any(), "rFonts")).toStdString(), c.expected);
        f.save_and_check();
    }
    // Names in Latin letters have to be recognised too, in lower case as well, or SimHei would end
    // up in the Latin slots. The empty name counts as not East Asian.
    for (const char* cjk : {"宋体", "方正小标宋简体", "SimHei", "microsoft yahei", "FZXiaoBiaoSong-B05S",
                            "Noto Serif CJK SC", "Source Han Sans", "MS Mincho", "等线"})
        EXPECT_TRUE(docx::is_east_asian_font_name(QString::fromUtf8(cjk))) << cjk;
    for (const char* latin : {"Times New Roman", "Arial", "Calibri", "Cambria Math", "Symbol", ""})
        EXPECT_FALSE(docx::is_east_asian_font_name(QString::fromUtf8(latin))) << latin;
}

// A colour the author chose: the run's own, else its character style's; black, "auto"
// and the paragraph style's colour are no choice.
TEST(RunColour, DeliberateColourIsTheRunsOwnOrItsCharacterStylesNotBlack) {
    // RedBold has no colour of its own and is based on Red, so C00000 can be found for it only by
    // following w:basedOn. Blue is a paragraph style and serves as the colour that must not be
    // picked up.
    const QString styles = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
        "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
        "<w:style w:type=\"character\" w:styleId=\"Red\"><w:name w:val=\"红字\"/><w:rPr><w:color w:val=\"C00000\"/></w:rPr></w:style>"
        "<w:style w:type=\"character\" w:styleId=\"RedBold\"><w:name w:val=\"红粗\"/><w:basedOn w:val=\"Red\"/>"
        "<w:rPr><w:b/></w:rPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Blue\"><w:name w:val=\"蓝段\"/><w:rPr><w:color w:val=\"0000FF\"/></w:rPr></w:style>"
        "</w:styles>");
    struct Case {
        const char* what;
        const char* run;
        std::optional<QString> expected;
    };
    const std::vector<Case> cases = {
        {"own red", "<w:r><w:rPr><w:color w:val=\"ff0000\"/></w:rPr><w:t>x</w:t></w:r>", QStringLiteral("FF0000")},
        {"own black", "<w:r><w:rPr><w:color w:val=\"000000\"/></w:rPr><w:t>x</w:t></w:r>", std::nullopt},
        {"own auto", "<w:r><w:rPr><w:color w:val=\"auto\"/></w:rPr><w:t>x</w:t></w:r>", std::nullopt},
        {"no colour", "<w:r><w:t>x</w:t></w:r>", std::nullopt},
        {"character style, through basedOn", "<w:r><w:rPr><w:rStyle w:val=\"RedBold\"/></w:rPr><w:t>x</w:t></w:r>",
         QStringLiteral("C00000")},
        {"own black over a red character style",
         "<w:r><w:rPr><w:rStyle w:val=\"Red\"/><w:color w:val=\"000000\"/></w:rPr><w:t>x</w:t></w:r>", std::nullopt},
        {"paragraph style's colour", "<w:r><w:t>x</w:t></w:r>", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The paragraph has the style Blue in all the cases, so a lookup that went on to the
        // paragraph style would give 0000FF for a run without a colour instead of nothing.
        Fixture f(QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"Blue\"/></w:pPr>%1</w:p><w:sectPr/>").arg(QString::fromUtf8(c.run)),
                  {{QStringLiteral("word/styles.xml"), styles.toUtf8()}});
        // The document is passed in because a run holds only the id of its character style. The
        // run's own colour ends the search even when it is black: black over the style Red gives
        // nothing, not C00000.
        EXPECT_EQ(first_run(f).deliberate_color(f.doc.get()), c.expected);
    }
}

TEST(RunColour, AutoIsWrittenAsAutoAndDropsThemeColours) {
    Fixture f("<w:p><w:r><w:rPr><w:color w:val=\"1F3864\" w:themeColor=\"accent1\" w:themeShade=\"80\"/></w:rPr>"
              "<w:t>x</w:t></w:r></w:p><w:sectPr/>");
    // The writer is a temporary that is gone after this statement, so the change has to be in the
    // tree by then and needs no closing call.
    docx::RunWriter(first_run(f)).set_color_auto();
    EXPECT_EQ(xml::serialize(first_run(f).rpr_if_any()).toStdString(), "<w:rPr><w:color w:val=\"auto\"/></w:rPr>");
    // The element is there but "auto" names no colour, so the getter stays empty, just as for a
    // run without w:color.
    EXPECT_FALSE(first_run(f).color());
    f.save_and_check();
}
