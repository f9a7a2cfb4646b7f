// The window of one running dialog: a QDialog whose widgets are built from
// the dialog's controls, placed where the dialog places them (dialog units
// scaled by the window font) and refreshed from the model after each input.
#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>
#include <string>
#include <vector>

#include "gui/dialogs/grid_view.h"
#include "ui/dialog.h"

class QEventLoop;
class QLabel;

namespace qs::gui {

class DialogWindow : public QDialog {
 public:
  // innermost: whether this window is the innermost running dialog (a
  // window only hides itself for a nested loop that is not another dialog).
  DialogWindow(ui::Dialog& model, QWidget* parent, std::function<bool(const DialogWindow*)> innermost);
  ~DialogWindow() override;

  // Shows the window at the model's geometry and runs its event loop until
  // the dialog has ended.
  void runUntilEnded();

  // Runs one user input through the model now: a refusal is shown on the
  // status line and the widgets are refreshed from the model either way.
  void apply(const Input& input);
  // The same, from the event loop once the current Qt handler returns.
  void post(Input input);
  // Widgets from the model.
  void refresh();

  ui::Dialog& model() const { return model_; }
  // Dialog units in pixels for this window's font.
  double unitX() const { return unitX_; }
  double unitY() const { return unitY_; }

 protected:
  void reject() override;
  void accept() override;
  void keyPressEvent(QKeyEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Item {
    ui::Control* control = nullptr;
    QWidget* widget = nullptr;
    QRect base;  // pixels, at the layout's own size
    bool stretches = false;
  };
  void build();
  QWidget* makeWidget(ui::Control& c);
  void refreshItem(Item& item);
  void placeItems();
  // Sends typed text the model has not seen yet (before a button acts on
  // it); false when the dialog refused it.
  bool flushTexts();
  void press(int id);
  void reportGeometry();

  ui::Dialog& model_;
  std::function<bool(const DialogWindow*)> innermost_;
  QWidget* canvas_ = nullptr;
  QLabel* status_ = nullptr;
  std::vector<Item> items_;
  QSize baseSize_;
  QRect openedAt_;  // where the window first stood
  QEventLoop* loop_ = nullptr;
  double unitX_ = 1.75;
  double unitY_ = 2.0;
  bool tracking_ = false;
  bool refreshing_ = false;
  bool hiddenForInput_ = false;
  int depth_ = 0;  // inputs running (they may nest through event loops)
};

}  // namespace qs::gui
