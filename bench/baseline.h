// The curses start the baseline programs share, the part of it examprep's terminal does
// too: the locale's characters, raw keys without echo or line-end mapping, and the
// keypad's keys decoded.
#ifndef EXAMPREP_BENCH_BASELINE_H_
#define EXAMPREP_BENCH_BASELINE_H_

#include <curses.h>

#include <clocale>

namespace baseline {

inline void StartCurses() {
  std::setlocale(LC_ALL, "");
  initscr();
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
}

}  // namespace baseline

#endif  // EXAMPREP_BENCH_BASELINE_H_
