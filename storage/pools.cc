// The two loaders of the question pools.
//
// A category ends at the first number beyond its range, at the end of the file, at a
// read that fails for any other reason (the record buffer would still hold the record
// before), or when its 50 places are full. A missed entry whose question is not in the
// bank is skipped, so the missed pool never offers a number that cannot be shown.
//
// The scan reads the bank one question at a time, as the record manager would answer
// each read; inside questions::BeginScan and EndScan those reads come from the bank's
// catalogue, the number and right choice of every question fetched in one round trip
// (storage/questions.h).
#include "storage/pools.h"

#include "platform/console.h"
#include "storage/missed.h"
#include "storage/questions.h"
#include "storage/rmcall.h"
#include "screen/fields.h"

namespace pools {

CategoryPools BankPool;
CategoryPools MissedPool;
int16_t MissedPoolTotal = 0;

namespace {

constexpr char kLoadingMissedText[] = "Loading your missed questions ...";
constexpr int kLoadingMissedRow = 24;
constexpr int kLoadingMissedColumn = 23;

bool ReadOk() { return questions::LastStatus == rmcall::kStatusOk; }

void SetCount(CategoryPools& pool, int category, int count) {
  pool.Counts[category] = count == 0 ? fields::kEmptyInteger : static_cast<int16_t>(count);
}

}  // namespace

void PrepareBankPools() { questions::PrepareScan(CategoryRanges[1].first); }

void LoadBankPools() {
  using questions::CurrentQuestion;
  questions::BeginScan();
  for (int c = 1; c <= kCategories; ++c) {
    const CategoryRange range = CategoryRanges[c];
    int count = 0;
    bool found = questions::GetQuestionAtOrAfter(range.first);
    while (found && ReadOk() && CurrentQuestion.Number <= range.last && count < kPlaces) {
      ++count;
      BankPool.Numbers[c][count] = CurrentQuestion.Number;
      BankPool.CorrectChoices[c][count] = CurrentQuestion.CorrectChoice;
      found = questions::GetNextQuestion(CurrentQuestion.Number);
    }
    SetCount(BankPool, c, count);
  }
  questions::EndScan();
}

void LoadMissedPools() {
  using missed::CurrentMissed;
  console::GotoXY(kLoadingMissedColumn, kLoadingMissedRow);
  console::Write(kLoadingMissedText);
  console::Present();  // nothing waits while loading, so the text is shown now

  for (int c = 1; c <= kCategories; ++c) {
    for (int place = 0; place <= kPlaces; ++place) {
      MissedPool.Numbers[c][place] = 0;
      MissedPool.CorrectChoices[c][place] = 0;
    }
  }
  MissedPoolTotal = 0;

  for (int c = 1; c <= kCategories; ++c) {
    const CategoryRange range = CategoryRanges[c];
    int count = 0;
    bool found = missed::GetMissedAtOrAfter(range.first);
    while (found && ReadOk() && CurrentMissed.Number <= range.last && count < kPlaces) {
      const int16_t number = CurrentMissed.Number;
      if (questions::GetQuestion(number)) {
        ++count;
        ++MissedPoolTotal;
        MissedPool.Numbers[c][count] = number;
        MissedPool.CorrectChoices[c][count] = questions::CurrentQuestion.CorrectChoice;
      }
      found = missed::GetNextMissed(number);
    }
    SetCount(MissedPool, c, count);
  }
}

}  // namespace pools
