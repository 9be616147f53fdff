// Helpers for the tests that show widgets.
#pragma once

#include <QString>
#include <gtest/gtest.h>

namespace testsupport {

// Lets posted layout requests and style passes run, a few rounds deep.
void settle();

// A test that runs under the application's light theme and real style sheet, and puts
// the previous style sheet back afterwards.
class ThemedTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    QString resources_;
    QString previous_sheet_;
};

}  // namespace testsupport
