// The question bank file: open (creating it when missing), close and the three reads,
// with the session's copy of the bank that answers them from memory.
//
// What is kept: every record read, packed, and the key ranges in which every record of
// the bank is held ("known" ranges), so that a number there that is not held is known to
// be missing and a read in key order can go on from memory. A read that memory cannot
// answer goes to the record manager: one in key order as a batch read, which brings the
// records after it too (the start-up scan thus takes a few round trips for the whole
// bank), one by number as a get-equal. Memory answers only while the file is open; a
// bank that did not open is asked every time, as before.
//
// The answers are the record manager's own: the same status in LastStatus, the same
// record in CurrentQuestion, and the same file position for GetNextQuestion, which this
// module keeps itself (the record manager's position is left wherever the last batch
// ended). A read that memory cannot answer and whose batch does not settle it (an error,
// a record longer than a question) is made one by one, exactly as without the copy.
//
// The start-up scan needs only each question's Number and CorrectChoice: its reads in
// key order are answered from the catalogue, those two fields of every question from the
// scan's first key on, fetched in one batch read of parts, and fill only those two
// fields of CurrentQuestion; EndScan completes the record the scan read last. The whole
// records of the catalogue's keys are fetched together when the first of them is asked
// for, before the first question is shown, so that paging needs no round trip.
#include "storage/questions.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "recmgr/protocol.h"
#include "storage/keyedfile.h"
#include "storage/rmbatch.h"

namespace questions {

QuestionRecord CurrentQuestion;
bool QuestionFileFailed = false;
int16_t LastStatus = 0;

namespace {

keyedfile::KeyedFile file{
    kFileName, kRecordLength,
    {reinterpret_cast<uint8_t*>(&CurrentQuestion), sizeof(CurrentQuestion)},
    &QuestionFileFailed};

// --- A record packed ----------------------------------------------------------------------
//
// Most of a record is the unused ends of its text slots. Packed, a record is its number
// and right choice, then for each text slot in record order its length byte, a byte
// saying what the rest of the slot past the length holds, and the slot's characters: up
// to the length when the rest is zero bytes (kRestZero, as the program and qbank write
// it), all of them otherwise (kRestKept). So a record comes back byte for byte.

constexpr uint8_t kRestZero = 0;
constexpr uint8_t kRestKept = 1;

template <int W>
size_t Used(const CountedText<W>& t) {
  return std::min<size_t>(t.length, W);
}

template <int W>
bool RestIsZero(const CountedText<W>& t) {
  static constexpr char kZeros[W] = {};
  return std::memcmp(t.chars + Used(t), kZeros, W - Used(t)) == 0;
}

// Calls f on every text slot of a record, in record order.
template <typename Record, typename F>
void ForEachText(Record& q, F&& f) {
  for (auto& t : q.TextLines) f(t);
  for (auto& t : q.Choices) f(t);
  for (auto& t : q.ExplanationLines) f(t);
}

std::unique_ptr<uint8_t[]> Pack(const QuestionRecord& q) {
  const int16_t head[2] = {q.Number, q.CorrectChoice};
  size_t size = sizeof head;
  ForEachText(q, [&](const auto& t) { size += 2 + (RestIsZero(t) ? Used(t) : t.kWidth); });
  auto packed = std::make_unique<uint8_t[]>(size);
  uint8_t* out = packed.get();
  std::memcpy(out, head, sizeof head);
  out += sizeof head;
  ForEachText(q, [&](const auto& t) {
    const bool zero = RestIsZero(t);
    const size_t kept = zero ? Used(t) : t.kWidth;
    *out++ = t.length;
    *out++ = zero ? kRestZero : kRestKept;
    std::memcpy(out, t.chars, kept);
    out += kept;
  });
  return packed;
}

void Unpack(const uint8_t* in, QuestionRecord* q) {
  int16_t head[2];
  std::memcpy(head, in, sizeof head);
  in += sizeof head;
  q->Number = head[0];
  q->CorrectChoice = head[1];
  ForEachText(*q, [&](auto& t) {
    t.length = *in++;
    const bool zero = *in++ == kRestZero;
    const size_t kept = zero ? Used(t) : t.kWidth;
    std::memcpy(t.chars, in, kept);
    in += kept;
    std::memset(t.chars + kept, 0, t.kWidth - kept);
  });
}

// --- The session's copy -------------------------------------------------------------------

constexpr int32_t kHighestKey = INT16_MAX;

struct Held {
  int16_t number;
  std::unique_ptr<uint8_t[]> packed;
};
std::vector<Held> held;  // in number order

struct Range {
  int32_t first, last;  // inclusive
};
std::vector<Range> known;  // in order, apart from one another

bool copying = false;          // the file is open: memory answers
bool batchesRefused = false;   // the record manager does not know the batch read
bool partsRefused = false;     // nor the batch read of parts

// The catalogue: Number and CorrectChoice of every question in [catalogueFirst,
// catalogueLast], in number order; fetched at the scan's first read.
struct Entry {
  int16_t number;
  int16_t correctChoice;
};
std::vector<Entry> catalogue;
int32_t catalogueFirst = 0, catalogueLast = -1;  // inclusive; empty while last < first
bool scanning = false;         // between BeginScan and EndScan
bool catalogued = false;       // the scan has fetched its catalogue (or tried to)
bool wholePending = false;     // the catalogue's keys are still to be fetched whole
// The scan's last read came from the catalogue: of CurrentQuestion only Number and
// CorrectChoice are that question's.
bool partial = false;

// Where GetNextQuestion goes on from, as the record manager would keep it: nowhere after
// the open and after a get-equal that found nothing, after the last record after a read
// in key order that found nothing.
enum class Place { kNone, kAt, kAfterLast };
Place place = Place::kNone;
int16_t placeNumber = 0;

auto HeldFrom(int32_t key) {
  return std::lower_bound(held.begin(), held.end(), key,
                          [](const Held& h, int32_t k) { return h.number < k; });
}

// The first known range that ends at key or after it.
auto KnownFrom(int32_t key) {
  return std::lower_bound(known.begin(), known.end(), key,
                          [](const Range& range, int32_t k) { return range.last < k; });
}

bool Known(int32_t first, int32_t last) {
  const auto r = KnownFrom(first);
  return r != known.end() && r->first <= first && last <= r->last;
}

void Learn(int32_t first, int32_t last) {
  auto r = KnownFrom(first - 1);
  // Ranges that touch or overlap the new one are merged into it.
  auto end = r;
  while (end != known.end() && end->first <= last + 1) {
    first = std::min(first, end->first);
    last = std::max(last, end->last);
    ++end;
  }
  r = known.erase(r, end);
  known.insert(r, Range{first, last});
}

// Keeps a record of the question's length.
void Keep(std::span<const uint8_t> record) {
  QuestionRecord q;
  std::memcpy(&q, record.data(), sizeof q);
  const auto at = HeldFrom(q.Number);
  if (at != held.end() && at->number == q.Number) return;
  held.insert(at, Held{q.Number, Pack(q)});
}

void KeepCurrent() { Keep({reinterpret_cast<const uint8_t*>(&CurrentQuestion), sizeof(CurrentQuestion)}); }

std::array<uint8_t, 2> KeyBytes(int32_t key) {
  std::array<uint8_t, 2> bytes;
  protocol::StoreU16(bytes.data(), uint16_t(int16_t(key)));
  return bytes;
}

void Forget() {
  batchesRefused = false;
  partsRefused = false;
  held.clear();
  held.shrink_to_fit();
  known.clear();
  known.shrink_to_fit();
  catalogue.clear();
  catalogue.shrink_to_fit();
  catalogueFirst = 0;
  catalogueLast = -1;
  scanning = catalogued = wholePending = partial = false;
  place = Place::kNone;
}

// Ends a read: its status, and where the position stands after it.
bool Found(int16_t status, Place notFoundPlace) {
  LastStatus = status;
  if (status == rmcall::kStatusOk) {
    place = Place::kAt;
    placeNumber = CurrentQuestion.Number;
    partial = false;
  } else if (status == rmcall::kStatusEndOfFile || status == rmcall::kStatusKeyNotFound) {
    place = notFoundPlace;
  }
  return status == rmcall::kStatusOk;
}

bool Show(const Held& h) {
  Unpack(h.packed.get(), &CurrentQuestion);
  return Found(rmcall::kStatusOk, Place::kNone);
}

// The first record from key on, from memory. *answered tells whether memory could say:
// the record is shown, or the end of the file is reached.
bool FromMemory(int32_t key, bool* answered) {
  *answered = false;
  if (!copying) return false;
  const auto h = HeldFrom(key);
  if (h != held.end() && Known(key, h->number)) {
    *answered = true;
    return Show(*h);
  }
  if (h == held.end() && Known(key, kHighestKey)) {
    *answered = true;
    return Found(rmcall::kStatusEndOfFile, Place::kAfterLast);
  }
  return false;
}

// One batch read from key on: the records it brings are kept, and the keys from key to
// the last of them become known (to the end of the file when none follows). A record
// that is not a question's length ends what is learnt before it, so that reading it
// goes one by one and fails as it would have.
void Fetch(int32_t key) {
  if (batchesRefused) return;
  std::vector<uint8_t> buffer(rmbatch::kLargestAnswer);
  rmbatch::Batch batch{buffer};
  std::span<const uint8_t> record;
  int16_t status = rmbatch::First(file.positionBlock, batch, KeyBytes(key), &record);
  if (status == rmcall::kStatusEndOfFile) {
    Learn(key, kHighestKey);
    return;
  }
  if (status == protocol::kStatusInvalidOperation) batchesRefused = true;
  int32_t last = key - 1;
  while (status == rmcall::kStatusOk && record.size() == kRecordLength) {
    Keep(record);
    last = int16_t(protocol::LoadU16(record.data()));
    if (batch.left == 0) {
      if (batch.endOfFile) last = kHighestKey;
      break;
    }
    status = rmbatch::Next(file.positionBlock, batch, &record);
  }
  if (last >= key) Learn(key, last);
}

// The batch read of the catalogue: Number and CorrectChoice of each question.
rmbatch::Batch CatalogueBatch() {
  static constexpr protocol::BatchPart kParts[] = {
      {offsetof(QuestionRecord, Number), sizeof(int16_t)},
      {offsetof(QuestionRecord, CorrectChoice), sizeof(int16_t)},
  };
  static const std::vector<uint8_t> parts = protocol::EncodeBatchParts(kParts);
  static uint8_t buffer[rmbatch::kLargestAnswer];
  return rmbatch::Batch{buffer, parts};
}

// The catalogue from key on: batch reads of parts until the end of the file, a failure,
// or a record that is not a question's length (it is read one by one, and fails as it
// would have).
void FetchCatalogue(int32_t key) {
  catalogued = true;
  if (partsRefused) return;
  rmbatch::Batch batch = CatalogueBatch();
  std::span<const uint8_t> entry;
  int16_t status = rmbatch::First(file.positionBlock, batch, KeyBytes(key), &entry);
  int32_t last = key - 1;
  if (status == rmcall::kStatusEndOfFile) last = kHighestKey;
  if (status == protocol::kStatusInvalidOperation) partsRefused = true;
  while (status == rmcall::kStatusOk && batch.recordLength == kRecordLength && entry.size() == 4) {
    const int16_t number = int16_t(protocol::LoadU16(entry.data()));
    catalogue.push_back({number, int16_t(protocol::LoadU16(entry.data() + 2))});
    last = number;
    if (batch.left == 0 && batch.endOfFile) {
      last = kHighestKey;
      break;
    }
    status = rmbatch::Next(file.positionBlock, batch, &entry);
    if (status == rmcall::kStatusEndOfFile) last = kHighestKey;
  }
  if (last >= key) {
    catalogueFirst = key;
    catalogueLast = last;
    wholePending = !catalogue.empty();
  }
}

// A read of the scan from key on, from the catalogue; *answered as for FromMemory.
bool FromCatalogue(int32_t key, bool* answered) {
  *answered = false;
  if (!catalogued) FetchCatalogue(key);
  if (key < catalogueFirst || key > catalogueLast) return false;
  const auto e = std::lower_bound(catalogue.begin(), catalogue.end(), key,
                                  [](const Entry& entry, int32_t k) { return entry.number < k; });
  if (e == catalogue.end()) {
    if (catalogueLast != kHighestKey) return false;
    *answered = true;
    return Found(rmcall::kStatusEndOfFile, Place::kAfterLast);
  }
  *answered = true;
  CurrentQuestion.Number = e->number;
  CurrentQuestion.CorrectChoice = e->correctChoice;
  Found(rmcall::kStatusOk, Place::kNone);
  partial = true;
  return true;
}

// Fetches the whole records of the catalogue's keys, batch after batch.
void FetchWhole() {
  wholePending = false;
  for (int32_t from = catalogueFirst; from <= catalogueLast;) {
    Fetch(from);
    const auto r = KnownFrom(from);
    if (r == known.end() || r->first > from || r->last >= catalogueLast) break;
    from = r->last + 1;
  }
}

// The first record from key on, as get-greater-or-equal (and get-next after key - 1)
// answers it.
bool ReadFrom(int32_t key) {
  bool answered = false;
  bool found = scanning ? FromCatalogue(key, &answered) : false;
  if (answered) return found;
  if (wholePending && !scanning && key >= catalogueFirst && key <= catalogueLast) FetchWhole();
  found = FromMemory(key, &answered);
  if (answered) return found;
  if (copying) {
    Fetch(key);
    found = FromMemory(key, &answered);
    if (answered) return found;
  }
  found = keyedfile::Read(file, rmcall::kGetGreaterOrEqual, int16_t(key));
  if (copying && found) {
    KeepCurrent();
    Learn(key, CurrentQuestion.Number);
  }
  return Found(LastStatus, Place::kAfterLast);
}

}  // namespace

void OpenQuestionFile() {
  Forget();
  keyedfile::Open(file);
  copying = LastStatus == rmcall::kStatusOk && !QuestionFileFailed;
}

void CreateQuestionFile() { keyedfile::Create(file); }

void CloseQuestionFile() {
  Forget();
  copying = false;
  keyedfile::Close(file);
}

void PrepareScan(int16_t first) {
  if (!copying || partsRefused) return;
  rmbatch::Batch batch = CatalogueBatch();
  rmbatch::Ahead(file.positionBlock, batch, KeyBytes(first));
}

void BeginScan() {
  scanning = copying;
  catalogued = false;
}

void EndScan() {
  if (!scanning) return;
  scanning = false;
  if (!partial) return;
  // The whole of the question last read, as the one-by-one scan would have left it; the
  // scan's status stays, and so does its position, which only Found moves.
  const int16_t status = LastStatus;
  const int16_t number = CurrentQuestion.Number;
  const auto h = HeldFrom(number);
  if (h != held.end() && h->number == number) {
    Unpack(h->packed.get(), &CurrentQuestion);
  } else if (keyedfile::Read(file, rmcall::kGetEqual, number)) {
    KeepCurrent();
    Learn(number, number);
  }
  LastStatus = status;
  partial = false;
}

bool GetQuestion(int16_t number) {
  if (wholePending && number >= catalogueFirst && number <= catalogueLast) FetchWhole();
  if (copying) {
    const auto h = HeldFrom(number);
    if (h != held.end() && h->number == number) return Show(*h);
    if (Known(number, number)) return Found(rmcall::kStatusKeyNotFound, Place::kNone);
  }
  const bool found = keyedfile::Read(file, rmcall::kGetEqual, number);
  if (copying && (found || LastStatus == rmcall::kStatusKeyNotFound)) {
    if (found) KeepCurrent();
    Learn(number, number);
  }
  return Found(LastStatus, Place::kNone);
}

bool GetQuestionAtOrAfter(int16_t number) { return ReadFrom(number); }

bool GetNextQuestion(int16_t number) {
  if (!copying) {
    keyedfile::Read(file, rmcall::kGetNext, number);
    return LastStatus != rmcall::kStatusEndOfFile;
  }
  switch (place) {
    case Place::kNone:
      LastStatus = protocol::kStatusInvalidPositioning;
      return true;
    case Place::kAfterLast:
      LastStatus = rmcall::kStatusEndOfFile;
      return false;
    case Place::kAt:
      break;
  }
  if (placeNumber == kHighestKey) {
    Found(rmcall::kStatusEndOfFile, Place::kAfterLast);
    return false;
  }
  ReadFrom(int32_t(placeNumber) + 1);
  return LastStatus != rmcall::kStatusEndOfFile;
}

}  // namespace questions
