// The demo company in a scratch folder that is the current directory for
// the test (company files, markers and KELB3.FTX there), removed after it.
#ifndef KFILES_TEST_COMPANY_H_
#define KFILES_TEST_COMPANY_H_

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/store/store.h"
#include "payroll_data/demo_company.h"

namespace kfiles_test {

namespace fs = std::filesystem;

inline std::optional<std::string> Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Every file of a folder with its bytes, to show a command changed nothing.
inline std::map<std::string, std::string> FolderBytes(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.is_regular_file()) files[entry.path().filename().string()] = *Bytes(entry.path());
  }
  return files;
}

// The names of the files that differ between two FolderBytes (made,
// removed or changed), `ignored` and the company's lock file (W.LCK, made
// empty by whoever opens the company first) left out; reported without
// their bytes.
inline std::vector<std::string> ChangedFiles(const std::map<std::string, std::string>& before,
                                             const std::map<std::string, std::string>& after,
                                             const std::string& ignored = "") {
  const auto counts = [&](const std::string& name) {
    return name != ignored && !name.ends_with(".LCK");
  };
  std::vector<std::string> changed;
  for (const auto& [name, bytes] : after) {
    const auto was = before.find(name);
    if (counts(name) && (was == before.end() || was->second != bytes)) changed.push_back(name);
  }
  for (const auto& [name, bytes] : before) {
    if (counts(name) && after.count(name) == 0) changed.push_back(name);
  }
  return changed;
}

class DemoCompanyTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { store::InitStore(); }
  void SetUp() override {
    dir_ = fs::path(testing::TempDir()) /
           ("kfiles_" + std::to_string(::getpid()) + "_" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    old_dir_ = fs::current_path();
    fs::current_path(dir_);
    std::string error;
    ASSERT_TRUE(payroll::MakeDemoCompany("DEMO", "KELB3.FTX", error)) << error;
  }
  void TearDown() override {
    fs::current_path(old_dir_);
    fs::remove_all(dir_);
  }

  fs::path dir_;
  fs::path old_dir_;
};

}  // namespace kfiles_test

#endif  // KFILES_TEST_COMPANY_H_
