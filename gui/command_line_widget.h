// The command line under the drawing: what the editor printed (prompts,
// answers, messages) above a line to type in. Enter gives the line, Esc
// cancels, Up and Down step through the lines typed before.
#pragma once

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

#include <vector>

namespace qs::gui {

class CommandLineWidget : public QWidget {
  Q_OBJECT

 public:
  explicit CommandLineWidget(QWidget* parent = nullptr);
  void appendOutput(const QString& text);
  QLineEdit* editor() const { return edit_; }
  QString transcript() const { return history_->toPlainText(); }
  // Types text into the line (keys pressed over the drawing).
  void typeText(const QString& text);

 signals:
  void submitted(QString line);
  void escaped();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPlainTextEdit* history_;
  QLineEdit* edit_;
  std::vector<QString> typed_;
  size_t recall_ = 0;
};

}  // namespace qs::gui
