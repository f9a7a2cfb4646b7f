// The DXF reader on any text: it reads a drawing or refuses it with a
// message. A drawing it accepts must also write out again, and what is
// written must read back without a repair: whatever a damaged file held,
// the repairs leave a drawing whose file is sound.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "db/db_database.h"
#include "db/db_repairs.h"
#include "dxf/dxf_reader.h"
#include "dxf/dxf_writer.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  AcDbDatabase db(false);
  std::string error;
  if (qs::dxf::readDrawingText(db, text, error) != Acad::eOk) {
    if (error.empty()) qs::fuzz::fault("a refused drawing without a message");
    return 0;
  }
  const std::string written = qs::dxf::drawingText(db);
  AcDbDatabase again(false);
  if (qs::dxf::readDrawingText(again, written, error) != Acad::eOk)
    qs::fuzz::fault("a drawing that was read does not read back after writing: " + error);
  if (const auto& repairs = qs::db::readRepairs(again); !repairs.empty())
    qs::fuzz::fault("what was written needed repairs when read back:\n" + qs::db::repairReport(repairs));
  return 0;
}
