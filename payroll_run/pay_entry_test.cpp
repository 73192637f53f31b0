// Screen tests of the Enter command: the lookup's command bar and browsing,
// the left-hand entry box and the calculation box, run on the test backend
// against a small company on disk.
#include "payroll_run/pay_entry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/colors.h"
#include "common/screen/field.h"
#include "common/screen/test_keys.h"
#include "common/screen/window.h"
#include "common/store/store.h"
#include "payroll_data/demo_company.h"
#include "payroll_data/employee_files.h"
#include "payroll_data/uncalculated_pay.h"
#include "payroll_data/w4_files.h"
#include "payroll_run/calc_box.h"
#include "payroll_run/entry_fields.h"
#include "payroll_run/lookup.h"
#include "payroll_run/uncalculated_check.h"
#include "platform/console.h"

namespace payroll_run {
namespace {

using payroll::EmployeeRecord;
using payroll::NewEmployee;
using platform::FunctionKey;
using platform::kKeyDown;
using platform::kKeyEnter;
using platform::kKeyEsc;
using platform::kKeyPgDn;
using platform::kKeyPgUp;
using platform::kKeyUp;
using screen::testing::Keys;

constexpr char kWorkingDate[] = "04/05/91";
const platform::Key kF2 = FunctionKey(2);
const platform::Key kF9 = FunctionKey(9);
const platform::Key kF10 = FunctionKey(10);

// The screen at every key read.
class RecordingBackend : public platform::TestBackend {
 public:
  using TestBackend::TestBackend;
  platform::Key ReadKey(const platform::Screen& screen) override {
    shown.push_back(screen);
    return TestBackend::ReadKey(screen);
  }
  // How many key reads had `text` on the screen.
  int ReadsShowing(const std::string& text) const {
    int count = 0;
    for (const platform::Screen& screen : shown) {
      for (int row = 1; row <= platform::kRows; ++row) {
        if (screen.RowText(row).find(text) != std::string::npos) {
          ++count;
          break;
        }
      }
    }
    return count;
  }
  std::vector<platform::Screen> shown;
};

std::string Text(const platform::Screen& screen, int column, int row, int count) {
  return screen.RowText(row).substr(static_cast<std::size_t>(column - 1), static_cast<std::size_t>(count));
}

class PayEntryTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { store::InitStore(); }
  void SetUp() override {
    common::Colors() = common::ColorScheme{};
    const std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
    work_file_ = testing::TempDir() + "kelbp" + std::to_string(std::hash<std::string>{}(test) % 1000000);
    company_.federal = payroll::DemoFederalTable();
    company_.state = payroll::DemoStateTable();
    company_.local = payroll::DemoLocalTable();
    company_.employer = payroll::DemoEmployer();
    // Tables of the working date's year: Enter starts without the year warning.
    company_.has_federal_w4 = true;
    company_.federal_w4 = payroll::DemoFederalCompanion();
    company_.federal_w4.TaxYear = 1991;
  }
  void TearDown() override {
    if (files_.data.fd >= 0) payroll::CloseEmployeeFiles(files_);
    if (companion_file_.fd >= 0) store::CloseFile(companion_file_);
    for (const char* extension : {".DAT", ".IXC", ".IXN", ".UNC", ".DA2"}) {
      std::filesystem::remove(work_file_ + extension);
    }
  }

  void MakeCompany(const std::vector<EmployeeRecord>& employees) {
    ASSERT_TRUE(payroll::WriteEmployeeFiles(work_file_, employees));
    ASSERT_TRUE(payroll::OpenEmployeeFiles(files_, work_file_));
  }

  // The Enter command on the open files: `keys` start with the order letter.
  RecordingBackend& RunEnter(std::vector<platform::Key> keys) {
    auto backend = std::make_unique<RecordingBackend>(std::move(keys));
    RecordingBackend& ref = *backend;
    platform::InstallBackend(std::move(backend));
    try {
      RunEntryCommand(files_, company_, kWorkingDate,
                      companion_file_.fd >= 0 ? &companion_file_ : nullptr);
    } catch (const platform::KeysExhausted&) {
      ADD_FAILURE() << "ran out of keys after " << ref.shown.size() << " reads";
      while (screen::WindowCount() > 0) screen::EraseTopWindow();
    }
    EXPECT_EQ(0u, ref.keys_left());
    EXPECT_EQ(0, screen::WindowCount());
    return ref;
  }

  // Record `record_number` as the file holds it now.
  EmployeeRecord Stored(std::int32_t record_number) {
    EmployeeRecord record{};
    store::GetRec(files_.data, record_number, &record);
    return record;
  }

  // The code shown in the left-hand box at each read of the command bar.
  static std::vector<std::string> CodesAtBar(const RecordingBackend& backend) {
    std::vector<std::string> codes;
    for (const platform::Screen& screen : backend.shown) {
      if (Text(screen, 4, 22, 8) == "  Find  ") codes.push_back(Text(screen, 18, 2, 5));
    }
    return codes;
  }

  // W.DA2 with `companions` at record numbers 1, 2, ..., left open.
  void MakeCompanions(const std::vector<payroll::EmployeeCompanion>& companions) {
    store::MakeFile(companion_file_, payroll::EmployeeCompanionName(work_file_),
                    payroll::kEmployeeCompanionLength);
    ASSERT_TRUE(store::StoreOk);
    std::int32_t record_number = 1;
    for (const auto& c : companions) {
      payroll::WriteEmployeeCompanion(companion_file_, record_number++, c);
    }
  }

  std::string work_file_;
  payroll::EmployeeFiles files_;
  store::DataFile companion_file_;
  CompanyRecords company_;
};

EmployeeRecord Hourly(const char* code, const char* last_name, double rate) {
  EmployeeRecord e = NewEmployee(code, "PAT", last_name, 'H');
  e.PayRate = rate;
  e.OvertimeRateOne = rate * 1.5;
  e.RegularHours.Current = 40;
  return e;
}

// --- The lookup -----------------------------------------------------------

TEST_F(PayEntryTest, TheBarOpensOnQuitAndEnterEndsTheLookup) {
  MakeCompany({Hourly("00001", "ADAMS", 10)});
  RecordingBackend& backend = RunEnter(Keys({"c", kKeyEnter}));

  ASSERT_EQ(2u, backend.shown.size());
  const platform::Screen& bar = backend.shown[1];
  std::string block_line(80, '\xDB');
  block_line.replace(3, 45, "  Find    Enter    Quit    Next    Previous  ");
  block_line.replace(67, 9, "HELP <F1>");
  EXPECT_EQ(block_line, bar.RowText(22));
  EXPECT_EQ(0x70, bar.At(4, 22).attr);
  for (int column = 21; column < 29; ++column) EXPECT_EQ(0x07, bar.At(column, 22).attr) << column;
  EXPECT_EQ(0x70, bar.At(29, 22).attr);
  EXPECT_EQ("Quit this menu and return to main menu", Text(bar, 3, 24, 38));
  EXPECT_EQ("00001", Text(bar, 18, 2, 5));
  for (int row = 1; row <= platform::kRows; ++row) {
    EXPECT_EQ(std::string(80, ' '), platform::TheScreen().RowText(row)) << row;
  }
}

TEST_F(PayEntryTest, TheBarMovesRoundBothEndsAndRefusesOtherLetters) {
  MakeCompany({Hourly("00001", "ADAMS", 10), Hourly("00002", "BAKER", 10)});
  // Right twice from Quit lights Previous; Right again wraps to Find; Left
  // from Find wraps to Previous; Enter on it steps back (to the same one).
  RecordingBackend& backend = RunEnter(Keys({"c", platform::kKeyRight, platform::kKeyRight,
                                             platform::kKeyRight, platform::kKeyLeft, "z",
                                             kKeyEnter, "Q"}));
  EXPECT_EQ(1, backend.SoundCount(platform::SoundKind::kTone));
  ASSERT_EQ(8u, backend.shown.size());
  EXPECT_EQ("Find previous record in data file", Text(backend.shown[3], 3, 24, 33));
  EXPECT_EQ(0x07, backend.shown[4].At(4, 22).attr);  // Find lit after the wrap
  EXPECT_EQ(0x07, backend.shown[5].At(41, 22).attr);  // Previous lit again
  EXPECT_EQ(std::string(33, ' '), Text(backend.shown[4], 27, 24, 33));  // longer help line gone
  EXPECT_EQ((std::vector<std::string>{"00001", "00001", "00001", "00001", "00001", "00001", "00002"}),
            CodesAtBar(backend));
}

TEST_F(PayEntryTest, F1OnTheBarShowsBothPagesOfBox7AndRedrawsTheBar) {
  MakeCompany({Hourly("00001", "ADAMS", 10)});
  RecordingBackend& backend = RunEnter(Keys({"c", FunctionKey(1), "a", "b", "q"}));
  ASSERT_EQ(5u, backend.shown.size());
  EXPECT_NE(std::string::npos, backend.shown[2].RowText(6).find("FIND - The find function"));
  EXPECT_NE(std::string::npos, backend.shown[3].RowText(6).find("QUIT     - This will allow"));
  EXPECT_EQ(backend.shown[1].RowText(22), backend.shown[4].RowText(22));
  EXPECT_EQ(backend.shown[1].RowText(2), backend.shown[4].RowText(2));
}

TEST_F(PayEntryTest, BrowsingPassesOverUnemployedAndWrapsRoundBothEnds) {
  struct Case {
    const char* name;
    std::vector<const char*> pay_types;  // codes 00001, 00002, ...
    std::vector<platform::Key> keys;
    std::vector<std::string> codes_at_bar;
  };
  const Case cases[] = {
      {"wraps both ways",
       {"H", "U", "H", "S"},
       Keys({"c", "n", "n", "N", "p", kKeyPgUp, kKeyPgDn, kKeyEsc}),
       {"00001", "00003", "00004", "00001", "00004", "00003", "00004"}},
      {"first employees unemployed", {"U", "U", "C", "H"}, Keys({"c", "p", "q"}), {"00003", "00004"}},
      {"one employee left", {"U", "H", "U"}, Keys({"c", "n", "p", "q"}), {"00002", "00002", "00002"}},
      {"nobody on the payroll", {"U", "U"}, Keys({"c"}), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<EmployeeRecord> employees;
    for (std::size_t i = 0; i < c.pay_types.size(); ++i) {
      employees.push_back(NewEmployee("0000" + std::to_string(i + 1), "A", "B", c.pay_types[i][0]));
    }
    MakeCompany(employees);
    RecordingBackend& backend = RunEnter(c.keys);
    EXPECT_EQ(c.codes_at_bar, CodesAtBar(backend));
    payroll::CloseEmployeeFiles(files_);
  }
}

TEST_F(PayEntryTest, NameOrderBrowsesByNameAndGoesOnFromAnEmployeeFoundByCode) {
  MakeCompany({Hourly("00001", "ZED", 10), Hourly("00002", "ADAMS", 10), Hourly("00003", "MILLER", 10),
               Hourly("00004", "BROWN", 10)});
  // ADAMS, BROWN, MILLER, ZED. Found by code, MILLER is followed by ZED.
  RecordingBackend& backend = RunEnter(Keys({"n", "n", "f", "00003", kKeyEnter, "n", "q"}));
  EXPECT_EQ((std::vector<std::string>{"00002", "00004", "00003", "00001"}), CodesAtBar(backend));
}

// --- The display ----------------------------------------------------------

TEST_F(PayEntryTest, ShowEmployeeDrawsBothBoxes) {
  EmployeeRecord e = Hourly("10001", "LOPEZ", 18.5);
  e.FirstName = "MARIA";
  e.PayPeriods = 26;
  e.DateLastPaid = "";
  e.BonusPay.Current = 25;
  e.StandingDeductions[0] = 12.5;
  e.DeductionsCurrent[0] = 12.5;
  e.RegularPay.Current = 740;
  platform::InstallBackend(std::make_unique<platform::TestBackend>());
  const PayEntryContext context = MakePayEntryContext(company_, kWorkingDate);

  ShowEmployee(e, true, context);

  const platform::Screen& s = platform::TheScreen();
  EXPECT_EQ("\xDA", Text(s, 3, 1, 1));
  EXPECT_EQ("\xD9", Text(s, 42, 21, 1));
  EXPECT_EQ("\xBF", Text(s, 75, 1, 1));
  EXPECT_EQ("Employee No: 10001  Hourly      ", Text(s, 5, 2, 32));
  EXPECT_EQ("Last Name: LOPEZ", Text(s, 5, 3, 16));
  EXPECT_EQ("Regular Hours Worked:         40.000", Text(s, 5, 5, 36));
  EXPECT_EQ("Marital Status Fed : S      State: S", Text(s, 5, 10, 36));
  EXPECT_EQ("Pay Period: (Biweekly)            26", Text(s, 5, 11, 36));
  EXPECT_EQ("Overtime Rate One:             27.75", Text(s, 5, 13, 36));
  EXPECT_EQ("State:  0        California DE-4:  0", Text(s, 5, 16, 36));
  EXPECT_EQ("FICA: N   State: N  Local: N  SDI: N", Text(s, 5, 18, 36));
  EXPECT_EQ("Regular           740.00", Text(s, 50, 2, 24));
  EXPECT_EQ("Bonus              25.00", Text(s, 50, 3, 24));
  EXPECT_EQ("SDI Ded.", Text(s, 50, 13, 8));
  EXPECT_EQ("Medical.           12.50", Text(s, 50, 14, 24));
  EXPECT_EQ("Retireme.", Text(s, 50, 15, 9));
  EXPECT_EQ("(Non Emp.", Text(s, 50, 19, 9));
  EXPECT_EQ("Net Pay           752.50", Text(s, 50, 20, 24));
  EXPECT_EQ("Date last paid: 00/00/00", Text(s, 50, 21, 24));
  EXPECT_EQ("00/00/00", e.DateLastPaid.str());
  EXPECT_DOUBLE_EQ(752.5, e.NetPay.Current);
  EXPECT_EQ(0x07, s.At(3, 1).attr);
  EXPECT_EQ(0x70, s.At(18, 2).attr);  // values in the entered colours
  EXPECT_EQ(0x07, s.At(5, 2).attr);   // prompts in the regular colours
}

TEST_F(PayEntryTest, PayTypeAndPayPeriodNames) {
  struct Case { char type; int periods; const char* type_name; const char* period_text; };
  const Case cases[] = {
      {'S', 52, "Salary      ", "(Weekly)     "},     {'C', 24, "Commission  ", "(Semimonthly)"},
      {'N', 12, "Non-Employee", "(Monthly)    "},    {'U', 4, "            ", "(Quarterly)  "},
      {'H', 2, "Hourly      ", "(Semiannual) "},     {'H', 13, "Hourly      ", "()           "},
  };
  const PayEntryContext context = MakePayEntryContext(company_, kWorkingDate);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    platform::InstallBackend(std::make_unique<platform::TestBackend>());
    EmployeeRecord e = NewEmployee("1", "A", "B", c.type);
    e.PayPeriods = static_cast<std::int16_t>(c.periods);
    ShowEmployee(e, true, context);
    EXPECT_EQ(c.type_name, Text(platform::TheScreen(), 25, 2, 12));
    EXPECT_EQ(c.period_text, Text(platform::TheScreen(), 17, 11, 13));
  }
}

// --- The left-hand box ----------------------------------------------------

TEST_F(PayEntryTest, EscDiscardsTheHoursTyped) {
  MakeCompany({Hourly("00001", "ADAMS", 10)});
  RecordingBackend& backend = RunEnter(Keys({"c", "e", "45", kKeyDown, "2", kKeyEsc, "q"}));
  EXPECT_DOUBLE_EQ(40, Stored(1).RegularHours.Current);
  EXPECT_DOUBLE_EQ(0, Stored(1).OvertimeOneHours.Current);
  // Back on the bar the stored hours are shown again, the reminder gone.
  const platform::Screen& last = backend.shown.back();
  EXPECT_EQ("Regular Hours Worked:         40.000", Text(last, 5, 5, 36));
  EXPECT_EQ(std::string(77, ' '), Text(last, 3, 23, 77));
  // While typing, the pay entry's command line had no help tag and the
  // key reminder was up.
  const platform::Screen& typing = backend.shown[2];
  EXPECT_EQ(std::string(80, '\xDB'), typing.RowText(22));
  EXPECT_EQ(" PgUp/PgDn Side to Side, Up-Arrow for Previous, Down-Arrow or Return ",
            Text(typing, 6, 23, 69));
  EXPECT_EQ(" for Next, F1 & F2 for HELP, F3 for Calculator, F10 When Done        ",
            Text(typing, 6, 24, 69));
  EXPECT_EQ(0x0F, typing.At(3, 1).attr);  // the active box's frame
}

TEST_F(PayEntryTest, FieldFourteenIsSkippedInBothDirectionsUnlessTheStateIsCalifornia) {
  struct Case { const char* state_code; std::int16_t exemptions; std::int16_t extra; };
  const Case cases[] = {{"NY", 3, 0}, {"CA", 1, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state_code);
    EmployeeRecord e = Hourly("00001", "ADAMS", 10);
    e.StateExemptions = 1;
    MakeCompany({e});
    company_.state.StateCode = c.state_code;
    // Up from field 1 wraps to 21; seven Ups reach 15, the eighth 14 or 13.
    std::vector<platform::Key> keys = Keys({"c", "e"});
    for (int i = 0; i < 8; ++i) keys.push_back(kKeyUp);
    // F10 keeps the changed pay without F9: "n" to the question.
    for (const platform::Key& key : Keys({"3", kKeyDown, "Y", kF10, "n", "q"})) keys.push_back(key);
    RecordingBackend& backend = RunEnter(keys);
    const EmployeeRecord stored = Stored(1);
    EXPECT_EQ(c.exemptions, stored.StateExemptions);
    EXPECT_EQ(c.extra, stored.StateExtraAllowances);
    EXPECT_EQ("Y", stored.FedExempt.str());
    EXPECT_EQ(c.extra == 0 ? std::string(19, ' ') : "California DE-4:  3",
              Text(backend.shown.back(), 22, 16, 19));
    payroll::CloseEmployeeFiles(files_);
  }
}

TEST_F(PayEntryTest, AValueNotAllowedBringsItsBoxAndTheFieldAgain) {
  struct Case {
    const char* name;
    std::vector<platform::Key> keys;  // from field 1 of the edit pass
    const char* box_line;
    int box_reads;
    std::function<void(const EmployeeRecord&)> check;
  };
  const Case cases[] = {
      {"lower-case m is M", Keys({kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, "m", kF10}),
       "M - Married", 0, [](const EmployeeRecord& r) { EXPECT_EQ("M", r.FedMaritalStatus.str()); }},
      // F2 on a bad value: box 5 once for F2, once for the value.
      {"F2 on X", Keys({kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, "x", kF2, " ", " ", "m",
                        kKeyDown, kF10}),
       "M - Married", 2, [](const EmployeeRecord& r) { EXPECT_EQ("M", r.FedMaritalStatus.str()); }},
      {"state H", Keys({kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, "q", kKeyDown, " ",
                        "h", kF10}),
       "H - Head of Household", 1,
       [](const EmployeeRecord& r) { EXPECT_EQ("H", r.StateMaritalStatus.str()); }},
      {"pay period 13 then 26", Keys({kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown,
                                      kKeyDown, "13", kKeyEnter, " ", "26", kKeyEnter, kF10}),
       "26 - Biweekly", 1, [](const EmployeeRecord& r) { EXPECT_EQ(26, r.PayPeriods); }},
      {"exempt flag", Keys({kKeyUp, kKeyUp, kKeyUp, "x", kKeyUp, " ", "y", kKeyUp, kF10}),
       "(Y/N), only answer with a", 1, [](const EmployeeRecord& r) { EXPECT_EQ("Y", r.SdiExempt.str()); }},
      // F2 alone on a rate and an exemption field: help, no refusal.
      {"F2 only", Keys({kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown,
                        kF2, " ", "7", kF10}),
       "Pay rates are as follows:", 1, [](const EmployeeRecord& r) { EXPECT_DOUBLE_EQ(7, r.PayRate); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeCompany({Hourly("00001", "ADAMS", 10)});
    std::vector<platform::Key> keys = Keys({"c", "e"});
    keys.insert(keys.end(), c.keys.begin(), c.keys.end());
    keys.push_back(platform::KeyOf('n'));  // keep without calculating
    keys.push_back(platform::KeyOf('q'));
    RecordingBackend& backend = RunEnter(keys);
    EXPECT_EQ(c.box_reads, backend.ReadsShowing(c.box_line));
    c.check(Stored(1));
    payroll::CloseEmployeeFiles(files_);
  }
}

TEST_F(PayEntryTest, DigitsTypedIntoTheHoursNeverTakeThePointsPlace) {
  // 40.000 hours at $10: Right, Right, 9 adds a whole digit (409 hours); on
  // the point, and past four whole digits, a digit is refused with the
  // error tone.
  struct Case {
    std::vector<platform::Key> keys;
    double hours;
    int tones;
  };
  const Case cases[] = {
      {Keys({platform::kKeyRight, platform::kKeyRight, "9"}), 409, 0},
      {Keys({platform::kKeyEnd, platform::kKeyLeft, platform::kKeyLeft, platform::kKeyLeft,
             platform::kKeyLeft, "9"}),
       40, 1},
      {Keys({"12345"}), 1234, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hours);
    MakeCompany({Hourly("00001", "ADAMS", 10)});
    std::vector<platform::Key> keys = Keys({"c", "e"});
    keys.insert(keys.end(), c.keys.begin(), c.keys.end());
    // F10 keeps the hours without F9: "n" to the question.
    for (const platform::Key& key : Keys({kKeyDown, kF10, "n", "q"})) keys.push_back(key);
    RecordingBackend& backend = RunEnter(keys);
    EXPECT_DOUBLE_EQ(c.hours, Stored(1).RegularHours.Current);
    EXPECT_DOUBLE_EQ(c.hours * 10, Stored(1).RegularPay.Current);
    EXPECT_EQ(c.tones, backend.SoundCount(platform::SoundKind::kTone));
    payroll::CloseEmployeeFiles(files_);
  }
}

TEST_F(PayEntryTest, ThePayPeriodNameFollowsFieldEight) {
  MakeCompany({Hourly("00001", "ADAMS", 10)});
  std::vector<platform::Key> keys = Keys({"c", "e"});
  for (int i = 0; i < 7; ++i) keys.push_back(kKeyDown);
  for (const platform::Key& key : Keys({"2", kKeyDown, kKeyUp, "26", kKeyDown, kKeyEsc, "q"})) keys.push_back(key);
  RecordingBackend& backend = RunEnter(keys);
  // After "2" is left the name is Semiannual; after "26", Biweekly.
  ASSERT_EQ(17u, backend.shown.size());
  EXPECT_EQ("(Semiannual) ", Text(backend.shown[11], 17, 11, 13));
  EXPECT_EQ("(Biweekly)   ", Text(backend.shown[15], 17, 11, 13));
}

TEST_F(PayEntryTest, F3StoresTheCalculatorsNumberInTheField) {
  MakeCompany({Hourly("00001", "ADAMS", 10)});
  common::Colors().HelpFg = 14;
  common::Colors().HelpBg = 1;
  // Overtime one hours: 2.5 * 3 from the calculator.
  RecordingBackend& backend = RunEnter(
      Keys({"c", "e", kKeyDown, FunctionKey(3), "2.5*3=", kF10, kF10, "n", "q"}));
  EXPECT_DOUBLE_EQ(7.5, Stored(1).OvertimeOneHours.Current);
  EXPECT_EQ("Overtime One Hours Worked:     7.500", Text(backend.shown.back(), 5, 6, 36));
  // The calculator is drawn in the help colours.
  ASSERT_EQ(14u, backend.shown.size());
  const platform::Screen& calculator = backend.shown[10];
  const std::size_t title = calculator.RowText(6).find(" Calculator ");
  ASSERT_NE(std::string::npos, title);
  EXPECT_EQ(0x1E, calculator.At(static_cast<int>(title) + 2, 6).attr);
  EXPECT_EQ(0xE1, calculator.At(static_cast<int>(title) + 2, 7).attr);  // the number line
  EXPECT_NE(std::string::npos, calculator.RowText(7).find("7.5"));
}

// --- The calculation box --------------------------------------------------

// The federal companion table's year against the working date's (04/05/91):
// said once, on rows 24 and 25, before the order choice.
TEST_F(PayEntryTest, TablesOfAnotherYearAreToldOnceWhenEnterStarts) {
  MakeCompany({Hourly("00001", "ADAMS", 10)});
  struct Case {
    bool has_table;
    int year;
    const char* line;
  };
  const Case cases[] = {
      {false, 0, "Federal tables are for an unknown year; the working date is in 1991:"},
      {true, 0, "Federal tables are for an unknown year; the working date is in 1991:"},
      {true, 2026, "Federal tables are for 2026; the working date is in 1991:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    company_.has_federal_w4 = c.has_table;
    company_.federal_w4.TaxYear = static_cast<std::int16_t>(c.year);
    // A key for the warning, the order, two employees looked at, Quit.
    RecordingBackend& backend = RunEnter(Keys({kKeyEnter, "c", "n", "q"}));
    ASSERT_FALSE(backend.shown.empty());
    EXPECT_EQ(c.line, Text(backend.shown[0], 2, 24, static_cast<int>(std::string(c.line).size())));
    EXPECT_EQ("update them in KELBEDIT. Press any key", Text(backend.shown[0], 2, 25, 38));
    EXPECT_EQ(1, backend.ReadsShowing("Federal tables are for"));
    EXPECT_EQ(1, backend.SoundCount(platform::SoundKind::kTone));
  }
}

// A 2020-or-later W-4 paid through the entry: the worksheet's federal tax,
// and the wages as taxed kept in the companion with the employee.
TEST_F(PayEntryTest, A2020FormIsPaidByTheWorksheetAndItsWagesKept) {
  EmployeeRecord e = NewEmployee("00001", "PAT", "ADAMS", 'S');
  e.PayPeriods = 26;
  e.PayRate = 2000.00;
  MakeCompany({e});
  payroll::EmployeeCompanion w4 = payroll::NewEmployeeCompanion("00001");
  w4.W4Kind = "N";
  MakeCompanions({w4});
  RunEnter(Keys({"c", "e", kKeyPgDn, kF9, kF10, "q"}));
  const EmployeeRecord stored = Stored(1);
  // 52,000 - 8,600 = 43,400: 4,060 a year, 156.15 a period.
  EXPECT_NEAR(156.15, stored.FedTax.Current, 1e-6);
  payroll::EmployeeCompanion kept{};
  ASSERT_TRUE(payroll::ReadEmployeeCompanion(companion_file_, 1, "00001", kept));
  EXPECT_TRUE(payroll::IsFrom2020(kept));
  EXPECT_NEAR(2000.00, kept.FederalWages.Current, 1e-6);
  EXPECT_NEAR(2000.00, kept.SocialSecurityWages.Current, 1e-6);
  EXPECT_NEAR(2000.00, kept.MedicareWages.Current, 1e-6);
}

// Pre-tax deductions: after F9 row 25 shows the taxable wage beside the
// gross; without them nothing is said.
TEST_F(PayEntryTest, TheTaxableWageIsShownWhenItDiffersFromTheGross) {
  EmployeeRecord e = NewEmployee("00001", "PAT", "ADAMS", 'S');
  e.PayPeriods = 26;
  e.PayRate = 2000.00;
  e.StandingDeductions[1] = 150.00;  // the demo's deduction 2, a 401(k)
  MakeCompany({e});
  MakeCompanions({payroll::NewEmployeeCompanion("00001")});
  company_.employer_w4 = payroll::DemoEmployerCompanion();
  RecordingBackend& backend = RunEnter(Keys({"c", "e", kKeyPgDn, kF9, kF10, "q"}));
  EXPECT_EQ(
      1, backend.ReadsShowing("Taxable wage 1850.00: the gross 2000.00 less pre-tax deductions"));

  company_.employer_w4 = payroll::EmployerCompanion{};  // every deduction after tax
  RecordingBackend& after_tax = RunEnter(Keys({"c", "e", kKeyPgDn, kF9, kF10, "q"}));
  EXPECT_EQ(0, after_tax.ReadsShowing("Taxable wage"));
}

// Without KELB3.FT2 such an employee cannot be paid: the box says so and
// F9 changes nothing.
TEST_F(PayEntryTest, A2020FormWithoutTheCompanionTableIsNotCalculated) {
  EmployeeRecord e = NewEmployee("00001", "PAT", "ADAMS", 'S');
  e.PayPeriods = 26;
  e.PayRate = 2000.00;
  MakeCompany({e});
  payroll::EmployeeCompanion w4 = payroll::NewEmployeeCompanion("00001");
  w4.W4Kind = "N";
  MakeCompanions({w4});
  company_.has_federal_w4 = false;
  RecordingBackend& backend =
      RunEnter(Keys({kKeyEnter, "c", "e", kKeyPgDn, kF9, kKeyEnter, kF10, "n", "q"}));
  EXPECT_EQ(1, backend.ReadsShowing(payroll::kNoW4TablesMessage));
  const EmployeeRecord stored = Stored(1);
  EXPECT_EQ(0.0, double(stored.FedTax.Current));
  EXPECT_EQ(0.0, double(stored.FicaTax.Current));
  EXPECT_NE(kWorkingDate, stored.DateLastPaid.str());
  payroll::EmployeeCompanion kept{};
  ASSERT_TRUE(payroll::ReadEmployeeCompanion(companion_file_, 1, "00001", kept));
  EXPECT_EQ(0.0, double(kept.FederalWages.Current));
}

TEST_F(PayEntryTest, F9CalculatesStampsTheDateAndF10Keeps) {
  EmployeeRecord e = Hourly("00001", "ADAMS", 12.25);
  e.StandingDeductions[1] = 15.5;
  e.DeductionsCurrent[1] = 99;  // replaced by the standing amount
  MakeCompany({e});
  RecordingBackend& backend =
      RunEnter(Keys({"c", "e", "38", kKeyDown, "4", kKeyPgDn, kF9, kF10, "q"}));

  EmployeeRecord expected = e;
  expected.RegularHours.Current = 38;
  expected.OvertimeOneHours.Current = 4;
  payroll::ComputeGross(expected);
  payroll::CalculatePay(expected, payroll::TaxTables{company_.federal, company_.state, company_.local});
  expected.NetPay.Current = payroll::NetPayOf(expected);
  const EmployeeRecord stored = Stored(1);
  EXPECT_DOUBLE_EQ(465.50 + 73.50, stored.RegularPay.Current);  // 4 x 18.375
  EXPECT_GT(stored.FedTax.Current, 0.0);
  for (int field = 1; field <= 18; ++field) {
    SCOPED_TRACE(field);
    EmployeeRecord copy = stored;
    EXPECT_DOUBLE_EQ(AmountField(expected, field), AmountField(copy, field));
  }
  EXPECT_DOUBLE_EQ(expected.NetPay.Current, stored.NetPay.Current);
  EXPECT_EQ(kWorkingDate, stored.DateLastPaid.str());

  // At the read of F10 the box shows the figures and the date.
  const platform::Screen& after_f9 = backend.shown[backend.shown.size() - 2];
  EXPECT_EQ(screen::FormatRealForMask(expected.FedTax.Current, "######.##"), Text(after_f9, 65, 8, 9));
  EXPECT_EQ(screen::FormatRealForMask(expected.NetPay.Current, "######.##"), Text(after_f9, 65, 20, 9));
  EXPECT_EQ("Date last paid: 04/05/91", Text(after_f9, 50, 21, 24));
  EXPECT_EQ("< F9 to Calculate >", Text(after_f9, 53, 1, 19));
  EXPECT_EQ(0x0F, after_f9.At(48, 1).attr);
}

TEST_F(PayEntryTest, TheNetPayFollowsEveryAmountBeforeTheNextField) {
  EmployeeRecord e = NewEmployee("00001", "A", "B", 'S');
  e.PayRate = 1000;
  MakeCompany({e});
  // Up from Regular wraps to deduction 6, Enter there wraps to Regular.
  RecordingBackend& backend = RunEnter(
      Keys({"c", "e", kKeyPgDn, kKeyDown, "100", kKeyEnter, kKeyUp, kKeyUp, kKeyUp, "50", kKeyEnter,
            kKeyEsc, "q"}));
  ASSERT_EQ(16u, backend.shown.size());
  // The bonus left with Enter: the cursor on Commission, the net pay
  // 1,100.00, the taxes still untouched.
  EXPECT_EQ(4, backend.shown[8].cursor_row);
  EXPECT_EQ("  1100.00", Text(backend.shown[8], 65, 20, 9));
  EXPECT_EQ("     0.00", Text(backend.shown[8], 65, 8, 9));
  // Up from Regular went to deduction 6; Enter there back to Regular.
  EXPECT_EQ(19, backend.shown[11].cursor_row);
  EXPECT_EQ(2, backend.shown[14].cursor_row);
  EXPECT_EQ("  1050.00", Text(backend.shown[14], 65, 20, 9));
}

TEST_F(PayEntryTest, ANegativeNetPayWarnsAndOpensTheBoxOnceMore) {
  EmployeeRecord e = NewEmployee("00001", "A", "B", 'S');
  e.PayRate = 100;
  for (payroll::Flag* flag : {&e.FicaExempt, &e.FedExempt, &e.StateExempt, &e.LocalExempt, &e.SdiExempt}) {
    *flag = "Y";
  }
  e.StandingDeductions[0] = 500;
  MakeCompany({e});
  RecordingBackend& backend = RunEnter(Keys({"c", "e", kKeyPgDn, kF9, kF10, " ", kF10, "q"}));
  EXPECT_EQ(1, backend.ReadsShowing("WARNING - WARNING - WARNING"));
  EXPECT_DOUBLE_EQ(-400, Stored(1).NetPay.Current);
  EXPECT_DOUBLE_EQ(500, Stored(1).DeductionsCurrent[0]);
}

TEST_F(PayEntryTest, ADeductionTypedJustBeforeLeavingTheBoxCountsForTheWarning) {
  // 5000 typed into deduction 6 and the box left at once, without moving
  // the cursor: the net pay tested is 1,000.00 less 5,000.00.
  for (const platform::Key& leave : {kF10, kKeyPgUp}) {
    SCOPED_TRACE(leave.scan);
    EmployeeRecord e = NewEmployee("00001", "A", "B", 'S');
    e.PayRate = 1000;
    MakeCompany({e});
    RecordingBackend& backend =
        RunEnter(Keys({"c", "e", kKeyPgDn, kKeyUp, "5000", leave, " ", kF10, "n", "q"}));
    EXPECT_EQ(1, backend.ReadsShowing("WARNING - WARNING - WARNING"));
    EXPECT_DOUBLE_EQ(5000, Stored(1).DeductionsCurrent[5]);
    EXPECT_DOUBLE_EQ(-4000, Stored(1).NetPay.Current);
    payroll::CloseEmployeeFiles(files_);
  }
}

TEST_F(PayEntryTest, PayTypeNStartsOnDeductionSixAndACreditStampsTheDate) {
  struct Case { const char* amount; const char* date; double net_pay; };
  const Case cases[] = {{"-500", kWorkingDate, 500}, {"500", "00/00/00", -500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    EmployeeRecord e = NewEmployee("00001", "A", "B", 'N');
    MakeCompany({e});
    // A negative net pay brings box 14 and the box again: Esc there is
    // the end of the entry with the typed amount kept from the first F10.
    std::vector<platform::Key> keys = Keys({"c", "e", kKeyPgDn, c.amount, kF10});
    if (c.net_pay < 0) {
      for (const platform::Key& key : Keys({" ", kF10})) keys.push_back(key);
    }
    keys.push_back(platform::KeyOf('q'));
    RunEnter(keys);
    const EmployeeRecord stored = Stored(1);
    EXPECT_DOUBLE_EQ(std::atof(c.amount), stored.DeductionsCurrent[5]);
    EXPECT_DOUBLE_EQ(c.net_pay, stored.NetPay.Current);
    EXPECT_EQ(c.date, stored.DateLastPaid.str());
    payroll::CloseEmployeeFiles(files_);
  }
}

TEST_F(PayEntryTest, F3InTheCalculationBoxFillsTheAmountAndF2DoesNothing) {
  MakeCompany({Hourly("00001", "ADAMS", 10)});
  RecordingBackend& backend = RunEnter(Keys({"c", "e", kKeyPgDn, kKeyDown, kKeyDown, kKeyDown, kKeyDown,
                                             FunctionKey(3), "12.5", kF10, kF2, kF10, "n", "q"}));
  EXPECT_DOUBLE_EQ(12.5, Stored(1).CollectedTips.Current);
  EXPECT_EQ(0, backend.ReadsShowing("Press Any Key"));
  // At the read of F2 the line shows the number and the net pay has it.
  const platform::Screen& after = backend.shown[backend.shown.size() - 4];
  EXPECT_EQ("Collected Tips", Text(after, 50, 6, 14));
  EXPECT_EQ("12    .50", Text(after, 65, 6, 9));  // still in edit: the point stays put
  EXPECT_EQ("   412.50", Text(after, 65, 20, 9));
}

TEST_F(PayEntryTest, PgUpAndPgDnMoveBetweenTheBoxesKeepingWhatWasTyped) {
  MakeCompany({Hourly("00001", "ADAMS", 10)});
  // Hours 50 on the left; Regular shows 500.00 on the right; back left for
  // 60 hours, which the right side shows as 600.00 after PgDn.
  RecordingBackend& backend = RunEnter(
      Keys({"c", "e", "50", kKeyPgDn, kKeyPgUp, "60", kKeyPgDn, kF10, "n", "q"}));
  ASSERT_EQ(12u, backend.shown.size());
  // Read while the cursor is in Regular, which edits the whole part
  // left-aligned before the point.
  EXPECT_EQ("500   .00", Text(backend.shown[5], 65, 2, 9));
  EXPECT_EQ("600   .00", Text(backend.shown[9], 65, 2, 9));
  EXPECT_DOUBLE_EQ(60, Stored(1).RegularHours.Current);
  EXPECT_DOUBLE_EQ(600, Stored(1).RegularPay.Current);
}

// --- Pay kept without its taxes ------------------------------------------

TEST_F(PayEntryTest, KeepingPayThatWasNotCalculatedAsksAndListsTheEmployee) {
  struct Case {
    const char* name;
    bool listed_before;
    std::vector<platform::Key> keys;  // after "c", "e"
    bool asked;
    bool listed_after;
    bool taxed;
  };
  const Case cases[] = {
      {"F10 in the left box, N keeps it untaxed", false, Keys({"45", kF10, "n"}), true, true, false},
      {"Y calculates and opens the box", false, Keys({"45", kF10, "y", kF10}), true, false, true},
      {"changed after F9", false, Keys({kKeyPgDn, kF9, kKeyPgUp, "50", kF10, "n"}), true, true, true},
      {"F9 then F10", false, Keys({kKeyPgDn, kF9, kF10}), false, false, true},
      {"listed before, kept again unchanged", true, Keys({kKeyPgDn, kF10, "x", "n"}), true, true, false},
      {"listed before, calculated now", true, Keys({kKeyPgDn, kF9, kF10}), false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EmployeeRecord e = Hourly("00001", "ADAMS", 10);
    e.RegularPay.Current = 400;  // as the left box computes it
    MakeCompany({e});
    payroll::ClearUncalculated(work_file_);
    if (c.listed_before) {
      ASSERT_EQ(0, payroll::MarkUncalculated(work_file_, "00001", true));
    }
    std::vector<platform::Key> keys = Keys({"c", "e"});
    keys.insert(keys.end(), c.keys.begin(), c.keys.end());
    keys.push_back(platform::KeyOf('q'));
    RecordingBackend& backend = RunEnter(keys);
    EXPECT_EQ(c.asked, backend.ReadsShowing(kCalculateNowQuestion) > 0);
    EXPECT_EQ(c.listed_after ? std::vector<std::string>{"00001"} : std::vector<std::string>{},
              payroll::ReadUncalculated(work_file_));
    const EmployeeRecord stored = Stored(1);
    EXPECT_EQ(c.taxed, stored.FedTax.Current > 0.0);
    EXPECT_EQ(c.taxed ? kWorkingDate : "00/00/00", stored.DateLastPaid.str());
    payroll::CloseEmployeeFiles(files_);
  }
}

TEST_F(PayEntryTest, AddAndPostAsksBeforePostingPayThatWasNotCalculated) {
  MakeCompany({Hourly("00001", "ADAMS", 10), Hourly("00002", "BAKER", 10)});
  // Nobody listed: no question. A code no longer on file is passed over.
  platform::UseTestBackend();
  EXPECT_TRUE(AskPostUncalculated(files_, work_file_));
  ASSERT_EQ(0, payroll::MarkUncalculated(work_file_, "00009", true));
  EXPECT_TRUE(AskPostUncalculated(files_, work_file_));

  ASSERT_EQ(0, payroll::MarkUncalculated(work_file_, "00002", true));
  EXPECT_EQ(std::vector<std::string>{"00002  BAKER, PAT"}, UncalculatedEmployees(files_, work_file_));
  for (const char* answer : {"x\r n", "y"}) {
    SCOPED_TRACE(answer);
    platform::TestBackend& backend = platform::UseTestBackend();
    backend.AddText(answer);
    EXPECT_EQ(answer[0] == 'y', AskPostUncalculated(files_, work_file_));
    EXPECT_EQ(0u, backend.keys_left());
    EXPECT_EQ(1, backend.SoundCount(platform::SoundKind::kTone));
    for (int row = 1; row <= 23; ++row) EXPECT_EQ(std::string(80, ' '), platform::TheScreen().RowText(row));
  }
  RecordingBackend& recording = *[] {
    auto backend = std::make_unique<RecordingBackend>(Keys({"n"}));
    RecordingBackend* ref = backend.get();
    platform::InstallBackend(std::move(backend));
    return ref;
  }();
  AskPostUncalculated(files_, work_file_);
  EXPECT_EQ(1, recording.ReadsShowing("     00002  BAKER, PAT"));
  EXPECT_EQ(1, recording.ReadsShowing("1 employee has pay that was not calculated: post anyway? (Y/N)"));
}

}  // namespace
}  // namespace payroll_run
