// examprep: the review and practice-exam program. It reads no command line; its files
// are in the current directory.
#include "platform/console.h"
#include "platform/terminal.h"
#include "shell/shell.h"

int main() {
  if (!terminal::Start()) return 1;
  const int code = shell::RunProgram();
  // The goodbye screen stays on the display.
  console::Close(true);
  return code;
}
