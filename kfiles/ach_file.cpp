#include "kfiles/ach_file.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>

#include "common/date.h"
#include "common/output_files.h"
#include "common/store/store.h"
#include "kfiles/company_hold.h"
#include "kfiles/text_fields.h"
#include "payroll_data/employee_files.h"
#include "payroll_data/uncalculated_pay.h"
#include "payroll_data/w4_files.h"
#include "platform/files.h"

namespace kfiles {
namespace {

using payroll::EmployeeCompanion;
using payroll::EmployeeRecord;

constexpr std::size_t kRecordLength = 94;
constexpr int kBlockingFactor = 10;
constexpr char kCreditsOnly[] = "220";
constexpr char kCheckingCredit[] = "22";
constexpr char kSavingsCredit[] = "32";

std::string Digits(std::int64_t value, std::size_t width) {
  std::string text = std::to_string(value);
  if (text.size() > width)
    text = text.substr(text.size() - width);  // the entry hash keeps its low digits
  return std::string(width - text.size(), '0') + text;
}

// The immediate destination or origin as the file header wants it: ten
// positions, a nine-digit number preceded by a blank.
std::string TenPositions(const std::string& value) {
  const std::string trimmed = TrimBlanks(value);
  return trimmed.size() == 9 ? " " + trimmed : Left(trimmed, 10);
}

bool IsDate(std::string_view yymmdd) {
  if (yymmdd.size() != 6 || !std::all_of(yymmdd.begin(), yymmdd.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
      })) {
    return false;
  }
  const int year = std::stoi(std::string(yymmdd.substr(0, 2)));
  const int month = std::stoi(std::string(yymmdd.substr(2, 2)));
  const int day = std::stoi(std::string(yymmdd.substr(4, 2)));
  return common::IsValidDate(month, day, year);
}

std::string EmployeeName(const EmployeeRecord& record) {
  return Upper(TrimBlanks(record.FirstName.str()) + " " + TrimBlanks(record.LastName.str()));
}

std::string Money(std::int64_t cents) {
  char text[48];
  std::snprintf(text, sizeof text, "%s%lld.%02lld", cents < 0 ? "-" : "",
                static_cast<long long>(std::llabs(cents) / 100),
                static_cast<long long>(std::llabs(cents) % 100));
  return text;
}

struct Entry {
  std::string transaction_code;
  std::string routing;
  std::string account;
  std::int64_t cents = 0;
  std::string id;
  std::string name;
};

}  // namespace

bool RoutingNumberValid(std::string_view routing) {
  if (routing.size() != 9) return false;
  int sum = 0;
  constexpr int kWeights[] = {3, 7, 1, 3, 7, 1, 3, 7, 1};
  for (std::size_t i = 0; i < 9; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(routing[i]))) return false;
    sum += kWeights[i] * (routing[i] - '0');
  }
  return sum % 10 == 0;
}

bool AccountNumberValid(std::string_view account) {
  if (account.empty() || account.size() > 17 || account.front() == ' ' || account.back() == ' ') {
    return false;
  }
  return std::all_of(account.begin(), account.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == ' ';
  });
}

std::vector<Credit> SplitNetPay(const EmployeeCompanion& companion, std::int64_t net_cents,
                                std::string& problem, std::int64_t& by_cheque) {
  problem.clear();
  by_cheque = net_cents;
  std::vector<Credit> credits;
  std::int64_t fixed = 0;
  int rest_account = -1;
  for (int index = 0; index < 2; ++index) {
    const payroll::DepositAccount& account = companion.Deposit[static_cast<std::size_t>(index)];
    if (account.AccountType.length == 0) continue;  // no account here
    const std::string which = "account " + std::to_string(index + 1);
    if (!payroll::FlagIs(account.AccountType, 'C') && !payroll::FlagIs(account.AccountType, 'S')) {
      problem = which + " is neither checking (C) nor savings (S)";
      return {};
    }
    if (!RoutingNumberValid(TrimBlanks(account.Routing.str()))) {
      problem = which + " has a routing number that is not nine digits with a right check digit";
      return {};
    }
    if (!AccountNumberValid(TrimBlanks(account.Account.str()))) {
      problem = which + " has no valid account number";
      return {};
    }
    if (payroll::FlagIs(account.AmountKind, 'R')) {
      if (rest_account >= 0) {
        problem = "both accounts take the rest of the net pay";
        return {};
      }
      rest_account = index;
    } else if (payroll::FlagIs(account.AmountKind, 'A')) {
      const std::int64_t cents = std::llround(double(account.Amount) * 100.0);
      if (cents <= 0) {
        problem = which + " has no amount";
        return {};
      }
      fixed += cents;
      credits.push_back(Credit{index, cents});
    } else {
      problem = which + " is neither an amount (A) nor the rest of the net pay (R)";
      return {};
    }
  }
  if (fixed > net_cents) {
    problem = "the accounts' amounts (" + Money(fixed) + ") exceed the net pay (" +
              Money(net_cents) + ")";
    return {};
  }
  by_cheque = net_cents - fixed;
  if (rest_account >= 0 && by_cheque > 0) {
    credits.push_back(Credit{rest_account, by_cheque});
    by_cheque = 0;
  }
  std::sort(credits.begin(), credits.end(),
            [](const Credit& a, const Credit& b) { return a.account < b.account; });
  return credits;
}

int WriteAchFile(const AchRequest& request, std::ostream& out, std::ostream& err) {
  const std::string& w = request.work_file;
  if (!IsDate(request.effective_date)) {
    err << "KFILES: the effective date " << request.effective_date
        << " is not a date written YYMMDD\n";
    return 1;
  }
  if (const std::string problem = common::OutputNameProblem(request.out_path, {".ach"});
      !problem.empty()) {
    err << "KFILES: " << problem << "\n";
    return 1;
  }
  if (platform::PathExists(request.out_path)) {
    err << "KFILES: " << request.out_path << " exists; a bank file is never written over\n";
    return 1;
  }
  CompanyHold hold;
  if (const std::string problem = hold.Take(w, HoldKind::kRead); !problem.empty()) {
    err << "KFILES: " << problem << "\n";
    return 1;
  }

  payroll::EmployerCompanion employer{};
  payroll::LoadEmployerCompanion(w, employer);
  std::vector<std::string> problems;
  const std::string destination = TrimBlanks(employer.ImmediateDestination.str());
  const std::string origin = TrimBlanks(employer.ImmediateOrigin.str());
  const std::string company_name = TrimBlanks(employer.CompanyName.str());
  const std::string company_id = TrimBlanks(employer.CompanyIdentification.str());
  if (!RoutingNumberValid(destination)) {
    problems.push_back(
        "the originator's bank (immediate destination) is not a routing number "
        "with a right check digit");
  }
  if (origin.empty()) problems.push_back("the immediate origin is not set");
  if (company_name.empty()) problems.push_back("the company name for the bank is not set");
  if (company_id.empty()) problems.push_back("the company identification is not set");

  // The employees paid in the period, in code order.
  struct Paid {
    EmployeeRecord record;
    std::int64_t net_cents;
    bool has_companion;
    EmployeeCompanion companion;
  };
  std::map<std::string, Paid> paid;
  const bool read = payroll::ScanEmployeesWithCompanions(
      w, [&](std::int32_t, EmployeeRecord& record, const EmployeeCompanion* companion) {
        const std::int64_t net = std::llround(double(record.NetPay.Current) * 100.0);
        if (payroll::FlagIs(record.PayType, 'U') || net <= 0) return;
        Paid entry{record, net, companion != nullptr, companion ? *companion : EmployeeCompanion{}};
        paid.emplace(TrimBlanks(record.EmployeeNo.str()), entry);
      });
  if (!read) {
    err << "KFILES: cannot open the employee file " << payroll::EmployeeDataName(w) << "\n";
    return 1;
  }
  const std::vector<std::string> uncalculated = payroll::ReadUncalculated(w);

  const std::string odfi = destination.substr(0, 8);
  std::vector<Entry> entries;
  std::vector<std::string> cheques;
  for (const auto& [code, employee] : paid) {
    const std::string who = "employee " + code + " (" + EmployeeName(employee.record) + ")";
    if (std::find_if(uncalculated.begin(), uncalculated.end(), [&](const std::string& listed) {
          return TrimBlanks(listed) == code;
        }) != uncalculated.end()) {
      problems.push_back(who + " has pay that was not calculated");
      continue;
    }
    std::string problem;
    std::int64_t by_cheque = employee.net_cents;
    std::vector<Credit> credits;
    if (employee.has_companion) {
      credits = SplitNetPay(employee.companion, employee.net_cents, problem, by_cheque);
    }
    if (!problem.empty()) {
      problems.push_back(who + ": " + problem);
      continue;
    }
    if (by_cheque > 0) {
      cheques.push_back(code + " " + EmployeeName(employee.record) + " " + Money(by_cheque) +
                        (credits.empty() ? "" : " (what the accounts do not take)"));
    }
    for (const Credit& credit : credits) {
      const payroll::DepositAccount& account =
          employee.companion.Deposit[static_cast<std::size_t>(credit.account)];
      entries.push_back(
          Entry{payroll::FlagIs(account.AccountType, 'S') ? kSavingsCredit : kCheckingCredit,
                TrimBlanks(account.Routing.str()), TrimBlanks(account.Account.str()), credit.cents,
                code, EmployeeName(employee.record)});
    }
  }
  if (problems.empty() && entries.empty()) {
    problems.push_back("no employee paid this period has a direct-deposit account");
  }
  if (!problems.empty()) {
    for (const std::string& problem : problems) err << "KFILES: " << problem << "\n";
    err << "KFILES: no bank file written\n";
    return 1;
  }

  std::vector<std::string> records;
  records.push_back("101" + TenPositions(destination) + TenPositions(origin) +
                    request.created_date + request.created_time + "A" + "094" + "10" + "1" +
                    Left(Upper(TrimBlanks(employer.ImmediateDestinationName.str())), 23) +
                    Left(Upper(TrimBlanks(employer.ImmediateOriginName.str())), 23) +
                    std::string(8, ' '));
  const std::string batch_number = Digits(1, 7);
  records.push_back(std::string("5") + kCreditsOnly + Left(Upper(company_name), 16) +
                    std::string(20, ' ') + Left(company_id, 10) + "PPD" + Left("PAYROLL", 10) +
                    request.effective_date + request.effective_date + "   " + "1" + odfi +
                    batch_number);
  std::int64_t hash = 0;
  std::int64_t total = 0;
  int sequence = 0;
  for (const Entry& entry : entries) {
    records.push_back("6" + entry.transaction_code + entry.routing + Left(entry.account, 17) +
                      Digits(entry.cents, 10) + Left(entry.id, 15) + Left(entry.name, 22) + "  " +
                      "0" + odfi + Digits(++sequence, 7));
    hash += std::stoll(entry.routing.substr(0, 8));
    total += entry.cents;
  }
  const std::string count = Digits(static_cast<std::int64_t>(entries.size()), 6);
  records.push_back(std::string("8") + kCreditsOnly + count + Digits(hash, 10) + Digits(0, 12) +
                    Digits(total, 12) + Left(company_id, 10) + std::string(19, ' ') +
                    std::string(6, ' ') + odfi + batch_number);
  const std::size_t with_control = records.size() + 1;
  const std::size_t blocks = (with_control + kBlockingFactor - 1) / kBlockingFactor;
  records.push_back("9" + Digits(1, 6) + Digits(static_cast<std::int64_t>(blocks), 6) +
                    Digits(static_cast<std::int64_t>(entries.size()), 8) + Digits(hash, 10) +
                    Digits(0, 12) + Digits(total, 12) + std::string(39, ' '));
  while (records.size() % kBlockingFactor != 0) records.push_back(std::string(kRecordLength, '9'));

  std::string bytes;
  for (const std::string& record : records) {
    if (record.size() != kRecordLength) {
      err << "KFILES: a record of " << record.size() << " characters; no bank file written\n";
      return 1;
    }
    bytes += record + "\n";
  }
  if (!platform::WriteNewFileSynced(request.out_path, bytes, 0600)) {
    err << "KFILES: cannot write " << request.out_path << "; no bank file written\n";
    return 1;
  }
  for (const std::string& line : cheques) err << "KFILES: pay by cheque: " << line << "\n";
  out << "Bank file " << request.out_path << ": " << entries.size()
      << (entries.size() == 1 ? " credit" : " credits") << ", total " << Money(total)
      << ", effective " << request.effective_date << "\n";
  return 0;
}

}  // namespace kfiles
