#include "kfiles/kfiles.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>

#include "common/colors.h"
#include "common/screen/text.h"
#include "common/screen/window.h"
#include "kfiles/ach_file.h"
#include "kfiles/efw2_file.h"
#include "kfiles/hours_import.h"
#include "platform/console.h"

namespace kfiles {
namespace {

constexpr int kUsageError = 2;

// Options of a batch form: words after the form's name, "--name value"
// pairs, and flags without a value.
struct Options {
  std::vector<std::string> words;
  std::map<std::string, std::string> values;
  std::vector<std::string> flags;
};

// Splits args[1..] into words, options with a value (those in
// `with_value`) and flags (those in `flags`); false with `error` otherwise.
bool SplitOptions(const std::vector<std::string>& args, const std::vector<std::string>& with_value,
                  const std::vector<std::string>& flags, Options& options, std::string& error) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
      options.words.push_back(arg);
      continue;
    }
    if (std::find(flags.begin(), flags.end(), arg) != flags.end()) {
      options.flags.push_back(arg);
    } else if (std::find(with_value.begin(), with_value.end(), arg) != with_value.end()) {
      if (i + 1 >= args.size()) {
        error = arg + " needs a value";
        return false;
      }
      if (options.values.count(arg) != 0) {
        error = arg + " is given twice";
        return false;
      }
      options.values[arg] = args[++i];
    } else {
      error = "unknown option " + arg;
      return false;
    }
  }
  return true;
}

bool HasFlag(const Options& options, const std::string& flag) {
  return std::find(options.flags.begin(), options.flags.end(), flag) != options.flags.end();
}

// The clock's date and time as `format` (strftime) gives them.
std::string ClockText(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, format, &local);
  return text;
}

int UsageError(std::ostream& err, const std::string& problem) {
  err << "KFILES: " << problem << " (KFILES --help shows the usage)\n";
  return kUsageError;
}

}  // namespace

std::string BatchUsage() {
  return "usage:\n"
         "  KFILES --import-hours W FILE.csv [--dry-run]\n"
         "      the period's hours and amounts of the employees FILE.csv names, each calculated\n"
         "  KFILES --ach W OUTFILE.ach --effective-date YYMMDD\n"
         "      the period's net pay as direct-deposit credits (NACHA PPD) for the bank\n"
         "  KFILES --efw2 W OUTFILE [--submitter-ein N] [--user-id ID] [--contact-name TEXT]\n"
         "         [--contact-phone N] [--contact-email TEXT] [--tax-year YYYY]\n"
         "      the year's W-2s for the Social Security Administration (EFW2); options left\n"
         "      out are taken from the employer companion file W.EM2\n"
         "  KFILES --help\n"
         "W is the company's work-file name; files named relatively are taken in the folder\n"
         "the command is typed in.\n";
}

bool IsBatchCommand(const std::vector<std::string>& args) {
  return !args.empty() && args[0].size() > 2 && args[0].compare(0, 2, "--") == 0;
}

std::string PathTypedIn(const std::string& folder, const std::string& name) {
  if (name.empty() || name.front() == '/' || folder.empty()) return name;
  return folder + (folder.back() == '/' ? "" : "/") + name;
}

int RunBatch(const std::vector<std::string>& args, const std::string& typed_in,
             const std::string& federal_table, const std::string& working_date, std::ostream& out,
             std::ostream& err) {
  if (args.empty()) return UsageError(err, "no batch form named");
  const std::string& form = args[0];
  Options options;
  std::string error;
  if (form == "--help") {
    out << BatchUsage();
    return 0;
  }
  if (form == "--import-hours") {
    if (!SplitOptions(args, {}, {"--dry-run"}, options, error)) return UsageError(err, error);
    if (options.words.size() != 2) return UsageError(err, "--import-hours needs W and FILE.csv");
    HoursImportRequest request;
    request.work_file = options.words[0];
    request.csv_path = PathTypedIn(typed_in, options.words[1]);
    request.federal_table = federal_table;
    request.working_date = working_date;
    request.dry_run = HasFlag(options, "--dry-run");
    return ImportHours(request, out, err);
  }
  if (form == "--ach") {
    if (!SplitOptions(args, {"--effective-date"}, {}, options, error)) {
      return UsageError(err, error);
    }
    if (options.words.size() != 2) return UsageError(err, "--ach needs W and OUTFILE.ach");
    if (options.values.count("--effective-date") == 0) {
      return UsageError(err, "--ach needs --effective-date YYMMDD");
    }
    AchRequest request;
    request.work_file = options.words[0];
    request.out_path = PathTypedIn(typed_in, options.words[1]);
    request.effective_date = options.values["--effective-date"];
    request.created_date = ClockText("%y%m%d");
    request.created_time = ClockText("%H%M");
    return WriteAchFile(request, out, err);
  }
  if (form == "--efw2") {
    if (!SplitOptions(args,
                      {"--submitter-ein", "--user-id", "--contact-name", "--contact-phone",
                       "--contact-email", "--tax-year"},
                      {}, options, error)) {
      return UsageError(err, error);
    }
    if (options.words.size() != 2) return UsageError(err, "--efw2 needs W and OUTFILE");
    Efw2Request request;
    request.work_file = options.words[0];
    request.out_path = PathTypedIn(typed_in, options.words[1]);
    request.federal_table = federal_table;
    request.working_date = working_date;
    request.submitter_ein = options.values["--submitter-ein"];
    request.user_id = options.values["--user-id"];
    request.contact_name = options.values["--contact-name"];
    request.contact_phone = options.values["--contact-phone"];
    request.contact_email = options.values["--contact-email"];
    request.tax_year = options.values["--tax-year"];
    return WriteEfw2File(request, out, err);
  }
  return UsageError(err, "unknown batch form " + form);
}

int RunScreen() {
  common::LoadColorScheme(platform::DisplayKind());
  const std::uint8_t regular = common::Colors().Regular();
  const std::uint8_t help = common::Colors().Help();
  platform::ClearScreen(regular);
  const std::vector<std::string> lines = {
      "KFILES writes and reads the files a business hands on.",
      "It has no screens of its own: run its batch forms from a shell.",
      "",
      "KFILES --import-hours W FILE.csv [--dry-run]",
      "    the period's hours from a time clock or spreadsheet",
      "KFILES --ach W OUTFILE.ach --effective-date YYMMDD",
      "    the period's net pay as direct deposits for the bank",
      "KFILES --efw2 W OUTFILE --submitter-ein N --user-id ID ...",
      "    the year's W-2s for the Social Security Administration",
      "KFILES --help",
      "    how each batch form is used",
  };
  constexpr int kLeft = 4;
  constexpr int kRight = 76;
  constexpr int kTop = 5;
  const int bottom = kTop + static_cast<int>(lines.size()) + 3;
  screen::OpenWindow(kLeft, kTop, kRight, bottom, true, true, true, help, help, help, "");
  int row = kTop + 1;
  for (const std::string& line : lines) screen::WriteAt(kLeft + 2, row++, line, help);
  screen::WriteAt(kLeft + 2, bottom - 1, "Press Any Key to Return", help);
  screen::HideCursor();
  screen::WaitForAnyKey();
  screen::EraseTopWindow();
  platform::ClearScreen(7);
  platform::ShowCursor(true);
  return 0;
}

}  // namespace kfiles
