// Checking the master password, which every program that guards a step
// with it needs (KELB3's login, KBACKUP's restore of a foreign archive):
// the settings file KELB3.CFG in the system's folder holds a salted slow
// hash of it (crypt(3): yescrypt, or SHA-512 where yescrypt is missing),
// never the password. Without the file the built-in default applies, held
// here as its hash only. Setting it is KELB3's (control/master_password.h).
#ifndef COMMON_MASTER_PASSWORD_H_
#define COMMON_MASTER_PASSWORD_H_

#include <optional>
#include <string>
#include <string_view>

namespace common {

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

// True when `typed` is the master password.
bool IsMasterPassword(std::string_view typed, const std::string& settings_path);

}  // namespace common

#endif  // COMMON_MASTER_PASSWORD_H_
