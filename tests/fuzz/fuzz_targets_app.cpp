// Targets for the readers of the application's services: what the game reads
// at every start (the error reports' tail, the patch record and pack, the
// profile, the account and its tokens, the statistics cache) and what the
// update source answers.
#include <QString>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/content_canonical.h"
#include "core/dict.h"
#include "core/file_io.h"
#include "core/paths.h"
#include "fuzz_targets.h"
#include "services/app/clock.h"
#include "services/app/error_reports.h"
#include "services/app/frame_clock.h"
#include "services/app/patch_loader.h"
#include "services/app/patch_pack_unpacker.h"
#include "services/app/profile_manager.h"
#include "services/app/secret_store.h"
#include "services/app/server_api.h"
#include "services/app/strategy_hints.h"
#include "services/app/update_fetcher.h"
#include "services/app/updater.h"

namespace fs = std::filesystem;

namespace fuzz {

namespace {

bool token_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '+' || c == '/' || c == '=';
}

// Whether the text holds word at i, ASCII letters in any case.
bool word_at(const std::string& s, size_t i, std::string_view word) {
  if (s.size() - i < word.size()) return false;
  for (size_t k = 0; k < word.size(); ++k)
    if (std::tolower(static_cast<unsigned char>(s[i + k])) != word[k]) return false;
  return true;
}

void scrub(std::span<const uint8_t> bytes) {
  const std::string once = ErrorReports::scrub(text_of(bytes));
  // What comes out holds no token-like run, and a home folder is followed
  // by "~" or by no name at all. (Scrubbing twice may shorten it further: a
  // "~" and the mark of a removed run make a name of their own.)
  size_t run = 0;
  for (size_t i = 0; i < once.size(); ++i) {
    run = token_char(once[i]) ? run + 1 : 0;
    if (run >= 32) fail("scrub", "a run of 32 token characters is left");
    for (const std::string_view folder : {std::string_view("/home/"), std::string_view("/users/")}) {
      if (!word_at(once, i, folder) || i + folder.size() >= once.size()) continue;
      const char next = once[i + folder.size()];
      if (next != '~' && std::string_view("/\\ \t\n\v\f\r:'\"").find(next) == std::string_view::npos)
        fail("scrub", "a user name is left after a home folder");
    }
  }
}

void content_version(std::span<const uint8_t> bytes) {
  const std::string canonical = ContentCanonical::canonical_json_text(text_of(bytes));
  // The canonical text is its own canonical text.
  if (ContentCanonical::canonical_json_text(canonical) != canonical)
    fail("content_version", "the canonical text of a canonical text differs");
  const std::string rules = put("version/data/rules.json", bytes);
  (void)ContentCanonical::balance_label_of(rules);
  (void)ContentCanonical::content_version_of({rules});
}

// A packaged root with build information and a patch folder; the record is
// the input. Whatever it says, the loader starts.
void patch_record(std::span<const uint8_t> bytes) {
  const std::string info = scratch_path("patch/content/self_update.json");
  if (!FileIO::exists(info))
    FileIO::write_atomic(info, R"({"build_id": "b1", "patch_id": "", "manifest_url": "https://u.example/m.json"})");
  put("patch/user/patches/installed.json", bytes);
  PatchLoader loader({info, scratch_path("patch/user/patches"), ""});
  (void)loader.installed_patch_id();
  loader.mark_boot_ok();
  Paths::set_content_overlay("");
}

// One unpacking of the text, fed in pieces of the given size (0: whole).
struct Unpacked {
  bool ok;
  std::string error;
  std::vector<std::pair<std::string, std::string>> files;
};

Unpacked unpack(std::string_view text, size_t piece, const std::string& folder) {
  std::error_code ec;
  fs::remove_all(folder, ec);
  Unpacked out;
  {
    PatchPackUnpacker unpacker(folder);
    bool fed = true;
    for (size_t at = 0; fed && at < text.size(); at += piece ? piece : text.size())
      fed = unpacker.feed(text.substr(at, piece ? piece : text.size()));
    out.ok = fed && unpacker.finish();
    out.error = unpacker.error();
  }
  if (out.ok)
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder, ec))
      if (e.is_regular_file()) out.files.emplace_back(e.path().string().substr(folder.size()), FileIO::read(e.path().string()).data);
  std::sort(out.files.begin(), out.files.end());
  return out;
}

void pack_entries(std::span<const uint8_t> bytes) {
  const std::string text = text_of(bytes);
  const Unpacked whole = unpack(text, 0, scratch_path("pack/whole"));
  // Streamed in small pieces, the same files or the same refusal.
  const Unpacked pieces = unpack(text, 1 + bytes.size() % 13, scratch_path("pack/pieces"));
  if (whole.ok != pieces.ok || whole.error != pieces.error || whole.files != pieces.files)
    fail("pack_entries", "the pack unpacks differently when streamed in pieces");
}

void strategy_stats(std::span<const uint8_t> bytes) {
  Paths::set_content(QUORVAL_CONTENT);
  Paths::set_user_data(scratch_path("stats"));
  put("stats/" + std::string(StrategyHints::CACHE_PATH), bytes);
  StrategyHints hints;
  hints.now = [] { return int64_t{1'800'000'000}; };
  (void)hints.tiers();
  (void)hints.for_card("card_hum_militia");
  Paths::set_user_data("");
}

void profile_save(std::span<const uint8_t> bytes) {
  ProfileManager profile(QString::fromStdString(put("profile/profile.save", bytes)));
  (void)profile.local_name();
}

// The account file as the account service reads it, with a token in its
// store; the token file is a target of its own.
void account_cfg(std::span<const uint8_t> bytes) {
  const std::string account = put("account/account.cfg", bytes);
  ManualClock clock;
  FrameClock frames;
  MemorySecretStore secrets;
  secrets.write("account|http://127.0.0.1:1", "tok");
  ProfileManager names(QString::fromStdString(scratch_path("account/profile.save")));
  ServerAPI api("http://127.0.0.1:1", QString::fromStdString(account), secrets, names, clock, frames, nullptr, nullptr,
                nullptr);
  api.load_account();
  (void)api.has_account();
  (void)api.account_username();
}

void token_store(std::span<const uint8_t> bytes) {
  FileSecretStore store(QString::fromStdString(put("tokens/account_tokens.json", bytes)));
  (void)store.read("account|http://127.0.0.1:1");
  // A token written is read back, whatever the file held before.
  if (!store.write("fuzz|probe", "value") || store.read("fuzz|probe") != QString("value"))
    fail("token_store", "a token written is not read back");
}

// The update source, answering every request at once with the input.
class AnsweringFetcher : public UpdateFetcher {
 public:
  QByteArray body;
  void get(const QString&, double, Done done) override {
    Result r;
    r.started = r.ok = true;
    r.status = 200;
    r.body = body;
    done(r);
  }
  void download(const QString&, const QString&, Progress, Done done) override { done(Result{}); }
};

void update_manifest(std::span<const uint8_t> bytes) {
  const std::string info = scratch_path("update/self_update.json");
  if (!FileIO::exists(info))
    FileIO::write_atomic(info, R"({"build_id": "b1", "patch_id": "", "manifest_url": "https://u.example/m.json"})");
  PatchLoader patches({info, scratch_path("update/patches"), ""});
  AnsweringFetcher fetcher;
  fetcher.body = QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  ManualClock clock;
  FrameClock frames;
  Updater updater(patches, fetcher, clock, frames, false);
  updater.check();
  (void)updater.pending_full_url();
  (void)updater.pending_patch_size();
}

constexpr TargetInfo kAppTargets[] = {
    {"scrub", scrub},
    {"content_version", content_version},
    {"patch_record", patch_record},
    {"pack_entries", pack_entries},
    {"strategy_stats", strategy_stats},
    {"profile_save", profile_save},
    {"account_cfg", account_cfg},
    {"token_store", token_store},
    {"update_manifest", update_manifest},
};

}  // namespace

std::span<const TargetInfo> app_targets() { return kAppTargets; }

}  // namespace fuzz
