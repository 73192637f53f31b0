#include "kfiles/efw2_file.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

#include "common/output_files.h"
#include "kfiles/company_hold.h"
#include "kfiles/text_fields.h"
#include "payroll_data/employee_details.h"
#include "payroll_data/w4_files.h"
#include "platform/files.h"
#include "reports/company.h"
#include "reports/figures.h"

namespace kfiles {
namespace {

using payroll::EmployeeRecord;
using reports::Cents;

constexpr std::size_t kRecordLength = 512;

// One record, positions numbered from 1 as the EFW2 layouts number them.
class Record {
 public:
  explicit Record(std::string_view identifier) : bytes_(kRecordLength, ' ') {
    Text(1, 2, identifier);
  }
  // Left-justified and blank-filled, cut to the field.
  void Text(int from, int to, std::string_view text) {
    const std::string field = Left(text, static_cast<std::size_t>(to - from + 1));
    bytes_.replace(static_cast<std::size_t>(from - 1), field.size(), field);
  }
  // Right-justified and zero-filled (cents, counts).
  void Number(int from, int to, std::int64_t value) {
    const std::size_t width = static_cast<std::size_t>(to - from + 1);
    std::string digits = std::to_string(value < 0 ? 0 : value);
    if (digits.size() > width) digits = std::string(width, '9');  // refused before it comes to this
    Text(from, to, std::string(width - digits.size(), '0') + digits);
  }
  void Zeros(int from, int to) { Number(from, to, 0); }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c));
  });
}

// The digits of an identification number written with hyphens or blanks.
std::string DigitsOnly(std::string_view text) {
  std::string digits;
  for (char c : text) {
    if (std::isdigit(static_cast<unsigned char>(c))) {
      digits += c;
    } else if (c != '-' && c != ' ') {
      return std::string();
    }
  }
  return digits;
}

// The state's numeric code in the SSA's (and the postal service's) list.
std::string StateNumericCode(std::string_view state) {
  static constexpr std::array<std::pair<const char*, const char*>, 51> kCodes = {{
      {"AL", "01"}, {"AK", "02"}, {"AZ", "04"}, {"AR", "05"}, {"CA", "06"}, {"CO", "08"},
      {"CT", "09"}, {"DE", "10"}, {"DC", "11"}, {"FL", "12"}, {"GA", "13"}, {"HI", "15"},
      {"ID", "16"}, {"IL", "17"}, {"IN", "18"}, {"IA", "19"}, {"KS", "20"}, {"KY", "21"},
      {"LA", "22"}, {"ME", "23"}, {"MD", "24"}, {"MA", "25"}, {"MI", "26"}, {"MN", "27"},
      {"MS", "28"}, {"MO", "29"}, {"MT", "30"}, {"NE", "31"}, {"NV", "32"}, {"NH", "33"},
      {"NJ", "34"}, {"NM", "35"}, {"NY", "36"}, {"NC", "37"}, {"ND", "38"}, {"OH", "39"},
      {"OK", "40"}, {"OR", "41"}, {"PA", "42"}, {"RI", "44"}, {"SC", "45"}, {"SD", "46"},
      {"TN", "47"}, {"TX", "48"}, {"UT", "49"}, {"VT", "50"}, {"VA", "51"}, {"WA", "53"},
      {"WV", "54"}, {"WI", "55"}, {"WY", "56"},
  }};
  for (const auto& [postal, numeric] : kCodes) {
    if (state == postal) return numeric;
  }
  return std::string();
}

struct Address {
  std::string street, city, state, zip, zip_extension;
};

// An address the file can carry: a street, a city, a state's postal
// abbreviation and a ZIP code of five digits (and four more). Empty
// `problem` when it is one.
Address CheckAddress(const std::string& street, const std::string& city, const std::string& state,
                     const std::string& zip, std::string& problem) {
  Address address{Upper(TrimBlanks(street)), Upper(TrimBlanks(city)), Upper(TrimBlanks(state)), "",
                  ""};
  const std::string digits = DigitsOnly(TrimBlanks(zip));
  if (digits.size() == 5 || digits.size() == 9) {
    address.zip = digits.substr(0, 5);
    address.zip_extension = digits.substr(5);
  }
  problem.clear();
  if (address.street.empty()) {
    problem = "no street address";
  } else if (address.city.empty()) {
    problem = "no city";
  } else if (StateNumericCode(address.state).empty()) {
    problem = "no state abbreviation";
  } else if (address.zip.empty()) {
    problem = "no ZIP code of 5 or 9 digits";
  }
  return address;
}

void PutAddress(Record& record, int location, const Address& address) {
  // location: the first position of the location address; delivery, city,
  // state, ZIP and extension follow it in every EFW2 record.
  record.Text(location, location + 21, "");
  record.Text(location + 22, location + 43, address.street);
  record.Text(location + 44, location + 65, address.city);
  record.Text(location + 66, location + 67, address.state);
  record.Text(location + 68, location + 72, address.zip);
  record.Text(location + 73, location + 76, address.zip_extension);
}

// The W-2 figures of one employee, as the W-2 report gives them.
struct W2 {
  const EmployeeRecord* record;
  std::string ssn;
  Address address;
  reports::WageStatement figures;
};

// The RW amounts in their positions, box by box.
constexpr int kRwMoney[][2] = {{188, 198}, {199, 209}, {210, 220}, {221, 231},
                               {232, 242}, {243, 253}, {254, 264}};
// Money fields of the RW and RT records the system has no figures for:
// zero-filled, as the layouts want amounts that do not apply.
constexpr int kRwOtherMoney[][2] = {{276, 286}, {287, 297}, {298, 308}, {309, 319}, {320, 330},
                                    {331, 341}, {353, 363}, {364, 374}, {375, 385}, {386, 396},
                                    {408, 418}, {419, 429}, {430, 440}, {441, 451}, {452, 462},
                                    {463, 473}, {474, 484}};
constexpr int kRtMoney[][2] = {{10, 24}, {25, 39}, {40, 54},  {55, 69},
                               {70, 84}, {85, 99}, {100, 114}};
constexpr int kRtOtherMoney[][2] = {{130, 144}, {145, 159}, {160, 174}, {175, 189}, {190, 204},
                                    {205, 219}, {235, 249}, {250, 264}, {265, 279}, {280, 294},
                                    {295, 309}, {310, 324}, {325, 339}, {340, 354}, {355, 369},
                                    {370, 384}, {385, 399}, {400, 414}};

// The W-2 report's statement of employee `index` of `company`. The reports
// take the boxes from the wages as taxed (W.DA2, with the deduction kinds of
// W.EM2) where the reports library keeps them beside the employees, and
// from the record alone otherwise; the file follows whichever it offers, so
// its amounts are always the report's.
template <typename Company>
reports::WageStatement StatementOf(const Company& company, std::size_t index) {
  const EmployeeRecord& record = company.employees[index];
  if constexpr (requires {
                  company.companions;
                  company.deduction_kinds;
                }) {
    if (index < company.companions.size()) {
      return reports::WageStatementOf(record, company.companions[index], company.deduction_kinds);
    }
    payroll::EmployeeCompanion derived = payroll::NewEmployeeCompanion(record.EmployeeNo.str());
    payroll::DeriveCompanionTotals(record, company.federal, derived);
    return reports::WageStatementOf(record, derived, company.deduction_kinds);
  } else {
    return reports::WageStatementOf(record, company.federal);
  }
}

// Box 12 code D (401(k) deferrals) where the statement carries it.
template <typename Statement>
Cents ElectiveDeferralsOf(const Statement& w) {
  if constexpr (requires { w.elective_deferrals; }) {
    return w.elective_deferrals;
  } else {
    return 0;
  }
}

std::array<Cents, 7> BoxesOf(const reports::WageStatement& w) {
  return {w.wages,          w.federal_tax,  w.social_security_wages, w.social_security_tax,
          w.medicare_wages, w.medicare_tax, w.social_security_tips};
}

}  // namespace

std::string SocialSecurityDigits(std::string_view number) {
  const std::string digits = DigitsOnly(TrimBlanks(number));
  if (digits.size() != 9) return std::string();
  const std::string area = digits.substr(0, 3);
  if (area == "000" || area == "666" || area[0] == '9') return std::string();
  if (digits.substr(3, 2) == "00" || digits.substr(5, 4) == "0000") return std::string();
  // Numbers the SSA takes for placeholders, never issued.
  if (digits == "123456789" || digits == std::string(9, digits[0])) return std::string();
  return digits;
}

int WriteEfw2File(const Efw2Request& request, std::ostream& out, std::ostream& err) {
  const std::string& w = request.work_file;
  if (const std::string problem = common::OutputNameProblem(request.out_path, {"", ".txt"});
      !problem.empty()) {
    err << "KFILES: " << problem << "\n";
    return 1;
  }
  if (platform::PathExists(request.out_path)) {
    err << "KFILES: " << request.out_path << " exists; a W-2 file is never written over\n";
    return 1;
  }
  CompanyHold hold;
  if (const std::string problem = hold.Take(w, HoldKind::kRead); !problem.empty()) {
    err << "KFILES: " << problem << "\n";
    return 1;
  }
  reports::Company company;
  std::string error;
  if (!reports::LoadCompany(w, request.federal_table, request.working_date, company, error)) {
    err << "KFILES: " << error << "\n";
    return 1;
  }
  if (!company.has_federal_table) {
    err << "KFILES: the federal table " << request.federal_table
        << " is missing; the wage bases come from it\n";
    return 1;
  }
  payroll::EmployerCompanion companion{};
  payroll::LoadEmployerCompanion(w, companion);
  const auto either = [](const std::string& given, const std::string& stored) {
    return TrimBlanks(given.empty() ? stored : given);
  };
  const std::string submitter_ein =
      DigitsOnly(either(request.submitter_ein, companion.SubmitterEin.str()));
  const std::string user_id = either(request.user_id, companion.SubmitterUserId.str());
  const std::string contact_name = either(request.contact_name, companion.ContactName.str());
  const std::string contact_phone =
      DigitsOnly(either(request.contact_phone, companion.ContactPhone.str()));
  const std::string contact_email = either(request.contact_email, companion.ContactEmail.str());
  std::string tax_year = request.tax_year;
  if (tax_year.empty() && request.working_date.size() == 8) {
    tax_year = "20" + request.working_date.substr(6, 2);
  }

  std::vector<std::string> problems;
  if (submitter_ein.size() != 9) problems.push_back("the submitter's EIN is not nine digits");
  if (user_id.size() != 8) problems.push_back("the BSO user ID is not eight characters");
  if (contact_name.empty()) problems.push_back("no contact name for the submitter");
  if (contact_phone.empty() || contact_phone.size() > 15) {
    problems.push_back("no contact telephone number for the submitter");
  }
  if (contact_email.empty()) problems.push_back("no contact e-mail address for the submitter");
  if (tax_year.size() != 4 || !AllDigits(tax_year)) problems.push_back("the tax year is not YYYY");
  const payroll::EmployerRecord& employer = company.employer;
  const std::string ein = DigitsOnly(TrimBlanks(employer.FederalTaxId.str()));
  if (ein.size() != 9) {
    problems.push_back("the employer's federal tax I.D. number is not nine digits");
  }
  const std::string employer_name = Upper(TrimBlanks(employer.EmployerName.str()));
  if (employer_name.empty()) problems.push_back("the employer has no name");
  std::string address_problem;
  const Address employer_address =
      CheckAddress(employer.EmployerStreet.str(), employer.EmployerCity.str(),
                   employer.EmployerState.str(), employer.EmployerZip.str(), address_problem);
  if (!address_problem.empty()) problems.push_back("the employer's address has " + address_problem);

  // The employees the W-2 report lists, in code order.
  std::vector<W2> w2s;
  for (const std::size_t index : reports::EmployeeOrder(company, reports::Order::kCode)) {
    const EmployeeRecord* record = &company.employees[index];
    if (reports::IsNonEmployee(*record)) continue;
    const reports::WageStatement figures = StatementOf(company, index);
    const std::array<Cents, 7> boxes = BoxesOf(figures);
    if (std::all_of(boxes.begin(), boxes.end(), [](Cents c) { return c == 0; }) &&
        figures.state_wages == 0 && figures.state_tax == 0 && figures.local_wages == 0 &&
        figures.local_tax == 0 && figures.sdi_tax == 0 && ElectiveDeferralsOf(figures) == 0) {
      continue;
    }
    const std::string who = "employee " + TrimBlanks(record->EmployeeNo.str()) + " (" +
                            TrimBlanks(record->FirstName.str()) + " " +
                            TrimBlanks(record->LastName.str()) + ")";
    W2 w2{record, SocialSecurityDigits(payroll::SocialSecurityNumberOf(*record)), {}, figures};
    if (w2.ssn.empty()) problems.push_back(who + " has no valid social security number");
    const payroll::EmployeeAddress home = payroll::AddressOf(*record);
    w2.address = CheckAddress(home.street, home.city, home.state, home.zip, address_problem);
    if (!address_problem.empty()) problems.push_back(who + "'s address has " + address_problem);
    if (TrimBlanks(record->FirstName.str()).empty() || TrimBlanks(record->LastName.str()).empty()) {
      problems.push_back(who + " lacks a first or last name");
    }
    for (Cents c : boxes) {
      if (c < 0 || c > 99999999999) {
        problems.push_back(who + " has a W-2 amount the file cannot carry");
        break;
      }
    }
    w2s.push_back(w2);
  }
  if (problems.empty() && w2s.empty()) problems.push_back("no employee has W-2 figures");
  if (!problems.empty()) {
    for (const std::string& problem : problems) err << "KFILES: " << problem << "\n";
    err << "KFILES: no W-2 file written\n";
    return 1;
  }

  std::vector<std::string> records;
  Record ra("RA");
  ra.Text(3, 11, submitter_ein);
  ra.Text(12, 19, user_id);
  ra.Text(29, 29, "0");   // not a resubmission
  ra.Text(36, 37, "98");  // software of the company's own
  ra.Text(38, 94, employer_name);
  PutAddress(ra, 95, employer_address);
  ra.Text(217, 273, employer_name);  // the submitter is the employer
  PutAddress(ra, 274, employer_address);
  ra.Text(396, 422, Upper(contact_name));
  ra.Text(423, 437, contact_phone);
  ra.Text(446, 485, contact_email);
  ra.Text(500, 500, "L");  // self-prepared
  records.push_back(ra.bytes());

  Record re("RE");
  re.Text(3, 6, tax_year);
  re.Text(8, 16, ein);
  re.Text(26, 26, "0");  // not the last year under this EIN
  re.Text(40, 96, employer_name);
  PutAddress(re, 97, employer_address);
  re.Text(174, 174, "N");  // kind of employer: none of the special kinds
  re.Text(219, 219, "R");  // regular (Form 941) employment
  re.Text(221, 221, "0");  // no third-party sick pay
  records.push_back(re.bytes());

  const std::string state_code = Upper(TrimBlanks(company.state.StateCode.str()));
  const std::string state_numeric = StateNumericCode(state_code);
  std::array<Cents, 7> totals{};
  Cents deferrals = 0;
  for (const W2& w2 : w2s) {
    const EmployeeRecord& e = *w2.record;
    Record rw("RW");
    rw.Text(3, 11, w2.ssn);
    rw.Text(12, 26, Upper(TrimBlanks(e.FirstName.str())));
    rw.Text(42, 61, Upper(TrimBlanks(e.LastName.str())));
    PutAddress(rw, 66, w2.address);
    const std::array<Cents, 7> boxes = BoxesOf(w2.figures);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      rw.Number(kRwMoney[i][0], kRwMoney[i][1], boxes[i]);
      totals[i] += boxes[i];
    }
    for (const auto& field : kRwOtherMoney) rw.Zeros(field[0], field[1]);
    rw.Number(287, 297, ElectiveDeferralsOf(w2.figures));  // box 12, code D
    deferrals += ElectiveDeferralsOf(w2.figures);
    rw.Text(486, 486, "0");  // not a statutory employee
    rw.Text(488, 488, "0");  // retirement plan not marked
    rw.Text(489, 489, "0");  // no third-party sick pay
    records.push_back(rw.bytes());
    if (!state_numeric.empty()) {
      Record rs("RS");
      rs.Text(3, 4, state_numeric);
      rs.Text(10, 18, w2.ssn);
      rs.Text(19, 33, Upper(TrimBlanks(e.FirstName.str())));
      rs.Text(49, 68, Upper(TrimBlanks(e.LastName.str())));
      PutAddress(rs, 73, w2.address);
      rs.Text(248, 267, TrimBlanks(employer.StateTaxId.str()));
      rs.Text(274, 275, state_numeric);
      rs.Number(276, 286, w2.figures.state_wages);
      rs.Number(287, 296, w2.figures.state_tax);
      rs.Number(308, 318, w2.figures.local_wages);
      rs.Number(319, 325, w2.figures.local_tax);
      records.push_back(rs.bytes());
    }
  }
  Record rt("RT");
  rt.Number(3, 9, static_cast<std::int64_t>(w2s.size()));
  for (std::size_t i = 0; i < totals.size(); ++i)
    rt.Number(kRtMoney[i][0], kRtMoney[i][1], totals[i]);
  for (const auto& field : kRtOtherMoney) rt.Zeros(field[0], field[1]);
  rt.Number(145, 159, deferrals);
  records.push_back(rt.bytes());
  Record rf("RF");
  rf.Number(8, 16, static_cast<std::int64_t>(w2s.size()));
  records.push_back(rf.bytes());

  std::string bytes;
  for (const std::string& record : records) bytes += record + "\r\n";
  if (!platform::WriteNewFileSynced(request.out_path, bytes, 0600)) {
    err << "KFILES: cannot write " << request.out_path << "; no W-2 file written\n";
    return 1;
  }
  out << "W-2 file " << request.out_path << ": tax year " << tax_year << ", " << w2s.size()
      << (w2s.size() == 1 ? " employee" : " employees")
      << (state_numeric.empty() ? "" : ", state records for " + state_code) << "\n";
  return 0;
}

}  // namespace kfiles
