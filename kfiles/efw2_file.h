// KFILES --efw2: the year's W-2s as a file for the Social Security
// Administration in its EFW2 format: RA (submitter), RE (employer), one RW
// per employee with W-2 figures (the W-2 report's boxes), an RS per
// employee when the state table names a state, RT (the RW totals) and RF.
// Every record 512 characters followed by CR LF; money in cents,
// right-justified and zero-filled; names and addresses in capitals.
#ifndef KFILES_EFW2_FILE_H_
#define KFILES_EFW2_FILE_H_

#include <ostream>
#include <string>
#include <string_view>

namespace kfiles {

// What the RA record needs beyond the employer record; an empty value is
// taken from the employer companion file (W.EM2).
struct Efw2Request {
  std::string work_file;
  std::string out_path;       // a path on this machine
  std::string federal_table;  // KELB3.FTX
  std::string working_date;   // "MM/DD/YY": the year to date and the tax year
  std::string tax_year;       // YYYY; empty: 20YY of the working date
  std::string submitter_ein;  // nine digits
  std::string user_id;        // the eight-character BSO user ID
  std::string contact_name;
  std::string contact_phone;
  std::string contact_email;
};

// A social security number the SSA takes: nine digits (hyphens and blanks
// between groups allowed), area not 000, 666 or 9xx, group not 00, serial
// not 0000, and not a placeholder (123456789, nine equal digits). The nine
// digits, or "" when it is not one.
std::string SocialSecurityDigits(std::string_view number);

// Writes the file (mode 0600, never over an existing one). Refused, with a
// line per problem on `err` and nothing written, when an employee lacks a
// valid social security number or address, or the employer its
// identification number or address, or the submitter its details. Returns
// 0 or 1.
int WriteEfw2File(const Efw2Request& request, std::ostream& out, std::ostream& err);

}  // namespace kfiles

#endif  // KFILES_EFW2_FILE_H_
