/*
 * Checks the conversion between seconds and hours:minutes:seconds text in both directions. Seconds
 * are rounded to whole ones, and the hours field is not limited to two digits. Text that is not
 * exactly three non-negative decimal fields gives -1, and so does any field too large for a
 * number.
 */
#include "tasks/TimeText.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

TEST(TimeText, SecondsToText) {
    // Halves round to the even second: 0.5 gives 0, 1.5 gives 2, 2.5 gives 2 and 3.5 gives 4. A
    // rounded 59.5 or 3599.6 carries into the minutes and hours.
    const std::pair<double, const char*> cases[] = {
        {5025.56, "01:23:46"}, {59.5, "00:01:00"}, {59.6, "00:01:00"},    {3599.6, "01:00:00"},
        {0.5, "00:00:00"},     {1.5, "00:00:02"},  {2.5, "00:00:02"},     {3.5, "00:00:04"},
        {0, "00:00:00"},       {7, "00:00:07"},    {360000, "100:00:00"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(SecondsToTimeText(seconds), text) << seconds;
}

TEST(TimeText, TextToSeconds) {
    // Seconds may pass 59, as 75 does. The seconds may have a fraction, or just a trailing dot.
    // Leading zeros are allowed. Signs, spaces, exponents, two or four fields and an empty field
    // all give -1. 9223372036854775807 is the largest 64-bit signed value, so it still reads as
    // hours.
    const std::pair<const char*, double> cases[] = {
        {"00:00:00", 0},
        {"1:23:45.560", 5025.56},
        {"00:00:07.25", 7.25},
        {"00:00:75", 75},
        {"100:00:00", 360000},
        {"0:00:07.", 7},
        {"12:34", -1},
        {"00:00:.5", -1},
        {"00:xx:00", -1},
        {"", -1},
        {"::", -1},
        {"-1:00:00", -1},
        {"00:00:1e3", -1},
        {" 0:00:00", -1},
        {"00:00:00:00", -1},
        {"00:01:02.5", 62.5},
        {"0000000000000000000000001:00:00", 3600},
        {"99999999999:00:02", 99999999999.0 * 3600 + 2},
        {"9223372036854775807:00:00", 9223372036854775807.0 * 3600},
        {"00:-1:00", -1},
        {"+1:00:00", -1},
        {"00:00:-5", -1},
    };
    for (const auto& [text, seconds] : cases)
        EXPECT_DOUBLE_EQ(TimeTextToSeconds(text), seconds) << text;
}

// A field with more digits than a number holds is no time: read as 0 it would move the range.
TEST(TimeText, FieldsTooLargeForANumberAreNoTime) {
    // Twenty digits pass the 64-bit range, and 9223372036854775808 is one past its largest value.
    // Each of these is refused with -1 rather than read as 0.
    const QString huge = QStringLiteral("99999999999999999999");
    const QStringList texts{huge + ":00:02",
                            "9223372036854775808:00:00",
                            "00:" + huge + ":02",
                            "00:00:" + QString(400, '9'),
                            "00:00:" + QString(400, '9') + ".5",
                            huge + huge + ":" + huge + ":" + huge};
    for (const QString& text : texts)
        EXPECT_EQ(TimeTextToSeconds(text), -1) << text.toStdString();
}
