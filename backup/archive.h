// Backup archives: gzip-compressed tar files (libarchive) whose first entry
// is the manifest and whose other entries are plain files, each listed in the
// manifest with its size and SHA-256. The writer streams files from disk;
// the reader checks every entry against the manifest while it streams, and
// refuses anything a restore could be tricked by.
#ifndef BACKUP_ARCHIVE_H_
#define BACKUP_ARCHIVE_H_

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "backup/manifest.h"

namespace backup {

// A file to archive: where it is now and the name it gets in the archive.
struct SourceFile {
  std::string path;
  std::string name;
};

// Writes the archive to the open descriptor `fd` (not closed here): the
// manifest, then each source under its name, its bytes read again and
// checked against the manifest's size and checksum (a file that changed
// since the manifest was made fails). REQUIRES: manifest.files lists the
// sources in the same order. False with the reason in `error` on any
// failure (a full disk gives the system's "No space left on device").
bool WriteArchive(int fd, const Manifest& manifest, const std::vector<SourceFile>& sources,
                  std::string& error);

// Receives the bytes of one archived file while the archive is read:
// Open(name) before the first piece (false stops the read with the error
// the sink sets), Write(piece) for each piece, Close() after the last
// (false stops the read too).
class EntrySink {
 public:
  virtual ~EntrySink() = default;
  virtual bool Open(const ManifestFile& file, std::string& error) = 0;
  virtual bool Write(const char* data, std::size_t length, std::string& error) = 0;
  virtual bool Close(std::string& error) = 0;
};

// Reads the archive at `path` through, checking as it goes:
//   - the first entry is the manifest and reads as one (ParseManifest);
//   - every other entry is a plain file (no link, folder or device) with a
//     plain name (no "/", "\", "..", no absolute name) that the manifest
//     lists, appears once, and has the manifest's size and SHA-256;
//   - every file the manifest lists is there.
//   - no file gives more bytes than its manifest line, and the whole
//     stream inflates to no more than the manifest accounts for;
//   - with `company_sizes_only`, every listed size is one a company file
//     can have (SizeRefusal), judged before any file is read;
//   - the compressed stream is whole to its end (gzip CRC-32 and length).
// The archive is inflated once. Each file's bytes go to `sink` (none: only
// checked). A sink sees the bytes of an entry before its checksum is
// compared, so a caller that writes them must throw them away when the
// read fails. Returns the manifest, or nullopt with the reason in `error`.
std::optional<Manifest> ReadArchive(const std::string& path, EntrySink* sink, std::string& error,
                                    bool company_sizes_only = false);

}  // namespace backup

#endif  // BACKUP_ARCHIVE_H_
