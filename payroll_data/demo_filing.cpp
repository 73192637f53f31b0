#include "payroll_data/demo_filing.h"

#include <map>
#include <vector>

#include "common/store/store.h"
#include "payroll_data/employee_details.h"
#include "payroll_data/employee_files.h"
#include "payroll_data/tax_tables.h"
#include "payroll_data/w4_files.h"
#include "platform/files.h"
#include "platform/os.h"

namespace payroll {
namespace {

struct DemoAccount {
  const char* routing;
  const char* account;
  char type;  // C or S
  char kind;  // A or R
  double amount;
};

struct DemoPerson {
  EmployeeAddress address;
  const char* ssn;
  std::vector<DemoAccount> accounts;
};

const std::map<std::string, DemoPerson>& DemoPeople() {
  static const std::map<std::string, DemoPerson> people = {
      {"10001",
       {{"417 Jackson Street", "Oakland", "CA", "94607"},
        "521-31-4401",
        {{"322070006", "4401882301", 'C', 'R', 0}}}},
      {"10002",
       {{"2250 Central Avenue", "Alameda", "CA", "94501-2716"},
        "521-31-4402",
        {{"261081004", "88-20417", 'S', 'A', 200.00}, {"322070006", "4402119945", 'C', 'R', 0}}}},
      {"10003",
       {{"1780 Shattuck Avenue", "Berkeley", "CA", "94709"},
        "521-31-4403",
        {{"123456780", "301774", 'C', 'R', 0}}}},
      // Smith is paid by cheque: no account.
      {"10004", {{"59 Lakeshore Drive", "Oakland", "CA", "94610"}, "521-31-4404", {}}},
      {"10005",
       {{"3310 Fruitvale Avenue", "Oakland", "CA", "94602"},
        "521-31-4405",
        {{"071000204", "SP-5521", 'C', 'R', 0}}}},
      {"10006",
       {{"810 Webster Street", "San Leandro", "CA", "94577"},
        "521-31-4406",
        {{"322070006", "4406300127", 'C', 'R', 0}}}},
      {"10007", {{"22 Mountain Boulevard", "Oakland", "CA", "94611"}, "521-31-4407", {}}},
      {"10008",
       {{"4120 Broadway", "Oakland", "CA", "94611"},
        "521-31-4408",
        {{"261081004", "77-01934", 'S', 'A', 50.00}, {"123456780", "302118", 'C', 'R', 0}}}},
  };
  return people;
}

void SetDeposit(DepositAccount& deposit, const DemoAccount& account) {
  deposit.Routing = account.routing;
  deposit.Account = account.account;
  deposit.AccountType = std::string(1, account.type);
  deposit.AmountKind = std::string(1, account.kind);
  deposit.Amount = account.amount;
}

// The companion files hold account numbers: their owner alone reads them.
bool SetPrivate(const std::string& work_file, std::string& error) {
  for (const std::string& name :
       {EmployeeCompanionName(work_file), EmployerCompanionName(work_file)}) {
    if (!platform::SetFileMode(platform::ResolveName(name), 0600)) {
      error = "cannot make " + name + " private";
      return false;
    }
  }
  return true;
}

}  // namespace

bool AddDemoFilingDetails(const std::string& work_file, const std::string& federal_table,
                          std::string& error) {
  FederalTaxTable federal{};
  if (!LoadFederalTable(federal_table, federal)) {
    error = "cannot read " + federal_table;
    return false;
  }
  // Addresses and social security numbers, where the employee editor keeps them.
  {
    store::DataFile data;
    store::OpenFile(data, EmployeeDataName(work_file), kEmployeeRecordLength);
    if (!store::StoreOk) {
      error = "cannot open " + EmployeeDataName(work_file);
      return false;
    }
    ScanEmployees(data, [&](std::int32_t record_number, EmployeeRecord& record) {
      const auto person = DemoPeople().find(record.EmployeeNo.str());
      if (person == DemoPeople().end()) return;
      const EmployeeAddress address = AddressOf(record);
      if (address.street.find_first_not_of(' ') == std::string::npos &&
          address.city.find_first_not_of(' ') == std::string::npos) {
        SetAddress(record, person->second.address);
      }
      if (SocialSecurityNumberOf(record).find_first_not_of(' ') == std::string::npos) {
        SetSocialSecurityNumber(record, person->second.ssn);
      }
      store::PutRec(data, record_number, &record);
    });
    store::CloseFile(data);
  }
  if (EnsureEmployeeCompanion(work_file, federal) == CompanionFile::kFailed) {
    error = "cannot write " + EmployeeCompanionName(work_file);
    return false;
  }
  {
    store::DataFile companions;
    store::DataFile data;
    if (!OpenEmployeeCompanion(companions, work_file)) {
      error = "cannot open " + EmployeeCompanionName(work_file);
      return false;
    }
    store::OpenFileReadOnly(data, EmployeeDataName(work_file), kEmployeeRecordLength);
    ScanEmployees(data, [&](std::int32_t record_number, EmployeeRecord& record) {
      const auto person = DemoPeople().find(record.EmployeeNo.str());
      if (person == DemoPeople().end()) return;
      EmployeeCompanion companion{};
      if (!ReadEmployeeCompanion(companions, record_number, record.EmployeeNo.str(), companion)) {
        companion = NewEmployeeCompanion(record.EmployeeNo.str());
      }
      const bool has_account = companion.Deposit[0].AccountType.length != 0 ||
                               companion.Deposit[1].AccountType.length != 0;
      for (std::size_t i = 0; i < person->second.accounts.size() && i < 2 && !has_account; ++i) {
        SetDeposit(companion.Deposit[i], person->second.accounts[i]);
      }
      WriteEmployeeCompanion(companions, record_number, companion);
    });
    store::CloseFile(data);
    store::CloseFile(companions);
  }
  EmployerCompanion employer{};
  LoadEmployerCompanion(work_file, employer);
  if (employer.ImmediateDestination.length != 0) return SetPrivate(work_file, error);
  employer.ImmediateDestination = "322070006";
  employer.ImmediateDestinationName = "Bay Commerce Bank";
  employer.ImmediateOrigin = "1940000001";
  employer.ImmediateOriginName = "Harbor Hardware";
  employer.CompanyName = "Harbor Hardware";
  employer.CompanyIdentification = "1940000001";
  employer.SubmitterEin = "940000001";
  employer.SubmitterUserId = "HARBOR01";
  employer.ContactName = "Pat Rivera";
  employer.ContactPhone = "5105550100";
  employer.ContactEmail = "payroll@harbor-hardware.example";
  if (!SaveEmployerCompanion(work_file, employer)) {
    error = "cannot write " + EmployerCompanionName(work_file);
    return false;
  }
  return SetPrivate(work_file, error);
}

}  // namespace payroll
