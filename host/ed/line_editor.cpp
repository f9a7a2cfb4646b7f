#include "ed/line_editor.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <iostream>

namespace qs::ed {

namespace {

// How long a lone Esc waits for the rest of a key's sequence (arrows send
// Esc [ A ...); longer than any terminal needs, short enough to feel instant.
constexpr int kSequenceWaitMs = 50;

bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Characters (UTF-8 code points) in s[from, to).
size_t characters(const std::string& s, size_t from, size_t to) {
  size_t n = 0;
  for (size_t i = from; i < to; ++i) {
    if (!continuation(s[i])) ++n;
  }
  return n;
}

// The terminal's settings when the session began, put back when it ends
// (also when a signal ends it).
termios savedSettings{};
int savedFd = -1;

void restoreTerminal() {
  if (savedFd >= 0) tcsetattr(savedFd, TCSANOW, &savedSettings);
}

void restoreAndReraise(int signal) {
  restoreTerminal();
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// From the first line read on, the terminal stays in character-at-a-time
// mode without echo, so that keys typed while a command works are neither
// shown by the terminal out of place nor thrown away; they wait for the next
// read, which shows them where they belong. While a line is read, Ctrl-C is
// a key (Esc); between lines it interrupts as usual.
class RawMode {
 public:
  explicit RawMode(int fd) : fd_(fd) {
    if (savedFd < 0) {
      if (tcgetattr(fd_, &savedSettings) != 0) return;
      savedFd = fd_;
      std::atexit(restoreTerminal);
      for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::signal(sig, restoreAndReraise);
    }
    set(false);
  }
  ~RawMode() { set(true); }
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;

 private:
  void set(bool signals) {
    if (savedFd < 0) return;
    termios raw = savedSettings;
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | (signals ? 0 : ISIG));
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | IXON);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(fd_, TCSANOW, &raw);
  }
  int fd_;
};

}  // namespace

void LineEditor::write(const std::string& s) {
  size_t done = 0;
  while (done < s.size()) {
    const ssize_t n = ::write(out_, s.data() + done, s.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

int LineEditor::readByte(int timeoutMs) {
  if (timeoutMs >= 0) {
    pollfd p{in_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return -1;
  }
  unsigned char c = 0;
  return ::read(in_, &c, 1) == 1 ? c : -1;
}

void LineEditor::refresh() {
  std::string s;
  if (shown_ > 0) s += "\x1b[" + std::to_string(shown_) + "D";
  s += line_ + "\x1b[K";
  const size_t after = characters(line_, cursor_, line_.size());
  if (after > 0) s += "\x1b[" + std::to_string(after) + "D";
  write(s);
  shown_ = characters(line_, 0, cursor_);
}

void LineEditor::remember(const std::string& line) {
  if (line.empty() || (!history_.empty() && history_.back() == line)) return;
  history_.push_back(line);
}

TypedLine LineEditor::read() {
  RawMode raw(in_);
  line_.clear();
  cursor_ = 0;
  shown_ = 0;
  size_t recalled = history_.size();  // history_.size(): the line being typed
  std::string typed;                  // that line while older ones are shown
  auto recall = [&](size_t index) {
    if (recalled == history_.size()) typed = line_;
    recalled = index;
    line_ = index == history_.size() ? typed : history_[index];
    cursor_ = line_.size();
    refresh();
  };
  auto left = [&] {
    if (cursor_ == 0) return;
    do --cursor_;
    while (cursor_ > 0 && continuation(line_[cursor_]));
    refresh();
  };
  auto right = [&] {
    if (cursor_ == line_.size()) return;
    do ++cursor_;
    while (cursor_ < line_.size() && continuation(line_[cursor_]));
    refresh();
  };
  auto eraseAt = [&](size_t at) {
    size_t end = at + 1;
    while (end < line_.size() && continuation(line_[end])) ++end;
    line_.erase(at, end - at);
  };
  for (;;) {
    const int c = readByte(-1);
    if (c < 0) return {TypedLine::Kind::End, {}};
    switch (c) {
      case '\r':
      case '\n': return {TypedLine::Kind::Line, line_};
      case 0x03: return {TypedLine::Kind::Escape, {}};  // Ctrl-C
      case 0x04:                                          // Ctrl-D
        if (line_.empty()) return {TypedLine::Kind::End, {}};
        if (cursor_ < line_.size()) {
          eraseAt(cursor_);
          refresh();
        }
        break;
      case 0x01: cursor_ = 0; refresh(); break;             // Ctrl-A
      case 0x05: cursor_ = line_.size(); refresh(); break;  // Ctrl-E
      case 0x02: left(); break;                             // Ctrl-B
      case 0x06: right(); break;                            // Ctrl-F
      case 0x10: if (recalled > 0) recall(recalled - 1); break;                // Ctrl-P
      case 0x0e: if (recalled < history_.size()) recall(recalled + 1); break;  // Ctrl-N
      case 0x0b: line_.erase(cursor_); refresh(); break;                       // Ctrl-K
      case 0x15: line_.erase(0, cursor_); cursor_ = 0; refresh(); break;       // Ctrl-U
      case 0x08:
      case 0x7f:
        if (cursor_ > 0) {
          left();
          eraseAt(cursor_);
          refresh();
        }
        break;
      case 0x1b: {
        const int next = readByte(kSequenceWaitMs);
        if (next < 0) return {TypedLine::Kind::Escape, {}};
        if (next != '[' && next != 'O') break;  // Alt with a key: not ours
        std::string params;
        int final = readByte(kSequenceWaitMs);
        while (final >= '0' && final <= '?') {
          params += static_cast<char>(final);
          final = readByte(kSequenceWaitMs);
        }
        if (final == 'A' && recalled > 0) recall(recalled - 1);
        if (final == 'B' && recalled < history_.size()) recall(recalled + 1);
        if (final == 'C') right();
        if (final == 'D') left();
        if (final == 'H' || (final == '~' && (params == "1" || params == "7"))) {
          cursor_ = 0;
          refresh();
        }
        if (final == 'F' || (final == '~' && (params == "4" || params == "8"))) {
          cursor_ = line_.size();
          refresh();
        }
        if (final == '~' && params == "3" && cursor_ < line_.size()) {
          eraseAt(cursor_);
          refresh();
        }
        break;
      }
      default:
        if (c < 0x20) break;  // other control keys do nothing
        line_.insert(cursor_, 1, static_cast<char>(c));
        ++cursor_;
        if (cursor_ == line_.size()) {
          write(std::string(1, static_cast<char>(c)));
          if (!continuation(static_cast<char>(c))) ++shown_;
        } else {
          refresh();
        }
        break;
    }
  }
}

bool editsOnTerminal() {
  static const bool terminal = isatty(STDIN_FILENO) != 0 && isatty(STDOUT_FILENO) != 0;
  return terminal;
}

TypedLine readTypedLine() {
  if (editsOnTerminal()) {
    static LineEditor editor(STDIN_FILENO, STDOUT_FILENO);  // one history for the whole session
    std::cout.flush();
    TypedLine got = editor.read();
    if (got.kind == TypedLine::Kind::Line) editor.remember(got.text);
    return got;
  }
  std::string line;
  if (!std::getline(std::cin, line)) return {};
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return {TypedLine::Kind::Line, line};
}

}  // namespace qs::ed
