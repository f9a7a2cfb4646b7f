// Per-user settings: named sections of key = value pairs kept in an INI-style
// file under the user's configuration folder. The file is read at first use
// and rewritten on every change (through a temporary file and a rename, so a
// crash never leaves half a file); each change is merged into what is on disk
// at that moment, so two sessions changing different keys keep both changes.
// Sections and keys match case-insensitively.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qs::ui {

class Settings {
 public:
  explicit Settings(std::filesystem::path file);

  // The user's settings: settings.ini in userConfigDir().
  static Settings& user();
  // $QSCAD_CONFIG_DIR, else $XDG_CONFIG_HOME/qscad, else ~/.config/qscad,
  // unless a folder was set with setUserConfigDir.
  static std::filesystem::path userConfigDir();
  // Points the user's settings at another folder (empty: back to the
  // environment); they are read again at next use.
  static void setUserConfigDir(const std::filesystem::path& dir);

  const std::filesystem::path& file() const { return file_; }
  void setFile(std::filesystem::path file);

  std::optional<std::string> value(const std::string& section, const std::string& key);
  std::string getString(const std::string& section, const std::string& key, const std::string& fallback = {});
  // The fallback when the key is missing or its text is not such a number.
  int getInt(const std::string& section, const std::string& key, int fallback = 0);
  double getDouble(const std::string& section, const std::string& key, double fallback = 0.0);

  // False when the file could not be written (lastError says why); the value
  // is kept for this session either way.
  bool setString(const std::string& section, const std::string& key, const std::string& value);
  bool setInt(const std::string& section, const std::string& key, int value);
  bool setDouble(const std::string& section, const std::string& key, double value);
  bool remove(const std::string& section, const std::string& key);

  std::vector<std::string> sections();
  std::vector<std::string> keys(const std::string& section);
  const std::string& lastError() const { return lastError_; }

  // Forgets what was read; the file is read again at next use.
  void reload() { loaded_ = false; }

 private:
  struct Section {
    std::string name;
    std::vector<std::pair<std::string, std::string>> entries;
  };
  using Content = std::vector<Section>;

  void ensureLoaded();
  static Content read(const std::filesystem::path& file);
  bool write(const Content& content);
  // Applies a change to the cache and to the file's current content.
  bool change(const std::string& section, const std::string& key, const std::optional<std::string>& value);
  static void apply(Content& content, const std::string& section, const std::string& key,
                    const std::optional<std::string>& value);

  std::filesystem::path file_;
  Content content_;
  bool loaded_ = false;
  std::string lastError_;
};

}  // namespace qs::ui
