// Schema order of WordprocessingML containers: the one place that knows in which
// order a container's children must stand.
#pragma once

#include <string_view>
#include <vector>

namespace docx::schema {

// The children of the w: container `parent` in schema order, or null when the
// library keeps no order for that container.
const std::vector<std::string_view>* child_order(std::string_view parent);
// The index of `child` in the order of `parent`; -1 when either is not ordered.
// `child` is a w: local name, or "prefix:name" for the few members of another
// namespace ("m:mathPr", "sl:schemaLibrary" in w:settings).
int position(std::string_view parent, std::string_view child);

// The order of one container as a lookup, for callers that place many children of
// the same parent: position(child) equals schema::position(parent, child).
class Positions {
public:
    explicit Positions(std::string_view parent);
    bool ordered() const { return index_ != nullptr; }
    int position(std::string_view child) const;

private:
    const void* index_ = nullptr;
};

}  // namespace docx::schema
