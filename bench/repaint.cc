// A repaint of captured screens: the least an ncurses program does to go from one 80x25
// text screen to another. It shows the first of two screens read from a file; PgDn shows
// the second, PgUp the first again, each by writing the cells that differ and a refresh
// (q ends it). Colours are PC text attributes given to ncurses as examprep's terminal
// does, one colour pair per background and foreground, so both ask ncurses for the same
// output.
//
//   bench_repaint SCREENS     (as bench/screens.h writes them)
#include <curses.h>

#include <cstdio>

#include "bench/baseline.h"
#include "bench/screens.h"

namespace {

// PC colour order (black, blue, green, cyan, red, magenta, brown, white) to curses'.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

short Pair(int background, int foreground) { return short(1 + background * 16 + foreground); }

void InitColours() {
  start_color();
  for (int bg = 0; bg < 8; ++bg) {
    for (int fg = 0; fg < 16; ++fg) {
      init_pair(Pair(bg, fg), short(fg < 8 ? kCursesColour[fg] : kCursesColour[fg - 8] + 8), kCursesColour[bg]);
    }
  }
}

// Draws screen over shown, cell by cell where they differ.
void Show(const benchscreens::Screen& screen, const benchscreens::Screen* shown) {
  for (int cell = 0; cell < benchscreens::kCells; ++cell) {
    const benchscreens::Cell& c = screen.cells[cell];
    if (shown != nullptr && shown->cells[cell] == c) continue;
    const wchar_t text[2] = {wchar_t(c.codepoint), L'\0'};
    cchar_t cc;
    setcchar(&cc, text, (c.attribute & 0x80) ? A_BLINK : A_NORMAL, Pair((c.attribute >> 4) & 7, c.attribute & 15),
             nullptr);
    mvadd_wch(cell / benchscreens::kColumns, cell % benchscreens::kColumns, &cc);
  }
  curs_set(screen.cursorVisible ? 1 : 0);
  move(screen.cursorRow - 1, screen.cursorColumn - 1);
  refresh();
}

}  // namespace

int main(int argc, char** argv) {
  benchscreens::Screen screens[2];
  if (argc != 2 || !benchscreens::Read(argv[1], screens)) {
    std::fprintf(stderr, "usage: bench_repaint SCREENS\n");
    return 2;
  }
  baseline::StartCurses();
  set_escdelay(25);
  InitColours();
  int shown = 0;
  Show(screens[0], nullptr);
  for (;;) {
    const int key = getch();
    if (key == 'q') break;
    const int next = key == KEY_NPAGE ? 1 : key == KEY_PPAGE ? 0 : shown;
    if (next == shown) continue;
    Show(screens[next], &screens[shown]);
    shown = next;
  }
  endwin();
  return 0;
}
