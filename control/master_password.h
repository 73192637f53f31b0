// The master password: whoever knows it may log in at the highest level and
// replace the three passwords. It is a setting, not a constant of the
// program: the settings file KELB3.CFG in the system's folder holds a salted
// slow hash of it (crypt(3): yescrypt, or SHA-512 where yescrypt is
// missing), never the password. Without the file the built-in default
// applies, held here as its hash only.
#ifndef CONTROL_MASTER_PASSWORD_H_
#define CONTROL_MASTER_PASSWORD_H_

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace control {

inline constexpr char kSettingsFileName[] = "KELB3.CFG";
// The settings file's line for the master password: key "=" hash.
inline constexpr char kMasterPasswordKey[] = "MasterPasswordHash";
// The hash of the built-in master password, PAYMASTER.
inline constexpr char kDefaultMasterPasswordHash[] =
    "$y$j9T$NWm3JfOy3n6TizFROUMhK/$RAPymp4esIQsqIItFZy0UaxWRMLW/SzqcnmZztHMBY/";

// A new salted hash of the password. Empty when the hashing library fails.
std::string HashPassword(std::string_view password);
// True when the password hashes to `hash` under the hash's own salt.
bool PasswordMatchesHash(std::string_view password, const std::string& hash);

// The master password's hash from the settings file: the default's hash when
// the file does not exist; nullopt when the file exists but cannot be read
// or holds no hash, so a damaged setting never falls back to the default.
std::optional<std::string> ReadMasterPasswordHash(const std::string& settings_path);

// Whether a master password of the operator's own is in force: kBuiltIn
// while the settings file does not exist (the default applies), kDamaged
// when it exists but yields no hash (a folder, unreadable, empty, garbage),
// in which case every master password is refused.
enum class MasterPasswordState { kBuiltIn, kSet, kDamaged };
MasterPasswordState MasterPasswordStateOf(const std::string& settings_path);

// True when `typed` is the master password.
bool IsMasterPassword(std::string_view typed, const std::string& settings_path);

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
