// Work that would hold the interface still (reading every document of a folder) runs on
// a thread of its own while the window keeps painting; input waits until it is done, so
// nothing else starts meanwhile. Returns when the work has ended.
#pragma once

#include <functional>

namespace ui {

void run_while_painting(const std::function<void()>& work);

}  // namespace ui
