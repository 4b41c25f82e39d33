#pragma once
// The profile's match history without widgets: device games turned into
// history items and match cards, the list of rows the history tab shows
// (server pages and device games, newest first, with the page cursor and the
// one request in flight), and the fight log that goes with a device royale.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/dict.h"

class ProfileHistory {
 public:
  // The longest time from an offline royale's start to its fight log's stamp.
  static constexpr int64_t ROYALE_LOG_WINDOW_SEC = 3 * 3600;
  static constexpr int NEAR_END_PX = 40;

  // UTC seconds of "YYYY-MM-DDTHH:MM:SS[.fff][Z]"; false when it is no such text.
  static bool parse_utc(const std::string& text, int64_t* seconds);
  // "YYYY-MM-DDTHH:MM:SSZ" of UTC seconds.
  static std::string iso_utc(int64_t seconds);

  // The history item of a local history entry.
  static Dict device_item(const Dict& entry);
  // The match card record of a local history entry.
  static Dict device_card(const Dict& entry);
  // A row's sort time: the item's end time, 0 when missing or unreadable.
  static int64_t sort_time(const Dict& item);

  // The one-line royale finale: "ui.royale.finale" with the winner, the rounds and
  // the other top places; "" without a winner. text(key, values) gives the localised text.
  static std::string finale_text(const Dict& finale,
                                 const std::function<std::string(const std::string&, const Dict&)>& text);

  // The gzip bytes of the fight log archived for a device royale, "" when none.
  static std::string royale_log_for(const std::vector<Dict>& entries, const std::string& id,
                                    const std::string& log_dir);

  struct Row {
    Dict item;
    int64_t time = 0;
  };

  // ---- the list of the history tab
  // Starts a page request: false while one is in flight (nothing is to be sent).
  bool begin_request(bool append);
  // The cursor the next page is asked with ("" for the first page).
  std::string request_cursor(bool append) const { return append ? _cursor : std::string(); }
  // A page answer; device_entries are the local history's entries for the own
  // profile (none for another player). False when the page was an error.
  bool apply_page(const Dict& page, const std::vector<Dict>& device_entries);
  // A page that arrived while the tab was hidden: dropped.
  void drop_page() { _loading = false; }
  // Every profile answer starts the list again (a page in flight no longer holds back the first).
  void reset();
  // Whether scrolling to this point asks for the next page.
  bool wants_more(int scroll_value, int scroll_max) const;

  const std::vector<Row>& rows() const { return _rows; }
  const std::string& cursor() const { return _cursor; }
  bool loading() const { return _loading; }
  bool empty() const { return _rows.empty(); }

 private:
  void add_device_rows(const std::vector<Dict>& entries);
  void sort_rows();
  std::vector<Row> _rows;
  std::string _cursor;
  bool _loading = false;
};
