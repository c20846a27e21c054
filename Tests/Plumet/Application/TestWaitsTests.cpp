// The waits of a test share one deadline, which ends them before ctest ends
// the test: a test whose waits never see their events ends by itself, each
// wait's message written, instead of being killed without a word.
#include "Plumet/Support/StoreTesting.hpp"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace plumet {
namespace {

using ::testing::HasSubstr;

// Set in the copy of this program that plays the test whose events never come.
constexpr const char *childVariable = "PLUMET_TEST_WAITS_NEVER_COME";

TEST(TestWaits, ATestWhoseEventsNeverComeEndsBeforeItsTimeWithTheirMessages) {
    if (std::getenv(childVariable)) {
        bool never = false;
        EXPECT_TRUE(testing::waitUntil([&] { return never; })) << "the first event never came";
        EXPECT_TRUE(testing::waitUntil([&] { return never; })) << "the second event never came";
        return;
    }

    // The test is given three seconds more than the margin its deadline
    // keeps back, as ctest gives a test its TIMEOUT.
    const int given = static_cast<int>(testing::reportingMargin.count()) + 3;
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(childVariable, "1");
    environment.insert("PLUMET_TEST_TIMEOUT", QString::number(given));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(
        QCoreApplication::applicationFilePath(),
        {"--gtest_filter=TestWaits.ATestWhoseEventsNeverComeEndsBeforeItsTimeWithTheirMessages"});
    bool ended = child.waitForFinished(std::min(given * 1000, testing::patientMilliseconds()));
    if (!ended) {
        child.kill();
        child.waitForFinished();
    }
    std::string output = child.readAll().toStdString();
    ASSERT_TRUE(ended) << "ctest would have ended it without a word:\n" << output;
    EXPECT_EQ(child.exitCode(), 1) << output;
    EXPECT_THAT(output, HasSubstr("the first event never came"));
    EXPECT_THAT(output, HasSubstr("the second event never came"));
}

} // namespace
} // namespace plumet
