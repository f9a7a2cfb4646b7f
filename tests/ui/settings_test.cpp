#include <cstdlib>
#include <fstream>
#include <sstream>

#include "ui/settings.h"
#include "ui_fixture.h"

namespace fs = std::filesystem;
using qs::ui::Settings;

namespace {

std::string readFile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class SettingsTest : public UiSession {
 protected:
  fs::path file() const { return configDir / "settings.ini"; }
};

TEST_F(SettingsTest, AnyTextSurvivesTheFile) {
  struct Case {
    std::string section, key, value;
  };
  const Case cases[] = {
      {"Paths", "drawings", "/home/user/plans;/srv/plans"},
      {"Paths", "with = sign", "a=b=c"},
      {"Text", "lines", "first\nsecond\r\nthird\ttabbed"},
      {"Text", "edges", "  padded  "},
      {"Text", "backslash", "C:\\plans\\x41\\"},
      {"Text", ";not a comment", "#nor this"},
      {"[Brackets]", "key", "[value]"},
      {"Text", "empty", ""},
      {"Text", "unicode", "\u00e9l\u00e9ment \u2014 \u03a9"},
  };
  {
    Settings writer(file());
    for (const Case& c : cases) ASSERT_TRUE(writer.setString(c.section, c.key, c.value)) << writer.lastError();
  }
  Settings reader(file());
  for (const Case& c : cases) EXPECT_EQ(reader.value(c.section, c.key), c.value) << c.section << "/" << c.key;
  EXPECT_EQ(reader.keys("Text").size(), 6u);
}

TEST_F(SettingsTest, TypedValuesAndNames) {
  Settings s(file());
  ASSERT_TRUE(s.setInt("Grid", "Rows", -42));
  ASSERT_TRUE(s.setDouble("Grid", "Scale", 0.1));
  ASSERT_TRUE(s.setDouble("Grid", "Huge", 1e300));
  ASSERT_TRUE(s.setString("Grid", "Label", "12abc"));
  Settings r(file());
  EXPECT_EQ(r.getInt("grid", "rows"), -42) << "names match whatever their case";
  EXPECT_EQ(r.getDouble("GRID", "scale"), 0.1);
  EXPECT_EQ(r.getDouble("Grid", "Huge"), 1e300);
  EXPECT_EQ(r.getInt("Grid", "Label", 7), 7) << "text that is not a whole number gives the fallback";
  EXPECT_EQ(r.getInt("Grid", "Scale", 7), 7);
  EXPECT_EQ(r.getString("Grid", "missing", "none"), "none");
  ASSERT_TRUE(r.remove("Grid", "ROWS"));
  EXPECT_FALSE(Settings(file()).value("Grid", "Rows").has_value());
  EXPECT_NE(readFile(file()).find("Scale=0.1\n"), std::string::npos) << "numbers are written as people write them";
}

TEST_F(SettingsTest, TwoSessionsKeepEachOthersChanges) {
  Settings a(file());
  Settings b(file());
  EXPECT_FALSE(a.value("S", "one").has_value());  // both have read the file before either writes
  EXPECT_FALSE(b.value("S", "two").has_value());
  ASSERT_TRUE(a.setString("S", "one", "1"));
  ASSERT_TRUE(b.setString("S", "two", "2"));
  Settings c(file());
  EXPECT_EQ(c.getString("S", "one"), "1");
  EXPECT_EQ(c.getString("S", "two"), "2");
  for (const auto& e : fs::directory_iterator(configDir)) {
    EXPECT_EQ(e.path().filename(), "settings.ini") << "nothing but the settings file is left behind";
  }
}

TEST_F(SettingsTest, HandEditedFileIsRead) {
  fs::create_directories(configDir);
  std::ofstream(file()) << "; notes\n"
                           "top = level\n"
                           "\n"
                           "  [ Colours ]  \n"
                           "# the user's own comment\n"
                           "wire = 3\r\n"
                           "a line without a separator\n"
                           "label=  spaced value  \n";
  Settings s(file());
  EXPECT_EQ(s.getString("", "top"), "level");
  EXPECT_EQ(s.getInt("Colours", "wire"), 3);
  EXPECT_EQ(s.getString("Colours", "label"), "spaced value");
  EXPECT_EQ(s.keys("Colours").size(), 2u);
}

TEST_F(SettingsTest, WriteFailureIsReportedAndTheValueKept) {
  std::ofstream(dir / "blocker") << "a file where the folder should be";
  Settings s(dir / "blocker" / "settings.ini");
  EXPECT_FALSE(s.setString("S", "k", "v"));
  EXPECT_NE(s.lastError(), "");
  EXPECT_EQ(s.getString("S", "k"), "v");
}

TEST_F(SettingsTest, UserFolderFollowsTheEnvironment) {
  Settings::setUserConfigDir({});
  ASSERT_EQ(::setenv("QSCAD_CONFIG_DIR", (dir / "env").c_str(), 1), 0);
  EXPECT_EQ(Settings::userConfigDir(), dir / "env");
  ASSERT_EQ(::unsetenv("QSCAD_CONFIG_DIR"), 0);
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const std::string savedXdg = xdg ? xdg : "";
  ASSERT_EQ(::setenv("XDG_CONFIG_HOME", (dir / "xdg").c_str(), 1), 0);
  EXPECT_EQ(Settings::userConfigDir(), dir / "xdg" / "qscad");
  if (xdg) {
    ::setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }
}

// A setting written in one qscad run is read back in the next.
TEST_F(SettingsTest, SettingSurvivesTheProcess) {
  std::ofstream(dir / "write.lsp") << "(setting-write \"Test\" \"greeting\" \"hello, world\")\n"
                                      "(setting-write \"Test\" \"count\" 42)\n"
                                      "(setting-write \"Test\" \"ratio\" 0.25)\n";
  std::ofstream(dir / "read.lsp") << "(prin1 (list (setting-read \"Test\" \"greeting\") (setting-read \"Test\" \"count\" 0)\n"
                                     "  (setting-read \"Test\" \"ratio\" 0.0) (setting-read \"Test\" \"missing\" \"none\")))\n";
  auto run = [&](const char* script) {
    const std::string command = "cd '" + dir.string() + "' && QSCAD_CONFIG_DIR='" + configDir.string() + "' '" +
                                QS_QSCAD + "' run --no-module " + script +
                                " > " + script + ".out 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readFile(dir / (std::string(script) + ".out"));
    return readFile(dir / (std::string(script) + ".out"));
  };
  run("write.lsp");
  EXPECT_TRUE(fs::exists(file()));
  EXPECT_NE(run("read.lsp").find(R"(("hello, world" 42 0.25 "none"))"), std::string::npos);
}

}  // namespace
