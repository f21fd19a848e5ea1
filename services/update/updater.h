// No OS code: finding, fetching, checking and running an update.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"
#include "platform/sealed_file.h"
#include "services/update/manifest.h"

namespace korvane::services::update {

// The manifest request; a check that has not answered by then has found nothing.
inline constexpr std::chrono::milliseconds kCheckTimeout{8000};
inline constexpr std::chrono::milliseconds kDownloadTimeout{300'000};
// The installer (korvane.exe and WebView2Loader.dll, compressed) is a few MiB; anything near
// this is not ours.
inline constexpr std::size_t kMaxPackageBytes = 32 * 1024 * 1024;
inline constexpr std::chrono::milliseconds kInstallerTimeout{600'000};

// This build's member of the manifest's "platforms" ("windows-x86_64" or "linux-x86_64"), the
// installer's file name and the arguments that make it install without asking anything and start
// the installed program once it is done (Korvane never restarts itself after an update).
std::string_view platform_key();
std::string_view installer_file_name();
std::vector<std::string> quiet_install_arguments();

// The version that the installed program carries now: Windows reads korvane.exe's version
// resource in the running program's folder (where the installer installs), the simulated host
// runs <sim root>/Program Files/Korvane/korvane --version. Refused (a lower-case reason) when it
// cannot be read.
Result<std::string, std::string> installed_program_version();

// GETs the manifest from `service_url` and answers its offer when its version is strictly
// higher than `current_version`, nullopt when it is not. Refused (a lower-case reason) when the
// service cannot be reached, answers other than 2xx, or the manifest does not read.
Result<std::optional<UpdateOffer>, std::string> check_for_update(std::string_view service_url,
                                                                 std::string_view current_version,
                                                                 std::string_view platform,
                                                                 std::chrono::milliseconds timeout);

struct DownloadLimits {
    std::chrono::milliseconds timeout = kDownloadTimeout;
    std::size_t max_bytes = kMaxPackageBytes;
};

// Downloads the offer's installer (https, or http to a loopback address; redirects are
// refused), checks its signature (package_signature.h), writes it into a fresh private folder
// and reads it back through the handle that keeps it sealed: the answer holds exactly the bytes
// that verified. Nothing is left on disk when it is refused.
Result<platform::SealedFile, std::string> fetch_verified_package(const UpdateOffer& offer,
                                                                 std::string_view public_key,
                                                                 const DownloadLimits& limits = {});

// Starts the sealed installer with `arguments` from its own folder as a process of its own
// (platform/detached_process.h: a crash or exit of this program never ends an install half done)
// and waits for it, at most `timeout`; refused unless it exits with code 0 and the installed
// program then carries `version`. An installer still running at the time-out is left to finish.
Result<void, std::string> run_installer(const platform::SealedFile& installer,
                                        const std::vector<std::string>& arguments, std::string_view version,
                                        std::chrono::milliseconds timeout = kInstallerTimeout);

}  // namespace korvane::services::update
