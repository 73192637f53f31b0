// Helpers for the backup tests: a scratch folder with the demo company in
// it, whole-file reads and writes, and hand-made archives (any names, links
// and manifests) to show what the reader refuses.
#ifndef BACKUP_TEST_SUPPORT_H_
#define BACKUP_TEST_SUPPORT_H_

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "backup/manifest.h"
#include "backup/sha256.h"
#include "payroll_data/demo_company.h"

namespace backup::testing {

namespace fs = std::filesystem;

inline std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteWhole(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Every file in a folder (not below it) by name, with its bytes.
inline std::map<std::string, std::string> FolderContents(const fs::path& dir) {
  std::map<std::string, std::string> contents;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    contents[entry.path().filename().string()] =
        entry.is_regular_file() ? ReadWhole(entry.path()) : std::string("<not a file>");
  }
  return contents;
}

// One entry of a hand-made archive.
struct RawEntry {
  RawEntry(std::string entry_name, std::string bytes, unsigned entry_type = AE_IFREG,
           std::string link_target = {}, bool is_hard_link = false)
      : name(std::move(entry_name)), data(std::move(bytes)), type(entry_type),
        link(std::move(link_target)), hard_link(is_hard_link) {}
  std::string name;
  std::string data;
  unsigned type = AE_IFREG;
  std::string link;  // symlink target (AE_IFLNK) or hard link target
  bool hard_link = false;
};

// Writes a tar.gz of exactly these entries.
inline void WriteRawArchive(const fs::path& path, const std::vector<RawEntry>& entries) {
  archive* a = archive_write_new();
  archive_write_add_filter_gzip(a);
  archive_write_set_format_pax_restricted(a);
  ASSERT_EQ(ARCHIVE_OK, archive_write_open_filename(a, path.c_str()));
  for (const RawEntry& raw : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, raw.name.c_str());
    archive_entry_set_filetype(entry, raw.type);
    archive_entry_set_perm(entry, 0644);
    if (raw.hard_link) {
      archive_entry_set_hardlink(entry, raw.link.c_str());
    } else if (raw.type == AE_IFLNK) {
      archive_entry_set_symlink(entry, raw.link.c_str());
    }
    archive_entry_set_size(entry, raw.type == AE_IFREG && !raw.hard_link
                                      ? static_cast<la_int64_t>(raw.data.size()) : 0);
    EXPECT_EQ(ARCHIVE_OK, archive_write_header(a, entry));
    if (raw.type == AE_IFREG && !raw.hard_link) archive_write_data(a, raw.data.data(), raw.data.size());
    archive_entry_free(entry);
  }
  archive_write_close(a);
  archive_write_free(a);
}

// A manifest for company `work_file` listing these (name, bytes) pairs with
// their true sizes and checksums.
inline std::string ManifestFor(const std::string& work_file,
                               const std::vector<std::pair<std::string, std::string>>& files) {
  Manifest manifest;
  manifest.work_file = work_file;
  manifest.created = "2026-01-02 03:04:05";
  manifest.working_date = "01/02/26";
  manifest.version = kProgramVersion;
  for (const auto& [name, bytes] : files) manifest.files.push_back({name, bytes.size(), Sha256Hex(bytes)});
  return FormatManifest(manifest);
}

// A fresh scratch folder holding the demo company DEMO and its own
// KELB3.FTX, with a folder for archives beside it; removed afterwards.
class CompanyFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kelb-backup-XXXXXX").string();
    ASSERT_NE(nullptr, ::mkdtemp(pattern.data()));
    root_ = pattern;
    company_ = root_ / "company";
    programs_ = root_ / "programs";
    archives_ = root_ / "archives";
    fs::create_directories(company_);
    fs::create_directories(programs_);
    std::string error;
    // A company of the first format: the archive of the companion files is not this fixture's.
    ASSERT_TRUE(payroll::MakeDemoCompany(WorkFile(), Federal(), error, payroll::DemoEdition::k2019))
        << error;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(root_, ignored);
  }

  std::string WorkFile(const std::string& base = "DEMO") const { return (company_ / base).string(); }
  std::string Federal() const { return (programs_ / "KELB3.FTX").string(); }

  // The archives in the archive folder (hidden leftovers included).
  std::vector<std::string> ArchiveNames() const {
    std::vector<std::string> names;
    if (!fs::exists(archives_)) return names;
    for (const fs::directory_entry& entry : fs::directory_iterator(archives_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path root_;
  fs::path company_;
  fs::path programs_;
  fs::path archives_;
};

}  // namespace backup::testing

#endif  // BACKUP_TEST_SUPPORT_H_
