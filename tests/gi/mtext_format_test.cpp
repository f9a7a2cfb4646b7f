#include "gi/mtext_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "gi/stroke_font.h"

namespace qs::gi {
namespace {

MTextStyle base(double h = 2.0) {
  MTextStyle s;
  s.height = h;
  return s;
}

// The run holding a piece of text, or null.
const MTextRun* runWith(const std::vector<MTextParagraph>& paras, const std::string& text) {
  for (const MTextParagraph& p : paras) {
    for (const MTextRun& r : p.runs) {
      if (r.text == text) return &r;
    }
  }
  return nullptr;
}

TEST(MTextFormat, EachCodeSetsItsPropertyForTheRunAfterIt) {
  struct Case {
    const char* contents;
    const char* text;  // the run to look at
    bool (*check)(const MTextStyle&);
  };
  const Case cases[] = {
      {"a\\H3;b", "b", [](const MTextStyle& s) { return s.height == 3.0; }},
      {"a\\H0.5x;b", "b", [](const MTextStyle& s) { return s.height == 1.0; }},
      {"a\\W0.8;b", "b", [](const MTextStyle& s) { return s.widthFactor == 0.8; }},
      {"a\\Q15;b", "b", [](const MTextStyle& s) { return std::abs(s.oblique - std::numbers::pi / 12) < 1e-12; }},
      {"a\\T2;b", "b", [](const MTextStyle& s) { return s.tracking == 2.0; }},
      {"a\\T9;b", "b", [](const MTextStyle& s) { return s.tracking == 4.0; }},  // clamped
      {"a\\C1;b", "b", [](const MTextStyle& s) { return s.colorIndex == 1 && !s.trueColor; }},
      {"a\\C256;b", "ab", [](const MTextStyle& s) { return s.colorIndex == -1; }},  // by layer: the entity's
      {"a\\c16744448;b", "b",
       [](const MTextStyle& s) { return s.trueColor && s.r == 255 && s.g == 128 && s.b == 0; }},
      {"a\\LU\\lb", "U", [](const MTextStyle& s) { return s.underline && !s.overline; }},
      {"a\\LU\\lb", "b", [](const MTextStyle& s) { return !s.underline; }},
      {"a\\Ob", "b", [](const MTextStyle& s) { return s.overline; }},
      {"a\\Kb", "b", [](const MTextStyle& s) { return s.strike; }},
      {"a\\fDejaVu Serif|b1|i1|c0|p18;b", "b",
       [](const MTextStyle& s) { return s.font == "DejaVu Serif" && s.bold && s.italic; }},
      {"\\fSerif|b1;a\\Fromans.shx;b", "b", [](const MTextStyle& s) { return s.font.empty() && !s.bold; }},
      {"\\Farial.ttf|i1;b", "b", [](const MTextStyle& s) { return s.font == "arial" && s.italic; }},
      {"a\\A1;b", "b", [](const MTextStyle& s) { return s.valign == 1; }},
      {"a{\\H4;\\C3;b}c", "c", [](const MTextStyle& s) { return s.height == 2.0 && s.colorIndex == -1; }},
      {"a{\\H4;{\\C3;b}c}d", "c", [](const MTextStyle& s) { return s.height == 4.0 && s.colorIndex == -1; }},
      {"a\\H-1;\\Hnone;b", "ab", [](const MTextStyle& s) { return s.height == 2.0; }},  // refused, one run
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contents);
    const std::vector<MTextParagraph> paras = parseMTextRuns(c.contents, base());
    const MTextRun* run = runWith(paras, c.text);
    ASSERT_NE(run, nullptr);
    EXPECT_TRUE(c.check(run->style));
  }
}

TEST(MTextFormat, PlainTextEscapesStacksAndParagraphs) {
  const std::vector<MTextParagraph> paras =
      parseMTextRuns("a\\\\b\\{c\\}%%d\\U+00FCx\\~y\\Pnext\nthird \\S1/2; \\S+0.1^-0.2; \\S3#4;\\Zz", base());
  ASSERT_EQ(paras.size(), 3u);
  ASSERT_EQ(paras[0].runs.size(), 1u);
  EXPECT_EQ(paras[0].runs[0].text, "a\\b{c}\xC2\xB0\xC3\xBCx\xC2\xA0y");
  EXPECT_EQ(paras[1].runs[0].text, "next");
  std::vector<const MTextRun*> stacks;
  for (const MTextRun& r : paras[2].runs) {
    if (r.stacked) stacks.push_back(&r);
  }
  ASSERT_EQ(stacks.size(), 3u);
  EXPECT_EQ(stacks[0]->top, "1");
  EXPECT_EQ(stacks[0]->bottom, "2");
  EXPECT_EQ(stacks[0]->stackKind, '/');
  EXPECT_EQ(stacks[1]->top, "+0.1");
  EXPECT_EQ(stacks[1]->bottom, "-0.2");
  EXPECT_EQ(stacks[1]->stackKind, '^');
  EXPECT_EQ(stacks[2]->stackKind, '#');
  // An unknown code stays visible.
  EXPECT_EQ(paras[2].runs.back().text, "\\Zz");
}

TEST(MTextFormat, OneStyleLaysOutAsThePlainStrokeFontDoes) {
  const std::string contents = "MAIN PANEL\\Pthe feeder runs a long way round\\P\\P7";
  for (int attachment : {1, 5, 9}) {
    SCOPED_TRACE(attachment);
    MTextParams params;
    params.height = 2.5;
    params.width = 30.0;
    params.attachment = attachment;
    params.lineSpacingFactor = 1.25;
    const TextLayout plain = layoutText(parseMText(contents), params);
    const MTextLayout styled = layoutMTextRuns(parseMTextRuns(contents, base(2.5)), 30.0, attachment, 1.25);
    EXPECT_EQ(styled.lines, plain.lines);
    EXPECT_NEAR(styled.width, plain.width, 1e-9);
    EXPECT_NEAR(styled.height, plain.height, 1e-9);
  }
}

TEST(MTextFormat, RunsOfOtherSizesWrapAndSpaceTheirLines) {
  const MTextStyle st = base(1.0);
  // Each word of the large run is 3x as wide: the line breaks earlier.
  const double w = measureStyled("aaaa", st);
  const MTextLayout small = layoutMTextRuns(parseMTextRuns("aaaa aaaa aaaa", st), 2.5 * w, 1, 1.0);
  const MTextLayout large = layoutMTextRuns(parseMTextRuns("aaaa {\\H3x;aaaa} aaaa", st), 2.5 * w, 1, 1.0);
  EXPECT_EQ(small.lines.size(), 2u);
  ASSERT_EQ(large.lines.size(), 3u);
  // The middle line is three times as tall: its baseline is 3 below the
  // first's plus the gap of the first (2/3), and the third line's gap
  // follows the middle one's height (2).
  EXPECT_NEAR(large.lineStarts[0].y, -1.0, 1e-9);
  EXPECT_NEAR(large.lineStarts[1].y, -1.0 - (2.0 / 3.0 + 3.0), 1e-9);
  EXPECT_NEAR(large.lineStarts[2].y, large.lineStarts[1].y - (2.0 + 1.0), 1e-9);
  EXPECT_NEAR(large.height, -large.lineStarts[2].y, 1e-9);
  // A word is never split, and a word wider than the box has its own line.
  const MTextLayout wide = layoutMTextRuns(parseMTextRuns("a{\\W5;bbbbbb}c d", st), w, 1, 1.0);
  ASSERT_EQ(wide.lines.size(), 2u);
  EXPECT_EQ(wide.lines[0], "abbbbbbc");
}

TEST(MTextFormat, DecorationsStacksAndAlignmentArePlaced) {
  const MTextStyle st = base(1.0);
  const MTextLayout lay = layoutMTextRuns(parseMTextRuns("\\LUnder\\l \\KStruck\\k \\S1/2;", st), 0.0, 1, 1.0);
  ASSERT_EQ(lay.rules.size(), 3u);  // underline, strike-through, fraction bar
  EXPECT_LT(lay.rules[0].a.y, lay.lineStarts[0].y);
  EXPECT_NEAR(lay.rules[0].b.x - lay.rules[0].a.x, measureStyled("Under", st), 1e-9);
  EXPECT_GT(lay.rules[1].a.y, lay.lineStarts[0].y);
  EXPECT_LT(lay.rules[1].a.y, lay.lineStarts[0].y + 1.0);
  // The fraction's top sits above the bar, its bottom below, both smaller.
  const MTextPiece& top = lay.pieces[lay.pieces.size() - 2];
  const MTextPiece& bottom = lay.pieces.back();
  EXPECT_EQ(top.text, "1");
  EXPECT_EQ(bottom.text, "2");
  EXPECT_GT(top.baseline.y, lay.rules[2].a.y);
  EXPECT_LT(bottom.baseline.y + bottom.style.height, lay.rules[2].a.y);
  EXPECT_LT(top.style.height, 1.0);
  EXPECT_EQ(lay.lines[0], "Under Struck 1/2");

  // \pxqr; right-aligns its paragraph in a left-attached text; \A1 centres
  // a small run on a tall line.
  const MTextLayout right = layoutMTextRuns(parseMTextRuns("wide wide wide\\P\\pxqr;x", st), 0.0, 1, 1.0);
  EXPECT_NEAR(right.lineStarts[1].x + right.lineWidths[1], right.width, 1e-9);
  const MTextLayout mid = layoutMTextRuns(parseMTextRuns("{\\H3x;T}\\A1;s", st), 0.0, 1, 1.0);
  ASSERT_EQ(mid.pieces.size(), 2u);
  EXPECT_NEAR(mid.pieces[1].baseline.y - mid.pieces[0].baseline.y, 1.0, 1e-9);
}

}  // namespace
}  // namespace qs::gi
