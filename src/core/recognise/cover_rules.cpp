/*
 * Compiles the date-line pattern once, on the first call, and hands every caller a reference to
 * that same object.
 */
#include "core/recognise/cover_rules.h"

#include <QString>

namespace core::recognise {

const QRegularExpression& date_re() {
    static const QRegularExpression re(
        QStringLiteral("(\\d{4}\\s*年\\s*\\d{1,2}\\s*月|\\d{4}[-/.]\\d{1,2}[-/.]\\d{1,2}|日期|Date)"),
        QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::CaseInsensitiveOption);
    return re;
}

}  // namespace core::recognise
