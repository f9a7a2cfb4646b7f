// Pictures of a drawing: model space drawn through world drawing into an
// SVG, PNG or PDF file, fitted to what is visible; and plots, the same
// drawing on a sheet of paper at a scale.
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

// How colours come out on white paper: as they are, darkened where they
// would be too light to read (yellow, cyan, light greys), or all black.
enum class PlotColors { Screen, Color, Monochrome };

struct PlotSettings {
  // Paper size in points, portrait (width <= height); 0 for the plain
  // picture page of 1200 x 900 points (1600 x 1200 pixels as PNG).
  double paperWidthPt = 0.0;
  double paperHeightPt = 0.0;
  std::string paperName;
  bool landscape = true;
  // Points of paper per drawing unit; 0 fits the area into the page.
  double pointsPerUnit = 0.0;
  std::string scaleText = "fit";
  // Millimetres kept clear on each side: left, bottom, right, top. Negative
  // values take the default: 10 mm on paper, 5 % of the plain page.
  double margins[4] = {-1.0, -1.0, -1.0, -1.0};
  enum class Area { Extents, Window, View } area = Area::Extents;
  Box window{0.0, 0.0, 0.0, 0.0};
  std::string view;
  PlotColors colors = PlotColors::Color;
  // Real text in a system font, else the stroke font.
  bool fontText = true;
  double dpi = 96.0;  // PNG resolution
};

// Sets one plot setting from its name and text, as `qscad render` options
// and the PLOT command take them (paper, orientation, scale, margins, area,
// window, view, colors, text, dpi). Returns the error, empty on success.
// A scale naming inches or feet (1/8" = 1'-0") needs the drawing's units: it
// is kept as text and resolved when the plot is made.
std::string setPlotOption(PlotSettings& settings, const std::string& name, const std::string& value);

// The paper size (portrait, in points) of a name: ANSI A to E (also just
// "A" .. "E"), ISO A4 to A0 ("A4" .. "A0"), in any case, with a space, dash
// or nothing between the parts. False for an unknown name.
bool paperSize(const std::string& name, double& widthPt, double& heightPt);

// Points of paper per drawing unit for a scale: "1:100" (a millimetre on
// paper per 100 units), "1/8\" = 1'-0\"" or "3mm = 1m" (paper length = drawing
// length, the drawing length converted to the drawing's units by $INSUNITS,
// inches when unset). False, with the error, for anything else.
bool parseScale(const std::string& text, int insunits, double& pointsPerUnit, std::string& error);

// Plots model space onto the paper of the settings. Returns the error, or an
// empty string on success.
std::string plotModelSpace(AcDbDatabase& db, const std::string& outPath, const PlotSettings& settings);

// The model space entities a picture cannot show, by kind: "not drawn:
// 2 3DSOLID, 1 REGION" (kinds in name order); empty when all are drawn.
// Objects of absent plug-in modules without proxy graphics count by their
// DXF name.
std::string notDrawnSummary(AcDbDatabase& db);

// A colour as it comes out on white paper in the given mode.
Rgb plotColor(Rgb color, PlotColors mode);

}  // namespace qs::gi
