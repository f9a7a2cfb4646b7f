#include "gui/dialogs/color_dialog.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "gi/canvas.h"
#include "ui/common_dialogs.h"

namespace qs::gui {

namespace {

QToolButton* swatch(int index, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QStringLiteral("color%1").arg(index));
  b->setToolTip(QStringLiteral("Color %1").arg(index));
  b->setCheckable(true);
  b->setFixedSize(16, 16);
  const gi::Rgb c = gi::indexColor(index);
  b->setStyleSheet(QStringLiteral("QToolButton { background: rgb(%1, %2, %3); border: 1px solid #808080; }"
                                  "QToolButton:checked { border: 2px solid black; }")
                       .arg(c.r)
                       .arg(c.g)
                       .arg(c.b));
  return b;
}

}  // namespace

ColorDialog::ColorDialog(int initial, bool allowByLayer, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("colorDialog"));
  setWindowTitle(QStringLiteral("Select Color"));
  auto* outer = new QVBoxLayout(this);
  auto* group = new QButtonGroup(this);
  group->setExclusive(true);
  auto add = [this, group](QToolButton* b, int index) {
    group->addButton(b, index);
    connect(b, &QToolButton::clicked, this, [this, index] { choose(index); });
  };
  // 10-249: 24 hues of ten shades each.
  auto* hues = new QGridLayout;
  hues->setSpacing(1);
  for (int hue = 0; hue < 24; ++hue) {
    for (int shade = 0; shade < 10; ++shade) {
      const int index = 10 + hue * 10 + shade;
      QToolButton* b = swatch(index, this);
      hues->addWidget(b, shade, hue);
      add(b, index);
    }
  }
  outer->addLayout(hues);
  auto* rest = new QHBoxLayout;
  rest->setSpacing(1);
  for (int index = 1; index <= 9; ++index) {
    QToolButton* b = swatch(index, this);
    rest->addWidget(b);
    add(b, index);
  }
  rest->addSpacing(16);
  for (int index = 250; index <= 255; ++index) {
    QToolButton* b = swatch(index, this);
    rest->addWidget(b);
    add(b, index);
  }
  rest->addStretch(1);
  outer->addLayout(rest);
  if (allowByLayer) {
    auto* logical = new QHBoxLayout;
    for (const auto& [name, index] : {std::pair<const char*, int>{"BYLAYER", 256}, {"BYBLOCK", 0}}) {
      auto* b = new QPushButton(QString::fromLatin1(name), this);
      b->setObjectName(QString::fromLatin1(name));
      b->setAutoDefault(false);
      const int i = index;
      connect(b, &QPushButton::clicked, this, [this, i] { choose(i); });
      logical->addWidget(b);
    }
    logical->addStretch(1);
    outer->addLayout(logical);
  }
  label_ = new QLabel(this);
  label_->setObjectName(QStringLiteral("chosen"));
  outer->addWidget(label_);
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  box->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OK"));
  box->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("Cancel"));
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  outer->addWidget(box);

  const bool logicalColour = initial == 0 || initial == 256;
  if (initial < 0 || initial > 256 || (logicalColour && !allowByLayer)) initial = 7;
  choose(initial);
}

void ColorDialog::choose(int index) {
  chosen_ = index;
  label_->setText(QStringLiteral("Color: ") + QString::fromStdString(ui::colorName(index)));
  for (auto* b : findChildren<QToolButton*>()) {
    b->setChecked(b->objectName() == QStringLiteral("color%1").arg(index));
  }
}

}  // namespace qs::gui
