#include "ui/common_dialogs.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>

#include "ed/host_app.h"

namespace qs::ui {

namespace fs = std::filesystem;

namespace {

void say(const std::string& line) { HostApp::instance().print("\n" + line); }

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

std::vector<int> buttonCodes(MessageButtons b) {
  switch (b) {
    case MessageButtons::OK: return {IDOK};
    case MessageButtons::OKCancel: return {IDOK, IDCANCEL};
    case MessageButtons::YesNo: return {IDYES, IDNO};
    case MessageButtons::YesNoCancel: return {IDYES, IDNO, IDCANCEL};
    case MessageButtons::RetryCancel: return {IDRETRY, IDCANCEL};
  }
  return {IDOK};
}

// The transcript keeps one line per question.
std::string oneLine(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\r') continue;
    out += c == '\n' ? ' ' : c;
  }
  return out;
}

}  // namespace

std::string answerName(int code) {
  switch (code) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDRETRY: return "Retry";
    case IDYES: return "Yes";
    case IDNO: return "No";
    default: return std::to_string(code);
  }
}

int answerCode(std::string_view name) {
  const std::string n = lower(trim(name));
  for (int code : {IDOK, IDCANCEL, IDRETRY, IDYES, IDNO}) {
    if (lower(answerName(code)) == n) return code;
  }
  return -1;
}

int messageBox(std::string_view text, std::string_view caption, MessageButtons buttons, MessageIcon icon) {
  const MessageBoxRequest request{std::string(text), std::string(caption), buttons, icon};
  const std::vector<int> codes = buttonCodes(buttons);
  std::string choices;
  for (int c : codes) choices += (choices.empty() ? "" : "/") + answerName(c);
  const std::string tag = "[" + std::string(caption) + "] ";
  const std::string head = tag + oneLine(text) + " \u2014 " + choices + " \u2192 ";
  DialogDriver* driver = activeDriver();
  for (;;) {
    const Answer a = driver != nullptr ? driver->answerMessageBox(request) : Answer{};
    if (a.kind == Answer::Kind::None) {
      say(head + answerName(codes.front()) + (driver != nullptr ? " (default: no answer queued)" : " (default: no dialog driver)"));
      return codes.front();
    }
    const int code = a.kind == Answer::Kind::Cancel ? IDCANCEL : answerCode(a.value);
    if (std::find(codes.begin(), codes.end(), code) != codes.end()) {
      say(head + answerName(code));
      return code;
    }
    say(tag + "answer \"" + a.value + "\" does not fit " + choices + ": refused");
  }
}

std::vector<std::string> filterExtensions(std::string_view filter) {
  std::vector<std::string> patterns;
  auto split = [](std::string_view s, std::string_view separators) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t i = 0; i <= s.size(); ++i) {
      if (i == s.size() || separators.find(s[i]) != std::string_view::npos) {
        parts.push_back(s.substr(start, i - start));
        start = i + 1;
      }
    }
    return parts;
  };
  if (filter.find('|') != std::string_view::npos) {
    // "Description|patterns|Description|patterns||": the patterns are every second part.
    const auto parts = split(filter, "|");
    for (size_t i = 1; i < parts.size(); i += 2) {
      for (std::string_view p : split(parts[i], ";")) patterns.emplace_back(trim(p));
    }
  } else {
    for (std::string_view p : split(filter, ";,")) patterns.emplace_back(trim(p));
  }
  std::vector<std::string> exts;
  for (const std::string& p : patterns) {
    if (p.empty()) continue;
    std::string e = p == "*" || p == "*.*" ? "*" : lower(p.substr(p.rfind('.') == std::string::npos ? 0 : p.rfind('.') + 1));
    if (!e.empty() && std::find(exts.begin(), exts.end(), e) == exts.end()) exts.push_back(e);
  }
  return exts;
}

bool chooseFile(const FileDialogRequest& request, std::string& path) {
  const std::vector<std::string> exts = filterExtensions(request.filter);
  const bool anyFile = exts.empty() || std::find(exts.begin(), exts.end(), "*") != exts.end();
  const std::string tag = "[" + request.title + "] ";
  DialogDriver* driver = activeDriver();
  for (;;) {
    const Answer a = driver != nullptr ? driver->answerFileDialog(request) : Answer{};
    if (a.kind != Answer::Kind::Value) {
      say(tag + "file dialog cancelled" + (a.kind == Answer::Kind::None ? " (no answer queued)" : ""));
      return false;
    }
    auto refuse = [&](const std::string& why) { say(tag + "\"" + a.value + "\" refused: " + why); };
    if (trim(a.value).empty()) {
      refuse("no file name");
      continue;
    }
    fs::path p(a.value);
    if (p.is_relative()) {
      // A bare name is taken in the folder the dialog opened in.
      const fs::path base = fs::path(request.defaultName).parent_path();
      p = fs::absolute(base / p);
    }
    p = p.lexically_normal();
    const std::string ext = lower(p.extension().string().empty() ? "" : p.extension().string().substr(1));
    if (!anyFile && !request.anyExtension) {
      if (ext.empty()) {
        p += "." + exts.front();
      } else if (std::find(exts.begin(), exts.end(), ext) == exts.end()) {
        std::string allowed;
        for (const std::string& e : exts) allowed += (allowed.empty() ? "." : " or .") + e;
        refuse("the name must end in " + allowed);
        continue;
      }
    }
    std::error_code ec;
    if (request.mode == FileDialogMode::Open) {
      if (!fs::is_regular_file(p, ec)) {
        refuse("no such file");
        continue;
      }
    } else {
      if (!fs::is_directory(p.parent_path(), ec)) {
        refuse("no folder " + p.parent_path().string());
        continue;
      }
      if (fs::is_directory(p, ec)) {
        refuse("it is a folder");
        continue;
      }
      if (fs::exists(p, ec) && request.confirmOverwrite &&
          messageBox(p.string() + " already exists.\nDo you want to replace it?", request.title, MessageButtons::YesNo,
                     MessageIcon::Warning) != IDYES) {
        refuse("not replaced");
        continue;
      }
    }
    path = p.string();
    say(tag + "file \u2192 " + path);
    return true;
  }
}

int colorFromText(std::string_view text) {
  const std::string t = lower(trim(text));
  if (t == "bylayer") return 256;
  if (t == "byblock") return 0;
  int n = -1;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
  if (ec != std::errc() || end != t.data() + t.size() || n < 0 || n > 256) return -1;
  return n;
}

std::string colorName(int index) {
  if (index == 0) return "BYBLOCK";
  if (index == 256) return "BYLAYER";
  return std::to_string(index);
}

bool chooseColor(int& index, bool allowByLayer) {
  const ColorDialogRequest request{index, allowByLayer};
  const std::string tag = "[Select Color] ";
  DialogDriver* driver = activeDriver();
  for (;;) {
    const Answer a = driver != nullptr ? driver->answerColorDialog(request) : Answer{};
    if (a.kind != Answer::Kind::Value) {
      say(tag + "cancelled" + (a.kind == Answer::Kind::None ? " (no answer queued)" : ""));
      return false;
    }
    const int chosen = colorFromText(a.value);
    if (chosen < 0) {
      say(tag + "\"" + a.value + "\" refused: not a colour (1-255, BYLAYER or BYBLOCK)");
      continue;
    }
    if ((chosen == 0 || chosen == 256) && !allowByLayer) {
      say(tag + "\"" + a.value + "\" refused: BYLAYER and BYBLOCK are not offered here");
      continue;
    }
    say(tag + colorName(index) + " \u2192 " + colorName(chosen));
    index = chosen;
    return true;
  }
}

}  // namespace qs::ui
