// The workspace's settings that stay: presets saved and loaded through the window (the
// JSON of fenmarq-batch --config), the last-used settings shown again by the next
// window, a stored value that cannot be read, and "恢复默认" that asks first.
#include "window_test_helpers.h"

#include "support/widget_support.h"

#include "core/preset.h"
#include "ui/body_style_editor.h"
#include "ui/caption_settings.h"
#include "ui/cover_settings.h"
#include "ui/header_footer_settings.h"
#include "ui/heading_settings.h"
#include "ui/official_settings.h"
#include "ui/styled_combo.h"
#include "ui/toc_settings.h"

#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

using apptest::WindowFixture;

namespace {

// Checks that the window's settings survive saving, loading, closing and resetting by turning what
// the window shows into preset JSON and comparing it as text. Most tests first move a window away
// from the defaults with change_everything(), capture the state with shown(), act, and compare
// with that capture or with defaults(). The value under this key is written when the window closes
// or a run starts, and is read when the next window is built. The tests also read and write it
// directly, so the key has to be the one the application uses.
const QString STORE_KEY = QStringLiteral("fileProcessing/lastSettings");

// QJsonObject keeps its keys sorted, so equal settings give equal text whatever order they were
// inserted in. The indented form puts each setting on its own line, which makes a failed
// comparison readable.
std::string text_of(const QJsonObject& json) {
    return QJsonDocument(json).toJson(QJsonDocument::Indented).toStdString();
}

// The settings a window shows, as the preset it would save.
QJsonObject shown(app::MainWindow& window) { return core::preset_to_json(window.settings_job()); }

// Takes the same conversion as shown(), so a difference between the two texts is a difference in
// settings and not in format.
QJsonObject defaults() { return core::preset_to_json(core::default_job()); }

// Changes something in every panel and every kind of option, the way a user leaves a
// window: a value in each record, a heading level switched off, modules switched off, a
// kind chosen and an output folder.
void change_everything(WindowFixture& f, const QString& output_folder) {
    app::MainWindow& w = *f.window;

    // Each panel is changed in the same way: take its config, edit the local copy, hand it back.
    // Without set_config() the window would not see the edit. The heading style is a copy inside
    // that copy, so it needs set_style() first.
    core::HeadingConfig heading = w.heading_settings->config();
    core::HeadingStyle h2 = *heading.get_style(core::HeadingLevel::H2);
    h2.font_name = QStringLiteral("楷体");
    h2.font_size = 15;
    h2.space_before = 12;
    heading.set_style(core::HeadingLevel::H2, h2);
    w.heading_settings->set_config(heading);
    // Switched off after set_config(), so that handing over the record, in which H4 was still on,
    // cannot undo the click.
    apptest::click_check(w.heading_settings->group(core::HeadingLevel::H4)->enable_check());

    core::CaptionConfig caption = w.caption_settings->config();
    caption.figure.font_name = QStringLiteral("黑体");
    caption.figure.space_after = 12;
    w.caption_settings->set_config(caption);

    core::TocConfig toc = w.toc_settings->config();
    toc.show_levels = QStringLiteral("2级");
    toc.level(1).font_name = QStringLiteral("黑体");
    w.toc_settings->set_config(toc);

    core::HeaderFooterConfig hf = w.header_footer_settings->config();
    hf.header.content = QStringLiteral("某某大学本科毕业论文");
    hf.odd_even_different = true;
    w.header_footer_settings->set_config(hf);

    core::CoverConfig cover = w.cover_settings->config();
    // This size is a name, where the heading above takes a number, so both ways of writing a size
    // pass through the JSON.
    cover.title.font_size = QStringLiteral("一号");
    w.cover_settings->set_config(cover);

    core::OfficialConfig official = w.official_settings->config();
    official.first_line_indent_chars = 3;
    w.official_settings->set_config(official);

    body_style::BodyStepConfig body = w.body_style_editor->config();
    body.style.font_name = QStringLiteral("仿宋");
    body.style.line_spacing = 2.0;
    // A list inside a nested record, which has to come back with its elements.
    body.range.exclude_keywords = {QStringLiteral("附录")};
    w.body_style_editor->set_config(body);

    // These clicks toggle, so the function expects a fresh window; a second call on the same
    // window would switch the three boxes back.
    apptest::click_check(w.chk_toc);
    apptest::click_check(w.chk_renumber);
    apptest::click_check(w.chk_save_new);
    // Looked up by its stored data, so the choice depends neither on the caption nor on its
    // position in the list.
    w.document_kind_combo->setCurrentIndex(w.document_kind_combo->findData(QStringLiteral("thesis")));
    // Has to be set first: choosing the folder asks for a directory, and the fixture answers with
    // this value.
    f.directory_answer = output_folder;
    w._select_output_dir();
}

}  // namespace

TEST(SettingsPresets, AFreshWindowShowsTheDefaultPreset) {
    WindowFixture f;
    EXPECT_EQ(text_of(shown(*f.window)), text_of(defaults()));
}

TEST(SettingsPresets, SavedPresetLoadsIntoAnotherWindowWithEverySetting) {
    QTemporaryDir dir;
    const QString preset = dir.filePath(QStringLiteral("论文预设"));  // no suffix: ".json" is added
    // Declared outside the block because it has to outlive the first window, which is gone before
    // the second is made.
    QJsonObject before;
    {
        WindowFixture f;
        change_everything(f, dir.path());
        before = shown(*f.window);
        // Guards the rest of the test: had nothing changed, a load that did nothing would pass the
        // later comparisons as well.
        ASSERT_NE(text_of(before), text_of(defaults()));
        f.window->choose_preset_to_save = [&] { return preset; };
        QTest::mouseClick(f.child<QPushButton>(QStringLiteral("btn_save_preset")), Qt::LeftButton);
        EXPECT_TRUE(f.boxes.empty());
    }
    QFile file(preset + QStringLiteral(".json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject written = QJsonDocument::fromJson(file.readAll()).object();
    // The file holds the settings object itself with nothing wrapped around it, so its text equals
    // the captured state.
    EXPECT_EQ(text_of(written), text_of(before));
    // The batch command reads it as it is.
    EXPECT_NO_THROW(core::preset_from_json(written, core::FormatJob{}));

    // A second fixture has a store of its own, so what this window shows after the load can come
    // from the preset file and not from the last-used settings.
    WindowFixture g;
    g.window->choose_preset_to_load = [&] { return file.fileName(); };
    QTest::mouseClick(g.child<QPushButton>(QStringLiteral("btn_load_preset")), Qt::LeftButton);
    EXPECT_TRUE(g.boxes.empty());
    EXPECT_EQ(text_of(shown(*g.window)), text_of(before));
    // What the user sees agrees with the record.
    EXPECT_FALSE(g.window->chk_toc->isChecked());
    EXPECT_FALSE(g.window->toc_settings->is_enabled());
    EXPECT_FALSE(g.window->heading_settings->group(core::HeadingLevel::H4)->is_enabled());
    // Switching off the single level H4 leaves the heading module on, so the two switches are
    // checked separately.
    EXPECT_TRUE(g.window->chk_heading->isChecked());
    EXPECT_EQ(g.window->document_kind_combo->currentText(), QStringLiteral("论文"));
    EXPECT_EQ(g.window->output_dir, dir.path());
}

TEST(SettingsPresets, TheDefaultPresetLoadsBackOverChangedSettings) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("default.json"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QJsonDocument(defaults()).toJson());
    // Closed before the load so that buffered data has reached the file.
    out.close();

    WindowFixture f;
    change_everything(f, dir.path());
    f.window->choose_preset_to_load = [&] { return path; };
    f.window->btn_load_preset->click();
    EXPECT_TRUE(f.boxes.empty());
    EXPECT_EQ(text_of(shown(*f.window)), text_of(defaults()));
    // The opposite direction to the test above: loading has to switch things on again, here H4 and
    // the table of contents, and not just switch them off.
    EXPECT_TRUE(f.window->heading_settings->is_all_enabled());
    EXPECT_TRUE(f.window->toc_settings->is_enabled());
}

TEST(SettingsPresets, APresetThatCannotBeReadSaysWhyAndChangesNothing) {
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QByteArray content;  // empty: the file does not exist
        QString reason;
    };
    // Goes through the ways to fail: text that does not parse, a top level that is not an object,
    // an unknown key, a value of the wrong type and no file. Errors inside the object name the
    // setting by its dotted path, so {"heading": {"h9": null}} is reported as heading.h9.
    const Case cases[] = {
        {"not JSON", "{\"apply\": ", QStringLiteral("不是有效的 JSON")},
        {"not an object", "[1, 2]", QStringLiteral("JSON 对象")},
        {"unknown key", "{\"heading\": {\"h9\": null}}", QStringLiteral("未知的配置项“heading.h9”")},
        {"wrong type", "{\"apply\": {\"toc\": \"yes\"}}", QStringLiteral("“apply.toc”的类型不对")},
        {"missing file", {}, QStringLiteral("文件不存在")},
    };
    WindowFixture f;
    change_everything(f, dir.path());
    // One capture serves all the cases, since each failed load has to leave the window as it was.
    // The state differs from the defaults, so a fall back to them would show too.
    const QJsonObject before = shown(*f.window);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".json"));
        if (!c.content.isEmpty()) {
            // Local to this block, so the file is closed and its content written out before the
            // window reads it.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.content);
        }
        // Emptied for each case so that the count of one below refers to this load alone.
        f.boxes.clear();
        f.window->choose_preset_to_load = [&] { return path; };
        f.window->btn_load_preset->click();
        ASSERT_EQ(f.boxes.size(), 1u);
        EXPECT_EQ(f.boxes[0].title, QStringLiteral("载入预设失败"));
        EXPECT_EQ(f.boxes[0].icon, QMessageBox::Warning);
        EXPECT_TRUE(f.boxes[0].text.contains(c.reason)) << f.boxes[0].text.toStdString();
        EXPECT_EQ(text_of(shown(*f.window)), text_of(before));
    }
}

TEST(SettingsPresets, APresetThatCannotBeWrittenSaysWhy) {
    QTemporaryDir dir;
    WindowFixture f;
    // The parent folder does not exist, and saving has to report that instead of creating it.
    f.window->choose_preset_to_save = [&] { return dir.filePath(QStringLiteral("没有这个文件夹/p.json")); };
    f.window->btn_save_preset->click();
    ASSERT_EQ(f.boxes.size(), 1u);
    EXPECT_EQ(f.boxes[0].title, QStringLiteral("保存预设失败"));
    EXPECT_TRUE(f.boxes[0].text.contains(QStringLiteral("文件夹不存在"))) << f.boxes[0].text.toStdString();
}

TEST(SettingsPresets, CancelledFileChoicesDoNothing) {
    WindowFixture f;
    // An empty path is what a cancelled dialog gives. Neither button may then show a box or change
    // a setting.
    f.window->choose_preset_to_save = [] { return QString(); };
    f.window->choose_preset_to_load = [] { return QString(); };
    f.window->btn_save_preset->click();
    f.window->btn_load_preset->click();
    EXPECT_TRUE(f.boxes.empty());
    EXPECT_EQ(text_of(shown(*f.window)), text_of(defaults()));
}

// ---- the last-used settings ----------------------------------------------------------

TEST(LastSettings, ClosingTheWindowKeepsItsSettingsForTheNextStart) {
    // Has to exist while the next window is built, because a stored folder that has gone is
    // dropped, as the following test shows.
    QTemporaryDir output;
    WindowFixture f;
    change_everything(f, output.path());
    const QJsonObject before = shown(*f.window);
    f.window->close();

    // Built directly rather than through another WindowFixture, which would bring its own store
    // and hide what the first window saved.
    app::MainWindow next(QStringLiteral(FENMARQ_SOURCE_DIR "/resources"));
    EXPECT_EQ(text_of(shown(next)), text_of(before));
    EXPECT_FALSE(next.chk_toc->isChecked());
    EXPECT_EQ(next.output_dir, output.path());
}

TEST(LastSettings, AnOutputFolderThatHasGoneLeavesResultsBesideTheirSources) {
    QString gone;
    WindowFixture f;
    {
        QTemporaryDir output;
        f.directory_answer = output.path();
        f.window->_select_output_dir();
        gone = output.path();
        // Closed while the folder still exists, so its path is stored. QTemporaryDir then deletes
        // the folder at the end of the block, before the next window reads that path.
        f.window->close();
    }
    app::MainWindow next(QStringLiteral(FENMARQ_SOURCE_DIR "/resources"));
    EXPECT_TRUE(next.output_dir.isEmpty()) << gone.toStdString();
    EXPECT_EQ(next.label_output_dir->property("fullText").toString(), QStringLiteral("与源文件同目录"));
}

TEST(LastSettings, AStoredValueThatCannotBeReadGivesTheDefaults) {
    const QString values[] = {
        QStringLiteral("{\"apply\": "),                       // cut short
        QStringLiteral("{\"apply\": {\"heading\": 3}}"),      // a wrong type
        QStringLiteral("{\"removed_option\": true}"),          // written by another version
        QStringLiteral("[]"),
    };
    for (const QString& value : values) {
        SCOPED_TRACE(value.toStdString());
        WindowFixture f;  // its own store
        // The order matters: the fixture's window goes first, so it cannot write its own settings
        // over the prepared value, and the new window reads that value while it is being built.
        f.window.reset();
        ui::save_setting(STORE_KEY, value);
        f.window = std::make_unique<app::MainWindow>(QStringLiteral(FENMARQ_SOURCE_DIR "/resources"));
        EXPECT_EQ(text_of(shown(*f.window)), text_of(defaults()));
    }
}

TEST(LastSettings, StartingARunKeepsTheSettingsOfTheRun) {
    QTemporaryDir dir;
    const QString doc = testsupport::write_docx(dir, QStringLiteral("a.docx"), apptest::para(QStringLiteral("正文。")));
    WindowFixture f;
    apptest::click_check(f.window->chk_cover);
    f.drop_files({doc});
    f.run_batch();
    // Read straight from the store while the window is still open, so the value has to come from
    // starting the run and not from closing.
    const QJsonObject stored =
        QJsonDocument::fromJson(ui::saved_setting(STORE_KEY).toString().toUtf8()).object();
    // The fallback is true, so a missing "apply" or "cover" fails the check just as a stored true
    // would.
    EXPECT_FALSE(stored.value(QStringLiteral("apply")).toObject().value(QStringLiteral("cover")).toBool(true));
    EXPECT_EQ(text_of(stored), text_of(shown(*f.window)));
}

// ---- 恢复默认 ------------------------------------------------------------------------

TEST(ResetDefaults, AsksFirstAndCancelChangesNothing) {
    QTemporaryDir dir;
    WindowFixture f;
    change_everything(f, dir.path());
    const QJsonObject before = shown(*f.window);
    // Presses the button with this caption, so the test also depends on the box offering it.
    f.answer = [](QMessageBox& box) { return apptest::button_text(box, QStringLiteral("取消")); };
    QTest::mouseClick(f.child<QPushButton>(QStringLiteral("btn_reset_defaults")), Qt::LeftButton);
    ASSERT_EQ(f.boxes.size(), 1u);
    EXPECT_EQ(f.boxes[0].title, QStringLiteral("恢复默认"));
    EXPECT_TRUE(f.boxes[0].buttons.contains(QStringLiteral("恢复默认")));
    EXPECT_TRUE(f.boxes[0].buttons.contains(QStringLiteral("取消")));
    EXPECT_EQ(text_of(shown(*f.window)), text_of(before));

    // Closing the box without an answer keeps them too.
    f.answer = [](QMessageBox&) -> QAbstractButton* { return nullptr; };
    f.window->btn_reset_defaults->click();
    EXPECT_EQ(text_of(shown(*f.window)), text_of(before));
}

TEST(ResetDefaults, ConfirmedSetsEveryPanelToTheDefaults) {
    QTemporaryDir dir;
    WindowFixture f;
    change_everything(f, dir.path());
    // The body settings were applied: 恢复默认 also replaces what 正文格式's 取消 returns to.
    f.window->body_style_editor->set_has_files(true);
    // Applying makes the changed body style, with 仿宋, the state that reset_btn goes back to. Had
    // the reset replaced just the visible values, the click at the end would bring 仿宋 back instead
    // of 宋体.
    f.window->body_style_editor->apply_btn->click();
    f.answer = [](QMessageBox& box) { return apptest::button_text(box, QStringLiteral("恢复默认")); };
    f.window->btn_reset_defaults->click();
    EXPECT_EQ(text_of(shown(*f.window)), text_of(defaults()));
    EXPECT_TRUE(f.window->chk_toc->isChecked());
    EXPECT_TRUE(f.window->toc_settings->is_enabled());
    EXPECT_TRUE(f.window->heading_settings->is_all_enabled());
    // With no output folder set, the label says that results go beside their source files.
    EXPECT_EQ(f.window->label_output_dir->property("fullText").toString(), QStringLiteral("与源文件同目录"));
    f.window->body_style_editor->reset_btn->click();
    EXPECT_EQ(f.window->body_style_editor->get_style_config().font_name, QStringLiteral("宋体"));
}

// The width of a button depends on the style sheet, so this test uses the themed base class and
// passes its resources_ on to the window.
class PresetButtonsStyled : public testsupport::ThemedTest {};

TEST_F(PresetButtonsStyled, ShowTheirWholeTextsInTheSmallestWindow) {
    WindowFixture f(resources_);
    for (const QString& theme : {QStringLiteral("light"), QStringLiteral("dark")}) {
        f.window->_set_theme_mode(theme);
        f.window->resize(1100, 700);
        f.window->show();
        // Geometry is read below, so the layout has to be finished after the theme change, the
        // resize and the show.
        testsupport::settle();
        for (QPushButton* button : {f.window->btn_save_preset, f.window->btn_load_preset, f.window->btn_reset_defaults}) {
            SCOPED_TRACE((theme + QLatin1Char(' ') + button->text()).toStdString());
            EXPECT_TRUE(button->isVisible());
            EXPECT_GE(button->width(), button->sizeHint().width());  // the text is not cut
            // A button's own position is relative to its parent, so it is mapped to the window
            // first. contains() needs the whole rectangle inside, so a button cut off at an edge
            // fails.
            const QRect in_window(button->mapTo(f.window.get(), QPoint(0, 0)), button->size());
            EXPECT_TRUE(f.window->rect().contains(in_window));
        }
    }
}
