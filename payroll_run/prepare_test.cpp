#include "payroll_run/prepare.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/store/store.h"
#include "payroll_data/demo_company.h"
#include "payroll_data/employee_files.h"
#include "payroll_data/uncalculated_pay.h"
#include "payroll_data/w4_files.h"
#include "platform/console.h"

namespace payroll_run {
namespace {

using payroll::EmployeeRecord;
namespace fs = std::filesystem;

TEST(ParseLastPrepare, DateAndMonthOfTheFirstLine) {
  struct Case {
    std::optional<std::string> line;
    std::string date;
    int month;
  };
  const Case cases[] = {
      {std::nullopt, "00/00/00", 12},  // never prepared
      {"03/28/91", "03/28/91", 3},
      {"12/27/91 and more", "12/27/91", 12},
      {" 4/04/91", " 4/04/91", 4},  // leading blank skipped
      {"4/04/91", "4/04/91", 0},    // "4/" is not a number
      {"", "", 0},
      {"xx/01/91", "xx/01/91", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line.value_or("<missing>"));
    LastPrepare last = ParseLastPrepare(c.line);
    EXPECT_EQ(c.date, last.date);
    EXPECT_EQ(c.month, last.month);
  }
}

TEST(LevelFor, FollowsTheCalendar) {
  struct Case {
    const char* last_prepare;
    const char* working_date;
    int level;
  };
  const Case cases[] = {
      {"03/28/91", "04/04/91", 3},  // a new quarter
      {"04/25/91", "05/02/91", 2},  // the next month of the quarter
      {"11/30/91", "12/01/91", 2},
      {"04/25/91", "06/06/91", 2},  // a month skipped: April's totals go too
      {"03/28/91", "05/02/91", 3},  // a month skipped into the next quarter
      {"01/15/91", "09/01/91", 3},  // quarters skipped
      {"12/27/91", "01/03/92", 3},  // a new year: December's totals go
      {"06/30/90", "06/30/91", 3},  // the same month a year later
      {"04/01/91", "04/25/91", 1},  // the same month
      {"05/01/91", "04/25/91", 1},  // an earlier month
      {"01/03/92", "12/27/91", 1},  // an earlier year
      {"00/00/00", "04/04/91", 1},  // never prepared
      {" 3/28/91", "04/04/91", 3},  // a leading blank in the MPD month
      {"03/28/91", "4/04/91", 1},   // a one-digit month does not read
      {"", "04/04/91", 1},
      {"xx/01/91", "04/01/91", 1},
      {"03/28/91", "04/04/9", 1},
      {"13/01/91", "04/01/92", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.last_prepare) + " -> " + c.working_date);
    EXPECT_EQ(c.level, LevelFor(c.last_prepare, c.working_date));
  }
}

// Offsets of the PeriodTotals fields that are cleared in every column, and
// the deduction arrays, as the record layout places them.
constexpr int kClearedTotalsOffsets[] = {331, 817, 355, 379, 403, 433, 469, 493, 517,
                                         541, 565, 769, 793, 307, 259, 211, 235};
constexpr int kRegularHoursOffset = 187;
constexpr int kDeductionsCurrentOffset = 625;  // then MTD at 661, QTD at 697

// True for every byte that a preparation at `level` must set to zero.
std::vector<bool> ClearedBytes(int level) {
  std::vector<bool> cleared(payroll::kEmployeeRecordLength, false);
  auto mark = [&](int offset, int width) {
    for (int i = 0; i < width; ++i) cleared[offset + i] = true;
  };
  for (int column = 0; column < level; ++column) {
    for (int offset : kClearedTotalsOffsets) mark(offset + 6 * column, 6);
    mark(kDeductionsCurrentOffset + 36 * column, 36);
    if (column > 0) mark(kRegularHoursOffset + 6 * column, 6);
  }
  return cleared;
}

std::vector<std::uint8_t> Bytes(const EmployeeRecord& record) {
  std::vector<std::uint8_t> bytes(sizeof record);
  std::memcpy(bytes.data(), &record, sizeof record);
  return bytes;
}

// A record with no zero byte, so every cleared byte shows.
EmployeeRecord PatternRecord(int seed) {
  std::vector<std::uint8_t> bytes(payroll::kEmployeeRecordLength);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(1 + (i * 7 + seed) % 250);
  EmployeeRecord record;
  std::memcpy(&record, bytes.data(), sizeof record);
  return record;
}

// Compares a record with its original: zero where `cleared`, unchanged
// elsewhere. Reports the first offsets that differ.
void ExpectClearedExactly(const std::vector<std::uint8_t>& before, const EmployeeRecord& after,
                          const std::vector<bool>& cleared) {
  std::vector<std::uint8_t> now = Bytes(after);
  std::ostringstream wrong;
  int wrong_count = 0;
  for (std::size_t i = 0; i < now.size(); ++i) {
    std::uint8_t expected = cleared[i] ? 0 : before[i];
    if (now[i] != expected && wrong_count++ < 8) wrong << " " << i;
  }
  EXPECT_EQ(0, wrong_count) << "bytes differ at offsets" << wrong.str();
}

TEST(ClearForLevel, ClearsItsColumnsAndNothingElse) {
  for (int level : {kClearPeriod, kClearMonth, kClearQuarter}) {
    SCOPED_TRACE(level);
    EmployeeRecord record = PatternRecord(level);
    std::vector<std::uint8_t> before = Bytes(record);
    ClearForLevel(record, level);
    // RegularHours.Current and every YTD member are outside the mask.
    ExpectClearedExactly(before, record, ClearedBytes(level));
  }
}

class PrepareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store::InitStore();
    backend_ = &platform::UseTestBackend();
    dir_ = fs::path(::testing::TempDir()) /
           ("prepare_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    work_file_ = (dir_ / "ACME").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Three employees, each with every byte a nonzero pattern except the
  // status word; the second is then deleted, as the employee editor would.
  void MakeCompany() {
    for (int i = 0; i < 3; ++i) {
      EmployeeRecord record = PatternRecord(10 + i);
      record.Status = 0;
      record.EmployeeNo = std::string("E000") + char('1' + i);
      record.PayType = i == 2 ? "U" : "H";
      records_.push_back(record);
    }
    ASSERT_TRUE(payroll::WriteEmployeeFiles(work_file_, records_));
    payroll::EmployeeFiles files;
    ASSERT_TRUE(payroll::OpenEmployeeFiles(files, work_file_));
    std::int32_t deleted = 2;
    std::string code = records_[1].EmployeeNo.str();
    std::string name_key = payroll::NameKey(records_[1]);
    store::DeleteKey(files.code_index, deleted, code);
    store::DeleteKey(files.name_index, deleted, name_key);
    store::DeleteRec(files.data, deleted);
    payroll::CloseEmployeeFiles(files);
  }

  std::vector<EmployeeRecord> ReadRecords() {
    EXPECT_TRUE(std::filesystem::exists(work_file_ + ".DAT"));
    return payroll::ReadEverySlot(work_file_);
  }

  void WriteMpd(const std::string& line) {
    std::ofstream(work_file_ + ".MPD", std::ios::binary) << line << "\r\n";
  }

  std::optional<std::string> MpdContents() {
    std::ifstream in(work_file_ + ".MPD", std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  platform::TestBackend* backend_ = nullptr;
  fs::path dir_;
  std::string work_file_;
  std::vector<EmployeeRecord> records_;
};

TEST_F(PrepareTest, ClearingLevelShowsItsMessage) {
  struct Case {
    std::optional<std::string> mpd;
    const char* working_date;
    int level;
    std::string message;
  };
  const Case cases[] = {
      {std::nullopt, "04/04/91", 1, ""},
      {"03/28/91", "04/04/91", 3, "Clearing Month and Quarter Totals"},
      {"04/25/91", "05/02/91", 2, "Clearing Month Totals"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.working_date);
    platform::UseTestBackend();
    fs::remove(work_file_ + ".MPD");
    if (c.mpd) WriteMpd(*c.mpd);
    EXPECT_EQ(c.level, ClearingLevel(work_file_, c.working_date));
    std::string expected = std::string(22, ' ') + c.message;
    expected.resize(platform::kColumns, ' ');
    EXPECT_EQ(expected, platform::TheScreen().RowText(13));
  }
}

TEST_F(PrepareTest, ClearsEveryRecordInUseAndWritesTheDateLast) {
  struct Case {
    std::optional<std::string> mpd;
    const char* working_date;
    int level;
  };
  const Case cases[] = {
      {std::nullopt, "04/04/91", 1},  // first preparation: the MPD file is created
      {"03/28/91", "04/04/91", 3},
      {"04/25/91", "05/02/91", 2},
      {"04/25/91", "06/06/91", 2},
      {"12/27/91", "01/03/92", 3},
      {"04/02/91", "04/25/91", 1},
      {"03/28/91", "4/04/91", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mpd.value_or("<no MPD>") + " -> " + c.working_date);
    records_.clear();
    MakeCompany();
    fs::remove(work_file_ + ".MPD");
    if (c.mpd) WriteMpd(*c.mpd);
    std::vector<EmployeeRecord> before = ReadRecords();
    ASSERT_EQ(3u, before.size());

    platform::TestBackend& backend = platform::UseTestBackend();
    const std::optional<PrepareSummary> summary = PreparePeriod(work_file_, c.working_date);
    ASSERT_TRUE(summary.has_value());
    EXPECT_EQ(c.level, summary->level);
    EXPECT_EQ(2, summary->employee_count);
    // A level's message stays up a second before it is removed.
    EXPECT_EQ(c.level == kClearPeriod ? 0 : 1000, backend.total_delay_ms());

    std::vector<EmployeeRecord> after = ReadRecords();
    ASSERT_EQ(3u, after.size());
    ExpectClearedExactly(Bytes(before[0]), after[0], ClearedBytes(c.level));
    EXPECT_EQ(Bytes(before[1]), Bytes(after[1])) << "the deleted record is passed over";
    ExpectClearedExactly(Bytes(before[2]), after[2], ClearedBytes(c.level));  // pay type U
    EXPECT_EQ(std::string(c.working_date) + "\r\n", MpdContents());
    EXPECT_EQ(std::string(80, ' '), platform::TheScreen().RowText(13));
    EXPECT_FALSE(platform::TheScreen().cursor_visible);
  }
}

TEST(PrepareSummaryLine, SaysWhatWasCleared) {
  EXPECT_EQ("Prepared 8 employees: month totals cleared", PrepareSummaryLine({kClearMonth, 8}));
  EXPECT_EQ("Prepared 1 employee: month and quarter totals cleared",
            PrepareSummaryLine({kClearQuarter, 1}));
  EXPECT_EQ("Prepared 0 employees: period figures cleared", PrepareSummaryLine({kClearPeriod, 0}));
}

TEST_F(PrepareTest, TwoPreparationsInOneMonthClearOnlyThePeriod) {
  MakeCompany();
  WriteMpd("03/28/91");
  PreparePeriod(work_file_, "04/04/91");
  std::vector<EmployeeRecord> before = ReadRecords();
  // Pay kept uncalculated last period is forgotten with the period.
  ASSERT_EQ(0, payroll::MarkUncalculated(work_file_, "00001", true));
  PreparePeriod(work_file_, "04/18/91");
  ExpectClearedExactly(Bytes(before[0]), ReadRecords()[0], ClearedBytes(kClearPeriod));
  EXPECT_EQ("04/18/91\r\n", MpdContents());
  EXPECT_TRUE(payroll::ReadUncalculated(work_file_).empty());
}

TEST_F(PrepareTest, MissingEmployeeFilesChangeNothing) {
  backend_->AddKeys({platform::KeyOf('x')});
  PreparePeriod(work_file_, "04/04/91");
  EXPECT_EQ(1, backend_->SoundCount(platform::SoundKind::kTone));
  EXPECT_EQ(0u, backend_->keys_left());
  EXPECT_EQ(std::nullopt, MpdContents());
  EXPECT_FALSE(fs::exists(work_file_ + ".DAT"));
}

TEST(ClearCompanionForLevel, ClearsItsColumnsOfTheRecordedWages) {
  for (int level : {kClearPeriod, kClearMonth, kClearQuarter}) {
    SCOPED_TRACE(level);
    payroll::EmployeeCompanion c = payroll::NewEmployeeCompanion("00001");
    c.Step3 = 500.00;
    for (auto field : payroll::kCompanionTotals) c.*field = {1.0, 2.0, 3.0, 4.0};
    ClearCompanionForLevel(c, level);
    for (auto field : payroll::kCompanionTotals) {
      const payroll::PeriodTotals& t = c.*field;
      EXPECT_EQ(0.0, double(t.Current));
      EXPECT_EQ(level >= kClearMonth ? 0.0 : 2.0, double(t.MTD));
      EXPECT_EQ(level >= kClearQuarter ? 0.0 : 3.0, double(t.QTD));
      EXPECT_EQ(4.0, double(t.YTD));
    }
    EXPECT_EQ(500.0, double(c.Step3));
  }
}

}  // namespace
}  // namespace payroll_run
