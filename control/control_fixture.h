// A scratch system for the control program's screen tests: a folder for the
// system's files (also the current directory), a folder of module programs,
// and the test console.
#ifndef CONTROL_CONTROL_FIXTURE_H_
#define CONTROL_CONTROL_FIXTURE_H_

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "common/colors.h"
#include "common/screen/test_keys.h"
#include "common/screen/window.h"
#include "common/workfile.h"
#include "control/kelb3.h"
#include "platform/console.h"

namespace control::testing {

class ControlFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    root_ = fs::path(::testing::TempDir()) /
            ("kelb3_" + std::to_string(getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "data");
    fs::create_directories(root_ / "bin");
    saved_directory_ = fs::current_path();
    fs::current_path(root_ / "data");
    program_.system_directory = (root_ / "data").string() + "/";
    program_.module_directory = (root_ / "bin").string() + "/";
    common::Colors() = common::ColorScheme{};
    common::WorkFileName() = common::kDefaultWorkFileName;
  }
  void TearDown() override {
    while (screen::WindowCount() > 0) screen::EraseTopWindow();
    std::filesystem::current_path(saved_directory_);
    std::filesystem::remove_all(root_);
  }

  platform::TestBackend& Play(std::initializer_list<screen::testing::KeyPart> parts) {
    return platform::UseTestBackend(screen::testing::Keys(parts));
  }
  std::string Data(const char* name) const { return program_.system_directory + name; }
  std::string Module(const char* name) const { return program_.module_directory + name; }
  static std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void WriteFile(const std::string& path, const std::string& bytes, unsigned mode = 0644) {
    std::ofstream(path, std::ios::binary) << bytes;
    chmod(path.c_str(), mode);
  }
  static std::string Row(int row, int first = 1, int count = platform::kColumns) {
    return screen::testing::RowUtf8(row, first, count);
  }
  // True when the row holds the text at the column.
  static bool RowHas(int row, int column, const std::string& text) {
    return Row(row, column, static_cast<int>(platform::Utf8ToCp437(text).size())) == text;
  }

  std::filesystem::path root_;
  std::filesystem::path saved_directory_;
  ControlProgram program_;
};

}  // namespace control::testing

#endif  // CONTROL_CONTROL_FIXTURE_H_
