#pragma once
// The desktop's keyring through QtKeychain, and the store the program uses:
// the keyring first, and where no keyring service runs (CI, a bare desktop)
// the owner-only fallback file apart from the settings files.
#include <QString>
#include <memory>

#include "services/app/secret_store.h"

class QThread;
class QObject;

class KeychainSecretStore : public SecretStore {
 public:
  static constexpr int WAIT_MS = 3000;
  // service: the name the entries are kept under in the keyring.
  explicit KeychainSecretStore(QString service, int wait_ms = WAIT_MS);
  ~KeychainSecretStore() override;

  std::optional<QString> read(const QString& key) const override;
  bool write(const QString& key, const QString& value) override;
  bool remove(const QString& key) override;
  // False once the keyring failed (no service, refused, no answer in time):
  // the run then asks it nothing more.
  bool available() const { return _available; }

 private:
  enum class Op { Read, Write, Remove };
  struct Outcome {
    bool ok = false, missing = false;
    QString value;
  };
  Outcome run(Op op, const QString& key, const QString& value) const;

  QString _service;
  int _wait_ms;
  // Jobs run on a thread of their own, so no event of the main thread runs
  // inside a read or a write.
  QThread* _thread = nullptr;
  QObject* _worker = nullptr;
  mutable bool _available = true;
};

class ProtectedSecretStore : public SecretStore {
 public:
  ProtectedSecretStore(std::unique_ptr<SecretStore> keyring, std::unique_ptr<FileSecretStore> fallback);
  std::optional<QString> read(const QString& key) const override;
  // A secret the keyring took is removed from the file, so it is kept in one place.
  bool write(const QString& key, const QString& value) override;
  bool remove(const QString& key) override;
  const FileSecretStore& fallback() const { return *_fallback; }

 private:
  std::unique_ptr<SecretStore> _keyring;
  std::unique_ptr<FileSecretStore> _fallback;
};
