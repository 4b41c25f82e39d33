/*
 * Turns the JSON text of a pack into files as it arrives, without holding the document. feed()
 * passes each character to step(), a state machine that accepts one shape: an object whose single
 * key "files" maps names to base64 texts. The end of a name leads to begin_file(), content runs
 * through base64_char() into _out, and end_file() writes the rest and closes. The position is kept
 * in members, so a piece may end anywhere, even inside an escape. The first failure is final;
 * after the last piece the caller needs finish() to learn whether the text was complete.
 */
#include "services/app/patch_pack_unpacker.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/dict.h"
#include "core/paths.h"

namespace fs = std::filesystem;

namespace {

// Decoded bytes gather to about this size before a write, which spares a system call for each
// group of three.
constexpr size_t WRITE_PIECE = 64 * 1024;

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

PatchPackUnpacker::PatchPackUnpacker(std::string folder) : _folder(std::move(folder)) {}

PatchPackUnpacker::~PatchPackUnpacker() {
  if (_fd >= 0) ::close(_fd);
}

// Keeps the first reason and returns false, so callers can return it directly. Files already
// written stay; removing the folder is up to the owner.
bool PatchPackUnpacker::fail(const std::string& why) {
  if (_error.empty()) _error = why;
  if (_fd >= 0) ::close(_fd);
  _fd = -1;
  return false;
}

bool PatchPackUnpacker::feed(std::string_view text) {
  if (!_error.empty()) return false;
  for (const char c : text)
    if (!step(c)) return false;
  return true;
}

bool PatchPackUnpacker::finish() {
  if (!_error.empty()) return false;
  if (_state != State::DONE) return fail("the pack text ends early");
  std::error_code ec;
  // A pack without files has opened nothing, so the folder may not exist yet, and the caller
  // expects one.
  fs::create_directories(_folder, ec);
  return !ec || fail("cannot create " + _folder);
}

bool PatchPackUnpacker::step(char c) {
  switch (_state) {
    case State::BEFORE_ROOT:
      if (blank(c)) return true;
      if (c != '{') return fail("not a pack: no object");
      _state = State::ROOT_KEY_OR_END;
      return true;
    case State::ROOT_KEY_OR_END:
      if (blank(c)) return true;
      if (c != '"') return fail("not a pack: no \"files\"");
      _key.clear();
      _state = State::ROOT_KEY;
      return true;
    case State::ROOT_KEY:
      if (c != '"' || _escaped) {
        // Tells whether this character is a backslash that escapes the next one. In a\"b the quote
        // is part of the name; in a\\" the second backslash clears the flag and the quote ends the
        // name. The escapes stay undecoded in _key.
        _escaped = !_escaped && c == '\\';
        if (_key.size() >= MAX_NAME_BYTES) return fail("not a pack: a name is too long");
        _key += c;
        return true;
      }
      // Compared undecoded, so "files" written with escapes is refused too.
      if (_key != "files") return fail("not a pack: it holds more than \"files\"");
      _state = State::ROOT_COLON;
      return true;
    case State::ROOT_COLON:
      if (blank(c)) return true;
      if (c != ':') return fail("not a pack: no colon after \"files\"");
      _state = State::FILES_OPEN;
      return true;
    case State::FILES_OPEN:
      if (blank(c)) return true;
      if (c != '{') return fail("not a pack: \"files\" is not an object");
      _state = State::NAME_OR_END;
      return true;
    case State::NAME_OR_END:
    case State::NEXT_NAME:
      if (blank(c)) return true;
      // A closing brace is taken only before the first name: {} is a valid empty set, but after a
      // comma another name has to follow.
      if (c == '}' && _state == State::NAME_OR_END) {
        _state = State::ROOT_END;
        return true;
      }
      if (c != '"') return fail("not a pack: a file without a name");
      _key.clear();
      _state = State::NAME;
      return true;
    case State::NAME:
      if (c != '"' || _escaped) {
        _escaped = !_escaped && c == '\\';
        if (_key.size() >= MAX_NAME_BYTES) return fail("not a pack: a name is too long");
        _key += c;
        return true;
      }
      _state = State::NAME_COLON;
      return begin_file();
    case State::NAME_COLON:
      if (blank(c)) return true;
      if (c != ':') return fail("not a pack: no colon after a name");
      _state = State::VALUE_OPEN;
      return true;
    case State::VALUE_OPEN:
      if (blank(c)) return true;
      if (c != '"') return fail("not a pack: a file's content is not a text");
      _state = State::VALUE;
      return true;
    case State::VALUE:
      if (c == '\\') {
        _state = State::VALUE_ESCAPE;
        return true;
      }
      if (c == '"') {
        _state = State::COMMA_OR_END;
        return end_file();
      }
      return base64_char(c);
    case State::VALUE_ESCAPE:
      // JSON may write a slash escaped; no other escape is base64.
      if (c != '/') return fail("not a pack: a file's content is not base64");
      _state = State::VALUE;
      return base64_char('/');
    case State::COMMA_OR_END:
      if (blank(c)) return true;
      if (c == ',') {
        _state = State::NEXT_NAME;
        return true;
      }
      if (c != '}') return fail("not a pack: no comma between files");
      _state = State::ROOT_END;
      return true;
    case State::ROOT_END:
      if (blank(c)) return true;
      if (c != '}') return fail("not a pack: it holds more than \"files\"");
      _state = State::DONE;
      return true;
    case State::DONE:
      return blank(c) || fail("not a pack: text after its end");
  }
  return fail("not a pack");
}

bool PatchPackUnpacker::begin_file() {
  // Counted before the test, so exactly MAX_FILES files pass and the next one fails.
  if (++_files > MAX_FILES) return fail("the pack names more than " + std::to_string(MAX_FILES) + " files");
  // The name's escapes are read by the bounded reader: the quoted name is a
  // JSON text of its own.
  Dict name;
  if (!parse_dict("\"" + _key + "\"", name) || !name.is_string()) return fail("not a pack: a name is not a text");
  const std::string rel = name.get<std::string>();
  // Every name stays inside the folder: a pack that names a path outside
  // it is refused whole.
  if (!Paths::is_safe_relative(rel) || rel.find('\\') != std::string::npos)
    return fail("the pack names a path outside its folder: '" + rel + "'");
  const fs::path target = fs::path(_folder) / rel;
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  // O_NOFOLLOW refuses a symbolic link as the last part of the path. O_TRUNC means that a name
  // given twice keeps the later content.
  _fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (_fd < 0) return fail("cannot write '" + rel + "': " + std::strerror(errno));
  // The file before may have ended on a short group, which leaves these counts above zero.
  _quad = 0;
  _quad_count = 0;
  _padding = 0;
  return true;
}

bool PatchPackUnpacker::base64_char(char c) {
  if (c == '=') {
    // Padding ends a group of two or three characters.
    if (_quad_count < 2 || _quad_count + ++_padding > 4) return fail("not a pack: a file's content is not base64");
    return true;
  }
  const int v = base64_value(c);
  // Once padding has begun, no further data may follow.
  if (v < 0 || _padding > 0) return fail("not a pack: a file's content is not base64");
  // Each character adds six bits: "TWFu" is 19, 22, 5, 46, and those 24 bits split into 77, 97,
  // 110, which is "Man".
  _quad = (_quad << 6) | static_cast<unsigned>(v);
  if (++_quad_count == 4) {
    _out += static_cast<char>((_quad >> 16) & 0xFF);
    _out += static_cast<char>((_quad >> 8) & 0xFF);
    _out += static_cast<char>(_quad & 0xFF);
    _quad = 0;
    _quad_count = 0;
    if (_out.size() >= WRITE_PIECE) return flush();
  }
  return true;
}

bool PatchPackUnpacker::end_file() {
  // A last group of two or three characters, padded or not.
  if (_quad_count == 1 || (_padding > 0 && _quad_count + _padding != 4))
    return fail("not a pack: a file's content is not base64");
  // Two characters hold 12 bits, of which the top 8 count: "TQ" is 1232, and 1232 >> 4 is 77, "M".
  // Three hold 18 bits and give two bytes, with the lowest 2 bits dropped.
  if (_quad_count == 2) {
    _out += static_cast<char>((_quad >> 4) & 0xFF);
  } else if (_quad_count == 3) {
    _out += static_cast<char>((_quad >> 10) & 0xFF);
    _out += static_cast<char>((_quad >> 2) & 0xFF);
  }
  if (!flush()) return false;
  // A write error may show up only at the close, so its result counts. _fd is reset first, which
  // keeps fail() from closing it again.
  const bool closed = ::close(_fd) == 0;
  _fd = -1;
  return closed || fail("cannot write a file of the pack");
}

bool PatchPackUnpacker::flush() {
  size_t written = 0;
  // write() may take only part of the data, so the loop goes on from what was written; a call
  // interrupted by a signal is repeated.
  while (written < _out.size()) {
    const ssize_t n = ::write(_fd, _out.data() + written, _out.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(std::string("cannot write a file of the pack: ") + std::strerror(errno));
    }
    written += static_cast<size_t>(n);
  }
  _out.clear();
  return true;
}
