// A hello: an ncurses program that starts, shows "Press any key to continue" where
// examprep's welcome screen has it (row 20, column 51), waits for a key and ends. Built
// twice: linked as examprep is, to the same libraries, the baseline of its start-up;
// linked to ncursesw alone (and the C++ runtime as any program has it), the baseline of
// its memory.
#include <curses.h>

#include <cmath>
#include <string>

#include "bench/baseline.h"

int main(int argc, char**) {
  baseline::StartCurses();
  start_color();
  // One call into the maths library, which examprep links too.
  const std::string text = std::fmod(argc, 4.0) >= 0 ? "Press any key to continue" : "";
  mvaddstr(19, 50, text.c_str());
  refresh();
  getch();
  endwin();
  return 0;
}
