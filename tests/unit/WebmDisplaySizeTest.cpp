// The display aspect a run asks for, read as the fraction a WebM file's display size is made a multiple of.
#include "convert/checks/WebmDisplaySize.h"

#include <gtest/gtest.h>

namespace {

TEST(WebmDisplaySize, AnAspectIsReadAsAFractionInLowestTerms) {
    struct TCase {
        const char* Aspect;
        bool Read;
        qint64 Num, Den;
    };
    for (const TCase& c : {TCase{"16:9", true, 16, 9}, TCase{"640:480", true, 4, 3}, TCase{"427:240", true, 427, 240},
                           TCase{"1.7778", true, 8889, 5000}, TCase{"2.35:1", true, 47, 20}, TCase{"4", true, 4, 1},
                           TCase{"0:9", false, 0, 0}, TCase{"16:0", false, 0, 0}, TCase{"a:b", false, 0, 0},
                           TCase{"1:2:3", false, 0, 0}, TCase{"", false, 0, 0}, TCase{"-16:9", false, 0, 0}}) {
        SCOPED_TRACE(c.Aspect);
        qint64 num = 0, den = 0;
        ASSERT_EQ(AspectFraction(c.Aspect, num, den), c.Read);
        if (c.Read) {
            EXPECT_EQ(num, c.Num);
            EXPECT_EQ(den, c.Den);
        }
    }
}

} // namespace
