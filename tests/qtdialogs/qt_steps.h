// Driving modal windows from a test: a dialog's doModal blocks in its own
// event loop, so what the user does is queued beforehand as a step that runs
// once the next modal window is up. A watchdog closes windows a failed step
// left open, so a broken test fails instead of hanging.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "gui/dialogs/qt_dialog_driver.h"

namespace qtsteps {

using Step = std::function<void(QWidget*)>;

inline void closeModals() {
  for (int i = 0; i < 10; ++i) {
    QWidget* w = QApplication::activeModalWidget();
    if (w == nullptr) return;
    w->close();
    QCoreApplication::processEvents();
  }
}

struct Waiter {
  Step step;
  QPointer<QWidget> previous;
  bool hasPrevious = false;
  QElapsedTimer clock;
};

inline void poll(Waiter* w) {
  QWidget* m = QApplication::activeModalWidget();
  const bool isNew = m != nullptr && m->isVisible() && (!w->hasPrevious || m != w->previous.data());
  if (isNew) {
    Step step = std::move(w->step);
    delete w;
    step(m);
    return;
  }
  if (w->clock.elapsed() > 10000) {
    delete w;
    ADD_FAILURE() << "no modal window appeared";
    closeModals();
    return;
  }
  QTimer::singleShot(10, [w] { poll(w); });
}

// Runs step on the next modal window that is not previous (a message box
// over a dialog: previous is the dialog).
inline void onNextModal(Step step, QWidget* previous = nullptr) {
  auto* w = new Waiter{std::move(step), previous, previous != nullptr, {}};
  w->clock.start();
  QTimer::singleShot(0, [w] { poll(w); });
}

// Lets posted inputs and refreshes run.
inline void settle(int ms = 30) {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::processEvents();
    QTest::qWait(ms / 3 + 1);
  }
}

template <class T = QWidget>
T* find(QWidget* root, const char* name) {
  T* w = root->findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(w, nullptr) << "no widget " << name << " in " << root->objectName().toStdString();
  return w;
}

inline void click(QWidget* root, const char* name) {
  if (auto* b = find<QAbstractButton>(root, name)) QTest::mouseClick(b, Qt::LeftButton);
}

// Keeps a picture of a window as a test artefact; the path.
inline std::string shoot(QWidget* w, const std::string& name) {
  QDir().mkpath(QStringLiteral(QS_SHOTS_DIR));
  const QString path = QStringLiteral(QS_SHOTS_DIR) + QLatin1Char('/') + QString::fromStdString(name) + ".png";
  EXPECT_TRUE(w->grab().save(path)) << path.toStdString();
  return path.toStdString();
}

// Installs the Qt driver for a test and a watchdog against hanging.
class QtDriverScope {
 public:
  QtDriverScope() {
    qs::ui::setActiveDriver(&driver);
    watchdog.setInterval(20000);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
      if (QApplication::activeModalWidget() == nullptr) return;
      ADD_FAILURE() << "a window was left open: closed by the watchdog";
      closeModals();
    });
    watchdog.start();
  }
  ~QtDriverScope() { qs::ui::setActiveDriver(&qs::ui::headlessDriver()); }
  qs::gui::QtDialogDriver driver;
  QTimer watchdog;
};

}  // namespace qtsteps
