#pragma once
// One replay document held for playback: the timeline of the viewed seat,
// its rounds and keyframes, and the cursor. Every jump answers with a short
// list of synthetic messages that rebuild the match screen at the target
// when dispatched like server messages; nothing is simulated, every state
// handed out is a copy of a recorded one. Reading files is the caller's:
// it hands the bytes in, or reports why there are none (fail).
#include <cstdint>
#include <string>
#include <vector>

#include "core/dict.h"

class ReplayPlayer {
 public:
  static constexpr const char* PHASE_BUY = "buy";
  static constexpr const char* PHASE_COMBAT = "combat";
  static constexpr const char* PHASE_OVER = "over";

  struct Message {
    int64_t t_ms = 0;
    std::string type;
    Dict payload;
    int round = 0;  // the payload's round, 0 when absent
  };
  struct Keyframe {
    int index = 0;  // in the viewed timeline
    std::string type;
    int round = 0;
    std::string phase;
    int fight_start = -1;  // the nearest "combat_start" at or before it, -1 when none
  };

  // web: the build keeps replays in a page (a smaller inflate cap);
  // content_version: the running client's, to mark other content.
  explicit ReplayPlayer(std::string content_version = "", bool web = false);

  bool load_bytes(const std::string& bytes);
  // A load that could not get its bytes (a missing or unreadable file).
  void fail(const std::string& code);
  void begin_live(const Dict& match_meta, const Dict& players_list);
  void append_entries(const Dict& entries);
  void set_seat(int new_seat);

  Dict players() const;
  Dict match_meta() const;
  Dict player_at(int seat_id) const;
  Dict opponent_of(int seat_id) const;
  std::string balance_label() const;
  bool loaded() const { return _document.is_object() && !_document.empty(); }
  const Dict& document() const { return _document; }

  bool has_next() const { return _cursor >= 0 && _cursor < size(); }
  Dict peek_message() const;
  Dict next_message();
  const Message* peek() const { return has_next() ? &_timeline[static_cast<size_t>(_cursor)] : nullptr; }

  std::vector<Dict> seek_round(int round_number, const std::string& phase);
  std::vector<Dict> seek_index(int target);
  std::vector<Dict> step(int delta);
  // The index of the first "combat_start" of that round after the position, -1 when none.
  int fight_after(int position, int round_number) const;

  int seat() const { return _seat; }
  int cursor() const { return _cursor; }
  void rewind() { _cursor = 0; }
  int size() const { return static_cast<int>(_timeline.size()); }
  const std::vector<Message>& timeline() const { return _timeline; }
  const std::vector<Keyframe>& keyframes() const { return _keyframes; }
  const std::vector<int>& rounds() const { return _rounds; }
  const std::string& last_error() const { return _last_error; }
  bool content_mismatch() const { return _content_mismatch; }

  // The keyframe's state, hero lines and payload as the data model names them.
  Dict keyframe_state(const Keyframe& k) const;
  Dict keyframe_heroes(const Keyframe& k) const;
  // The round of the last played message at or before the cursor that has
  // one; the first round before any; 1 with no rounds.
  int current_round() const;

 private:
  void clear();
  void rebuild();
  void add_entry(const Dict& entry);
  const Keyframe* keyframe_at_or_before(int position) const;
  std::vector<Dict> synthetic(const Keyframe& k) const;
  int combat_side(const Keyframe& k) const;

  std::string _content_version;
  bool _web = false;
  Dict _document = Dict::object();
  int _seat = 0;
  std::vector<Message> _timeline;
  std::vector<Keyframe> _keyframes;
  std::vector<int> _rounds;
  int _cursor = 0;
  int _last_fight_start = -1;
  std::string _last_error;
  bool _content_mismatch = false;
};
