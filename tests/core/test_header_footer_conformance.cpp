// Header distances from any number: the written w:pgMar w:header is always a distance a
// word processor accepts (never negative, never wrapped round).
#include "core/header_footer_formatter.h"
#include "docx/document.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

using core::HeaderFooterFormatter;

TEST(HeaderDistance, AnyTopMarginGivesAValidDistance) {
    struct Case {
        double mm;
        int twips;
    };
    const Case cases[] = {
        {15, 850},       // the default
        {0, 0},
        {-10, 0},        // no negative distance
        {1000, 56693},   // 100 cm, the largest page edge distance kept
        {5000, 56693},
        {1e12, 56693},   // would wrap round as twips
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mm);
        auto doc = docx::Document::open_bytes(testsupport::make_docx("<w:p/><w:sectPr/>"), QStringLiteral("hf.docx"));
        core::HeaderFooterConfig config;
        config.header.top_margin = c.mm;
        ASSERT_EQ(HeaderFooterFormatter::format_document(*doc, config), 1);
        EXPECT_EQ(doc->sections().front().header_distance(), c.twips);
    }
}

}  // namespace
