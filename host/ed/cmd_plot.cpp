// PLOT: model space onto paper, with the settings `qscad render` takes. The
// settings are asked one at a time from a menu of keywords; Enter at the menu
// plots. They are remembered for the next PLOT in this session.
#include <cstring>
#include <filesystem>
#include <string>

#include "ed/commands.h"
#include "ed/document.h"
#include "ed/host_app.h"
#include "gi/render.h"

namespace qs::ed {

namespace {

void say(const std::string& text) { HostApp::instance().print(text); }

gi::PlotSettings& remembered() {
  static gi::PlotSettings settings;
  return settings;
}

std::string describe(const gi::PlotSettings& s) {
  std::string text = "\nPaper: " + (s.paperName.empty() ? std::string("plain page") : s.paperName) + ", " +
                     (s.landscape ? "landscape" : "portrait") + ", scale " + s.scaleText + ", area ";
  switch (s.area) {
    case gi::PlotSettings::Area::Extents: text += "extents"; break;
    case gi::PlotSettings::Area::Window: text += "window"; break;
    case gi::PlotSettings::Area::View: text += "view " + s.view; break;
  }
  text += s.colors == gi::PlotColors::Monochrome ? ", monochrome" : s.colors == gi::PlotColors::Color ? ", color" : ", screen colors";
  text += s.fontText ? ", font text." : ", stroke text.";
  return text;
}

CommandStatus plotCommand() {
  AcApDocument* doc = HostApp::instance().documents().curDocument();
  if (doc == nullptr || doc->database() == nullptr) return CommandStatus::Cancelled;
  std::filesystem::path suggested = doc->fileName();
  suggested.replace_extension(".pdf");
  char file[1024] = {0};
  const std::string filePrompt = "\nPlot file <" + suggested.string() + ">: ";
  if (acedGetString(1, filePrompt.c_str(), file, sizeof file) != RTNORM) return CommandStatus::Cancelled;
  const std::string out = file[0] == '\0' ? suggested.string() : std::string(file);

  gi::PlotSettings settings = remembered();
  for (;;) {
    say(describe(settings));
    acedInitGet(0, "Paper Orientation Scale Margins Window View Extents Colors Text Dpi");
    char kw[64] = {0};
    const int rc = acedGetKword(
        "\nChange a setting [Paper/Orientation/Scale/Margins/Window/View/Extents/Colors/Text/Dpi] <Plot>: ", kw,
        sizeof kw);
    if (rc == RTNONE || (rc == RTNORM && kw[0] == '\0')) break;
    if (rc != RTNORM) return CommandStatus::Cancelled;
    std::string name = kw;
    if (name == "Extents") {
      (void)gi::setPlotOption(settings, "area", "extents");
      continue;
    }
    static const std::pair<const char*, const char*> kPrompts[] = {
        {"Paper", "\nPaper size (ANSI A..E, ISO A4..A0, None): "},
        {"Orientation", "\nOrientation (Landscape or Portrait): "},
        {"Scale", "\nScale (Fit, 1:100, 1/8\" = 1'-0\"): "},
        {"Margins", "\nMargins in millimetres (one value, or left,bottom,right,top): "},
        {"Window", "\nWindow corners x1,y1,x2,y2: "},
        {"View", "\nView name: "},
        {"Colors", "\nColors (Color, Monochrome or Screen): "},
        {"Text", "\nText (Font or Strokes): "},
        {"Dpi", "\nPNG resolution in dots per inch: "},
    };
    const char* prompt = "\nValue: ";
    for (const auto& [key, text] : kPrompts) {
      if (name == key) prompt = text;
    }
    char value[512] = {0};
    if (acedGetString(1, prompt, value, sizeof value) != RTNORM) return CommandStatus::Cancelled;
    if (std::string why = gi::setPlotOption(settings, name, value); !why.empty()) say("\n" + why + ".");
  }
  remembered() = settings;
  const std::string error = gi::plotModelSpace(*doc->database(), out, settings);
  if (!error.empty()) {
    say("\n" + error + ".");
    return CommandStatus::Cancelled;
  }
  say("\nPlotted to " + out + ".");
  if (const std::string missing = gi::notDrawnSummary(*doc->database()); !missing.empty()) say("\n" + missing + ".");
  return CommandStatus::Done;
}

}  // namespace

void installPlotCommand(CommandRegistry& registry) { registry.add("PLOT", plotCommand, kCmdNoUndo); }

}  // namespace qs::ed
