// qscad-gui: the desktop front end. Takes the options qscad does, the
// drawings to open named plainly (qscad gui starts it).
#include <QApplication>
#include <QTimer>

#include <cstring>
#include <iostream>
#include <memory>
#include <vector>

#include "app/session.h"
#include "ed/host_app.h"
#include "main_window.h"
#include "ui/driver.h"
#ifdef QS_HAVE_QT_DIALOGS
#include "gui/dialogs/qt_dialog_driver.h"
#endif

namespace {

const char* kUsage =
    "usage: qscad gui [options] [DRAWING...]\n"
    "  the desktop window: the drawings named (the first one shown), else Drawing1.dxf\n"
    "options: --module FILE, --no-module, --lisp FILE, --new-drawing PATH, --input FILE, as qscad run takes them\n"
    "  --screenshot PNG  open the window, draw the drawing at its extents, save the window to PNG and leave\n";

}  // namespace

int main(int argc, char** argv) {
  // --help is checked before any Qt setup and prints the usage alone.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::cout << kUsage;
      return 0;
    }
  }
  QApplication app(argc, argv);
  QCoreApplication::setOrganizationName("qscad");
  QCoreApplication::setApplicationName("qscad-gui");
  // The same options as every other qscad command, and a screenshot.
  std::vector<char*> args{argv[0], const_cast<char*>("gui")};
  std::string screenshot;
  for (int i = 1; i < argc; ++i) {
    // A trailing --screenshot with no file after it falls through and is passed on to parse.
    if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) {
      screenshot = argv[++i];
      continue;
    }
    args.push_back(argv[i]);
  }
  qs::app::Options options;
  std::string error;
  if (!qs::app::parse(static_cast<int>(args.size()), args.data(), options, error)) {
    std::cerr << "qscad gui: " << error << "\n" << kUsage;
    return 2;
  }
  qs::HostApp& host = qs::HostApp::instance();
  // If the session cannot start, the host is shut down and the exit status is 1.
  if (!qs::app::startSession(options)) {
    host.shutdown();
    return 1;
  }
  int status = 0;
  {
    qs::gui::MainWindow window;
#ifdef QS_HAVE_QT_DIALOGS
    qs::gui::QtDialogDriver dialogs(&window);
    qs::ui::setActiveDriver(&dialogs);
#endif
    window.show();
    if (!screenshot.empty()) {
      // Runs on the first event-loop turn after show(); a PNG that cannot be written makes the
      // exit status 1.
      QTimer::singleShot(0, &window, [&window, &screenshot, &status] {
        window.zoomExtents();
        if (!window.grab().save(QString::fromStdString(screenshot))) {
          std::cerr << "qscad gui: cannot write \"" << screenshot << "\"\n";
          status = 1;
        }
        QApplication::exit(status);
      });
    }
    const int exitCode = QApplication::exec();
    // A failed screenshot's status takes precedence over the event loop's exit code.
    if (status == 0) status = exitCode;
    qs::ui::setActiveDriver(&qs::ui::headlessDriver());
  }
  host.shutdown();
  return status;
}
