// Fields: reading complex and simple fields (nested, split over runs, begun elsewhere),
// building them so that they read back, and asking for an update on open.
#include "docx/field.h"
#include "docx_fixture.h"

using docxtest::child_names;
using docxtest::Fixture;
namespace field = docx::field;
namespace xml = docx::xml;

namespace {

// Gives a run holding one field character and nothing else. Tests join these pieces in file order:
// begin, instruction, separate, result, end.
QString fld(const char* type) { return QStringLiteral("<w:r><w:fldChar w:fldCharType=\"%1\"/></w:r>").arg(QLatin1String(type)); }
// The text goes into the XML unescaped, so quotation marks are fine but an ampersand or a
// less-than sign would break the document. Spaces are marked as preserved because the tests
// compare instructions with their outer blanks.
QString instr(const char* text) {
    return QStringLiteral("<w:r><w:instrText xml:space=\"preserve\">%1</w:instrText></w:r>").arg(QString::fromUtf8(text));
}
QString text_run(const char* text) { return QStringLiteral("<w:r><w:t>%1</w:t></w:r>").arg(QString::fromUtf8(text)); }

// A field reduced to values that can be written in a table: the separate and end nodes become
// flags for whether they were found. Depth is 0 for an outermost field.
struct Seen {
    QString instruction;
    bool simple;
    int depth;
    bool has_separate;
    bool has_end;
};

// Keeps the order of field::fields, in which an outer field comes before the one nested in it, as
// the IF case below expects.
std::vector<Seen> seen(const xmlNode* root) {
    std::vector<Seen> out;
    for (const field::Field& f : field::fields(root))
        out.push_back({f.instruction, f.simple, f.depth, f.separate != nullptr, f.end != nullptr});
    return out;
}

}  // namespace

TEST(FieldRead, FindsEveryFieldWithItsInstructionAndDepth) {
    struct Case {
        const char* what;
        QString paragraph;  // the w:p content
        std::vector<Seen> expected;
    };
    // In the nested case the outer instruction is joined from the pieces on both sides of the
    // inner field: " IF " and " = 1 ..." give two blanks in a row, and the inner PAGE text is left
    // out. A field with no end mark is still listed, with has_end false.
    const std::vector<Case> cases = {
        {"one complex field", fld("begin") + instr(" PAGE ") + fld("separate") + text_run("3") + fld("end"),
         {{" PAGE ", false, 0, true, true}}},
        {"instruction split over runs",
         fld("begin") + instr(" PAGEREF ") + instr("_Toc1") + instr(" \\h ") + fld("separate") + text_run("7") + fld("end"),
         {{" PAGEREF _Toc1 \\h ", false, 0, true, true}}},
        {"field without a result", fld("begin") + instr("TOC \\o") + fld("end"), {{"TOC \\o", false, 0, false, true}}},
        {"nested field inside the instruction",
         fld("begin") + instr(" IF ") + fld("begin") + instr(" PAGE ") + fld("separate") + text_run("1") + fld("end") +
             instr(" = 1 \"一\" ") + fld("separate") + text_run("一") + fld("end"),
         {{" IF  = 1 \"一\" ", false, 0, true, true}, {" PAGE ", false, 1, true, true}}},
        {"result text is not instruction",
         fld("begin") + instr("SEQ 图") + fld("separate") + instr("stray") + text_run("2") + fld("end"),
         {{"SEQ 图", false, 0, true, true}}},
        {"simple field", QStringLiteral("<w:fldSimple w:instr=\" NUMPAGES \">%1</w:fldSimple>").arg(text_run("9")),
         {{" NUMPAGES ", true, 0, false, false}}},
        {"simple field in a complex field's result",
         fld("begin") + instr("REF a") + fld("separate") +
             QStringLiteral("<w:fldSimple w:instr=\"PAGE\">%1</w:fldSimple>").arg(text_run("1")) + fld("end"),
         {{"REF a", false, 0, true, true}, {"PAGE", true, 1, false, false}}},
        // The separator and end of a field begun in an earlier paragraph are skipped.
        {"field begun elsewhere", text_run("3") + fld("separate") + text_run("x") + fld("end"), {}},
        {"field left open", fld("begin") + instr("TOC") + fld("separate") + text_run("目录"),
         {{"TOC", false, 0, true, false}}},
        {"unknown field character type is ignored",
         QStringLiteral("<w:r><w:fldChar w:fldCharType=\"bogus\"/></w:r>") + text_run("a"), {}},
        {"no field", text_run("正文"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f(QStringLiteral("<w:p>%1</w:p>").arg(c.paragraph));
        const std::vector<Seen> got = seen(f.para().element());
        // Stops this case on a wrong count, since the loop below indexes both lists.
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(got[i].instruction, c.expected[i].instruction);
            EXPECT_EQ(got[i].simple, c.expected[i].simple);
            EXPECT_EQ(got[i].depth, c.expected[i].depth);
            EXPECT_EQ(got[i].has_separate, c.expected[i].has_separate);
            EXPECT_EQ(got[i].has_end, c.expected[i].has_end);
        }
        // contains_field is broader than fields: a lone separator, a lone end or a field character
        // of unknown type makes it true although fields lists nothing. The expected value is
        // therefore taken from the markup, where "fld" matches both fldChar and fldSimple.
        EXPECT_EQ(field::contains_field(f.para().element()),
                  c.paragraph.contains(QLatin1String("fld")) || c.paragraph.contains(QLatin1String("instrText")));
    }
}

TEST(FieldRead, ReaderReportsEachInstructionWhenItIsComplete) {
    // A body with a field split over two paragraphs and a stray instruction.
    Fixture f(QStringLiteral("<w:p>%1%2</w:p><w:p>%3%4%5</w:p><w:p>%6</w:p>")
                  .arg(fld("begin"), instr(" TOC \\o "), instr("\"1-3\""), fld("separate"), fld("end"), instr("PAGE")));
    // One reader serves the whole walk, because the field begun in the first paragraph gets the
    // rest of its instruction, its separator and its end in the second.
    field::Reader reader;
    QStringList done;
    int max_depth = 0;
    xml::walk_content(f.doc->body(), [&](xmlNode* n) {
        // feed gives a non-null pointer only at the node that completes an instruction; the string
        // is copied into the list at once. The two TOC pieces thus arrive as one entry, and the
        // stray PAGE, which has no begin, as an entry of its own.
        if (const QString* s = reader.feed(n)) done << *s;
        // Sampled at each node, since the depth is back at 0 when the walk is over.
        max_depth = std::max(max_depth, reader.depth());
        return true;
    });
    EXPECT_EQ(done, (QStringList{QStringLiteral(" TOC \\o \"1-3\""), QStringLiteral("PAGE")}));
    EXPECT_EQ(max_depth, 1);
    EXPECT_EQ(reader.depth(), 0);
}

TEST(FieldRead, NameIsTheFirstWordInAnyCase) {
    // The name is compared as a whole word: PAGE and PAGEREF must not match in either direction,
    // though one begins with the other. An instruction of blanks matches no name.
    const std::vector<std::tuple<const char*, const char*, bool>> cases = {
        {" PAGEREF _Toc1 \\h ", "PAGEREF", true},
        {"pageref _Toc1", "PAGEREF", true},
        {"PAGE", "PAGEREF", false},
        {"PAGEREF", "PAGE", false},
        {"   ", "PAGE", false},
        {"", "", false},
    };
    for (const auto& [instruction, name, expected] : cases) {
        SCOPED_TRACE(instruction);
        EXPECT_EQ(field::is_named(QString::fromUtf8(instruction), QString::fromUtf8(name)), expected);
    }
    // Leading blanks are skipped and the name ends at the next blank, so the identifier and the
    // switches stay out of it.
    EXPECT_EQ(field::name(QStringLiteral("  SEQ 图 \\* ARABIC")), QStringLiteral("SEQ"));
}

TEST(FieldBuild, BuiltFieldsReadBackAndSurviveSaving) {
    Fixture f(QStringLiteral("<w:p/>"));
    docx::Paragraph p = f.para();
    // add_field spreads the field over five runs: begin, instruction, separate, result, end. The
    // result is therefore at index 3.
    const std::vector<docx::Run> runs = field::add_field(p, QStringLiteral("DATE \\@ \"yyyy-MM-dd\""), QStringLiteral("2024-01-02"));
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(runs[3].text(), QStringLiteral("2024-01-02"));
    // add_field_run puts the same five pieces into a single run. The blanks around the result must
    // survive saving, which the text comparison at the end checks.
    field::add_field_run(p.element(), QStringLiteral("NUMPAGES"), QStringLiteral(" 1 "));
    EXPECT_EQ(child_names(p.runs().back().element()), QStringLiteral("w:fldChar w:instrText w:fldChar w:t w:fldChar"));

    // What follows is read from the reopened file, not from the tree just built, so it also covers
    // writing and parsing.
    auto saved = f.save_and_check();
    const docx::Paragraph back = saved->paragraphs().at(0);
    const std::vector<field::Field> got = field::fields(back.element());
    ASSERT_EQ(got.size(), 2u);
    // The builder puts one blank on each side of the instruction: the text was passed in without
    // them.
    EXPECT_EQ(got[0].instruction, QStringLiteral(" DATE \\@ \"yyyy-MM-dd\" "));
    EXPECT_EQ(got[1].instruction, QStringLiteral(" NUMPAGES "));
    for (const field::Field& g : got) EXPECT_TRUE(g.begin && g.separate && g.end);
    // The shown text is the field's result; the instruction is not text.
    EXPECT_EQ(back.text(), QStringLiteral("2024-01-02 1 "));
}

TEST(FieldUpdate, UpdateOnOpenCreatesTheSettingsAndMarksFieldsDirty) {
    // A package without a settings part: the part, its relationship and content type
    // are created, and the flag sits in schema order.
    Fixture f(fld("begin").prepend(QStringLiteral("<w:p>")) + instr("PAGE") + fld("end") + QStringLiteral("</w:p>"));
    // These two elements belong on either side of updateFields in the schema's order, so the flag
    // must be inserted between them; appending it would put it after w:compat.
    xml::set_child_val(f.doc->settings(), "defaultTabStop", QStringLiteral("420"));
    xml::get_or_insert(f.doc->settings(), "compat");
    field::update_on_open(*f.doc);
    field::mark_dirty(f.doc->body());
    EXPECT_EQ(child_names(f.doc->settings()), QStringLiteral("w:defaultTabStop w:updateFields w:compat"));
    auto saved = f.save_and_check();
    const xmlNode* update = xml::child(saved->settings(), "updateFields");
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(xml::attr_or(update, "val"), QStringLiteral("true"));
    const auto begins = field::fields(saved->body());
    ASSERT_EQ(begins.size(), 1u);
    // The dirty mark goes on the begin character alone; the end character must not get one.
    EXPECT_EQ(xml::attr_or(begins[0].begin, "dirty"), QStringLiteral("true"));
    EXPECT_FALSE(xml::attr(begins[0].end, "dirty"));
}

TEST(FieldUpdate, TheBodySearchPassesOverTheParagraphsItIsToldHoldNone) {
    const QString field_in_p = QStringLiteral("<w:p>") + fld("begin") + instr("PAGE") + fld("end") + QStringLiteral("</w:p>");
    // Paragraphs 0 and 1 hold a field and 2 is empty; two more fields sit inside a table cell and
    // a content control.
    Fixture f(field_in_p + field_in_p + QStringLiteral("<w:p/>") +
              QStringLiteral("<w:tbl><w:tr><w:tc>") + field_in_p + QStringLiteral("</w:tc></w:tr></w:tbl>") +
              QStringLiteral("<w:sdt><w:sdtContent>") + field_in_p + QStringLiteral("</w:sdtContent></w:sdt>"));
    const std::vector<docx::Paragraph> paragraphs = f.doc->paragraphs();
    std::vector<std::size_t> asked;
    // The callback gets a paragraph's index and node, and its answer decides whether that
    // paragraph is searched. The index must agree with Document::paragraphs(), so that a caller
    // can answer from data kept by paragraph number. Answering true for the empty paragraph 2 is
    // harmless.
    field::mark_dirty_in_body(f.doc->body(), [&](std::size_t i, const xmlNode* p) {
        EXPECT_EQ(p, paragraphs.at(i).element());
        asked.push_back(i);
        return i != 0;  // the first paragraph is said to hold none
    });
    // Each body paragraph is asked about once, in order. Those in the table and the content
    // control are not asked about, and their fields are marked regardless.
    EXPECT_EQ(asked, (std::vector<std::size_t>{0, 1, 2}));
    QStringList dirty;
    // Lists the begin characters in document order, with "-" standing for one that has no dirty
    // attribute.
    for (xmlNode* begin : xml::descendants(f.doc->body(), "fldChar"))
        if (xml::attr_or(begin, "fldCharType") == QLatin1String("begin")) dirty << xml::attr_or(begin, "dirty", "-");
    // The first paragraph's field is passed over; the second's, the table's and the
    // content control's are marked.
    EXPECT_EQ(dirty.join(' '), QStringLiteral("- true true true"));
}

// A number-format switch goes from a field's instruction, wherever its pieces are;
// MERGEFORMAT and CHARFORMAT stay, and an instruction without a format switch is left
// as it was.
TEST(FieldChange, RemoveFormatSwitchTakesOutTheNumberFormatOnly) {
    struct Case {
        const char* what;
        QString paragraph;
        QString instruction;  // read back afterwards
        bool changed;
    };
    // A removed switch takes a neighbouring blank with it, so " PAGE \* ROMAN \* MERGEFORMAT "
    // keeps single blanks. The double blank in the third case must stay, which shows that an
    // unchanged instruction is not tidied up. Format names are recognised in any case, and with no
    // blank after the asterisk.
    const std::vector<Case> cases = {
        {"Roman and merge format", fld("begin") + instr(" PAGE \\* ROMAN \\* MERGEFORMAT ") + fld("separate") +
                                       text_run("IV") + fld("end"),
         " PAGE \\* MERGEFORMAT ", true},
        {"switch in a piece of its own", fld("begin") + instr(" PAGE ") + instr("\\*Arabic") + fld("separate") +
                                             text_run("4") + fld("end"),
         " PAGE ", true},
        {"no format switch", fld("begin") + instr(" PAGE  \\* MERGEFORMAT ") + fld("separate") + text_run("4") + fld("end"),
         " PAGE  \\* MERGEFORMAT ", false},
        {"character format", fld("begin") + instr(" PAGE \\* CHARFORMAT ") + fld("separate") + text_run("4") + fld("end"),
         " PAGE \\* CHARFORMAT ", false},
        {"simple field", QStringLiteral("<w:fldSimple w:instr=\" PAGE \\* roman \">%1</w:fldSimple>").arg(text_run("iv")),
         " PAGE ", true},
    };
    for (const Case& c : cases) {
        Fixture f(QStringLiteral("<w:p>%1</w:p>").arg(c.paragraph));
        const xmlNode* p = f.para().element();
        const std::vector<field::Field> before = field::fields(p);
        // Guards the front() calls below, which need a non-empty list.
        ASSERT_EQ(before.size(), 1u) << c.what;
        EXPECT_EQ(field::remove_format_switch(before.front()), c.changed) << c.what;
        // The fields are read again from the tree, because the instruction in the earlier list was
        // collected before the change.
        EXPECT_EQ(field::fields(p).front().instruction, c.instruction) << c.what;
        // The result stays as it was.
        EXPECT_EQ(xml::descendants(p, "t").size(), 1u) << c.what;
    }
}
