// A host session with one drawing open and an empty answer queue; what the
// tests change in the input state is put back afterwards.
#pragma once

#include <string>
#include <vector>

#include "ed/input.h"
#include "host_fixture.h"

class InputSession : public HostSession {
 protected:
  void SetUp() override {
    HostSession::SetUp();
    doc = open("input.dxf");
    qs::ed::inputSource().clear();
    qs::ed::inputSource().setLastPoint(AcGePoint3d::kOrigin);
    qs::ed::takeInitGet();
  }
  void TearDown() override {
    qs::ed::inputSource().clear();
    host().sysvars().set("ORTHOMODE", qs::lisp::makeInt(0));
    HostSession::TearDown();
  }

  void answers(const std::vector<std::string>& lines) {
    for (const std::string& a : lines) qs::ed::inputSource().push(a);
  }

  // Evaluates in the drawing, with the answers queued first.
  std::string evalWith(const std::vector<std::string>& lines, const std::string& source) {
    answers(lines);
    return eval(doc, source);
  }

  AcApDocument* doc = nullptr;
};
