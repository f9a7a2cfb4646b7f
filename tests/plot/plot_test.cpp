// Plots: a drawing with every kind of entity the host reads, saved, read
// back and drawn onto paper; paper sizes and scales as people write them;
// text that PDF and SVG readers find.
#include <gtest/gtest.h>
#include <cairo.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

#include "db/db_database.h"
#include "db/db_proxy.h"
#include "db/db_symbol_tables.h"
#include "db/entities.h"
#include "dxf/dxf_file.h"
#include "gi/render.h"
#include "lisp/value.h"

namespace qs::gi {
namespace {

namespace fs = std::filesystem;
using qs::db::DxfItems;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs a shell command; its standard output, or nullopt when it failed.
std::optional<std::string> run(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  char buf[4096];
  size_t n = 0;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  return pclose(pipe) == 0 ? std::optional(out) : std::nullopt;
}

bool haveProgram(const char* name) { return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0; }

AcDbObjectId addLayer(AcDbDatabase& db, const char* name, int color, AcDb::LineWeight weight = AcDb::kLnWtByLwDefault) {
  AcDbLayerTable* table = nullptr;
  if (db.getLayerTable(table, AcDb::kForWrite) != Acad::eOk) return {};
  auto* record = new AcDbLayerTableRecord;
  record->setName(name);
  record->setColor(AcCmColor::fromIndex(color));
  record->setLineWeight(weight);
  record->setLinetypeObjectId(db.continuousLinetype());
  AcDbObjectId id;
  if (table->add(id, record) != Acad::eOk) {
    delete record;
  } else {
    record->close();
  }
  table->close();
  return id;
}

void append(AcDbDatabase& db, AcDbEntity* e, const char* layer, AcDbObjectId space = {}) {
  e->setLayer(layer);
  AcDbBlockTableRecord* owner = nullptr;
  ASSERT_EQ(acdbOpenObject(owner, space.isNull() ? db.modelSpaceId() : space, AcDb::kForWrite), Acad::eOk);
  ASSERT_EQ(owner->appendAcDbEntity(e), Acad::eOk);
  e->close();
  owner->close();
}

AcDbObjectId addBlock(AcDbDatabase& db, const char* name) {
  AcDbBlockTable* table = nullptr;
  EXPECT_EQ(db.getBlockTable(table, AcDb::kForWrite), Acad::eOk);
  auto* block = new AcDbBlockTableRecord;
  block->setName(name);
  AcDbObjectId id;
  EXPECT_EQ(table->add(id, block), Acad::eOk);
  block->close();
  table->close();
  return id;
}

// An entity the host has no class for, as the reader keeps it: its type and
// its own DXF items.
AcDbEntity* kept(const char* type, DxfItems items) {
  auto* e = new AcDbProxyEntity;
  e->proxyData().dxfName = type;
  e->proxyData().items = std::move(items);
  return e;
}

DxfItems xyz(int code, double x, double y, double z = 0.0) {
  return {{code, std::to_string(x)}, {code + 10, std::to_string(y)}, {code + 20, std::to_string(z)}};
}
DxfItems cat(std::initializer_list<DxfItems> parts) {
  DxfItems out;
  for (const DxfItems& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
DxfItems flat(int code, std::initializer_list<double> values) {
  DxfItems out;
  for (double v : values) out.push_back({code, std::to_string(v)});
  return out;
}
DxfItems xy(double x, double y) { return {{10, std::to_string(x)}, {20, std::to_string(y)}}; }

// A multiline of two elements 1.5 either side of its vertices. It names no
// multiline style, which a file needs: it joins the drawing after reading.
void appendMline(AcDbDatabase& db) {
  // A multiline of two elements 1.5 either side of its vertices.
  DxfItems mline = cat({{{100, "AcDbMline"}, {2, "STANDARD"}, {40, "1"}, {70, "0"}, {71, "1"}, {72, "2"}, {73, "2"}},
                        xyz(10, 60, 146), xyz(210, 0, 0, 1)});
  for (double x : {60.0, 140.0}) {
    mline = cat({mline, xyz(11, x, 146), xyz(12, 1, 0), xyz(13, 0, 1),
                 {{74, "2"}, {41, "-1.5"}, {41, "0"}, {75, "0"}, {74, "2"}, {41, "1.5"}, {41, "0"}, {75, "0"}}});
  }
  append(db, kept("MLINE", mline), "NOTES");
}

// A drawing 200 x 150 with one of each kind, laid out on a grid.
void buildEveryKind(AcDbDatabase& db) {
  addLayer(db, "THICK", 1, AcDb::kLnWt050);
  addLayer(db, "FILL", 5);
  addLayer(db, "CURVES", 6);
  addLayer(db, "NOTES", 7);
  append(db, new AcDbLine({10, 10, 0}, {60, 10, 0}), "THICK");
  append(db, new AcDbCircle({30, 35, 0}, AcGeVector3d::kZAxis, 10.0), "CURVES");
  append(db, new AcDbArc({30, 35, 0}, 14.0, 0.0, M_PI), "CURVES");
  auto* lw = new AcDbPolyline;
  lw->addVertexAt(0, {70, 10}, -1.0);
  lw->addVertexAt(1, {100, 10});
  lw->addVertexAt(2, {100, 30});
  append(db, lw, "NOTES");
  auto* pl = new AcDb2dPolyline;
  for (AcGePoint3d p : {AcGePoint3d(110, 10, 0), AcGePoint3d(130, 30, 0), AcGePoint3d(150, 10, 0)}) {
    pl->appendVertex(new AcDb2dVertex(p));
  }
  append(db, pl, "NOTES");
  append(db, new AcDbPoint({165, 10, 0}), "THICK");
  auto* text = new AcDbText;
  text->setPosition({10, 135, 0});
  text->setHeight(6.0);
  text->setTextString("TEXT Ag");
  append(db, text, "NOTES");
  auto* mtext = new AcDbMText;
  mtext->setLocation({10, 125, 0});
  mtext->setTextHeight(4.0);
  mtext->setWidth(60.0);
  mtext->setContents("{\\LUnder}line\\Ptwo \\C1;red\\~end");
  append(db, mtext, "NOTES");
  const AcDbObjectId box = addBlock(db, "BOX");
  append(db, new AcDbLine({0, 0, 0}, {10, 10, 0}), "NOTES", box);
  append(db, new AcDbCircle({5, 5, 0}, AcGeVector3d::kZAxis, 5.0), "NOTES", box);
  append(db, new AcDbBlockReference({175, 120, 0}, box), "CURVES");
  auto* leader = new AcDbLeader;
  leader->appendVertex({150, 140, 0});
  leader->appendVertex({165, 130, 0});
  leader->appendVertex({185, 130, 0});
  append(db, leader, "NOTES");

  append(db, kept("ELLIPSE", cat({{{100, "AcDbEllipse"}}, xyz(10, 80, 45), xyz(11, 20, 0), xyz(210, 0, 0, 1),
                                   {{40, "0.5"}, {41, "0"}, {42, "6.283185307179586"}}})),
         "CURVES");
  append(db, kept("SPLINE", cat({{{100, "AcDbSpline"}}, xyz(210, 0, 0, 1),
                                  {{70, "8"}, {71, "3"}, {72, "8"}, {73, "4"}, {74, "0"}},
                                  flat(40, {0, 0, 0, 0, 1, 1, 1, 1}), xyz(10, 110, 40), xyz(10, 120, 70),
                                  xyz(10, 140, 30), xyz(10, 150, 60)})),
         "CURVES");
  // A solid fill with a square hole, both as polyline paths.
  append(db, kept("HATCH", cat({{{100, "AcDbHatch"}}, xyz(10, 0, 0), xyz(210, 0, 0, 1),
                                 {{2, "SOLID"}, {70, "1"}, {71, "0"}, {91, "2"}},
                                 {{92, "3"}, {72, "0"}, {73, "1"}, {93, "4"}}, xy(10, 60), xy(50, 60), xy(50, 100),
                                 xy(10, 100), {{97, "0"}},
                                 {{92, "19"}, {72, "0"}, {73, "1"}, {93, "4"}}, xy(25, 75), xy(35, 75), xy(35, 85),
                                 xy(25, 85), {{97, "0"}},
                                 {{75, "0"}, {76, "1"}, {98, "0"}}})),
         "FILL");
  // Lines at 45 degrees, 3 apart, dashed, inside a circle given as an arc edge.
  append(db, kept("HATCH", cat({{{100, "AcDbHatch"}}, xyz(10, 0, 0), xyz(210, 0, 0, 1),
                                 {{2, "ANSI31"}, {70, "0"}, {71, "0"}, {91, "1"}},
                                 {{92, "1"}, {93, "1"}, {72, "2"}}, xy(170, 80),
                                 {{40, "15"}, {50, "0"}, {51, "360"}, {73, "1"}}, {{97, "0"}},
                                 {{75, "0"}, {76, "1"}, {52, "45"}, {41, "1"}, {77, "0"}, {78, "1"}},
                                 {{53, "45"}, {43, "0"}, {44, "0"}, {45, "-2.1213203"}, {46, "2.1213203"}, {79, "2"},
                                  {49, "6"}, {49, "-2"}},
                                 {{98, "0"}}})),
         "FILL");
  // A dimension draws its block.
  const AcDbObjectId dimBlock = addBlock(db, "*D1");
  append(db, new AcDbLine({110, 105, 0}, {150, 105, 0}), "NOTES", dimBlock);
  append(db, new AcDbLine({110, 100, 0}, {110, 107, 0}), "NOTES", dimBlock);
  append(db, new AcDbLine({150, 100, 0}, {150, 107, 0}), "NOTES", dimBlock);
  auto* dimText = new AcDbText;
  dimText->setPosition({126, 107, 0});
  dimText->setHeight(3.0);
  dimText->setTextString("40");
  append(db, dimText, "NOTES", dimBlock);
  append(db, kept("DIMENSION", cat({{{100, "AcDbDimension"}, {2, "*D1"}}, xyz(10, 150, 105), xyz(11, 130, 108.5),
                                     {{70, "33"}, {1, ""}, {3, "Standard"}}, {{100, "AcDbAlignedDimension"}},
                                     xyz(13, 110, 100), xyz(14, 150, 100)})),
         "NOTES");
  append(db, kept("SOLID", cat({{{100, "AcDbTrace"}}, xyz(10, 60, 120), xyz(11, 80, 120), xyz(12, 70, 140),
                                 xyz(13, 70, 140), xyz(210, 0, 0, 1)})),
         "FILL");
  append(db, kept("3DFACE", cat({{{100, "AcDbFace"}}, xyz(10, 90, 115), xyz(11, 105, 115), xyz(12, 105, 135),
                                  xyz(13, 90, 135), {{70, "0"}}})),
         "CURVES");

  // Formatted text: a bold face, a larger red run, strike-through and
  // overline, a fraction and a tolerance stack, slanted, spread and narrow
  // runs, a right-aligned paragraph.
  auto* styled = new AcDbMText;
  styled->setLocation({55, 100, 0});
  styled->setTextHeight(3.0);
  styled->setWidth(48.0);
  styled->setContents(
      "{\\fDejaVu Sans|b1;Bold} {\\H1.5x;\\C1;big red} \\Ksold\\k \\Oover\\o\\P\\S1/2; \\S+0.1^-0.2; "
      "{\\Q20;slant} {\\T2;wide} {\\W0.5;narrow}\\P\\pxqr;{\\c32768;right}");
  append(db, styled, "NOTES");

  // Lines without end: a vertical xline at x = 193 and a ray going up and
  // left from (188, 100); neither counts in the extents.
  append(db, kept("XLINE", cat({{{100, "AcDbXline"}}, xyz(10, 193, 50), xyz(11, 0, 1)})), "THICK");
  append(db, kept("RAY", cat({{{100, "AcDbRay"}}, xyz(10, 188, 100), xyz(11, -0.6, 0.8)})), "CURVES");
  // A 3-D polyline, a 3 x 2 polygon mesh and a polyface of two triangles,
  // each with its vertices kept after it.
  auto vertex = [](double x, double y, double z, int flags, DxfItems more = {}) {
    return cat({{{0, "VERTEX"}, {100, "AcDbEntity"}, {8, "CURVES"}, {100, "AcDbVertex"}}, xyz(10, x, y, z),
                {{70, std::to_string(flags)}}, more});
  };
  const DxfItems seqend = {{0, "SEQEND"}, {100, "AcDbEntity"}, {8, "CURVES"}};
  append(db, kept("POLYLINE", cat({{{100, "AcDb3dPolyline"}, {66, "1"}}, xyz(10, 0, 0), {{70, "8"}},
                                    vertex(168, 15, 0, 32), vertex(185, 15, 5, 32), vertex(185, 25, 10, 32), seqend})),
         "CURVES");
  append(db, kept("POLYLINE", cat({{{100, "AcDbPolygonMesh"}, {66, "1"}}, xyz(10, 0, 0),
                                    {{70, "16"}, {71, "3"}, {72, "2"}},
                                    vertex(168, 30, 0, 64), vertex(185, 30, 0, 64), vertex(168, 36, 1, 64),
                                    vertex(185, 36, 1, 64), vertex(168, 42, 0, 64), vertex(185, 42, 0, 64), seqend})),
         "CURVES");
  append(db, kept("POLYLINE", cat({{{100, "AcDbPolyFaceMesh"}, {66, "1"}}, xyz(10, 0, 0),
                                    {{70, "64"}, {71, "4"}, {72, "2"}},
                                    vertex(168, 48, 0, 192), vertex(185, 48, 0, 192), vertex(185, 58, 0, 192),
                                    vertex(168, 58, 0, 192),
                                    vertex(0, 0, 0, 128, {{71, "1"}, {72, "2"}, {73, "-3"}}),
                                    vertex(0, 0, 0, 128, {{71, "3"}, {72, "4"}, {73, "-1"}}), seqend})),
         "CURVES");
  // An image's frame (400 x 120 pixels of 0.1) and a wipeout's.
  append(db, kept("IMAGE", cat({{{100, "AcDbRasterImage"}, {90, "0"}}, xyz(10, 60, 60), xyz(11, 0.1, 0),
                                 xyz(12, 0, 0.1), {{13, "400"}, {23, "120"}}})),
         "NOTES");
  append(db, kept("WIPEOUT", cat({{{100, "AcDbWipeout"}, {90, "0"}}, xyz(10, 115, 113), xyz(11, 0.1, 0),
                                   xyz(12, 0, 0.1), {{13, "200"}, {23, "80"}}})),
         "NOTES");
  // Solids carry modeller data only: reported, not drawn.
  append(db, kept("REGION", {{100, "AcDbModelerGeometry"}, {70, "1"}, {1, "opaque"}}), "NOTES");
  append(db, kept("3DSOLID", {{100, "AcDbModelerGeometry"}, {70, "1"}, {1, "opaque"}}), "NOTES");
  // Points as crosses in circles, 4 across.
  db.setHeaderVariable("$PDMODE", qs::lisp::makeInt(35));
  db.setHeaderVariable("$PDSIZE", qs::lisp::makeReal(4.0));
}

class PngImage {
 public:
  explicit PngImage(const fs::path& p) : surface_(cairo_image_surface_create_from_png(p.c_str())) {}
  ~PngImage() { cairo_surface_destroy(surface_); }
  PngImage(const PngImage&) = delete;
  PngImage& operator=(const PngImage&) = delete;
  bool ok() const { return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }
  int width() const { return cairo_image_surface_get_width(surface_); }
  int height() const { return cairo_image_surface_get_height(surface_); }
  std::array<int, 3> at(int x, int y) const {
    const unsigned char* row = cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
    std::uint32_t px = 0;
    std::memcpy(&px, row + 4 * x, 4);
    return {static_cast<int>((px >> 16) & 255), static_cast<int>((px >> 8) & 255), static_cast<int>(px & 255)};
  }

 private:
  cairo_surface_t* surface_;
};

class PlotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "qs_plot_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The every-kind drawing as a file and read back from it.
  void everyKindFromFile() {
    AcDbDatabase made;
    buildEveryKind(made);
    std::string error;
    ASSERT_EQ(qs::dxf::writeFile(made, (dir_ / "every.dxf").string(), error), Acad::eOk) << error;
    ASSERT_EQ(qs::dxf::readFile(db_, (dir_ / "every.dxf").string(), error), Acad::eOk) << error;
    appendMline(db_);
  }

  // The plain page at 48 dpi is 800 x 600 pixels; with no margins the
  // window 0,0 - 200,150 fills it at 4 pixels per unit.
  PlotSettings goldenSettings() const {
    PlotSettings s;
    EXPECT_EQ(setPlotOption(s, "window", "0,0,200,150"), "");
    EXPECT_EQ(setPlotOption(s, "margins", "0"), "");
    EXPECT_EQ(setPlotOption(s, "text", "strokes"), "");
    EXPECT_EQ(setPlotOption(s, "dpi", "48"), "");
    return s;
  }

  fs::path dir_;
  AcDbDatabase db_{false};
};

// Device pixel of a world point in the golden picture.
std::pair<int, int> px(double x, double y) { return {static_cast<int>(x * 4), static_cast<int>((150 - y) * 4)}; }

// The darkest channel sum in the 5 x 5 pixels around a point: ink nearby.
int darkest(const PngImage& img, double x, double y) {
  auto [cx, cy] = px(x, y);
  int best = 3 * 255;
  for (int dy = -2; dy <= 2; ++dy) {
    for (int dx = -2; dx <= 2; ++dx) {
      const auto c = img.at(std::clamp(cx + dx, 0, img.width() - 1), std::clamp(cy + dy, 0, img.height() - 1));
      best = std::min(best, c[0] + c[1] + c[2]);
    }
  }
  return best;
}

TEST_F(PlotTest, EveryKindOfEntityMatchesTheGoldenPicture) {
  everyKindFromFile();
  const fs::path png = dir_ / "every.png";
  ASSERT_EQ(plotModelSpace(db_, png.string(), goldenSettings()), "");
  PngImage img(png);
  ASSERT_TRUE(img.ok());
  ASSERT_EQ(img.width(), 800);
  ASSERT_EQ(img.height(), 600);

  // What each kept kind must have put on the page, whatever the golden says.
  // Fills are blue: exactly (0, 0, 255) inside.
  const auto blue = std::array<int, 3>{0, 0, 255};
  EXPECT_EQ(img.at(px(15, 65).first, px(15, 65).second), blue) << "solid hatch fill";
  EXPECT_EQ(darkest(img, 30, 80), 3 * 255) << "the hatch's hole stays open";
  EXPECT_EQ(img.at(px(70, 126).first, px(70, 126).second), blue) << "SOLID fill";
  constexpr int kInk = 3 * 255 - 100;
  EXPECT_LT(darkest(img, 100, 45), kInk) << "ELLIPSE end of the major axis";
  EXPECT_LT(darkest(img, 80, 55), kInk) << "ELLIPSE end of the minor axis";
  EXPECT_EQ(darkest(img, 80, 50), 3 * 255) << "inside the ellipse";
  EXPECT_LT(darkest(img, 110, 40), kInk) << "SPLINE starts on its first control point";
  EXPECT_LT(darkest(img, 150, 60), kInk) << "SPLINE ends on its last control point";
  EXPECT_LT(darkest(img, 130, 105), kInk) << "DIMENSION draws its block";
  EXPECT_LT(darkest(img, 97.5, 135), kInk) << "3DFACE edge";
  EXPECT_EQ(darkest(img, 170, 100), 3 * 255) << "pattern lines stay inside their circle";
  EXPECT_LT(darkest(img, 193, 5), kInk) << "XLINE reaches the bottom of the page";
  EXPECT_LT(darkest(img, 193, 148), kInk) << "XLINE reaches the top of the page";
  EXPECT_LT(darkest(img, 188 - 0.6 * 30, 100 + 0.8 * 30), kInk) << "RAY runs on";
  EXPECT_EQ(darkest(img, 188 + 0.6 * 10, 100 - 0.8 * 10), 3 * 255) << "RAY has nothing behind its base";
  EXPECT_LT(darkest(img, 185, 20), kInk) << "3-D polyline";
  EXPECT_LT(darkest(img, 176, 36), kInk) << "polygon mesh's middle row";
  EXPECT_LT(darkest(img, 176, 48), kInk) << "polyface edge";
  EXPECT_EQ(darkest(img, 176.5, 53), 3 * 255) << "the polyface's hidden diagonal";
  EXPECT_LT(darkest(img, 100, 144.5), kInk) << "MLINE lower element";
  EXPECT_LT(darkest(img, 100, 147.5), kInk) << "MLINE upper element";
  EXPECT_EQ(darkest(img, 100, 146), 3 * 255) << "nothing on the MLINE's own axis";
  EXPECT_LT(darkest(img, 80, 72), kInk) << "IMAGE frame top";
  EXPECT_LT(darkest(img, 125, 121), kInk) << "WIPEOUT frame top";
  EXPECT_LT(darkest(img, 167, 10), kInk) << "point drawn as a circle";
  EXPECT_EQ(notDrawnSummary(db_), "not drawn: 1 3DSOLID, 1 REGION");
  // Lines without end do not widen the extents; the point's shape does not count either.
  const std::optional<Box> ext = modelSpaceExtents(db_);
  ASSERT_TRUE(ext.has_value());
  EXPECT_LE(ext->xmax, 185.0 + 1e-6);

  const fs::path golden = fs::path(QS_PLOT_GOLDEN_DIR) / "every_kind.png";
  if (std::getenv("QS_UPDATE_GOLDEN") != nullptr) fs::copy_file(png, golden, fs::copy_options::overwrite_existing);
  PngImage ref(golden);
  ASSERT_TRUE(ref.ok()) << "missing golden picture " << golden << " (QS_UPDATE_GOLDEN=1 writes it)";
  ASSERT_EQ(ref.width(), img.width());
  ASSERT_EQ(ref.height(), img.height());
  // Anti-aliasing may differ by a shade between cairo builds; a pixel counts
  // as different only when a channel moves by more than a quarter.
  int differing = 0;
  for (int y = 0; y < img.height(); ++y) {
    for (int x = 0; x < img.width(); ++x) {
      const auto a = img.at(x, y);
      const auto b = ref.at(x, y);
      for (int c = 0; c < 3; ++c) {
        if (std::abs(a[c] - b[c]) > 64) {
          ++differing;
          break;
        }
      }
    }
  }
  EXPECT_LE(differing, img.width() * img.height() / 500) << differing << " pixels differ from " << golden;
}

TEST_F(PlotTest, EveryDrawingFileOpensInOtherPrograms) {
  everyKindFromFile();
  const fs::path file = dir_ / "every.dxf";
  const char* checker = "/work/shared/tools/dxf-check";
  bool checked = false;
  if (fs::exists(checker)) {
    const fs::path log = dir_ / "check.log";
    EXPECT_TRUE(run(std::string(checker) + " '" + file.string() + "' > '" + log.string() + "' 2>&1"))
        << "dxf-check refused the file: " << slurp(log);
    checked = true;
  } else {
    std::cout << "[  SKIPPED ] dxf-check: " << checker << " is missing\n";
  }
  if (haveProgram("librecad")) {
    // A file it cannot read leaves it waiting on a message box: the timeout
    // and the missing PDF tell.
    const auto out = run("cd '" + dir_.string() + "' && QT_QPA_PLATFORM=offscreen timeout 120 librecad dxf2pdf every.dxf 2>&1");
    ASSERT_TRUE(out) << "librecad failed or hung on the file";
    EXPECT_NE(out->find("DONE"), std::string::npos) << *out;
    EXPECT_GT(fs::file_size(dir_ / "every.pdf"), 1000u);
    checked = true;
  } else {
    std::cout << "[  SKIPPED ] librecad is not installed (scripts/install-deps.sh installs it)\n";
  }
  if (!checked) GTEST_SKIP() << "neither dxf-check nor librecad is available";
}

// What blocks leave undrawn counts once for every time the block is drawn,
// through nested blocks too; a block that holds itself is counted once.
TEST(NotDrawnTest, CountsEntitiesInsideInsertedBlocks) {
  AcDbDatabase db;
  const AcDbObjectId inner = addBlock(db, "INNER");
  append(db, kept("REGION", {{100, "AcDbModelerGeometry"}, {70, "1"}, {1, "opaque"}}), "0", inner);
  const AcDbObjectId outer = addBlock(db, "OUTER");
  append(db, kept("3DSOLID", {{100, "AcDbModelerGeometry"}, {70, "1"}, {1, "opaque"}}), "0", outer);
  append(db, new AcDbBlockReference({0, 0, 0}, inner), "0", outer);
  append(db, new AcDbBlockReference({0, 0, 0}, inner), "0", outer);
  const AcDbObjectId loop = addBlock(db, "LOOP");
  append(db, kept("3DSOLID", {{100, "AcDbModelerGeometry"}, {70, "1"}, {1, "opaque"}}), "0", loop);
  append(db, new AcDbBlockReference({0, 0, 0}, loop), "0", loop);
  EXPECT_EQ(notDrawnSummary(db), "");
  append(db, new AcDbBlockReference({0, 0, 0}, outer), "0");
  append(db, new AcDbBlockReference({5, 0, 0}, outer), "0");
  append(db, new AcDbBlockReference({0, 0, 0}, loop), "0");
  EXPECT_EQ(notDrawnSummary(db), "not drawn: 3 3DSOLID, 4 REGION");
}

TEST(PlotSettingsTest, PaperSizesByName) {
  struct Case {
    const char* name;
    double w, h;  // points
  } cases[] = {
      {"ANSI A", 612, 792},   {"ansi-b", 792, 1224},  {"C", 1224, 1584},     {"ANSI_D", 1584, 2448},
      {"E", 2448, 3168},      {"A4", 595.276, 841.89}, {"ISO A3", 841.89, 1190.551}, {"a0", 2383.937, 3370.394},
  };
  for (const Case& c : cases) {
    double w = 0, h = 0;
    ASSERT_TRUE(paperSize(c.name, w, h)) << c.name;
    EXPECT_NEAR(w, c.w, 0.01) << c.name;
    EXPECT_NEAR(h, c.h, 0.01) << c.name;
  }
  for (const char* bad : {"", "F", "A5", "ANSI A4", "letterish"}) {
    double w = 0, h = 0;
    EXPECT_FALSE(paperSize(bad, w, h)) << bad;
  }
}

TEST(PlotSettingsTest, ScalesAsWritten) {
  struct Case {
    const char* text;
    int insunits;
    double pointsPerUnit;
  } cases[] = {
      {"1/8\" = 1'-0\"", 1, 0.125 * 72 / 12},
      {"1/4\"=1'", 1, 0.25 * 72 / 12},
      {"3/32\" = 1'-0\"", 2, 3.0 / 32 * 72},  // a drawing in feet
      {"1 1/2\" = 1'-0\"", 1, 1.5 * 72 / 12},
      {"1\" = 20'", 1, 72.0 / 240},
      {"1:100", 4, 72 / 25.4 / 100},
      {"1:1", 1, 72 / 25.4},
      {"2:1", 1, 2 * 72 / 25.4},
      {"1mm = 100mm", 4, 72 / 25.4 / 100},
      {"1 in = 10 ft", 0, 72.0 / 120},
  };
  for (const Case& c : cases) {
    double ppu = 0;
    std::string error;
    ASSERT_TRUE(parseScale(c.text, c.insunits, ppu, error)) << c.text << ": " << error;
    EXPECT_NEAR(ppu, c.pointsPerUnit, 1e-9) << c.text;
  }
  for (const char* bad : {"", "1:", ":100", "1:0", "0:1", "abc", "1/0\" = 1'", "1\" =", "= 1'", "1:x"}) {
    double ppu = 0;
    std::string error;
    EXPECT_FALSE(parseScale(bad, 1, ppu, error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

TEST(PlotSettingsTest, OptionsRejectWhatTheyCannotUse) {
  PlotSettings s;
  for (const auto& [name, value] : std::vector<std::pair<const char*, const char*>>{
           {"paper", "B5"}, {"orientation", "sideways"}, {"scale", "big"}, {"margins", "1,2"}, {"margins", "-3"},
           {"window", "0,0,1"}, {"window", "0,0,0,5"}, {"view", ""}, {"colors", "sepia"}, {"text", "bitmap"},
           {"dpi", "0"}, {"pens", "1"}}) {
    EXPECT_NE(setPlotOption(s, name, value), "") << name << " " << value;
  }
  EXPECT_EQ(setPlotOption(s, "window", "10,20 30,40"), "");
  EXPECT_EQ(s.area, PlotSettings::Area::Window);
  EXPECT_EQ(s.window.xmax, 30.0);
  EXPECT_EQ(setPlotOption(s, "margins", "1,2,3,4"), "");
  EXPECT_EQ(s.margins[3], 4.0);
}

TEST(PlotColorTest, LightColoursComeOutDarkOnWhitePaper) {
  struct Case {
    Rgb in;
    PlotColors mode;
    Rgb out;
  } cases[] = {
      {{255, 255, 0}, PlotColors::Color, {135, 135, 0}},   // yellow
      {{0, 255, 255}, PlotColors::Color, {0, 171, 171}},   // cyan
      {{0, 0, 255}, PlotColors::Color, {0, 0, 255}},       // blue is dark enough already
      {{255, 0, 0}, PlotColors::Color, {255, 0, 0}},
      {{255, 255, 0}, PlotColors::Screen, {255, 255, 0}},
      {{255, 0, 0}, PlotColors::Monochrome, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    const Rgb got = plotColor(c.in, c.mode);
    EXPECT_EQ(got, c.out) << int(c.in.r) << "," << int(c.in.g) << "," << int(c.in.b) << " -> " << int(got.r) << ","
                          << int(got.g) << "," << int(got.b);
  }
}

class PaperTest : public PlotTest {
 protected:
  void SetUp() override {
    PlotTest::SetUp();
    drawing_ = std::make_unique<AcDbDatabase>();
    drawing_->setInsunits(4);  // millimetres
    addLayer(*drawing_, "WIDE", 7, AcDb::kLnWt100);
    addLayer(*drawing_, "YELLOW", 2);
    append(*drawing_, new AcDbLine({0, 0, 0}, {10000, 0, 0}), "WIDE");
    append(*drawing_, new AcDbLine({0, 5000, 0}, {10000, 5000, 0}), "YELLOW");
    auto* t = new AcDbText;
    t->setPosition({0, 2000, 0});
    t->setHeight(300);
    t->setTextString("Prüfung 照明 <&>");
    append(*drawing_, t, "WIDE");
  }
  std::unique_ptr<AcDbDatabase> drawing_;
};

TEST_F(PaperTest, SvgOnA4AtOneToHundredMeasuresOnPaper) {
  PlotSettings s;
  ASSERT_EQ(setPlotOption(s, "paper", "ISO A4"), "");
  ASSERT_EQ(setPlotOption(s, "scale", "1:100"), "");
  const fs::path svg = dir_ / "a4.svg";
  ASSERT_EQ(plotModelSpace(*drawing_, svg.string(), s), "");
  const std::string text = slurp(svg);
  EXPECT_NE(text.find("width=\"841.889764pt\" height=\"595.275591pt\""), std::string::npos) << text.substr(0, 300);
  // 10 000 mm at 1:100 is 100 mm: 283.46 points.
  std::smatch m;
  const std::regex path(R"(M ([-\d.]+) ([-\d.]+) L ([-\d.]+) ([-\d.]+) ")");
  std::vector<double> lengths;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), path); it != std::sregex_iterator(); ++it) {
    lengths.push_back(std::hypot(std::stod((*it)[3]) - std::stod((*it)[1]), std::stod((*it)[4]) - std::stod((*it)[2])));
  }
  ASSERT_EQ(lengths.size(), 2u) << text;
  EXPECT_NEAR(lengths[0], 100 * 72 / 25.4, 0.01);
  // A 1 mm lineweight is 2.83 points wide on paper.
  EXPECT_NE(text.find("stroke-width:2.834646"), std::string::npos);
  // Yellow is darkened; text is a <text> element, escaped, in a real font.
  EXPECT_NE(text.find("rgb(52.941176%,52.941176%,0%)"), std::string::npos);
  EXPECT_NE(text.find("Prüfung 照明 &lt;&amp;&gt;</text>"), std::string::npos);
  EXPECT_NE(text.find("textLength="), std::string::npos);

  ASSERT_EQ(setPlotOption(s, "orientation", "portrait"), "");
  ASSERT_EQ(plotModelSpace(*drawing_, svg.string(), s), "");
  EXPECT_NE(slurp(svg).find("width=\"595.275591pt\" height=\"841.889764pt\""), std::string::npos);
}

TEST_F(PaperTest, SvgTextKeepsItsFormattingAndStaysInsideTheMargins) {
  auto* mt = new AcDbMText;
  mt->setLocation({0, 4000, 0});
  mt->setTextHeight(300);
  mt->setContents("{\\fDejaVu Sans|b1;Heavy} {\\C1;Red} {\\fDejaVu Sans|i1;Leaning}");
  append(*drawing_, mt, "WIDE");
  PlotSettings s;
  ASSERT_EQ(setPlotOption(s, "paper", "A4"), "");
  ASSERT_EQ(setPlotOption(s, "scale", "1:100"), "");
  ASSERT_EQ(setPlotOption(s, "margins", "20"), "");
  const fs::path svg = dir_ / "styled.svg";
  ASSERT_EQ(plotModelSpace(*drawing_, svg.string(), s), "");
  const std::string text = slurp(svg);
  auto element = [&](const std::string& words) {
    const size_t at = text.find(">" + words + "</text>");
    if (at == std::string::npos) return std::string();
    return text.substr(text.rfind("<text", at), at - text.rfind("<text", at));
  };
  EXPECT_NE(element("Heavy").find("font-weight=\"bold\""), std::string::npos) << text;
  EXPECT_NE(element("Red").find("fill=\"rgb(255,0,0)\""), std::string::npos) << element("Red");
  EXPECT_EQ(element("Red").find("font-weight"), std::string::npos);
  EXPECT_NE(element("Leaning").find("font-style=\"italic\""), std::string::npos);
  // The text layer is clipped to the printable area: 20 mm in from A4's edges.
  const double m = 20 * 72 / 25.4;
  char rect[160];
  std::snprintf(rect, sizeof rect, "<rect x=\"%.6g\" y=\"%.6g\" width=\"%.6g\" height=\"%.6g\"/>", m, m,
                841.889764 - 2 * m, 595.275591 - 2 * m);
  const size_t clip = text.find(rect);
  ASSERT_NE(clip, std::string::npos) << rect;
  const size_t group = text.find("<g clip-path=\"url(#qs-printable)\">", clip);
  ASSERT_NE(group, std::string::npos);
  EXPECT_LT(group, text.find(">Heavy</text>"));
}

TEST_F(PaperTest, PdfTextIsFoundByTextExtraction) {
  if (!haveProgram("pdftotext")) GTEST_SKIP() << "pdftotext is missing (poppler-utils, scripts/install-deps.sh)";
  PlotSettings s;
  ASSERT_EQ(setPlotOption(s, "paper", "ANSI B"), "");
  const fs::path pdf = dir_ / "b.pdf";
  ASSERT_EQ(plotModelSpace(*drawing_, pdf.string(), s), "");
  const auto text = run("pdftotext -enc UTF-8 '" + pdf.string() + "' -");
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("Prüfung"), std::string::npos) << *text;
  // CJK shows only where a font has it.
  const auto cjk = run("fc-list :lang=zh family");
  if (cjk && !cjk->empty()) {
    EXPECT_NE(text->find("照明"), std::string::npos) << *text;
  } else {
    std::cout << "[  SKIPPED ] no font with Chinese characters: the CJK part is not checked\n";
  }
  // Stroke text leaves nothing to find.
  ASSERT_EQ(setPlotOption(s, "text", "strokes"), "");
  ASSERT_EQ(plotModelSpace(*drawing_, pdf.string(), s), "");
  const auto none = run("pdftotext -enc UTF-8 '" + pdf.string() + "' -");
  ASSERT_TRUE(none);
  EXPECT_EQ(none->find("Prüfung"), std::string::npos);
}

TEST_F(PaperTest, NamedViewPlotsItsPartAndErrorsAreReported) {
  {
    AcDbViewTable* views = nullptr;
    ASSERT_EQ(drawing_->getViewTable(views, AcDb::kForWrite), Acad::eOk);
    auto* v = new AcDbViewTableRecord;
    v->setName("WEST");
    v->setCenterPoint({2500, 2500});
    v->setWidth(5000);
    v->setHeight(5000);
    ASSERT_EQ(views->add(v), Acad::eOk);
    v->close();
    views->close();
  }
  // The view survives the drawing file.
  std::string error;
  ASSERT_EQ(qs::dxf::writeFile(*drawing_, (dir_ / "v.dxf").string(), error), Acad::eOk) << error;
  AcDbDatabase back(false);
  ASSERT_EQ(qs::dxf::readFile(back, (dir_ / "v.dxf").string(), error), Acad::eOk) << error;

  PlotSettings byView;
  ASSERT_EQ(setPlotOption(byView, "view", "WEST"), "");
  PlotSettings byWindow;
  ASSERT_EQ(setPlotOption(byWindow, "window", "0,0,5000,5000"), "");
  ASSERT_EQ(plotModelSpace(back, (dir_ / "view.svg").string(), byView), "");
  ASSERT_EQ(plotModelSpace(back, (dir_ / "window.svg").string(), byWindow), "");
  // cairo numbers its surfaces across the process; the rest must match.
  auto page = [&](const char* name) { return std::regex_replace(slurp(dir_ / name), std::regex("surface\\d+"), "surface"); };
  EXPECT_EQ(page("view.svg"), page("window.svg"));
  PlotSettings extents;
  ASSERT_EQ(plotModelSpace(back, (dir_ / "extents.svg").string(), extents), "");
  EXPECT_NE(page("view.svg"), page("extents.svg"));

  ASSERT_EQ(setPlotOption(byView, "view", "EAST"), "");
  EXPECT_NE(plotModelSpace(back, (dir_ / "x.svg").string(), byView).find("no view named \"EAST\""), std::string::npos);
  PlotSettings cramped;
  ASSERT_EQ(setPlotOption(cramped, "paper", "A4"), "");
  ASSERT_EQ(setPlotOption(cramped, "margins", "150"), "");
  EXPECT_NE(plotModelSpace(back, (dir_ / "x.svg").string(), cramped), "");
  EXPECT_NE(plotModelSpace(back, (dir_ / "x.bmp").string(), extents), "");
  EXPECT_NE(plotModelSpace(back, (dir_ / "no" / "dir" / "x.pdf").string(), extents), "");
}

}  // namespace
}  // namespace qs::gi
