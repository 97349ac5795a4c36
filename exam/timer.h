// The clock of a timed exam: 45 seconds per question for the whole exam. The runner
// starts it with StartExamClock and reads every key of the answer entry through
// TimedReadKey, which counts down at row 1, column 71 of the question screen while it
// waits, warns on row 18 when 30 and when 10 minutes are left, and, when the time is
// up, says so, waits for a key and returns kTimeUp in place of a key.
//
// Times are seconds since midnight of the day the exam started; ExamEndTime may pass
// 86399 when the exam ends after midnight, and is moved back by a day and a second
// (86401) when the clock passes midnight. The time of day comes from platform/systime.h.
#ifndef EXAMPREP_EXAM_TIMER_H_
#define EXAMPREP_EXAM_TIMER_H_

#include <cstdint>

#include "screen/colours.h"

namespace timer {

// Returned by TimedReadKey when the time has run out.
constexpr uint8_t kTimeUp = 255;

// Where and how the countdown and its messages stand.
constexpr int kCountdownRow = 1;
constexpr int kCountdownColumn = 71;
constexpr int kMessageRow = 18;
constexpr int kWarningColumn = 29;
constexpr int kTimeUpColumn = 14;
constexpr uint8_t kWarningColour = colours::kYellowOnRedBlinking;
constexpr uint8_t kNormalColour = colours::kYellowOnBlack;

constexpr char kThirtyMinutesText[] = " 30 minutes left !!! ";
constexpr char kTenMinutesText[] = " 10 minutes left !!! ";
constexpr char kTimeUpText[] = " Sorry !!! Time is up !!!  Pres any key to continue ";

// 3600 * hours + 60 * minutes + seconds.
int32_t SecondsOfDay(int hours, int minutes, int seconds);

// Writes seconds as hours, minutes and seconds, each right-aligned in two characters
// with a blank before a single digit, at row 1 column 71 in the colour in force.
void WriteTimeLeft(int32_t seconds);

// Sets ExamEndTime to now + 45 seconds for each of QuestionCount questions. A clock
// that reads 00:00:00 or 00:00:01 is read again until it shows a later second.
void StartExamClock();

// Waits for a key while counting down: it looks at the clock, draws the time left, and
// waits on the keyboard until the next whole second, so a key typed meanwhile is taken
// at once and the clock is looked at once a second. Sets TimeLeft at every look. Returns
// the key's character (0 for an extended key, whose scan code the caller reads next with
// console::ReadKey), or kTimeUp. After the time-up message one key continues, and a key
// already waiting behind it is dropped.
uint8_t TimedReadKey();

}  // namespace timer

#endif  // EXAMPREP_EXAM_TIMER_H_
