#pragma once
// SHA-256 of an event log's canonical JSON (the log as one array, every
// object's keys sorted, no blanks), fed one event at a time: the same digest
// as hashing the canonical text of the whole list, without building a sorted
// copy of it or the text of more than one event at once.
#include <memory>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/dict_fwd.h"
#include "model/combat/canonical_writer.h"
#include "model/combat/combat_event_record.h"

class EventHash {
 public:
  EventHash();
  ~EventHash();
  EventHash(const EventHash&) = delete;
  EventHash& operator=(const EventHash&) = delete;

  void add(const nlohmann::ordered_json& event);
  void add(const CombatEventRecord& event);
  void add(const CombatEventList& events);
  // Streaming, for a log that writes each event's bytes as it is emitted
  // instead of keeping a record: the events wait apart until the log hands
  // them over (commit) or drops them (discard, as a cleared log drops its
  // events), so the digest sees exactly the events a recording log hands out.
  // The writer for one more pending event (its separator already written).
  CanonicalWriter& pending_event() {
    _pending_writer.put(',');
    return _pending_writer;
  }
  void commit_pending();
  void discard_pending();

  // The lowercase hex digest of everything added (pending events are
  // dropped); the hash starts over afterwards.
  std::string finish();
  // The canonical bytes of one value, as they enter the hash.
  static void append_canonical(const nlohmann::ordered_json& value, std::string& out);
  // A text as the canonical form writes it.
  static void append_text(std::string_view text, std::string& out);

 private:
  struct Digest;
  std::unique_ptr<Digest> _digest;
  // Fed to the digest block by block, so nothing grows however long the log.
  CanonicalWriter _writer;
  // Streamed events not yet handed over, each after a comma.
  std::string _pending;
  CanonicalWriter _pending_writer;
  bool _first = true;
  // Pending bytes from this many on are handed to the digest directly.
  static constexpr size_t DIRECT = 1024;
  void _restart();
  void _next();
  static void _update(void* digest, const char* data, size_t size);
  static void _keep_pending(void* hash, const char* data, size_t size);
};
