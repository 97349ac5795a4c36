// The set clock of the tests.
#include "platform/systime.h"

#include <gtest/gtest.h>

namespace {

TEST(SystimeTest, ASetClockStandsStillAndAdvancesAcrossMidnight) {
  systime::SetClock({1989, 12, 31}, {23, 59, 59, 50});
  EXPECT_EQ(systime::Now().second, 59);
  // From 86399500 ms, 600 more make 86400100: one day carried and 100 ms left, hence 10
  // hundredths.
  systime::Advance(600);
  const systime::Date d = systime::Today();
  const systime::TimeOfDay t = systime::Now();
  EXPECT_EQ(d.year, 1990);
  EXPECT_EQ(d.month, 1);
  EXPECT_EQ(d.day, 1);
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(t.second, 0);
  EXPECT_EQ(t.hundredths, 10);
  // The set clock is shared state, so it is dropped before the real date is checked.
  systime::UseSystemClock();
  EXPECT_FALSE(systime::ClockIsSet());
  EXPECT_GE(systime::Today().year, 2024);
}

}  // namespace
