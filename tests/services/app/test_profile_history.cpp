// The profile's history list: device games mixed with server pages by end
// time, paging with one request in flight, failures, and the fight log that
// goes with a device royale.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <limits>

#include "core/gzip.h"
#include "services/app/profile_history.h"

namespace {

// Feeds ProfileHistory with made-up server pages and device records and reads back its merged
// rows, cursor and loading state. A request is opened with begin_request, then closed by
// apply_page or drop_page; until then a second one is refused, unless reset clears the state.
// Device records come in with each page and are placed among the server items by end time. The
// static helpers that turn a device record into a list item, a match card or a packed fight log
// are tested without a list.
Dict server_item(const std::string& id, const std::string& ended_at) {
  return Dict{{"match_id", id}, {"ended_at", ended_at}};
}

// The mode is "online_1v1" even for offline entries, so a test that uses this helper shows that
// the offline flag, not the mode, decides whether the game joins the list.
Dict device_entry(const std::string& id, int64_t ended_at, bool offline = true) {
  return Dict{{"id", id}, {"ended_at", ended_at}, {"offline", offline}, {"mode", "online_1v1"}};
}

// Reduces the rows to ids. A device row carries its record under "local"; a row without that key
// is a server item and is named by its match_id.
std::vector<std::string> order(const ProfileHistory& h) {
  std::vector<std::string> out;
  for (const auto& row : h.rows())
    out.push_back(dict::has(row.item, "local") ? dict_str(dict_obj(row.item, "local"), "id")
                                                : dict_str(row.item, "match_id"));
  return out;
}

TEST(ProfileHistory, DeviceGamesInterleaveByEndTimeAndOnlineOnesStayOut) {
  int64_t t = 0;
  ASSERT_TRUE(ProfileHistory::parse_utc("2026-05-01T12:00:00Z", &t));
  // Against s1 at t, d_new ended 50 seconds later and d_old 5000 seconds earlier. The item s0
  // ended just under ten minutes before s1, which puts it between s1 and d_old. The text entry
  // here and the number 7 in the page are no records and are skipped.
  const std::vector<Dict> device = {device_entry("d_new", t + 50), device_entry("d_old", t - 5000),
                                    device_entry("d_online", t + 10, false), Dict("not a record")};
  ProfileHistory h;
  ASSERT_TRUE(h.begin_request(false));
  Dict page{{"items", Dict::array({server_item("s1", "2026-05-01T12:00:00Z"), Dict(7),
                                    server_item("s0", "2026-05-01T11:50:00.5Z")})},
            {"next", "c1"}};
  EXPECT_TRUE(h.apply_page(page, device));
  EXPECT_EQ(order(h), (std::vector<std::string>{"d_new", "s1", "s0", "d_old"}));
  EXPECT_EQ(h.cursor(), "c1");
  // The next page continues the list; the device rows are not added twice.
  ASSERT_TRUE(h.begin_request(true));
  EXPECT_EQ(h.request_cursor(true), "c1");
  // The null "next" empties the cursor, which marks the end of the server's list.
  EXPECT_TRUE(h.apply_page(Dict{{"items", Dict::array({server_item("s_old", "2026-04-01T00:00:00Z")})},
                                {"next", nullptr}},
                           device));
  EXPECT_EQ(order(h), (std::vector<std::string>{"d_new", "s1", "s0", "d_old", "s_old"}));
  EXPECT_EQ(h.cursor(), "");
  // No cursor: scrolling to the end asks for nothing more.
  EXPECT_FALSE(h.wants_more(1000, 1000));
}

// The end time of a game the history file holds may be any number: its text
// stays a date of four-digit years, never the overflow of the day count.
TEST(ProfileHistory, AnEndTimeAtTheEdgesOfItsRangeIsShownAsTheNearestDate) {
  // The last case is the minimum plus 86399, one second short of a whole day above it, so it tries
  // the rounding to days next to the edge as well as the edge itself.
  struct Case {
    int64_t t;
    const char* text;
  } cases[] = {
      {0, "1970-01-01T00:00:00Z"},
      {std::numeric_limits<int64_t>::min(), "0000-01-01T00:00:00Z"},
      {std::numeric_limits<int64_t>::min() + 1, "0000-01-01T00:00:00Z"},
      {std::numeric_limits<int64_t>::max(), "9999-12-31T23:59:59Z"},
      {-9223372036854775807 + 86398, "0000-01-01T00:00:00Z"},
  };
  for (const Case& c : cases) EXPECT_EQ(ProfileHistory::iso_utc(c.t), c.text) << c.t;
  ProfileHistory h;
  ASSERT_TRUE(h.begin_request(false));
  // The same extreme value goes through a device record here, so the row's text is checked and not
  // just the helper.
  EXPECT_TRUE(h.apply_page(Dict{{"items", Dict::array()}}, {device_entry("d_min", std::numeric_limits<int64_t>::min())}));
  ASSERT_EQ(h.rows().size(), 1u);
  EXPECT_EQ(dict_str(h.rows()[0].item, "ended_at"), "0000-01-01T00:00:00Z");
}

TEST(ProfileHistory, OneRequestInFlightAndNearTheEndOnly) {
  ProfileHistory h;
  ASSERT_TRUE(h.begin_request(false));
  EXPECT_FALSE(h.begin_request(true));
  h.apply_page(Dict{{"items", Dict::array()}, {"next", "c"}}, {});
  // The limit is 40 before the end: 960 of 1000 asks for more, 959 does not. It needs the cursor
  // "c" from the page above, since without one nothing more is wanted.
  EXPECT_TRUE(h.wants_more(960, 1000));
  EXPECT_FALSE(h.wants_more(959, 1000));
  EXPECT_FALSE(h.wants_more(0, 0));  // the list fits its view
  ASSERT_TRUE(h.begin_request(true));
  // The position is at the very end and a cursor is set, so the open request alone holds this
  // back.
  EXPECT_FALSE(h.wants_more(1000, 1000));  // still loading
  // A page dropped off-tab frees the next request.
  h.drop_page();
  EXPECT_TRUE(h.begin_request(false));
  // So does a new profile: its first page is asked although the old one is out.
  h.reset();
  EXPECT_TRUE(h.begin_request(false));
}

TEST(ProfileHistory, FailedPageKeepsDeviceGamesAndCursor) {
  ProfileHistory h;
  h.begin_request(false);
  h.apply_page(Dict{{"items", Dict::array({server_item("s1", "2026-05-01T12:00:00Z")})}, {"next", "c1"}}, {});
  h.begin_request(true);
  // A page with an "error" returns false. Its null "next" must not be taken as the end of the
  // list, or the failed page could not be asked for again.
  EXPECT_FALSE(h.apply_page(Dict{{"items", Dict::array()}, {"next", nullptr}, {"error", "unreachable"}},
                            {device_entry("d1", 5)}));
  // The server item s1 from the first page is no longer listed; after the failure the rows are the
  // device games alone.
  EXPECT_EQ(order(h), (std::vector<std::string>{"d1"}));
  EXPECT_EQ(h.cursor(), "c1");
  EXPECT_FALSE(h.loading());
}

TEST(ProfileHistory, DeviceItemDefaults) {
  // An offline royale is listed under the online mode name, and its queue "offline" keeps the
  // difference.
  const Dict royale = ProfileHistory::device_item(Dict{{"mode", "offline_royale"}, {"ended_at", 0}});
  EXPECT_EQ(dict_str(royale, "mode"), "online_royale");
  EXPECT_EQ(dict_str(royale, "queue"), "offline");
  EXPECT_EQ(dict_str(royale, "ended_at"), "1970-01-01T00:00:00Z");
  // Any gaps in the record are filled: the mode "duel" becomes "online_1v1", a missing result
  // counts as a loss, and the opponent's bare name becomes an object marked as a bot.
  const Dict duel = ProfileHistory::device_item(Dict{{"mode", "duel"}, {"opponent", "Grim"}});
  EXPECT_EQ(dict_str(duel, "mode"), "online_1v1");
  EXPECT_EQ(dict_str(duel, "result"), "loss");
  EXPECT_EQ(dict_int(duel, "players"), 2);
  EXPECT_TRUE(dict_bool(duel, "vs_bot"));
  EXPECT_EQ(dict_str(dict_obj(duel, "opponent"), "name"), "Grim");
  EXPECT_TRUE(dict_bool(dict_obj(duel, "opponent"), "is_bot"));
  // The record's boards become the card's players, and the missing round log becomes an empty
  // array.
  const Dict card = ProfileHistory::device_card(Dict{{"id", "local-5-1"}, {"seat", 0}, {"rounds", 7},
                                                     {"boards", Dict::array({Dict{{"seat", 0}}})}});
  EXPECT_EQ(dict_str(card, "local_id"), "local-5-1");
  EXPECT_EQ(dict_int(card, "rounds"), 7);
  EXPECT_EQ(dict_arr(card, "players").size(), 1u);
  EXPECT_TRUE(dict_arr(card, "rounds_log").empty());
}

struct LogCase {
  // Seconds from the start of the match to the number in the log's file name.
  int64_t stamp_offset;
  bool sent;
};

TEST(ProfileHistory, RoyaleLogWithinThreeHoursOfTheStart) {
  const int64_t start = 1800000000;
  // The start time is read from the middle part of the id, so the id must hold the same number as
  // the file stamps are counted from.
  const std::string id = "local-" + std::to_string(start) + "-42";
  const std::vector<Dict> entries = {Dict{{"id", id}, {"mode", "offline_royale"}, {"ended_at", start + 900}}};
  // Both ends of the span count: 0 and 10800 seconds (three hours) are accepted, -1 and 10801 are
  // not. The record's end at 900 seconds does not shorten the span, as 10800 still matches.
  const LogCase cases[] = {{10800, true}, {10801, false}, {-1, false}, {0, true}};
  for (const LogCase& c : cases) {
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    // The unnamed stream closes at the end of the statement, so the text is on disk before the log
    // is looked up.
    std::ofstream(folder + "/" + std::to_string(start + c.stamp_offset) + ".json") << "{\"fights\":[1]}";
    // A name that is no number must be passed over. In the refused cases this file is still there,
    // so an empty result shows that it was not taken instead.
    std::ofstream(folder + "/notes.json") << "{}";
    const std::string packed = ProfileHistory::royale_log_for(entries, id, folder);
    EXPECT_EQ(!packed.empty(), c.sent) << c.stamp_offset;
    if (c.sent) {
      std::string plain;
      ASSERT_TRUE(Gzip::decompress(packed, plain));
      EXPECT_EQ(plain, "{\"fights\":[1]}");
    }
  }
}

TEST(ProfileHistory, RoyaleLogTakesTheEarliestStampAndNoneForDuels) {
  const int64_t start = 1800000000;
  const std::string id = "local-" + std::to_string(start) + "-1";
  QTemporaryDir dir;
  const std::string folder = dir.path().toStdString();
  // The later log is written first, so the order in which the files were made does not give the
  // right answer by chance.
  std::ofstream(folder + "/" + std::to_string(start + 600) + ".json") << "later";
  std::ofstream(folder + "/" + std::to_string(start + 60) + ".json") << "first";
  std::string plain;
  // The log's text is packed as it is: "first" is not JSON and still comes back unchanged.
  ASSERT_TRUE(Gzip::decompress(
      ProfileHistory::royale_log_for({Dict{{"id", id}, {"mode", "offline_royale"}}}, id, folder), plain));
  EXPECT_EQ(plain, "first");
  // The id and the files are the same as above, so the mode alone rules the log out. In the next
  // check no entry has the id, and the files alone are not enough.
  EXPECT_TRUE(ProfileHistory::royale_log_for({Dict{{"id", id}, {"mode", "offline_1v1"}}}, id, folder).empty());
  EXPECT_TRUE(ProfileHistory::royale_log_for({}, id, folder).empty());
}

}  // namespace
