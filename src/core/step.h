// What a formatting step reports: how many paragraphs (or other things) it formatted,
// the notices for the user ("未识别到题注，题注格式已跳过"), and counts by kind where a
// step has more than one kind (the caption step's figures, tables and formulas).
//
// Every step has the form `StepResult run(docx::Document&, const DocumentIndex&,
// const Config&)`: it reads what a paragraph is from the index, never from a detector
// of its own, and finding nothing is a notice, never an error.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace core {

struct StepResult {
    int count = 0;
    QStringList notices;
    QMap<QString, int> details;
};

// Notices for parts that found nothing to format.
inline const QString NOTICE_NO_BODY = QStringLiteral("未识别到正文，正文格式已跳过");
inline const QString NOTICE_NO_HEADING = QStringLiteral("未识别到标题，标题格式已跳过");
inline const QString NOTICE_NO_CAPTION = QStringLiteral("未识别到题注，题注格式已跳过");
inline const QString NOTICE_NO_TOC = QStringLiteral("未识别到目录，目录格式已跳过");
inline const QString NOTICE_NO_COVER = QStringLiteral("未识别到封面，封面格式已跳过");
// A document recognised as an official document gets none of the thesis steps.
inline const QString NOTICE_OFFICIAL_DOCUMENT = QStringLiteral("识别为公文，未套用论文格式");

}  // namespace core
