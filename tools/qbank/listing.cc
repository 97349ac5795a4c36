// The listing of a bank and the round-trip check of its stored records.
#include "tools/qbank/listing.h"

#include <algorithm>
#include <cstring>

#include "storage/pools.h"
#include "tools/qbank/builder.h"

namespace listing {

using builder::CategoryOfNumber;
using builder::kCategoryNames;
using questions::QuestionRecord;

namespace {

// The greatest width of a row of numbers, its leading blanks included.
constexpr int kListingWidth = 80;

template <int Width>
void CheckField(const CountedText<Width>& field, std::vector<std::string>* reasons) {
  // Adds a reason once per question, however many of its fields share it. The find compares
  // contents, as the vector holds strings.
  const auto add = [reasons](const char* reason) {
    if (std::find(reasons->begin(), reasons->end(), reason) == reasons->end()) {
      reasons->push_back(reason);
    }
  };
  // Must come first and return: the checks below use the length as an offset into chars, and one
  // beyond Width would take them past the end of the array.
  if (field.length > Width) {
    add("a text is longer than its field");
    return;
  }
  const char* end = field.chars + Width;
  if (std::any_of(field.chars + field.length, end, [](char c) { return c != 0; })) {
    add("bytes past the end of a text are not zero");
  }
  if (std::memchr(field.chars, 0, field.length) != nullptr) {
    add("a text holds a zero byte, which reads back as a blank");
  }
}

void AppendWrapped(std::string& out, const std::vector<int16_t>& numbers) {
  std::string row = " ";
  for (int16_t n : numbers) {
    const std::string item = " " + std::to_string(n);
    // The row starts with one blank and each item brings its own. With four-digit numbers an item
    // is 5 wide, so 15 of them reach 76 and the sixteenth, at 81, opens a new row.
    if (row.size() + item.size() > kListingWidth) {
      out += row + "\n";
      row = " ";
    }
    row += item;
  }
  // Writes the last, unfinished row; for no numbers at all it writes nothing, not even a blank
  // line.
  if (!numbers.empty()) out += row + "\n";
}

}  // namespace

std::vector<std::string> InexactQuestions(std::span<const QuestionRecord> records) {
  std::vector<std::string> messages;
  int perCategory[pools::kCategories + 1] = {};
  for (const QuestionRecord& q : records) {
    std::vector<std::string> reasons;
    const int category = CategoryOfNumber(q.Number);
    // Category 0 means none, so such a question is not counted toward a category's limit.
    if (category == 0) {
      reasons.push_back("its number is in no category's range");
    } else {
      ++perCategory[category];
    }
    if (q.CorrectChoice < 0 || q.CorrectChoice >= questions::kChoices) {
      reasons.push_back("its right choice " + std::to_string(q.CorrectChoice) + " is not one of A to E");
    }
    for (const auto& line : q.TextLines) CheckField(line, &reasons);
    for (const auto& choice : q.Choices) CheckField(choice, &reasons);
    for (const auto& line : q.ExplanationLines) CheckField(line, &reasons);
    if (reasons.empty()) continue;
    std::string message = "question " + std::to_string(q.Number) + ": ";
    for (size_t i = 0; i < reasons.size(); ++i) message += (i == 0 ? "" : "; ") + reasons[i];
    messages.push_back(message);
  }
  // Checked after all records are counted, so these messages follow those about single questions.
  for (int c = 1; c <= pools::kCategories; ++c) {
    if (perCategory[c] > pools::kPlaces) {
      messages.push_back(std::string(kCategoryNames[c]) + " holds " +
                         std::to_string(perCategory[c]) + " questions; at most " +
                         std::to_string(pools::kPlaces) + " can be imported");
    }
  }
  return messages;
}

std::string Listing(std::span<const QuestionRecord> records) {
  // Runs before the loop below, which prints the bounds held in pools::CategoryRanges.
  pools::InitCategoryRanges();
  std::vector<int16_t> numbers[pools::kCategories + 1];
  // Slot 0 gathers the numbers in no category. Each list keeps the order of the records, so they
  // come out ascending only if the records were.
  for (const QuestionRecord& q : records) numbers[CategoryOfNumber(q.Number)].push_back(q.Number);
  std::string out;
  for (int c = 1; c <= pools::kCategories; ++c) {
    const pools::CategoryRange range = pools::CategoryRanges[c];
    const size_t count = numbers[c].size();
    out += std::string(kCategoryNames[c]) + " (" + std::to_string(range.first) + "-" +
           std::to_string(range.last) + "): " + std::to_string(count);
    // The count and the rows still show every number; only this remark tells that some go unused.
    if (count > pools::kPlaces) {
      out += ", of which examprep uses the first " + std::to_string(pools::kPlaces);
    }
    out += "\n";
    AppendWrapped(out, numbers[c]);
  }
  if (!numbers[0].empty()) {
    out += "In no category: " + std::to_string(numbers[0].size()) + "\n";
    AppendWrapped(out, numbers[0]);
  }
  out += "Total: " + std::to_string(records.size()) + "\n";
  return out;
}

}  // namespace listing
