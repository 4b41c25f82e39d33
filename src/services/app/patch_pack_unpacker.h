#pragma once
// Unpacks the JSON text of a patch pack, {"files": {"data/rules.json":
// "<base64>", ...}}, as it streams in: each file's bytes are decoded and
// written under a folder as they arrive, so no file and no text is ever
// held whole however large the pack. Only that shape is read; anything else
// stops the unpacking with a reason.
#include <cstddef>
#include <string>
#include <string_view>

class PatchPackUnpacker {
 public:
  // A pack naming more files than this is refused (the packaged content
  // holds well under a thousand).
  static constexpr size_t MAX_FILES = 10000;
  // The longest file name, as written in the text with its escapes.
  static constexpr size_t MAX_NAME_BYTES = 1024;

  // Files go under folder, which is created; it should not exist before.
  explicit PatchPackUnpacker(std::string folder);
  ~PatchPackUnpacker();
  PatchPackUnpacker(const PatchPackUnpacker&) = delete;
  PatchPackUnpacker& operator=(const PatchPackUnpacker&) = delete;

  // The next piece of the text; false once the text is not a pack or a file
  // cannot be written (and from then on).
  bool feed(std::string_view text);
  // The text has ended: true when it was one whole pack and every file was
  // written. A repeated name keeps its last content.
  bool finish();
  const std::string& error() const { return _error; }
  size_t files() const { return _files; }

 private:
  enum class State {
    BEFORE_ROOT, ROOT_KEY_OR_END, ROOT_KEY, ROOT_COLON, FILES_OPEN, NAME_OR_END, NAME, NAME_COLON, VALUE_OPEN,
    VALUE, VALUE_ESCAPE, COMMA_OR_END, NEXT_NAME, ROOT_END, DONE,
  };
  bool step(char c);
  bool fail(const std::string& why);
  bool begin_file();
  bool base64_char(char c);
  bool end_file();
  bool flush();

  std::string _folder;
  State _state = State::BEFORE_ROOT;
  std::string _key;  // the name being read, as written
  bool _escaped = false;
  int _fd = -1;
  std::string _out;  // decoded bytes not yet written
  unsigned _quad = 0;
  int _quad_count = 0;
  int _padding = 0;
  size_t _files = 0;
  std::string _error;
};
