// Cutting a fuzzer's bytes into the pieces a target needs, and the check
// that turns a broken promise into a crash libFuzzer keeps.
#ifndef WFY_FUZZ_FUZZ_INPUT_H_
#define WFY_FUZZ_FUZZ_INPUT_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace wfy::fuzz {

/// The input, consumed from the front.
class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : rest_(reinterpret_cast<const char*>(data), size) {}

  /// The next byte, 0 when none is left.
  std::uint8_t TakeByte() {
    if (rest_.empty()) return 0;
    auto byte = static_cast<std::uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return byte;
  }
  /// Bytes up to the next "\n" (which is consumed), or all that is left.
  std::string_view TakeLine() {
    std::size_t end = rest_.find('\n');
    std::string_view line = rest_.substr(0, end);
    rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
    return line;
  }
  bool empty() const { return rest_.empty(); }
  /// Everything not yet taken.
  std::string_view Rest() const { return rest_; }

 private:
  std::string_view rest_;
};

/// Aborts with `what` when `condition` fails, so that libFuzzer saves the input.
inline void Expect(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

}  // namespace wfy::fuzz

#endif  // WFY_FUZZ_FUZZ_INPUT_H_
