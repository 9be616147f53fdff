/*
 * Builds a synthetic thesis as a complete .docx in memory, and measures the least work a pass over
 * such a file needs. The generator joins WordprocessingML fragments into one body string, wraps it
 * with the fixed parts a package needs and zips them with libzip. The round trip unpacks an
 * existing .docx, sends its main part through libxml2 and zips everything again. Both write the
 * new archive into a memory buffer that has to outlive the closing of the archive, and both keep
 * the data behind each entry alive until that close, which is when libzip reads it.
 */
#include "bench_support.h"

#include <QFile>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>
#include <zip.h>

namespace bench {

namespace {

// Goes on the root element of each WordprocessingML part. The fragments use these prefixes without
// declaring them, so a new prefix in a fragment needs its declaration here.
const char* const NS =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"";

// The body text cycles through these with a literal 5 as the modulus, so that number has to change
// with the list.
const char* const SENTENCES[] = {
    "本文研究了基于深度学习的中文文本分类方法，提出了一种新的模型结构。",
    "实验结果表明，该方法在多个公开数据集上取得了较好的效果，准确率提高了 3.2%。",
    "在此基础上，我们进一步分析了模型在不同参数设置下的表现。",
    "The proposed method is evaluated on three benchmarks with consistent gains.",
    "如表所示，各项指标均有明显改善，验证了方法的有效性与鲁棒性。",
};

// The text goes in unescaped, so callers must pass text without "&" or "<". xml:space="preserve"
// keeps the blanks that body paragraphs start with.
std::string run(const std::string& text, const std::string& rpr = {}) {
    return "<w:r>" + (rpr.empty() ? std::string() : "<w:rPr>" + rpr + "</w:rPr>") + "<w:t xml:space=\"preserve\">" +
           text + "</w:t></w:r>";
}

std::string para(const std::string& text, const std::string& ppr = {}, const std::string& rpr = {}) {
    return "<w:p>" + (ppr.empty() ? std::string() : "<w:pPr>" + ppr + "</w:pPr>") + run(text, rpr) + "</w:p>";
}

// libzip reads a source only when the archive is closed, by which time the caller's string may be
// gone. The entry therefore gets its own copy, and the last argument, 1, lets libzip release it
// with free(), which is why it comes from malloc. The extra byte keeps the allocation non-zero for
// empty data.
void add_entry(zip_t* za, const std::string& name, const std::string& data) {
    void* copy = malloc(data.size() + 1);
    memcpy(copy, data.data(), data.size());
    zip_source_t* src = zip_source_buffer(za, copy, data.size(), 1);
    if (zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8) < 0) throw std::runtime_error("zip_file_add");
}

}  // namespace

// `paragraphs` is a target for top-level paragraphs. The three of the title page are written even
// for a smaller number, a figure as the last step can pass the target by one, and the paragraphs
// in table cells are not counted.
QByteArray generate_thesis(int paragraphs) {
    std::string body;
    body.reserve(static_cast<size_t>(paragraphs) * 220);
    body += para("基于深度学习的中文文本分类研究", "<w:jc w:val=\"center\"/>", "<w:b/><w:sz w:val=\"44\"/>");
    body += para("硕士学位论文", "<w:jc w:val=\"center\"/>");
    body += "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>";
    // Starts at 3 for the title, the subtitle and the page break above, so the first pass meets
    // `count % 400 == 3` and opens chapter 1 before any section or caption needs its number.
    int count = 3, chapter = 0, section = 0, figure = 0, table = 0, k = 0;
    while (count < paragraphs) {
        if (count % 400 == 3) {
            ++chapter;
            // Sections, figures and tables are numbered within their chapter: the figure at count
            // 50 is "图1-1" and the one at 450, after chapter 2 opened at 403, is "图2-1".
            section = figure = table = 0;
            body += para("第" + std::to_string(chapter) + "章 绪论与相关工作", {}, "<w:b/><w:sz w:val=\"32\"/>");
        } else if (count % 40 == 0) {
            ++section;
            body += para(std::to_string(chapter) + "." + std::to_string(section) + " 研究背景与意义", {},
                         "<w:b/><w:sz w:val=\"28\"/>");
        } else if (count % 40 == 13) {
            // Only the first two numbers vary; count 53, after the section at 40, gives "1.1.1".
            body += para(std::to_string(chapter) + "." + std::to_string(section) + ".1 方法概述", {}, "<w:b/>");
        } else if (count % 100 == 50) {
            ++figure;
            // `count` serves as the docPr id because it differs for each figure. All pictures
            // embed the same rId10, which must match the image relationship written below.
            body += "<w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"1000000\" cy=\"800000\"/>"
                    "<wp:docPr id=\"" + std::to_string(count) + "\" name=\"图片\"/><a:graphic><a:graphicData "
                    "uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic><pic:nvPicPr>"
                    "<pic:cNvPr id=\"0\" name=\"image1.png\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill>"
                    "<a:blip r:embed=\"rId10\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr>"
                    "<a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"1000000\" cy=\"800000\"/></a:xfrm>"
                    "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData>"
                    "</a:graphic></wp:inline></w:drawing></w:r></w:p>";
            body += para("图" + std::to_string(chapter) + "-" + std::to_string(figure) + " 系统结构示意图");
            // The picture and its caption are two paragraphs, so this step counts twice: 50 goes
            // on to 52.
            ++count;
        } else if (count % 100 == 75) {
            ++table;
            // The caption stands above its table, while a figure has it below.
            body += para("表" + std::to_string(chapter) + "-" + std::to_string(table) + " 实验结果对比");
            body += "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid>"
                    "<w:gridCol w:w=\"3000\"/><w:gridCol w:w=\"3000\"/><w:gridCol w:w=\"3000\"/></w:tblGrid>";
            for (int row = 0; row < 4; ++row) {
                body += "<w:tr>";
                // Row 0 holds the header text; the other cells get distinct numbers, such as
                // "21.5" for row 2, column 1.
                for (int col = 0; col < 3; ++col)
                    body += "<w:tc><w:tcPr><w:tcW w:w=\"3000\" w:type=\"dxa\"/></w:tcPr>" +
                            para(row == 0 ? "指标" : std::to_string(row * 10 + col) + ".5") + "</w:tc>";
                body += "</w:tr>";
            }
            body += "</w:tbl>";
        } else if (count % 97 == 0) {
            // Tested before the page break, so a count that fits both, such as 35599 (97 × 367),
            // becomes a blank paragraph.
            body += "<w:p/>";
        } else if (count % 400 == 399) {
            body += "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>";
        } else {
            std::string text = "  ";
            // `k` runs on between paragraphs, so their first sentences have the indexes 0, 3, 1,
            // 4, 2 and the text repeats after five body paragraphs.
            for (int i = 0; i < 3; ++i) text += SENTENCES[(k++) % 5];
            body += para(text, "<w:spacing w:line=\"360\" w:lineRule=\"auto\"/><w:ind w:firstLine=\"480\"/>",
                         "<w:rFonts w:ascii=\"Times New Roman\" w:eastAsia=\"宋体\"/><w:sz w:val=\"24\"/>");
        }
        ++count;
    }
    // The section properties have to be the last child of the body. rId11 is the footer
    // relationship written below.
    body += "<w:sectPr><w:footerReference w:type=\"default\" r:id=\"rId11\"/>"
            "<w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1440\" w:right=\"1800\" w:bottom=\"1440\" "
            "w:left=\"1800\" w:header=\"851\" w:footer=\"992\" w:gutter=\"0\"/></w:sectPr>";

    const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* mem = zip_source_buffer_create(nullptr, 0, 0, &err);
    // zip_close gives up the archive's reference to the buffer. This second one keeps the finished
    // bytes readable until zip_source_free.
    zip_source_keep(mem);
    zip_t* za = zip_open_from_source(mem, ZIP_TRUNCATE, &err);
    add_entry(za, "[Content_Types].xml",
              decl + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                     "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                     "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                     "<Default Extension=\"png\" ContentType=\"image/png\"/>"
                     "<Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
                     "<Override PartName=\"/word/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
                     "<Override PartName=\"/word/settings.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml\"/>"
                     "<Override PartName=\"/word/footer1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml\"/>"
                     "</Types>");
    add_entry(za, "_rels/.rels",
              decl + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                     "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/>"
                     "</Relationships>");
    add_entry(za, "word/_rels/document.xml.rels",
              decl + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                     "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
                     "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings\" Target=\"settings.xml\"/>"
                     "<Relationship Id=\"rId10\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" Target=\"media/image1.png\"/>"
                     "<Relationship Id=\"rId11\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer\" Target=\"footer1.xml\"/>"
                     "</Relationships>");
    std::string styles = decl + "<w:styles " + NS + ">"
                         "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>";
    // Outline levels count from 0, so Heading3 gets level 2. The generated headings carry only
    // bold and size and refer to none of these styles, which leaves their text and look to
    // recognize them by.
    for (int i = 1; i <= 5; ++i)
        styles += "<w:style w:type=\"paragraph\" w:styleId=\"Heading" + std::to_string(i) + "\"><w:name w:val=\"heading " +
                  std::to_string(i) + "\"/><w:basedOn w:val=\"Normal\"/><w:pPr><w:outlineLvl w:val=\"" +
                  std::to_string(i - 1) + "\"/></w:pPr></w:style>";
    styles += "<w:style w:type=\"paragraph\" w:styleId=\"Caption\"><w:name w:val=\"caption\"/></w:style></w:styles>";
    add_entry(za, "word/styles.xml", styles);
    add_entry(za, "word/settings.xml", decl + "<w:settings " + NS + "><w:zoom w:percent=\"100\"/></w:settings>");
    add_entry(za, "word/footer1.xml", decl + "<w:ftr " + NS + ">" + para("第 1 页") + "</w:ftr>");
    add_entry(za, "word/document.xml", decl + "<w:document " + NS + "><w:body>" + body + "</w:body></w:document>");
    // A picture: 200 KiB of noise, as incompressible as a real photograph.
    std::string image(200 * 1024, '\0');
    // A fixed seed gives the same picture bytes on each run, so results stay comparable.
    std::mt19937 rng(42);
    for (char& c : image) c = static_cast<char>(rng());
    add_entry(za, "word/media/image1.png", image);
    // Entries are compressed and written here, so the size can be read only afterwards.
    if (zip_close(za) < 0) throw std::runtime_error("zip_close");
    zip_stat_t st;
    zip_source_stat(mem, &st);
    QByteArray out(static_cast<qsizetype>(st.size), Qt::Uninitialized);
    zip_source_open(mem);
    zip_source_read(mem, out.data(), st.size);
    zip_source_close(mem);
    zip_source_free(mem);
    return out;
}

// Returns the size of the new archive in bytes. Throws if the input cannot be read or opened as a
// zip, or the output cannot be opened. The input must contain word/document.xml.
qint64 floor_roundtrip(const QString& in, const QString& out) {
    QFile f(in);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read input");
    const QByteArray bytes = f.readAll();
    zip_error_t err;
    zip_error_init(&err);
    // The 0 means libzip neither copies nor frees the data, so `bytes` must live until `za` is
    // discarded.
    zip_source_t* src = zip_source_buffer_create(bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &err);
    zip_t* za = zip_open_from_source(src, ZIP_RDONLY, &err);
    if (!za) throw std::runtime_error("cannot open zip");
    const zip_int64_t n = zip_get_num_entries(za, 0);
    // Every entry is inflated, even those later copied in compressed form, so that the floor
    // includes the full cost of unzipping.
    std::vector<std::string> contents(static_cast<size_t>(n));
    zip_int64_t main_index = -1;
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st);
        if (std::string(st.name) == "word/document.xml") main_index = i;
        std::string& data = contents[static_cast<size_t>(i)];
        data.resize(st.size);
        zip_file_t* zf = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        zip_fread(zf, data.data(), st.size);
        zip_fclose(zf);
    }
    const std::string& xml = contents[static_cast<size_t>(main_index)];
    // XML_PARSE_NONET keeps the parser off the network. The length is an int, which limits the
    // main part to less than 2 GiB.
    xmlDoc* doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET);
    xmlChar* mem = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(doc, &mem, &size, "UTF-8");
    xmlFreeDoc(doc);

    zip_source_t* outmem = zip_source_buffer_create(nullptr, 0, 0, &err);
    zip_source_keep(outmem);
    zip_t* zo = zip_open_from_source(outmem, ZIP_TRUNCATE, &err);
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* name = zip_get_name(za, static_cast<zip_uint64_t>(i), 0);
        // Only the main part gets new bytes; the other entries are copied still compressed, from
        // offset 0 to their end (-1), without deflating them again.
        zip_source_t* s = i == main_index ? zip_source_buffer(zo, mem, static_cast<zip_uint64_t>(size), 0)
                                          : zip_source_zip(zo, za, static_cast<zip_uint64_t>(i), ZIP_FL_COMPRESSED, 0, -1);
        const zip_int64_t added = zip_file_add(zo, name, s, ZIP_FL_ENC_UTF_8);
        // The main part is deflated at the level the product writes, so that the floor
        // does the same compression work the pipeline's save does.
        if (i == main_index) zip_set_file_compression(zo, static_cast<zip_uint64_t>(added), ZIP_CM_DEFLATE, 6);
    }
    // Reads `mem` and the entries still held by `za`, so both may be released only after this
    // call.
    zip_close(zo);
    xmlFree(mem);
    zip_stat_t st;
    zip_source_stat(outmem, &st);
    QByteArray written(static_cast<qsizetype>(st.size), Qt::Uninitialized);
    zip_source_open(outmem);
    zip_source_read(outmem, written.data(), st.size);
    zip_source_close(outmem);
    zip_source_free(outmem);
    // Closes the input without writing anything back.
    zip_discard(za);
    QFile o(out);
    if (!o.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("cannot write output");
    o.write(written);
    return written.size();
}

}  // namespace bench
