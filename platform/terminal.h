// The terminal backend of the console, on ncursesw: shows video memory in the user's
// terminal and turns what the terminal sends into PC keys.
//
// The terminal runs raw, so Ctrl-C, Ctrl-S, Ctrl-Q and Ctrl-Z are keys; Esc alone is
// told from an escape sequence within 25 ms, and Esc followed at once by a letter or
// digit is Alt with that key. CP437 is drawn as Unicode in a UTF-8 locale and with the
// terminal's line-drawing set elsewhere. A terminal without colours, or NO_COLOR set,
// is a monochrome adapter. A terminal smaller than 80x25 shows a one-line notice (and
// takes no keys) until it is made large enough; in a larger one the screen stands in
// the middle, cursor and all. Leaving by any way (the end of the run, SIGHUP, SIGTERM)
// gives the terminal back as it was.
//
// The keys of the PC keyboard arrive from whatever a terminal sends for them in the
// common forms (vt220, xterm, the Linux console), bound even where the terminal's
// description lacks them; any other escape sequence is dropped whole rather than read
// as Esc and letters.
#ifndef EXAMPREP_PLATFORM_TERMINAL_H_
#define EXAMPREP_PLATFORM_TERMINAL_H_

#include <cstdio>

namespace terminal {

// Starts on the process's terminal and makes this the console's backend. Returns false,
// with the reason on standard error and nothing written to the terminal, when standard
// input or output is no terminal, or when TERM names no terminal type known here or one
// that cannot move the cursor to any place (dumb, a printing terminal).
bool Start();

// The same on the given streams and terminal type (nullptr: TERM's), for the tests that
// run it on a pseudo-terminal. Signal handlers are not installed.
bool StartOn(const char* terminalType, FILE* out, FILE* in);

}  // namespace terminal

#endif  // EXAMPREP_PLATFORM_TERMINAL_H_
