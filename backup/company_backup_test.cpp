#include "backup/company_backup.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <random>

#include "backup/archive.h"
#include "backup/test_support.h"
#include "common/file_set.h"
#include "payroll_data/tax_tables.h"
#include "payroll_data/w4_files.h"

namespace backup {
namespace {

using testing::CompanyFolder;
using testing::FolderContents;
using testing::ManifestFor;
using testing::RawEntry;
using testing::ReadWhole;
using testing::WriteRawArchive;
using testing::WriteWhole;
namespace fs = std::filesystem;

class CompanyBackup : public CompanyFolder {
 protected:
  BackupResult Backup(std::time_t when = 0) {
    BackupRequest request;
    request.work_file = WorkFile();
    request.folder = archives_.string();
    request.federal_table = Federal();
    request.working_date = "06/14/19";
    request.when = when;
    return BackupCompany(request);
  }
  RestoreResult Restore(const std::string& archive, const std::string& base = "DEMO",
                        std::function<bool(const std::string&)> before_move = {}) {
    RestoreRequest request;
    request.archive_path = archive;
    request.work_file = WorkFile(base);
    request.backup_folder = archives_.string();
    request.federal_table = Federal();
    request.working_date = "06/21/19";
    request.before_move = std::move(before_move);
    return RestoreCompany(request);
  }
  // The company folder and the federal table, for "nothing changed".
  std::map<std::string, std::string> Everything() const {
    std::map<std::string, std::string> all = FolderContents(company_);
    all["<federal>"] = ReadWhole(Federal());
    return all;
  }
};

TEST_F(CompanyBackup, ArchiveHoldsTheCompanyAndReadsBack) {
  WriteWhole(company_ / "DEMO.MPD", "06/07/19\r\n");
  WriteWhole(company_ / "KELB3.PWD", "secret\r\n");  // never archived
  const BackupResult result = Backup();
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(archives_.string(), fs::path(result.archive_path).parent_path().string());
  EXPECT_TRUE(fs::path(result.archive_path).filename().string().starts_with("DEMO-"));
  EXPECT_TRUE(result.archive_path.ends_with(".tar.gz"));
  EXPECT_EQ(fs::file_size(result.archive_path), result.archive_bytes);
  struct stat info {};
  ASSERT_EQ(0, ::stat(result.archive_path.c_str(), &info));
  EXPECT_EQ(0600u, info.st_mode & 0777);

  std::string error;
  const std::optional<Manifest> manifest = VerifyArchive(result.archive_path, error);
  ASSERT_TRUE(manifest) << error;
  EXPECT_EQ(result.manifest, *manifest);
  EXPECT_EQ(WorkFile(), manifest->work_file);
  EXPECT_EQ("06/14/19", manifest->working_date);
  EXPECT_EQ(kProgramVersion, manifest->version);
  EXPECT_FALSE(manifest->employer.empty());
  std::vector<std::string> names;
  for (const ManifestFile& file : manifest->files) {
    names.push_back(file.name);
    const fs::path source = file.name == "KELB3.FTX" ? fs::path(Federal()) : company_ / file.name;
    EXPECT_EQ(Sha256Hex(ReadWhole(source)), file.sha256) << file.name;
  }
  EXPECT_EQ((std::vector<std::string>{"DEMO.EMR", "DEMO.DAT", "DEMO.IXC", "DEMO.IXN", "DEMO.STX",
                                      "DEMO.LTX", "DEMO.MPD", "KELB3.FTX"}),
            names);
  EXPECT_EQ(std::vector<std::string>{fs::path(result.archive_path).filename().string()},
            ArchiveNames());
}

TEST_F(CompanyBackup, SecondArchiveOfTheSameSecondGetsItsOwnName) {
  const std::time_t when = 1781234567;
  const BackupResult first = Backup(when);
  const BackupResult second = Backup(when);
  ASSERT_TRUE(first.ok && second.ok) << first.error << second.error;
  EXPECT_EQ(ArchiveFileName("DEMO", when), fs::path(first.archive_path).filename().string());
  std::string expected = ArchiveFileName("DEMO", when);
  expected.insert(expected.size() - 7, "-2");
  EXPECT_EQ(expected, fs::path(second.archive_path).filename().string());
  EXPECT_EQ(ReadWhole(first.archive_path).size() > 0, true);
}

TEST_F(CompanyBackup, RefusalsLeaveNoArchive) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const char* error_part;
  };
  const Case cases[] = {
      {"interrupted posting", [&] { WriteWhole(company_ / "DEMO.PST", "ADD 06/14/19\r\n"); },
       "was interrupted"},
      {"no company files",
       [&] {
         for (const char* extension : kCompanyExtensions)
           fs::remove(company_ / (std::string("DEMO") + extension));
       },
       "no files of company"},
      {"folder is a file", [&] { WriteWhole(archives_, "x"); }, "cannot make the backup folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    c.arrange();
    const BackupResult result = Backup();
    EXPECT_FALSE(result.ok);
    EXPECT_NE(std::string::npos, result.error.find(c.error_part)) << result.error;
    if (fs::is_directory(archives_)) {
      EXPECT_TRUE(ArchiveNames().empty());
    }
  }
}

// A file size limit stands in for a full disk: the write fails part way
// and nothing, not even the hidden partial file, stays behind.
TEST_F(CompanyBackup, FullDiskLeavesNoPartialArchive) {
  std::mt19937 random(7);
  std::string noise(512 * 1024, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  WriteWhole(company_ / "DEMO.DAT", noise);  // does not compress
  fs::create_directories(archives_);
  const auto backup_under_limit = [this] {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = 64 * 1024;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const BackupResult result = Backup();
    std::fprintf(stderr, "%s\n", result.error.c_str());
    std::_Exit(result.ok ? 1 : 0);
  };
  EXPECT_EXIT(backup_under_limit(), ::testing::ExitedWithCode(0), "cannot write .*File too large");
  EXPECT_TRUE(ArchiveNames().empty());
}

TEST_F(CompanyBackup, RoundTripIsByteIdentical) {
  WriteWhole(company_ / "DEMO.ADD", "06/14/19\r\n");
  const std::map<std::string, std::string> original = Everything();
  const BackupResult backup = Backup();
  ASSERT_TRUE(backup.ok) << backup.error;

  // A later state: a changed data file and table, a marker the backup lacks.
  std::string data = ReadWhole(company_ / "DEMO.DAT");
  data[1000] ^= 0x5A;
  WriteWhole(company_ / "DEMO.DAT", data);
  WriteWhole(company_ / "DEMO.MPD", "06/21/19\r\n");
  std::string federal = ReadWhole(Federal());  // a newer table, of a table's size
  federal[400] ^= 0x5A;
  WriteWhole(Federal(), federal);
  const std::map<std::string, std::string> later = Everything();

  const RestoreResult restored = Restore(backup.archive_path);
  ASSERT_TRUE(restored.ok) << restored.error;
  EXPECT_TRUE(original == Everything());
  EXPECT_TRUE(restored.federal_table_restored);

  // The state it replaced was backed up first and holds exactly that.
  ASSERT_FALSE(restored.saved_archive.empty());
  std::string error;
  const std::optional<Manifest> saved = VerifyArchive(restored.saved_archive, error);
  ASSERT_TRUE(saved) << error;
  EXPECT_EQ("06/21/19", saved->working_date);
  for (const ManifestFile& file : saved->files) {
    const std::string key = file.name == "KELB3.FTX" ? "<federal>" : file.name;
    EXPECT_EQ(Sha256Hex(later.at(key)), file.sha256) << file.name;
  }
  EXPECT_EQ(later.size(), saved->files.size());
  // No temporary folder is left beside the company or the federal table.
  for (const fs::path& dir : {company_, programs_}) {
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
      EXPECT_NE('.', entry.path().filename().string()[0]) << entry.path();
    }
  }
}

TEST_F(CompanyBackup, RestoreUnderAnotherNameLeavesTheCompanyAndSharedTableAlone) {
  const BackupResult backup = Backup();
  ASSERT_TRUE(backup.ok) << backup.error;
  WriteWhole(Federal(), "this year's federal table");
  const std::map<std::string, std::string> before = Everything();

  const RestoreResult restored = Restore(backup.archive_path, "OLD2019");
  ASSERT_TRUE(restored.ok) << restored.error;
  EXPECT_FALSE(restored.federal_table_restored);
  EXPECT_TRUE(restored.saved_archive.empty());  // nothing of OLD2019 was there
  const std::map<std::string, std::string> after = Everything();
  for (const auto& [name, bytes] : before) EXPECT_EQ(bytes, after.at(name)) << name;
  for (const char* extension : {".EMR", ".DAT", ".IXC", ".IXN", ".STX", ".LTX"}) {
    EXPECT_EQ(before.at(std::string("DEMO") + extension),
              after.at(std::string("OLD2019") + extension))
        << extension;
  }
  EXPECT_EQ(before.size() + 6, after.size());

  // With no federal table in place, the archived one is put there.
  fs::remove(Federal());
  const RestoreResult again = Restore(backup.archive_path, "OLD2018");
  ASSERT_TRUE(again.ok) << again.error;
  EXPECT_TRUE(again.federal_table_restored);
  std::string error;
  const std::optional<Manifest> manifest = VerifyArchive(backup.archive_path, error);
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->Find("KELB3.FTX")->sha256, Sha256Hex(ReadWhole(Federal())));
}

// Damaged or foreign archives are refused before anything is written: no
// backup of the current files, no temporary folder, no file changed.
TEST_F(CompanyBackup, DamagedOrForeignArchiveRefusedBeforeAnythingChanges) {
  const BackupResult backup = Backup();
  ASSERT_TRUE(backup.ok) << backup.error;
  const std::string good = ReadWhole(backup.archive_path);
  fs::remove(backup.archive_path);
  const std::string emr = ReadWhole(company_ / "DEMO.EMR");
  struct Case {
    const char* name;
    std::function<std::string()> archive_bytes;
  };
  const Case cases[] = {
      {"byte flipped in the middle",
       [&] {
         std::string b = good;
         b[b.size() / 2] ^= 0x01;
         return b;
       }},
      {"byte flipped in the gzip trailer",
       [&] {
         std::string b = good;
         b[b.size() - 6] ^= 0x80;
         return b;
       }},
      {"cut short", [&] { return good.substr(0, good.size() * 2 / 3); }},
      {"not an archive", [] { return std::string("KELB3 BACKUP 1\r\nwork-file: DEMO\r\n"); }},
      {"empty file", [] { return std::string(); }},
  };
  const std::map<std::string, std::string> before = Everything();
  const fs::path archive = root_ / "suspect.tar.gz";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteWhole(archive, c.archive_bytes());
    const RestoreResult result = Restore(archive.string());
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.empty());
    EXPECT_TRUE(before == Everything());
    EXPECT_TRUE(ArchiveNames().empty());
  }
  // Foreign archives made by hand: no manifest, a manifest of another form.
  const std::vector<std::vector<RawEntry>> foreign = {
      {{"DEMO.EMR", emr}},
      {{"MANIFEST", "some other manifest\n"}, {"DEMO.EMR", emr}},
      {{"MANIFEST", ManifestFor("DEMO", {{"DEMO.EMR", emr}})}},  // lists a file it lacks
      {{"MANIFEST", ManifestFor("DEMO", {{"DEMO.EMR", "other bytes"}})}, {"DEMO.EMR", emr}},
  };
  for (std::size_t i = 0; i < foreign.size(); ++i) {
    SCOPED_TRACE(i);
    WriteRawArchive(archive, foreign[i]);
    const RestoreResult result = Restore(archive.string());
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(before == Everything());
    EXPECT_TRUE(ArchiveNames().empty());
  }
}

// The bytes after decompression, for telling a flip that damaged the
// archive from one that hit a bit the compressed stream does not use.
std::string Decompressed(const fs::path& path) {
  archive* a = archive_read_new();
  archive_read_support_filter_gzip(a);
  archive_read_support_format_raw(a);
  std::string bytes;
  archive_entry* entry = nullptr;
  if (archive_read_open_filename(a, path.c_str(), 65536) == ARCHIVE_OK &&
      archive_read_next_header(a, &entry) == ARCHIVE_OK) {
    char buffer[65536];
    la_ssize_t got = 0;
    while ((got = archive_read_data(a, buffer, sizeof buffer)) > 0)
      bytes.append(buffer, static_cast<std::size_t>(got));
    if (got < 0) bytes = "<damaged>";
  }
  archive_read_free(a);
  return bytes;
}

// No damage passes: with any one byte of an archive flipped it is refused,
// unless the flip hit bits that carry nothing (the gzip header's time stamp
// and system bytes, or bits of the compressed stream that the decoder never
// uses), so the archive still holds exactly the same bytes.
TEST_F(CompanyBackup, NoFlippedByteDamagesUnseen) {
  const BackupResult backup = Backup();
  ASSERT_TRUE(backup.ok) << backup.error;
  const std::string good = ReadWhole(backup.archive_path);
  const std::string good_stream = Decompressed(backup.archive_path);
  const fs::path damaged = root_ / "damaged.tar.gz";
  WriteWhole(damaged, good);
  const int fd = ::open(damaged.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  int refused = 0;
  int failures = 0;
  for (std::size_t at = 0; at < good.size() && failures < 5; ++at) {
    if (at > 0) {
      ASSERT_EQ(1, ::pwrite(fd, &good[at - 1], 1, static_cast<off_t>(at - 1)));
    }
    const char flipped = static_cast<char>(good[at] ^ (1 << (at % 8)));
    ASSERT_EQ(1, ::pwrite(fd, &flipped, 1, static_cast<off_t>(at)));
    std::string error;
    if (!VerifyArchive(damaged.string(), error)) {
      ++refused;
    } else if (Decompressed(damaged) != good_stream) {
      ADD_FAILURE() << "a damaging flip at offset " << at << " of " << good.size() << " passed";
      ++failures;
    }
  }
  ::close(fd);
  EXPECT_GT(refused, static_cast<int>(good.size() * 9 / 10));
}

// Names that would leave the company's folder, links and anything the
// manifest does not account for: refused with the reason, nothing written
// anywhere.
TEST_F(CompanyBackup, UnsafeNamesAndLinksRefused) {
  const std::string emr = ReadWhole(company_ / "DEMO.EMR");
  const std::string manifest = ManifestFor("DEMO", {{"DEMO.EMR", emr}});
  struct Case {
    const char* name;
    std::vector<RawEntry> entries;
    const char* reason;
  };
  const Case cases[] = {
      {"parent folder", {{"MANIFEST", manifest}, {"../DEMO.EMR", emr}}, "unsafe name: ../DEMO.EMR"},
      {"deeper parent", {{"MANIFEST", manifest}, {"x/../../DEMO.EMR", emr}}, "unsafe name"},
      {"absolute name",
       {{"MANIFEST", manifest}, {"/tmp/DEMO.EMR", emr}},
       "unsafe name: /tmp/DEMO.EMR"},
      {"sub-folder", {{"MANIFEST", manifest}, {"sub/DEMO.EMR", emr}}, "unsafe name"},
      {"symbolic link",
       {{"MANIFEST", manifest}, {"DEMO.EMR", "", AE_IFLNK, "/etc/passwd"}},
       "a link: DEMO.EMR"},
      {"hard link",
       {{"MANIFEST", manifest}, {"DEMO.EMR", "", AE_IFREG, "MANIFEST", true}},
       "a link: DEMO.EMR"},
      {"folder", {{"MANIFEST", manifest}, {"DEMO.EMR", "", AE_IFDIR}}, "DEMO.EMR"},
      {"unlisted file",
       {{"MANIFEST", manifest}, {"DEMO.EMR", emr}, {"DEMO.DAT", "x"}},
       "does not list"},
      {"same file twice", {{"MANIFEST", manifest}, {"DEMO.EMR", emr}, {"DEMO.EMR", emr}}, "twice"},
      {"manifest names a parent",
       {{"MANIFEST", ManifestFor("DEMO", {{"../DEMO.EMR", emr}})}, {"../DEMO.EMR", emr}},
       "not part of a company"},
      {"manifest names a password file",
       {{"MANIFEST", ManifestFor("KELB3", {{"KELB3.PWD", "pw"}})}, {"KELB3.PWD", "pw"}},
       "not part of a company: KELB3.PWD"},
      {"manifest work file outside",
       {{"MANIFEST", ManifestFor("..", {{"...EMR", emr}})}},
       "unusable work file"},
  };
  const std::map<std::string, std::string> before = Everything();
  const std::map<std::string, std::string> root_before = FolderContents(root_);
  const fs::path archive = root_ / "crafted.tar.gz";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteRawArchive(archive, c.entries);
    const RestoreResult result = Restore(archive.string());
    EXPECT_FALSE(result.ok);
    EXPECT_NE(std::string::npos, result.error.find(c.reason)) << result.error;
    EXPECT_TRUE(before == Everything());
    std::map<std::string, std::string> root_now = FolderContents(root_);
    root_now.erase("crafted.tar.gz");
    EXPECT_TRUE(root_before == root_now);
    EXPECT_TRUE(ArchiveNames().empty());
  }
}

// A restore stopped while moving files into place (after every file was
// extracted) puts back whatever it had moved: the files in place end as
// they were, wherever it stopped.
TEST_F(CompanyBackup, RestoreStoppedWhileMovingLeavesCurrentFilesIntact) {
  const BackupResult backup = Backup();
  ASSERT_TRUE(backup.ok) << backup.error;
  std::string data = ReadWhole(company_ / "DEMO.DAT");
  data[900] ^= 0x11;
  WriteWhole(company_ / "DEMO.DAT", data);
  WriteWhole(company_ / "DEMO.MPD", "06/21/19\r\n");  // removed by a completed restore
  WriteWhole(Federal(), "newer federal table");
  const std::map<std::string, std::string> before = Everything();

  for (int stop_at : {1, 2, 4, 7, 8}) {  // 7: the federal table; 8: the marker to remove
    SCOPED_TRACE(stop_at);
    int moves = 0;
    const RestoreResult result =
        Restore(backup.archive_path, "DEMO", [&](const std::string&) { return ++moves < stop_at; });
    EXPECT_FALSE(result.ok);
    EXPECT_NE(std::string::npos, result.error.find("stopped")) << result.error;
    EXPECT_EQ(stop_at, moves);
    EXPECT_TRUE(before == Everything());
    for (const fs::path& dir : {company_, programs_}) {
      for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        EXPECT_NE('.', entry.path().filename().string()[0]) << entry.path();
      }
    }
  }
}

// Anyone can recompute the checksums of an archive, so only the signature
// under this installation's key vouches for it: an archive changed
// elsewhere with honest checksums (a pay rate raised), one of another
// installation and one signed by nobody are told apart and restored only
// with consent; one naming our key with a wrong signature never.
TEST_F(CompanyBackup, ArchiveNotSignedHereNeedsConsentAndAlteredOneIsRefused) {
  const BackupResult ours = Backup(1700000000);
  ASSERT_TRUE(ours.ok) << ours.error;
  struct stat key_info {};
  ASSERT_EQ(0, ::stat((programs_ / "KELB3.KEY").c_str(), &key_info));
  EXPECT_EQ(0600u, key_info.st_mode & 07777);
  for (const ManifestFile& file : ours.manifest.files) EXPECT_NE("KELB3.KEY", file.name);

  UseInstallationKeyPath((root_ / "other.key").string());
  const BackupResult theirs = Backup(1700000001);
  ASSERT_TRUE(theirs.ok) << theirs.error;
  UseInstallationKeyPath((programs_ / "KELB3.KEY").string());

  // The company with a byte of W.DAT changed, its checksums recomputed.
  std::vector<std::pair<std::string, std::string>> files;
  for (const ManifestFile& file : ours.manifest.files) {
    const fs::path source = file.name == "KELB3.FTX" ? fs::path(Federal()) : company_ / file.name;
    files.emplace_back(file.name, ReadWhole(source));
    if (file.name == "DEMO.DAT") files.back().second[900] ^= 0x11;
  }
  const auto forge = [&](const std::string& name, const std::string& extra_lines) {
    std::vector<RawEntry> entries = {{"MANIFEST", ManifestFor("DEMO", files) + extra_lines}};
    for (const auto& [file_name, bytes] : files) entries.emplace_back(file_name, bytes);
    const fs::path path = root_ / name;
    WriteRawArchive(path, entries);
    return path.string();
  };
  const std::string unsigned_forgery = forge("unsigned.tar.gz", "");
  const std::string altered =
      forge("altered.tar.gz", "installation: " + ours.manifest.installation +
                                  "\r\nsignature: " + ours.manifest.signature + "\r\n");
  struct Case {
    std::string archive;
    Origin origin;
    bool restored_without_consent;
    bool restored_with_consent;
  };
  const Case cases[] = {
      {ours.archive_path, Origin::kThisInstallation, true, true},
      {theirs.archive_path, Origin::kOtherInstallation, false, true},
      {unsigned_forgery, Origin::kUnsigned, false, true},
      {altered, Origin::kAltered, false, false},
  };
  const std::map<std::string, std::string> before = Everything();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archive);
    std::string error;
    Origin origin = Origin::kThisInstallation;
    ASSERT_TRUE(VerifyArchive(c.archive, error, &origin)) << error;
    EXPECT_EQ(c.origin, origin);
    for (bool consent : {false, true}) {
      RestoreRequest request;
      request.archive_path = c.archive;
      request.work_file = WorkFile();
      request.backup_folder = (root_ / "saved").string();
      request.federal_table = Federal();
      request.accept_foreign = consent;
      const RestoreResult result = RestoreCompany(request);
      EXPECT_EQ(consent ? c.restored_with_consent : c.restored_without_consent, result.ok)
          << result.error;
      if (!result.ok) {
        EXPECT_NE(std::string::npos, result.error.find(OriginText(c.origin))) << result.error;
        EXPECT_TRUE(before == Everything());
      }
      WriteWhole(company_ / "DEMO.DAT", before.at("DEMO.DAT"));
    }
  }
}

// gzip of `bytes`, as one member.
std::string Gzip(const std::string& bytes) {
  z_stream stream{};
  EXPECT_EQ(Z_OK, deflateInit2(&stream, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY));
  std::string out(deflateBound(&stream, bytes.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(Z_STREAM_END, deflate(&stream, Z_FINISH));
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// A small archive must not make a restore write more than a company can
// hold: sizes a company file cannot have are refused before anything is
// written, even with an honest manifest (a gzip bomb), and so is a stream
// that inflates to more than its manifest accounts for.
TEST_F(CompanyBackup, OversizedArchivesRefusedBeforeAnythingIsWritten) {
  std::vector<std::pair<std::string, std::string>> company;
  for (const char* name :
       {"DEMO.EMR", "DEMO.DAT", "DEMO.IXC", "DEMO.IXN", "DEMO.STX", "DEMO.LTX"}) {
    company.emplace_back(name, ReadWhole(company_ / name));
  }
  const auto archive_of =
      [&](const std::function<void(std::vector<std::pair<std::string, std::string>>&)>& change) {
        std::vector<std::pair<std::string, std::string>> files = company;
        change(files);
        std::vector<RawEntry> entries = {{"MANIFEST", ManifestFor("DEMO", files)}};
        for (const auto& [name, bytes] : files) entries.emplace_back(name, bytes);
        const fs::path path = root_ / "suspect.tar.gz";
        WriteRawArchive(path, entries);
        return path;
      };
  struct Case {
    const char* name;
    std::function<void(std::vector<std::pair<std::string, std::string>>&)> change;
  };
  const Case cases[] = {
      {"a marker of 64 MiB",
       [](auto& files) { files.emplace_back("DEMO.MPD", std::string(64 << 20, '\0')); }},
      {"W.DAT not whole records", [](auto& files) { files[1].second += "x"; }},
      {"an index not whole pages", [](auto& files) { files[2].second.pop_back(); }},
      {"an employer file of two employers",
       [](auto& files) { files[0].second += files[0].second.substr(576); }},
      // The list of uncalculated pay holds a line for each employee at most.
      {"a list of uncalculated pay longer than the employees",
       [](auto& files) {
         const std::size_t employees = files[1].second.size() / 848;
         files.emplace_back("DEMO.UNC", std::string(7 * employees + 7, 'x'));
       }},
  };
  const std::map<std::string, std::string> before = Everything();
  const auto refused = [&](const fs::path& archive, const std::string& reason) {
    RestoreRequest request;
    request.archive_path = archive.string();
    request.work_file = WorkFile();
    request.backup_folder = archives_.string();
    request.federal_table = Federal();
    request.accept_foreign = true;
    const RestoreResult result = RestoreCompany(request);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(std::string::npos, result.error.find(reason)) << result.error;
    EXPECT_TRUE(before == Everything());
    EXPECT_TRUE(ArchiveNames().empty());
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path archive = archive_of(c.change);
    EXPECT_LT(fs::file_size(archive), 1u << 20);
    refused(archive, "bytes long; it is refused");
  }
  // 64 MiB of zeros after the tar's end, inside the compressed stream.
  SCOPED_TRACE("zeros after the end");
  const fs::path archive = archive_of([](auto&) {});
  WriteWhole(archive, Gzip(Decompressed(archive) + std::string(64 << 20, '\0')));
  refused(archive, "holds more than its manifest lists");
}

// A restore keeps the access the owner gave each file it replaces; files it
// adds are private.
TEST_F(CompanyBackup, RestoreKeepsTheModesOfTheFilesItReplaces) {
  const BackupResult backup = Backup();
  ASSERT_TRUE(backup.ok) << backup.error;
  for (const fs::directory_entry& entry : fs::directory_iterator(company_)) {
    fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::owner_write);
  }
  fs::permissions(company_ / "DEMO.EMR",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(Restore(backup.archive_path).ok);
  ASSERT_TRUE(Restore(backup.archive_path, "COPY").ok);
  const auto mode = [](const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
  };
  EXPECT_EQ(0640u, mode(company_ / "DEMO.EMR"));
  EXPECT_EQ(0600u, mode(company_ / "DEMO.DAT"));
  EXPECT_EQ(0600u, mode(company_ / "COPY.DAT"));
}

// Temporaries of a backup or restore that was killed (their maker's id in
// the name) are cleared at the next start; those of one still running are
// left alone.
TEST_F(CompanyBackup, LeftoversOfKilledRunsAreCleared) {
  const std::string live = std::to_string(::getppid());
  const std::string dead = "999999999";
  fs::create_directories(archives_);
  const std::vector<fs::path> live_files = {
      archives_ / (".KBACKUP-" + live + "-DEMO-20260101-000000.tar.gz.part"),
      company_ / (".KSET-" + live + "-DEMO.DAT")};
  const std::vector<fs::path> dead_files = {
      archives_ / (".KBACKUP-" + dead + "-DEMO-20260101-000000.tar.gz.part"),
      company_ / (".KSET-" + dead + "-DEMO.DAT"), company_ / (".KSET-" + dead + "-DEMO.DAT.old")};
  for (const fs::path& path : live_files) WriteWhole(path, "x");
  for (const fs::path& path : dead_files) WriteWhole(path, "x");
  ASSERT_TRUE(Backup().ok);
  for (const fs::path& path : live_files) EXPECT_TRUE(fs::exists(path)) << path;
  for (const fs::path& path : dead_files) EXPECT_FALSE(fs::exists(path)) << path;
}

// A restore killed at any step of the swap (each rename, removal and marker
// change) is finished by the next program that opens the company: exactly
// the archived company is in place, with nothing left beside it.
TEST_F(CompanyBackup, RestoreKilledAtEveryStepIsFinishedAtTheNextStart) {
  const std::map<std::string, std::string> archived = Everything();
  const BackupResult backup = Backup();
  ASSERT_TRUE(backup.ok) << backup.error;
  std::string data = ReadWhole(company_ / "DEMO.DAT");
  data[900] ^= 0x11;
  for (int stop = 0;; ++stop) {
    SCOPED_TRACE(stop);
    WriteWhole(company_ / "DEMO.DAT", data);
    WriteWhole(company_ / "DEMO.MPD", "06/21/19\r\n");  // removed by the restore
    RestoreRequest request;
    request.archive_path = backup.archive_path;
    request.work_file = WorkFile();
    request.backup_folder = (root_ / "saved").string();
    request.federal_table = Federal();
    request.stop_after_steps = stop;
    const bool finished = RestoreCompany(request).ok;
    common::RecoverInterruptedReplace(WorkFile());
    EXPECT_TRUE(archived == Everything());
    for (const fs::path& dir : {company_, programs_}) {
      for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        EXPECT_NE('.', entry.path().filename().string()[0]) << entry.path();
      }
    }
    if (finished) break;
    ASSERT_LT(stop, 40);
  }
}

// A signal that would end the program (here SIGTERM, as a closed terminal
// or kill sends) while files are moved takes effect only once every file is
// in place.
TEST_F(CompanyBackup, EndingSignalWaitsUntilTheMoveIsDone) {
  const std::map<std::string, std::string> original = Everything();
  const BackupResult backup = Backup();
  ASSERT_TRUE(backup.ok) << backup.error;
  std::string data = ReadWhole(company_ / "DEMO.DAT");
  data[900] ^= 0x11;
  WriteWhole(company_ / "DEMO.DAT", data);
  const auto restore_signalled = [&] {
    int moves = 0;
    Restore(backup.archive_path, "DEMO", [&](const std::string&) {
      if (++moves == 2) ::kill(::getpid(), SIGTERM);
      return true;
    });
    std::_Exit(0);  // not reached: the held signal ends the process
  };
  EXPECT_EXIT(restore_signalled(), ::testing::KilledBySignal(SIGTERM), "");
  const std::map<std::string, std::string> after = Everything();
  for (const auto& [name, bytes] : original) {
    EXPECT_TRUE(after.count(name) == 1 && after.at(name) == bytes) << name;
  }
  EXPECT_EQ(original.size(), after.size());
}

TEST_F(CompanyBackup, RestoreRefusedWhilePostingIsInterrupted) {
  const BackupResult backup = Backup();
  ASSERT_TRUE(backup.ok) << backup.error;
  WriteWhole(company_ / "DEMO.PST", "ADD 06/14/19\r\n");
  const std::map<std::string, std::string> before = Everything();
  const RestoreResult result = Restore(backup.archive_path);
  EXPECT_FALSE(result.ok);
  EXPECT_NE(std::string::npos, result.error.find("was interrupted")) << result.error;
  EXPECT_TRUE(before == Everything());
}

TEST_F(CompanyBackup, CompanionFilesGoWithTheCompany) {
  payroll::FederalTaxTable federal{};
  ASSERT_TRUE(payroll::LoadFederalTable(Federal(), federal));
  payroll::EnsureEmployeeCompanion(WorkFile(), federal);
  payroll::EmployerCompanion kinds{};
  kinds.DeductionKind[0] = "K";
  ASSERT_TRUE(payroll::SaveEmployerCompanion(WorkFile(), kinds));
  payroll::FederalCompanion table{};
  table.TaxYear = 2026;
  const fs::path ft2 = programs_ / "KELB3.FT2";
  ASSERT_TRUE(payroll::SaveFederalCompanion(ft2.string(), table));
  const std::map<std::string, std::string> original = Everything();
  const std::string original_ft2 = ReadWhole(ft2);
  const BackupResult backup = Backup();
  ASSERT_TRUE(backup.ok) << backup.error;
  for (const char* name : {"DEMO.DA2", "DEMO.EM2", "KELB3.FT2"}) {
    EXPECT_NE(nullptr, backup.manifest.Find(name)) << name;
  }

  // Later: a changed companion, the kinds gone, another year's table.
  std::string da2 = ReadWhole(company_ / "DEMO.DA2");
  da2[400] ^= 0x5A;
  WriteWhole(company_ / "DEMO.DA2", da2);
  fs::remove(company_ / "DEMO.EM2");
  table.TaxYear = 2027;
  ASSERT_TRUE(payroll::SaveFederalCompanion(ft2.string(), table));
  const std::string later_ft2 = ReadWhole(ft2);

  // Under another name the shared table stays; under its own it comes back.
  RestoreResult restored = Restore(backup.archive_path, "OTHER");
  ASSERT_TRUE(restored.ok) << restored.error;
  EXPECT_FALSE(restored.federal_companion_restored);
  EXPECT_EQ(later_ft2, ReadWhole(ft2));
  EXPECT_EQ(original.at("DEMO.DA2"), ReadWhole(company_ / "OTHER.DA2"));
  restored = Restore(backup.archive_path);
  ASSERT_TRUE(restored.ok) << restored.error;
  EXPECT_TRUE(restored.federal_companion_restored);
  EXPECT_EQ(original_ft2, ReadWhole(ft2));
  std::map<std::string, std::string> now = Everything();
  for (const auto& [name, bytes] : original) EXPECT_EQ(bytes, now.at(name)) << name;
}

TEST_F(CompanyBackup, CompanionFilesOfImpossibleSizesAreRefused) {
  const std::string emr = ReadWhole(company_ / "DEMO.EMR");
  const std::map<std::string, std::string> before = Everything();
  const fs::path archive = root_ / "suspect.tar.gz";
  // A companion file is its header and whole records; the single-record ones
  // no more than that.
  const std::pair<const char*, std::string> cases[] = {
      {"DEMO.DA2", std::string(100, 'x')},
      {"DEMO.DA2", std::string(320 * 3 + 1, 'x')},
      {"DEMO.EM2", std::string(320 * 3, 'x')},
      {"KELB3.FT2", std::string(640 * 100, 'x')},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(std::string(name) + " " + std::to_string(bytes.size()));
    WriteRawArchive(archive, {{"MANIFEST", ManifestFor("DEMO", {{"DEMO.EMR", emr}, {name, bytes}})},
                              {"DEMO.EMR", emr},
                              {name, bytes}});
    const RestoreResult result = Restore(archive.string());
    EXPECT_FALSE(result.ok);
    EXPECT_NE(std::string::npos, result.error.find("cannot be")) << result.error;
    EXPECT_TRUE(before == Everything());
    EXPECT_TRUE(ArchiveNames().empty());
  }
}

TEST(ArchiveFileName, FilePartOfTheWorkFileAndLocalTime) {
  std::tm local{};
  local.tm_year = 2026 - 1900;
  local.tm_mon = 11;
  local.tm_mday = 12;
  local.tm_hour = 20;
  local.tm_min = 5;
  local.tm_sec = 9;
  local.tm_isdst = -1;
  const std::time_t when = std::mktime(&local);
  EXPECT_EQ("ACME-20261212-200509.tar.gz", ArchiveFileName("C:\\DATA\\ACME", when));
  EXPECT_EQ("DEMO-20261212-200509.tar.gz", ArchiveFileName("run/DEMO", when));
}

}  // namespace
}  // namespace backup
