// Template data from rules texts and template documents, and its application to a
// target document.
#include "core/document_index.h"
#include "core/header_footer_formatter.h"
#include "core/template/template_apply.h"
#include "core/template/template_data.h"
#include "docx/document.h"
#include "docx/xml.h"
#include "docx/docx_fixture.h"
#include "support/corpus_check.h"
#include "support/test_support.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace core::tmpl;
namespace x = docx::xml;

namespace {

TemplateData rules(const QString& text) {
    TemplateData data;
    _apply_rule_text(data, text);
    return data;
}

QString attr(const xmlNode* n, const char* local) { return x::attr_or(n, local); }

xmlNode* spacing(const docx::Paragraph& p) { return x::child(p.ppr_if_any(), "spacing"); }
xmlNode* ind(const docx::Paragraph& p) { return x::child(p.ppr_if_any(), "ind"); }

}  // namespace

// ---- line rules ----------------------------------------------------------------------

struct RuleCase {
    const char* text;
    std::vector<std::pair<const char*, const char*>> expected;  // key → value ("" = absent)
};

TEST(TemplateRules, LineRulesSetTheKeysOfTheirArea) {
    const std::vector<RuleCase> cases = {
        {"一级标题：字体=黑体；字号=三号；加粗=是；对齐=居中；段前距=12pt",
         {{"heading.1.font", "黑体 Bold"}, {"heading.1.size", "三号"}, {"heading.1.alignment", "居中"}, {"heading.1.before", "12pt"}}},
        {"页眉：字体=宋体；字号=小五；内容=某某大学学位论文",
         {{"header.font", "宋体 小五"}, {"header.content", "某某大学学位论文"}}},
        {"图题注：字体=宋体；字号=五号；对齐=居中；段后距=6pt；颜色=#FF0000",
         {{"caption.figure", "宋体 五号"}, {"caption.alignment", "居中"}, {"caption.spacing", "6pt"}, {"caption.figure.color", ""},
          {"caption.color", ""}}},
        {"封面主标题：字体=黑体；字号=二号；颜色=#C00000", {{"cover.title_font", "黑体 二号"}, {"cover.title_color", "#C00000"}}},
        // Half-width colon, ";" and "=" work as well; spaces around the pieces are trimmed.
        {"正文: 字体 = 宋体 ; 字号 = 小四 ; 行距 = 1.5倍行距 ; 首行缩进 = 2字符",
         {{"body.font", "宋体"}, {"body.size", "小四"}, {"body.line_spacing", "1.5倍行距"}, {"body.indent", "2字符"}}},
        // Of 对齐 and 对齐方式 the later field in the table wins; of a repeated name the later piece.
        {"页脚：对齐方式=右对齐；对齐=左对齐；字体=宋体；字体=黑体", {{"footer.alignment", "右对齐"}, {"footer.font", "黑体"}}},
        {"标题：字体=黑体", {{"heading.1.font", ""}}},
        {"五级标题：加粗=1", {{"heading.5.font", "Bold"}}},
        {"封面日期：字体=楷体；字号=14pt", {{"cover.date_font", "楷体 14pt"}}},
        {"目录：字体=宋体；行距=固定值20磅", {{"toc.font", "宋体"}, {"toc.line_spacing", "固定值20磅"}}},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.text);
        const TemplateData data = rules(QString::fromUtf8(c.text));
        for (const auto& [key, value] : c.expected) EXPECT_EQ(_value(data, key), QString::fromUtf8(value)) << key;
    }
    EXPECT_TRUE(rules(QStringLiteral("标题：字体=黑体")).isEmpty());
}

TEST(TemplateRules, CombinedFontKeepsWhatTheRuleDoesNotName) {
    struct Case {
        const char* current;
        std::vector<std::pair<const char*, const char*>> values;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"黑体 16pt", {{"字体", "宋体"}}, "宋体 16pt"},
        {"黑体 16pt", {{"加粗", "否"}}, "黑体 16pt"},
        {"黑体 Bold 16pt", {{"加粗", "否"}}, "黑体 16pt"},
        {"黑体 16pt", {{"加粗", "是"}}, "黑体 16pt Bold"},
        {"黑体 Bold", {{"加粗", "true"}}, "黑体 Bold"},
        {"黑体 16pt", {{"字号", "三号"}}, "黑体 三号"},
        // A size in words stays part of the font the next time.
        {"黑体 三号", {{"字号", "12pt"}}, "黑体 三号 12pt"},
        // No word boundary between a Chinese name and a number: "宋体16pt" keeps its size in the font.
        {"宋体16pt", {{"字号", "10pt"}}, "宋体16pt 10pt"},
        {"", {{"加粗", "maybe"}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        TemplateData data{{QStringLiteral("k"), QString::fromUtf8(c.current)}};
        RuleValues values;
        for (const auto& [k, v] : c.values) values.insert(QString::fromUtf8(k), QString::fromUtf8(v));
        _apply_combined_font(data, QStringLiteral("k"), values);
        EXPECT_EQ(data.value(QStringLiteral("k")), QString::fromUtf8(c.expected));
    }
}

TEST(TemplateRules, MarkdownRowsStandForTheirRules) {
    const TemplateData data = rules(QStringLiteral(
        "| 部分 | 字体 | 字号 | 对齐方式 | 加粗 | 备注 |\n"
        "| --- | --- | --- | --- | --- | --- |\n"
        "| 图/表题注（图1-1） | 宋体 | 五号 | 居中 | ❌ | 段前/段后各0.5行 |\n"
        "| 一级标题（第1章） | 黑体 | 三号 | 居中 | ✅ | 段前/段后各24pt，1.5倍行距 |\n"
        "| 正文 | 宋体 | 小四 | 两端对齐 | ❌ | 1.25 倍行距 |\n"
        "| 页眉/页脚 | 宋体 | 小五 | 页眉居中，页脚居中 | ❌ |\n"
        "| 封面标题 | 黑体 | 二号 | 居中 | ✅ |\n"
        "| 四级标题 | 黑体 | 小四 | 左对齐 | ✅ |\n"
        "| 正文 | 宋体 | 小四 |\n"));
    EXPECT_EQ(_value(data, "caption.figure"), "宋体 五号");
    EXPECT_EQ(_value(data, "caption.table"), "宋体 五号");
    EXPECT_EQ(_value(data, "caption.alignment"), "居中");
    EXPECT_EQ(_value(data, "caption.spacing"), "0.5行");
    EXPECT_EQ(_value(data, "caption.before"), "0.5行");  // "各": before and after alike
    EXPECT_EQ(_value(data, "heading.1.font"), "黑体 Bold");
    EXPECT_EQ(_value(data, "heading.1.before"), "24pt");
    EXPECT_EQ(_value(data, "heading.1.after"), "24pt");
    EXPECT_EQ(_value(data, "heading.1.line_spacing"), "1.5倍行距");
    EXPECT_EQ(_value(data, "body.line_spacing"), "1.25倍行距");
    EXPECT_EQ(_value(data, "body.alignment"), "两端对齐");
    EXPECT_EQ(_value(data, "header.alignment"), "居中");
    EXPECT_EQ(_value(data, "footer.font"), "宋体 小五");
    EXPECT_EQ(_value(data, "cover.title_font"), "黑体 二号 Bold");
    // Rows that name no known part, header rows and rows of fewer than five cells fall away.
    EXPECT_FALSE(data.contains(QStringLiteral("heading.4.font")));
    EXPECT_FALSE(data.contains(QStringLiteral("部分")));
}

TEST(TemplateRules, DescriptionRulesReadTheSentencesOfAFormatGuide) {
    const TemplateData data = rules(QStringLiteral(
        "**封面要求**\n"
        "顶部：学校LOGO/名称（居中）\n"
        "中间：论文标题（黑体二号，居中）\n"
        "下方：副标题（宋体三号，居中）\n"
        "底部：作者、导师、提交日期（楷体四号，居中）\n"
        "一级目录：章标题（黑体小四，左对齐）\n"
        "二级目录：节标题，缩进2字符\n"
        "目录页码右对齐，使用点线连接标题与页码\n"
        "正文每段首行缩进2字符，段前/段后0行，1.5 倍行距\n"
        "- 页眉：1.5cm，奇数页\n"
        "页眉：奇数页为 某某大学硕士学位论文（宋体五号，居中）\n"
        "封面、声明、摘要、目录：使用罗马数字，居中\n"
        "正文及以后：使用阿拉伯数字，居中，从正文第 1 页开始\n"
        "图题注：编号格式为“图1-1”\n"
        "表题注：编号格式为\"表1-1\"\n"));
    const std::vector<std::pair<const char*, const char*>> expected = {
        {"cover.logo_position", "顶部居中"},
        {"cover.title_position", "中间居中"},
        {"cover.subtitle_position", "下方居中"},
        {"cover.date_position", "底部居中"},
        {"cover.date_font", "楷体 四号"},
        {"toc.font", "黑体"},
        {"toc.size", "小四"},
        {"toc.alignment", "左对齐"},
        {"toc.indent", "二级：2字符"},
        {"toc.page_style", "右对齐，点线连接"},
        {"body.indent", "2字符"},
        {"body.before", "0行"},
        {"body.after", "0行"},
        {"body.line_spacing", "1.5倍行距"},
        {"header.distance", "1.5cm"},
        {"header.content", "某某大学硕士学位论文"},
        {"header.font", "宋体 五号"},
        {"header.alignment", "居中"},
        {"footer.content", "页码"},
        {"footer.page_format", "阿拉伯数字"},
        {"footer.cover_page_rule", "使用罗马数字，居中"},
        {"footer.toc_page_rule", "使用罗马数字，居中"},
        {"footer.body_page_rule", "使用阿拉伯数字，居中，从正文第1页开始"},
        {"caption.numbering", "图1-1 / 表1-1"},
    };
    for (const auto& [key, value] : expected) EXPECT_EQ(_value(data, key), QString::fromUtf8(value)) << key;
}

TEST(TemplateRules, RuleLinesAndUsableData) {
    const std::vector<std::pair<const char*, bool>> lines = {
        {"一级标题：字体=黑体", true},   {"  正文 : 字号=小四", true}, {"页眉", true},
        {"目录：", true},                {"封面日期:字体=宋体", true}, {"标题：字体=黑体", false},
        {"正文内容：这是一段话", false}, {"", false},                  {"第一章 绪论", false},
    };
    for (const auto& [text, expected] : lines) EXPECT_EQ(_is_rule_line(QString::fromUtf8(text)), expected) << text;

    const std::vector<std::pair<TemplateData, bool>> data = {
        {{}, false},
        {{{"cover.logo_position", "未识别"}}, false},
        {{{"cover.logo_position", "居中"}}, true},
        {{{"caption.figure", "宋体 五号"}, {"caption.alignment", "居中"}}, false},
        {{{"heading.1.font", ""}}, false},
        {{{"footer.page_format", "阿拉伯数字"}}, true},
        {{{"toc.font", "宋体"}}, true},
    };
    for (const auto& [d, usable] : data) EXPECT_EQ(_has_effective_template_config(d), usable) << QStringList(d.keys()).join(',').toStdString();
}

TEST(TemplateRules, RulesFilesInUtf8WithMarkAndInGb18030) {
    const QString text = QStringLiteral("一级标题：字体=黑体；字号=三号\n正文：字体=宋体；首行缩进=2字符\n");
    QStringEncoder gb("GB18030");
    ASSERT_TRUE(gb.isValid());
    const QByteArray gb_bytes = gb.encode(text);
    const std::vector<std::pair<const char*, QByteArray>> files = {
        {"utf8.txt", text.toUtf8()},
        {"bom.txt", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
        {"gb.TXT", gb_bytes},
    };
    QTemporaryDir dir;
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(QString::fromLatin1(name));
        testsupport::write_file(path, bytes);
        const TemplateData data = load_template(path);
        EXPECT_EQ(_value(data, "heading.1.font"), "黑体");
        EXPECT_EQ(_value(data, "body.indent"), "2字符");
    }
    EXPECT_NE(gb_bytes, text.toUtf8());
    // Other extensions and missing files are errors with a message for the user.
    testsupport::write_file(dir.filePath("rules.md"), text.toUtf8());
    try {
        load_template(dir.filePath("rules.md"));
        ADD_FAILURE() << "a .md template was accepted";
    } catch (const TemplateError& e) {
        EXPECT_EQ(e.message(), "不支持的模板文件格式");
    }
    EXPECT_THROW(load_template(dir.filePath("missing.txt")), TemplateError);
    testsupport::write_file(dir.filePath("broken.docx"), "not a zip");
    EXPECT_THROW(load_template(dir.filePath("broken.docx")), TemplateError);
}

// ---- extraction from a document --------------------------------------------------------

TEST(TemplateExtraction, ParagraphValuesFollowTheStyleChainAndRuleLinesOverride) {
    QTemporaryDir dir;
    const QString body = QStringLiteral(
        // Heading 1 of the fixture styles, with direct run formatting.
        "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/><w:spacing w:before=\"240\" w:after=\"120\" w:line=\"360\" w:lineRule=\"auto\"/>"
        "<w:jc w:val=\"center\"/></w:pPr><w:r><w:rPr><w:rFonts w:ascii=\"Arial\" w:eastAsia=\"黑体\"/><w:b/><w:sz w:val=\"32\"/>"
        "<w:color w:val=\"1f3864\"/></w:rPr><w:t>第1章 绪论</w:t></w:r></w:p>"
        "<w:p><w:pPr><w:spacing w:line=\"400\" w:lineRule=\"exact\"/><w:ind w:firstLineChars=\"200\" w:firstLine=\"480\"/></w:pPr>"
        "<w:r><w:rPr><w:rFonts w:eastAsia=\"宋体\"/><w:sz w:val=\"24\"/></w:rPr><w:t>这是正文段落，用于说明模板的正文格式。</w:t></w:r></w:p>"
        "<w:p><w:pPr><w:pStyle w:val=\"Heading2\"/><w:ind w:hanging=\"420\"/></w:pPr><w:r><w:t>1.1 研究背景</w:t></w:r></w:p>"
        "<w:p><w:pPr><w:jc w:val=\"center\"/><w:spacing w:after=\"120\"/></w:pPr><w:r><w:rPr><w:sz w:val=\"21\"/></w:rPr><w:t>图1-1 系统结构</w:t></w:r><w:r><w:object/></w:r></w:p>"  // a caption holding its object
        "<w:p><w:r><w:t>正文：行距=最小值20磅</w:t></w:r></w:p>");
    const QString path = testsupport::write_docx(dir, QStringLiteral("t.docx"), body);
    const TemplateData data = load_template(path);
    EXPECT_EQ(_value(data, "heading.1.font"), "黑体 Bold");
    EXPECT_EQ(_value(data, "heading.1.size"), "16pt");
    EXPECT_EQ(_value(data, "heading.1.color"), "#1F3864");
    EXPECT_EQ(_value(data, "heading.1.alignment"), "居中");
    EXPECT_EQ(_value(data, "heading.1.before"), "12pt");
    EXPECT_EQ(_value(data, "heading.1.after"), "6pt");
    EXPECT_EQ(_value(data, "heading.1.line_spacing"), "1.5 倍行距");
    EXPECT_EQ(_value(data, "heading.2.indent"), "-21pt");
    EXPECT_EQ(_value(data, "body.font"), "宋体");
    EXPECT_EQ(_value(data, "body.size"), "12pt");
    EXPECT_EQ(_value(data, "body.indent"), "2字符");
    EXPECT_EQ(_value(data, "caption.figure"), "10.5pt");
    EXPECT_EQ(_value(data, "caption.alignment"), "居中");
    EXPECT_EQ(_value(data, "caption.spacing"), "6pt");
    // The rule line in the document wins over the extracted exact 20pt, and is not body text.
    EXPECT_EQ(_value(data, "body.line_spacing"), "最小值20磅");
    // Nothing was found for the cover (no page break) but the logo position.
    EXPECT_EQ(_value(data, "cover.logo_position"), "未识别");
    EXPECT_FALSE(data.contains(QStringLiteral("cover.title_font")));
    EXPECT_TRUE(_has_effective_template_config(data));
}

TEST(TemplateExtraction, OnlyCaptionsMakeNoUsableTemplate) {
    QTemporaryDir dir;
    const QString path = testsupport::write_docx(
        dir, QStringLiteral("c.docx"), QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"Caption\"/></w:pPr><w:r><w:t>图1-1 系统结构</w:t></w:r></w:p>"));
    const TemplateData data = load_template(path);
    EXPECT_TRUE(data.contains(QStringLiteral("caption.figure")));
    EXPECT_FALSE(_has_effective_template_config(data));
}

TEST(TemplateExtraction, ThesisTemplateGivesWhatItsStylesSay) {
    const QString file = testsupport::corpus_file(QStringLiteral("thesis-template-zh.docx"));
    if (file.isEmpty()) GTEST_SKIP() << "corpus absent";
    const TemplateData data = load_template(file);
    // Checked by hand against word/styles.xml:
    //  heading 1: w:sz 32, w:b, w:jc center, spacing before/after 160, line 360 auto;
    //  heading 2: w:sz 28, eastAsia 宋体, w:b, spacing before 120;
    //  论文正文 (the body style): w:sz 24, firstLineChars 200, line 360 auto;
    //  图片标签 (figure captions): afterLines 25, jc center.
    EXPECT_EQ(_value(data, "heading.1.size"), "16pt");
    EXPECT_TRUE(_value(data, "heading.1.font").endsWith("Bold"));
    EXPECT_EQ(_value(data, "heading.1.alignment"), "居中");
    EXPECT_EQ(_value(data, "heading.1.before"), "8pt");
    EXPECT_EQ(_value(data, "heading.2.font"), "宋体 Bold");
    EXPECT_EQ(_value(data, "heading.2.size"), "14pt");
    EXPECT_EQ(_value(data, "heading.2.before"), "6pt");
    EXPECT_EQ(_value(data, "heading.3.size"), "12pt");
    EXPECT_EQ(_value(data, "body.size"), "12pt");
    EXPECT_EQ(_value(data, "body.indent"), "2字符");
    EXPECT_EQ(_value(data, "body.line_spacing"), "1.5 倍行距");
    EXPECT_EQ(_value(data, "caption.alignment"), "居中");
    EXPECT_EQ(_value(data, "caption.spacing"), "0.25行");
    EXPECT_FALSE(_value(data, "caption.figure").isEmpty());
    EXPECT_EQ(_value(data, "header.content"), "东南大学硕士学位论文");
    EXPECT_EQ(_value(data, "header.font"), "宋体 9pt");
    EXPECT_EQ(_value(data, "footer.page_style"), "页码");
    EXPECT_EQ(_value(data, "toc.page_style"), "点状引导线");
    EXPECT_TRUE(_has_effective_template_config(data));
}

// ---- application -------------------------------------------------------------------

TEST(TemplateApplication, ValueTextsBecomeNumbers) {
    const std::vector<std::tuple<const char*, double, double>> sizes = {
        {"三号", 0, 16}, {"黑体 小四", 0, 12}, {"小初", 0, 36}, {"10.5pt", 0, 10.5}, {"１２pt", 0, 12},
        {"六号", 7, 7.5}, {"", 1.5, 1.5},      {"五号", 0, 10.5}, {"小四号", 0, 12}, {"宋体小六", 0, 6.5}};
    for (const auto& [text, fallback, expected] : sizes) EXPECT_DOUBLE_EQ(_size_number(QString::fromUtf8(text), fallback), expected) << text;
    EXPECT_DOUBLE_EQ(_spacing_pt(QStringLiteral("0.5行"), 12), 6);
    EXPECT_DOUBLE_EQ(_spacing_pt(QStringLiteral("12pt"), 12), 12);
    EXPECT_DOUBLE_EQ(_distance_mm(QStringLiteral("1.5 cm"), 15), 15);
    EXPECT_DOUBLE_EQ(_distance_mm(QStringLiteral("20mm"), 15), 20);
    EXPECT_DOUBLE_EQ(_distance_mm(QString(), 15), 15);
    EXPECT_EQ(_combined_font_name(QStringLiteral("方正小标宋 二号 Bold")), "方正小标宋");
    EXPECT_EQ(_combined_font_name(QStringLiteral("黑体 Bold 16pt")), "黑体");
}

TEST(TemplateApplication, LineSpacingAndIndentTexts) {
    struct Case {
        const char* text;
        const char* line;
        const char* rule;
    };
    const std::vector<Case> spacing_cases = {
        {"1.5 倍行距", "360", "auto"}, {"2", "480", "auto"},        {"单倍行距", "240", "auto"},
        {"20pt", "400", "exact"},      {"固定值20磅", "400", "exact"}, {"最小值20磅", "400", "atLeast"},
        {"双倍行距", "480", "auto"},
    };
    for (const Case& c : spacing_cases) {
        SCOPED_TRACE(c.text);
        QTemporaryDir dir;
        auto doc = docx::Document::open(testsupport::write_docx(dir, "s.docx", "<w:p><w:r><w:t>x</w:t></w:r></w:p>"));
        docx::Paragraph p = doc->paragraphs().at(0);
        EXPECT_TRUE(_set_line_spacing(p, QString::fromUtf8(c.text)));
        EXPECT_EQ(attr(spacing(p), "line"), c.line);
        EXPECT_EQ(attr(spacing(p), "lineRule"), c.rule);
    }
    struct Indent {
        const char* text;
        double font;
        std::vector<std::pair<const char*, const char*>> attrs;  // "" = absent
    };
    const std::vector<Indent> indent_cases = {
        {"2字符", 12, {{"firstLineChars", "200"}, {"firstLine", "480"}, {"hanging", ""}}},
        {"2字符", 10.5, {{"firstLineChars", "200"}, {"firstLine", "420"}}},
        {"0.5行", 12, {{"firstLine", "120"}, {"firstLineChars", ""}}},
        {"24pt", 12, {{"firstLine", "480"}}},
        {"-21pt", 12, {{"hanging", "420"}, {"firstLine", ""}}},
    };
    for (const Indent& c : indent_cases) {
        SCOPED_TRACE(c.text);
        QTemporaryDir dir;
        auto doc = docx::Document::open(testsupport::write_docx(
            dir, "i.docx", "<w:p><w:pPr><w:ind w:hangingChars=\"100\" w:hanging=\"210\"/></w:pPr><w:r><w:t>x</w:t></w:r></w:p>"));
        docx::Paragraph p = doc->paragraphs().at(0);
        _set_first_line_indent(p, QString::fromUtf8(c.text), c.font);
        for (const auto& [name, value] : c.attrs) EXPECT_EQ(attr(ind(p), name), value) << name;
    }
}

TEST(TemplateApplication, KindsTakeTheirValuesAndNothingElseChanges) {
    QTemporaryDir dir;
    const QString body = QStringLiteral(
        "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>第1章 绪论</w:t></w:r></w:p>"
        "<w:p><w:r><w:t>正文第一段，介绍研究的背景与意义。</w:t></w:r></w:p>"
        "<w:p><w:pPr><w:pStyle w:val=\"Heading3\"/><w:spacing w:before=\"100\"/></w:pPr>"
        "<w:r><w:rPr><w:sz w:val=\"26\"/></w:rPr><w:t>1.1.1 细节</w:t></w:r></w:p>"
        "<w:p><w:pPr><w:pStyle w:val=\"Caption\"/></w:pPr><w:r><w:t xml:space=\"preserve\">图 </w:t></w:r>"
        "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> SEQ 图 \\* ARABIC </w:instrText></w:r>"
        "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>1</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"
        "<w:r><w:t xml:space=\"preserve\"> 结构</w:t></w:r></w:p>"
        "<w:p><w:r><w:t>第二段正文，说明方法。</w:t></w:r></w:p>");
    const QString in = testsupport::write_docx(dir, QStringLiteral("in.docx"), body);
    const TemplateData data{{"heading.1.font", "黑体 Bold"},  {"heading.1.size", "三号"},
                            {"body.font", "宋体"},            {"body.size", "小四"},
                            {"body.indent", "2字符"},         {"body.line_spacing", "固定值20磅"},
                            {"body.color", "#1F3864"},        {"caption.figure", "楷体 五号"},
                            {"caption.alignment", "居中"},    {"caption.spacing", "6pt"}};
    auto doc = docx::Document::open(in);
    const QStringList before = testsupport::paragraph_texts(*doc);
    const ApplyCounts counts = _apply_detected_styles(*doc, data);
    EXPECT_EQ(counts.headings, 1);
    EXPECT_EQ(counts.body, 2);
    EXPECT_EQ(counts.captions, 1);
    auto out = testsupport::save_and_validate(*doc, dir.filePath("out.docx"), in);
    EXPECT_EQ(testsupport::paragraph_texts(*out), before);
    const auto ps = out->paragraphs();
    ASSERT_EQ(ps.size(), 5u);
    // Level 1: 黑体 for East Asian text (Latin text keeps its font), 16 pt, bold.
    const docx::Run h1 = ps[0].runs().at(0);
    EXPECT_EQ(h1.font_name(), std::nullopt);
    EXPECT_EQ(h1.east_asia_font(), "黑体");
    EXPECT_EQ(h1.size_pt(), 16);
    EXPECT_EQ(h1.bold(), true);
    // Level 3 has no values: it keeps its own look and gets no body formatting.
    EXPECT_EQ(ps[2].runs().at(0).size_pt(), 13);
    EXPECT_EQ(ps[2].runs().at(0).font_name(), std::nullopt);
    EXPECT_EQ(attr(spacing(ps[2]), "before"), "100");
    EXPECT_EQ(ind(ps[2]), nullptr);
    // Body: 2 characters, exact 20 pt, colour.
    for (int i : {1, 4}) {
        EXPECT_EQ(attr(ind(ps[i]), "firstLineChars"), "200");
        EXPECT_EQ(attr(ind(ps[i]), "firstLine"), "480");
        EXPECT_EQ(attr(spacing(ps[i]), "lineRule"), "exact");
        EXPECT_EQ(attr(spacing(ps[i]), "line"), "400");
        EXPECT_EQ(ps[i].runs().at(0).color(), "1F3864");
        EXPECT_EQ(ps[i].runs().at(0).east_asia_font(), "宋体");
    }
    // Caption: its field is whole, its runs in 楷体 10.5 pt, centred, 6 pt after.
    EXPECT_EQ(x::descendants(ps[3].element(), "fldChar").size(), 3u);
    EXPECT_EQ(x::descendants(ps[3].element(), "instrText").size(), 1u);
    EXPECT_EQ(ps[3].runs().at(0).east_asia_font(), "楷体");
    EXPECT_EQ(ps[3].runs().at(0).size_pt(), 10.5);
    EXPECT_EQ(ps[3].alignment(), "center");
    EXPECT_EQ(attr(spacing(ps[3]), "after"), "120");
    // The caption's table look is not touched: no table properties were written.
    EXPECT_TRUE(out->tables().empty());
}

TEST(TemplateApplication, HeaderFooterConfigFromTheData) {
    const TemplateData data{{"header.content", "某某大学"}, {"header.font", "宋体 小五"}, {"header.distance", "1.5 cm"},
                            {"footer.font", "黑体 10pt"}};
    const std::optional<core::HeaderFooterConfig> config = _header_footer_config(data, 3);
    ASSERT_TRUE(config);
    EXPECT_EQ(config->header.content, "某某大学");
    EXPECT_EQ(config->header.font_name, "宋体");
    EXPECT_DOUBLE_EQ(config->header.font_size, 9);
    EXPECT_DOUBLE_EQ(config->header.top_margin, 15);
    EXPECT_EQ(config->footer.font_name, "黑体");
    EXPECT_TRUE(config->section_page_rules.enabled);
    EXPECT_EQ(config->section_page_rules.preface.page_num_format, "罗马数字（大写）");
    EXPECT_EQ(config->section_page_rules.body.page_num_format, "阿拉伯数字");
    EXPECT_FALSE(_header_footer_config(data, 1)->section_page_rules.enabled);
    // Chapters that begin in the first section: no front matter to number apart, and a
    // Roman format from the template's front matter does not number the chapters.
    TemplateData roman = data;
    roman.insert("footer.page_format", "罗马数字");
    const std::optional<core::HeaderFooterConfig> together = _header_footer_config(roman, 2, 0);
    ASSERT_TRUE(together);
    EXPECT_FALSE(together->section_page_rules.enabled);
    EXPECT_EQ(together->footer.page_num_format, "阿拉伯数字");
    EXPECT_EQ(_header_footer_config(roman, 3, 1)->section_page_rules.preface.page_num_format, "罗马数字");
    EXPECT_FALSE(_header_footer_config({{"body.font", "宋体"}}, 2).has_value());
}

// ---- doing no harm ------------------------------------------------------------------------

namespace {

QString r(const QString& text, const QString& rpr = {}) {
    return QStringLiteral("<w:r>%1<w:t xml:space=\"preserve\">%2</w:t></w:r>")
        .arg(rpr.isEmpty() ? QString() : QStringLiteral("<w:rPr>%1</w:rPr>").arg(rpr), text);
}
QString para(const QString& runs, const QString& ppr = {}) {
    return QStringLiteral("<w:p>%1%2</w:p>").arg(ppr.isEmpty() ? QString() : QStringLiteral("<w:pPr>%1</w:pPr>").arg(ppr), runs);
}
const QString PAGE_BREAK = QStringLiteral("<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>");

// A thesis in small: a cover, a declaration, an abstract and a chapter, each on its own page.
QString small_thesis() {
    return para(r("某某大学", "<w:b/><w:sz w:val=\"72\"/>"), "<w:jc w:val=\"center\"/>") +
           para(r("硕士学位论文", "<w:sz w:val=\"52\"/>"), "<w:jc w:val=\"center\"/>") +
           para(r("论文题目：基于深度学习的图像识别研究")) + para(r("作者姓名：张三")) +
           para(r("二〇二四年五月"), "<w:jc w:val=\"center\"/>") + PAGE_BREAK +
           para(r("学位论文独创性声明", "<w:b/><w:sz w:val=\"32\"/>"), "<w:jc w:val=\"center\"/>") +
           para(r("本人声明所呈交的学位论文是我个人在导师指导下进行的研究工作及取得的研究成果。")) + PAGE_BREAK +
           para(r("摘要"), "<w:pStyle w:val=\"Heading1\"/>") +
           para(r("本文研究了图像识别的方法，在公开数据集上取得了较好的效果。")) + PAGE_BREAK +
           para(r("第1章 绪论"), "<w:pStyle w:val=\"Heading1\"/>") +
           para(r("本章介绍研究背景，所用网络为") +
                r("ResNet", "<w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\"/>") + r("。")) +
           para(r("注意：正式提交前删除本段说明文字。", "<w:color w:val=\"FF0000\"/>")) +
           para(r("研究表明，这一方法在多种场景下都有效。"));
}

const TemplateData THESIS_TEMPLATE{{"cover.title_font", "黑体 二号"}, {"cover.subtitle_font", "黑体 三号"},
                                   {"heading.1.font", "黑体 Bold"},  {"heading.1.size", "三号"},
                                   {"heading.1.alignment", "居中"},  {"body.font", "宋体"},
                                   {"body.size", "小四"},            {"body.color", "#000000"},
                                   {"body.indent", "2字符"},         {"body.alignment", "两端对齐"}};

int find(const std::vector<docx::Paragraph>& ps, const QString& text) {
    for (std::size_t i = 0; i < ps.size(); ++i)
        if (ps[i].text().trimmed() == text) return static_cast<int>(i);
    return -1;
}

}  // namespace

TEST(TemplateNoHarm, PagesBeforeTheFrontMatterStayAsTheyWere) {
    QTemporaryDir dir;
    const QString in = testsupport::write_docx(dir, QStringLiteral("in.docx"), small_thesis());
    auto doc = docx::Document::open(in);
    const auto before = doc->paragraphs();
    const int abstract = find(before, QStringLiteral("摘要"));
    ASSERT_GT(abstract, 0);
    QStringList xml_before;
    for (int i = 0; i < abstract; ++i) xml_before << x::serialize(before[static_cast<std::size_t>(i)].element());
    ASSERT_TRUE(core::DocumentIndex(*doc).has_cover());

    // The template defines the cover's title and subtitle: the cover keeps its own look all
    // the same, as the declaration does.
    const ApplyCounts counts = _apply_detected_styles(*doc, THESIS_TEMPLATE);
    auto out = testsupport::save_and_validate(*doc, dir.filePath(QStringLiteral("out.docx")), in);
    const auto ps = out->paragraphs();
    for (int i = 0; i < abstract - 1; ++i)  // the last, a page break, may take a section break
        EXPECT_EQ(x::serialize(ps[static_cast<std::size_t>(i)].element()), xml_before[i]) << i;
    EXPECT_GE(counts.left_alone, 7);  // the cover's five lines and the declaration's two
    EXPECT_TRUE(_left_alone_notice(counts).startsWith(QString::number(counts.left_alone) + " 个段落"));
    EXPECT_EQ(_left_alone_notice(ApplyCounts{}), "");
    // From the abstract on, the template applies.
    const docx::Paragraph summary = ps[static_cast<std::size_t>(abstract + 1)];
    EXPECT_EQ(summary.runs().at(0).size_pt(), 12);
    EXPECT_EQ(attr(ind(summary), "firstLineChars"), "200");
    EXPECT_EQ(attr(ind(summary), "firstLine"), "480");
    const docx::Paragraph chapter = ps[static_cast<std::size_t>(find(ps, QStringLiteral("第1章 绪论")))];
    EXPECT_EQ(chapter.runs().at(0).size_pt(), 16);
    EXPECT_EQ(chapter.alignment(), "center");
}

namespace {

// What a section's pages show in their header and footer (default and first page), with
// the instructions of the fields in it.
QString shown_on_pages(docx::Section& s) {
    QString out;
    for (const docx::HeaderFooterKind kind : {docx::HeaderFooterKind::Default, docx::HeaderFooterKind::First}) {
        for (const bool header : {true, false}) {
            const docx::HeaderFooter part = header ? s.header(kind) : s.footer(kind);
            if (const xmlNode* root = part.element_if_any()) {
                x::walk(root, [&](xmlNode* e) {
                    if (x::is(e, "t") || x::is(e, "instrText")) out += x::text_content(e);
                    if (x::is(e, "fldSimple")) out += x::attr_or(e, "instr");
                    return true;
                });
            }
        }
    }
    return out;
}

// A paragraph's look: its paragraph properties without a section break, and its runs'
// properties.
QString look_of(const docx::Paragraph& p) {
    QString out;
    if (const xmlNode* ppr = p.ppr_if_any())
        for (xmlNode* c : x::element_children(ppr))
            if (!x::is(c, "sectPr")) out += x::serialize(c);
    out += QLatin1Char('|');
    for (const docx::Run& run : p.runs())
        if (const xmlNode* rpr = x::child(run.element(), "rPr")) out += x::serialize(rpr);
    return out;
}

}  // namespace

TEST(TemplateNoHarm, CoverAndDeclarationPagesKeepTheirLookHeadersAndFooters) {
    // A cover, a declaration whose title is set as a heading, an abstract and a chapter,
    // the pages parted by page breaks or by section breaks; the template styles headings
    // and body text and gives a header and a numbered footer.
    const QString sect = QStringLiteral("<w:p><w:pPr><w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr></w:pPr></w:p>");
    const QString abstract_page = para(r("摘要"), "<w:pStyle w:val=\"Heading1\"/>") +
                                  para(r("本文研究了图像识别的方法，在公开数据集上取得了较好的效果。")) + PAGE_BREAK;
    struct Layout {
        const char* name;
        QString between;  // what ends the cover's and the declaration's pages
        QString front;    // the front matter between the declaration and the chapter
    };
    const Layout layouts[] = {{"page breaks", PAGE_BREAK, abstract_page},
                              {"section breaks", sect, abstract_page},
                              {"no abstract", PAGE_BREAK, QString()}};
    TemplateData data = THESIS_TEMPLATE;
    data.insert(QStringLiteral("header.content"), QStringLiteral("某某大学硕士学位论文"));
    data.insert(QStringLiteral("header.font"), QStringLiteral("宋体 小五"));
    data.insert(QStringLiteral("footer.font"), QStringLiteral("宋体 小五"));
    data.insert(QStringLiteral("footer.page_format"), QStringLiteral("阿拉伯数字"));
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        docxtest::Fixture f(
            para(r("某某大学", "<w:b/><w:sz w:val=\"72\"/>"), "<w:jc w:val=\"center\"/>") +
            para(r("硕士学位论文", "<w:sz w:val=\"52\"/>"), "<w:jc w:val=\"center\"/>") +
            para(r("论文题目：基于深度学习的图像识别研究")) + para(r("作者姓名：张三")) + layout.between +
            para(r("学位论文原创性声明"), "<w:pStyle w:val=\"Heading1\"/><w:jc w:val=\"center\"/>") +
            para(r("本人郑重声明：所呈交的学位论文是本人在导师指导下独立进行研究工作所取得的成果。")) +
            para(r("作者签名：          日期：")) + layout.between + layout.front +
            para(r("第1章 绪论"), "<w:pStyle w:val=\"Heading1\"/>") +
            para(r("本章介绍研究背景和研究内容，以及论文的组织结构。")));
        auto references = [](const docx::Section& s) {
            QStringList out;
            for (xmlNode* c : x::element_children(s.element()))
                if (x::is(c, "headerReference") || x::is(c, "footerReference") || x::is(c, "titlePg") || x::is(c, "pgNumType"))
                    out << x::serialize(c);
            return out;
        };
        const QStringList cover_section_before = references(f.doc->sections().front());
        const auto before = f.doc->paragraphs();
        const int abstract = layout.front.isEmpty() ? find(before, QStringLiteral("第1章 绪论")) : find(before, QStringLiteral("摘要"));
        ASSERT_GT(abstract, 0);
        QStringList looks;
        for (int i = 0; i < abstract; ++i) looks << look_of(before[static_cast<std::size_t>(i)]);

        const ApplyCounts counts = _apply_detected_styles(*f.doc, data);
        auto out = f.save_and_check();
        const auto ps = out->paragraphs();
        // Nothing on the cover and declaration pages is restyled: not the declaration's
        // title, though its style is a heading's, nor its text, though it reads as body text.
        for (int i = 0; i < abstract; ++i)
            EXPECT_EQ(look_of(ps[static_cast<std::size_t>(i)]), looks[i]) << ps[static_cast<std::size_t>(i)].text().toStdString();
        EXPECT_GE(counts.left_alone, 7);
        // Their pages show no header and no page number.
        const core::DocumentIndex index(*out);
        std::vector<docx::Section> sections = out->sections();
        for (const char* text : {"硕士学位论文", "学位论文原创性声明", "作者签名：          日期："}) {
            const int at = find(ps, QString::fromUtf8(text));
            ASSERT_GE(at, 0);
            docx::Section& s = sections.at(static_cast<std::size_t>(index[static_cast<std::size_t>(at)].section));
            EXPECT_EQ(shown_on_pages(s).toStdString(), "") << text;
        }
        // The cover's section refers to no new header or footer and numbers nothing.
        EXPECT_EQ(references(sections.front()), cover_section_before);
        // From the abstract on, the template applies: the header, a page number, the styles.
        docx::Section& chapter_section =
            sections.at(static_cast<std::size_t>(index[static_cast<std::size_t>(find(ps, QStringLiteral("第1章 绪论")))].section));
        EXPECT_TRUE(shown_on_pages(chapter_section).contains(QStringLiteral("某某大学硕士学位论文")));
        EXPECT_TRUE(shown_on_pages(chapter_section).contains(QStringLiteral("PAGE")));
        const docx::Paragraph chapter = ps[static_cast<std::size_t>(find(ps, QStringLiteral("第1章 绪论")))];
        EXPECT_EQ(chapter.runs().at(0).size_pt(), 16);
        EXPECT_EQ(chapter.alignment(), "center");
        const docx::Paragraph text = ps[static_cast<std::size_t>(find(ps, QStringLiteral("本章介绍研究背景和研究内容，以及论文的组织结构。")))];
        EXPECT_EQ(text.runs().at(0).size_pt(), 12);
    }
}

TEST(TemplateNoHarm, AnOfficialDocumentIsLeftAsItIsAndSaysWhy) {
    // A notice with its letterhead, issue number, title, addressee, signature, date and
    // imprint: a thesis template laid over it would set its title left and its letterhead
    // black. Nothing changes, and the result says why.
    const QString centred = QStringLiteral("<w:jc w:val=\"center\"/>");
    const QString notice =
        para(r("某某市教育局文件", "<w:color w:val=\"FF0000\"/><w:sz w:val=\"60\"/>"), centred) +
        para(r("某教发〔2020〕5号"), centred) + para(r("关于做好2021年招生工作的通知"), centred) +
        para(r("各区教育局：")) + para(r("为做好今年的招生工作，现将有关事项通知如下。")) +
        para(r("第1章 工作目标"), "<w:pStyle w:val=\"Heading1\"/>") + para(r("确保招生平稳有序。")) +
        para(r("某某市教育局")) + para(r("2020年12月24日")) + para(r("抄送：市招生办。"));
    QTemporaryDir dir;
    const QString in = testsupport::write_docx(dir, QStringLiteral("notice.docx"), notice);
    auto doc = docx::Document::open(in);
    ASSERT_EQ(core::DocumentIndex(*doc).kind(), core::DocumentKind::OFFICIAL);
    const QString before = x::serialize(doc->body());
    const ApplyCounts counts = _apply_detected_styles(*doc, THESIS_TEMPLATE);
    EXPECT_TRUE(counts.official);
    EXPECT_EQ(x::serialize(doc->body()), before);
    EXPECT_EQ(_left_alone_notice(counts), core::NOTICE_OFFICIAL_DOCUMENT);
}

TEST(TemplateNoHarm, LatinTextKeepsItsFontAndColouredTextItsColour) {
    QTemporaryDir dir;
    const QString in = testsupport::write_docx(dir, QStringLiteral("in.docx"), small_thesis());
    auto doc = docx::Document::open(in);
    _apply_detected_styles(*doc, THESIS_TEMPLATE);
    auto out = testsupport::save_and_validate(*doc, dir.filePath(QStringLiteral("out.docx")), in);
    const auto ps = out->paragraphs();
    const int intro = find(ps, QStringLiteral("本章介绍研究背景，所用网络为ResNet。"));
    ASSERT_GE(intro, 0);
    const auto runs = ps[static_cast<std::size_t>(intro)].runs();
    // The Chinese font goes to East Asian text only; the Latin word keeps Times New Roman.
    EXPECT_EQ(runs.at(0).east_asia_font(), "宋体");
    EXPECT_EQ(runs.at(0).font_name(), std::nullopt);
    EXPECT_EQ(runs.at(1).font_name(), "Times New Roman");
    EXPECT_EQ(runs.at(1).east_asia_font(), "宋体");
    // Black from the template leaves red text red and makes the rest black.
    const int note = find(ps, QStringLiteral("注意：正式提交前删除本段说明文字。"));
    EXPECT_EQ(ps[static_cast<std::size_t>(note)].runs().at(0).color(), "FF0000");
    EXPECT_EQ(runs.at(0).color(), "000000");
    // A deliberate colour the template names is a setting that asks for it.
    auto again = docx::Document::open(in);
    TemplateData blue = THESIS_TEMPLATE;
    blue.insert(QStringLiteral("body.color"), QStringLiteral("#1F3864"));
    _apply_detected_styles(*again, blue);
    const auto qs = again->paragraphs();
    EXPECT_EQ(qs[static_cast<std::size_t>(note)].runs().at(0).color(), "1F3864");
}

TEST(TemplateNoHarm, FontNamesGoToTheirOwnScript) {
    struct Case {
        const char* name;
        bool east_asian;
    };
    const Case cases[] = {{"宋体", true},           {"黑体", true},  {"方正小标宋简体", true}, {"SimHei", true},
                          {"Microsoft YaHei", true}, {"FangSong", true}, {"Times New Roman", false},
                          {"Arial", false},          {"Calibri", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(docx::is_east_asian_font_name(name), c.east_asian);
        docxtest::Fixture f(QStringLiteral("<w:p><w:r><w:rPr><w:rFonts w:ascii=\"Cambria\" w:hAnsi=\"Cambria\" "
                                           "w:eastAsia=\"楷体\"/></w:rPr><w:t>Text 文本</w:t></w:r></w:p>"));
        docx::Run run = f.para().runs().at(0);
        run.set_fonts(name);
        EXPECT_EQ(run.font_name(), c.east_asian ? QStringLiteral("Cambria") : name);
        EXPECT_EQ(run.east_asia_font(), c.east_asian ? name : QStringLiteral("楷体"));
    }
}

TEST(TemplateNoHarm, CaptionsThatReadAsSentencesAndListsOfFiguresKeepTheirLook) {
    docxtest::Fixture f(
        para(r("第1章 绪论"), "<w:pStyle w:val=\"Heading1\"/>") +
        para(r("图1.1 系统结构")) +
        para(r("图1.2是TCP报文格式的内部结构：")) +
        para(r("图1.3 网络拓扑"), "<w:pStyle w:val=\"Caption\"/>"));
    const core::DocumentIndex index(*f.doc);
    const TemplateData data{{"caption.figure", "黑体 五号"}, {"caption.alignment", "居中"}, {"body.font", "宋体"}};
    const QString sentence = x::serialize(f.para(2).element());
    _apply_detected_styles(*f.doc, data);
    // Whatever the index made of it, the sentence is neither centred nor set as a caption.
    EXPECT_EQ(x::serialize(f.para(2).element()).contains(QStringLiteral("center")), false);
    if (index[2].role == core::Role::CAPTION) {
        EXPECT_EQ(x::serialize(f.para(2).element()), sentence);
    }
    EXPECT_EQ(f.para(3).alignment(), "center");
    EXPECT_EQ(f.para(3).runs().at(0).east_asia_font(), "黑体");
    // Caption numbers and their typed references are never rewritten: the text is the same.
    EXPECT_EQ(f.para(1).text(), "图1.1 系统结构");
    EXPECT_EQ(f.para(3).text(), "图1.3 网络拓扑");
}

TEST(TemplateNoHarm, RunningHeadersAndEvenPagesAreKept) {
    docxtest::Fixture f(small_thesis());
    {
        docx::Section s = f.doc->sections().at(0);
        docx::Paragraph p = s.header().add_paragraph();
        core::HeaderFooterFormatter::_add_field(p, QStringLiteral("STYLEREF \"标题 1\""), QStringLiteral("第1章 绪论"));
        s.header(docx::HeaderFooterKind::Even).add_paragraph(QStringLiteral("某某大学硕士学位论文"));
        x::get_or_insert(f.doc->settings(), "evenAndOddHeaders");
    }
    TemplateData data = THESIS_TEMPLATE;
    data.insert(QStringLiteral("header.content"), QStringLiteral("测试大学硕士学位论文"));
    data.insert(QStringLiteral("header.font"), QStringLiteral("宋体 小五"));
    _apply_detected_styles(*f.doc, data);
    auto out = f.save_and_check();
    EXPECT_EQ(x::on_off(out->settings(), "evenAndOddHeaders"), true);
    bool styleref = false, even_text = false;
    for (docx::Section& s : out->sections()) {
        for (const docx::Paragraph& p : s.header().paragraphs())
            styleref = styleref || x::serialize(p.element()).contains(QStringLiteral("STYLEREF"));
        for (const docx::Paragraph& p : s.header(docx::HeaderFooterKind::Even).paragraphs())
            even_text = even_text || p.text() == QStringLiteral("某某大学硕士学位论文");
    }
    EXPECT_TRUE(styleref);
    EXPECT_TRUE(even_text);
}

TEST(TemplateNoHarm, AFootersOwnTextStaysBesideThePageNumber) {
    docxtest::Fixture f(small_thesis());
    f.doc->sections().at(0).footer().add_paragraph(QStringLiteral("内部资料"));
    _apply_detected_styles(*f.doc, {{"footer.font", "宋体 小五"}, {"footer.page_format", "阿拉伯数字"}});
    auto out = f.save_and_check();
    int numbered = 0;
    for (docx::Section& s : out->sections()) {
        if (s.footer().paragraphs().empty()) continue;
        const QString xml = x::serialize(s.footer().element());
        if (!xml.contains(QStringLiteral("PAGE"))) continue;  // a cover's page shows no number
        ++numbered;
        EXPECT_TRUE(xml.contains(QStringLiteral("内部资料"))) << s.index();
    }
    EXPECT_GT(numbered, 0);
}

TEST(TemplateNoHarm, FrontMatterCountsInRomanAndTheBodyInTheTemplatesFormat) {
    struct Case {
        std::map<QString, QString> footer;
        const char* preface;
        const char* body;
    };
    const Case cases[] = {
        {{{"footer.page_format", "阿拉伯数字"}}, "罗马数字（大写）", "阿拉伯数字"},
        {{{"footer.page_format", "罗马数字"}}, "罗马数字", "阿拉伯数字"},
        {{{"footer.page_format", "罗马数字（小写）"}}, "罗马数字（小写）", "阿拉伯数字"},
        {{{"footer.page_format", "中文数字"}}, "罗马数字（大写）", "中文数字"},
        {{{"footer.font", "宋体 小五"}, {"footer.toc_page_rule", "使用小写罗马数字，居中"}}, "罗马数字（小写）", "阿拉伯数字"},
    };
    for (const Case& c : cases) {
        TemplateData data;
        for (const auto& [k, v] : c.footer) data.insert(k, v);
        SCOPED_TRACE(data.begin().value().toStdString());
        const auto config = _header_footer_config(data, 1, 0, true);
        ASSERT_TRUE(config);
        EXPECT_TRUE(config->section_page_rules.enabled);  // front matter before the chapters
        EXPECT_EQ(config->section_page_rules.preface.page_num_format, QString::fromUtf8(c.preface));
        EXPECT_EQ(config->section_page_rules.body.page_num_format, QString::fromUtf8(c.body));
        EXPECT_EQ(config->footer.page_num_format, QString::fromUtf8(c.body));
    }
}

TEST(TemplateNoHarm, ChapterStartsAtOneAfterRomanFrontMatter) {
    // The abstract in a section of its own, the chapters in the next: the chapter's
    // section starts again at 1 in Arabic numerals, the abstract's in Roman numerals.
    const QString sect = QStringLiteral("<w:p><w:pPr><w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr></w:pPr></w:p>");
    docxtest::Fixture f(para(r("摘要"), "<w:pStyle w:val=\"Heading1\"/>") + para(r("本文研究了图像识别的方法。")) +
                        para(r("目录"), "<w:pStyle w:val=\"Heading1\"/>") + sect +
                        para(r("第1章 绪论"), "<w:pStyle w:val=\"Heading1\"/>") + para(r("正文第一段。")) +
                        para(r("第2章 方法"), "<w:pStyle w:val=\"Heading1\"/>") + para(r("正文第二段。")));
    _apply_detected_styles(*f.doc, {{"footer.page_format", "阿拉伯数字"}, {"footer.font", "宋体 小五"}});
    auto out = f.save_and_check();
    const auto sections = out->sections();
    ASSERT_GE(sections.size(), 2u);
    EXPECT_EQ(sections.front().page_number_format(), "upperRoman");
    EXPECT_EQ(sections.back().page_number_format(), "decimal");
    EXPECT_EQ(sections.back().page_number_start(), 1);
}

TEST(TemplateApplication, KindsTheTemplateDoesNotDefineKeepTheirLookAndAreNamed) {
    // A template with chapter and section headings, figure captions and body text, but no
    // level-3 headings, no table captions and no header or footer. The alignment and
    // spacing it took from its figure captions are not laid on the table captions.
    const QString tbl = QStringLiteral(
        "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid>"
        "<w:tr><w:tc><w:p><w:r><w:t>参数</w:t></w:r></w:p></w:tc></w:tr></w:tbl>");
    const QString pic = QStringLiteral("<w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"100\" cy=\"100\"/><wp:docPr id=\"1\" name=\"p\"/>"
                                       "</wp:inline></w:drawing></w:r></w:p>");
    const QString h3_look = QStringLiteral("<w:pStyle w:val=\"Heading3\"/><w:spacing w:before=\"100\"/>");
    const QString table_caption_look = QStringLiteral("<w:jc w:val=\"left\"/><w:spacing w:after=\"40\"/>");
    docxtest::Fixture f(
        para(r("第1章 绪论"), "<w:pStyle w:val=\"Heading1\"/>") +
        para(r("1.1 研究背景"), "<w:pStyle w:val=\"Heading2\"/>") +
        para(r("1.1.1 国内研究现状", "<w:sz w:val=\"26\"/>"), h3_look) +
        para(r("近年来，国内学者在这一领域做了大量工作，取得了许多成果。")) + pic +
        para(r("图1-1 系统结构"), "<w:pStyle w:val=\"Caption\"/>") +
        para(r("表1-1 实验参数", "<w:rFonts w:eastAsia=\"仿宋\"/><w:sz w:val=\"24\"/>"),
             "<w:pStyle w:val=\"Caption\"/>" + table_caption_look) +
        tbl + para(r("实验结果表明，该方法优于已有方法。")));
    const core::DocumentIndex index(*f.doc);
    const auto roles = index.paragraphs();
    ASSERT_EQ(roles[2].role, core::Role::HEADING);
    ASSERT_EQ(roles[2].level, 3);
    ASSERT_EQ(roles[6].role, core::Role::CAPTION);
    ASSERT_EQ(roles[6].caption_kind, "表");
    const QString h3_before = x::serialize(f.para(2).element());
    const QString table_caption_before = x::serialize(f.para(6).element());

    const TemplateData data{{"heading.1.font", "黑体 三号"}, {"heading.1.size", "三号"},
                            {"heading.2.font", "黑体"},     {"heading.2.size", "四号"},
                            {"caption.figure", "宋体 五号"}, {"caption.alignment", "居中"},
                            {"caption.spacing", "6pt"},     {"body.font", "宋体"},
                            {"body.size", "小四"}};
    const ApplyCounts counts = _apply_detected_styles(*f.doc, data);
    auto out = f.save_and_check();
    const auto ps = out->paragraphs();
    EXPECT_EQ(x::serialize(ps[2].element()), h3_before);
    EXPECT_EQ(x::serialize(ps[6].element()), table_caption_before);
    // What the template defines is applied.
    EXPECT_EQ(ps[1].runs().at(0).size_pt(), 14);
    EXPECT_EQ(ps[5].alignment(), "center");
    EXPECT_EQ(ps[5].runs().at(0).size_pt(), 10.5);
    EXPECT_EQ(counts.headings, 2);
    EXPECT_EQ(counts.captions, 1);
    // The result names each kind kept as it was, once, in Chinese.
    EXPECT_EQ(counts.undefined, QStringList({"三级标题", "表题注", "页眉页脚"}));
    EXPECT_EQ(_left_alone_notice(counts),
              "模板未定义三级标题，三级标题保持原样；模板未定义表题注，表题注保持原样；模板未定义页眉页脚，页眉页脚保持原样");
}

TEST(TemplateApplication, ATemplateWithoutBodyOrContentsLeavesThemAndSaysSo) {
    docxtest::Fixture f(para(r("目录"), "<w:pStyle w:val=\"Heading1\"/>") +
                        para(r("第1章 绪论\t1"), "<w:pStyle w:val=\"TOC1\"/>") +
                        para(r("第1章 绪论"), "<w:pStyle w:val=\"Heading1\"/>") +
                        para(r("本章介绍研究背景和研究内容，以及论文的组织结构。")));
    const QString entry = x::serialize(f.para(1).element()), body = x::serialize(f.para(3).element());
    const ApplyCounts counts =
        _apply_detected_styles(*f.doc, {{"heading.1.font", "黑体"}});
    EXPECT_EQ(x::serialize(f.para(1).element()), entry);
    EXPECT_EQ(x::serialize(f.para(3).element()), body);
    EXPECT_EQ(counts.headings, 1);
    EXPECT_EQ(counts.undefined, QStringList({"目录", "正文", "页眉页脚"}));
}

TEST(TemplateApplication, CaptionSpacingOnBothSidesSetsBoth) {
    // "段前/段后各6pt" in a rules table row, "段前距"/"段后距" in a rule line: the caption
    // takes the space before and the space after; a rule that gives only the space after
    // leaves the space before as it was.
    struct Case {
        const char* name;
        const char* rules;
        const char* before;  // w:spacing w:before after applying ("" = none written)
        const char* after;
    };
    const Case cases[] = {
        {"table row", "| 图/表题注（图1-1） | 宋体 | 五号 | 居中 | ❌ | 段前/段后各6pt |\n", "120", "120"},
        {"rule line", "图题注：字体=宋体；字号=五号；段前距=12pt；段后距=6pt\n", "240", "120"},
        {"after only", "图题注：字体=宋体；字号=五号；段后距=6pt\n", "40", "120"},
        {"in lines", "| 图/表题注 | 宋体 | 五号 | 居中 | ❌ | 段前/段后各0.5行 |\n", "105", "105"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        docxtest::Fixture f(para(r("第1章 绪论"), "<w:pStyle w:val=\"Heading1\"/>") +
                            para(r("图1-1 系统结构"), "<w:pStyle w:val=\"Caption\"/><w:spacing w:before=\"40\"/>"));
        ASSERT_EQ(core::DocumentIndex(*f.doc)[1].role, core::Role::CAPTION);
        const TemplateData data = rules(QString::fromUtf8(c.rules));
        _apply_detected_styles(*f.doc, data);
        auto out = f.save_and_check();
        const docx::Paragraph caption = out->paragraphs().at(1);
        EXPECT_EQ(attr(spacing(caption), "before"), c.before);
        EXPECT_EQ(attr(spacing(caption), "after"), c.after);
    }
}

TEST(TemplateApplication, OutputNamesCountUp) {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("报告.docx"));
    testsupport::write_file(target, testsupport::make_docx("<w:p><w:r><w:t>正文</w:t></w:r></w:p>"));
    const QString first = _available_output_path(target);
    EXPECT_TRUE(first.endsWith("报告_formatted.docx"));
    apply_template_file(target, first, {{"body.font", "宋体"}});
    EXPECT_TRUE(_available_output_path(target).endsWith("报告_formatted_1.docx"));
}

// ---- the proofs on real documents ------------------------------------------------------

namespace {

// Runs the harm checker; "" when it reports nothing (or cannot run here).
QString harm(const QString& in, const QString& out) {
    const QString script = testsupport::shared_dir() + QStringLiteral("/ooxml/harm_check.py");
    if (!QFile::exists(script) || !QFile::exists(QStringLiteral("/usr/bin/python3"))) return {};
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("/usr/bin/python3"), {script, in, out, QStringLiteral("--numbering")});
    p.waitForFinished(120000);
    const QString output = QString::fromUtf8(p.readAll());
    if (output.contains(QStringLiteral("No module named"))) return {};
    return p.exitCode() == 0 ? QString() : output;
}

}  // namespace

TEST(TemplateProof, ThesisTemplateOnGeneratedThesis) {
    const QString tpl = testsupport::corpus_file(QStringLiteral("thesis-template-zh.docx"));
    const QString target = testsupport::corpus_file(QStringLiteral("thesis-zh-generated.docx"));
    if (tpl.isEmpty() || target.isEmpty()) GTEST_SKIP() << "corpus absent";
    const TemplateData data = load_template(tpl);
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.docx"));
    auto doc = docx::Document::open(target);
    const QStringList texts = testsupport::paragraph_texts(*doc);
    const ApplyCounts counts = _apply_detected_styles(*doc, data);
    EXPECT_GT(counts.headings, 0);
    EXPECT_GT(counts.body, 0);
    auto saved = testsupport::save_and_validate(*doc, out, target);
    EXPECT_EQ(testsupport::paragraph_texts(*saved), texts);
    EXPECT_EQ(harm(target, out), QString());
    // The headings take the template's fonts and sizes.
    const core::DocumentIndex index(*saved);
    int checked = 0;
    for (const core::IndexedParagraph& item : index.paragraphs()) {
        if (item.role != core::Role::HEADING || item.level > 2) continue;
        const QString prefix = QStringLiteral("heading.%1").arg(item.level);
        const QString font = _combined_font_name(data.value(prefix + ".font"));
        for (const docx::Run& r : item.paragraph.runs()) {
            if (r.text().trimmed().isEmpty()) continue;
            EXPECT_EQ(r.size_pt(), _size_number(data.value(prefix + ".size"), 0)) << item.text.toStdString();
            if (!font.isEmpty()) {
                EXPECT_EQ(r.east_asia_font(), font) << item.text.toStdString();
            }
        }
        ++checked;
    }
    EXPECT_GT(checked, 2);
}

TEST(TemplateProof, RulesInAllThreeFormsOnGeneratedThesis) {
    const QString target = testsupport::corpus_file(QStringLiteral("thesis-zh-generated.docx"));
    if (target.isEmpty()) GTEST_SKIP() << "corpus absent";
    QTemporaryDir dir;
    const QString rules_path = dir.filePath(QStringLiteral("规则.txt"));
    testsupport::write_file(rules_path, QStringLiteral(
        "一级标题：字体=黑体；字号=三号；加粗=是；对齐=居中；段前距=24pt；段后距=18pt\n"
        "| 正文 | 宋体 | 小四 | 两端对齐 | ❌ | 段前/段后各0pt，1.5倍行距 |\n"
        "| 图/表题注 | 楷体 | 五号 | 居中 | ❌ | 段前/段后各6pt |\n"
        "正文每段首行缩进2字符，段前/段后0pt，1.5 倍行距\n"
        "- 页眉：2cm，奇偶页相同\n"
        "页眉：每页为 测试大学硕士学位论文（宋体小五，居中）\n").toUtf8());
    const TemplateData data = load_template(rules_path);
    ASSERT_TRUE(_has_effective_template_config(data));
    const QString out = dir.filePath(QStringLiteral("out.docx"));
    auto doc = docx::Document::open(target);
    const QStringList texts = testsupport::paragraph_texts(*doc);
    _apply_detected_styles(*doc, data);
    auto saved = testsupport::save_and_validate(*doc, out, target);
    EXPECT_EQ(testsupport::paragraph_texts(*saved), texts);
    EXPECT_EQ(harm(target, out), QString());

    const core::DocumentIndex index(*saved);
    int h1 = 0, body = 0, captions = 0;
    for (const core::IndexedParagraph& item : index.paragraphs()) {
        const docx::Paragraph& p = item.paragraph;
        if (item.role == core::Role::HEADING && item.level == 1) {
            ++h1;
            EXPECT_EQ(p.alignment(), "center");
            EXPECT_EQ(attr(spacing(p), "before"), "480");
            EXPECT_EQ(attr(spacing(p), "after"), "360");
            for (const docx::Run& r : p.runs()) {
                EXPECT_EQ(r.east_asia_font(), "黑体");
                EXPECT_EQ(r.size_pt(), 16);
                EXPECT_EQ(r.bold(), true);
            }
        } else if (item.role == core::Role::BODY) {
            ++body;
            EXPECT_EQ(p.alignment(), "both");
            EXPECT_EQ(attr(ind(p), "firstLineChars"), "200");
            EXPECT_EQ(attr(spacing(p), "line"), "360");
            for (const docx::Run& r : p.runs()) EXPECT_EQ(r.size_pt(), 12);
        } else if (item.role == core::Role::CAPTION && item.caption_kind != QStringLiteral("公式")) {
            ++captions;
            EXPECT_EQ(p.alignment(), "center");
            EXPECT_EQ(attr(spacing(p), "after"), "120");
            for (const docx::Run& r : p.runs()) EXPECT_EQ(r.east_asia_font(), "楷体");
        }
    }
    EXPECT_GT(h1, 0);
    EXPECT_GT(body, 0);
    EXPECT_GT(captions, 0);
    // The header reads the rule's text in every section after the cover, 2 cm from the
    // page edge; the cover's page stays as it was, without a running head.
    std::vector<docx::Section> sections = saved->sections();
    ASSERT_GE(sections.size(), 2u);
    for (std::size_t i = 0; i < sections.size(); ++i) {
        SCOPED_TRACE(i);
        docx::Section& s = sections[i];
        QString header_text;
        for (const docx::Paragraph& p : s.header().paragraphs()) header_text += p.text();
        if (i == 0) {
            EXPECT_EQ(header_text, QString());
            continue;
        }
        EXPECT_EQ(s.header_distance(), 1134);
        EXPECT_EQ(header_text, "测试大学硕士学位论文");
    }
}

TEST(TemplateProof, RealThesesTakeBothTemplatesWithoutHarm) {
    const QString tpl = testsupport::corpus_file(QStringLiteral("thesis-template-zh.docx"));
    if (tpl.isEmpty()) GTEST_SKIP() << "corpus absent";
    const QString rules_path = QStringLiteral(FENMARQ_SOURCE_DIR "/tests/data/thesis-format-rules.txt");
    const std::pair<const char*, TemplateData> templates[] = {{"rules text", load_template(rules_path)},
                                                              {"thesis-template-zh", load_template(tpl)}};
    QStringList theses;
    for (const char* name : {"thesis-template-zh.docx", "thesis-template-master-zh.docx", "thesis-zh-generated.docx",
                             "thesis-zh-pandoc.docx"})
        if (const QString f = testsupport::corpus_file(QString::fromLatin1(name)); !f.isEmpty()) theses << f;
    // The kinds of harm the template's own formatting could do. (Section breaks and page
    // numbers come from the header-and-footer engine and are checked with it.)
    static const QRegularExpression owned(
        QStringLiteral("^\\s*(fields|cover|fonts|colour|captions|indent|tabs|list numbering|text|shading):"),
        QRegularExpression::MultilineOption);
    for (const auto& [label, data] : templates) {
        SCOPED_TRACE(label);
        ASSERT_TRUE(_has_effective_template_config(data));
        testsupport::for_each_document(theses, [&](const QString& in, const QString& out) {
            auto doc = docx::Document::open(in);
            const QStringList texts = testsupport::block_texts(*doc);
            _apply_detected_styles(*doc, data);
            auto saved = testsupport::save_and_validate(*doc, out, in);
            EXPECT_TRUE(testsupport::block_texts(*saved) == texts) << "the text changed";
            const QString report = harm(in, out);
            QStringList lines;
            for (const QString& line : report.split(QLatin1Char('\n')))
                if (owned.match(line).hasMatch()) lines << line;
            EXPECT_TRUE(lines.isEmpty()) << lines.join(QLatin1Char('\n')).toStdString();
        });
    }
}
