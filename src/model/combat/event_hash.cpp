#include "model/combat/event_hash.h"

#include <openssl/evp.h>

#include "core/dict.h"
#include "model/combat/combat_event_record.h"

namespace {

// SHA-256's implementation, looked up once: given EVP_sha256() instead,
// OpenSSL 3 searches its provider tables again at every start of a digest
// (about as long as hashing a short fight). The handle is read-only and safe
// to share between threads; it lives as long as the program.
const EVP_MD* sha256() {
  static const EVP_MD* const md = [] {
    const EVP_MD* fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return fetched ? fetched : EVP_sha256();
  }();
  return md;
}

}  // namespace

struct EventHash::Digest {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  bool ok = false;
  ~Digest() { EVP_MD_CTX_free(ctx); }
};

EventHash::EventHash()
    : _digest(std::make_unique<Digest>()),
      _writer(&EventHash::_update, _digest.get()),
      _pending_writer(&EventHash::_keep_pending, this) {
  // Both write many events over the hash's life.
  _writer.keep_cache();
  _pending_writer.keep_cache();
  _restart();
}

EventHash::~EventHash() = default;

void EventHash::_update(void* digest, const char* data, size_t size) {
  auto* d = static_cast<Digest*>(digest);
  if (d->ok) d->ok = EVP_DigestUpdate(d->ctx, data, size) == 1;
}

void EventHash::_keep_pending(void* hash, const char* data, size_t size) {
  static_cast<EventHash*>(hash)->_pending.append(data, size);
}

void EventHash::commit_pending() {
  // Most calls' events fit the writer's block: taken from there, not copied out first.
  std::string_view bytes = _pending_writer.held();
  if (!_pending.empty()) {
    _pending_writer.flush();
    bytes = _pending;
  }
  if (!bytes.empty()) {
    // Each pending event came with a comma before it; the log's first has none.
    if (_first) bytes.remove_prefix(1);
    if (bytes.size() >= DIRECT) {
      // A call's events are mostly kilobytes: they go to the digest as they
      // lie, not copied through the writer's block first.
      _writer.flush();
      _update(_digest.get(), bytes.data(), bytes.size());
    } else {
      _writer.bytes(bytes.data(), bytes.size());
    }
    _first = false;
  }
  _pending_writer.discard();
  _pending.clear();
}

void EventHash::discard_pending() {
  _pending_writer.discard();
  _pending.clear();
}

void EventHash::_restart() {
  discard_pending();
  _first = true;
  _digest->ok = _digest->ctx && EVP_DigestInit_ex(_digest->ctx, sha256(), nullptr) == 1;
  // The writer is empty here: finish() flushed it.
  _writer.put('[');
}

void EventHash::_next() {
  if (!_first) _writer.put(',');
  _first = false;
}

void EventHash::append_canonical(const Dict& value, std::string& out) {
  CanonicalWriter::append_to(out, [&](CanonicalWriter& w) { w.value(value); });
}

void EventHash::append_text(std::string_view text, std::string& out) {
  CanonicalWriter::append_to(out, [&](CanonicalWriter& w) { w.text(text); });
}

void EventHash::add(const CombatEventRecord& event) {
  _next();
  event.write_canonical(_writer);
}

void EventHash::add(const CombatEventList& events) {
  for (const CombatEventRecord& e : events.records()) add(e);
}

void EventHash::add(const Dict& event) {
  _next();
  _writer.value(event);
}

std::string EventHash::finish() {
  _writer.put(']');
  _writer.flush();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  bool ok = _digest->ok && EVP_DigestFinal_ex(_digest->ctx, digest, &len) == 1;
  _restart();
  if (!ok) return "";
  static const char* const HEX = "0123456789abcdef";
  std::string hex;
  hex.reserve(len * 2);
  for (unsigned int i = 0; i < len; ++i) {
    hex += HEX[digest[i] >> 4];
    hex += HEX[digest[i] & 15];
  }
  return hex;
}
