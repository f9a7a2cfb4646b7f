#include "gui/dialogs/dialog_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>

#include "ed/host_app.h"
#include "ui/grid.h"

namespace qs::gui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& t) { return t.toStdString(); }

// The area the controls sit in; it tells the window when it changed size so
// the controls follow.
class Canvas : public QWidget {
 public:
  Canvas(QWidget* parent, std::function<void()> resized) : QWidget(parent), resized_(std::move(resized)) {}

 protected:
  void resizeEvent(QResizeEvent*) override { resized_(); }

 private:
  std::function<void()> resized_;
};

QStringList itemsOf(const ui::Control& c) {
  QStringList out;
  for (const std::string& i : c.items) out << q(i);
  return out;
}

QStringList itemsOf(const QComboBox& box) {
  QStringList out;
  for (int i = 0; i < box.count(); ++i) out << box.itemText(i);
  return out;
}

QStringList itemsOf(const QListWidget& list) {
  QStringList out;
  for (int i = 0; i < list.count(); ++i) out << list.item(i)->text();
  return out;
}

ui::ControlRef refOf(const ui::Control& c) { return c.name.empty() ? ui::ControlRef(c.id) : ui::ControlRef(c.name); }

constexpr int kTolerance = 4;  // pixels: edges this close count as the same edge

}  // namespace

DialogWindow::DialogWindow(ui::Dialog& model, QWidget* parent, std::function<bool(const DialogWindow*)> innermost)
    : QDialog(parent), model_(model), innermost_(std::move(innermost)) {
  setObjectName(q(model_.name()));
  setWindowTitle(q(model_.caption()));
  setSizeGripEnabled(true);
  // Dialog units: a quarter of the average character width across, an
  // eighth of the font's height down.
  const QFontMetrics fm(font());
  const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  unitX_ = fm.horizontalAdvance(alphabet) / 52.0 / 4.0;
  unitY_ = fm.height() / 8.0;
  build();
  refresh();
}

DialogWindow::~DialogWindow() = default;

// --- building ---------------------------------------------------------------------

QWidget* DialogWindow::makeWidget(ui::Control& c) {
  const int id = c.id;
  // Inputs name the control as the transcript and refusals should show it.
  const ui::ControlRef ref = refOf(c);
  QWidget* w = nullptr;
  switch (c.kind) {
    case ui::ControlKind::Text: {
      auto* e = new QLineEdit(canvas_);
      connect(e, &QLineEdit::editingFinished, this, [this, e, id, ref] {
        if (refreshing_) return;
        const ui::Control* now = model_.control(id);
        const std::string text = s(e->text());
        if (now == nullptr || !now->enabled || now->text == text) return;
        apply([this, ref, text] { return model_.inputText(ref, text); });
      });
      w = e;
      break;
    }
    case ui::ControlKind::Check: {
      auto* b = new QCheckBox(canvas_);
      connect(b, &QCheckBox::clicked, this, [this, ref](bool on) {
        if (!refreshing_) apply([this, ref, on] { return model_.inputCheck(ref, on); });
      });
      w = b;
      break;
    }
    case ui::ControlKind::Combo: {
      auto* b = new QComboBox(canvas_);
      b->setEditable(c.editable);
      b->setInsertPolicy(QComboBox::NoInsert);
      connect(b, &QComboBox::activated, this, [this, ref](int index) {
        if (!refreshing_) post([this, ref, index] { return model_.inputChooseIndex(ref, index); });
      });
      if (b->lineEdit() != nullptr) {
        QLineEdit* e = b->lineEdit();
        connect(e, &QLineEdit::editingFinished, this, [this, e, id, ref] {
          if (refreshing_) return;
          post([this, e, id, ref]() -> std::string {
            const ui::Control* now = model_.control(id);
            const std::string text = s(e->text());
            if (now == nullptr || !now->enabled || now->text == text) return {};
            return model_.inputText(ref, text);
          });
        });
      }
      w = b;
      break;
    }
    case ui::ControlKind::Button: {
      auto* b = new QPushButton(canvas_);
      connect(b, &QPushButton::clicked, this, [this, id] { press(id); });
      if (id == ui::IDOK) b->setDefault(true);
      w = b;
      break;
    }
    case ui::ControlKind::List: {
      auto* l = new QListWidget(canvas_);
      l->setSelectionMode(QAbstractItemView::SingleSelection);
      connect(l, &QListWidget::currentRowChanged, this, [this, ref](int row) {
        if (!refreshing_ && row >= 0) post([this, ref, row] { return model_.inputChooseIndex(ref, row); });
      });
      w = l;
      break;
    }
    case ui::ControlKind::Grid: {
      if (auto* g = dynamic_cast<ui::Grid*>(c.cells)) {
        auto* model = new GridModel(model_, ref, *g, [this](Input in) { post(std::move(in)); }, this);
        w = new GridView(*model, unitX_, canvas_);
      } else {
        // A cell host of another kind tells nothing about its columns.
        auto* l = new QLabel(QStringLiteral("(this grid cannot be shown)"), canvas_);
        w = l;
      }
      break;
    }
  }
  w->setObjectName(q(c.name));
  return w;
}

void DialogWindow::build() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 4);
  outer->setSpacing(2);
  canvas_ = new Canvas(this, [this] { placeItems(); });
  outer->addWidget(canvas_, 1);

  const auto px = [this](int x, int y, int w, int h) {
    return QRect(static_cast<int>(std::lround(x * unitX_)), static_cast<int>(std::lround(y * unitY_)),
                 static_cast<int>(std::lround(w * unitX_)), static_cast<int>(std::lround(h * unitY_)));
  };
  int right = model_.layoutWidth() > 0 ? px(0, 0, model_.layoutWidth(), 0).width() : 0;
  int bottom = model_.layoutHeight() > 0 ? px(0, 0, 0, model_.layoutHeight()).height() : 0;
  std::vector<size_t> unplaced;
  for (const auto& c : model_.controls()) {
    Item item;
    item.control = c.get();
    item.widget = makeWidget(*c);
    item.stretches = c->kind == ui::ControlKind::Grid || c->kind == ui::ControlKind::List;
    const auto& p = c->place;
    if (p.width > 0 && p.height > 0) {
      item.base = px(p.x, p.y, p.width, p.height);
      // A combo box's placed height counts its drop-down list; the box
      // itself is one line.
      if (c->kind == ui::ControlKind::Combo) item.base.setHeight(item.widget->sizeHint().height());
      right = std::max(right, item.base.right() + 1);
      bottom = std::max(bottom, item.base.bottom() + 1);
    } else {
      unplaced.push_back(items_.size());
    }
    items_.push_back(item);
  }
  // Controls the dialog did not place go below the layout, in their order.
  const int margin = static_cast<int>(std::lround(5 * unitX_));
  int y = bottom + margin;
  const int width = std::max(right - 2 * margin, static_cast<int>(std::lround(200 * unitX_)));
  for (size_t i : unplaced) {
    Item& item = items_[i];
    const QSize hint = item.widget->sizeHint();
    const bool wide = item.control->kind == ui::ControlKind::Text || item.control->kind == ui::ControlKind::Combo ||
                      item.stretches;
    const int h = item.stretches ? static_cast<int>(std::lround(100 * unitY_)) : hint.height();
    item.base = QRect(margin, y, wide ? width : hint.width(), h);
    y += h + margin / 2;
    right = std::max(right, item.base.right() + margin);
    bottom = std::max(bottom, item.base.bottom() + margin);
  }
  baseSize_ = QSize(std::max(right, 1), std::max(bottom, 1));
  canvas_->setMinimumSize(baseSize_);

  // OK and Cancel always exist: a dialog that brings neither gets both.
  if (model_.control(ui::IDOK) == nullptr && model_.control(ui::IDCANCEL) == nullptr) {
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OK"));
    box->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("Cancel"));
    connect(box->button(QDialogButtonBox::Ok), &QPushButton::clicked, this, [this] { press(ui::IDOK); });
    connect(box->button(QDialogButtonBox::Cancel), &QPushButton::clicked, this, [this] { press(ui::IDCANCEL); });
    box->setContentsMargins(margin, 0, margin, 0);
    outer->addWidget(box);
  }
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("status"));
  status_->setContentsMargins(margin, 0, margin, 0);
  status_->setWordWrap(true);
  status_->setStyleSheet(QStringLiteral("color: #a00000"));
  outer->addWidget(status_);
  placeItems();
}

// Controls keep their places when the window grows, except that grids and
// lists on the right or bottom edge grow with it, and what lies right of
// the middle or below those grids moves along.
void DialogWindow::placeItems() {
  if (canvas_ == nullptr) return;
  const int dx = std::max(0, canvas_->width() - baseSize_.width());
  const int dy = std::max(0, canvas_->height() - baseSize_.height());
  int stretchRight = -1, stretchBottom = -1;
  for (const Item& item : items_) {
    if (!item.stretches) continue;
    stretchRight = std::max(stretchRight, item.base.right());
    stretchBottom = std::max(stretchBottom, item.base.bottom());
  }
  const int below = stretchBottom >= 0 ? stretchBottom - kTolerance : baseSize_.height() * 6 / 10;
  for (Item& item : items_) {
    QRect r = item.base;
    if (item.stretches) {
      if (r.right() >= stretchRight - kTolerance) r.setWidth(r.width() + dx);
      if (r.bottom() >= stretchBottom - kTolerance) r.setHeight(r.height() + dy);
    } else {
      if (r.left() >= baseSize_.width() * 6 / 10) r.translate(dx, 0);
      if (r.top() >= below) r.translate(0, dy);
    }
    item.widget->setGeometry(r);
  }
}

// --- model to widgets -------------------------------------------------------------------

void DialogWindow::refreshItem(Item& item) {
  const ui::Control& c = *item.control;
  QWidget* w = item.widget;
  const QSignalBlocker block(w);
  w->setEnabled(c.enabled);
  switch (c.kind) {
    case ui::ControlKind::Text: {
      auto* e = static_cast<QLineEdit*>(w);
      if (s(e->text()) != c.text) e->setText(q(c.text));
      break;
    }
    case ui::ControlKind::Check: {
      auto* b = static_cast<QCheckBox*>(w);
      b->setText(q(c.text));
      b->setChecked(c.checked);
      break;
    }
    case ui::ControlKind::Combo: {
      auto* b = static_cast<QComboBox*>(w);
      if (itemsOf(*b) != itemsOf(c)) {
        b->clear();
        b->addItems(itemsOf(c));
      }
      b->setCurrentIndex(c.selection);
      if (b->isEditable() && s(b->currentText()) != c.text) b->setEditText(q(c.text));
      break;
    }
    case ui::ControlKind::Button:
      static_cast<QPushButton*>(w)->setText(q(c.text));
      break;
    case ui::ControlKind::List: {
      auto* l = static_cast<QListWidget*>(w);
      if (itemsOf(*l) != itemsOf(c)) {
        l->clear();
        l->addItems(itemsOf(c));
      }
      l->setCurrentRow(c.selection);
      break;
    }
    case ui::ControlKind::Grid:
      if (auto* g = dynamic_cast<GridView*>(w)) g->refresh();
      break;
  }
}

void DialogWindow::refresh() {
  if (model_.hasEnded()) return;
  refreshing_ = true;
  setWindowTitle(q(model_.caption()));
  // A dialog that keeps its window disabled takes no input.
  canvas_->setEnabled(model_.isWindowEnabled());
  for (Item& item : items_) refreshItem(item);
  refreshing_ = false;
}

// --- user input -------------------------------------------------------------------------

void DialogWindow::apply(const Input& input) {
  if (model_.hasEnded()) return;
  ++depth_;
  // A handler that disables the dialog and runs an event loop of its own
  // (the editor asking for a point) gets the screen: the window hides until
  // the model enables it again. Another dialog opened by the handler is
  // shown over this one instead.
  QTimer watch;
  watch.setInterval(25);
  connect(&watch, &QTimer::timeout, this, [this] {
    if (!model_.isWindowEnabled() && isVisible() && innermost_(this)) {
      hiddenForInput_ = true;
      hide();
    } else if (model_.isWindowEnabled() && hiddenForInput_ && !model_.hasEnded()) {
      hiddenForInput_ = false;
      show();
    }
  });
  watch.start();
  std::string why;
  try {
    why = input();
  } catch (const std::exception& e) {
    why = e.what();
  }
  watch.stop();
  --depth_;
  if (depth_ == 0 && hiddenForInput_) {
    hiddenForInput_ = false;
    if (!model_.hasEnded()) show();
  }
  if (model_.hasEnded()) {
    hide();
    if (loop_ != nullptr) loop_->quit();
    return;
  }
  status_->setText(q(why));
  if (!why.empty()) {
    const std::string& label = model_.name().empty() ? model_.caption() : model_.name();
    HostApp::instance().print("\n[" + label + "] refused: " + why);
  }
  // The refused widget shows the model's value again, and handlers may have
  // changed any control.
  refresh();
}

void DialogWindow::post(Input input) {
  // An input never runs inside another one (a message box a handler shows
  // runs an event loop): it waits until the running one has returned.
  QTimer::singleShot(depth_ > 0 ? 10 : 0, this, [this, input = std::move(input)] {
    if (depth_ > 0) {
      post(input);
    } else {
      apply(input);
    }
  });
}

bool DialogWindow::flushTexts() {
  for (Item& item : items_) {
    const ui::Control& c = *item.control;
    if (!c.enabled) continue;
    QLineEdit* e = nullptr;
    if (c.kind == ui::ControlKind::Text) e = static_cast<QLineEdit*>(item.widget);
    if (c.kind == ui::ControlKind::Combo && c.editable) e = static_cast<QComboBox*>(item.widget)->lineEdit();
    if (e == nullptr || s(e->text()) == c.text) continue;
    const ui::ControlRef ref = refOf(c);
    const std::string text = s(e->text());
    bool taken = false;
    apply([this, ref, text, &taken] {
      std::string why = model_.inputText(ref, text);
      taken = why.empty();
      return why;
    });
    if (!taken || model_.hasEnded()) return false;
  }
  return true;
}

void DialogWindow::press(int id) {
  if (refreshing_ || model_.hasEnded()) return;
  // Text typed but not yet taken counts before a button acts; Cancel
  // throws it away.
  if (id != ui::IDCANCEL && !flushTexts()) return;
  const ui::Control* c = model_.control(id);
  const ui::ControlRef ref = c != nullptr ? refOf(*c) : ui::ControlRef(id);
  apply([this, ref] { return model_.inputPress(ref); });
}

void DialogWindow::reject() { press(ui::IDCANCEL); }

void DialogWindow::keyPressEvent(QKeyEvent* event) {
  // Enter in a grid ends the cell's edit, not the dialog.
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && event->modifiers() == Qt::NoModifier) {
    for (QWidget* w = focusWidget(); w != nullptr && w != this; w = w->parentWidget()) {
      if (dynamic_cast<GridView*>(w) != nullptr) {
        event->accept();
        return;
      }
    }
  }
  QDialog::keyPressEvent(event);
}
void DialogWindow::accept() { press(ui::IDOK); }

// --- geometry -----------------------------------------------------------------------------

void DialogWindow::reportGeometry() {
  if (!tracking_ || !isVisible() || hiddenForInput_ || model_.hasEnded() || !model_.isWindowEnabled()) return;
  const ui::Geometry g{pos().x(), pos().y(), width(), height()};
  if (!(g == model_.geometry())) model_.inputMove(g);
}

void DialogWindow::moveEvent(QMoveEvent* event) {
  QDialog::moveEvent(event);
  reportGeometry();
}

void DialogWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  reportGeometry();
}

void DialogWindow::runUntilEnded() {
  const ui::Geometry g = model_.geometry();
  adjustSize();
  if (g.width > 0 && g.height > 0) resize(g.width, g.height);
  // (0, 0) is no place: such a window opens centred over its parent.
  if (g.x != 0 || g.y != 0) move(g.x, g.y);
  setWindowModality(Qt::ApplicationModal);
  show();
  raise();
  activateWindow();
  QEventLoop loop;
  loop_ = &loop;
  // Only what happens after the window is up is the user's doing.
  openedAt_ = QRect(pos(), size());
  QTimer::singleShot(0, this, [this] { tracking_ = true; });
  // The dialog may also be ended from outside its window.
  QTimer ended;
  connect(&ended, &QTimer::timeout, &loop, [this, &loop] {
    if (model_.hasEnded()) loop.quit();
  });
  ended.start(100);
  while (!model_.hasEnded()) loop.exec(QEventLoop::DialogExec);
  ended.stop();
  // Moves the window system reported late (or before the window was
  // tracked) still count: the window's last place is what is remembered.
  if (QRect(pos(), size()) != openedAt_ && model_.isWindowEnabled()) {
    model_.inputMove(ui::Geometry{pos().x(), pos().y(), width(), height()});
  }
  loop_ = nullptr;
  tracking_ = false;
  hide();
}

}  // namespace qs::gui
