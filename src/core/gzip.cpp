/*
 * Packs and unpacks gzip streams with zlib, as whole strings in one call or piece by piece through
 * an Inflater. The whole-string calls build their result aside and assign output only on success,
 * so a failure leaves it untouched. An Inflater keeps its zlib state between feed calls; after an
 * error or the stream's end it reads no further input.
 */
#include "core/gzip.h"

#include <zlib.h>

bool Gzip::compress(const std::string& input, std::string& output, int level) {
  z_stream zs{};
  // Adding 16 to the 15 window bits makes zlib write a gzip header and trailer instead of its own.
  if (deflateInit2(&zs, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  std::string out;
  out.resize(deflateBound(&zs, input.size()) + 32);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  zs.avail_in = static_cast<uInt>(input.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  int rc = deflate(&zs, Z_FINISH);
  size_t produced = zs.total_out;
  deflateEnd(&zs);
  if (rc != Z_STREAM_END) return false;
  out.resize(produced);
  output = std::move(out);
  return true;
}

bool Gzip::decompress(const std::string& input, std::string& output, size_t max_output) {
  z_stream zs{};
  if (inflateInit2(&zs, 15 + 16) != Z_OK) return false;
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  zs.avail_in = static_cast<uInt>(input.size());
  std::string out;
  char buf[16384];
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    zs.next_out = reinterpret_cast<Bytef*>(buf);
    zs.avail_out = sizeof buf;
    rc = inflate(&zs, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    out.append(buf, sizeof buf - zs.avail_out);
    if (out.size() > max_output) {
      rc = Z_MEM_ERROR;
      break;
    }
    // A full buffer may mean more output is waiting inside zlib, so only spare room with no input
    // left shows a stream cut short.
    if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0) {
      rc = Z_DATA_ERROR;  // input ended before the stream did
      break;
    }
  }
  inflateEnd(&zs);
  if (rc != Z_STREAM_END) return false;
  output = std::move(out);
  return true;
}

// zlib's state points back to its z_stream, so that stays at one heap address; open tells whether
// inflateEnd is due.
struct Gzip::Inflater::Stream {
  z_stream zs{};
  bool open = false;
};

Gzip::Inflater::Inflater(size_t max_output, Sink sink)
    : _zs(std::make_unique<Stream>()), _max_output(max_output), _sink(std::move(sink)) {
  _zs->open = inflateInit2(&_zs->zs, 15 + 16) == Z_OK;
  if (!_zs->open) _error = "broken";
}

Gzip::Inflater::~Inflater() {
  if (_zs->open) inflateEnd(&_zs->zs);
}

bool Gzip::Inflater::feed(std::string_view input) {
  if (!_error.empty()) return false;
  if (_finished) return true;
  z_stream& zs = _zs->zs;
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  zs.avail_in = static_cast<uInt>(input.size());
  char buf[65536];
  while (!_finished) {
    zs.next_out = reinterpret_cast<Bytef*>(buf);
    zs.avail_out = sizeof buf;
    const int rc = inflate(&zs, Z_NO_FLUSH);
    // Z_BUF_ERROR only means no progress was possible, as with an empty piece, so the stream can
    // still go on.
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
      _error = "broken";
      return false;
    }
    const size_t n = sizeof buf - zs.avail_out;
    _produced += n;
    // Checked before the sink runs: with a limit of 100000, a second full buffer brings _produced
    // to 131072 and never reaches the sink.
    if (_produced > _max_output) {
      _error = "too_large";
      return false;
    }
    if (n > 0 && !_sink(std::string_view(buf, n))) {
      _error = "refused";
      return false;
    }
    if (rc == Z_STREAM_END) _finished = true;
    // All input taken and the output buffer not filled: wait for more.
    else if (zs.avail_in == 0 && zs.avail_out != 0) break;
    else if (rc == Z_BUF_ERROR && n == 0) break;
  }
  return true;
}
