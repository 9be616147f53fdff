// The detection preview over real documents: rows grouped by level and kind, the
// summary line, the two filters, the file limit, long texts and unreadable files.
#include "ui/preview_dialog.h"

#include "support/test_support.h"

#include <QCheckBox>
#include <QColor>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using ui::PreviewDialog;

namespace {

// Writes small .docx files from WordprocessingML fragments, opens the preview dialog on them, and
// compares its table, labels and records with what the fragments should yield. para and body turn
// plain strings into document XML, and open_preview builds the dialog, whose rows are ready as
// soon as it is constructed. table_of, summary_of, check_box and button find widgets by object
// name or exact visible text, so renaming either in the dialog breaks the tests. rows_of flattens
// the table into strings, which lets a test state the whole expected table in one comparison.
QString para(const QString& text) {
    return QStringLiteral("<w:p><w:r><w:t xml:space=\"preserve\">%1</w:t></w:r></w:p>").arg(text);
}

// A figure caption holds its picture and a table caption has its table after it, as a
// typed caption stands beside what it captions.
QString body(const QStringList& paragraphs) {
    // Each string becomes one body paragraph, so its place in the list is its paragraph position
    // in the document. The extra parts do not shift that count: a picture goes into the caption's
    // own paragraph, and a table's cell paragraph is not counted.
    QString xml;
    for (const QString& text : paragraphs) {
        // Only the first character decides: "图1-1 结构" gets a drawing run before its text, "表1-1
        // 参数" gets a one-cell table after its paragraph, and anything else stays plain text.
        if (text.startsWith(QStringLiteral("图")))
            xml += QStringLiteral("<w:p><w:r><w:drawing/></w:r><w:r><w:t xml:space=\"preserve\">%1</w:t></w:r></w:p>").arg(text);
        else
            xml += para(text);
        if (text.startsWith(QStringLiteral("表")))
            xml += QStringLiteral("<w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl>");
    }
    return xml;
}

// The caller owns the dialog. The three flags are passed on in this order: headings, captions,
// renumbering. Both format configurations keep their default values.
std::unique_ptr<PreviewDialog> open_preview(const QStringList& paths, bool apply_heading = true,
                                            bool apply_caption = true, bool renumber = true) {
    return std::make_unique<PreviewDialog>(paths, core::HeadingConfig{}, core::CaptionConfig{}, apply_heading,
                                           apply_caption, renumber);
}

QTableWidget* table_of(PreviewDialog& dialog) { return dialog.findChild<QTableWidget*>(QStringLiteral("previewTable")); }
QString summary_of(PreviewDialog& dialog) {
    return dialog.findChild<QLabel*>(QStringLiteral("previewSummary"))->text();
}
// Gives null when no box carries exactly this text, so callers check the result before clicking
// it.
QCheckBox* check_box(PreviewDialog& dialog, const QString& text) {
    for (QCheckBox* box : dialog.findChildren<QCheckBox*>())
        if (box->text() == text) return box;
    return nullptr;
}
QPushButton* button(PreviewDialog& dialog, const QString& text) {
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

// Each row as "file | type | text | action".
QStringList rows_of(PreviewDialog& dialog) {
    QTableWidget* table = table_of(dialog);
    QStringList rows;
    for (int row = 0; row < table->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < table->columnCount(); ++column) {
            // A cell may have no item. It is written as an empty string so that each row keeps its
            // full number of columns.
            const QTableWidgetItem* item = table->item(row, column);
            cells << (item ? item->text() : QString());
        }
        rows << cells.join(QStringLiteral(" | "));
    }
    return rows;
}

// The text of the single row shown when nothing is listed. It sits in the first column; the other
// three are empty, so rows_of gives it followed by " |  |  | ".
const QString NOTHING_FOUND = QStringLiteral("未检测到需处理的内容（文档可能没有可识别的标题或题注）");

TEST(PreviewDialog, RowsFollowTheDocumentOrderPerFileInListOrder) {
    QTemporaryDir dir;
    const QString first = testsupport::write_docx(
        dir, QStringLiteral("第一篇.docx"),
        body({"第一章 绪论", "1.1 背景", "表1-1 参数", "图1-1 结构", "1.2 目标", "公式1-1 损失", "图1-2 流程"}));
    // (Each begins with its chapter: what stands before the first one is left alone.)
    const QString second =
        testsupport::write_docx(dir, QStringLiteral("second.docx"), body({"第二章 方法", "2.1 方法"}));
    // The second document is passed first, so the rows can only match if they follow the order of
    // this list and not the order in which the files were written.
    auto dialog = open_preview({second, first});

    EXPECT_EQ(dialog->windowTitle(), "格式预览");
    EXPECT_EQ(rows_of(*dialog),
              (QStringList{
                  "second.docx | 标题 | 第二章 方法 | 设置 一级标题 格式",
                  "second.docx | 标题 | 2.1 方法 | 设置 二级标题 格式",
                  "第一篇.docx | 标题 | 第一章 绪论 | 设置 一级标题 格式",
                  "第一篇.docx | 标题 | 1.1 背景 | 设置 二级标题 格式",
                  "第一篇.docx | 题注 | 表1-1 参数 | 格式化 表题注 + 编号",
                  "第一篇.docx | 题注 | 图1-1 结构 | 格式化 图题注 + 编号",
                  "第一篇.docx | 标题 | 1.2 目标 | 设置 二级标题 格式",
                  "第一篇.docx | 题注 | 公式1-1 损失 | 格式化 公式题注 + 编号",
                  "第一篇.docx | 题注 | 图1-2 流程 | 格式化 图题注 + 编号",
              }));
    // Two headings from second.docx and three from the other file make 5. The captions, one table,
    // two figures and one formula, all come from the other file and make 4.
    EXPECT_EQ(summary_of(*dialog), "共 2 个文件  ·  检测到 <b>5</b> 个标题  ·  <b>4</b> 个题注");

    QTableWidget* table = table_of(*dialog);
    // Row 2 is the first row of 第一篇.docx. The cell shows just the file name, while the tooltip
    // gives the full path.
    EXPECT_EQ(table->item(2, 0)->toolTip(), first);
    // Colour tells the two types apart: row 0 is a heading and row 5 is the caption 图1-1.
    EXPECT_EQ(table->item(0, 1)->foreground().color(), QColor(Qt::darkBlue));
    EXPECT_EQ(table->item(5, 1)->foreground().color(), QColor(Qt::darkGreen));
    EXPECT_FALSE(table->item(0, 2)->flags() & Qt::ItemIsEditable);

    // The records keep the paragraph positions of the hits.
    const auto& records = dialog->preview_data();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].headings[0].index, 0);
    // Position 3 is 图1-1, although 表1-1 stands before it at position 2. The records group captions
    // by kind, whereas the rows above are in document order.
    EXPECT_EQ(records[1].captions[0].index, 3);
    EXPECT_FALSE(records[1].error.has_value());
}

// What a paragraph is comes from the same reading the steps use: a hand-typed contents
// line numbered like a chapter, 摘要 in a heading style and a numbered entry under
// 参考文献 are no headings, so the preview lists only what the heading step formats.
TEST(PreviewDialog, ListsWhatTheStepsWillTouchNotEveryNumberedOrHeadingStyledLine) {
    QTemporaryDir dir;
    // The styled 摘要 paragraph takes position 0, so each string of the list below lies one further
    // on: the real 第1章 绪论, sixth in the list, is paragraph 6.
    const QString path = testsupport::write_docx(
        dir, QStringLiteral("t.docx"),
        QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>摘要</w:t></w:r></w:p>") +
            body({"本文研究排版。", "目录", "第1章 绪论......1", "1.1 背景......2", "第2章 方法......5",
                  "第1章 绪论", "1.1 背景", "图1-1 系统结构", "第2章 方法", "参考文献", "1. 张三. 深度学习方法研究"}));
    auto dialog = open_preview({path});
    EXPECT_EQ(rows_of(*dialog), (QStringList{
                                    "t.docx | 标题 | 第1章 绪论 | 设置 一级标题 格式",
                                    "t.docx | 标题 | 1.1 背景 | 设置 二级标题 格式",
                                    "t.docx | 题注 | 图1-1 系统结构 | 格式化 图题注 + 编号",
                                    "t.docx | 标题 | 第2章 方法 | 设置 一级标题 格式",
                                }));
    const auto& record = dialog->preview_data().at(0);
    ASSERT_EQ(record.headings.size(), 3u);
    EXPECT_EQ(record.headings[0].index, 6);
    // Headings are recorded level by level: both chapters (6 and 9) come before the section 1.1 at
    // 7. The table puts them back into document order.
    EXPECT_EQ(record.headings[1].index, 9);
    EXPECT_EQ(record.headings[2].index, 7);
    EXPECT_EQ(summary_of(*dialog), "共 1 个文件  ·  检测到 <b>3</b> 个标题  ·  <b>1</b> 个题注");
}

TEST(PreviewDialog, CaptionActionsLeaveOutNumberingWhenRenumberingIsOff) {
    QTemporaryDir dir;
    const QString path = testsupport::write_docx(dir, QStringLiteral("a.docx"), body({"表3 数据"}));
    // With the last flag off, the action ends after 表题注 and lacks the " + 编号" that the other tests
    // expect.
    auto dialog = open_preview({path}, true, true, false);
    EXPECT_EQ(rows_of(*dialog), QStringList{"a.docx | 题注 | 表3 数据 | 格式化 表题注"});
}

TEST(PreviewDialog, TheCheckBoxesFilterRowsButTheSummaryKeepsTheFullCounts) {
    QTemporaryDir dir;
    const QString path =
        testsupport::write_docx(dir, QStringLiteral("a.docx"), body({"第一章 绪论", "图1-1 结构"}));
    // The flags given to the constructor only set how the boxes start. The caption box begins
    // unchecked, and its row is hidden although the caption was found.
    auto dialog = open_preview({path}, true, false);
    QCheckBox* headings = check_box(*dialog, QStringLiteral("应用标题格式"));
    QCheckBox* captions = check_box(*dialog, QStringLiteral("应用题注格式"));
    ASSERT_TRUE(headings && captions);
    EXPECT_TRUE(headings->isChecked());
    EXPECT_FALSE(captions->isChecked());
    EXPECT_EQ(rows_of(*dialog), QStringList{"a.docx | 标题 | 第一章 绪论 | 设置 一级标题 格式"});

    dialog->show();
    QTest::mouseClick(headings, Qt::LeftButton);
    // With both boxes off there is no row left to show, so the nothing-found row appears even
    // though the document has hits.
    EXPECT_EQ(rows_of(*dialog), QStringList{NOTHING_FOUND + " |  |  | "});
    QTableWidget* table = table_of(*dialog);
    // The message stretches over all four columns as one centred cell.
    EXPECT_EQ(table->columnSpan(0, 0), 4);
    EXPECT_EQ(table->item(0, 0)->textAlignment(), int(Qt::AlignCenter));
    // The counts describe what was found in the document, not what the filters let through.
    EXPECT_EQ(summary_of(*dialog), "共 1 个文件  ·  检测到 <b>1</b> 个标题  ·  <b>1</b> 个题注");

    QTest::mouseClick(captions, Qt::LeftButton);
    EXPECT_EQ(rows_of(*dialog), QStringList{"a.docx | 题注 | 图1-1 结构 | 格式化 图题注 + 编号"});
    // The span has to be undone when real rows return, or the first cell would go on covering the
    // other three.
    EXPECT_EQ(table->columnSpan(0, 0), 1);
}

TEST(PreviewDialog, ADocumentWithoutHitsShowsTheNothingFoundRow) {
    QTemporaryDir dir;
    const QString path = testsupport::write_docx(dir, QStringLiteral("a.docx"), body({"这是一段普通正文。"}));
    auto dialog = open_preview({path});
    EXPECT_EQ(rows_of(*dialog), QStringList{NOTHING_FOUND + " |  |  | "});
    EXPECT_EQ(summary_of(*dialog), "共 1 个文件  ·  检测到 <b>0</b> 个标题  ·  <b>0</b> 个题注");
}

TEST(PreviewDialog, OnlyTheFirstFiveFilesAreReadAndCounted) {
    QTemporaryDir dir;
    QStringList paths;
    // Six files, one more than the limit, each with a single chapter heading, so the heading count
    // equals the number of files that were read.
    for (int i = 1; i <= 6; ++i) {
        paths << testsupport::write_docx(dir, QStringLiteral("f%1.docx").arg(i),
                                         body({QStringLiteral("第%1章 内容").arg(i)}));
    }
    auto dialog = open_preview(paths);
    // The file count is 5 too: the sixth file is left out of the summary altogether, not listed as
    // skipped.
    EXPECT_EQ(summary_of(*dialog), "共 5 个文件  ·  检测到 <b>5</b> 个标题  ·  <b>0</b> 个题注");
    const QStringList rows = rows_of(*dialog);
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows.last(), "f5.docx | 标题 | 第5章 内容 | 设置 一级标题 格式");
}

TEST(PreviewDialog, LongTextsShowTheirFirstSixtyCharacters) {
    // A 100-character heading, and one whose 60th character lies outside the Basic
    // Multilingual Plane (two UTF-16 units, never cut in half). Lines this long read
    // like sentences unless a heading style makes them headings.
    const QString hundred = QStringLiteral("第一章 ") + QString(96, QChar(0x957F));
    // U+20000 is one character but two UTF-16 units, so a QString holding it has size 2.
    const QString astral = QString::fromUcs4(U"\U00020000", 1);
    // The prefix has 4 characters, the filler 55 and the astral character is the 60th, so 尾巴 falls
    // outside the limit. In UTF-16 units the part that is shown is 61 long.
    const QString wide = QStringLiteral("第二章 ") + QString(55, QChar(0x5BBD)) + astral + QStringLiteral("尾巴");
    QTemporaryDir dir;
    const auto heading = [](const QString& text) {
        return QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>%1</w:t></w:r></w:p>").arg(text);
    };
    const QString path = testsupport::write_docx(dir, QStringLiteral("a.docx"), heading(hundred) + heading(wide));
    auto dialog = open_preview({path});
    QTableWidget* table = table_of(*dialog);
    ASSERT_EQ(table->rowCount(), 2);
    // left(60) counts UTF-16 units, which works here because each character of this heading is one
    // unit.
    EXPECT_EQ(table->item(0, 2)->text(), hundred.left(60));
    // The expected text is put together by hand: left(60) would stop after 59 plain characters and
    // the first half of the surrogate pair.
    EXPECT_EQ(table->item(1, 2)->text(), QStringLiteral("第二章 ") + QString(55, QChar(0x5BBD)) + astral);
    EXPECT_EQ(dialog->preview_data()[0].headings[0].text, hundred);  // kept whole
}

TEST(PreviewDialog, UnreadableFilesShowNoRowsNoMessageAndStillCount) {
    QTemporaryDir dir;
    const QString good = testsupport::write_docx(dir, QStringLiteral("good.docx"), body({"第一章 绪论"}));
    const QString corrupt = dir.filePath(QStringLiteral("corrupt.docx"));
    testsupport::write_file(corrupt, "not a zip at all");
    const QString missing = dir.filePath(QStringLiteral("missing.docx"));
    // The readable file stands between the two bad ones, so a failure at either end must not keep
    // its row from appearing.
    auto dialog = open_preview({corrupt, good, missing});

    EXPECT_EQ(rows_of(*dialog), QStringList{"good.docx | 标题 | 第一章 绪论 | 设置 一级标题 格式"});
    EXPECT_EQ(summary_of(*dialog), "共 3 个文件  ·  检测到 <b>1</b> 个标题  ·  <b>0</b> 个题注");
    const auto& records = dialog->preview_data();
    // A file that fails keeps its place in the records, so index 0 is the corrupt file and index 2
    // the missing one.
    ASSERT_EQ(records.size(), 3u);
    // has_value() comes first because the optional may only be dereferenced when it holds a text.
    EXPECT_TRUE(records[0].error.has_value() && !records[0].error->isEmpty());
    EXPECT_TRUE(records[0].headings.empty() && records[0].captions.empty());
    EXPECT_TRUE(records[2].error.has_value());
}

TEST(PreviewDialog, ReadingChangesNoDocument) {
    QTemporaryDir dir;
    const QString path = testsupport::write_docx(dir, QStringLiteral("a.docx"), body({"第一章 绪论", "图2 结构"}));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    // The handle is closed before the dialog reads the same path, and the file is opened afresh
    // for the second reading, which then starts at the beginning.
    file.close();
    { auto dialog = open_preview({path}); }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

TEST(PreviewDialog, ConfirmAcceptsAndCancelRejectsTheDialog) {
    // Pairs each button's text with the dialog code that it must lead to.
    const std::vector<std::pair<QString, QDialog::DialogCode>> cases = {
        {QStringLiteral("取消"), QDialog::Rejected},
        {QStringLiteral("确认应用"), QDialog::Accepted},
    };
    for (const auto& [text, result] : cases) {
        // An empty file list is enough here, since the buttons work without any document.
        auto dialog = open_preview({});
        dialog->show();
        QPushButton* b = button(*dialog, text);
        ASSERT_NE(b, nullptr) << text.toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_EQ(dialog->result(), result) << text.toStdString();
        // QDialog's result is already Rejected (0) before anything happens, so for 取消 it is the
        // hidden window that shows the click closed the dialog.
        EXPECT_FALSE(dialog->isVisible());
    }
}

}  // namespace

TEST(PreviewDialog, ShowsCaptionsInsideTextBoxes) {
    QTemporaryDir dir;
    // One outer paragraph holds a VML shape whose text box has two paragraphs of its own: the
    // picture, then the caption that belongs to it.
    const QString box = QStringLiteral(
        "<w:p><w:r><w:pict><v:shape xmlns:v=\"urn:schemas-microsoft-com:vml\"><v:textbox><w:txbxContent>"
        "<w:p><w:r><w:drawing/></w:r></w:p><w:p><w:r><w:t>图1-1 系统框图</w:t></w:r></w:p>"
        "</w:txbxContent></v:textbox></v:shape></w:pict></w:r></w:p>");
    const QString path = testsupport::write_docx(dir, QStringLiteral("a.docx"), para(QStringLiteral("正文。")) + box);
    auto dialog = open_preview({path}, false, true, true);
    // The caption is listed so that the user knows it was seen, but its action says that it stays
    // as it is, even with caption formatting and renumbering on.
    EXPECT_EQ(rows_of(*dialog), QStringList{"a.docx | 题注 | 图1-1 系统框图 | 文本框中的图题注，保持原样"});
}

TEST(PreviewDialog, TheKindLineNamesEachDocumentsKind) {
    QTemporaryDir dir;
    // A notice (issue number, title, addressee, signature and date) and a report
    // (chapters, no thesis front matter).
    const QString notice = testsupport::write_docx(
        dir, QStringLiteral("通知.docx"),
        body({"某县人民政府办公室〔2023〕12号", "关于做好防汛工作的通知", "各乡镇人民政府：",
              "为切实做好今年防汛工作，现将有关事项通知如下。", "某县人民政府办公室", "2023年6月1日"}));
    const QString report = testsupport::write_docx(dir, QStringLiteral("报告.docx"),
                                                   body({"第一章 概况", "这是一段普通正文。", "第二章 结论"}));
    const QString corrupt = dir.filePath(QStringLiteral("坏.docx"));
    testsupport::write_file(corrupt, "not a zip at all");

    const auto kind_label_of = [](PreviewDialog& dialog) {
        return dialog.findChild<QLabel*>(QStringLiteral("previewKinds"))->text();
    };
    // For a single file the line gives just the kind. With several files each kind follows its
    // file name, and the entries are joined by "；".
    auto one = open_preview({notice});
    EXPECT_EQ(one->preview_data()[0].kind, core::DocumentKind::OFFICIAL);
    EXPECT_EQ(kind_label_of(*one), "文档类型：公文");

    auto several = open_preview({notice, report, corrupt});
    // A file that could not be read still gets an entry, with 无法读取 in place of a kind.
    EXPECT_EQ(several->kind_text(), "文档类型：通知.docx 公文；报告.docx 报告；坏.docx 无法读取");
    EXPECT_EQ(kind_label_of(*several), several->kind_text());

    // A kind chosen for the run: a file recognised otherwise names both.
    several->set_forced_kind(core::DocumentKind::OFFICIAL);
    // Choosing OFFICIAL changes only the report's entry. The notice was recognised as that kind
    // anyway, and the unreadable file has no kind to override.
    EXPECT_EQ(kind_label_of(*several),
              "文档类型：通知.docx 公文；报告.docx 公文（识别为报告，按所选类型处理）；坏.docx 无法读取");
    // nullopt takes the choice back. The line returns to the recognised kinds, so forcing a kind
    // must not overwrite what the records hold.
    several->set_forced_kind(std::nullopt);
    EXPECT_EQ(kind_label_of(*several), "文档类型：通知.docx 公文；报告.docx 报告；坏.docx 无法读取");
}
