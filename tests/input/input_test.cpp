// Prompts and answers: how each input call reads the answers it is given,
// refuses what does not fit (saying why) and asks again, and what
// acedInitGet changes.
#include <cstdio>
#include <functional>

#include "input_fixture.h"

namespace {

using qs::ed::inputSource;

enum class Call { Point, PointFromBase, Dist, DistFromBase, Angle, AngleFromBase, Kword, Real, Int, String, StringSpaces };

std::string fmt(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

std::string fmtPoint(const ads_point p) { return fmt(p[0]) + "," + fmt(p[1]) + "," + fmt(p[2]); }

// Makes the call; the value it gave as text (the keyword for RTKWORD).
int run(Call call, std::string& value) {
  const ads_point base = {1.0, 1.0, 0.0};
  ads_point p = {0, 0, 0};
  double d = 0.0;
  int n = 0;
  char text[64] = "";
  int st = RTERROR;
  switch (call) {
    case Call::Point: st = acedGetPoint(nullptr, "\nPoint: ", p); value = fmtPoint(p); break;
    case Call::PointFromBase: st = acedGetPoint(base, "\nPoint: ", p); value = fmtPoint(p); break;
    case Call::Dist: st = acedGetDist(nullptr, "\nDistance: ", &d); value = fmt(d); break;
    case Call::DistFromBase: st = acedGetDist(base, "\nDistance: ", &d); value = fmt(d); break;
    case Call::Angle: st = acedGetAngle(nullptr, "\nAngle: ", &d); value = fmt(d); break;
    case Call::AngleFromBase: st = acedGetAngle(base, "\nAngle: ", &d); value = fmt(d); break;
    case Call::Kword: st = acedGetKword("\nOption: ", text, sizeof text); value = text; break;
    case Call::Real: st = acedGetReal("\nReal: ", &d); value = fmt(d); break;
    case Call::Int: st = acedGetInt("\nInteger: ", &n); value = std::to_string(n); break;
    case Call::String: st = acedGetString(0, "\nText: ", text, sizeof text); value = text; break;
    case Call::StringSpaces: st = acedGetString(1, "\nText: ", text, sizeof text); value = text; break;
  }
  if (st == RTKWORD) {
    acedGetInput(text, sizeof text);
    value = text;
  }
  if (st != RTNORM && st != RTKWORD) value.clear();
  return st;
}

struct Case {
  const char* name;
  Call call;
  int flags;
  const char* keywords;
  std::vector<std::string> answers;
  int status;
  std::string value;
  std::vector<std::string> printed;  // in this order in the output
};

class AnswerTable : public InputSession, public ::testing::WithParamInterface<Case> {};

TEST_P(AnswerTable, AnswersAreReadRefusedAndAskedAgain) {
  const Case& c = GetParam();
  inputSource().setLastPoint({10.0, 10.0, 0.0});
  answers(c.answers);
  acedInitGet(c.flags, c.keywords);
  std::string value;
  const int status = run(c.call, value);
  const std::string out = takeOutput();
  EXPECT_EQ(status, c.status) << out;
  EXPECT_EQ(value, c.value) << out;
  EXPECT_EQ(inputSource().pending(), 0u) << "every answer is used exactly";
  size_t at = 0;
  for (const std::string& text : c.printed) {
    const size_t found = out.find(text, at);
    ASSERT_NE(found, std::string::npos) << "missing \"" << text << "\" in order in:\n" << out;
    at = found + text.size();
  }
}

const Case kCases[] = {
    {"point_2d", Call::Point, 0, "", {"1,2"}, RTNORM, "1,2,0", {"\nPoint: 1,2"}},
    {"point_3d_blanks", Call::Point, 0, "", {" 1.5 , -2 , 3 "}, RTNORM, "1.5,-2,3", {}},
    {"point_relative", Call::Point, 0, "", {"@5,-2"}, RTNORM, "15,8,0", {}},
    {"point_relative_to_base", Call::PointFromBase, 0, "", {"@2,0"}, RTNORM, "3,1,0", {}},
    {"point_last", Call::Point, 0, "", {"@"}, RTNORM, "10,10,0", {}},
    {"point_relative_polar", Call::Point, 0, "", {"@2<90"}, RTNORM, "10,12,0", {}},
    {"point_polar", Call::Point, 0, "", {"3<0"}, RTNORM, "3,0,0", {}},
    {"point_refused_then_given", Call::Point, 0, "", {"abc", "1,2,3,4", "3,4"}, RTNORM, "3,4,0",
     {"\nPoint: abc\nInvalid point.\nPoint: 1,2,3,4\nInvalid point.\nPoint: 3,4"}},
    {"point_enter", Call::Point, 0, "", {""}, RTNONE, "", {}},
    {"point_enter_refused_by_flag_1", Call::Point, 1, "", {"", "5,5"}, RTNORM, "5,5,0", {"\nPoint: \nPoint: 5,5"}},
    {"point_escape", Call::Point, 0, "", {"esc"}, RTCAN, "", {"\nPoint: *Cancel*"}},
    {"point_no_input_left", Call::Point, 0, "", {}, RTCAN, "", {"*Cancel* (no input left)"}},
    {"point_keyword_abbreviation", Call::Point, 0, "Close Undo", {"u"}, RTKWORD, "Undo", {}},
    {"point_keyword_whole", Call::Point, 0, "Close Undo", {"CLOSE"}, RTKWORD, "Close", {}},
    {"point_word_not_a_keyword", Call::Point, 0, "Close Undo", {"Exit", "1,1"}, RTNORM, "1,1,0",
     {"\nPoint or option keyword required."}},
    {"point_arbitrary_text_flag_128", Call::Point, 128, "", {"anything goes"}, RTKWORD, "anything goes", {}},
    {"point_pick_answer_is_its_point", Call::PointFromBase, 0, "", {"PICK 4,5"}, RTNORM, "4,5,0", {}},
    {"int", Call::Int, 0, "", {"-42"}, RTNORM, "-42", {}},
    {"int_refuses_real", Call::Int, 0, "", {"2.5", "7"}, RTNORM, "7", {"\nRequires an integer value.\nInteger: 7"}},
    {"int_range", Call::Int, 0, "", {"40000", "-3"}, RTNORM, "-3", {"\nRequires an integer between -32768 and 32767."}},
    {"int_no_zero", Call::Int, 2, "", {"0", "4"}, RTNORM, "4", {"\nValue must be nonzero."}},
    {"int_no_zero_no_negative", Call::Int, 6, "", {"-1", "0", "2"}, RTNORM, "2",
     {"\nValue must be positive and nonzero.", "\nValue must be positive and nonzero."}},
    {"int_keyword", Call::Int, 0, "All None", {"a"}, RTKWORD, "All", {}},
    {"real", Call::Real, 0, "", {"x", "2.5e1"}, RTNORM, "25", {"\nRequires numeric value."}},
    {"real_no_negative", Call::Real, 4, "", {"-1.5", "0"}, RTNORM, "0", {"\nValue must not be negative."}},
    {"real_enter_flag_1", Call::Real, 1, "", {"", "1"}, RTNORM, "1", {}},
    {"dist_number", Call::Dist, 0, "", {"7.5"}, RTNORM, "7.5", {}},
    {"dist_relative_second_point", Call::Dist, 0, "", {"1,1", "@3,4"}, RTNORM, "5", {}},
    {"dist_two_points", Call::Dist, 0, "", {"1,1", "4,5"}, RTNORM, "5", {"\nDistance: 1,1\nSpecify second point: 4,5"}},
    {"dist_from_base", Call::DistFromBase, 0, "", {"4,5,12"}, RTNORM, "13", {}},
    {"dist_from_base_2d_flag_64", Call::DistFromBase, 64, "", {"4,5,12"}, RTNORM, "5", {}},
    {"dist_refused", Call::Dist, 0, "", {"far", "2"}, RTNORM, "2", {"\nRequires numeric distance or two points."}},
    {"angle_degrees", Call::Angle, 0, "", {"90"}, RTNORM, "1.5708", {}},
    {"angle_from_base", Call::AngleFromBase, 0, "", {"1,3"}, RTNORM, "1.5708", {}},
    {"angle_two_points", Call::Angle, 0, "", {"0,0", "-1,0"}, RTNORM, "3.14159", {"\nSpecify second point: -1,0"}},
    {"angle_refused", Call::Angle, 0, "", {"steep", "45"}, RTNORM, "0.785398",
     {"\nRequires valid numeric angle or second point."}},
    {"kword", Call::Kword, 0, "Yes No", {"n"}, RTNORM, "No", {}},
    {"kword_refused", Call::Kword, 0, "Yes No", {"maybe", "Y"}, RTNORM, "Yes",
     {"\nOption: maybe\nInvalid option keyword.\nOption: Y"}},
    {"kword_enter", Call::Kword, 0, "Yes No", {""}, RTNONE, "", {}},
    {"kword_global_names", Call::Kword, 0, "Ja Nein _Yes No", {"j"}, RTNORM, "Yes", {}},
    {"kword_global_answer", Call::Kword, 0, "Ja Nein _Yes No", {"_No"}, RTNORM, "No", {}},
    {"string_stops_at_space", Call::String, 0, "", {"hello world"}, RTNORM, "hello", {}},
    {"string_with_spaces", Call::StringSpaces, 0, "", {"hello world"}, RTNORM, "hello world", {}},
    {"string_enter_is_empty_text", Call::String, 0, "", {""}, RTNORM, "", {}},
};

INSTANTIATE_TEST_SUITE_P(Input, AnswerTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// How a keyword list matches what was typed.
struct KeywordCase {
  const char* list;
  const char* answer;
  int index;  // -1: no match
};

TEST(KeywordList, MatchesByCapitalsPrefixesAndGlobalNames) {
  const KeywordCase cases[] = {
      {"Close Undo", "c", 0},          {"Close Undo", "UN", 1},         {"Close Undo", "x", -1},
      {"LType LWeight", "LT", 0},      {"LType LWeight", "lwe", 1},     {"LType LWeight", "L", -1},
      {"LType LWeight", "ltypes", -1}, {"eXit", "x", 0},                {"eXit", "exit", 0},
      {"eXit", "e", -1},               {"CLOSE CLEAR", "CLO", 0},       {"CLOSE CLEAR", "cl", -1},
      {"CLOSE CLEAR", "cle", 1},       {"Close CloseAll", "close", 0},  {"LTYPE,LT Other", "lty", 0},
      {"LTYPE,LT Other", "l", -1},     {"Fermer Annuler _Close Undo", "_close", 0},
      {"Fermer Annuler _Close Undo", "_f", -1},                         {"Fermer Annuler _Close Undo", "a", 1},
      {"", "anything", -1},
  };
  for (const KeywordCase& c : cases) {
    EXPECT_EQ(qs::ed::KeywordList(c.list).match(c.answer), c.index) << c.list << " / " << c.answer;
  }
  const qs::ed::KeywordList localized("Fermer Annuler _Close Undo");
  EXPECT_EQ(localized.result(localized.match("ann")), "Undo");
}

TEST_F(InputSession, InitGetAppliesToTheNextCallOnly) {
  answers({"", "2,2", ""});
  acedInitGet(1, nullptr);
  ads_point p;
  EXPECT_EQ(acedGetPoint(nullptr, "\nP: ", p), RTNORM);
  EXPECT_EQ(acedGetPoint(nullptr, "\nP: ", p), RTNONE);
}

TEST_F(InputSession, FeedsAnswerBeforeTheQueueAndMayCancelWhenUsedUp) {
  using qs::ed::Answer;
  answers({"9,9"});
  ads_point p;
  {
    qs::ed::InputSource::Feed feed({Answer::ofPoint({1, 2, 3}), Answer::ofText("4,5")});
    ASSERT_EQ(acedGetPoint(nullptr, nullptr, p), RTNORM);
    EXPECT_EQ(fmtPoint(p), "1,2,3");
    ASSERT_EQ(acedGetPoint(nullptr, nullptr, p), RTNORM);
    EXPECT_EQ(fmtPoint(p), "4,5,0");
    ASSERT_EQ(acedGetPoint(nullptr, nullptr, p), RTNORM);  // the queue goes on
    EXPECT_EQ(fmtPoint(p), "9,9,0");
  }
  answers({"9,9"});
  {
    qs::ed::InputSource::Feed feed({}, true);
    EXPECT_EQ(acedGetPoint(nullptr, nullptr, p), RTCAN);
    EXPECT_EQ(inputSource().pending(), 1u) << "a cancelling feed keeps the queue for later";
  }
}

TEST_F(InputSession, AnswerFileLinesAreAnswers) {
  const auto file = dir / "answers.txt";
  {
    std::FILE* f = std::fopen(file.string().c_str(), "w");
    std::fputs("1,2\r\n\nESC", f);
    std::fclose(f);
  }
  std::string error;
  ASSERT_TRUE(inputSource().loadFile(file.string(), error)) << error;
  ads_point p;
  EXPECT_EQ(acedGetPoint(nullptr, nullptr, p), RTNORM);
  EXPECT_EQ(acedGetPoint(nullptr, nullptr, p), RTNONE);
  EXPECT_EQ(acedGetPoint(nullptr, nullptr, p), RTCAN);
  EXPECT_FALSE(inputSource().loadFile((dir / "missing.txt").string(), error));
  EXPECT_NE(error.find("missing.txt"), std::string::npos);
}

TEST_F(InputSession, AnswersAreUcsPointsAndRelativeToTheLastPoint) {
  ASSERT_EQ(eval(doc, "(ucs-set '(10 0 0) '(0 1 0) '(-1 0 0))"), "T");
  answers({"1,0", "@0,2"});
  ads_point p;
  ASSERT_EQ(acedGetPoint(nullptr, nullptr, p), RTNORM);
  EXPECT_EQ(fmtPoint(p), "1,0,0");
  // The last point is kept in world terms: (10,1,0); @0,2 in the UCS is 2 along world -x.
  EXPECT_EQ(fmt(inputSource().lastPoint().x), "10");
  EXPECT_EQ(fmt(inputSource().lastPoint().y), "1");
  ASSERT_EQ(acedGetPoint(nullptr, nullptr, p), RTNORM);
  EXPECT_EQ(fmtPoint(p), "1,2,0");
  EXPECT_EQ(fmt(inputSource().lastPoint().x), "8");
}

}  // namespace
