/*
 * Builds the application's Qt style sheet as one string, for the light or the dark theme. The
 * light sheet is kept as a table of text sections with image tokens in them; get_stylesheet joins
 * the sections, swaps each token for a quoted url(...) into the resource folder, and for the dark
 * theme passes the result through the translation from ui/theme.h and adds DARK_OVERRIDES. The
 * folder comes from the caller or, when that is empty, from default_resource_dir, which looks
 * beside the program and then in an installed prefix. The order matters: tokens are resolved
 * before the colours are translated, and the overrides come last so that they can win the cascade.
 * No state is kept between calls.
 */
#include "ui/style.h"

#include "ui/theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace ui {

namespace {

// The light sheet. @CHECKMARK@, @CHECKMARK_HOVER@, @ARROW_UP@ and @ARROW_DOWN@ stand for
// the url(...) of the images. Colours are written in the forms that the dark
// translation knows, so that the sheet translates as a whole. At run time the sheet stays
// light and only the dark overlay covers it, so the backgrounds and borders of names
// that the overlay leaves alone are translucent and suit both themes.
// One entry per section of the sheet, in cascade order (MSVC limits the length of a
// single literal, so the sections stay separate).
constexpr const char* LIGHT_SHEET_SECTIONS[] = {
R"QSS(/* ---- Global ---- */
QMainWindow, QDialog { background-color: #eef2f7; }
/* Text takes the palette's colour: #1f2937 in the light theme, the dark table's in the dark one. */
QWidget {
    font-family: -apple-system, "PingFang SC", "Microsoft YaHei", "Helvetica Neue", Arial, sans-serif;
    font-size: 12px;
}
QWidget#appTitleBar { background-color: #ffffff; border-bottom: 1px solid #dbe4f0; }
QLabel#workspaceTitle { font-size: 15px; font-weight: 700; color: #0f172a; }
QPushButton#themeToggleButton {
    background-color: #1677ff; color: #ffffff; font-weight: 700;
    border: 2px solid transparent; border-radius: 10px;
    min-width: 118px; min-height: 32px; padding: 0px 26px 0px 10px;
}
QPushButton#themeToggleButton:hover { background-color: #0f67ef; }
QPushButton#themeToggleButton:pressed { background-color: #0f5bd8; }
QPushButton#themeToggleButton::menu-indicator {
    subcontrol-origin: padding; subcontrol-position: right center; right: 10px;
}
QMenu#themeMenu { background-color: #ffffff; border: 1px solid #dbe4f0; border-radius: 10px; padding: 6px; }
QMenu#themeMenu::item { padding: 7px 24px 7px 12px; border-radius: 6px; }
QMenu#themeMenu::item:selected { background-color: #e8f0fe; color: #1d4ed8; }
/* Tool buttons are flat: an edge shows only the keyboard focus. */
QToolButton { background-color: transparent; border: 2px solid transparent; border-radius: 6px; }
QToolTip { background-color: #ffffff; color: #1f2937; border: 1px solid #dbe4f0; border-radius: 6px; padding: 4px 8px; }
)QSS",
R"QSS(/* ---- Left navigation ---- */
QFrame#navigationPanel { background-color: #ffffff; border: none; border-right: 1px solid #dbe4f0; }
QLabel#navigationBrand { font-size: 19px; font-weight: 700; color: #0f172a; padding: 0px 10px; }
QLabel#navigationSubtitle { font-size: 12px; color: #64748b; padding: 0px 10px; }
QPushButton#navigationButton {
    background-color: transparent; border: 2px solid transparent; border-radius: 10px;
    min-height: 48px; max-height: 48px; padding: 0px 14px; text-align: left;
    font-size: 13px; font-weight: 600; color: #475569;
}
QPushButton#navigationButton:hover { background-color: #f1f5f9; }
QPushButton#navigationButton:checked { background-color: #e8f0fe; color: #1d4ed8; }
QWidget#templateSubmenu { background-color: transparent; }
QPushButton#templateSubButton {
    background-color: transparent; border: 2px solid transparent; border-radius: 8px;
    min-height: 30px; max-height: 30px; padding: 0px 8px 0px 28px; text-align: left;
    font-size: 12px; color: #64748b;
}
QPushButton#templateSubButton:hover, QPushButton#templateSubButton[selected="true"] {
    background-color: #e8f0fe; color: #1d4ed8;
}
QLabel#navigationVersion { font-size: 11px; color: #94a3b8; padding: 0px 10px; }
QLabel#placeholderTitle { font-size: 20px; font-weight: 700; color: #0f172a; }
QLabel#placeholderDescription { font-size: 13px; color: #64748b; }
QLabel#placeholderStatus {
    font-size: 12px; color: #1d4ed8; background-color: rgba(37, 99, 235, 0.08);
    border: 1px solid rgba(37, 99, 235, 0.25); border-radius: 10px; padding: 6px 12px;
}
)QSS",
R"QSS(/* ---- Document merge page ---- */
QWidget#documentMergePage { background-color: #ffffff; }
QLabel#mergeHeaderIcon {
    min-width: 46px; max-width: 46px; min-height: 46px; max-height: 46px;
    border-radius: 12px; background-color: #0f67ef; color: #ffffff; font-size: 22px; font-weight: 700;
}
QLabel#mergeTitle { font-size: 24px; font-weight: 700; color: #0f172a; }
QLabel#mergeSubtitle { font-size: 13px; color: #64748b; }
QFrame#mergeCard { background-color: #ffffff; border: 1px solid #dbe4f0; border-radius: 14px; }
QPushButton#mergeOutlineButton {
    background-color: #ffffff; color: #0f67ef; border: 1px solid #b8caea;
    border-radius: 8px; padding: 6px 14px; font-weight: 600;
}
QPushButton#mergeOutlineButton:hover { background-color: #eaf2ff; border-color: #0f67ef; }
QPushButton#mergeOutlineButton:pressed { background-color: #dbeafe; }
QTableWidget#mergeFileTable {
    background-color: #ffffff; border: 1px solid #d8e1eb; border-radius: 12px;
    gridline-color: rgba(148, 163, 184, 0.25); selection-background-color: #eff6ff; selection-color: #1d4ed8;
}
QPushButton#mergeTableButton {
    background-color: transparent; color: #0f67ef; border: 2px solid transparent; border-radius: 6px;
    padding: 1px 4px; font-weight: 600;
}
QPushButton#mergeTableButton:hover { background-color: #eaf2ff; color: #1e40af; }
QPushButton#mergeTableButton:disabled { background-color: transparent; color: #d3d3d3; }
QFrame#mergeDropArea {
    background-color: #f8fbff; border: 1.5px dashed #cbd8ec; border-radius: 12px; min-height: 90px;
}
QFrame#mergeDropArea[compact="true"] { min-height: 40px; }
QLabel#mergeDropHint { background-color: transparent; border: none; color: #64748b; font-size: 13px; }
QTabWidget#mergeTabs::pane { background-color: #ffffff; border: none; border-top: 1px solid #e2e8f0; }
QTabWidget#mergeTabs QTabBar::tab {
    background-color: transparent; border: 2px solid transparent; border-bottom: 3px solid transparent; border-radius: 0px;
    padding: 6px 12px 8px 12px; margin: 0px 4px 0px 0px; font-size: 13px; font-weight: 600; color: #64748b;
}
QTabWidget#mergeTabs QTabBar::tab:selected { color: #0f67ef; border-bottom: 3px solid #2563eb; }
QTabWidget#mergeTabs QTabBar::tab:hover:!selected { color: #1d4ed8; }
QLabel#mergeSectionTitle { font-size: 14px; font-weight: 700; color: #0f172a; }
QLabel#mergePanelTitle { font-size: 13px; font-weight: 600; color: #1e293b; }
QFrame#mergeInnerPanel, QFrame#mergeModeConfigPanel, QFrame#mergePageModePanel {
    background-color: #f8fbff; border: 1px solid #e2e8f0; border-radius: 10px;
}
QRadioButton#mergePageModeOption { color: #374151; spacing: 6px; }
QRadioButton#mergePageModeOption:disabled { color: #D3D3D3; }
QLabel#mergeFieldLabel { font-size: 12px; color: #475569; }
QLabel#mergeFieldLabel:disabled { color: #D3D3D3; }
QComboBox#mergeCombo, QComboBox#mergeModeCombo, QLineEdit#mergeLine, QLineEdit#mergeVariableLine, QSpinBox#mergeSpin, QDoubleSpinBox#mergeSpin {
    min-height: 30px; max-height: 30px; border: 1px solid #dbe3ee; border-radius: 8px;
    padding: 0px 10px; background-color: #fbfdff; color: #1e293b;
}
/* "No limit" stays below Qt's largest widget size once padding and border are added. */
QComboBox#mergeCombo, QLineEdit#mergeLine { min-width: 0px; max-width: 16000000px; }
QComboBox#mergeCombo:disabled, QComboBox#mergeModeCombo:disabled, QLineEdit#mergeLine:disabled, QLineEdit#mergeVariableLine:disabled, QSpinBox#mergeSpin:disabled, QDoubleSpinBox#mergeSpin:disabled {
    color: #D3D3D3; background-color: #f8fafc; border-color: #e5e7eb;
}
QComboBox#mergeCombo::down-arrow, QComboBox#mergeModeCombo::down-arrow { image: @ARROW_DOWN@; width: 12px; height: 12px; }
QComboBox#mergeModeCombo { min-width: 420px; max-width: 420px; }
QLineEdit#mergeVariableLine { min-width: 500px; max-width: 16000000px; }
QLineEdit#mergeVariableLine[status="warning"] { border-color: #f59e0b; }
QLineEdit#mergeVariableLine[status="success"] { border-color: #93c5fd; }
QWidget#mergeVariableInput { background-color: transparent; }
QWidget#mergeUnitInput { min-width: 260px; max-width: 260px; background-color: transparent; }
QLabel#mergeUnitLabel { color: #64748b; }
QLabel#mergeNote {
    background-color: #f8fafc; color: #64748b; border: 1px solid #e2e8f0;
    border-radius: 8px; padding: 8px 10px; font-size: 12px;
}
QPushButton#mergePreviewButton, QPushButton#mergeStartButton, QPushButton#mergeCancelButton, QPushButton#mergeResetButton {
    min-width: 120px; min-height: 42px; border-radius: 10px; font-size: 13px; font-weight: 700; padding: 0px 14px;
}
QPushButton#mergePreviewButton, QPushButton#mergeResetButton { background-color: #ffffff; color: #0f67ef; border: 1px solid #b8caea; }
QPushButton#mergePreviewButton:hover, QPushButton#mergeResetButton:hover { background-color: #eaf2ff; border-color: #0f67ef; }
QPushButton#mergeStartButton { background-color: #0f67ef; color: #ffffff; border: 1px solid #0f67ef; }
QPushButton#mergeStartButton:hover { background-color: #1554e8; border-color: #1554e8; }
QPushButton#mergeStartButton:pressed { background-color: #0f46cb; }
QPushButton#mergeCancelButton { background-color: #ffffff; color: #ef4444; border: 1px solid #ef4444; }
QPushButton#mergeCancelButton:hover { background-color: #fef2f2; }
QPushButton#mergePreviewButton:disabled, QPushButton#mergeStartButton:disabled, QPushButton#mergeCancelButton:disabled, QPushButton#mergeResetButton:disabled {
    background-color: #f3f4f6; color: #9ca3af; border-color: #e5e7eb;
}
QFrame#mergeStatusBar { background-color: #f8fafc; border: 1px solid #e2e8f0; border-radius: 10px; }
)QSS",
R"QSS(/* ---- Template apply page ---- */
QWidget#templateApplyPage { background-color: transparent; }
QLabel#templateStep {
    min-width: 22px; max-width: 22px; min-height: 22px; max-height: 22px; border-radius: 11px;
    background-color: rgba(148, 163, 184, 0.25); color: #64748b; font-size: 12px; font-weight: 700;
}
QLabel#templateStep[active="true"] { background-color: #0f67ef; color: #ffffff; }
QLabel#templateStepText { font-size: 13px; color: #64748b; }
QLabel#templateStepText[active="true"] { color: #0f172a; font-weight: 700; }
QFrame#templateCard { background-color: transparent; border: 1px solid #e0e7f2; border-radius: 14px; }
QFrame#templateDropArea { background-color: rgba(37, 99, 235, 0.04); border: 1.5px dashed rgba(37, 99, 235, 0.3); border-radius: 12px; }
QFrame#templateFileRow { background-color: rgba(148, 163, 184, 0.08); border: 1px solid rgba(148, 163, 184, 0.3); border-radius: 10px; }
QLabel#templateFileBadge {
    background-color: #eaf2ff; color: #0f67ef; border: 1px solid #d3e2f8; border-radius: 8px;
    padding: 4px 6px; font-weight: 700;
}
QTreeWidget#templateTree {
    background-color: transparent; border: 1px solid #e0e7f2; border-radius: 10px; padding: 4px; outline: none;
}
QTreeWidget#templateTree::item { padding: 4px 2px; border-radius: 6px; }
QTreeWidget#templateTree::item:selected { background-color: #eff6ff; color: #1d4ed8; }
QTabWidget#templateTabs::pane { background-color: #ffffff; border: none; border-top: 1px solid #e2e8f0; }
QTabWidget#templateTabs QTabBar::tab {
    background-color: transparent; border: 2px solid transparent; border-bottom: 3px solid transparent; border-radius: 0px;
    padding: 5px 12px 7px 12px; margin: 0px 4px 0px 0px; font-size: 13px; font-weight: 600; color: #64748b;
}
QTabWidget#templateTabs QTabBar::tab:selected { color: #0f67ef; border-bottom: 3px solid #2563eb; }
QFrame#templateSettingsPanel { background-color: #ffffff; border: 1px solid #e0e7f2; border-radius: 12px; }
QPushButton#templateFormatButton {
    background-color: #f8fafc; color: #475569; border: 1px solid #e2e8f0; border-radius: 8px;
    padding: 6px 12px; font-weight: 600;
}
QPushButton#templateFormatButton:hover { background-color: #eaf2ff; color: #0f67ef; }
QPushButton#templateFormatButton:checked { background-color: #eaf2ff; color: #0f67ef; border-color: #b8caea; }
QFrame#templatePreview { background-color: #f8fafc; border: 1px solid #e0e7f2; border-radius: 12px; }
QPushButton#templateOutlineButton {
    background-color: #ffffff; color: #0f67ef; border: 1px solid #b8caea; border-radius: 8px; padding: 6px 14px;
}
QPushButton#templateOutlineButton:hover { background-color: #eaf2ff; }
QPushButton#templateApplyAction, QPushButton#templatePreviewAction, QPushButton#templateExportAction {
    min-height: 40px; border-radius: 10px; padding: 0px 20px; font-size: 13px; font-weight: 700;
}
QPushButton#templateApplyAction { background-color: #0f67ef; color: #ffffff; border: 1px solid #0f67ef; }
QPushButton#templateApplyAction:hover { background-color: #1554e8; }
QPushButton#templatePreviewAction, QPushButton#templateExportAction { background-color: #ffffff; color: #0f67ef; border: 1px solid #b8caea; }
QPushButton#templatePreviewAction:hover, QPushButton#templateExportAction:hover { background-color: #eaf2ff; }
)QSS",
R"QSS(/* ---- Top header bar ---- */
QWidget#headerBar {
    background-color: transparent; border-bottom: 1px solid rgba(203, 213, 225, 0.7);
    min-height: 88px; max-height: 88px;
}
QLabel#titleLabel { font-size: 22px; font-weight: 700; color: #0f172a; }
QLabel#subtitleLabel { font-size: 13px; color: #64748b; }
QLabel#versionBadge {
    background-color: rgba(37, 99, 235, 0.1); color: #1d4ed8; border: 1px solid rgba(37, 99, 235, 0.3); border-radius: 999px;
    padding: 3px 10px; font-size: 11px; font-weight: 600;
}
QLabel#infoBadge {
    background-color: rgba(148, 163, 184, 0.15); color: #475569; border: 1px solid rgba(148, 163, 184, 0.35); border-radius: 999px;
    padding: 3px 10px; font-size: 11px;
}
)QSS",
R"QSS(/* ---- Cards ---- */
QFrame#card {
    background-color: rgba(255, 255, 255, 0.96); border: 1px solid #dbe4f0; border-radius: 14px; padding: 12px;
}
QFrame#sectionPanel { background-color: #ffffff; border: 1px solid #e1e7f0; border-radius: 12px; }
)QSS",
R"QSS(/* ---- File lists ---- */
QListWidget {
    background-color: #ffffff; border: 1px solid #d8e1eb; border-radius: 14px; padding: 6px; outline: none;
}
QListWidget::item { border-radius: 8px; padding: 6px 8px; margin: 1px 0px; }
QListWidget::item:hover { background-color: rgba(148, 163, 184, 0.12); }
QListWidget::item:selected { background-color: #e8f0fe; color: #1e40af; }
QFrame#fileListWrapper { background-color: transparent; border: 1px solid rgba(148, 163, 184, 0.45); border-radius: 14px; }
QAbstractItemView#fileList { background-color: transparent; border: 1px solid transparent; border-radius: 13px; outline: none; }
QAbstractItemView#fileList::item:selected { background-color: #eff6ff; color: #1d4ed8; }
)QSS",
R"QSS(/* ---- Tables ---- */
QTableWidget, QTableView {
    background-color: #ffffff; border: 1px solid #d8e1eb; border-radius: 14px;
    gridline-color: rgba(148, 163, 184, 0.25); alternate-background-color: rgba(148, 163, 184, 0.06);
    selection-background-color: #eff6ff; selection-color: #1d4ed8; outline: none;
}
QTableWidget::item, QTableView::item { padding: 4px 6px; }
QTableWidget::item:selected, QTableView::item:selected { background-color: #eff6ff; color: #1d4ed8; }
QHeaderView { background-color: transparent; border: none; }
QHeaderView::section {
    background-color: #f8fafc; color: #475569; border: none; border-bottom: 1px solid #e2e8f0;
    padding: 8px 10px; font-size: 12px; font-weight: 600;
}
QTableCornerButton::section { background-color: transparent; border: none; }
)QSS",
R"QSS(/* ---- Buttons ---- */
QPushButton {
    background-color: #1d4ed8; color: #ffffff; border: 2px solid transparent; border-radius: 8px;
    padding: 5px 14px; font-size: 12px; font-weight: 600;
}
QPushButton:hover, QPushButton:pressed { background-color: #1e40af; }
QPushButton:disabled { background-color: #e2e8f0; color: #94a3b8; }
)QSS",
R"QSS(/* ---- Secondary buttons ---- */
QPushButton#btnAddFiles, QPushButton#btnAddFolder, QPushButton#btnClearFiles, QPushButton#btnOutputDir,
QPushButton#btn_save_preset, QPushButton#btn_load_preset, QPushButton#btn_reset_defaults {
    background-color: #f8fbff; color: #1d4ed8; border: 1px solid #d6e4f5; border-radius: 8px; padding: 7px 14px;
}
/* The three file-list buttons share a row of the narrow left column: tighter sides
   keep "▣ 添加文件夹" whole at the column's smallest width. */
QPushButton#btnAddFiles, QPushButton#btnAddFolder, QPushButton#btnClearFiles { padding: 7px 8px; }
QPushButton#btnAddFiles:hover, QPushButton#btnAddFolder:hover, QPushButton#btnClearFiles:hover, QPushButton#btnOutputDir:hover,
QPushButton#btn_save_preset:hover, QPushButton#btn_load_preset:hover, QPushButton#btn_reset_defaults:hover {
    background-color: #dbeafe;
}
QPushButton#btnAddFiles:pressed, QPushButton#btnAddFolder:pressed, QPushButton#btnClearFiles:pressed, QPushButton#btnOutputDir:pressed,
QPushButton#btn_save_preset:pressed, QPushButton#btn_load_preset:pressed, QPushButton#btn_reset_defaults:pressed {
    background-color: #2563eb; color: #ffffff; border-color: #2563eb;
}
QPushButton#btnAddFiles:disabled, QPushButton#btnAddFolder:disabled, QPushButton#btnClearFiles:disabled, QPushButton#btnOutputDir:disabled,
QPushButton#btn_save_preset:disabled, QPushButton#btn_load_preset:disabled, QPushButton#btn_reset_defaults:disabled {
    background-color: #f3f4f6; color: #9ca3af; border-color: #e5e7eb;
}
)QSS",
R"QSS(/* ---- Execute button ---- */
QPushButton#btnExecute {
    background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #2563eb, stop:1 #1d4ed8);
    color: #ffffff; border: 2px solid transparent; border-radius: 9px; padding: 6px 20px; font-size: 13px; font-weight: 700;
}
QPushButton#btnExecute:hover {
    background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #1d4ed8, stop:1 #1e40af);
}
QPushButton#btnExecute:pressed { background-color: #1e40af; }
QPushButton#btnExecute:disabled { background-color: #d1d5db; color: #ffffff; }
)QSS",
R"QSS(/* ---- Preview button ---- */
QPushButton#btnPreview {
    background-color: #ffffff; color: #1d4ed8; border: 1.5px solid #d6e4f5; border-radius: 8px; padding: 7px 16px;
}
QPushButton#btnPreview:hover { background-color: #f7fbff; border-color: #93c5fd; }
QPushButton#btnPreview:pressed { background-color: #2563eb; color: #ffffff; border-color: #2563eb; }
QPushButton#btnPreview:disabled { background-color: #f3f4f6; color: #9ca3af; border-color: #e5e7eb; }
)QSS",
R"QSS(/* ---- Cancel button ---- */
QPushButton#btnCancel {
    background-color: transparent; color: #64748b; border: 1px solid transparent; border-radius: 8px; padding: 7px 14px;
}
QPushButton#btnCancel:hover { background-color: #fef2f2; color: #ef4444; border-color: #fecaca; }
QPushButton#btnCancel:pressed { background-color: #ef4444; color: #ffffff; border-color: #ef4444; }
)QSS",
R"QSS(/* ---- Inputs, drop-downs and spin boxes ---- */
QComboBox, QLineEdit, QSpinBox, QDoubleSpinBox {
    border: 1.5px solid #dbe3ee; border-radius: 8px; background-color: #fbfdff; color: #1e293b;
    font-size: 13px; padding: 5px 10px; min-width: 182px; max-width: 182px;
    selection-background-color: #dbeafe; selection-color: #1e293b;
}
QComboBox:hover, QLineEdit:hover, QSpinBox:hover, QDoubleSpinBox:hover { border-color: #93a6bc; }
QComboBox:focus, QLineEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus { border-color: #2563eb; }
/* Text areas (the body preview) have the inputs' edge and show the focus the same way. */
QTextEdit { border: 1.5px solid #dbe3ee; border-radius: 8px; background-color: #fbfdff; }
QTextEdit:focus { border-color: #2563eb; }
QComboBox:disabled, QLineEdit:disabled, QSpinBox:disabled, QDoubleSpinBox:disabled {
    background-color: #f3f4f6; border-color: #e5e7eb; color: #9ca3af;
}
QComboBox::drop-down {
    subcontrol-origin: padding; subcontrol-position: center right; width: 24px;
    border: none; background-color: transparent;
}
QComboBox::down-arrow { image: @ARROW_DOWN@; width: 12px; height: 12px; }
/* Every drop-down opens the same Qt-drawn list: a rounded card with padded rounded
   rows, at most as many rows as the box allows, and a scroll bar when there are more. */
QComboBox { combobox-popup: 0; }
QComboBoxPrivateContainer { background-color: #fbfdff; border: 1.5px solid #dbe3ee; border-radius: 12px; }
QComboBox QAbstractItemView {
    background-color: #fbfdff; color: #1e293b; border: none; padding: 6px; margin: 0px; outline: 0;
    font-size: 13px; selection-background-color: #edf5ff; selection-color: #2563eb;
}
QComboBox QAbstractItemView::item { padding: 8px 12px; border-radius: 8px; margin: 4px; min-height: 20px; }
QComboBox QAbstractItemView::item:selected { background-color: #edf5ff; color: #2563eb; }
QComboBox QAbstractItemView::item:hover:!selected { background-color: #f8fafc; }
QComboBox QAbstractItemView::item:disabled { color: #9ca3af; background-color: transparent; }
QComboBox QAbstractItemView QScrollBar:vertical { background-color: transparent; width: 6px; margin: 2px 0px; border: none; }
QComboBox QAbstractItemView QScrollBar::handle:vertical { background-color: #cbd5e1; border-radius: 3px; min-height: 24px; }
QSpinBox, QDoubleSpinBox { padding-right: 32px; }
QSpinBox::up-button, QDoubleSpinBox::up-button {
    subcontrol-origin: padding; subcontrol-position: top right; width: 24px;
    background-color: #f7fbff; border: none; border-left: 1px solid #dbe3ee; border-bottom: 1px solid #dbe3ee;
    border-top-right-radius: 6px;
}
QSpinBox::down-button, QDoubleSpinBox::down-button {
    subcontrol-origin: padding; subcontrol-position: bottom right; width: 24px;
    background-color: #f7fbff; border: none; border-left: 1px solid #dbe3ee;
    border-bottom-right-radius: 6px;
}
QSpinBox::up-button:hover, QDoubleSpinBox::up-button:hover, QSpinBox::down-button:hover, QDoubleSpinBox::down-button:hover {
    background-color: #edf5ff;
}
QSpinBox::up-button:pressed, QDoubleSpinBox::up-button:pressed, QSpinBox::down-button:pressed, QDoubleSpinBox::down-button:pressed {
    background-color: #dbeafe;
}
QSpinBox::up-arrow, QDoubleSpinBox::up-arrow { image: @ARROW_UP@; width: 10px; height: 10px; }
QSpinBox::down-arrow, QDoubleSpinBox::down-arrow { image: @ARROW_DOWN@; width: 10px; height: 10px; }
QSpinBox#unitValueSpin, QDoubleSpinBox#unitValueSpin { min-width: 180px; max-width: 180px; }
QComboBox#unitValueCombo { min-width: 48px; max-width: 48px; padding: 5px 13px 5px 6px; }
QComboBox#unitValueCombo::drop-down { width: 11px; }
QComboBox#unitValueCombo::down-arrow { image: @ARROW_DOWN@; width: 12px; height: 12px; }
)QSS",
R"QSS(/* ---- Check boxes ---- */
QCheckBox { spacing: 8px; color: #374151; }
QCheckBox::indicator {
    width: 16px; height: 16px; border-radius: 4px; border: 2px solid #2563eb; background-color: #ffffff;
}
QCheckBox::indicator:hover { border-color: #1d4ed8; }
QCheckBox::indicator:checked { image: @CHECKMARK@; }
QCheckBox::indicator:checked:hover { image: @CHECKMARK_HOVER@; border-color: #1d4ed8; }
QCheckBox::indicator:disabled { border-color: #d1d5db; background-color: #f3f4f6; image: none; }
/* A disabled box keeps showing whether it is ticked, in grey. */
QCheckBox::indicator:checked:disabled { image: @CHECKMARK_DISABLED@; }
QCheckBox:disabled { color: #9ca3af; }
)QSS",
R"QSS(/* ---- Progress bars ---- */
QProgressBar {
    min-height: 6px; max-height: 6px; border: none; border-radius: 4px;
    background-color: #e2e8f0; qproperty-textVisible: false;
}
QProgressBar::chunk {
    border-radius: 4px; background-color: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #2563eb, stop:1 #3b82f6);
}
)QSS",
R"QSS(/* ---- Tabs ---- */
QTabWidget#formatTabs::pane { background-color: #ffffff; border: 1px solid #dbe4f0; border-radius: 12px; top: -1px; }
QTabWidget#formatTabs QTabBar::tab {
    background-color: transparent; border: 2px solid transparent; border-bottom: 3px solid transparent; border-radius: 0px;
    padding: 7px 14px 9px 14px; margin: 0px 6px 0px 0px; font-size: 13px; font-weight: 700; color: #64748b;
}
QTabWidget#formatTabs QTabBar::tab:selected { color: #0f5bd8; border-bottom: 3px solid #2563eb; }
QTabWidget#formatTabs QTabBar::tab:hover:!selected { color: #1d4ed8; border-bottom: 3px solid #bfdbfe; }
QTabWidget#secondaryTabs::pane { background-color: transparent; border: none; border-top: 1px solid #cbd5e1; }
QTabWidget#secondaryTabs QTabBar::tab {
    background-color: transparent; border: 2px solid transparent; border-bottom: 2px solid transparent; border-radius: 0px;
    padding: 5px 12px 7px 12px; margin: 0px 4px 0px 0px; font-size: 13px; font-weight: 600; color: #64748b;
}
QTabWidget#secondaryTabs QTabBar::tab:selected { color: #1d4ed8; border-bottom: 2px solid #2563eb; }
QTabWidget#secondaryTabs QTabBar::tab:hover:!selected { color: #1d4ed8; }
QTabWidget::pane { background-color: #ffffff; border: 1px solid #dbe4f0; border-radius: 12px; }
QTabBar::tab {
    background-color: rgba(148, 163, 184, 0.1); color: #475569; border: 1px solid rgba(148, 163, 184, 0.3);
    border-radius: 14px; padding: 6px 14px; margin: 2px 4px 6px 0px;
}
QTabBar::tab:selected { background-color: #eaf2ff; color: #1d4ed8; border-color: #bfdbfe; }
QTabBar::tab:hover:!selected { background-color: rgba(148, 163, 184, 0.18); }
)QSS",
R"QSS(/* ---- Scroll bars ---- */
QScrollArea { background-color: #ffffff; border: none; }
/* Pages of the panels' inner tabs are white like every other page. */
QTabWidget#secondaryTabs QScrollArea > QWidget > QWidget { background-color: #ffffff; }
/* Every format tab stands on the same white page, whatever panel it holds. */
QTabWidget#formatTabs QScrollArea > QWidget > QWidget { background-color: #ffffff; }
QScrollBar:vertical { background-color: transparent; width: 5px; margin: 0px; border: none; }
QScrollBar:horizontal { background-color: transparent; height: 5px; margin: 0px; border: none; }
QScrollBar::handle:vertical { background-color: #cbd5e1; border-radius: 3px; min-height: 30px; }
QScrollBar::handle:horizontal { background-color: #cbd5e1; border-radius: 3px; min-width: 30px; }
QScrollBar::handle:vertical:hover, QScrollBar::handle:horizontal:hover { background-color: #94a3b8; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
)QSS",
R"QSS(/* ---- Labels and status texts ---- */
QLabel { color: #374151; }
QLabel:disabled { color: #9ca3af; }
QLabel#statusLabel { font-size: 12px; color: #475569; }
QLabel[muted="true"] { color: #64748b; background-color: transparent; border: none; padding: 0px 2px; }
QLabel#emptyFileLabel { font-size: 13px; color: #94a3b8; }
QLabel#fileStatsLabel { font-size: 12px; color: #64748b; }
QLabel#sectionTitle { font-size: 14px; font-weight: 700; color: #0f172a; }
QLabel#sectionIcon {
    min-width: 26px; max-width: 26px; min-height: 26px; max-height: 26px; border-radius: 8px;
    background-color: #eaf2ff; color: #1d4ed8; border: 1px solid #d3e2f8;
}
QLabel#sectionIcon[badgeVariant="heading-icon"] { background-color: #eaf2ff; color: #1d4ed8; }
QLabel#sectionIcon[badgeVariant="caption-icon"] { background-color: #e7f8f5; color: #0f766e; border-color: #b5e3da; }
QLabel#sectionDescription { font-size: 12px; color: #64748b; }
QLabel#dropHint {
    background-color: #f8fbff; color: #64748b; border: 1.5px dashed #bfd3eb; border-radius: 14px; padding: 16px;
}
QWidget#statusBar {
    background-color: rgba(255, 255, 255, 0.72); border-top: 1px solid #dbe4f0; min-height: 48px; max-height: 48px;
}
QLabel[role="footer"] { font-size: 12px; color: #475569; }
)QSS",
R"QSS(/* ---- Template dashboard page ---- */
QWidget#templateDashboardPage { background-color: #eef2f7; }
QFrame#templateDashboardCard { background-color: #ffffff; border: 1px solid #dbe4f0; border-radius: 12px; }
QLabel#templateDashboardBadge {
    min-width: 44px; max-width: 44px; min-height: 44px; max-height: 44px; border-radius: 12px;
    background-color: #1565e8; color: #ffffff; font-size: 20px; font-weight: 800;
}
QLabel#templateDashboardTitle { font-size: 20px; font-weight: 700; color: #0f172a; }
QLabel#templateDashboardSubtitle { font-size: 12px; color: #64748b; }
QPushButton#templateHelpButton {
    background-color: #ffffff; color: #1d4ed8; border: 1px solid #d6e4f5; border-radius: 8px;
    padding: 6px 14px; font-weight: 600;
}
QPushButton#templateHelpButton:hover { background-color: #eaf2ff; }
QLabel#templateBlockTitle { font-size: 14px; font-weight: 700; color: #0f172a; }
QFrame#templatePickerPanel, QFrame#templateInfoBox { background-color: #f8fbff; border: 1px solid #e0e7f2; border-radius: 10px; }
QLabel#templatePickerTitle { font-size: 13px; font-weight: 600; color: #1e293b; }
QLineEdit#templatePathField {
    min-width: 0px; max-width: 16000000px; background-color: #ffffff; border: 1px solid #dbe3ee;
    border-radius: 8px; padding: 0px 10px; color: #1e293b;
}
QPushButton#templateSelectButton {
    background-color: #0f67ef; color: #ffffff; border: 2px solid transparent; border-radius: 8px; padding: 0px 16px; min-width: 72px;
}
QPushButton#templateSelectButton:hover { background-color: #1554e8; }
QPushButton#templateSelectButton:pressed { background-color: #0f46cb; }
QLabel#templateInfoTitle { font-size: 13px; font-weight: 700; color: #1e293b; }
QLabel#templateKey { font-size: 12px; color: #64748b; }
QLabel#templateValue { font-size: 12px; color: #1e293b; }
QLabel#templateValue[status="normal"] { color: #15803d; }
QLabel#templateValue[status="warning"] { color: #b45309; }
QLabel#templateValue[status="error"] { color: #dc2626; }
QLabel#templateTableHeader {
    background-color: #f1f5f9; color: #475569; border: 1px solid #e2e8f0; border-radius: 6px;
    padding: 4px 6px; font-weight: 600;
}
QFrame#templateActionPanel { background-color: transparent; border: none; }
QPushButton#templateApplyPrimary, QPushButton#templateApplySecondary { min-height: 66px; border-radius: 12px; padding: 0px; }
QPushButton#templateApplyPrimary { background-color: #0f67ef; border: 1px solid #0f67ef; }
QPushButton#templateApplyPrimary:hover { background-color: #1554e8; border-color: #1554e8; }
QPushButton#templateApplyPrimary:pressed { background-color: #0f46cb; }
QPushButton#templateApplySecondary { background-color: #ffffff; border: 1px solid #b8caea; }
QPushButton#templateApplySecondary:hover { background-color: #f7fbff; border-color: #0f67ef; }
QPushButton#templateApplySecondary:pressed { background-color: #eaf2ff; }
QLabel#templateActionTitlePrimary { font-size: 14px; font-weight: 700; color: #ffffff; }
QLabel#templateActionNotePrimary { font-size: 11px; color: #dbeafe; }
QLabel#templateActionTitleSecondary { font-size: 14px; font-weight: 700; color: #0f67ef; }
QLabel#templateActionNoteSecondary { font-size: 11px; color: #64748b; }
QLabel#templateFooterNote { font-size: 12px; color: #64748b; }
QSplitter::handle { background-color: transparent; }
QSplitter::handle:hover { background-color: rgba(37, 99, 235, 0.15); }
)QSS",
R"QSS(/* ---- Message boxes ---- */
QMessageBox { background-color: #ffffff; border-radius: 14px; }
QMessageBox QLabel { font-size: 14px; color: #1e293b; }
QMessageBox QPushButton { min-width: 90px; padding: 6px 26px; border-radius: 8px; }
)QSS",
R"QSS(/* ---- Keyboard focus ---- */
/* The control that has the keyboard focus shows it by the colour of an edge it always
   has (transparent until then), so nothing moves when the focus moves: the accent
   colour, a light ring on solid blue buttons, a blue label and a tinted box on check
   boxes and radio buttons. */
QToolButton:focus, QTabBar::tab:focus,
QPushButton#navigationButton:focus, QPushButton#templateSubButton:focus, QPushButton#btnCancel:focus,
QPushButton#btnAddFiles:focus, QPushButton#btnAddFolder:focus, QPushButton#btnClearFiles:focus, QPushButton#btnOutputDir:focus,
QPushButton#btn_save_preset:focus, QPushButton#btn_load_preset:focus, QPushButton#btn_reset_defaults:focus, QPushButton#btnPreview:focus,
QPushButton#mergeOutlineButton:focus, QPushButton#mergeTableButton:focus, QPushButton#mergePreviewButton:focus,
QPushButton#mergeResetButton:focus, QPushButton#mergeCancelButton:focus,
QPushButton#templateFormatButton:focus, QPushButton#templateOutlineButton:focus, QPushButton#templatePreviewAction:focus,
QPushButton#templateExportAction:focus, QPushButton#templateHelpButton:focus, QPushButton#templateApplySecondary:focus,
QComboBox#mergeCombo:focus, QComboBox#mergeModeCombo:focus, QLineEdit#mergeLine:focus, QLineEdit#mergeVariableLine:focus,
QSpinBox#mergeSpin:focus, QDoubleSpinBox#mergeSpin:focus, QLineEdit#templatePathField:focus,
QListWidget:focus, QTableWidget:focus, QTableView:focus, QTreeWidget:focus, QTableWidget#mergeFileTable:focus,
QTreeWidget#templateTree:focus, QAbstractItemView#fileList:focus {
    border-color: #2563eb;
}
QTabWidget#formatTabs QTabBar::tab:focus, QTabWidget#secondaryTabs QTabBar::tab:focus,
QTabWidget#mergeTabs QTabBar::tab:focus, QTabWidget#templateTabs QTabBar::tab:focus {
    border-top-color: #2563eb; border-left-color: #2563eb; border-right-color: #2563eb;
}
QPushButton:focus, QPushButton#btnExecute:focus, QPushButton#themeToggleButton:focus, QPushButton#templateSelectButton:focus,
QPushButton#mergeStartButton:focus, QPushButton#templateApplyAction:focus, QPushButton#templateApplyPrimary:focus {
    border-color: #93c5fd;
}
QCheckBox:focus, QRadioButton:focus, QRadioButton#mergePageModeOption:focus { color: #1d4ed8; }
QCheckBox::indicator:focus { background-color: #bfdbfe; }
)QSS",
};

// Turns a folder and a bare file name into the text that replaces a token, quotes included. The
// sheet writes "image: @ARROW_DOWN@;" with no url or quotes of its own, so the returned string has
// to be the complete value. Example: the folder C:\app\res and arrow-up.svg give
// url("C:/app/res/arrow-up.svg"). It works on text alone and does not look at the disk, so a file
// that does not exist still yields a well-formed url.
QString _image_url(const QString& resource_dir, const char* file) {
    // Works on a copy, because the separator and the file name are appended in place while
    // get_stylesheet passes the same folder again for the next image.
    QString path = resource_dir;
    // Adds a slash only where one is needed. "res" becomes "res/", while "res/" and "res\" stay as
    // they are, so no doubled separator appears. An empty folder must not get a slash either:
    // "/checkmark.png" would point at the root of the file system, whereas "checkmark.png" stays
    // relative. get_stylesheet does not reach that empty case, since it puts default_resource_dir
    // in place of an empty folder and that function returns a non-empty path on each of its
    // branches.
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')) && !path.endsWith(QLatin1Char('\\')))
        path += QLatin1Char('/');
    // The Latin-1 view is enough because the names passed in by get_stylesheet are plain ASCII
    // literals. The folder is a full QString, so non-ASCII characters in an installation path are
    // kept.
    path += QLatin1String(file);
    // In a style sheet a backslash inside a quoted string starts an escape, so a Windows path such
    // as C:\app\res would not be read as written. Qt accepts forward slashes on Windows too. The
    // replacement runs after the join so that it covers the whole path, including a trailing
    // backslash that the check above accepted as a separator: "C:\res\" with arrow-up.svg ends as
    // C:/res/arrow-up.svg.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The quotes let the path hold spaces and parentheses, as in "C:/Program Files (x86)/app",
    // where a bare url(...) would end at the first closing parenthesis. There is a single arg
    // call, and arg does not scan the text it inserts, so a folder name that happens to contain
    // "%1" comes through unchanged.
    return QStringLiteral("url(\"%1\")").arg(path);
}

}  // namespace

// Finds the folder of the images when the caller names none. There are three outcomes: the
// relative "resources" if the program's folder is unknown, the installed folder if that is the
// only one of the two that exists, and otherwise the folder beside the program. The result is
// never empty, which get_stylesheet relies on, but it is not a promise that the folder exists. The
// disk is checked again on each call, so a folder that appears later is picked up by the next one.
QString default_resource_dir() {
    // applicationDirPath needs a living application object; without one Qt prints a warning and
    // returns an empty string. Testing instance() first gives the same empty base without the
    // warning, so the function can also be called before the QApplication is constructed, for
    // example from a small tool or a test.
    const QString base = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    // With no base, the joins below would produce "/resources" and "/../share/fenmarq/resources",
    // absolute paths at the root of the file system. The relative name returned instead is
    // resolved against the current working directory, so in this case the images are found only if
    // the process runs in the folder that holds "resources".
    if (base.isEmpty()) return QStringLiteral("resources");
    // Beside the program (a build, a portable folder), else where an installation
    // into a prefix puts them: <prefix>/bin/fenmarq and <prefix>/share/fenmarq/resources.
    const QString beside = base + QStringLiteral("/resources");
    // The step up from the program's folder makes the prefix relocatable, since no absolute path
    // is compiled in. With base /usr/bin the joined text is /usr/bin/../share/fenmarq/resources,
    // and cleanPath folds it to /usr/share/fenmarq/resources; with /opt/fenmarq/bin it becomes
    // /opt/fenmarq/share/fenmarq/resources. cleanPath works on the text only and does not need the
    // folder to exist. The folder names here have to match what the installation step creates.
    const QString installed = QDir::cleanPath(base + QStringLiteral("/../share/fenmarq/resources"));
    // The installed folder is chosen only when both tests agree: nothing beside the program and a
    // real folder in the prefix. If both exist, the one beside wins, so a build or a portable copy
    // uses its own images even when its parent folder also has a matching share tree. isDir is
    // false for a path that does not exist and for a plain file, and true for a symbolic link to a
    // folder, so a stray file called "resources" does not hide the installed folder.
    if (!QFileInfo(beside).isDir() && QFileInfo(installed).isDir()) return installed;
    // Reached when the folder beside the program exists and also when neither folder does. In the
    // second case the urls name files that are not there, but the path is still absolute and
    // predictable, and the colours, sizes and borders of the sheet do not depend on it.
    return beside;
}

// Returns the complete sheet for one theme, ready to be set on the application or a widget. An
// empty resource_dir means "find the folder yourself"; a given one is used as it stands, without a
// check that it exists or holds the images. Each call builds the text anew from the table, so a
// theme change needs a new call and the caller should keep the result if it is needed repeatedly.
// To add an image, put a new token in a section and a matching replace call below; a token without
// one stays in the sheet as literal text.
QString get_stylesheet(const QString& resource_dir, const QString& theme) {
    // Resolved once, before the replacements, so that the urls in one sheet all point into the
    // same folder and the disk is looked at no more than once per call. A non-empty argument skips
    // the search altogether, which also makes the result independent of where the program is
    // installed.
    const QString dir = resource_dir.isEmpty() ? default_resource_dir() : resource_dir;
    // The theme is reduced to a yes or no once, and both the choice of image files and the final
    // translation follow this flag, so light images cannot end up in a dark sheet or the reverse.
    // The comparison is made on the result of normalize_theme and not on the raw argument. A theme
    // whose normalised name is anything other than "dark" takes the light path.
    const bool dark = normalize_theme(theme) == QLatin1String("dark");
    // The pieces are gathered in a list and joined once, so that the separator falls between
    // sections only and not before the first or after the last.
    QStringList sections;
    // The table's order is the cascade order and must survive this loop: between selectors of
    // equal weight the later rule wins. For instance btnPreview sets border-color #93c5fd on hover
    // and the closing focus section sets #2563eb; a button that is both hovered and focused shows
    // #2563eb because that section comes last. fromUtf8 is needed since the sections hold
    // non-ASCII text, such as the button caption quoted in a comment. trimmed drops the line break
    // that each raw literal ends with.
    for (const char* section : LIGHT_SHEET_SECTIONS) sections << QString::fromUtf8(section).trimmed();
    // Since the sections were trimmed, the two line breaks give exactly one blank line between
    // them: a section that ends in "}" is followed by an empty line and then the next heading
    // comment. The break also keeps the last rule of one section apart from the first of the next.
    // The tokens are replaced on the joined text, so one call covers a token wherever it occurs,
    // whichever section uses it.
    QString sheet = sections.join(QLatin1String("\n\n"));
    // The closing @ is part of the search text, so this call does not touch @CHECKMARK_HOVER@ or
    // @CHECKMARK_DISABLED@: in those an underscore follows the word. For that reason the replace
    // calls do not depend on their order. Searching for "@CHECKMARK" alone would break the two
    // longer tokens and leave remains such as "_HOVER@" behind the url. The light theme takes a
    // PNG here, while the dark one takes an SVG drawn for it.
    sheet.replace(QLatin1String("@CHECKMARK@"), _image_url(dir, dark ? "checkmark-dark.svg" : "checkmark.png"));
    // The dark theme uses the same picture for a ticked box with and without the mouse over it;
    // the hover is then visible through the border-color that the :checked:hover rule sets beside
    // the image. The light theme has a separate hover picture, and its file name is written with
    // an underscore where the disabled one has a hyphen, so the names have to be copied exactly.
    sheet.replace(QLatin1String("@CHECKMARK_HOVER@"),
                  _image_url(dir, dark ? "checkmark-dark.svg" : "checkmark_hover.png"));
    // This token keeps the tick visible on a disabled box. The plain :disabled rule sets "image:
    // none" and comes after :checked with equal weight, so by itself it would remove the tick. The
    // :checked:disabled rule that holds this token names two states, outweighs both, and puts a
    // picture back. Each theme has its own file, because the grey is part of the image and the
    // translation of the sheet's colours cannot reach into it.
    sheet.replace(QLatin1String("@CHECKMARK_DISABLED@"), _image_url(dir, dark ? "checkmark-disabled-dark.svg" : "checkmark-disabled.svg"));
    // Used by the up button of the spin boxes, which draws it 10px wide and high. The size is set
    // in the sheet and not here, so the picture can be exchanged without a change to this call.
    sheet.replace(QLatin1String("@ARROW_UP@"), _image_url(dir, dark ? "arrow-up-dark.svg" : "arrow-up.svg"));
    // replace changes each occurrence, and this token has four: the merge page's drop-downs, the
    // general drop-downs, the down button of the spin boxes and the narrow unit drop-down. They
    // all share one file and differ only in the size given in the sheet, 12px for the drop-downs
    // and 10px for the spin boxes. A different arrow for one of them would need a token of its
    // own.
    sheet.replace(QLatin1String("@ARROW_DOWN@"), _image_url(dir, dark ? "arrow-down-dark.svg" : "arrow-down.svg"));
    // The light sheet is finished once its tokens are replaced, because the table already holds
    // the light colours. It leaves here without the translation and without DARK_OVERRIDES, so a
    // change to either of those has no effect on this result.
    if (!dark) return sheet;
    // The overrides are added after the translation, so their colours reach the result exactly as
    // written in DARK_OVERRIDES, and they stand last, so that they win over translated rules of
    // equal weight. A selector of lower weight still loses: a plain QPushButton rule there does
    // not beat QPushButton#btnPreview above. The token replacement is over by this point, so image
    // tokens are not resolved in the overrides. The line break keeps their first rule apart from
    // the end of the sheet, which was trimmed and has no line break of its own before translation.
    return themed_stylesheet(sheet, QStringLiteral("dark")) + QLatin1Char('\n') + DARK_OVERRIDES;
}

}  // namespace ui
