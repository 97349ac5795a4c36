// Printing forms on LPT1 or into a text file.
#include "screen/print.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fileio.h"
#include "platform/lpt.h"
#include "screen/images.h"
#include "screen/keys.h"
#include "screen/prompts.h"

namespace print {
namespace {

constexpr char kLineEnd[] = "\r\n";
constexpr char kFormFeed = '\f';
constexpr char kCtrlZ = 26;
constexpr char kInitNotFound[] = " not found. Printing w/o initialization.";
constexpr uint8_t kFirstPrintable = 32;
constexpr uint8_t kLastPrintable = 126;
// The printer's look-alikes for the box-drawing characters from 179 on.
constexpr uint8_t kFirstBoxCharacter = 179;
constexpr char kBoxLookAlikes[] = "|+|#++##==+++++++-+|#====#=#=-=-++++#|++";
static_assert(sizeof kBoxLookAlikes - 1 == 218 - kFirstBoxCharacter + 1);

PrinterSettingsRecord StoredSettings() {
  PrinterSettingsRecord s;
  s.pageEnd = std::string(1, kFormFeed);
  for (char& c : s.translation) c = ' ';
  for (size_t i = 0; i < sizeof kBoxLookAlikes - 1; ++i) s.translation[kFirstBoxCharacter + i] = kBoxLookAlikes[i];
  for (uint8_t& bits : s.attributeMap) bits = 0;
  return s;
}

// The two channels; at most one is open, the one of images::OutputTarget.
lpt::Channel printer;
int printFile = -1;
std::string printFileName;

bool attributeOn[kPrinterAttributes] = {};
uint8_t printAttribute = 0;  // the screen attribute the printer attributes are set for
// Set by the first failed write of a printout, which has then shown the I/O error; the
// printout takes nothing more until the next SelectPrinter or SelectPrintFile.
bool printoutFailed = false;

void FailPrintout() {
  printoutFailed = true;
  prompts::ShowIoError();
}

// One tested write on the channel of the current target.
bool Emit(std::string_view bytes) {
  if (printoutFailed) return false;
  if (bytes.empty()) return true;
  bool written = false;
  if (images::OutputTarget == images::kToPrinter) {
    written = printer.Write(bytes);
  } else if (images::OutputTarget == images::kToPrintFile) {
    written = fileio::WriteAll(printFile, bytes);
  }
  if (!written) FailPrintout();
  return written;
}

// Copies the initialisation file up to its end or a Ctrl-Z; only a whole copy counts
// as the printer's initialisation.
void CopyInitFile(const std::string& name) {
  const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    if (fd >= 0) close(fd);
    keys::MessageText = name + kInitNotFound;
    keys::PromptLine(keys::kWaitForKey);
    return;
  }
  char buffer[4096];
  bool copied = true;
  for (bool ended = false; !ended;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      FailPrintout();
      copied = false;
      break;
    }
    std::string_view chunk(buffer, static_cast<size_t>(n));
    const size_t ctrlZ = chunk.find(kCtrlZ);
    if (ctrlZ != std::string_view::npos) chunk = chunk.substr(0, ctrlZ);
    ended = n == 0 || ctrlZ != std::string_view::npos;
    if (!Emit(chunk)) {
      copied = false;
      break;
    }
  }
  close(fd);
  if (copied) PrinterInitPending = false;
}

}  // namespace

PrinterSettingsRecord PrinterSettings = StoredSettings();
bool PrinterInitPending = true;

void SelectPrinter() {
  ClosePrintFile();
  images::OutputTarget = images::kToPrinter;
  printoutFailed = false;
  if (!printer.Open()) {
    prompts::ShowIoError();
    images::OutputTarget = images::kToScreen;
  }
}

void SelectPrintFile(std::string_view name) {
  ClosePrintFile();
  images::OutputTarget = images::kToPrintFile;
  printoutFailed = false;
  printFileName = std::string(name.substr(0, kPrintFileNameLength));
  printFile = open(printFileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (printFile < 0) {
    prompts::ShowIoError();
    images::OutputTarget = images::kToScreen;
  }
}

// Ends whichever channel is open, so that a target changed behind the runtime's back
// cannot leave a print file or a spooler job open.
void ClosePrintFile() {
  if (printFile >= 0) {
    const bool closed = close(printFile) == 0;
    printFile = -1;
    if (!closed) {
      prompts::ShowIoError();
      unlink(printFileName.c_str());
    }
  }
  if (printer.IsOpen() && !printer.Close()) prompts::ShowIoError();
}

void SendPrinterInit() {
  if (images::OutputTarget != images::kToPrinter) return;
  const std::string& init = PrinterSettings.initString;
  if (init.size() > 1 && init[0] == kInitFromFile) {
    if (PrinterInitPending) CopyInitFile(init.substr(1, kInitFileNameLength));
  } else {
    Emit(init);
  }
  for (bool& on : attributeOn) on = false;
}

void SetPrintAttributes(uint8_t screenAttribute) {
  if (images::OutputTarget != images::kToPrinter) return;
  const uint8_t wanted = PrinterSettings.attributeMap[screenAttribute];
  for (int k = 0; k < kPrinterAttributes; ++k) {
    const bool want = (wanted >> k) & 1;
    if (want == attributeOn[k]) continue;
    if (!Emit(want ? PrinterSettings.attributeOn[k] : PrinterSettings.attributeOff[k])) return;
    attributeOn[k] = want;
  }
}

void PrintForm() {
  const bool toPrinter = images::OutputTarget == images::kToPrinter;
  if (!toPrinter && images::OutputTarget != images::kToPrintFile) return;
  const images::FormRecord& form = images::CurrentForm;
  const PrinterSettingsRecord& s = PrinterSettings;
  if (form.image == nullptr || printoutFailed) return;

  if (toPrinter) {
    if (PrinterInitPending) SendPrinterInit();
    printAttribute = form.image[images::ImageRowOffset(form.firstPrintRow + 1) + 1];
    SetPrintAttributes(printAttribute);
    if (printoutFailed) return;
  }
  // The form starts on the page at the row and column where it stands on the screen.
  for (int i = 1; i < form.top; ++i) {
    if (!Emit(kLineEnd)) return;
  }
  const std::string indent(form.left > 1 ? form.left - 1 : 0, ' ');
  for (int row = form.firstPrintRow; row <= form.lastPrintRow; ++row) {
    const uint8_t* cell = form.image + images::ImageRowOffset(row + 1);
    std::string line = indent;
    for (int k = 0; k < form.width; ++k, cell += 2) {
      const uint8_t character = cell[0];
      const uint8_t attribute = cell[1];
      if (toPrinter && attribute != printAttribute) {
        // The attribute strings go out between the cells they separate.
        printAttribute = attribute;
        if (!Emit(line)) return;
        line.clear();
        SetPrintAttributes(attribute);
        if (printoutFailed) return;
      }
      if ((character >= kFirstPrintable && character <= kLastPrintable) || !toPrinter) {
        line += static_cast<char>(character);
      } else {
        line += s.characterPrefix;
        line += s.translation[character];
        line += s.characterSuffix;
      }
    }
    line += kLineEnd;
    if (!Emit(line)) return;
  }
  if (toPrinter) {
    for (int k = 0; k < kPrinterAttributes; ++k) {
      if (!attributeOn[k]) continue;
      if (!Emit(s.attributeOff[k])) return;
      attributeOn[k] = false;
    }
    if (!Emit(s.pageEnd)) return;
  }
  images::ResetOutputTarget();
}

}  // namespace print
