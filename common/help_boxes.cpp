// The help and warning boxes: their windows and texts, and the one routine
// that shows any of them.
//
// A box page is drawn inside an unframed, cleared window in the help colours:
//   row top            201, 205 repeated, 187       (border_width columns)
//   rows top+1..b-1    186, the text, blanks, 186   (border_width columns)
//   row bottom         200, 205 repeated, 188
// Only box 2 has a border narrower than its window (79 of 80 columns).
#include "common/help_boxes.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "common/colors.h"
#include "common/screen/text.h"
#include "common/screen/window.h"
#include "platform/console.h"

namespace common {

namespace {

constexpr char kTopLeft = '\xC9';
constexpr char kTopRight = '\xBB';
constexpr char kBottomLeft = '\xC8';
constexpr char kBottomRight = '\xBC';
constexpr char kHorizontal = '\xCD';
constexpr char kVertical = '\xBA';

using Rows = std::vector<std::string>;

HelpBoxPage Page(int left, int top, int right, int bottom, Rows rows) {
  return HelpBoxPage{left, top, right, bottom, right - left + 1, std::move(rows)};
}

// Boxes the payroll run module shows.

HelpBoxPage Box2() {
  HelpBoxPage page = Page(1, 3, 80, 22,
                          {"",
                           "  Left/Right Arrow Keys - Move the cursor left and right in an edit field",
                           "  Home/End Keys         - Move the cursor left side and right side in field",
                           "  Back Space            - Delete character to left of cursor",
                           "  Delete Key            - Delete character to right of cursor",
                           "  Control End Key       - Delete all to right of cursor in field",
                           "  Insert Key            - Toggle insert/overwrite mode & display status",
                           "  Up Arrow              - Move back to last field",
                           "  Down Arrow/Enter Key  - Move to next field",
                           "  Num-Lock, Caps-Lock   - Status will be displayed on screen",
                           "  Page Up/Page Down     - Move to next and previous screen for edit",
                           "  F10 Key               - Exit entry session saving changes",
                           "  <Esc> Key             - Exit entry session abort changes",
                           "  F1 Key                - Display help screen",
                           "  F2 Key                - Display help screen in some data entry prompts",
                           "  F3 Key                - Built in calculator in data entry prompts",
                           "",
                           "                        Press Any Key to Return"});
  page.border_width = 79;  // the last column of the window stays blank
  return page;
}

HelpBoxPage Box5() {
  return Page(47, 1, 75, 10,
              {"", "   The only entry allowed", "   here is a valid letter",
               "   for the following:", "     M - Married", "     S - Single", "",
               "  Press Any Key to Return"});
}

std::vector<HelpBoxPage> Box7() {
  return {
      Page(4, 4, 76, 19,
           {"",
            "   FIND - The find function will allow you to find or look up a",
            "          particular record.  You will be prompted for the employee",
            "          number.  If you do not know the number you may look for",
            "          the employee by name.  In normal practice you would just",
            "          keep using the NEXT command to pay all employees.",
            "",
            "  ENTER - This is the command to make the payroll entry screen active",
            "          and allow you to enter the payroll information.  The box",
            "          around the data entry screen will be high-lighted to tell",
            "          you that it is active.  The page down key will move you from",
            "          the left box to the right box and back as needed.",
            "",
            "                      Press Any Key to Continue"}),
      Page(4, 4, 76, 16,
           {"",
            "    QUIT     - This will allow you to return to the main payroll",
            "               data entry menu.",
            "",
            "    PREVIOUS - Will browse backwards through file searching records.",
            "",
            "    NEXT     - Will browse forward through the file searching records.",
            "",
            "",
            "",
            "                      Press Any Key to Return"}),
  };
}

HelpBoxPage Box12() {
  return Page(51, 8, 76, 20,
              {"", "  If any of your files", "  are MISSING you must", "  go into the data file",
               "  menu and create the", "  missing files.  DO", "  NOT ATTEMPT TO RUN A",
               "  PAYROLL WITH ANY OF", "  YOUR FILES MISSING!", "", " Press Any Key to Return"});
}

HelpBoxPage Box14() {
  return Page(25, 4, 55, 20,
              {"", " WARNING - WARNING - WARNING", "", " This employee has too many",
               " deductions for this pay", " period.  The deductions are",
               " greater than the monies", " available.  Reduce some of",
               " the deductions to get a", " positive figure in the net", " pay.", "",
               " WARNING - WARNING - WARNING", "", "   Press Any Key to Return"});
}

HelpBoxPage Box16() {
  return Page(47, 1, 75, 11,
              {"", "   The only entry allowed", "   here is a valid letter",
               "   for the following:", "     M - Married", "     S - Single",
               "     H - Head of Household", "", "  Press Any Key to Return"});
}

HelpBoxPage Box17() {
  return Page(46, 1, 77, 17,
              {"", "  Only valid pay periods are", "  allowed here.  This is the",
               "  number of pay periods per", "  year.  Following are the",
               "  only numbers allowed:", "", "     52 - Weekly", "     26 - Biweekly",
               "     24 - Semimonthly", "     12 - Monthly", "      4 - Quarterly",
               "      2 - Semiannually", "", "   Press Any Key to Return"});
}

HelpBoxPage Box20() {
  return Page(12, 2, 43, 10,
              {"", "  ERROR:  You have entered a", "  duplicate employee code.",
               "  Please select an unused", "  number to continue.", "",
               "   Press Any Key to Return"});
}

HelpBoxPage Box21() {
  return Page(12, 2, 49, 18,
              {"", "  ERROR:  Employee code not found.", "  If the number is unknown clear",
               "  the field by using the backspace", "  key or the arrow keys and delete",
               "  key.  After clearing the field",
               "  you can press the <"
               "\xC4\xD9"  // the Enter key's arrow
               " Enter key",
               "  which will then allow you to look", "  for the employee by name.  If you",
               "  don't know the name you can page", "  through the file by pressing the",
               "  F10 key when prompted for the", "  name.", "",
               "      Press Any Key to Return"});
}

Rows YesNoRows() {
  return {"  If the prompt asks for a", "  (Y/N), only answer with a",
          "  Y or N.  Do not enter any", "  other response in order to",
          "  have your system work in a", "  proper manner."};
}

HelpBoxPage Box22() {
  Rows rows{""};
  for (std::string& row : YesNoRows()) rows.push_back(std::move(row));
  rows.insert(rows.end(), {"", "  Press Any Key to Continue"});
  return Page(13, 9, 44, 19, std::move(rows));
}

Rows NoHelpRows() {
  return {"", "  There is no help screen.", "", "  This entry should be self",
          "  explanatory without help.", "", "   Press Any Key to Return"};
}

HelpBoxPage Box25() { return Page(24, 7, 54, 15, NoHelpRows()); }

HelpBoxPage Box26() {
  return Page(18, 3, 69, 24,
              {"", "  Pay rates are as follows:", "",
               "  A salaried employee would have the pay period",
               "  salary entered such as 300.00 per week and no", "  overtime entries.", "",
               "  An hourly employee would have their rate per",
               "  hour entered under the rate, then the hourly",
               "  rates for overtime.  (eg. regular rate is 10.00",
               "  per hour, 15.00 for overtime one and 20.00 for", "  overtime two.)", "",
               "  A commissioned employee may also have a salary",
               "  as the salaried employee above.", "",
               "  The non-employee compensation workers rates are", "  to be left blank.", "",
               "             Press Any Key to Return"});
}

// Boxes of the same set that the data editors show.

HelpBoxPage Box1() {
  Rows rows{""};
  for (std::string& row : YesNoRows()) rows.push_back(std::move(row));
  rows.insert(rows.end(), {"", "  If a prompt needs no answer,", "  leave it blank.", "",
                           "  If you made a wrong entry,", "  clear it with the space bar",
                           "  and then type the correct", "  entry.", "", "", "",
                           "  Press Any Key to Continue"});
  return Page(13, 1, 44, 21, std::move(rows));
}

HelpBoxPage Box3() {
  return Page(14, 9, 41, 21,
              {"", "  You did not enter a 'Y'", "  to the SDI question on",
               "  the first screen.  An", "  SDI type tax is used", "  only when a 'Y' is the",
               "  answer to that question.", "", "", "",
               "  Press Any Key to Return"});
}

HelpBoxPage Box4() {
  return Page(23, 9, 59, 19,
              {"", "  You did not answer with a 'T'", "  for \"Table or Percent\" on the",
               "  first page.  The tax can only be", "  calculated by the tables when",
               "  a 'T' is entered there.", "", "", "   Press Any Key to Return"});
}

HelpBoxPage Box6() {
  return Page(16, 9, 47, 18,
              {"", "  Please change to the other", "  program disk.  Insert it in",
               "  the drive and then press a", "  key to go on.", "", "",
               "  Press Any Key to Continue"});
}

HelpBoxPage Box8() { return Page(24, 6, 54, 14, NoHelpRows()); }

HelpBoxPage Box9() {
  return Page(22, 4, 51, 14,
              {"", "  When asked for the I.D.", "  numbers, enter your",
               "  federal, state and local", "  tax identification",
               "  numbers as issued to you.", "", "", "   Press Any Key to Return"});
}

HelpBoxPage Box10() {
  return Page(22, 3, 60, 19,
              {"", "  The Cost Labels are the department", "  titles of your business that",
               "  the payroll costs are kept for.", "  For example:", "",
               "       Administration", "       Sales", "       Office Help", "",
               "  Cost label #10 is for the 1099", "  workers, Non Employee Workers.", "",
               "", "      Press Any Key to Return"});
}

HelpBoxPage Box11() {
  return Page(18, 2, 58, 24,
              {"", "  The Deduction Labels are for your", "  own deductions from the",
               "  employees' pay.  Enter the name of", "  each one, for example:", "",
               "       Medical", "       Retirement Fund", "       Savings Bonds", "",
               "  Deduction #6 is used for the 1099", "  workers, (Non Employee Pay).", "",
               "  A label in brackets, like the one", "  above, marks a credit: an amount",
               "  added to the pay.  Use one also for", "  non-taxable payments such as",
               "  reimbursed expenses.", "", "", "        Press Any Key to Return"});
}

std::vector<HelpBoxPage> Box13() {
  return {
      Page(4, 4, 76, 19,
           {"",
            "   ADD - The ADD function is used to add additional employees to you",
            "         file.  You will be asked for each new employee's code, name,",
            "         pay rates and tax information.",
            "",
            "  FIND - The find function will allow you to find or look up a",
            "         particular employee by the employee number or by name.",
            "",
            "  EDIT - This is the command to make the employee data screen",
            "         active and allow you to change the employee's information.",
            "",
            "",
            "",
            "                      Press Any Key to Continue"}),
      Page(4, 4, 76, 16,
           {"",
            "    PREVIOUS - Will browse backwards through file searching records.",
            "",
            "    NEXT     - Will browse forward through the file searching records.",
            "",
            "    DELETE   - Tags the employee as unemployed.  The record is kept",
            "               because it is needed until the year-end reports",
            "               have been printed.",
            "",
            "",
            "                      Press Any Key to Return"}),
  };
}

HelpBoxPage Box15() {
  return Page(25, 4, 55, 12,
              {"", " Your PASSWORD level is not", " high enough for this choice.",
               " Change the level in the", " utility menu.", "", "   Press Any Key to Return"});
}

HelpBoxPage Box18() {
  return Page(17, 6, 46, 19,
              {"", "  Only valid date entries", "  are allowed here.  Dates",
               "  are entered as month/day/", "  year, MM/DD/YY, with a",
               "  real month (01 to 12) and", "  a day that the month has.", "",
               "  Example:  07/15/91", "", "", "  Press Any Key to Return"});
}

HelpBoxPage Box19() {
  return Page(26, 4, 57, 23,
              {"", "  Only the requested letters", "  are allowed here.  The pay",
               "  types are as follows:", "", "     H - Hourly", "     S - Salary",
               "     C - Commission", "     N - Non Standard", "     U - Unemployed", "",
               "  A U takes the employee off", "  the active payroll.  The",
               "  record is kept until it is", "  removed at the year end.", "", "",
               "   Press Any Key to Return"});
}

HelpBoxPage Box23() {
  return Page(9, 1, 40, 11,
              {"", "  You must have an entry in", "  the employee code.  It is",
               "  the index field and may", "  hold letters and digits.",
               "  Each code must be unique.", "", "", "   Press Any Key to Return"});
}

HelpBoxPage Box24() {
  return Page(40, 8, 71, 21,
              {"", "  You must have an entry in", "  the cost accounting number.",
               "  If you do not use cost", "  accounting, enter a 1.", "",
               "  The number picks one of the", "  cost labels.", "",
               "  ONLY 1 THRU 10 IS ALLOWED!", "", "   Press Any Key to Return"});
}

HelpBoxPage Box27() {
  return Page(14, 6, 56, 17,
              {"", "  You do not have all of the necessary", "  entries for this record.",
               "  Complete the missing entries before", "  the record can be saved.", "",
               "  To abandon the record instead, press", "  the <Esc> key now.", "",
               "        Press Any Key to Continue"});
}

HelpBoxPage Box28() {
  return Page(24, 7, 54, 15,
              {"", "  This is for entering the", "  allocated tips of tipped",
               "  employees, entered at the", "  year end for the W2 forms.", "",
               "   Press Any Key to Return"});
}

// The window could not be opened: nothing sensible can be drawn any more.
[[noreturn]] void MemoryFailure() {
  screen::EraseTopWindow();
  screen::EraseTopWindow();
  const std::uint8_t attr = common::Colors().Help();
  platform::ClearScreen(attr);
  platform::Bell();
  static constexpr const char* kLines[] = {
      "There is not enough memory for the screens to be displayed properly",
      "if you have any memory resident programs loaded remove them from",
      "memory and try again."};
  int row = 5;
  for (const char* line : kLines) screen::WriteAt(1, row++, line, attr);
  screen::ShowCursor();
  platform::Present();
  // The terminal is given back before the end, so repeat the message where
  // the operator can still read it.
  platform::RestoreTerminal();
  for (const char* line : kLines) std::fprintf(stderr, "%s\n", line);
  std::exit(0);
}

}  // namespace

std::vector<HelpBoxPage> HelpBoxPages(int number) {
  switch (number) {
    case 1: return {Box1()};
    case 2: return {Box2()};
    case 3: return {Box3()};
    case 4: return {Box4()};
    case 5: return {Box5()};
    case 6: return {Box6()};
    case 7: return Box7();
    case 8: return {Box8()};
    case 9: return {Box9()};
    case 10: return {Box10()};
    case 11: return {Box11()};
    case 12: return {Box12()};
    case 13: return Box13();
    case 14: return {Box14()};
    case 15: return {Box15()};
    case 16: return {Box16()};
    case 17: return {Box17()};
    case 18: return {Box18()};
    case 19: return {Box19()};
    case 20: return {Box20()};
    case 21: return {Box21()};
    case 22: return {Box22()};
    case 23: return {Box23()};
    case 24: return {Box24()};
    case 25: return {Box25()};
    case 26: return {Box26()};
    case 27: return {Box27()};
    case 28: return {Box28()};
    default: return {};
  }
}

std::string HelpBoxLine(const HelpBoxPage& page, int row_index) {
  const std::size_t inner = static_cast<std::size_t>(page.border_width - 2);
  const int last = static_cast<int>(page.rows.size()) + 1;
  if (row_index == 0) return kTopLeft + std::string(inner, kHorizontal) + kTopRight;
  if (row_index == last) return kBottomLeft + std::string(inner, kHorizontal) + kBottomRight;
  std::string text = page.rows[static_cast<std::size_t>(row_index - 1)].substr(0, inner);
  text.resize(inner, ' ');
  return kVertical + text + kVertical;
}

char ShowHelpBox(int number) {
  const std::vector<HelpBoxPage> pages = HelpBoxPages(number);
  if (pages.empty()) return 0;
  const std::uint8_t attr = common::Colors().Help();
  screen::HideCursor();
  char answer = 0;
  for (const HelpBoxPage& page : pages) {
    if (!screen::OpenWindow(page.left, page.top, page.right, page.bottom, false, true, true, attr,
                            attr, attr, "")) {
      MemoryFailure();
    }
    for (int index = 0; index <= static_cast<int>(page.rows.size()) + 1; ++index) {
      screen::WriteAt(page.left, page.top + index, HelpBoxLine(page, index), attr);
    }
    answer = static_cast<char>(screen::ReadKey().ch);
    screen::EraseTopWindow();
  }
  screen::ShowCursor();
  return answer;
}

}  // namespace common
