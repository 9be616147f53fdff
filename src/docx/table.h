// Tables (w:tbl), rows (w:tr) and cells (w:tc): thin proxies over their elements.
#pragma once

#include "docx/paragraph.h"

#include <QString>
#include <libxml/tree.h>
#include <optional>
#include <vector>

namespace docx {

class Document;

class Cell {
public:
    Cell() = default;
    Cell(xmlNode* tc, Document* doc) : tc_(tc), doc_(doc) {}
    xmlNode* element() const { return tc_; }
    bool operator==(const Cell& o) const { return tc_ == o.tc_; }
    // w:tcPr; created (first child) when absent.
    xmlNode* tcpr();
    // The cell's paragraphs (direct w:p children).
    std::vector<Paragraph> paragraphs() const;
    // Number of grid columns the cell spans (w:gridSpan, default 1; at most 63, the
    // most columns a table can have).
    int grid_span() const;
    QString text() const;  // paragraph texts joined by line feeds

private:
    xmlNode* tc_ = nullptr;
    Document* doc_ = nullptr;
};

class Row {
public:
    Row() = default;
    Row(xmlNode* tr, Document* doc) : tr_(tr), doc_(doc) {}
    xmlNode* element() const { return tr_; }
    // w:trPr; created at its schema position when absent.
    xmlNode* trpr();
    // The cells as the table grid yields them: a cell that spans n grid columns is
    // yielded n times, and a cell that continues a vertical merge yields the cell
    // where the merge starts.
    std::vector<Cell> cells() const;
    // The w:tc elements of the row, each once (also those inside content controls).
    std::vector<Cell> own_cells() const;

private:
    friend class Table;
    xmlNode* tr_ = nullptr;
    Document* doc_ = nullptr;
};

class Table {
public:
    Table() = default;
    Table(xmlNode* tbl, Document* doc) : tbl_(tbl), doc_(doc) {}
    xmlNode* element() const { return tbl_; }
    Document* document() const { return doc_; }
    // w:tblPr; created (first child) when absent.
    xmlNode* tblpr();
    // Table alignment (w:tblPr/w:jc value), or nullopt.
    std::optional<QString> alignment() const;
    void set_alignment(const std::optional<QString>& jc);
    std::vector<Row> rows() const;

private:
    xmlNode* tbl_ = nullptr;
    Document* doc_ = nullptr;
};

}  // namespace docx
