// Pictures of a drawing: model space drawn through world drawing into an
// SVG, PNG or PDF file, fitted to what is visible.
#pragma once

#include <optional>
#include <string>

#include "gi/canvas.h"

class AcDbDatabase;

namespace qs::gi {

struct RenderOptions {
  int pixelWidth = 1600;
  int pixelHeight = 1200;
  // Fraction of the page kept clear on every side.
  double margin = 0.05;
  // On a dark background colour 7 draws white instead of black.
  Rgb background{255, 255, 255};
  // The part of model space to draw (ZOOM and PAN set one); the drawing's
  // extents when empty.
  std::optional<Box> window;
};

// The extents of what renderModelSpace draws (visible layers only); empty
// for a drawing with nothing to draw.
std::optional<Box> modelSpaceExtents(AcDbDatabase& db);

// The format a file name asks for by its extension (.svg, .png, .pdf, in any
// case); false when it names none of them.
bool formatFromPath(const std::string& path, Format& format);

// Draws every visible entity of model space that lies on a layer that is
// neither off nor frozen, fitted into the page. An empty drawing gives a
// blank page. Returns the error, or an empty string on success.
std::string renderModelSpace(AcDbDatabase& db, const std::string& outPath, Format format,
                             const RenderOptions& options = {});
// The format from the file's extension.
std::string renderModelSpace(AcDbDatabase& db, const std::string& outPath, const RenderOptions& options = {});

}  // namespace qs::gi
