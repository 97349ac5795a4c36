// The question bank file: open (creating it when missing), close and the three reads.
#include "storage/questions.h"

#include "storage/keyedfile.h"

namespace questions {

QuestionRecord CurrentQuestion;
bool QuestionFileFailed = false;
int16_t LastStatus = 0;

namespace {

keyedfile::KeyedFile file{
    kFileName, kRecordLength,
    {reinterpret_cast<uint8_t*>(&CurrentQuestion), sizeof(CurrentQuestion)},
    &QuestionFileFailed};

}  // namespace

void OpenQuestionFile() { keyedfile::Open(file); }
void CreateQuestionFile() { keyedfile::Create(file); }
void CloseQuestionFile() { keyedfile::Close(file); }

bool GetQuestion(int16_t number) { return keyedfile::Read(file, rmcall::kGetEqual, number); }

bool GetQuestionAtOrAfter(int16_t number) {
  return keyedfile::Read(file, rmcall::kGetGreaterOrEqual, number);
}

bool GetNextQuestion(int16_t number) {
  keyedfile::Read(file, rmcall::kGetNext, number);
  return LastStatus != rmcall::kStatusEndOfFile;
}

}  // namespace questions
