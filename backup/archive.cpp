#include "backup/archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>

#include "backup/sha256.h"

namespace backup {
namespace {

constexpr std::size_t kChunkBytes = 64 * 1024;
// What tar adds around one file (header, extended header, padding), and
// its closing blocks, with room to spare.
constexpr std::uint64_t kEntryOverheadBytes = 64 * 1024;

struct WriterFree {
  void operator()(archive* a) const { archive_write_free(a); }
};
struct ReaderFree {
  void operator()(archive* a) const { archive_read_free(a); }
};
struct EntryFree {
  void operator()(archive_entry* e) const { archive_entry_free(e); }
};

// libarchive keeps the system's error number for failed writes; its text is
// what the operator can act on ("No space left on device").
std::string LibarchiveError(archive* a) {
  const int number = archive_errno(a);
  const char* text = archive_error_string(a);
  if (number > 0 && number < 1000) return std::strerror(number);
  return text != nullptr ? text : "unknown error";
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

bool WriteHeader(archive* a, const std::string& name, std::uint64_t size, std::time_t mtime,
                 std::string& error) {
  std::unique_ptr<archive_entry, EntryFree> entry(archive_entry_new());
  archive_entry_set_pathname(entry.get(), name.c_str());
  archive_entry_set_size(entry.get(), static_cast<la_int64_t>(size));
  archive_entry_set_filetype(entry.get(), AE_IFREG);
  archive_entry_set_perm(entry.get(), 0600);
  archive_entry_set_mtime(entry.get(), mtime, 0);
  if (archive_write_header(a, entry.get()) != ARCHIVE_OK) {
    error = "cannot write " + name + " into the archive: " + LibarchiveError(a);
    return false;
  }
  return true;
}

bool WriteData(archive* a, const std::string& name, const char* data, std::size_t length,
               std::string& error) {
  const la_ssize_t written = archive_write_data(a, data, length);
  if (written < 0 || static_cast<std::size_t>(written) != length) {
    error = "cannot write " + name + " into the archive: " + LibarchiveError(a);
    return false;
  }
  return true;
}

// One source file streamed into the archive. Its checksum was taken when
// the manifest was made; the read-back compares the archived bytes with it,
// so a file that changed in between is caught there without hashing it
// twice here.
bool WriteSource(archive* a, const SourceFile& source, const ManifestFile& listed,
                 std::string& error) {
  FileDescriptor fd(::open(source.path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat info {};
  if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0) {
    error = "cannot read " + source.path + ": " + std::strerror(errno);
    return false;
  }
  if (static_cast<std::uint64_t>(info.st_size) != listed.size) {
    error = source.path + " changed while it was being backed up";
    return false;
  }
  if (!WriteHeader(a, source.name, listed.size, info.st_mtime, error)) return false;
  std::uint64_t total = 0;
  std::unique_ptr<char[]> buffer(new char[kChunkBytes]);
  while (total < listed.size) {
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(kChunkBytes, listed.size - total));
    const ssize_t got = ::read(fd.get(), buffer.get(), wanted);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = "cannot read " + source.path + ": " + std::strerror(errno);
      return false;
    }
    if (got == 0) break;  // shrunk: caught below
    const auto length = static_cast<std::size_t>(got);
    total += length;
    if (!WriteData(a, source.name, buffer.get(), length, error)) return false;
  }
  if (total != listed.size) {
    error = source.path + " changed while it was being backed up";
    return false;
  }
  return true;
}

// Reads the rest of the current entry into `text`, at most `limit` bytes.
bool ReadWholeEntry(archive* a, std::string& text, std::size_t limit) {
  char buffer[8192];
  for (;;) {
    const la_ssize_t got = archive_read_data(a, buffer, sizeof buffer);
    if (got < 0) return false;
    if (got == 0) return true;
    if (text.size() + static_cast<std::size_t>(got) > limit) return false;
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

// Why an entry's name or type makes the archive unsafe to restore; empty
// when it is a plain file with a plain name.
std::string EntryRefusal(archive_entry* entry, const char* name) {
  if (name == nullptr || *name == '\0') return "the archive holds an entry without a name";
  const std::string_view text(name);
  if (text.front() == '/' || text.find("..") != std::string_view::npos ||
      !IsPlainMemberName(text)) {
    return "the archive holds an unsafe name: " + std::string(text);
  }
  if (archive_entry_hardlink(entry) != nullptr || archive_entry_symlink(entry) != nullptr ||
      archive_entry_filetype(entry) == AE_IFLNK) {
    return "the archive holds a link: " + std::string(text);
  }
  if (archive_entry_filetype(entry) != AE_IFREG) {
    return "the archive holds something that is not a plain file: " + std::string(text);
  }
  return {};
}

// The archive's compressed stream, inflated by zlib and handed to the tar
// reader. zlib compares the gzip trailer's CRC-32 and length when the
// stream ends, and the stream is read to its end (the tar reader stops at
// the end-of-archive blocks), so damage after the last file is seen too;
// the archive is inflated once. The bytes it may give are capped, so a
// small archive cannot make the reader inflate without end.
class GzipSource {
 public:
  explicit GzipSource(const std::string& path)
      : path_(path), in_(new Bytef[kChunkBytes]), out_(new Bytef[kChunkBytes]) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
      error_ = "cannot read " + path + ": " + std::strerror(errno);
      return;
    }
    if (inflateInit2(&stream_, 15 + 16) != Z_OK) {  // gzip wrapper only
      error_ = "cannot start reading the archive";
      return;
    }
    started_ = true;
  }
  ~GzipSource() {
    if (started_) inflateEnd(&stream_);
    if (fd_ >= 0) ::close(fd_);
  }
  GzipSource(const GzipSource&) = delete;
  GzipSource& operator=(const GzipSource&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  void set_limit(std::uint64_t limit) { limit_ = limit; }

  // The next inflated piece: its length, 0 at the stream's end, -1 on damage
  // (error() says why).
  la_ssize_t Next(const void** piece) {
    if (!error_.empty()) return -1;
    if (ended_) return 0;
    stream_.next_out = out_.get();
    stream_.avail_out = kChunkBytes;
    while (stream_.avail_out == kChunkBytes && !ended_) {
      if (stream_.avail_in == 0) {
        const ssize_t got = ::read(fd_, in_.get(), kChunkBytes);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return Fail("cannot read " + path_ + ": " + std::strerror(errno));
        if (got == 0) return Fail("the archive is damaged (cut short)");
        stream_.next_in = in_.get();
        stream_.avail_in = static_cast<uInt>(got);
      }
      const int status = inflate(&stream_, Z_NO_FLUSH);
      if (status == Z_STREAM_END) {
        ended_ = true;
        if (!NothingAfterTheStream()) return Fail("the archive is damaged (data after its end)");
      } else if (status != Z_OK) {
        return Fail(std::string("the archive is damaged (") +
                    (stream_.msg != nullptr ? stream_.msg : "bad data") + ")");
      }
    }
    const std::size_t produced = kChunkBytes - stream_.avail_out;
    total_ += produced;
    if (total_ > limit_) return Fail("the archive holds more than its manifest lists");
    *piece = out_.get();
    return static_cast<la_ssize_t>(produced);
  }

  // Inflates the rest (after the tar reader's end), so the trailer is checked.
  bool Drain() {
    const void* piece = nullptr;
    for (;;) {
      const la_ssize_t got = Next(&piece);
      if (got < 0) return false;
      if (got == 0) return true;
    }
  }

  static la_ssize_t Read(archive*, void* self, const void** piece) {
    return static_cast<GzipSource*>(self)->Next(piece);
  }

 private:
  la_ssize_t Fail(std::string why) {
    if (error_.empty()) error_ = std::move(why);
    return -1;
  }
  bool NothingAfterTheStream() {
    if (stream_.avail_in != 0) return false;
    char extra = 0;
    return ::read(fd_, &extra, 1) == 0;
  }

  std::string path_;
  int fd_ = -1;
  z_stream stream_{};
  bool started_ = false;
  bool ended_ = false;
  std::unique_ptr<Bytef[]> in_;
  std::unique_ptr<Bytef[]> out_;
  std::uint64_t total_ = 0;
  std::uint64_t limit_ = 0;
  std::string error_;
};

std::string Damaged(archive* a) {
  const char* text = a != nullptr ? archive_error_string(a) : nullptr;
  return std::string("the archive is damaged (") + (text != nullptr ? text : "read error") + ")";
}

}  // namespace

bool WriteArchive(int fd, const Manifest& manifest, const std::vector<SourceFile>& sources,
                  std::string& error) {
  std::unique_ptr<archive, WriterFree> a(archive_write_new());
  if (!a || archive_write_add_filter_gzip(a.get()) != ARCHIVE_OK ||
      archive_write_set_format_pax_restricted(a.get()) != ARCHIVE_OK ||
      archive_write_set_bytes_in_last_block(a.get(), 1) != ARCHIVE_OK ||
      archive_write_open_fd(a.get(), fd) != ARCHIVE_OK) {
    error =
        "cannot start the archive: " + (a ? LibarchiveError(a.get()) : std::string("no memory"));
    return false;
  }
  const std::string text = FormatManifest(manifest);
  if (!WriteHeader(a.get(), kManifestName, text.size(), std::time(nullptr), error) ||
      !WriteData(a.get(), kManifestName, text.data(), text.size(), error)) {
    return false;
  }
  for (std::size_t i = 0; i < sources.size(); ++i) {
    if (!WriteSource(a.get(), sources[i], manifest.files.at(i), error)) return false;
  }
  if (archive_write_close(a.get()) != ARCHIVE_OK) {
    error = "cannot finish the archive: " + LibarchiveError(a.get());
    return false;
  }
  return true;
}

std::optional<Manifest> ReadArchive(const std::string& path, EntrySink* sink, std::string& error,
                                    bool company_sizes_only) {
  GzipSource source(path);
  if (!source.ok()) {
    error = source.error();
    return std::nullopt;
  }
  source.set_limit(kManifestMaxBytes + kEntryOverheadBytes);
  std::unique_ptr<archive, ReaderFree> a(archive_read_new());
  if (!a || archive_read_support_format_tar(a.get()) != ARCHIVE_OK) {
    error = "cannot start reading the archive";
    return std::nullopt;
  }
  // Damage found while inflating says more than the tar reader's echo of it.
  const auto damaged = [&] { return source.ok() ? Damaged(a.get()) : source.error(); };
  if (archive_read_open(a.get(), &source, nullptr, &GzipSource::Read, nullptr) != ARCHIVE_OK) {
    error = source.ok() ? "it is not a backup archive (" + LibarchiveError(a.get()) + ")"
                        : source.error();
    return std::nullopt;
  }

  // The manifest comes first; nothing is handed on before it is read.
  archive_entry* entry = nullptr;
  if (archive_read_next_header(a.get(), &entry) != ARCHIVE_OK) {
    error = source.ok() ? "it is not a backup archive (" + LibarchiveError(a.get()) + ")"
                        : source.error();
    return std::nullopt;
  }
  const char* first_name = archive_entry_pathname(entry);
  if (first_name == nullptr || std::string_view(first_name) != kManifestName ||
      archive_entry_filetype(entry) != AE_IFREG) {
    error = "it is not a backup archive (no manifest)";
    return std::nullopt;
  }
  std::string text;
  if (!ReadWholeEntry(a.get(), text, kManifestMaxBytes)) {
    error = source.ok() ? "the manifest cannot be read" : source.error();
    return std::nullopt;
  }
  std::optional<Manifest> manifest = ParseManifest(text, error);
  if (!manifest) return std::nullopt;
  // Sizes are judged before a byte of a file is read, and no file may give
  // more than its manifest says.
  if (company_sizes_only) {
    error = SizeRefusal(*manifest);
    if (!error.empty()) return std::nullopt;
  }
  std::uint64_t declared = text.size();
  for (const ManifestFile& file : manifest->files) declared += file.size + kEntryOverheadBytes;
  source.set_limit(declared + kEntryOverheadBytes);

  std::vector<bool> seen(manifest->files.size(), false);
  std::unique_ptr<char[]> buffer(new char[kChunkBytes]);
  for (;;) {
    const int status = archive_read_next_header(a.get(), &entry);
    if (status == ARCHIVE_EOF) break;
    if (status != ARCHIVE_OK) {
      error = damaged();
      return std::nullopt;
    }
    const char* raw_name = archive_entry_pathname(entry);
    error = EntryRefusal(entry, raw_name);
    if (!error.empty()) return std::nullopt;
    const std::string name(raw_name);
    const ManifestFile* listed = manifest->Find(name);
    if (listed == nullptr) {
      error = "the archive holds " + name + ", which its manifest does not list";
      return std::nullopt;
    }
    const auto index = static_cast<std::size_t>(listed - manifest->files.data());
    if (seen[index]) {
      error = "the archive holds " + name + " twice";
      return std::nullopt;
    }
    seen[index] = true;
    if (archive_entry_size_is_set(entry) &&
        static_cast<std::uint64_t>(archive_entry_size(entry)) != listed->size) {
      error = name + " does not have the size its manifest gives (the archive is damaged)";
      return std::nullopt;
    }
    if (sink != nullptr && !sink->Open(*listed, error)) return std::nullopt;
    Sha256 hash;
    std::uint64_t total = 0;
    for (;;) {
      const la_ssize_t got = archive_read_data(a.get(), buffer.get(), kChunkBytes);
      if (got < 0) {
        error = damaged();
        return std::nullopt;
      }
      if (got == 0) break;
      const auto length = static_cast<std::size_t>(got);
      if (total + length > listed->size) {
        error = name + " holds more than its manifest gives (the archive is damaged)";
        return std::nullopt;
      }
      hash.Update(buffer.get(), length);
      total += length;
      if (sink != nullptr && !sink->Write(buffer.get(), length, error)) return std::nullopt;
    }
    if (total != listed->size || ToHex(hash.Finish()) != listed->sha256) {
      error = name + " does not match its checksum (the archive is damaged)";
      return std::nullopt;
    }
    if (sink != nullptr && !sink->Close(error)) return std::nullopt;
  }
  for (std::size_t i = 0; i < seen.size(); ++i) {
    if (!seen[i]) {
      error = manifest->files[i].name + " is missing from the archive";
      return std::nullopt;
    }
  }
  if (!source.Drain()) {
    error = source.error();
    return std::nullopt;
  }
  return manifest;
}

}  // namespace backup
