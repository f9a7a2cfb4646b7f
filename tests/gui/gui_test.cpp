// The desktop window driven through mouse and keys: a room drawn by clicking
// its corners and placing its label, a corner moved with its grip, both
// undone, a module dialog opened as a real window and confirmed, and the
// window closed while a prompt waits. Each checks the drawing and the project database, and keeps
// a screenshot in the build's test-artifacts/gui folder.
//
// The editor waits for the user inside its own event loops, so the test's
// actions run as steps from a timer: each step runs once the window is
// ready for the user (a prompt waits, or the command line is idle).
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QSettings>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "app/session.h"
#include "db/db_proxy.h"
#include "db/entities.h"
#include "command_line_widget.h"
#include "drawing_view.h"
#include "ed/host_app.h"
#include "editor_session.h"
#include "main_window.h"
#include "gui/dialogs/qt_dialog_driver.h"
#include "ui/driver.h"

namespace fs = std::filesystem;
using qs::gui::MainWindow;

namespace {

// Answers message boxes as queued and records what they asked.
class RecordingDriver : public qs::ui::HeadlessDriver {
 public:
  qs::ui::Answer answerMessageBox(const qs::ui::MessageBoxRequest& request) override {
    asked.push_back(request.text);
    return HeadlessDriver::answerMessageBox(request);
  }
  std::vector<std::string> asked;
};

class Steps {
 public:
  explicit Steps(MainWindow& w) : window_(w) {}
  // A step for the editor: runs once a prompt waits or the command line is idle.
  Steps& then(std::function<void()> step) {
    steps_.push_back({std::move(step), nullptr});
    return *this;
  }
  // A step for a modal window (a dialog a command opened): runs once it is up.
  Steps& onDialog(std::function<void(QWidget*)> step) {
    steps_.push_back({nullptr, std::move(step)});
    return *this;
  }
  // Runs every step, each when the editor is ready for the user; false
  // when they did not all run and settle within the time.
  bool run(int timeoutMs = 60000) {
    QEventLoop loop;
    QTimer timer;
    QElapsedTimer clock;
    clock.start();
    size_t next = 0;
    bool ok = false;
    QObject::connect(&timer, &QTimer::timeout, [&] {
      qs::gui::EditorSession& s = window_.session();
      if (clock.elapsed() > timeoutMs) {
        // Everything waiting answers Esc so the loops unwind.
        if (QWidget* open = QApplication::activeModalWidget()) open->close();
        s.requestClose();
        loop.quit();
        return;
      }
      QWidget* modal = QApplication::activeModalWidget();
      if (next < steps_.size() && steps_[next].dialog) {
        if (modal == nullptr || !modal->isVisible()) return;
        steps_[next++].dialog(modal);
        return;
      }
      if (!(s.waiting() || s.idle()) || modal != nullptr) return;
      if (next == steps_.size()) {
        if (s.idle()) {
          ok = true;
          loop.quit();
        }
        return;
      }
      steps_[next++].editor();
    });
    timer.start(5);
    loop.exec();
    timer.stop();
    window_.session().keepOpen();
    return ok;
  }

 private:
  struct Step {
    std::function<void()> editor;
    std::function<void(QWidget*)> dialog;
  };
  MainWindow& window_;
  std::vector<Step> steps_;
};

}  // namespace

class GuiTest : public QObject {
  Q_OBJECT

 private:
  fs::path project_;
  fs::path artifacts_{QS_ARTIFACT_DIR};
  std::unique_ptr<MainWindow> window_;
  RecordingDriver driver_;
  // The room's corners and label, as view pixels and as the world points they give.
  std::vector<QPoint> cornerPixels_;
  std::vector<QPointF> corners_;

  qs::gui::DrawingView& view() { return window_->view(); }

  std::string lisp(const std::string& source) {
    qs::HostApp& host = qs::HostApp::instance();
    AcApDocument* doc = host.documents().mdiActiveDocument();
    qs::lisp::Value result;
    if (doc == nullptr || !host.evalInDocument(*doc, source, "gui test", &result)) return "<error>";
    return qs::lisp::toPrin1(result);
  }

  // The room's outline points (x y pairs) from the module's own reader.
  std::vector<QPointF> roomPoints() {
    const std::string text =
        lisp("(mapcar '(lambda (p) (strcat (rtos (car p) 2 8) \" \" (rtos (cadr p) 2 8))) "
             "(qs_elec-room-getPoints (entlast)))");
    std::vector<double> numbers;
    const std::regex number(R"(-?[0-9]+(\.[0-9]*)?([eE][-+]?[0-9]+)?)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), number); it != std::sregex_iterator(); ++it) {
      numbers.push_back(std::stod(it->str()));
    }
    std::vector<QPointF> out;
    for (size_t i = 0; i + 1 < numbers.size(); i += 2) out.emplace_back(numbers[i], numbers[i + 1]);
    return out;
  }

  static bool holds(const std::vector<QPointF>& points, const QPointF& p) {
    return std::any_of(points.begin(), points.end(),
                       [&](const QPointF& q) { return std::hypot(q.x() - p.x(), q.y() - p.y()) < 1e-6; });
  }

  std::string roomRows() {
    return lisp(
        "(room-withDatabase (function (lambda (db) (projectdb-select db \"select sNumber, dArea from tblRoomL\"))))");
  }

  void screenshot(const std::string& name) {
    fs::create_directories(artifacts_);
    QVERIFY(window_->grab().save(QString::fromStdString((artifacts_ / name).string())));
  }

  void type(const QString& line) {
    QLineEdit* edit = window_->commandLine().editor();
    QTest::keyClicks(edit, line);
    QTest::keyClick(edit, Qt::Key_Return);
  }

 private slots:
  void initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    project_ = fs::temp_directory_path() / ("qscad-gui-test-" + std::to_string(::getpid()));
    fs::remove_all(project_);
    const std::string make = std::string("\"") + QS_BIN_DIR + "/qscad\" new-project \"" + project_.string() +
                             "\" --name Job > /dev/null";
    QCOMPARE(std::system(make.c_str()), 0);
    std::string error;
    std::vector<std::string> argv{"qscad-gui", "gui", (project_ / "Job.dxf").string()};
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    qs::app::Options options;
    QVERIFY2(qs::app::parse(static_cast<int>(args.size()), args.data(), options, error), error.c_str());
    QVERIFY(qs::app::startSession(options));
    qs::ui::setActiveDriver(&driver_);
    // Every run starts from the window's own size, whatever a run before kept.
    QSettings().remove("window");
    window_ = std::make_unique<MainWindow>();
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }

  void drawsRoomByClickingCorners() {
    const int w = view().width();
    const int h = view().height();
    cornerPixels_ = {QPoint(w * 3 / 10, h * 3 / 10), QPoint(w * 7 / 10, h * 3 / 10), QPoint(w * 7 / 10, h * 7 / 10),
                     QPoint(w * 3 / 10, h * 7 / 10)};
    const QPoint label(w / 2, h / 2);
    Steps steps(*window_);
    steps.then([&] { type("ROOM"); })
        .then([&] { type("101"); })
        .then([&] { type("Office"); })
        .then([&] { type(""); });
    for (const QPoint& p : cornerPixels_) {
      steps.then([&, p] {
        corners_.push_back(view().toWorld(p));
        QTest::mouseMove(&view(), p);
        QTest::mouseClick(&view(), Qt::LeftButton, {}, p);
      });
    }
    // The outline follows the cursor before the corner is given.
    steps.then([&] { QTest::mouseMove(&view(), QPoint(w * 6 / 10, h * 8 / 10)); })
        .then([&] {
          QVERIFY(view().overlay().jig.strokeCount() > 0);
          QTest::mouseClick(&view(), Qt::RightButton, {}, QPoint(w * 6 / 10, h * 8 / 10));
        })
        .then([&] { QTest::mouseMove(&view(), label); })
        .then([&] { screenshot("room-label-drag.png"); })
        .then([&] { QTest::mouseClick(&view(), Qt::LeftButton, {}, label); });
    QVERIFY(steps.run());
    screenshot("room-drawn.png");

    const std::vector<QPointF> points = roomPoints();
    QCOMPARE(points.size(), size_t(4));
    for (const QPointF& c : corners_) QVERIFY2(holds(points, c), lisp("(qs_elec-room-getPoints (entlast))").c_str());
    const double width = corners_[1].x() - corners_[0].x();
    const double height = corners_[0].y() - corners_[3].y();
    QVERIFY(width > 0 && height > 0);
    QCOMPARE(lisp("(equal (qs_elec-room-getArea (entlast)) " + std::to_string(width * height) + " 1e-3)"),
             std::string("T"));
    // The row: the number typed and the area in square feet.
    const std::string rows = roomRows();
    QVERIFY2(rows.find("\"101\"") != std::string::npos, rows.c_str());
    QCOMPARE(lisp("(equal (cdr (assoc \"dArea\" (car (room-withDatabase (function (lambda (db) (projectdb-select db "
                  "\"select dArea from tblRoomL\"))))))) " +
                  std::to_string(width * height / 144.0) + " 1e-3)"),
             std::string("T"));
    QVERIFY(window_->commandLine().transcript().contains("Room 101 drawn."));
  }

  void movesCornerWithGrip() {
    QVERIFY(corners_.size() == 4);
    const QPoint edge = (cornerPixels_[0] + cornerPixels_[3]) / 2 + QPoint(0, 7);
    const QPoint grip = cornerPixels_[2];
    const QPoint to = grip + QPoint(60, 40);
    QPointF target;
    Steps steps(*window_);
    // A click on the outline picks the room and shows its grips; a grip
    // dragged with the button held moves that corner.
    steps.then([&] { QTest::mouseClick(&view(), Qt::LeftButton, {}, edge); })
        .then([&] {
          QVERIFY(!window_->session().picked().empty());
          QVERIFY(view().overlay().grips.size() >= 4);
          screenshot("room-grips.png");
          target = view().toWorld(to);
          QTest::mousePress(&view(), Qt::LeftButton, {}, grip);
          QTest::mouseMove(&view(), grip + QPoint(30, 20));
          QTest::mouseMove(&view(), to);
          QTest::mouseRelease(&view(), Qt::LeftButton, {}, to);
        });
    QVERIFY(steps.run());
    screenshot("room-grip-moved.png");
    const std::vector<QPointF> points = roomPoints();
    QCOMPARE(points.size(), size_t(4));
    QVERIFY(holds(points, target));
    QVERIFY(!holds(points, corners_[2]));
    QVERIFY(holds(points, corners_[0]) && holds(points, corners_[1]) && holds(points, corners_[3]));
    // Still one room row, the drawing's room.
    QCOMPARE(lisp("(length (room-withDatabase (function (lambda (db) (projectdb-select db \"select * from tblRoomL\")))))"),
             std::string("1"));
  }

  void undoTakesBackGripThenRoom() {
    Steps steps(*window_);
    steps.then([&] { type("U"); });
    QVERIFY(steps.run());
    std::vector<QPointF> points = roomPoints();
    QCOMPARE(points.size(), size_t(4));
    for (const QPointF& c : corners_) QVERIFY(holds(points, c));

    Steps again(*window_);
    again.then([&] { type("U"); });
    QVERIFY(again.run());
    screenshot("room-undone.png");
    QCOMPARE(lisp("(entlast)"), std::string("nil"));
    QCOMPARE(roomRows(), std::string("nil"));
    QCOMPARE(view().displayList().strokeCount(), size_t(0));
  }

  // A module dialog typed at the command line comes up as a real window
  // over the main one; a row added with its button and OK reach the project
  // database.
  void dialogOpensAndConfirms() {
    qs::gui::QtDialogDriver qt(window_.get());
    qs::ui::setActiveDriver(&qt);
    std::string title;
    Steps steps(*window_);
    steps.then([&] { type("(qs_elec-customizeDwgLtg \"\")"); }).onDialog([&](QWidget* dialog) {
      title = dialog->objectName().toStdString();
      auto* grid = dialog->findChild<QTableView*>("grid");
      QVERIFY(grid != nullptr);
      QCOMPARE(grid->model()->rowCount(), 5);
      // Add: a new block row, shown at once.
      auto* add = dialog->findChild<QAbstractButton*>("add");
      QVERIFY(add != nullptr);
      QTest::mouseClick(add, Qt::LeftButton);
      // The click reaches the dialog's model through posted events.
      for (int i = 0; i < 5 && grid->model()->rowCount() != 6; ++i) QTest::qWait(20);
      QCOMPARE(grid->model()->rowCount(), 6);
      fs::create_directories(artifacts_);
      QVERIFY(dialog->grab().save(QString::fromStdString((artifacts_ / "dialog.png").string())));
      auto* ok = dialog->findChild<QAbstractButton*>("ok");
      QVERIFY(ok != nullptr);
      QTest::mouseClick(ok, Qt::LeftButton);
    });
    const bool ran = steps.run();
    qs::ui::setActiveDriver(&driver_);
    QVERIFY(ran);
    QCOMPARE(title, std::string("qs_elec:dwgLtgCustomization"));
    QVERIFY(window_->commandLine().transcript().contains("\nT\n"));
    // The six rows are stored, the five of the template unchanged.
    const std::string rows = lisp("(room-withDatabase (function (lambda (db) (mapcar 'cdar (projectdb-select db "
                                  "\"select sDescription from tblDwgLtg order by iSortOrder\")))))");
    QVERIFY2(rows.starts_with("(\"2x4 Troffer\" \"2x2 Troffer\" \"Downlight\" \"Strip\" \"Exit Sign\" "), rows.c_str());
    QCOMPARE(lisp("(length (room-withDatabase (function (lambda (db) (projectdb-select db "
                  "\"select * from tblDwgLtg\")))))"),
             std::string("6"));
  }

  // A ray from another program's drawing runs to the edge of the view, can
  // be picked far from its base, and does not widen the extents.
  void rayRunsToTheEdgeAndIsPicked() {
    AcApDocument* doc = qs::HostApp::instance().documents().mdiActiveDocument();
    QVERIFY(doc != nullptr);
    view().regenerate(doc);
    const std::optional<QRectF> before = view().displayList().extents();
    const QRectF seen = view().visibleWorld();
    const double y = (seen.top() + seen.bottom()) / 2 + seen.height() * 0.13;
    const double x = seen.left() + seen.width() * 0.4;
    auto* ray = new AcDbProxyEntity;
    ray->proxyData().dxfName = "RAY";
    ray->proxyData().items = {{100, "AcDbRay"}, {10, std::to_string(x)}, {20, std::to_string(y)}, {30, "0"},
                              {11, "1"},        {21, "0"},                {31, "0"}};
    AcDbBlockTableRecord* space = nullptr;
    QCOMPARE(acdbOpenObject(space, doc->database()->modelSpaceId(), AcDb::kForWrite), Acad::eOk);
    AcDbObjectId id;
    QCOMPARE(space->appendAcDbEntity(id, ray), Acad::eOk);
    ray->close();
    space->close();
    view().regenerate(doc);
    QVERIFY(view().displayList().extents() == before);
    const double farAlong = seen.right() - seen.width() * 0.02;
    const std::vector<AcDbObjectId> near = view().displayList().entitiesNear(QPointF(farAlong, y), 1e-6 * seen.width());
    QVERIFY(std::find(near.begin(), near.end(), id) != near.end());
    QVERIFY(view().displayList().entitiesNear(QPointF(x - seen.width() * 0.2, y), seen.width() * 0.01).empty());
    const QImage image = view().grab().toImage();
    const QPoint edge = view().toDevice(QPointF(farAlong, y)).toPoint();
    const auto inkNear = [&](QPoint at) {
      for (int dy = -1; dy <= 1; ++dy) {
        if (qGray(image.pixel(at + QPoint(0, dy))) < 128) return true;
      }
      return false;
    };
    QVERIFY(inkNear(edge));
    QVERIFY(!inkNear(view().toDevice(QPointF(x - seen.width() * 0.2, y)).toPoint()));
    screenshot("ray.png");
    AcDbEntity* e = nullptr;
    QCOMPARE(acdbOpenAcDbEntity(e, id, AcDb::kForWrite), Acad::eOk);
    e->erase();
    e->close();
  }

  void closingWhilePromptWaitsCancelsAndAsksToSave() {
    // Something to save.
    QCOMPARE(lisp("(if (entmake '((0 . \"LINE\") (10 0.0 0.0 0.0) (11 100.0 0.0 0.0))) T)"), std::string("T"));
    driver_.queueMessageBoxAnswers({"No"});
    window_->resize(1010, 730);
    Steps steps(*window_);
    steps.then([&] { type("ROOM"); }).then([&] {
      QVERIFY(window_->session().promptLine().contains("Room number"));
      window_->close();
    });
    QVERIFY(steps.run());
    QTRY_VERIFY(!window_->isVisible());
    QVERIFY(window_->commandLine().transcript().contains("*Cancel*"));
    QCOMPARE(driver_.asked.size(), size_t(1));
    QVERIFY(driver_.asked.front().find("Save changes to Job") != std::string::npos);
    // The cancelled ROOM left no row.
    QCOMPARE(roomRows(), std::string("nil"));
    // The next window opens at the size this one closed with.
    window_ = std::make_unique<MainWindow>();
    QCOMPARE(window_->size(), QSize(1010, 730));
  }

  // The command line's transcript beside the screenshots, after each test.
  void cleanup() {
    fs::create_directories(artifacts_);
    QFile out(QString::fromStdString((artifacts_ / "transcript.txt").string()));
    if (out.open(QIODevice::WriteOnly)) out.write(window_->commandLine().transcript().toUtf8());
  }

  void cleanupTestCase() {
    window_.reset();
    qs::ui::setActiveDriver(&qs::ui::headlessDriver());
    qs::HostApp::instance().shutdown();
    std::error_code ec;
    fs::remove_all(project_, ec);
  }
};

QTEST_MAIN(GuiTest)
#include "gui_test.moc"
