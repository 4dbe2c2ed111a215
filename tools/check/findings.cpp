#include "tools/check/findings.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace check {

int Findings::Count(Severity level) const {
  int n = 0;
  for (const Finding& f : items_) n += f.Level == level;
  return n;
}

void Findings::SortFrom(size_t first) {
  std::stable_sort(items_.begin() + static_cast<std::ptrdiff_t>(first), items_.end(),
                   [](const Finding& a, const Finding& b) {
                     return a.Line != b.Line ? a.Line < b.Line : a.Column < b.Column;
                   });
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
  if (!finding.Hint.empty()) out += "; " + finding.Hint;
  return out;
}

std::string FormatJson(const Finding& finding) {
  nlohmann::ordered_json j;
  j["file"] = finding.File;
  j["line"] = finding.Line > 0 ? nlohmann::ordered_json(finding.Line) : nullptr;
  j["column"] = finding.Column > 0 ? nlohmann::ordered_json(finding.Column) : nullptr;
  j["severity"] = SeverityName(finding.Level);
  j["message"] = finding.Message;
  j["hint"] = finding.Hint.empty() ? nullptr : nlohmann::ordered_json(finding.Hint);
  // File names and briefing bytes need not be UTF-8: such bytes are replaced, not refused.
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void Print(const Findings& findings, Format format, bool werror, bool verbose, std::ostream& out) {
  for (Finding f : findings.Items()) {
    if (f.Level == Severity::Note && !verbose && !f.Repair) continue;
    if (werror && f.Level == Severity::Warning) f.Level = Severity::Error;
    out << (format == Format::Json ? FormatJson(f) : FormatText(f)) << "\n";
  }
}

namespace {

std::string Counted(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string Summary(const Findings& findings, int filesChecked, bool werror) {
  const int warnings = findings.Count(Severity::Warning);
  const int errors = findings.Count(Severity::Error) + (werror ? warnings : 0);
  return Counted(filesChecked, "file", "files") + " checked: " + Counted(errors, "error", "errors") + ", " +
         Counted(werror ? 0 : warnings, "warning", "warnings");
}

}  // namespace check
