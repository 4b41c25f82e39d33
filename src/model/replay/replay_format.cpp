/*
 * Turns replay bytes into an accepted document and back, and holds the rules for recording and
 * playback: which message types are kept, which keys are dropped, how numbers are read. read()
 * checks the signature, inflation, JSON, format name and version in that order and leaves at the
 * first failure with a null document. The functions keep no state between calls; their tables are
 * built once and then read.
 */
#include "model/replay/replay_format.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "core/gzip.h"
#include "core/text.h"

size_t ReplayFormat::raw_cap(bool web) { return web ? WEB_MAX_RAW_BYTES : Gzip::MAX_OUTPUT; }

ReplayReadResult ReplayFormat::read(const std::string& bytes, bool web) {
  ReplayReadResult r;
  auto fail = [&r](const char* code) {
    r.ok = false;
    r.error = code;
    r.document = Dict();
    return r;
  };
  if (bytes.empty()) return fail(ERR_EMPTY);
  // The gzip signature is 1F 8B. The casts matter where char is signed: there 0x8B would read as
  // -117 and never match.
  if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0x1F ||
      static_cast<unsigned char>(bytes[1]) != 0x8B)
    return fail(ERR_BAD_GZIP);

  std::string text;
  Gzip::Inflater inflater(raw_cap(web), [&text](std::string_view piece) {
    text.append(piece);
    return true;
  });
  const bool fed = inflater.feed(bytes);
  // feed fails for an oversized and for a damaged stream alike, so the size error is picked out
  // first. A stream cut short can feed without error, which is why finished() is asked as well.
  if (!fed && inflater.error() == "too_large") return fail(ERR_TOO_BIG);
  if (!fed || !inflater.finished() || text.empty()) return fail(ERR_BAD_GZIP);

  Dict doc;
  // The one parser of outside JSON also refuses nesting past its fixed depth.
  if (!parse_dict(text, doc) || !doc.is_object()) return fail(ERR_BAD_JSON);
  // Gives up the inflated text once the document is parsed, so both are not held on; clear() alone
  // would keep the memory.
  text.clear();
  text.shrink_to_fit();
  const Dict& format = dict::get(doc, "format");
  if (!format.is_string() || format.get<std::string>() != FORMAT_ID) return fail(ERR_UNKNOWN_FORMAT);
  if (int_of(dict::get(doc, "version"), 0) != VERSION) return fail(ERR_UNSUPPORTED_VERSION);
  r.ok = true;
  r.document = std::move(doc);
  return r;
}

std::string ReplayFormat::write(const Dict& document) {
  std::string out;
  // Bad UTF-8 is replaced instead of throwing, and a failed compression gives an empty string, so
  // the caller must test for one before storing it.
  if (!Gzip::compress(document.dump(-1, ' ', false, Dict::error_handler_t::replace), out)) return {};
  return out;
}

std::string ReplayFormat::error_key(const std::string& code) {
  static const std::map<std::string, std::string> keys = {
      {ERR_BAD_GZIP, "ui.replay.error.bad_gzip"},
      {ERR_UNKNOWN_FORMAT, "ui.replay.error.unknown_format"},
      {ERR_UNSUPPORTED_VERSION, "ui.replay.error.unsupported_version"},
      {ERR_BAD_JSON, "ui.replay.error.bad_file"},
      {ERR_EMPTY, "ui.replay.error.bad_file"},
      {ERR_FILE_MISSING, "ui.replay.error.file_missing"},
      {ERR_FILE_UNREADABLE, "ui.replay.error.file_missing"},
      {ERR_ROUND_NOT_FOUND, "ui.replay.error.round_missing"},
      {ERR_TOO_BIG, "ui.replay.error.too_big"},
  };
  if (code.empty()) return "ui.replay.error.bad_file";
  // A code without an entry comes back unchanged.
  auto it = keys.find(code);
  return it == keys.end() ? code : it->second;
}

std::string ReplayFormat::file_id(const std::string& match_id) {
  std::string id = text::trim(match_id);
  static const std::string unsafe = ":/\\?*\"|%<>";
  // "a/b:c" becomes "a_b_c"; characters are swapped one for one, so the trimmed length stays.
  for (char& c : id) {
    if (unsafe.find(c) != std::string::npos) c = '_';
  }
  return id;
}

const std::vector<std::string>& ReplayFormat::secret_keys() {
  static const std::vector<std::string> keys = {"resume_token", "token", "access_token", "refresh_token", "user_id"};
  return keys;
}

// The texts must equal those in wire_names.h, since is_recorded compares them exactly.
const std::vector<std::string>& ReplayFormat::recorded_types() {
  static const std::vector<std::string> types = {
      "online_match_started", "hero_accepted",        "buy_state",           "buy_update",
      "opponent_update",      "combat_start",         "combat_events",       "match_over",
      "royale_round_combat",  "royale_round_results", "royale_eliminations", "royale_seat_update",
      "opponent_connection",  "bot_says"};
  return types;
}

bool ReplayFormat::is_recorded(const std::string& type) {
  const auto& types = recorded_types();
  return std::find(types.begin(), types.end(), type) != types.end();
}

namespace {
bool is_secret(const std::string& key) {
  const auto& keys = ReplayFormat::secret_keys();
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}
}  // namespace

Dict ReplayFormat::sanitize(const Dict& value) {
  if (value.is_object()) {
    Dict out = Dict::object();
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (!is_secret(it.key())) out[it.key()] = sanitize(it.value());
    }
    return out;
  }
  if (value.is_array()) {
    Dict out = Dict::array();
    for (const Dict& item : value) out.push_back(sanitize(item));
    return out;
  }
  return value;
}

// A document that names no content version counts as matching.
bool ReplayFormat::content_mismatch(const Dict& document, const std::string& running_version) {
  const std::string recorded = dict_str(dict::get(document, "match"), "content_version", "");
  return !recorded.empty() && recorded != running_version;
}

int ReplayFormat::int_of(const Dict& value, int def) {
  if (!value.is_number()) return def;
  const double d = value.get<double>();
  if (!std::isfinite(d)) return def;
  const double t = std::trunc(d);
  // Checked as a double before the cast, since casting a value outside int's range is undefined.
  // 2.9 gives 2, -2.9 gives -2, and 3000000000 gives def.
  if (t > std::numeric_limits<int>::max() || t < std::numeric_limits<int>::min()) return def;
  return static_cast<int>(t);
}
