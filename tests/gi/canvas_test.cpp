#include "gi/canvas.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>

#include "gi/stroke_font.h"

namespace qs::gi {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Pixels of a PNG written by a canvas, read back through cairo.
class PngImage {
 public:
  explicit PngImage(const fs::path& p) : surface_(cairo_image_surface_create_from_png(p.c_str())) {}
  ~PngImage() { cairo_surface_destroy(surface_); }
  PngImage(const PngImage&) = delete;
  PngImage& operator=(const PngImage&) = delete;

  bool ok() const { return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }
  int width() const { return cairo_image_surface_get_width(surface_); }
  int height() const { return cairo_image_surface_get_height(surface_); }
  Rgb at(Pt device) const {
    const int x = static_cast<int>(device.x);
    const int y = static_cast<int>(device.y);
    const unsigned char* row = cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
    std::uint32_t px = 0;
    std::memcpy(&px, row + 4 * x, 4);
    return {static_cast<std::uint8_t>(px >> 16), static_cast<std::uint8_t>(px >> 8), static_cast<std::uint8_t>(px)};
  }
  bool isWhite(Pt device) const { return at(device) == Rgb{255, 255, 255}; }

 private:
  cairo_surface_t* surface_;
};

class CanvasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "gi_canvas_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
};

Style colored(int index, int lineweight = -1) {
  Style s;
  s.color = Color::index(index);
  s.lineweight = lineweight;
  return s;
}

TEST_F(CanvasTest, WritesEveryFormatWithItsSignature) {
  struct Case {
    Format format;
    const char* name;
    std::string magic;
  };
  const Case cases[] = {
      {Format::Svg, "t.svg", "<?xml"},
      {Format::Png, "t.png", "\x89PNG\r\n\x1a\n"},
      {Format::Pdf, "t.pdf", "%PDF-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = dir_ / c.name;
    Canvas canvas = Canvas::create(path.string(), c.format, {0, 0, 100, 50}, 320, 160);
    canvas.line({0, 0}, {100, 50}, colored(1));
    canvas.polyline(std::vector<Pt>{{10, 10}, {90, 10}, {90, 40}}, true, colored(3));
    canvas.polygonFill(std::vector<Pt>{{20, 20}, {30, 20}, {25, 30}}, colored(5));
    canvas.circle({50, 25}, 10, colored(7, 50));
    canvas.arc({50, 25}, 15, 0.0, 1.0, colored(6));
    canvas.point({5, 5}, colored(2));
    canvas.text(layoutSingleLine("Qs", TextParams{.position = {60, 5}, .height = 5}).strokes, colored(7));
    const Status st = canvas.finish();
    ASSERT_TRUE(st.ok()) << st.error;
    const std::string bytes = readFile(path);
    ASSERT_GT(bytes.size(), 100u);
    EXPECT_EQ(bytes.substr(0, c.magic.size()), c.magic);
    if (c.format == Format::Svg) {
      EXPECT_NE(bytes.find("<svg"), std::string::npos);
      EXPECT_NE(bytes.find("<path"), std::string::npos);
      EXPECT_NE(bytes.find("stroke:rgb(100%,0%,0%)"), std::string::npos);  // the red line
    }
    if (c.format == Format::Pdf) {
      EXPECT_NE(bytes.find("%%EOF"), std::string::npos);
    }
  }
}

TEST_F(CanvasTest, PngHasInkWhereDrawnAndWhiteElsewhere) {
  const fs::path path = dir_ / "ink.png";
  Canvas canvas = Canvas::create(path.string(), Format::Png, {-10, -10, 10, 10}, 200, 100, 0.1);
  canvas.line({-10, 0}, {10, 0}, colored(1, 50));
  // Counterclockwise from 0 to 90 degrees: the upper right quarter only.
  canvas.arc({0, 0}, 4, 0.0, std::numbers::pi / 2, colored(5, 50));
  const Pt onLine = canvas.toDevice({5, 0});
  const Pt onArc = canvas.toDevice({4 * std::cos(0.8), 4 * std::sin(0.8)});
  const Pt offArc = canvas.toDevice({4 * std::cos(-0.8), 4 * std::sin(-0.8)});
  ASSERT_TRUE(canvas.finish().ok());

  PngImage img(path);
  ASSERT_TRUE(img.ok());
  EXPECT_EQ(img.width(), 200);
  EXPECT_EQ(img.height(), 100);
  EXPECT_TRUE(img.isWhite({0, 0}));
  EXPECT_TRUE(img.isWhite({199, 99}));
  const Rgb red = img.at(onLine);
  EXPECT_GT(red.r, 200);
  EXPECT_LT(red.g, 60);
  const Rgb blue = img.at(onArc);
  EXPECT_GT(blue.b, 200);
  EXPECT_LT(blue.r, 60);
  EXPECT_TRUE(img.isWhite(offArc));
}

TEST_F(CanvasTest, WorldBoxIsFittedCentredWithYUp) {
  Canvas canvas = Canvas::create((dir_ / "fit.png").string(), Format::Png, {0, 0, 100, 50}, 200, 200, 0.1);
  // 160 px available each way; the wider side limits the scale.
  EXPECT_NEAR(canvas.scale(), 1.6, 1e-12);
  const Pt lowLeft = canvas.toDevice({0, 0});
  const Pt upRight = canvas.toDevice({100, 50});
  EXPECT_NEAR(lowLeft.x, 20.0, 1e-9);
  EXPECT_NEAR(upRight.x, 180.0, 1e-9);
  EXPECT_GT(lowLeft.y, upRight.y);
  EXPECT_NEAR(lowLeft.y + upRight.y, 200.0, 1e-9);  // centred vertically
  EXPECT_NEAR(lowLeft.y - upRight.y, 80.0, 1e-9);   // aspect ratio kept
  EXPECT_TRUE(canvas.finish().ok());
}

TEST_F(CanvasTest, DashesAreMeasuredInWorldUnits) {
  const fs::path path = dir_ / "dash.png";
  Canvas canvas = Canvas::create(path.string(), Format::Png, {0, -5, 40, 5}, 400, 100, 0.0);
  ASSERT_NEAR(canvas.scale(), 10.0, 1e-12);
  Style dashed = colored(7, 50);
  dashed.dashes = {4.0, -2.0};
  canvas.line({0, 0}, {40, 0}, dashed);
  ASSERT_TRUE(canvas.finish().ok());

  PngImage img(path);
  ASSERT_TRUE(img.ok());
  for (double period = 0; period < 36; period += 6) {
    EXPECT_FALSE(img.isWhite({(period + 2) * 10, 50})) << period;  // middle of a dash
    EXPECT_TRUE(img.isWhite({(period + 5) * 10, 50})) << period;   // middle of a gap
  }
}

TEST_F(CanvasTest, FailuresNameTheFile) {
  const std::string missing = (dir_ / "no" / "such" / "folder" / "out").string();
  for (Format f : {Format::Svg, Format::Png, Format::Pdf}) {
    Canvas canvas = Canvas::create(missing, f, {0, 0, 1, 1}, 50, 50);
    canvas.line({0, 0}, {1, 1}, Style{});
    const Status st = canvas.finish();
    EXPECT_FALSE(st.ok());
    EXPECT_NE(st.error.find(missing), std::string::npos) << st.error;
    EXPECT_FALSE(canvas.finish().ok());  // asking again does not turn it into success
  }
  const std::string path = (dir_ / "bad.png").string();
  for (Box world : {Box{0, 0, NAN, 1}, Box{1, 0, 0, 1}}) {
    const Status st = Canvas::create(path, Format::Png, world, 10, 10).finish();
    EXPECT_FALSE(st.ok());
    EXPECT_NE(st.error.find(path), std::string::npos) << st.error;
  }
  EXPECT_FALSE(Canvas::create(path, Format::Png, {0, 0, 1, 1}, 0, 10).finish().ok());
  EXPECT_FALSE(fs::exists(path));
}

TEST(Palette, StandardColoursAndAVisibleRamp) {
  const Rgb standard[] = {{255, 0, 0},   {255, 255, 0}, {0, 255, 0},     {0, 255, 255},  {0, 0, 255},
                          {255, 0, 255}, {0, 0, 0},     {128, 128, 128}, {192, 192, 192}};
  for (int i = 1; i <= 9; ++i) EXPECT_EQ(indexColor(i), standard[i - 1]) << i;
  // Nothing in the palette vanishes on the white page.
  for (int i = 0; i <= 256; ++i) EXPECT_NE(indexColor(i), (Rgb{255, 255, 255})) << i;
  EXPECT_EQ(indexColor(0), indexColor(7));
  EXPECT_EQ(indexColor(256), indexColor(7));
  // The ramp starts at red and moves round the hues in tens.
  EXPECT_EQ(indexColor(10), (Rgb{255, 0, 0}));
  EXPECT_EQ(indexColor(90), (Rgb{0, 255, 0}));
  EXPECT_EQ(indexColor(170), (Rgb{0, 0, 255}));
}

TEST(Palette, LineweightsScaleWithAVisibleMinimum) {
  const double byDefault = lineweightPixels(kDefaultLineweight);
  for (int lw : {-1, -2, -3}) EXPECT_EQ(lineweightPixels(lw), byDefault) << lw;
  EXPECT_EQ(lineweightPixels(0), 1.0);
  EXPECT_NEAR(lineweightPixels(100), 96.0 / 25.4, 1e-12);  // 1 mm at 96 dpi
  EXPECT_NEAR(lineweightPixels(211), 2.11 * 96.0 / 25.4, 1e-12);
  double previous = 0.0;
  for (int lw : {0, 5, 9, 13, 15, 18, 20, 25, 30, 35, 40, 50, 53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211}) {
    EXPECT_GE(lineweightPixels(lw), previous) << lw;
    previous = lineweightPixels(lw);
  }
}

TEST(Extents, GrowsToCoverEverythingAdded) {
  Extents e;
  EXPECT_TRUE(e.empty());
  e.add(Pt{1, 2});
  EXPECT_FALSE(e.empty());
  EXPECT_EQ(e.box().width(), 0.0);
  e.addCircle({0, 0}, 3);
  e.add(std::vector<Polyline>{{{5, -1}, {4, 7}}});
  EXPECT_EQ(e.box().xmin, -3.0);
  EXPECT_EQ(e.box().ymin, -3.0);
  EXPECT_EQ(e.box().xmax, 5.0);
  EXPECT_EQ(e.box().ymax, 7.0);
}

}  // namespace
}  // namespace qs::gi
