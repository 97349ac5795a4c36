// Today's date and the time of day, from the system clock or, in tests, from a clock
// the test sets. Everything in the program that asks the date or the time asks here.
#ifndef EXAMPREP_PLATFORM_SYSTIME_H_
#define EXAMPREP_PLATFORM_SYSTIME_H_

namespace systime {

struct Date {
  int year = 0;   // four digits
  int month = 0;  // 1-12
  int day = 0;    // 1-31
};

struct TimeOfDay {
  int hour = 0;
  int minute = 0;
  int second = 0;
  int hundredths = 0;
};

Date Today();
TimeOfDay Now();

// Tests: a set clock that stands still until Advance moves it (the headless console's
// delays move it too). UseSystemClock goes back to the real one.
void SetClock(Date date, TimeOfDay time);
void Advance(int milliseconds);
bool ClockIsSet();
void UseSystemClock();

}  // namespace systime

#endif  // EXAMPREP_PLATFORM_SYSTIME_H_
