// The "ERROR CODE" pop-up, and what a call shows when no record manager answers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/headless.h"
#include "screen/images.h"
#include "screen/keys.h"
#include "storage/rmcall.h"

namespace {

const char kPopup[] =
    "╔══════════════════════════════╗\n"
    "║                              ║\n"
    "║  ERROR CODE     20           ║\n"
    "║  Record Manager Inactive     ║\n"
    "║  PRESS ANY KEY TO CONTINUE   ║\n"
    "║                              ║\n"
    "╚══════════════════════════════╝";

std::string PopupOnScreen() {
  std::string out;
  for (int row = 9; row <= 15; ++row) {
    out += headless::Text(row, 25, 32);
    if (row < 15) out += '\n';
  }
  return out;
}

class StatusPopupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Install();
    images::InitScreenRuntime();
    // A screen to come back to: every cell different, row 25 included.
    for (int i = 0; i < console::kVideoBytes; ++i) console::VideoMemory[i] = static_cast<uint8_t>(i * 13 + 1);
    std::memcpy(before, console::VideoMemory, sizeof before);
    dir = std::filesystem::temp_directory_path() / ("popup-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    setenv("RECMGR_SOCKET", (dir / "nobody.sock").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("RECMGR_SOCKET");
    std::filesystem::remove_all(dir);
  }
  uint8_t before[console::kVideoBytes];
  std::filesystem::path dir;
};

TEST_F(StatusPopupTest, NoRecordManagerAnOpenAnswers20AndThePopupSaysSo) {
  rmcall::PositionBlock position{};
  std::vector<uint8_t> data(1385, 0xAA);
  uint16_t length = 1385;
  std::string name = "Question.000";
  std::vector<uint8_t> key(name.begin(), name.end());
  key.push_back(0);
  const int16_t status = rmcall::CallRecordManager(rmcall::kOpen, position, data, length, key, 0);
  ASSERT_EQ(status, rmcall::kStatusInactive);
  EXPECT_EQ(length, 1385);
  // What a 20-row form shown before left in the current form.
  images::CurrentForm.firstPrintRow = 2;
  images::CurrentForm.lastPrintRow = 19;

  std::string seen;
  headless::OnIdle([&] {
    seen = PopupOnScreen();
    // The number in the display-field colour, the rest of the box yellow on blue.
    EXPECT_EQ(headless::Attr(11, 42), images::ScreenSettings.displayFieldColour);
    EXPECT_EQ(headless::Attr(11, 44), images::ScreenSettings.displayFieldColour);
    EXPECT_EQ(headless::Attr(12, 28), images::ScreenSettings.displayFieldColour);
    EXPECT_EQ(headless::Attr(12, 53), images::ScreenSettings.displayFieldColour);
    EXPECT_EQ(headless::Attr(11, 28), 0x1E);
    EXPECT_EQ(headless::Attr(9, 25), 0x1E);
    EXPECT_EQ(headless::Attr(15, 56), 0x1E);
    EXPECT_EQ(headless::ShownCursorLines(), 0x2000);
    headless::Press(13);
    headless::OnIdle(nullptr);
  });
  rmcall::ShowStatusError(status);
  EXPECT_EQ(seen, kPopup);
  EXPECT_EQ(keys::LastCommand, keys::kEnter);
  // The pop-up is the current form now, whole: no row of the earlier form outlives it.
  EXPECT_EQ(images::CurrentForm.height, 7);
  EXPECT_EQ(images::CurrentForm.firstPrintRow, 0);
  EXPECT_EQ(images::CurrentForm.lastPrintRow, 6);
  EXPECT_EQ(std::memcmp(before, console::VideoMemory, sizeof before), 0);
}

TEST_F(StatusPopupTest, TextsAndNumbersOfOtherStatuses) {
  const struct {
    int status;
    const char* number;
    const char* text;
  } kCases[] = {
      {3, "  3", "No Open                   "},
      {30, " 30", "Not A Record Manager File "},
      {85, " 85", "File In Use               "},
      {199, "199", "Unknown Status            "},
  };
  for (const auto& c : kCases) {
    headless::OnIdle([&] {
      EXPECT_EQ(headless::Text(11, 42, 3), c.number) << c.status;
      EXPECT_EQ(headless::Text(12, 28, 26), c.text) << c.status;
      headless::PressExtended(console::scan::kF10);
      headless::OnIdle(nullptr);
    });
    rmcall::ShowStatusError(c.status);
    EXPECT_EQ(keys::LastCommand, keys::kAbort);
    EXPECT_EQ(std::memcmp(before, console::VideoMemory, sizeof before), 0) << c.status;
  }
}

// "PRESS ANY KEY TO CONTINUE": a letter, the Space bar, an extended key or a Ctrl-Q pair
// closes it as Enter, Esc and F10 do, taken whole, and the screen comes back.
TEST_F(StatusPopupTest, AnyKeyClosesIt) {
  const struct {
    const char* name;
    std::vector<console::PcKey> keys;
    uint8_t command;
  } kCases[] = {
      {"x", {{'x', 0}}, keys::kCharacter},
      {"Space", {{' ', 0}}, keys::kCharacter},
      {"F1", {{0, console::scan::kF1}}, keys::kHelp},
      {"PgDn", {{0, console::scan::kPgDn}}, keys::kPageDown},
      {"Ctrl-Q z", {{17, 0}, {'z', 0}}, keys::kNone},
      {"Enter", {{13, 0}}, keys::kEnter},
      {"Esc", {{27, 0}}, keys::kEscape},
  };
  for (const auto& c : kCases) {
    bool shown = false;
    headless::OnIdle([&] {
      shown = true;
      for (const console::PcKey& k : c.keys) {
        if (k.code == 0) {
          headless::PressExtended(k.scan);
        } else {
          headless::Press(k.code);
        }
      }
      headless::OnIdle(nullptr);
    });
    rmcall::ShowStatusError(20);
    EXPECT_TRUE(shown) << c.name;
    EXPECT_EQ(keys::LastCommand, c.command) << c.name;
    EXPECT_FALSE(console::KeyPressed()) << c.name;
    EXPECT_EQ(std::memcmp(before, console::VideoMemory, sizeof before), 0) << c.name;
  }
}

}  // namespace
