// The exam record and the two questions every step asks of its title.
#include "exam/state.h"

namespace exam {

ExamRecord ExamState;

bool IsMissedExam() { return ExamState.ExamTitle == kMissedExamTitle; }

pools::CategoryPools& SelectedPool() {
  return IsMissedExam() ? pools::MissedPool : pools::BankPool;
}

}  // namespace exam
