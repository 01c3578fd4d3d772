// Doing something however a scope is left, by an exception too.
#ifndef WFY_PLATFORM_SCOPE_EXIT_H_
#define WFY_PLATFORM_SCOPE_EXIT_H_

#include <utility>

namespace wfy::platform {

/// Calls `action` when it goes out of scope, however that happens: a lock
/// given back, a handle closed, a flag reset, also when an interruption
/// unwinds the run.
template <typename Action>
class [[nodiscard]] ScopeExit {
 public:
  explicit ScopeExit(Action action) : action_(std::move(action)) {}
  ~ScopeExit() { action_(); }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;

 private:
  Action action_;
};

}  // namespace wfy::platform

#endif  // WFY_PLATFORM_SCOPE_EXIT_H_
