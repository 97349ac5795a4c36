// The clock: the system's local time, or a set clock for tests.
#include "platform/systime.h"

#include <ctime>
#include <sys/time.h>

namespace systime {
namespace {

bool clockSet = false;
// The set clock as days since 1 January 1970 and milliseconds of that day.
long long setDays = 0;
long long setMilliseconds = 0;

// Years are counted from March, so the leap day comes last and month lengths follow one formula;
// an era is 400 years, or 146097 days. For 1 January 1970, y becomes 1969, era 4, yoe 369, doy 306
// and doe 135080, and 4 * 146097 + 135080 - 719468 gives 0.
long long DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

Date CivilFromDays(long long z) {
  z += 719468;
  // Division truncates towards zero, so a negative z is shifted first to round down and keep doe
  // within 0 to 146096.
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  // The corrections take out leap days: doe 1460, a 29 February, gives 1459 / 365 = 3, where plain
  // division would give 4.
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  Date date;
  date.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  date.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  date.year = static_cast<int>(yoe + era * 400 + (date.month <= 2));
  return date;
}

// Seconds and hundredths come from one reading, so they cannot disagree when the second turns.
struct tm LocalNow(int* hundredths) {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  struct tm local {};
  const time_t seconds = tv.tv_sec;
  localtime_r(&seconds, &local);
  *hundredths = static_cast<int>(tv.tv_usec / 10000);
  return local;
}

}  // namespace

Date Today() {
  if (clockSet) return CivilFromDays(setDays);
  int hundredths = 0;
  const struct tm local = LocalNow(&hundredths);
  return Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

TimeOfDay Now() {
  if (clockSet) {
    const long long ms = setMilliseconds;
    return TimeOfDay{static_cast<int>(ms / 3600000), static_cast<int>(ms / 60000 % 60),
                     static_cast<int>(ms / 1000 % 60), static_cast<int>(ms / 10 % 100)};
  }
  int hundredths = 0;
  const struct tm local = LocalNow(&hundredths);
  return TimeOfDay{local.tm_hour, local.tm_min, local.tm_sec, hundredths};
}

void SetClock(Date date, TimeOfDay time) {
  clockSet = true;
  setDays = DaysFromCivil(date.year, date.month, date.day);
  setMilliseconds = ((time.hour * 60LL + time.minute) * 60 + time.second) * 1000 +
                    time.hundredths * 10LL;
}

void Advance(int milliseconds) {
  if (!clockSet) return;
  constexpr long long kDay = 86400000;
  setMilliseconds += milliseconds;
  // Whole days go into the date before the remainder is taken; the other way round the day would
  // be lost.
  setDays += setMilliseconds / kDay;
  setMilliseconds %= kDay;
}

bool ClockIsSet() { return clockSet; }
void UseSystemClock() { clockSet = false; }

}  // namespace systime
