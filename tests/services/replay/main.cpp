// The match services are Qt objects without widgets: a core application is
// enough, and gtest runs inside it.
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "core/paths.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QCoreApplication app(argc, argv);
  Paths::set_content(QUORVAL_CONTENT);
  return RUN_ALL_TESTS();
}
