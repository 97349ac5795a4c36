// The per-category lists of question numbers that exams are drawn from and the study
// review pages through, and the number ranges that assign a question to its category.
//
// Categories are numbered 1 to 8: Behavioral Science, Pharmacology, Microbiology,
// Physiology, Biochemistry, Pathology, Anatomy, FMGEMS Test. Arrays here count from 1,
// as the categories and places do; index 0 is never used.
#ifndef EXAMPREP_STORAGE_POOLS_H_
#define EXAMPREP_STORAGE_POOLS_H_

#include <cstdint>
#include <string_view>

namespace pools {

constexpr int kCategories = 8;
constexpr int kPlaces = 50;  // a category holds at most this many questions

// The category names as the exam setup, results and diagnostic forms spell them.
constexpr std::string_view kCategoryNames[kCategories + 1] = {
    "",             "Behavioral Science", "Pharmacology", "Microbiology", "Physiology",
    "Biochemistry", "Pathology",          "Anatomy",      "FMGEMS TEST",
};

struct CategoryRange {
  int16_t first;
  int16_t last;  // inclusive
};
// Filled by InitCategoryRanges: 1-500, 501-1001, 1002-1502, 1503-2003, 2004-2504,
// 2505-3005, 3006-3506, 7000-7500. Other numbers belong to no category.
extern CategoryRange CategoryRanges[kCategories + 1];

struct CategoryPools {
  int16_t Numbers[kCategories + 1][kPlaces + 1];         // ascending as loaded; 0 = empty
  int16_t CorrectChoices[kCategories + 1][kPlaces + 1];  // the question's CorrectChoice
  int16_t Counts[kCategories + 1];  // places filled; 32767 when none (never 0)
};
extern CategoryPools BankPool;
extern CategoryPools MissedPool;
extern int16_t MissedPoolTotal;  // entries loaded into MissedPool over all categories

void InitCategoryRanges();
// The category (1 to 8) of a question number, or 0 when it belongs to none.
int CategoryOf(int16_t number);

// Fills BankPool from the question bank (once, at start-up). PrepareBankPools, called
// before, asks the record manager for what it will read, which then comes while the
// program does something else (draws the welcome screen).
void PrepareBankPools();
void LoadBankPools();
// Writes "Loading your missed questions ..." on row 24, then clears and fills MissedPool
// and MissedPoolTotal from the missed-questions file. An entry whose question is not in
// the bank is left out, so the pool offers only questions that can be shown.
void LoadMissedPools();

}  // namespace pools

#endif  // EXAMPREP_STORAGE_POOLS_H_
