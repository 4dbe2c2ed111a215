// The findings printed, as text or as JSON lines for editors and scripts; apart, so the web
// page's checks, which show their findings themselves, need no JSON library.
#include <nlohmann/json.hpp>

#include "tools/check/findings.h"

namespace check {

std::string FormatJson(const Finding& finding) {
  nlohmann::ordered_json j;
  j["file"] = finding.File;
  j["line"] = finding.Line > 0 ? nlohmann::ordered_json(finding.Line) : nullptr;
  j["column"] = finding.Column > 0 ? nlohmann::ordered_json(finding.Column) : nullptr;
  j["severity"] = SeverityName(finding.Level);
  j["message"] = finding.Message;
  if (finding.Times > 1 && !finding.More) j["times"] = finding.Times;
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

}  // namespace check
