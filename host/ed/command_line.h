// What the command line does with the lines typed at "Command:", shared by
// every face of it (the terminal REPL, the desktop window): a line starting
// with "(", "!" or "'" is LISP, read on until its parentheses close and then
// evaluated with its result printed; anything else names a command, whose
// prompts then take the lines that follow; Enter alone repeats the last
// command where the face allows it.
#pragma once

#include <string>

namespace qs::ed {

// Parentheses left open outside strings and comments.
int openParens(const std::string& text);

class CommandLine {
 public:
  // repeatOnEnter: an empty line runs the last command again (a terminal,
  // a window); lines read from a pipe do not.
  explicit CommandLine(bool repeatOnEnter) : repeatOnEnter_(repeatOnEnter) {}

  enum class Fed { Continues, Done };
  // Takes one typed line: Continues while a LISP form is still open, Done
  // once the line (with those before it) has been run.
  Fed feed(const std::string& line);
  // Esc at "Command:": a form being typed is dropped.
  void cancel() { pending_.clear(); }
  bool continuing() const { return !pending_.empty(); }
  const std::string& lastCommand() const { return lastCommand_; }

 private:
  bool repeatOnEnter_;
  std::string pending_;
  std::string lastCommand_;
};

}  // namespace qs::ed
