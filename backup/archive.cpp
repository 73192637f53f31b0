#include "backup/archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>

#include "backup/sha256.h"

namespace backup {
namespace {

constexpr std::size_t kChunkBytes = 64 * 1024;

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

// One source file streamed into the archive, checked against its manifest
// line as it goes.
bool WriteSource(archive* a, const SourceFile& source, const ManifestFile& listed, std::string& error) {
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
  Sha256 hash;
  std::uint64_t total = 0;
  std::unique_ptr<char[]> buffer(new char[kChunkBytes]);
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer.get(), kChunkBytes);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = "cannot read " + source.path + ": " + std::strerror(errno);
      return false;
    }
    if (got == 0) break;
    const auto length = static_cast<std::size_t>(got);
    if (total + length > listed.size) break;  // grown: caught below
    hash.Update(buffer.get(), length);
    total += length;
    if (!WriteData(a, source.name, buffer.get(), length, error)) return false;
  }
  if (total != listed.size || ToHex(hash.Finish()) != listed.sha256) {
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

std::string Damaged(archive* a);

// CRC-32 as gzip uses it (reflected, polynomial 0xEDB88320).
std::uint32_t Crc32Update(std::uint32_t crc, const unsigned char* data, std::size_t length) {
  static const auto kTable = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[n] = c;
    }
    return table;
  }();
  crc = ~crc;
  for (std::size_t i = 0; i < length; ++i) crc = kTable[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// The tar reader stops at the end-of-archive blocks and libarchive never
// compares the gzip trailer, so damage after the last file would pass
// unseen. Decompress the whole stream and compare its CRC-32 and length
// with the trailer (the file's last 8 bytes, little-endian).
bool CheckCompressedStream(const std::string& path, std::string& error) {
  unsigned char trailer[8];
  {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0) {
      error = "cannot read " + path + ": " + std::strerror(errno);
      return false;
    }
    if (!S_ISREG(info.st_mode) || info.st_size < 18 ||
        ::pread(fd.get(), trailer, sizeof trailer, info.st_size - 8) != 8) {
      error = "the archive is damaged (too short)";
      return false;
    }
  }
  std::unique_ptr<archive, ReaderFree> a(archive_read_new());
  archive_entry* entry = nullptr;
  if (!a || archive_read_support_filter_gzip(a.get()) != ARCHIVE_OK ||
      archive_read_support_format_raw(a.get()) != ARCHIVE_OK ||
      archive_read_open_filename(a.get(), path.c_str(), kChunkBytes) != ARCHIVE_OK ||
      archive_read_next_header(a.get(), &entry) != ARCHIVE_OK) {
    error = Damaged(a.get());
    return false;
  }
  std::uint32_t crc = 0;
  std::uint64_t total = 0;
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[kChunkBytes]);
  for (;;) {
    const la_ssize_t got = archive_read_data(a.get(), buffer.get(), kChunkBytes);
    if (got < 0) {
      error = Damaged(a.get());
      return false;
    }
    if (got == 0) break;
    crc = Crc32Update(crc, buffer.get(), static_cast<std::size_t>(got));
    total += static_cast<std::uint64_t>(got);
  }
  const auto little_endian = [&](int at) {
    return std::uint32_t{trailer[at]} | std::uint32_t{trailer[at + 1]} << 8 |
           std::uint32_t{trailer[at + 2]} << 16 | std::uint32_t{trailer[at + 3]} << 24;
  };
  if (little_endian(0) != crc || little_endian(4) != static_cast<std::uint32_t>(total)) {
    error = "the archive is damaged (its compressed stream does not match its check value)";
    return false;
  }
  return true;
}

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
    error = "cannot start the archive: " + (a ? LibarchiveError(a.get()) : std::string("no memory"));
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

std::optional<Manifest> ReadArchive(const std::string& path, EntrySink* sink, std::string& error) {
  if (!CheckCompressedStream(path, error)) return std::nullopt;
  std::unique_ptr<archive, ReaderFree> a(archive_read_new());
  if (!a || archive_read_support_filter_gzip(a.get()) != ARCHIVE_OK ||
      archive_read_support_format_tar(a.get()) != ARCHIVE_OK) {
    error = "cannot start reading the archive";
    return std::nullopt;
  }
  if (archive_read_open_filename(a.get(), path.c_str(), kChunkBytes) != ARCHIVE_OK) {
    error = "cannot read " + path + ": " + LibarchiveError(a.get());
    return std::nullopt;
  }

  // The manifest comes first; nothing is handed on before it is read.
  archive_entry* entry = nullptr;
  if (archive_read_next_header(a.get(), &entry) != ARCHIVE_OK) {
    error = "it is not a backup archive (" + LibarchiveError(a.get()) + ")";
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
    error = "the manifest cannot be read";
    return std::nullopt;
  }
  std::optional<Manifest> manifest = ParseManifest(text, error);
  if (!manifest) return std::nullopt;

  std::vector<bool> seen(manifest->files.size(), false);
  std::unique_ptr<char[]> buffer(new char[kChunkBytes]);
  for (;;) {
    const int status = archive_read_next_header(a.get(), &entry);
    if (status == ARCHIVE_EOF) break;
    if (status != ARCHIVE_OK) {
      error = Damaged(a.get());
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
        error = Damaged(a.get());
        return std::nullopt;
      }
      if (got == 0) break;
      const auto length = static_cast<std::size_t>(got);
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
  return manifest;
}

}  // namespace backup
