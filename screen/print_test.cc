// Printing forms: the bytes the printer and a print file get, the printer control
// strings, the initialisation file, and failing devices.
#include "screen/print.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/lpt.h"
#include "screen/images.h"

namespace {

namespace fs = std::filesystem;

constexpr char kIoError[] = "I/O ERROR:  Disk Full or Invalid Directory. Press <ESC>";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// The result screens' geometry: 60 by 20 at row 2, column 11, all rows printed.
constexpr int kWidth = 60;
constexpr int kRows = 20;

// Each test prints in a directory of its own, LPT1 a file in it.
class PrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Install();
    images::InitScreenRuntime();
    savedSettings_ = print::PrinterSettings;
    dir_ = fs::temp_directory_path() /
           ("print_test_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    oldDir_ = fs::current_path();
    fs::current_path(dir_);
    lpt1_ = dir_ / "lpt1.out";
    setenv(lpt::kEnvironmentVariable, lpt1_.c_str(), 1);
    ComposeBoxForm();
  }
  void TearDown() override {
    images::ResetOutputTarget();
    print::PrinterSettings = savedSettings_;
    unsetenv(lpt::kEnvironmentVariable);
    fs::current_path(oldDir_);
    fs::remove_all(dir_);
  }

  // A single-line box in 1Eh with a line of text in it.
  void ComposeBoxForm() {
    const std::string inside(kWidth - 2, ' ');
    images::ComposeImage(image_.cells(), kWidth, kRows, {}, 0x1E);
    images::PutImageText(image_.cells(), kWidth, 1, 1, "┌" + Repeat("─", kWidth - 2) + "┐", 0x1E);
    for (int r = 2; r < kRows; ++r) images::PutImageText(image_.cells(), kWidth, r, 1, "│" + inside + "│", 0x1E);
    images::PutImageText(image_.cells(), kWidth, kRows, 1, "└" + Repeat("─", kWidth - 2) + "┘", 0x1E);
    images::PutImageText(image_.cells(), kWidth, 3, 3, "Total 42", 0x1E);
    DefineForm(image_.cells(), kWidth, kRows, 2, 11);
  }

  static void DefineForm(uint8_t* cells, int width, int rows, int top, int left) {
    images::CurrentForm = images::FormRecord{};
    images::CurrentForm.image = cells;
    images::CurrentForm.width = static_cast<int16_t>(width);
    images::CurrentForm.height = static_cast<int16_t>(rows);
    images::CurrentForm.totalRows = static_cast<int16_t>(rows);
    images::CurrentForm.top = static_cast<int16_t>(top);
    images::CurrentForm.left = static_cast<int16_t>(left);
    images::CurrentForm.firstPrintRow = 0;
    images::CurrentForm.lastPrintRow = static_cast<int16_t>(rows - 1);
    images::CurrentForm.messageColour = images::ScreenSettings.messageColour;
  }

  // What the box form prints as, each line after its indent.
  static std::vector<std::string> BoxLines() {
    std::vector<std::string> lines;
    lines.push_back("+" + std::string(kWidth - 2, '-') + "+");
    for (int r = 2; r < kRows; ++r) lines.push_back("|" + std::string(kWidth - 2, ' ') + "|");
    lines.push_back(lines.front());
    lines[2].replace(2, 8, "Total 42");
    return lines;
  }

  // Prints the current form on LPT1 the way the program does; returns what LPT1 got.
  std::string PrintOnPrinter() {
    const std::string before = ReadFile(lpt1_);
    print::SelectPrinter();
    print::PrintForm();
    images::ResetOutputTarget();
    return ReadFile(lpt1_).substr(before.size());
  }
  std::string PrintIntoFile(const std::string& name = "MAINMENU.TXT") {
    print::SelectPrintFile(name);
    print::PrintForm();
    images::ResetOutputTarget();
    return ReadFile(dir_ / name);
  }

  images::StoredImage<kWidth, kRows> image_;
  print::PrinterSettingsRecord savedSettings_;
  fs::path dir_, oldDir_, lpt1_;
};

TEST_F(PrintTest, StoredSettingsPlaceTheFormOnThePage) {
  std::string expected = "\r\n";
  for (const std::string& line : BoxLines()) expected += std::string(10, ' ') + line + "\r\n";
  EXPECT_EQ(PrintOnPrinter(), expected + "\f");
  EXPECT_EQ(images::OutputTarget, images::kToScreen);

  // A print file: the same placement, the box characters as they are, no form feed.
  const std::string file = PrintIntoFile();
  std::istringstream lines(file);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "\r");
  int count = 0;
  while (std::getline(lines, line)) {
    ++count;
    ASSERT_EQ(line.size(), 10u + kWidth + 1) << count;
    EXPECT_EQ(line.substr(0, 10), std::string(10, ' '));
    EXPECT_EQ(line.back(), '\r');
  }
  EXPECT_EQ(count, kRows);
  EXPECT_EQ(static_cast<uint8_t>(file[2 + 10]), 218);  // ┌
  EXPECT_EQ(file.find('\f'), std::string::npos);
}

TEST_F(PrintTest, CharactersOutside32To126) {
  // Every box character 179..218, then the full block 219, then other special ones.
  std::string row;
  for (int c = 179; c <= 219; ++c) row += static_cast<char>(c);
  row += std::string("\x10\x11\x18\x19\x7f\xff", 6);
  row += "az~";
  const int width = static_cast<int>(row.size());
  static uint8_t cells[80 * 2 + 1];
  for (int k = 0; k < width; ++k) {
    cells[k * 2] = static_cast<uint8_t>(row[k]);
    cells[k * 2 + 1] = 0x1E;
  }
  DefineForm(cells, width, 1, 1, 1);

  const std::string table = "|+|#++##==+++++++-+|#====#=#=-=-++++#|++";
  EXPECT_EQ(PrintOnPrinter(), table + " " + std::string(6, ' ') + "az~\r\n\f");
  EXPECT_EQ(PrintIntoFile(), row + "\r\n");

  // Prefix and suffix go around each translated character, on the printer only.
  print::PrinterSettings.characterPrefix = "\x1b(";
  print::PrinterSettings.characterSuffix = ")";
  std::string wrapped;
  for (char c : table + std::string(7, ' ')) wrapped += std::string("\x1b(") + c + ")";
  EXPECT_EQ(PrintOnPrinter(), wrapped + "az~\r\n\f");
  EXPECT_EQ(PrintIntoFile(), row + "\r\n");
}

TEST_F(PrintTest, AttributeStringsAroundMappedCells) {
  print::PrinterSettingsRecord& s = print::PrinterSettings;
  const char* names[] = {"B", "I", "U"};
  for (int k = 0; k < 3; ++k) {
    s.attributeOn[k] = std::string("<") + names[k] + ">";
    s.attributeOff[k] = std::string("</") + names[k] + ">";
  }
  s.attributeMap[0x4E] = 0b101;  // bold and underlined
  s.attributeMap[0x4F] = 0b100;  // underlined
  s.attributeMap[0x70] = 0b010;  // italic

  static uint8_t cells[10 * 2 * 2 + 1];
  const struct {
    const char* text;
    uint8_t attribute;
  } kRow1[] = {{"ab", 0x1E}, {"CD", 0x4E}, {"EF", 0x4F}, {"gh", 0x1E}, {"ij", 0x70}},
    kRow2[] = {{"kl", 0x70}, {"mn", 0x1E}, {"OP", 0x4F}, {"qr", 0x1E}, {"st", 0x1E}};
  for (int k = 0; k < 5; ++k) {
    images::PutImageText(cells, 10, 1, k * 2 + 1, kRow1[k].text, kRow1[k].attribute);
    images::PutImageText(cells, 10, 2, k * 2 + 1, kRow2[k].text, kRow2[k].attribute);
  }
  DefineForm(cells, 10, 2, 2, 3);
  EXPECT_EQ(PrintOnPrinter(),
            "\r\n"
            "  ab<B><U>CD</B>EF</U>gh<I>ij\r\n"
            "  kl</I>mn<U>OP</U>qrst\r\n"
            "\f");

  // The first cell's attribute is set before the first line; what is still on at the
  // end is switched off before the page end.
  images::PaintImage(cells, 10, 1, 1, 2, 0x4E);
  images::PaintImage(cells, 10, 2, 9, 2, 0x70);
  EXPECT_EQ(PrintOnPrinter(),
            "<B><U>\r\n"
            "  abCD</B>EF</U>gh<I>ij\r\n"
            "  kl</I>mn<U>OP</U>qr<I>st\r\n"
            "</I>\f");

  // A print file gets none of them.
  EXPECT_EQ(PrintIntoFile(), "\r\n  abCDEFghij\r\n  klmnOPqrst\r\n");
}

TEST_F(PrintTest, PrintFileGetsNoControlStrings) {
  print::PrinterSettingsRecord& s = print::PrinterSettings;
  s.initString = "\x1b@";
  s.attributeOn[0] = "\x1b" "E";
  s.attributeOff[0] = "\x1b" "F";
  s.attributeMap[0x1E] = 1;
  std::ofstream(dir_ / "MAINMENU.TXT") << "an older printout, longer than the new one\n" << std::string(5000, 'x');
  std::string expected = "\r\n";
  for (const std::string& line : BoxLines()) expected += std::string(10, ' ') + line + "\r\n";
  // The old content is gone; what is left is the form and its line ends only.
  const std::string file = PrintIntoFile();
  EXPECT_EQ(file.size(), expected.size());
  EXPECT_EQ(file.find_first_of("\x1b\fx"), std::string::npos);
  EXPECT_EQ(file.substr(0, 2 + 10 + 9), "\r\n" + std::string(10, ' ') + "\xda" + std::string(8, '\xc4'));

  // The printer gets the init string before every printout, since it names no file.
  for (int printout = 0; printout < 2; ++printout) {
    EXPECT_EQ(PrintOnPrinter(), "\x1b@\x1b" "E\r\n" + expected.substr(2) + "\x1b" "F\f") << printout;
  }

  // A name is cut to 35 characters.
  const std::string name(40, 'N');
  print::SelectPrintFile(name);
  images::ResetOutputTarget();
  EXPECT_TRUE(fs::exists(dir_ / name.substr(0, 35)));
}

TEST_F(PrintTest, InitFileCopiedOnceNotFoundMessageUntilThen) {
  print::PrinterSettings.initString = "FPRINTER.INI";
  std::string form = "\r\n";
  for (const std::string& line : BoxLines()) form += std::string(10, ' ') + line + "\r\n";
  form += "\f";

  // While the file is missing every printout waits on the message, before printing.
  for (int printout = 0; printout < 2; ++printout) {
    bool waited = false;
    headless::Stages({[&] {
      EXPECT_EQ(headless::Row(25), "PRINTER.INI not found. Printing w/o initialization. Press <ESC>" +
                                       std::string(17, ' '));
      EXPECT_EQ(ReadFile(lpt1_).size(), printout * form.size());
      waited = true;
      headless::Press(27);
    }});
    EXPECT_EQ(PrintOnPrinter(), form) << printout;
    EXPECT_TRUE(waited) << printout;
  }

  // Found, it is copied up to its Ctrl-Z, once.
  headless::OnIdle(nullptr);
  std::ofstream(dir_ / "PRINTER.INI", std::ios::binary) << "\x1b@\x1b(s12H\r\n\x1a not for the printer";
  EXPECT_EQ(PrintOnPrinter(), "\x1b@\x1b(s12H\r\n" + form);
  EXPECT_EQ(PrintOnPrinter(), form);
  EXPECT_FALSE(print::PrinterInitPending);
  images::InitScreenRuntime();
  EXPECT_TRUE(print::PrinterInitPending);
}

// The message is shown once, and the key that ends it is the only key awaited.
void ExpectOneIoError() {
  auto shown = std::make_shared<int>(0);
  headless::Stages({[shown] {
    EXPECT_EQ(headless::Text(25, 1, 55), kIoError);
    ++*shown;
    headless::Press('x');
  }});
}

TEST_F(PrintTest, DeviceOrFileThatCannotBeOpened) {
  const struct {
    const char* name;
    std::function<void()> select;
  } kCases[] = {
      {"printer", [] {
         setenv(lpt::kEnvironmentVariable, "/no/such/dir/lpt1", 1);
         print::SelectPrinter();
       }},
      {"print file", [] { print::SelectPrintFile("no/such/dir/MAINMENU.TXT"); }},
  };
  for (const auto& c : kCases) {
    ExpectOneIoError();
    c.select();
    EXPECT_EQ(headless::PendingKeys(), 0u) << c.name;
    EXPECT_EQ(images::OutputTarget, images::kToScreen) << c.name;
    const std::string before = headless::Screen();
    print::PrintForm();  // nothing, and no further message
    EXPECT_EQ(headless::Screen(), before) << c.name;
    images::ResetOutputTarget();
  }
}

TEST_F(PrintTest, WriteFailureEndsThePrintout) {
  // A device that takes nothing: the first write fails.
  setenv(lpt::kEnvironmentVariable, "/dev/full", 1);
  ExpectOneIoError();
  print::SelectPrinter();
  ASSERT_EQ(images::OutputTarget, images::kToPrinter);
  print::PrintForm();
  EXPECT_EQ(images::OutputTarget, images::kToPrinter);  // left to the caller's reset
  images::ResetOutputTarget();
  EXPECT_EQ(images::OutputTarget, images::kToScreen);

  // A file that fills up half-way: nothing is written after the failure, not even the
  // page end, and the next printout starts afresh.
  setenv(lpt::kEnvironmentVariable, lpt1_.c_str(), 1);
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 300;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  ExpectOneIoError();
  print::SelectPrinter();
  print::PrintForm();
  images::ResetOutputTarget();
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
  std::signal(SIGXFSZ, oldHandler);
  const std::string cut = ReadFile(lpt1_);
  EXPECT_EQ(cut.size(), 300u);
  EXPECT_EQ(cut.find('\f'), std::string::npos);

  headless::OnIdle(nullptr);
  EXPECT_EQ(PrintOnPrinter().back(), '\f');
}

}  // namespace
