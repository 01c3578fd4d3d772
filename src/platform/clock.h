// The local system clock.
#ifndef WFY_PLATFORM_CLOCK_H_
#define WFY_PLATFORM_CLOCK_H_

namespace wfy::platform {

struct DateTime {
  int year = 0;    // e.g. 2026
  int month = 0;   // 1..12
  int day = 0;     // 1..31
  int hour = 0;    // 0..23
  int minute = 0;  // 0..59
  int second = 0;  // 0..59
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual DateTime Now() = 0;
};

/// The host's local time.
class SystemClock : public Clock {
 public:
  DateTime Now() override;
};

}  // namespace wfy::platform

#endif  // WFY_PLATFORM_CLOCK_H_
