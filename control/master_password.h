// The master password: whoever knows it may log in at the highest level and
// replace the three passwords. It is a setting, not a constant of the
// program: the settings file KELB3.CFG in the system's folder holds a salted
// slow hash of it (crypt(3): yescrypt, or SHA-512 where yescrypt is
// missing), never the password. Without the file the built-in default
// applies, held as its hash only. Checking it is common/master_password.h;
// setting it is here.
#ifndef CONTROL_MASTER_PASSWORD_H_
#define CONTROL_MASTER_PASSWORD_H_

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "common/master_password.h"

namespace control {

// The check lives in common/ so other programs can ask for the password.
using common::HashPassword;
using common::IsMasterPassword;
using common::kDefaultMasterPasswordHash;
using common::kMasterPasswordKey;
using common::kSettingsFileName;
using common::PasswordMatchesHash;
using common::ReadMasterPasswordHash;

// Whether a master password of the operator's own is in force: kBuiltIn
// while the settings file does not exist (the default applies), kDamaged
// when it exists but yields no hash (a folder, unreadable, empty, garbage),
// in which case every master password is refused.
enum class MasterPasswordState { kBuiltIn, kSet, kDamaged };
MasterPasswordState MasterPasswordStateOf(const std::string& settings_path);

// Stores a new hash, keeping the settings file's other lines; the file is
// replaced atomically with mode 0600. False with errno set on failure.
bool WriteMasterPasswordHash(const std::string& settings_path, const std::string& hash);

// KELB3 --set-master-password: asks for the new password twice through
// `ask` (prompt in, typed line out; nullopt when input ended), checks it as
// the login will compare it (upper-cased, 1 to 10 printable characters) and
// writes its hash. Messages go to `out`. Returns the exit status: 0 when
// stored, 1 otherwise.
int SetMasterPassword(const std::string& settings_path,
                      const std::function<std::optional<std::string>(const char*)>& ask,
                      std::ostream& out);

}  // namespace control

#endif  // CONTROL_MASTER_PASSWORD_H_
