#include "core/file_io.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

FileReadResult FileIO::read(const std::string& path) {
  FileReadResult r;
  std::error_code ec;
  r.exists = fs::exists(path, ec) && !fs::is_directory(path, ec);
  if (!r.exists) {
    r.error = ENOENT;
    return r;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    r.error = errno ? errno : EACCES;
    return r;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) {
    r.error = errno ? errno : EIO;
    return r;
  }
  r.data = ss.str();
  r.ok = true;
  return r;
}

bool FileIO::exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

bool FileIO::write_atomic(const std::string& path, const std::string& data, int* error) {
  auto fail = [&](int e) {
    if (error) *error = e;
    return false;
  };
  fs::path target(path);
  std::error_code ec;
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);

  static thread_local std::mt19937_64 rng{std::random_device{}()};
  std::string tmp = path + ".tmp" + std::to_string(rng() % 1000000000ULL);
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail(errno);
  size_t written = 0;
  while (written < data.size()) {
    ssize_t n = ::write(fd, data.data() + written, data.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      ::unlink(tmp.c_str());
      return fail(e);
    }
    written += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    int e = errno;
    ::unlink(tmp.c_str());
    return fail(e);
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    int e = errno;
    ::unlink(tmp.c_str());
    return fail(e);
  }
  if (error) *error = 0;
  return true;
}
