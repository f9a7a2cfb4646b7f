// A drawing connected to a project whose database holds the template's seed
// rows, with dialogs run headless: the customization dialogs' tests.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/doc_state.h"
#include "core/lisp_framework.h"
#include "db/project_connection.h"
#include "db_support.h"
#include "host_fixture.h"
#include "lisp/runtime.h"
#include "ui/driver.h"
#include "ui/settings.h"

class DialogProject : public HostSession {
 protected:
  void SetUp() override {
    HostSession::SetUp();
    qs::ui::Settings::setUserConfigDir(dir / "config");
    qs::ui::setActiveDriver(&qs::ui::headlessDriver());
    qs::ui::headlessDriver().clear();
    std::ifstream in(QS_SEED);
    ASSERT_TRUE(in) << "no template seed at " << QS_SEED;
    std::stringstream seed;
    seed << in.rdbuf();
    databasePath = (dir / "Job qs_elec.qs").string();
    dbtest::createProjectFile(databasePath, seed.str() + extraRows());
    doc = open("a.dxf");
    qs::elec::createApplication();
    docData = qs::elec::application()->currentDocData();
    ASSERT_NE(docData, nullptr);
    ASSERT_TRUE(qs::elec::connectProject(*docData, true));
    takeOutput();
  }
  void TearDown() override {
    qs::elec::destroyApplication();
    qs::ui::headlessDriver().clear();
    qs::ui::Settings::setUserConfigDir({});
    HostSession::TearDown();
  }
  virtual std::string extraRows() const { return ""; }

  qs::com::IProjectDatabase& project() const { return *docData->project()->database(); }
  void execute(const std::string& sql) {
    long done = 0;
    ASSERT_EQ(project().Execute(sql, done), qs::com::S_OK) << sql;
    ASSERT_NE(done, 0) << sql;
  }
  // Every row a select gives, its columns joined by "|" ("NULL" for null).
  std::vector<std::string> rows(const std::string& sql) {
    qs::com::Variant result;
    short any = 0;
    EXPECT_EQ(project().Select(sql, result, any), qs::com::S_OK) << sql;
    std::vector<std::string> out;
    if (!result.isArray()) return out;
    for (size_t i = 0; i < result.items().size();) {
      const auto& item = result.items()[i];
      if (item.text() == "*NewRecord*") {
        out.emplace_back();
        ++i;
        continue;
      }
      const auto& v = result.items()[i + 1];
      std::string text = v.isNull() ? "NULL" : v.text();
      double d = 0;
      if (!v.isNull() && text.empty() && v.toDouble(d)) {
        std::ostringstream s;
        s << d;
        text = s.str();
      }
      if (!out.back().empty()) out.back() += "|";
      out.back() += text;
      i += 2;
    }
    return out;
  }
  std::string one(const std::string& sql) {
    auto r = rows(sql);
    return r.empty() ? "<none>" : r[0];
  }
  // Calls a module function through its guard with the arguments the LISP
  // expression (a list) evaluates to; the printed result.
  std::string call(int (*impl)(), const std::string& arguments) {
    const qs::lisp::Value args = doc->lispNamespace().evalString("(list " + arguments + ")", "test");
    const qs::lisp::Value result =
        host().runAsCall(qs::lisp::vectorFromList(args), [impl] { return qs::elec::guardN(impl); });
    return qs::lisp::toPrin1(result);
  }
  bool said(const std::string& fragment) const { return output.find(fragment) != std::string::npos; }
  qs::ui::HeadlessDriver& driver() { return qs::ui::headlessDriver(); }

  AcApDocument* doc = nullptr;
  qs::elec::qsPerDocData* docData = nullptr;
  std::string databasePath;
};
