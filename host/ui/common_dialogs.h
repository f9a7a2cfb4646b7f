// Message boxes, the file dialog and the colour dialog. Each asks the active
// driver, checks the answer against what the dialog allows (an answer that
// does not fit is refused and the driver is asked again) and writes what
// happened to the command line, so a run's transcript shows every question
// and its answer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ui/driver.h"

namespace qs::ui {

// IDOK, IDCANCEL, IDYES, IDNO or IDRETRY. With no answer available the first
// button is taken (OK, Yes or Retry) and the transcript says so.
int messageBox(std::string_view text, std::string_view caption, MessageButtons buttons = MessageButtons::OK,
               MessageIcon icon = MessageIcon::None);

// The button names answers use ("OK", "Cancel", "Yes", "No", "Retry") and
// their end codes; answerCode is -1 for an unknown name (case-insensitive).
std::string answerName(int code);
int answerCode(std::string_view name);

// True with the chosen absolute path; false when the user cancelled (or the
// driver had no answer).
bool chooseFile(const FileDialogRequest& request, std::string& path);

// The extensions a file dialog filter accepts, lower case without the dot;
// "*" stands for any.
std::vector<std::string> filterExtensions(std::string_view filter);

// Colour numbers: 1-255, 0 for BYBLOCK, 256 for BYLAYER. index holds the
// initial colour and receives the chosen one; false when cancelled.
bool chooseColor(int& index, bool allowByLayer);

// "5" -> 5, "BYLAYER" -> 256, "BYBLOCK" -> 0 (case-insensitive); -1 when the
// text names no colour.
int colorFromText(std::string_view text);
std::string colorName(int index);

}  // namespace qs::ui
