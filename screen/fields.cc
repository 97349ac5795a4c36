// Field display and editing: the descriptor, pictures and segments, the editing keys,
// and the string, choice and yes/no fields. The number and date fields, which use the
// same core, are in numberfields.cc.
#include "screen/fields.h"

#include <algorithm>
#include <array>

#include "platform/console.h"
#include "screen/images.h"
#include "screen/keys.h"
#include "screen/prompts.h"

namespace fields {

// Shows and edits one input field at a time from the shared FieldDescriptor, which has to be
// filled in before a field call. EditField cuts the picture into segments, keeps its working state
// in edit and calls EditSegment once for each visit to a segment. EditSegment changes only
// edit.text and tells through keys::LastCommand why it ended; EditField then stores the text in
// the caller's value and either moves to another segment or leaves, for most commands only if
// CheckComplete agrees. Choice and yes/no fields have no segments and run their own key loop.
// SavedValue and KeepSavedValue outlive a single call.
FieldDescriptorRecord FieldDescriptor;
uint8_t FieldMode = kDisplay;
// Set when the help key ends a field, so that the next call does not overwrite SavedValue with
// half-edited input.
bool KeepSavedValue = false;
SavedValueRecord SavedValue;

// Builds a descriptor by value and leaves the global one alone. Position is not set here:
// PlaceField writes it into FieldDescriptor, so a template has to be assigned there first, or the
// assignment overwrites the position.
FieldDescriptorRecord FieldTemplate(std::string_view helpText, std::string_view picture,
                                    int16_t length) {
  FieldDescriptorRecord d;
  d.helpText = helpText;
  d.picture = picture;
  d.padCharacter = kNone;
  // Light blue on blue while shown, black on light grey while edited.
  d.displayColour = 0x19;
  d.editColour = 0x70;
  d.reservedColour = 0x0E;
  d.blankAllowed = 1;
  d.length = length;
  d.boundsKind = kNoBounds;
  d.lowerBound = kEmptyReal;
  d.upperBound = kEmptyReal;
  d.reservedReal = 1.0;
  return d;
}

void PlaceField(int imageRow, int offset) {
  FieldDescriptor.screenRow = static_cast<int16_t>(images::FieldScreenRow(1, imageRow));
  FieldDescriptor.screenColumn = static_cast<int16_t>(images::CurrentForm.left + offset);
  images::FieldImageOffset = images::ImageRowOffset(imageRow);
}

// Asking clears the flag, so the skip holds for one call only and a second question during the
// same edit would be answered with true.
bool ShouldSaveValue() {
  if (KeepSavedValue) {
    KeepSavedValue = false;
    return false;
  }
  return true;
}

namespace {

constexpr char kBlank = ' ';
constexpr char kChoiceSeparator = '\\';
constexpr std::string_view kIllegalCharacter = " Illegal Character !";
constexpr std::string_view kIncomplete = " Incomplete !";
// " Press space bar, ", up arrow, " or ", down arrow, " to see the menu options."
constexpr std::string_view kChoiceHelp = " Press space bar, \x18 or \x19 to see the menu options.";
constexpr std::string_view kDefaultChoices = "F\\T";
// The order matters: option 0 is No and option 1 is Yes, which lets EditYesNoField use the flag
// itself as the index.
constexpr std::string_view kYesNoChoices = "No\\Yes";
constexpr int16_t kYesNoLength = 3;

// A maximal run of one input code in the picture.
struct Segment {
  uint8_t code = 0;
  int pictureStart = 0;  // from 0
  int width = 0;
  int valueStart = 0;    // from 1: where its characters lie in the value
};

// The field EditField is working on.
struct EditState {
  // A picture can have as many segments as characters, so the picture must be cut to kMaxFieldText
  // before SplitPicture fills this array without a bounds check.
  std::array<Segment, kMaxFieldText> segments;
  int count = 0;
  int totalWidth = 0;           // of all segments: the value's length with several
  int current = 0;              // the segment being edited, from 0
  std::string* value = nullptr; // the caller's variable, while EditField runs
  std::string text;             // the current segment's text
  uint8_t code = 0;             // its picture code
};
EditState edit;

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
bool IsLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Judges one character by itself, not the text as a whole: "+-" passes for a signed integer.
// CheckComplete also calls it with a blank to learn whether a segment may contain gaps. An unknown
// code accepts nothing.
bool Accepts(uint8_t code, uint8_t c) {
  switch (code) {
    case kAnyCharacter: return true;
    case kLetters: return IsLetter(c);
    case kIdentifier: return IsLetter(c) || IsDigit(c) || c == '_';
    case kPrintable: return c >= 32 && c <= 126;
    case kDigits: return IsDigit(c);
    case kBlankOrDigit: return c == kBlank || IsDigit(c);
    case kSignedInteger: return c == kBlank || c == '+' || c == '-' || IsDigit(c);
    case kSignedReal: return c == kBlank || c == '+' || c == '-' || c == '.' || IsDigit(c);
    case kHexDigits: return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    case kOctalDigits: return c >= '0' && c <= '7';
    case kYesNo: return c == 'Y' || c == 'N' || c == 'y' || c == 'n';
    default: return false;
  }
}

// Empty text counts as blank too, because the search finds nothing in it.
bool IsAllBlank(std::string_view text) { return text.find_first_not_of(kBlank) == std::string_view::npos; }

void SplitPicture(std::string_view picture) {
  edit.count = 0;
  edit.totalWidth = 0;
  for (size_t i = 0; i < picture.size();) {
    const auto code = static_cast<uint8_t>(picture[i]);
    // Codes above kYesNo are literals. They end a run but take no room in the value, so positions
    // in the picture and in the value drift apart.
    if (code > kYesNo) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < picture.size() && static_cast<uint8_t>(picture[end]) == code) ++end;
    const int width = static_cast<int>(end - i);
    // For two input codes, one literal and two more input codes, the segments get pictureStart 0
    // and 3, width 2 each, and valueStart 1 and 3; totalWidth ends at 4.
    edit.segments[edit.count++] = Segment{code, static_cast<int>(i), width, edit.totalWidth + 1};
    edit.totalWidth += width;
    i = end;
  }
}

std::string SegmentText(const std::string& value, const Segment& s) {
  const size_t start = static_cast<size_t>(s.valueStart - 1);
  // The value may end before the segment starts, and substr would throw for a start beyond the
  // end. The result can be shorter than the segment.
  return start < value.size() ? value.substr(start, s.width) : std::string();
}

// Justifies a segment's text and puts it back into the value: with one segment it is
// the value, with several it takes the segment's place.
void StoreSegment(std::string& value, const Segment& s, std::string text) {
  const FieldDescriptorRecord& d = FieldDescriptor;
  JustifyText(text, d.padCharacter, s.width, d.justification);
  if (edit.count == 1) {
    value = text;
    return;
  }
  // With several segments each keeps its full width, otherwise the valueStart of those behind it
  // would no longer fit. The value must already have totalWidth characters, which EditField sees
  // to before editing.
  text.resize(s.width, kBlank);
  value.replace(s.valueStart - 1, s.width, text);
}

// The field as shown: the picture's literals in place, each segment's positions filled
// from the value, blank where the value is shorter.
void ShowField(const std::string& value) {
  const FieldDescriptorRecord& d = FieldDescriptor;
  // The copy still contains the input codes; the segments cover every one of them, so only
  // literals remain from the picture.
  std::string shown = d.picture;
  for (int i = 0; i < edit.count; ++i) {
    const Segment& s = edit.segments[i];
    for (int k = 0; k < s.width; ++k) {
      const size_t at = static_cast<size_t>(s.valueStart - 1 + k);
      shown[s.pictureStart + k] = at < value.size() ? value[at] : kBlank;
    }
  }
  images::ShowText(d.screenRow, d.screenColumn, shown);
}

// These commands stay in LastCommand as they are for the caller. EditField asks only after the
// commands with a case of their own, and the ranges depend on the numeric order of the key
// constants.
bool LeavesIfComplete(uint8_t command) {
  return command == keys::kPrint || command == keys::kEscape ||
         (command >= keys::kPreviousField && command <= 23) || command == keys::kUp ||
         command == keys::kDown || (command >= keys::kScrollUp && command <= keys::kPageDown);
}

// --- Inside one segment ------------------------------------------------------------------

// Where the segment's text lies on the screen, and the editing position in it (from 1).
struct Cursor {
  int row;
  int column;
  int width;
  int position;
};

// A position past the text counts as a blank.
bool BlankAt(int position) {
  // Positions start at 1; loops that walk left must test for that before calling.
  return position > static_cast<int>(edit.text.size()) || edit.text[position - 1] == kBlank;
}

int TextLength() { return static_cast<int>(edit.text.size()); }

// Behind the text, or on the last position when the text fills the segment.
int EndPosition(int width) { return TextLength() < width ? TextLength() + 1 : width; }

// In "ab cd" with width 10, position 1 leads to 4, and 4 leads to 6, just behind the text. With
// width 5 there is no room behind it and the cursor stays on 4. From a blank with no word
// following it does not move either.
int WordRight(const Cursor& c) {
  const int length = TextLength();
  if (!BlankAt(c.position)) {
    int p = c.position;
    while (p <= length && !BlankAt(p)) ++p;
    if (p > length) return length < c.width ? length + 1 : c.position;
    int q = p;
    while (q <= length && BlankAt(q)) ++q;
    return q <= length ? q : p;
  }
  int q = c.position;
  while (q <= length && BlankAt(q)) ++q;
  return q <= length ? q : c.position;
}

// Skips blanks and then the word in front of them: in "ab cd" position 6 leads to 4, and 4 leads
// to 1. Inside a word it goes to that word's start.
int WordLeft(const Cursor& c) {
  if (c.position <= 1) return c.position;
  int p = c.position - 1;
  while (p >= 1 && BlankAt(p)) --p;
  while (p >= 1 && !BlankAt(p)) --p;
  return p + 1;
}

// The start of the word after the position, or 0 when no word follows.
int NextWordStart(const Cursor& c) {
  const int length = TextLength();
  int p = c.position;
  while (p <= length && !BlankAt(p)) ++p;
  while (p <= length && BlankAt(p)) ++p;
  return p <= length ? p : 0;
}

// Removes up to count characters at the position; the rest of the text moves left on
// the screen and blanks cover the cells it left.
void DeleteAt(const Cursor& c, int count) {
  // Counts from the cursor to the end of the text: 5 characters with the cursor on 4 leave 2 to
  // delete. Behind the text it is 0 and nothing happens.
  const int available = TextLength() - (c.position - 1);
  if (available <= 0 || count <= 0) return;
  count = std::min(count, available);
  edit.text.erase(c.position - 1, count);
  images::ShowText(c.row, c.column + c.position - 1,
                   edit.text.substr(c.position - 1) + std::string(count, kBlank));
}

void InsertAt(const Cursor& c, char ch) {
  const size_t at = std::min(static_cast<size_t>(c.position - 1), edit.text.size());
  edit.text.insert(at, 1, ch);
  // In a full segment the last character drops out, so the text never grows past its width on the
  // screen or in the value.
  if (TextLength() > c.width) edit.text.resize(c.width);
  images::ShowText(c.row, c.column + static_cast<int>(at), edit.text.substr(at));
}

// Puts a typed character at the cursor; true when the segment is to be left because it
// was filled and auto-advance applies.
bool PutCharacter(Cursor& c, char ch, bool insert, bool autoAdvance) {
  // The cursor stands at most one position behind the text, so here the end of the text and the
  // cursor are the same cell and the character is appended in either mode.
  if (TextLength() < c.position) {
    images::ShowText(c.row, c.column + TextLength(), std::string(1, ch));
    edit.text.push_back(ch);
  } else if (insert) {
    InsertAt(c, ch);
  } else {
    edit.text[c.position - 1] = ch;
    images::ShowText(c.row, c.column + c.position - 1, std::string(1, ch));
  }
  // On the last position the cursor stays put. Without auto-advance the next typed character
  // therefore meets the same cell again.
  if (c.position < c.width) {
    ++c.position;
    return false;
  }
  return autoAdvance;
}

}  // namespace

std::string TextPicture(int width) {
  // The width travels in a single byte and is read back as unsigned, so it must lie within 0 to
  // 255. EditStringField turns the three characters into a full picture.
  return {kCompactPicture, static_cast<char>(width), static_cast<char>(kAnyCharacter)};
}

// --- The core ------------------------------------------------------------------------------

void JustifyText(std::string& text, uint8_t pad, int width, uint8_t justification) {
  const size_t target = width > 0 ? static_cast<size_t>(width) : 0;
  if (justification == kLeftJustified) {
    // For all-blank text the search gives npos, and the minimum turns that into the whole length,
    // leaving the text empty.
    text.erase(0, std::min(text.find_first_not_of(kBlank), text.size()));
  } else if (justification == kRightJustified) {
    while (text.size() > 1 && text.back() == kBlank) text.pop_back();
    // Blanks go in first and are exchanged for the pad character below: "7 " with width 4 and pad
    // '0' becomes "   7" and then "0007". Text longer than the width is not cut here.
    if (text.size() < target) text.insert(0, target - text.size(), kBlank);
  }
  if (pad == kNone) return;
  if (justification == kRightJustified) {
    for (char& c : text) {
      if (c != kBlank) break;
      c = static_cast<char>(pad);
    }
  } else if (text.size() < target) {
    // Text that is not right-justified gets its padding behind it, up to the full width.
    text.append(target - text.size(), static_cast<char>(pad));
  }
}

bool CheckComplete() {
  // No field is being edited, so there is nothing to refuse.
  if (edit.value == nullptr) return true;
  std::string& value = *edit.value;
  // Decided before the segments are stored, since padding can put other characters into a blank
  // value.
  const bool blank = IsAllBlank(value);
  bool complete = !(blank && FieldDescriptor.blankAllowed == 0);
  if (complete) {
    // Every segment is stored back, also those behind one that is refused.
    for (int i = 0; i < edit.count; ++i) {
      const Segment& s = edit.segments[i];
      // Stored before the test, so that padding counts: " 1" in a two-digit segment passes once a
      // right-justified pad has made it "01", but without a pad it is refused for its blank. A
      // value that is blank throughout skips the test.
      StoreSegment(value, s, SegmentText(value, s));
      if (!blank && !Accepts(s.code, kBlank) && SegmentText(value, s).find(kBlank) != std::string::npos) {
        complete = false;
      }
    }
  }
  if (!complete) {
    keys::MessageText = kIncomplete;
    keys::PromptLine(keys::kBeepAndPause);
  }
  return complete;
}

void EditSegment(int row, int column, int width, bool replaceOnFirstKey) {
  prompts::ShowBottomLine();
  const bool lastSegment = edit.current == edit.count - 1;
  Cursor c{row, column, width, 1};
  // Coming back from the segment to the right, the cursor starts behind the text.
  if ((keys::LastCommand == keys::kLeft || keys::LastCommand == keys::kBackspace) && !lastSegment) {
    c.position = EndPosition(width);
  }
  // Inner segments always pass the cursor on when filled; the last one does so only if the
  // descriptor asks for automatic exit.
  const bool autoAdvance = !lastSegment || FieldDescriptor.autoExit == 1;
  bool insert = false;
  bool firstKey = true;
  for (bool leave = false; !leave;) {
    console::GotoXY(column + c.position - 1, row);
    keys::ReadCommand();
    switch (keys::LastCommand) {
      case keys::kCharacter: {
        uint8_t ch = keys::LastKey;
        // Converted before the test, so the check and the stored text both see the capital letter.
        if (FieldDescriptor.upperCase == 1) ch = keys::UpCase(ch);
        if (!Accepts(edit.code, ch)) {
          keys::MessageText = kIllegalCharacter;
          keys::PromptLine(keys::kBeepAndPause);
          break;
        }
        // A number field: the first key at the first position replaces the old number.
        if (firstKey && replaceOnFirstKey) DeleteAt(c, width - c.position + 1);
        leave = PutCharacter(c, static_cast<char>(ch), insert, autoAdvance);
        break;
      }
      case keys::kHome:
        c.position = 1;
        break;
      case keys::kEnd:
        c.position = EndPosition(width);
        break;
      case keys::kWordRight:
        c.position = WordRight(c);
        break;
      case keys::kWordLeft:
        c.position = WordLeft(c);
        break;
      case keys::kDeleteChar:
        DeleteAt(c, 1);
        break;
      case keys::kDeleteWord: {
        const int next = NextWordStart(c);
        // In "ab cd" with the cursor on 1 the next word starts at 4, so 3 characters go and "cd"
        // remains. If no word follows, everything from the cursor on is removed.
        DeleteAt(c, next > 0 ? next - c.position : width - c.position + 1);
        break;
      }
      case keys::kClearToEnd:
        DeleteAt(c, width - c.position + 1);
        break;
      case keys::kClearField:
        // Clearing concerns all segments, so EditField does it after the return.
        leave = true;
        break;
      case keys::kBackspace:
        if (c.position > 1) {
          --c.position;
          DeleteAt(c, 1);
        } else if (edit.current > 0) {
          leave = true;  // EditField blanks the last character of the previous segment
        }
        break;
      case keys::kInsertToggle:
        // The mode is local to this visit: each segment starts in overwrite mode, and the cursor
        // shape is put back at the end to match.
        insert = !insert;
        images::SetCursorShape(insert ? images::kUnderlineCursor : images::kBlockCursor);
        break;
      case keys::kLeft:
        if (c.position > 1) --c.position;
        else leave = true;
        break;
      case keys::kRight:
        if (c.position < width) {
          // The cursor cannot go further than one behind the text. With "ab" in a width of 5 it
          // stops at 3, and the key then has no effect.
          if (c.position <= TextLength()) ++c.position;
        } else {
          leave = true;
        }
        break;
      case keys::kAbort:
        leave = prompts::ConfirmAbort();
        break;
      case keys::kHelp:
        KeepSavedValue = true;
        leave = true;
        break;
      case keys::kBottomLine:
        prompts::ShowBottomLine();
        break;
      case keys::kInsertBlank:
        // The blank pushes the text to the right while the cursor stays where it is.
        if (Accepts(edit.code, kBlank)) InsertAt(c, kBlank);
        break;
      case keys::kPrint:
      case keys::kRestore:
      case keys::kEscape:
      case keys::kEnter:
        leave = true;
        break;
      default:
        // Commands outside these ranges are ignored; the ranges rely on the numeric order of the
        // key constants.
        if ((keys::LastCommand >= keys::kPreviousField && keys::LastCommand <= keys::kDown) ||
            (keys::LastCommand >= keys::kScrollUp && keys::LastCommand <= keys::kPageDown)) {
          leave = true;
        }
        break;
    }
    // Replacing stays possible as long as the cursor has not moved off the first position; after
    // that a typed digit edits the old number.
    if (c.position > 1) firstKey = false;
  }
  images::SetCursorShape(images::kBlockCursor);
}

void EditField(std::string& value, bool replaceOnFirstKey) {
  FieldDescriptorRecord& d = FieldDescriptor;
  if (d.picture.size() > kMaxFieldText) d.picture.resize(kMaxFieldText);
  // The length always follows the picture here, whatever the descriptor held before.
  d.length = static_cast<int16_t>(d.picture.size());
  SplitPicture(d.picture);

  if (edit.count == 0) {
    // Nothing to type into: the literals are shown and the field is passed over.
    images::SetColour(d.displayColour);
    ShowField(value);
    if (FieldMode == kEdit) keys::LastCommand = keys::kNextField;
    return;
  }

  // Without a pad character a field that ends all blank is handed back empty, whether it
  // has one segment (a right-justified one is filled with blanks) or several (which are
  // filled with blanks for the call).
  const bool padWasNone = d.padCharacter == kNone;
  if (edit.count == 1) {
    const int width = edit.segments[0].width;
    // The value is cut to the segment's width, because JustifyText only fills up and never
    // shortens to a width.
    if (static_cast<int>(value.size()) > width) value.resize(width);
    JustifyText(value, d.padCharacter, width, d.justification);
  } else {
    if (padWasNone) d.padCharacter = kBlank;
    // Gives every segment its full place in the value; StoreSegment and the backspace case below
    // index into it without checking the length.
    value.resize(edit.totalWidth, kBlank);
  }
  // Taken after cutting and justifying, and anew in each call, unlike SavedValue, which survives a
  // help request.
  const std::string restoreValue = value;

  images::SetColour(FieldMode == kDisplay ? d.displayColour : d.editColour);
  ShowField(value);

  if (FieldMode == kEdit) {
    edit.value = &value;
    // A left or backspace command remaining from an earlier field would make EditSegment start
    // behind the text as if it came from the right.
    keys::LastCommand = keys::kNone;
    edit.current = 0;
    const int last = edit.count - 1;
    for (bool leave = false; !leave;) {
      const Segment& s = edit.segments[edit.current];
      edit.code = s.code;
      edit.text = SegmentText(value, s);
      EditSegment(d.screenRow, d.screenColumn + s.pictureStart, s.width, replaceOnFirstKey);
      // Stored after every visit, also before an abort or a restore; those cases deal with the
      // changed value afterwards.
      StoreSegment(value, s, edit.text);
      ShowField(value);

      const uint8_t command = keys::LastCommand;
      switch (command) {
        case keys::kCharacter:  // the segment was filled and auto-advance applied
          if (edit.current < last) {
            ++edit.current;
          } else {
            keys::LastCommand = keys::kNextField;
            leave = CheckComplete();
          }
          break;
        case keys::kEnter:
          if (CheckComplete()) {
            // Enter, the arrows at the field's ends and a filled last segment are turned into next
            // or previous field, so the caller need not know how the field was left. If the check
            // refuses, the segment is edited again.
            keys::LastCommand = keys::kNextField;
            leave = true;
          }
          break;
        case keys::kNextField:
          leave = CheckComplete();
          break;
        case keys::kLeft:
          if (edit.current > 0) {
            --edit.current;
          } else if (CheckComplete()) {
            keys::LastCommand = keys::kPreviousField;
            leave = true;
          }
          break;
        case keys::kRight:
          if (edit.current < last) {
            ++edit.current;
          } else if (CheckComplete()) {
            keys::LastCommand = keys::kNextField;
            leave = true;
          }
          break;
        case keys::kBackspace:
          if (edit.current > 0) {
            --edit.current;
            const Segment& previous = edit.segments[edit.current];
            // With valueStart 3 and width 2 this is index 3, the fourth character. EditSegment
            // then places the cursor on that blanked cell, since the segment's text still has its
            // full width.
            value[previous.valueStart - 1 + previous.width - 1] = kBlank;
            ShowField(value);
          }
          break;
        case keys::kAbort:
        case keys::kHelp:
          // No completeness check here, so the value may be unfinished when the caller gets it.
          leave = true;
          break;
        case keys::kRestore:
          value = restoreValue;
          ShowField(value);
          edit.current = 0;
          break;
        case keys::kClearField:
          // A single segment may be shorter than its width, but several must keep all their
          // positions.
          value = edit.count == 1 ? std::string() : std::string(edit.totalWidth, kBlank);
          ShowField(value);
          edit.current = 0;
          break;
        default:
          if (LeavesIfComplete(command)) leave = CheckComplete();
          break;
      }
    }
    edit.value = nullptr;
    images::SetColour(d.displayColour);
    ShowField(value);
  }

  if (padWasNone) {
    // Undoes the temporary blank pad, so the descriptor keeps the setting it came with.
    d.padCharacter = kNone;
    if (value == std::string(edit.totalWidth, kBlank)) value.clear();
  }
}

// --- String, choice and yes/no fields ------------------------------------------------------

void EditStringField(std::string& text) {
  std::string& picture = FieldDescriptor.picture;
  if (picture.size() == 3 && picture[0] == kCompactPicture) {
    // Read as unsigned, so widths above 127 do not turn negative, and limited to the longest
    // picture EditField takes.
    const size_t count = std::min<size_t>(static_cast<uint8_t>(picture[1]), kMaxFieldText);
    picture = std::string(count, picture[2]);
  }
  // Saved before EditField cuts or justifies the text, so an abort returns it exactly as it came,
  // even after a detour through help.
  if (ShouldSaveValue()) SavedValue.text = text;
  EditField(text, false);
  // The screen keeps showing the edited text.
  if (FieldMode == kEdit && keys::LastCommand == keys::kAbort) text = SavedValue.text;
}

namespace {

int OptionCount(std::string_view options) {
  // At least 1 even for an empty list, so the remainders in EditChoiceField never divide by zero.
  return 1 + static_cast<int>(std::count(options.begin(), options.end(), kChoiceSeparator));
}

std::string_view Option(std::string_view options, int index) {
  // Drops one option and its separator per step: for "No\Yes" and index 1 it removes 3 characters
  // and leaves "Yes". The index must be below OptionCount.
  for (int i = 0; i < index; ++i) options.remove_prefix(options.find(kChoiceSeparator) + 1);
  return options.substr(0, options.find(kChoiceSeparator));
}

void ShowChoice(int index, uint8_t colour) {
  const FieldDescriptorRecord& d = FieldDescriptor;
  const size_t length = d.length > 0 ? static_cast<size_t>(d.length) : 0;
  std::string shown(Option(d.picture, index).substr(0, length));
  // Filled to the full length so that a shorter option covers the longer one shown before it, as
  // "No " does with "Yes".
  shown.resize(length, kBlank);
  images::SetColour(colour);
  images::ShowText(d.screenRow, d.screenColumn, shown);
}

}  // namespace

void EditChoiceField(int16_t& index) {
  FieldDescriptorRecord& d = FieldDescriptor;
  if (d.picture.find(kChoiceSeparator) == std::string::npos) d.picture = kDefaultChoices;
  const int n = OptionCount(d.picture);
  // Into 0 ... n - 1 also for a negative index.
  index = static_cast<int16_t>(((index % n) + n) % n);
  if (ShouldSaveValue()) SavedValue.index = index;

  if (FieldMode == kDisplay) {
    ShowChoice(index, d.displayColour);
    return;
  }
  if (d.helpText.empty()) d.helpText = kChoiceHelp;
  prompts::ShowBottomLine();
  for (bool leave = false; !leave;) {
    ShowChoice(index, d.editColour);
    console::GotoXY(d.screenColumn + d.length - 1, d.screenRow);
    keys::ReadCommand();
    uint8_t command = keys::LastCommand;
    // Only the local copy changes: the space bar steps on like the down key.
    if (command == keys::kCharacter && keys::LastKey == kBlank) command = keys::kDown;
    switch (command) {
      case keys::kDown:
      case keys::kUp:
        // Going up adds n - 1 instead of subtracting 1, which keeps the sum from going negative:
        // with 3 options, 0 goes up to 2, and 2 goes down to 0.
        index = static_cast<int16_t>((index + (command == keys::kDown ? 1 : n - 1)) % n);
        if (d.choiceAutoExit == 1) {
          // Lets the caller react to each new choice at once, instead of when the field is left.
          keys::LastCommand = keys::kChoiceChanged;
          leave = true;
        }
        break;
      case keys::kAbort:
        leave = prompts::ConfirmAbort();
        break;
      case keys::kHelp:
        KeepSavedValue = true;
        leave = true;
        break;
      case keys::kLeft:
        keys::LastCommand = keys::kPreviousField;
        leave = true;
        break;
      case keys::kRight:
      case keys::kEnter:
        keys::LastCommand = keys::kNextField;
        leave = true;
        break;
      case keys::kRestore:
        // Returns to the index from before a help request as well, since SavedValue was not
        // overwritten on re-entry.
        index = SavedValue.index;
        break;
      case keys::kBottomLine:
        prompts::ShowBottomLine();
        break;
      default:
        if (command == keys::kPrint || command == keys::kEscape ||
            (command >= keys::kPreviousField && command <= keys::kNextField) ||
            (command >= keys::kScrollUp && command <= keys::kPageDown)) {
          leave = true;
        }
        break;
    }
  }
  // Redrawn because the loop last showed the option in the editing colour.
  ShowChoice(index, d.displayColour);
}

void EditYesNoField(uint8_t& flag) {
  FieldDescriptor.picture = kYesNoChoices;
  FieldDescriptor.length = kYesNoLength;
  // 0 is No and 1 is Yes; any other flag is reduced to one of them, so 3 comes back as 1, even
  // when the field is only displayed.
  int16_t index = flag;
  EditChoiceField(index);
  flag = static_cast<uint8_t>(index);
}

}  // namespace fields
