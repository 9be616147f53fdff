#include "cli/batch_command.h"

namespace cli {

PanelDefaults panel_defaults() {
    // Until the settings panels are in place, the defaults are the worker's own.
    return PanelDefaults{};
}

}  // namespace cli
