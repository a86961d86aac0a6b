#pragma once
// The game's store keys the service treats specially, named once: the embedded host
// and gloamdeep-server hand them to the service client and server as settings.
namespace gloam::service_keys {

// Game store: the newest client version, for the update check.
inline constexpr const char* kVersionSection = "Information";
inline constexpr const char* kVersionKey = "ZOV Version";

// Player store: the staff flag, written by the operator only.
inline constexpr const char* kStaffSection = "Basic Stat";
inline constexpr const char* kStaffKey = "Team";

}  // namespace gloam::service_keys
