// The colour dialog: the 255 index colours as swatches (the 240 hues in 24
// columns of ten shades, then the nine standard colours and the six greys),
// and BYLAYER and BYBLOCK when they are offered. Swatches are named
// "color<N>", the two logical colours "BYLAYER" and "BYBLOCK".
#pragma once

#include <QDialog>

class QLabel;

namespace qs::gui {

class ColorDialog : public QDialog {
 public:
  ColorDialog(int initial, bool allowByLayer, QWidget* parent);
  // 1-255, 0 for BYBLOCK, 256 for BYLAYER.
  int chosen() const { return chosen_; }
  void choose(int index);

 private:
  int chosen_ = 7;
  QLabel* label_ = nullptr;
};

}  // namespace qs::gui
