// A host session for tests: output captured, drawings in a fresh folder,
// everything closed and unloaded afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ed/host_app.h"

class HostSession : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("qscad-test-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    host().setOutput([this](std::string_view t) { output += t; });
    savedRead = host().readDrawing;
    savedWrite = host().writeDrawing;
  }
  void TearDown() override {
    host().shutdown();
    host().setOutput(nullptr);
    host().readDrawing = savedRead;
    host().writeDrawing = savedWrite;
    std::filesystem::remove_all(dir);
  }

  static qs::HostApp& host() { return qs::HostApp::instance(); }

  AcApDocument* open(const std::string& name) {
    std::string error;
    AcApDocument* d = host().documents().openDocument((dir / name).string(), error);
    EXPECT_NE(d, nullptr) << error;
    return d;
  }

  // Evaluates in a document and returns the printed form of the result, or
  // "error: MESSAGE".
  std::string eval(AcApDocument* doc, const std::string& source) {
    try {
      return qs::lisp::toPrin1(doc->lispNamespace().evalString(source, "test"));
    } catch (const qs::lisp::LispError& e) {
      return std::string("error: ") + e.what();
    }
  }

  std::string takeOutput() {
    std::string out;
    out.swap(output);
    return out;
  }

  std::filesystem::path dir;
  std::string output;
  std::function<std::string(AcDbDatabase&, const std::string&)> savedRead;
  std::function<std::string(AcDbDatabase&, const std::string&)> savedWrite;
};

inline std::string pluginPath(const char* name) { return std::string(QS_PLUGIN_DIR) + "/" + name; }
