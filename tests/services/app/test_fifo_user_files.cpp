// User files that are not regular files (a FIFO, a device) are refused by
// every reader of the game, so none of them stalls the start-up.
#include <sys/stat.h>

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/file_io.h"
#include "services/app/secret_store.h"

TEST(FifoUserFiles, TheTokenFileAsAFifoReadsAsEmptyAndIsReplacedByTheNextWrite) {
  QTemporaryDir dir;
  const QString path = dir.filePath("account_tokens.json");
  // Once the start-up waited here for a writer that never came.
  ASSERT_EQ(::mkfifo(path.toStdString().c_str(), 0600), 0);
  FileSecretStore store(path);
  EXPECT_EQ(store.read("account|http://a"), std::nullopt);
  ASSERT_TRUE(store.write("account|http://a", "tok-1"));
  EXPECT_EQ(store.read("account|http://a"), "tok-1");
  EXPECT_TRUE(FileIO::is_readable_file(path.toStdString()));
}
