#include "docx/table.h"

#include "docx/xml.h"

#include <QStringList>

namespace docx {

namespace {

// Children of `parent` named w:`local`, also those wrapped in content controls and
// custom XML (w:sdt/w:sdtContent, w:customXml), in order.
std::vector<xmlNode*> wrapped_children(const xmlNode* parent, const char* local) {
    std::vector<xmlNode*> out;
    for (xmlNode* c = parent ? parent->children : nullptr; c; c = c->next) {
        if (xml::is(c, local)) out.push_back(c);
        else if (xml::is(c, "sdt")) {
            for (xmlNode* x : wrapped_children(xml::child(c, "sdtContent"), local)) out.push_back(x);
        } else if (xml::is(c, "customXml")) {
            for (xmlNode* x : wrapped_children(c, local)) out.push_back(x);
        }
    }
    return out;
}

// Word's limit on the columns of a table. Every span and grid count read from a file is
// clamped to what the table can hold before it sizes anything, so a hostile
// w:gridSpan of two billion costs no more than a real one.
constexpr int MAX_COLUMNS = 63;

// The number of columns a row of the table can cover: the table grid's column count,
// at most Word's limit (the limit when the grid is missing).
int column_limit(const xmlNode* tr) {
    const xmlNode* tbl = tr ? tr->parent : nullptr;
    while (tbl && !xml::is(tbl, "tbl")) tbl = tbl->parent;  // rows may sit in content controls
    const xmlNode* table_grid = tbl ? xml::child(tbl, "tblGrid") : nullptr;
    int grid = 0;
    for (const xmlNode* col = table_grid ? table_grid->children : nullptr; col && grid < MAX_COLUMNS; col = col->next)
        if (xml::is(col, "gridCol")) ++grid;
    return grid > 0 ? grid : MAX_COLUMNS;
}

int clamp_columns(int value, int low, int limit) { return value < low ? low : value > limit ? limit : value; }

bool continues_vertical_merge(const xmlNode* tc) {
    xmlNode* vmerge = xml::child(xml::child(tc, "tcPr"), "vMerge");
    if (!vmerge) return false;
    const auto val = xml::attr(vmerge, "val");
    return !val || *val == QLatin1String("continue");
}

int grid_before(const xmlNode* tr, int limit) {
    return clamp_columns(xml::int_attr(xml::child(xml::child(tr, "trPr"), "gridBefore"), "val").value_or(0), 0, limit);
}

// How many grid columns `tc` covers in a row whose cells so far reach column `at`:
// its span, clamped to the row's column limit; past the limit (a row with more cells
// than the grid, as sloppy writers leave them) every cell counts once.
int span_at(const xmlNode* tc, int at, int limit) {
    if (at >= limit) return 1;
    return clamp_columns(Cell(const_cast<xmlNode*>(tc), nullptr).grid_span(), 1, limit);
}

// The cell of row `tr` that covers grid column `col`, or null.
xmlNode* cell_at(const xmlNode* tr, int col) {
    const int limit = column_limit(tr);
    int at = grid_before(tr, limit);
    for (xmlNode* tc : wrapped_children(tr, "tc")) {
        const int span = span_at(tc, at, limit);
        if (col >= at && col < at + span) return tc;
        at += span;
    }
    return nullptr;
}

xmlNode* previous_row(const xmlNode* tr) {
    for (xmlNode* p = tr->prev; p; p = p->prev)
        if (xml::is(p, "tr")) return p;
    return nullptr;
}

// Where a vertically merged cell starts: walks up while the cell continues a merge.
xmlNode* merge_origin(xmlNode* tc, const xmlNode* tr, int col) {
    while (continues_vertical_merge(tc)) {
        const xmlNode* above_row = previous_row(tr);
        xmlNode* above = above_row ? cell_at(above_row, col) : nullptr;
        if (!above) break;
        tc = above;
        tr = above_row;
    }
    return tc;
}

}  // namespace

xmlNode* Cell::tcpr() { return xml::get_or_insert(tc_, "tcPr"); }

std::vector<Paragraph> Cell::paragraphs() const {
    std::vector<Paragraph> out;
    for (xmlNode* p : xml::children(tc_, "p")) out.emplace_back(p, doc_);
    return out;
}

int Cell::grid_span() const {
    const int span = xml::int_attr(xml::child(xml::child(tc_, "tcPr"), "gridSpan"), "val").value_or(1);
    return clamp_columns(span, 1, MAX_COLUMNS);
}

QString Cell::text() const {
    QStringList parts;
    for (const Paragraph& p : paragraphs()) parts << p.text();
    return parts.join(QLatin1Char('\n'));
}

xmlNode* Row::trpr() { return xml::get_or_insert(tr_, "trPr"); }

std::vector<Cell> Row::own_cells() const {
    std::vector<Cell> out;
    for (xmlNode* tc : wrapped_children(tr_, "tc")) out.emplace_back(tc, doc_);
    return out;
}

std::vector<Cell> Row::cells() const {
    std::vector<Cell> out;
    const int limit = column_limit(tr_);
    int col = grid_before(tr_, limit);
    for (xmlNode* tc : wrapped_children(tr_, "tc")) {
        const int span = span_at(tc, col, limit);
        xmlNode* origin = merge_origin(tc, tr_, col);
        for (int i = 0; i < span; ++i) out.emplace_back(origin, doc_);
        col += span;
    }
    return out;
}

xmlNode* Table::tblpr() { return xml::get_or_insert(tbl_, "tblPr"); }

std::optional<QString> Table::alignment() const { return xml::child_val(xml::child(tbl_, "tblPr"), "jc"); }

void Table::set_alignment(const std::optional<QString>& jc) {
    if (jc) xml::set_child_val(tblpr(), "jc", *jc);
    else if (xmlNode* p = xml::child(tbl_, "tblPr")) xml::remove_children(p, "jc");
}

std::vector<Row> Table::rows() const {
    std::vector<Row> out;
    for (xmlNode* tr : wrapped_children(tbl_, "tr")) out.emplace_back(tr, doc_);
    return out;
}

}  // namespace docx
