// Comma- and tab-separated rows: reading into the shared builder, and writing.
#include "tools/qbank/csv.h"

#include "platform/cp437.h"

namespace csv {

using builder::Draft;
using builder::Reading;
using questions::QuestionRecord;

namespace {

// The columns a header may name, in the order export writes them.
enum Column { kNumber, kCategory, kQuestion, kA, kB, kC, kD, kE, kAnswer, kExplanation, kColumns };
// Indexed by Column, so the names must stand in the enum's order. The enum must also keep kA to kE
// adjacent, because Parse reaches the choices as kA + k.
constexpr const char* kColumnNames[kColumns] = {"number", "category", "question", "a", "b",
                                                "c",      "d",        "e",        "answer",
                                                "explanation"};

// The line is where the cell itself starts. It can lie below the row's line when an earlier quoted
// cell of the row ran over a line end, and faults about a cell use it.
struct Cell {
  builder::Text text;
  int line;
};

struct Row {
  std::vector<Cell> cells;
  int line = 0;
  bool broken = false;  // a quoted cell ran to the end of the source (reported)
};

// Reads the rows of a decoded source one by one; a quoted cell may run over lines.
struct RowReader {
  // Borrowed, like faults: both must outlive the reader, and the lines must not change while rows
  // are read.
  const std::vector<std::u32string>* lines;
  char32_t separator;
  builder::Faults* faults;
  size_t index = 0;  // the line the next row starts on, from 0

  bool Next(Row* row);
};

bool RowReader::Next(Row* row) {
  const size_t count = lines->size();
  if (index >= count) return false;
  row->cells.clear();
  row->line = static_cast<int>(index) + 1;
  row->broken = false;
  size_t i = 0;
  const auto at = [this](size_t line, size_t column, char32_t ch) {
    return builder::Char{ch, static_cast<int>(line) + 1, static_cast<int>(column) + 1};
  };
  for (;;) {
    Cell cell{{}, static_cast<int>(index) + 1};
    const std::u32string* s = &(*lines)[index];
    // A quote opens a quoted cell only as its very first character. In a"b, or after a leading
    // blank, it is ordinary text.
    if (i < s->size() && (*s)[i] == U'"') {
      const int opened = static_cast<int>(index) + 1;
      bool closed = false;
      ++i;
      for (;;) {
        s = &(*lines)[index];
        // The source is already split into lines, so a line break inside quotes has to be put back
        // as a character. It gets the position just past the line's end.
        if (i >= s->size()) {
          if (index + 1 >= count) break;
          cell.text.push_back(at(index, i, U'\n'));
          ++index;
          i = 0;
          continue;
        }
        if ((*s)[i] == U'"') {
          // Two quotes in a row stand for one and do not close the cell: from """" the first
          // opens, the middle two give a single quote, and the last closes.
          if (i + 1 < s->size() && (*s)[i + 1] == U'"') {
            cell.text.push_back(at(index, i, U'"'));
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        cell.text.push_back(at(index, i, (*s)[i]));
        ++i;
      }
      if (!closed) {
        faults->Add(opened, "a quoted cell is not closed");
        row->cells.push_back(std::move(cell));
        row->broken = true;
        // The open quote has swallowed the rest of the source, so the next call must find no more
        // rows. The fault names the line of the opening quote, where the mistake is to be looked
        // for.
        index = count;
        return true;
      }
      // The stray text is reported and skipped up to the separator, so the cells after it keep
      // their columns.
      if (i < s->size() && (*s)[i] != separator) {
        faults->Add(static_cast<int>(index) + 1, "text after the closing quote of a cell");
        while (i < s->size() && (*s)[i] != separator) ++i;
      }
    } else {
      while (i < s->size() && (*s)[i] != separator) {
        cell.text.push_back(at(index, i, (*s)[i]));
        ++i;
      }
    }
    row->cells.push_back(std::move(cell));
    // Going round again after a separator, even at the end of the line, gives a closing empty
    // cell: "a," is two cells. Cell counts therefore agree with a header whose last column is left
    // blank.
    if (i < s->size()) {
      ++i;  // the separator
      continue;
    }
    ++index;
    return true;
  }
}

std::u32string Lower(std::u32string s) {
  for (char32_t& ch : s) {
    if (ch >= U'A' && ch <= U'Z') ch = ch - U'A' + U'a';
  }
  return s;
}

// Blanks at the ends do not count wherever a cell is compared or tested for emptiness, while the
// draft still receives the untrimmed text with its positions.
std::u32string Key(const builder::Text& text) { return builder::Plain(builder::Trimmed(text)); }

// A row made of separators alone, such as ",,,", is as empty as a blank line.
bool Empty(const Row& row) {
  for (const Cell& cell : row.cells) {
    if (!Key(cell.text).empty()) return false;
  }
  return true;
}

// Quotes are added where Next would otherwise split the cell, end the row or take a leading quote
// as markup. Blanks at either end are also protected. The cell a "b" is written as "a ""b""".
std::string Quoted(char32_t separator, const std::string& cell) {
  const bool plain = cell.find(static_cast<char>(separator)) == std::string::npos &&
                     cell.find_first_of("\"\r\n") == std::string::npos &&
                     (cell.empty() || (cell.front() != ' ' && cell.back() != ' '));
  if (plain) return cell;
  std::string out = "\"";
  for (const char c : cell) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

template <int Width>
std::string Joined(const CountedText<Width>* lines, int count) {
  // LinesUsed sets how many of the fixed array's lines are written, so unused ones add no line
  // breaks.
  const int n = builder::LinesUsed(lines, count);
  std::string out;
  for (int i = 0; i < n; ++i) {
    if (i > 0) out += '\n';
    out += cp437::ToUtf8(lines[i].text());
  }
  return out;
}

}  // namespace

void Parse(char32_t separator, Reading* r) {
  RowReader rows{&r->source.lines, separator, &r->faults};
  Row header;
  do {
    if (!rows.Next(&header)) return;  // nothing but blank lines: no questions
  } while (Empty(header));

  // -1 marks a column the header does not name; otherwise the entry is the cell's index in every
  // row.
  int column[kColumns];
  for (int& c : column) c = -1;
  bool faulty = false;
  // The header is checked to its end before giving up, so one run reports all of its faults. An
  // unknown name is a mere warning, as its cells can be ignored without harm to the others.
  for (size_t j = 0; j < header.cells.size(); ++j) {
    const std::u32string name = Lower(Key(header.cells[j].text));
    int known = -1;
    for (int c = 0; c < kColumns; ++c) {
      std::u32string n;
      for (const char* p = kColumnNames[c]; *p != '\0'; ++p) n.push_back(char32_t(*p));
      if (n == name) known = c;
    }
    const std::string shown = builder::Shown(Key(header.cells[j].text));
    if (known < 0) {
      r->warnings.Add(header.line, "column " + std::to_string(j + 1) + " \"" + shown +
                                       "\" is none of number, category, question, a to e, "
                                       "answer, explanation; its cells are left out");
    } else if (column[known] >= 0) {
      r->faults.Add(header.line, "column \"" + shown + "\" is named twice");
      faulty = true;
    } else {
      column[known] = static_cast<int>(j);
    }
  }
  // These two must be present because the rows below use their cells without a null check.
  for (const Column c : {kQuestion, kAnswer}) {
    if (column[c] < 0) {
      r->faults.Add(header.line, std::string("the header names no \"") + kColumnNames[c] + "\" column");
      faulty = true;
    }
  }
  // Choices are the unbroken run of columns from a. With a, b and d in the header the run stops at
  // 2, and d is reported as lacking c.
  int choices = 0;
  while (choices < questions::kChoices && column[kA + choices] >= 0) ++choices;
  for (int c = choices; c < questions::kChoices; ++c) {
    if (column[kA + c] >= 0) {
      r->faults.Add(header.line, std::string("column \"") + kColumnNames[kA + c] +
                                     "\" without \"" + kColumnNames[kA + choices] +
                                     "\"; the choices are the columns a to e in turn");
      faulty = true;
      break;
    }
  }
  if (column[kCategory] < 0 && r->options.category == 0) {
    r->faults.Add(header.line, "the header names no \"category\" column; add one or give --category");
    faulty = true;
  }
  // Rows read through an incomplete column map would only add misleading faults.
  if (faulty) return;

  Row row;
  while (rows.Next(&row)) {
    if (row.broken || Empty(row)) continue;
    // The column map holds header positions, so a shorter row would be indexed past its end.
    if (row.cells.size() != header.cells.size()) {
      r->faults.Add(row.line, "a row of " + std::to_string(row.cells.size()) +
                                  " cells under a header of " + std::to_string(header.cells.size()));
      continue;
    }
    const auto cell = [&row, &column](Column c) -> const Cell* {
      return column[c] < 0 ? nullptr : &row.cells[column[c]];
    };
    Draft d;
    d.line = row.line;
    // The option is the default for the whole source, and a filled category cell overrides it.
    // kFaulty, unlike kNone, marks a value that was given and has already been reported.
    d.category = r->options.category > 0 ? r->options.category : builder::kNone;
    if (const Cell* c = cell(kCategory); c != nullptr && !Key(c->text).empty()) {
      const std::u32string name = Key(c->text);
      d.category = builder::CategoryNamed(name);
      if (d.category == 0) {
        r->faults.Add(c->line, builder::UnknownCategory(builder::Shown(name)));
        d.category = builder::kFaulty;
      }
    }
    if (const Cell* c = cell(kNumber); c != nullptr && !Key(c->text).empty()) {
      long number = 0;
      if (builder::ParseNumber(Key(c->text), &number)) {
        d.number = number;
      } else {
        r->faults.Add(c->line, "\"" + builder::Shown(Key(c->text)) + "\" is not a question number");
        d.number = builder::kFaulty;
      }
    }
    d.text = cell(kQuestion)->text;
    for (int k = 0; k < choices; ++k) {
      const Cell* c = cell(static_cast<Column>(kA + k));
      d.choices.push_back(c->text);
      d.choiceLines.push_back(c->line);
    }
    if (const Cell* c = cell(kExplanation)) d.explanation = c->text;

    const Cell* answer = cell(kAnswer);
    const std::u32string given = Key(answer->text);
    d.answerLine = answer->line;
    // A single letter is tried as a choice letter first, so "B" means the second choice even if
    // some choice reads "B". A lone "5" is no letter and is looked up among the choice texts.
    const int letter = given.size() == 1 ? builder::ChoiceOfLetter(given[0]) : builder::kNone;
    if (letter != builder::kNone) {
      d.answer = letter;
    } else if (!given.empty()) {
      int matches = 0;
      // The search does not stop at the first match, because two choices with the same text leave
      // the answer undecided. The comparison is case-sensitive, and an empty answer cell skips all
      // this and leaves the draft's answer unset here.
      for (int k = 0; k < choices; ++k) {
        if (Key(d.choices[k]) == given) {
          if (matches++ == 0) d.answer = k;
        }
      }
      if (matches != 1) {
        r->faults.Add(answer->line, "answer \"" + builder::Shown(given) + "\" is " +
                                        (matches == 0 ? "neither a letter A to E nor the text of a choice"
                                                      : "the text of more than one choice"));
        d.answer = builder::kFaulty;
      }
    }
    // The converter is shared by all rows and gathers characters without a CP437 form;
    // formats::Read flushes them into faults after the last row.
    builder::Assemble(d, r->options, &r->converter, &r->faults, &r->built);
  }
}

std::string Format(char32_t separator, std::span<const QuestionRecord> records) {
  const std::string sep(1, static_cast<char>(separator));
  std::string out;
  for (int c = 0; c < kColumns; ++c) out += (c == 0 ? "" : sep) + kColumnNames[c];
  out += '\n';
  for (const QuestionRecord& q : records) {
    // The cells are pushed in the order of Column, the same order the header line was written in.
    // A new column needs its place in the enum, in the names and here.
    std::vector<std::string> cells;
    cells.push_back(std::to_string(q.Number));
    cells.push_back(builder::kCategoryNames[builder::CategoryOfNumber(q.Number)]);
    cells.push_back(Joined(q.TextLines, questions::kTextLines));
    for (const auto& choice : q.Choices) cells.push_back(cp437::ToUtf8(choice.text()));
    cells.push_back(builder::AnswerText(q.CorrectChoice));
    cells.push_back(Joined(q.ExplanationLines, questions::kExplanationLines));
    for (size_t c = 0; c < cells.size(); ++c) out += (c == 0 ? "" : sep) + Quoted(separator, cells[c]);
    out += '\n';
  }
  return out;
}

// Explanation and category have columns of their own, so an empty text is the one reason given
// here.
std::vector<std::string> Uncarried(const QuestionRecord& q) {
  if (!Joined(q.TextLines, questions::kTextLines).empty()) return {};
  return {"it has no text"};
}

}  // namespace csv
