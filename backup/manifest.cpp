#include "backup/manifest.h"

#include <algorithm>
#include <charconv>

#include "common/store/store.h"
#include "payroll_data/employee_files.h"
#include "payroll_data/records.h"
#include "payroll_data/w4_records.h"

namespace backup {
namespace {

bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) {
             return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
           };
           return lower(x) == lower(y);
         });
}

bool IsHexDigest(std::string_view text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// Splits text into lines at LF, dropping a CR before it.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// "file: SIZE SHA NAME" after the key.
bool ParseFileLine(std::string_view value, ManifestFile& file) {
  const std::size_t size_end = value.find(' ');
  if (size_end == std::string_view::npos) return false;
  const std::string_view size_text = value.substr(0, size_end);
  const auto [ptr, ec] =
      std::from_chars(size_text.data(), size_text.data() + size_text.size(), file.size);
  if (ec != std::errc() || ptr != size_text.data() + size_text.size() || size_text.empty())
    return false;
  value.remove_prefix(size_end + 1);
  if (value.size() < 66 || value[64] != ' ') return false;
  if (!IsHexDigest(value.substr(0, 64))) return false;
  file.sha256 = std::string(value.substr(0, 64));
  file.name = std::string(value.substr(65));
  return true;
}

}  // namespace

const ManifestFile* Manifest::Find(std::string_view name) const {
  for (const ManifestFile& file : files) {
    if (file.name == name) return &file;
  }
  return nullptr;
}

std::string FormatManifest(const Manifest& manifest) {
  std::string text = std::string(kManifestFormatLine) + "\r\n";
  text += "work-file: " + manifest.work_file + "\r\n";
  text += "employer: " + manifest.employer + "\r\n";
  text += "created: " + manifest.created + "\r\n";
  text += "working-date: " + manifest.working_date + "\r\n";
  text += "version: " + manifest.version + "\r\n";
  if (!manifest.installation.empty()) text += "installation: " + manifest.installation + "\r\n";
  for (const ManifestFile& file : manifest.files) {
    text += "file: " + std::to_string(file.size) + " " + file.sha256 + " " + file.name + "\r\n";
  }
  if (!manifest.signature.empty()) text += "signature: " + manifest.signature + "\r\n";
  return text;
}

std::optional<Manifest> ParseManifest(std::string_view text, std::string& error) {
  const std::vector<std::string_view> lines = SplitLines(text);
  if (lines.empty() || lines.front() != kManifestFormatLine) {
    error = "it does not start with a backup manifest";
    return std::nullopt;
  }
  Manifest manifest;
  bool has_work_file = false;
  bool has_created = false;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (line.empty()) continue;
    const std::size_t colon = line.find(": ");
    if (colon == std::string_view::npos) {
      error = "the manifest has a line without a key";
      return std::nullopt;
    }
    const std::string_view key = line.substr(0, colon);
    const std::string_view value = line.substr(colon + 2);
    if (key == "work-file") {
      manifest.work_file = std::string(value);
      has_work_file = true;
    } else if (key == "employer") {
      manifest.employer = std::string(value);
    } else if (key == "created") {
      manifest.created = std::string(value);
      has_created = true;
    } else if (key == "working-date") {
      manifest.working_date = std::string(value);
    } else if (key == "version") {
      manifest.version = std::string(value);
    } else if (key == "installation") {
      manifest.installation = std::string(value);
    } else if (key == "signature") {
      manifest.signature = std::string(value);
    } else if (key == "file") {
      ManifestFile file;
      if (!ParseFileLine(value, file)) {
        error = "the manifest has a malformed file line";
        return std::nullopt;
      }
      manifest.files.push_back(std::move(file));
    }
  }
  if (!has_work_file || !has_created) {
    error = "the manifest lacks the company or the date it was made";
    return std::nullopt;
  }
  const std::string base = WorkFileBaseName(manifest.work_file);
  if (!IsPlainMemberName(base)) {
    error = "the manifest names an unusable work file";
    return std::nullopt;
  }
  if (manifest.files.empty() || manifest.files.size() > kManifestMaxFiles) {
    error = "the manifest lists no files or too many";
    return std::nullopt;
  }
  for (std::size_t i = 0; i < manifest.files.size(); ++i) {
    const std::string& name = manifest.files[i].name;
    if (!IsCompanyMemberName(name, base)) {
      error = "the manifest names a file that is not part of a company: " + name;
      return std::nullopt;
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (EqualNoCase(manifest.files[j].name, name)) {
        error = "the manifest names " + name + " twice";
        return std::nullopt;
      }
    }
  }
  return manifest;
}

std::string SizeRefusal(const Manifest& manifest) {
  constexpr std::uint64_t kMarkerMaxBytes = 256;
  const std::string base = WorkFileBaseName(manifest.work_file);
  for (const ManifestFile& file : manifest.files) {
    const std::string_view extension =
        EqualNoCase(file.name, kFederalTableName)       ? std::string_view(".FTX")
        : EqualNoCase(file.name, kFederalCompanionName) ? std::string_view(".FT2")
                                                        : std::string_view(file.name).substr(base.size());
    std::uint64_t record = 0;  // whole records of this length, at least one
    std::uint64_t most = 0;    // 0: no fixed limit
    const auto is = [&](const char* wanted) { return EqualNoCase(extension, wanted); };
    if (is(".MPD") || is(".ADD")) {
      record = 1;
      most = kMarkerMaxBytes;
    } else if (is(".UNC")) {
      // One code and CR LF for each employee of the archived W.DAT at most.
      const ManifestFile* data = manifest.Find(base + ".DAT");
      record = 1;
      most = std::max<std::uint64_t>(
          1, (data == nullptr ? 0 : data->size / payroll::kEmployeeRecordLength) * 7);
    } else if (is(".EMR") || is(".STX") || is(".LTX") || is(".FTX")) {
      record = is(".EMR")   ? payroll::kEmployerRecordLength
               : is(".STX") ? payroll::kStateTableLength
               : is(".LTX") ? payroll::kLocalTableLength
                            : payroll::kFederalTableLength;
      most = 2 * record;  // the header record and the table
    } else if (is(".FT2")) {
      record = payroll::kFederalCompanionLength;
      most = 2 * record;  // the header record and the table
    } else if (is(".EM2")) {
      record = payroll::kEmployerCompanionLength;
      most = 2 * record;  // the header record and the record
    } else if (is(".DA2")) {
      record = payroll::kEmployeeCompanionLength;
    } else if (is(".DAT")) {
      record = payroll::kEmployeeRecordLength;
    } else if (is(".IXC")) {
      record = store::PageSize(payroll::kCodeKeyLength);
    } else if (is(".IXN")) {
      record = store::PageSize(payroll::kNameKeyLength);
    } else {
      return "the manifest names a file that is not part of a company: " + file.name;
    }
    const bool empty_marker = record == 1 && file.size == 0;
    if ((file.size < record && !empty_marker) || file.size % record != 0 ||
        (most != 0 && file.size > most)) {
      return "the archive's " + file.name + " cannot be " + std::to_string(file.size) +
             " bytes long; it is refused";
    }
  }
  return {};
}

std::string CompanionSizeRefusal(const Manifest& manifest) {
  const std::string base = WorkFileBaseName(manifest.work_file);
  for (const ManifestFile& file : manifest.files) {
    const bool shared = EqualNoCase(file.name, kFederalCompanionName);
    const std::string_view extension = shared || file.name.size() < base.size()
                                           ? std::string_view()
                                           : std::string_view(file.name).substr(base.size());
    std::uint64_t record = 0;
    std::uint64_t most = 0;  // 0: no fixed limit
    if (shared) {
      record = payroll::kFederalCompanionLength;
      most = 2 * record;  // the header record and the table
    } else if (EqualNoCase(extension, ".EM2")) {
      record = payroll::kEmployerCompanionLength;
      most = 2 * record;
    } else if (EqualNoCase(extension, ".DA2")) {
      record = payroll::kEmployeeCompanionLength;
    } else {
      continue;
    }
    if (file.size < record || file.size % record != 0 || (most != 0 && file.size > most)) {
      return "the archive's " + file.name + " cannot be " + std::to_string(file.size) +
             " bytes long; it is refused";
    }
  }
  return {};
}

std::string WorkFileBaseName(std::string_view work_file) {
  const std::size_t cut = work_file.find_last_of("\\/:");
  return std::string(cut == std::string_view::npos ? work_file : work_file.substr(cut + 1));
}

bool IsPlainMemberName(std::string_view name) {
  if (name.empty() || name.size() > 100 || name.front() == '.') return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return c > ' ' && c < 127 && c != '/' && c != '\\'; });
}

bool IsCompanyMemberName(std::string_view name, std::string_view base) {
  if (!IsPlainMemberName(name)) return false;
  if (EqualNoCase(name, kFederalTableName) || EqualNoCase(name, kFederalCompanionName)) return true;
  if (name.size() <= base.size() || !EqualNoCase(name.substr(0, base.size()), base)) return false;
  const std::string_view extension = name.substr(base.size());
  return std::any_of(std::begin(kCompanyExtensions), std::end(kCompanyExtensions),
                     [&](const char* allowed) { return EqualNoCase(extension, allowed); });
}

}  // namespace backup
