// The signature that ties an archive to the installation that made it. A
// manifest's checksums show an archive is whole, but anyone can recompute
// them after changing a file; the signature is an HMAC-SHA-256 of the
// manifest under a random key only this installation holds (KELB3.KEY in the
// system's folder, mode 0600, made at first use, never archived), so an
// archive changed elsewhere, or made by another installation, is told from
// one of our own.
#ifndef BACKUP_SIGNATURE_H_
#define BACKUP_SIGNATURE_H_

#include <optional>
#include <string>

#include "backup/manifest.h"

namespace backup {

inline constexpr char kInstallationKeyName[] = "KELB3.KEY";

// Where the key is: ProgramDirectory() + "KELB3.KEY", or the path a test
// set with UseInstallationKeyPath.
std::string InstallationKeyPath();
// For tests: the key kept at `path` ("" goes back to the default).
void UseInstallationKeyPath(const std::string& path);

// The installation's key, read from InstallationKeyPath(); made there (32
// random bytes, as 64 hex digits, mode 0600) when there is none. nullopt
// with the reason in `error` when it cannot be read or made, or is damaged.
std::optional<std::string> InstallationKey(std::string& error);

// Sets the manifest's installation line and signature under `key`.
void SignManifest(Manifest& manifest, const std::string& key);

enum class Origin {
  kThisInstallation,   // signed with our key
  kOtherInstallation,  // signed with another installation's key
  kUnsigned,           // made before archives were signed, or stripped
  kAltered,            // names our key but the signature does not match
};

// Where the manifest comes from, judged with our `key`.
Origin ManifestOrigin(const Manifest& manifest, const std::string& key);

// One line for the operator: "signed by this installation", ...
std::string OriginText(Origin origin);

}  // namespace backup

#endif  // BACKUP_SIGNATURE_H_
