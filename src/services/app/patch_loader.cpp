/*
 * Loads the installed patch pack at start-up and puts newly downloaded packs in its place. The
 * constructor runs _start(), which goes through the build information, the install record, the
 * boot count and the pack's digest before _mount() unpacks the pack and sets the content overlay.
 * The caller has to follow a good start with mark_boot_ok(), or the count reaches its limit and
 * the pack is cleared. install_downloaded() checks a file, moves it in and writes a fresh record,
 * but mounts nothing: the pack is loaded when a loader is next constructed.
 */
#include "services/app/patch_loader.h"

#include <openssl/evp.h>

#include <QByteArray>
#include <algorithm>
#include <filesystem>

#include "core/content_canonical.h"
#include "core/file_io.h"
#include "core/gzip.h"
#include "core/hashing.h"
#include "core/log.h"
#include "core/patch_pack.h"
#include "core/paths.h"
#include "core/text.h"
#include "services/app/patch_pack_unpacker.h"

#ifndef QUORVAL_PATCH_PUBLIC_KEY
#define QUORVAL_PATCH_PUBLIC_KEY ""
#endif

namespace fs = std::filesystem;

namespace {

// A value that is not a string gives its canonical text; a missing key or null gives "".
std::string text_of(const Dict& d, const char* key) {
  auto it = d.find(key);
  if (it == d.end() || it->is_null()) return "";
  if (it->is_string()) return it->get<std::string>();
  return ContentCanonical::canonical(*it);
}

bool decode_base64(const std::string& text, std::string& out) {
  // Without the abort option Qt skips invalid characters and would return bytes for a damaged
  // text.
  auto r = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text), QByteArray::AbortOnBase64DecodingErrors);
  if (!r) return false;
  out = r.decoded.toStdString();
  return true;
}

bool is_sha256_hex(const std::string& s) {
  return s.size() == 64 && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Digested as it is read: a pack is never held whole.
std::string file_sha256(const std::string& path) {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  if (!ctx || EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) != 1) {
    // EVP_MD_CTX_free accepts null, so a failed allocation and a failed start share this exit.
    EVP_MD_CTX_free(ctx);
    return "";
  }
  const FileReadResult r = FileIO::read_chunks(
      path, [ctx](std::string_view piece) { return EVP_DigestUpdate(ctx, piece.data(), piece.size()) == 1; },
      PatchLoader::MAX_PACK_BYTES);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  const bool ok = r.ok && EVP_DigestFinal_ex(ctx, digest, &length) == 1;
  EVP_MD_CTX_free(ctx);
  if (!ok) return "";
  static const char* const hex = "0123456789abcdef";
  std::string out;
  // High half first: the byte 0xA7 becomes "a7", in the lower case that is_sha256_hex() asks for.
  for (unsigned int i = 0; i < length; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 0xF];
  }
  return out;
}

}  // namespace

BuildInfo BuildInfo::from_dict(const Dict& d) {
  BuildInfo info;
  // An empty object counts as no build information, which leaves the loader disabled.
  if (!d.is_object() || d.empty()) return info;
  info.present = true;
  info.build_id = text_of(d, "build_id");
  info.patch_id = text_of(d, "patch_id");
  info.manifest_url = text_of(d, "manifest_url");
  return info;
}

std::string PatchLoader::build_public_key() { return QUORVAL_PATCH_PUBLIC_KEY; }

PatchLoader::PatchLoader() : PatchLoader(Setup{}) {}

PatchLoader::PatchLoader(Setup setup)
    : patch_dir(setup.patch_dir.empty() ? Paths::user_path(PATCH_DIR) : setup.patch_dir),
      _public_key(setup.public_key.empty() ? build_public_key() : setup.public_key),
      _max_unpacked(setup.max_unpacked_bytes) {
  // Comes last because _start() already uses the patch folder and the unpacking limit.
  _start(setup.info_path.empty() ? Paths::content_path(INFO_PATH) : setup.info_path);
}

PatchLoader::~PatchLoader() {
  // Withdrawn only while it is still this loader's own; an overlay set by someone else since then
  // stays.
  if (!_overlay_set.empty() && Paths::content_overlay() == _overlay_set) Paths::set_content_overlay("");
}

std::string PatchLoader::state_path() const { return Paths::join(patch_dir, STATE_FILE); }
std::string PatchLoader::_mount_dir() const { return Paths::join(patch_dir, MOUNT_DIR); }

void PatchLoader::_start(const std::string& info_path) {
  _build_info = BuildInfo::from_dict(read_json(info_path));
  if (_build_info.empty()) return;
  installed = read_json(state_path());
  if (installed.empty()) return;

  // A count below zero would let a broken pack load at ever more starts.
  const int failed = std::max(0, dict_int(installed, "failed_boots", 0));
  // A pack made for another build is dropped. The count runs 0, 1, 2: the first start writes 1,
  // the second writes 2, and the third finds 2 and clears the pack unless mark_boot_ok() reset it
  // in between.
  if (dict_str(installed, "base", "") != build_id() || failed >= MAX_FAILED_BOOTS) {
    clear_patches();
    return;
  }
  const std::string file = dict_str(installed, "file", "");
  // The record has to name a plain file directly in the patch folder, and not the record itself.
  if (file.empty() || file.find('/') != std::string::npos || file.find('\\') != std::string::npos ||
      !Paths::is_safe_relative(file) || file == STATE_FILE) {
    clear_patches();
    return;
  }

  // Counted as failed before anything is loaded, so a start that never
  // reaches the main menu stays counted. A count that does not stick (the
  // folder cannot be written) would let a broken pack load at every start:
  // then the pack is not loaded at all.
  installed["failed_boots"] = failed + 1;
  // Read back from the disk to prove the write. The default of -1 can never equal failed + 1,
  // which is at least 1, so a missing record counts as not written.
  if (!write_json(state_path(), installed) || dict_int(read_json(state_path()), "failed_boots", -1) != failed + 1) {
    Log::warning("PatchLoader: the boot count cannot be written to '" + state_path() +
                 "'; starting on the packaged files.");
    return;
  }

  const std::string pack = Paths::join(patch_dir, file);
  const std::string sha = dict_str(installed, "sha256", "");
  // The form of the digest is checked first: file_sha256() returns "" on failure, which would
  // otherwise equal an empty recorded digest.
  if (is_sha256_hex(sha) && file_sha256(pack) == sha && _mount(pack)) {
    _loaded_patch_id = dict_str(installed, "id", "");
    Log::info("PatchLoader: update " + _loaded_patch_id + " loaded.");
    return;
  }
  Log::warning("PatchLoader: the installed pack '" + file + "' is missing, altered or unreadable; removing it.");
  clear_patches();
}

bool PatchLoader::_mount(const std::string& pack_path) {
  // Unpacked into a folder of its own first: a pack refused half-way (a bad
  // name, past the cap) leaves nothing behind.
  const std::string mount = _mount_dir();
  const std::string staging = mount + ".new";
  std::error_code ec;
  // Clears what an interrupted start may have left, so old files cannot mix with this pack's.
  fs::remove_all(staging, ec);
  PatchPackUnpacker unpacker(staging);
  // The pack flows through in pieces: the file reader feeds the inflater, which feeds its text to
  // the unpacker, which writes the files.
  Gzip::Inflater inflater(_max_unpacked, [&unpacker](std::string_view text) { return unpacker.feed(text); });
  const FileReadResult read =
      FileIO::read_chunks(pack_path, [&inflater](std::string_view piece) { return inflater.feed(piece); },
                          MAX_PACK_BYTES);
  // Three ends have to be reached: the file's, the gzip stream's and the JSON text's. A pack cut
  // short misses at least one.
  const bool whole = read.ok && inflater.finished() && unpacker.finish();
  if (whole) {
    // A rename cannot replace a folder that still has content, so the old copy goes first. The
    // rename then overwrites ec, and its result alone decides.
    fs::remove_all(mount, ec);
    fs::rename(staging, mount, ec);
  }
  if (!whole || ec) {
    std::string why = !unpacker.error().empty()         ? unpacker.error()
                      : inflater.error() == "too_large" ? "it unpacks to more than " + std::to_string(_max_unpacked) + " bytes"
                      : ec                              ? "the unpacked folder cannot be put in place"
                                                        : "not a whole gzip stream";
    Log::warning("PatchLoader: the pack '" + pack_path + "' is not used: " + why + ".");
    fs::remove_all(staging, ec);
    return false;
  }
  Paths::set_content_overlay(mount);
  // Remembered for the destructor, and for clear_patches(), which must not delete a folder in use.
  _overlay_set = mount;
  return true;
}

void PatchLoader::mark_boot_ok() {
  // After clear_patches() or install_downloaded() the count reads 0, so this neither brings back a
  // deleted record nor touches a new one.
  if (_loaded_patch_id.empty() || dict_int(installed, "failed_boots", 0) == 0) return;
  installed["failed_boots"] = 0;
  write_json(state_path(), installed);
}

void PatchLoader::clear_patches() {
  installed = Dict::object();
  std::error_code ec;
  if (!fs::is_directory(patch_dir, ec)) return;
  for (const auto& entry : fs::directory_iterator(patch_dir, ec)) {
    std::error_code e2;
    // Folders are passed over here, as the mounted copy is one and is dealt with below. Each
    // removal has its own error code, so one failure does not stop the rest.
    if (!entry.is_directory(e2)) fs::remove(entry.path(), e2);
  }
  // The unpacked copy in use at this start stays until the program ends.
  if (_overlay_set.empty()) fs::remove_all(_mount_dir(), ec);
}

std::string PatchLoader::signed_text(const Dict& patch) { return patch_pack::signed_text(patch); }

bool PatchLoader::verify_entry(const Dict& patch, const std::string& public_key_b64) {
  std::string key, sig;
  // The length is checked after decoding: a raw Ed25519 public key has 32 bytes and a signature
  // 64.
  if (!patch.is_object() || !decode_base64(public_key_b64, key) || key.size() != 32) return false;
  if (!decode_base64(dict_str(patch, "signature", ""), sig) || sig.size() != 64) return false;
  EVP_PKEY* pkey = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                               reinterpret_cast<const unsigned char*>(key.data()), key.size());
  if (!pkey) return false;
  const std::string msg = signed_text(patch);
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  // Ed25519 hashes the message itself, so no digest type is given and the message goes in with a
  // single call.
  const bool ok = ctx && EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, pkey) == 1 &&
                  EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(sig.data()), sig.size(),
                                   reinterpret_cast<const unsigned char*>(msg.data()), msg.size()) == 1;
  EVP_MD_CTX_free(ctx);
  EVP_PKEY_free(pkey);
  return ok;
}

std::string PatchLoader::pack_file_name(const Dict& patch) {
  std::string name = dict_str(patch, "file", "");
  const size_t cut = name.find_last_of("/\\");
  if (cut != std::string::npos) name = name.substr(cut + 1);
  // "packs/v7.pck" gives "v7.pck", while ".pck", ".a.pck" and "notes.txt" give the default.
  // Refusing a leading dot also keeps the name apart from the mount folder's.
  if (name.size() <= std::string(PACK_SUFFIX).size() || !text::ends_with(name, PACK_SUFFIX) || name[0] == '.')
    return DEFAULT_PACK;
  return name;
}

std::string PatchLoader::install_downloaded(const std::string& part, const Dict& patch) {
  std::error_code ec;
  // The signature comes first because it covers the entry's sha256; the digest below then ties the
  // file to that signed entry.
  if (!verify_entry(patch, _public_key)) {
    fs::remove(part, ec);
    return "checksum";
  }
  const std::string digest = file_sha256(part);
  // An empty digest means the file could not be read, and would match an entry without a sha256.
  if (digest.empty() || digest != dict_str(patch, "sha256", "")) {
    fs::remove(part, ec);
    return "checksum";
  }
  // Old packs go only once both checks have passed. A part file kept in this folder must not end
  // in ".pck", or it would be deleted here before the rename.
  for (const auto& entry : fs::directory_iterator(patch_dir, ec)) {
    std::error_code e2;
    if (entry.is_regular_file(e2) && text::ends_with(entry.path().filename().string(), PACK_SUFFIX))
      fs::remove(entry.path(), e2);
  }
  const std::string name = pack_file_name(patch);
  // A rename does not cross file systems, so the part file has to lie on the same one as the patch
  // folder.
  fs::rename(part, Paths::join(patch_dir, name), ec);
  if (ec) {
    fs::remove(part, ec);
    return "checksum";
  }
  installed = Dict::object();
  // Ties the pack to this build, so _start() drops it once the build id changes.
  installed["base"] = build_id();
  installed["id"] = text_of(patch, "id");
  installed["file"] = name;
  installed["failed_boots"] = 0;
  installed["sha256"] = digest;
  write_json(state_path(), installed);
  return "";
}

std::string PatchLoader::make_pack(const std::map<std::string, std::string>& files) { return patch_pack::make(files); }

Dict PatchLoader::read_json(const std::string& path) {
  // Reads at most 1 MiB. A failed read, broken JSON or a value that is not an object all come back
  // as an empty object, which callers treat as no record.
  const FileReadResult r = FileIO::read(path, 1u << 20);
  if (!r.ok) return Dict::object();
  const Dict d = dict_from_text(r.data);
  return d.is_object() ? d : Dict::object();
}

bool PatchLoader::write_json(const std::string& path, const Dict& data) {
  return FileIO::write_atomic(path, Hashing::packaged_json(data));
}
