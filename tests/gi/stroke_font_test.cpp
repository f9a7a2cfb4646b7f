#include "gi/stroke_font.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace qs::gi {
namespace {

constexpr double kEps = 1e-9;

Box inkBox(const std::vector<Polyline>& strokes) {
  Extents e;
  e.add(strokes);
  return e.box();
}

std::vector<char32_t> glyphCodePoints() {
  std::vector<char32_t> cps;
  for (char32_t cp = 32; cp <= 126; ++cp) cps.push_back(cp);
  for (char32_t cp : {0x00A0, 0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00D8, 0x2300}) cps.push_back(cp);
  return cps;
}

TEST(StrokeFont, EveryGlyphHasInkInsideItsCell) {
  for (char32_t cp : glyphCodePoints()) {
    SCOPED_TRACE(static_cast<unsigned>(cp));
    ASSERT_TRUE(hasGlyph(cp));
    const Glyph& g = glyph(cp);
    EXPECT_GT(g.advance, 0.0);
    const bool blank = cp == U' ' || cp == 0x00A0;
    EXPECT_EQ(g.strokes.empty(), blank);
    for (const Polyline& s : g.strokes) {
      EXPECT_GE(s.size(), 2u);
      for (const Pt& p : s) {
        EXPECT_GE(p.x, 0.0);
        EXPECT_LE(p.x, g.advance);
        EXPECT_GE(p.y, -0.4);
        EXPECT_LE(p.y, 1.1);
      }
    }
  }
}

TEST(StrokeFont, CapitalsSpanBaselineToCapHeightAndDescendersDrop) {
  for (char32_t cp : std::u32string(U"EHIKLMNTXZ")) {
    const Box b = inkBox(glyph(cp).strokes);
    EXPECT_NEAR(b.ymin, 0.0, kEps) << static_cast<char>(cp);
    EXPECT_NEAR(b.ymax, 1.0, kEps) << static_cast<char>(cp);
  }
  for (char32_t cp : std::u32string(U"gjpqy")) {
    EXPECT_NEAR(inkBox(glyph(cp).strokes).ymin, -1.0 / 3.0, 0.02) << static_cast<char>(cp);
  }
}

TEST(StrokeFont, UnknownCodePointsGetOneFallbackGlyphEach) {
  EXPECT_FALSE(hasGlyph(0x4E2D));
  EXPECT_EQ(&glyph(0x4E2D), &fallbackGlyph());
  EXPECT_EQ(&glyph(U'\t'), &fallbackGlyph());
  EXPECT_FALSE(fallbackGlyph().strokes.empty());
  // Three bytes of one CJK character are one glyph, not three.
  EXPECT_NEAR(measureLine("\xE4\xB8\xAD", 1.0), fallbackGlyph().advance, kEps);
}

TEST(StrokeFont, DecodesUtf8AndReplacesEachMalformedByte) {
  struct Case {
    std::string utf8;
    std::u32string expected;
  };
  const Case cases[] = {
      {"A\xC2\xB0", U"A\u00B0"},
      {"\xE2\x8C\x80", U"\u2300"},
      {"\xF0\x9F\x98\x80!", U"\U0001F600!"},
      {"\xC3", U"\uFFFD"},                        // truncated
      {"\xC0\xAF", U"\uFFFD\uFFFD"},              // overlong '/'
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},    // surrogate
      {"a\x80z", U"a\uFFFDz"},                    // stray continuation byte
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decodeUtf8(c.utf8), c.expected) << c.utf8;
  }
  for (char32_t cp : {U'A', char32_t{0xB0}, char32_t{0x2300}, char32_t{0x1F600}}) {
    EXPECT_EQ(decodeUtf8(encodeUtf8(cp)), std::u32string(1, cp));
  }
}

TEST(StrokeFont, LineWidthIsTheSumOfAdvancesTimesHeightAndWidthFactor) {
  struct Case {
    std::string utf8;
    std::u32string cps;
    double height;
    double widthFactor;
  };
  const Case cases[] = {
      {"Hello, World!", U"Hello, World!", 2.5, 1.0},
      {"\xC3\x98" "25 \xC2\xB1" "0.1 45\xC2\xB0", U"\u00D825 \u00B10.1 45\u00B0", 3.5, 0.8},
      {"iiiii WWW", U"iiiii WWW", 1.0, 1.5},
      {"", U"", 2.0, 1.0},
  };
  for (const Case& c : cases) {
    double units = 0.0;
    for (char32_t cp : c.cps) units += glyph(cp).advance;
    EXPECT_NEAR(measureLine(c.utf8, c.height, c.widthFactor), units * c.height * c.widthFactor, kEps) << c.utf8;
  }
  // Proportional, not monospaced: narrow letters take less room.
  EXPECT_LT(measureLine("iiii", 1.0), measureLine("WWWW", 1.0));
}

TEST(StrokeFont, WrapsAtSpacesAndKeepsOverlongWordsWhole) {
  const double h = 1.0;
  const double pair = measureLine("aaa bbb", h);
  const std::string nbsp = "\xC2\xA0";
  const double big = 1500.0;
  struct Case {
    std::string text;
    double height;
    double width;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"aaa bbb ccc", h, pair + 1e-6, {"aaa bbb", "ccc"}},
      {"aaa bbb ccc", h, pair, {"aaa bbb", "ccc"}},
      {"aaa bbb ccc", h, pair - 1e-6, {"aaa", "bbb", "ccc"}},
      {"a verylongword b", h, measureLine("a b", h), {"a", "verylongword", "b"}},
      {"verylongword", h, 0.5, {"verylongword"}},
      {"aaa" + nbsp + "bbb ccc", h, pair, {"aaa" + nbsp + "bbb", "ccc"}},
      {"aaa" + nbsp + "bbb ccc", h, measureLine("aaa", h), {"aaa" + nbsp + "bbb", "ccc"}},
      {"aa  bb", h, 100.0, {"aa  bb"}},
      {"aaa  bbb", h, pair, {"aaa", "bbb"}},
      {"", h, 1.0, {""}},
      // At this height the line is wider than 10000, yet 0 and 10000 mean
      // "no box" while a width just under 10000 does wrap.
      {"aaa bbb ccc", big, 0.0, {"aaa bbb ccc"}},
      {"aaa bbb ccc", big, 10000.0, {"aaa bbb ccc"}},
      {"aaa bbb ccc", big, 9999.0, {"aaa bbb", "ccc"}},
  };
  ASSERT_GT(measureLine("aaa bbb ccc", big), 10000.0);
  ASSERT_LT(measureLine("aaa bbb", big), 9999.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " @ " + std::to_string(c.width));
    EXPECT_EQ(wrapParagraph(c.text, c.height, c.width), c.expected);
  }
}

TEST(StrokeFont, ParseMTextResolvesCodesAndHidesFormatting) {
  const std::string deg = "\xC2\xB0";
  const std::string pm = "\xC2\xB1";
  const std::string dia = "\xE2\x8C\x80";
  struct Case {
    std::string contents;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"plain text", {"plain text"}},
      {"one\\Ptwo\\P\\Pfour", {"one", "two", "", "four"}},
      {"a\\\\b\\{c\\}", {"a\\b{c}"}},
      {"{grouped} {\\Lunder\\l}{\\Oover\\o}{\\Kstrike\\k}", {"grouped underoverstrike"}},
      {"\\H2.5;big\\H0.5x;small", {"bigsmall"}},
      {"\\W0.8;\\Q15;\\T1.2;\\A1;ok", {"ok"}},
      {"\\C1;red\\c16711680;true", {"redtrue"}},
      {"\\Fromans|c0;x\\fArial|b1|i0|c0|p34;y", {"xy"}},
      {"\\pxi-3,l3,t4;item", {"item"}},
      {"1\\S1^2;\" \\S3/4; \\S5#8;", {"11/2\" 3/4 5/8"}},
      {"x\\S2^;", {"x2"}},
      {"a\\~b", {"a\xC2\xA0" "b"}},
      {"%%d %%p %%c %%% %%D", {deg + " " + pm + " " + dia + " % " + deg}},
      {"%%uunder%%u %%Oover%%o", {"under over"}},
      {"%%065 \\U+00B0", {"A " + deg}},
      {"50% off", {"50% off"}},
      {"\\H1.5", {""}},  // unterminated code swallows the rest, never prints
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseMText(c.contents), c.expected) << c.contents;
  }
}

TEST(StrokeFont, DecodeTextCodesForSingleLineText) {
  EXPECT_EQ(decodeTextCodes("%%c25 %%p0.1"), "\xE2\x8C\x80" "25 \xC2\xB1" "0.1");
  EXPECT_EQ(decodeTextCodes("90%%d, 100%%%, %%uU%%U"), "90\xC2\xB0, 100%, U");
  EXPECT_EQ(decodeTextCodes("%%"), "%%");
}

// Two lines of capitals only, so the ink spans exactly from the first line's
// cap height to the last line's baseline.
class MTextAttachment : public ::testing::TestWithParam<int> {};

TEST_P(MTextAttachment, BoxSitsOnTheInsertionPointAndLinesAreJustified) {
  const int attachment = GetParam();
  MTextParams p;
  p.height = 2.5;
  p.insertion = {10.0, 20.0};
  p.attachment = attachment;
  const TextLayout t = layoutText({"HELLO", "HI"}, p);

  const double w = measureLine("HELLO", p.height);
  const double h = lineSpacing(p.height) + p.height;
  EXPECT_NEAR(t.width, w, kEps);
  EXPECT_NEAR(t.height, h, kEps);

  const int column = (attachment - 1) % 3;
  const int row = (attachment - 1) / 3;
  const double left = p.insertion.x - column * w / 2;
  const double top = p.insertion.y + row * h / 2;
  EXPECT_NEAR(t.box[0].x, left, kEps);
  EXPECT_NEAR(t.box[0].y, top, kEps);
  EXPECT_NEAR(t.box[2].x, left + w, kEps);
  EXPECT_NEAR(t.box[2].y, top - h, kEps);

  const Box ink = inkBox(t.strokes);
  const double bearing = 0.1 * p.height;
  EXPECT_NEAR(ink.ymax, top, kEps);
  EXPECT_NEAR(ink.ymin, top - h, kEps);
  EXPECT_GE(ink.xmin, left);
  EXPECT_LT(ink.xmin, left + bearing);
  EXPECT_LE(ink.xmax, left + w);
  EXPECT_GT(ink.xmax, left + w - bearing);

  // The short second line: flush left, centred or flush right.
  std::vector<Polyline> second;
  for (const Polyline& s : t.strokes) {
    if (inkBox({s}).ymax < top - p.height - kEps) second.push_back(s);
  }
  ASSERT_FALSE(second.empty());
  const Box ink2 = inkBox(second);
  const double w2 = measureLine("HI", p.height);
  const double lineLeft = left + column * (w - w2) / 2;
  EXPECT_GE(ink2.xmin, lineLeft - kEps);
  EXPECT_LE(ink2.xmax, lineLeft + w2 + kEps);
  EXPECT_LT(ink2.xmin, lineLeft + bearing);
}

INSTANTIATE_TEST_SUITE_P(AllNine, MTextAttachment, ::testing::Range(1, 10));

TEST(StrokeFont, LinePitchFollowsTheSpacingFactor) {
  for (double factor : {1.0, 1.5, 0.5}) {
    MTextParams p;
    p.height = 2.0;
    p.lineSpacingFactor = factor;
    const TextLayout t = layoutText({"H", "H", "H"}, p);
    ASSERT_EQ(t.strokes.size(), 9u);  // three strokes per H
    const double first = inkBox({t.strokes[0], t.strokes[1], t.strokes[2]}).ymin;
    const double last = inkBox({t.strokes[6], t.strokes[7], t.strokes[8]}).ymin;
    EXPECT_NEAR(first - last, 2 * 5.0 / 3.0 * p.height * factor, kEps) << factor;
    EXPECT_NEAR(t.height, 2 * lineSpacing(p.height, factor) + p.height, kEps);
  }
}

TEST(StrokeFont, RotationTurnsTheLayoutAboutTheInsertionPoint) {
  MTextParams p;
  p.height = 1.5;
  p.insertion = {3.0, -4.0};
  p.attachment = 5;
  p.width = measureLine("wrapped text", p.height) - 0.01;
  const TextLayout flat = layoutText({"wrapped text"}, p);
  p.rotation = std::numbers::pi / 2;
  const TextLayout turned = layoutText({"wrapped text"}, p);

  ASSERT_EQ(flat.lines.size(), 2u);
  ASSERT_EQ(flat.strokes.size(), turned.strokes.size());
  for (size_t i = 0; i < flat.strokes.size(); ++i) {
    ASSERT_EQ(flat.strokes[i].size(), turned.strokes[i].size());
    for (size_t k = 0; k < flat.strokes[i].size(); ++k) {
      const Pt a = flat.strokes[i][k];
      const Pt b = turned.strokes[i][k];
      EXPECT_NEAR(b.x, p.insertion.x - (a.y - p.insertion.y), kEps);
      EXPECT_NEAR(b.y, p.insertion.y + (a.x - p.insertion.x), kEps);
    }
  }
  const Box f = inkBox(flat.strokes);
  const Box r = inkBox(turned.strokes);
  EXPECT_NEAR(f.width(), r.height(), kEps);
  EXPECT_NEAR(f.height(), r.width(), kEps);
  EXPECT_GT(f.width(), f.height());
}

TEST(StrokeFont, EmptyParagraphListHasAnEmptyBox) {
  const TextLayout t = layoutText({}, MTextParams{});
  EXPECT_TRUE(t.strokes.empty());
  EXPECT_EQ(t.width, 0.0);
  EXPECT_EQ(t.height, 0.0);
}

TEST(StrokeFont, SingleLineAlignmentPlacesTheReferencePoint) {
  const Pt pos{1.0, 1.0};
  const Pt align{5.0, 3.0};
  const double h = 2.0;
  const double w = measureLine("HI", h);
  struct Case {
    HAlign ha;
    VAlign va;
    Pt boxLeftBaseline;  // expected bottom-left corner of the cap box
  };
  const Case cases[] = {
      {HAlign::Left, VAlign::Baseline, pos},
      {HAlign::Center, VAlign::Baseline, {align.x - w / 2, align.y}},
      {HAlign::Right, VAlign::Baseline, {align.x - w, align.y}},
      {HAlign::Left, VAlign::Bottom, {align.x, align.y + h / 3}},
      {HAlign::Center, VAlign::Middle, {align.x - w / 2, align.y - h / 2}},
      {HAlign::Right, VAlign::Top, {align.x - w, align.y - h}},
      {HAlign::Middle, VAlign::Top, {align.x - w / 2, align.y - h / 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.ha) * 10 + static_cast<int>(c.va));
    TextParams p;
    p.position = pos;
    p.alignPoint = align;
    p.height = h;
    p.hAlign = c.ha;
    p.vAlign = c.va;
    const TextLayout t = layoutSingleLine("HI", p);
    EXPECT_NEAR(t.box[3].x, c.boxLeftBaseline.x, kEps);
    EXPECT_NEAR(t.box[3].y, c.boxLeftBaseline.y, kEps);
    const Box ink = inkBox(t.strokes);
    EXPECT_NEAR(ink.ymin, c.boxLeftBaseline.y, kEps);
    EXPECT_NEAR(ink.ymax, c.boxLeftBaseline.y + h, kEps);
    EXPECT_GE(ink.xmin, c.boxLeftBaseline.x);
    EXPECT_LE(ink.xmax, c.boxLeftBaseline.x + w);
  }
}

TEST(StrokeFont, AlignedAndFitStretchBetweenTheTwoPoints) {
  TextParams p;
  p.position = {0.0, 0.0};
  p.alignPoint = {6.0, 8.0};  // 10 long, rotated atan2(8, 6)
  p.height = 1.0;
  const double natural = measureLine("ABC", p.height);
  for (HAlign ha : {HAlign::Aligned, HAlign::Fit}) {
    p.hAlign = ha;
    const TextLayout t = layoutSingleLine("ABC", p);
    EXPECT_NEAR(t.box[3].x, 0.0, kEps);
    EXPECT_NEAR(t.box[3].y, 0.0, kEps);
    EXPECT_NEAR(t.box[2].x, 6.0, kEps);
    EXPECT_NEAR(t.box[2].y, 8.0, kEps);
    EXPECT_NEAR(t.width, 10.0, kEps);
    const double expectedHeight = ha == HAlign::Aligned ? 10.0 / natural : 1.0;
    EXPECT_NEAR(t.height, expectedHeight, kEps);
    EXPECT_NEAR(std::hypot(t.box[0].x - t.box[3].x, t.box[0].y - t.box[3].y), expectedHeight, kEps);
  }
}

TEST(StrokeFont, ObliqueSlantsAndWidthFactorStretches) {
  TextParams p;
  p.height = 3.0;
  p.oblique = 15.0 * std::numbers::pi / 180.0;
  const TextLayout slanted = layoutSingleLine("l", p);
  ASSERT_EQ(slanted.strokes.size(), 1u);
  const Polyline& stem = slanted.strokes[0];  // drawn top to bottom
  EXPECT_NEAR(stem.front().x - stem.back().x, 3.0 * std::tan(p.oblique), kEps);

  p.oblique = 0.0;
  const Box normal = inkBox(layoutSingleLine("HH", p).strokes);
  p.widthFactor = 2.0;
  const TextLayout wide = layoutSingleLine("HH", p);
  EXPECT_NEAR(inkBox(wide.strokes).xmax, 2.0 * normal.xmax, kEps);
  EXPECT_NEAR(wide.width, 2.0 * measureLine("HH", 3.0), kEps);
}

}  // namespace
}  // namespace qs::gi
