#include "core/file_io.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

bool same_file(int fd, const std::string& path) {
  struct stat held {}, named {};
  return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

bool lock_own_temporary(int fd, const std::string& tmp) { return ::flock(fd, LOCK_EX) == 0 && same_file(fd, tmp); }

bool is_temporary_of(const std::string& name, const std::string& target_name) {
  const std::string prefix = target_name + FileIO::TEMP_MARK;
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
  for (size_t i = prefix.size(); i < name.size(); ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return true;
}

// A temporary nobody holds locked belongs to a writer that died between write
// and rename; one still locked is another writer's, at work.
void remove_stale_temporaries(const fs::path& target) {
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  const std::string target_name = target.filename().string();
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;
  for (const fs::directory_entry& entry : it) {
    const std::string name = entry.path().filename().string();
    if (!is_temporary_of(name, target_name)) continue;
    const std::string candidate = entry.path().string();
    const int fd = ::open(candidate.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && same_file(fd, candidate))
      ::unlink(candidate.c_str());
    ::close(fd);
  }
}

}  // namespace

namespace {

// Opens path for reading when it is a regular file within max_bytes: the
// descriptor, or -1 with r's exists and error set.
int open_regular(const std::string& path, size_t max_bytes, FileReadResult& r) {
  std::error_code ec;
  r.exists = fs::exists(path, ec) && !fs::is_directory(path, ec);
  if (!r.exists) {
    r.error = ENOENT;
    return -1;
  }
  // Non-blocking open: a FIFO must not stall the reader before it is refused.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    r.error = errno ? errno : EACCES;
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    r.error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    return -1;
  }
  if (max_bytes != FileIO::NO_LIMIT && static_cast<uint64_t>(st.st_size) > max_bytes) {
    r.error = EFBIG;
    ::close(fd);
    return -1;
  }
  return fd;
}

// Reads fd to its end in pieces handed to sink; r.ok when all went.
void read_all(int fd, size_t max_bytes, const FileIO::ChunkSink& sink, FileReadResult& r) {
  char buffer[65536];
  size_t total = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      r.error = errno;
      return;
    }
    // The file may grow while it is read; the limit still holds.
    total += static_cast<size_t>(n);
    if (max_bytes != FileIO::NO_LIMIT && total > max_bytes) {
      r.error = EFBIG;
      return;
    }
    if (!sink(std::string_view(buffer, static_cast<size_t>(n)))) {
      r.error = ECANCELED;
      return;
    }
  }
  r.ok = true;
}

}  // namespace

FileReadResult FileIO::read(const std::string& path, size_t max_bytes) {
  FileReadResult r;
  const int fd = open_regular(path, max_bytes, r);
  if (fd < 0) return r;
  struct stat st {};
  std::string data;
  if (::fstat(fd, &st) == 0) data.reserve(static_cast<size_t>(st.st_size));
  read_all(fd, max_bytes, [&data](std::string_view piece) {
    data.append(piece);
    return true;
  }, r);
  ::close(fd);
  if (r.ok) r.data = std::move(data);
  return r;
}

FileReadResult FileIO::read_chunks(const std::string& path, const ChunkSink& sink, size_t max_bytes) {
  FileReadResult r;
  const int fd = open_regular(path, max_bytes, r);
  if (fd < 0) return r;
  read_all(fd, max_bytes, sink, r);
  ::close(fd);
  return r;
}

bool FileIO::is_readable_file(const std::string& path) {
  FileReadResult r;
  const int fd = open_regular(path, NO_LIMIT, r);
  if (fd < 0) return false;
  ::close(fd);
  return true;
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

  remove_stale_temporaries(target);
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  std::string tmp;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    tmp = path + TEMP_MARK + std::to_string(rng() % 1000000000ULL);
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EEXIST && attempt < 8) continue;
      return fail(errno);
    }
    // The lock marks the temporary as in use while it lives. Another
    // writer's clean-up may have removed the name between open and lock:
    // then start over with a new one.
    if (!lock_own_temporary(fd, tmp)) {
      ::close(fd);
      fd = -1;
      if (attempt >= 8) return fail(EAGAIN);
    }
  }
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
  // Renamed while still open and locked, so no clean-up takes it first.
  if (::fsync(fd) != 0) {
    int e = errno;
    ::unlink(tmp.c_str());
    ::close(fd);
    return fail(e);
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    int e = errno;
    ::unlink(tmp.c_str());
    ::close(fd);
    return fail(e);
  }
  if (::close(fd) != 0) return fail(errno);
  if (error) *error = 0;
  return true;
}
