#include "combat/event_hash.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/dict.h"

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
  _buffer.assign(1, '[');
}

namespace {

// Keys written as the serializer writes them; identifiers need no escaping,
// anything else goes through the serializer itself.
void append_key(const std::string& key, std::string& out) {
  const bool plain = std::all_of(key.begin(), key.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x20 && u < 0x80 && c != '"' && c != '\\';
  });
  if (plain) {
    out += '"';
    out += key;
    out += '"';
  } else {
    out += Dict(key).dump(-1, ' ', false, Dict::error_handler_t::replace);
  }
}

}  // namespace

void EventHash::append_canonical(const Dict& value, std::string& out) {
  if (value.is_object()) {
    std::vector<Dict::const_iterator> items;
    items.reserve(value.size());
    for (auto it = value.cbegin(); it != value.cend(); ++it) items.push_back(it);
    std::sort(items.begin(), items.end(),
              [](const Dict::const_iterator& a, const Dict::const_iterator& b) { return a.key() < b.key(); });
    out += '{';
    for (size_t i = 0; i < items.size(); ++i) {
      if (i) out += ',';
      append_key(items[i].key(), out);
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
    out += value.is_number_unsigned() ? std::to_string(value.get<uint64_t>()) : std::to_string(value.get<int64_t>());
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

void EventHash::add(const Dict& event) {
  if (!_first) _buffer += ',';
  _first = false;
  append_canonical(event, _buffer);
  // Fed in blocks, so the buffer stays small however long the log.
  if (_buffer.size() >= 4096) {
    if (_digest->ok) _digest->ok = EVP_DigestUpdate(_digest->ctx, _buffer.data(), _buffer.size()) == 1;
    _buffer.clear();
  }
}

std::string EventHash::finish() {
  _buffer += ']';
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  bool ok = _digest->ok && EVP_DigestUpdate(_digest->ctx, _buffer.data(), _buffer.size()) == 1 &&
            EVP_DigestFinal_ex(_digest->ctx, digest, &len) == 1;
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
