// Template data: one flat table of formatting values (key "heading.1.font" → display
// text "黑体 Bold") read from a template document or from a rules text written in
// Chinese. Reading a template changes nothing; the data is what application uses.
//
// Rules texts know three forms, which may be mixed in one text:
//   line rules         一级标题：字体=黑体；字号=三号；加粗=是；对齐=居中
//   markdown table rows | 正文 | 宋体 | 小四 | 两端对齐 | ❌ | 1.5倍行距 |
//   description rules   - 页眉：奇数页为学校名称（宋体五号，居中）
#pragma once

#include "docx/document.h"
#include "docx/paragraph.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <stdexcept>
#include <vector>

namespace core::tmpl {

// Key → display text. An empty map means no usable template.
using TemplateData = QMap<QString, QString>;

// A template that cannot be read; the message is for the user.
class TemplateError : public std::runtime_error {
public:
    explicit TemplateError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// The value of `key`, empty when absent.
QString _value(const TemplateData& data, const QString& key);

// ---- rules text -----------------------------------------------------------------

// The rule names of line rules, in their table order.
const QStringList& RULE_NAMES();
// The text up to the first ":" and then up to the first "：", trimmed, is a rule name.
bool _is_rule_line(const QString& text);
// Some cover, heading, body, contents, header or footer key has a value (a logo
// position "未识别" does not count, captions alone do not).
bool _has_effective_template_config(const TemplateData& data);
// A rules file as text: UTF-8 (a byte-order mark skipped), else GB18030. Throws
// TemplateError when the file cannot be read.
QString _read_text_file(const QString& path);
QString _decode_text(const QByteArray& bytes);

// Line rules, then markdown table rows, then description rules; later values win.
void _apply_rule_text(TemplateData& data, const QString& text);
void _apply_markdown_table_rules(TemplateData& data, const QString& text);
void _apply_description_rules(TemplateData& data, const QString& text);
// Field name → value of one rule ("字体" → "黑体").
using RuleValues = QMap<QString, QString>;
enum class RuleMode { SEPARATE, COMBINED, VALUE, COVER };
void _apply_rule_values(TemplateData& data, const QString& base, RuleMode mode, const RuleValues& values);
void _apply_combined_font(TemplateData& data, const QString& key, const RuleValues& values);
void _apply_bold(TemplateData& data, const QString& key, const QString& value);
RuleValues _style_values(const QString& text);

// ---- template documents ---------------------------------------------------------

// Extracts the data of an opened template; paragraphs whose elements are in `ignored`
// (the rule lines written in the document) are left out of the cover, headings and body.
TemplateData _extract_template_data(docx::Document& doc, const QSet<const xmlNode*>& ignored = {});

// Loads a template file: ".txt" as rules, ".docx" by extraction and then the rules
// written in its paragraphs. Throws TemplateError ("不支持的模板文件格式", or why the file
// could not be read). The result may be unusable (_has_effective_template_config).
TemplateData load_template(const QString& path);

// Value texts.
QString _size_text(double pt);
QString _length_text_twips(int twips);

}  // namespace core::tmpl
