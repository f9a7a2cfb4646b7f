// The host's one text model: a built-in single-stroke font and the metrics and
// layout derived from it.
//
// Text entities report their width, height and ascent from these functions and
// the renderer draws the very same strokes, so a frame computed around a label
// always fits what is drawn. Nothing depends on system fonts: the same string
// lays out identically on every machine.
//
// Glyphs live in a unit cell whose cap height is 1.0: the baseline is y = 0,
// capitals and ascenders reach y = 1, lower-case letters y = 2/3 and
// descenders y = -1/3. A glyph's ink stays inside x in [0, advance] and
// y in [-0.4, 1.1]; the advance includes the glyph's side bearings.
//
// Metrics for a text height h (h is the cap height):
//   ascent  = h
//   descent = h / 3
//   line pitch = 5/3 * h * spacing factor. This is the cap height plus two
//     thirds of it as the gap between lines: it leaves room for a descender
//     (h/3) above the next line's caps plus h/3 of clear space.
//   line width = sum of the advances * h * width factor.
// A multi-line text's actual height runs from the top of the first line's
// capitals to the baseline of the last line: (n - 1) * pitch + h. The last
// line's descenders hang below that box, as they hang below the baseline of
// single-line text.
//
// Angles are in radians, counterclockwise.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "gi/types.h"

namespace qs::gi {

struct Glyph {
  double advance = 0.0;           // in cap heights, side bearings included
  std::vector<Polyline> strokes;  // in the unit cell
};

// The glyph for a code point; code points without a glyph of their own get
// the fallback box.
const Glyph& glyph(char32_t cp);
const Glyph& fallbackGlyph();
bool hasGlyph(char32_t cp);
double advance(char32_t cp);

// UTF-8 to code points. Each malformed byte (truncated, overlong or surrogate
// sequences included) becomes one U+FFFD, so every byte is accounted for and
// the text still lays out.
std::u32string decodeUtf8(std::string_view utf8);
std::string encodeUtf8(char32_t cp);

double measureLine(std::string_view utf8, double height, double widthFactor = 1.0);
double lineSpacing(double height, double factor = 1.0);
inline double ascent(double height) { return height; }
inline double descent(double height) { return height / 3.0; }

// A box width of 0 (or negative) or of 10000 and more means no wrapping.
bool isUnboundedWidth(double boxWidth);

// Breaks one paragraph into lines no wider than boxWidth. Lines break at
// ASCII spaces only (a non-breaking space keeps its words together); the
// space at a break is dropped. A word wider than the box gets a line of its
// own rather than being split. Always returns at least one line.
std::vector<std::string> wrapParagraph(std::string_view utf8, double height, double boxWidth,
                                       double widthFactor = 1.0);

// Multi-line text contents to paragraphs. Paragraph breaks (\P), escapes
// (\\ \{ \} \~ \U+XXXX) and the special-character codes (%%d %%p %%c %%%
// %%nnn) are resolved; grouping braces and formatting codes (\L \l \O \o \K
// \k, and \H \W \Q \T \A \C \c \F \f \p which run to their ';') are dropped
// because this font draws every run alike. Stacked text \Sa^b; (also with /
// or # as the separator) is flattened to "a/b". An unknown escape is kept
// literally so that it stays visible.
std::vector<std::string> parseMText(std::string_view contents);

// Single-line text codes: %%d -> degree sign, %%p -> plus/minus, %%c ->
// diameter, %%% -> %, %%nnn -> the character with that code; the underline
// and overline toggles %%u / %%o are removed.
std::string decodeTextCodes(std::string_view text);

// One %% code at s[i] resolved onto out; the characters consumed, 0 when
// there is no code there.
size_t resolvePercentCode(std::string_view s, size_t i, std::string& out);
// The code point written as four hex digits at s[pos..pos+4) appended to
// out; false (out untouched) when they are not four hex digits.
bool resolveUnicodeEscape(std::string_view s, size_t pos, std::string& out);

// Text placed in world coordinates.
struct TextLayout {
  std::vector<Polyline> strokes;
  std::vector<std::string> lines;  // after wrapping
  double width = 0.0;              // actual width: the widest line
  double height = 0.0;             // actual height, see the header comment
  // The text's box in world coordinates: top-left, top-right, bottom-right,
  // bottom-left as read in the text's own direction.
  std::array<Pt, 4> box{};
};

struct MTextParams {
  double height = 1.0;             // cap height
  double width = 0.0;              // wrapping width; 0 = unbounded
  int attachment = 1;              // 1..9, see layoutText
  double rotation = 0.0;           // radians, about the insertion point
  Pt insertion;
  double lineSpacingFactor = 1.0;
};

// Lays out paragraphs as multi-line text. The attachment names the point of
// the text's box that sits on the insertion point: 1 top-left, 2 top-center,
// 3 top-right, 4 middle-left, 5 middle-center, 6 middle-right, 7 bottom-left,
// 8 bottom-center, 9 bottom-right. Lines are justified the same way: left for
// 1/4/7, centred for 2/5/8, right for 3/6/9. Out-of-range attachments are
// treated as 1.
TextLayout layoutText(const std::vector<std::string>& paragraphs, const MTextParams& params);

enum class HAlign { Left = 0, Center = 1, Right = 2, Aligned = 3, Middle = 4, Fit = 5 };
enum class VAlign { Baseline = 0, Bottom = 1, Middle = 2, Top = 3 };

struct TextParams {
  Pt position;                 // baseline start for left/baseline text
  Pt alignPoint;               // the reference point for every other alignment
  double height = 1.0;
  double rotation = 0.0;
  double widthFactor = 1.0;
  double oblique = 0.0;        // slant of the glyphs, radians from vertical
  double tracking = 1.0;       // advances are spread by this factor
  HAlign hAlign = HAlign::Left;
  VAlign vAlign = VAlign::Baseline;
};

// Lays out single-line text (already decoded with decodeTextCodes).
//
// Left/baseline text starts at position. Otherwise alignPoint is the reference:
// Left, Center and Right put the start, the middle or the end of the line's
// advance width there, at the height chosen by the vertical alignment
// (Baseline y = 0, Bottom y = -h/3, Middle y = h/2, Top y = h). Middle
// centres the line on alignPoint both ways regardless of the vertical
// alignment. Aligned and Fit stretch the baseline from position to alignPoint
// and take the rotation from that direction; Aligned scales the height with the
// width, Fit keeps the height and changes the width factor.
//
// The returned box spans the advance width from the baseline to the cap height.
TextLayout layoutSingleLine(std::string_view text, const TextParams& params);

}  // namespace qs::gi
