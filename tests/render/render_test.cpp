// Pictures of model space: fitted to what is visible, in layer and entity
// colours, without what lies on hidden layers.
#include <gtest/gtest.h>
#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "gi/render.h"
#include "probe.h"

namespace qs::gi::test {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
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
  Rgb at(int x, int y) const {
    const unsigned char* row = cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
    std::uint32_t px = 0;
    std::memcpy(&px, row + 4 * x, 4);
    return {static_cast<std::uint8_t>(px >> 16), static_cast<std::uint8_t>(px >> 8), static_cast<std::uint8_t>(px)};
  }
  Rgb at(Pt device) const { return at(static_cast<int>(device.x), static_cast<int>(device.y)); }

 private:
  cairo_surface_t* surface_;
};

AcDbEntity* segment(AcGePoint3d a, AcGePoint3d b, AcDbObjectId layer, int color = 256) {
  auto* e = new ProbeEntity([a, b](AcGiWorldDraw* wd) {
    const AcGePoint3d pts[2] = {a, b};
    wd->geometry().polyline(2, pts);
  });
  e->setLayer(layer);
  e->setColorIndex(static_cast<Adesk::UInt16>(color));
  return e;
}

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "qs_render_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    options_.pixelWidth = 400;
    options_.pixelHeight = 300;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Visible: a red line along y = 0 and a green one along y = 50, 100 long.
  // Hidden: lines across them on an off and on a frozen layer, and far-away
  // ones that would change the fit if they counted.
  void buildSample() {
    // Lines a millimetre wide cover whole pixels, so their colour is exact.
    const AcDbObjectId red = addLayer(db_, {.name = "RED", .color = 1, .lineWeight = AcDb::kLnWt100});
    const AcDbObjectId off = addLayer(db_, {.name = "OFF", .color = 5, .off = true});
    const AcDbObjectId frozen = addLayer(db_, {.name = "FROZEN", .color = 5, .frozen = true});
    addToModelSpace(db_, segment({0, 0, 0}, {100, 0, 0}, red));
    addToModelSpace(db_, segment({0, 50, 0}, {100, 50, 0}, red, 3));
    addToModelSpace(db_, segment({0, 25, 0}, {100, 25, 0}, off));
    addToModelSpace(db_, segment({50, 0, 0}, {50, 50, 0}, frozen));
    addToModelSpace(db_, segment({1000, 1000, 0}, {1001, 1001, 0}, frozen));
    AcDbEntity* invisible = segment({-1000, -1000, 0}, {-1001, -1000, 0}, red);
    invisible->setVisibility(AcDb::kInvisible);
    addToModelSpace(db_, invisible);
  }

  // Where a world point of the sample lands on the page.
  Pt device(Pt world) const {
    const Canvas fit = Canvas::create((dir_ / "unused.png").string(), Format::Png, Box{0, 0, 100, 50},
                                      options_.pixelWidth, options_.pixelHeight, options_.margin);
    return fit.toDevice(world);
  }

  fs::path dir_;
  AcDbDatabase db_;
  RenderOptions options_;
};

TEST_F(RenderTest, PngShowsVisibleLayersOnlyFittedToThem) {
  buildSample();
  const fs::path png = dir_ / "sample.png";
  ASSERT_EQ(renderModelSpace(db_, png.string(), options_), "");
  PngImage img(png);
  ASSERT_TRUE(img.ok());
  EXPECT_EQ(img.width(), 400);
  EXPECT_EQ(img.height(), 300);
  const Rgb white{255, 255, 255};
  EXPECT_EQ(img.at(device({25, 0})), indexColor(1));
  EXPECT_EQ(img.at(device({75, 50})), indexColor(3));
  EXPECT_EQ(img.at(device({25, 25})), white);    // the off layer's line
  EXPECT_EQ(img.at(device({50, 37.5})), white);  // the frozen layer's line
  EXPECT_EQ(img.at(device({75, 12})), white);
  EXPECT_EQ(img.at(2, 2), white);
}

// A highlighted entity is drawn dashed: gaps open along its line.
TEST_F(RenderTest, HighlightedEntitiesShowDashed) {
  buildSample();
  const auto redPixels = [&](const char* name) {
    const fs::path png = dir_ / name;
    EXPECT_EQ(renderModelSpace(db_, png.string(), options_), "");
    PngImage img(png);
    int n = 0;
    for (double x = 5; x < 95; x += 0.25) n += img.at(device({x, 0})) == indexColor(1);
    return n;
  };
  const int solid = redPixels("solid.png");
  AcDbBlockTableRecord* space = nullptr;
  ASSERT_EQ(acdbOpenObject(space, db_.modelSpaceId(), AcDb::kForRead), Acad::eOk);
  const AcDbObjectId first = space->entityIds().front();
  space->close();
  AcDbEntity* line = nullptr;
  ASSERT_EQ(acdbOpenAcDbEntity(line, first, AcDb::kForRead), Acad::eOk);
  line->highlight();
  line->close();
  const int dashed = redPixels("dashed.png");
  EXPECT_GT(dashed, solid / 4);
  EXPECT_LT(dashed, solid * 9 / 10);
  ASSERT_EQ(acdbOpenAcDbEntity(line, first, AcDb::kForRead), Acad::eOk);
  line->unhighlight();
  line->close();
  EXPECT_EQ(redPixels("again.png"), solid);
}

TEST_F(RenderTest, WritesEachFormat) {
  buildSample();
  struct Case {
    const char* file;
    const char* magic;
  };
  for (const Case& c : {Case{"a.svg", "<?xml"}, Case{"a.pdf", "%PDF"}, Case{"a.PNG", "\x89PNG"}}) {
    SCOPED_TRACE(c.file);
    const fs::path out = dir_ / c.file;
    ASSERT_EQ(renderModelSpace(db_, out.string(), options_), "");
    const std::string data = readFile(out);
    EXPECT_EQ(data.rfind(c.magic, 0), 0u);
  }
  // The SVG strokes the red line but nothing in the hidden layers' blue.
  std::string svg = readFile(dir_ / "a.svg");
  svg.erase(std::remove(svg.begin(), svg.end(), ' '), svg.end());
  EXPECT_NE(svg.find("rgb(100%,0%,0%)"), std::string::npos);
  EXPECT_EQ(svg.find("rgb(0%,0%,100%)"), std::string::npos);

  // An explicit format wins over the name.
  const fs::path named = dir_ / "picture.out";
  ASSERT_EQ(renderModelSpace(db_, named.string(), Format::Svg, options_), "");
  EXPECT_EQ(readFile(named).rfind("<?xml", 0), 0u);
}

TEST_F(RenderTest, EmptyDrawingGivesABlankPage) {
  const fs::path png = dir_ / "empty.png";
  ASSERT_EQ(renderModelSpace(db_, png.string(), options_), "");
  PngImage img(png);
  ASSERT_TRUE(img.ok());
  for (int y = 0; y < img.height(); y += 7) {
    for (int x = 0; x < img.width(); x += 7) ASSERT_EQ(img.at(x, y), (Rgb{255, 255, 255})) << x << "," << y;
  }
}

TEST_F(RenderTest, DarkBackgroundDrawsColourSevenWhite) {
  const AcDbObjectId layer = addLayer(db_, {.name = "PLAIN", .color = 7, .lineWeight = AcDb::kLnWt100});
  addToModelSpace(db_, segment({0, 0, 0}, {100, 0, 0}, layer));
  addToModelSpace(db_, segment({0, 50, 0}, {100, 50, 0}, layer, 1));
  options_.background = {20, 20, 40};
  const fs::path png = dir_ / "dark.png";
  ASSERT_EQ(renderModelSpace(db_, png.string(), options_), "");
  PngImage img(png);
  ASSERT_TRUE(img.ok());
  EXPECT_EQ(img.at(device({50, 0})), (Rgb{255, 255, 255}));
  EXPECT_EQ(img.at(device({50, 50})), indexColor(1));
  EXPECT_EQ(img.at(device({50, 25})), (Rgb{20, 20, 40}));
  EXPECT_EQ(img.at(0, 0), (Rgb{20, 20, 40}));
  EXPECT_EQ(img.at(399, 299), (Rgb{20, 20, 40}));
}

TEST_F(RenderTest, ReportsWhatItCannotWrite) {
  EXPECT_NE(renderModelSpace(db_, (dir_ / "picture.bmp").string(), options_), "");
  EXPECT_FALSE(fs::exists(dir_ / "picture.bmp"));
  EXPECT_NE(renderModelSpace(db_, (dir_ / "no" / "such" / "dir.png").string(), options_), "");
}

}  // namespace
}  // namespace qs::gi::test
