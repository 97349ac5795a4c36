// The body of examprep: start-up, the welcome screen, the main menu and its dispatch,
// shut-down and the goodbye screen, and the program-wide flags that tie the
// subsystems together.
#ifndef EXAMPREP_SHELL_SHELL_H_
#define EXAMPREP_SHELL_SHELL_H_

#include <string>

namespace shell {

// The letter chosen in the main menu: R, B, V, M, P or E (empty at start).
extern std::string MainMenuChoice;
// The missed pool must be (re)loaded before use.
extern bool MissedPoolsStale;
// Exit was chosen: the main loop ends.
extern bool QuitRequested;

// The main menu's hot keys, one per item in item order.
constexpr char kMainMenuKeys[] = "RBVMPE";

// Start-up, the main loop and shut-down; returns the exit code.
int RunProgram();

void MainMenu();
void ShowWelcome();
void ShowGoodbye();

}  // namespace shell

#endif  // EXAMPREP_SHELL_SHELL_H_
