// A one-cell echo: an ncurses program in raw mode that answers every key by changing one
// cell, the least a program can do to show that a key arrived. q ends it.
#include <curses.h>

#include "bench/baseline.h"

int main() {
  baseline::StartCurses();
  set_escdelay(25);
  start_color();
  mvaddstr(0, 0, "-");
  refresh();
  bool plus = false;
  for (;;) {
    const int key = getch();
    if (key == 'q') break;
    plus = !plus;
    mvaddstr(0, 0, plus ? "+" : "-");
    refresh();
  }
  endwin();
  return 0;
}
