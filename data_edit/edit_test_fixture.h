// Shared set-up of the edit module's tests: each test runs in a fresh
// folder of its own (the company files, KELB3.FTX and KELB3.FIL land
// there), with the built-in colours, the store started and company "ACME".
#ifndef DATA_EDIT_EDIT_TEST_FIXTURE_H_
#define DATA_EDIT_EDIT_TEST_FIXTURE_H_

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/colors.h"
#include "common/date.h"
#include "common/screen/window.h"
#include "common/store/store.h"
#include "common/workfile.h"
#include "platform/console.h"

namespace data_edit {

class EditTest : public testing::Test {
 protected:
  void SetUp() override {
    // Short, so the absolute path survives the 8.3 cleaning of name dialogs.
    std::string pattern = "/tmp/keXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern.data()));
    dir_ = pattern;
    old_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    store::InitStore();
    common::Colors() = common::ColorScheme{};
    common::WorkFileName() = "ACME";
    common::WorkingDate() = "06/15/93";
    platform::UseTestBackend();
  }
  void TearDown() override {
    while (screen::WindowCount() > 0) screen::EraseTopWindow();
    std::filesystem::current_path(old_dir_);
    std::filesystem::remove_all(dir_);
  }

  std::string Directory() const { return dir_.string() + "/"; }
  void Touch(const std::string& name, const std::string& text = "x") const {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  std::string Contents(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }
  // Every entry of the folder, hidden ones included.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  static std::string Row(int row) { return platform::TheScreen().RowText(row); }

  std::filesystem::path dir_;
  std::filesystem::path old_dir_;
};

}  // namespace data_edit

#endif  // DATA_EDIT_EDIT_TEST_FIXTURE_H_
