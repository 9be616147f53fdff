// Font-size texts as a Chinese keyboard types them: digits may come full width.
#include "core/vocabulary.h"

#include <gtest/gtest.h>

namespace {

TEST(VocabularyConformance, SizeTextsReadAnyDecimalDigits) {
    const struct {
        QString text;
        double points;
    } cases[] = {
        {QStringLiteral("１０.５"), 10.5},
        {QStringLiteral(" １４ "), 14},
        {QStringLiteral("1０"), 10},
        {QStringLiteral("小四"), 12},
        {QStringLiteral("１０磅"), 12},  // neither a name nor a number
        {QStringLiteral("１０．５"), 12},  // a full-width full stop is no decimal point
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(core::size_from_name(c.text), c.points) << c.text.toStdString();
}

}  // namespace
