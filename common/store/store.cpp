// Data files of the record store, and the store's start-up.
//
// Data file layout. All integers little-endian. Record n starts at
// byte n * record_length; record 0 is the header:
//   offset width  meaning
//        0     4  first free record, -1 when the free list is empty
//        4     4  free record count
//        8     4  root page (index files only; 0 in a data file)
//       12     2  record length, checked on open
//       14   ...  zero fill up to record_length
// A deleted record begins with the previous first-free number (never 0), so a
// scan tells live records (status 0) from free ones. The rest of a deleted
// record is whatever the work buffer held.
#include "common/store/store.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "common/store/fatal.h"
#include "common/store/held_pages.h"
#include "common/store/int_codec.h"
#include "common/store/store_internal.h"
#include "platform/os.h"

namespace store {

bool StoreOk = true;
std::int16_t StoreErrorCode = 0;
void (*StoreErrorHook)() = nullptr;

namespace internal {

constinit StoreState the_state = InitialState();
std::uint8_t cache_pages[kCacheSlots][PageSize(kMaxKeyLen)];

void ResetState(StoreState& state) {
  std::memset(state.work_buffer, 0, sizeof state.work_buffer);
  std::memset(cache_pages, 0, sizeof cache_pages);
  for (int i = 0; i < kCacheSlots; ++i) {
    state.slots[i].owner = nullptr;
    state.slots[i].page_number = 0;
    state.slots[i].modified = false;
    state.use_list[i] = static_cast<std::uint8_t>(i);
    state.bucket_next[i] = -1;
  }
  for (std::int8_t& first : state.bucket_first) first = -1;
  state.depth = 0;
  state.outer_name = "";
  state.inner_name = "";
  state.in_error = false;
  state.pinned[0] = state.pinned[1] = -1;
  ResetHeldPages();
}

namespace {

// Size of the open file in whole records, or -1 when it cannot be had.
std::int64_t WholeRecords(int fd, int record_length) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return -1;
  return static_cast<std::int64_t>(info.st_size) / record_length;
}

// Bumped whenever a file is created over an old one: the old one may be
// open in another handle, whose known size is then too large. Reading a
// mapping past the end of its file would stop the program.
std::uint32_t truncation_epoch = 0;

int BindDescriptor(DataFile& file, int fd, int record_length) {
  if (fd < 0) return platform::PcErrorFromErrno(errno);
  file.fd = fd;
  file.record_length = static_cast<std::uint16_t>(record_length);
  file.bookkeeping->known_size = -1;
  return 0;
}

// Mapped length for a file that must show at least `bytes`: room to grow,
// so a growing file is seldom mapped again.
std::size_t ViewLengthFor(std::int64_t bytes) {
  constexpr std::int64_t kMinimum = std::int64_t{1} << 20;
  const std::int64_t page = ::sysconf(_SC_PAGESIZE) > 0 ? ::sysconf(_SC_PAGESIZE) : 4096;
  const std::int64_t wanted = bytes * 2 > kMinimum ? bytes * 2 : kMinimum;
  return static_cast<std::size_t>((wanted + page - 1) / page * page);
}

}  // namespace

void DropView(DataFile& file) {
  FileBookkeeping& kept = *file.bookkeeping;
  if (kept.view != nullptr) {
    ::munmap(const_cast<std::uint8_t*>(kept.view), kept.view_length);
  }
  kept.view = nullptr;
  kept.view_length = 0;
}

const std::uint8_t* MappedRecord(DataFile& file, std::int32_t record_number) {
  FileBookkeeping& kept = *file.bookkeeping;
  if (record_number < 0 || file.fd < 0 || !kept.can_map) return nullptr;
  if (kept.known_size < 0 || kept.size_epoch != truncation_epoch) {
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) return nullptr;
    kept.known_size = static_cast<std::int64_t>(info.st_size);
    kept.size_epoch = truncation_epoch;
  }
  const std::int64_t start = std::int64_t{record_number} * file.record_length;
  const std::int64_t end = start + file.record_length;
  if (end > kept.known_size) return nullptr;
  if (static_cast<std::uint64_t>(end) > kept.view_length) {
    DropView(file);
    const std::size_t length = ViewLengthFor(end);
    void* view = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, file.fd, 0);
    if (view == MAP_FAILED) {
      kept.can_map = false;  // pread serves this file from now on
      return nullptr;
    }
    kept.view = static_cast<const std::uint8_t*>(view);
    kept.view_length = length;
  }
  StoreErrorCode = 0;  // as a successful record transfer leaves it
  return kept.view + start;
}

bool IsFree(const DataFile& file, std::int32_t record_number) {
  const std::vector<std::uint64_t>& bits = file.bookkeeping->free_bits;
  const auto word = static_cast<std::size_t>(record_number) / 64;
  return record_number >= 0 && word < bits.size() && ((bits[word] >> (record_number % 64)) & 1u);
}

void MarkFree(DataFile& file, std::int32_t record_number, bool is_free) {
  if (record_number < 0) return;
  std::vector<std::uint64_t>& bits = file.bookkeeping->free_bits;
  const auto word = static_cast<std::size_t>(record_number) / 64;
  if (word >= bits.size()) {
    if (!is_free) return;
    // Room for the whole file at once, so a run of deletions grows it once.
    const std::size_t wanted = static_cast<std::size_t>(file.record_count) / 64 + 1;
    bits.resize(wanted > word ? wanted : word + 1, 0);
  }
  const std::uint64_t bit = std::uint64_t{1} << (record_number % 64);
  bits[word] = is_free ? bits[word] | bit : bits[word] & ~bit;
}

void ResetHandle(DataFile& file, const std::string& name) {
  DropView(file);
  file.bookkeeping->can_map = true;
  file.bookkeeping->known_size = -1;
  file.bookkeeping->free_bits.clear();
  file.bookkeeping->free_pages_checked = false;
  file.bookkeeping->read_only = false;
  if (file.fd >= 0) ::close(file.fd);
  file.fd = -1;
  file.name = name.substr(0, kMaxNameLength);
  file.first_free = 0;
  file.free_count = 0;
  file.root_page = 0;
  file.record_length = 0;
  file.record_count = 0;
}

// Pages held for writing reach their files before any file is created: a
// file made over one of them must not receive them afterwards.
int CreateBound(DataFile& file, const std::string& name, int record_length) {
  WriteAllHeldPages();
  const std::string path = platform::ResolveName(name);
  ++truncation_epoch;
  // Company files hold names, addresses and pay: their owner's alone.
  return BindDescriptor(file, platform::CreateFileNoFollow(path, true, 0600), record_length);
}

int OpenBound(DataFile& file, const std::string& name, int record_length, bool read_only) {
  const std::string path = platform::ResolveName(name);
  const int mode = read_only ? O_RDONLY : O_RDWR;
  file.bookkeeping->read_only = read_only;
  return BindDescriptor(file, ::open(path.c_str(), mode | O_CLOEXEC), record_length);
}

void WriteHeader(DataFile& file) {
  StoreState& state = State();
  std::memset(state.work_buffer, 0, sizeof state.work_buffer);
  PutInt32(state.work_buffer + 0, file.first_free);
  PutInt32(state.work_buffer + 4, file.free_count);
  PutInt32(state.work_buffer + 8, file.root_page);
  PutUint16(state.work_buffer + 12, file.record_length);
  WriteRecord(file, 0, state.work_buffer);
}

// Loads the header fields and the record count; the caller compares the
// stored record length (left in the handle) with the one it expects. A file
// made with a shorter record may be smaller than one record of the expected
// length, so the length field is looked at first: the mismatch is the error
// to report, not the short read.
void ReadHeader(DataFile& file) {
  StoreState& state = State();
  const int expected_length = file.record_length;
  std::uint8_t peek[kHeaderBytes];
  if (::pread(file.fd, peek, kHeaderBytes, 0) == kHeaderBytes) {
    const int stored_length = GetUint16(peek + 12);
    if (stored_length != expected_length) {
      file.record_length = static_cast<std::uint16_t>(stored_length);
      return;
    }
  }
  ReadRecord(file, 0, state.work_buffer);
  file.first_free = GetInt32(state.work_buffer + 0);
  file.free_count = GetInt32(state.work_buffer + 4);
  file.root_page = GetInt32(state.work_buffer + 8);
  file.record_length = GetUint16(state.work_buffer + 12);
  const std::int64_t records = WholeRecords(file.fd, expected_length);
  if (records < 0) {
    StoreErrorCode = static_cast<std::int16_t>(platform::PcErrorFromErrno(errno));
    Check(file, 0);
  }
  if (records > INT32_MAX) Damaged(file, 0);
  file.record_count = static_cast<std::int32_t>(records);
}

bool HeaderIsPossible(const DataFile& file, bool is_index) {
  const std::int32_t count = file.record_count;
  const bool free_ok =
      file.first_free == -1 || (file.first_free >= 1 && file.first_free < count);
  const bool count_ok = file.free_count >= 0 && file.free_count < count;
  const bool root_ok = !is_index || (file.root_page >= 0 && file.root_page < count);
  return free_ok && count_ok && root_ok;
}

namespace {

// The link at the start of free record `record_number`.
std::int32_t LinkOf(DataFile& file, std::int32_t record_number) {
  const std::uint8_t* mapped = MappedRecord(file, record_number);
  if (mapped != nullptr) return GetInt32(mapped);
  StoreState& state = State();
  ReadRecord(file, record_number, state.work_buffer);
  return GetInt32(state.work_buffer);
}

bool LinkIsPossible(const DataFile& file, std::int32_t link) {
  return link == -1 || (link >= 1 && link < file.record_count);
}

}  // namespace

void LoadFreeList(DataFile& file) {
  std::int32_t number = file.first_free;
  while (number != -1 && number >= 1 && number < file.record_count && !IsFree(file, number)) {
    const std::int32_t link = LinkOf(file, number);
    if (!LinkIsPossible(file, link)) break;
    MarkFree(file, number, true);
    number = link;
  }
}

std::int32_t TakeRecordNumber(DataFile& file) {
  if (file.first_free == -1) {
    if (file.record_count == INT32_MAX) Damaged(file, file.record_count);
    return file.record_count++;
  }
  const std::int32_t number = file.first_free;
  // A head the walk at open did not reach as a sound free record (a stale
  // header naming a record since reused, a loop) may be a record in use.
  if (number < 1 || number >= file.record_count || !IsFree(file, number)) Damaged(file, number);
  StoreState& state = State();
  ReadRecord(file, number, state.work_buffer);
  const std::int32_t link = GetInt32(state.work_buffer);
  // A link of 0 (a live record) or beyond the file would hand out the
  // header or a record in use.
  if (!LinkIsPossible(file, link)) Damaged(file, number);
  file.first_free = link;
  --file.free_count;
  MarkFree(file, number, false);
  return number;
}

}  // namespace internal

using internal::State;

DataFile::DataFile() : bookkeeping(std::make_unique<internal::FileBookkeeping>()) {}

DataFile::~DataFile() {
  internal::DropView(*this);
  if (fd >= 0) ::close(fd);
}

void InitStore() {
  StoreOk = true;
  StoreErrorCode = 0;
  StoreErrorHook = nullptr;
  // The cache, its use list and the work buffer are static, so the memory
  // check of the original machine cannot fail here.
  internal::ResetState(State());
}

namespace {

// Length rules shared by MakeFile and OpenFile.
void CheckRecordLength(const DataFile& file, int record_length) {
  if (record_length > kMaxDataRecSize) {
    StoreErrorCode = 1000;
  } else if (record_length < kMinDataRecSize) {
    StoreErrorCode = 1001;
  }
  Check(file, 0);
}

}  // namespace

void MakeFile(DataFile& file, const std::string& name, int record_length) {
  StoreErrorCode = 0;
  StoreOperation operation("MakeFile");
  internal::ResetHandle(file, name);
  const int error = internal::CreateBound(file, name, record_length);
  StoreOk = (error == 0);
  if (!StoreOk) return;
  CheckRecordLength(file, record_length);
  file.first_free = -1;
  file.free_count = 0;
  file.root_page = 0;
  internal::WriteHeader(file);
  file.record_count = 1;
  StoreOk = true;
}

namespace {

void OpenDataFile(DataFile& file, const std::string& name, int record_length, bool read_only) {
  internal::ResetHandle(file, name);
  StoreErrorCode =
      static_cast<std::int16_t>(internal::OpenBound(file, name, record_length, read_only));
  StoreOk = (StoreErrorCode == 0);
  if (!StoreOk) return;
  CheckRecordLength(file, record_length);
  internal::ReadHeader(file);
  if (file.record_length != record_length) {
    StoreErrorCode = 1003;
    Check(file, 0);
  }
  if (!internal::HeaderIsPossible(file, false)) internal::Damaged(file, 0);
  internal::LoadFreeList(file);
}

}  // namespace

DataFileProbe ProbeDataFile(const std::string& name, int record_length, int& error_number) {
  error_number = 0;
  DataFile file;
  file.name = name.substr(0, internal::kMaxNameLength);
  file.fd = ::open(platform::ResolveName(name).c_str(), O_RDONLY | O_CLOEXEC);
  if (file.fd < 0) {
    error_number = platform::PcErrorFromErrno(errno);
    return DataFileProbe::kCannotOpen;
  }
  std::uint8_t header[internal::kHeaderBytes];
  if (::pread(file.fd, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header)) {
    return DataFileProbe::kDamaged;
  }
  if (GetUint16(header + 12) != record_length) return DataFileProbe::kWrongLength;
  const std::int64_t records = internal::WholeRecords(file.fd, record_length);
  if (records < 0) {
    error_number = platform::PcErrorFromErrno(errno);
    return DataFileProbe::kCannotOpen;
  }
  if (records < 1 || records > INT32_MAX) return DataFileProbe::kDamaged;
  // The same fields and rule the open applies.
  file.first_free = GetInt32(header + 0);
  file.free_count = GetInt32(header + 4);
  file.root_page = GetInt32(header + 8);
  file.record_count = static_cast<std::int32_t>(records);
  return internal::HeaderIsPossible(file, false) ? DataFileProbe::kSound : DataFileProbe::kDamaged;
}

void OpenFile(DataFile& file, const std::string& name, int record_length) {
  StoreOperation operation("OpenFile");
  OpenDataFile(file, name, record_length, false);
}

void OpenFileReadOnly(DataFile& file, const std::string& name, int record_length) {
  StoreOperation operation("OpenFileReadOnly");
  OpenDataFile(file, name, record_length, true);
}

namespace {

// A commit or close that fails on the way to the disk (full, quota, I/O)
// is a failed write of the file's records.
std::int16_t CommitError(int errno_value) {
  if (errno_value == ENOSPC || errno_value == EDQUOT || errno_value == EIO) return 101;
  return static_cast<std::int16_t>(platform::PcErrorFromErrno(errno_value));
}

}  // namespace

void CloseFile(DataFile& file) {
  StoreOperation operation("CloseFile");
  if (!file.bookkeeping->read_only) internal::WriteHeader(file);
  internal::DropView(file);
  const int result = ::close(file.fd);
  const int saved_errno = errno;
  file.fd = -1;  // the descriptor is gone even when close reports an error
  StoreErrorCode = result == 0 ? 0 : CommitError(saved_errno);
  Check(file, 0);
  StoreOk = true;
}

void FlushFile(DataFile& file) {
  StoreOperation operation("FlushFile");
  if (file.bookkeeping->read_only) {
    StoreOk = true;
    return;
  }
  internal::WriteHeader(file);
  if (::fsync(file.fd) != 0) {
    StoreErrorCode = CommitError(errno);
    Check(file, 0);
  }
  StoreOk = true;
}

void AddRec(DataFile& file, std::int32_t& record_number, const void* record) {
  StoreOperation operation("AddRec");
  record_number = internal::TakeRecordNumber(file);
  internal::WriteRecord(file, record_number, record);
  StoreOk = true;
}

void DeleteRec(DataFile& file, std::int32_t record_number) {
  StoreOperation operation("DeleteRec");
  internal::FreeRecord(file, record_number);
  StoreOk = true;
}

namespace {

// One record transfer at record_number * record_length of the record's first
// `length` bytes (normally all of it). A negative number cannot be
// positioned; a transfer that moves less than asked counts as none.
enum class Transfer { kRead, kWrite };

void TransferRecord(DataFile& file, std::int32_t record_number, void* buffer, Transfer kind,
                    std::size_t length) {
  // Whatever the system says went wrong (a full disk, an I/O error, a bad
  // descriptor), a transfer that did not move the whole record is a disk
  // read or write error.
  const std::int16_t nothing_moved = kind == Transfer::kRead ? 100 : 101;
  StoreErrorCode = 0;  // positioning a descriptor cannot fail but for a negative number
  if (kind == Transfer::kWrite && file.bookkeeping->read_only) {
    StoreErrorCode = 5;  // a program fault: this handle was opened for reading
    Check(file, record_number);
  }
  if (record_number < 0) {
    StoreErrorCode = nothing_moved;
    Check(file, record_number);
  }
  const off_t start =
      static_cast<off_t>(record_number) * static_cast<off_t>(file.record_length);
  off_t offset = start;
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < length) {
    const ssize_t moved = kind == Transfer::kRead
                              ? ::pread(file.fd, bytes + done, length - done, offset)
                              : ::pwrite(file.fd, bytes + done, length - done, offset);
    if (moved < 0 && errno == EINTR) continue;
    if (moved <= 0) break;
    done += static_cast<std::size_t>(moved);
    offset += moved;
  }
  internal::FileBookkeeping& kept = *file.bookkeeping;
  // The mapping may serve what was written; a short write still grew the file.
  if (kind == Transfer::kWrite && kept.known_size >= 0 && offset > kept.known_size) {
    kept.known_size = offset;
  }
  if (done < length) {
    StoreErrorCode = nothing_moved;
    Check(file, record_number);
  }
  // A record written past the end grows the file: the next AddRec must
  // not hand out its number again.
  if (kind == Transfer::kWrite && record_number >= file.record_count) {
    file.record_count = record_number + 1;
  }
}

}  // namespace

void GetRec(DataFile& file, std::int32_t record_number, void* buffer) {
  internal::ReadRecord(file, record_number, buffer);
  StoreOk = true;
}

void PutRec(DataFile& file, std::int32_t record_number, const void* record) {
  internal::WriteRecord(file, record_number, record);
  StoreOk = true;
}

namespace internal {

void ReadRecord(DataFile& file, std::int32_t record_number, void* buffer) {
  StoreOperation operation("GetRec");
  TransferRecord(file, record_number, buffer, Transfer::kRead, file.record_length);
}

void WriteRecord(DataFile& file, std::int32_t record_number, const void* record) {
  StoreOperation operation("PutRec");
  TransferRecord(file, record_number, const_cast<void*>(record), Transfer::kWrite,
                 file.record_length);
}

void FreeRecord(DataFile& file, std::int32_t record_number) {
  StoreOperation operation("DeleteRec");
  StoreState& state = State();
  PutInt32(state.work_buffer, file.first_free);
  WriteRecord(file, record_number, state.work_buffer);
  file.first_free = record_number;
  ++file.free_count;
  MarkFree(file, record_number, true);
}

void WriteRecordStart(DataFile& file, std::int32_t record_number, const void* record,
                      std::size_t length) {
  StoreOperation operation("PutRec");
  const FileBookkeeping& kept = *file.bookkeeping;
  const std::int64_t end =
      (std::int64_t{record_number} + 1) * static_cast<std::int64_t>(file.record_length);
  // Only a record the file already holds may be written in part: a new
  // last record must reach its full length, or the file would end short.
  if (record_number < 0 || kept.known_size < end || kept.size_epoch != truncation_epoch ||
      length > file.record_length) {
    length = file.record_length;
  }
  TransferRecord(file, record_number, const_cast<void*>(record), Transfer::kWrite, length);
}

}  // namespace internal

std::int32_t FileRecCount(const DataFile& file) { return file.record_count; }

bool IsFreeRecord(const DataFile& file, std::int32_t record_number) {
  return internal::IsFree(file, record_number);
}

std::int32_t UsedRecCount(const DataFile& file) {
  return file.record_count - file.free_count - 1;
}

}  // namespace store
