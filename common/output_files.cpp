#include "common/output_files.h"

#include <algorithm>
#include <cctype>

namespace common {
namespace {

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return upper;
}

// Names the system keeps beside the programs or in the current folder.
constexpr std::string_view kSystemNames[] = {"COLORS.INF", "RECSTORE.ERR"};
// Every file of a company W is W plus one of these.
constexpr std::string_view kCompanyExtensions[] = {".EMR", ".DAT", ".IXC", ".IXN", ".STX",
                                                   ".LTX", ".MPD", ".ADD", ".PST", ".PSD",
                                                   ".LCK", ".UNC", ".DA2", ".EM2"};

}  // namespace

std::string OutputNameProblem(std::string_view path,
                              std::initializer_list<std::string_view> extensions) {
  const std::size_t cut = path.find_last_of("\\/");
  const std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
  std::string allowed;
  for (std::string_view extension : extensions) {
    allowed += std::string(allowed.empty() ? "" : " or ") + std::string(extension);
  }
  if (name.empty() || name == "." || name == "..") return "give a file name ending in " + allowed;
  const std::string upper = Upper(name);
  const std::size_t dot = upper.rfind('.');
  const std::string_view stem =
      std::string_view(upper).substr(0, dot == std::string::npos ? upper.size() : dot);
  const std::string_view extension =
      dot == std::string::npos ? "" : std::string_view(upper).substr(dot);
  const bool system_name = upper.compare(0, 6, "KELB3.") == 0 ||
                           std::find(std::begin(kSystemNames), std::end(kSystemNames), upper) !=
                               std::end(kSystemNames) ||
                           std::find(std::begin(kCompanyExtensions), std::end(kCompanyExtensions),
                                     extension) != std::end(kCompanyExtensions);
  if (system_name)
    return std::string(name) + " is a name the system uses for its own files; choose another name";
  const bool extension_fits =
      std::any_of(extensions.begin(), extensions.end(),
                  [&](std::string_view e) { return Upper(e) == extension; });
  if (!extension_fits || stem.empty())
    return "the file name " + std::string(name) + " must end in " + allowed;
  return "";
}

std::string CsvSafeText(std::string_view text) {
  if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos) {
    return "'" + std::string(text);
  }
  return std::string(text);
}

}  // namespace common
