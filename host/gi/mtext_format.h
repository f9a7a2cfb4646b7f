// Multi-line text with its inline formatting: the contents read into styled
// runs, and the runs laid out in lines, wrapped in the reference width.
//
// Codes understood (each one running to its ';' where it takes a value):
//   \f and \F  font: "\fFamily|b1|i1|c0|p34;" (bold and italic flags), or a
//              stroke font file ("\Ftxt.shx;") which means the stroke font;
//   \H         cap height, absolute ("\H2.5;") or relative ("\H0.5x;");
//   \W         width factor, \Q oblique angle (degrees), \T tracking
//              (the advance of every character is spread by the factor);
//   \C         colour by index, \c true colour as 0xRRGGBB in decimal;
//   \L \l \O \o \K \k  underline, overline, strike-through on and off;
//   \S         stacked text: "\S1/2;" a fraction with a bar, "\S+0.1^-0.2;"
//              a tolerance stack without one, "\S3#4;" a diagonal fraction;
//   \A         how runs of different heights sit on their line: 0 on the
//              common baseline, 1 centred, 2 along the top;
//   \p         paragraph settings; its "q" part ("\pxqc;") aligns the
//              paragraph left (l), centre (c) or right (r);
//   \P and a line feed  new paragraph; \~ non-breaking space;
//   { }        a group: formatting inside it ends with it;
//   \\ \{ \}   the characters themselves; \U+XXXX a Unicode character;
//   %%d %%p %%c %%% %%nnn  special characters.
// An unknown escape is kept literally so that it stays visible.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gi/types.h"

namespace qs::gi {

struct MTextStyle {
  std::string font;  // family; empty: the stroke font / the default face
  bool bold = false;
  bool italic = false;
  double height = 1.0;  // cap height, world units
  double widthFactor = 1.0;
  double oblique = 0.0;  // radians
  double tracking = 1.0;
  int colorIndex = -1;  // -1: the entity's own colour
  bool trueColor = false;
  std::uint8_t r = 0, g = 0, b = 0;
  bool underline = false;
  bool overline = false;
  bool strike = false;
  int valign = 0;  // 0 baseline, 1 centre, 2 top
  bool sameLook(const MTextStyle& o) const;
};

// A stretch of text in one style, or one stacked pair.
struct MTextRun {
  MTextStyle style;
  std::string text;  // plain UTF-8 (for a stack: empty)
  bool stacked = false;
  std::string top, bottom;
  char stackKind = '/';  // '/', '^' or '#'
};

struct MTextParagraph {
  std::vector<MTextRun> runs;
  int align = -1;  // 0 left, 1 centre, 2 right; -1 as the attachment says
  double height = 1.0;  // the cap height where it starts (an empty one is this tall)
};

std::vector<MTextParagraph> parseMTextRuns(std::string_view contents, const MTextStyle& base);

// A piece of one line in one style, placed in the text's own frame: the
// insertion point at the origin, x along the text, y up.
struct MTextPiece {
  MTextStyle style;  // height etc. as drawn (stacks: the smaller height)
  std::string text;
  Pt baseline;  // start of the piece's baseline
  double width = 0.0;
};

// A straight stroke the text draws besides its characters: underlines,
// overlines, strike-throughs and fraction bars.
struct MTextRule {
  MTextStyle style;
  Pt a, b;
};

struct MTextLayout {
  std::vector<MTextPiece> pieces;
  std::vector<MTextRule> rules;
  std::vector<std::string> lines;  // each line's plain text
  std::vector<Pt> lineStarts;      // where each line's baseline starts
  std::vector<double> lineWidths;
  double width = 0.0;   // the widest line
  double height = 0.0;  // top of the first line's capitals to the last baseline
  double left = 0.0;    // the box: left edge and top edge in the frame
  double top = 0.0;
};

// Lays the paragraphs out as multi-line text: attachment 1..9 as in
// layoutText (stroke_font.h); boxWidth wraps (0 or >= 10000: no wrapping);
// lines are spaced by 5/3 of their tallest run times the spacing factor.
MTextLayout layoutMTextRuns(const std::vector<MTextParagraph>& paragraphs, double boxWidth, int attachment,
                            double spacingFactor);

// The width of a text in a style (stroke font metrics, tracking included).
double measureStyled(std::string_view utf8, const MTextStyle& style);

}  // namespace qs::gi
