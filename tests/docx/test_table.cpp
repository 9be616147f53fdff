// Tables: rows, cells as the grid yields them, and the property elements created
// on demand.
#include "docx/table.h"
#include "docx_fixture.h"

using docxtest::child_names;
using docxtest::Fixture;
namespace xml = docx::xml;

namespace {

// tcpr holds the children of w:tcPr and must not be null, since its first character is read; when
// it is empty, w:tcPr is left out rather than written empty.
QString tc(const char* text, const char* tcpr = "") {
    return QStringLiteral("<w:tc>%1<w:p><w:r><w:t>%2</w:t></w:r></w:p></w:tc>")
        .arg(*tcpr ? QStringLiteral("<w:tcPr>%1</w:tcPr>").arg(QString::fromUtf8(tcpr)) : QString(),
             QString::fromUtf8(text));
}

// Joins cells() rather than own_cells(), so a spanning cell's text shows once for each column it
// covers, and a string such as "A A B" pins the layout of the row.
QString row_texts(const docx::Row& row) {
    QStringList out;
    for (const docx::Cell& c : row.cells()) out << c.text();
    return out.join(' ');
}

}  // namespace

TEST(TableGrid, CellsAsTheGridYieldsThem) {
    const QString body =
        "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr>"
        "<w:tblGrid><w:gridCol w:w=\"1000\"/><w:gridCol w:w=\"1000\"/><w:gridCol w:w=\"1000\"/></w:tblGrid>"
        "<w:tr>" + tc("A", "<w:gridSpan w:val=\"2\"/>") + tc("B") + "</w:tr>"
        "<w:tr>" + tc("C", "<w:vMerge w:val=\"restart\"/>") + tc("D") + tc("E") + "</w:tr>"
        "<w:tr>" + tc("", "<w:vMerge/>") + tc("F", "<w:gridSpan w:val=\"2\"/>") + "</w:tr>"
        "<w:tr><w:trPr><w:gridBefore w:val=\"1\"/></w:trPr>" + tc("G") + tc("H") + "</w:tr>"
        "<w:tr>" + tc("X", "<w:gridSpan w:val=\"2\"/><w:vMerge w:val=\"restart\"/>") + tc("Y") + "</w:tr>"
        "<w:tr>" + tc("", "<w:gridSpan w:val=\"2\"/><w:vMerge w:val=\"continue\"/>") + tc("Z") + "</w:tr>"
        "<w:sdt><w:sdtContent><w:tr>" + tc("S1") + tc("S2") + tc("S3") + "</w:tr></w:sdtContent></w:sdt>"
        "</w:tbl><w:p/>";
    Fixture f(body);
    auto rows = f.doc->tables().at(0).rows();
    ASSERT_EQ(rows.size(), 7u);
    // In the third row the w:vMerge without a value continues C from the row above, then F spans
    // two columns, giving "C F F". In the fourth, w:gridBefore skips a column without yielding a
    // cell, leaving "G H". In the sixth, a continuation two columns wide takes X twice. The last
    // row sits inside w:sdt and still counts as a row.
    const char* const expected[] = {"A A B", "C D E", "C F F", "G H", "X X Y", "X X Z", "S1 S2 S3"};
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(row_texts(rows[i]), QString::fromUtf8(expected[i]));
    }
    // The merged-over cell yields its origin, the very element.
    EXPECT_EQ(rows[2].cells()[0], rows[1].cells()[0]);
    EXPECT_EQ(rows[2].own_cells().size(), 2u);
    EXPECT_EQ(rows[0].cells()[0].grid_span(), 2);
}

TEST(TableGrid, MergeContinuingFromNothingYieldsItself) {
    // A w:vMerge without a value means "continue", but this is the first row, so there is no
    // origin above to take. The cell then has to stand for itself.
    Fixture f("<w:tbl><w:tblPr/><w:tblGrid><w:gridCol/></w:tblGrid><w:tr>" + tc("孤", "<w:vMerge/>") +
              "</w:tr></w:tbl><w:p/>");
    auto cells = f.doc->tables()[0].rows()[0].cells();
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0].text(), QStringLiteral("孤"));
}

// Spans and grid counts from the file are clamped to what the table can hold: a
// hostile w:gridSpan of two billion once made one cell object per spanned column
// (gigabytes), and a w:gridBefore near INT_MAX overflowed the column arithmetic.
TEST(TableGrid, HostileSpansAreClampedToTheTableGrid) {
    struct Case {
        const char* grid;  // gridCol elements
        QString row;
        const char* expected;
    };
    const QString three = "<w:gridCol/><w:gridCol/><w:gridCol/>";
    // With three columns, a span of two billion counts as three, and B still yields once though
    // the grid is already full: "A A A B". With the oversized w:gridBefore of the second case, A
    // and B yield one cell each. In the third, "1e300" is cut to three as well, and the negative
    // span counts as one.
    const Case cases[] = {
        {"3", tc("A", "<w:gridSpan w:val=\"2000000000\"/>") + tc("B"), "A A A B"},
        {"3", "<w:trPr><w:gridBefore w:val=\"2147483647\"/></w:trPr>" + tc("A", "<w:gridSpan w:val=\"2147483647\"/>") + tc("B"),
         "A B"},
        {"3", tc("A", "<w:gridSpan w:val=\"1e300\"/>") + tc("B", "<w:gridSpan w:val=\"-2147483648\"/>"), "A A A B"},
        {"0", tc("A", "<w:gridSpan w:val=\"99999999\"/>"), nullptr},  // no grid: Word's 63 columns
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row.toStdString());
        const QString grid = QString::fromLatin1(c.grid) == "3" ? three : QString();
        // A vertically merged row below makes the lookup walk the hostile row too.
        Fixture f("<w:tbl><w:tblPr/><w:tblGrid>" + grid + "</w:tblGrid><w:tr>" + c.row + "</w:tr><w:tr>" +
                  tc("", "<w:vMerge/><w:gridSpan w:val=\"2000000000\"/>") + "</w:tr></w:tbl><w:p/>");
        const auto rows = f.doc->tables().at(0).rows();
        if (c.expected) {
            EXPECT_EQ(row_texts(rows[0]), QString::fromUtf8(c.expected));
        } else {
            EXPECT_EQ(rows[0].cells().size(), 63u);
        }
        EXPECT_LE(rows[1].cells().size(), 63u);
    }
}

TEST(TableProperties, PropertyElementsAreCreatedAtTheirPlace) {
    const QString body =
        "<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2000\"/></w:tblGrid>"
        "<w:tr><w:tblPrEx><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPrEx>" + tc("一") + tc("二") + "</w:tr>"
        "<w:tr>" + tc("三") + tc("四", "<w:tcW w:w=\"2000\" w:type=\"dxa\"/>") + "</w:tr>"
        "</w:tbl><w:p/><w:sectPr/>";
    Fixture f(body);
    docx::Table table = f.doc->tables()[0];
    EXPECT_FALSE(table.alignment());
    // There is no w:tblPr yet: reading the alignment copes with that, while setting it creates the
    // element ahead of w:tblGrid.
    table.set_alignment(QStringLiteral("center"));
    EXPECT_EQ(child_names(table.element()), QStringLiteral("w:tblPr w:tblGrid w:tr w:tr"));
    EXPECT_EQ(table.alignment(), QStringLiteral("center"));
    // w:jc is already there, so w:tblStyle and w:tblW, added later, must be placed before it:
    // position follows the schema, not the order of calls.
    xml::set_child_val(table.tblpr(), "tblStyle", QStringLiteral("TableGrid"));
    xml::get_or_insert(table.tblpr(), "tblW");
    xml::set_attr(xml::child(table.tblpr(), "tblW"), "w", QStringLiteral("0"));
    xml::set_attr(xml::child(table.tblpr(), "tblW"), "type", QStringLiteral("auto"));
    EXPECT_EQ(child_names(table.tblpr()), QStringLiteral("w:tblStyle w:tblW w:jc"));
    // The fixture defines no table style: the reference served the order check only.
    xml::remove_children(table.tblpr(), "tblStyle");

    auto rows = table.rows();
    // Added in the opposite order to the one expected below; w:trPr itself must land after
    // w:tblPrEx and before the first cell.
    xml::get_or_insert(rows[0].trpr(), "tblHeader");
    xml::get_or_insert(rows[0].trpr(), "cantSplit");
    EXPECT_EQ(child_names(rows[0].element()), QStringLiteral("w:tblPrEx w:trPr w:tc w:tc"));
    EXPECT_EQ(child_names(rows[0].trpr()), QStringLiteral("w:cantSplit w:tblHeader"));
    // The call is made for its effect: trpr() creates the element if there is none, so even asking
    // for it changes the document.
    rows[1].trpr();
    EXPECT_EQ(child_names(rows[1].element()), QStringLiteral("w:trPr w:tc w:tc"));

    docx::Cell plain = rows[1].cells()[0];
    xml::set_child_val(plain.tcpr(), "vAlign", QStringLiteral("center"));
    EXPECT_EQ(child_names(plain.element()), QStringLiteral("w:tcPr w:p"));
    docx::Cell sized = rows[1].cells()[1];
    xml::set_child_val(sized.tcpr(), "vAlign", QStringLiteral("bottom"));
    // w:shd has to go between the existing w:tcW and the w:vAlign added just before.
    xml::get_or_insert(sized.tcpr(), "shd");
    xml::set_attr(xml::child(sized.tcpr(), "shd"), "val", QStringLiteral("clear"));
    EXPECT_EQ(child_names(sized.tcpr()), QStringLiteral("w:tcW w:shd w:vAlign"));
    EXPECT_EQ(sized.paragraphs().size(), 1u);
    EXPECT_EQ(sized.paragraphs()[0].text(), QStringLiteral("四"));

    table.set_alignment(std::nullopt);
    EXPECT_FALSE(table.alignment());
    f.save_and_check();
}

TEST(TableProperties, CorpusTablesKeepValidAfterEditing) {
    auto f = Fixture::corpus(QStringLiteral("tbl-having-tables.docx"));
    if (!f) GTEST_SKIP() << "../shared/corpus is not present";
    int cells = 0;
    for (docx::Table t : f->doc->tables()) {
        t.set_alignment(QStringLiteral("center"));
        for (docx::Row r : t.rows()) {
            xml::get_or_insert(r.trpr(), "cantSplit");
            for (docx::Cell c : r.cells()) {
                // A cell that spans columns or is merged downwards comes up more than once in
                // cells(), so the same w:tcPr may be set repeatedly. The counter therefore counts
                // the cells yielded, not the w:tc elements.
                xml::set_child_val(c.tcpr(), "vAlign", QStringLiteral("center"));
                ++cells;
            }
        }
    }
    // Fails if the nested loops met no cell, in which case saving would prove nothing about edited
    // cells.
    EXPECT_GT(cells, 0);
    f->save_and_check();
}
