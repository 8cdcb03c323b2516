// Look settings of the first-person view kept in the preference store beside the two
// sensitivities: invert-Y and the field of view. Absent keys read 0: not inverted, and the
// guns' own field of view.
#pragma once

namespace duskline::keys {

inline constexpr const char* kInvertY = "invert_y";           // int: 1 inverts the look
inline constexpr const char* kFieldOfView = "field_of_view";  // float: degrees, 0 = default

// The range a stored field of view must lie in to be used.
inline constexpr float kMinFieldOfView = 40.0f;
inline constexpr float kMaxFieldOfView = 110.0f;

}  // namespace duskline::keys
