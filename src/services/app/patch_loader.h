#pragma once
// Applies an installed patch pack at start-up, before anything reads a
// packaged file, so every later reader sees the patched files. A pack gets
// two starts to reach the main menu; the third start deletes it. Also holds
// the build's own build information and installs a downloaded pack after
// checking its signed manifest entry and its digest.
//
// A pack is a gzip-compressed JSON object {"files": {"data/rules.json":
// "<base64>", ...}}; its files are unpacked into a folder that stands in for
// the packaged files of the same names (Paths::set_content_overlay). The
// record and the build information are read through the bounded reader.
#include <map>
#include <string>

#include "core/dict.h"

struct BuildInfo {
  std::string build_id;
  std::string patch_id;
  std::string manifest_url;
  bool present = false;  // the file existed and held a JSON object

  bool empty() const { return !present; }
  static BuildInfo from_dict(const Dict& d);
};

class PatchLoader {
 public:
  static constexpr const char* INFO_PATH = "self_update.json";
  static constexpr const char* PATCH_DIR = "patches/";
  static constexpr const char* STATE_FILE = "installed.json";
  static constexpr const char* DEFAULT_PACK = "patch.pck";
  static constexpr const char* PACK_SUFFIX = ".pck";
  // Where a verified pack's files are unpacked at each start.
  static constexpr const char* MOUNT_DIR = ".mounted";
  static constexpr int MAX_FAILED_BOOTS = 2;
  // A pack file beyond this is not read (no real patch comes near it).
  static constexpr size_t MAX_PACK_BYTES = 512u << 20;
  // What a pack may inflate to, its files' text all told; a pack past it
  // (a gzip bomb) is refused when the inflating gets there. Packs are
  // unpacked as they inflate, so memory stays small whatever the size.
  static constexpr size_t MAX_UNPACKED_BYTES = 256u << 20;

  struct Setup {
    std::string info_path;   // default: packaged self_update.json
    std::string patch_dir;   // default: user data patches/
    std::string public_key;  // base64 of the raw 32-byte Ed25519 key; default: the build's
    size_t max_unpacked_bytes = MAX_UNPACKED_BYTES;
  };

  // Does the whole start-up at once.
  PatchLoader();
  explicit PatchLoader(Setup setup);
  ~PatchLoader();
  PatchLoader(const PatchLoader&) = delete;
  PatchLoader& operator=(const PatchLoader&) = delete;

  // The key the build carries (the QUORVAL_PATCH_PUBLIC_KEY setting).
  static std::string build_public_key();

  bool enabled() const { return !_build_info.empty(); }
  const BuildInfo& build_info() const { return _build_info; }
  std::string build_id() const { return _build_info.build_id; }
  std::string installed_patch_id() const { return dict_str(installed, "id", ""); }
  const std::string& loaded_patch_id() const { return _loaded_patch_id; }
  const std::string& public_key() const { return _public_key; }

  // Confirms that the loaded pack started well: the boot count goes back to 0.
  void mark_boot_ok();
  // Deletes every file directly in the patch folder and the unpacked copy,
  // and forgets the record. A pack loaded at this start stays in use.
  void clear_patches();
  std::string state_path() const;

  // Checks a downloaded file against a manifest patch entry (signature first,
  // then the SHA-256 digest) and installs it: "" on success, else "checksum"
  // (the partial file is then deleted and the installed pack stays).
  std::string install_downloaded(const std::string& part, const Dict& patch);

  // The text the update source signs: the canonical JSON of the entry's five
  // keys (id, file, url, size, sha256).
  static std::string signed_text(const Dict& patch);
  // The entry's "signature" (base64 of a 64-byte Ed25519 signature) checked
  // against signed_text with the key (base64 of the raw 32-byte public key).
  static bool verify_entry(const Dict& patch, const std::string& public_key_b64);
  // The last path component of the entry's "file"; a name that is not a
  // ".pck" file takes the default, so a manifest can never name the record.
  static std::string pack_file_name(const Dict& patch);

  // Pack files, for the update source's tools and the tests.
  static std::string make_pack(const std::map<std::string, std::string>& files);

  static Dict read_json(const std::string& path);
  // Tab-indented, sorted keys, written atomically; false when it could not be.
  static bool write_json(const std::string& path, const Dict& data);

  Dict installed;          // the install record, empty without one
  std::string patch_dir;   // later operations use this field

 private:
  void _start(const std::string& info_path);
  bool _mount(const std::string& pack_path);
  std::string _mount_dir() const;

  BuildInfo _build_info;
  std::string _public_key;
  size_t _max_unpacked = MAX_UNPACKED_BYTES;
  std::string _loaded_patch_id;
  std::string _overlay_set;  // the overlay this loader set, withdrawn when it goes
};
