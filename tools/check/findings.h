#pragma once
// What vortellan-check reports: findings in the form compilers use, one per line, or the same
// findings as JSON lines for editors and CI.
#include <array>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace check {

enum class Severity { Note, Warning, Error };

struct Finding {
  std::string File;
  int Line = 0;    // 1-based; 0 when the finding is about the whole file
  int Column = 0;  // 1-based byte column; 0 when there is none
  Severity Level = Severity::Error;
  std::string Message;
  std::string Hint;     // how to mend it, or empty
  bool Repair = false;  // a note of what --fix changed, which is always shown
  int Times = 1;        // the same finding on the same line, said once with its count
  bool More = false;    // "and N more": the findings of File past the most one file reports
};

enum class Format { Text, Json };

// A report stays readable, and its size bounded, whatever the file: a finding repeated on one
// line is counted, not said again, and past kMostPerFile findings of one file only their number
// is kept.
constexpr int kMostPerFile = 300;

class Findings {
 public:
  void Add(Finding finding);
  void Add(std::string file, Severity level, std::string message, std::string hint = {}) {
    Add(Finding{std::move(file), 0, 0, level, std::move(message), std::move(hint)});
  }
  // Every finding of other, after these.
  void Take(Findings&& other) {
    for (Finding& f : other.items_) Add(std::move(f));
  }
  const std::vector<Finding>& Items() const { return items_; }
  int Count(Severity level) const;
  // Puts the findings from first on in the order of their places in the file.
  void SortFrom(size_t first);
  // Every finding said of file instead (a copy checked in its place).
  void Rename(const std::string& file) {
    for (Finding& f : items_) f.File = file;
  }

 private:
  std::vector<Finding> items_;
  std::map<std::string, int> perFile_;  // findings kept of each file
  std::map<std::string, size_t> more_;  // where each file's "and N more" stands
  std::array<int, 3> hidden_{};         // the findings left out, by severity
};

const char* SeverityName(Severity level);
// FILE[:LINE[:COLUMN]]: error|warning|note: message; hint
std::string FormatText(const Finding& finding);
// {"file": ..., "line": ..., "column": ..., "severity": ..., "message": ..., "hint": ...}
std::string FormatJson(const Finding& finding);
// Every finding in the given format, one per line; with werror, warnings are reported as errors.
// Notes (what was measured and found right) only when verbose, but the repairs --fix made
// always.
void Print(const Findings& findings, Format format, bool werror, bool verbose, std::ostream& out);
// The last line of a report: "3 files checked: 0 errors, 2 warnings" (warnings counted as
// errors with werror).
std::string Summary(const Findings& findings, int filesChecked, bool werror);

}  // namespace check
