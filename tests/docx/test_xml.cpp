// XML helpers: property children go to their schema position, copies between
// documents keep their namespaces, fragments, removal and document order.
#include "docx/errors.h"
#include "docx/xml.h"
#include "docx_fixture.h"

#include "docx/package.h"

#include <QFileInfo>
#include <libxml/xmlsave.h>
#include <functional>

using docxtest::child_names;
using docxtest::Fixture;
namespace xml = docx::xml;

namespace {

struct OrderCase {
    const char* container;  // the container, as a fragment
    const char* insert;     // the child to get or insert
    const char* expected;   // the container's children afterwards
};

xmlNode* first_descendant_or_self(xmlNode* n, const char* local) {
    if (xml::is(n, local)) return n;
    auto found = xml::descendants(n, local);
    return found.empty() ? nullptr : found.front();
}

}  // namespace

TEST(XmlSchemaOrder, GetOrInsertPlacesEachNewChildAtItsSchemaPosition) {
    const std::vector<OrderCase> cases = {
        // paragraph properties
        {"<w:pPr/>", "jc", "w:jc"},
        {"<w:pPr><w:pStyle/><w:jc/></w:pPr>", "spacing", "w:pStyle w:spacing w:jc"},
        {"<w:pPr><w:rPr/></w:pPr>", "pStyle", "w:pStyle w:rPr"},
        {"<w:pPr><w:keepNext/><w:spacing/><w:rPr/><w:sectPr/></w:pPr>", "outlineLvl",
         "w:keepNext w:spacing w:outlineLvl w:rPr w:sectPr"},
        {"<w:pPr><w:keepNext/><w:spacing/></w:pPr>", "numPr", "w:keepNext w:numPr w:spacing"},
        {"<w:pPr><w:pStyle/><w:ind/><w:jc/></w:pPr>", "tabs", "w:pStyle w:tabs w:ind w:jc"},
        // run properties, also beside extension elements of another namespace
        {"<w:rPr/>", "b", "w:b"},
        {"<w:rPr><w:rFonts/><w:sz/></w:rPr>", "b", "w:rFonts w:b w:sz"},
        {"<w:rPr><w:rFonts/><w:sz/></w:rPr>", "color", "w:rFonts w:color w:sz"},
        {"<w:rPr><w:b/><w:sz/></w:rPr>", "rStyle", "w:rStyle w:b w:sz"},
        {"<w:rPr><w:b/><w:sz/></w:rPr>", "lang", "w:b w:sz w:lang"},
        {"<w:rPr><w:b/><w14:textOutline/></w:rPr>", "sz", "w:b w:sz w14:textOutline"},
        {"<w:rPr><w14:ligatures/></w:rPr>", "b", "w:b w14:ligatures"},
        {"<w:rPr><w:ins/><w:sz/></w:rPr>", "rFonts", "w:ins w:rFonts w:sz"},
        // section properties
        {"<w:sectPr/>", "titlePg", "w:titlePg"},
        {"<w:sectPr><w:pgSz/><w:pgMar/><w:cols/><w:docGrid/></w:sectPr>", "titlePg",
         "w:pgSz w:pgMar w:cols w:titlePg w:docGrid"},
        {"<w:sectPr><w:pgSz/><w:pgMar/><w:cols/><w:docGrid/></w:sectPr>", "type", "w:type w:pgSz w:pgMar w:cols w:docGrid"},
        {"<w:sectPr><w:pgSz/><w:pgMar/><w:cols/><w:docGrid/></w:sectPr>", "pgNumType",
         "w:pgSz w:pgMar w:pgNumType w:cols w:docGrid"},
        {"<w:sectPr><w:pgSz/><w:cols/><w:titlePg/></w:sectPr>", "vAlign", "w:pgSz w:cols w:vAlign w:titlePg"},
        {"<w:sectPr><w:footerReference/><w:pgSz/></w:sectPr>", "headerReference",
         "w:headerReference w:footerReference w:pgSz"},
        // table, row and cell properties
        {"<w:tblPr><w:tblStyle/><w:tblW/><w:tblLook/></w:tblPr>", "jc", "w:tblStyle w:tblW w:jc w:tblLook"},
        {"<w:tblPr><w:tblW/><w:tblLayout/></w:tblPr>", "tblBorders", "w:tblW w:tblBorders w:tblLayout"},
        {"<w:trPr><w:trHeight/></w:trPr>", "cantSplit", "w:cantSplit w:trHeight"},
        {"<w:trPr><w:cantSplit/><w:trHeight/></w:trPr>", "tblHeader", "w:cantSplit w:trHeight w:tblHeader"},
        {"<w:tcPr><w:tcW/><w:vAlign/></w:tcPr>", "gridSpan", "w:tcW w:gridSpan w:vAlign"},
        {"<w:tcPr><w:tcW/><w:vAlign/></w:tcPr>", "shd", "w:tcW w:shd w:vAlign"},
        {"<w:tcPr/>", "vMerge", "w:vMerge"},
        // settings, where two members of the sequence live in other namespaces
        {"<w:settings><w:zoom/><w:defaultTabStop/><w:compat/><w:rsids/></w:settings>", "updateFields",
         "w:zoom w:defaultTabStop w:updateFields w:compat w:rsids"},
        {"<w:settings><w:zoom/><w:defaultTabStop/><w:updateFields/></w:settings>", "evenAndOddHeaders",
         "w:zoom w:defaultTabStop w:evenAndOddHeaders w:updateFields"},
        {"<w:settings><w:compat/><w:rsids/><m:mathPr/><w:themeFontLang/></w:settings>", "attachedSchema",
         "w:compat w:rsids m:mathPr w:attachedSchema w:themeFontLang"},
        {"<w:settings><w:proofState/><m:mathPr/><w:decimalSymbol/></w:settings>", "clrSchemeMapping",
         "w:proofState m:mathPr w:clrSchemeMapping w:decimalSymbol"},
        {"<w:settings><w:zoom/><w14:docId/></w:settings>", "listSeparator", "w:zoom w:listSeparator w14:docId"},
        // properties open their element
        {"<w:p><w:bookmarkStart/><w:r/></w:p>", "pPr", "w:pPr w:bookmarkStart w:r"},
        {"<w:r><w:t/></w:r>", "rPr", "w:rPr w:t"},
        {"<w:tbl><w:tblGrid/><w:tr/></w:tbl>", "tblPr", "w:tblPr w:tblGrid w:tr"},
        {"<w:tr><w:tblPrEx/><w:tc/></w:tr>", "trPr", "w:tblPrEx w:trPr w:tc"},
        {"<w:tr><w:tc/></w:tr>", "trPr", "w:trPr w:tc"},
        {"<w:tc><w:p/></w:tc>", "tcPr", "w:tcPr w:p"},
        // a table may open with range markup, which stays ahead of its properties
        {"<w:tbl><w:bookmarkStart/><w:tblGrid/><w:tr/></w:tbl>", "tblPr", "w:bookmarkStart w:tblPr w:tblGrid w:tr"},
    };
    Fixture f("<w:p/>");
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(std::string(c.container) + " + " + c.insert);
        xmlNode* container = xml::parse_element(f.doc->body(), c.container);
        xmlNode* made = xml::get_or_insert(container, c.insert);
        EXPECT_TRUE(xml::is(made, c.insert));
        EXPECT_EQ(child_names(container), QString::fromLatin1(c.expected));
        // A second call finds the child instead of adding another.
        EXPECT_EQ(xml::get_or_insert(container, c.insert), made);
        xmlFreeNode(container);
    }
}

TEST(XmlSchemaOrder, SetChildValAndReplaceChildKeepTheOrder) {
    Fixture f("<w:p/>");
    // A duplicate w:sz after w:u is out of order: writing puts it beside the first.
    xmlNode* rpr = xml::parse_element(f.doc->body(), "<w:rPr><w:b/><w:sz w:val=\"24\"/><w:u w:val=\"single\"/><w:sz/></w:rPr>");
    xml::set_child_val(rpr, "color", QStringLiteral("FF0000"));
    EXPECT_EQ(child_names(rpr), QStringLiteral("w:b w:color w:sz w:sz w:u"));
    EXPECT_EQ(xml::child_val(rpr, "color"), QStringLiteral("FF0000"));
    // An existing child is changed in place.
    xml::set_child_val(rpr, "sz", QStringLiteral("28"));
    EXPECT_EQ(child_names(rpr), QStringLiteral("w:b w:color w:sz w:sz w:u"));
    EXPECT_EQ(xml::child_val(rpr, "sz"), QStringLiteral("28"));
    // replace_child drops every copy and leaves one, empty, at its position.
    xmlNode* sz = xml::replace_child(rpr, "sz");
    EXPECT_EQ(child_names(rpr), QStringLiteral("w:b w:color w:sz w:u"));
    EXPECT_FALSE(xml::attr(sz, "val"));
    xmlFreeNode(rpr);
}

TEST(XmlSchemaOrder, InsertInOrderPlacesAnExistingElementAndAppendsUnorderedOnes) {
    Fixture f("<w:p/>");
    xmlNode* ppr = xml::parse_element(f.doc->body(), "<w:pPr><w:pStyle/><w:jc/></w:pPr>");
    xml::insert_in_order(ppr, xml::parse_element(ppr, "<w:ind w:firstLine=\"480\"/>"));
    EXPECT_EQ(child_names(ppr), QStringLiteral("w:pStyle w:ind w:jc"));
    // A container without a known order takes new children at its end.
    xmlNode* tabs = xml::parse_element(f.doc->body(), "<w:tabs><w:tab w:pos=\"1\"/></w:tabs>");
    xml::insert_in_order(tabs, xml::create(tabs, "tab"));
    EXPECT_EQ(child_names(tabs), QStringLiteral("w:tab w:tab"));
    xmlFreeNode(ppr);
    xmlFreeNode(tabs);
}

TEST(XmlSchemaOrder, WritingIntoAContainerLeftOutOfOrderPutsItInOrder) {
    // Containers as other writers leave them, and what they hold after one write. Known
    // children are sorted stably; children the order does not know (extensions, range
    // markup, content) keep their places; nothing is dropped.
    struct RepairCase {
        const char* what;
        const char* container;
        const char* child;  // the child asked for (existing or new)
        const char* expected;
    };
    const std::vector<RepairCase> cases = {
        {"section break first in paragraph properties, new child",
         "<w:pPr><w:sectPr/><w:pStyle/><w:spacing/></w:pPr>", "jc", "w:pStyle w:spacing w:jc w:sectPr"},
        {"section break first in paragraph properties, existing child",
         "<w:pPr><w:sectPr/><w:pStyle/><w:jc/></w:pPr>", "jc", "w:pStyle w:jc w:sectPr"},
        {"fonts after size", "<w:rPr><w:sz/><w:szCs/><w:rFonts/></w:rPr>", "b", "w:rFonts w:b w:sz w:szCs"},
        {"fonts after size, existing child", "<w:rPr><w:sz/><w:rFonts/></w:rPr>", "sz", "w:rFonts w:sz"},
        {"an extension keeps its place among the siblings",
         "<w:rPr><w:sz/><w14:ligatures/><w:rFonts/></w:rPr>", "color", "w:rFonts w:color w14:ligatures w:sz"},
        {"an extension at the end stays at the end", "<w:rPr><w:sz/><w:b/><w14:textOutline/></w:rPr>", "b",
         "w:b w:sz w14:textOutline"},
        {"equal children keep their order", "<w:rPr><w:u/><w:sz w:val=\"1\"/><w:sz w:val=\"2\"/></w:rPr>", "b",
         "w:b w:sz w:sz w:u"},
        {"page set-up before the references", "<w:sectPr><w:pgSz/><w:pgMar/><w:footerReference/></w:sectPr>",
         "titlePg", "w:footerReference w:pgSz w:pgMar w:titlePg"},
        {"cell width after alignment", "<w:tcPr><w:vAlign/><w:tcW/></w:tcPr>", "shd", "w:tcW w:shd w:vAlign"},
        {"table look before width", "<w:tblPr><w:tblLook/><w:tblW/></w:tblPr>", "jc", "w:tblW w:jc w:tblLook"},
        {"settings: update fields after compatibility", "<w:settings><w:compat/><w:zoom/></w:settings>",
         "updateFields", "w:zoom w:updateFields w:compat"},
        {"table grid before properties; rows stay behind",
         "<w:tbl><w:tblGrid/><w:tblPr/><w:tr/><w:tr/></w:tbl>", "tblPr", "w:tblGrid w:tblPr w:tr w:tr"},
        {"in order: nothing moves", "<w:pPr><w:pStyle/><w:bookmarkStart/><w:jc/></w:pPr>", "ind",
         "w:pStyle w:ind w:bookmarkStart w:jc"},
    };
    Fixture f("<w:p/>");
    for (const RepairCase& c : cases) {
        SCOPED_TRACE(c.what);
        xmlNode* container = xml::parse_element(f.doc->body(), c.container);
        const int before = static_cast<int>(xml::element_children(container).size());
        xml::set_attr(xml::get_or_insert(container, c.child), "val", QStringLiteral("1"));
        EXPECT_EQ(child_names(container), QString::fromLatin1(c.expected));
        EXPECT_GE(static_cast<int>(xml::element_children(container).size()), before);
        xmlFreeNode(container);
    }

    // A table is a container of content: asking for its existing properties moves nothing
    // (only a new child is placed, and then the known children are put in order).
    xmlNode* tbl = xml::parse_element(f.doc->body(), "<w:tbl><w:tblGrid/><w:tblPr/><w:tr/></w:tbl>");
    xml::get_or_insert(tbl, "tblPr");
    EXPECT_EQ(child_names(tbl), QStringLiteral("w:tblGrid w:tblPr w:tr"));
    xmlFreeNode(tbl);

    // sort_children moves only what is out of order, and keeps white space where it was.
    xmlNode* ppr = xml::parse_element(f.doc->body(), "<w:pPr>\n <w:jc/>\n <w:pStyle/>\n</w:pPr>");
    EXPECT_TRUE(xml::sort_children(ppr));
    EXPECT_TRUE(xml::serialize(ppr).endsWith(QStringLiteral(">\n <w:pStyle/>\n <w:jc/>\n</w:pPr>")))
        << xml::serialize(ppr).toStdString();
    EXPECT_FALSE(xml::sort_children(ppr));
    xmlFreeNode(ppr);
}

TEST(XmlSchemaOrder, AWriteMakesADocumentLeftOutOfOrderValid) {
    // Small documents whose properties another writer left out of order: they do not
    // validate as they come; after one write through the library they must.
    struct WriteCase {
        const char* what;
        QString body;
        std::function<void(docx::Document&)> write;
    };
    const QString sect = QStringLiteral("<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr>");
    const std::vector<WriteCase> cases = {
        {"paragraph alignment beside a section break written first",
         QStringLiteral("<w:p><w:pPr>%1<w:spacing w:after=\"0\"/></w:pPr><w:r><w:t>甲</w:t></w:r></w:p><w:p/>")
             .arg(sect),
         [](docx::Document& d) { d.paragraphs().at(0).set_alignment(QStringLiteral("center")); }},
        {"an existing indent changed beside a section break written first",
         QStringLiteral("<w:p><w:pPr>%1<w:ind w:left=\"0\"/></w:pPr><w:r><w:t>甲</w:t></w:r></w:p><w:p/>")
             .arg(sect),
         [](docx::Document& d) { d.paragraphs().at(0).set_ind_attr("firstLineChars", 200); }},
        {"the final section's numbering beside margins written after the columns",
         QStringLiteral("<w:p><w:r><w:t>甲</w:t></w:r></w:p><w:sectPr><w:cols w:space=\"425\"/>"
                        "<w:pgMar w:top=\"1440\" w:right=\"1800\" w:bottom=\"1440\" w:left=\"1800\" w:header=\"851\" "
                        "w:footer=\"992\" w:gutter=\"0\"/></w:sectPr>"),
         [](docx::Document& d) { d.sections().back().set_page_number_format(QStringLiteral("upperRoman")); }},
        {"a cell's alignment beside a width written last",
         QStringLiteral("<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid><w:gridCol "
                        "w:w=\"2000\"/></w:tblGrid><w:tr><w:tc><w:tcPr><w:vAlign w:val=\"top\"/><w:tcW w:w=\"2000\" "
                        "w:type=\"dxa\"/></w:tcPr><w:p/></w:tc></w:tr></w:tbl><w:p/>"),
         [](docx::Document& d) {
             xmlNode* tcpr = xml::descendants(d.body(), "tcPr").at(0);
             xml::set_child_val(tcpr, "vAlign", QStringLiteral("center"));
         }},
    };
    if (testsupport::shared_dir().isEmpty()) GTEST_SKIP() << "../shared/ooxml/validate.py is not present";
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f(c.body);
        bool ok = true;
        testsupport::validate_against(f.path, QString(), &ok);
        EXPECT_FALSE(ok) << "the fixture should be out of order as it comes";
        c.write(*f.doc);
        const QString out = f.dir.filePath(QStringLiteral("out.docx"));
        f.doc->save(out);
        const QString report = testsupport::validate_against(out, QString(), &ok);
        EXPECT_TRUE(ok) << report.toStdString();
    }
}

// ---- copies, fragments, removal, order -------------------------------------------------

TEST(XmlCopy, DeepCopyBetweenDocumentsKeepsNamespacesValid) {
    // The source binds WordprocessingML to an unusual prefix and uses extension and
    // drawing namespaces that the target does not declare on its root.
    QTemporaryDir tmp;
    const QString src_doc =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<ns0:document xmlns:ns0=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
        "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
        "xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\" mc:Ignorable=\"w14\"><ns0:body>"
        "<ns0:p w14:paraId=\"0A0B0C0D\"><ns0:pPr><ns0:jc ns0:val=\"center\"/></ns0:pPr>"
        "<ns0:r><ns0:rPr><ns0:b/><w14:ligatures w14:val=\"standard\"/></ns0:rPr>"
        "<ns0:t xml:space=\"preserve\"> 复制的 </ns0:t></ns0:r></ns0:p>"
        "<ns0:sectPr/></ns0:body></ns0:document>";
    const QString source_path = testsupport::write_docx(tmp, "src.docx", "", {{"word/document.xml", src_doc.toUtf8()}});
    auto source = docx::Document::open(source_path);
    const QString target_path = testsupport::write_docx(
        tmp, "dst.docx", "<w:p><w:r><w:t>原有</w:t></w:r></w:p><w:sectPr/>");
    auto target = docx::Document::open(target_path);

    xmlNode* copy = xml::deep_copy(source->paragraphs()[0].element(), target->xml());
    xml::insert_before(target->final_sectpr(), copy);
    // Both copies of a node can be inserted; the second after the first.
    xml::insert_after(copy, xml::deep_copy(source->paragraphs()[0].element(), target->xml()));
    source.reset();  // the copy owns nothing of the source

    auto paras = target->paragraphs();
    ASSERT_EQ(paras.size(), 3u);
    EXPECT_EQ(paras[1].text(), QStringLiteral(" 复制的 "));
    EXPECT_EQ(paras[1].alignment(), QStringLiteral("center"));
    EXPECT_EQ(paras[1].runs()[0].bold(), true);
    // Helpers keep working on the copy: new children use the target's w: binding.
    paras[1].runs()[0].set_size_pt(12);
    QStringList order;
    for (xmlNode* c : xml::element_children(paras[1].runs()[0].rpr())) order << QString::fromUtf8(xml::local_name(c).data());
    EXPECT_EQ(order.join(' '), QStringLiteral("b sz ligatures"));

    auto again = testsupport::save_and_validate(*target, tmp.filePath("out.docx"), target_path);
    ASSERT_EQ(again->paragraphs().size(), 3u);
    EXPECT_EQ(again->paragraphs()[2].text(), QStringLiteral(" 复制的 "));
    EXPECT_EQ(again->paragraphs()[1].runs()[0].size_half_points(), 24);
    const QString body = xml::serialize(again->body());
    EXPECT_TRUE(body.contains("w14:paraId=\"0A0B0C0D\"")) << body.toStdString();
}

TEST(XmlFragment, StandardPrefixesNeedNoDeclaration) {
    Fixture f("<w:p><w:r><w:t>一</w:t></w:r></w:p><w:sectPr/>");
    auto nodes = xml::parse_fragment(
        f.doc->body(),
        "<w:p><w:pPr><w:jc w:val=\"right\"/></w:pPr><w:r><w:rPr><w14:ligatures w14:val=\"none\"/></w:rPr>"
        "<w:t>二</w:t></w:r></w:p><w:p><w:r><w:t>三</w:t></w:r></w:p>");
    ASSERT_EQ(nodes.size(), 2u);
    for (xmlNode* n : nodes) xml::insert_before(f.doc->final_sectpr(), n);
    auto paras = f.doc->paragraphs();
    ASSERT_EQ(paras.size(), 3u);
    EXPECT_EQ(paras[1].text(), QStringLiteral("二"));
    EXPECT_EQ(paras[1].alignment(), QStringLiteral("right"));
    EXPECT_EQ(paras[2].text(), QStringLiteral("三"));
    auto again = f.save_and_check();
    EXPECT_EQ(again->paragraphs()[2].text(), QStringLiteral("三"));

    xmlNode* one = xml::parse_element(f.doc->body(), "<w:tab w:val=\"left\" w:pos=\"420\"/>");
    EXPECT_TRUE(xml::is(one, "tab"));
    EXPECT_EQ(xml::int_attr(one, "pos"), 420);
    xmlFreeNode(one);
}

TEST(XmlFragment, BadFragmentsAreErrors) {
    Fixture f("<w:p/>");
    const char* const bad[] = {
        "<w:p><w:r></w:p>",             // not well-formed
        "<w:p/><w:p/>",                 // two elements where one is wanted
        "",                             // none
        "<w15:p/>",                     // a prefix nobody declared
        "<w:p><foo:bar/></w:p>",        // the same, deeper down
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_THROW(xml::parse_element(f.doc->body(), text), docx::XmlError);
    }
}

TEST(XmlTree, RemoveAndRemoveChildren) {
    Fixture f("<w:p><w:pPr><w:tabs><w:tab w:pos=\"1\"/></w:tabs><w:jc w:val=\"left\"/><w:jc w:val=\"right\"/></w:pPr>"
              "<w:r><w:t>甲</w:t></w:r><w:r><w:t>乙</w:t></w:r></w:p>");
    docx::Paragraph p = f.para();
    xmlNode* ppr = p.ppr();
    EXPECT_EQ(xml::remove_children(ppr, "jc"), 2);
    EXPECT_EQ(xml::remove_children(ppr, "jc"), 0);
    EXPECT_EQ(child_names(ppr), QStringLiteral("w:tabs"));
    xml::remove(p.runs()[0].element());
    EXPECT_EQ(p.text(), QStringLiteral("乙"));
    xml::remove(nullptr);  // nothing to do
    EXPECT_EQ(p.runs().size(), 1u);
}

TEST(XmlTree, DescendantsAndWalkInDocumentOrder) {
    Fixture f("<w:p><w:r><w:t>1</w:t></w:r><w:hyperlink><w:r><w:t>2</w:t></w:r></w:hyperlink>"
              "<w:r><w:t>3</w:t><w:t>4</w:t></w:r></w:p>"
              "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>5</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"
              "<w:p><w:r><w:t>6</w:t></w:r></w:p>");
    QString order;
    for (xmlNode* t : xml::descendants(f.doc->body(), "t")) order += xml::text_content(t);
    EXPECT_EQ(order, QStringLiteral("123456"));
    // Only descendants, never the element itself.
    xmlNode* first_t = xml::descendants(f.doc->body(), "t").front();
    EXPECT_TRUE(xml::descendants(first_t, "t").empty());
    EXPECT_FALSE(xml::has_descendant(first_t, "t"));
    EXPECT_TRUE(xml::has_descendant(f.doc->body(), "tc"));
    // walk stops as soon as the visitor says so.
    int visited = 0;
    xml::walk(f.doc->body(), [&](xmlNode* e) {
        ++visited;
        return !xml::is(e, "hyperlink");
    });
    EXPECT_EQ(visited, 4);  // p, r, t, hyperlink
    EXPECT_EQ(first_descendant_or_self(f.doc->body(), "tbl"), f.doc->tables()[0].element());
}

TEST(XmlAttributes, ReadingAndWritingAttributes) {
    Fixture f("<w:p><w:pPr><w:spacing w:line=\"360.0\" w:after=\"abc\"/><w:keepNext w:val=\"off\"/>"
              "<w:widowControl/><w:pageBreakBefore w:val=\"1\"/></w:pPr></w:p>");
    xmlNode* ppr = f.para().ppr();
    xmlNode* spacing = xml::child(ppr, "spacing");
    EXPECT_EQ(xml::int_attr(spacing, "line"), 360);  // some writers use decimals
    EXPECT_FALSE(xml::int_attr(spacing, "after"));
    EXPECT_FALSE(xml::int_attr(spacing, "before"));
    EXPECT_EQ(xml::on_off(ppr, "keepNext"), false);
    EXPECT_EQ(xml::on_off(ppr, "widowControl"), true);
    EXPECT_EQ(xml::on_off(ppr, "pageBreakBefore"), true);
    EXPECT_FALSE(xml::on_off(ppr, "keepLines"));
    xml::set_attr(spacing, "before", QStringLiteral("120"));
    xml::remove_attr(spacing, "after");
    EXPECT_EQ(xml::attr_or(spacing, "before"), QStringLiteral("120"));
    EXPECT_FALSE(xml::attr(spacing, "after"));
    xml::set_attr_ns(spacing, docx::ns::W14, "custom", QStringLiteral("x"));
    EXPECT_EQ(xml::attr_ns(spacing, docx::ns::W14, "custom"), QStringLiteral("x"));
}

TEST(XmlAttributes, WritingAValueReplacesItOrLeavesAnEqualOneAsItIs) {
    Fixture f("<w:p><w:pPr><w:spacing w:line=\"240\" w:lineRule=\"auto\"/></w:pPr></w:p>");
    xmlNode* spacing = xml::child(f.para().ppr(), "spacing");
    const std::string long_value(200, 'x');  // longer than the writer's stack copy
    struct Case {
        const char* local;
        std::string utf8;
    };
    const std::vector<Case> cases = {
        {"line", "360"},  {"line", "360"},         {"line", ""},         {"lineRule", "exact"},
        {"before", "中文"}, {"before", long_value}, {"after", "a\"<&>'"},
    };
    for (const Case& c : cases) {
        xml::set_attr(spacing, c.local, std::string_view(c.utf8));
        EXPECT_EQ(xml::attr(spacing, c.local), QString::fromStdString(c.utf8)) << c.local;
    }
    // One attribute per name, in the order they were first written.
    EXPECT_EQ(xml::serialize(spacing).toStdString(),
              "<w:spacing w:line=\"\" w:lineRule=\"exact\" w:before=\"" + long_value +
                  "\" w:after=\"a&quot;&lt;&amp;&gt;'\"/>");
    // An equal value keeps the attribute's node; a different one is written.
    xmlAttr* rule = spacing->properties->next;
    xml::set_attr(spacing, "lineRule", QStringLiteral("exact"));
    EXPECT_EQ(spacing->properties->next, rule);
    xml::set_attr(spacing, "lineRule", QStringLiteral("atLeast"));
    EXPECT_EQ(xml::attr(spacing, "lineRule"), QStringLiteral("atLeast"));

    for (long long v : {0LL, -120LL, 2147483647LL, -2147483648LL}) {
        xml::set_int_attr(spacing, "line", v);
        EXPECT_EQ(xml::attr(spacing, "line"), QString::number(v));
    }
    // A w: attribute on an element of another namespace gets the w: prefix.
    xmlNode* foreign = xml::parse_element(spacing, "<w14:x/>");
    xml::append_node(spacing, foreign);
    xml::set_attr(foreign, "val", std::string_view("1"));
    EXPECT_EQ(xml::attr(foreign, "val"), QStringLiteral("1"));
    EXPECT_TRUE(xml::serialize(foreign).contains(QStringLiteral(" w:val=\"1\""))) << xml::serialize(foreign).toStdString();
}

TEST(XmlSchemaOrder, EditingEveryRealDocumentKeepsItValid) {
    // Every setter the engines use, over every paragraph, run, table and section of
    // each real document: the saved file must have no schema problem the input had not.
    const QStringList corpus = testsupport::corpus_files();
    if (corpus.isEmpty()) GTEST_SKIP() << "../shared/corpus is not present";
    for (const QString& path : corpus) {
        SCOPED_TRACE(path.toStdString());
        auto f = Fixture::corpus(QFileInfo(path).fileName());
        ASSERT_TRUE(f);
        docx::Document& doc = *f->doc;
        auto format = [&](docx::Paragraph p) {
            p.set_alignment(QStringLiteral("both"));
            p.set_space_before_pt(6);
            p.set_space_after_pt(0);
            p.set_line_spacing_multiple(1.5);
            p.set_first_line_indent_pt(24);
            p.set_left_indent_pt(0);
            p.set_outline_level(std::nullopt);
            p.add_tab_stop(8306, QStringLiteral("right"), QStringLiteral("dot"));
            for (docx::Run r : p.runs()) {
                r.set_fonts(QStringLiteral("宋体"));
                r.set_size_pt(12);
                r.set_bold(false);
                r.set_italic(std::nullopt);
                r.set_color(QStringLiteral("000000"));
                r.set_underline(false);
            }
        };
        for (docx::Paragraph p : doc.paragraphs()) format(p);
        for (docx::Table t : doc.tables()) {
            t.set_alignment(QStringLiteral("center"));
            for (docx::Row r : t.rows()) {
                xml::get_or_insert(r.trpr(), "cantSplit");
                for (docx::Cell c : r.own_cells()) {
                    xml::set_child_val(c.tcpr(), "vAlign", QStringLiteral("center"));
                    for (docx::Paragraph p : c.paragraphs()) format(p);
                }
            }
        }
        for (docx::Section s : doc.sections()) {
            s.set_margin("top", 1440);
            s.set_page_number_start(1);
            s.set_page_number_format(QStringLiteral("decimal"));
            s.set_vertical_alignment(QStringLiteral("top"));
            s.set_different_first_page(false);
            for (docx::Paragraph p : s.footer().paragraphs()) format(p);
        }
        xml::set_child_val(doc.settings(), "updateFields", QStringLiteral("true"));
        f->save_and_check();
    }
}

TEST(XmlTree, TextContentGathersEveryTextBelowAnElement) {
    // Text split over several nodes (an entity, a CDATA section, a nested element) reads
    // as the word processor and libxml2 read it: all of it, in document order.
    Fixture f("<w:p><w:r><w:t xml:space=\"preserve\">甲 &amp; <![CDATA[<乙>]]>丙</w:t></w:r>"
              "<w:r><w:t></w:t></w:r></w:p>");
    const std::vector<xmlNode*> ts = xml::descendants(f.doc->body(), "t");
    ASSERT_EQ(ts.size(), 2u);
    for (xmlNode* t : ts) {
        xmlChar* expected = xmlNodeGetContent(t);
        EXPECT_EQ(xml::text_content(t), QString::fromUtf8(reinterpret_cast<const char*>(expected)));
        xmlFree(expected);
    }
    EXPECT_EQ(xml::text_content(ts[0]), QStringLiteral("甲 & <乙>丙"));
    EXPECT_EQ(xml::text_content(f.para().element()), QStringLiteral("甲 & <乙>丙"));
    std::string utf8 = "前";
    xml::append_text_content(ts[0], utf8);
    EXPECT_EQ(QString::fromStdString(utf8), QStringLiteral("前甲 & <乙>丙"));
    EXPECT_TRUE(xml::text_content(nullptr).isEmpty());
}

TEST(XmlTree, DecodingUtf8GivesWhatQtGivesForEveryInput) {
    // Well-formed text of every length of sequence, and what a decoder must not read
    // as a character: a byte order mark, truncated, overlong and stray sequences,
    // encoded surrogates, code points past U+10FFFF.
    const std::vector<std::string> cases = {
        "",
        "plain ASCII",
        "\xC2\xA0\xC3\xA9 Latin",                            // two bytes
        "\xE7\xAC\xAC\xE4\xB8\x80\xE7\xAB\xA0\xE3\x80\x80\xE7\xBB\xAA\xE8\xAE\xBA",  // 第一章　绪论
        "\xF0\x9F\x98\x80 \xF0\xA0\x80\x80",                // four bytes (surrogate pairs)
        "\xEF\xBB\xBFwith a byte order mark",
        "\xEF\xBB\xBF",
        "ends inside a sequence \xE7\xAC",
        "\xC0\xAF overlong slash",
        "\xE0\x80\xAF overlong three",
        "\xF0\x80\x80\xAF overlong four",
        "\xED\xA0\x80 encoded surrogate",
        "\xF4\x90\x80\x80 past the last code point",
        "\x80 stray continuation",
        "\xFF\xFE bytes that never occur",
        std::string("a\0b", 3),
        // Runs of ASCII across the eight-byte steps, runs of three-byte characters, and
        // every kind of sequence where a run begins, in its middle and at its end.
        "12345678",
        "1234567",
        "123456789abcdefgh\xE7\xAC\xAC",
        "\xE7\xAC\xAC" "1234567890\xE7\xAC\xAC",
        "\xE0\xA0\x80\xEF\xBF\xBF\xED\x9F\xBF\xEE\x80\x80",  // U+0800, U+FFFF, U+D7FF, U+E000
        "\xE7\xAC\xAC\xE4\xB8\x80\xEF\xBB\xBF\xE7\xAB\xA0",  // a byte order mark inside
        "\xE7\xAC\xAC\xE4\xB8\x80\xE7\xAB",                     // cut short after a run
        "\xE7\xAC\xAC\xE4",
        "\xE7\xAC\xAC\xE4\xB8\x80\xE0\x9F\xBF\xE7\xAB\xA0",  // overlong inside a run
        "\xE7\xAC\xAC\xED\xBF\xBF\xE7\xAB\xA0",                 // a surrogate inside a run
        "\xE7\xAC\xAC\xE4\x38\x80\xE7\xAB\xA0",                 // a broken continuation
        "\xE7\xAC\xAC\xE4\xB8\xC0\xE7\xAB\xA0",
        "\xE7\xAC\xAC\xC3\xA9\xE7\xAB\xA0\xF0\x9F\x98\x80\xE7\xAB\xA0" "a",
        "abcdefg\x80hijklmnop",                                      // a stray byte in an ASCII run
        "abcdefgh\xC3",
        // Pairs of three-byte characters read at once, with an odd one, E0 or ED at
        // every place of the run.
        "\xE7\xAC\xAC\xE4\xB8\x80\xE7\xAB\xA0\xE7\xBB\xAA\xE8\xAE\xBA",
        "\xE7\xAC\xAC\xE4\xB8\x80\xE0\xA0\x80\xE7\xBB\xAA\xE8\xAE\xBA\xE7\xAC\xAC",
        "\xE7\xAC\xAC\xE4\xB8\x80\xE7\xAB\xA0\xED\x9F\xBF\xE8\xAE\xBA\xE7\xAC\xAC",
        "\xE7\xAC\xAC\xE4\xB8\x80\xE7\xAB\xA0\xED\xA0\x80\xE8\xAE\xBA\xE7\xAC\xAC",
        "\xE7\xAC\xAC\xE4\xB8\x80\xE7\xAB\xA0\xE7\xBB\xAA\xE8\xAE",
    };
    for (const std::string& c : cases) {
        const QString expected = QString::fromUtf8(c.data(), static_cast<qsizetype>(c.size()));
        const QString got = xml::decode(c);
        EXPECT_EQ(got, expected) << "bytes: " << QByteArray::fromStdString(c).toHex().toStdString();
        EXPECT_EQ(got.isNull(), expected.isNull());
    }
    EXPECT_TRUE(xml::decode(std::string_view()).isNull());
}

TEST(XmlTree, DecodingMixedPiecesGivesWhatQtGives) {
    // Every string of up to four pieces from a table of whole, broken and odd sequences:
    // the runs of ASCII and of three-byte characters begin and end at every offset.
    const std::vector<std::string> pieces = {
        "a", "1234567", "\t\n", "\xE7\xAC\xAC", "\xE3\x80\x80", "\xC2\xA0", "\xF0\x9F\x98\x80",
        "\xE7\xAC", "\xE7", "\x80", "\xED\xA0\x80", "\xE0\x80\xAF", "\xEF\xBB\xBF", "\xEF\xBF\xBD",
        "\xE0\xA0\x80", "\xED\x9F\xBF",  // the lowest and the last below the surrogates
    };
    std::vector<std::string> inputs = {""};
    std::vector<std::string> layer = {""};
    for (int length = 1; length <= 4; ++length) {
        std::vector<std::string> longer;
        for (const std::string& prefix : layer)
            for (const std::string& piece : pieces) longer.push_back(prefix + piece);
        inputs.insert(inputs.end(), longer.begin(), longer.end());
        layer = std::move(longer);
    }
    int differing = 0;
    for (const std::string& c : inputs) {
        const QString expected = QString::fromUtf8(c.data(), static_cast<qsizetype>(c.size()));
        if (xml::decode(c) != expected && ++differing <= 5)
            ADD_FAILURE() << "bytes: " << QByteArray::fromStdString(c).toHex().toStdString();
    }
    EXPECT_EQ(differing, 0) << "of " << inputs.size() << " inputs";
}

TEST(XmlTree, WalkContentVisitsPropertiesButNeverEntersThem) {
    Fixture f("<w:p><w:pPr><w:rPr><w:b/></w:rPr><w:sectPr><w:pgSz w:w=\"1\"/></w:sectPr></w:pPr>"
              "<w:r><w:rPr><w:sz w:val=\"24\"/></w:rPr><w:fldChar w:fldCharType=\"begin\"/></w:r>"
              "<w:sdt><w:sdtPr><w:alias w:val=\"x\"/></w:sdtPr><w:sdtContent><w:r><w:br w:type=\"page\"/></w:r>"
              "</w:sdtContent></w:sdt></w:p>"
              "<w:tbl><w:tblPr><w:tblW w:w=\"0\"/></w:tblPr><w:tr><w:trPr><w:cantSplit/></w:trPr>"
              "<w:tc><w:tcPr><w:vAlign w:val=\"top\"/></w:tcPr><w:p/></w:tc></w:tr></w:tbl>");
    QStringList seen;
    xml::walk_content(f.doc->body(), [&](xmlNode* e) {
        seen << QString::fromUtf8(reinterpret_cast<const char*>(e->name));
        return true;
    });
    EXPECT_EQ(seen.join(' '), QStringLiteral("p pPr r rPr fldChar sdt sdtPr sdtContent r br "
                                             "tbl tblPr tr trPr tc tcPr p"));
}

TEST(XmlTree, SectionVersionMovesWhenTheBodysSectionsMayChange) {
    Fixture f("<w:p><w:r><w:t>甲</w:t></w:r></w:p>"
              "<w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl>");
    xmlNode* body = f.doc->body();
    docx::Paragraph p = f.para();
    auto changes = [&](auto&& edit) {
        const std::uintptr_t before = xml::body_version(body->doc);
        edit();
        return xml::body_version(body->doc) != before;
    };
    // Changes inside a paragraph leave the sections as they are.
    EXPECT_FALSE(changes([&] { xml::append(p.element(), "r"); }));
    EXPECT_FALSE(changes([&] { xml::remove(p.runs().back().element()); }));
    EXPECT_FALSE(changes([&] { xml::get_or_insert(p.element(), "pPr"); }));
    EXPECT_FALSE(changes([&] { xml::set_attr(p.runs()[0].element(), "rsidR", QStringLiteral("00A1")); }));
    // A section break added or removed, a block added to or taken from the body.
    EXPECT_TRUE(changes([&] { xml::get_or_insert(p.ppr(), "sectPr"); }));
    EXPECT_TRUE(changes([&] { xml::remove_children(p.element(), "pPr"); }));
    EXPECT_TRUE(changes([&] { xml::append(body, "p"); }));
    EXPECT_TRUE(changes([&] { xml::insert_after(p.element(), xml::create(body, "p")); }));
    xmlNode* cell_paragraph = xml::descendants(body, "tc").front()->children;
    EXPECT_TRUE(changes([&] { xml::insert_before(cell_paragraph, p.element()); }));  // moved out of the body
    EXPECT_TRUE(changes([&] { xml::remove(f.doc->tables()[0].element()); }));
}

TEST(XmlTree, SectionsVersionMovesOnlyWithSectionBreaksAndBodyVersionWithArrivingFields) {
    Fixture f("<w:p><w:r><w:t>甲</w:t></w:r></w:p>"
              "<w:p><w:pPr><w:sectPr/></w:pPr><w:r><w:t>乙</w:t></w:r></w:p>"
              "<w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl>"
              "<w:sdt><w:sdtContent><w:p><w:pPr><w:sectPr/></w:pPr></w:p></w:sdtContent></w:sdt>"
              "<w:sectPr/>");
    xmlNode* body = f.doc->body();
    xmlDoc* doc = body->doc;
    xmlNode* first = f.para(0).element();
    xmlNode* second = f.para(1).element();
    xmlNode* cell_paragraph = xml::descendants(body, "tc").front()->children;
    xmlNode* run = xml::child(first, "r");
    struct Case {
        const char* what;
        std::function<void()> edit;
        bool body;      // body_version moves
        bool sections;  // sections_version moves
    };
    const std::vector<Case> cases = {
        {"a run added to a paragraph", [&] { xml::append(first, "r"); }, false, false},
        {"a field character added to a run", [&] { xml::append(run, "fldChar"); }, true, false},
        {"that field character removed", [&] { xml::remove(xml::child(run, "fldChar")); }, false, false},
        {"a simple field parsed and added",
         [&] { xml::append_node(first, xml::parse_element(first, "<w:fldSimple w:instr=\"PAGE\"><w:r/></w:fldSimple>")); },
         true, false},
        {"a run holding an instruction added",
         [&] { xml::append_node(cell_paragraph, xml::parse_element(first, "<w:r><w:instrText>PAGE</w:instrText></w:r>")); },
         true, false},
        {"a blank paragraph added to the body", [&] { xml::insert_after(first, xml::create(body, "p")); }, true, false},
        {"that paragraph removed", [&] { xml::remove(first->next); }, true, false},
        {"a section break added to a paragraph", [&] { xml::get_or_insert(f.para(0).ppr(), "sectPr"); }, true, true},
        {"a setting inside a section break", [&] { xml::get_or_insert(xml::child(f.para(0).ppr(), "sectPr"), "pgSz"); },
         false, false},
        {"the properties holding it removed", [&] { xml::remove_children(first, "pPr"); }, true, true},
        {"a paragraph with a break moved within the body", [&] { xml::insert_before(first, second); }, true, true},
        {"a paragraph with a break moved into a table cell", [&] { xml::insert_after(cell_paragraph, second); }, true,
         true},
        {"a content control holding a break removed", [&] { xml::remove(xml::child(body, "sdt")); }, true, true},
        {"the final section break removed", [&] { xml::remove(xml::child(body, "sectPr")); }, true, true},
    };
    for (const Case& c : cases) {
        const std::uintptr_t body_before = xml::body_version(doc);
        const std::uintptr_t sections_before = xml::sections_version(doc);
        c.edit();
        EXPECT_EQ(xml::body_version(doc) != body_before, c.body) << c.what;
        EXPECT_EQ(xml::sections_version(doc) != sections_before, c.sections) << c.what;
    }
}

TEST(XmlSerialize, APartInPiecesIsTheWholeSerializationCutAtPieceSize) {
    // About three pieces of text, with characters of several UTF-8 lengths, so that
    // pieces are cut inside a multi-byte character too.
    QString body;
    for (int i = 0; i < 25000; ++i)
        body += QStringLiteral("<w:p><w:r><w:t>第%1段 text &amp; 文字 ✓ 𠀀 续写三百字以内的正文。</w:t></w:r></w:p>").arg(i);
    Fixture f(body);
    xmlDoc* doc = f.doc->body()->doc;
    const std::string whole = xml::serialize_part(doc);
    const xml::SerializedPart pieces = xml::serialize_part_in_pieces(doc);

    ASSERT_GT(whole.size(), 2 * xml::SerializedPart::PIECE);
    ASSERT_GE(pieces.pieces.size(), 3U);
    for (size_t i = 0; i + 1 < pieces.pieces.size(); ++i) EXPECT_EQ(pieces.pieces[i].size(), xml::SerializedPart::PIECE);
    EXPECT_EQ(pieces.size, whole.size());
    EXPECT_TRUE(whole.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"));
    EXPECT_TRUE(pieces.equals(whole));

    std::string changed_late = whole;
    changed_late[whole.size() - 20] ^= 1;  // in the last piece
    std::string changed_early = whole;
    changed_early[100] ^= 1;
    EXPECT_FALSE(pieces.equals(changed_late));
    EXPECT_FALSE(pieces.equals(changed_early));
    EXPECT_FALSE(pieces.equals(whole + " "));
    EXPECT_FALSE(pieces.equals(std::string_view(whole).substr(0, xml::SerializedPart::PIECE)));
}

namespace {

// What libxml2 itself writes for a parsed part (the serialization every saved part
// must keep byte for byte).
std::string libxml2_serialization(xmlDoc* doc) {
    std::string out;
    xmlSaveCtxtPtr save = xmlSaveToIO(
        [](void* context, const char* data, int length) {
            static_cast<std::string*>(context)->append(data, static_cast<size_t>(length));
            return length;
        },
        nullptr, &out, "UTF-8", XML_SAVE_AS_XML);
    xmlSaveDoc(save, doc);
    xmlSaveClose(save);
    return out;
}

std::string part_serialization(xmlDoc* doc) {
    const xml::SerializedPart part = xml::serialize_part_in_pieces(doc);
    std::string out;
    for (const std::string& piece : part.pieces) out += piece;
    EXPECT_EQ(out.size(), part.size);
    return out;
}

}  // namespace

TEST(XmlSerialize, APartIsWrittenExactlyAsLibxml2WritesIt) {
    const std::string ns = " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
    const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    const std::vector<std::string> parts = {
        // escapes in text and attributes; characters of every UTF-8 length; a carriage
        // return and tabs and line feeds kept in text, escaped in attributes
        decl + "<w:document" + ns + "><w:body><w:p><w:r><w:t xml:space=\"preserve\"> a &lt; b &gt; c &amp; "
               "&quot;q&quot; 'a' &#13; \t\n 中文 ✓ 𠀀 </w:t></w:r></w:p>"
               "<w:p w:rsidR=\"a&lt;&gt;&amp;&quot;'&#10;&#13;&#9;中\"/></w:body></w:document>",
        // a default namespace, prefixes declared below the root, foreign elements and
        // attributes, comments and white space between elements
        decl + "<!-- before --><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">\n"
               "  <Default Extension=\"xml\" ContentType=\"application/xml\"/>\n<!-- in -->"
               "<x:y xmlns:x=\"urn:x\" x:a=\"1\" b=\"2\"><x:z/></x:y></Types><!-- after -->",
        // standalone="no", no standalone at all, version 1.1
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?><w:document" + ns + "/>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document" + ns + "><w:body/></w:document>",
        "<?xml version=\"1.1\" encoding=\"UTF-8\"?><w:document" + ns + "><w:body/></w:document>",
        // what the fast writer leaves to libxml2: another spelling of the encoding, no
        // declaration, CDATA, a processing instruction, a quote in a namespace name
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><w:document" + ns + "><w:t>中</w:t></w:document>",
        "<w:document" + ns + "><w:t a=\"中\">中</w:t></w:document>",
        decl + "<w:document" + ns + "><w:t><![CDATA[a < b]]></w:t></w:document>",
        decl + "<?pi data?><w:document" + ns + "><?x?></w:document>",
        decl + "<a xmlns:q='urn:\"q\"'/>",
    };
    for (const std::string& text : parts) {
        std::unique_ptr<xmlDoc, xml::DocFree> doc(xml::parse_part(text.data(), text.size(), QStringLiteral("test")));
        EXPECT_EQ(part_serialization(doc.get()), libxml2_serialization(doc.get())) << text;
    }

    // A tree changed after parsing: new elements, attributes, namespaces and text.
    Fixture f(QStringLiteral("<w:p><w:r><w:t>x</w:t></w:r></w:p>"));
    xmlNode* r = f.para().runs()[0].element();
    xml::set_child_val(xml::get_or_insert(r, "rPr"), "sz", QStringLiteral("24"));
    xml::set_attr_ns(r, "urn:new", "mark", QStringLiteral("\"<&>\""));
    f.para().runs()[0].set_text(QStringLiteral(" 新的\t文字\r\n& "));
    EXPECT_EQ(part_serialization(f.doc->body()->doc), libxml2_serialization(f.doc->body()->doc));
}

// Text and attribute values are scanned sixteen bytes at a time for what must be
// escaped: a character to escape is written as libxml2 writes it wherever it falls
// in such a block or in the tail after the last one, and so is a value of any length.
TEST(XmlSerialize, EscapesAreWrittenAsLibxml2WritesThemAtEveryPlaceInALongValue) {
    Fixture f(QStringLiteral("<w:p><w:r><w:t>x</w:t></w:r></w:p>"));
    docx::Run run = f.para().runs()[0];
    const QString filler = QStringLiteral("正文abcdefghijklmnopqrstuvwxyz0123456789中文字");
    for (const QString& special : {QStringLiteral("<"), QStringLiteral(">"), QStringLiteral("&"), QStringLiteral("\r"),
                                  QStringLiteral("\""), QStringLiteral("\n"), QStringLiteral("\t")}) {
        for (int length : {0, 1, 15, 16, 17, 31, 32, 33, 47}) {
            for (int at = 0; at <= length; at += (length > 20 ? 7 : 1)) {
                QString value = filler.left(length);
                value.insert(at, special);
                if (at % 2) value += special;  // two in one value, the second at its end
                // The text node holds the value as it is (a tab or line end stays a
                // character, not a w:tab or w:br).
                xmlNode* t = xml::child(run.element(), "t");
                xmlFreeNodeList(t->children);
                t->children = t->last = nullptr;
                const QByteArray utf8 = value.toUtf8();
                xmlAddChild(t, xmlNewDocText(t->doc, reinterpret_cast<const xmlChar*>(utf8.constData())));
                xml::set_attr(run.element(), "rsidR", value);
                xmlDoc* doc = f.doc->body()->doc;
                ASSERT_EQ(part_serialization(doc), libxml2_serialization(doc))
                    << "special " << int(special[0].unicode()) << " length " << length << " at " << at;
            }
        }
    }
}

TEST(XmlSerialize, EveryPartOfTheRealDocumentsIsWrittenAsLibxml2WritesIt) {
    const QStringList corpus = testsupport::corpus_files();
    if (corpus.isEmpty()) GTEST_SKIP() << "../shared/corpus is not present";
    for (const QString& file : corpus) {
        auto pkg = docx::Package::open(file);
        for (const QString& name : pkg->part_names()) {
            if (!name.endsWith(QLatin1String(".xml")) && !name.endsWith(QLatin1String(".rels"))) continue;
            xmlDoc* doc = pkg->xml(name);
            EXPECT_EQ(part_serialization(doc), libxml2_serialization(doc)) << file.toStdString() << " " << name.toStdString();
        }
    }
}

// Some generators declare WordprocessingML as the part's default namespace and write no
// prefix at all. An attribute written without a prefix would be in no namespace, and a
// word processor would not read it.
TEST(XmlAttributes, InAPartWithTheDefaultNamespaceAWrittenAttributeKeepsItsNamespace) {
    const std::string text = std::string("<document xmlns=\"") + docx::ns::W +
                             "\"><body><p><pPr><ind/></pPr></p></body></document>";
    xmlDoc* doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, XML_PARSE_NONET);
    ASSERT_NE(doc, nullptr);
    xmlNode* ind = first_descendant_or_self(xmlDocGetRootElement(doc), "ind");
    ASSERT_NE(ind, nullptr);
    xml::set_attr(ind, "left", QStringLiteral("360"));
    xml::set_int_attr(ind, "hanging", 120);
    xml::set_attr_ns(ind, docx::ns::W, "right", QStringLiteral("10"));

    // Written out and read back, each value is found in the WordprocessingML namespace.
    xmlChar* bytes = nullptr;
    int size = 0;
    xmlDocDumpMemory(doc, &bytes, &size);
    xmlFreeDoc(doc);
    xmlDoc* again = xmlReadMemory(reinterpret_cast<const char*>(bytes), size, nullptr, nullptr, XML_PARSE_NONET);
    xmlFree(bytes);
    ASSERT_NE(again, nullptr);
    xmlNode* read = first_descendant_or_self(xmlDocGetRootElement(again), "ind");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(xml::attr(read, "left"), QStringLiteral("360"));
    EXPECT_EQ(xml::attr(read, "hanging"), QStringLiteral("120"));
    EXPECT_EQ(xml::attr(read, "right"), QStringLiteral("10"));
    for (xmlAttr* a = read->properties; a; a = a->next) EXPECT_NE(a->ns, nullptr) << reinterpret_cast<const char*>(a->name);
    xmlFreeDoc(again);
}

// ---- writing many properties into one container ------------------------------------

TEST(XmlPropertyWriter, WritesWhatTheOneAtATimeHelpersWrite) {
    // Each container, as other writers leave them (in order, out of order, with
    // extension elements, with duplicates, with more children than the writer lists,
    // in a part that declares w: as its default namespace), gets the same writes twice:
    // one at a time through get_or_insert / set_child_val / replace_child /
    // remove_children, and through one writer, which keeps its own list of the
    // children. The results must be the same markup, and every find must agree.
    enum Kind { GET, SET, REPLACE, REMOVE };
    struct Op {
        Kind kind;
        const char* local;
        const char* value;
    };
    struct Case {
        const char* container;
        std::vector<Op> ops;
    };
    const std::vector<Op> ppr_ops = {{SET, "jc", "both"},      {GET, "spacing", ""},    {REPLACE, "ind", ""},
                                     {SET, "outlineLvl", "1"}, {SET, "jc", "center"},   {GET, "keepNext", ""},
                                     {REMOVE, "jc", ""},       {SET, "jc", "right"},    {REMOVE, "pStyle", ""},
                                     {SET, "pStyle", "B"},     {REMOVE, "nothing", ""}, {GET, "sectPr", ""}};
    const std::vector<Op> rpr_ops = {{GET, "rFonts", ""}, {SET, "sz", "24"},   {SET, "color", "FF0000"},
                                     {REPLACE, "u", ""},  {SET, "b", "0"},     {SET, "sz", "28"},
                                     {REMOVE, "b", ""},   {REMOVE, "sz", ""},  {SET, "b", "1"},
                                     {GET, "sz", ""},     {REMOVE, "u", ""},   {SET, "rStyle", "S"},
                                     {GET, "w14x", ""},   {SET, "lang", "zh"}, {REMOVE, "rStyle", ""}};
    const std::vector<Op> tcpr_ops = {{REPLACE, "shd", ""}, {REPLACE, "tcMar", ""}, {SET, "vAlign", "center"},
                                      {REPLACE, "shd", ""}, {GET, "tcW", ""},       {REMOVE, "tcMar", ""},
                                      {REPLACE, "tcMar", ""}};
    // A run's properties with every child the order knows twice over: more than the
    // writer lists, so that it writes them the plain way.
    std::string crowded = "<w:rPr>";
    for (const char* local : {"rStyle", "rFonts", "b", "bCs", "i", "iCs", "caps", "smallCaps", "strike", "dstrike",
                              "outline", "shadow", "emboss", "imprint", "noProof", "vanish"})
        crowded += std::string("<w:") + local + "/><w:" + local + "/>";
    crowded += "</w:rPr>";
    // Nothing but extension elements, and a paragraph's properties that also hold text.
    const std::vector<Case> cases = {
        {"<w:pPr/>", ppr_ops},
        {"<w:pPr><w:pStyle w:val=\"A\"/><w:spacing w:line=\"360\"/><w:jc w:val=\"left\"/></w:pPr>", ppr_ops},
        {"<w:pPr><w:jc w:val=\"left\"/><w:ind w:left=\"1\"/><w:pStyle w:val=\"A\"/><w:rPr/></w:pPr>", ppr_ops},
        {"<w:pPr><w14:x/><w:rPr/><w:keepNext/></w:pPr>", ppr_ops},
        {"<w:pPr> <w14:x/> <w14:y/> </w:pPr>", ppr_ops},
        {"<w:pPr><w:jc/><w:jc/><w:pStyle/><w:jc/></w:pPr>", ppr_ops},
        {"<w:pPr xmlns=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><jc val=\"left\"/>"
         "<pStyle/></w:pPr>",
         ppr_ops},
        {"<pPr xmlns=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><spacing/><pStyle/></pPr>",
         ppr_ops},
        {"<w:rPr/>", rpr_ops},
        {"<w:rPr><w:sz w:val=\"20\"/><w:rFonts w:ascii=\"A\"/><w14:ligatures/><w:b/></w:rPr>", rpr_ops},
        {"<w:rPr><w:b/><w:sz w:val=\"24\"/><w:u w:val=\"single\"/><w:sz/></w:rPr>", rpr_ops},
        {"<w:rPr><w14:w14x/><w:b/><w14:w14x/><w:w14x/></w:rPr>", rpr_ops},
        {crowded.c_str(), rpr_ops},
        {"<w:tcPr><w:vAlign w:val=\"top\"/><w:tcW w:w=\"1\"/><w:shd w:fill=\"FFFFFF\"/></w:tcPr>", tcpr_ops},
        {"<w:tcPr><w:shd/><w:tcMar/><w:shd/></w:tcPr>", tcpr_ops},
        // A container without a schema order keeps appending.
        {"<w:tabs><w:tab/></w:tabs>", {{GET, "tab", ""}, {SET, "x", "1"}, {REMOVE, "tab", ""}, {GET, "tab", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.container);
        // Each side in a document of its own: a namespace declaration one side adds to
        // the part's root must not change the prefix the other side finds.
        Fixture f("<w:p/>");
        Fixture g("<w:p/>");
        xmlNode* one_at_a_time = xml::parse_element(f.doc->body(), c.container);
        xmlNode* written = xml::parse_element(g.doc->body(), c.container);
        xml::PropertyWriter writer(written);
        for (const Op& op : c.ops) {
            SCOPED_TRACE(op.local);
            const std::string_view value(op.value);
            switch (op.kind) {
            case GET:
                EXPECT_EQ(xml::local_name(writer.get_or_insert(op.local)), op.local);
                xml::get_or_insert(one_at_a_time, op.local);
                break;
            case SET:
                writer.set_child_val(op.local, value);
                xml::set_child_val(one_at_a_time, op.local, value);
                break;
            case REPLACE:
                writer.replace_child(op.local);
                xml::replace_child(one_at_a_time, op.local);
                break;
            case REMOVE:
                EXPECT_EQ(writer.remove(op.local), xml::remove_children(one_at_a_time, op.local));
                break;
            }
            ASSERT_EQ(xml::serialize(written).toStdString(), xml::serialize(one_at_a_time).toStdString());
            for (const char* local : {"jc", "pStyle", "sz", "b", "u", "shd", "tcMar", "w14x", "tab", "nothing"})
                EXPECT_EQ(writer.find(local), xml::child(written, local)) << local;
        }
        xmlFreeNode(written);
        xmlFreeNode(one_at_a_time);
    }
}

TEST(XmlPropertyWriter, AContainerDisturbedByAnotherWriterIsPutInOrderWhenOpened) {
    Fixture f("<w:p/>");
    xmlNode* rpr = xml::parse_element(f.doc->body(), "<w:rPr><w:b/><w:sz w:val=\"24\"/></w:rPr>");
    // Someone appends w:rFonts at the end, out of order, before the writer opens it.
    xml::append(rpr, "rFonts");
    xml::PropertyWriter writer(rpr);
    writer.set_child_val("color", std::string_view("FF0000"));
    EXPECT_EQ(child_names(rpr), QStringLiteral("w:rFonts w:b w:color w:sz"));
    xmlFreeNode(rpr);
}

TEST(XmlPropertyWriter, AKnownOrderGivesWhatTheContainersOwnOrderGives) {
    Fixture f("<w:p/>");
    const char* container = "<w:pPr><w:jc w:val=\"left\"/><w14:x/><w:pStyle w:val=\"A\"/></w:pPr>";
    xmlNode* looked_up = xml::parse_element(f.doc->body(), container);
    xmlNode* given = xml::parse_element(f.doc->body(), container);
    const docx::schema::Positions order("pPr");
    xml::PropertyWriter a(looked_up);
    xml::PropertyWriter b(given, order);
    for (xml::PropertyWriter* w : {&a, &b}) {
        w->set_child_val("spacing", std::string_view("1"));
        w->replace_child("keepNext");
        w->set_child_val("jc", std::string_view("both"));
    }
    EXPECT_EQ(xml::serialize(given), xml::serialize(looked_up));
    EXPECT_EQ(child_names(given).toStdString(), "w:pStyle w:keepNext w:spacing w14:x w:jc");
    xmlFreeNode(looked_up);
    xmlFreeNode(given);
}

TEST(XmlAttributes, NodesMadeByHandAreTheNodesLibxml2Makes) {
    // Elements and short attribute values are allocated by hand, as libxml2 would
    // allocate them: every field libxml2 reads later (when it frees, copies or
    // searches the tree) must hold what libxml2's own calls put there.
    Fixture f("<w:p/>");
    xmlNode* body = f.doc->body();
    xmlDoc* doc = body->doc;
    xmlNode* mine = xml::append(body, "spacing");
    xml::set_attr(mine, "before", std::string_view("0"));
    xml::set_attr(mine, "line", std::string_view("360"));
    xmlNode* theirs = xmlNewDocNode(doc, mine->ns, reinterpret_cast<const xmlChar*>("spacing"), nullptr);
    xmlAddChild(body, theirs);
    xmlNewNsProp(theirs, mine->ns, reinterpret_cast<const xmlChar*>("before"), reinterpret_cast<const xmlChar*>("0"));
    xmlNewNsProp(theirs, mine->ns, reinterpret_cast<const xmlChar*>("line"), reinterpret_cast<const xmlChar*>("360"));

    EXPECT_EQ(mine->type, theirs->type);
    EXPECT_STREQ(reinterpret_cast<const char*>(mine->name), reinterpret_cast<const char*>(theirs->name));
    EXPECT_EQ(mine->doc, theirs->doc);
    EXPECT_EQ(mine->parent, theirs->parent);
    EXPECT_EQ(mine->children, nullptr);
    EXPECT_EQ(mine->nsDef, nullptr);
    EXPECT_EQ(mine->content, nullptr);
    EXPECT_EQ(mine->_private, nullptr);
    xmlAttr* a = mine->properties;
    xmlAttr* b = theirs->properties;
    for (; a && b; a = a->next, b = b->next) {
        SCOPED_TRACE(reinterpret_cast<const char*>(a->name));
        EXPECT_EQ(a->type, b->type);
        EXPECT_STREQ(reinterpret_cast<const char*>(a->name), reinterpret_cast<const char*>(b->name));
        EXPECT_EQ(a->ns, b->ns);
        EXPECT_EQ(a->doc, b->doc);
        EXPECT_EQ(a->parent, mine);
        EXPECT_EQ(a->atype, b->atype);
        EXPECT_EQ(a->prev ? a->prev->next : mine->properties, a);
        ASSERT_NE(a->children, nullptr);
        EXPECT_EQ(a->children, a->last);
        EXPECT_EQ(a->children->type, b->children->type);
        EXPECT_EQ(a->children->name, b->children->name);  // the shared xmlStringText
        EXPECT_EQ(a->children->doc, b->children->doc);
        EXPECT_EQ(a->children->parent, reinterpret_cast<xmlNode*>(a));
        EXPECT_EQ(a->children->next, nullptr);
        EXPECT_STREQ(reinterpret_cast<const char*>(a->children->content),
                     reinterpret_cast<const char*>(b->children->content));
    }
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
    // libxml2 reads, copies, changes and frees them as its own.
    EXPECT_EQ(xml::serialize(mine).replace("spacing", "x"), xml::serialize(theirs).replace("spacing", "x"));
    xmlNode* copy = xmlDocCopyNode(mine, doc, 1);
    EXPECT_EQ(xml::attr(copy, "before"), QStringLiteral("0"));
    EXPECT_EQ(xml::attr(copy, "line"), QStringLiteral("360"));
    xmlFreeNode(copy);
    xml::set_attr(mine, "before", std::string_view("120"));
    EXPECT_EQ(xml::attr(mine, "before"), QStringLiteral("120"));
    xmlUnsetNsProp(mine, mine->ns, reinterpret_cast<const xmlChar*>("line"));
    EXPECT_EQ(xml::attr(mine, "line"), std::nullopt);
    xml::remove(mine);
}

TEST(XmlAttributes, ChangedAndNewValuesAreWrittenAsLibxml2WritesThem) {
    // The same writes through set_attr and through xmlSetNsProp give the same markup:
    // a changed value keeps its attribute's place (and takes the element's prefix),
    // a new one comes last, short and long, ASCII and not.
    const std::string w = docx::ns::W;
    const std::string element = "<w:spacing xmlns:w=\"" + w + "\" xmlns:v=\"" + w +
                                "\" w:line=\"240\" v:before=\"1\" w:lineRule=\"auto\" w:after=\"100\"/>";
    struct Write {
        const char* local;
        std::string value;
    };
    const std::vector<Write> writes = {
        {"before", "0"},       {"line", "360"},  {"after", "100"}, {"beforeLines", "50"},
        {"font", "宋体"},      {"long", std::string(100, 'y')}, {"line", "宋体宋体"},
        {"after", std::string(40, 'z')}, {"afterLines", "0"}, {"afterLines", ""},
    };
    auto parse = [&](xmlDoc** doc) {
        *doc = xmlReadMemory(element.data(), static_cast<int>(element.size()), nullptr, nullptr, XML_PARSE_NONET);
        return xmlDocGetRootElement(*doc);
    };
    xmlDoc* ours_doc = nullptr;
    xmlDoc* theirs_doc = nullptr;
    xmlNode* ours = parse(&ours_doc);
    xmlNode* theirs = parse(&theirs_doc);
    ASSERT_TRUE(ours && theirs);
    for (const Write& write : writes) {
        xml::set_attr(ours, write.local, std::string_view(write.value));
        xmlSetNsProp(theirs, theirs->ns, reinterpret_cast<const xmlChar*>(write.local),
                     reinterpret_cast<const xmlChar*>(write.value.c_str()));
        EXPECT_EQ(xml::attr(ours, write.local), QString::fromStdString(write.value)) << write.local;
    }
    EXPECT_EQ(xml::serialize(ours), xml::serialize(theirs));
    xmlFreeDoc(ours_doc);
    xmlFreeDoc(theirs_doc);
}

TEST(XmlAttributes, ValuesOutliveSwitchingBetweenDocumentsAndCopiesOutliveTheirSource) {
    // Short values are shared with the document's own strings: a value written in one
    // document must never end up in another, and a copy must keep its values when the
    // document it was copied from is closed.
    auto target = std::make_unique<Fixture>("<w:p/>");
    xmlNode* copy = nullptr;
    for (int round = 0; round < 3; ++round) {
        auto source = std::make_unique<Fixture>("<w:p><w:pPr><w:jc w:val=\"left\"/></w:pPr></w:p>");
        xmlNode* jc = xml::child(source->para().ppr(), "jc");
        xml::set_attr(jc, "val", std::string_view("both"));
        xml::set_attr(jc, "extra", std::string_view("宋体"));
        if (copy) xmlFreeNode(copy);
        copy = xml::deep_copy(jc, target->doc->body()->doc);
        source.reset();  // the source document and its strings go
        // Writing into the target now uses the target's own strings.
        xmlNode* ind = xml::get_or_insert(target->para().ppr(), "ind");
        xml::set_attr(ind, "left", std::string_view("both"));
        xml::set_attr(ind, "hanging", std::string_view("宋体"));
        EXPECT_EQ(xml::attr(copy, "val"), QStringLiteral("both"));
        EXPECT_EQ(xml::attr(copy, "extra"), QStringLiteral("宋体"));
    }
    xml::append_node(target->para().ppr(), copy);
    EXPECT_EQ(xml::serialize(target->para().ppr()).toStdString(),
              "<w:pPr><w:ind w:left=\"both\" w:hanging=\"宋体\"/><w:jc w:val=\"both\" w:extra=\"宋体\"/></w:pPr>");
    // Replacing and removing shared values leaves the document sound.
    xmlNode* ind = xml::child(target->para().ppr(), "ind");
    xml::set_attr(ind, "left", std::string_view("12"));
    xml::remove_attr(ind, "hanging");
    EXPECT_EQ(xml::serialize(ind).toStdString(), "<w:ind w:left=\"12\"/>");
    target.reset();
}
