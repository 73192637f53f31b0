#include "backup/manifest.h"

#include <gtest/gtest.h>

namespace backup {
namespace {

const std::string kDigest(64, 'a');

Manifest Sample() {
  Manifest manifest;
  manifest.work_file = "C:\\DATA\\ACME";
  manifest.employer = "Harbor Hardware & Supply Co.";
  manifest.created = "2026-12-12 20:00:00";
  manifest.working_date = "06/14/19";
  manifest.version = kProgramVersion;
  manifest.files = {{"ACME.EMR", 1152, kDigest}, {"KELB3.FTX", 660, std::string(64, '0')}};
  return manifest;
}

TEST(Manifest, FormatReadsBack) {
  const Manifest manifest = Sample();
  const std::string text = FormatManifest(manifest);
  EXPECT_TRUE(text.starts_with("KELB3 BACKUP 1\r\nwork-file: C:\\DATA\\ACME\r\n")) << text;
  std::string error;
  const std::optional<Manifest> read = ParseManifest(text, error);
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(manifest, *read);
  // LF line ends and unknown keys are accepted.
  std::string lf;
  for (char c : text) {
    if (c != '\r') lf.push_back(c);
  }
  lf += "comment: added by a later version\n";
  const std::optional<Manifest> read_lf = ParseManifest(lf, error);
  ASSERT_TRUE(read_lf) << error;
  EXPECT_EQ(manifest, *read_lf);
}

TEST(Manifest, MalformedOrForeignManifestsRefused) {
  const std::string head = "KELB3 BACKUP 1\r\nwork-file: ACME\r\ncreated: 2026-12-12 20:00:00\r\n";
  const std::string good_line = "file: 10 " + kDigest + " ACME.EMR\r\n";
  struct Case {
    std::string text;
    const char* reason;
  };
  const Case cases[] = {
      {"KELB3 BACKUP 2\r\n" + head.substr(16) + good_line, "does not start"},
      {"", "does not start"},
      {"KELB3 BACKUP 1\r\nwork-file: ACME\r\n" + good_line, "lacks"},
      {head, "no files"},
      {head + "file: ten " + kDigest + " ACME.EMR\r\n", "malformed"},
      {head + "file: 10 " + kDigest.substr(1) + " ACME.EMR\r\n", "malformed"},
      {head + "file: 10 " + std::string(64, 'A') + " ACME.EMR\r\n", "malformed"},
      {head + "file: 10 " + kDigest + "\r\n", "malformed"},
      {head + "no key here\r\n" + good_line, "without a key"},
      {head + good_line + good_line, "twice"},
      {head + "file: 10 " + kDigest + " acme.emr\r\n" + good_line, "twice"},
      {head + "file: 10 " + kDigest + " OTHER.EMR\r\n", "not part of a company: OTHER.EMR"},
      {head + "file: 10 " + kDigest + " ACME.PST\r\n", "not part of a company"},
      {head + "file: 10 " + kDigest + " KELB3.PWD\r\n", "not part of a company"},
      {"KELB3 BACKUP 1\r\nwork-file: DATA\\\r\ncreated: x\r\n" + good_line, "unusable work file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    EXPECT_FALSE(ParseManifest(c.text, error));
    EXPECT_NE(std::string::npos, error.find(c.reason)) << error;
  }
}

TEST(Manifest, MemberNames) {
  struct Case {
    const char* name;
    bool allowed;
  };
  const Case cases[] = {
      {"ACME.EMR", true},   {"acme.dat", true},    {"ACME.IXC", true},   {"ACME.IXN", true},
      {"ACME.STX", true},   {"ACME.LTX", true},    {"ACME.MPD", true},   {"ACME.ADD", true},
      {"KELB3.FTX", true},  {"ACME.PST", false},   {"ACME", false},      {"ACMEX.EMR", false},
      {"KELB3.PWD", false}, {"../ACME.EMR", false}, {"/ACME.EMR", false}, {"D\\ACME.EMR", false},
      {".ACME.EMR", false}, {"ACME.EMR ", false},  {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.allowed, IsCompanyMemberName(c.name, "ACME"));
  }
  EXPECT_EQ("ACME", WorkFileBaseName("C:\\DATA\\ACME"));
  EXPECT_EQ("ACME", WorkFileBaseName("C:ACME"));
  EXPECT_EQ("DEMO", WorkFileBaseName("run/DEMO"));
  EXPECT_EQ("", WorkFileBaseName("DATA\\"));
}

}  // namespace
}  // namespace backup
