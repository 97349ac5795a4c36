// The program-wide flags of the shell.
#include "common/flags.h"

namespace shell {

std::string MainMenuChoice;
bool MissedPoolsStale = true;
bool QuitRequested = false;

}  // namespace shell
