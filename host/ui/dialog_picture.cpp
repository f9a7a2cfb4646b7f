#include "ui/dialog_picture.h"

#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <filesystem>

#include "ui/grid.h"

namespace qs::ui {

namespace {

// Pixels per dialog unit, for the usual 8-point dialog font at 1.5x.
constexpr double kX = 2.25;
constexpr double kY = 2.4375;
constexpr double kTitle = 26.0;
constexpr double kFont = 12.0;
constexpr double kRow = 20.0;  // grid row height in pixels

void rgb(cairo_t* cr, int r, int g, int b) { cairo_set_source_rgb(cr, r / 255.0, g / 255.0, b / 255.0); }

void box(cairo_t* cr, double x, double y, double w, double h, int fill, int edge = 128) {
  rgb(cr, fill >> 16, (fill >> 8) & 255, fill & 255);
  cairo_rectangle(cr, x, y, w, h);
  cairo_fill(cr);
  rgb(cr, edge, edge, edge);
  cairo_rectangle(cr, x + 0.5, y + 0.5, w - 1, h - 1);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

// Text clipped to a box, left-aligned or centred, vertically centred.
void label(cairo_t* cr, const std::string& text, double x, double y, double w, double h, bool centre = false,
           bool bold = false) {
  cairo_save(cr);
  cairo_rectangle(cr, x, y, w, h);
  cairo_clip(cr);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, kFont);
  cairo_text_extents_t ext;
  cairo_text_extents(cr, text.c_str(), &ext);
  double tx = centre ? x + (w - ext.x_advance) / 2 : x + 3;
  rgb(cr, 0, 0, 0);
  cairo_move_to(cr, tx, y + h / 2 + kFont * 0.35);
  cairo_show_text(cr, text.c_str());
  cairo_restore(cr);
}

void drawCheck(cairo_t* cr, double x, double y, bool checked) {
  box(cr, x, y, 12, 12, 0xffffff, 80);
  if (!checked) return;
  cairo_move_to(cr, x + 2.5, y + 6);
  cairo_line_to(cr, x + 5, y + 9.5);
  cairo_line_to(cr, x + 10, y + 2.5);
  cairo_set_line_width(cr, 2);
  rgb(cr, 0, 0, 0);
  cairo_stroke(cr);
}

void drawArrow(cairo_t* cr, double x, double y, double h) {
  box(cr, x, y, 14, h, 0xe0e0e0);
  cairo_move_to(cr, x + 3, y + h / 2 - 2);
  cairo_line_to(cr, x + 11, y + h / 2 - 2);
  cairo_line_to(cr, x + 7, y + h / 2 + 3);
  cairo_close_path(cr);
  rgb(cr, 0, 0, 0);
  cairo_fill(cr);
}

void drawGrid(cairo_t* cr, const Grid& g, double x, double y, double w, double h) {
  box(cr, x, y, w, h, 0xffffff, 100);
  cairo_save(cr);
  cairo_rectangle(cr, x + 1, y + 1, w - 2, h - 2);
  cairo_clip(cr);
  // Header row.
  double cx = x + 1;
  std::vector<std::pair<int, double>> cols;  // column, left edge
  for (int c = 0; c < g.columnCount(); ++c) {
    const GridColumn& col = g.column(c);
    if (col.hidden()) continue;
    double cw = col.width * kX;
    box(cr, cx, y + 1, cw, kRow, g.isColumnHighlighted(col.field) ? 0xffe060 : 0xd8d8d8, 150);
    label(cr, col.caption, cx, y + 1, cw, kRow, true, true);
    cols.emplace_back(c, cx);
    cx += cw;
  }
  double ry = y + 1 + kRow;
  for (int r = 0; r < g.rowCount() && ry < y + h; ++r) {
    if (!g.isRowVisible(r)) continue;
    bool current = r == g.currentRow();
    for (size_t i = 0; i < cols.size(); ++i) {
      const GridColumn& col = g.column(cols[i].first);
      double left = cols[i].second, cw = col.width * kX;
      int fill = current ? 0xdde8ff : (g.isCellReadOnly(r, col.field) ? 0xf2f2f2 : 0xffffff);
      if (g.isColumnHighlighted(col.field)) fill = 0xfff4b0;
      box(cr, left, ry, cw, kRow, fill, 200);
      double indent = 0;
      if (i == 0 && g.level(r) > 1) indent = (g.level(r) - 1) * 14.0;
      if (i == 0 && g.isNode(r)) {
        label(cr, g.isExpanded(r) ? "-" : "+", left + indent, ry, 12, kRow, true, true);
        indent += 12;
      }
      std::string t = g.text(r, col.field);
      CellKind k = g.cellKind(r, col.field);
      if (k == CellKind::Check) {
        drawCheck(cr, left + (cw - 12) / 2, ry + (kRow - 12) / 2, g.isChecked(r, col.field));
      } else {
        label(cr, t, left + indent, ry, cw - indent - (k >= CellKind::YesNo ? 14 : 0), kRow);
        if (k != CellKind::Text && k != CellKind::Number && !g.isCellReadOnly(r, col.field)) {
          drawArrow(cr, left + cw - 14, ry + 2, kRow - 4);
        }
      }
    }
    ry += kRow;
  }
  cairo_restore(cr);
}

void drawControl(cairo_t* cr, const Control& c, double x, double y, double w, double h) {
  switch (c.kind) {
    case ControlKind::Text:
      box(cr, x, y, w, h, c.enabled ? 0xffffff : 0xeeeeee);
      label(cr, c.text, x, y, w, h);
      break;
    case ControlKind::Check:
      drawCheck(cr, x, y + (h - 12) / 2, c.checked);
      label(cr, c.text, x + 14, y, w - 14, h);
      break;
    case ControlKind::Combo: {
      box(cr, x, y, w, h, 0xffffff);
      std::string t = c.editable || c.selection < 0 || c.selection >= static_cast<int>(c.items.size())
                          ? c.text
                          : c.items[c.selection];
      label(cr, t, x, y, w - 16, h);
      drawArrow(cr, x + w - 15, y + 1, h - 2);
      break;
    }
    case ControlKind::Button:
      box(cr, x, y, w, h, c.enabled ? 0xe8e8e8 : 0xf4f4f4, 90);
      label(cr, c.text, x, y, w, h, true);
      break;
    case ControlKind::List: {
      box(cr, x, y, w, h, 0xffffff);
      double ly = y + 1;
      for (size_t i = 0; i < c.items.size() && ly + 16 <= y + h; ++i, ly += 16) {
        if (static_cast<int>(i) == c.selection) box(cr, x + 1, ly, w - 2, 16, 0xdde8ff, 255);
        label(cr, c.items[i], x + 1, ly, w - 2, 16);
      }
      break;
    }
    case ControlKind::Grid:
      if (const auto* g = dynamic_cast<const Grid*>(c.cells)) {
        drawGrid(cr, *g, x, y, w, h);
      } else {
        box(cr, x, y, w, h, 0xffffff);
      }
      break;
  }
}

}  // namespace

std::string drawDialog(const Dialog& dialog, const std::string& path) {
  if (dialog.layoutWidth() <= 0 || dialog.layoutHeight() <= 0) return "the dialog has no layout size";
  std::string ext = std::filesystem::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char ch) { return std::tolower(ch); });
  double width = dialog.layoutWidth() * kX;
  double height = dialog.layoutHeight() * kY + kTitle;
  cairo_surface_t* surface = nullptr;
  if (ext == ".png") {
    surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(width), static_cast<int>(height));
  } else if (ext == ".svg") {
    surface = cairo_svg_surface_create(path.c_str(), width, height);
  } else {
    return "pictures are .png or .svg files";
  }
  cairo_t* cr = cairo_create(surface);
  box(cr, 0, 0, width, height, 0xf0f0f0, 60);
  box(cr, 0, 0, width, kTitle, 0x3b5b8c, 60);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, 13);
  rgb(cr, 255, 255, 255);
  cairo_move_to(cr, 8, kTitle / 2 + 4.5);
  cairo_show_text(cr, dialog.caption().c_str());
  for (const auto& c : dialog.controls()) {
    if (c->place.width <= 0 || c->place.height <= 0) continue;
    drawControl(cr, *c, c->place.x * kX, kTitle + c->place.y * kY, c->place.width * kX, c->place.height * kY);
  }
  cairo_destroy(cr);
  std::string why;
  if (ext == ".png") {
    if (cairo_surface_write_to_png(surface, path.c_str()) != CAIRO_STATUS_SUCCESS) why = "cannot write " + path;
  } else {
    cairo_surface_finish(surface);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) why = "cannot write " + path;
  }
  cairo_surface_destroy(surface);
  return why;
}

}  // namespace qs::ui
