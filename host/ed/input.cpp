#include "ed/input.h"
#include "ed/commands.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "ed/host_app.h"
#include "ed/line_editor.h"
#include "ed/selection.h"
#include "ed/ucs.h"
#include "lisp/units.h"

namespace qs::ed {

std::function<void(std::string_view)> alertHandler;

namespace {

const char* const kInvalidPoint = "\nInvalid point.";
const char* const kPointOrKeyword = "\nPoint or option keyword required.";
const char* const kInvalidKeyword = "\nInvalid option keyword.";
const char* const kNeedInteger = "\nRequires an integer value.";
const char* const kIntegerRange = "\nRequires an integer between -32768 and 32767.";
const char* const kNeedNumber = "\nRequires numeric value.";
const char* const kNeedDistance = "\nRequires numeric distance or two points.";
const char* const kNeedAngle = "\nRequires valid numeric angle or second point.";
const char* const kSecondPoint = "\nSpecify second point: ";

InitGet& pendingInitGet() {
  static InitGet pending;
  return pending;
}

std::string& lastInputText() {
  static std::string text;
  return text;
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string formatNumber(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.10g", v);
  return buf;
}

int sysvarInt(const char* name, int fallback) {
  const lisp::Value v = HostApp::instance().sysvars().get(name);
  return lisp::is(v, lisp::Kind::Int) ? lisp::as<lisp::Int>(v).value : fallback;
}

// The refusal for a number that initget flags 2 (no zero) or 4 (no
// negative) rule out; empty when the number is allowed.
std::string signRefusal(double v, int flags) {
  const bool noZero = (flags & 2) != 0;
  const bool noNegative = (flags & 4) != 0;
  if ((v == 0.0 && noZero) || (v < 0.0 && noNegative)) {
    if (noZero && noNegative) return "\nValue must be positive and nonzero.";
    return noZero ? "\nValue must be nonzero." : "\nValue must not be negative.";
  }
  return {};
}

// What keyword / arbitrary input does for the value prompts: RTKWORD with
// the text in lastInput, or nothing.
std::optional<Verdict> keywordVerdict(const std::string& text, const KeywordList& keywords, int flags) {
  const int k = keywords.match(text);
  if (k >= 0) {
    setLastInput(keywords.result(k));
    return Verdict::accept(RTKWORD);
  }
  if ((flags & 128) != 0) {
    setLastInput(text);
    return Verdict::accept(RTKWORD);
  }
  return std::nullopt;
}

// Asks for the second point of a distance or angle given by two points.
int secondPoint(const AcGePoint3d& first, AcGePoint3d& p) {
  const InputSource::PromptScope scope(InputSource::Wants::Point, &first);
  return ask(kSecondPoint, [&](const Answer& a) -> Verdict {
    if (auto q = answerPoint(a, &first)) {
      p = *q;
      inputSource().setLastPoint(ucsToWorld(p));
      return Verdict::accept();
    }
    return trimmed(a.text).empty() && a.kind == Answer::Kind::Text ? Verdict::again() : Verdict::refuse(kInvalidPoint);
  });
}

double planarAngle(const AcGePoint3d& from, const AcGePoint3d& to) {
  return ge::normalizeAngle(std::atan2(to.y - from.y, to.x - from.x));
}

double distanceOf(const AcGePoint3d& a, const AcGePoint3d& b, int flags) {
  if ((flags & 64) != 0) return std::hypot(b.x - a.x, b.y - a.y);
  return a.distanceTo(b);
}

}  // namespace

// --- answers -----------------------------------------------------------------------

Answer Answer::ofText(std::string text) {
  Answer a;
  a.text = std::move(text);
  return a;
}

Answer Answer::ofPoint(const AcGePoint3d& ucsPoint) {
  Answer a;
  a.kind = Kind::Point;
  a.point = ucsPoint;
  return a;
}

Answer Answer::ofEntity(const ads_name entity, const AcGePoint3d& ucsPick) {
  Answer a;
  a.kind = Kind::Entity;
  a.name[0] = entity[0];
  a.name[1] = entity[1];
  a.point = ucsPick;
  return a;
}

Answer Answer::ofSelection(const ads_name ss) {
  Answer a;
  a.kind = Kind::Selection;
  a.name[0] = ss[0];
  a.name[1] = ss[1];
  return a;
}

std::string Answer::echo() const {
  switch (kind) {
    case Kind::Text: return text;
    case Kind::Point: return formatNumber(point.x) + "," + formatNumber(point.y) + "," + formatNumber(point.z);
    case Kind::Entity: {
      char buf[48];
      std::snprintf(buf, sizeof buf, "<Entity name: %llx>", static_cast<unsigned long long>(name[0]));
      return buf;
    }
    case Kind::Selection: return "<Selection set: " + std::to_string(name[0]) + ">";
  }
  return {};
}

// --- the source ------------------------------------------------------------------------

InputSource& inputSource() {
  static InputSource source;
  return source;
}

void InputSource::push(Answer answer) { queue_.push_back(std::move(answer)); }

bool InputSource::loadFile(const std::string& path, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read answers \"" + path + "\"";
    return false;
  }
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    push(std::move(line));
  }
  return true;
}

InputSource::Feed::Feed(std::vector<Answer> answers, bool cancelWhenEmpty)
    : answers_(answers.begin(), answers.end()), cancelWhenEmpty_(cancelWhenEmpty) {
  inputSource().feeds_.push_back(this);
}

InputSource::Feed::~Feed() { std::erase(inputSource().feeds_, this); }

std::optional<Answer> InputSource::next(bool* echoed) {
  if (echoed != nullptr) *echoed = false;
  for (auto it = feeds_.rbegin(); it != feeds_.rend(); ++it) {
    Feed& f = **it;
    if (!f.answers_.empty()) {
      Answer a = std::move(f.answers_.front());
      f.answers_.pop_front();
      return a;
    }
    if (f.cancelWhenEmpty_) return std::nullopt;
  }
  if (queue_.empty() && waitHook_) waitHook_();
  if (!queue_.empty()) {
    Answer a = std::move(queue_.front());
    queue_.pop_front();
    return a;
  }
  if (!terminal_ || waitHook_) return std::nullopt;
  TypedLine typed = readTypedLine();
  if (typed.kind == TypedLine::Kind::End) return std::nullopt;
  // A terminal has shown what was typed (its own echo or the line editor).
  if (echoed != nullptr) *echoed = isatty(STDIN_FILENO) != 0;
  return Answer::ofText(typed.kind == TypedLine::Kind::Escape ? std::string("ESC") : std::move(typed.text));
}

bool InputSource::answerReady() const {
  for (auto it = feeds_.rbegin(); it != feeds_.rend(); ++it) {
    if (!(*it)->answers_.empty() || (*it)->cancelWhenEmpty_) return true;
  }
  return !queue_.empty();
}

InputSource::PromptScope::PromptScope(Wants wants, const AcGePoint3d* ucsBase) : saved_(inputSource().prompt_) {
  PromptState& now = inputSource().prompt_;
  now.wants = wants;
  now.hasBase = ucsBase != nullptr;
  now.base = ucsBase != nullptr ? *ucsBase : AcGePoint3d();
}

InputSource::PromptScope::~PromptScope() { inputSource().prompt_ = saved_; }

// --- keywords -------------------------------------------------------------------------------

KeywordList::KeywordList(std::string_view keywords) {
  bool global = false;
  size_t i = 0;
  while (i < keywords.size()) {
    while (i < keywords.size() && std::isspace(static_cast<unsigned char>(keywords[i]))) ++i;
    size_t j = i;
    while (j < keywords.size() && !std::isspace(static_cast<unsigned char>(keywords[j]))) ++j;
    std::string word(keywords.substr(i, j - i));
    i = j;
    if (word.empty()) continue;
    if (!global && word[0] == '_') {
      global = true;
      word.erase(0, 1);
      if (word.empty()) continue;
    }
    (global ? global_ : local_).push_back(std::move(word));
  }
  if (global_.size() != local_.size()) global_.clear();
}

const std::string& KeywordList::result(int index) const {
  const auto i = static_cast<size_t>(index);
  return global_.empty() ? local_[i] : global_[i];
}

bool KeywordList::matches(std::string_view answer, const std::string& keyword, const std::vector<std::string>& all) {
  // "LTYPE,LT": the written abbreviation; otherwise the capitals decide.
  std::string word = keyword;
  std::string abbreviation;
  if (const size_t comma = keyword.find(','); comma != std::string::npos) {
    word = keyword.substr(0, comma);
    abbreviation = upper(keyword.substr(comma + 1));
  }
  const std::string a = upper(answer);
  const std::string w = upper(word);
  if (a.empty() || a.size() > w.size() || w.compare(0, a.size(), a) != 0) {
    // Not a beginning of the word: only inner capitals ("eXit" -> "X") remain.
    if (!abbreviation.empty()) return false;
    std::string capitals;
    for (char c : word) {
      if (std::isupper(static_cast<unsigned char>(c))) capitals += c;
    }
    const bool mixed = std::any_of(word.begin(), word.end(), [](char c) { return std::islower(static_cast<unsigned char>(c)); });
    return mixed && !capitals.empty() && a == capitals;
  }
  if (!abbreviation.empty()) return a.size() >= abbreviation.size();
  const bool hasLower = std::any_of(word.begin(), word.end(), [](char c) { return std::islower(static_cast<unsigned char>(c)); });
  const bool hasUpper = std::any_of(word.begin(), word.end(), [](char c) { return std::isupper(static_cast<unsigned char>(c)); });
  if (hasLower && hasUpper) {
    // The typed part must reach the last capital: "LType" takes "LT", "eXit" "EX".
    size_t lastCapital = 0;
    for (size_t k = 0; k < word.size(); ++k) {
      if (std::isupper(static_cast<unsigned char>(word[k]))) lastCapital = k;
    }
    return a.size() > lastCapital;
  }
  // One case throughout: any beginning no other keyword shares.
  if (a.size() == w.size()) return true;
  for (const std::string& other : all) {
    if (&other == &keyword) continue;
    const std::string o = upper(other.substr(0, other.find(',')));
    if (o.compare(0, a.size(), a) == 0) return false;
  }
  return true;
}

int KeywordList::match(std::string_view answer) const {
  std::string a = trimmed(answer);
  const std::vector<std::string>* list = &local_;
  if (!a.empty() && a[0] == '_') {
    a.erase(0, 1);
    if (!global_.empty()) list = &global_;
  }
  if (a.empty()) return -1;
  const std::string ua = upper(a);
  for (size_t i = 0; i < list->size(); ++i) {
    const std::string& k = (*list)[i];
    if (upper(k.substr(0, k.find(','))) == ua) return static_cast<int>(i);
  }
  for (size_t i = 0; i < list->size(); ++i) {
    if (matches(a, (*list)[i], *list)) return static_cast<int>(i);
  }
  return -1;
}

// --- asking ---------------------------------------------------------------------------------

int ask(std::string_view prompt, const std::function<Verdict(const Answer&)>& judge) {
  HostApp& host = HostApp::instance();
  // Commands run from LISP with CMDECHO 0 keep their prompts to themselves.
  const bool show = CommandRegistry::instance().promptsShown();
  bool refused = false;
  for (;;) {
    // A prompt asked again starts its own line, after the reason it is asked.
    if (show) host.print(refused && !prompt.starts_with('\n') ? "\n" + std::string(prompt) : std::string(prompt));
    bool echoed = false;
    std::optional<Answer> a = inputSource().next(&echoed);
    if (!a) {
      host.print("*Cancel* (no input left)");
      return RTCAN;
    }
    if (isEscape(*a)) {
      host.print("*Cancel*");
      CommandRegistry::instance().noteEscape();
      return RTCAN;
    }
    if (!echoed && show) host.print(a->echo());
    const Verdict v = judge(*a);
    if (v.kind == Verdict::Kind::Accept) return v.status;
    if (v.kind == Verdict::Kind::Refuse) host.print(v.message);
    refused = true;
  }
}

void initGet(int flags, const char* keywords) {
  pendingInitGet() = InitGet{flags, keywords != nullptr ? keywords : ""};
}

InitGet takeInitGet() {
  InitGet taken = std::move(pendingInitGet());
  pendingInitGet() = InitGet{};
  return taken;
}

const std::string& lastInput() { return lastInputText(); }
void setLastInput(std::string text) { lastInputText() = std::move(text); }

// --- parsing --------------------------------------------------------------------------------

std::string trimmed(std::string_view text) {
  size_t b = 0;
  size_t e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  return std::string(text.substr(b, e - b));
}

bool isEscape(const Answer& a) { return a.kind == Answer::Kind::Text && upper(trimmed(a.text)) == "ESC"; }

std::optional<double> parseNumber(std::string_view text) {
  const std::string t = trimmed(text);
  if (t.empty()) return std::nullopt;
  // strtod would also take "inf", "nan" and hexadecimal numbers.
  for (char c : t) {
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) {
      return std::nullopt;
    }
  }
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  if (end != t.c_str() + t.size()) return std::nullopt;
  return v;
}

std::optional<AcGePoint3d> parsePoint(std::string_view text, const AcGePoint3d* relativeTo) {
  std::string t = trimmed(text);
  if (t.empty()) return std::nullopt;
  const bool relative = t[0] == '@';
  AcGePoint3d from = AcGePoint3d::kOrigin;
  if (relative) from = relativeTo != nullptr ? *relativeTo : worldToUcs(inputSource().lastPoint());
  if (relative) {
    t.erase(0, 1);
    if (trimmed(t).empty()) return from;
  }
  if (const size_t lt = t.find('<'); lt != std::string::npos) {
    const auto d = parseNumber(t.substr(0, lt));
    const auto deg = parseNumber(t.substr(lt + 1));
    if (!d || !deg) return std::nullopt;
    const double a = *deg * ge::kPi / 180.0;
    return AcGePoint3d(from.x + *d * std::cos(a), from.y + *d * std::sin(a), from.z);
  }
  std::vector<double> coords;
  size_t start = 0;
  for (;;) {
    const size_t comma = t.find(',', start);
    const auto v = parseNumber(t.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (!v) return std::nullopt;
    coords.push_back(*v);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (coords.size() < 2 || coords.size() > 3) return std::nullopt;
  const double z = coords.size() == 3 ? coords[2] : 0.0;
  return AcGePoint3d(from.x + coords[0], from.y + coords[1], (relative ? from.z : 0.0) + z);
}

std::optional<AcGePoint3d> answerPoint(const Answer& a, const AcGePoint3d* relativeTo) {
  if (a.kind == Answer::Kind::Point || a.kind == Answer::Kind::Entity) return a.point;
  if (a.kind != Answer::Kind::Text) return std::nullopt;
  const std::string t = trimmed(a.text);
  if (t.size() > 5 && upper(t.substr(0, 5)) == "PICK ") return parsePoint(t.substr(5), relativeTo);
  return parsePoint(t, relativeTo);
}

// --- the input calls ----------------------------------------------------------------------------

InputResult getPoint(const AcGePoint3d* base, std::string_view prompt) {
  const InputSource::PromptScope scope(InputSource::Wants::Point, base);
  const InitGet ig = takeInitGet();
  const KeywordList keywords(ig.keywords);
  InputResult r;
  r.status = ask(prompt, [&](const Answer& a) -> Verdict {
    if (auto p = answerPoint(a, base)) {
      r.point = *p;
      return Verdict::accept();
    }
    if (a.kind != Answer::Kind::Text) return Verdict::refuse(kInvalidPoint);
    const std::string t = trimmed(a.text);
    if (t.empty()) return (ig.flags & 1) != 0 ? Verdict::again() : Verdict::accept(RTNONE);
    if (auto v = keywordVerdict(t, keywords, ig.flags)) return *v;
    return Verdict::refuse(keywords.empty() ? kInvalidPoint : kPointOrKeyword);
  });
  if (r.status == RTNORM) inputSource().setLastPoint(ucsToWorld(r.point));
  if (r.status == RTKWORD) r.text = lastInput();
  return r;
}

InputResult getCorner(const AcGePoint3d& base, std::string_view prompt) { return getPoint(&base, prompt); }

InputResult getDist(const AcGePoint3d* base, std::string_view prompt) {
  const InputSource::PromptScope scope(InputSource::Wants::Point, base);
  const InitGet ig = takeInitGet();
  const KeywordList keywords(ig.keywords);
  InputResult r;
  r.status = ask(prompt, [&](const Answer& a) -> Verdict {
    if (a.kind == Answer::Kind::Text) {
      const std::string t = trimmed(a.text);
      if (t.empty()) return (ig.flags & 1) != 0 ? Verdict::again() : Verdict::accept(RTNONE);
      if (auto d = parseNumber(t)) {
        const std::string why = signRefusal(*d, ig.flags);
        if (!why.empty()) return Verdict::refuse(why);
        r.real = *d;
        return Verdict::accept();
      }
    }
    if (auto p = answerPoint(a, base)) {
      inputSource().setLastPoint(ucsToWorld(*p));
      AcGePoint3d second;
      if (base != nullptr) {
        second = *base;
      } else if (const int st = secondPoint(*p, second); st != RTNORM) {
        return Verdict::accept(st);
      }
      r.real = distanceOf(*p, second, ig.flags);
      const std::string why = signRefusal(r.real, ig.flags);
      return why.empty() ? Verdict::accept() : Verdict::refuse(why);
    }
    if (a.kind == Answer::Kind::Text) {
      if (auto v = keywordVerdict(trimmed(a.text), keywords, ig.flags)) return *v;
    }
    return Verdict::refuse(kNeedDistance);
  });
  if (r.status == RTKWORD) r.text = lastInput();
  return r;
}

InputResult getAngle(const AcGePoint3d* base, std::string_view prompt) {
  const InputSource::PromptScope scope(InputSource::Wants::Point, base);
  const InitGet ig = takeInitGet();
  const KeywordList keywords(ig.keywords);
  InputResult r;
  r.status = ask(prompt, [&](const Answer& a) -> Verdict {
    if (a.kind == Answer::Kind::Text) {
      const std::string t = trimmed(a.text);
      if (t.empty()) return (ig.flags & 1) != 0 ? Verdict::again() : Verdict::accept(RTNONE);
      if (t.find(',') == std::string::npos && t[0] != '@') {
        if (auto ang = lisp::detail::parseAngle(t, sysvarInt("AUNITS", 0))) {
          if (*ang == 0.0 && (ig.flags & 2) != 0) return Verdict::refuse("\nValue must be nonzero.");
          r.real = *ang;
          return Verdict::accept();
        }
      }
    }
    if (auto p = answerPoint(a, base)) {
      inputSource().setLastPoint(ucsToWorld(*p));
      if (base != nullptr) {
        r.real = planarAngle(*base, *p);
      } else {
        AcGePoint3d second;
        if (const int st = secondPoint(*p, second); st != RTNORM) return Verdict::accept(st);
        r.real = planarAngle(*p, second);
      }
      return Verdict::accept();
    }
    if (a.kind == Answer::Kind::Text) {
      if (auto v = keywordVerdict(trimmed(a.text), keywords, ig.flags)) return *v;
    }
    return Verdict::refuse(kNeedAngle);
  });
  if (r.status == RTKWORD) r.text = lastInput();
  return r;
}

InputResult getKword(std::string_view prompt) {
  const InitGet ig = takeInitGet();
  const KeywordList keywords(ig.keywords);
  InputResult r;
  r.status = ask(prompt, [&](const Answer& a) -> Verdict {
    if (a.kind != Answer::Kind::Text) return Verdict::refuse(kInvalidKeyword);
    const std::string t = trimmed(a.text);
    if (t.empty()) return (ig.flags & 1) != 0 ? Verdict::again() : Verdict::accept(RTNONE);
    const int k = keywords.match(t);
    if (k >= 0) {
      r.text = keywords.result(k);
      return Verdict::accept();
    }
    if ((ig.flags & 128) != 0) {
      r.text = t;
      return Verdict::accept();
    }
    return Verdict::refuse(kInvalidKeyword);
  });
  if (r.status == RTNORM) setLastInput(r.text);
  return r;
}

InputResult getString(bool allowSpaces, std::string_view prompt) {
  takeInitGet();
  InputResult r;
  r.status = ask(prompt, [&](const Answer& a) -> Verdict {
    if (a.kind != Answer::Kind::Text) return Verdict::refuse("\nRequires a text answer.");
    r.text = a.text;
    // Without spaces allowed, a space ends the answer as it would when typed.
    if (!allowSpaces) {
      const size_t b = r.text.find_first_not_of(' ');
      r.text = b == std::string::npos ? std::string() : r.text.substr(b);
      r.text = r.text.substr(0, r.text.find(' '));
    }
    return Verdict::accept();
  });
  return r;
}

InputResult getReal(std::string_view prompt) {
  const InitGet ig = takeInitGet();
  const KeywordList keywords(ig.keywords);
  InputResult r;
  r.status = ask(prompt, [&](const Answer& a) -> Verdict {
    if (a.kind != Answer::Kind::Text) return Verdict::refuse(kNeedNumber);
    const std::string t = trimmed(a.text);
    if (t.empty()) return (ig.flags & 1) != 0 ? Verdict::again() : Verdict::accept(RTNONE);
    if (auto d = parseNumber(t)) {
      const std::string why = signRefusal(*d, ig.flags);
      if (!why.empty()) return Verdict::refuse(why);
      r.real = *d;
      return Verdict::accept();
    }
    if (auto v = keywordVerdict(t, keywords, ig.flags)) return *v;
    return Verdict::refuse(kNeedNumber);
  });
  if (r.status == RTKWORD) r.text = lastInput();
  return r;
}

InputResult getInt(std::string_view prompt) {
  const InitGet ig = takeInitGet();
  const KeywordList keywords(ig.keywords);
  InputResult r;
  r.status = ask(prompt, [&](const Answer& a) -> Verdict {
    if (a.kind != Answer::Kind::Text) return Verdict::refuse(kNeedInteger);
    const std::string t = trimmed(a.text);
    if (t.empty()) return (ig.flags & 1) != 0 ? Verdict::again() : Verdict::accept(RTNONE);
    const bool integral = std::all_of(t.begin() + ((t[0] == '-' || t[0] == '+') ? 1 : 0), t.end(),
                                      [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }) &&
                          t.find_first_of("0123456789") != std::string::npos;
    if (integral) {
      const long long n = std::strtoll(t.c_str(), nullptr, 10);
      if (t.size() > 7 || n < -32768 || n > 32767) return Verdict::refuse(kIntegerRange);
      const std::string why = signRefusal(static_cast<double>(n), ig.flags);
      if (!why.empty()) return Verdict::refuse(why);
      r.integer = static_cast<int>(n);
      return Verdict::accept();
    }
    if (auto v = keywordVerdict(t, keywords, ig.flags)) return *v;
    return Verdict::refuse(kNeedInteger);
  });
  if (r.status == RTKWORD) r.text = lastInput();
  return r;
}

InputResult entSel(std::string_view prompt) {
  const InputSource::PromptScope scope(InputSource::Wants::Entity);
  const InitGet ig = takeInitGet();
  const KeywordList keywords(ig.keywords);
  InputResult r;
  r.status = ask(prompt, [&](const Answer& a) -> Verdict {
    if (a.kind == Answer::Kind::Entity) {
      r.entity[0] = a.name[0];
      r.entity[1] = a.name[1];
      r.point = a.point;
      return Verdict::accept();
    }
    if (auto p = answerPoint(a)) {
      r.point = *p;
      const AcDbObjectId id = pickEntity(*p);
      ads_name name{};
      if (id.isNull() || acdbGetAdsName(name, id) != Acad::eOk) return Verdict::accept(RTERROR);
      r.entity[0] = name[0];
      r.entity[1] = name[1];
      return Verdict::accept();
    }
    if (a.kind != Answer::Kind::Text) return Verdict::refuse("\nSelect one entity.");
    const std::string t = trimmed(a.text);
    if (t.empty()) return (ig.flags & 1) != 0 ? Verdict::again() : Verdict::accept(RTNONE);
    if (auto v = keywordVerdict(t, keywords, ig.flags)) return *v;
    return Verdict::refuse(keywords.empty() ? kInvalidPoint : kPointOrKeyword);
  });
  if (r.status == RTKWORD) r.text = lastInput();
  return r;
}

void alert(std::string_view text) {
  if (alertHandler) {
    alertHandler(text);
    return;
  }
  HostApp::instance().print("\n" + std::string(text) + "\n");
}

}  // namespace qs::ed
