// AUDIT: lists what was mended when the current drawing was read from its
// file (handles, pointers, records, names, file structure), grouped by kind.
#include <string>

#include "db/db_repairs.h"
#include "ed/commands.h"
#include "ed/document.h"
#include "ed/host_app.h"

namespace qs::ed {

namespace {

CommandStatus auditCommand() {
  AcApDocument* doc = HostApp::instance().documents().curDocument();
  if (doc == nullptr || doc->database() == nullptr) return CommandStatus::Cancelled;
  std::string report = db::repairReport(db::readRepairs(*doc->database()));
  if (!report.empty() && report.back() == '\n') report.pop_back();
  HostApp::instance().print("\n" + report);
  return CommandStatus::Done;
}

}  // namespace

void installAuditCommand(CommandRegistry& registry) { registry.add("AUDIT", auditCommand, kCmdNoUndo); }

}  // namespace qs::ed
