// Styles by name and id, the names paragraphs read, and setting a paragraph's style.
#include "docx/errors.h"
#include "docx/styles.h"
#include "docx_fixture.h"

using docx::Styles;
using docxtest::child_names;
using docxtest::Fixture;
namespace xml = docx::xml;

namespace {

// A styles part holding the given styles, in Word's way of writing them.
QByteArray styles_part(const QString& styles) {
    // The fragments go in verbatim between the root tags, so they must already be well-formed XML;
    // the root declares the w prefix they use. Converting to UTF-8 last keeps the Chinese names in
    // step with the declared encoding.
    return ("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">" +
            styles + "</w:styles>")
        .toUtf8();
}

// Builds one w:style element. The text for is_default carries its own leading space, and extra
// lands after w:name, where w:basedOn, w:pPr and w:rPr belong. Nothing is escaped, so an id or
// name holding & or < would break the XML. One arg() call with all five values fills the markers
// in a single pass, so a marker inside a value is not expanded again.
QString style(const char* type, const char* id, const char* name, bool is_default = false, const char* extra = "") {
    return QStringLiteral("<w:style w:type=\"%1\"%2 w:styleId=\"%3\"><w:name w:val=\"%4\"/>%5</w:style>")
        .arg(QString::fromLatin1(type), is_default ? QStringLiteral(" w:default=\"1\"") : QString(),
             QString::fromUtf8(id), QString::fromUtf8(name), QString::fromUtf8(extra));
}

}  // namespace

TEST(StyleNames, BuiltInNamesReadCapitalisedOthersAsStored) {
    const std::vector<std::pair<const char*, const char*>> names = {
        {"heading 1", "Heading 1"}, {"heading 9", "Heading 9"}, {"caption", "Caption"},
        {"header", "Header"},       {"footer", "Footer"},       {"Normal", "Normal"},
        {"normal", "Normal"},       {"Title", "Title"},         {"List Number", "List Number"},
        {"List Bullet", "List Bullet"}, {"toc 1", "toc 1"},     {"toc 9", "toc 9"},
        {"Heading 1", "Heading 1"}, {"heading 10", "heading 10"}, {"论文正文", "论文正文"},
        {"Body Text", "Body Text"}, {"annotation text", "annotation text"},
    };
    // Only single-digit headings change: "heading 9" becomes "Heading 9" but "heading 10" stays,
    // so a plain test for the "heading " prefix would fail here. Names already in their shown
    // form, such as "Heading 1", must come back unchanged.
    for (const auto& [stored, shown] : names) {
        SCOPED_TRACE(stored);
        EXPECT_EQ(Styles::ui_name(QString::fromUtf8(stored)), QString::fromUtf8(shown));
    }
    // The stored form is the one word processors write.
    const std::vector<std::pair<const char*, const char*>> stored = {
        {"Heading 1", "heading 1"}, {"Caption", "caption"},         {"Header", "header"},
        {"Footer", "footer"},       {"Normal", "Normal"},           {"Title", "Title"},
        {"List Number", "List Number"}, {"List Bullet", "List Bullet"}, {"toc 1", "toc 1"},
        {"论文正文", "论文正文"},
    };
    // The reverse mapping does not undo every case: "normal" reads as "Normal", yet "Normal" is
    // written as it stands.
    for (const auto& [shown, written] : stored) {
        SCOPED_TRACE(shown);
        EXPECT_EQ(Styles::stored_name(QString::fromUtf8(shown)), QString::fromUtf8(written));
    }
}

TEST(StyleNames, ParagraphStyleNameFallsBackToTheDefault) {
    struct Case {
        const char* ppr;
        const char* name;
    };
    const std::vector<Case> cases = {
        {"<w:pStyle w:val=\"Heading1\"/>", "Heading 1"},
        {"<w:pStyle w:val=\"Heading3\"/>", "Heading 3"},
        {"<w:pStyle w:val=\"Caption\"/>", "Caption"},
        {"<w:pStyle w:val=\"TOC1\"/>", "toc 1"},
        {"<w:pStyle w:val=\"Header\"/>", "Header"},
        {"", "Normal"},                                        // names none
        {"<w:pStyle w:val=\"NoSuchStyle\"/>", "Normal"},       // names an unknown id
        {"<w:pStyle w:val=\"DefaultParagraphFont\"/>", "Normal"},  // names a character style
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ppr);
        // The text is placed inside w:pPr, so the empty case tests a paragraph whose property
        // element is present but names no style.
        Fixture f(QStringLiteral("<w:p><w:pPr>%1</w:pPr></w:p>").arg(QString::fromUtf8(c.ppr)));
        EXPECT_EQ(f.para().style_name(), QString::fromUtf8(c.name));
    }
    // The default paragraph style need not be called Normal.
    const QByteArray styles = styles_part(style("paragraph", "a", "正文", true) + style("paragraph", "1", "heading 1"));
    // The ids "a" and "1" say nothing about the names, so the right answers can only come from
    // looking the id up in this part. The first paragraph has no w:pPr at all and must get the
    // style marked w:default, here 正文.
    Fixture g("<w:p/><w:p><w:pPr><w:pStyle w:val=\"1\"/></w:pPr></w:p>", {{"word/styles.xml", styles}});
    EXPECT_EQ(g.para(0).style_name(), QStringLiteral("正文"));
    EXPECT_EQ(g.para(1).style_name(), QStringLiteral("Heading 1"));
    EXPECT_EQ(g.para(1).style_id(), QStringLiteral("1"));

    // A style without a name reads as none, never as its id.
    const QByteArray nameless = styles_part(style("paragraph", "Normal", "Normal", true) +
                                            "<w:style w:type=\"paragraph\" w:styleId=\"X1\"/>");
    // X1 is a defined paragraph style, so the fallback to the default does not apply and the name
    // is empty. QString compares null and empty as equal, so either passes.
    Fixture h("<w:p><w:pPr><w:pStyle w:val=\"X1\"/></w:pPr></w:p>", {{"word/styles.xml", nameless}});
    EXPECT_EQ(h.para().style_name(), QString());
}

TEST(StyleNames, SetStyleByEitherFormOfTheName) {
    // The paragraph starts with two properties and no style, so the later child_names checks show
    // both that w:pStyle goes in ahead of them and that they survive the changes.
    Fixture f("<w:p><w:pPr><w:keepNext/><w:jc w:val=\"center\"/></w:pPr><w:r><w:t>标题</w:t></w:r></w:p><w:sectPr/>");
    docx::Paragraph p = f.para();
    p.set_style(QStringLiteral("Heading 1"));
    EXPECT_EQ(p.style_id(), QStringLiteral("Heading1"));
    EXPECT_EQ(child_names(p.ppr()), QStringLiteral("w:pStyle w:keepNext w:jc"));
    p.set_style(QStringLiteral("heading 2"));
    EXPECT_EQ(p.style_name(), QStringLiteral("Heading 2"));
    p.set_style(QStringLiteral("Caption"));
    EXPECT_EQ(p.style_id(), QStringLiteral("Caption"));
    p.set_style(QStringLiteral("toc 2"));
    EXPECT_EQ(p.style_name(), QStringLiteral("toc 2"));
    // After four successful calls there is still a single w:pStyle: a new style replaces the value
    // instead of adding an element.
    EXPECT_EQ(child_names(p.ppr()), QStringLiteral("w:pStyle w:keepNext w:jc"));
    // The default style is written by naming none.
    p.set_style(QStringLiteral("Normal"));
    EXPECT_FALSE(p.style_id());
    EXPECT_EQ(p.style_name(), QStringLiteral("Normal"));
    EXPECT_EQ(child_names(p.ppr()), QStringLiteral("w:keepNext w:jc"));
    // Unknown names and styles of another type are errors that change nothing.
    p.set_style(QStringLiteral("Title"));
    // Title is set first because it is not the default: had a failing call dropped w:pStyle,
    // style_name() would read "Normal" and the check would catch it.
    for (const char* bad : {"没有这个样式", "Default Paragraph Font", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(p.set_style(QString::fromUtf8(bad)), docx::StyleNotFoundError);
        EXPECT_EQ(p.style_name(), QStringLiteral("Title"));
    }
    try {
        p.set_style(QStringLiteral("论文标题"));
        ADD_FAILURE() << "no error";
    } catch (const docx::StyleNotFoundError& e) {
        EXPECT_EQ(e.type_name(), QStringLiteral("StyleNotFoundError"));
        EXPECT_TRUE(e.message().contains(QStringLiteral("论文标题")));
    }
    f.save_and_check();
}

TEST(StyleNames, StylesLookups) {
    // The part mixes three style types, and the id Heading1 occurs twice with different names, so
    // lookups have to filter by type and settle on one of the two.
    const QByteArray styles = styles_part(
        style("paragraph", "Normal", "Normal", true) +
        style("paragraph", "Heading1", "heading 1", false,
              "<w:basedOn w:val=\"Normal\"/><w:pPr><w:outlineLvl w:val=\"0\"/></w:pPr><w:rPr><w:b/><w:sz w:val=\"32\"/></w:rPr>") +
        style("character", "Heading1Char", "标题 1 字符") + style("table", "TableGrid", "Table Grid") +
        style("character", "DefaultParagraphFont", "Default Paragraph Font", true) +
        style("paragraph", "Heading1", "duplicate id, later"));
    Fixture f("<w:p/>", {{"word/styles.xml", styles}});
    Styles s = f.doc->styles();
    ASSERT_TRUE(s.element());
    EXPECT_TRUE(s.has_paragraph_style(QStringLiteral("Heading 1")));
    EXPECT_TRUE(s.has_paragraph_style(QStringLiteral("heading 1")));
    EXPECT_FALSE(s.has_paragraph_style(QStringLiteral("Table Grid")));
    EXPECT_FALSE(s.has_paragraph_style(QStringLiteral("标题 1 字符")));
    EXPECT_EQ(s.id_of(QStringLiteral("Heading 1")), QStringLiteral("Heading1"));
    // The call above finds a paragraph style without naming a type; a table style is asked for by
    // its type.
    EXPECT_EQ(s.id_of(QStringLiteral("Table Grid"), QStringLiteral("table")), QStringLiteral("TableGrid"));
    EXPECT_FALSE(s.id_of(QStringLiteral("Heading 4")));
    xmlNode* h1 = s.by_id(QStringLiteral("Heading1"));
    EXPECT_EQ(Styles::name_of(h1), QStringLiteral("Heading 1"));  // the first of a repeated id
    EXPECT_EQ(child_names(Styles::own_rpr(h1)), QStringLiteral("w:b w:sz"));
    EXPECT_TRUE(xml::is(Styles::own_ppr(h1), "pPr"));
    EXPECT_EQ(Styles::name_of(s.default_paragraph_style()), QStringLiteral("Normal"));
    // Normal has no w:rPr, so the result is null; asking for it does not create one.
    EXPECT_FALSE(Styles::own_rpr(s.default_paragraph_style()));
}

TEST(StyleNames, PackageWithoutStylesPart) {
    auto f = Fixture::corpus(QStringLiteral("sty-having-no-styles-part.docx"));
    if (!f) GTEST_SKIP() << "../shared/corpus is not present";
    Styles s = f->doc->styles();
    EXPECT_FALSE(s.element());
    EXPECT_FALSE(s.default_paragraph_style());
    EXPECT_FALSE(s.has_paragraph_style(QStringLiteral("Normal")));
    docx::Paragraph p = f->para();
    EXPECT_EQ(p.style_name(), QStringLiteral("Normal"));  // the word processor's own default
    EXPECT_THROW(p.set_style(QStringLiteral("Heading 1")), docx::StyleNotFoundError);
    // Reading and writing differ: style_name() falls back to "Normal" without any definition, but
    // naming that same style in add_paragraph() throws, as there is no style to point to.
    EXPECT_THROW(f->doc->add_paragraph(QStringLiteral("x"), QStringLiteral("Normal")), docx::StyleNotFoundError);
    f->save_and_check();

    // The same with a package built without one.
    Fixture g("<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr></w:p>", {{"word/styles.xml", QByteArray()}});
    EXPECT_EQ(g.para().style_name(), QStringLiteral("Normal"));
}

TEST(StyleNames, CorpusStyleNames) {
    auto f = Fixture::corpus(QStringLiteral("par-known-styles.docx"));
    if (!f) GTEST_SKIP() << "../shared/corpus is not present";
    QStringList names;
    for (const docx::Paragraph& p : f->doc->paragraphs()) names << p.style_name();
    // Without this check an empty list would let the loop below pass having tested nothing.
    EXPECT_FALSE(names.isEmpty());
    for (const QString& n : names) {
        SCOPED_TRACE(n.toStdString());
        EXPECT_FALSE(n.isEmpty());
        // Built-in names never read in their stored lower-case form.
        EXPECT_FALSE(n.startsWith(QStringLiteral("heading ")) || n == QStringLiteral("caption") ||
                     n == QStringLiteral("header") || n == QStringLiteral("footer"));
    }
}
