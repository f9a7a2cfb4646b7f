// Pictures of dialogs: a dialog drawn from its layout (the places of its
// controls, in dialog units) with its current contents, grids included, so
// users and the documentation can see what a headless run showed.
#pragma once

#include <string>

#include "ui/dialog.h"

namespace qs::ui {

// Writes the dialog as PNG or SVG, chosen by the path's extension (".png",
// ".svg"). Returns "" on success, else why not (another extension, a file
// that cannot be written, a dialog without a layout size).
std::string drawDialog(const Dialog& dialog, const std::string& path);

}  // namespace qs::ui
