// Which build the tests run in, for the expectations that differ by platform.
#pragma once

namespace orvale::testing {

#ifdef _WIN32
inline constexpr bool windows_build = true;
#else
inline constexpr bool windows_build = false;
#endif

}  // namespace orvale::testing
