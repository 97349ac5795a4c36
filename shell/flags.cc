// The program-wide flags of the shell. They live apart from the main menu so that the
// exam and review screens, which read and set them, link without the shell itself.
#include "shell/shell.h"

namespace shell {

std::string MainMenuChoice;
bool MissedPoolsStale = true;
bool QuitRequested = false;

}  // namespace shell
