// The manifest every backup archive opens with: which company it holds, when
// and by which version it was made, the working date, and each file's name,
// size and SHA-256. Also the rules for the names an archive may hold, which
// keep a restore inside the company's folder. Used by the archive reader and
// writer and by the restore screen.
#ifndef BACKUP_MANIFEST_H_
#define BACKUP_MANIFEST_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace backup {

// The manifest is the archive's first entry, "MANIFEST", a text of CR LF
// lines (LF alone is read too):
//   KELB3 BACKUP 1                  format line, exact
//   work-file: DEMO                 the work-file name as it was backed up
//   employer: ACME TOOL AND DIE     the employer's name, may be empty
//   created: 2026-12-12 20:00:00    the computer's clock when it was made
//   working-date: 06/15/93
//   version: 3.0                    of the program that made it
//   installation: <16 hex digits>   the installation that signed it (optional)
//   file: 576 <64 hex digits> DEMO.EMR
//   ...                             one "file:" line per entry that follows,
//                                   in archive order: size in bytes, SHA-256,
//                                   name last (it is the rest of the line)
//   signature: <64 hex digits>      HMAC-SHA-256 of the manifest without this
//                                   line, under the installation's key
//                                   (optional; archives of 3.2 have none)
// Unknown "key: value" lines are skipped, so later versions may add some.
inline constexpr char kManifestName[] = "MANIFEST";
inline constexpr char kManifestFormatLine[] = "KELB3 BACKUP 1";
inline constexpr std::size_t kManifestMaxBytes = 64 * 1024;
inline constexpr std::size_t kManifestMaxFiles = 32;

inline constexpr char kProgramVersion[] = "3.2";  // as KELB3's title shows it

// The company's files by extension, in the order they are archived, and the
// shared federal table with its companion. Nothing else is ever archived or
// restored: not the password file, not the master password setting, not the
// "in progress" marker. The employee and employer companion files (.DA2,
// .EM2) and KELB3.FT2 are optional: a company made before them has none.
inline constexpr const char* kCompanyExtensions[] = {".EMR", ".DAT", ".IXC", ".IXN", ".STX", ".LTX",
                                                     ".MPD", ".ADD", ".UNC", ".DA2", ".EM2"};
inline constexpr char kFederalTableName[] = "KELB3.FTX";
inline constexpr char kFederalCompanionName[] = "KELB3.FT2";  // beside KELB3.FTX

struct ManifestFile {
  std::string name;
  std::uint64_t size = 0;
  std::string sha256;  // 64 lower-case hex digits
  bool operator==(const ManifestFile&) const = default;
};

struct Manifest {
  std::string work_file;
  std::string employer;
  std::string created;
  std::string working_date;
  std::string version;
  std::vector<ManifestFile> files;
  std::string installation;  // "" when unsigned
  std::string signature;     // "" when unsigned
  bool operator==(const Manifest&) const = default;

  // The entry called `name`; nullptr when there is none.
  const ManifestFile* Find(std::string_view name) const;
};

// The manifest as the text stored in the archive.
std::string FormatManifest(const Manifest& manifest);

// Reads a manifest text. nullopt, with the reason in `error`, when the
// format line is wrong, a required line is missing or malformed, a file line
// names a file the archive may not hold (see IsCompanyMemberName), or a name
// repeats.
std::optional<Manifest> ParseManifest(std::string_view text, std::string& error);

// Why a listed file's size is not one its kind can have, so an archive
// cannot make a restore write more than a company ever holds: a marker
// (.MPD, .ADD) a few lines, the list of uncalculated pay (.UNC) a line an
// employee, the employer and tax tables (.EMR, .STX, .LTX,
// KELB3.FTX) the size of their one-record file, W.DAT a header and whole
// records, the indexes whole pages. "" when every size is plausible.
std::string SizeRefusal(const Manifest& manifest);

// The file part of a work-file name: what follows the last "\", "/" or ":"
// ("C:\DATA\ACME" gives "ACME").
std::string WorkFileBaseName(std::string_view work_file);

// True when `name` is a plain file name that stays in the folder it is
// written to: not empty, at most 100 characters, printable ASCII, no "/" or
// "\", not starting with ".".
bool IsPlainMemberName(std::string_view name);

// True when `name` is one of the files an archive of the company whose file
// part is `base` may hold: base + one of kCompanyExtensions (compared without
// regard to case), "KELB3.FTX" or "KELB3.FT2".
bool IsCompanyMemberName(std::string_view name, std::string_view base);

// Why a listed companion file's size is not one it can have, so an archive
// cannot make a restore write more than a company ever holds: W.DA2 a
// header and whole records, W.EM2 and KELB3.FT2 their one-record file. ""
// when those sizes are plausible (the other members are not judged here).
std::string CompanionSizeRefusal(const Manifest& manifest);

}  // namespace backup

#endif  // BACKUP_MANIFEST_H_
