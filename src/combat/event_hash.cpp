/*
 * Computes a SHA-256 digest over a JSON array of events in canonical form, with object keys sorted
 * so that insertion order does not affect the result. The add methods append text to _buffer,
 * which goes to the digest in blocks; finish closes the array, returns the hex digest and restarts
 * for the next sequence. An OpenSSL failure is remembered in Digest::ok and shows only as an empty
 * string from finish. CombatEventRecord uses the same append functions for its typed fields.
 */
#include "combat/event_hash.h"

#include <openssl/evp.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <vector>

#include "combat/combat_event_record.h"
#include "core/dict.h"

// Owns the OpenSSL context. The context can be null if its allocation failed, which _restart
// checks and EVP_MD_CTX_free accepts.
struct EventHash::Digest {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  bool ok = false;
  ~Digest() { EVP_MD_CTX_free(ctx); }
};

EventHash::EventHash() : _digest(std::make_unique<Digest>()) { _restart(); }

EventHash::~EventHash() = default;

void EventHash::_restart() {
  _first = true;
  _digest->ok = _digest->ctx && EVP_DigestInit_ex(_digest->ctx, EVP_sha256(), nullptr) == 1;
  // The opening bracket is part of the hashed text, so a sequence without events hashes as [].
  _buffer.assign(1, '[');
}

namespace {

// Texts made only of printable ASCII other than quotes and backslashes are
// written as they stand; anything else goes through the serializer itself.
bool plain_text(std::string_view text) {
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x80 || c == '"' || c == '\\') return false;
  }
  return true;
}

}  // namespace

void EventHash::append_canonical(const Dict& value, std::string& out) {
  if (value.is_object()) {
    std::vector<Dict::const_iterator> items;
    items.reserve(value.size());
    for (auto it = value.cbegin(); it != value.cend(); ++it) items.push_back(it);
    // The iterators are sorted, not the entries, so the Dict keeps its own order.
    std::sort(items.begin(), items.end(),
              [](const Dict::const_iterator& a, const Dict::const_iterator& b) { return a.key() < b.key(); });
    out += '{';
    for (size_t i = 0; i < items.size(); ++i) {
      if (i) out += ',';
      append_text(items[i].key(), out);
      out += ':';
      append_canonical(items[i].value(), out);
    }
    out += '}';
    return;
  }
  if (value.is_array()) {
    out += '[';
    for (size_t i = 0; i < value.size(); ++i) {
      if (i) out += ',';
      append_canonical(value[i], out);
    }
    out += ']';
    return;
  }
  if (value.is_number_integer()) {
    // Unsigned values also count as integers, so they are picked out first; above the int64 range
    // append_int would write them as negative.
    if (value.is_number_unsigned())
      out += std::to_string(value.get<uint64_t>());
    else
      append_int(value.get<int64_t>(), out);
    return;
  }
  if (value.is_string()) {
    append_text(value.get_ref<const std::string&>(), out);
    return;
  }
  if (value.is_boolean()) {
    out += value.get<bool>() ? "true" : "false";
    return;
  }
  if (value.is_null()) {
    out += "null";
    return;
  }
  out += value.dump(-1, ' ', false, Dict::error_handler_t::replace);
}

void EventHash::append_text(std::string_view text, std::string& out) {
  if (plain_text(text)) {
    out += '"';
    out += text;
    out += '"';
  } else {
    // The replace handler substitutes invalid UTF-8 where the default would throw. A text such as
    // a"b comes out with its quote escaped.
    out += Dict(std::string(text)).dump(-1, ' ', false, Dict::error_handler_t::replace);
  }
}

void EventHash::append_int(int64_t value, std::string& out) {
  // The longest int64 text, -9223372036854775808, has 20 characters, so the conversion fits.
  char digits[24];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, ec == std::errc() ? end : digits);
}

void EventHash::append_real(double value, std::string& out) {
  out += Dict(value).dump(-1, ' ', false, Dict::error_handler_t::replace);
}

void EventHash::add(const CombatEventRecord& event) {
  if (!_first) _buffer += ',';
  _first = false;
  event.append_canonical(_buffer);
  _flush_if_full();
}

void EventHash::add(const CombatEventList& events) {
  for (const CombatEventRecord& e : events.records()) add(e);
}

void EventHash::_flush_if_full() {
  // Fed in blocks, so the buffer stays small however long the log.
  if (_buffer.size() >= 4096) {
    // Block boundaries do not affect the digest. After a failure the text is still discarded, and
    // ok stays false until _restart.
    if (_digest->ok) _digest->ok = EVP_DigestUpdate(_digest->ctx, _buffer.data(), _buffer.size()) == 1;
    _buffer.clear();
  }
}

void EventHash::add(const Dict& event) {
  if (!_first) _buffer += ',';
  _first = false;
  append_canonical(event, _buffer);
  _flush_if_full();
}

std::string EventHash::finish() {
  _buffer += ']';
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  bool ok = _digest->ok && EVP_DigestUpdate(_digest->ctx, _buffer.data(), _buffer.size()) == 1 &&
            EVP_DigestFinal_ex(_digest->ctx, digest, &len) == 1;
  // Runs on failure too, and only after ok has been copied, because it resets the digest's own
  // flag.
  _restart();
  if (!ok) return "";
  static const char* const HEX = "0123456789abcdef";
  std::string hex;
  hex.reserve(len * 2);
  for (unsigned int i = 0; i < len; ++i) {
    // The high half of the byte comes first, so 0x3f gives "3f".
    hex += HEX[digest[i] >> 4];
    hex += HEX[digest[i] & 15];
  }
  return hex;
}
