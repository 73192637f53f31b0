#include "payroll_run/posting.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/store/store.h"
#include "payroll_data/demo_company.h"
#include "payroll_data/employee_files.h"
#include "payroll_data/w4_files.h"
#include "payroll_run/calculation/round_to_cents.h"
#include "platform/console.h"

namespace payroll_run {
namespace {

using payroll::EmployeeRecord;
namespace fs = std::filesystem;

// Keeps rows 12 and 13 as they were each time the screen was shown, so the
// lines that PostPeriod and AskAddAgain erase again can be checked.
class CapturingBackend : public platform::TestBackend {
 public:
  using TestBackend::TestBackend;
  void Present(const platform::Screen& screen) override {
    shown.push_back({screen.RowText(12), screen.RowText(13)});
  }
  platform::Key ReadKey(const platform::Screen& screen) override {
    Present(screen);
    return TestBackend::ReadKey(screen);
  }
  std::vector<std::pair<std::string, std::string>> shown;
};

CapturingBackend& UseCapturingBackend(std::vector<platform::Key> keys = {}) {
  platform::UseTestBackend();  // a blank screen
  auto backend = std::make_unique<CapturingBackend>(std::move(keys));
  CapturingBackend& result = *backend;
  platform::InstallBackend(std::move(backend));
  return result;
}

std::string Row(int column, const std::string& text) {
  std::string row = std::string(column - 1, ' ') + text;
  row.resize(platform::kColumns, ' ');
  return row;
}

// The posted PeriodTotals fields with their offsets; hours are not rounded.
struct PostedField {
  const char* name;
  int offset;
  bool rounded;
};
constexpr PostedField kPostedFields[] = {
    {"RegularPay", 331, true},       {"VacationPay", 817, true},    {"BonusPay", 355, true},
    {"ReportedTips", 379, true},     {"CollectedTips", 403, true},  {"FedTax", 433, true},
    {"StateTax", 469, true},         {"FicaTax", 493, true},        {"MedicareTax", 517, true},
    {"LocalTax", 541, true},         {"SdiTax", 565, true},         {"TotalDeductions", 769, true},
    {"NetPay", 793, true},           {"CommissionPay", 307, true},  {"RegularHours", 187, false},
    {"VacationHours", 259, false}, {"OvertimeOneHours", 211, false},
    {"OvertimeTwoHours", 235, false},
};
constexpr int kDeductionsCurrentOffset = 625;  // MTD 661, QTD 697, YTD 733

double RealAt(const EmployeeRecord& record, int offset) {
  std::uint8_t bytes[6];
  std::memcpy(bytes, reinterpret_cast<const std::uint8_t*>(&record) + offset, 6);
  return store::DecodeReal(bytes);
}

void SetRealAt(EmployeeRecord& record, int offset, double value) {
  store::EncodeReal(value, reinterpret_cast<std::uint8_t*>(&record) + offset);
}

// Every posted figure filled: Current k + 0.006 (a thousandth-exact value
// that rounds up at the cents), totals 100 + k, 200 + k, 300 + k, where k
// numbers the figure. Bytes outside the figures carry a pattern.
EmployeeRecord FilledRecord(const std::string& code) {
  EmployeeRecord record = payroll::NewEmployee(code, "Ann", "Lee", 'H');
  std::memset(record.EditorBlock1.data(), 0x5A, record.EditorBlock1.size());
  std::memset(record.EditorBlock4.data(), 0xA5, record.EditorBlock4.size());
  record.PayRate = 12.34;
  int k = 0;
  auto fill = [&](int current_offset, int column_step) {
    ++k;
    SetRealAt(record, current_offset, k + 0.006);
    for (int column = 1; column <= 3; ++column) {
      SetRealAt(record, current_offset + column * column_step, 100.0 * column + k);
    }
  };
  for (const PostedField& field : kPostedFields) fill(field.offset, 6);
  for (int i = 0; i < 6; ++i) fill(kDeductionsCurrentOffset + 6 * i, 36);
  return record;
}

// Checks that `after` is `before` posted `times` times: each total plus
// times x Current (rounded to cents after each posting for money), every
// other byte unchanged.
void ExpectPosted(const EmployeeRecord& before, const EmployeeRecord& after, int times) {
  std::vector<bool> posted(sizeof(EmployeeRecord), false);
  auto check = [&](const std::string& name, int current_offset, int column_step, bool rounded) {
    double current = RealAt(before, current_offset);
    for (int column = 1; column <= 3; ++column) {
      int offset = current_offset + column * column_step;
      double expected = RealAt(before, offset);
      for (int i = 0; i < times; ++i) {
        expected += current;
        if (rounded) expected = std::round(expected * 100.0) / 100.0;
      }
      EXPECT_NEAR(expected, RealAt(after, offset), 1e-9) << name << " column " << column;
      for (int b = 0; b < 6; ++b) posted[offset + b] = true;
    }
  };
  for (const PostedField& field : kPostedFields) check(field.name, field.offset, 6, field.rounded);
  for (int i = 0; i < 6; ++i) {
    check("deduction " + std::to_string(i + 1), kDeductionsCurrentOffset + 6 * i, 36, true);
  }
  const auto* old_bytes = reinterpret_cast<const std::uint8_t*>(&before);
  const auto* new_bytes = reinterpret_cast<const std::uint8_t*>(&after);
  for (std::size_t i = 0; i < sizeof(EmployeeRecord); ++i) {
    if (!posted[i]) {
      ASSERT_EQ(old_bytes[i], new_bytes[i]) << "byte " << i << " changed";
    }
  }
}

TEST(PostRecord, AddsCurrentToEveryTotal) {
  EmployeeRecord before = FilledRecord("00001");
  EmployeeRecord after = before;
  PostRecord(after);
  ExpectPosted(before, after, 1);
}

TEST(PostRecord, RoundsMoneyButNotHours) {
  struct Case {
    const char* name;
    int offset;
    double current;
    double total;
    double expected;
  };
  const Case cases[] = {
      {"RegularHours", 187, 40.125, 0.0, 40.125},
      {"OvertimeOneHours", 211, 0.333, 0.333, 0.666},
      {"RegularPay", 331, 0.125, 10.00, 10.13},  // halves away from zero
      {"FedTax", 433, 76.346, 0.0, 76.35},
      {"NetPay", 793, -2.375, 0.0, -2.38},
      {"deduction 6", kDeductionsCurrentOffset + 30, -1500.004, -100.0, -1600.00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int step = c.offset >= kDeductionsCurrentOffset && c.offset < 661 ? 36 : 6;
    EmployeeRecord record{};
    SetRealAt(record, c.offset, c.current);
    for (int column = 1; column <= 3; ++column) SetRealAt(record, c.offset + column * step, c.total);
    PostRecord(record);
    for (int column = 1; column <= 3; ++column) {
      EXPECT_NEAR(c.expected, RealAt(record, c.offset + column * step), 1e-9) << "column " << column;
    }
    EXPECT_NEAR(c.current, RealAt(record, c.offset), 1e-9) << "Current is kept";
  }
}

// Posting's money sums must equal RoundToCents of the sum exactly, also for
// sums close to a half cent and for amounts in the millions.
TEST(PostRecord, MoneySumsMatchRoundToCents) {
  std::mt19937_64 random(20260101);
  const double scales[] = {1.0, 100.0, 10000.0, 1e6, 1e8, 1e10};
  const double endings[] = {0.0, 0.005, 0.004999, 0.0050001, 0.125, 0.0049999999, -0.005};
  for (int i = 0; i < 20000; ++i) {
    const double scale = scales[i % 6];
    double current = std::floor(std::uniform_real_distribution<double>(-scale, scale)(random)) +
                     endings[i % 7];
    double total = std::round(std::uniform_real_distribution<double>(-scale, scale)(random) * 100) / 100;
    EmployeeRecord record{};
    record.RegularPay.Current = current;
    record.RegularPay.MTD = total;
    record.DeductionsCurrent[0] = current;
    record.DeductionsYTD[0] = total;
    const double expected = payroll::RoundToCents(double(store::Real(total)) + double(store::Real(current)));
    PostRecord(record);
    ASSERT_EQ(double(store::Real(expected)), double(record.RegularPay.MTD)) << total << " + " << current;
    ASSERT_EQ(double(store::Real(expected)), double(record.DeductionsYTD[0])) << total << " + " << current;
  }
}

class PostingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store::InitStore();
    dir_ = fs::path(::testing::TempDir()) /
           ("posting_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    work_file_ = (dir_ / "ACME").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Employees 00001 (H), 00002 (deleted) and 00003 (U).
  void MakeCompany() {
    for (const char* code : {"00001", "00002", "00003"}) records_.push_back(FilledRecord(code));
    records_[2].PayType = "U";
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
    deleted_before_ = ReadRecords()[1];
  }

  std::vector<EmployeeRecord> ReadRecords() {
    EXPECT_TRUE(std::filesystem::exists(work_file_ + ".DAT"));
    return payroll::ReadEverySlot(work_file_);
  }

  // The posting command as the company file frame runs it.
  bool PostingCommand(const std::string& working_date) {
    payroll::EmployeeFiles files;
    EXPECT_TRUE(payroll::OpenEmployeeFiles(files, work_file_));
    bool go_ahead = AskAddAgain(work_file_, working_date);
    if (go_ahead) PostPeriod(files.data);
    payroll::CloseEmployeeFiles(files);
    if (go_ahead) WriteAddMarker(work_file_, working_date);
    return go_ahead;
  }

  std::optional<std::string> MarkerContents() {
    std::ifstream in(work_file_ + ".ADD", std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  void WriteMarker(const std::string& line) {
    std::ofstream(work_file_ + ".ADD", std::ios::binary) << line << "\r\n";
  }

  fs::path dir_;
  std::string work_file_;
  std::vector<EmployeeRecord> records_;
  EmployeeRecord deleted_before_{};
};

TEST_F(PostingTest, PostsRecordsInUseWithProgressAndClosingLines) {
  MakeCompany();
  CapturingBackend& backend = UseCapturingBackend();
  EXPECT_TRUE(PostingCommand("04/04/91"));

  std::vector<EmployeeRecord> after = ReadRecords();
  ASSERT_EQ(3u, after.size());
  ExpectPosted(records_[0], after[0], 1);
  EXPECT_EQ(0, std::memcmp(&deleted_before_, &after[1], sizeof(EmployeeRecord)))
      << "the deleted record is passed over";
  ExpectPosted(records_[2], after[2], 1);  // pay type U

  // The first employee is shown at once; the next comes well within the
  // progress interval, so the closing lines are shown next.
  ASSERT_EQ(2u, backend.shown.size());
  EXPECT_EQ(Row(25, "Working on employee 00001"), backend.shown[0].first);
  EXPECT_EQ(Row(25, "Finished adding the totals."), backend.shown[1].first);
  EXPECT_EQ(Row(25, "Cleaning and closing files."), backend.shown[1].second);
  EXPECT_EQ(std::string(80, ' '), platform::TheScreen().RowText(12));
  EXPECT_EQ(std::string(80, ' '), platform::TheScreen().RowText(13));
  EXPECT_EQ(0, backend.SoundCount(platform::SoundKind::kTone)) << "no question without a marker";
  EXPECT_EQ("04/04/91\r\n", MarkerContents());
}

TEST_F(PostingTest, ProgressIsShownAtMostEveryTenthOfASecond) {
  std::vector<EmployeeRecord> many(3000, payroll::DemoEmployees()[0]);
  for (std::size_t i = 0; i < many.size(); ++i) {
    char code[24];
    std::snprintf(code, sizeof code, "%05d", static_cast<int>(i + 1));
    many[i].EmployeeNo = code;
  }
  ASSERT_TRUE(payroll::WriteEmployeeFiles(work_file_, many));
  CapturingBackend& backend = UseCapturingBackend();
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(PostingCommand("04/04/91"));
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  // The first employee, one line per interval that passed, the last state.
  EXPECT_LE(backend.shown.size(), 2u + static_cast<std::size_t>(elapsed.count() / 100));
  EXPECT_EQ(Row(25, "Working on employee 00001"), backend.shown.front().first);
  EXPECT_EQ(Row(25, "Finished adding the totals."), backend.shown.back().first);
}

TEST_F(PostingTest, SecondPostingOnTheSameDateAsksFirst) {
  MakeCompany();
  UseCapturingBackend();
  ASSERT_TRUE(PostingCommand("04/04/91"));

  CapturingBackend& backend = UseCapturingBackend({platform::KeyOf('y')});
  EXPECT_TRUE(PostingCommand("04/04/91"));
  EXPECT_EQ(1, backend.SoundCount(platform::SoundKind::kTone));
  ASSERT_LE(2u, backend.shown.size());  // the tone, then the key
  EXPECT_EQ(Row(4, "It appears the totals were already added today do you want to ADD again?"),
            backend.shown[1].second);
  std::vector<EmployeeRecord> after = ReadRecords();
  ExpectPosted(records_[0], after[0], 2);
  ExpectPosted(records_[2], after[2], 2);

  // Declined: nothing posted, the marker stays as it was.
  WriteMarker("04/04/91 old");
  UseCapturingBackend({platform::kKeyEsc});
  EXPECT_FALSE(PostingCommand("04/04/91"));
  EXPECT_EQ(0, std::memcmp(&after[0], &ReadRecords()[0], sizeof(EmployeeRecord)));
  EXPECT_EQ("04/04/91 old\r\n", MarkerContents());
}

TEST_F(PostingTest, AskAddAgainAnswers) {
  struct Case {
    std::optional<std::string> marker;
    std::optional<platform::Key> key;  // nullopt: no question expected
    bool go_ahead;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, true},
      {"04/03/91", std::nullopt, true},  // another date (or the date changed)
      {"04/04/91", platform::KeyOf('y'), true},
      {"04/04/91", platform::KeyOf('Y'), true},
      {"04/04/91xyz", platform::KeyOf('Y'), true},  // only 8 characters count
      {"04/04/91", platform::KeyOf('n'), false},
      {"04/04/91", platform::KeyOf('x'), false},
      {"04/04/91", platform::kKeyEnter, false},
      {"04/04/91", platform::kKeyEsc, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.marker.value_or("<none>") + " key " +
                 (c.key ? std::to_string(c.key->ch) : std::string("none")));
    fs::remove(work_file_ + ".ADD");
    if (c.marker) WriteMarker(*c.marker);
    std::vector<platform::Key> keys;
    if (c.key) keys.push_back(*c.key);
    CapturingBackend& backend = UseCapturingBackend(keys);
    EXPECT_EQ(c.go_ahead, AskAddAgain(work_file_, "04/04/91"));
    EXPECT_EQ(0u, backend.keys_left());
    EXPECT_EQ(c.key ? 1 : 0, backend.SoundCount(platform::SoundKind::kTone));
    EXPECT_EQ(std::string(80, ' '), platform::TheScreen().RowText(13));
  }
}

TEST_F(PostingTest, EmptyEmployeeFileStillClosesAndMarks) {
  ASSERT_TRUE(payroll::WriteEmployeeFiles(work_file_, {}));
  CapturingBackend& backend = UseCapturingBackend();
  EXPECT_TRUE(PostingCommand("04/04/91"));
  ASSERT_EQ(1u, backend.shown.size());
  EXPECT_EQ(Row(25, "Finished adding the totals."), backend.shown[0].first);
  EXPECT_EQ(Row(25, "Cleaning and closing files."), backend.shown[0].second);
  EXPECT_EQ("04/04/91\r\n", MarkerContents());
  EXPECT_TRUE(ReadRecords().empty());
}

TEST_F(PostingTest, MarkerThatCannotBeWrittenStopsTheModule) {
  const std::string nowhere = (dir_ / "missing" / "ACME").string();
  EXPECT_EXIT(WriteAddMarker(nowhere, "04/04/91"),
              [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; },
              "Runtime error .*ACME\\.ADD");
}

// The recorded taxable wages post like the money totals: Current into
// MTD, QTD and YTD, each sum rounded to cents; Current stays.
TEST(PostCompanion, AddsCurrentToEveryRecordedTotal) {
  payroll::EmployeeCompanion c = payroll::NewEmployeeCompanion("00001");
  c.W4Kind = "N";
  double seed = 1.0;
  for (auto field : payroll::kCompanionTotals) {
    c.*field = {seed + 0.004, 10.0 * seed, 20.0 * seed, 30.0 * seed};
    seed += 1.0;
  }
  PostCompanion(c);
  seed = 1.0;
  for (auto field : payroll::kCompanionTotals) {
    SCOPED_TRACE(seed);
    const payroll::PeriodTotals& t = c.*field;
    EXPECT_NEAR(seed + 0.004, t.Current, 1e-9);
    EXPECT_DOUBLE_EQ(payroll::RoundToCents(11.0 * seed), t.MTD);
    EXPECT_DOUBLE_EQ(payroll::RoundToCents(21.0 * seed), t.QTD);
    EXPECT_DOUBLE_EQ(payroll::RoundToCents(31.0 * seed), t.YTD);
    seed += 1.0;
  }
  EXPECT_TRUE(payroll::IsFrom2020(c));
}

}  // namespace
}  // namespace payroll_run
