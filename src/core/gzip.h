#pragma once
// gzip streams (replay files are gzip-compressed JSON; patch packs are
// inflated piece by piece).
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class Gzip {
 public:
  // The most any outside stream may inflate to, unless a reader asks for less.
  static constexpr size_t MAX_OUTPUT = 256u << 20;

  static bool compress(const std::string& input, std::string& output, int level = 6);
  // Refuses output above max_output bytes, so a hostile file cannot blow up memory.
  static bool decompress(const std::string& input, std::string& output, size_t max_output = MAX_OUTPUT);

  // A gzip stream inflated as its pieces arrive: neither the stream nor what
  // it inflates to is ever held whole. Output past max_output stops it.
  class Inflater {
   public:
    using Sink = std::function<bool(std::string_view piece)>;
    Inflater(size_t max_output, Sink sink);
    ~Inflater();
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // Inflates the next piece of the stream and hands what comes out to the
    // sink; false once the stream is broken, goes past max_output, or the
    // sink answers false (and from then on). Bytes after the stream's end
    // are ignored.
    bool feed(std::string_view input);
    // True when the stream reached its end whole.
    bool finished() const { return _finished; }
    size_t produced() const { return _produced; }
    // Why feed answered false: "broken", "too_large" or "refused" (by the sink).
    const std::string& error() const { return _error; }

   private:
    struct Stream;
    std::unique_ptr<Stream> _zs;
    size_t _max_output;
    Sink _sink;
    size_t _produced = 0;
    bool _finished = false;
    std::string _error;
  };
};
