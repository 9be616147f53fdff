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

}  // namespace core
