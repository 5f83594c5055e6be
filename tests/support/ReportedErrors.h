// The messages of the failures reported through the framework's exception
// reporter while the object lives: for failures that no caller can take.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "Exceptions.h"

namespace fw::test {

class TReportedErrors {
public:
  TReportedErrors()
      : before_(SetExceptionReporter([this](TObject*) {
          try {
            throw;
          } catch (const std::exception& e) {
            messages.push_back(e.what());
          }
        })) {}
  ~TReportedErrors() { SetExceptionReporter(std::move(before_)); }
  TReportedErrors(const TReportedErrors&) = delete;
  TReportedErrors& operator=(const TReportedErrors&) = delete;

  std::vector<std::string> messages;

private:
  TExceptionReporter before_;
};

}  // namespace fw::test
