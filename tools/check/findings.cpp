/*
 * Collects findings, bounds how many are kept for one file, and turns them into report text. Add
 * either merges a finding into a recent equal one, keeps it, or folds it into the file's single
 * "and N more" entry. more_ holds positions in items_, so whatever reorders the items has to bring
 * it up to date. Count joins the kept findings with the hidden totals, and Summary builds on
 * Count.
 */
#include "tools/check/findings.h"

#include <algorithm>

namespace check {

void Findings::Add(Finding finding) {
  // The same finding again on the same line: one of the last few (a line's other findings may
  // stand between).
  if (finding.Line > 0) {
    const size_t back = std::min<size_t>(items_.size(), 8);
    for (size_t k = 1; k <= back; ++k) {
      Finding& f = items_[items_.size() - k];
      // Leaving the current line or file ends the search, so findings merge only within an
      // unbroken run for one line.
      if (f.More || f.Line != finding.Line || f.File != finding.File) break;
      if (f.Level == finding.Level && f.Message == finding.Message && f.Repair == finding.Repair) {
        f.Times += finding.Times;
        return;
      }
    }
  }
  int& kept = perFile_[finding.File];
  if (kept < kMostPerFile || finding.More) {
    ++kept;
    items_.push_back(std::move(finding));
    return;
  }
  // Past the bound: counted, in one "and N more" of the file that tells the worst of them.
  hidden_[static_cast<size_t>(finding.Level)] += finding.Times;
  const auto at = more_.find(finding.File);
  if (at == more_.end()) {
    Finding more{finding.File, 0, 0, finding.Level, {}, {}, false, finding.Times, true};
    // The size before push_back is the index the new entry will get; an index stays good when the
    // vector grows, where a pointer would not.
    more_[finding.File] = items_.size();
    items_.push_back(std::move(more));
  } else {
    Finding& more = items_[at->second];
    more.Times += finding.Times;
    // This relies on Severity being declared from mildest to worst.
    more.Level = std::max(more.Level, finding.Level);
  }
  Finding& more = items_[more_[finding.File]];
  more.Message = "and " + std::to_string(more.Times) + " more findings in this file, not shown";
}

int Findings::Count(Severity level) const {
  int n = hidden_[static_cast<size_t>(level)];
  // Add has already put what lies past the bound into hidden_, so counting the "and N more" entry
  // too would count it twice.
  for (const Finding& f : items_) n += f.Level == level && !f.More ? f.Times : 0;
  return n;
}

void Findings::SortFrom(size_t first) {
  std::stable_sort(items_.begin() + static_cast<std::ptrdiff_t>(first), items_.end(),
                   [](const Finding& a, const Finding& b) {
                     if (a.More != b.More) return b.More;
                     return a.Line != b.Line ? a.Line < b.Line : a.Column < b.Column;
                   });
  for (size_t i = first; i < items_.size(); ++i)
    if (items_[i].More) more_[items_[i].File] = i;
}

const char* SeverityName(Severity level) {
  switch (level) {
    case Severity::Note:
      return "note";
    case Severity::Warning:
      return "warning";
    case Severity::Error:
      return "error";
  }
  return "error";
}

std::string FormatText(const Finding& finding) {
  std::string out = finding.File;
  if (finding.Line > 0) {
    out += ":" + std::to_string(finding.Line);
    if (finding.Column > 0) out += ":" + std::to_string(finding.Column);
  }
  out += std::string(": ") + SeverityName(finding.Level) + ": " + finding.Message;
  // An "and N more" entry already gives its number in the message.
  if (finding.Times > 1 && !finding.More)
    out += " (" + std::to_string(finding.Times) + " times on this line)";
  if (!finding.Hint.empty()) out += "; " + finding.Hint;
  return out;
}

namespace {

std::string Counted(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string Summary(const Findings& findings, int filesChecked, bool werror) {
  const int warnings = findings.Count(Severity::Warning);
  // With werror, 1 error and 2 warnings read as "3 errors, 0 warnings".
  const int errors = findings.Count(Severity::Error) + (werror ? warnings : 0);
  return Counted(filesChecked, "file", "files") + " checked: " + Counted(errors, "error", "errors") + ", " +
         Counted(werror ? 0 : warnings, "warning", "warnings");
}

}  // namespace check
