#include "ed/command_line.h"

#include "ed/commands.h"
#include "ed/host_app.h"

namespace qs::ed {

int openParens(const std::string& text) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == ';') {
      while (i < text.size() && text[i] != '\n') ++i;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      --depth;
    }
  }
  return depth;
}

CommandLine::Fed CommandLine::feed(const std::string& line) {
  HostApp& host = HostApp::instance();
  pending_ += line + "\n";
  if (openParens(pending_) > 0) return Fed::Continues;
  std::string input = pending_;
  pending_.clear();
  const auto first = input.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) {
    if (repeatOnEnter_ && !lastCommand_.empty()) {
      host.print(lastCommand_);
      CommandRegistry::instance().run(lastCommand_);
    }
    return Fed::Done;
  }
  if (input[first] == '(' || input[first] == '!' || input[first] == '\'') {
    if (input[first] == '!') input = input.substr(first + 1);
    AcApDocument* doc = host.documents().mdiActiveDocument();
    if (doc == nullptr) {
      host.print("No drawing is open.\n");
    } else {
      lisp::Value result;
      if (host.evalInDocument(*doc, input, "command line", &result)) {
        // A value whose text is past the longest string (a list sharing its
        // parts can stand for a huge tree) is answered as an error.
        std::string shown;
        try {
          shown = lisp::toPrin1(result);
        } catch (const lisp::LispError& e) {
          shown = std::string("; error: ") + e.what();
        }
        host.print((host.atLineStart() ? "" : "\n") + shown + "\n");
      }
    }
    return Fed::Done;
  }
  std::string word = input.substr(first);
  word.erase(word.find_last_not_of(" \t\r\n") + 1);
  // Anything else names a command; its prompts read the following lines.
  if (CommandRegistry::instance().run(word) != RunResult::Unknown) lastCommand_ = commandKey(word);
  return Fed::Done;
}

}  // namespace qs::ed
