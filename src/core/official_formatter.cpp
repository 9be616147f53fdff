#include "core/official_formatter.h"

#include "core/document_index.h"
#include "docx/document.h"

namespace core {

StepResult OfficialFormatter::run(docx::Document&, const DocumentIndex&, const OfficialConfig&, bool) {
    return {};
}

}  // namespace core
