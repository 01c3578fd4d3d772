// The system the program is built for, where its own texts must name it.
#ifndef WFY_PLATFORM_HOST_KIND_H_
#define WFY_PLATFORM_HOST_KIND_H_

namespace wfy::platform {

enum class HostKind { kPosix, kWindows };

#ifdef _WIN32
inline constexpr HostKind kThisHost = HostKind::kWindows;
#else
inline constexpr HostKind kThisHost = HostKind::kPosix;
#endif

}  // namespace wfy::platform

#endif  // WFY_PLATFORM_HOST_KIND_H_
