// The official-document step: lays out a document recognised (or taken) as an official
// document (公文) by the national layout: page and line grid, issue number, title,
// addressee, text and its levels, attachment note, signature and date, imprint, page
// numbers. It changes formatting only: no word, number or punctuation is added or
// removed, except a year's brackets in the issue number ([2020] → 〔2020〕), which is said.
//
// Every departure from the layout it finds is a finding ("正文字号为小四，已改为三号"),
// and with `check_only` it changes nothing and says what it would change
// ("正文字号为小四，应为三号").
#pragma once

#include "core/official_config.h"
#include "core/step.h"

namespace docx {
class Document;
}

namespace core {

class DocumentIndex;

// Said when the thesis steps are passed over for an official document.
inline const QString NOTICE_OFFICIAL_LAYOUT = QStringLiteral("识别为公文，按公文格式排版");

class OfficialFormatter {
public:
    // count: paragraphs formatted; details["findings"]: the number of findings, each of
    // which is also a notice.
    static StepResult run(docx::Document& doc, const DocumentIndex& index, const OfficialConfig& config,
                          bool check_only = false);
};

}  // namespace core
