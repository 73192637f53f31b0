// The login of the control program: the operator types a password that
// gives level 1, 2 or 3 from the password list, or the master password
// (level 4), which may replace the list. Runs at start-up and from
// Utility/Password, on rows 11 to 25 of the screen.
#ifndef CONTROL_LOGIN_H_
#define CONTROL_LOGIN_H_

#include <string>

#include "control/passwords.h"

namespace control {

inline constexpr int kLoginFailed = 0;
inline constexpr int kMasterLevel = 4;

// Where the login finds its files: the password list and the settings file
// that holds the master password's hash.
struct LoginFiles {
  std::string password_file;
  std::string settings_file;
};
// The two files in a folder that ends in "/".
LoginFiles LoginFilesIn(const std::string& directory);

// Asks for a password until one matches (result 1, 2, 3 or kMasterLevel)
// or the wrong-password count reaches 3 (result kLoginFailed). The count
// starts at 1 for the run and is never reset, so the second wrong password
// of a run fails, at start-up or later. A missing list is created empty and
// only the master password can then succeed. A damaged settings file is
// said on rows 20 to 22, with how to set the master password again. After
// a login with the built-in master password (no settings file) the
// operator is told so and offered to set one (typed twice, blind).
int Login(const LoginFiles& files, int& wrong_password_count);

// The dialog that asks for all three passwords (rows 13, 15 and 17), each
// typed twice without echo, until none is empty, and writes them to the list.
void ChangePasswords(const std::string& password_file);

}  // namespace control

#endif  // CONTROL_LOGIN_H_
