/*
 * Builds the form for body-text formatting, three tabs beside or above a preview, and converts
 * between its controls and a BodyStepConfig. A change in a control leads to _refresh_preview,
 * which reads the controls and writes the preview HTML anew; the counter refresh_blocked_ holds
 * this back while many controls change together. Choosing a source document fills
 * preview_entries_, from which the selection list and the preview cards are made. Applying
 * validates the values, remembers them with their length units and emits apply_requested; the
 * cancel button brings the remembered state back.
 */
#include "ui/body_style_editor.h"

#include "core/vocabulary.h"
#include "docx/document.h"
#include "docx/errors.h"
#include "ui/font_combo.h"
#include "ui/styled_combo.h"
#include "ui/theme.h"
#include "ui/unit_value_input.h"
#include "ui/word_size_combo.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>

namespace body_style {

const QStringList& COMMON_FONT_NAMES() {
    static const QStringList names = {
        QStringLiteral("宋体"), QStringLiteral("黑体"), QStringLiteral("微软雅黑"),
        QStringLiteral("仿宋"), QStringLiteral("楷体"), QStringLiteral("Arial"),
        QStringLiteral("Times New Roman"), QStringLiteral("Calibri")};
    return names;
}

namespace {

const QString DEFAULT_FONT = QStringLiteral("宋体");
const QString DEFAULT_LINE_SPACING = QStringLiteral("1.5");
// Justified is the norm for Chinese body text.
const QString DEFAULT_BODY_ALIGNMENT = QStringLiteral("两端对齐");
// Units are recognised by their displayed text, so these strings must stay equal to the entries in
// spacing_units() and indent_units().
const QString UNIT_PT = QStringLiteral("磅");
const QString UNIT_CHAR = QStringLiteral("字符");
const QString UNIT_MM = QStringLiteral("毫米");
const QString UNIT_AUTO = QStringLiteral("自动");
const QString NO_DOCUMENT_HINT = QStringLiteral("导入文档后，这里会显示正文预览和段落选择器。");
const QString KEYWORD_PLACEHOLDER = QStringLiteral("多个关键词用逗号分隔");
const QString PAGE_BOX_TIP = QStringLiteral("可点击右侧箭头调整，也可直接输入数值后回车确认。");

const QStringList& line_spacings() {
    static const QStringList items = {
        QStringLiteral("1.0"), QStringLiteral("1.15"), QStringLiteral("1.25"),
        QStringLiteral("1.4"), QStringLiteral("1.5"),  QStringLiteral("1.75"),
        QStringLiteral("2.0"), QStringLiteral("2.5"),  QStringLiteral("3.0")};
    return items;
}

const QStringList& spacing_units() {
    static const QStringList units = {UNIT_PT, QStringLiteral("英寸"), QStringLiteral("厘米"),
                                      QStringLiteral("毫米"), QStringLiteral("行"),
                                      QStringLiteral("自动")};
    return units;
}

// Unlike the spacing list, this one has no "行" or "自动" and offers "字符" instead.
const QStringList& indent_units() {
    static const QStringList units = {UNIT_PT, QStringLiteral("英寸"), QStringLiteral("厘米"),
                                      QStringLiteral("毫米"), UNIT_CHAR};
    return units;
}

// A mode that matches none of the three tests gets the hint for the whole text.
QString range_hint_for(const QString& mode) {
    if (mode == RANGE_SELECTED) return QStringLiteral("从右侧预览文档中勾选需要修改的正文段落。");
    if (mode == RANGE_PAGES) return QStringLiteral("填写需要处理的起始页和结束页。");
    if (mode == RANGE_EXCLUDE)
        return QStringLiteral("保留排除内容输入框，你可以继续按关键词排除不想修改的正文。");
    return QStringLiteral("“全文正文”会自动排除标题、表格、题注等非正文内容。");
}

// "左对齐" and names not listed here fall through to left.
QString css_alignment(const QString& name) {
    if (name == QStringLiteral("居中")) return QStringLiteral("center");
    if (name == QStringLiteral("右对齐")) return QStringLiteral("right");
    if (name == QStringLiteral("两端对齐")) return QStringLiteral("justify");
    return QStringLiteral("left");
}

// Pieces between ASCII commas, stripped, empty ones dropped (a full-width comma does
// not separate).
QStringList split_keywords(const QString& text) {
    QStringList out;
    for (const QString& piece : text.split(QLatin1Char(','))) {
        const QString stripped = piece.trimmed();
        if (!stripped.isEmpty()) out << stripped;
    }
    return out;
}

// One line for the paragraph list: every run of white space becomes one space.
QString one_line(const QString& text) {
    // With Unicode properties on, \s also matches the full-width space U+3000 that Chinese
    // paragraphs are often indented with. The pattern is static, so it is compiled once and not
    // again for each paragraph of the list.
    static const QRegularExpression white(QStringLiteral("\\s+"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    return QString(text).replace(white, QStringLiteral(" ")).trimmed();
}

// A font name as a CSS string: characters that would end the string or the
// declaration are dropped, the rest escaped for the attribute.
QString css_font_family(const QString& name) {
    QString safe;
    for (QChar c : name)
        if (c != QLatin1Char('\'') && c != QLatin1Char('"') && c != QLatin1Char(';') &&
            c != QLatin1Char('\\') && c != QLatin1Char('<') && c != QLatin1Char('>') &&
            c != QLatin1Char('&'))
            safe += c;
    return QStringLiteral("'%1'").arg(safe);
}

// A label that already ends in a colon of either width is returned as it is, so none is doubled.
QString with_colon(const QString& label) {
    if (label.endsWith(QLatin1Char(':')) || label.endsWith(QChar(0xFF1A))) return label;
    return label + QLatin1Char(':');
}

// Whole-number box: fixed width, content 56 px narrower, value taken on Enter or when
// the box loses focus.
void setup_number_box(QSpinBox* box, int width) {
    box->setFixedSize(width, BODY_STYLE_CONTROL_HEIGHT);
    box->setStyleSheet(
        QStringLiteral("QSpinBox { min-width: %1px; max-width: %1px; }").arg(width - 56));
    // Typing 120 into a page box then reports one change and rebuilds the preview once, not for 1,
    // 12 and 120 in turn.
    box->setKeyboardTracking(false);
    box->setAccelerated(true);
    box->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
}

// Plain drop-down and text field: 248 × 38, content 226 × 24.
void fix_control_size(QWidget* control, const char* type) {
    control->setFixedSize(BODY_STYLE_CONTROL_WIDTH, BODY_STYLE_CONTROL_HEIGHT);
    // `type` becomes the selector of the style sheet, so it must name the control's class or a
    // base of it. The searchable font box, for example, is passed with "QComboBox".
    control->setStyleSheet(
        QStringLiteral("%1 { min-width: %2px; max-width: %2px; min-height: %3px; max-height: %3px; }")
            .arg(QLatin1String(type))
            .arg(BODY_STYLE_CONTROL_CONTENT_WIDTH)
            .arg(BODY_STYLE_CONTROL_CONTENT_HEIGHT));
}

// A StyledComboBox keeps its own look; its content is held to 220 × 20.
void fix_styled_combo_size(ui::StyledComboBox* box) {
    box->setFixedSize(BODY_STYLE_CONTROL_WIDTH, BODY_STYLE_CONTROL_HEIGHT);
    // Added behind the existing sheet, because setStyleSheet replaces the whole text and the box
    // would lose its own look.
    box->setStyleSheet(box->styleSheet() +
                       QStringLiteral("\nQComboBox { min-width: 220px; max-width: 220px; "
                                      "min-height: 20px; max-height: 20px; }"));
}

QComboBox* plain_combo(const QStringList& items, const QString& current) {
    auto* box = new QComboBox;
    box->addItems(items);
    // The box is not editable, so a text that is missing from the items leaves the first item
    // selected.
    box->setCurrentText(current);
    fix_control_size(box, "QComboBox");
    return box;
}

QLineEdit* keyword_field() {
    auto* edit = new QLineEdit;
    edit->setPlaceholderText(KEYWORD_PLACEHOLDER);
    fix_control_size(edit, "QLineEdit");
    return edit;
}

QPushButton* form_button(const QString& text) {
    auto* button = new QPushButton(text);
    button->setFixedSize(BODY_STYLE_CONTROL_WIDTH, BODY_STYLE_CONTROL_HEIGHT);
    return button;
}

// The fonts of the picker: the common names, then the system's families, each name
// once at its first place.
QStringList font_list() {
    // The list keeps the order and the set answers whether a name was seen. Common names stay in
    // front and are offered even where the system has no such family.
    QStringList fonts;
    QSet<QString> seen;
    for (const QString& name : COMMON_FONT_NAMES() + QFontDatabase::families())
        if (!seen.contains(name)) {
            seen.insert(name);
            fonts << name;
        }
    return fonts;
}

// A name that is not in the list is still put into the edit field. get_style_config reads the text
// and not the index, so a font missing on this computer survives being loaded and read back.
void select_font(QComboBox* box, const QString& name) {
    const int index = box->findText(name);
    if (index >= 0) box->setCurrentIndex(index);
    box->setEditText(name);
}

// Shows a length of `mm` millimetres: in the input's unit when its two decimals hold the
// length, else in the first unit that does (millimetres first), else in millimetres.
void show_length(ui::UnitValueInput* input, double mm) {
    // Compares what the input reads back with what was asked for. For 1 mm in "磅" the field holds
    // 2.83, which is about 0.998 mm, so the search goes on and "毫米" shows 1.00.
    const auto shown_exactly = [&] { return std::abs(input->mm_value() - mm) < 1e-9; };
    input->set_mm_value(mm);
    if (shown_exactly()) return;
    QStringList units{UNIT_MM};
    for (int i = 0; i < input->unit_combo()->count(); ++i) units << input->unit_combo()->itemText(i);
    for (const QString& unit : units) {
        // "自动" names no measure in which a given number of millimetres could be shown, so the
        // search does not try it.
        if (unit == UNIT_AUTO) continue;
        input->set_unit(unit);
        input->set_mm_value(mm);
        if (shown_exactly()) return;
    }
    // The loop has left the input in the last unit it tried, so the unit must be set again before
    // the value. The length is then rounded to what the field can hold.
    input->set_unit(UNIT_MM);
    input->set_mm_value(mm);
}

// Height of the form tabs when the preview stands below them.
constexpr int STACKED_FORM_HEIGHT = 330;

// A form page that scrolls up and down on a short screen and is never squeezed below
// its own width (a squeezed form lays its controls over their labels).
QScrollArea* scrolled_form(QWidget* page) {
    // The page must be complete when it arrives, since its minimum width is read here. setWidget
    // hands the page over to the scroll area.
    auto* area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(page);
    // The horizontal bar is switched off, so anything that did not fit in the width could not be
    // reached. The room for the vertical bar is therefore added to the page's own minimum.
    area->setMinimumWidth(page->minimumSizeHint().width() + area->verticalScrollBar()->sizeHint().width());
    return area;
}

}  // namespace

// The order of the steps matters: the builders create the controls, then the signals are
// connected, and after that the controls are read for the first time. Reading or connecting
// earlier would use pointers that are not set yet.
BodyStyleBatchEditor::BodyStyleBatchEditor(QWidget* parent) : QWidget(parent) {
    // Held until the first state has been remembered, because set_has_files(false) below ends in a
    // call to _refresh_preview. The preview is then drawn once at the end.
    ++refresh_blocked_;
    auto* tabs = new QTabWidget;
    tabs->addTab(scrolled_form(_build_range_tab()), QStringLiteral("修改范围"));
    tabs->addTab(scrolled_form(_build_basic_tab()), QStringLiteral("基础样式"));
    tabs->addTab(scrolled_form(_build_special_tab()), QStringLiteral("特殊格式"));

    form_tabs_ = tabs;
    preview_group_ = _build_preview_group();
    sides_ = new QBoxLayout(QBoxLayout::LeftToRight);
    sides_->addWidget(tabs, 3);
    sides_->addWidget(preview_group_, 2);

    apply_btn = new QPushButton(QStringLiteral("应用"));
    apply_btn->setToolTip(QStringLiteral("应用当前正文样式配置。"));
    reset_btn = new QPushButton(QStringLiteral("取消"));
    reset_btn->setToolTip(QStringLiteral("撤销上次“应用”之后的修改。"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(apply_btn);
    buttons->addWidget(reset_btn);

    auto* root = new QVBoxLayout(this);
    root->addLayout(sides_, 1);
    root->addLayout(buttons);

    connect(apply_btn, &QPushButton::clicked, this, &BodyStyleBatchEditor::_on_apply);
    connect(reset_btn, &QPushButton::clicked, this, &BodyStyleBatchEditor::_on_reset);
    // Connected after the starting values are in place, so setting those values does not call the
    // handlers.
    _connect_live_updates();
    _update_range_controls();
    set_has_files(false);
    // Stores the starting values as the applied state, which gives _on_reset something to return
    // to before the first "应用".
    _remember_applied(config());
    --refresh_blocked_;
    _refresh_preview();
    // The narrowest the editor gets is one side above the other; wider, it puts them
    // side by side (_arrange_sides).
    const QMargins margins = root->contentsMargins();
    // The wider of the two sides decides, not their sum. Asking for the sum would keep the window
    // from becoming narrow enough for the stacked arrangement.
    setMinimumWidth(std::max(form_tabs_->minimumSizeHint().width(), preview_group_->minimumSizeHint().width()) +
                    margins.left() + margins.right());
}

BodyStyleBatchEditor::~BodyStyleBatchEditor() = default;

void BodyStyleBatchEditor::resizeEvent(QResizeEvent* event) {
    _arrange_sides(event->size().width());
    QWidget::resizeEvent(event);
}

void BodyStyleBatchEditor::_arrange_sides(int width) {
    const QMargins margins = layout()->contentsMargins();
    // With sides of 400 and 300, a spacing of 10 and margins of 10 on the left and right, the
    // sides stand next to each other from a width of 730 and are stacked at 729.
    const int needed = form_tabs_->minimumSizeHint().width() + preview_group_->minimumSizeHint().width() +
                       sides_->spacing() + margins.left() + margins.right();
    const auto direction = width >= needed ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    // Resize events come in quick succession while a window is dragged; the layout and the minimum
    // height are touched just when the direction changes.
    if (sides_->direction() == direction) return;
    sides_->setDirection(direction);
    // One below the other, the form keeps room for several rows (the page scrolls).
    form_tabs_->setMinimumHeight(direction == QBoxLayout::TopToBottom ? STACKED_FORM_HEIGHT : 0);
}

// Installs the page's layout, so it is called once for each page. The stretch below the form takes
// the spare height, which keeps the rows together at the top.
QFormLayout* BodyStyleBatchEditor::_new_form(QWidget* page) {
    auto* outer = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    form->setFormAlignment(Qt::AlignLeft | Qt::AlignTop);
    form->setHorizontalSpacing(8);
    form->setVerticalSpacing(12);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    outer->addLayout(form);
    outer->addStretch(1);
    return form;
}

// The text goes into the label column as a QLabel, which is where ui::name_inputs_from_labels
// looks for the name of a form input.
void BodyStyleBatchEditor::_add_row(QFormLayout* form, const QString& label, QWidget* control) {
    auto* text = new QLabel(with_colon(label));
    text->setFixedWidth(FORM_LABEL_WIDTH);
    text->setMinimumHeight(BODY_STYLE_CONTROL_HEIGHT);  // centred beside its control
    text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    form->addRow(text, control);
}

QWidget* BodyStyleBatchEditor::_build_range_tab() {
    auto* page = new QWidget;
    // Kept as a member because _update_range_controls later hides and shows a row of this form.
    range_form_ = _new_form(page);

    range_combo = plain_combo(RANGE_MODES(), RANGE_ALL);
    range_combo->setToolTip(QStringLiteral("默认自动识别全文正文，并排除标题、表格、题注等非正文元素。"));
    _add_row(range_form_, QStringLiteral("修改范围"), range_combo);

    range_hint = new QLabel;
    range_hint->setObjectName(QStringLiteral("sectionDescription"));
    range_hint->setWordWrap(true);
    // Added without a label, so the hint runs across both columns and has room to wrap.
    range_form_->addRow(range_hint);

    page_start = new QSpinBox;
    page_end = new QSpinBox;
    for (QSpinBox* box : {page_start, page_end}) {
        box->setRange(1, 9999);
        box->setValue(1);
        setup_number_box(box, 160);
        box->setToolTip(PAGE_BOX_TIP);
    }
    // Both page boxes sit in one widget, so the whole row can be shown or hidden through a single
    // pointer.
    page_row_ = new QWidget;
    auto* pages = new QHBoxLayout(page_row_);
    pages->setContentsMargins(0, 0, 0, 0);
    pages->setSpacing(8);
    pages->addWidget(page_start);
    pages->addWidget(new QLabel(QStringLiteral("至")));
    pages->addWidget(page_end);
    _add_row(range_form_, QStringLiteral("页码范围"), page_row_);

    exclude_edit = keyword_field();
    exclude_edit->setToolTip(QStringLiteral("命中这些关键词的段落将被排除。"));
    _add_row(range_form_, QStringLiteral("排除内容"), exclude_edit);
    return page;
}

QWidget* BodyStyleBatchEditor::_build_basic_tab() {
    auto* page = new QWidget;
    QFormLayout* form = _new_form(page);

    font_combo = new ui::SearchableFontComboBox(font_list());
    select_font(font_combo, DEFAULT_FONT);
    font_combo->setToolTip(QStringLiteral(
        "点击选择系统字体；也可直接输入关键词筛选字体。字体列表来自当前系统字体库，和 Word 可用字体保持一致。"));
    fix_control_size(font_combo, "QComboBox");
    _add_row(form, QStringLiteral("字体"), font_combo);

    latin_font_combo = ui::new_latin_font_combo();
    fix_control_size(latin_font_combo, "QComboBox");
    _add_row(form, QStringLiteral("西文字体"), latin_font_combo);

    font_size = new ui::WordSizeComboBox;
    font_size->set_value(12);
    fix_styled_combo_size(font_size);
    _add_row(form, QStringLiteral("字号"), font_size);

    line_spacing = new ui::StyledComboBox;
    line_spacing->addItems(line_spacings());
    line_spacing->setCurrentText(DEFAULT_LINE_SPACING);
    fix_styled_combo_size(line_spacing);
    _add_row(form, QStringLiteral("行间距"), line_spacing);

    space_before = new ui::UnitValueInput(spacing_units(), UNIT_PT, 0, true, BODY_STYLE_CONTROL_WIDTH,
                                          BODY_STYLE_UNIT_RATIO);
    _add_row(form, QStringLiteral("段前"), space_before);
    space_after = new ui::UnitValueInput(spacing_units(), UNIT_PT, 0, true, BODY_STYLE_CONTROL_WIDTH,
                                         BODY_STYLE_UNIT_RATIO);
    _add_row(form, QStringLiteral("段后"), space_after);

    alignment = new ui::StyledComboBox;
    alignment->addItems(ALIGNMENTS());
    alignment->setCurrentText(DEFAULT_BODY_ALIGNMENT);
    fix_styled_combo_size(alignment);
    _add_row(form, QStringLiteral("对齐方式"), alignment);

    color_btn = form_button(QStringLiteral("选择颜色"));
    // The button passes the address of its colour member, so one _choose_color serves the body,
    // keyword and quote colours.
    connect(color_btn, &QPushButton::clicked, this,
            [this] { _choose_color(&color_hex_, QStringLiteral("选择正文颜色")); });
    _add_row(form, QStringLiteral("正文颜色"), color_btn);
    return page;
}

QWidget* BodyStyleBatchEditor::_build_special_tab() {
    auto* page = new QWidget;
    QFormLayout* form = _new_form(page);

    // The starting mode comes from a default BodyStyleConfig, so the form follows that default if
    // it changes.
    indent_combo = plain_combo(INDENT_MODES(), BodyStyleConfig{}.indent_mode);
    _add_row(form, QStringLiteral("段落缩进"), indent_combo);
    indent_scope = plain_combo(INDENT_SCOPES(), SCOPE_ALL);
    _add_row(form, QStringLiteral("缩进范围"), indent_scope);

    // The starting value 7.4 is a length in millimetres although the unit shown is "字符"; the tool
    // tip gives it as 2 characters.
    indent_mm = new ui::UnitValueInput(indent_units(), UNIT_CHAR, 7.4, false, BODY_STYLE_CONTROL_WIDTH,
                                       BODY_STYLE_UNIT_RATIO);
    indent_mm->setToolTip(QStringLiteral("默认 2 字符，约等于常见正文首行缩进。"));
    _add_row(form, QStringLiteral("缩进距离"), indent_mm);

    keyword_edit = keyword_field();
    _add_row(form, QStringLiteral("重点关键词"), keyword_edit);

    keyword_bold = new QCheckBox(QStringLiteral("加粗"));
    keyword_italic = new QCheckBox(QStringLiteral("斜体"));
    keyword_underline = new QCheckBox(QStringLiteral("下划线"));
    auto* flags = new QWidget;
    flags->setFixedSize(BODY_STYLE_CONTROL_WIDTH, BODY_STYLE_CONTROL_HEIGHT);
    auto* flag_row = new QHBoxLayout(flags);
    flag_row->setContentsMargins(0, 0, 0, 0);
    for (QCheckBox* box : {keyword_bold, keyword_italic, keyword_underline}) flag_row->addWidget(box);
    _add_row(form, QStringLiteral("关键词样式"), flags);

    keyword_color_btn = form_button(QStringLiteral("选择重点颜色"));
    connect(keyword_color_btn, &QPushButton::clicked, this,
            [this] { _choose_color(&keyword_color_hex_, QStringLiteral("选择重点内容颜色")); });
    _add_row(form, QStringLiteral("重点颜色"), keyword_color_btn);

    list_mode = plain_combo(LIST_MODES(), LIST_KEEP);
    _add_row(form, QStringLiteral("列表样式"), list_mode);

    quote_color_btn = form_button(QStringLiteral("选择引用/注释颜色"));
    connect(quote_color_btn, &QPushButton::clicked, this,
            [this] { _choose_color(&quote_color_hex_, QStringLiteral("选择引用/注释颜色")); });
    _add_row(form, QStringLiteral("引用/注释"), quote_color_btn);
    return page;
}

QGroupBox* BodyStyleBatchEditor::_build_preview_group() {
    auto* group = new QGroupBox(QStringLiteral("预览"));
    auto* column = new QVBoxLayout(group);

    // The entries show just the file name and carry the full path as item data. Code that needs
    // the document must read currentData, since two folders can hold files of the same name.
    preview_source_combo = new QComboBox;
    preview_source_combo->setToolTip(QStringLiteral("选择要预览和挑选段落的文档。"));
    preview_source_combo->setMinimumHeight(BODY_STYLE_CONTROL_HEIGHT);
    // The sheet holds combo boxes to a narrow fixed width; file names need the room.
    preview_source_combo->setStyleSheet(
        QStringLiteral("QComboBox { min-width: 120px; max-width: 16000px; }"));
    // Keeps a long file name from widening the box, and with it the minimum width of the whole
    // editor.
    preview_source_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    column->addWidget(preview_source_combo);

    preview_hint = new QLabel(NO_DOCUMENT_HINT);
    preview_hint->setObjectName(QStringLiteral("sectionDescription"));
    preview_hint->setWordWrap(true);
    column->addWidget(preview_hint);

    // This list and the HTML preview share one place in the column; _update_range_controls shows
    // one and hides the other.
    paragraph_selector = new QListWidget;
    paragraph_selector->setSelectionMode(QAbstractItemView::MultiSelection);
    paragraph_selector->setWordWrap(true);
    paragraph_selector->setSpacing(6);
    paragraph_selector->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // wrap, never scroll sideways
    paragraph_selector->setToolTip(QStringLiteral("在这里勾选要修改的正文段落。"));
    column->addWidget(paragraph_selector, 1);

    preview = new QTextEdit;
    preview->setReadOnly(true);
    preview->setPlaceholderText(QStringLiteral("这里显示正文样式修改预览。"));
    preview->setToolTip(QStringLiteral("实时展示当前配置叠加到文档预览后的效果。"));
    column->addWidget(preview, 1);

    zoom_row_ = new QWidget;
    auto* zoom = new QHBoxLayout(zoom_row_);
    zoom->setContentsMargins(0, 0, 0, 0);
    zoom_label = new QLabel(QStringLiteral("缩放"));
    zoom_spin = new QSpinBox;
    // The zoom scales the text of the preview and is part of neither config record, so applying
    // and resetting leave it alone.
    zoom_spin->setRange(50, 200);
    zoom_spin->setValue(100);
    zoom_spin->setSuffix(QStringLiteral("%"));
    setup_number_box(zoom_spin, CONTROL_WIDTH);
    zoom_spin->setToolTip(QStringLiteral("调整预览区域缩放比例。"));
    zoom->addWidget(zoom_label);
    zoom->addWidget(zoom_spin);
    zoom->addStretch(1);
    column->addWidget(zoom_row_);
    return group;
}

// Uses the controls of all three tabs and of the preview, so each builder must have run before it.
void BodyStyleBatchEditor::_connect_live_updates() {
    auto refresh = [this] { _refresh_preview(); };
    connect(range_combo, &QComboBox::currentTextChanged, this,
            &BodyStyleBatchEditor::_on_range_mode_changed);
    // The element type is written out because these boxes have different classes and a bare braced
    // list could not settle on one.
    for (QComboBox* box : std::initializer_list<QComboBox*>{font_combo, latin_font_combo, font_size, line_spacing,
                                                            alignment, indent_combo, indent_scope, list_mode})
        connect(box, &QComboBox::currentTextChanged, this, refresh);
    for (QLineEdit* edit : {exclude_edit, keyword_edit})
        connect(edit, &QLineEdit::textChanged, this, refresh);
    for (QSpinBox* box : {page_start, page_end, zoom_spin})
        connect(box, &QSpinBox::valueChanged, this, refresh);
    for (QCheckBox* box : {keyword_bold, keyword_italic, keyword_underline})
        connect(box, &QCheckBox::toggled, this, refresh);
    for (ui::UnitValueInput* input : {space_before, space_after, indent_mm})
        connect(input, &ui::UnitValueInput::value_changed, this, refresh);
    connect(paragraph_selector, &QListWidget::itemSelectionChanged, this,
            &BodyStyleBatchEditor::_on_selection_changed);
    // This fires when the index changes. Replacing the file list can put another document at the
    // same index, which is why set_source_files loads the preview itself.
    connect(preview_source_combo, &QComboBox::currentIndexChanged, this,
            &BodyStyleBatchEditor::_load_preview_document);
}

// ---- records ---------------------------------------------------------------------

BodyRangeConfig BodyStyleBatchEditor::get_range_config() const {
    BodyRangeConfig range;
    range.mode = range_combo->currentText();
    // The page numbers are recorded in every mode; whether they count is decided by range.mode.
    range.page_start = page_start->value();
    range.page_end = page_end->value();
    for (const QListWidgetItem* item : paragraph_selector->selectedItems())
        range.selected_paragraph_indices << item->data(Qt::UserRole).toInt();
    // These are paragraphs a config asked for that have no row in the list. They are added to the
    // visible choice so that loading a config and reading it back loses none of them.
    range.selected_paragraph_indices += unlisted_selection_;
    // Selected items come in no promised order, and the unlisted ones were appended at the end.
    // Rows 7 and 3 with an unlisted 5 become 3, 5, 7.
    std::sort(range.selected_paragraph_indices.begin(), range.selected_paragraph_indices.end());
    range.exclude_keywords = split_keywords(exclude_edit->text());
    range.exclude_styles = exclude_styles_;
    return range;
}

// Not const, because reading the style also tells the two spacing inputs how high a line is at
// present.
BodyStyleConfig BodyStyleBatchEditor::get_style_config() {
    BodyStyleConfig style;
    style.line_spacing = line_spacing->currentText().toDouble();
    // Despite its name this value is in points: it is multiplied by MM_PER_PT below and divided by
    // 0.75 to get pixels for the preview.
    style.font_size_px = font_size->value();
    // A size of 12 at a spacing of 1.5 gives lines of 18 pt, which is 6.35 mm.
    const double line_mm = style.font_size_px * core::MM_PER_PT * style.line_spacing;
    // Must come before mm_value() is read below, since a distance entered in "行" depends on the
    // height of a line.
    space_before->set_line_height_mm(line_mm);
    space_after->set_line_height_mm(line_mm);

    style.font_name = font_combo->currentText();
    style.latin_font_name = latin_font_combo->currentText().trimmed();
    // A field the user has emptied means that the Latin font is left as it is, so the record does
    // not carry an empty name.
    if (style.latin_font_name.isEmpty()) style.latin_font_name = core::LATIN_FONT_KEEP;
    style.space_before_mm = space_before->mm_value();
    style.space_after_mm = space_after->mm_value();
    style.alignment = alignment->currentText();
    style.color_hex = color_hex_;
    style.indent_mode = indent_combo->currentText();
    style.indent_scope = indent_scope->currentText();
    style.indent_mm = indent_mm->mm_value();
    style.keywords = split_keywords(keyword_edit->text());
    style.keyword_bold = keyword_bold->isChecked();
    style.keyword_italic = keyword_italic->isChecked();
    style.keyword_underline = keyword_underline->isChecked();
    style.keyword_color_hex = keyword_color_hex_;
    style.list_mode = list_mode->currentText();
    // The form has no control for this size. The value that set_config stored is handed back
    // unchanged, as exclude_styles_ is in get_range_config.
    style.quote_font_size_px = quote_font_size_px_;
    style.quote_color_hex = quote_color_hex_;
    return style;
}

BodyStepConfig BodyStyleBatchEditor::config() { return {get_range_config(), get_style_config()}; }

// Writes a config into the controls and redraws once at the end. What the controls cannot show is
// kept in members, namely unlisted paragraphs, excluded styles and the quote size, so that
// config() can return it.
void BodyStyleBatchEditor::set_config(const BodyStepConfig& config) {
    const BodyRangeConfig& range = config.range;
    const BodyStyleConfig& style = config.style;
    ++refresh_blocked_;

    // The paragraphs first: choosing one switches the mode, which is set after them.
    QSet<int> wanted(range.selected_paragraph_indices.cbegin(), range.selected_paragraph_indices.cend());
    paragraph_selector->clearSelection();
    for (int row = 0; row < paragraph_selector->count(); ++row) {
        QListWidgetItem* item = paragraph_selector->item(row);
        // remove() answers whether the index was wanted and strikes it off in one step. With 2, 5
        // and 9 wanted and rows for 2 and 9, those two are selected and 5 is left over for
        // unlisted_selection_.
        if (wanted.remove(item->data(Qt::UserRole).toInt())) item->setSelected(true);
    }
    unlisted_selection_ = QList<int>(wanted.cbegin(), wanted.cend());
    range_combo->setCurrentText(range.mode);
    // A config without page numbers shows 1 here, and reading the form back then gives 1 instead
    // of an unset value.
    page_start->setValue(range.page_start.value_or(1));
    page_end->setValue(range.page_end.value_or(1));
    // Joined with the ASCII comma because that is the separator split_keywords reads; the space
    // after it is trimmed away again.
    exclude_edit->setText(range.exclude_keywords.join(QStringLiteral(", ")));
    exclude_styles_ = range.exclude_styles;

    select_font(font_combo, style.font_name);
    ui::show_latin_font(latin_font_combo, style.latin_font_name);
    font_size->set_value(style.font_size_px);
    // Looks for the number and not for its text, so a spacing of 2 finds the entry "2.0". The
    // search ends at the first match.
    int spacing_row = -1;
    for (int row = 0; row < line_spacing->count() && spacing_row < 0; ++row)
        if (qFuzzyCompare(line_spacing->itemText(row).toDouble(), style.line_spacing)) spacing_row = row;
    if (spacing_row < 0) {
        // A spacing the list does not offer, such as 1.3, is added as an entry of its own. It
        // stays in the list, so loading the same value again finds it.
        line_spacing->addItem(QString::number(style.line_spacing));
        spacing_row = line_spacing->count() - 1;
    }
    line_spacing->setCurrentIndex(spacing_row);
    // A length in "行" is read against the look it is shown with.
    const double line_mm = style.font_size_px * core::MM_PER_PT * style.line_spacing;
    space_before->set_line_height_mm(line_mm);
    space_after->set_line_height_mm(line_mm);
    show_length(space_before, style.space_before_mm);
    show_length(space_after, style.space_after_mm);
    alignment->setCurrentText(style.alignment);
    color_hex_ = style.color_hex;

    indent_combo->setCurrentText(style.indent_mode);
    indent_scope->setCurrentText(style.indent_scope);
    // No line height is needed first, because the indent units do not include "行".
    show_length(indent_mm, style.indent_mm);
    keyword_edit->setText(style.keywords.join(QStringLiteral(", ")));
    keyword_bold->setChecked(style.keyword_bold);
    keyword_italic->setChecked(style.keyword_italic);
    keyword_underline->setChecked(style.keyword_underline);
    keyword_color_hex_ = style.keyword_color_hex;
    list_mode->setCurrentText(style.list_mode);
    quote_font_size_px_ = style.quote_font_size_px;
    quote_color_hex_ = style.quote_color_hex;

    // Called directly because setCurrentText sends no signal when the mode stays the same.
    _update_range_controls();
    --refresh_blocked_;
    _refresh_preview();
}

// ---- range controls ----------------------------------------------------------------

void BodyStyleBatchEditor::_on_range_mode_changed() {
    _update_range_controls();
    _refresh_preview();
}

void BodyStyleBatchEditor::_update_range_controls() {
    const QString mode = range_combo->currentText();
    const bool selecting = mode == RANGE_SELECTED;
    // Hides the label together with the page boxes, which hiding page_row_ alone would not do.
    range_form_->setRowVisible(page_row_, mode == RANGE_PAGES);
    paragraph_selector->setVisible(selecting);
    preview->setVisible(!selecting);
    zoom_row_->setVisible(!selecting);
    range_hint->setText(range_hint_for(mode));
}

void BodyStyleBatchEditor::_on_selection_changed() {
    // Once the user changes the selection by hand, the paragraphs without a row are dropped, since
    // they cannot be seen or deselected. During set_config the counter is raised and they are
    // kept.
    if (!refresh_blocked_) unlisted_selection_.clear();
    // Picking a paragraph means the user wants the chosen ones changed.
    if (!paragraph_selector->selectedItems().isEmpty() && range_combo->currentText() != RANGE_SELECTED)
        range_combo->setCurrentText(RANGE_SELECTED);
    _refresh_preview();
}

// ---- colours ---------------------------------------------------------------------

void BodyStyleBatchEditor::_choose_color(QString* target, const QString& title) {
    // The dialog opens with the colour now in use and returns an invalid colour when it is
    // cancelled; the member then keeps its value.
    const QColor chosen = QColorDialog::getColor(QColor(*target), this, title);
    if (!chosen.isValid()) return;
    *target = chosen.name(QColor::HexRgb).toLower();
    // The colour lives in a plain string that sends no signal, so the redraw has to be asked for.
    _refresh_preview();
}

// ---- source documents --------------------------------------------------------------

void BodyStyleBatchEditor::set_source_files(const QStringList& paths) {
    // Read before the list is cleared, so the document in view stays chosen if it is also among
    // the new paths.
    const QString remembered = preview_source_combo->currentData().toString();
    {
        // Clearing, adding the first entry and setting the index can each change the current
        // index, and each change would open a document. The signals stay off and the load happens
        // once, after this block.
        const QSignalBlocker quiet(preview_source_combo);
        preview_source_combo->clear();
        for (const QString& path : paths)
            preview_source_combo->addItem(QFileInfo(path).fileName(), path);
        const int kept = remembered.isEmpty() ? -1 : preview_source_combo->findData(remembered);
        // Falls back to the first file when the earlier one is gone, and to no entry when the list
        // is empty.
        preview_source_combo->setCurrentIndex(kept >= 0 ? kept : (paths.isEmpty() ? -1 : 0));
    }
    _load_preview_document();
}

void BodyStyleBatchEditor::set_has_files(bool has_files) {
    // Without files the source list is emptied too, which resets the preview and its hint. With
    // files just the buttons change; the paths come through set_source_files.
    if (!has_files) set_source_files({});
    apply_btn->setEnabled(has_files);
    reset_btn->setEnabled(has_files);
}

void BodyStyleBatchEditor::_load_preview_document() {
    // Emptying the list drops the selection; the preview is rebuilt once at the end.
    ++refresh_blocked_;
    paragraph_selector->clear();
    --refresh_blocked_;
    // Cleared by hand because _on_selection_changed leaves it alone while the counter is raised.
    // The indices belong to the former document. For the same reason set_config must follow
    // set_source_files if its chosen paragraphs are to last.
    unlisted_selection_.clear();
    // The entries go before the document they were collected from, and the failure branch below
    // keeps the same order.
    preview_entries_.clear();
    preview_doc_.reset();

    const QString path = preview_source_combo->currentData().toString();
    // Stays null as long as nothing is thrown, and the branches below use that to tell success
    // from failure.
    QString failure;
    if (!path.isEmpty()) {
        try {
            preview_doc_ = docx::Document::open(path);
            // Collected with a default range and not the one on the form, so the list does not
            // shrink when the user changes the mode, the pages or the excluded words.
            preview_entries_ = collect_body_paragraph_entries(*preview_doc_, BodyRangeConfig{});
        } catch (const docx::DocxError& error) {
            failure = error.message();
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
    }
    if (path.isEmpty()) {
        preview_hint->setText(NO_DOCUMENT_HINT);
    } else if (preview_doc_ && failure.isNull()) {
        // Both values go into one arg() call, which fills the places in a single pass. With
        // chained calls a "%2" inside a file name would be taken for a place to fill.
        preview_hint->setText(QStringLiteral("当前预览：%1。共识别到 %2 段正文，可直接挑选。")
                                  .arg(QFileInfo(path).fileName(), QString::number(preview_entries_.size())));
        int order = 1;
        for (const BodyEntry& entry : preview_entries_) {
            const QString text = entry.second.text();
            auto* item = new QListWidgetItem(QStringLiteral("%1. %2").arg(QString::number(order++), one_line(text)));
            // The row stores the index that identifies the paragraph in a config. The number in
            // the row's text is a separate count from 1 and must not be used for that.
            item->setData(Qt::UserRole, entry.first);
            item->setToolTip(text.trimmed());
            paragraph_selector->addItem(item);
        }
    } else {
        // Collecting can fail after the document has been opened, so both are dropped here and no
        // document stays behind without its paragraphs.
        preview_entries_.clear();
        preview_doc_.reset();
        preview_hint->setText(QStringLiteral("无法读取预览文档：") + failure);
    }
    _refresh_preview();
}

// ---- preview ---------------------------------------------------------------------

void BodyStyleBatchEditor::_refresh_preview() {
    // Code that raises the counter has to lower it again and then ask for one redraw, since
    // requests made meanwhile are dropped and not queued.
    if (refresh_blocked_ > 0) return;
    // This also passes the current line height to the spacing inputs, so a change of font size or
    // line spacing reaches them here.
    const BodyStyleConfig style = get_style_config();
    const bool dark = ui::current_theme() == QStringLiteral("dark");
    const ui::ThemeTable colors = ui::theme_values();

    // Black text would vanish on the dark theme, so the preview shows it in the theme's text
    // colour. The config keeps the black that was chosen.
    auto body_display = [&](const QString& hex) {
        const QString lower = hex.toLower();
        if (dark && (lower == QStringLiteral("#000") || lower == QStringLiteral("#000000")))
            return colors.value(QStringLiteral("text_primary"));
        return hex;
    };
    const QString body_color = body_display(style.color_hex);
    QString quote_color = style.quote_color_hex;
    if (dark && (quote_color.toLower() == QStringLiteral("#666") ||
                 quote_color.toLower() == QStringLiteral("#666666")))
        quote_color = colors.value(QStringLiteral("text_secondary"));

    // Points become pixels at 0.75 pt each: 12 pt is 16 px at 100% and 32 px at 200%. At 50%, 10
    // pt comes to 6 px after the fraction is cut and is raised to the minimum of 8.
    const int pixel_size =
        std::max(8, static_cast<int>(style.font_size_px / 0.75 * zoom_spin->value() / 100));
    // Built from non-breaking spaces because HTML collapses ordinary ones. An indent of 7.4 mm
    // gives 9.25, rounded to 9 spaces; modes other than the first-line indent show none.
    QString indent;
    if (style.indent_mode == INDENT_FIRST_LINE)
        indent = QStringLiteral("&nbsp;").repeated(
            static_cast<int>(std::nearbyint(style.indent_mm * 1.25)));

    // Shared by the sample text and the paragraph cards so that both follow the form. A line
    // spacing of 1.5 is written as 150%.
    const QString text_style =
        QStringLiteral("font-family:%1; font-size:%2px; line-height:%3%; text-align:%4;")
            .arg(css_font_family(style.font_name), QString::number(pixel_size),
                 QString::number(qRound(style.line_spacing * 100)), css_alignment(style.alignment));

    QString html = QStringLiteral("<div style=\"%1 color:%2;\">").arg(text_style, body_color);
    html += QStringLiteral("<p style=\"margin-bottom:10px;\">%1这是正文预览文字，应用后仅修改正文段落，不影响标题、表格和题注。")
                .arg(indent);
    if (!style.keywords.isEmpty()) {
        QString emphasis = QStringLiteral("color:%1;").arg(body_display(style.keyword_color_hex));
        if (style.keyword_bold) emphasis += QStringLiteral(" font-weight:bold;");
        if (style.keyword_italic) emphasis += QStringLiteral(" font-style:italic;");
        if (style.keyword_underline) emphasis += QStringLiteral(" text-decoration:underline;");
        // Just the first keyword is shown as a sample. It is typed by the user and goes into HTML,
        // so characters such as < must be escaped.
        html += QStringLiteral(" 重点内容：<span style=\"%1\">%2</span>")
                    .arg(emphasis, style.keywords.first().toHtmlEscaped());
    }
    html += QStringLiteral("</p><p>%1第二段正文用于确认所有正文段落都会应用相同样式。</p></div>").arg(indent);
    html += QStringLiteral("<p style=\"color:%1;\">引用/注释预览：与正文颜色区分。</p>").arg(quote_color);

    const QString secondary = colors.value(QStringLiteral("text_secondary"));
    html += QStringLiteral("<hr/>");
    if (preview_entries_.empty()) {
        html += QStringLiteral("<p style=\"color:%1;\">尚未加载文档预览。导入 Word 文档后，可在这里查看正文并选择段落。</p>")
                    .arg(secondary);
    } else {
        const bool selecting = range_combo->currentText() == RANGE_SELECTED;
        // Holds the same indices as entry.first, so each card can look itself up without a walk
        // through the rows.
        QSet<int> selected;
        for (const QListWidgetItem* item : paragraph_selector->selectedItems())
            selected.insert(item->data(Qt::UserRole).toInt());
        int order = 1;
        for (const BodyEntry& entry : preview_entries_) {
            QString background = colors.value(QStringLiteral("card_background"));
            QString border = colors.value(QStringLiteral("border"));
            QString opacity;
            // Rows stay selected when the user goes back to another mode, so their cards remain
            // highlighted there as well.
            if (selected.contains(entry.first)) {
                background = colors.value(QStringLiteral("selected_background"));
                border = colors.value(QStringLiteral("primary"));
            } else if (selecting) {
                background = colors.value(QStringLiteral("input_background"));
                opacity = QStringLiteral(" opacity:0.45;");
            }
            // A one-cell table, because the rich-text view draws borders and
            // backgrounds of table cells, not of divisions.
            html += QStringLiteral(
                        "<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"0\" "
                        "style=\"margin-top:10px; border-width:1px; border-style:solid; border-color:%1; "
                        "border-collapse:collapse; border-radius:10px;%2\">"
                        "<tr><td style=\"padding:10px 12px; background-color:%3;\">"
                        "<p style=\"font-size:12px; color:%4; margin-bottom:4px;\">正文段落 %5</p>"
                        "<p style=\"%6 color:%7;\">%8</p></td></tr></table>")
                        .arg(border, opacity, background, secondary, QString::number(order++), text_style,
                             body_color, entry.second.text().trimmed().toHtmlEscaped());
        }
    }
    preview->setHtml(html);
}

// ---- buttons -----------------------------------------------------------------------

void BodyStyleBatchEditor::_on_apply() {
    // Range and style are read once, and the same two records are validated, remembered and sent
    // out. If a check fails, the messages of both appear in one box and nothing is stored or
    // emitted.
    const BodyRangeConfig range = get_range_config();
    const BodyStyleConfig style = get_style_config();
    const QStringList messages = range.validate() + style.validate();
    if (!messages.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("参数错误"), messages.join(QLatin1Char('\n')));
        return;
    }
    // Comes before the signal, so a slot that runs during the emit already finds these settings
    // recorded as the applied ones.
    _remember_applied({range, style});
    emit apply_requested(range, style);
}

// Remembers what the controls give back and not the argument itself. The two can differ, for
// instance where an unset page number has become 1.
void BodyStyleBatchEditor::set_applied_config(const BodyStepConfig& config) {
    set_config(config);
    _remember_applied(this->config());
}

void BodyStyleBatchEditor::_remember_applied(const BodyStepConfig& config) {
    applied_ = config;
    // A config holds lengths in millimetres and says nothing of the unit they were typed in, so
    // the units are kept beside it. Their order must match the list of inputs in _on_reset.
    applied_units_ = {space_before->unit_combo()->currentText(), space_after->unit_combo()->currentText(),
                      indent_mm->unit_combo()->currentText()};
}

// Undoes the changes since the last "应用": a user who tried something out gets the
// settings back that a run would have used, not the defaults.
void BodyStyleBatchEditor::_on_reset() {
    const QList<ui::UnitValueInput*> inputs{space_before, space_after, indent_mm};
    // The units go back first, because show_length starts with the unit an input has at that
    // moment. A distance applied as 12 "磅" and later switched to "厘米" is thus shown as 12 "磅"
    // again.
    for (int i = 0; i < inputs.size() && i < applied_units_.size(); ++i) inputs[i]->set_unit(applied_units_[i]);
    // set_config does not change applied_, so cancelling again after further edits leads back to
    // the same state.
    set_config(applied_);
}

}  // namespace body_style
