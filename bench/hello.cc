// A hello: an ncurses program that starts, shows "Press any key to continue" where
// examprep's welcome screen has it (row 20, column 51), waits for a key and ends. Built
// twice: linked as examprep is, the baseline of its start-up; linked to ncursesw alone,
// the baseline of its memory.
#include <curses.h>

#include <clocale>
#include <string>

int main() {
  std::setlocale(LC_ALL, "");
  initscr();
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  start_color();
  const std::string text = "Press any key to continue";
  mvaddstr(19, 50, text.c_str());
  refresh();
  getch();
  endwin();
  return 0;
}
