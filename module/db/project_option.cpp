#include "db/project_option.h"

namespace qs::elec {

std::string projectOption(GlobalRecord* shared, const std::string& key) {
  std::string text;
  if (shared == nullptr || !shared->loadByText(key) || !shared->getSText(text)) return "";
  return text;
}

bool projectOptionOn(GlobalRecord* shared, const std::string& key) { return projectOption(shared, key) == "YES"; }

double projectOptionNumber(GlobalRecord* shared, const std::string& key) {
  double number = 0.0;
  if (shared == nullptr || !shared->loadByText(key) || !shared->getDNumber(number)) return 0.0;
  return number;
}

}  // namespace qs::elec
