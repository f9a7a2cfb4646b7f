// A host session whose dialogs run headless with nothing queued and whose
// per-user settings live in the test's own folder.
#pragma once

#include "host_fixture.h"
#include "ui/driver.h"
#include "ui/settings.h"

class UiSession : public HostSession {
 protected:
  void SetUp() override {
    HostSession::SetUp();
    configDir = dir / "config";
    qs::ui::Settings::setUserConfigDir(configDir);
    qs::ui::setActiveDriver(&qs::ui::headlessDriver());
    qs::ui::headlessDriver().clear();
  }
  void TearDown() override {
    qs::ui::headlessDriver().clear();
    qs::ui::setActiveDriver(&qs::ui::headlessDriver());
    qs::ui::Settings::setUserConfigDir({});
    HostSession::TearDown();
  }

  std::filesystem::path configDir;
};
