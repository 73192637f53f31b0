// The one road out of the record store: Enter/Leave bookkeeping, the
// RECSTORE.ERR report, the "Record Store Error" box and the stop.
#include "common/store/fatal.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "common/store/store.h"
#include "common/store/store_internal.h"
#include "platform/console.h"
#include "platform/os.h"

namespace store {

using internal::State;

StoreOperation::StoreOperation(const char* name) {
  internal::StoreState& state = State();
  ++state.depth;
  // Names are string literals, so keeping the pointer is enough; the
  // report cuts them to length.
  (state.depth == 1 ? state.outer_name : state.inner_name) = name;
  if (state.depth <= internal::kNameStackSize) state.name_stack[state.depth] = name;
}

StoreOperation::~StoreOperation() { --State().depth; }

void Check(const DataFile& file, std::int32_t record_number) {
  if (StoreErrorCode == 0) return;
  Fatal(record_number, std::string_view(file.name).substr(0, internal::kMaxNameLength));
}

namespace internal {

void Damaged(const DataFile& file, std::int32_t record_number) {
  StoreErrorCode = kDamagedFileError;
  Check(file, record_number);
  std::abort();  // unreachable: Check stops the program for a non-zero code
}

}  // namespace internal

std::string StoreErrorText(int code) {
  // One table serves the store and the run-time error report; only the
  // damaged-file code is the store's alone.
  if (code == kDamagedFileError) return "File is damaged";
  return platform::ErrorText(code);
}

namespace {

constexpr const char* kReportName = "RECSTORE.ERR";
constexpr std::uint8_t kWhiteOnBlack = 0x0F;
constexpr std::uint8_t kLightGreyOnBlack = 0x07;

// The box: frame columns 5..75, rows 18..23; text window 7..73, 19..22.
constexpr int kFrameLeft = 5;
constexpr int kFrameRight = 75;
constexpr int kFrameTop = 18;
constexpr int kFrameBottom = 23;
constexpr int kWindowLeft = 7;
constexpr int kWindowRight = 73;
constexpr int kWindowTop = 19;

// The name of the operation in which the error arose: the one entered
// last and not yet left, whatever its depth.
std::string OperationInError() {
  const internal::StoreState& state = State();
  if (state.depth >= 1 && state.depth <= internal::kNameStackSize) {
    return std::string(state.name_stack[state.depth]).substr(0, internal::kMaxOperationName);
  }
  return std::string(state.depth == 1 ? state.outer_name : state.inner_name)
      .substr(0, internal::kMaxOperationName);
}

std::vector<std::string> ReportLines(int code, const std::string& text, std::int32_t record_number,
                                     std::string_view file_name) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%d:%d:%d %d/%d/%d", local.tm_hour, local.tm_min,
                local.tm_sec, local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);

  std::vector<std::string> lines;
  lines.push_back(std::string("Record Store Fatal Error generated at  ") + stamp);
  lines.emplace_back();
  lines.push_back("Error " + std::to_string(code) + text);
  lines.emplace_back();
  if (!file_name.empty()) {
    lines.push_back("File: " + std::string(file_name));
    lines.push_back("Record: " + std::to_string(record_number));
  }
  lines.emplace_back();
  lines.push_back("Error occured in procedure/function " + OperationInError());
  if (State().depth > 2) {
    lines.push_back(std::string("As a result from a call to ") +
                    std::string(State().outer_name).substr(0, internal::kMaxOperationName));
  }
  return lines;
}

// Write errors are not checked: the report is a courtesy on the way out.
bool WriteReport(const std::vector<std::string>& lines) {
  const int fd = platform::CreateFileNoFollow(kReportName);  // never through a planted link
  std::FILE* report = fd < 0 ? nullptr : fdopen(fd, "wb");
  if (report == nullptr) return false;
  for (const std::string& line : lines) {
    std::fwrite(line.data(), 1, line.size(), report);
    std::fwrite("\r\n", 1, 2, report);
  }
  std::fclose(report);
  return true;
}

void WriteClipped(platform::Screen& screen, int column, int row, const std::string& text) {
  const int room = kWindowRight - column + 1;
  if (room <= 0) return;
  screen.Write(column, row, std::string_view(text).substr(0, static_cast<std::size_t>(room)),
               kWhiteOnBlack);
}

void DrawBox(int code, const std::string& text, const std::string& status) {
  platform::Screen& screen = platform::TheScreen();
  screen.Fill(kFrameLeft, kFrameTop, kFrameRight, kFrameBottom, kWhiteOnBlack);
  for (int column = kFrameLeft; column <= kFrameRight; ++column) {
    screen.At(column, kFrameTop) = {205, kWhiteOnBlack};
    screen.At(column, kFrameBottom) = {205, kWhiteOnBlack};
  }
  for (int row = kFrameTop + 1; row < kFrameBottom; ++row) {
    screen.At(kFrameLeft, row) = {186, kWhiteOnBlack};
    screen.At(kFrameRight, row) = {186, kWhiteOnBlack};
  }
  screen.At(kFrameLeft, kFrameTop) = {201, kWhiteOnBlack};
  screen.At(kFrameRight, kFrameTop) = {187, kWhiteOnBlack};
  screen.At(kFrameLeft, kFrameBottom) = {200, kWhiteOnBlack};
  screen.At(kFrameRight, kFrameBottom) = {188, kWhiteOnBlack};
  // Title centred in the 71-column frame: frame column 25.
  screen.Write(kFrameLeft + 24, kFrameTop, " Record Store Error ", kWhiteOnBlack);

  WriteClipped(screen, kWindowLeft + 1, kWindowTop + 1, std::to_string(code) + text);
  const int status_column = 66 / 2 - static_cast<int>(status.size()) / 2;
  WriteClipped(screen, kWindowLeft + status_column - 1, kWindowTop + 3, status);
}

struct FatalSettings {
  bool batch = false;
  std::string program;
  int batch_status = 1;
  FatalExit exit = nullptr;
};

FatalSettings& Settings() {
  static FatalSettings settings;
  return settings;
}

[[noreturn]] void Stop(int status) {
  platform::RestoreTerminal();
  if (Settings().exit != nullptr) Settings().exit(status);
  std::exit(status);
}

[[noreturn]] void Stop() { Stop(Settings().batch ? Settings().batch_status : 0); }

}  // namespace

void Fatal(std::int32_t record_number, std::string_view file_name) {
  internal::StoreState& state = State();
  if (state.in_error) Stop();  // a second error while the hook runs

  const int code = StoreErrorCode;
  std::string text = StoreErrorText(code);
  if (!text.empty()) text = ": " + text;

  if (Settings().batch) {
    const bool reported = WriteReport(ReportLines(code, text, record_number, file_name));
    std::string line = Settings().program + ": Error " + std::to_string(code) + text;
    if (!file_name.empty()) {
      line += " (" + std::string(file_name) + ", record " + std::to_string(record_number) + ")";
    }
    line += reported ? "; see RECSTORE.ERR\n" : "; could not create RECSTORE.ERR\n";
    std::fflush(stdout);
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    if (StoreErrorHook != nullptr) {
      state.in_error = true;
      StoreErrorHook();
    }
    Stop();
  }

  platform::Tone(220, 200);
  const bool reported = WriteReport(ReportLines(code, text, record_number, file_name));
  const std::string status = reported ? "See RECSTORE.ERR for more information"
                                      : "Could not create error file RECSTORE.ERR";
  DrawBox(code, text, status);
  try {
    platform::ReadKey();
  } catch (const platform::KeysExhausted&) {
    // A console without keys (a tool run without a terminal) still stops
    // here with the report written, rather than aborting.
  }

  platform::Screen& screen = platform::TheScreen();
  screen.Fill(1, 24, platform::kColumns, 24, kLightGreyOnBlack);
  platform::SetCursor(1, 24);
  platform::Present();
  if (StoreErrorHook != nullptr) {
    state.in_error = true;
    StoreErrorHook();
  }
  Stop();
}

void UseBatchFatalReport(std::string_view program, int exit_status) {
  Settings().batch = true;
  Settings().program = std::string(program);
  Settings().batch_status = exit_status;
}

void SetFatalExit(FatalExit exit) { Settings().exit = exit; }

}  // namespace store
