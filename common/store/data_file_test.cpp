#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "common/store/store.h"
#include "common/store/store_test_fixture.h"

namespace store {
namespace {

constexpr int kLength = 20;

using DataFileTest = StoreTest;

// A record whose first word is the live status 0 and whose last byte tells
// records apart.
std::vector<std::uint8_t> Record(std::uint8_t tag) {
  std::vector<std::uint8_t> record(kLength, 0);
  for (int i = 4; i < kLength; ++i) record[static_cast<std::size_t>(i)] = tag;
  return record;
}

void AddRecords(DataFile& file, int count) {
  for (int i = 1; i <= count; ++i) {
    std::int32_t number = 0;
    AddRec(file, number, Record(static_cast<std::uint8_t>(i)).data());
    ASSERT_EQ(i, number);
  }
}

TEST_F(DataFileTest, NewFileHoldsOnlyItsHeader) {
  DataFile file;
  const mode_t old_mask = ::umask(022);
  MakeFile(file, "NEW.DAT", kLength);
  ::umask(old_mask);
  ASSERT_TRUE(StoreOk);
  // A company's files hold names, addresses and pay: their owner's alone,
  // whatever the umask.
  struct stat info {};
  ASSERT_EQ(0, ::stat("NEW.DAT", &info));
  EXPECT_EQ(0600u, info.st_mode & 0777);
  EXPECT_EQ(1, FileRecCount(file));
  EXPECT_EQ(0, UsedRecCount(file));
  std::int32_t number = 0;
  AddRec(file, number, Record(7).data());
  EXPECT_EQ(1, number);
  CloseFile(file);

  const std::vector<std::uint8_t> expected_header = {
      0xFF, 0xFF, 0xFF, 0xFF,  // first free: none
      0, 0, 0, 0,              // free count
      0, 0, 0, 0,              // root page
      kLength, 0,              // record length
      0, 0, 0, 0, 0, 0};       // zero fill
  std::vector<std::uint8_t> bytes = FileBytes("NEW.DAT");
  ASSERT_EQ(2u * kLength, bytes.size());
  EXPECT_EQ(expected_header, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + kLength));
  EXPECT_EQ(Record(7), std::vector<std::uint8_t>(bytes.begin() + kLength, bytes.end()));
}

TEST_F(DataFileTest, FreeListIsLastInFirstOutAndLinksAreNeverZero) {
  DataFile file;
  MakeFile(file, "FREE.DAT", kLength);
  AddRecords(file, 10);
  DeleteRec(file, 5);
  DeleteRec(file, 9);
  EXPECT_EQ(11, FileRecCount(file));
  EXPECT_EQ(8, UsedRecCount(file));
  FlushFile(file);

  std::vector<std::uint8_t> bytes = FileBytes("FREE.DAT");
  EXPECT_EQ(9, Int32At(bytes, 0)) << "first free";
  EXPECT_EQ(2, Int32At(bytes, 4)) << "free count";
  EXPECT_EQ(-1, Int32At(bytes, 5 * kLength)) << "record 5 ends the list";
  EXPECT_EQ(5, Int32At(bytes, 9 * kLength)) << "record 9 links to 5";

  std::int32_t first = 0;
  std::int32_t second = 0;
  AddRec(file, first, Record(90).data());
  AddRec(file, second, Record(50).data());
  EXPECT_EQ(9, first);
  EXPECT_EQ(5, second);
  EXPECT_EQ(-1, file.first_free);
  EXPECT_EQ(11, FileRecCount(file)) << "the file did not grow";
  EXPECT_EQ(10, UsedRecCount(file));
  std::vector<std::uint8_t> record(kLength);
  GetRec(file, 5, record.data());
  EXPECT_EQ(Record(50), record);
  CloseFile(file);
}

TEST_F(DataFileTest, HeaderOnDiskChangesOnlyAtCloseAndFlush) {
  DataFile file;
  MakeFile(file, "HDR.DAT", kLength);
  AddRecords(file, 3);
  DeleteRec(file, 2);
  EXPECT_EQ(-1, Int32At(FileBytes("HDR.DAT"), 0)) << "header written before close";
  CloseFile(file);
  EXPECT_EQ(2, Int32At(FileBytes("HDR.DAT"), 0));

  OpenFile(file, "HDR.DAT", kLength);
  ASSERT_TRUE(StoreOk);
  EXPECT_EQ(2, file.first_free);
  EXPECT_EQ(1, file.free_count);
  EXPECT_EQ(4, FileRecCount(file));
  EXPECT_EQ(2, UsedRecCount(file));
  std::int32_t number = 0;
  AddRec(file, number, Record(2).data());
  EXPECT_EQ(2, number);
  CloseFile(file);
}

TEST_F(DataFileTest, ReadOnlyOpenLeavesTheFileAsItWas) {
  DataFile file;
  MakeFile(file, "RO.DAT", kLength);
  AddRecords(file, 3);
  DeleteRec(file, 2);
  FlushFile(file);  // the header on disk now names the free record
  // The handle stays open: the file is in use elsewhere and its header on
  // disk is behind the records (the way KELBWORK holds a company's files).
  std::int32_t number = 0;
  AddRec(file, number, Record(9).data());
  const std::vector<std::uint8_t> before = FileBytes("RO.DAT");
  // A write of the same bytes would still move the modification time.
  const timespec old_time{1, 0};
  const timespec times[2] = {old_time, old_time};
  ASSERT_EQ(0, ::utimensat(AT_FDCWD, "RO.DAT", times, 0));

  DataFile reader;
  OpenFileReadOnly(reader, "RO.DAT", kLength);
  ASSERT_TRUE(StoreOk);
  EXPECT_EQ(4, FileRecCount(reader));
  std::vector<std::uint8_t> record(kLength);
  GetRec(reader, 3, record.data());
  EXPECT_EQ(Record(3), record);
  FlushFile(reader);
  EXPECT_TRUE(StoreOk);
  CloseFile(reader);
  EXPECT_TRUE(StoreOk);
  EXPECT_EQ(before, FileBytes("RO.DAT"));
  struct stat info {};
  ASSERT_EQ(0, ::stat("RO.DAT", &info));
  EXPECT_EQ(1, info.st_mtim.tv_sec) << "the file was written";
  CloseFile(file);
}

TEST_F(DataFileTest, OpenCountsOnlyWholeRecordsAndFindsNamesWithoutRegardToCase) {
  DataFile file;
  MakeFile(file, "acme.dat", kLength);
  AddRecords(file, 2);
  CloseFile(file);
  {
    std::vector<std::uint8_t> bytes = FileBytes("acme.dat");
    bytes.resize(bytes.size() + kLength - 1, 0xAA);  // a torn last record
    WriteBytes("acme.dat", bytes);
  }
  OpenFile(file, "ACME.DAT", kLength);
  ASSERT_TRUE(StoreOk);
  EXPECT_EQ(3, FileRecCount(file));
  EXPECT_EQ("ACME.DAT", file.name);
  CloseFile(file);
  EXPECT_FALSE(std::filesystem::exists("ACME.DAT"));
}

TEST_F(DataFileTest, FilesThatCannotBeOpenedOrMadeAreOrdinaryOutcomes) {
  DataFile file;
  OpenFile(file, "MISSING.DAT", kLength);
  EXPECT_FALSE(StoreOk);
  EXPECT_EQ(2, StoreErrorCode);

  MakeFile(file, "NO_SUCH_DIR/X.DAT", kLength);
  EXPECT_FALSE(StoreOk);
  EXPECT_EQ(0, StoreErrorCode);
  EXPECT_FALSE(std::filesystem::exists("RECSTORE.ERR"));
}

// What an open would refuse (fatally) is told beforehand, without a stop.
TEST_F(DataFileTest, ProbeTellsWhatAnOpenWouldMakeOfTheFile) {
  DataFile file;
  MakeFile(file, "GOOD.DAT", kLength);
  AddRecords(file, 3);
  DeleteRec(file, 2);
  CloseFile(file);
  const std::vector<std::uint8_t> good = FileBytes("GOOD.DAT");
  auto with = [&good](std::size_t offset, std::uint8_t byte) {
    std::vector<std::uint8_t> bytes = good;
    bytes[offset] = byte;
    return bytes;
  };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    DataFileProbe expected;
  };
  const Case cases[] = {
      {"sound", good, DataFileProbe::kSound},
      {"torn last record", std::vector<std::uint8_t>(good.begin(), good.end() - 1), DataFileProbe::kSound},
      {"shorter than a header", std::vector<std::uint8_t>(good.begin(), good.begin() + 9),
       DataFileProbe::kDamaged},
      {"other record length", with(12, kLength + 1), DataFileProbe::kWrongLength},
      {"free list head past the end", with(0, 9), DataFileProbe::kDamaged},
      {"free count past the end", with(4, 7), DataFileProbe::kDamaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes("PROBE.DAT", c.bytes);
    int error = -1;
    EXPECT_EQ(c.expected, ProbeDataFile("PROBE.DAT", kLength, error));
    EXPECT_EQ(0, error);
  }
  int error = 0;
  EXPECT_EQ(DataFileProbe::kCannotOpen, ProbeDataFile("MISSING.DAT", kLength, error));
  EXPECT_EQ(2, error);
  EXPECT_FALSE(std::filesystem::exists("RECSTORE.ERR"));
}

TEST_F(DataFileTest, LongNamesAreKeptCutForTheReport) {
  DataFile file;
  const std::string name(70, 'N');
  MakeFile(file, name, kLength);
  ASSERT_TRUE(StoreOk);
  EXPECT_EQ(std::string(66, 'N'), file.name);
  CloseFile(file);
  // The file itself carries the whole name, never the cut one.
  EXPECT_TRUE(std::filesystem::exists(name));
  EXPECT_FALSE(std::filesystem::exists(std::string(66, 'N')));
}

TEST_F(DataFileTest, EveryOperationSetsStoreOk) {
  DataFile file;
  MakeFile(file, "OK.DAT", kLength);
  AddRecords(file, 2);
  const std::vector<std::uint8_t> record = Record(1);
  std::vector<std::uint8_t> buffer(kLength);
  std::int32_t number = 0;
  struct Case {
    const char* call;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"AddRec", [&] { AddRec(file, number, record.data()); }},
      {"GetRec", [&] { GetRec(file, 1, buffer.data()); }},
      {"PutRec", [&] { PutRec(file, 1, record.data()); }},
      {"DeleteRec", [&] { DeleteRec(file, 2); }},
      {"FlushFile", [&] { FlushFile(file); }},
      {"CloseFile", [&] { CloseFile(file); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    StoreOk = false;
    c.run();
    EXPECT_TRUE(StoreOk);
  }
}

TEST_F(DataFileTest, PutRecPastTheEndGrowsTheRecordCount) {
  DataFile file;
  MakeFile(file, "GROW.DAT", kLength);
  AddRecords(file, 2);
  PutRec(file, 5, Record(5).data());
  EXPECT_EQ(6, FileRecCount(file));
  std::int32_t number = 0;
  AddRec(file, number, Record(6).data());
  EXPECT_EQ(6, number) << "record 5 was just written";
  std::vector<std::uint8_t> record(kLength);
  GetRec(file, 5, record.data());
  EXPECT_EQ(Record(5), record);
  CloseFile(file);
}

TEST_F(DataFileTest, RootFieldOfADataFileIsNotChecked) {
  DataFile file;
  MakeFile(file, "ROOT.DAT", kLength);
  AddRecords(file, 1);
  CloseFile(file);
  std::vector<std::uint8_t> bytes = FileBytes("ROOT.DAT");
  bytes[8] = 0x39;  // root 12345: meaningless in a data file
  bytes[9] = 0x30;
  WriteBytes("ROOT.DAT", bytes);
  OpenFile(file, "ROOT.DAT", kLength);
  EXPECT_TRUE(StoreOk);
  EXPECT_EQ(2, FileRecCount(file));
  CloseFile(file);
}

// Past 65,535 records a free-list link can be a multiple of 65,536, whose
// first two bytes read as a status of 0; the free list itself tells.
TEST_F(DataFileTest, FreeRecordsAreKnownFromTheListNotFromTheirFirstBytes) {
  constexpr std::int32_t kLast = 65537;
  DataFile file;
  MakeFile(file, "BIG.DAT", kLength);
  AddRecords(file, 3);
  PutRec(file, kLast, Record(9).data());  // records 4..65536 stay zero (a sparse file)
  DeleteRec(file, 65536);
  DeleteRec(file, kLast);  // its link, 65,536, is 00 00 01 00 on disk
  DeleteRec(file, 2);
  std::vector<std::uint8_t> record(kLength);
  GetRec(file, kLast, record.data());
  ASSERT_EQ(0, record[0] | record[1]) << "the link reads as a live status";
  auto free_records = [&file] {
    std::vector<std::int32_t> numbers;
    for (std::int32_t n = 0; n < FileRecCount(file); ++n) {
      if (IsFreeRecord(file, n)) numbers.push_back(n);
    }
    return numbers;
  };
  const std::vector<std::int32_t> expected = {2, 65536, kLast};
  EXPECT_EQ(expected, free_records()) << "kept in step by DeleteRec";
  CloseFile(file);

  OpenFile(file, "BIG.DAT", kLength);
  EXPECT_EQ(expected, free_records()) << "walked at open";
  std::int32_t number = 0;
  AddRec(file, number, Record(1).data());
  EXPECT_EQ(2, number);
  AddRec(file, number, Record(1).data());
  EXPECT_EQ(kLast, number);
  EXPECT_EQ(std::vector<std::int32_t>{65536}, free_records()) << "kept in step by AddRec";
  CloseFile(file);
}

// A header left stale by a program that stopped without closing can name a
// record that has since been reused. The file still opens and reads; that
// record is not taken as free, and handing it out is refused.
TEST_F(DataFileTest, StaleFreeListHeadIsNeitherFreeNorHandedOut) {
  DataFile file;
  MakeFile(file, "STALE.DAT", kLength);
  AddRecords(file, 3);
  DeleteRec(file, 2);
  CloseFile(file);
  OpenFile(file, "STALE.DAT", kLength);
  std::int32_t number = 0;
  std::vector<std::uint8_t> live = Record(2);
  live[2] = 5;  // a live record's first bytes: status 0, then its own data
  AddRec(file, number, live.data());
  ASSERT_EQ(2, number);
  FlushFile(file);
  {  // as if the program had stopped here: the header on disk still names 2

    std::vector<std::uint8_t> bytes = FileBytes("STALE.DAT");
    bytes[0] = 2;
    bytes[1] = bytes[2] = bytes[3] = 0;
    bytes[4] = 1;
    WriteBytes("STALE.DAT", bytes);
  }
  DataFile again;
  OpenFile(again, "STALE.DAT", kLength);
  ASSERT_TRUE(StoreOk);
  EXPECT_FALSE(IsFreeRecord(again, 2));
  EXPECT_EXIT(AddRec(again, number, Record(4).data()), testing::ExitedWithCode(0), "");
  EXPECT_EQ("Error 1006: File is damaged", ReportBody().at(1));
  EXPECT_EQ("Record: 2", ReportBody().at(4));
  CloseFile(file);
  CloseFile(again);
}

}  // namespace
}  // namespace store
