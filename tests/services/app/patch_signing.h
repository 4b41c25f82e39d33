/*
 * Makes a fresh Ed25519 key pair for each TestSigner and hands out the public key and signatures
 * as base64 text. entry() passes sign() to patch_pack as a callback, so the manifest entry gets
 * its signature without the key being handed over.
 */
#pragma once
// A throw-away Ed25519 key pair for tests: the update source's side of the
// patch signatures.
#include <openssl/evp.h>

#include <QByteArray>
#include <string>

#include "core/dict_fwd.h"
#include "core/patch_pack.h"
#include "services/app/patch_loader.h"

class TestSigner {
 public:
  TestSigner() : _key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")) {}
  ~TestSigner() { EVP_PKEY_free(_key); }
  // The destructor frees the raw key pointer, so a copy would free it twice.
  TestSigner(const TestSigner&) = delete;
  TestSigner& operator=(const TestSigner&) = delete;

  std::string public_key() const {
    unsigned char raw[32];
    size_t len = sizeof raw;
    if (!_key || EVP_PKEY_get_raw_public_key(_key, raw, &len) != 1) return "";
    return QByteArray(reinterpret_cast<const char*>(raw), static_cast<int>(len)).toBase64().toStdString();
  }

  std::string sign(const std::string& message) const {
    unsigned char sig[64];
    size_t len = sizeof sig;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // Ed25519 does its own hashing, so the digest argument must stay null and the message goes
    // through in one call; 64 signature bytes become 88 base64 characters.
    const bool ok = ctx && EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, _key) == 1 &&
                    EVP_DigestSign(ctx, sig, &len, reinterpret_cast<const unsigned char*>(message.data()),
                                   message.size()) == 1;
    EVP_MD_CTX_free(ctx);
    return ok ? QByteArray(reinterpret_cast<const char*>(sig), static_cast<int>(len)).toBase64().toStdString() : "";
  }

  // A manifest patch entry for the pack bytes, signed.
  Dict entry(const std::string& id, const std::string& pack, const std::string& file = "patch.pck",
             const std::string& url = "https://updates.example/patch.pck") const {
    return patch_pack::entry(id, file, url, pack, [this](const std::string& text) { return sign(text); });
  }

 private:
  EVP_PKEY* _key = nullptr;
};
