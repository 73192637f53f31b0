/*
 * Tests the bracket lookup, the choice of block by status letter, and the table loaders. The
 * bracket cases build blocks with SetBracket and probe each boundary. The TableFiles fixture
 * writes real store files under a temporary name. It then loads them back and either compares the
 * result with what was written or checks that a failed load leaves the target untouched.
 */
#include "payroll_data/tax_tables.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace payroll {
namespace {

// Bracket numbers count from 1 and map to array index number - 1.
template <int N>
void SetBracket(BracketBlock<N>& block, int number, double over, double base_tax,
                double percent) {
  block.Over[number - 1] = over;
  block.BaseTax[number - 1] = base_tax;
  block.Percent[number - 1] = percent;
}

TEST(BracketTax, GraduatedLookup) {
  // Bracket 1 from 0 at 2 percent, the rest of the table empty.
  StateBlock flat{};
  SetBracket(flat, 1, 0.00, 0.00, 2.0);

  StateBlock two{};
  SetBracket(two, 1, 1000.00, 0.00, 15.0);
  SetBracket(two, 2, 20000.00, 2850.00, 28.0);
  SetBracket(two, 4, 90000.00, 99999.00, 50.0);  // behind the zero bound of bracket 3: never read

  FederalBlock full{};
  // Bracket j starts at 1000 x j, with a base tax of 100 x j, at j percent, so all eight bounds
  // are nonzero.
  for (int j = 1; j <= 8; ++j) SetBracket(full, j, 1000.0 * j, 100.0 * j, j);

  struct Case {
    const char* what;
    const StateBlock* state;
    double amount;
    double tax;
  };
  // For flat at 10000, bound 0 lies below the amount, giving 0 + 10000 x 2 / 100 = 200, and the
  // zero bound of bracket 2 ends the search. At -500, the bound 0 does not lie below the amount,
  // so the tax is 0.
  const Case cases[] = {
      {"zero bound 2 ends the search", &flat, 10000.00, 200.00},
      {"negative amount below a zero first bound", &flat, -500.00, 0.00},
      {"amount equal to the first bound", &two, 1000.00, 0.00},
      {"amount below the first bound", &two, 999.99, 0.00},
      {"amount equal to bound 2 stays in bracket 1", &two, 20000.00, 2850.00},
      {"one cent above bound 2", &two, 20000.01, 2850.0028},
      {"far above: bracket 4 is behind the end", &two, 100000.00, 2850.00 + 80000.00 * 0.28},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(c.tax, BracketTax(*c.state, c.amount), 1e-9);
  }
  // All eight federal bounds filled: bracket 8 takes everything above 8,000.
  EXPECT_NEAR(800.00 + 2000.00 * 0.08, BracketTax(full, 10000.00), 1e-9);
  // 7000 is the last bound below 7500, giving 700 + 500 x 7 / 100.
  EXPECT_NEAR(700.00 + 500.00 * 0.07, BracketTax(full, 7500.00), 1e-9);
  // A base tax in bracket 1 is not owed at or below its bound.
  StateBlock based{};
  SetBracket(based, 1, 500.00, 40.00, 10.0);
  // The bound must lie strictly below the amount, so the base tax of 40 is not reached at exactly
  // 500.
  EXPECT_EQ(0.0, BracketTax(based, 500.00));
  // The pointer overload turns a missing block into zero tax instead of a dereference.
  EXPECT_EQ(0.0, BracketTax(static_cast<const StateBlock*>(nullptr), 10000.00));
}

TEST(BracketBlocks, SelectedByStatusLetter) {
  FederalTaxTable federal{};
  StateTaxTable state{};
  LocalTaxTable local{};
  EXPECT_EQ(&federal.FedSingleTable, FederalBlockFor(federal, 'S'));
  EXPECT_EQ(&federal.FedMarriedTable, FederalBlockFor(federal, 'M'));
  EXPECT_EQ(&state.SingleTable, StateBlockFor(state, 'S'));
  EXPECT_EQ(&state.MarriedTable, StateBlockFor(state, 'M'));
  EXPECT_EQ(&state.HeadOfHouseholdTable, StateBlockFor(state, 'H'));
  EXPECT_EQ(&local.SingleTable, LocalBlockFor(local, 'S'));
  EXPECT_EQ(&local.MarriedTable, LocalBlockFor(local, 'M'));
  // Letters are case sensitive, and H has no federal or local block.
  for (char status : {'H', 's', 'X', '\0'}) {
    SCOPED_TRACE(status);
    EXPECT_EQ(nullptr, FederalBlockFor(federal, status));
    EXPECT_EQ(nullptr, LocalBlockFor(local, status));
  }
  EXPECT_EQ(nullptr, StateBlockFor(state, 'h'));
}

// Table files made with the store in a scratch directory.
class TableFiles : public testing::Test {
 protected:
  // InitStore runs once for the suite, before any test makes a file.
  static void SetUpTestSuite() { store::InitStore(); }
  void SetUp() override {
    // The process id in the name keeps concurrent runs apart, and removing the files first clears
    // anything left by an earlier run.
    work_file_ = testing::TempDir() + "tabletest" + std::to_string(::getpid());
    RemoveFiles();
  }
  void TearDown() override { RemoveFiles(); }
  void RemoveFiles() {
    for (const char* extension : {".FTX", ".STX", ".LTX", ".EMR"}) {
      std::remove((work_file_ + extension).c_str());
    }
  }
  // A data file holding `record` as record 1, or only the header when null.
  template <typename Record>
  void MakeTableFile(const std::string& name, const Record* record) {
    store::DataFile file;
    // The record length given here must be the one the loaders open with.
    store::MakeFile(file, name, sizeof(Record));
    ASSERT_TRUE(store::StoreOk);
    if (record != nullptr) {
      std::int32_t record_number = 0;
      store::AddRec(file, record_number, record);
      // The first record added must be number 1, the record the loaders read.
      ASSERT_EQ(1, record_number);
    }
    store::CloseFile(file);
  }
  std::string work_file_;
};

TEST_F(TableFiles, LoadsTheFederalTable) {
  FederalTaxTable written{};
  written.FedAllowance = 2000.00;
  written.FicaRate = 6.2;
  written.Reserved[11] = 0x5A;
  SetBracket(written.FedMarriedTable, 8, 250000.00, 60000.00, 39.6);
  MakeTableFile(work_file_ + ".FTX", &written);

  FederalTaxTable loaded{};
  ASSERT_TRUE(LoadFederalTable(work_file_ + ".FTX", loaded));
  // Comparing every byte, Reserved included, shows that the whole record is copied, not just the
  // named fields.
  EXPECT_EQ(0, std::memcmp(&written, &loaded, sizeof written));
}

TEST_F(TableFiles, MissingOrEmptyFileLeavesTheTableAsItWas) {
  FederalTaxTable table{};
  table.FedAllowance = 1234.00;
  EXPECT_FALSE(LoadFederalTable(work_file_ + ".FTX", table));
  EXPECT_EQ(1234.00, table.FedAllowance);

  // A file holding only the header has no record 1, so the load fails in the same way as a missing
  // file.
  MakeTableFile<FederalTaxTable>(work_file_ + ".FTX", nullptr);
  EXPECT_FALSE(LoadFederalTable(work_file_ + ".FTX", table));
  EXPECT_EQ(1234.00, table.FedAllowance);
}

TEST_F(TableFiles, LoadsTheEmployerLabels) {
  EmployerRecord written{};
  written.EmployerName = "Acme Tools";
  written.DeductionLabels[0] = "Medical                  ";
  MakeTableFile(work_file_ + ".EMR", &written);

  EmployerRecord loaded{};
  ASSERT_TRUE(LoadEmployerRecord(work_file_ + ".EMR", loaded));
  EXPECT_EQ("Acme Tools", loaded.EmployerName.str());
  // The stored label keeps its padding, and DeductionLabelText trims it when reading.
  EXPECT_EQ("Medical.", DeductionLabelText(loaded, 1));
}

TEST_F(TableFiles, OpensTheStateAndLocalTablesOfAWorkFile) {
  StateTaxTable state{};
  state.StateCode = "CA";
  state.SdiWageBase = 31767.00;
  LocalTaxTable local{};
  local.TaxBaseTax = "S";
  local.WageLimit = 7000.00;
  MakeTableFile(work_file_ + ".STX", &state);

  store::DataFile state_file;
  StateTaxTable state_loaded{};
  ASSERT_TRUE(OpenStateTable(state_file, work_file_, state_loaded));
  EXPECT_EQ("CA", state_loaded.StateCode.str());
  EXPECT_EQ(31767.00, state_loaded.SdiWageBase);

  // No .LTX yet: the chain stops here.
  store::DataFile local_file;
  LocalTaxTable local_loaded{};
  // With no .LTX file, OpenLocalTable fails and leaves local_loaded as it was.
  EXPECT_FALSE(OpenLocalTable(local_file, work_file_, local_loaded));
  // The state table has stayed open since OpenStateTable, so the caller closes it.
  store::CloseFile(state_file);

  MakeTableFile(work_file_ + ".LTX", &local);
  ASSERT_TRUE(OpenLocalTable(local_file, work_file_, local_loaded));
  EXPECT_TRUE(FlagIs(local_loaded.TaxBaseTax, 'S'));
  EXPECT_EQ(7000.00, local_loaded.WageLimit);
  store::CloseFile(local_file);
}

}  // namespace
}  // namespace payroll
