/*
 * Builds gzip-packed JSON file sets and signs the manifest entries that describe them. make()
 * produces the pack bytes; entry() measures and hashes such bytes, then passes the text from
 * signed_text() to a signing callback. PatchSigner holds an OpenSSL key and supplies that callback
 * through its own entry(). File contents, public keys and signatures are all written as base64
 * text.
 */
#include "core/patch_pack.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>

#include "core/content_canonical.h"
#include "core/gzip.h"
#include "core/hashing.h"

namespace {

const char B64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Three bytes become four characters, and a short last group is padded with '='. The single byte
// 77 gives v = 77 << 16, indices 19 and 16, and so "TQ==".
std::string base64(const unsigned char* data, size_t n) {
  std::string out;
  out.reserve((n + 2) / 3 * 4);
  for (size_t i = 0; i < n; i += 3) {
    const unsigned v = (unsigned(data[i]) << 16) | (i + 1 < n ? unsigned(data[i + 1]) << 8 : 0u) |
                       (i + 2 < n ? unsigned(data[i + 2]) : 0u);
    out += B64[(v >> 18) & 63];
    out += B64[(v >> 12) & 63];
    out += i + 1 < n ? B64[(v >> 6) & 63] : '=';
    out += i + 2 < n ? B64[v & 63] : '=';
  }
  return out;
}

}  // namespace

namespace patch_pack {

std::string make(const std::map<std::string, std::string>& files) {
  Dict doc = Dict::object();
  doc["files"] = Dict::object();
  for (const auto& [rel, bytes] : files)
    doc["files"][rel] = base64(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  std::string out;
  Gzip::compress(doc.dump(), out);
  return out;
}

// Copies just the five signed keys, so an entry gives the same text with or without its signature.
// A value that is no object gives the text of an empty object.
std::string signed_text(const Dict& entry) {
  Dict keys = Dict::object();
  if (entry.is_object())
    for (const char* key : {"id", "file", "url", "size", "sha256"})
      if (entry.contains(key)) keys[key] = entry[key];
  return ContentCanonical::canonical(keys);
}

Dict entry(const std::string& id, const std::string& file, const std::string& url, const std::string& pack,
           const std::function<std::string(const std::string& text)>& sign) {
  Dict e = Dict::object();
  e["id"] = id;
  e["file"] = file;
  e["url"] = url;
  // Size and hash are of the compressed bytes, so pack must be exactly what url serves.
  e["size"] = static_cast<int64_t>(pack.size());
  e["sha256"] = Hashing::sha256_hex(pack);
  e["signature"] = sign(signed_text(e));
  return e;
}

}  // namespace patch_pack

std::unique_ptr<PatchSigner> PatchSigner::from_pem_file(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return nullptr;
  EVP_PKEY* key = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
  std::fclose(f);
  if (!key) return nullptr;
  // A PEM file may hold another kind of key, which is freed here since no PatchSigner has taken it
  // over.
  if (EVP_PKEY_get_id(key) != EVP_PKEY_ED25519) {
    EVP_PKEY_free(key);
    return nullptr;
  }
  return std::unique_ptr<PatchSigner>(new PatchSigner(key));
}

PatchSigner::~PatchSigner() { EVP_PKEY_free(static_cast<EVP_PKEY*>(_key)); }

std::string PatchSigner::public_key() const {
  unsigned char raw[32];
  size_t len = sizeof raw;
  if (EVP_PKEY_get_raw_public_key(static_cast<EVP_PKEY*>(_key), raw, &len) != 1) return "";
  return base64(raw, len);
}

std::string PatchSigner::sign(const std::string& message) const {
  unsigned char sig[64];
  size_t len = sizeof sig;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  // Ed25519 takes no separate digest, hence the null digest type, and signs the whole message in
  // one call instead of through updates.
  const bool ok = ctx && EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, static_cast<EVP_PKEY*>(_key)) == 1 &&
                  EVP_DigestSign(ctx, sig, &len, reinterpret_cast<const unsigned char*>(message.data()),
                                 message.size()) == 1;
  EVP_MD_CTX_free(ctx);
  return ok ? base64(sig, len) : "";
}

Dict PatchSigner::entry(const std::string& id, const std::string& file, const std::string& url,
                        const std::string& pack) const {
  return patch_pack::entry(id, file, url, pack, [this](const std::string& text) { return sign(text); });
}
