// Proxy graphics: what an entity draws, written in the drawing-file binary
// form, read back by our own decoder and by an independent reader.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>

#include <unistd.h>

#include "db/db_proxy.h"
#include "gi/proxy_graphics.h"
#include "probe.h"

namespace qs::gi::test {
namespace {

namespace fs = std::filesystem;
constexpr double kPi = std::numbers::pi;

// An entity that uses every primitive and a few attribute changes.
void drawSample(AcGiWorldDraw* wd) {
  AcGiWorldGeometry& g = wd->geometry();
  const AcGePoint3d open[3] = {{0, 0, 1}, {4, 0, 1}, {4, 3, 1}};
  g.polyline(3, open);
  AcCmColor teal;
  teal.setRGB(10, 120, 130);
  wd->subEntityTraits().setTrueColor(teal);
  const AcGePoint3d triangle[3] = {{10, 0, 0}, {14, 0, 0}, {12, 3, 0}};
  g.polygon(3, triangle);
  wd->subEntityTraits().setFillType(kAcGiFillAlways);
  const AcGePoint3d square[4] = {{20, 0, 0}, {22, 0, 0}, {22, 2, 0}, {20, 2, 0}};
  g.polygon(4, square);
  wd->subEntityTraits().setFillType(kAcGiFillNever);
  wd->subEntityTraits().setColor(3);
  wd->subEntityTraits().setLineWeight(AcDb::kLnWt070);
  g.circle({5, 10, 0}, 2.5, AcGeVector3d::kZAxis);
  g.circularArc({15, 10, 0}, 3.0, AcGeVector3d::kZAxis, {0, 1, 0}, kPi / 3);
  g.text({20, 10, 0}, AcGeVector3d::kZAxis, {1, 1, 0}, 1.5, 0.75, 0.0, "Probe");
}

class ProxyGraphicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    red_ = addLayer(db_, {.name = "RED", .color = 1});
    auto* e = new ProbeEntity(drawSample);
    e->setLayer(red_);
    e->setColorIndex(1);
    e->setLineWeight(AcDb::kLnWt035);
    id_ = addToModelSpace(db_, e);
  }

  std::string bytes() {
    AcDbEntity* e = nullptr;
    if (acdbOpenAcDbEntity(e, id_, AcDb::kForRead) != Acad::eOk) return {};
    std::string out = proxyGraphics(*e);
    e->close();
    return out;
  }

  AcDbDatabase db_;
  AcDbObjectId red_;
  AcDbObjectId id_;
};

void expectSamePrimitives(const std::vector<Recorded>& a, const std::vector<Recorded>& b) {
  ASSERT_EQ(a.size(), b.size());
  const AcGeTol tol(1e-12, 1e-12);
  for (size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE("primitive " + std::to_string(i));
    EXPECT_EQ(a[i].kind, b[i].kind);
    EXPECT_EQ(a[i].filled, b[i].filled);
    ASSERT_EQ(a[i].points.size(), b[i].points.size());
    for (size_t k = 0; k < a[i].points.size(); ++k) EXPECT_TRUE(a[i].points[k].isEqualTo(b[i].points[k], tol));
    EXPECT_TRUE(a[i].arc.center.isEqualTo(b[i].arc.center, tol));
    EXPECT_DOUBLE_EQ(a[i].arc.radius, b[i].arc.radius);
    EXPECT_TRUE(a[i].arc.startVector.isEqualTo(b[i].arc.startVector, tol));
    EXPECT_DOUBLE_EQ(a[i].arc.sweep, b[i].arc.sweep);
    EXPECT_EQ(a[i].arc.full, b[i].arc.full);
    EXPECT_EQ(a[i].text.text, b[i].text.text);
    EXPECT_TRUE(a[i].text.position.isEqualTo(b[i].text.position, tol));
    EXPECT_TRUE(a[i].text.direction.isEqualTo(b[i].text.direction, tol));
    EXPECT_DOUBLE_EQ(a[i].text.height, b[i].text.height);
    EXPECT_DOUBLE_EQ(a[i].text.widthFactor, b[i].text.widthFactor);
    EXPECT_EQ(a[i].style.colorIndex, b[i].style.colorIndex);
    EXPECT_EQ(a[i].style.style.color.value, b[i].style.style.color.value);
    EXPECT_EQ(a[i].style.style.lineweight, b[i].style.style.lineweight);
    EXPECT_EQ(a[i].traits.layerId, b[i].traits.layerId);
  }
}

// A proxy entity (on layer 0, in its own colour) keeping the graphics draws
// what drawing the entity itself gave.
TEST_F(ProxyGraphicsTest, DrawingTheGraphicsReproducesTheEntity) {
  RecordingDraw direct(&db_);
  drawId(direct, id_);
  ASSERT_EQ(direct.prims.size(), 6u);

  const std::string data = bytes();
  ASSERT_FALSE(data.empty());
  AcDbProxyEntity proxy;
  proxy.proxyData().graphics = data;
  proxy.setLayer(db_.layerZero());
  proxy.setColorIndex(5);
  RecordingDraw replay(&db_);
  replay.draw(&proxy);
  expectSamePrimitives(direct.prims, replay.prims);
}

TEST_F(ProxyGraphicsTest, DecoderReportsDamageAndKeepsWhatCameBefore) {
  const std::string data = bytes();
  std::string error;
  const std::vector<ProxyPrimitive> all = decodeProxyGraphics(data, &error);
  EXPECT_EQ(error, "");
  ASSERT_EQ(all.size(), 6u);
  EXPECT_EQ(all[0].kind, ProxyPrimitive::Kind::Polyline);
  EXPECT_EQ(all[0].layerIndex, 1);  // "0" comes first in the layer table
  EXPECT_EQ(all[2].kind, ProxyPrimitive::Kind::Polygon);
  EXPECT_TRUE(all[2].filled);
  EXPECT_EQ(all[5].text, "Probe");

  // Cut inside the last command (the text): the first five survive.
  const std::vector<ProxyPrimitive> cut = decodeProxyGraphics(data.substr(0, data.size() - 6), &error);
  EXPECT_NE(error, "");
  EXPECT_EQ(cut.size(), 5u);

  // A command whose size runs past the end.
  std::string bad = data;
  bad[8] = '\x7f';
  bad[9] = '\x7f';
  EXPECT_TRUE(decodeProxyGraphics(bad, &error).empty());
  EXPECT_NE(error.find("byte 8"), std::string::npos) << error;

  EXPECT_TRUE(decodeProxyGraphics("abc", &error).empty());
  EXPECT_NE(error, "");
}

// Text in a distorting transform cannot be written as text: its strokes go
// as polylines instead.
TEST_F(ProxyGraphicsTest, DistortedTextGoesAsStrokes) {
  ProbeEntity text([](AcGiWorldDraw* wd) {
    wd->geometry().text({0, 0, 0}, AcGeVector3d::kZAxis, AcGeVector3d::kXAxis, 1.0, 1.0, 0.0, "I");
  });
  NestEntity nest;
  nest.xform(1, 1) = 3.0;
  nest.children = {&text};
  const std::vector<ProxyPrimitive> prims = decodeProxyGraphics(proxyGraphics(nest));
  ASSERT_FALSE(prims.empty());
  for (const ProxyPrimitive& p : prims) {
    EXPECT_EQ(p.kind, ProxyPrimitive::Kind::Polyline);
    for (const AcGePoint3d& q : p.points) EXPECT_LE(q.y, 3.0 * 1.1 + 1e-9);
  }
}

// What an independent reader of the format makes of our bytes.
struct Reported {
  std::string type;
  int color = 256;
  int trueColor = -1;
  int lineweight = -1;
  std::vector<double> numbers;
  std::string text;
};

constexpr const char* kReaderScript = R"(
import sys
from ezdxf.proxygraphic import ProxyGraphic
data = open(sys.argv[1], 'rb').read()
for e in ProxyGraphic(data).virtual_entities():
    t = e.dxftype()
    d = e.dxf
    nums = []
    text = ''
    if t == 'POLYLINE':
        nums = [1 if e.is_closed else 0] + [c for v in e.vertices for c in v.dxf.location]
    elif t == 'HATCH':
        nums = [c for p in e.paths for v in p.vertices for c in v[:2]]
    elif t == 'CIRCLE':
        nums = list(d.center) + [d.radius]
    elif t == 'ARC':
        nums = list(d.center) + [d.radius, d.start_angle, d.end_angle]
    elif t == 'TEXT':
        nums = list(d.insert) + [d.height, d.rotation, d.width]
        text = d.text
    print(t, d.get('color', 256), d.get('true_color', -1), d.get('lineweight', -1),
          len(nums), *[repr(float(n)) for n in nums], text)
)";

std::vector<Reported> readWithIndependentReader(const std::string& data, std::string& failure) {
  const fs::path dir = fs::temp_directory_path();
  const fs::path bin = dir / ("qs_proxy_" + std::to_string(::getpid()) + ".bin");
  const fs::path script = dir / ("qs_proxy_" + std::to_string(::getpid()) + ".py");
  std::ofstream(bin, std::ios::binary) << data;
  std::ofstream(script) << kReaderScript;
  // The reader is the system's Python package, so ask the system's Python.
  const std::string command = "/usr/bin/python3 " + script.string() + " " + bin.string() + " 2>&1";
  std::vector<Reported> out;
  std::string all;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buf[4096];
    while (std::fgets(buf, sizeof buf, pipe) != nullptr) all += buf;
    const int status = ::pclose(pipe);
    if (status != 0) failure = "the reader failed (" + std::to_string(status) + "): " + all;
  } else {
    failure = "cannot run " + command;
  }
  fs::remove(bin);
  fs::remove(script);
  std::istringstream lines(all);
  std::string line;
  while (failure.empty() && std::getline(lines, line)) {
    std::istringstream in(line);
    Reported r;
    size_t n = 0;
    in >> r.type >> r.color >> r.trueColor >> r.lineweight >> n;
    r.numbers.resize(n);
    for (double& x : r.numbers) in >> x;
    std::getline(in >> std::ws, r.text);
    if (!in && !in.eof()) failure = "unreadable line: " + line;
    out.push_back(r);
  }
  return out;
}

void expectNumbers(const Reported& r, const std::vector<double>& expected) {
  ASSERT_EQ(r.numbers.size(), expected.size()) << r.type;
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(r.numbers[i], expected[i], 1e-9) << r.type << " #" << i;
}

TEST_F(ProxyGraphicsTest, IndependentReaderSeesTheSameGeometry) {
  std::string failure;
  const std::vector<Reported> got = readWithIndependentReader(bytes(), failure);
  ASSERT_EQ(failure, "");
  ASSERT_EQ(got.size(), 6u);

  EXPECT_EQ(got[0].type, "POLYLINE");
  EXPECT_EQ(got[0].color, 1);
  EXPECT_EQ(got[0].lineweight, 35);
  expectNumbers(got[0], {0, 0, 0, 1, 4, 0, 1, 4, 3, 1});

  EXPECT_EQ(got[1].type, "POLYLINE");
  EXPECT_EQ(got[1].trueColor, (10 << 16) | (120 << 8) | 130);
  expectNumbers(got[1], {1, 10, 0, 0, 14, 0, 0, 12, 3, 0});

  EXPECT_EQ(got[2].type, "HATCH");
  EXPECT_EQ(got[2].trueColor, (10 << 16) | (120 << 8) | 130);
  expectNumbers(got[2], {20, 0, 22, 0, 22, 2, 20, 2});

  EXPECT_EQ(got[3].type, "CIRCLE");
  EXPECT_EQ(got[3].color, 3);
  EXPECT_EQ(got[3].lineweight, 70);
  expectNumbers(got[3], {5, 10, 0, 2.5});

  EXPECT_EQ(got[4].type, "ARC");
  expectNumbers(got[4], {15, 10, 0, 3.0, 90.0, 150.0});

  EXPECT_EQ(got[5].type, "TEXT");
  EXPECT_EQ(got[5].text, "Probe");
  expectNumbers(got[5], {20, 10, 0, 1.5, 45.0, 0.75});
}

}  // namespace
}  // namespace qs::gi::test
