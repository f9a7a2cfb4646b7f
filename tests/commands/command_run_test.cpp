// Running commands: names and prefixes, answers from LISP and plug-ins,
// several commands in one call, the editor reactors, CMDNAMES and CMDECHO;
// and the UNDO history.
#include <vector>

#include "command_fixture.h"
#include "ed/commands.h"

namespace {

using qs::ed::CommandRegistry;
using qs::ed::CommandStatus;

// Notes every command event with the CMDNAMES value at that moment.
class Recorder : public AcEditorReactor {
 public:
  void commandWillStart(const char* name) override { note("will", name); }
  void commandEnded(const char* name) override { note("ended", name); }
  void commandCancelled(const char* name) override { note("cancelled", name); }
  std::vector<std::string> events;

 private:
  void note(const char* what, const char* name) {
    const qs::lisp::Value v = qs::HostApp::instance().sysvars().get("CMDNAMES");
    events.push_back(std::string(what) + " " + name + " [" + qs::lisp::toPrinc(v) + "]");
  }
};

class CommandRun : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    host().editor().addReactor(&recorder);
    run("(setq e (tag-make '(0 0) '(10 0) 2.0))");
  }
  void TearDown() override {
    host().editor().removeReactor(&recorder);
    CommandRegistry::instance().remove("OUTER");
    CommandTest::TearDown();
  }
  std::string head() { return run("(car (tag-data e))"); }
  Recorder recorder;
};

TEST_F(CommandRun, ReactorsAndCmdnamesFollowNestedCommands) {
  // A command that runs MOVE inside itself, as a plug-in command would.
  CommandRegistry::instance().add("OUTER", [this] {
    const std::vector<qs::lisp::Value> answers = {doc->lispNamespace().get("e"), qs::lisp::makeString(""),
                                                  doc->lispNamespace().evalString("'(0 0)"),
                                                  doc->lispNamespace().evalString("'(1 0)")};
    return CommandRegistry::instance().run("MOVE", answers, true) == qs::ed::RunResult::Ended
               ? CommandStatus::Done
               : CommandStatus::Cancelled;
  });
  run("(tag-reset)");
  run("(command \"outer\")");
  EXPECT_EQ(head(), "(1.0 0.0 0.0)");
  EXPECT_EQ(run("(tag-cmdnames)"), "(\"OUTER'MOVE\")");
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"will OUTER [OUTER]", "will MOVE [OUTER'MOVE]",
                                                       "ended MOVE [OUTER]", "ended OUTER []"}));
  EXPECT_EQ(run("(getvar \"CMDNAMES\")"), "\"\"");
  // One UNDO group for the outer command.
  run("(command \"U\")");
  EXPECT_EQ(head(), "(0.0 0.0 0.0)");
}

TEST_F(CommandRun, AnswersComeFromLispAndPlugins) {
  // Two commands in one call: the second starts where the first's answers end.
  run("(command \"MOVE\" e \"\" '(0 0) '(1 0) \"._Move\" e \"\" '(0 0) '(0 2))");
  EXPECT_EQ(head(), "(1.0 2.0 0.0)");
  // A plug-in's acedCmdS with a result-buffer chain.
  ads_name name;
  AcDbObjectId id = idOf("e");
  ASSERT_EQ(acdbGetAdsName(name, id), Acad::eOk);
  const ads_point from = {0, 0, 0};
  const ads_point to = {-1, -2, 0};
  resbuf* args = acutBuildList(RTSTR, "MOVE", RTENAME, name, RTSTR, "", RTPOINT, from, RTPOINT, to, 0);
  EXPECT_EQ(acedCmdS(args), RTNORM);
  acutRelRb(args);
  EXPECT_EQ(head(), "(0.0 0.0 0.0)");
  // Running out of answers: command-s and acedCmdS cancel, so does a prompt
  // with no input left.
  recorder.events.clear();
  run("(command-s \"MOVE\" e \"\" '(0 0))");
  EXPECT_EQ(head(), "(0.0 0.0 0.0)");
  EXPECT_EQ(recorder.events.back(), "cancelled MOVE []");
  EXPECT_EQ(run("(vl-cmdf \"MOVE\" e \"\" '(0 0) '(3 0))"), "T");
  EXPECT_EQ(run("(vl-cmdf \"MOVE\" e \"\")"), "nil");
  EXPECT_EQ(head(), "(3.0 0.0 0.0)");
}

TEST_F(CommandRun, UnknownNamesAndEcho) {
  takeOutput();
  EXPECT_EQ(run("(vl-cmdf \"FROBNICATE\")"), "nil");
  EXPECT_NE(takeOutput().find("Unknown command \"FROBNICATE\"."), std::string::npos);
  EXPECT_TRUE(recorder.events.empty());
  EXPECT_EQ(run("(vl-catch-all-error-message (vl-catch-all-apply 'command (list \"MOVE\" 'car)))"),
            "\"bad argument type: command answer: CAR\"");

  // Commands from LISP echo only with CMDECHO 1; what prints prompts is told.
  std::vector<bool> shown;
  CommandRegistry::instance().add("OUTER", [&shown] {
    shown.push_back(CommandRegistry::instance().promptsShown());
    return CommandStatus::Done;
  });
  run("(setvar \"CMDECHO\" 1)");
  run("(command \"OUTER\")");
  EXPECT_NE(takeOutput().find("Command: OUTER"), std::string::npos);
  run("(setvar \"CMDECHO\" 0)");
  run("(command \"OUTER\")");
  EXPECT_EQ(takeOutput().find("Command:"), std::string::npos);
  run("(setvar \"CMDECHO\" 1)");
  CommandRegistry::instance().run("OUTER");
  EXPECT_EQ(shown, (std::vector<bool>{true, false, true}));
  EXPECT_TRUE(CommandRegistry::instance().promptsShown());
}

TEST_F(CommandRun, SelectionHighlightsWhatItHoldsUntilTheCommandEnds) {
  const AcDbObjectId tag = idOf("e");
  const auto highlighted = [&] {
    AcDbEntity* ent = nullptr;
    EXPECT_EQ(acdbOpenAcDbEntity(ent, tag, AcDb::kForRead), Acad::eOk);
    const bool on = ent->isHighlighted();
    ent->close();
    return on;
  };
  std::vector<bool> seen;
  CommandRegistry::instance().add("OUTER", [&] {
    ads_name ss;
    if (acedSSGet(nullptr, nullptr, nullptr, nullptr, ss) != RTNORM) return CommandStatus::Cancelled;
    seen.push_back(highlighted());
    acedSSFree(ss);
    return CommandStatus::Done;
  });
  run("(command \"OUTER\" e \"\")");
  EXPECT_EQ(seen, std::vector<bool>{true});
  EXPECT_FALSE(highlighted());
  // Picked and removed again: not held, not highlighted.
  run("(command \"OUTER\" e \"R\" e \"A\" \"\")");
  EXPECT_FALSE(highlighted());
}

TEST_F(CommandRun, UndoStepsBackPerDrawing) {
  const AcDbObjectId tag = idOf("e");
  const std::string original = record(tag);
  run("(command \"MOVE\" e \"\" '(0 0) '(1 0))");
  const std::string afterFirst = record(tag);
  run("(command \"MOVE\" e \"\" '(0 0) '(1 0))");
  run("(command \"MOVE\" e \"\" '(0 0) '(1 0))");
  // Commands that change nothing leave no step behind.
  run("(command \"LIST\" e \"\")");
  run("(command \"MOVE\" e \"\" '(0 0) '(0 0))");
  // Undoing is a change a view must redraw for.
  const std::uint64_t beforeUndo = doc->database()->changeCount();
  run("(command \"UNDO\" 2)");
  EXPECT_EQ(record(tag), afterFirst);
  EXPECT_NE(doc->database()->changeCount(), beforeUndo);
  run("(command \"UNDO\" \"\")");
  EXPECT_EQ(record(tag), original);
  takeOutput();
  run("(command \"U\")");
  EXPECT_NE(takeOutput().find("Nothing to undo"), std::string::npos);

  // Another drawing has its own history.
  AcApDocument* other = open("b.dxf");
  ASSERT_NE(other, nullptr);
  ASSERT_TRUE(host().documents().activateDocument(doc));
  run("(command \"MOVE\" e \"\" '(0 0) '(4 0))");
  const std::string moved = record(tag);
  ASSERT_TRUE(host().documents().activateDocument(other));
  run("(command \"U\")", other);
  EXPECT_NE(takeOutput().find("Nothing to undo"), std::string::npos);
  EXPECT_EQ(record(tag), moved);
}

}  // namespace
