#pragma once
// Protected storage for credentials (the account token per server). Never a
// plain settings file: the program uses a file of mode 0600 kept apart from
// the cfg files; tests use the memory store.
#include <QString>
#include <map>
#include <optional>

class SecretStore {
 public:
  virtual ~SecretStore() = default;
  virtual std::optional<QString> read(const QString& key) const = 0;
  virtual bool write(const QString& key, const QString& value) = 0;
  virtual bool remove(const QString& key) = 0;
};

class MemorySecretStore : public SecretStore {
 public:
  std::optional<QString> read(const QString& key) const override;
  bool write(const QString& key, const QString& value) override;
  bool remove(const QString& key) override;
  size_t size() const { return _values.size(); }

 private:
  std::map<QString, QString> _values;
};

// A JSON object of key -> secret in one file, readable by the owner only,
// rewritten whole through a temporary file so a crash never leaves half of it.
class FileSecretStore : public SecretStore {
 public:
  explicit FileSecretStore(QString path);
  std::optional<QString> read(const QString& key) const override;
  bool write(const QString& key, const QString& value) override;
  bool remove(const QString& key) override;
  const QString& path() const { return _path; }

 private:
  std::map<QString, QString> load() const;
  bool store(const std::map<QString, QString>& values) const;
  QString _path;
};
