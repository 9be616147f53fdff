// Sections: their order, page set-up, and the headers and footers in effect with
// inheritance from earlier sections and creation when there is none.
#include "docx/errors.h"
#include "docx/package.h"
#include "docx/section.h"
#include "docx_fixture.h"

#include <functional>

using docx::HeaderFooterKind;
using docxtest::child_names;
using docxtest::Fixture;
namespace xml = docx::xml;

namespace {

// The bar makes empty paragraphs visible: an empty one followed by "页眉" gives "|页眉". Call this
// only where a header or footer is known to exist, because asking for paragraphs() creates a part
// when there is none. For a check that must not change the document, element_if_any is the one to
// use.
QString first_text(docx::HeaderFooter hf) {
    QStringList out;
    for (const docx::Paragraph& p : hf.paragraphs()) out << p.text();
    return out.join('|');
}

// Paragraph 0 carries the first break and has text, paragraph 2 is nothing but the second break,
// and the third w:sectPr belongs to the body. Only the first section has w:pgMar, and only the
// second has w:type. Several tests below address paragraphs and sections by these positions and
// rely on what is absent, so a change here reaches all of them.
const char* const THREE_SECTIONS =
    "<w:p><w:pPr><w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
    "<w:pgMar w:top=\"1440\" w:right=\"1800\" w:bottom=\"1440\" w:left=\"1800\" w:header=\"851\" w:footer=\"992\" "
    "w:gutter=\"0\"/><w:cols w:space=\"425\"/><w:docGrid w:type=\"lines\" w:linePitch=\"312\"/></w:sectPr></w:pPr>"
    "<w:r><w:t>封面</w:t></w:r></w:p>"
    "<w:p><w:r><w:t>摘要</w:t></w:r></w:p>"
    "<w:p><w:pPr><w:sectPr><w:type w:val=\"continuous\"/><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr></w:pPr></w:p>"
    "<w:p><w:r><w:t>正文</w:t></w:r></w:p>"
    "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:cols w:space=\"425\"/></w:sectPr>";

}  // namespace

// A w:sectPr inside a paragraph's properties closes the section that ends with that paragraph, and
// the body's own w:sectPr describes the last one. The test compares element pointers, so the
// sections must refer to the nodes in the tree and not to copies.
TEST(Sections, ParagraphSectionsThenTheFinalOneInOrder) {
    Fixture f(THREE_SECTIONS);
    auto sections = f.doc->sections();
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_EQ(sections[0].element(), xml::child(f.para(0).ppr_if_any(), "sectPr"));
    EXPECT_EQ(sections[1].element(), xml::child(f.para(2).ppr_if_any(), "sectPr"));
    EXPECT_EQ(sections[2].element(), f.doc->final_sectpr());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(sections[static_cast<size_t>(i)].index(), i);
    EXPECT_EQ(sections[1].start_type(), QStringLiteral("continuous"));
    // A section without w:type gives no value. The default is not filled in, so a caller can tell
    // it from an explicit "nextPage".
    EXPECT_FALSE(sections[2].start_type());

    // A body without a final section gets one when sections are asked for.
    Fixture bare("<w:p><w:r><w:t>x</w:t></w:r></w:p>");
    // Merely asking for the sections changes this document: a w:sectPr is added to the body. There
    // is therefore at least one section in the list even for a body that had none.
    ASSERT_EQ(bare.doc->sections().size(), 1u);
    EXPECT_TRUE(bare.doc->final_sectpr());
    bare.save_and_check();
}

TEST(Sections, TheListFollowsSectionBreaksAddedAndRemovedAfterItWasRead) {
    Fixture f(THREE_SECTIONS);
    // This first reading matters: it makes the document build its list, so that the later readings
    // can show whether the list notices the edits.
    ASSERT_EQ(f.doc->sections().size(), 3u);
    // A break added by hand inside the second paragraph's properties.
    xml::get_or_insert(f.para(1).ppr(), "sectPr");
    auto sections = f.doc->sections();
    ASSERT_EQ(sections.size(), 4u);
    // Paragraph 1 lies between the two old breaks, so the new section comes second and those
    // behind it move up by one. The last of the four now has index 3.
    EXPECT_EQ(sections[1].element(), xml::child(f.para(1).ppr_if_any(), "sectPr"));
    EXPECT_EQ(sections[3].index(), 3);
    // The first section's paragraph goes, and its break with it.
    xml::remove(f.para(0).element());
    sections = f.doc->sections();
    ASSERT_EQ(sections.size(), 3u);
    // With the old first paragraph gone, para(0) is the one that was given a break by hand above,
    // and its section now leads the list.
    EXPECT_EQ(sections[0].element(), xml::child(f.para(0).ppr_if_any(), "sectPr"));
    // A break added through the document.
    f.doc->add_section_break();
    EXPECT_EQ(f.doc->sections().size(), 4u);
    f.save_and_check();
}

// Runs a chain of edits on a single document and after each compares the document's list with one
// gathered anew from the tree. The edits build on one another, so their order is part of the test
// and one of them cannot be taken out or moved without looking at those that follow.
TEST(Sections, TheKeptListIsWhatANewReadingGivesAfterEveryKindOfChange) {
    Fixture f(QString::fromUtf8(THREE_SECTIONS).replace(
        "<w:p><w:r><w:t>正文</w:t></w:r></w:p>",
        "<w:p><w:r><w:t>正文</w:t></w:r></w:p><w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl>"
        "<w:sdt><w:sdtContent><w:p/></w:sdtContent></w:sdt><w:p/>"));
    xmlNode* body = f.doc->body();
    // What the document holds now, read without the kept list.
    auto reading = [&] {
        std::vector<xmlNode*> out;
        // This call collects the breaks without the final one, which is added separately behind
        // them, as it closes the last section.
        docx::collect_section_breaks(body, out);
        out.push_back(f.doc->final_sectpr());
        return out;
    };
    auto kept = [&] {
        std::vector<xmlNode*> out;
        for (const docx::Section& s : f.doc->sections()) out.push_back(s.element());
        return out;
    };
    // The n-th top-level paragraph that ends a section.
    auto with_break = [&](std::size_t n) -> xmlNode* {
        // The counter goes down only for paragraphs that have a break, because && does not
        // evaluate its right side otherwise. So with_break(1) skips the first such paragraph and
        // returns the second. It gives null when there are too few, and the edits below rely on
        // not running out.
        for (const docx::Paragraph& p : f.doc->paragraphs())
            if (p.has_section_break() && n-- == 0) return p.element();
        return nullptr;
    };
    // The content control and the cell are looked up when an edit runs, not stored beforehand,
    // because the edits move and remove nodes.
    auto sdt_content = [&] { return xml::child(xml::child(body, "sdt"), "sdtContent"); };
    auto cell = [&] { return xml::descendants(body, "tc").front(); };
    // Some steps need what earlier ones left: the break removed from paragraph 1 is the one added
    // to it three steps before, and the content control that is removed near the end holds the
    // paragraph moved into it earlier. The edits work on the tree through xml:: calls, apart from
    // the one that uses add_section_break, so the list has to notice changes the document was not
    // told about.
    const std::vector<std::pair<const char*, std::function<void()>>> edits = {
        {"a blank paragraph removed", [&] { xml::remove(f.doc->paragraphs().back().element()); }},
        {"a paragraph added after the final break", [&] { xml::append(body, "p"); }},
        {"a break added to a paragraph's properties", [&] { xml::get_or_insert(f.para(1).ppr(), "sectPr"); }},
        {"a copy of a break put in order",
         [&] {
             xml::insert_in_order(f.para(3).ppr(),
                                  xml::deep_copy(xml::child(f.para(0).ppr(), "sectPr"), f.doc->xml()));
         }},
        {"a break added through the document", [&] { f.doc->add_section_break(); }},
        {"a break removed", [&] { xml::remove(xml::child(f.para(1).ppr(), "sectPr")); }},
        {"a paragraph with a break moved into a table cell", [&] { xml::append_node(cell(), with_break(0)); }},
        {"a paragraph with a break moved into a content control", [&] { xml::append_node(sdt_content(), with_break(0)); }},
        {"a paragraph with a break moved to the front", [&] { xml::prepend_node(body, with_break(1)); }},
        {"the properties holding a break removed", [&] { xml::remove_children(with_break(0), "pPr"); }},
        {"a parsed paragraph with a break added",
         [&] { xml::insert_after(f.para(0).element(), xml::parse_element(body, "<w:p><w:pPr><w:sectPr/></w:pPr></w:p>")); }},
        {"the content control with its break removed", [&] { xml::remove(xml::child(body, "sdt")); }},
        {"the final break removed", [&] { xml::remove(f.doc->final_sectpr()); }},
    };
    ASSERT_EQ(kept(), reading());
    for (const auto& [what, edit] : edits) {
        edit();
        // The order of the two readings matters. reading() takes final_sectpr as it is, so it must
        // run after kept() has supplied a missing one, as happens after the last edit.
        const std::vector<xmlNode*> now = kept();  // creates a final break when there is none
        EXPECT_EQ(now, reading()) << what;
        // The sections are asked for again in each round, so the positions are checked on the list
        // as it is handed out now.
        for (std::size_t i = 0; i < now.size(); ++i) EXPECT_EQ(f.doc->sections()[i].index(), static_cast<int>(i)) << what;
    }
    // The break that the paragraph added after it left in the middle of the body goes,
    // so that the saved document is valid.
    for (xmlNode* c : xml::children(body, "sectPr"))
        if (c != f.doc->final_sectpr()) xml::remove(c);
    // The clean-up just above is one more change behind the document's back, so the comparison is
    // repeated before saving.
    EXPECT_EQ(kept(), reading());
    f.save_and_check();
}

// Works on the first section, which has its margins, and on the last, which has none. It sets
// values in an order unlike the schema's, checks where the elements end up, and then takes the
// optional ones away again.
TEST(Sections, PageSetUpReadAndWritten) {
    Fixture f(THREE_SECTIONS);
    auto sections = f.doc->sections();
    docx::Section first = sections[0];
    EXPECT_EQ(first.margin("top"), 1440);
    EXPECT_EQ(first.margin("left"), 1800);
    EXPECT_EQ(first.header_distance(), 851);
    EXPECT_EQ(first.footer_distance(), 992);
    EXPECT_EQ(first.page_width(), 11906);
    EXPECT_EQ(first.page_height(), 16838);
    first.set_margin("top", 2000);
    first.set_header_distance(700);
    EXPECT_EQ(first.margin("top"), 2000);
    EXPECT_EQ(first.header_distance(), 700);
    // Writing one margin must leave the other attributes of the same w:pgMar alone.
    EXPECT_EQ(first.margin("bottom"), 1440);

    // The last section has no margins yet: the page margins element needs every one
    // of its attributes, so those not given are written too.
    docx::Section last = sections[2];
    // The margin is an optional, so this means that the attribute is absent. In the loop below a
    // gutter of 0 therefore passes, because a value is there.
    EXPECT_FALSE(last.margin("top"));
    last.set_footer_distance(800);
    EXPECT_EQ(last.footer_distance(), 800);
    for (const char* a : {"top", "right", "bottom", "left", "header", "footer", "gutter"})
        EXPECT_TRUE(last.margin(a)) << a;
    // The new w:pgMar has to go between w:pgSz and w:cols; appended at the end it would be out of
    // order.
    EXPECT_EQ(child_names(last.element()), QStringLiteral("w:pgSz w:pgMar w:cols"));

    last.set_different_first_page(true);
    EXPECT_TRUE(last.different_first_page());
    // The start number and the format share one w:pgNumType, which is why the list of children
    // below has a single entry for the two setters.
    last.set_page_number_start(1);
    last.set_page_number_format(QStringLiteral("upperRoman"));
    last.set_vertical_alignment(QStringLiteral("center"));
    last.set_start_type(QStringLiteral("nextPage"));
    EXPECT_EQ(child_names(last.element()), QStringLiteral("w:type w:pgSz w:pgMar w:pgNumType w:cols w:vAlign w:titlePg"));
    EXPECT_EQ(last.page_number_start(), 1);
    EXPECT_EQ(last.page_number_format(), QStringLiteral("upperRoman"));
    EXPECT_EQ(last.vertical_alignment(), QStringLiteral("center"));
    EXPECT_EQ(last.start_type(), QStringLiteral("nextPage"));
    f.save_and_check();

    last.set_page_number_start(std::nullopt);
    EXPECT_FALSE(last.page_number_start());
    // Dropping the start number may remove only its own attribute. Removing the whole w:pgNumType
    // would lose the format with it.
    EXPECT_EQ(last.page_number_format(), QStringLiteral("upperRoman"));
    last.set_page_number_format(std::nullopt);
    EXPECT_FALSE(last.page_number_format());
    last.set_different_first_page(false);
    EXPECT_FALSE(last.different_first_page());
    last.set_vertical_alignment(std::nullopt);
    last.set_start_type(std::nullopt);
    EXPECT_FALSE(last.vertical_alignment());
    // w:pgNumType is still listed although both its attributes have been cleared: the setters take
    // attributes away and leave the element. w:titlePg, w:vAlign and w:type, in contrast, go
    // altogether.
    EXPECT_EQ(child_names(last.element()), QStringLiteral("w:pgSz w:pgMar w:pgNumType w:cols"));

    Fixture g("<w:p/><w:sectPr><w:titlePg w:val=\"0\"/></w:sectPr>");
    // w:titlePg with "0" is switched off, so finding the element is not enough to answer yes.
    EXPECT_FALSE(g.doc->sections()[0].different_first_page());
}

TEST(Sections, CorpusSectionProperties) {
    auto f = Fixture::corpus(QStringLiteral("sct-section-props.docx"));
    if (!f) GTEST_SKIP() << "../shared/corpus is not present";
    auto sections = f->doc->sections();
    // Asserted because the loop below indexes the five entries of types by section number.
    ASSERT_EQ(sections.size(), 5u);
    const char* const types[] = {"continuous", "", "oddPage", "evenPage", "nextColumn"};
    for (size_t i = 0; i < sections.size(); ++i)
        EXPECT_EQ(sections[i].start_type().value_or(QString()), QString::fromLatin1(types[i])) << i;
    EXPECT_EQ(sections[0].margin("top"), 2160);
    EXPECT_EQ(sections[0].margin("gutter"), 360);
    EXPECT_EQ(sections[0].footer_distance(), 1080);
    EXPECT_EQ(sections[0].page_width(), 15840);
    // The loop variable is a copy of the section, but it refers to the same w:sectPr, so the
    // values set through it reach the document that is saved.
    for (docx::Section s : sections) {
        s.set_page_number_start(1);
        s.set_vertical_alignment(QStringLiteral("top"));
        s.set_different_first_page(true);
    }
    f->save_and_check();
}

// ---- headers and footers ------------------------------------------------------------------

TEST(HeadersFooters, InheritedFromTheNearestEarlierSection) {
    // The second section has no reference of its own for the default header, so it shares the part
    // of the first. The test shows that this holds for reading and for writing, and that reading
    // leaves the list of parts as it was.
    auto f = Fixture::corpus(QStringLiteral("hdr-header-footer.docx"));
    if (!f) GTEST_SKIP() << "../shared/corpus is not present";
    auto sections = f->doc->sections();
    ASSERT_EQ(sections.size(), 2u);
    // Taken before any header is asked for, to be compared after the reads.
    const QStringList parts_before = f->doc->package().part_names();
    EXPECT_FALSE(sections[0].header().is_linked_to_previous());
    EXPECT_TRUE(sections[1].header().is_linked_to_previous());
    EXPECT_EQ(sections[1].header().part_name(), sections[0].header().part_name());
    // The number in a part's name says nothing about its kind: here the default header is
    // header2.xml and the even one header1.xml. The part has to be found through the reference and
    // its relationship.
    EXPECT_EQ(sections[1].header().part_name(), QStringLiteral("word/header2.xml"));
    EXPECT_EQ(first_text(sections[1].header()), QStringLiteral("Header for section-1"));
    EXPECT_EQ(first_text(sections[1].footer()), QStringLiteral("Footer for section 1"));
    EXPECT_EQ(sections[1].header(HeaderFooterKind::Even).part_name(), QStringLiteral("word/header1.xml"));
    EXPECT_EQ(sections[1].footer(HeaderFooterKind::First).part_name(), QStringLiteral("word/footer3.xml"));
    EXPECT_EQ(f->doc->package().part_names(), parts_before);  // reading created nothing

    // Writing into the inherited header writes into the earlier section's part.
    sections[1].header().add_paragraph(QStringLiteral("第二节页眉"));
    // The paragraph written through the second section shows up in the first, because both use one
    // part. A section that needs text of its own has to get its own part first, as create_own does
    // further down.
    EXPECT_EQ(first_text(sections[0].header()), QStringLiteral("Header for section-1|第二节页眉"));
    auto again = f->save_and_check();
    EXPECT_EQ(first_text(again->sections()[1].header()), QStringLiteral("Header for section-1|第二节页眉"));
}

// Each kind is looked up on its own. A missing even header is not replaced by the default one,
// although the default one exists.
TEST(HeadersFooters, FirstPageAndEvenKindsAreInheritedSeparately) {
    auto f = Fixture::corpus(QStringLiteral("sct-first-page-hdrftr.docx"));
    if (!f) GTEST_SKIP() << "../shared/corpus is not present";
    auto sections = f->doc->sections();
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_TRUE(sections[1].different_first_page());
    EXPECT_EQ(first_text(sections[1].header(HeaderFooterKind::First)), QStringLiteral("First Page Header (section 2)"));
    EXPECT_EQ(first_text(sections[1].header()), QStringLiteral("Default (odd, primary) Header"));
    // element_if_any is used for the two that are missing because it only looks. first_text would
    // create the very parts whose absence is being checked.
    EXPECT_FALSE(sections[1].header(HeaderFooterKind::Even).element_if_any());
    EXPECT_FALSE(sections[1].footer().element_if_any());

    auto g = Fixture::corpus(QStringLiteral("doc-odd-even-hdrs.docx"));
    // The first corpus file was found, so the corpus is present and a missing second file is a
    // failure, not a reason to skip.
    ASSERT_TRUE(g);
    docx::Section only = g->doc->sections().at(0);
    EXPECT_EQ(first_text(only.header(HeaderFooterKind::Even)), QStringLiteral("Even page header."));
    EXPECT_EQ(first_text(only.header()), QStringLiteral("Odd page header."));
}

// When no section has a header, content asked for through the last section goes into a part that
// is referenced by the first, and the others inherit it. The test follows the whole chain that
// makes the part valid: the reference in w:sectPr, the relationship, the target and the content
// type.
TEST(HeadersFooters, NoneAnywhereCreatesOnePartForTheFirstSection) {
    Fixture f(THREE_SECTIONS);
    docx::Package& pkg = f.doc->package();
    const size_t rels_before = pkg.relationships(f.doc->main_part()).size();
    // Nothing exists: reading alone creates nothing.
    EXPECT_FALSE(f.doc->sections()[2].header().element_if_any());
    // With no part to name, part_name gives an empty string, and the count of relationships on the
    // next line confirms that asking added nothing.
    EXPECT_EQ(f.doc->sections()[2].header().part_name(), QString());
    EXPECT_EQ(pkg.relationships(f.doc->main_part()).size(), rels_before);

    // Asking the last section for content creates a part for the first section.
    f.doc->sections()[2].header().add_paragraph(QStringLiteral("页眉"));
    auto sections = f.doc->sections();
    const QString part = sections[0].header().part_name();
    EXPECT_EQ(part, QStringLiteral("word/header1.xml"));
    // All three sections resolve to the one part, though only the first holds a reference to it,
    // as the child lists below show.
    for (const docx::Section& s : sections) EXPECT_EQ(s.header().part_name(), part) << s.index();
    EXPECT_FALSE(sections[0].header().is_linked_to_previous());
    EXPECT_TRUE(sections[2].header().is_linked_to_previous());
    // References come first in a w:sectPr, so the new one goes ahead of w:pgSz.
    EXPECT_EQ(child_names(sections[0].element()), QStringLiteral("w:headerReference w:pgSz w:pgMar w:cols w:docGrid"));
    EXPECT_EQ(child_names(sections[2].element()), QStringLiteral("w:pgSz w:cols"));
    EXPECT_EQ(pkg.content_type(part), QString::fromLatin1(docx::ctype::HEADER));
    const auto header_rels = pkg.relationships_of_type(f.doc->main_part(), docx::reltype::HEADER);
    ASSERT_EQ(header_rels.size(), 1u);
    // The target in a relationship is relative to the part that owns it, so it has to be resolved
    // against the main part before it can be compared with a part name.
    EXPECT_EQ(pkg.resolve_target(f.doc->main_part(), header_rels[0].target), part);
    // The id lives in the relationships namespace, not in that of w:, hence attr_ns. If it
    // differed from the relationship's id, the reference would lead nowhere.
    EXPECT_EQ(xml::attr_ns(xml::child(sections[0].element(), "headerReference"), docx::ns::R, "id"), header_rels[0].id);
    EXPECT_EQ(first_text(sections[1].header()), QStringLiteral("|页眉"));  // the new part's own empty paragraph first

    // A footer goes after the header reference; asking again creates nothing more.
    sections[1].footer().paragraphs();
    sections[2].footer().paragraphs();
    EXPECT_EQ(child_names(sections[0].element()),
              QStringLiteral("w:headerReference w:footerReference w:pgSz w:pgMar w:cols w:docGrid"));
    // Two more than at the start: one header and one footer. The footer was asked for through two
    // sections, and the second request found the part that the first had made.
    EXPECT_EQ(pkg.relationships(f.doc->main_part()).size(), rels_before + 2);
    EXPECT_TRUE(pkg.has_part("word/footer1.xml"));

    auto again = f.save_and_check();
    EXPECT_EQ(first_text(again->sections()[2].header()), QStringLiteral("|页眉"));
    EXPECT_EQ(again->package().content_type("word/footer1.xml"), QString::fromLatin1(docx::ctype::FOOTER));
}

// Covers creation in a document that already has some references, where the new ones have to fit
// in among the old, and then creation of a part that belongs to a later section.
TEST(HeadersFooters, CreatedBesideReferencesThatAreAlreadyThere) {
    auto f = Fixture::corpus(QStringLiteral("sct-first-page-hdrftr.docx"));
    if (!f) GTEST_SKIP() << "../shared/corpus is not present";
    auto sections = f->doc->sections();
    // The first section has two header references and no footer: the new footer
    // reference follows them; the even header is created for the first section too.
    sections[1].footer().add_paragraph(QStringLiteral("第 1 页"));
    sections[1].header(HeaderFooterKind::Even).paragraphs();
    // The references are collected in document order as name and type, so that the string shows
    // both which exist and where they stand.
    QStringList refs;
    for (xmlNode* c : xml::element_children(sections[0].element())) {
        if (xml::is(c, "headerReference") || xml::is(c, "footerReference"))
            refs << QString::fromUtf8(xml::local_name(c).data()) + '/' + xml::attr_or(c, "type");
    }
    // The even header was created after the footer and still stands before it: a new header
    // reference joins the other header references and is not simply appended.
    EXPECT_EQ(refs.join(' '), QStringLiteral("headerReference/default headerReference/first headerReference/even "
                                             "footerReference/default"));
    EXPECT_TRUE(xml::is(xml::element_children(sections[0].element()).front(), "headerReference"));
    // The footer was asked for through the second section but its reference went to the first, so
    // the second merely inherits it.
    EXPECT_FALSE(xml::child(sections[1].element(), "footerReference"));
    auto again = f->save_and_check();
    EXPECT_EQ(first_text(again->sections()[1].footer()), QStringLiteral("|第 1 页"));

    // A section's own new part replaces only its own reference of that kind.
    auto g = Fixture::corpus(QStringLiteral("doc-access-sections.docx"));
    ASSERT_TRUE(g);
    auto gs = g->doc->sections();
    ASSERT_EQ(gs.size(), 3u);
    // create_own puts the reference into this very section. The checks below show the effect: the
    // section after it inherits the new part, while the one before it still has no header.
    gs[1].header().create_own();
    gs[2].footer().add_paragraph(QStringLiteral("页脚"));
    EXPECT_FALSE(gs[1].header().is_linked_to_previous());
    EXPECT_EQ(gs[0].header().part_name(), QString());
    EXPECT_EQ(gs[2].header().part_name(), gs[1].header().part_name());
    // The footer, by contrast, was asked for as content with none in existence, so it was created
    // for the first section.
    EXPECT_FALSE(gs[0].footer().is_linked_to_previous());
    g->save_and_check();
}

// Adding a break hands the properties of the last section to the new paragraph and leaves a body
// section that repeats the page size but not the references or the start type. Copying the
// references would do no visible harm at first, but a later header change in the first section
// would then no longer reach the others.
TEST(Sections, SectionBreakClosesTheLastSection) {
    auto f = Fixture::corpus(QStringLiteral("doc-odd-even-hdrs.docx"));
    if (!f) GTEST_SKIP() << "../shared/corpus is not present";
    docx::Document& doc = *f->doc;
    docx::Section only = doc.sections().at(0);
    only.set_start_type(QStringLiteral("continuous"));
    // Noted before the breaks are added, to show later that all sections still lead to the same
    // part.
    const QString header = only.header().part_name();
    const int refs = static_cast<int>(xml::children(only.element(), "headerReference").size() +
                                      xml::children(only.element(), "footerReference").size());
    ASSERT_EQ(refs, 6);

    docx::Paragraph first_break = doc.add_section_break();
    // Added after the break, so it belongs to the new last section, and it has to go in front of
    // the body's w:sectPr.
    doc.add_paragraph(QStringLiteral("第二篇"));
    docx::Paragraph second_break = doc.add_section_break();
    doc.add_paragraph(QStringLiteral("第三篇"));

    auto sections = doc.sections();
    ASSERT_EQ(sections.size(), 3u);
    // The returned paragraph is the one that holds the break, and its section is the one that ends
    // there. It has no text of its own.
    EXPECT_EQ(sections[0].element(), xml::child(first_break.ppr(), "sectPr"));
    EXPECT_EQ(sections[1].element(), xml::child(second_break.ppr(), "sectPr"));
    EXPECT_EQ(first_break.text(), QString());
    // The first break carries the references; the later ones and the last section
    // inherit them, and start on a new page.
    auto count_refs = [](const docx::Section& s) {
        return static_cast<int>(xml::children(s.element(), "headerReference").size() +
                                xml::children(s.element(), "footerReference").size());
    };
    EXPECT_EQ(count_refs(sections[0]), 6);
    EXPECT_EQ(sections[0].start_type(), QStringLiteral("continuous"));
    for (size_t i = 1; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(count_refs(sections[i]), 0);
        EXPECT_FALSE(sections[i].start_type());
        EXPECT_EQ(sections[i].header().part_name(), header);
        // The page size is not inherited from section to section as headers are, so each w:sectPr
        // has to carry its own.
        EXPECT_EQ(sections[i].page_width(), sections[0].page_width());
    }
    EXPECT_EQ(doc.paragraphs().back().text(), QStringLiteral("第三篇"));
    // The body's w:sectPr must remain the last node, whatever paragraphs and breaks have been
    // added.
    EXPECT_EQ(doc.body()->last, doc.final_sectpr());
    f->save_and_check();
}

// Asking for the settings creates the part along with its relationship when the package has
// neither. The second half shows the opposite case, where nothing may be added.
TEST(Settings, CreatedWhenThePackageHasNone) {
    auto f = Fixture::corpus(QStringLiteral("set-no-settings-part.docx"));
    if (!f) GTEST_SKIP() << "../shared/corpus is not present";
    xmlNode* settings = f->doc->settings();
    ASSERT_TRUE(xml::is(settings, "settings"));
    // A second call returns the same node, so changes made through the first pointer are not lost
    // in a second tree.
    EXPECT_EQ(f->doc->settings(), settings);  // once
    xml::set_child_val(settings, "updateFields", QStringLiteral("true"));
    xml::set_child_val(settings, "defaultTabStop", QStringLiteral("420"));
    xml::get_or_insert(settings, "evenAndOddHeaders");
    // The three were set in a different order, beginning with w:updateFields, and still stand in
    // the schema's order.
    EXPECT_EQ(child_names(settings), QStringLiteral("w:defaultTabStop w:evenAndOddHeaders w:updateFields"));
    auto again = f->save_and_check();
    EXPECT_EQ(xml::child_val(again->settings(), "updateFields"), QStringLiteral("true"));
    // Checked on the reopened package: the settings part must have been linked from the main part,
    // and once only.
    EXPECT_EQ(again->package().relationships_of_type(again->main_part(), docx::reltype::SETTINGS).size(), 1u);

    // A settings part that the package has is used as it is.
    auto g = Fixture::corpus(QStringLiteral("doc-default.docx"));
    ASSERT_TRUE(g);
    const QStringList parts = g->doc->package().part_names();
    xmlNode* existing = g->doc->settings();
    EXPECT_FALSE(xml::element_children(existing).empty());
    xml::set_child_val(existing, "updateFields", QStringLiteral("true"));
    EXPECT_EQ(g->doc->package().part_names(), parts);
    g->save_and_check();
}

TEST(Settings, ARelationshipToAMissingPartIsReusedNotDoubled) {
    // Two settings relationships would make the package invalid; the part the
    // existing one names is created instead.
    const QByteArray rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
        "Target=\"styles.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings\" "
        "Target=\"settings.xml\"/></Relationships>";
    // The given relationships name settings.xml, but no such part is supplied along with them.
    Fixture f("<w:p/><w:sectPr/>", {{"word/_rels/document.xml.rels", rels}});
    xml::set_child_val(f.doc->settings(), "updateFields", QStringLiteral("true"));
    docx::Package& pkg = f.doc->package();
    EXPECT_TRUE(pkg.has_part("word/settings.xml"));
    EXPECT_EQ(pkg.relationships_of_type(f.doc->main_part(), docx::reltype::SETTINGS).size(), 1u);
    // A part also needs its content type in the package, so creating it under the name from the
    // existing relationship is not enough.
    EXPECT_EQ(pkg.content_type("word/settings.xml"), QString::fromLatin1(docx::ctype::SETTINGS));
    auto again = f.save_and_check();
    EXPECT_EQ(xml::child_val(again->settings(), "updateFields"), QStringLiteral("true"));
}

TEST(SectionMargins, MissingMarginsGetTheSameDefaultsWhicheverWayTheyAreWritten) {
    // No w:pgMar, a partial one, and a full one: completing fills only what is missing,
    // and setting one margin on a section without any gives the others the same values.
    struct Case {
        const char* what;
        const char* pgmar;
        bool set_header_first;
        const char* expected;  // top right bottom left header footer gutter
    };
    // The defaults can be read off the first row. The second row differs from it in the header
    // alone, 851 for 720, and the third keeps the given 1000 and 900 and fills the other five.
    const std::vector<Case> cases = {
        {"none, completed", "", false, "1440 1800 1440 1800 720 720 0"},
        {"none, header set", "", true, "1440 1800 1440 1800 851 720 0"},
        {"partial", "<w:pgMar w:top=\"1000\" w:left=\"900\"/>", false, "1000 1800 1440 900 720 720 0"},
        {"full", "<w:pgMar w:top=\"1\" w:right=\"2\" w:bottom=\"3\" w:left=\"4\" w:header=\"5\" w:footer=\"6\" w:gutter=\"7\"/>", false,
         "1 2 3 4 5 6 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        docxtest::Fixture f(QStringLiteral("<w:p/><w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/>%1</w:sectPr>")
                                .arg(QString::fromUtf8(c.pgmar)));
        docx::Section s = f.doc->sections().back();
        // The two ways to the same values: a setter that has to supply the margins it was not
        // given, and a call that supplies the missing ones and sets nothing else.
        if (c.set_header_first) s.set_header_distance(851);
        else s.complete_margins();
        QStringList got;
        for (const char* side : {"top", "right", "bottom", "left", "header", "footer", "gutter"})
            got << QString::number(s.margin(side).value_or(-1));
        EXPECT_EQ(got.join(' '), QString::fromLatin1(c.expected));
        f.save_and_check();
    }
}

// first_section has to return what the head of the full list would be, without the caller asking
// for that list. The cases vary what stands before the first break: text, a table, a content
// control with or without a break in it, or no break at all.
TEST(Sections, TheFirstSectionFoundEarlyIsTheFirstOfTheWholeList) {
    struct FirstCase {
        const char* what;
        QString body;
    };
    // The widths tell the sections apart in the serialized form: 100 for a break in a paragraph,
    // 200 for the body's own section.
    const QString brk = QStringLiteral("<w:p><w:pPr><w:sectPr><w:pgSz w:w=\"100\"/></w:sectPr></w:pPr></w:p>");
    const QString text = QStringLiteral("<w:p><w:r><w:t>x</w:t></w:r></w:p>");
    const QString last = QStringLiteral("<w:sectPr><w:pgSz w:w=\"200\"/></w:sectPr>");
    const std::vector<FirstCase> cases = {
        {"three sections", QString::fromUtf8(THREE_SECTIONS)},
        {"no break: the body's own", text + text + last},
        {"a break in the first paragraph", brk + text + last},
        {"the first break inside a block content control",
         text + QStringLiteral("<w:sdt><w:sdtContent>") + text + brk + QStringLiteral("</w:sdtContent></w:sdt>") +
             brk + last},
        {"a content control without a break before one", QStringLiteral("<w:sdt><w:sdtContent>") + text +
                                                              QStringLiteral("</w:sdtContent></w:sdt>") + brk + last},
        {"a break and no body-level section", text + brk + text},
        {"no section at all", text},
        {"a table before the break",
         QStringLiteral("<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr><w:tc>") + text +
             QStringLiteral("</w:tc></w:tr></w:tbl>") + brk + last},
    };
    for (const FirstCase& c : cases) {
        // Two readings of the same document, one each way: the same section, and the same
        // document afterwards (a body without its own w:sectPr gets one either way).
        Fixture plain(c.body), early(c.body);
        // The two sections come from separate documents, so their nodes cannot be the same and the
        // markup is compared instead.
        const docx::Section expected = plain.doc->sections().front();
        const docx::Section found = docx::first_section(*early.doc);
        EXPECT_EQ(found.index(), 0) << c.what;
        EXPECT_EQ(xml::serialize(found.element()).toStdString(), xml::serialize(expected.element()).toStdString())
            << c.what;
        // Within one document the node itself can be compared. This matters where two breaks have
        // identical markup, as in the case with one inside the content control and one behind it.
        EXPECT_EQ(found.element(), early.doc->sections().front().element()) << c.what;
        EXPECT_EQ(xml::serialize(early.doc->body()).toStdString(), xml::serialize(plain.doc->body()).toStdString())
            << c.what;
    }
}

// Pairs a header or footer taken from a section that was read before a change with one built from
// the position alone after it. Two documents get the same changes and the same additions in step,
// so they must remain equal throughout.
TEST(HeadersFooters, AKeptSectionAnswersAsANewReadingDoesAfterTheSectionsChange) {
    // A section's header and footer take the section from where it was read while no
    // break has come or gone since; after that they ask the document's list again, as
    // one made from the section's position alone always does.
    using Change = std::function<void(docx::Document&)>;
    struct KeptCase {
        const char* what;
        Change change;
    };
    const std::vector<KeptCase> cases = {
        {"nothing changed", [](docx::Document&) {}},
        {"a break added before the section",
         [](docx::Document& doc) { xml::get_or_insert(doc.paragraphs().at(1).ppr(), "sectPr"); }},
        {"the section's own break removed",
         [](docx::Document& doc) { xml::remove(xml::child(doc.paragraphs().at(2).ppr_if_any(), "sectPr")); }},
        {"a paragraph added after the body's own section",
         [](docx::Document& doc) { xml::append(doc.body(), "p"); }},
    };
    // Goes through the three sections and, for each, the four changes, with new documents every
    // time so that one change does not affect the next.
    for (int index = 0; index < 3; ++index) {
        for (const KeptCase& c : cases) {
            Fixture kept_doc(QString::fromUtf8(THREE_SECTIONS)), fresh_doc(QString::fromUtf8(THREE_SECTIONS));
            // Read before the change is applied, which is the point of the test: the section may
            // now hold an element or a position that is no longer current.
            const docx::Section kept = kept_doc.doc->sections().at(static_cast<size_t>(index));
            c.change(*kept_doc.doc);
            c.change(*fresh_doc.doc);
            const auto sections = fresh_doc.doc->sections();
            // Removing a break leaves two sections, so position 2 has nothing to be compared with
            // and is passed over.
            if (static_cast<size_t>(index) >= sections.size()) continue;
            for (const bool header : {true, false}) {
                for (const HeaderFooterKind kind : {HeaderFooterKind::Default, HeaderFooterKind::First}) {
                    docx::HeaderFooter from_kept = header ? kept.header(kind) : kept.footer(kind);
                    // Built from document, index and kind, without a section element, so it has to
                    // look up the section in the document's present list.
                    docx::HeaderFooter fresh(fresh_doc.doc.get(), index, kind, header);
                    const std::string where = std::string(c.what) + ", section " + std::to_string(index);
                    // Both questions are put before content is added, since adding it can create a
                    // reference and change the answers.
                    EXPECT_EQ(from_kept.is_linked_to_previous(), fresh.is_linked_to_previous()) << where;
                    EXPECT_EQ(from_kept.part_name(), fresh.part_name()) << where;
                    // Content asked for lands in the same section either way.
                    from_kept.add_paragraph(QStringLiteral("页眉"));
                    fresh.add_paragraph(QStringLiteral("页眉"));
                    // The body holds the references, not the header text, so equal bodies mean
                    // that a new reference went into the same section in both documents. Additions
                    // from earlier rounds of the two inner loops are still there, and both
                    // documents have them.
                    EXPECT_EQ(xml::serialize(kept_doc.doc->body()).toStdString(),
                              xml::serialize(fresh_doc.doc->body()).toStdString())
                        << where;
                }
            }
        }
    }
}
