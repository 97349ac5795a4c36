// The terminal backend of the console, on ncursesw: shows video memory in the user's
// terminal and turns what the terminal sends into PC keys.
//
// The terminal runs raw, so Ctrl-C, Ctrl-S, Ctrl-Q and Ctrl-Z are keys; Esc alone is
// told from an escape sequence within 25 ms, and Esc followed at once by a letter or
// digit is Alt with that key. CP437 is drawn as Unicode in a UTF-8 locale and with the
// terminal's line-drawing set elsewhere. A terminal without colours, or NO_COLOR set,
// is a monochrome adapter. A terminal smaller than 80x25 shows a one-line notice (and
// takes no keys) until it is made large enough. Leaving by any way (the end of the
// run, SIGHUP, SIGTERM) gives the terminal back as it was.
#ifndef EXAMPREP_PLATFORM_TERMINAL_H_
#define EXAMPREP_PLATFORM_TERMINAL_H_

#include <cstdio>

namespace terminal {

// Starts on the process's terminal and makes this the console's backend. Returns false,
// with the reason on standard error, when standard input or output is no terminal.
bool Start();

// The same on the given streams and terminal type (the key decoder's tests run it on a
// pseudo-terminal). Signal handlers are not installed.
bool StartOn(const char* terminalType, FILE* out, FILE* in);

}  // namespace terminal

#endif  // EXAMPREP_PLATFORM_TERMINAL_H_
