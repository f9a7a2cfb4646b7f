#include "command_line_widget.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QScrollBar>
#include <QVBoxLayout>

namespace qs::gui {

CommandLineWidget::CommandLineWidget(QWidget* parent)
    : QWidget(parent), history_(new QPlainTextEdit(this)), edit_(new QLineEdit(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  history_->setReadOnly(true);
  history_->setFont(fixed);
  history_->setMaximumBlockCount(5000);
  history_->setFocusPolicy(Qt::NoFocus);
  edit_->setFont(fixed);
  edit_->setObjectName("commandInput");
  edit_->installEventFilter(this);
  layout->addWidget(history_, 1);
  layout->addWidget(edit_);
  connect(edit_, &QLineEdit::returnPressed, this, [this] {
    const QString line = edit_->text();
    edit_->clear();
    if (!line.isEmpty() && (typed_.empty() || typed_.back() != line)) typed_.push_back(line);
    recall_ = typed_.size();
    emit submitted(line);
  });
}

void CommandLineWidget::appendOutput(const QString& text) {
  QTextCursor end(history_->document());
  end.movePosition(QTextCursor::End);
  end.insertText(text);
  history_->verticalScrollBar()->setValue(history_->verticalScrollBar()->maximum());
}

void CommandLineWidget::typeText(const QString& text) {
  edit_->setFocus();
  edit_->insert(text);
}

bool CommandLineWidget::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edit_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
      edit_->clear();
      emit escaped();
      return true;
    }
    if (key->key() == Qt::Key_Up && recall_ > 0) {
      edit_->setText(typed_[--recall_]);
      return true;
    }
    if (key->key() == Qt::Key_Down) {
      if (recall_ + 1 < typed_.size()) {
        edit_->setText(typed_[++recall_]);
      } else {
        recall_ = typed_.size();
        edit_->clear();
      }
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace qs::gui
