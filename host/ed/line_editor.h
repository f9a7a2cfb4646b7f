// Reading a line from the user. On a terminal the line can be edited as
// users of command lines expect: Left/Right (Ctrl-B/F), Home/End (Ctrl-A/E),
// Backspace and Delete, Ctrl-K/Ctrl-U to clear after/before the cursor,
// Up/Down (Ctrl-P/N) through the lines typed before, Esc (or Ctrl-C) to
// cancel, Ctrl-D on an empty line to end. Enter does not echo a line end:
// what is printed next starts its own line, so answers are not followed by
// blank lines. Anywhere else (a pipe, a file) a line is read as it is.
#pragma once

#include <string>
#include <vector>

namespace qs::ed {

struct TypedLine {
  enum class Kind { Line, Escape, End };
  Kind kind = Kind::End;
  std::string text;
};

class LineEditor {
 public:
  // Edits on the terminal at fds in/out.
  LineEditor(int in, int out) : in_(in), out_(out) {}
  TypedLine read();
  // The lines typed so far, oldest first; a line equal to the one before
  // it is kept once.
  const std::vector<std::string>& history() const { return history_; }
  void remember(const std::string& line);

 private:
  int readByte(int timeoutMs);  // -1 at the end or after the timeout
  void write(const std::string& s);
  // Draws the line again with the cursor at cursor_.
  void refresh();
  std::vector<std::string> history_;
  int in_;
  int out_;
  std::string line_;
  size_t cursor_ = 0;  // byte offset in line_
  size_t shown_ = 0;   // characters from the line's start to where the terminal's cursor is
};

// The next line of standard input: through the host's line editor when
// standard input and output are a terminal (the line is remembered in its
// history), else read plainly (Esc is never reported then).
TypedLine readTypedLine();
// True when readTypedLine edits on a terminal.
bool editsOnTerminal();

}  // namespace qs::ed
