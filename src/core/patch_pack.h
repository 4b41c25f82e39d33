#pragma once
// Patch packs and the signature of their manifest entry, shared by the game's
// patch loader (which checks them) and the update source (which makes them).
// A pack is a gzip-compressed JSON object {"files": {"data/rules.json":
// "<base64>", ...}}; the entry signed is the canonical JSON of its five keys
// (id, file, url, size, sha256), signed with Ed25519.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/dict.h"

namespace patch_pack {

std::string make(const std::map<std::string, std::string>& files);
std::string signed_text(const Dict& entry);
// The manifest entry of a pack served at url, its "signature" given by sign
// (base64 of the Ed25519 signature of the signed text).
Dict entry(const std::string& id, const std::string& file, const std::string& url, const std::string& pack,
           const std::function<std::string(const std::string& text)>& sign);

}  // namespace patch_pack

// The update source's private key (an Ed25519 PEM file).
class PatchSigner {
 public:
  // None when the file cannot be read or holds no Ed25519 key.
  static std::unique_ptr<PatchSigner> from_pem_file(const std::string& path);
  ~PatchSigner();
  PatchSigner(const PatchSigner&) = delete;
  PatchSigner& operator=(const PatchSigner&) = delete;

  // Base64 of the raw 32-byte public key.
  std::string public_key() const;
  // Base64 of the 64-byte signature; "" when signing failed.
  std::string sign(const std::string& message) const;
  // The signed manifest entry of a pack served at url.
  Dict entry(const std::string& id, const std::string& file, const std::string& url, const std::string& pack) const;

 private:
  explicit PatchSigner(void* key) : _key(key) {}
  void* _key;  // EVP_PKEY, kept out of this header
};
