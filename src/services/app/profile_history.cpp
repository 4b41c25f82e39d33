/*
 * Turns local game entries into history items and cards, keeps the history tab's sorted rows, and
 * finds the fight log of a device royale. A page request starts with begin_request(), which sets
 * the loading flag, and ends in apply_page(), drop_page() or reset(), which clear it. The cursor
 * left by the last good page decides whether the next one starts the list or extends it, and
 * whether scrolling asks for more. Times are UTC seconds, converted to and from text by the
 * calendar arithmetic at the top.
 */
#include "services/app/profile_history.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "core/file_io.h"
#include "core/gzip.h"

namespace {

// Days since 1970-01-01. Years are counted from March, so a leap day falls at the end of its year,
// and in blocks of 400 years, which are 146097 days each. For 2000-03-01 the era is 5 and the day
// within it 0: 5 * 146097 - 719468 = 11017.
int64_t days_from_civil(int64_t y, int m, int d) {
  y -= m <= 2;
  // Division truncates towards zero, so negative years are shifted to round down: year -1 belongs
  // to era -1 with yoe 399, not to era 0 with yoe -1.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

bool whole_number(const std::string& s, int64_t* out) {
  // Eighteen digits fit in int64_t, so the sum below cannot overflow.
  if (s.empty() || s.size() > 18) return false;
  int64_t v = 0;
  for (char ch : s) {
    if (ch < '0' || ch > '9') return false;
    v = v * 10 + (ch - '0');
  }
  *out = v;
  return true;
}

bool ends_with(const std::string& s, const std::string& tail) {
  // The size test must come first: for a shorter s the start position would wrap round and
  // compare() would throw.
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

bool ProfileHistory::parse_utc(const std::string& text, int64_t* seconds) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, used = 0;
  // %n is not counted among the six fields. It records the characters read, so
  // "2024-1-05T00:00:00", with 18, is refused, and the scan of the rest can start at 19.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &s, &used) != 6 || used != 19)
    return false;
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 60) return false;
  // Fractions of seconds are ignored; then only a "Z" may follow.
  size_t i = 19;
  if (i < text.size() && text[i] == '.')
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9';) ++i;
  if (i < text.size() && text[i] == 'Z') ++i;
  if (i != text.size()) return false;
  if (seconds) *seconds = days_from_civil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s;
  return true;
}

std::string ProfileHistory::iso_utc(int64_t t) {
  // A time from a file is held to the years the text has four digits for
  // (the day count below would overflow near the ends of the range).
  t = std::clamp<int64_t>(t, -62167219200, 253402300799);
  // Rounds down for times before 1970: -1 gives day -1 and a rest of 86399, which is 23:59:59 of
  // the day before.
  int64_t days = t >= 0 ? t / 86400 : -((-t + 86399) / 86400);
  const int64_t rest = t - days * 86400;
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t doe = days - era * 146097;
  // Takes the leap days out before dividing by 365. On the last day of an era, 146096, this is
  // 146096 - 100 + 4 - 1 = 145999, hence year 399; without the last term it would be 400.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0. Day 365 gives mp 11, which is February, and d = 365 - 337 + 1 =
  // 29; January and February then belong to the next calendar year.
  const int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const long long y = static_cast<long long>(yoe + era * 400 + (m <= 2));
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04lld-%02d-%02dT%02d:%02d:%02dZ", y, m, d, static_cast<int>(rest / 3600),
                static_cast<int>(rest % 3600 / 60), static_cast<int>(rest % 60));
  return buf;
}

// Gives a device game the keys of a list item and carries the whole entry along under "local". A
// mode ending in "royale" becomes "online_royale", any other "online_1v1".
Dict ProfileHistory::device_item(const Dict& entry) {
  const std::string mode = dict_str(entry, "mode");
  return Dict{{"local", entry},
              {"ended_at", iso_utc(dict_int64(entry, "ended_at", 0))},
              {"queue", "offline"},
              {"mode", ends_with(mode, "royale") ? "online_royale" : "online_1v1"},
              {"vs_bot", true},
              {"placement", dict_int(entry, "placement", 0)},
              {"players", dict_int(entry, "players", 2)},
              {"result", dict_str(entry, "result", "loss")},
              {"rounds", dict_int(entry, "rounds", 0)},
              {"balance_label", dict_str(entry, "balance_label")},
              {"me", Dict{{"faction", dict_str(entry, "faction")}, {"hero_id", dict_str(entry, "hero_id")}}},
              {"opponent", Dict{{"name", dict_str(entry, "opponent")}, {"is_bot", true}}}};
}

Dict ProfileHistory::device_card(const Dict& entry) {
  const Dict finale = dict_obj(entry, "finale");
  return Dict{{"local_id", dict_str(entry, "id")},
              {"local_seat", dict_int(entry, "seat", 0)},
              {"rounds", dict_int(entry, "rounds", 0)},
              {"end_reason", dict_str(entry, "end_reason")},
              {"balance_label", dict_str(entry, "balance_label")},
              {"content_version", ""},
              {"players", dict_arr(entry, "boards")},
              {"rounds_log", Dict::array()},
              {"finale", finale.is_object() ? finale : Dict::object()}};
}

std::string ProfileHistory::finale_text(const Dict& finale,
                                        const std::function<std::string(const std::string&, const Dict&)>& text) {
  const std::string winner = dict_str(finale, "winner");
  if (!finale.is_object() || winner.empty()) return {};
  std::string others;
  for (const Dict& row : dict_arr(finale, "top")) {
    // The winner is named separately, so place 1 is left out, as is a row without a place. Places
    // 2 and 3 named A and B give "2. A · 3. B".
    if (!row.is_object() || dict_int(row, "place", 0) <= 1) continue;
    if (!others.empty()) others += " · ";
    others += std::to_string(dict_int(row, "place", 0)) + ". " + dict_str(row, "name");
  }
  const Dict values{{"name", winner}, {"round", dict_int(finale, "rounds", 0)}, {"others", others}};
  return text ? text("ui.royale.finale", values) : winner;
}

int64_t ProfileHistory::sort_time(const Dict& item) {
  int64_t t = 0;
  return parse_utc(dict_str(item, "ended_at"), &t) ? t : 0;
}

// Picks the earliest log stamped at or after the game's start and within the window of 10800 s.
// For "local-1000-2" and logs 990, 1600, 5000 and 20000, that is 1600. No match, an unreadable or
// empty log, or a failed compression gives "".
std::string ProfileHistory::royale_log_for(const std::vector<Dict>& entries, const std::string& id,
                                           const std::string& log_dir) {
  const Dict* found = nullptr;
  for (const Dict& e : entries)
    if (e.is_object() && dict_str(e, "id") == id) found = &e;  // the last one when several match
  if (!found || dict_str(*found, "mode").find("royale") == std::string::npos) return {};
  // "local-<start>-<n>": the start time; else the end time.
  int64_t start = dict_int64(*found, "ended_at", 0);
  const size_t a = id.find('-');
  if (a != std::string::npos) {
    const size_t b = id.find('-', a + 1);
    int64_t v = 0;
    // An id whose middle part is not all digits leaves the end time in place.
    if (whole_number(id.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1), &v)) start = v;
  }
  std::error_code ec;
  int64_t best = -1;
  // With the error code a missing folder ends the loop instead of throwing.
  for (std::filesystem::directory_iterator it(log_dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::filesystem::path p = it->path();
    if (p.extension() != ".json") continue;
    int64_t stamp = 0;
    if (!whole_number(p.stem().string(), &stamp)) continue;
    if (stamp < start || stamp - start > ROYALE_LOG_WINDOW_SEC) continue;
    if (best < 0 || stamp < best) best = stamp;
  }
  if (best < 0) return {};
  // The stamp is a number this function formats itself: the path holds nothing from outside.
  const FileReadResult file = FileIO::read(log_dir + "/" + std::to_string(best) + ".json", 64u << 20);
  if (!file.ok || file.data.empty()) return {};
  std::string packed;
  if (!Gzip::compress(file.data, packed)) return {};
  return packed;
}

// The caller must see each true answer through to apply_page(), drop_page() or reset(); until then
// every further request is refused.
bool ProfileHistory::begin_request(bool /*append*/) {
  if (_loading) return false;
  _loading = true;
  return true;
}

void ProfileHistory::reset() {
  _rows.clear();
  // The empty cursor makes the next good page replace the rows instead of adding to them.
  _cursor.clear();
  // A page still in flight belongs to the profile before: the next first page
  // is asked at once, and the server client answers only that newer request.
  _loading = false;
}

void ProfileHistory::add_device_rows(const std::vector<Dict>& entries) {
  for (const Dict& e : entries) {
    // An entry without the offline flag is left out too.
    if (!e.is_object() || !dict_bool(e, "offline", false)) continue;
    _rows.push_back({device_item(e), dict_int64(e, "ended_at", 0)});
  }
}

void ProfileHistory::sort_rows() {
  // Stable, so rows with equal times keep the order they were added in, and device games stay
  // ahead of server items added after them.
  std::stable_sort(_rows.begin(), _rows.end(), [](const Row& x, const Row& y) { return x.time > y.time; });
}

bool ProfileHistory::apply_page(const Dict& page, const std::vector<Dict>& device_entries) {
  _loading = false;
  if (!page.is_object() || dict::has(page, "error")) {
    // The device's games stay listed; the cursor is kept for a later try.
    _rows.clear();
    add_device_rows(device_entries);
    sort_rows();
    return false;
  }
  // No cursor means a first page, so the list is built anew. With a cursor the device rows are
  // already there, and adding them again would list them twice.
  if (_cursor.empty()) {
    _rows.clear();
    add_device_rows(device_entries);
  }
  for (const Dict& it : dict_arr(page, "items"))
    if (it.is_object()) _rows.push_back({it, sort_time(it)});
  // The whole list is sorted again, because older server items can fall between device games.
  sort_rows();
  const Dict& next = dict::get(page, "next");
  // A numeric cursor is kept as text. Anything else leaves it empty, which tells wants_more() that
  // there are no further pages.
  _cursor = next.is_string() ? next.get<std::string>() : next.is_number() ? dict::to_str(next) : std::string();
  return true;
}

bool ProfileHistory::wants_more(int scroll_value, int scroll_max) const {
  // A list that fits its view has scroll_max 0 and asks for nothing. With scroll_max 1000, the
  // next page is wanted from 960 on.
  if (_loading || _cursor.empty() || scroll_max <= 0) return false;
  // scroll_max is the list's height less the view's, so this is the gap below the view.
  return scroll_max - scroll_value <= NEAR_END_PX;
}
