/*
 * Builds the base exception with its message in two encodings.
 */
#include "docx/errors.h"

namespace docx {

// utf8_ is made from the member, since the parameter has been moved from; message_ must therefore
// stay declared before utf8_.
DocxError::DocxError(QString message) : message_(std::move(message)), utf8_(message_.toStdString()) {}

}  // namespace docx
