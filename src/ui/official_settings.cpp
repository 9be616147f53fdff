/*
 * Builds the settings panel for official documents and moves a core::OfficialConfig into and out
 * of its controls. The constructor builds the cards, connects the signals, then calls set_config()
 * with the stored config. config() copies shown_base_ and overwrites what the controls show, so
 * values without a control survive a round trip. Edits stay in the controls until apply()
 * validates them, stores them in applied_ and emits applied(); cancel() shows applied_ again. The
 * main switch lives in enabled_, outside the config, and combines with the page and page number
 * switches to decide which controls are usable.
 */
#include "ui/official_settings.h"
#include "ui/unit_value_input.h"

#include "core/vocabulary.h"
#include "ui/cover_settings.h"
#include "ui/font_combo.h"
#include "ui/panel_layout.h"
#include "ui/word_size_combo.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QStyle>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cmath>
#include <initializer_list>

namespace ui {

namespace {

// This and the widths below are in pixels. Labels and boxes have fixed widths so that controls in
// different rows and cards line up.
constexpr int LABEL_GAP = 12;
constexpr int FIELD_LABEL_WIDTH = 64;
// For rows whose labels are too long for FIELD_LABEL_WIDTH, such as "天头（上白边）:".
constexpr int WIDE_LABEL_WIDTH = 112;
constexpr int FONT_BOX_WIDTH = 132;
constexpr int FALLBACK_BOX_WIDTH = 112;
constexpr int SIZE_BOX_WIDTH = 64;
constexpr int VALUE_BOX_WIDTH = 96;

// The cover panel's look (its cards, titles and labels are themed by name).
const QString PANEL_STYLE = QStringLiteral(R"QSS(
QFrame#coverSettingsFrame {
    background-color: #ffffff; border: 1px solid #C9D5E2; border-radius: 12px;
}
QLabel#coverSectionTitle { font-size: 14px; font-weight: 600; color: #1e293b; }
QLabel#coverFieldLabel { font-size: 13px; color: #475569; }
QLabel#coverFieldLabel:disabled, QLabel#coverSectionTitle:disabled { color: #9ca3af; }
QLabel#officialGroupTitle { font-size: 13px; font-weight: 600; color: #334155; }
QLabel#officialGroupTitle:disabled { color: #9ca3af; }
QLabel#officialNote { font-size: 12px; color: #64748b; }
QLabel#officialPageHint { font-size: 12px; color: #64748b; }
QLabel#officialPageHint[warning="true"], QLabel#officialApplyStatus[warning="true"] { color: #b91c1c; }
QLabel#officialApplyStatus { font-size: 12px; color: #15803d; }
)QSS");

// Returns an unparented card and hands its layout back through `body`, with the title already in
// it, so callers append below the title. The card gets its owner when the constructor adds it to
// the column.
QFrame* make_card(const QString& title, QVBoxLayout** body) {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("coverSettingsFrame"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(21, 16, 21, 16);
    layout->setSpacing(12);
    auto* label = new QLabel(title);
    label->setObjectName(QStringLiteral("coverSectionTitle"));
    layout->addWidget(label);
    *body = layout;
    return card;
}

QLabel* field_label(const QString& text, int width) {
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("coverFieldLabel"));
    label->setFixedWidth(width);
    return label;
}

// A label of fixed width, the control 12 px to its right, then a stretch.
QWidget* field_row(const QString& text, QWidget* control, int label_width = FIELD_LABEL_WIDTH) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(LABEL_GAP);
    layout->addWidget(field_label(text, label_width));
    layout->addWidget(control);
    // The stretch takes the spare width, so the control stays beside its label when the row grows.
    layout->addStretch(1);
    return row;
}

ReflowLayout* make_grid(int columns) { return new ReflowLayout(columns, 24, 10); }

// A grid in a box no wider than its columns need, so that on a wide window a label
// stays near its field.
constexpr int GRID_MAX_WIDTH = 820;
// The holder takes over the layout and its widgets. Callers may fill the grid before this call, as
// the page card does, or after it, as font_fields() does.
QWidget* bounded(ReflowLayout* grid) {
    auto* holder = new QWidget;
    holder->setLayout(grid);
    holder->setMaximumWidth(GRID_MAX_WIDTH);
    return holder;
}

// One factory for lengths, character counts and line counts; they differ only in range, decimals
// and suffix. The range also limits what set_config() can show: a line count of 80 given to the 5
// to 60 box becomes 60, and config() then returns 60.
QDoubleSpinBox* make_spin(double minimum, double maximum, int decimals, const QString& suffix) {
    auto* spin = new LengthSpinBox;
    spin->setObjectName(QStringLiteral("coverValueSpin"));
    QString style = CoverSettings::COVER_SPIN_STYLE;
    // Changes a copy of the shared cover style, replacing the cover panel's width with this
    // panel's 96px. The replacement matches text, so it works only while the style writes its
    // width with the number in COVER_SPIN_WIDTH, and it would also change another measure that has
    // the same number.
    style.replace(QStringLiteral("%1px").arg(CoverSettings::COVER_SPIN_WIDTH), QStringLiteral("%1px").arg(VALUE_BOX_WIDTH));
    spin->setStyleSheet(style);
    spin->setDecimals(decimals);
    spin->setRange(minimum, maximum);
    // Boxes with a decimal place step by half a unit; whole counts, such as lines per page, step
    // by one.
    spin->setSingleStep(decimals > 0 ? 0.5 : 1);
    spin->setSuffix(suffix);
    return spin;
}

QDoubleSpinBox* make_mm_spin(double minimum, double maximum) { return make_spin(minimum, maximum, 1, MM_SUFFIX); }
QDoubleSpinBox* make_chars_spin() { return make_spin(0, 20, 1, QStringLiteral(" 字")); }

// The initial tick matters mainly for enable_check, which set_config() never touches. The other
// boxes made here are set from the config at the end of the constructor.
QCheckBox* checked_box(const QString& text) {
    auto* box = new QCheckBox(text);
    box->setChecked(true);
    return box;
}

SearchableFontComboBox* make_font_combo(const QStringList& fonts, int width) {
    auto* combo = new SearchableFontComboBox(fonts);
    set_combo_width(combo, width);
    return combo;
}

// The controls of one font, laid out as 字体 / 备用字体 / 字号 (/ 加粗); `group` names
// them for assistive technology ("标题字体", "标题备用字体", …).
QWidget* font_fields(const QString& group, OfficialFontFields& fields, bool with_bold) {
    // The pointers in `fields` are filled here, so this must run before read() or show() is called
    // on the same struct.
    fields.font_combo = make_font_combo(OfficialSettings::FONT_FAMILIES(), FONT_BOX_WIDTH);
    fields.fallback_combo =
        make_font_combo(QStringList{OfficialSettings::NO_FALLBACK} + OfficialSettings::FONT_FAMILIES(), FALLBACK_BOX_WIDTH);
    fields.fallback_combo->setToolTip(QStringLiteral("电脑上没有所选字体时改用的字体；“无”表示不指定。"));
    fields.size_combo = new WordSizeComboBox;
    set_combo_width(fields.size_combo, SIZE_BOX_WIDTH);
    // These names are also shown to the user: is_valid() builds its message from the font combo's
    // name, for example "标题字体" + "未填写".
    fields.font_combo->setAccessibleName(group + QStringLiteral("字体"));
    fields.fallback_combo->setAccessibleName(group + QStringLiteral("备用字体"));
    fields.size_combo->setAccessibleName(group + QStringLiteral("字号"));

    auto* grid = make_grid(3);
    QWidget* holder = bounded(grid);
    grid->add_widget(field_row(QStringLiteral("字体:"), fields.font_combo, 40), 0, 0);
    grid->add_widget(field_row(QStringLiteral("备用字体:"), fields.fallback_combo, FIELD_LABEL_WIDTH), 0, 1);
    // Built by hand instead of with field_row(), because the bold box has to sit between the size
    // combo and the stretch.
    auto* size_row = new QWidget;
    auto* size_layout = new QHBoxLayout(size_row);
    size_layout->setContentsMargins(0, 0, 0, 0);
    size_layout->setSpacing(LABEL_GAP);
    size_layout->addWidget(field_label(QStringLiteral("字号:"), 40));
    size_layout->addWidget(fields.size_combo);
    // Without the box, bold_check must stay null: read() and show() test the pointer to tell
    // whether this font has a bold setting.
    if (with_bold) {
        fields.bold_check = new QCheckBox(QStringLiteral("加粗"));
        size_layout->addWidget(fields.bold_check);
    }
    size_layout->addStretch(1);
    grid->add_widget(size_row, 0, 2);
    return holder;
}

QLabel* group_title(const QString& text) {
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("officialGroupTitle"));
    return label;
}

// Wraps because the panel has no horizontal scroll bar, so a long note must grow downwards.
QLabel* note(const QString& text) {
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("officialNote"));
    label->setWordWrap(true);
    return label;
}

}  // namespace

// ---- one font ------------------------------------------------------------------------

core::OfficialFont OfficialFontFields::read(core::OfficialFont base) const {
    // `base` supplies what the controls don't show. With no bold box, for example, base.bold comes
    // back unchanged, so callers pass the font they are about to replace.
    base.font_name = font_combo->currentText().trimmed();
    const QString fallback = fallback_combo->currentText().trimmed();
    // The inverse of show(): an empty fallback is displayed as "无", and "无" is read back as an
    // empty string, so the display word never gets into the config.
    base.fallback = fallback == OfficialSettings::NO_FALLBACK ? QString() : fallback;
    base.font_size = size_combo->currentText();
    if (bold_check) base.bold = bold_check->isChecked();
    return base;
}

void OfficialFontFields::show(const core::OfficialFont& font) {
    const auto show_name = [](QComboBox* box, const QString& name) {
        // The matching item is selected first and the text written afterwards, since selecting an
        // item replaces the edit text. For a name not in the list only the text changes and the
        // index stays on the previous item, so read the combo by currentText(), as read() does,
        // and not by its index.
        const int index = box->findText(name, Qt::MatchExactly);
        if (index >= 0) box->setCurrentIndex(index);
        box->setEditText(name);
    };
    show_name(font_combo, font.font_name);
    // A fallback of nothing but spaces counts as none. Other names are shown as stored and lose
    // their outer spaces when read() trims them.
    show_name(fallback_combo, font.fallback.trimmed().isEmpty() ? OfficialSettings::NO_FALLBACK : font.fallback);
    // A size the list holds by its label is shown as that item ("16" stays "16");
    // any other goes to the nearest size.
    const int size_index = size_combo->findText(font.font_size.trimmed(), Qt::MatchExactly);
    if (size_index >= 0)
        size_combo->setCurrentIndex(size_index);
    else
        size_combo->set_value(core::size_from_name(font.font_size));
    if (bold_check) bold_check->setChecked(font.bold);
}

// ---- the panel -------------------------------------------------------------------------

const QStringList& OfficialSettings::FONT_FAMILIES() {
    // These are the names offered, not a limit: show() displays a name outside the list as well.
    // The list is built on the first call and shared afterwards, so the returned reference stays
    // valid.
    static const QStringList fonts = {
        QStringLiteral("仿宋_GB2312"), QStringLiteral("仿宋"),   QStringLiteral("方正小标宋简体"),
        QStringLiteral("小标宋"),      QStringLiteral("华文中宋"), QStringLiteral("宋体"),
        QStringLiteral("黑体"),        QStringLiteral("楷体_GB2312"), QStringLiteral("楷体"),
        QStringLiteral("华文仿宋"),    QStringLiteral("微软雅黑"), QStringLiteral("Times New Roman"),
    };
    return fonts;
}

// Stands for an empty fallback in the combo. show() and read() both compare with or write this
// constant, so a change of wording needs no other edit in them.
const QString OfficialSettings::NO_FALLBACK = QStringLiteral("无");

// The order matters here: controls first, then connections, then set_config(). The slots use
// controls from several cards as well as the buttons, so a signal arriving before all of them
// exist would reach a null or unset pointer.
OfficialSettings::OfficialSettings(QWidget* parent) : QWidget(parent) {
    setStyleSheet(PANEL_STYLE);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(8, 8, 8, 16);
    column->setSpacing(20);

    // The main switch, and what the panel is for.
    QVBoxLayout* global = nullptr;
    QFrame* global_card = make_card(QStringLiteral("全局设置"), &global);
    enable_check = checked_box(QStringLiteral("启用公文格式"));
    global->addWidget(enable_check);
    global->addWidget(note(QStringLiteral("识别为公文的文档（通知、请示、报告、函等）按以下设置排版，默认值取自 "
                                          "GB/T 9704-2012《党政机关公文格式》；论文的格式设置不会用于公文。"
                                          "文字内容不增不减，只有发文字号年份的括号可按设置改为〔〕。")));
    // This card stays out of cards_. If it were disabled along with the others, the main switch
    // could not be turned on again.
    column->addWidget(global_card);

    // The order in the list is the order on screen. Each builder also creates the member controls
    // of its card, so all five must have run before the connections and set_config() below.
    cards_ = {_build_page_card(), _build_letterhead_card(), _build_body_card(), _build_closing_card(),
              _build_page_number_card()};
    for (QWidget* card : cards_) column->addWidget(card);

    apply_button = new QPushButton(QStringLiteral("应用"));
    apply_button->setObjectName(QStringLiteral("officialApplyButton"));
    apply_button->setToolTip(QStringLiteral("保存当前公文格式设置，开始处理时按此设置排版。"));
    cancel_button = new QPushButton(QStringLiteral("取消"));
    cancel_button->setObjectName(QStringLiteral("officialCancelButton"));
    cancel_button->setToolTip(QStringLiteral("放弃未应用的修改，恢复为上次应用的设置。"));
    reset_button = new QPushButton(QStringLiteral("恢复默认"));
    reset_button->setObjectName(QStringLiteral("officialResetButton"));
    reset_button->setToolTip(QStringLiteral("恢复 GB/T 9704-2012 的默认设置（点击“应用”后生效）。"));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    for (QPushButton* button : {apply_button, cancel_button, reset_button}) {
        button->setCursor(Qt::PointingHandCursor);
        buttons->addWidget(button);
    }
    apply_status_label = new QLabel;
    apply_status_label->setObjectName(QStringLiteral("officialApplyStatus"));
    apply_status_label->setWordWrap(true);
    // The stretch factor gives the message the rest of the row, so the buttons keep their size.
    buttons->addWidget(apply_status_label, 1);
    column->addLayout(buttons);
    column->addStretch(1);
    // Added after the loop that put the cards into the column: the button already has its place in
    // the button row and joins the list only to be enabled and disabled with the cards.
    cards_ << reset_button;

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content follow the width of the viewport, which the wrapping notes and grids depend
    // on because the horizontal bar is off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    // The content goes in last, once the scroll area is in place: it is styled once.
    scroll->setWidget(content);

    connect(enable_check, &QCheckBox::toggled, this, &OfficialSettings::_on_main_switch_toggled);
    connect(page_check, &QCheckBox::toggled, this, &OfficialSettings::_update_sub_switches);
    connect(page_number_check, &QCheckBox::toggled, this, &OfficialSettings::_update_sub_switches);
    // Only these four values enter the margin sums. Lines per page and characters per line do not
    // affect whether the text area fits the sheet.
    for (QDoubleSpinBox* spin : {top_margin_spin, left_margin_spin, text_width_spin, text_height_spin})
        connect(spin, &QDoubleSpinBox::valueChanged, this, &OfficialSettings::_update_page_hint);
    connect(apply_button, &QPushButton::clicked, this, &OfficialSettings::apply);
    connect(cancel_button, &QPushButton::clicked, this, &OfficialSettings::cancel);
    connect(reset_button, &QPushButton::clicked, this, &OfficialSettings::reset_defaults);
    set_config(applied_);
}

QFrame* OfficialSettings::_build_page_card() {
    QVBoxLayout* body = nullptr;
    QFrame* card = make_card(QStringLiteral("页面"), &body);
    page_check = checked_box(QStringLiteral("设置 A4 纸张、页边距与版心行列"));
    body->addWidget(page_check);
    // The ranges limit each value alone, not their sum: a left margin of 120 and a text width of
    // 210 are both accepted here but need 330 mm. _update_page_hint() and is_valid() check the
    // sums.
    top_margin_spin = make_mm_spin(0, 120);
    left_margin_spin = make_mm_spin(0, 120);
    text_width_spin = make_mm_spin(50, PAPER_WIDTH_MM);
    text_height_spin = make_mm_spin(50, PAPER_HEIGHT_MM);
    lines_spin = make_spin(5, 60, 0, QStringLiteral(" 行"));
    chars_spin = make_spin(5, 60, 0, QStringLiteral(" 字"));
    top_margin_spin->setToolTip(QStringLiteral("天头：纸张上边缘到版心上边缘的距离。"));
    left_margin_spin->setToolTip(QStringLiteral("订口：纸张左边缘到版心左边缘的距离。"));
    auto* grid = make_grid(2);
    // Makes the fields follow each other down the columns, in the order they are added below: 天头,
    // 订口, 每页行数, then the second column.
    grid->set_order(ReflowLayout::Order::ColumnMajor);
    grid->add_widget(field_row(QStringLiteral("天头（上白边）:"), top_margin_spin, WIDE_LABEL_WIDTH), 0, 0);
    grid->add_widget(field_row(QStringLiteral("订口（左白边）:"), left_margin_spin, WIDE_LABEL_WIDTH), 1, 0);
    grid->add_widget(field_row(QStringLiteral("每页行数:"), lines_spin, WIDE_LABEL_WIDTH), 2, 0);
    grid->add_widget(field_row(QStringLiteral("版心宽度:"), text_width_spin, WIDE_LABEL_WIDTH), 0, 1);
    grid->add_widget(field_row(QStringLiteral("版心高度:"), text_height_spin, WIDE_LABEL_WIDTH), 1, 1);
    grid->add_widget(field_row(QStringLiteral("每行字数:"), chars_spin, WIDE_LABEL_WIDTH), 2, 1);
    body->addWidget(bounded(grid));
    page_hint_label = new QLabel;
    page_hint_label->setObjectName(QStringLiteral("officialPageHint"));
    page_hint_label->setWordWrap(true);
    body->addWidget(page_hint_label);
    // page_check is left out on purpose: these widgets are disabled when it is off, and it must
    // stay clickable to turn them on again.
    page_fields_ = {top_margin_spin, left_margin_spin, text_width_spin, text_height_spin, lines_spin, chars_spin};
    return card;
}

// Nothing on this card has a switch of its own over other fields, so it is enabled and disabled as
// a whole through cards_.
QFrame* OfficialSettings::_build_letterhead_card() {
    QVBoxLayout* body = nullptr;
    QFrame* card = make_card(QStringLiteral("版头"), &body);
    body->addWidget(note(QStringLiteral("发文机关标志保持原有字体和颜色，未居中时居中。")));
    body->addWidget(group_title(QStringLiteral("发文字号")));
    body->addWidget(font_fields(QStringLiteral("发文字号"), issue_number, false));
    bracket_years_check = checked_box(QStringLiteral("年份括号改为〔〕（如 [2024] 改为〔2024〕）"));
    separator_line_check = checked_box(QStringLiteral("版头下没有红色分隔线时添加"));
    body->addWidget(bracket_years_check);
    body->addWidget(separator_line_check);
    body->addWidget(group_title(QStringLiteral("标题")));
    body->addWidget(font_fields(QStringLiteral("标题"), title, false));
    body->addWidget(group_title(QStringLiteral("主送机关")));
    body->addWidget(font_fields(QStringLiteral("主送机关"), addressee, false));
    return card;
}

QFrame* OfficialSettings::_build_body_card() {
    QVBoxLayout* body = nullptr;
    QFrame* card = make_card(QStringLiteral("正文"), &body);
    // `body` alone is the card's layout in this function and hides the member of the same name;
    // this-> is needed to reach the body font's fields.
    body->addWidget(font_fields(QStringLiteral("正文"), this->body, false));
    first_line_indent_spin = make_chars_spin();
    body->addWidget(field_row(QStringLiteral("首行缩进:"), first_line_indent_spin, WIDE_LABEL_WIDTH));
    body->addWidget(note(QStringLiteral("层次序号按原文识别，不重新编号、不改写。")));
    body->addWidget(group_title(QStringLiteral("一级（一、）")));
    body->addWidget(font_fields(QStringLiteral("一级层次"), level1, false));
    body->addWidget(group_title(QStringLiteral("二级（（一））")));
    body->addWidget(font_fields(QStringLiteral("二级层次"), level2, false));
    body->addWidget(group_title(QStringLiteral("三级（1.）")));
    // The third level is the one font with a bold box. For the other fonts the bold value passes
    // through read() unchanged.
    body->addWidget(font_fields(QStringLiteral("三级层次"), level3, true));
    body->addWidget(group_title(QStringLiteral("四级（（1））")));
    body->addWidget(font_fields(QStringLiteral("四级层次"), level4, false));
    return card;
}

QFrame* OfficialSettings::_build_closing_card() {
    QVBoxLayout* body = nullptr;
    QFrame* card = make_card(QStringLiteral("附件说明、落款与版记"), &body);
    attachment_indent_spin = make_chars_spin();
    date_right_indent_spin = make_chars_spin();
    attachment_indent_spin->setToolTip(QStringLiteral("“附件：1.××××”一行的左缩进，其后各项与“附件：”后的文字对齐。"));
    date_right_indent_spin->setToolTip(QStringLiteral("成文日期右对齐，右侧空出的字数；署名居中于日期之上。"));
    auto* grid = make_grid(2);
    grid->add_widget(field_row(QStringLiteral("附件说明缩进:"), attachment_indent_spin, WIDE_LABEL_WIDTH), 0, 0);
    grid->add_widget(field_row(QStringLiteral("成文日期右空:"), date_right_indent_spin, WIDE_LABEL_WIDTH), 0, 1);
    body->addWidget(bounded(grid));
    body->addWidget(group_title(QStringLiteral("版记（抄送、印发机关和印发日期）")));
    body->addWidget(font_fields(QStringLiteral("版记"), imprint, false));
    return card;
}

QFrame* OfficialSettings::_build_page_number_card() {
    QVBoxLayout* body = nullptr;
    QFrame* card = make_card(QStringLiteral("页码"), &body);
    page_number_check = checked_box(QStringLiteral("添加页码（“— 1 —”）"));
    body->addWidget(page_number_check);
    QWidget* fonts = font_fields(QStringLiteral("页码"), page_number, false);
    body->addWidget(fonts);
    page_number_gap_spin = make_mm_spin(0, 30);
    page_number_gap_spin->setToolTip(QStringLiteral("页码上边缘到版心下边缘的距离。"));
    body->addWidget(field_row(QStringLiteral("距版心下边缘:"), page_number_gap_spin, WIDE_LABEL_WIDTH));
    page_number_outside_check = checked_box(QStringLiteral("单页居右、双页居左，各空一字"));
    body->addWidget(page_number_outside_check);
    // `fonts` is the holder of the three font controls, so disabling it disables them together. As
    // on the page card, the switch itself is not in the list.
    page_number_fields_ = {fonts, page_number_gap_spin, page_number_outside_check};
    return card;
}

// Reads the controls as they stand, applied or not, and without validation. The state of the main
// switch is not part of the result; it is reported through enabled_changed().
core::OfficialConfig OfficialSettings::config() const {
    // Starting from the config last shown, and not from a default one, keeps the settings that
    // have no control.
    core::OfficialConfig c = shown_base_;
    c.page.enabled = page_check->isChecked();
    c.page.top_margin_mm = top_margin_spin->value();
    c.page.left_margin_mm = left_margin_spin->value();
    c.page.text_width_mm = text_width_spin->value();
    c.page.text_height_mm = text_height_spin->value();
    // The box yields a double. Rounding, unlike a plain cast, cannot turn a value just below 22
    // into 21.
    c.page.lines_per_page = static_cast<int>(std::lround(lines_spin->value()));
    c.page.chars_per_line = static_cast<int>(std::lround(chars_spin->value()));
    c.issue_number = issue_number.read(c.issue_number);
    c.bracket_years = bracket_years_check->isChecked();
    c.add_separator_line = separator_line_check->isChecked();
    c.title = title.read(c.title);
    c.addressee = addressee.read(c.addressee);
    c.body = body.read(c.body);
    c.first_line_indent_chars = first_line_indent_spin->value();
    c.level1 = level1.read(c.level1);
    c.level2 = level2.read(c.level2);
    c.level3 = level3.read(c.level3);
    c.level4 = level4.read(c.level4);
    c.attachment_indent_chars = attachment_indent_spin->value();
    c.date_right_indent_chars = date_right_indent_spin->value();
    c.imprint = imprint.read(c.imprint);
    c.page_number.enabled = page_number_check->isChecked();
    c.page_number.font = page_number.read(c.page_number.font);
    c.page_number.gap_mm = page_number_gap_spin->value();
    c.page_number.outside = page_number_outside_check->isChecked();
    return c;
}

// Shows `c` without applying it: applied_ is untouched and applied() is not emitted, so cancel()
// still returns to the last applied config.
void OfficialSettings::set_config(const core::OfficialConfig& c) {
    shown_base_ = c;
    page_check->setChecked(c.page.enabled);
    top_margin_spin->setValue(c.page.top_margin_mm);
    left_margin_spin->setValue(c.page.left_margin_mm);
    text_width_spin->setValue(c.page.text_width_mm);
    text_height_spin->setValue(c.page.text_height_mm);
    lines_spin->setValue(c.page.lines_per_page);
    chars_spin->setValue(c.page.chars_per_line);
    issue_number.show(c.issue_number);
    bracket_years_check->setChecked(c.bracket_years);
    separator_line_check->setChecked(c.add_separator_line);
    title.show(c.title);
    addressee.show(c.addressee);
    body.show(c.body);
    first_line_indent_spin->setValue(c.first_line_indent_chars);
    level1.show(c.level1);
    level2.show(c.level2);
    level3.show(c.level3);
    level4.show(c.level4);
    attachment_indent_spin->setValue(c.attachment_indent_chars);
    date_right_indent_spin->setValue(c.date_right_indent_chars);
    imprint.show(c.imprint);
    page_number_check->setChecked(c.page_number.enabled);
    page_number.show(c.page_number.font);
    page_number_gap_spin->setValue(c.page_number.gap_mm);
    page_number_outside_check->setChecked(c.page_number.outside);
    // Needed although the spin boxes are connected to it: they signal only when a value changes,
    // so a config equal to the one shown would trigger nothing. It also settles the hint after
    // intermediate states. Going from a top margin of 37 to 100 while the height is still 225
    // gives 297 - 100 - 225 = -28 until the new height is set.
    _update_page_hint();
    _update_sub_switches();
}

// Reports the first problem found: height, then width, then a blank font name in the order listed
// below. Blank fallbacks are accepted. `why` may be null; otherwise it is always written, and is
// empty when the settings are valid.
bool OfficialSettings::is_valid(QString* why) const {
    const double bottom = PAPER_HEIGHT_MM - top_margin_spin->value() - text_height_spin->value();
    const double right = PAPER_WIDTH_MM - left_margin_spin->value() - text_width_spin->value();
    QString reason;
    if (bottom < 0)
        reason = QStringLiteral("天头与版心高度之和超过 A4 纸高（297 毫米）");
    else if (right < 0)
        reason = QStringLiteral("订口与版心宽度之和超过 A4 纸宽（210 毫米）");
    if (reason.isEmpty()) {
        for (const OfficialFontFields* fields :
             {&issue_number, &title, &addressee, &body, &level1, &level2, &level3, &level4, &imprint, &page_number}) {
            if (fields->font_combo->currentText().trimmed().isEmpty()) {
                reason = fields->font_combo->accessibleName() + QStringLiteral("未填写");
                break;
            }
        }
    }
    if (why) *why = reason;
    return reason.isEmpty();
}

bool OfficialSettings::apply() {
    // The check is repeated here because the button's state covers only the page size. A blank
    // font name leaves the button enabled and is caught at this point.
    QString why;
    const bool valid = is_valid(&why);
    // Success is told by the owner (the window's status line); a refusal here.
    apply_status_label->setText(valid ? QString() : why + QStringLiteral("，未应用"));
    apply_status_label->setProperty("warning", !valid);
    // A style sheet rule that depends on a property, here [warning="true"], is not evaluated again
    // when the property changes. Unpolishing and polishing makes the new colour appear.
    apply_status_label->style()->unpolish(apply_status_label);
    apply_status_label->style()->polish(apply_status_label);
    if (!valid) return false;
    // Stored before the signal is sent, so a listener that calls back into the panel finds the new
    // config in place.
    applied_ = config();
    shown_base_ = applied_;
    emit applied(applied_);
    return true;
}

void OfficialSettings::cancel() {
    set_config(applied_);
    // Removes a refusal that no longer fits the restored values.
    apply_status_label->clear();
}

// Only fills the controls. The defaults take effect with apply(), and cancel() still brings back
// the last applied settings.
void OfficialSettings::reset_defaults() { set_config(core::OfficialConfig{}); }

// Derives the two margins that have no field. With a top margin of 37 and a text height of 225,
// 297 - 37 - 225 leaves 35 mm at the bottom. A margin of exactly 0 still fits; if both are
// negative, the message names the height.
void OfficialSettings::_update_page_hint() {
    const double bottom = PAPER_HEIGHT_MM - top_margin_spin->value() - text_height_spin->value();
    const double right = PAPER_WIDTH_MM - left_margin_spin->value() - text_width_spin->value();
    const bool page_ok = bottom >= 0 && right >= 0;
    if (page_ok)
        page_hint_label->setText(QStringLiteral("A4 纸（210 × 297 毫米），由此得出：下白边 %1 毫米，右白边 %2 毫米。")
                                     .arg(QLocale::c().toString(bottom, 'g', 4), QLocale::c().toString(right, 'g', 4)));
    else
        page_hint_label->setText(QStringLiteral("版心超出 A4 纸张：") + (bottom < 0 ? QStringLiteral("天头与版心高度之和超过 297 毫米")
                                                                           : QStringLiteral("订口与版心宽度之和超过 210 毫米")) +
                                 QStringLiteral("，请调小后再应用。"));
    page_hint_label->setProperty("warning", !page_ok);
    page_hint_label->style()->unpolish(page_hint_label);
    page_hint_label->style()->polish(page_hint_label);
    // Apply needs both the main switch and a page that fits, so this function must run after a
    // change to either.
    if (apply_button) apply_button->setEnabled(enabled_ && page_ok);
}

// Widgets disabled here stay disabled when their card is enabled again, because Qt keeps an
// explicit disable on a child. This therefore has to run after each change to enabled_ or to one
// of the two switches.
void OfficialSettings::_update_sub_switches() {
    const bool page_on = enabled_ && page_check->isChecked();
    for (QWidget* widget : page_fields_) widget->setEnabled(page_on);
    const bool number_on = enabled_ && page_number_check->isChecked();
    for (QWidget* widget : page_number_fields_) widget->setEnabled(number_on);
}

// enabled_ is set first because _apply_main_enabled() reads it, and the signal comes last so that
// listeners see the controls already updated.
void OfficialSettings::_on_main_switch_toggled(bool checked) {
    enabled_ = checked;
    _apply_main_enabled();
    emit enabled_changed();
}

// For setting the switch from code. It sends enabled_changed() even when the value is the same as
// before.
void OfficialSettings::set_enabled(bool enabled) {
    {
        // Without the blocker, a change of the check box would also run _on_main_switch_toggled()
        // and enabled_changed() would be sent twice.
        const QSignalBlocker blocker(enable_check);
        enable_check->setChecked(enabled);
    }
    enabled_ = enabled;
    _apply_main_enabled();
    emit enabled_changed();
}

void OfficialSettings::_apply_main_enabled() {
    for (QWidget* widget : cards_) widget->setEnabled(enabled_);
    // Cancel is not in cards_, so it is set here; the apply button is left to _update_page_hint(),
    // which also looks at the page size.
    cancel_button->setEnabled(enabled_);
    _update_page_hint();
    _update_sub_switches();
}

}  // namespace ui
