#include "data_edit/record_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "common/colors.h"
#include "common/screen/text.h"
#include "common/store/store.h"
#include "common/workfile.h"
#include "platform/console.h"
#include "platform/os.h"

namespace data_edit {
namespace {

constexpr int kMessageRow = 25;

}  // namespace

LoadResult LoadSingleRecord(const std::string& name, int record_length,
                            std::vector<std::uint8_t>& record) {
  record.assign(static_cast<std::size_t>(record_length), 0);
  if (!common::SystemFileExists(name)) return LoadResult::kNew;
  store::DataFile file;
  store::OpenFile(file, name, record_length);
  if (!store::StoreOk) return LoadResult::kCannotOpen;
  const bool has_record = store::FileRecCount(file) >= 2;
  if (has_record) store::GetRec(file, 1, record.data());
  store::CloseFile(file);
  return has_record ? LoadResult::kLoaded : LoadResult::kNew;
}

std::string MakeTemporaryBeside(const std::string& resolved_name) {
  const std::size_t slash = resolved_name.find_last_of('/');
  const std::string directory =
      slash == std::string::npos ? std::string() : resolved_name.substr(0, slash + 1);
  const std::string leaf =
      slash == std::string::npos ? resolved_name : resolved_name.substr(slash + 1);
  std::string path = directory + "." + leaf + ".XXXXXX";
  const int fd = ::mkstemp(path.data());
  if (fd < 0) return {};
  // mkstemp makes a private file (0600), as company files are.
  ::close(fd);
  return path;
}

bool SaveSingleRecord(const std::string& name, const std::vector<std::uint8_t>& record) {
  const std::string target = platform::ResolveName(name);
  const std::string temporary = MakeTemporaryBeside(target);
  if (temporary.empty()) return false;
  store::DataFile file;
  store::MakeFile(file, temporary, static_cast<int>(record.size()));
  if (!store::StoreOk) {
    ::unlink(temporary.c_str());
    return false;
  }
  std::int32_t record_number = 0;
  store::AddRec(file, record_number, record.data());
  store::FlushFile(file);  // on disk before it takes the old file's place
  store::CloseFile(file);
  if (std::rename(temporary.c_str(), target.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

void TellOperator(std::string_view text) {
  const std::uint8_t regular = common::Colors().Regular();
  platform::ErrorTone();
  screen::ClearToEndOfLine(1, kMessageRow, regular);
  screen::WriteAt(2, kMessageRow, text, regular);
  screen::WaitForAnyKey();
  screen::ClearToEndOfLine(1, kMessageRow, regular);
}

}  // namespace data_edit
