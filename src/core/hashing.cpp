/*
 * Writes JSON in a fixed text form and hashes bytes with OpenSSL. Both JSON writers pass the value
 * through sorted first and differ only in layout. sha256_hex knows nothing of JSON and takes the
 * bytes as given.
 */
#include "core/hashing.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include "core/dict.h"

Dict Hashing::sorted(const Dict& value) {
  if (value.is_object()) {
    std::vector<std::string> keys;
    for (auto it = value.begin(); it != value.end(); ++it) keys.push_back(it.key());
    std::sort(keys.begin(), keys.end());
    Dict out = Dict::object();
    // Dict keeps insertion order, so adding keys in sorted order fixes the output: {"b":1,"a":2}
    // becomes {"a":2,"b":1}. Arrays keep their order.
    for (const auto& k : keys) out[k] = sorted(value[k]);
    return out;
  }
  if (value.is_array()) {
    Dict out = Dict::array();
    for (const auto& e : value) out.push_back(sorted(e));
    return out;
  }
  return value;
}

std::string Hashing::canonical_json(const Dict& value) {
  // Invalid UTF-8 is replaced in the output, where the default handler would throw.
  return sorted(value).dump(-1, ' ', false, Dict::error_handler_t::replace);
}

std::string Hashing::packaged_json(const Dict& value) {
  return sorted(value).dump(1, '\t', false, Dict::error_handler_t::replace) + "\n";
}

std::string Hashing::sha256_hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  bool ok = ctx && EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) == 1 &&
            EVP_DigestUpdate(ctx, bytes.data(), bytes.size()) == 1 && EVP_DigestFinal_ex(ctx, digest, &len) == 1;
  EVP_MD_CTX_free(ctx);
  // Empty means the digest failed; success gives 64 digits, two for each of 32 bytes.
  if (!ok) return "";
  std::string hex;
  hex.reserve(len * 2);
  char buf[3];
  for (unsigned int i = 0; i < len; ++i) {
    std::snprintf(buf, sizeof buf, "%02x", digest[i]);
    hex += buf;
  }
  return hex;
}
