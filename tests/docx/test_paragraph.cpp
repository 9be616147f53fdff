// Paragraphs: their text, runs, and the paragraph properties the engines write.
#include "docx/errors.h"
#include "docx/paragraph.h"
#include "docx_fixture.h"

using docxtest::child_names;
using docxtest::Fixture;
namespace xml = docx::xml;

// ---- text -------------------------------------------------------------------------------

TEST(ParagraphText, ReadsRunsAndHyperlinksAsTheDocumentShowsThem) {
    struct Case {
        const char* what;
        const char* p;  // the paragraph's content
        const char* text;
    };
    // Breaks split by type: one with no type, one of type textWrapping and w:cr each read as a
    // newline, while page and column breaks add nothing, so "甲" and "乙" join as "甲乙". Of a field,
    // the cached result "3" is read and the instruction " PAGE " is not. Full-width spaces must
    // survive, so the text cannot simply be trimmed.
    const std::vector<Case> cases = {
        {"plain runs", "<w:r><w:t>第1章</w:t></w:r><w:r><w:t xml:space=\"preserve\"> 绪论 </w:t></w:r>", "第1章 绪论 "},
        {"tab", "<w:r><w:t>1.1</w:t><w:tab/><w:t>背景</w:t></w:r>", "1.1\t背景"},
        {"line break without type", "<w:r><w:t>甲</w:t><w:br/><w:t>乙</w:t></w:r>", "甲\n乙"},
        {"text-wrapping break", "<w:r><w:t>甲</w:t><w:br w:type=\"textWrapping\" w:clear=\"all\"/><w:t>乙</w:t></w:r>",
         "甲\n乙"},
        {"carriage return", "<w:r><w:t>甲</w:t><w:cr/><w:t>乙</w:t></w:r>", "甲\n乙"},
        {"page break", "<w:r><w:t>甲</w:t><w:br w:type=\"page\"/><w:t>乙</w:t></w:r>", "甲乙"},
        {"column break", "<w:r><w:t>甲</w:t><w:br w:type=\"column\"/><w:t>乙</w:t></w:r>", "甲乙"},
        {"rendered page break", "<w:r><w:lastRenderedPageBreak/><w:t>乙</w:t></w:r>", "乙"},
        {"hyperlink runs in order",
         "<w:r><w:t>见</w:t></w:r><w:hyperlink r:id=\"rId9\"><w:r><w:t>链接</w:t></w:r><w:r><w:tab/></w:r></w:hyperlink>"
         "<w:r><w:t>。</w:t></w:r>",
         "见链接\t。"},
        {"field code is not text",
         "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> PAGE </w:instrText></w:r>"
         "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>3</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>",
         "3"},
        {"deleted text is not text", "<w:r><w:t>留</w:t></w:r><w:del><w:r><w:delText>删</w:delText></w:r></w:del>", "留"},
        {"deleted text inside a run", "<w:r><w:delText>删</w:delText><w:t>留</w:t></w:r>", "留"},
        {"properties are not text", "<w:pPr><w:rPr><w:b/></w:rPr></w:pPr><w:r><w:rPr><w:b/></w:rPr><w:t>粗</w:t></w:r>", "粗"},
        {"non-breaking hyphen", "<w:r><w:t>A</w:t><w:noBreakHyphen/><w:t>B</w:t></w:r>", "A-B"},
        {"empty paragraph", "", ""},
        {"full-width spaces kept", "<w:r><w:t xml:space=\"preserve\">\u3000\u3000正文</w:t></w:r>", "\u3000\u3000正文"},
    };
    // The trace puts the case's name into a failure message. Without it, a failed comparison
    // inside the loop would not tell which row broke.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f(QStringLiteral("<w:p>%1</w:p>").arg(QString::fromUtf8(c.p)));
        EXPECT_EQ(f.para().text(), QString::fromUtf8(c.text));
    }
}

// The body holds four blocks, but paragraphs() gives two: the paragraph in the table cell and the
// one inside the content control are not direct children of the body, so "格" and "控件" must not
// turn up.
TEST(ParagraphText, TopLevelParagraphsOnly) {
    Fixture f("<w:p><w:r><w:t>一</w:t></w:r></w:p>"
              "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>格</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"
              "<w:sdt><w:sdtContent><w:p><w:r><w:t>控件</w:t></w:r></w:p></w:sdtContent></w:sdt>"
              "<w:p><w:r><w:t>二</w:t></w:r></w:p><w:sectPr/>");
    auto paras = f.doc->paragraphs();
    // A wrong count has to stop the test here, because the next lines index the vector and would
    // read past its end.
    ASSERT_EQ(paras.size(), 2u);
    EXPECT_EQ(paras[0].text(), QStringLiteral("一"));
    EXPECT_EQ(paras[1].text(), QStringLiteral("二"));
    EXPECT_EQ(f.doc->tables().size(), 1u);
    EXPECT_EQ(f.doc->block_elements().size(), 4u);  // p, tbl, sdt, p; not the final sectPr
    EXPECT_TRUE(xml::is(f.doc->final_sectpr(), "sectPr"));
}

// ---- runs ---------------------------------------------------------------------------------

TEST(ParagraphRuns, DirectRunsLeaveHyperlinkRunsOut) {
    // runs() sees just the w:r children of the paragraph itself. The run "b" sits one level down
    // in the hyperlink, so it is left out here although text() reads hyperlink runs. Code that
    // edits through runs() therefore does not reach linked text.
    Fixture f("<w:p><w:r><w:t>a</w:t></w:r><w:hyperlink><w:r><w:t>b</w:t></w:r></w:hyperlink>"
              "<w:r><w:t>c</w:t></w:r></w:p>");
    auto runs = f.para().runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].text(), QStringLiteral("a"));
    EXPECT_EQ(runs[1].text(), QStringLiteral("c"));
}

TEST(ParagraphRuns, AddRunWritesBreaksTabsAndPreservedSpaces) {
    Fixture f("<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r><w:t>旧</w:t></w:r></w:p><w:sectPr/>");
    docx::Paragraph p = f.para();
    // One string becomes five children of a single run: " 第一行", a w:br for the newline, "第二行", a
    // w:tab for the tab, and "页码 ". The run is appended after the existing "旧", and w:pPr stays
    // where it was.
    docx::Run run = p.add_run(QStringLiteral(" 第一行\n第二行\t页码 "));
    EXPECT_EQ(p.runs().size(), 2u);
    // Compares node pointers, not text: the returned Run must stand for the very node that is now
    // in the paragraph, so that later edits through it reach the document.
    EXPECT_EQ(p.runs()[1].element(), run.element());
    EXPECT_EQ(child_names(run.element()), QStringLiteral("w:t w:br w:t w:tab w:t"));
    // Three w:t pieces come from the split at the newline and the tab. The attribute is decided
    // for each piece by its own edges; without it, a reader may drop the outer spaces of the first
    // and the last.
    auto ts = xml::children(run.element(), "t");
    EXPECT_EQ(xml::attr_ns(ts[0], docx::ns::XML, "space"), QStringLiteral("preserve"));  // leading space
    EXPECT_FALSE(xml::attr_ns(ts[1], docx::ns::XML, "space"));                         // none at the edges
    EXPECT_EQ(xml::attr_ns(ts[2], docx::ns::XML, "space"), QStringLiteral("preserve"));  // trailing space
    EXPECT_EQ(p.text(), QStringLiteral("旧 第一行\n第二行\t页码 "));
    // A Windows line end is one line break; an empty run has no content at all.
    docx::Run crlf = p.add_run(QStringLiteral("甲\r\n乙"));
    EXPECT_EQ(child_names(crlf.element()), QStringLiteral("w:t w:br w:t"));
    EXPECT_EQ(child_names(p.add_run().element()), QString());

    auto again = f.save_and_check();
    // Read from the document that save_and_check returns. The empty run added last contributes
    // nothing, and the "\r\n" comes back as one newline.
    EXPECT_EQ(again->paragraphs()[0].text(), QStringLiteral("旧 第一行\n第二行\t页码 甲\n乙"));
}

TEST(ParagraphRuns, TextThatXmlCannotHoldIsDroppedNotWritten) {
    // Control characters other than tab and line ends cannot stand in XML 1.0; a
    // document holding them would not open again.
    Fixture f("<w:p/><w:sectPr/>");
    // Each \x escape ends at the first character that is not a hex digit, which the Chinese
    // characters provide; a digit or a letter from a to f there would be swallowed into the
    // escape. U+FFFE is no control character, but XML 1.0 excludes it too, so a filter for low
    // code points alone would let it through.
    f.para().add_run(QStringLiteral("甲\x01乙\x0b丙\x1f") + QChar(0xFFFE) + QStringLiteral("丁"));
    auto again = f.save_and_check();
    EXPECT_EQ(again->paragraphs()[0].text(), QStringLiteral("甲乙丙丁"));
}

TEST(ParagraphRuns, RemoveRunRemovesOnlyARunOfThisParagraph) {
    Fixture f("<w:p><w:r><w:t>a</w:t></w:r><w:r><w:t>b</w:t></w:r></w:p><w:p><w:r><w:t>c</w:t></w:r></w:p>");
    docx::Paragraph first = f.para(0), second = f.para(1);
    // Ownership is decided by the node's parent paragraph, not by position or content: this run is
    // at index 0 of the second paragraph, and index 0 of the first must not be removed in its
    // stead.
    first.remove_run(second.runs()[0]);  // not ours: nothing happens
    EXPECT_EQ(second.text(), QStringLiteral("c"));
    first.remove_run(first.runs()[0]);
    EXPECT_EQ(first.text(), QStringLiteral("b"));
    EXPECT_EQ(first.runs().size(), 1u);
}

// ---- properties ---------------------------------------------------------------------------

TEST(ParagraphProperties, PPrIsCreatedFirstInTheParagraph) {
    // The paragraph starts with a bookmark rather than a run, so inserting w:pPr in front of the
    // first run would put it in the wrong place. The schema wants it as the first child, before
    // the bookmark as well.
    Fixture f("<w:p><w:bookmarkStart w:id=\"0\" w:name=\"a\"/><w:r><w:t>x</w:t></w:r><w:bookmarkEnd w:id=\"0\"/></w:p>"
              "<w:sectPr/>");
    docx::Paragraph p = f.para();
    // ppr_if_any() only looks and gives null when there are no properties. The setter below is
    // what creates them.
    EXPECT_EQ(p.ppr_if_any(), nullptr);
    p.set_alignment(QStringLiteral("center"));
    EXPECT_EQ(child_names(p.element()), QStringLiteral("w:pPr w:bookmarkStart w:r w:bookmarkEnd"));
    EXPECT_EQ(p.alignment(), QStringLiteral("center"));
    // An empty optional takes the setting away, so alignment() has no value afterwards instead of
    // reporting a default.
    p.set_alignment(std::nullopt);
    EXPECT_FALSE(p.alignment());
    f.save_and_check();
}

TEST(ParagraphProperties, SpacingInPointsWinsOverLineUnits) {
    Fixture f("<w:p><w:pPr><w:spacing w:before=\"100\" w:beforeLines=\"50\" w:beforeAutospacing=\"1\" "
              "w:after=\"0\" w:afterLines=\"100\" w:afterAutospacing=\"1\" w:line=\"240\" w:lineRule=\"auto\"/>"
              "</w:pPr></w:p><w:sectPr/>");
    docx::Paragraph p = f.para();
    // Lengths are stored in twentieths of a point, so 100 reads as 5.0. The line-based and
    // automatic values beside it are ignored, and an explicit 0 for "after" is a real value, not a
    // missing one.
    EXPECT_EQ(p.space_before_pt(), 5.0);
    EXPECT_EQ(p.space_after_pt(), 0.0);
    p.set_space_before_pt(12);
    // 7.8 × 20 is 156 twips. Binary fractions do not hold 7.8 exactly, so the conversion has to
    // round and not cut off, or the value could end up one twip short.
    p.set_space_after_pt(7.8);
    xmlNode* s = xml::child(p.ppr(), "spacing");
    EXPECT_EQ(xml::attr(s, "before"), QStringLiteral("240"));
    EXPECT_EQ(xml::attr(s, "after"), QStringLiteral("156"));
    // Word prefers the line-based and automatic forms over the plain lengths. If the setters left
    // them in place, the new 240 and 156 would be in the file but have no effect there.
    for (const char* gone : {"beforeLines", "afterLines", "beforeAutospacing", "afterAutospacing"}) {
        SCOPED_TRACE(gone);
        EXPECT_FALSE(xml::attr(s, gone));
    }
    EXPECT_EQ(p.space_before_pt(), 12.0);
    EXPECT_EQ(p.space_after_pt(), 7.8);
    EXPECT_EQ(p.line_spacing_multiple(), 1.0);  // untouched

    // Spacing is created at its place among other properties; a negative length,
    // which the file format cannot hold, is written as none.
    Fixture g("<w:p><w:pPr><w:pStyle w:val=\"Normal\"/><w:jc w:val=\"both\"/></w:pPr></w:p><w:sectPr/>");
    // The -3 is raised to 0 and still written, so the paragraph gets an explicit zero, which reads
    // back as 0.0 and not as an empty value. The new w:spacing lands between w:pStyle and w:jc
    // instead of at the end.
    g.para().set_space_after_pt(-3);
    EXPECT_EQ(child_names(g.para().ppr()), QStringLiteral("w:pStyle w:spacing w:jc"));
    EXPECT_EQ(g.para().space_after_pt(), 0.0);
    g.save_and_check();
}

TEST(ParagraphProperties, LineSpacingMultipleOrExactPoints) {
    struct Case {
        const char* spacing;
        std::optional<double> multiple;
    };
    // Under the auto rule w:line counts 240ths of a line: 360 / 240 is 1.5 and 480 / 240 is 2.0.
    // Under exact and atLeast the same attribute is a length in twips, so 400 means 20 points and
    // no multiple can be given.
    const std::vector<Case> cases = {
        {"<w:spacing w:line=\"360\" w:lineRule=\"auto\"/>", 1.5},
        {"<w:spacing w:line=\"480\"/>", 2.0},  // no rule means auto
        {"<w:spacing w:line=\"400\" w:lineRule=\"exact\"/>", std::nullopt},
        {"<w:spacing w:line=\"400\" w:lineRule=\"atLeast\"/>", std::nullopt},
        {"<w:spacing w:before=\"120\"/>", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spacing);
        Fixture f(QStringLiteral("<w:p><w:pPr>%1</w:pPr></w:p>").arg(QString::fromUtf8(c.spacing)));
        EXPECT_EQ(f.para().line_spacing_multiple(), c.multiple);
    }

    Fixture f("<w:p><w:pPr><w:spacing w:before=\"120\" w:line=\"400\" w:lineRule=\"exact\"/></w:pPr></w:p><w:sectPr/>");
    docx::Paragraph p = f.para();
    // The unit of w:line depends on w:lineRule, so both have to change together: a bare 360 under
    // the old exact rule would mean 18 points, not one and a half lines. Space before shares the
    // element and must stay at 120.
    p.set_line_spacing_multiple(1.5);
    // The node is fetched once and read again after each later setter, so these checks also rely
    // on the setters changing w:spacing in place. A setter that replaced the element would leave
    // this pointer stale.
    xmlNode* s = xml::child(p.ppr(), "spacing");
    EXPECT_EQ(xml::attr(s, "line"), QStringLiteral("360"));
    EXPECT_EQ(xml::attr(s, "lineRule"), QStringLiteral("auto"));
    EXPECT_EQ(xml::attr(s, "before"), QStringLiteral("120"));
    EXPECT_EQ(p.line_spacing_multiple(), 1.5);
    p.set_line_spacing_pt(20);
    EXPECT_EQ(xml::attr(s, "line"), QStringLiteral("400"));
    EXPECT_EQ(xml::attr(s, "lineRule"), QStringLiteral("exact"));
    EXPECT_FALSE(p.line_spacing_multiple());
    // The second argument turns the length into a minimum: the rule becomes atLeast instead of
    // exact.
    p.set_line_spacing_pt(12, true);
    EXPECT_EQ(xml::attr(s, "lineRule"), QStringLiteral("atLeast"));
    f.save_and_check();
}

TEST(ParagraphProperties, IndentsInPointsReplaceCharacterUnits) {
    Fixture f("<w:p><w:pPr><w:ind w:leftChars=\"200\" w:left=\"420\" w:rightChars=\"100\" w:right=\"210\" "
              "w:hangingChars=\"100\" w:hanging=\"210\"/></w:pPr></w:p><w:sectPr/>");
    docx::Paragraph p = f.para();
    // The twips attributes are what is read, even with the character forms next to them: hanging
    // 210 / 20 gives 10.5, negated because the first line starts left of the others, and left 420
    // gives 21.0.
    EXPECT_EQ(p.first_line_indent_pt(), -10.5);  // hanging reads negative
    EXPECT_EQ(p.left_indent_pt(), 21.0);
    EXPECT_EQ(p.right_indent_pt(), 10.5);

    // First-line and hanging indents exclude each other, so writing 24 × 20 = 480 as firstLine has
    // to clear hanging. The character forms go too, since Word would follow them in preference to
    // the new length.
    p.set_first_line_indent_pt(24);
    EXPECT_EQ(p.ind_attr("firstLine"), 480);
    for (const char* gone : {"hanging", "hangingChars", "firstLineChars"}) EXPECT_FALSE(p.ind_attr(gone)) << gone;
    EXPECT_EQ(p.first_line_indent_pt(), 24.0);

    p.set_first_line_indent_pt(-12);  // negative: hanging
    EXPECT_EQ(p.ind_attr("hanging"), 240);
    EXPECT_FALSE(p.ind_attr("firstLine"));
    EXPECT_EQ(p.first_line_indent_pt(), -12.0);

    // This setter takes the hanging depth as a positive number, so 6 gives 120, whereas
    // set_first_line_indent_pt needs a negative number for the same effect.
    p.set_hanging_indent_pt(6);
    EXPECT_EQ(p.ind_attr("hanging"), 120);
    // Zero is stored as 0 and not turned into a removal. A direct zero overrides an indent that
    // comes from the style; a missing attribute would let it through.
    p.set_left_indent_pt(0);
    EXPECT_EQ(p.ind_attr("left"), 0);
    EXPECT_FALSE(p.ind_attr("leftChars"));
    EXPECT_EQ(p.left_indent_pt(), 0.0);
    p.set_right_indent_pt(3);
    EXPECT_EQ(p.ind_attr("right"), 60);
    EXPECT_FALSE(p.ind_attr("rightChars"));
    // Attribute by attribute.
    p.set_ind_attr("firstLineChars", 200);
    EXPECT_EQ(p.ind_attr("firstLineChars"), 200);
    p.remove_ind_attr("firstLineChars");
    // Removing an attribute that is not there has to be harmless, so callers need not look first.
    p.remove_ind_attr("nothing");
    EXPECT_FALSE(p.ind_attr("firstLineChars"));
    f.save_and_check();

    // Reading the start/end forms some writers use.
    Fixture g("<w:p><w:pPr><w:ind w:start=\"240\" w:end=\"120\"/></w:pPr></w:p>");
    EXPECT_EQ(g.para().left_indent_pt(), 12.0);
    EXPECT_EQ(g.para().right_indent_pt(), 6.0);
    EXPECT_FALSE(g.para().first_line_indent_pt());
}

// An indent in characters is written with the same length in twips for the text's
// size, so that readers that ignore characters (LibreOffice) show it too: 2 字符 at
// 小四 is 480, at 五号 420, at 三号 640.
TEST(ParagraphProperties, CharacterIndentsCarryTheirTwipsAtTheFontSize) {
    // The expected string is the whole serialized w:ind, so the order of attributes and the
    // absence of leftovers are checked along with the values.
    struct Case {
        const char* what;
        const char* ind;  // the paragraph's w:ind before
        // Hundredths of a character, as the file's Chars attributes count them. The twips follow
        // as hundredths / 100 × size in points × 20: 200 at 10.5 gives 420, and 150 at 12 gives
        // 360.
        int hundredths;
        double pt;
        void (*write)(docx::ParagraphWriter&, int, double);
        const char* expected;
    };
    // These lambdas capture nothing, which is what lets them convert to the plain function pointer
    // in Case. A capture would stop the table from compiling.
    auto first = [](docx::ParagraphWriter& w, int h, double pt) { w.set_first_line_chars(h, pt); };
    auto hanging = [](docx::ParagraphWriter& w, int h, double pt) { w.set_hanging_chars(h, pt); };
    auto left = [](docx::ParagraphWriter& w, int h, double pt) { w.set_left_chars(h, pt); };
    const std::vector<Case> cases = {
        {"2 characters at 小四", "", 200, 12, first, "<w:ind w:firstLineChars=\"200\" w:firstLine=\"480\"/>"},
        {"2 characters at 五号", "", 200, 10.5, first, "<w:ind w:firstLineChars=\"200\" w:firstLine=\"420\"/>"},
        {"2 characters at 三号", "", 200, 16, first, "<w:ind w:firstLineChars=\"200\" w:firstLine=\"640\"/>"},
        {"1.5 characters at 小四", "", 150, 12, first, "<w:ind w:firstLineChars=\"150\" w:firstLine=\"360\"/>"},
        {"chars-only indent gets its twips", "w:firstLineChars=\"200\"", 200, 12, first,
         "<w:ind w:firstLineChars=\"200\" w:firstLine=\"480\"/>"},
        {"a first line replaces a hanging indent", "w:left=\"420\" w:hangingChars=\"200\" w:hanging=\"420\"", 200, 12,
         first, "<w:ind w:left=\"420\" w:firstLineChars=\"200\" w:firstLine=\"480\"/>"},
        {"a hanging indent replaces a first line", "w:firstLineChars=\"200\" w:firstLine=\"420\"", 200, 12, hanging,
         "<w:ind w:hangingChars=\"200\" w:hanging=\"480\"/>"},
        {"left in characters", "w:start=\"100\"", 200, 10.5, left, "<w:ind w:leftChars=\"200\" w:left=\"420\"/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f(QStringLiteral("<w:p><w:pPr><w:ind %1/></w:pPr><w:r><w:t>x</w:t></w:r></w:p><w:sectPr/>")
                      .arg(QString::fromUtf8(c.ind)));
        {
            // The writer lives just for this block, so the check below reads the paragraph after
            // the writer is gone.
            docx::ParagraphWriter w(f.para());
            c.write(w, c.hundredths, c.pt);
        }
        EXPECT_EQ(xml::serialize(xml::child(f.para().ppr_if_any(), "ind")).toStdString(), c.expected);
        f.save_and_check();
    }
}

TEST(ParagraphProperties, IndentAttributesGoIntoOneIndentInSchemaOrder) {
    // Written together into an indent that is already there, in a w:pPr that another
    // writer left out of order: the values land in the order given, after the ones
    // the file had, and the properties are put in order.
    Fixture f("<w:p><w:pPr><w:jc w:val=\"center\"/><w:ind w:left=\"420\" w:firstLine=\"1\"/>"
              "<w:spacing w:after=\"0\"/></w:pPr></w:p><w:sectPr/>");
    docx::Paragraph p = f.para();
    // The smallest int is spelled as a subtraction because 2147483648 does not fit an int, so its
    // negation would have a wider type and be refused as narrowing inside the braces. firstLine
    // already exists, so its new value stays at its old place; firstLineChars and rightChars are
    // added behind it.
    p.set_ind_attrs({{"firstLineChars", 200}, {"firstLine", -2147483647 - 1}, {"rightChars", 0}});
    EXPECT_EQ(child_names(p.ppr_if_any()), QStringLiteral("w:spacing w:ind w:jc"));
    const xmlNode* ind = xml::child(p.ppr_if_any(), "ind");
    EXPECT_EQ(xml::children(p.ppr_if_any(), "ind").size(), 1u);
    EXPECT_EQ(xml::serialize(ind),
              QStringLiteral("<w:ind w:left=\"420\" w:firstLine=\"-2147483648\" w:firstLineChars=\"200\" w:rightChars=\"0\"/>"));

    // Without an indent, one is made at its place among the properties.
    Fixture g("<w:p><w:pPr><w:spacing w:after=\"0\"/><w:jc w:val=\"center\"/></w:pPr></w:p><w:sectPr/>");
    g.para().set_ind_attr("firstLine", 480);
    EXPECT_EQ(child_names(g.para().ppr_if_any()), QStringLiteral("w:spacing w:ind w:jc"));
    EXPECT_EQ(g.para().ind_attr("firstLine"), 480);
    g.save_and_check();
}

TEST(ParagraphProperties, OutlineLevelTabStopsAndNumbering) {
    Fixture f("<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>"
              "<w:tabs><w:tab w:val=\"left\" w:pos=\"420\"/></w:tabs><w:jc w:val=\"center\"/></w:pPr></w:p><w:sectPr/>");
    docx::Paragraph p = f.para();
    EXPECT_FALSE(p.outline_level());
    p.set_outline_level(1);
    EXPECT_EQ(p.outline_level(), 1);
    EXPECT_EQ(child_names(p.ppr()), QStringLiteral("w:pStyle w:numPr w:tabs w:jc w:outlineLvl"));
    p.set_outline_level(std::nullopt);
    EXPECT_FALSE(p.outline_level());

    EXPECT_TRUE(p.has_numbering());
    p.remove_numbering();
    EXPECT_FALSE(p.has_numbering());

    p.clear_tab_stops();
    // Clearing takes the whole w:tabs element away rather than leaving an empty container, which
    // the schema does not allow.
    EXPECT_EQ(child_names(p.ppr()), QStringLiteral("w:pStyle w:jc"));
    // Stops are added out of order on purpose: 8306, 420, 4153 and 4153 again must end up as
    // three, sorted by position. The bare call for 420 shows the defaults, a left stop without a
    // leader, hence the empty last field in "420:left:".
    p.add_tab_stop(8306, QStringLiteral("right"), QStringLiteral("dot"));
    p.add_tab_stop(420);
    p.add_tab_stop(4153, QStringLiteral("center"));
    p.add_tab_stop(4153, QStringLiteral("right"));  // the same position: replaces the stop there
    EXPECT_EQ(child_names(p.ppr()), QStringLiteral("w:pStyle w:tabs w:jc"));
    QStringList stops;
    for (xmlNode* t : xml::children(xml::child(p.ppr(), "tabs"), "tab"))
        stops << QStringLiteral("%1:%2:%3").arg(xml::attr_or(t, "pos"), xml::attr_or(t, "val"), xml::attr_or(t, "leader"));
    EXPECT_EQ(stops.join(' '), QStringLiteral("420:left: 4153:right: 8306:right:dot"));
    f.save_and_check();
}

TEST(ParagraphProperties, ElementPresenceTests) {
    struct Case {
        const char* what;
        const char* p;
        bool page_break, drawing, section_break;
    };
    // A page break counts when it is a w:br of type page or a pageBreakBefore that is switched on;
    // w:val="0" turns the latter off, so the element's presence is not enough.
    // lastRenderedPageBreak merely records where a layout once broke. The picture inside a
    // hyperlink shows that the drawing search goes below the direct runs.
    const std::vector<Case> cases = {
        {"plain", "<w:r><w:t>x</w:t></w:r>", false, false, false},
        {"page break", "<w:r><w:br w:type=\"page\"/></w:r>", true, false, false},
        {"line break only", "<w:r><w:br/></w:r>", false, false, false},
        {"rendered page break only", "<w:r><w:lastRenderedPageBreak/></w:r>", false, false, false},
        {"page break before", "<w:pPr><w:pageBreakBefore/></w:pPr>", true, false, false},
        {"page break before off", "<w:pPr><w:pageBreakBefore w:val=\"0\"/></w:pPr>", false, false, false},
        {"picture", "<w:r><w:drawing/></w:r>", false, true, false},
        {"legacy picture", "<w:r><w:pict/></w:r>", false, true, false},
        {"embedded object", "<w:r><w:object/></w:r>", false, true, false},
        {"picture in a hyperlink", "<w:hyperlink><w:r><w:drawing/></w:r></w:hyperlink>", false, true, false},
        {"section break", "<w:pPr><w:sectPr/></w:pPr>", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f(QStringLiteral("<w:p>%1</w:p>").arg(QString::fromUtf8(c.p)));
        docx::Paragraph p = f.para();
        EXPECT_EQ(p.has_page_break(), c.page_break);
        EXPECT_EQ(p.has_drawing(), c.drawing);
        EXPECT_EQ(p.has_section_break(), c.section_break);
        // contains() searches all levels, since w:sectPr sits inside w:pPr and not directly under
        // the paragraph.
        EXPECT_EQ(p.contains("sectPr"), c.section_break);
    }
    Fixture f("<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r></w:p>");
    EXPECT_TRUE(f.para().contains("fldChar"));
    EXPECT_FALSE(f.para().contains("instrText"));
}

TEST(ParagraphProperties, AddParagraphAndPageBreakGoBeforeTheFinalSection) {
    Fixture f("<w:p><w:r><w:t>一</w:t></w:r></w:p><w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr>");
    f.doc->add_page_break();
    docx::Paragraph p = f.doc->add_paragraph(QStringLiteral("二"), QStringLiteral("Heading 1"));
    EXPECT_EQ(p.style_name(), QStringLiteral("Heading 1"));
    // The style is unknown, so the call throws. The count of three below is the first paragraph,
    // the page break and "二": the style must be resolved before the new paragraph is inserted, or
    // the paragraph must be taken out again on failure.
    EXPECT_THROW(f.doc->add_paragraph(QStringLiteral("三"), QStringLiteral("没有这个样式")), docx::StyleNotFoundError);
    auto paras = f.doc->paragraphs();
    ASSERT_EQ(paras.size(), 3u);  // the failed paragraph left nothing behind
    EXPECT_TRUE(paras[1].has_page_break());
    EXPECT_EQ(paras[2].text(), QStringLiteral("二"));
    // The body's own w:sectPr has to remain its last child, so new content is inserted before it
    // and not simply appended.
    EXPECT_EQ(f.doc->body()->last, f.doc->final_sectpr());
    f.save_and_check();
}

TEST(ParagraphList, FollowsParagraphsAddedMovedAndRemovedAfterItWasRead) {
    docxtest::Fixture f("<w:p><w:r><w:t>一</w:t></w:r></w:p><w:p><w:r><w:t>二</w:t></w:r></w:p>"
                        "<w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl><w:p><w:r><w:t>三</w:t></w:r></w:p>");
    namespace xml = docx::xml;
    // Asks the document for its paragraphs anew on every call, so each check below compares the
    // current tree, not a list kept from before.
    auto texts = [&] {
        QStringList out;
        for (const docx::Paragraph& p : f.doc->paragraphs()) out << p.text();
        return out.join('|');
    };
    EXPECT_EQ(texts(), QStringLiteral("一|二|三"));
    f.doc->add_paragraph(QStringLiteral("四"));
    EXPECT_EQ(texts(), QStringLiteral("一|二|三|四"));
    // This edit goes straight to the tree and not through the document object. A list remembered
    // by paragraphs() would have to notice such changes as well, not just those made by
    // add_paragraph.
    xml::remove(f.para(1).element());
    EXPECT_EQ(texts(), QStringLiteral("一|三|四"));
    xmlNode* fresh = xml::create(f.doc->body(), "p");
    xml::insert_after(f.para(0).element(), fresh);
    docx::Paragraph(fresh, f.doc.get()).add_run(QStringLiteral("五"));
    EXPECT_EQ(texts(), QStringLiteral("一|五|三|四"));
    // Moved into a table cell: no longer a paragraph of the body.
    xml::append_node(xml::descendants(f.doc->body(), "tc").front(), f.para(0).element());
    EXPECT_EQ(texts(), QStringLiteral("五|三|四"));
    f.save_and_check();
}

// ---- writing many properties at once ----------------------------------------------------

TEST(ParagraphWriter, WritesEveryPropertyIntoOnePPrPutInOrderKeepingAttributePlaces) {
    struct Case {
        const char* paragraph;
        const char* expected;  // the w:pPr afterwards
    };
    // In the second row, "after" keeps its first place and goes from 100 to 0, line and lineRule
    // change where they stand, and "before" is new, so it comes last. beforeLines and
    // afterAutospacing disappear. In w:ind, hanging and left are removed, right is kept, and
    // firstLine is added behind it.
    const std::vector<Case> cases = {
        // No properties yet: w:pPr is made, new attributes in the order written.
        {"<w:p><w:r><w:t>x</w:t></w:r></w:p>",
         "<w:pPr><w:spacing w:line=\"360\" w:lineRule=\"auto\" w:before=\"0\" w:after=\"0\"/>"
         "<w:ind w:firstLine=\"480\"/><w:jc w:val=\"both\"/></w:pPr>"},
        // Out of order, with line-based spacing and indents to drop: the container is
        // put in order, a changed value stays where its attribute stood.
        {"<w:p><w:pPr><w:jc w:val=\"left\"/><w:spacing w:after=\"100\" w:beforeLines=\"50\" w:line=\"300\" "
         "w:lineRule=\"exact\" w:afterAutospacing=\"1\"/><w:keepNext/><w:ind w:hanging=\"200\" w:left=\"200\" "
         "w:right=\"10\"/></w:pPr></w:p>",
         "<w:pPr><w:keepNext/><w:spacing w:after=\"0\" w:line=\"360\" w:lineRule=\"auto\" w:before=\"0\"/>"
         "<w:ind w:right=\"10\" w:firstLine=\"480\"/><w:jc w:val=\"both\"/></w:pPr>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paragraph);
        Fixture f(QString::fromUtf8(c.paragraph) + QStringLiteral("<w:sectPr/>"));
        docx::ParagraphWriter w(f.para());
        // The order of these calls is part of the expected result: with no properties to begin
        // with, line and lineRule come before "before" and "after" because they are written first.
        w.set_line_spacing_multiple(1.5);
        w.set_space_before_twips(0);
        w.set_space_after_twips(-5);  // less than nothing is nothing
        w.set_alignment("both");
        w.remove_ind_attrs({"hanging", "left"});
        w.set_ind_attrs({{"firstLine", 480}});
        // A pointer comparison: the writer must work on the paragraph's own w:pPr, not on a copy
        // or a second one.
        EXPECT_EQ(w.ppr(), f.para().ppr_if_any());
        EXPECT_EQ(xml::serialize(f.para().ppr()).toStdString(), c.expected);
        f.save_and_check();
    }
    // Removing indents from a paragraph without w:ind makes none.
    Fixture g("<w:p><w:pPr><w:jc w:val=\"left\"/></w:pPr></w:p><w:sectPr/>");
    // Removal must not create the element it looks into. An empty w:ind left behind would change a
    // paragraph that had nothing to remove.
    docx::ParagraphWriter(g.para()).remove_ind_attrs({"firstLine", "hanging", "left"});
    EXPECT_EQ(child_names(g.para().ppr()), QStringLiteral("w:jc"));
}
