/*
 * Parses MText formatting codes into paragraphs of styled runs, then lays those runs out as
 * positioned pieces, rule lines and plain text per line. parseMTextRuns walks the string once,
 * keeping a current style, a stack of styles saved at each '{', and a text buffer that is flushed
 * into a run before every style change; stacked fractions become runs of their own.
 * layoutMTextRuns splits each paragraph into atoms (words, space spans, stacks), wraps them at
 * spaces against the box width, sets baselines from line ascents, and shifts everything by the
 * attachment point and each paragraph's alignment. All widths come from measureStyled, which
 * scales the stroke font's measure by tracking.
 */
#include "gi/mtext_format.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "gi/stroke_font.h"

namespace qs::gi {

namespace {

// The character written into the text for the "\~" code.
constexpr char32_t kNoBreakSpace = 0x00A0;
// Stacked text is set at this part of the run's height.
constexpr double kStackScale = 0.6;

// Rejects NaN, infinities, zero and negatives, so a scaled size never becomes unusable.
bool finitePositive(double v) { return std::isfinite(v) && v > 0.0; }

// A number at the start of text; false when there is none.
bool number(std::string_view text, double& out) {
  // strtod needs a null-terminated buffer, and the view usually runs on past the value. Example:
  // "2.5x" gives 2.5, with the trailing 'x' ignored here.
  const std::string t(text);
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  if (end == t.c_str() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

// Only s is lowered, so tail must already be lower case; every caller passes a lower-case
// extension.
bool endsWithNoCase(std::string_view s, std::string_view tail) {
  if (s.size() < tail.size()) return false;
  for (size_t k = 0; k < tail.size(); ++k) {
    if (std::tolower(static_cast<unsigned char>(s[s.size() - tail.size() + k])) != tail[k]) return false;
  }
  return true;
}

// "\fFamily|b1|i0|c0|p34" or "\Ffile.shx|...": the family and its flags.
void readFont(std::string_view v, MTextStyle& st) {
  // With no '|', find gives npos and the whole value is the name.
  const size_t bar = v.find('|');
  std::string name(v.substr(0, bar));
  // For a stroke font file, the flags after the name are not read.
  if (endsWithNoCase(name, ".shx")) {
    // A stroke font file: the built-in stroke font stands in for it.
    st.font.clear();
    st.bold = st.italic = false;
    return;
  }
  // Each listed extension is four characters long, hence erase(size - 4). Example: "Arial.ttf"
  // becomes "Arial".
  for (const char* ext : {".ttf", ".otf", ".ttc"}) {
    if (endsWithNoCase(name, ext)) name.erase(name.size() - 4);
  }
  st.font = name;
  st.bold = st.italic = false;
  // Visits each '|'-separated field after the name; only fields starting with b or i are read.
  // Example: "b1" sets bold, "i0" clears italic. With no bar, both flags stay false.
  size_t pos = bar;
  while (pos != std::string_view::npos) {
    const size_t next = v.find('|', pos + 1);
    const std::string_view flag = v.substr(pos + 1, next == std::string_view::npos ? std::string_view::npos : next - pos - 1);
    if (flag.size() >= 2 && (flag[0] == 'b' || flag[0] == 'B')) st.bold = flag[1] != '0';
    if (flag.size() >= 2 && (flag[0] == 'i' || flag[0] == 'I')) st.italic = flag[1] != '0';
    pos = next;
  }
}

// A value that is absolute, or relative to the current one when it ends in x.
void scaled(std::string_view v, double& value) {
  // An unparsable or non-positive value leaves the style unchanged. Example: at height 2.5, "2x"
  // gives 5 and "3" gives 3. A relative product that overflows to infinity is dropped by
  // finitePositive.
  double k = 0.0;
  if (!number(v, k) || !(k > 0.0)) return;
  const bool relative = !v.empty() && (v.back() == 'x' || v.back() == 'X');
  const double out = relative ? value * k : k;
  if (finitePositive(out)) value = out;
}

}  // namespace

// flush joins new text to the previous run only when this field-by-field comparison holds, so a
// run never mixes two looks.
bool MTextStyle::sameLook(const MTextStyle& o) const {
  return font == o.font && bold == o.bold && italic == o.italic && height == o.height &&
         widthFactor == o.widthFactor && oblique == o.oblique && tracking == o.tracking &&
         colorIndex == o.colorIndex && trueColor == o.trueColor && r == o.r && g == o.g && b == o.b &&
         underline == o.underline && overline == o.overline && strike == o.strike && valign == o.valign;
}

// Example: text that measures 10 with tracking 1.5 takes 15.
double measureStyled(std::string_view utf8, const MTextStyle& style) {
  return measureLine(utf8, style.height, style.widthFactor) * style.tracking;
}

// Always returns at least one paragraph; the first takes the base height and has no alignment
// (-1).
std::vector<MTextParagraph> parseMTextRuns(std::string_view s, const MTextStyle& base) {
  std::vector<MTextParagraph> paras(1);
  // Each '{' saves the current style here and each '}' restores it; a '}' with nothing saved is
  // dropped.
  std::vector<MTextStyle> groups;
  MTextStyle cur = base;
  paras[0].height = base.height;
  // Set by \p and copied into each later paragraph, so an alignment persists until changed.
  int align = -1;
  std::string buf;

  // Must run before any style change, so text already collected keeps the style it was written in.
  auto flush = [&] {
    if (buf.empty()) return;
    auto& runs = paras.back().runs;
    if (!runs.empty() && !runs.back().stacked && runs.back().style.sameLook(cur)) {
      runs.back().text += buf;
    } else {
      MTextRun run;
      run.style = cur;
      run.text = std::move(buf);
      runs.push_back(std::move(run));
    }
    buf.clear();
  };
  // The new paragraph's height is used for an empty line in layout.
  auto newParagraph = [&] {
    flush();
    paras.emplace_back();
    paras.back().align = align;
    paras.back().height = cur.height;
  };
  // The value of a code that starts at `from` and runs to its ';'.
  size_t next = 0;
  // Returns the text from `from` up to, but not including, the ';', and sets next just past it;
  // with no ';' it runs to the end. Example: for "\H2.5x;ab" at i=0, value(2) is "2.5x" and next
  // is 7.
  auto value = [&](size_t from) {
    const size_t semi = s.find(';', from);
    next = semi == std::string_view::npos ? s.size() : semi + 1;
    return s.substr(from, (semi == std::string_view::npos ? s.size() : semi) - from);
  };

  size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '{') {
      flush();
      groups.push_back(cur);
      ++i;
    } else if (c == '}') {
      flush();
      if (!groups.empty()) {
        cur = groups.back();
        groups.pop_back();
      }
      ++i;
    } else if (c == '\n') {
      newParagraph();
      ++i;
    } else if (c == '%') {
      // A nonzero count is the number of characters consumed; zero keeps the '%' as a literal.
      const size_t n = resolvePercentCode(s, i, buf);
      if (n == 0) buf += c;
      i += std::max<size_t>(n, 1);
    } else if (c != '\\' || i + 1 >= s.size()) {
      buf += c;
      ++i;
    } else {
      const char code = s[i + 1];
      switch (code) {
        case 'P':
          newParagraph();
          i += 2;
          break;
        case '\\':
        case '{':
        case '}':
          buf += code;
          i += 2;
          break;
        case '~':
          buf += encodeUtf8(kNoBreakSpace);
          i += 2;
          break;
        // An upper-case code turns the decoration on and lower case turns it off. Example: "\K"
        // starts strike-through and "\k" ends it.
        case 'L': case 'l': case 'O': case 'o': case 'K': case 'k': {
          flush();
          const bool on = std::isupper(static_cast<unsigned char>(code)) != 0;
          const char which = static_cast<char>(std::toupper(static_cast<unsigned char>(code)));
          (which == 'L' ? cur.underline : which == 'O' ? cur.overline : cur.strike) = on;
          i += 2;
          break;
        }
        // These codes take a value up to ';'. i jumps to next even when the value fails to parse,
        // so a bad value is still consumed.
        case 'H': case 'W': case 'Q': case 'T': case 'A': case 'C': case 'c': case 'F': case 'f': case 'p': {
          const std::string_view v = value(i + 2);
          flush();
          double k = 0.0;
          switch (code) {
            case 'H': scaled(v, cur.height); break;
            case 'W': scaled(v, cur.widthFactor); break;
            case 'Q':
              // Degrees are clamped to ±85 and then turned into radians. Example: 15 gives about
              // 0.2618.
              if (number(v, k)) cur.oblique = std::clamp(k, -85.0, 85.0) * std::numbers::pi / 180.0;
              break;
            case 'T':
              if (number(v, k)) cur.tracking = std::clamp(k, 0.75, 4.0);
              break;
            case 'A':
              if (number(v, k)) cur.valign = std::clamp(static_cast<int>(k), 0, 2);
              break;
            case 'C':
              if (number(v, k)) {
                // The value is truncated, so "\C1.9;" gives index 1; anything outside 1–255 gives
                // -1. A colour index also turns true colour off.
                const int idx = static_cast<int>(k);
                // By block and by layer mean the entity's own colour here.
                cur.colorIndex = idx >= 1 && idx <= 255 ? idx : -1;
                cur.trueColor = false;
              }
              break;
            case 'c':
              // A 24-bit value is split high byte to low. Example: 16711680 gives r=255, g=0, b=0.
              if (number(v, k) && k >= 0.0 && k <= 16777215.0) {
                const auto rgb = static_cast<unsigned long>(k);
                cur.trueColor = true;
                cur.r = static_cast<std::uint8_t>((rgb >> 16) & 0xFF);
                cur.g = static_cast<std::uint8_t>((rgb >> 8) & 0xFF);
                cur.b = static_cast<std::uint8_t>(rgb & 0xFF);
              }
              break;
            case 'F':
            case 'f': readFont(v, cur); break;
            case 'p': {
              // "\pxqc;", "\pi1,l2,qr;": the q part aligns the paragraph.
              const size_t q = v.find('q');
              // Only the first 'q' counts; a letter other than l, c or r gives -1, which falls
              // back to the attachment column. The current paragraph is updated at once.
              if (q != std::string_view::npos && q + 1 < v.size()) {
                const char a = v[q + 1];
                align = a == 'l' ? 0 : a == 'c' ? 1 : a == 'r' ? 2 : -1;
                paras.back().align = align;
              }
              break;
            }
            default: break;
          }
          i = next;
          break;
        }
        case 'S': {
          // The stack runs to an unescaped ';'; \^ \/ \# are literal.
          size_t end = i + 2;
          // The first '^', '/' or '#' splits top from bottom, and later ones stay in bottom as
          // text. Example: "\S1/2;" gives top "1", bottom "2", kind '/'. With no separator, kind
          // is '^' and bottom is empty.
          std::string top, bottom;
          char kind = 0;
          while (end < s.size() && s[end] != ';') {
            std::string& side = kind == 0 ? top : bottom;
            if (s[end] == '\\' && end + 1 < s.size()) {
              side += s[end + 1];
              end += 2;
            } else if (kind == 0 && (s[end] == '^' || s[end] == '/' || s[end] == '#')) {
              kind = s[end++];
            } else {
              side += s[end++];
            }
          }
          flush();
          MTextRun run;
          run.style = cur;
          run.stacked = true;
          run.top = decodeTextCodes(top);
          run.bottom = decodeTextCodes(bottom);
          run.stackKind = kind == 0 ? '^' : kind;
          paras.back().runs.push_back(std::move(run));
          // Without a closing ';', the stack runs to the end of the string.
          i = end < s.size() ? end + 1 : end;
          break;
        }
        case 'U':
          // The seven characters skipped are the backslash, 'U', '+' and four more.
          if (i + 2 < s.size() && s[i + 2] == '+' && resolveUnicodeEscape(s, i + 3, buf)) {
            i += 7;
          } else {
            buf += c;
            ++i;
          }
          break;
        // An unknown code keeps its backslash as text; the following character is handled on the
        // next pass.
        default:
          buf += c;
          ++i;
          break;
      }
    }
  }
  // Text after the last code still needs its own run.
  flush();
  return paras;
}

namespace {

// One unit of wrapping: a word's piece in one run, a space, or a stack.
struct Atom {
  // Points into the paragraph's runs, so the paragraphs must outlive any atoms made from them.
  const MTextRun* run = nullptr;
  std::string text;
  bool space = false;
  double width = 0.0;
  // Height above the baseline; a line's ascent is the largest of its atoms' ascents.
  double ascent = 0.0;
};

// A '#' stack is set side by side with a full-height slash, so the widths add up; other kinds set
// top over bottom, so the wider side counts.
double stackWidth(const MTextRun& run) {
  MTextStyle small = run.style;
  small.height *= kStackScale;
  const double t = measureStyled(run.top, small);
  const double b = measureStyled(run.bottom, small);
  if (run.stackKind == '#') return t + measureStyled("/", run.style) + b;
  return std::max(t, b);
}

std::vector<Atom> atomsOf(const MTextParagraph& para) {
  std::vector<Atom> out;
  for (const MTextRun& run : para.runs) {
    if (run.stacked) {
      const double h = run.style.height;
      // A '#' stack rises to full height; other kinds rise to 1.25h, because the top sits 0.65h up
      // at 0.6 scale.
      out.push_back(Atom{&run, "", false, stackWidth(run), run.stackKind == '#' ? h : (0.65 + kStackScale) * h});
      continue;
    }
    // Splits text into maximal spans of spaces and non-spaces. Example: "ab  cd" gives "ab", "  ",
    // "cd". A word split across runs gives several atoms, which wrap treats as one word.
    size_t pos = 0;
    while (pos < run.text.size()) {
      const bool space = run.text[pos] == ' ';
      size_t end = pos;
      while (end < run.text.size() && (run.text[end] == ' ') == space) ++end;
      Atom a{&run, run.text.substr(pos, end - pos), space, 0.0, run.style.height};
      a.width = measureStyled(a.text, run.style);
      out.push_back(std::move(a));
      pos = end;
    }
  }
  return out;
}

// Breaks a paragraph's atoms into lines no wider than the limit, at spaces
// only; the spaces at a break are dropped.
std::vector<std::vector<Atom>> wrap(std::vector<Atom> atoms, double boxWidth) {
  // With an unbounded width, everything goes on one line, spaces included.
  std::vector<std::vector<Atom>> lines(1);
  if (isUnboundedWidth(boxWidth)) {
    lines[0] = std::move(atoms);
    return lines;
  }
  // The tiny tolerance stops rounding from breaking a line whose width equals the box.
  const double limit = boxWidth * (1.0 + 1e-9);
  double width = 0.0;
  bool hasWord = false;
  size_t k = 0;
  while (k < atoms.size()) {
    // Spaces, then the word after them (atoms up to the next space).
    size_t w = k;
    double spaces = 0.0;
    while (w < atoms.size() && atoms[w].space) spaces += atoms[w++].width;
    size_t e = w;
    double word = 0.0;
    while (e < atoms.size() && !atoms[e].space) word += atoms[e++].width;
    std::vector<Atom>& line = lines.back();
    // The first word on a line is always placed, even when too wide, and spaces with no word after
    // them stay. Example: limit 10, width 6, spaces 1, word 4 gives 11, so it breaks.
    if (!hasWord || e == w || width + spaces + word <= limit) {
      for (size_t m = k; m < e; ++m) line.push_back(std::move(atoms[m]));
      width += spaces + word;
      hasWord = hasWord || e > w;
    } else {
      // The new line starts with the word alone; the spaces before it are dropped.
      lines.emplace_back();
      for (size_t m = w; m < e; ++m) lines.back().push_back(std::move(atoms[m]));
      width = word;
    }
    k = e;
  }
  return lines;
}

}  // namespace

MTextLayout layoutMTextRuns(const std::vector<MTextParagraph>& paragraphs, double boxWidth, int attachment,
                            double spacingFactor) {
  MTextLayout out;
  struct Line {
    std::vector<Atom> atoms;
    double width = 0.0;
    double ascent = 0.0;
    int align = -1;
  };
  std::vector<Line> lines;
  for (const MTextParagraph& para : paragraphs) {
    // An empty line is as tall as the text where it starts.
    double lastHeight = para.height;
    // The loop stops at the first run, so an empty line takes that run's height, or the
    // paragraph's height when there are no runs.
    for (const MTextRun& run : para.runs) {
      lastHeight = run.style.height;
      break;
    }
    for (std::vector<Atom>& atoms : wrap(atomsOf(para), boxWidth)) {
      Line line;
      line.align = para.align;
      // An empty line gets its ascent from lastHeight; other lines take their tallest atom.
      line.ascent = atoms.empty() ? lastHeight : 0.0;
      for (const Atom& a : atoms) {
        line.width += a.width;
        line.ascent = std::max(line.ascent, a.ascent);
      }
      line.atoms = std::move(atoms);
      lines.push_back(std::move(line));
    }
  }
  // A zero, negative, NaN or infinite factor falls back to single spacing.
  if (!(spacingFactor > 0.0) || !std::isfinite(spacingFactor)) spacingFactor = 1.0;

  std::vector<double> baselines;
  double y = 0.0;
  for (size_t i = 0; i < lines.size(); ++i) {
    // Example: two lines of ascent 3 at factor 1 give baselines -3 and -3-(2+3) = -8, so height is
    // 8.
    y -= i == 0 ? lines[i].ascent : spacingFactor * (2.0 / 3.0 * lines[i - 1].ascent + lines[i].ascent);
    baselines.push_back(y);
    out.width = std::max(out.width, lines[i].width);
  }
  // The height reaches the last baseline only; descenders below it are not counted.
  out.height = lines.empty() ? 0.0 : -baselines.back();

  // Attachment is read as a 3×3 grid; other values act as 1. Example: 5 gives column 1 and row 1,
  // so left is -width/2 and top is height/2.
  const int att = attachment >= 1 && attachment <= 9 ? attachment : 1;
  const int column = (att - 1) % 3;
  const int row = (att - 1) / 3;
  out.left = -0.5 * column * out.width;
  out.top = 0.5 * row * out.height;

  for (size_t i = 0; i < lines.size(); ++i) {
    const Line& line = lines[i];
    const int align = line.align >= 0 ? line.align : column;
    double x = out.left + 0.5 * align * (out.width - line.width);
    const double base = out.top + baselines[i];
    out.lineStarts.push_back({x, base});
    out.lineWidths.push_back(line.width);
    std::string plain;
    // Rules are drawn at -0.2, 1.2 and 0.5 times the run's height from its baseline.
    auto decorate = [&](const MTextStyle& st, double x0, double x1, double y0) {
      const double h = st.height;
      if (st.underline) out.rules.push_back({st, {x0, y0 - 0.2 * h}, {x1, y0 - 0.2 * h}});
      if (st.overline) out.rules.push_back({st, {x0, y0 + 1.2 * h}, {x1, y0 + 1.2 * h}});
      if (st.strike) out.rules.push_back({st, {x0, y0 + 0.5 * h}, {x1, y0 + 0.5 * h}});
    };
    size_t k = 0;
    while (k < line.atoms.size()) {
      const Atom& a = line.atoms[k];
      const MTextStyle& st = a.run->style;
      const double dy = st.valign == 1 ? 0.5 * (line.ascent - a.ascent) : st.valign == 2 ? line.ascent - a.ascent : 0.0;
      const double yb = base + dy;
      if (a.run->stacked) {
        const MTextRun& run = *a.run;
        // The stacked parts drop their decorations; decorate draws them once across the whole
        // stack width.
        MTextStyle small = st;
        small.height = st.height * kStackScale;
        small.underline = small.overline = small.strike = false;
        const double h = st.height;
        const double wt = measureStyled(run.top, small);
        const double wb = measureStyled(run.bottom, small);
        if (run.stackKind == '#') {
          MTextStyle plainStyle = st;
          plainStyle.underline = plainStyle.overline = plainStyle.strike = false;
          const double ws = measureStyled("/", st);
          out.pieces.push_back({small, run.top, {x, yb + 0.4 * h}, wt});
          out.pieces.push_back({plainStyle, "/", {x + wt, yb}, ws});
          out.pieces.push_back({small, run.bottom, {x + wt + ws, yb}, wb});
        } else {
          // The top and bottom are centred in the atom width; only '/' adds a bar between them,
          // and '^' has none.
          out.pieces.push_back({small, run.top, {x + 0.5 * (a.width - wt), yb + 0.65 * h}, wt});
          out.pieces.push_back({small, run.bottom, {x + 0.5 * (a.width - wb), yb - 0.15 * h}, wb});
          if (run.stackKind == '/') out.rules.push_back({st, {x, yb + 0.55 * h}, {x + a.width, yb + 0.55 * h}});
        }
        decorate(st, x, x + a.width, yb);
        // The plain form writes '/' only when both sides have text.
        plain += run.top;
        if (!run.top.empty() && !run.bottom.empty()) plain += '/';
        plain += run.bottom;
        x += a.width;
        ++k;
        continue;
      }
      // Consecutive atoms of one run make one piece.
      MTextPiece piece{st, "", {x, yb}, 0.0};
      // Atoms are compared by run pointer, so spaces and words of one run merge into a single
      // piece.
      while (k < line.atoms.size() && line.atoms[k].run == a.run) {
        piece.text += line.atoms[k].text;
        piece.width += line.atoms[k].width;
        ++k;
      }
      decorate(st, x, x + piece.width, yb);
      plain += piece.text;
      x += piece.width;
      out.pieces.push_back(std::move(piece));
    }
    // One plain string per laid-out line, matching lineStarts and lineWidths by index.
    out.lines.push_back(std::move(plain));
  }
  return out;
}

}  // namespace qs::gi
