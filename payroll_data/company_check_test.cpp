#include "payroll_data/company_check.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "common/store/store.h"
#include "payroll_data/demo_company.h"
#include "platform/console.h"

namespace payroll {
namespace {

namespace fs = std::filesystem;

// The report lines, the chirps and help box 12 are tested through the
// payroll run's check; here, what asking for the records changes.
TEST(CompanyCheck, RecordlessFilesPassUnlessTheirRecordsAreLoaded) {
  store::InitStore();
  std::string pattern = (fs::temp_directory_path() / "kelb-pchk-XXXXXX").string();
  ASSERT_NE(nullptr, mkdtemp(pattern.data()));
  const std::string dir = pattern + "/";
  const std::string work_file = dir + "ACME";
  // Federal and employer files made but never given their record 1.
  for (const auto& [name, length] : {std::pair{dir + "KELB3.FTX", int{sizeof(FederalTaxTable)}},
                                     std::pair{work_file + ".EMR", int{sizeof(EmployerRecord)}}}) {
    store::DataFile file;
    store::MakeFile(file, name, length);
    store::CloseFile(file);
  }
  const StateTaxTable state{};
  const LocalTaxTable local{};
  ASSERT_TRUE(WriteSingleRecordFile(work_file + ".STX", &state, sizeof state));
  ASSERT_TRUE(WriteSingleRecordFile(work_file + ".LTX", &local, sizeof local));
  ASSERT_TRUE(WriteEmployeeFiles(work_file, {}));

  auto backend = std::make_unique<platform::TestBackend>(std::vector<platform::Key>{});
  platform::TestBackend& sounds = *backend;
  platform::InstallBackend(std::move(backend));  // a key read (box 12) would throw
  EXPECT_TRUE(CheckCompanyFiles(work_file, dir));
  EXPECT_TRUE(sounds.sounds().empty());

  auto loading =
      std::make_unique<platform::TestBackend>(std::vector<platform::Key>{platform::KeyOf(' ')});
  platform::TestBackend& chirps = *loading;
  platform::InstallBackend(std::move(loading));
  FederalTaxTable federal{};
  EmployerRecord employer{};
  EXPECT_FALSE(CheckCompanyFiles(work_file, dir, {&federal, &employer}));
  int chirp_count = 0;
  for (const platform::Sound& sound : chirps.sounds())
    chirp_count += sound.frequency_hz == kChirpStartHz;
  EXPECT_EQ(2, chirp_count);

  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

}  // namespace
}  // namespace payroll
