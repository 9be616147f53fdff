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

#include "ui/styled_combo.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QJsonObject>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace {

// The JSON of one configuration of a job, under its preset key.
QJsonValue preset_part(const core::FormatJob& job, const char* key) {
    return core::preset_to_json(job).value(QLatin1String(key));
}

// The job read back from the JSON that `job` writes.
core::FormatJob through_json(const core::FormatJob& job) {
    return core::preset_from_json(core::preset_to_json(job), core::FormatJob{});
}

TEST(PanelRecords, FreshPanelsGiveTheirRecordsDefaults) {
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
    core::HeadingConfig h = heading.config();
    h.h2->font_size = 15;
    h.h4.reset();
    heading.set_config(h);
    job.heading_config = heading.config();
    ui::CaptionSettings caption;
    core::CaptionConfig c = caption.config();
    c.figure.bold = true;
    c.table.repeat_header = false;
    caption.set_config(c);
    job.caption_config = caption.config();
    ASSERT_NE(job.toc_config, core::TocConfig{});
    ASSERT_NE(job.header_footer_config, core::HeaderFooterConfig{});
    ASSERT_NE(job.cover_config, core::CoverConfig{});
    ASSERT_NE(preset_part(job, "heading"), preset_part(core::FormatJob{}, "heading"));
    ASSERT_NE(preset_part(job, "caption"), preset_part(core::FormatJob{}, "caption"));

    const core::FormatJob read = through_json(job);
    ui::TocSettings toc2;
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
    core::FormatJob shown = job;
    shown.heading_config = heading2.config();
    ui::CaptionSettings caption2;
    caption2.set_config(read.caption_config);
    shown.caption_config = caption2.config();
    EXPECT_EQ(preset_part(shown, "heading"), preset_part(job, "heading"));
    EXPECT_EQ(preset_part(shown, "caption"), preset_part(job, "caption"));
}

}  // namespace
