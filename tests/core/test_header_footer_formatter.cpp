#include "core/header_footer_formatter.h"
#include "core/document_index.h"
#include "core/preset.h"
#include "docx/document.h"
#include "docx/field.h"
#include "docx/package.h"
#include "docx/xml.h"
#include "support/corpus_check.h"
#include "support/test_support.h"

#include <QDate>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <map>
#include <gtest/gtest.h>

namespace {

using core::HeaderFooterConfig;
using core::HeaderFooterFormatter;
namespace xml = docx::xml;

const QString SECT = QStringLiteral(
    "<w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
    "<w:pgMar w:top=\"1440\" w:right=\"1800\" w:bottom=\"1440\" w:left=\"1800\" w:header=\"720\" w:footer=\"720\" "
    "w:gutter=\"0\"/>");

QString para(const QString& text) {
    return QStringLiteral("<w:p><w:r><w:t xml:space=\"preserve\">%1</w:t></w:r></w:p>").arg(text);
}

// A paragraph that ends a section (its properties inner markup `sect`).
QString section_end(const QString& text, const QString& sect = SECT) {
    return QStringLiteral("<w:p><w:pPr><w:sectPr>%1</w:sectPr></w:pPr><w:r><w:t>%2</w:t></w:r></w:p>").arg(sect, text);
}

QString final_sect(const QString& sect = SECT) { return QStringLiteral("<w:sectPr>%1</w:sectPr>").arg(sect); }

// A body of `n` sections, one paragraph each: an abstract (front matter) and chapters;
// a single section holds body text alone.
QString sections_body(int n) {
    if (n == 1) return para(QStringLiteral("正文")) + final_sect();
    QString body = section_end(QStringLiteral("摘要"));
    for (int i = 1; i < n - 1; ++i) body += section_end(QStringLiteral("第%1章 研究内容").arg(i));
    return body + para(QStringLiteral("第%1章 结论").arg(n - 1)) + final_sect();
}

std::unique_ptr<docx::Document> open_body(const QString& body) {
    return docx::Document::open_bytes(testsupport::make_docx(body), QStringLiteral("hf.docx"));
}

QVariantMap map(std::initializer_list<std::pair<const QString, QVariant>> items) { return QVariantMap(items); }

// The configuration a fresh header-and-footer panel returns.
QVariantMap panel_defaults() {
    const QVariantMap header = map({{"enabled", true},       {"content", ""},       {"font_name", "宋体"},
                                    {"font_size", 10},       {"color_name", "自动"}, {"bold", false},
                                    {"italic", false},       {"alignment", "居中"},  {"border_style", "无"},
                                    {"top_margin", 15},      {"first_page_different", false},
                                    {"odd_even_different", false}});
    const QVariantMap footer = map({{"enabled", true},       {"page_num_format", "阿拉伯数字"},
                                    {"page_start", 1},       {"page_position", "居中"},
                                    {"font_name", "宋体"},   {"font_size", 10},
                                    {"note", ""}});
    const QVariantMap preface = map({{"page_num_format", "罗马数字（大写）"}, {"page_start", 1},
                                     {"page_position", "居中"}, {"font_name", "宋体"}, {"font_size", 10},
                                     {"apply_range", "封面、目录、摘要等前置部分"}});
    const QVariantMap body = map({{"page_num_format", "阿拉伯数字"}, {"page_start", 1}, {"page_position", "居中"},
                                  {"font_name", "宋体"}, {"font_size", 10}, {"apply_range", "正文及之后所有部分"}});
    return map({{"enabled", true},
                {"first_page_different", false},
                {"odd_even_different", false},
                {"apply_range", "整篇文档"},
                {"header", header},
                {"footer", footer},
                {"section_page_rules", map({{"enabled", true}, {"preface", preface}, {"body", body}})}});
}

// The record with the settings of `changes`, read over the defaults as a preset is read.
HeaderFooterConfig hf_config(const QVariantMap& changes) {
    HeaderFooterConfig config;
    config_from_json(config, QJsonObject::fromVariantMap(changes), QStringLiteral("header_footer"));
    return config;
}

int format_with(docx::Document& doc, const QVariantMap& changes) {
    return HeaderFooterFormatter::format_document(doc, hf_config(changes));
}

// The runs of a paragraph, one token each: "begin", "instr: PAGE ", "separate", "end",
// or the run's text.
QStringList run_tokens(const xmlNode* p) {
    QStringList out;
    for (xmlNode* r : xml::children(p, "r")) {
        if (xmlNode* f = xml::child(r, "fldChar")) out << xml::attr_or(f, "fldCharType");
        else if (xmlNode* i = xml::child(r, "instrText")) out << QStringLiteral("instr:") + xml::text_content(i);
        else out << docx::Run(r).text();
    }
    return out;
}

// What the paragraph shows until its fields are updated, fields marked {INSTR|shown}.
QString shown(const xmlNode* p) {
    QString out;
    for (const QString& t : run_tokens(p)) {
        if (t == QStringLiteral("begin")) out += u'{';
        else if (t == QStringLiteral("separate")) out += u'|';
        else if (t == QStringLiteral("end")) out += u'}';
        else if (t.startsWith(QStringLiteral("instr:"))) out += t.mid(6).trimmed();
        else out += t;
    }
    return out;
}

// The paragraph a header or footer line goes to: the first one, looking through content controls.
xmlNode* first_p_in(const xmlNode* container) {
    for (xmlNode* n : xml::element_children(container)) {
        if (xml::is(n, "p")) return n;
        if (xml::is(n, "sdt"))
            if (xmlNode* p = first_p_in(xml::child(n, "sdtContent"))) return p;
    }
    return nullptr;
}

xmlNode* first_p(docx::HeaderFooter hf) { return first_p_in(hf.element()); }

// Gives the header or footer a part of its own holding `fragment`; returns its root.
xmlNode* install(docx::HeaderFooter hf, const QString& fragment) {
    xmlNode* root = hf.create_own();
    for (xmlNode* p : xml::children(root, "p")) xml::remove(p);
    for (xmlNode* n : xml::parse_fragment(root, fragment.toStdString())) xml::append_node(root, n);
    return root;
}

// The PAGE fields below `root`, text boxes included.
int page_field_count(const xmlNode* root) {
    int n = 0;
    if (!root) return 0;
    for (const docx::field::Field& f : docx::field::fields(root))
        if (docx::field::is_named(f.instruction, QStringLiteral("PAGE"))) ++n;
    return n;
}

// How many PAGE fields each paragraph below `root` holds (the innermost paragraph of
// each field's beginning), for the paragraphs that hold any.
std::vector<int> page_fields_per_paragraph(const xmlNode* root) {
    std::map<const xmlNode*, int> per;
    if (!root) return {};
    for (const docx::field::Field& f : docx::field::fields(root)) {
        if (!docx::field::is_named(f.instruction, QStringLiteral("PAGE"))) continue;
        const xmlNode* p = f.begin;
        while (p && !xml::is(p, "p")) p = p->parent;
        ++per[p];
    }
    std::vector<int> out;
    for (const auto& [p, n] : per) out.push_back(n);
    return out;
}

// What each paragraph of a part shows, fields marked as in shown().
QStringList shown_paragraphs(const xmlNode* root) {
    QStringList out;
    for (xmlNode* p : xml::children(root, "p")) out << shown(p);
    return out;
}

// ---- switches ----------------------------------------------------------------------

TEST(HeaderFooterSwitches, HeaderAndFooterOffOnlyAddTheFirstPageFlag) {
    for (const bool first_page : {true, false}) {
        auto doc = open_body(section_end(QStringLiteral("甲"), SECT + QStringLiteral("<w:titlePg/>")) +
                             para(QStringLiteral("乙")) + final_sect());
        QVariantMap config = panel_defaults();
        config[QStringLiteral("first_page_different")] = first_page;
        config[QStringLiteral("odd_even_different")] = true;
        QVariantMap header = config[QStringLiteral("header")].toMap(), footer = config[QStringLiteral("footer")].toMap();
        header[QStringLiteral("enabled")] = false;
        footer[QStringLiteral("enabled")] = false;
        config[QStringLiteral("header")] = header;
        config[QStringLiteral("footer")] = footer;
        const QStringList parts = doc->package().part_names();

        EXPECT_EQ(format_with(*doc, config), 0);
        const auto sections = doc->sections();
        for (const docx::Section& s : sections) {
            // Ticked adds the flag; unticked takes none away (the first section had it).
            EXPECT_EQ(s.different_first_page(), first_page || s.index() == 0) << s.index();
            EXPECT_EQ(xml::serialize(s.element()).contains(QStringLiteral("pgNumType")), false);
            EXPECT_EQ(s.header_distance(), 720);
        }
        EXPECT_EQ(doc->package().part_names(), parts);  // no header, footer or settings part
    }
}

TEST(HeaderFooterSwitches, EverySectionIsCountedAndTheFirstPageFlagIsAddedNeverRemoved) {
    auto doc = open_body(section_end(QStringLiteral("甲"), SECT + QStringLiteral("<w:titlePg/>")) +
                         section_end(QStringLiteral("乙")) + para(QStringLiteral("丙")) + final_sect());
    EXPECT_EQ(format_with(*doc, panel_defaults()), 3);
    // Unticked: the section that had a different first page keeps it, the others get none.
    for (const docx::Section& s : doc->sections()) EXPECT_EQ(s.different_first_page(), s.index() == 0) << s.index();

    QVariantMap config = panel_defaults();
    config[QStringLiteral("first_page_different")] = true;
    QVariantMap footer = config[QStringLiteral("footer")].toMap();
    footer[QStringLiteral("enabled")] = false;
    config[QStringLiteral("footer")] = footer;
    EXPECT_EQ(format_with(*doc, config), 3);
    for (const docx::Section& s : doc->sections()) EXPECT_TRUE(s.different_first_page());
}

// ---- header ------------------------------------------------------------------------

TEST(HeaderVariables, EachVariableBecomesAFiveRunFieldAndOtherTextStaysPlain) {
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const std::vector<std::pair<QString, QStringList>> cases = {
        {QStringLiteral("第{页码}页 / 共{总页数}页"),
         {"第", "begin", "instr: PAGE ", "separate", "1", "end", "页 / 共", "begin", "instr: NUMPAGES ",
          "separate", "1", "end", "页"}},
        {QStringLiteral("{日期}"),
         {"begin", "instr: DATE \\@ \"yyyy-MM-dd\" ", "separate", today, "end"}},
        {QStringLiteral("某某大学学位论文"), {"某某大学学位论文"}},
        {QStringLiteral("{页码}{页码}"),
         {"begin", "instr: PAGE ", "separate", "1", "end", "begin", "instr: PAGE ", "separate", "1", "end"}},
        // Unknown names, other letter forms and broken braces are text.
        {QStringLiteral("{abc}{ 页码 }{页码"), {"{abc}{ 页码 }{页码"}},
        {QString(), {}},
    };
    for (const auto& [content, tokens] : cases) {
        auto doc = open_body(para(QStringLiteral("正文")) + final_sect());
        QVariantMap config = panel_defaults();
        QVariantMap header = config[QStringLiteral("header")].toMap();
        header[QStringLiteral("content")] = content;
        config[QStringLiteral("header")] = header;
        format_with(*doc, config);
        const xmlNode* p = first_p(doc->sections()[0].header());
        EXPECT_EQ(run_tokens(p), tokens) << content.toStdString();
        for (xmlNode* instr : xml::descendants(p, "instrText"))
            EXPECT_EQ(xml::attr_ns(instr, docx::ns::XML, "space"), QStringLiteral("preserve"));
    }
}

TEST(HeaderStyle, FontColourSizeAndEmphasisGoOnEveryRunFieldRunsIncluded) {
    struct Case {
        QString color_name;
        double size;
        std::optional<QString> rgb;
        std::optional<QString> half_points;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("自动"), 10, std::nullopt, QStringLiteral("20")},
        {QStringLiteral("红色"), 10.5, QStringLiteral("DC2626"), QStringLiteral("21")},  // not the heading red
        {QStringLiteral("灰色"), 0, QStringLiteral("64748B"), std::nullopt},
        {QStringLiteral("品红"), 12, std::nullopt, QStringLiteral("24")},
    };
    for (const Case& c : cases) {
        auto doc = open_body(para(QStringLiteral("正文")) + final_sect());
        QVariantMap config = panel_defaults();
        QVariantMap header = config[QStringLiteral("header")].toMap();
        header[QStringLiteral("content")] = QStringLiteral("页眉{页码}");
        header[QStringLiteral("font_name")] = QStringLiteral("黑体");
        header[QStringLiteral("color_name")] = c.color_name;
        header[QStringLiteral("font_size")] = c.size;
        header[QStringLiteral("bold")] = true;
        config[QStringLiteral("header")] = header;
        format_with(*doc, config);
        const auto runs = xml::children(first_p(doc->sections()[0].header()), "r");
        ASSERT_EQ(runs.size(), 6u);
        for (xmlNode* r : runs) {
            const docx::Run run(r);
            EXPECT_EQ(run.east_asia_font(), QStringLiteral("黑体"));
            EXPECT_EQ(run.bold(), true);
            EXPECT_EQ(run.italic(), false);
            EXPECT_EQ(run.color(), c.rgb) << c.color_name.toStdString();
            EXPECT_EQ(xml::child_val(run.rpr_if_any(), "sz"), c.half_points) << c.size;
        }
    }
}

TEST(HeaderLayout, AlignmentNamesAndBottomRules) {
    const std::vector<std::pair<QString, QString>> alignments = {
        {"左对齐", "left"}, {"居中", "center"}, {"右对齐", "right"}, {"居右", "right"},
        {"内侧", "left"},   {"外侧", "right"},  {"两端对齐", "center"}, {"", "center"},
    };
    // The old paragraph had a top border and a text of its own; both go.
    const QString header_part = QStringLiteral(
        "<w:p><w:pPr><w:pBdr><w:top w:val=\"single\" w:sz=\"4\" w:space=\"1\" w:color=\"auto\"/></w:pBdr></w:pPr>"
        "<w:r><w:t>旧页眉</w:t></w:r></w:p><w:p><w:r><w:t>第二段</w:t></w:r></w:p>");
    const std::vector<std::pair<QString, QString>> borders = {
        {"无", "<w:pBdr/>"},
        {"双横线", "<w:pBdr><w:bottom w:val=\"double\" w:sz=\"6\" w:space=\"1\" w:color=\"auto\"/></w:pBdr>"},
        {"单横线", "<w:pBdr><w:bottom w:val=\"single\" w:sz=\"6\" w:space=\"1\" w:color=\"auto\"/></w:pBdr>"},
        {"波浪线", "<w:pBdr><w:bottom w:val=\"single\" w:sz=\"6\" w:space=\"1\" w:color=\"auto\"/></w:pBdr>"},
    };
    for (size_t i = 0; i < std::max(alignments.size(), borders.size()); ++i) {
        const auto& [align_name, jc] = alignments[i % alignments.size()];
        const auto& [border_name, pbdr] = borders[i % borders.size()];
        auto doc = open_body(para(QStringLiteral("正文")) + final_sect());
        xmlNode* root = doc->sections()[0].header().create_own();
        for (xmlNode* p : xml::children(root, "p")) xml::remove(p);
        for (xmlNode* n : xml::parse_fragment(root, header_part.toStdString())) xml::append_node(root, n);

        QVariantMap config = panel_defaults();
        QVariantMap header = config[QStringLiteral("header")].toMap();
        header[QStringLiteral("content")] = QStringLiteral("新页眉");
        header[QStringLiteral("alignment")] = align_name;
        header[QStringLiteral("border_style")] = border_name;
        config[QStringLiteral("header")] = header;
        format_with(*doc, config);

        const auto ps = xml::children(root, "p");
        ASSERT_EQ(ps.size(), 2u);
        EXPECT_EQ(shown(ps[0]), QStringLiteral("新页眉"));
        EXPECT_EQ(shown(ps[1]), QStringLiteral("第二段"));
        EXPECT_EQ(docx::Paragraph(ps[0], doc.get()).alignment(), jc) << align_name.toStdString();
        QString got = xml::serialize(xml::child(xml::child(ps[0], "pPr"), "pBdr"));
        got.remove(QRegularExpression(QStringLiteral(" xmlns:\\w+=\"[^\"]*\"")));
        EXPECT_EQ(got, pbdr) << border_name.toStdString();
    }
}

// A header text of the user's own takes the place of a blank header or of one plain
// running title; a header that shows more (a running chapter title in a field, two
// texts set apart, a title per section) keeps it, and the result says so.
TEST(HeaderText, ReplacesOnlyABlankHeaderOrOneRunningTitle) {
    const QString notice_start = QStringLiteral("页眉：");
    struct Case {
        const char* what;
        QStringList headers;  // the first paragraph of each section's own header ("" none)
        QStringList shown;    // what each section's header shows afterwards
        bool notice;
    };
    const QString styleref = QStringLiteral(
        "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> STYLEREF 1 </w:instrText></w:r>"
        "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>绪论</w:t></w:r>"
        "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>");
    auto text = [](const QString& t) { return QStringLiteral("<w:r><w:t xml:space=\"preserve\">%1</w:t></w:r>").arg(t); };
    const std::vector<Case> cases = {
        {"blank", {"", ""}, {"新页眉", "新页眉"}, false},
        {"one running title", {text("某某大学学位论文"), ""}, {"新页眉", "新页眉"}, false},
        {"the same words set apart", {text("新  页眉"), ""}, {"新  页眉", "新  页眉"}, false},
        {"a running chapter title", {styleref, ""}, {"{STYLEREF 1|绪论}", "{STYLEREF 1|绪论}"}, true},
        {"two texts set apart", {text("某某大学      第一章 绪论"), ""},
         {"某某大学      第一章 绪论", "某某大学      第一章 绪论"}, true},
        {"a tab between two texts", {text("某某大学") + "<w:r><w:tab/></w:r>" + text("绪论"), ""},
         {"某某大学\t绪论", "某某大学\t绪论"}, true},
        {"a title per section", {text("第一章"), text("第二章")}, {"第一章", "第二章"}, true},
    };
    for (const Case& c : cases) {
        auto doc = open_body(section_end(QStringLiteral("正文")) + para(QStringLiteral("正文")) + final_sect());
        const auto before = doc->sections();
        for (size_t i = 0; i < before.size(); ++i)
            if (!c.headers[static_cast<qsizetype>(i)].isEmpty())
                install(before[i].header(), "<w:p>" + c.headers[static_cast<qsizetype>(i)] + "</w:p>");
        HeaderFooterConfig config = hf_config(panel_defaults());
        config.header.content = QStringLiteral("新页眉");
        const core::StepResult result = HeaderFooterFormatter::run(*doc, core::DocumentIndex(*doc), config);
        QStringList got;
        for (const docx::Section& s : doc->sections()) got << shown(first_p(s.header()));
        EXPECT_EQ(got, c.shown) << c.what;
        const bool noticed = std::any_of(result.notices.begin(), result.notices.end(),
                                         [&](const QString& n) { return n.startsWith(notice_start); });
        EXPECT_EQ(noticed, c.notice) << c.what;
    }
}

TEST(HeaderLayout, HeaderDistanceIsWrittenInTwipsAndAMissingMarginElementIsCompleted) {
    for (const QString& sect : {SECT, QString()}) {
        auto doc = open_body(para(QStringLiteral("正文")) + final_sect(sect));
        QVariantMap config = panel_defaults();
        QVariantMap header = config[QStringLiteral("header")].toMap();
        header[QStringLiteral("top_margin")] = 15;
        config[QStringLiteral("header")] = header;
        format_with(*doc, config);
        const docx::Section s = doc->sections()[0];
        EXPECT_EQ(s.header_distance(), 850);
        for (const char* side : {"top", "right", "bottom", "left", "footer", "gutter"})
            EXPECT_TRUE(s.margin(side).has_value()) << side;
        EXPECT_EQ(s.margin("top"), 1440);
    }
}

// ---- footer ------------------------------------------------------------------------

// The section's format decides how the number shows; the field carries no switch, so a
// header and a footer of one page never show two formats.
TEST(FooterPageNumbers, FormatNamesSelectTheSectionFormatAndTheFieldFollowsIt) {
    struct Case {
        const char* name;
        const char* fmt;
    };
    const std::vector<Case> cases = {
        {"阿拉伯数字", "decimal"},
        {"小写字母", "lowerLetter"},
        {"大写字母", "upperLetter"},
        {"罗马数字", "upperRoman"},
        {"罗马数字（小写）", "lowerRoman"},
        {"罗马数字（大写）", "upperRoman"},
        {"中文数字", "chineseCounting"},
        {"中文数字（大写）", "chineseCountingThousand"},
        {"罗马数字(大写)", "decimal"},  // half-width brackets are another name
        {"", "decimal"},
    };
    for (const Case& c : cases) {
        auto doc = open_body(para(QStringLiteral("正文")) + final_sect());
        QVariantMap config = panel_defaults();
        QVariantMap footer = config[QStringLiteral("footer")].toMap();
        footer[QStringLiteral("page_num_format")] = QString::fromUtf8(c.name);
        footer[QStringLiteral("page_start")] = 3;
        config[QStringLiteral("footer")] = footer;
        format_with(*doc, config);
        const docx::Section s = doc->sections()[0];
        EXPECT_EQ(shown(first_p(s.footer())), QStringLiteral("{PAGE|1}"))
            << c.name;
        EXPECT_EQ(s.page_number_format(), QString::fromLatin1(c.fmt)) << c.name;
        EXPECT_EQ(s.page_number_start(), 3);
    }
}

TEST(FooterPageNumbers, NoteDashesAlignmentAndStyle) {
    struct Case {
        QString format;
        QString note;
        QString position;
        QString shown;
        QString jc;
    };
    const std::vector<Case> cases = {
        {"阿拉伯数字（带短横线）", "", "居中", "- {PAGE|1} -", "center"},
        {"阿拉伯数字", "内部资料", "外侧", "内部资料 {PAGE|1}", "right"},
        {"阿拉伯数字", "共{总页数}页", "内侧", "共{NUMPAGES|1}页 {PAGE|1}", "left"},
        {"阿拉伯数字", "第一行\n第二行", "不存在", "第一行\n第二行 {PAGE|1}", "center"},
    };
    for (const Case& c : cases) {
        auto doc = open_body(para(QStringLiteral("正文")) + final_sect());
        QVariantMap config = panel_defaults();
        QVariantMap footer = config[QStringLiteral("footer")].toMap();
        footer[QStringLiteral("page_num_format")] = c.format;
        footer[QStringLiteral("note")] = c.note;
        footer[QStringLiteral("page_position")] = c.position;
        footer[QStringLiteral("font_name")] = QStringLiteral("Times New Roman");
        footer[QStringLiteral("font_size")] = 9;
        config[QStringLiteral("footer")] = footer;
        format_with(*doc, config);
        xmlNode* p = first_p(doc->sections()[0].footer());
        EXPECT_EQ(shown(p), c.shown);
        EXPECT_EQ(docx::Paragraph(p, doc.get()).alignment(), c.jc);
        EXPECT_EQ(static_cast<qsizetype>(xml::descendants(p, "br").size()), c.note.count(u'\n'));
        for (xmlNode* r : xml::children(p, "r")) {
            const docx::Run run(r);
            EXPECT_EQ(run.font_name(), QStringLiteral("Times New Roman"));  // a Latin font sets the Latin slots
            EXPECT_EQ(run.size_pt(), 9.0);
            EXPECT_EQ(run.bold(), false);
            EXPECT_EQ(run.italic(), false);
            EXPECT_EQ(run.color(), std::nullopt);
        }
    }
}

// A footer keeps what it shows; the page number is added only where the footer shows
// none, beside its other content, and a second run adds nothing.
TEST(FooterPageNumbers, AFooterShowsItsPageNumberOnceAndKeepsItsOtherContent) {
    const QString page_field = QStringLiteral(
        "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\">%1</w:instrText></w:r>"
        "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>2</w:t></w:r>"
        "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>");
    const QString page = page_field.arg(QStringLiteral(" PAGE "));
    auto text = [](const char* t) { return QStringLiteral("<w:r><w:t xml:space=\"preserve\">%1</w:t></w:r>").arg(QString::fromUtf8(t)); };
    struct Case {
        const char* what;
        QString footer;
        QString note;
        QStringList shown;  // every paragraph of the footer, text boxes and content controls included
    };
    const std::vector<Case> cases = {
        {"Word's page-number control, a second paragraph",
         "<w:sdt><w:sdtPr><w:docPartObj><w:docPartGallery w:val=\"Page Numbers (Bottom of Page)\"/></w:docPartObj>"
         "</w:sdtPr><w:sdtContent><w:p>" + page + "</w:p></w:sdtContent></w:sdt>"
         "<w:p><w:fldSimple w:instr=\"NUMPAGES\"><w:r><w:t>9</w:t></w:r></w:fldSimple></w:p>",
         "", {"{PAGE|2}", ""}},
        {"a simple field", "<w:p>" + text("页 ") + "<w:fldSimple w:instr=\"PAGE\"><w:r><w:t>2</w:t></w:r></w:fldSimple></w:p>",
         "", {"页 "}},
        {"the dashed look, its format switch taken out",
         "<w:p>" + text("- ") + page_field.arg(QStringLiteral(" PAGE \\* ROMAN \\* MERGEFORMAT ")) + text(" -") + "</w:p>",
         "", {"- {PAGE \\* MERGEFORMAT|2} -"}},
        {"第 页 共 页", "<w:p>" + text("第 ") + page + text(" 页 共 ") + page_field.arg(QStringLiteral(" NUMPAGES ")) +
                            text(" 页") + "</w:p>",
         "", {"第 {PAGE|2} 页 共 {NUMPAGES|2} 页"}},
        {"a page number in a text box",
         "<w:p><w:r><w:pict><v:shape><v:textbox><w:txbxContent><w:p>" + page +
             "</w:p></w:txbxContent></v:textbox></v:shape></w:pict></w:r></w:p>",
         "", {"", "{PAGE|2}"}},
        {"a note of the document's own", "<w:p>" + text("内部资料") + "</w:p>", "", {"内部资料", "{PAGE|1}"}},
        {"the same note asked for", "<w:p>" + text("内部资料") + "</w:p>", "内部资料", {"内部资料", "{PAGE|1}"}},
        {"a note beside a page number", "<w:p>" + page + "</w:p>", "内部资料", {"内部资料", "{PAGE|2}"}},
        {"a blank footer", "<w:p/>", "", {"{PAGE|1}"}},
        {"a note that holds the page number", "<w:p/>", "第{页码}页", {"第{PAGE|1}页"}},
    };
    for (const Case& c : cases) {
        auto doc = open_body(para(QStringLiteral("正文")) + final_sect());
        xmlNode* root = install(doc->sections()[0].footer(), c.footer);
        QVariantMap config = panel_defaults();
        QVariantMap footer = config[QStringLiteral("footer")].toMap();
        footer[QStringLiteral("note")] = c.note;
        config[QStringLiteral("footer")] = footer;
        for (int round = 0; round < 2; ++round) {
            format_with(*doc, config);
            QStringList got;
            for (xmlNode* p : xml::descendants(root, "p")) got << shown(p);
            EXPECT_EQ(got, c.shown) << c.what << " round " << round;
            EXPECT_EQ(page_field_count(root), 1) << c.what << " round " << round;
        }
        EXPECT_EQ(doc->sections()[0].page_number_format(), QStringLiteral("decimal")) << c.what;
        // The paragraph that shows the number takes the footer's alignment and font.
        for (const docx::field::Field& f : docx::field::fields(root)) {
            if (!docx::field::is_named(f.instruction, QStringLiteral("PAGE")) || f.simple) continue;
            xmlNode* p = f.begin;
            while (p && !xml::is(p, "p")) p = p->parent;
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(docx::Paragraph(p, doc.get()).alignment(), QStringLiteral("center")) << c.what;
            EXPECT_EQ(docx::Run(f.begin->parent).east_asia_font(), QStringLiteral("宋体")) << c.what;
        }
    }
}

// ---- sections ----------------------------------------------------------------------

TEST(SectionPageRules, FrontMatterAndBodyNumberingPerSection) {
    // Each section with a footer of its own: each shows its own format.
    auto doc = open_body(sections_body(3));
    for (docx::Section& s : doc->sections()) s.footer().create_own();
    EXPECT_EQ(format_with(*doc, panel_defaults()), 3);
    const auto sections = doc->sections();
    const std::vector<std::pair<QString, QString>> expected = {
        {"upperRoman", "{PAGE|1}"}, {"decimal", "{PAGE|1}"}, {"decimal", "{PAGE|1}"}};
    for (size_t i = 0; i < sections.size(); ++i) {
        EXPECT_EQ(sections[i].page_number_format(), expected[i].first) << i;
        // Front matter from I, the body from 1, a later section continuing.
        EXPECT_EQ(sections[i].page_number_start(), i < 2 ? std::optional<int>(1) : std::nullopt) << i;
        EXPECT_EQ(shown(first_p(sections[i].footer())), expected[i].second) << i;
    }
}

TEST(SectionPageRules, LaterSectionsWriteIntoTheFooterTheyInheritAndKeepTheirOwnNumbering) {
    auto doc = open_body(sections_body(3));
    const int parts_before = static_cast<int>(doc->package().part_names().size());
    format_with(*doc, panel_defaults());
    const auto sections = doc->sections();
    // One new header and one new footer part, both referenced by the first section only.
    EXPECT_EQ(static_cast<int>(doc->package().part_names().size()), parts_before + 2);
    EXPECT_FALSE(sections[0].footer().is_linked_to_previous());
    EXPECT_TRUE(sections[1].footer().is_linked_to_previous());
    EXPECT_TRUE(sections[2].header().is_linked_to_previous());
    // The body's line, written last, is what the shared footer shows.
    EXPECT_EQ(shown(first_p(sections[0].footer())), QStringLiteral("{PAGE|1}"));
    EXPECT_EQ(sections[0].page_number_format(), QStringLiteral("upperRoman"));
    EXPECT_EQ(sections[2].page_number_format(), QStringLiteral("decimal"));
    // References stand first in the section properties.
    const auto kids = xml::element_children(sections[0].element());
    ASSERT_GE(kids.size(), 3u);
    EXPECT_EQ(xml::local_name(kids[0]), "headerReference");
    EXPECT_EQ(xml::local_name(kids[1]), "footerReference");
}

TEST(SectionPageRules, RulesApplyOnlyWhenOnAndToSeveralSections) {
    struct Case {
        const char* what;
        int sections;
        QVariant rules_enabled;
        QString first_fmt;
    };
    const std::vector<Case> cases = {
        {"one section", 1, true, "lowerLetter"},
        {"rules off", 2, false, "lowerLetter"},
        {"rules switch missing: on, as the panel opens", 2, QVariant(), "upperRoman"},
        {"two sections", 2, true, "upperRoman"},
    };
    for (const Case& c : cases) {
        auto doc = open_body(sections_body(c.sections));
        QVariantMap config = panel_defaults();
        QVariantMap footer = config[QStringLiteral("footer")].toMap();
        footer[QStringLiteral("page_num_format")] = QStringLiteral("小写字母");
        config[QStringLiteral("footer")] = footer;
        QVariantMap rules = config[QStringLiteral("section_page_rules")].toMap();
        if (c.rules_enabled.isValid()) rules[QStringLiteral("enabled")] = c.rules_enabled;
        else rules.remove(QStringLiteral("enabled"));
        config[QStringLiteral("section_page_rules")] = rules;
        format_with(*doc, config);
        EXPECT_EQ(doc->sections()[0].page_number_format(), c.first_fmt) << c.what;
    }
}

// How pages are numbered, read back per section: format, start ("-" for none).
QStringList numbering(docx::Document& doc) {
    QStringList out;
    for (const docx::Section& s : doc.sections()) {
        const auto start = s.page_number_start();
        out << s.page_number_format().value_or(QStringLiteral("decimal")) + QLatin1Char('/') +
                   (start ? QString::number(*start) : QStringLiteral("-"));
    }
    return out;
}

const QString PAGE_BREAK_P = QStringLiteral("<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>");

TEST(SectionPageRules, FrontMatterRomanBodyArabicFromTheFirstChapter) {
    const QString cover = para(QStringLiteral("某某大学")) + para(QStringLiteral("学位论文")) + PAGE_BREAK_P;
    const QString contents = para(QStringLiteral("目录")) + para(QStringLiteral("第1章 绪论......1")) +
                             para(QStringLiteral("第2章 方法......3")) + para(QStringLiteral("第3章 结论......5"));
    const QString restart = SECT + QStringLiteral("<w:pgNumType w:start=\"1\"/>");
    struct Case {
        const char* what;
        QString body;
        QStringList expected;
        int unnumbered = 0;  // sections before the front matter, which show no number
    };
    const std::vector<Case> cases = {
        // One section: the front matter and the chapter each start a section of their
        // own; the page breaks before them become the section breaks. The cover's
        // section is left as it was.
        {"one section with page breaks",
         cover + contents + PAGE_BREAK_P + para(QStringLiteral("第1章 绪论")) + para(QStringLiteral("正文。")) +
             final_sect(),
         {"decimal/-", "upperRoman/1", "decimal/1"}, 1},
        // A chapter with no page break before it gets one.
        {"no page break before the chapter",
         cover + contents + para(QStringLiteral("第1章 绪论")) + final_sect(),
         {"decimal/-", "upperRoman/1", "decimal/1"}, 1},
        // Already in the scheme: kept; a later section that did not restart continues.
        {"already numbered",
         section_end(QStringLiteral("目录"), SECT + QStringLiteral("<w:pgNumType w:fmt=\"upperRoman\" w:start=\"1\"/>")) +
             section_end(QStringLiteral("第1章 绪论"), SECT + QStringLiteral("<w:pgNumType w:start=\"1\"/>")) +
             para(QStringLiteral("第2章 方法")) + final_sect(),
         {"upperRoman/1", "decimal/1", "decimal/-"}},
        // A later section that the source restarted keeps its restart.
        {"a restart of the source",
         section_end(QStringLiteral("摘要")) + section_end(QStringLiteral("第1章 绪论")) +
             para(QStringLiteral("附录A 数据")) + final_sect(restart),
         {"upperRoman/1", "decimal/1", "decimal/1"}},
        // Front matter in several sections is numbered on from its first page, even
        // where the source restarted each; the body from 1, its later sections on.
        {"abstracts and contents in sections of their own",
         para(QStringLiteral("某某大学")) + section_end(QStringLiteral("学位论文")) +
             section_end(QStringLiteral("摘要"), restart) + section_end(QStringLiteral("Abstract"), restart) +
             contents + section_end(QString()) + section_end(QStringLiteral("第1章 绪论")) +
             section_end(QStringLiteral("第2章 方法")) + para(QStringLiteral("第3章 结论")) + final_sect(),
         {"decimal/-", "upperRoman/1", "upperRoman/-", "upperRoman/-", "decimal/1", "decimal/-", "decimal/-"}, 1},
        // Pages between the cover and the first front-matter title (a form) show no
        // number either.
        {"a form after the cover",
         cover + para(QStringLiteral("毕业设计任务书")) + para(QStringLiteral("课题内容")) + PAGE_BREAK_P +
             para(QStringLiteral("摘要")) + para(QStringLiteral("本文研究排版。")) + PAGE_BREAK_P +
             para(QStringLiteral("第1章 绪论")) + final_sect(),
         {"decimal/-", "upperRoman/1", "decimal/1"}, 1},
        // A declaration is a signed form, no front matter: its pages show no number, and
        // without an abstract or contents the body follows them.
        {"a declaration alone before the chapter",
         cover + para(QStringLiteral("学位论文原创性声明")) + para(QStringLiteral("本人郑重声明。")) + PAGE_BREAK_P +
             para(QStringLiteral("第1章 绪论")) + final_sect(),
         {"decimal/-", "decimal/1"}, 1},
        // No front matter: body from the first page (from 1 without saying so, so that
        // a cover split off later leaves the numbers as they were), no break added.
        {"regulations", para(QStringLiteral("管理规定")) + para(QStringLiteral("第一章 总则")) +
                            section_end(QStringLiteral("第一条 为规范管理，制定本规定。")) +
                            para(QStringLiteral("第二章 附则")) + final_sect(),
         {"decimal/-", "decimal/-"}},
        // A section that ends inside a content control is a section like any other.
        {"section break in a content control",
         para(QStringLiteral("摘要")) + QStringLiteral("<w:sdt><w:sdtContent>") + section_end(QString()) +
             QStringLiteral("</w:sdtContent></w:sdt>") + para(QStringLiteral("第1章 绪论")) + final_sect(),
         {"upperRoman/1", "decimal/1"}},
        // The same after a cover: the front matter gets a break.
        {"a cover, then a break in a content control before the chapter",
         cover + contents + QStringLiteral("<w:sdt><w:sdtContent>") + section_end(QString()) +
             QStringLiteral("</w:sdtContent></w:sdt>") + para(QStringLiteral("第1章 绪论")) + final_sect(),
         {"decimal/-", "upperRoman/1", "decimal/1"}, 1},
        // A cover that is a section of its own already: only the chapter gets a break.
        {"a cover in its own section",
         para(QStringLiteral("某某大学")) + section_end(QStringLiteral("学位论文")) + contents + PAGE_BREAK_P +
             para(QStringLiteral("第1章 绪论")) + final_sect(),
         {"decimal/-", "upperRoman/1", "decimal/1"}, 1},
        // Page breaks that end the last line of the cover and of the contents: the
        // breaks take their places in those paragraphs.
        {"page breaks at the ends of lines",
         para(QStringLiteral("某某大学")) +
             QStringLiteral("<w:p><w:r><w:t>学位论文</w:t></w:r><w:r><w:br w:type=\"page\"/></w:r></w:p>") +
             para(QStringLiteral("目录")) + para(QStringLiteral("第1章 绪论......1")) +
             para(QStringLiteral("第2章 方法......3")) +
             QStringLiteral("<w:p><w:r><w:t>第3章 结论......5</w:t></w:r><w:r><w:br w:type=\"page\"/></w:r></w:p>") +
             para(QStringLiteral("第1章 绪论")) + section_end(QStringLiteral("正文。")) + para(QStringLiteral("附录A")) +
             final_sect(),
         {"decimal/-", "upperRoman/1", "decimal/1", "decimal/-"}, 1},
    };
    for (const Case& c : cases) {
        auto doc = open_body(c.body);
        format_with(*doc, panel_defaults());
        EXPECT_EQ(numbering(*doc), c.expected) << c.what;
        // The numbered sections show the number once, in the section's format (the field
        // carries no switch); the sections before the front matter show none.
        for (const docx::Section& s : doc->sections()) {
            const xmlNode* footer = s.footer().element_if_any();
            if (s.index() < c.unnumbered) {
                EXPECT_TRUE(!footer || page_field_count(footer) == 0) << c.what;
            } else {
                ASSERT_NE(footer, nullptr) << c.what;
                EXPECT_EQ(shown_paragraphs(footer), QStringList{QStringLiteral("{PAGE|1}")}) << c.what;
            }
        }
        // No page break is left right before the chapter: its section begins it.
        const core::DocumentIndex index(*doc);
        if (index.has_front_matter()) {
            const int chapter = index.first_chapter();
            ASSERT_GT(chapter, 0) << c.what;
            EXPECT_NE(index[static_cast<size_t>(chapter - 1)].section, index[static_cast<size_t>(chapter)].section)
                << c.what;
            EXPECT_FALSE(index[static_cast<size_t>(chapter - 1)].page_break) << c.what;
        }
    }
}

TEST(SectionPageRules, DeclarationPagesStandWithTheCoverBeforeTheFrontMatter) {
    auto doc = open_body(para(QStringLiteral("某某大学")) + para(QStringLiteral("学位论文")) + PAGE_BREAK_P +
                         para(QStringLiteral("原创性声明")) + para(QStringLiteral("本人郑重声明。")) + PAGE_BREAK_P +
                         para(QStringLiteral("摘要")) + para(QStringLiteral("本文研究排版。")) + PAGE_BREAK_P +
                         para(QStringLiteral("第1章 绪论")) + final_sect());
    format_with(*doc, panel_defaults());
    EXPECT_EQ(numbering(*doc), (QStringList{"decimal/-", "upperRoman/1", "decimal/1"}));
    const core::DocumentIndex index(*doc);
    auto section_of = [&](const QString& text) {
        for (const core::IndexedParagraph& item : index.paragraphs())
            if (item.text == text) return item.section;
        return -1;
    };
    // The declaration's page shares the cover's unnumbered section; the abstract opens
    // the Roman-numbered front matter.
    EXPECT_EQ(section_of(QStringLiteral("原创性声明")), 0);
    EXPECT_EQ(section_of(QStringLiteral("摘要")), 1);
    const xmlNode* first_footer = doc->sections().front().footer().element_if_any();
    EXPECT_TRUE(!first_footer || page_field_count(first_footer) == 0);
}

// The cover keeps the footer it showed; the front matter, which showed the same footer,
// gets a copy of it with the page number beside its text.
TEST(SectionPageRules, TheCoverKeepsItsFooterAndTheFrontMatterShowsItWithTheNumber) {
    auto doc = open_body(para(QStringLiteral("某某大学")) + section_end(QStringLiteral("学位论文")) +
                         para(QStringLiteral("摘要")) + PAGE_BREAK_P + para(QStringLiteral("第1章 绪论")) + final_sect());
    xmlNode* cover_footer = install(doc->sections()[0].footer(), QStringLiteral("<w:p><w:r><w:t>某某大学</w:t></w:r></w:p>"));
    format_with(*doc, panel_defaults());
    const auto sections = doc->sections();
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_EQ(shown_paragraphs(cover_footer), QStringList{QStringLiteral("某某大学")});
    EXPECT_FALSE(sections[1].footer().is_linked_to_previous());
    EXPECT_EQ(shown_paragraphs(sections[1].footer().element_if_any()),
              (QStringList{QStringLiteral("某某大学"), QStringLiteral("{PAGE|1}")}));
    EXPECT_EQ(sections[2].footer().part_name(), sections[1].footer().part_name());
}

TEST(SectionPageRules, EachPartTakesItsRuleAndTheFooterNoteStays) {
    HeaderFooterConfig config;
    config.footer.note = QStringLiteral("注");
    config.section_page_rules.preface.page_start = 5;
    config.section_page_rules.body.font_name = QStringLiteral("黑体");
    config.section_page_rules.body.page_position = QStringLiteral("右对齐");
    const core::SectionPageRules& rules = config.section_page_rules;
    EXPECT_EQ(HeaderFooterFormatter::_section_rule_for_index(0, 2, rules), rules.preface);
    EXPECT_EQ(HeaderFooterFormatter::_section_rule_for_index(1, 2, rules), rules.body);
    EXPECT_EQ(HeaderFooterFormatter::_section_rule_for_index(0, 1, rules), std::nullopt);
    core::SectionPageRules off = rules;
    off.enabled = false;
    EXPECT_EQ(HeaderFooterFormatter::_section_rule_for_index(0, 2, off), std::nullopt);

    auto doc = open_body(sections_body(2));
    for (docx::Section& s : doc->sections()) s.footer().create_own();
    HeaderFooterFormatter::format_document(*doc, config);
    const auto sections = doc->sections();
    EXPECT_EQ(sections[0].page_number_start(), 5);
    EXPECT_EQ(sections[1].page_number_start(), 1);
    xmlNode* body_footer = first_p(sections[1].footer());
    EXPECT_EQ(shown(body_footer), QStringLiteral("注 {PAGE|1}"));
    EXPECT_EQ(docx::Paragraph(body_footer, doc.get()).alignment(), QStringLiteral("right"));
    EXPECT_EQ(docx::Run(xml::child(body_footer, "r")).east_asia_font(), QStringLiteral("黑体"));
    EXPECT_EQ(docx::Run(xml::child(first_p(sections[0].footer()), "r")).east_asia_font(), QStringLiteral("宋体"));
}

// ---- odd and even pages ------------------------------------------------------------

TEST(OddEvenPages, OnWritesTheEvenHeaderAndFooterAndTheSettingOffKeepsThem) {
    auto doc = open_body(sections_body(2));
    QVariantMap config = panel_defaults();
    config[QStringLiteral("odd_even_different")] = true;
    QVariantMap header = config[QStringLiteral("header")].toMap();
    header[QStringLiteral("content")] = QStringLiteral("论文 {页码}");
    config[QStringLiteral("header")] = header;
    format_with(*doc, config);

    EXPECT_EQ(xml::on_off(doc->settings(), "evenAndOddHeaders"), true);
    const auto sections = doc->sections();
    for (const docx::Section& s : sections) {
        EXPECT_EQ(shown(first_p(s.header(docx::HeaderFooterKind::Even))), QStringLiteral("论文 {PAGE|1}"));
        EXPECT_EQ(shown(first_p(s.footer(docx::HeaderFooterKind::Even))), shown(first_p(s.footer())));
    }
    EXPECT_NE(sections[0].header(docx::HeaderFooterKind::Even).part_name(), sections[0].header().part_name());

    // Unticked takes nothing away: the even pages keep their header and footer, and
    // their page number is not repeated.
    config[QStringLiteral("odd_even_different")] = false;
    format_with(*doc, config);
    EXPECT_EQ(xml::on_off(doc->settings(), "evenAndOddHeaders"), true);
    for (const docx::Section& s : doc->sections()) {
        EXPECT_EQ(shown(first_p(s.header(docx::HeaderFooterKind::Even))), QStringLiteral("论文 {PAGE|1}"));
        EXPECT_EQ(page_field_count(s.footer(docx::HeaderFooterKind::Even).element_if_any()), 1);
    }
}

// A document with even-page and first-page headers and footers keeps them all when the
// settings leave those boxes unticked; its even pages get the page number as well.
TEST(OddEvenPages, EvenAndFirstPageHeadersOfTheDocumentStay) {
    auto doc = open_body(para(QStringLiteral("正文")) + final_sect(SECT + QStringLiteral("<w:titlePg/>")));
    xml::get_or_insert(doc->settings(), "evenAndOddHeaders");
    docx::Section section = doc->sections()[0];
    xmlNode* even_header = install(section.header(docx::HeaderFooterKind::Even),
                                   QStringLiteral("<w:p><w:r><w:t>偶数页页眉</w:t></w:r></w:p>"));
    xmlNode* first_header = install(section.header(docx::HeaderFooterKind::First),
                                    QStringLiteral("<w:p><w:r><w:t>首页页眉</w:t></w:r></w:p>"));
    xmlNode* first_footer = install(section.footer(docx::HeaderFooterKind::First), QStringLiteral("<w:p/>"));
    xmlNode* even_footer = install(section.footer(docx::HeaderFooterKind::Even), QStringLiteral("<w:p/>"));
    format_with(*doc, panel_defaults());

    EXPECT_EQ(xml::on_off(doc->settings(), "evenAndOddHeaders"), true);
    section = doc->sections()[0];
    EXPECT_TRUE(section.different_first_page());
    EXPECT_EQ(section.header(docx::HeaderFooterKind::Even).element_if_any(), even_header);
    EXPECT_EQ(section.header(docx::HeaderFooterKind::First).element_if_any(), first_header);
    EXPECT_EQ(shown_paragraphs(even_header), QStringList{QStringLiteral("偶数页页眉")});
    EXPECT_EQ(shown_paragraphs(first_header), QStringList{QStringLiteral("首页页眉")});
    // The first page shows what it showed; odd and even pages show the number once.
    EXPECT_EQ(page_field_count(first_footer), 0);
    EXPECT_EQ(page_field_count(even_footer), 1);
    EXPECT_EQ(page_field_count(section.footer().element_if_any()), 1);
}

TEST(OddEvenPages, OffAddsNoSettingsPartToAPackageWithoutOne) {
    auto doc = open_body(para(QStringLiteral("正文")) + final_sect());
    format_with(*doc, panel_defaults());
    for (const QString& name : doc->package().part_names()) EXPECT_FALSE(name.contains(QStringLiteral("settings")));
}

TEST(OddEvenPages, TheSettingGoesToItsSchemaPosition) {
    auto doc = open_body(para(QStringLiteral("正文")) + final_sect());
    xmlNode* settings = doc->settings();
    for (xmlNode* n : xml::parse_fragment(settings, "<w:zoom w:percent=\"100\"/><w:defaultTabStop w:val=\"420\"/>"
                                                    "<w:characterSpacingControl w:val=\"compressPunctuation\"/>"))
        xml::append_node(settings, n);
    QVariantMap config = panel_defaults();
    config[QStringLiteral("odd_even_different")] = true;
    format_with(*doc, config);
    QStringList order;
    for (xmlNode* n : xml::element_children(settings)) order << QString::fromUtf8(xml::local_name(n).data(), xml::local_name(n).size());
    EXPECT_EQ(order, (QStringList{"zoom", "defaultTabStop", "evenAndOddHeaders", "characterSpacingControl"}));
}

// ---- saved documents ----------------------------------------------------------------

TEST(HeaderFooterOutput, AFormattedMultiSectionDocumentIsValid) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString in = testsupport::write_docx(dir, QStringLiteral("in.docx"), sections_body(3));
    auto doc = docx::Document::open(in);
    QVariantMap config = panel_defaults();
    config[QStringLiteral("first_page_different")] = true;
    config[QStringLiteral("odd_even_different")] = true;
    QVariantMap header = config[QStringLiteral("header")].toMap();
    header[QStringLiteral("content")] = QStringLiteral("第{页码}页 / 共{总页数}页 {日期}");
    header[QStringLiteral("border_style")] = QStringLiteral("双横线");
    config[QStringLiteral("header")] = header;
    format_with(*doc, config);
    testsupport::save_and_validate(*doc, dir.filePath(QStringLiteral("out.docx")), in);
}

// ---- real documents ----------------------------------------------------------------

// The body's paragraph and table texts and every media part are what formatting the
// header and footer must never touch.
TEST(HeaderFooterCorpus, PanelDefaultsLeaveValidDocumentsWithTheirTextAndMedia) {
    const QStringList files = testsupport::corpus_files();
    if (files.isEmpty()) GTEST_SKIP() << "no corpus beside the checkout";
    QVariantMap odd_even = panel_defaults();
    odd_even[QStringLiteral("odd_even_different")] = true;
    odd_even[QStringLiteral("first_page_different")] = true;
    testsupport::for_each_document(files, [&](const QString& in, const QString& out) {
        for (const QVariantMap& config : {panel_defaults(), odd_even}) {
            const bool even = config[QStringLiteral("odd_even_different")].toBool();
            SCOPED_TRACE(even ? "odd/even" : "panel defaults");
            auto doc = docx::Document::open(in);
            const QStringList texts = testsupport::block_texts(*doc);
            const auto media = testsupport::media_parts(*doc);
            // Every section is treated, also those that page numbering adds.
            const int treated = format_with(*doc, config);
            EXPECT_EQ(treated, static_cast<int>(doc->sections().size()));
            auto saved = testsupport::save_and_validate(*doc, out, in);
            EXPECT_EQ(testsupport::block_texts(*saved), texts);
            EXPECT_EQ(testsupport::media_parts(*saved), media);
            // The body shows a page number, on even pages too; no paragraph of any header
            // or footer shows it twice.
            docx::Section last = saved->sections().back();
            EXPECT_GE(page_field_count(last.footer().element_if_any()), 1);
            if (even) {
                EXPECT_GE(page_field_count(last.footer(docx::HeaderFooterKind::Even).element_if_any()), 1);
            }
            for (docx::Section& s : saved->sections())
                for (const auto kind : {docx::HeaderFooterKind::Default, docx::HeaderFooterKind::First,
                                        docx::HeaderFooterKind::Even})
                    for (const xmlNode* root : {s.header(kind).element_if_any(), s.footer(kind).element_if_any()})
                        for (const int n : page_fields_per_paragraph(root)) EXPECT_LE(n, 1) << s.index();
        }
    });
}

TEST(HeaderFooterCorpus, GeneratedThesisNumbersItsFrontMatterAndBodyBesideItsFooterNote) {
    const QString path = testsupport::corpus_file(QStringLiteral("thesis-zh-generated.docx"));
    if (path.isEmpty()) GTEST_SKIP() << "no corpus beside the checkout";
    auto doc = docx::Document::open(path);
    QVariantMap config = panel_defaults();
    QVariantMap footer = config[QStringLiteral("footer")].toMap();
    footer[QStringLiteral("note")] = QStringLiteral("内部资料");
    config[QStringLiteral("footer")] = footer;
    // The cover, the contents and the body each in a section of their own, and the
    // section the document had after them.
    ASSERT_EQ(format_with(*doc, config), 4);
    const auto sections = doc->sections();
    ASSERT_EQ(sections.size(), 4u);
    // The footer showed "内部资料" on every page: the cover keeps it without a number, the
    // other pages show it once with the number beside it.
    EXPECT_EQ(shown_paragraphs(sections[0].footer().element_if_any()), QStringList{QStringLiteral("内部资料")});
    for (size_t i = 1; i < sections.size(); ++i)
        EXPECT_EQ(shown_paragraphs(sections[i].footer().element_if_any()),
                  (QStringList{QStringLiteral("内部资料"), QStringLiteral("{PAGE|1}")}))
            << i;
    EXPECT_EQ(sections[1].page_number_format(), QStringLiteral("upperRoman"));
    EXPECT_EQ(sections[1].page_number_start(), 1);
    EXPECT_EQ(sections[2].page_number_format(), QStringLiteral("decimal"));
    EXPECT_EQ(sections[2].page_number_start(), 1);
    EXPECT_EQ(sections[3].page_number_format(), QStringLiteral("decimal"));
    EXPECT_EQ(sections[3].page_number_start(), std::nullopt);
    // The chapter opens the body's section, and no page break is left behind it.
    const core::DocumentIndex index(*doc);
    ASSERT_GE(index.first_chapter(), 0);
    EXPECT_EQ(index[static_cast<size_t>(index.first_chapter())].section, 2);
    EXPECT_FALSE(index[static_cast<size_t>(index.first_chapter() - 1)].page_break);
}

}  // namespace
