// What makes a cover line read as the cover's date line.
#pragma once

#include <QRegularExpression>

namespace core::recognise {

// Recognises a date line anywhere in a paragraph's text: a year and month in
// Chinese, a numeric date, "日期", or "Date" in any letter case.
const QRegularExpression& date_re();

}  // namespace core::recognise
