// Every settings panel against its configuration record: a fresh panel shows the
// record's defaults (what the batch command and the default preset use too), and what
// a panel gives goes through a preset's JSON and back into a panel unchanged.
#include "core/preset.h"
#include "ui/body_style_editor.h"
#include "ui/caption_settings.h"
#include "ui/cover_settings.h"
#include "ui/header_footer_settings.h"
#include "ui/heading_settings.h"
#include "ui/toc_settings.h"

#include "support/test_support.h"
#include "ui/font_combo.h"
#include "ui/styled_combo.h"
#include "ui/unit_value_input.h"
#include "ui/word_size_combo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A JSON document holds an object or an array, so a single value is wrapped under a key first.
// Compared as text, a mismatch is printed in readable form.
std::string json_text(const QJsonValue& v) {
    return QJsonDocument(QJsonObject{{"v", v}}).toJson(QJsonDocument::Compact).toStdString();
}

// The JSON of one configuration of a job, under its preset key.
QJsonValue preset_part(const core::FormatJob& job, const char* key) {
    // Lets records be compared by what a preset would store. A key that is not there gives an
    // undefined value rather than an error.
    return core::preset_to_json(job).value(QLatin1String(key));
}

// The job read back from the JSON that `job` writes.
core::FormatJob through_json(const core::FormatJob& job) {
    // The second argument is a fresh default job and not `job`, so whatever comes back changed can
    // only have travelled through the JSON.
    return core::preset_from_json(core::preset_to_json(job), core::FormatJob{});
}

TEST(PanelRecords, FreshPanelsGiveTheirRecordsDefaults) {
    // The reference for the parts compared by way of their JSON; the table of contents, header and
    // cover records are compared directly.
    const core::FormatJob defaults;
    {
        ui::TocSettings panel;
        EXPECT_EQ(panel.config(), core::TocConfig{});
    }
    {
        ui::HeaderFooterSettings panel;
        EXPECT_EQ(panel.config(), core::HeaderFooterConfig{});
    }
    {
        ui::CoverSettings panel;
        EXPECT_EQ(panel.config(), core::CoverConfig{});
    }
    {
        ui::HeadingSettings panel;
        core::FormatJob job;
        job.heading_config = panel.config();
        // Only the heading record was replaced in `job`, and only that key is compared.
        EXPECT_EQ(preset_part(job, "heading"), preset_part(defaults, "heading"));
    }
    {
        ui::CaptionSettings panel;
        core::FormatJob job;
        job.caption_config = panel.config();
        EXPECT_EQ(preset_part(job, "caption"), preset_part(defaults, "caption"));
    }
    {
        body_style::BodyStyleBatchEditor editor;
        // The body records are optional in a job, so a default job is no reference for them;
        // `records` gets default-constructed ones explicitly.
        core::FormatJob job, records;
        job.body_range_config = editor.get_range_config();
        job.body_style_config = editor.get_style_config();
        records.body_range_config = body_style::BodyRangeConfig{};
        records.body_style_config = body_style::BodyStyleConfig{};
        EXPECT_EQ(preset_part(job, "body_range"), preset_part(records, "body_range"));
        EXPECT_EQ(preset_part(job, "body_style"), preset_part(records, "body_style"));
    }
}

TEST(PanelRecords, WhatAPanelGivesComesBackThroughAPresetIntoAPanel) {
    // Each panel is changed as a user would change it, so the records are not the defaults.
    core::FormatJob job;
    ui::TocSettings toc;
    // Changes one level's page only, so a mix-up between levels on the way would show.
    toc.level_pages[1]->font_combo->setCurrentText("楷体");
    toc.title_italic_check->setChecked(true);
    job.toc_config = toc.config();
    ui::HeaderFooterSettings header_footer;
    header_footer.header_edit->setText("某某大学");
    header_footer.footer_start_spin->setValue(5);
    header_footer.rules_enable_check->setChecked(false);
    job.header_footer_config = header_footer.config();
    ui::CoverSettings cover;
    cover.date_section->enable_check->setChecked(false);
    cover.top_margin_spin->setValue(3.5);
    job.cover_config = cover.config();
    ui::HeadingSettings heading;
    // Taken from the panel and then altered, so fields not mentioned here keep the panel's own
    // values.
    core::HeadingConfig h = heading.config();
    h.h2->font_size = 15;
    h.h4.reset();
    heading.set_config(h);
    // Read back from the panel instead of storing `h`, so the job holds what the panel gives,
    // which is what the preset has to carry.
    job.heading_config = heading.config();
    ui::CaptionSettings caption;
    core::CaptionConfig c = caption.config();
    c.figure.bold = true;
    c.table.repeat_header = false;
    caption.set_config(c);
    job.caption_config = caption.config();
    body_style::BodyStyleBatchEditor body;
    body.range_combo->setCurrentText(body_style::RANGE_EXCLUDE);
    body.exclude_edit->setText("参考文献, 附录");
    body.font_combo->setCurrentText("黑体");
    body.font_size->set_value(14);
    body.line_spacing->setCurrentText("2.0");
    // The unit is set before the number, so 0.5 is read as half a line.
    body.space_before->set_unit("行");
    body.space_before->value_spin()->setValue(0.5);
    body.space_after->value_spin()->setValue(6);
    body.alignment->setCurrentText("居中");
    body.indent_combo->setCurrentText(body_style::INDENT_FIRST_LINE);
    body.indent_mm->set_unit("毫米");
    body.indent_mm->value_spin()->setValue(10);
    // The separators are mixed on purpose for the splitting: a full-width comma after the first
    // word and an ASCII comma with a space after the second.
    body.keyword_edit->setText("重点，难点, 结论");
    body.keyword_bold->setChecked(true);
    body.keyword_underline->setChecked(true);
    body.list_mode->setCurrentText(body_style::LIST_TO_BODY);
    // Range and style are taken from one call, so both belong to the same state of the editor.
    const body_style::BodyStepConfig body_given = body.config();
    job.body_range_config = body_given.range;
    job.body_style_config = body_given.style;
    // These checks guard the test itself: with a record still at its default, the second panel
    // would match without anything having been read.
    ASSERT_NE(job.toc_config, core::TocConfig{});
    ASSERT_NE(job.header_footer_config, core::HeaderFooterConfig{});
    ASSERT_NE(job.cover_config, core::CoverConfig{});
    ASSERT_NE(preset_part(job, "heading"), preset_part(core::FormatJob{}, "heading"));
    ASSERT_NE(preset_part(job, "caption"), preset_part(core::FormatJob{}, "caption"));
    ASSERT_NE(preset_part(job, "body_range"), preset_part(core::FormatJob{}, "body_range"));
    ASSERT_NE(preset_part(job, "body_style"), preset_part(core::FormatJob{}, "body_style"));

    const core::FormatJob read = through_json(job);
    ui::TocSettings toc2;
    // Each record goes into a second, fresh panel; the first one already shows the values and
    // would hide a field that set_config leaves out.
    toc2.set_config(read.toc_config);
    EXPECT_EQ(toc2.config(), job.toc_config);
    ui::HeaderFooterSettings header_footer2;
    header_footer2.set_config(read.header_footer_config);
    EXPECT_EQ(header_footer2.config(), job.header_footer_config);
    ui::CoverSettings cover2;
    cover2.set_config(read.cover_config);
    EXPECT_EQ(cover2.config(), job.cover_config);
    ui::HeadingSettings heading2;
    heading2.set_config(read.heading_config);
    // Starts as a copy of the job and then receives the records of the second panels one by one,
    // so both sides can be turned into JSON and compared key by key.
    core::FormatJob shown = job;
    shown.heading_config = heading2.config();
    ui::CaptionSettings caption2;
    caption2.set_config(read.caption_config);
    shown.caption_config = caption2.config();
    EXPECT_EQ(preset_part(shown, "heading"), preset_part(job, "heading"));
    EXPECT_EQ(preset_part(shown, "caption"), preset_part(job, "caption"));
    // Both are dereferenced just below, so a preset that lost one of them has to stop the test
    // here.
    ASSERT_TRUE(read.body_range_config && read.body_style_config);
    body_style::BodyStyleBatchEditor body2;
    body2.set_config({*read.body_range_config, *read.body_style_config});
    const body_style::BodyStepConfig body_shown = body2.config();
    shown.body_range_config = body_shown.range;
    shown.body_style_config = body_shown.style;
    EXPECT_EQ(preset_part(shown, "body_range"), preset_part(job, "body_range"));
    EXPECT_EQ(json_text(preset_part(shown, "body_style")), json_text(preset_part(job, "body_style")));
    // A length keeps the input's unit when that shows it, else takes one that does.
    EXPECT_EQ(body2.space_before->unit_combo()->currentText(), "磅");  // half a line of 14 pt × 2 is 14 pt
    EXPECT_EQ(body2.indent_mm->unit_combo()->currentText(), "毫米");   // 10 mm is no whole 0.01 字符
}

// The body editor's records with `style`'s lengths as the editor read them back (they
// pass through its two-decimal boxes), for comparing the rest exactly.
QJsonObject body_json(const body_style::BodyStepConfig& config) {
    // Only the two body records are filled in and returned, so other parts of the job cannot
    // affect a comparison.
    core::FormatJob job;
    job.body_range_config = config.range;
    job.body_style_config = config.style;
    return QJsonObject{{"range", preset_part(job, "body_range")}, {"style", preset_part(job, "body_style")}};
}

TEST(PanelRecords, BodyEditorShowsEveryFieldOfItsRecords) {
    // Sets fields that no single use would need together, such as chosen paragraphs along with a
    // page range. The editor must carry them all, including those the current mode does not use.
    body_style::BodyStepConfig given;
    given.range.mode = body_style::RANGE_PAGES;
    given.range.page_start = 3;
    given.range.page_end = 12;
    // No document is loaded in this test, so there is no list in which these paragraphs could be
    // selected; the indexes must come back all the same.
    given.range.selected_paragraph_indices = {4, 9};
    given.range.exclude_keywords = {"致谢", "附录"};
    given.range.exclude_styles = {"Quote", "代码"};
    given.style.font_name = "楷体";
    given.style.latin_font_name = "Times New Roman";
    given.style.font_size_px = 10.5;
    // The line spacing box takes values beyond its list, so 1.3 must be shown as it is and not as
    // a neighbouring entry.
    given.style.line_spacing = 1.3;  // not in the list
    given.style.space_before_mm = 2.5;
    given.style.space_after_mm = 1;
    given.style.alignment = "右对齐";
    given.style.color_hex = "#112233";
    given.style.indent_mode = body_style::INDENT_HANGING;
    given.style.indent_scope = body_style::SCOPE_FIRST;
    given.style.indent_mm = 11.1;
    given.style.keywords = {"创新点", "贡献"};
    given.style.keyword_italic = true;
    given.style.keyword_color_hex = "#aa0000";
    given.style.list_mode = body_style::LIST_TO_BULLETED;
    given.style.quote_font_size_px = 9;
    given.style.quote_color_hex = "#808080";

    body_style::BodyStyleBatchEditor editor;
    editor.set_config(given);
    // What the user sees.
    EXPECT_EQ(editor.range_combo->currentText(), body_style::RANGE_PAGES);
    EXPECT_EQ(editor.page_start->value(), 3);
    EXPECT_EQ(editor.page_end->value(), 12);
    // However the keywords were entered, the editor shows them joined with a comma and a space.
    EXPECT_EQ(editor.exclude_edit->text(), "致谢, 附录");
    EXPECT_EQ(editor.font_combo->currentText(), "楷体");
    EXPECT_EQ(editor.latin_font_combo->currentText(), "Times New Roman");
    EXPECT_EQ(editor.font_size->value(), 10.5);
    EXPECT_EQ(editor.line_spacing->currentText(), "1.3");
    EXPECT_EQ(editor.alignment->currentText(), "右对齐");
    EXPECT_EQ(editor.color_hex(), "#112233");
    EXPECT_EQ(editor.keyword_edit->text(), "创新点, 贡献");
    EXPECT_TRUE(editor.keyword_italic->isChecked());
    EXPECT_FALSE(editor.keyword_bold->isChecked());
    EXPECT_EQ(editor.list_mode->currentText(), body_style::LIST_TO_BULLETED);

    body_style::BodyStepConfig back = editor.config();
    // The lengths are converted to the shown unit and rounded to two decimals there, so they come
    // back only nearly equal.
    EXPECT_NEAR(back.style.space_before_mm, 2.5, 0.01);
    EXPECT_NEAR(back.style.space_after_mm, 1, 0.01);
    EXPECT_NEAR(back.style.indent_mm, 11.1, 0.01);
    // With the lengths checked above, they are replaced by the given ones so that the rest of both
    // records can be compared exactly.
    back.style.space_before_mm = given.style.space_before_mm;
    back.style.space_after_mm = given.style.space_after_mm;
    back.style.indent_mm = given.style.indent_mm;
    EXPECT_EQ(body_json(back), body_json(given));

    // Nothing was applied yet: "取消" puts back the record's defaults, carried fields included.
    editor.set_has_files(true);
    editor.reset_btn->click();
    // set_config alone does not count as applying: cancelling goes back to the defaults and not to
    // the record just shown.
    EXPECT_EQ(body_json(editor.config()), body_json(body_style::BodyStepConfig{}));
}

TEST(PanelRecords, BodyEditorSelectsTheChosenParagraphsOfThePreviewDocument) {
    QTemporaryDir dir;
    // Collects three one-run paragraphs, which get the indexes 0, 1 and 2 used below.
    QString body;
    for (const char* text : {"第一段正文。", "第二段正文。", "第三段正文。"})
        body += QStringLiteral("<w:p><w:r><w:t>%1</w:t></w:r></w:p>").arg(QString::fromUtf8(text));
    body_style::BodyStyleBatchEditor editor;
    editor.set_source_files({testsupport::write_docx(dir, "a.docx", body)});
    // Confirms that the preview was read before the paragraphs are selected in it; with an empty
    // list the later item(0) would be null.
    ASSERT_EQ(editor.paragraph_selector->count(), 3);

    body_style::BodyStepConfig given;
    given.range.mode = body_style::RANGE_SELECTED;
    given.range.selected_paragraph_indices = {1, 2, 40};  // 40: a paragraph this document lacks
    editor.set_config(given);
    QList<int> shown;
    // Each item carries its paragraph index as user data. The order of the selected items is not
    // defined, hence the sort before comparing.
    for (const QListWidgetItem* item : editor.paragraph_selector->selectedItems())
        shown << item->data(Qt::UserRole).toInt();
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, QList<int>({1, 2}));
    EXPECT_EQ(editor.range_combo->currentText(), body_style::RANGE_SELECTED);
    // Index 40 cannot be shown in this document, but it is still part of the record until the user
    // changes the choice.
    EXPECT_EQ(editor.get_range_config().selected_paragraph_indices, QList<int>({1, 2, 40}));

    // Once the user picks paragraphs, the list is the whole choice.
    editor.paragraph_selector->item(0)->setSelected(true);
    // Adding the first paragraph gives 0, 1 and 2; index 40, kept until now, is dropped because
    // the record is taken from the list from here on.
    EXPECT_EQ(editor.get_range_config().selected_paragraph_indices, QList<int>({0, 1, 2}));
}

}  // namespace
