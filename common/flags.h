// The program-wide flags that tie the subsystems together. The shell owns them and sets
// them; they are declared here, below the exam and review screens, because those screens
// read and set them too and must link without the shell.
#ifndef EXAMPREP_COMMON_FLAGS_H_
#define EXAMPREP_COMMON_FLAGS_H_

#include <string>

namespace shell {

// The letter chosen in the main menu: R, B, V, M, P or E (empty at start).
extern std::string MainMenuChoice;
// The missed pool must be (re)loaded before use.
extern bool MissedPoolsStale;
// Exit was chosen: the main loop ends.
extern bool QuitRequested;

}  // namespace shell

#endif  // EXAMPREP_COMMON_FLAGS_H_
