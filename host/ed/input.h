// User input of the command line: one source of answers for every prompt.
//
// Answers come, in this order, from the feeds of running commands (answers
// a command was given up front), from the answer queue (filled from a file by
// `qscad run --input FILE` or from LISP with input-push), and finally, when
// the host reads the terminal (the REPL), from standard input, one line per
// answer. With nothing left a prompt answers Esc and says so, so a script
// never hangs waiting for a user.
//
// Answer text (one answer per line):
//   x,y  x,y,z       a point in the current UCS
//   @dx,dy[,dz]  @   relative to the prompt's base point, else to the last
//                    point (alone: that point)
//   d<a  @d<a        polar, the angle in degrees
//   3.5  -2  1e3     a number
//   Word             a keyword of the acedInitGet list (see KeywordList)
//   (empty line)     Enter
//   ESC              Esc (any case)
//   PICK x,y         picks the entity drawn nearest that point
//   WINDOW x1,y1 x2,y2 / CROSSING x1,y1 x2,y2 / FENCE x1,y1 x2,y2 ... /
//   WPOLYGON ... / CPOLYGON ... / ALL / LAST / PREVIOUS / REMOVE / ADD
//                    selection answers at a "Select objects:" prompt
//   anything else    text for acedGetString
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ge/ge.h"
#include "lisp/ads.h"
#include "lisp/runtime.h"

namespace qs::ed {

// One answer. Commands that already hold points, entities or selection sets
// hand them over as they are; everything typed is text.
struct Answer {
  enum class Kind { Text, Point, Entity, Selection };
  Kind kind = Kind::Text;
  std::string text;
  AcGePoint3d point;              // Point: a UCS point; Entity: the pick point (UCS)
  std::int64_t name[2] = {0, 0};  // Entity: its entity name; Selection: the set's name

  static Answer ofText(std::string text);
  static Answer ofPoint(const AcGePoint3d& ucsPoint);
  static Answer ofEntity(const ads_name entity, const AcGePoint3d& ucsPick);
  static Answer ofSelection(const ads_name ss);
  // How the command line shows the answer after the prompt.
  std::string echo() const;
};

class InputSource {
 public:
  void push(Answer answer);
  void push(std::string text) { push(Answer::ofText(std::move(text))); }
  void clear() { queue_.clear(); }
  size_t pending() const { return queue_.size(); }
  // Queues every line of a file as one answer; false with the reason.
  bool loadFile(const std::string& path, std::string& error);

  // Whether prompts go on to read standard input once the queue is empty.
  void setReadTerminal(bool on) { terminal_ = on; }
  bool readsTerminal() const { return terminal_; }

  // Answers given to a command up front, asked before the queue while the
  // feed lives. Feeds nest; the newest is asked first. When its answers are
  // used up a feed either lets prompts go on to the queue (as a LISP
  // (command ...) call lets the user finish the command) or, with
  // cancelWhenEmpty, answers Esc (an incomplete answer list).
  class Feed {
   public:
    explicit Feed(std::vector<Answer> answers, bool cancelWhenEmpty = false);
    ~Feed();
    Feed(const Feed&) = delete;
    Feed& operator=(const Feed&) = delete;
    size_t remaining() const { return answers_.size(); }

   private:
    friend class InputSource;
    std::deque<Answer> answers_;
    bool cancelWhenEmpty_;
  };

  // The next answer; nullopt when there is none (the prompt answers Esc).
  // echoed is set when the terminal already showed the answer.
  std::optional<Answer> next(bool* echoed = nullptr);

  // The last point entered (world coordinates): what "@" is relative to.
  const AcGePoint3d& lastPoint() const { return lastPoint_; }
  void setLastPoint(const AcGePoint3d& world) { lastPoint_ = world; }

  // A front end that waits for its user (a window) sets a wait hook: when a
  // prompt finds nothing queued, the hook runs (its event loop) until the
  // user has given an answer and it has been pushed. With nothing pushed
  // the prompt answers Esc, as it does without a hook.
  void setWaitHook(std::function<void()> hook) { waitHook_ = std::move(hook); }
  bool hasWaitHook() const { return static_cast<bool>(waitHook_); }
  // True when next() would answer without waiting for the user (an answer
  // is fed or queued, or a feed that cancels when empty has run out).
  bool answerReady() const;

  // What the prompt being asked wants, so that a pointer can answer it
  // fittingly (a click snaps at a point prompt, picks or starts a window at
  // a selection prompt). Set for the duration of a prompt by PromptScope.
  enum class Wants { Other, Point, Entity, Selection };
  struct PromptState {
    Wants wants = Wants::Other;
    bool hasBase = false;
    AcGePoint3d base;  // UCS: the base point a rubber band starts from
  };
  const PromptState& promptState() const { return prompt_; }

  class PromptScope {
   public:
    explicit PromptScope(Wants wants, const AcGePoint3d* ucsBase = nullptr);
    ~PromptScope();
    PromptScope(const PromptScope&) = delete;
    PromptScope& operator=(const PromptScope&) = delete;

   private:
    PromptState saved_;
  };

 private:
  std::deque<Answer> queue_;
  std::vector<Feed*> feeds_;
  bool terminal_ = false;
  AcGePoint3d lastPoint_;
  std::function<void()> waitHook_;
  PromptState prompt_;
};

// The host's one input source.
InputSource& inputSource();

// A keyword list as acedInitGet takes it: "Close Undo eXit" (local names),
// optionally followed by "_" and the same number of global names
// ("Schliessen Zurueck _Close Undo"). An answer matches a keyword
// case-insensitively when it is the whole keyword, or
//   - when the keyword has capital letters that begin it ("LType"), any
//     beginning of the keyword at least as long as those capitals ("LT",
//     "LTY"),
//   - when its capitals are inside the word ("eXit"), those capitals ("X"),
//   - when the keyword is written in one case ("CLOSE", "close"), any
//     beginning of it that no other keyword shares.
// An answer starting with "_" is matched against the global names.
class KeywordList {
 public:
  KeywordList() = default;
  explicit KeywordList(std::string_view keywords);
  bool empty() const { return local_.empty(); }
  size_t size() const { return local_.size(); }
  // Index of the matched keyword, or -1.
  int match(std::string_view answer) const;
  // What a matched keyword answers: its global name (the local one when the
  // list has no global names).
  const std::string& result(int index) const;

 private:
  static bool matches(std::string_view answer, const std::string& keyword, const std::vector<std::string>& all);
  std::vector<std::string> local_;
  std::vector<std::string> global_;
};

// --- asking ------------------------------------------------------------------
// How an answer fared with a prompt: accepted with a status, refused with a
// message printed before the prompt is shown again, or silently asked again.
struct Verdict {
  enum class Kind { Accept, Refuse, Again };
  Kind kind = Kind::Again;
  int status = RTNORM;
  std::string message;
  static Verdict accept(int status = RTNORM) { return {Kind::Accept, status, {}}; }
  static Verdict refuse(std::string message) { return {Kind::Refuse, RTNORM, std::move(message)}; }
  static Verdict again() { return {}; }
};

// Prints the prompt, takes answers until judge accepts one and returns its
// status. Esc, or no answer left, prints "*Cancel*" and returns RTCAN.
int ask(std::string_view prompt, const std::function<Verdict(const Answer&)>& judge);

// acedInitGet: flags and keywords for the next input call only.
// Flags: 1 no Enter, 2 no zero, 4 no negative, 64 2-D distances,
// 128 arbitrary text (returned as a keyword); 8, 16 and 32 are accepted and
// have nothing to do in this host.
struct InitGet {
  int flags = 0;
  std::string keywords;
};
void initGet(int flags, const char* keywords);
// Takes (and clears) what initGet set.
InitGet takeInitGet();

// The keyword or arbitrary text of the last RTKWORD answer.
const std::string& lastInput();
void setLastInput(std::string text);

// --- parsing -------------------------------------------------------------------
// A whole number in decimal or scientific notation.
std::optional<double> parseNumber(std::string_view text);
// A point answer (absolute, relative "@..." or polar "d<a") in the current
// UCS; relative answers start from relativeTo (a UCS point; by default the
// last point).
std::optional<AcGePoint3d> parsePoint(std::string_view text, const AcGePoint3d* relativeTo = nullptr);
// The point of an answer: a point typed (also "PICK x,y") or handed over, or
// the pick point of an entity answer.
std::optional<AcGePoint3d> answerPoint(const Answer& a, const AcGePoint3d* relativeTo = nullptr);
// Text without surrounding blanks and line ends.
std::string trimmed(std::string_view text);
bool isEscape(const Answer& a);

// --- the input calls -------------------------------------------------------------
// Each takes its acedInitGet setting, asks through ask() and returns an ads
// status: RTNORM, RTNONE (Enter), RTKWORD (read lastInput()), RTCAN, or
// RTERROR (entSel: nothing there). Points are UCS points.
struct InputResult {
  int status = RTNORM;
  AcGePoint3d point;
  double real = 0.0;
  int integer = 0;
  std::string text;
  std::int64_t entity[2] = {0, 0};
};
InputResult getPoint(const AcGePoint3d* base, std::string_view prompt);
InputResult getCorner(const AcGePoint3d& base, std::string_view prompt);
InputResult getDist(const AcGePoint3d* base, std::string_view prompt);
InputResult getAngle(const AcGePoint3d* base, std::string_view prompt);
InputResult getKword(std::string_view prompt);
InputResult getString(bool allowSpaces, std::string_view prompt);
InputResult getReal(std::string_view prompt);
InputResult getInt(std::string_view prompt);
// An entity picked by "PICK x,y" (or a point, or an entity answer): its name
// and the pick point.
InputResult entSel(std::string_view prompt);

// Shows a message to the user: printed on the command line, or handed to
// alertHandler when a dialog layer sets one.
void alert(std::string_view text);
extern std::function<void(std::string_view)> alertHandler;

}  // namespace qs::ed

namespace qs {
// Registers the LISP side of input, selection and the UCS (called by the host
// record when it starts).
void installInputBuiltins(lisp::Runtime& rt);
}  // namespace qs
