#pragma once
// Canonical JSON bytes (every object's keys sorted, no blanks) written into a
// fixed block and handed to a sink (the event-log digest, or a text) each
// time the block fills. Numbers are written in place and plain texts copied
// whole, so a long log is written without growing a string per character.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/dict_fwd.h"

class CanonicalWriter {
 public:
  using Drain = void (*)(void* context, const char* data, size_t size);
  static constexpr size_t BLOCK = 8192;

  CanonicalWriter(Drain drain, void* context) : _drain(drain), _context(context) {}
  CanonicalWriter(const CanonicalWriter&) = delete;
  CanonicalWriter& operator=(const CanonicalWriter&) = delete;
  ~CanonicalWriter() {
    if (_cache.drop) _cache.drop(_cache.data);
  }

  // Room a long-lived writer (a hash's) keeps for what its callers prepare
  // once and reuse from write to write (the event writer's key orders);
  // made by the caller on first use, dropped with the writer. A writer that
  // does not keep one leaves its callers to work without.
  struct Cache {
    bool kept = false;
    void* data = nullptr;
    void (*drop)(void*) = nullptr;
  };
  void keep_cache() { _cache.kept = true; }
  Cache& cache() { return _cache; }

  void put(char c) {
    if (_p == _block + BLOCK) flush();
    *_p++ = c;
  }
  // A literal written as it stands (keys, punctuation).
  template <size_t N>
  void put(const char (&s)[N]) {
    bytes(s, N - 1);
  }
  void bytes(const char* s, size_t n) {
    if (n <= _room()) {
      std::memcpy(_p, s, n);
      _p += n;
    } else {
      _long_bytes(s, n);
    }
  }
  void integer(int64_t v) {
    if (_room() < 20) flush();
    // Most numbers of a fight (stats, slots, counts) have one or two digits.
    if (static_cast<uint64_t>(v) < 10) {
      *_p++ = static_cast<char>('0' + v);
    } else if (static_cast<uint64_t>(v) < 100) {
      _p[0] = static_cast<char>('0' + v / 10);
      _p[1] = static_cast<char>('0' + v % 10);
      _p += 2;
    } else {
      _p = std::to_chars(_p, _block + BLOCK, v).ptr;
    }
  }
  void unsigned_integer(uint64_t v) {
    if (_room() < 20) flush();
    _p = std::to_chars(_p, _block + BLOCK, v).ptr;
  }
  void boolean(bool v) {
    if (v)
      put("true");
    else
      put("false");
  }
  // A quoted text; texts of printable ASCII other than quotes and backslashes
  // are copied as they stand, anything else is escaped as the serializer does.
  void text(std::string_view s) {
    if (s.size() + 2 > _room()) return _far_text(s);
    const char* in = s.data();
    const char* const end = in + s.size();
    char* p = _p;
    *p++ = '"';
    // Eight bytes at a time while they last, then byte by byte.
    for (; end - in >= 8; in += 8, p += 8) {
      uint64_t word;
      std::memcpy(&word, in, 8);
      if (!plain_word(word)) return _escaped_text(s);
      std::memcpy(p, in, 8);
    }
    for (; in != end; ++in) {
      if (!plain_char(*in)) return _escaped_text(s);
      *p++ = *in;
    }
    *p++ = '"';
    _p = p;
  }
  void real(double v);
  // Whether a text's bytes are written as they stand: printable ASCII, no quote or backslash.
  static constexpr bool plain_char(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x20 && u < 0x80 && c != '"' && c != '\\';
  }
  static constexpr bool plain_word(uint64_t x) {
    constexpr uint64_t ONES = 0x0101010101010101ull, HIGH = 0x8080808080808080ull;
    // Each test is exact about whether some byte matches (borrows only reach bytes above a match).
    const auto below = [](uint64_t v, uint64_t n) { return (v - ONES * n) & ~v & HIGH; };
    const auto has_byte = [&](uint64_t v, uint64_t b) { return below(v ^ (ONES * b), 1); };
    return ((x & HIGH) | below(x, 0x20) | has_byte(x, '"') | has_byte(x, '\\')) == 0;
  }
  // Byte order (as std::string compares), the order of canonical keys;
  // written out: the keys are short, and most differ within their first letters.
  static constexpr bool key_before(std::string_view a, std::string_view b) {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i)
      if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
    return a.size() < b.size();
  }
  // Room for n bytes written in place at the pointer answered (the block is
  // flushed first when it lacks them), then advance_to() the end of what
  // was written; nullptr when n is more than a block holds.
  char* room_for(size_t n) {
    if (n > BLOCK) return nullptr;
    if (_room() < n) flush();
    return _p;
  }
  void advance_to(char* end) { _p = end; }
  // Any value, objects with their keys sorted.
  void value(const Dict& v);
  // What the block holds now, not yet handed to the sink.
  std::string_view held() const { return {_block, static_cast<size_t>(_p - _block)}; }
  // Drops what the block holds, unwritten.
  void discard() { _p = _block; }
  // Hands what the block holds to the sink.
  void flush() {
    if (_p != _block) _drain(_context, _block, static_cast<size_t>(_p - _block));
    _p = _block;
  }

  // The canonical bytes that fn writes, appended to out.
  template <typename Fn>
  static void append_to(std::string& out, Fn&& fn) {
    CanonicalWriter w(&_drain_to_text, &out);
    fn(w);
    w.flush();
  }

 private:
  Drain _drain;
  void* _context;
  Cache _cache;
  char _block[BLOCK];
  char* _p = _block;

  size_t _room() const { return static_cast<size_t>(_block + BLOCK - _p); }
  void _long_bytes(const char* s, size_t n);
  void _far_text(std::string_view s);
  void _escaped_text(std::string_view s);
  static void _drain_to_text(void* context, const char* data, size_t size) {
    static_cast<std::string*>(context)->append(data, size);
  }
};
