/*
 * Keeps secrets in the desktop keyring, with a file store as the fallback. Each keyring call posts
 * a job to a worker thread and blocks the caller on a semaphore for a limited time. The first
 * failure or time-out switches the keyring off for the life of the object, so later calls return
 * at once. ProtectedSecretStore puts the two stores together and decides which one answers.
 */
#include "services/app/keychain_secret_store.h"

#include <QObject>
#include <QSemaphore>
#include <QThread>
#include <qt6keychain/keychain.h>

#include "core/log.h"

namespace {

// The answer of one job, shared with the waiting caller; a caller that gave
// up waiting leaves it to the job alone.
struct JobResult {
  QSemaphore done;
  // Holds until the job reports; the caller reads it only after acquiring the semaphore.
  QKeychain::Error error = QKeychain::OtherError;
  QString text;
};

}  // namespace

KeychainSecretStore::KeychainSecretStore(QString service, int wait_ms) : _service(std::move(service)), _wait_ms(wait_ms) {
  _thread = new QThread;
  _thread->setObjectName("KeychainThread");
  // Has no parent, because Qt does not move an object with a parent to another thread. It serves
  // only as the target for calls that must run there.
  _worker = new QObject;
  _worker->moveToThread(_thread);
  QObject::connect(_thread, &QThread::finished, _worker, &QObject::deleteLater);
  _thread->start();
}

KeychainSecretStore::~KeychainSecretStore() {
  // The order matters: quit() ends the event loop, wait() lets the thread finish, and only then
  // may the QThread be deleted, since destroying a running one aborts the program.
  _thread->quit();
  _thread->wait();
  delete _thread;
}

// An Outcome with neither ok nor missing set means that the keyring failed or was already switched
// off.
KeychainSecretStore::Outcome KeychainSecretStore::run(Op op, const QString& key, const QString& value) const {
  Outcome out;
  if (!_available) return out;
  // Shared ownership keeps the result alive for a job that finishes after the caller has timed out
  // and left.
  auto result = std::make_shared<JobResult>();
  const QString service = _service;
  // The worker lives in the other thread, so this call is queued and returns at once; the job is
  // created and started there.
  QMetaObject::invokeMethod(_worker, [result, op, key, value, service] {
    QKeychain::Job* job = nullptr;
    if (op == Op::Read) job = new QKeychain::ReadPasswordJob(service);
    else if (op == Op::Write) job = new QKeychain::WritePasswordJob(service);
    else job = new QKeychain::DeletePasswordJob(service);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);  // the fallback is our own owner-only file
    job->setKey(key);
    if (op == Op::Write) static_cast<QKeychain::WritePasswordJob*>(job)->setTextData(value);
    QObject::connect(job, &QKeychain::Job::finished, [result, op](QKeychain::Job* j) {
      result->error = j->error();
      if (op == Op::Read && j->error() == QKeychain::NoError)
        result->text = static_cast<QKeychain::ReadPasswordJob*>(j)->textData();
      // Must come last: it wakes the caller, which then reads error and text.
      result->done.release();
    });
    job->start();
  });
  if (!result->done.tryAcquire(1, _wait_ms)) {
    Log::warning("KeychainSecretStore: the keyring did not answer; using the fallback file.");
    _available = false;
    return out;
  }
  switch (result->error) {
    case QKeychain::NoError:
      out.ok = true;
      out.value = result->text;
      break;
    // An absent entry is a normal answer, so the keyring stays in use.
    case QKeychain::EntryNotFound:
      out.missing = true;
      break;
    default:
      Log::info("KeychainSecretStore: no keyring (error " + std::to_string(static_cast<int>(result->error)) +
                "); using the fallback file.");
      _available = false;
  }
  return out;
}

// A missing entry and a failed keyring both give nullopt, so ProtectedSecretStore::read() goes on
// to the file in either case.
std::optional<QString> KeychainSecretStore::read(const QString& key) const {
  const Outcome o = run(Op::Read, key, {});
  if (!o.ok) return std::nullopt;
  return o.value;
}

bool KeychainSecretStore::write(const QString& key, const QString& value) { return run(Op::Write, key, value).ok; }

bool KeychainSecretStore::remove(const QString& key) {
  const Outcome o = run(Op::Remove, key, {});
  // An entry that was not there counts as removed.
  return o.ok || o.missing;
}

// The keyring may be null, which leaves the file alone in use; the fallback is used without a
// check and must be set.
ProtectedSecretStore::ProtectedSecretStore(std::unique_ptr<SecretStore> keyring,
                                           std::unique_ptr<FileSecretStore> fallback)
    : _keyring(std::move(keyring)), _fallback(std::move(fallback)) {}

std::optional<QString> ProtectedSecretStore::read(const QString& key) const {
  if (_keyring)
    if (auto v = _keyring->read(key)) return v;
  // Written by a run that had no keyring.
  return _fallback->read(key);
}

bool ProtectedSecretStore::write(const QString& key, const QString& value) {
  if (_keyring && _keyring->write(key, value)) {
    // Done only after the keyring accepted the value, so a refused write does not cost the copy in
    // the file.
    _fallback->remove(key);
    return true;
  }
  return _fallback->write(key, value);
}

bool ProtectedSecretStore::remove(const QString& key) {
  // A keyring that does not answer holds nothing this run can reach.
  if (_keyring) _keyring->remove(key);
  // Cleared as well, because read() would otherwise still find a copy here. The result is that of
  // the file alone.
  return _fallback->remove(key);
}
