// Test fixture for the record store: each test runs in a fresh directory
// of its own under the test working directory (wiped before and after), so
// RECSTORE.ERR and the store files land there; fatal paths run as death
// tests in child processes that re-run the test from the start.
#ifndef COMMON_STORE_STORE_TEST_FIXTURE_H_
#define COMMON_STORE_STORE_TEST_FIXTURE_H_

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/store/store.h"
#include "platform/console.h"

namespace store {

class StoreTest : public testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string leaf = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : leaf) {
      if (c == '/') c = '_';
    }
    old_cwd_ = std::filesystem::current_path();
    dir_ = old_cwd_ / "store_tmp" / leaf;
    // Empty the directory but keep it: a death test's child runs SetUp
    // again while the parent stays in this directory.
    std::filesystem::create_directories(dir_);
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      std::filesystem::remove_all(entry.path());
    }
    std::filesystem::current_path(dir_);
    InitStore();
    // One key for the fatal box of a death test.
    platform::UseTestBackend({platform::kKeyEnter});
  }

  void TearDown() override {
    std::filesystem::current_path(old_cwd_);
    std::filesystem::remove_all(dir_);
  }

  static std::vector<std::uint8_t> FileBytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
  }

  static void WriteBytes(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  // RECSTORE.ERR split at CR LF; empty when there is none.
  static std::vector<std::string> ReportLines() {
    std::ifstream in("RECSTORE.ERR", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
      const std::size_t end = text.find("\r\n", start);
      if (end == std::string::npos) {
        lines.push_back(text.substr(start) + "<no CR LF>");
        break;
      }
      lines.push_back(text.substr(start, end - start));
      start = end + 2;
    }
    return lines;
  }

  // The report without its time stamp line.
  static std::vector<std::string> ReportBody() {
    std::vector<std::string> lines = ReportLines();
    if (!lines.empty()) lines.erase(lines.begin());
    return lines;
  }

  static std::int32_t Int32At(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    std::uint32_t bits = 0;
    for (int i = 3; i >= 0; --i) bits = (bits << 8) | bytes.at(at + static_cast<std::size_t>(i));
    return static_cast<std::int32_t>(bits);
  }

  std::filesystem::path old_cwd_;
  std::filesystem::path dir_;
};

}  // namespace store

#endif  // COMMON_STORE_STORE_TEST_FIXTURE_H_
