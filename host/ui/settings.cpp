#include "ui/settings.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace qs::ui {

namespace fs = std::filesystem;

namespace {

bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string hexByte(unsigned char c) {
  static const char* digits = "0123456789ABCDEF";
  return std::string("\\x") + digits[c >> 4] + digits[c & 15];
}

// Keeps every line of the file one "key=value" or "[section]" line whatever
// the text holds: line breaks, the separators and edge spaces (which reading
// trims) are written as escapes.
std::string escape(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const bool edge = i == 0 || i + 1 == text.size();
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7f || c == '=' || c == '[' || c == ']' || (edge && c == ' ') ||
               (i == 0 && (c == ';' || c == '#'))) {
      out += hexByte(c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string unescape(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char e = text[i + 1];
    if (e == '\\') {
      out += '\\';
      ++i;
    } else if (e == 'n') {
      out += '\n';
      ++i;
    } else if (e == 'r') {
      out += '\r';
      ++i;
    } else if (e == 't') {
      out += '\t';
      ++i;
    } else if (e == 'x' && i + 3 < text.size() && hexDigit(text[i + 2]) >= 0 && hexDigit(text[i + 3]) >= 0) {
      out += static_cast<char>(hexDigit(text[i + 2]) * 16 + hexDigit(text[i + 3]));
      i += 3;
    } else {
      out += '\\';  // not an escape this file writes: keep it as typed
    }
  }
  return out;
}

std::string_view trim(std::string_view s) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

fs::path& configDirOverride() {
  static fs::path dir;
  return dir;
}

}  // namespace

Settings::Settings(fs::path file) : file_(std::move(file)) {}

Settings& Settings::user() {
  static Settings settings{fs::path()};
  if (settings.file_.empty()) settings.file_ = userConfigDir() / "settings.ini";
  return settings;
}

fs::path Settings::userConfigDir() {
  if (!configDirOverride().empty()) return configDirOverride();
  const auto env = [](const char* name) -> std::string {
    const char* v = std::getenv(name);
    return v ? v : "";
  };
  if (std::string dir = env("QSCAD_CONFIG_DIR"); !dir.empty()) return dir;
  if (std::string dir = env("XDG_CONFIG_HOME"); !dir.empty()) return fs::path(dir) / "qscad";
  if (std::string home = env("HOME"); !home.empty()) return fs::path(home) / ".config" / "qscad";
  return fs::temp_directory_path() / "qscad-config";
}

void Settings::setUserConfigDir(const fs::path& dir) {
  configDirOverride() = dir;
  user().setFile(userConfigDir() / "settings.ini");
}

void Settings::setFile(fs::path file) {
  file_ = std::move(file);
  content_.clear();
  loaded_ = false;
}

void Settings::ensureLoaded() {
  if (loaded_) return;
  content_ = read(file_);
  loaded_ = true;
}

Settings::Content Settings::read(const fs::path& file) {
  Content content;
  std::ifstream in(file);
  std::string line;
  std::string section;
  while (std::getline(in, line)) {
    const std::string_view l = trim(line);
    if (l.empty() || l.front() == ';' || l.front() == '#') continue;
    if (l.front() == '[' && l.back() == ']') {
      section = unescape(trim(l.substr(1, l.size() - 2)));
      continue;
    }
    const size_t eq = l.find('=');
    if (eq == std::string_view::npos) continue;  // not a setting: a hand edit gone wrong
    apply(content, section, unescape(trim(l.substr(0, eq))), unescape(trim(l.substr(eq + 1))));
  }
  return content;
}

bool Settings::write(const Content& content) {
  std::ostringstream text;
  text << "; qscad user settings\n";
  for (const Section& s : content) {
    if (s.entries.empty()) continue;
    if (!s.name.empty() || &s != &content.front()) text << "\n[" << escape(s.name) << "]\n";
    for (const auto& [key, value] : s.entries) text << escape(key) << "=" << escape(value) << "\n";
  }
  const std::string data = text.str();

  std::error_code ec;
  fs::create_directories(file_.parent_path(), ec);
  if (ec) {
    lastError_ = "cannot create " + file_.parent_path().string() + ": " + ec.message();
    return false;
  }
  const fs::path temp = file_.string() + ".tmp-" + std::to_string(::getpid());
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (f == nullptr) {
    lastError_ = "cannot write " + temp.string() + ": " + std::strerror(errno);
    return false;
  }
  bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  ok = std::fflush(f) == 0 && ok;
  ok = ::fsync(::fileno(f)) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  if (ok) {
    fs::rename(temp, file_, ec);
    ok = !ec;
  }
  if (!ok) {
    lastError_ = "cannot write " + file_.string() + (ec ? ": " + ec.message() : std::string());
    fs::remove(temp, ec);
    return false;
  }
  lastError_.clear();
  return true;
}

void Settings::apply(Content& content, const std::string& section, const std::string& key,
                     const std::optional<std::string>& value) {
  auto s = std::find_if(content.begin(), content.end(), [&](const Section& x) { return sameName(x.name, section); });
  if (s == content.end()) {
    if (!value) return;
    content.push_back({section, {}});
    s = content.end() - 1;
  }
  auto e = std::find_if(s->entries.begin(), s->entries.end(), [&](const auto& x) { return sameName(x.first, key); });
  if (!value) {
    if (e != s->entries.end()) s->entries.erase(e);
  } else if (e == s->entries.end()) {
    s->entries.emplace_back(key, *value);
  } else {
    e->second = *value;
  }
}

bool Settings::change(const std::string& section, const std::string& key, const std::optional<std::string>& value) {
  ensureLoaded();
  apply(content_, section, key, value);
  Content onDisk = read(file_);
  apply(onDisk, section, key, value);
  if (!write(onDisk)) return false;
  content_ = std::move(onDisk);
  return true;
}

std::optional<std::string> Settings::value(const std::string& section, const std::string& key) {
  ensureLoaded();
  for (const Section& s : content_) {
    if (!sameName(s.name, section)) continue;
    for (const auto& [k, v] : s.entries) {
      if (sameName(k, key)) return v;
    }
  }
  return std::nullopt;
}

std::string Settings::getString(const std::string& section, const std::string& key, const std::string& fallback) {
  return value(section, key).value_or(fallback);
}

int Settings::getInt(const std::string& section, const std::string& key, int fallback) {
  const std::optional<std::string> v = value(section, key);
  if (!v) return fallback;
  int n = 0;
  const std::string_view t = trim(*v);
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
  return ec == std::errc() && end == t.data() + t.size() && !t.empty() ? n : fallback;
}

double Settings::getDouble(const std::string& section, const std::string& key, double fallback) {
  const std::optional<std::string> v = value(section, key);
  if (!v) return fallback;
  double d = 0;
  const std::string_view t = trim(*v);
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), d);
  return ec == std::errc() && end == t.data() + t.size() && !t.empty() ? d : fallback;
}

bool Settings::setString(const std::string& section, const std::string& key, const std::string& value) {
  return change(section, key, value);
}

bool Settings::setInt(const std::string& section, const std::string& key, int value) {
  return change(section, key, std::to_string(value));
}

bool Settings::setDouble(const std::string& section, const std::string& key, double value) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);  // shortest text that reads back exactly
  return change(section, key, std::string(buf, ec == std::errc() ? end : buf));
}

bool Settings::remove(const std::string& section, const std::string& key) { return change(section, key, std::nullopt); }

std::vector<std::string> Settings::sections() {
  ensureLoaded();
  std::vector<std::string> names;
  for (const Section& s : content_) {
    if (!s.entries.empty()) names.push_back(s.name);
  }
  return names;
}

std::vector<std::string> Settings::keys(const std::string& section) {
  ensureLoaded();
  std::vector<std::string> names;
  for (const Section& s : content_) {
    if (!sameName(s.name, section)) continue;
    for (const auto& entry : s.entries) names.push_back(entry.first);
  }
  return names;
}

}  // namespace qs::ui
