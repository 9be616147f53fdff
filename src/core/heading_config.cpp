/*
 * Maps a heading level to its style slot in the settings, for reading and for writing.
 */
#include "core/heading_config.h"

#include <utility>

namespace core {

// The reference is to the member itself, so it lives as long as the config and shows later
// set_style calls.
const std::optional<HeadingStyle>& HeadingConfig::get_style(HeadingLevel level) const {
    switch (level) {
    case HeadingLevel::H1: return h1;
    case HeadingLevel::H2: return h2;
    case HeadingLevel::H3: return h3;
    case HeadingLevel::H4: return h4;
    default: return h5;
    }
}

void HeadingConfig::set_style(HeadingLevel level, std::optional<HeadingStyle> style) {
    switch (level) {
    case HeadingLevel::H1: h1 = std::move(style); break;
    case HeadingLevel::H2: h2 = std::move(style); break;
    case HeadingLevel::H3: h3 = std::move(style); break;
    case HeadingLevel::H4: h4 = std::move(style); break;
    default: h5 = std::move(style); break;
    }
}

}  // namespace core
