// The token store: the keyring first, the owner-only file where no keyring
// runs, and a secret kept in one place only.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

#include <memory>

#include "services/app/keychain_secret_store.h"

namespace {

// A keyring that works or, like a desktop without a keyring service, refuses.
class FakeKeyring : public MemorySecretStore {
 public:
  explicit FakeKeyring(bool works) : works(works) {}
  bool works;
  std::optional<QString> read(const QString& key) const override {
    return works ? MemorySecretStore::read(key) : std::nullopt;
  }
  bool write(const QString& key, const QString& value) override {
    return works && MemorySecretStore::write(key, value);
  }
  bool remove(const QString& key) override { return works && MemorySecretStore::remove(key); }
};

QByteArray file_text(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

constexpr auto OWNER_ONLY = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr auto OWNER_AND_USER =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;

TEST(SecretStore, WithoutAKeyringTheSecretGoesToTheOwnerOnlyFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("secrets/tokens.json");
  auto* keyring = new FakeKeyring(false);
  ProtectedSecretStore store(std::unique_ptr<SecretStore>(keyring), std::make_unique<FileSecretStore>(path));
  ASSERT_TRUE(store.write("account|http://a", "tok-1"));
  EXPECT_EQ(store.read("account|http://a"), "tok-1");
  EXPECT_TRUE(file_text(path).contains("tok-1"));
  EXPECT_EQ(QFile::permissions(path) & ~OWNER_AND_USER, QFileDevice::Permissions());
  EXPECT_EQ(QFile::permissions(path) & OWNER_ONLY, OWNER_ONLY);
  // The folder is the owner's alone too.
  EXPECT_EQ(QFile::permissions(QFileInfo(path).absolutePath()) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
            QFileDevice::Permissions());
  ASSERT_TRUE(store.remove("account|http://a"));
  EXPECT_EQ(store.read("account|http://a"), std::nullopt);
  EXPECT_FALSE(file_text(path).contains("tok-1"));
}

TEST(SecretStore, AKeyringTakesTheSecretAndTheFileLetsItGo) {
  QTemporaryDir dir;
  const QString path = dir.filePath("tokens.json");
  // A run without a keyring left the token in the file.
  FileSecretStore(path).write("k", "old-token");
  auto* keyring = new FakeKeyring(true);
  ProtectedSecretStore store(std::unique_ptr<SecretStore>(keyring), std::make_unique<FileSecretStore>(path));
  EXPECT_EQ(store.read("k"), "old-token");  // found in the file
  ASSERT_TRUE(store.write("k", "new-token"));
  EXPECT_EQ(keyring->MemorySecretStore::read("k"), "new-token");
  EXPECT_FALSE(file_text(path).contains("token"));  // kept in one place only
  EXPECT_EQ(store.read("k"), "new-token");
  // The keyring going away later (no service this run) falls back to the file.
  keyring->works = false;
  ASSERT_TRUE(store.write("k", "third"));
  EXPECT_TRUE(file_text(path).contains("third"));
  EXPECT_EQ(store.read("k"), "third");
}

TEST(SecretStore, TheDesktopKeyringAnswersOrStandsAsideAtOnce) {
  // Whatever this machine runs: a keyring keeps and gives back the secret; no
  // keyring makes the store unavailable, and it asks nothing more.
  KeychainSecretStore keyring("quorval-test");
  const QString key = "test|" + QUuid::createUuid().toString(QUuid::WithoutBraces);
  const bool wrote = keyring.write(key, "secret-value");
  if (wrote) {
    EXPECT_TRUE(keyring.available());
    EXPECT_EQ(keyring.read(key), "secret-value");
    EXPECT_TRUE(keyring.remove(key));
    EXPECT_EQ(keyring.read(key), std::nullopt);
  } else {
    EXPECT_FALSE(keyring.available());
    EXPECT_EQ(keyring.read(key), std::nullopt);
    EXPECT_FALSE(keyring.write(key, "again"));
  }
}

}  // namespace
