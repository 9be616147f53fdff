/*
 * Builds the default job for the command line by constructing the settings panels and reading
 * their initial values, so the defaults live in the panels alone and a change there reaches this
 * command too. The job gets the panels' records and its step switches, and three of those records
 * are also handed back by name as references.
 */
#include "cli/batch_command.h"

#include "features/body_style_batch/dialog.h"
#include "ui/caption_settings.h"
#include "ui/cover_settings.h"
#include "ui/header_footer_settings.h"
#include "ui/heading_settings.h"
#include "ui/toc_settings.h"

namespace cli {

PanelDefaults panel_defaults() {
    // Freshly built panels, never shown, read as the window reads them when a run starts
    // with every processing option checked, as the window opens.
    const ui::HeadingSettings heading;
    const ui::CaptionSettings caption;
    const ui::TocSettings toc;
    const ui::HeaderFooterSettings header_footer;
    const ui::CoverSettings cover;
    body_style::BodyStyleBatchEditor body;

    // `job` refers into the record that is returned, so filling it fills `defaults`.
    PanelDefaults defaults;
    core::FormatJob& job = defaults.job;
    job.heading_config = heading.get_config();
    job.caption_config = caption.get_config();
    job.toc_config = toc.get_config();
    job.header_footer_config = header_footer.get_config();
    job.cover_config = cover.get_config();
    job.body_range_config = body.get_range_config();
    job.body_style_config = body.get_style_config();
    job.apply_heading = job.apply_body_style = job.apply_caption = true;
    job.apply_header_footer = job.apply_toc = job.apply_cover = true;
    job.renumber_captions = job.preserve_chapter_page_breaks = job.save_as_new = true;

    // These copy the records out of the job, so they must come after the assignments above; placed
    // earlier, they would hold values that no panel supplied.
    defaults.references = {{QStringLiteral("toc"), job.toc_config},
                           {QStringLiteral("header_footer"), job.header_footer_config},
                           {QStringLiteral("cover"), job.cover_config}};
    return defaults;
}

}  // namespace cli
