// Effective formatting: a run's and a paragraph's properties after their own, the
// character style, the paragraph style chain and the document defaults.
#include "docx/effective_style.h"
#include "docx_fixture.h"

#include <gtest/gtest.h>

namespace {

// Each property is set at a different level, so an expected value shows which level answered.
// Child is based on Base, Base on Normal, and the document defaults come last; sizes, for example,
// are 21 half-points in the defaults and 32 in Base. LoopA and LoopB name each other as parent, so
// a walk up that chain never reaches a root by itself.
const char STYLES[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
    "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Calibri\" w:eastAsia=\"宋体\"/><w:sz w:val=\"21\"/></w:rPr></w:rPrDefault>"
    "<w:pPrDefault><w:pPr><w:spacing w:after=\"160\" w:line=\"259\" w:lineRule=\"auto\"/></w:pPr></w:pPrDefault></w:docDefaults>"
    "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/><w:pPr><w:jc w:val=\"both\"/></w:pPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Base\"><w:name w:val=\"Base\"/><w:basedOn w:val=\"Normal\"/>"
    "<w:pPr><w:spacing w:before=\"240\"/><w:ind w:firstLineChars=\"200\" w:firstLine=\"480\"/></w:pPr>"
    "<w:rPr><w:b/><w:sz w:val=\"32\"/><w:color w:val=\"1f3864\"/></w:rPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Child\"><w:name w:val=\"Child\"/><w:basedOn w:val=\"Base\"/>"
    "<w:pPr><w:spacing w:after=\"0\"/><w:jc w:val=\"center\"/></w:pPr><w:rPr><w:rFonts w:eastAsiaTheme=\"majorEastAsia\"/></w:rPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"LoopA\"><w:name w:val=\"LoopA\"/><w:basedOn w:val=\"LoopB\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"LoopB\"><w:name w:val=\"LoopB\"/><w:basedOn w:val=\"LoopA\"/></w:style>"
    "<w:style w:type=\"character\" w:styleId=\"Strong\"><w:name w:val=\"Strong\"/><w:rPr><w:b w:val=\"0\"/><w:color w:val=\"auto\"/></w:rPr></w:style>"
    "</w:styles>";

// The two font groups hold different faces, so a mix-up of major and minor shows. The East Asian
// faces the test expects are those of the Hans script entries; the Latin ones come from a:latin.
const char THEME[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
    "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" name=\"t\"><a:themeElements><a:fontScheme name=\"f\">"
    "<a:majorFont><a:latin typeface=\"Calibri Light\"/><a:ea typeface=\"\"/><a:cs typeface=\"\"/><a:font script=\"Hans\" typeface=\"黑体\"/></a:majorFont>"
    "<a:minorFont><a:latin typeface=\"Calibri\"/><a:ea typeface=\"\"/><a:cs typeface=\"\"/><a:font script=\"Hans\" typeface=\"等线\"/></a:minorFont>"
    "</a:fontScheme></a:themeElements></a:theme>";

// Targets are relative to the folder of the document part, so they must match the names
// word/styles.xml and word/theme/theme1.xml under which the test adds the parts.
const char RELS[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
    "<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme\" Target=\"theme/theme1.xml\"/>"
    "</Relationships>";

}  // namespace

TEST(EffectiveStyle, RunAndParagraphPropertiesFollowTheChain) {
    docxtest::Fixture f(
        "<w:p><w:pPr><w:pStyle w:val=\"Child\"/></w:pPr><w:r><w:rPr><w:sz w:val=\"24\"/></w:rPr><w:t>a</w:t></w:r>"
        "<w:r><w:rPr><w:rStyle w:val=\"Strong\"/></w:rPr><w:t>b</w:t></w:r></w:p>"
        "<w:p><w:r><w:t>plain</w:t></w:r></w:p>"
        "<w:p><w:pPr><w:pStyle w:val=\"LoopA\"/></w:pPr><w:r><w:t>loop</w:t></w:r></w:p>",
        {{"word/styles.xml", QByteArray(STYLES)},
         {"word/theme/theme1.xml", QByteArray(THEME)},
         {"word/_rels/document.xml.rels", QByteArray(RELS)}});
    const docx::Paragraph child = f.para(0);
    const auto runs = child.runs();
    // Own size, the style's bold and colour, the theme's East Asian face, the defaults' Latin face.
    const docx::EffectiveRun a = docx::effective_run(child, runs[0]);
    // The run's own 24 half-points win over Base's 32, and 24 / 2 = 12 points.
    EXPECT_EQ(a.size_pt, 12);
    EXPECT_EQ(a.bold, true);
    // Base writes the colour in lower case; it is reported in upper case.
    EXPECT_EQ(a.color, "1F3864");
    // Child's theme reference majorEastAsia wins over the literal 宋体 in the defaults, because the
    // nearer level decides even when it names the face indirectly.
    EXPECT_EQ(a.east_asia, "黑体");
    EXPECT_EQ(a.ascii, "Calibri");
    // A character style switches bold off and sets the automatic colour.
    const docx::EffectiveRun b = docx::effective_run(child, runs[1]);
    // The w:b with value 0 is an explicit "off", not a missing value, so the search stops at
    // Strong and never takes Base's bold.
    EXPECT_EQ(b.bold, false);
    // Automatic colour is reported as no colour, yet it still hides Base's 1F3864.
    EXPECT_EQ(b.color, std::nullopt);
    // Strong gives no size, so Base's 32 half-points apply: 16 points.
    EXPECT_EQ(b.size_pt, 16);
    // Spacing attributes inherit one by one; the nearest w:jc wins.
    const docx::EffectiveParagraph p = docx::effective_paragraph(child);
    EXPECT_EQ(p.jc, "center");
    EXPECT_EQ(p.before_twips, 240);
    // Child's zero counts as a value and hides the 160 of the defaults, while before comes from
    // Base and line from the defaults.
    EXPECT_EQ(p.after_twips, 0);
    EXPECT_EQ(p.line, 259);
    EXPECT_EQ(p.first_line_chars, 200);
    // A paragraph without a style: the default paragraph style, then the defaults.
    const docx::EffectiveParagraph plain = docx::effective_paragraph(f.para(1));
    EXPECT_EQ(plain.jc, "both");
    EXPECT_EQ(plain.after_twips, 160);
    // The defaults' 21 half-points keep their half: 10.5 points.
    EXPECT_EQ(docx::effective_run(f.para(1), f.para(1).runs()[0]).size_pt, 10.5);
    // A basedOn loop ends.
    EXPECT_EQ(docx::effective_run(f.para(2), f.para(2).runs()[0]).east_asia, "宋体");
    EXPECT_EQ(docx::theme_font(*f.doc, "minorEastAsia"), "等线");
    EXPECT_EQ(docx::theme_font(*f.doc, "majorHAnsi"), "Calibri Light");
}
