// The body of examprep: start-up, the welcome screen, the main menu and its dispatch,
// shut-down and the goodbye screen. The program-wide flags it owns are declared in
// common/flags.h.
#ifndef EXAMPREP_SHELL_SHELL_H_
#define EXAMPREP_SHELL_SHELL_H_

#include "common/flags.h"

namespace shell {

// The main menu's hot keys, one per item in item order.
constexpr char kMainMenuKeys[] = "RBVMPE";

// Start-up, the main loop and shut-down; returns the exit code.
int RunProgram();

void MainMenu();
void ShowWelcome();
void ShowGoodbye();

}  // namespace shell

#endif  // EXAMPREP_SHELL_SHELL_H_
