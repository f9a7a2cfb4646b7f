// The desktop drawing view.
//  - The demo drawing (scripts/demo.sh writes out/demo/plan.dxf) opened and
//    drawn at its extents into the view's image, against the picture the
//    plain renderer (qscad render, cairo) makes of it at the same size.
//  - A drawing of 100 000 entities: building the display list after a
//    change, a prompt after an answer that changed nothing, a full
//    redraw at its extents, and one frame of a pan (what a middle-button
//    drag costs per mouse move).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/session.h"
#include "db/db_database.h"
#include "db/entities.h"
#include "drawing_view.h"
#include "dxf/dxf_file.h"
#include "ed/host_app.h"
#include "gi/render.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 1600;
constexpr int kHeight = 1000;

QApplication& app() {
  static int argc = 1;
  static char name[] = "view_bench";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication a(argc, argv);
  return a;
}

// The electrical module beside the benchmark, so the demo's rooms and
// groups draw themselves rather than their proxy graphics.
bool loadModule() {
  static bool loaded = [] {
    qs::app::Options o;
    o.command = "gui";
    for (const std::string& m : qs::app::modulesToLoad(o)) {
      std::string error;
      if (!qs::HostApp::instance().loadModule(m, error)) return false;
    }
    return true;
  }();
  return loaded;
}

void BM_DemoOpenAndRedraw(benchmark::State& state) {
  app();
  if (!fs::exists(QS_DEMO_DRAWING)) {
    state.SkipWithError("out/demo/plan.dxf is missing: run scripts/demo.sh first");
    return;
  }
  if (!loadModule()) {
    state.SkipWithError("the electrical module could not be loaded");
    return;
  }
  qs::gui::DrawingView view;
  view.resize(kWidth, kHeight);
  qs::HostApp& host = qs::HostApp::instance();
  size_t strokes = 0;
  for (auto _ : state) {
    std::string error;
    AcApDocument* doc = host.documents().openDocument(QS_DEMO_DRAWING, error);
    if (doc == nullptr) {
      state.SkipWithError(error.c_str());
      return;
    }
    host.documents().activateDocument(doc);
    view.regenerate(doc);
    view.zoomExtents();
    view.renderBacking();
    strokes = view.displayList().strokeCount();
    state.PauseTiming();
    view.regenerate(nullptr);
    host.documents().closeDocument(doc);
    host.documents().freeRetired();
    state.ResumeTiming();
  }
  state.counters["strokes"] = static_cast<double>(strokes);
}
BENCHMARK(BM_DemoOpenAndRedraw)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The drawing already open: what drawing it again after a change costs.
void BM_DemoRedraw(benchmark::State& state) {
  app();
  if (!fs::exists(QS_DEMO_DRAWING) || !loadModule()) {
    state.SkipWithError("out/demo/plan.dxf or the module is missing: run scripts/demo.sh first");
    return;
  }
  qs::HostApp& host = qs::HostApp::instance();
  std::string error;
  AcApDocument* doc = host.documents().openDocument(QS_DEMO_DRAWING, error);
  if (doc == nullptr) {
    state.SkipWithError(error.c_str());
    return;
  }
  qs::gui::DrawingView view;
  view.resize(kWidth, kHeight);
  view.regenerate(doc);
  view.zoomExtents();
  for (auto _ : state) {
    doc->database()->noteChange();
    view.regenerate(doc);
    view.renderBacking();
  }
  view.regenerate(nullptr);
  host.documents().closeDocument(doc);
  host.documents().freeRetired();
}
BENCHMARK(BM_DemoRedraw)->Unit(benchmark::kMillisecond);

// The yardstick: the renderer that writes pictures, reading the same file
// and drawing it into a PNG of the same size.
void BM_DemoRenderPng(benchmark::State& state) {
  if (!fs::exists(QS_DEMO_DRAWING) || !loadModule()) {
    state.SkipWithError("out/demo/plan.dxf or the module is missing: run scripts/demo.sh first");
    return;
  }
  const std::string out = (fs::temp_directory_path() / "view_bench_demo.png").string();
  for (auto _ : state) {
    AcDbDatabase db(false);
    std::string error;
    if (qs::dxf::readFile(db, QS_DEMO_DRAWING, error) != Acad::eOk) {
      state.SkipWithError(error.c_str());
      return;
    }
    qs::gi::RenderOptions options;
    options.pixelWidth = kWidth;
    options.pixelHeight = kHeight;
    error = qs::gi::renderModelSpace(db, out, options);
    if (!error.empty()) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
  fs::remove(out);
}
BENCHMARK(BM_DemoRenderPng)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// 100 000 entities on a 400 x 250 grid: lines, circles and short texts.
struct LargeDrawing {
  AcApDocument* doc = nullptr;
  std::unique_ptr<qs::gui::DrawingView> view;
  LargeDrawing() {
    app();
    qs::HostApp& host = qs::HostApp::instance();
    const fs::path path = fs::temp_directory_path() / ("view_bench_large_" + std::to_string(::getpid()) + ".dxf");
    std::string error;
    doc = host.documents().openDocument(path.string(), error);
    AcDbBlockTableRecord* space = nullptr;
    acdbOpenObject(space, doc->database()->modelSpaceId(), AcDb::kForWrite);
    for (int i = 0; i < 100000; ++i) {
      const double x = (i % 400) * 10.0;
      const double y = (i / 400) * 10.0;
      AcDbEntity* e = nullptr;
      switch (i % 3) {
        case 0: e = new AcDbLine(AcGePoint3d(x, y, 0), AcGePoint3d(x + 8, y + 6, 0)); break;
        case 1: e = new AcDbCircle(AcGePoint3d(x + 4, y + 4, 0), AcGeVector3d::kZAxis, 3.0); break;
        default: {
          auto* t = new AcDbText(AcGePoint3d(x, y + 2, 0), "A1", AcDbObjectId(), 2.0, 0.0);
          e = t;
        }
      }
      e->setColorIndex(static_cast<Adesk::UInt16>(1 + i % 7));
      AcDbObjectId id;
      space->appendAcDbEntity(id, e);
      e->close();
    }
    space->close();
    view = std::make_unique<qs::gui::DrawingView>();
    view->resize(kWidth, kHeight);
    view->regenerate(doc);
    view->zoomExtents();
  }
};

LargeDrawing& large() {
  static LargeDrawing d;
  return d;
}

// After a change: the display list made again.
void BM_Large_BuildDisplayList(benchmark::State& state) {
  LargeDrawing& d = large();
  for (auto _ : state) {
    d.doc->database()->noteChange();
    d.view->regenerate(d.doc);
  }
  state.counters["strokes"] = static_cast<double>(d.view->displayList().strokeCount());
}
BENCHMARK(BM_Large_BuildDisplayList)->Unit(benchmark::kMillisecond);

// What a prompt costs when the answer before it changed nothing (a zoom, a
// point given to a command that draws at its end).
void BM_Large_PromptWithoutChange(benchmark::State& state) {
  LargeDrawing& d = large();
  d.view->regenerate(d.doc);
  for (auto _ : state) d.view->regenerate(d.doc);
}
BENCHMARK(BM_Large_PromptWithoutChange)->Unit(benchmark::kMicrosecond);

void BM_Large_FullRedraw(benchmark::State& state) {
  LargeDrawing& d = large();
  d.view->zoomExtents();
  for (auto _ : state) d.view->renderBacking();
}
BENCHMARK(BM_Large_FullRedraw)->Unit(benchmark::kMillisecond);

// One frame of a middle-button drag: the view moved by a few pixels and
// drawn into the window's image.
void BM_Large_PanFrame(benchmark::State& state) {
  LargeDrawing& d = large();
  d.view->zoomExtents();
  d.view->renderBacking();
  QImage frame(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  int step = 0;
  for (auto _ : state) {
    d.view->panBy(QPointF((step % 20 < 10) ? 7 : -7, 3 * ((step % 40 < 20) ? 1 : -1)));
    ++step;
    QPainter p(&frame);
    d.view->renderFrame(p);
  }
}
BENCHMARK(BM_Large_PanFrame)->Unit(benchmark::kMillisecond);

// A pan that ends (the button let go): the uncovered parts drawn, at a
// closer zoom where a quarter of the drawing is in view.
void BM_Large_PanEndRedrawZoomed(benchmark::State& state) {
  LargeDrawing& d = large();
  d.view->zoomExtents();
  d.view->zoomAbout(QPointF(kWidth / 2.0, kHeight / 2.0), 2.0);
  int step = 0;
  for (auto _ : state) {
    d.view->panBy(QPointF((step++ % 2) ? 40 : -40, 0));
    d.view->renderBacking();
  }
}
BENCHMARK(BM_Large_PanEndRedrawZoomed)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  app();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  qs::HostApp::instance().shutdown();
  return 0;
}
