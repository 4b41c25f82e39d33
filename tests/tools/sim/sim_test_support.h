#pragma once
// One runner with the packaged content for a whole suite of the fight
// command's tests: loading the content is the slow part.
#include <gtest/gtest.h>

#include <string>

#include "sim_runner.h"

namespace sim_test {

class ContentSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    _runner = new SimRunner();
    std::string error;
    ASSERT_TRUE(_runner->load_content(QUORVAL_CONTENT, error)) << error;
  }
  static void TearDownTestSuite() {
    delete _runner;
    _runner = nullptr;
  }
  inline static SimRunner* _runner = nullptr;
};

}  // namespace sim_test
