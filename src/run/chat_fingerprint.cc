#include "run/chat_fingerprint.h"

#include <bit>
#include <cstring>

namespace wfy::run {
namespace {

constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;

// `count` bytes (at most 8) as a little-endian word whatever the processor,
// the missing high bytes zero: the fingerprint is kept in a file that
// another build may read. A little-endian processor loads them as they are.
std::uint64_t LittleEndianBytes(const char* bytes, std::size_t count) {
  std::uint64_t word = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&word, bytes, count);
  } else {
    for (std::size_t i = count; i-- > 0;) word = word << 8 | static_cast<unsigned char>(bytes[i]);
  }
  return word;
}

std::uint64_t LittleEndianWord(const char* bytes) { return LittleEndianBytes(bytes, 8); }

// One step of the hash: a file-local function, so that the hot loop gets it
// inlined.
inline std::uint64_t Mixed(std::uint64_t state, std::uint64_t word) {
  state = (state ^ word) * kMultiplier;
  return state ^ (state >> 29);
}

}  // namespace

void ChatFingerprint::Mix(std::uint64_t word) { state_ = Mixed(state_, word); }

void ChatFingerprint::Add(std::string_view bytes) {
  line_length_ += bytes.size();
  while (partial_bytes_ != 0 && !bytes.empty()) {
    partial_ |= std::uint64_t{static_cast<unsigned char>(bytes.front())} << (8 * partial_bytes_);
    bytes.remove_prefix(1);
    if (++partial_bytes_ == 8) {
      Mix(partial_);
      partial_ = 0;
      partial_bytes_ = 0;
    }
  }
  // Now no word is begun, or nothing is left.
  std::uint64_t state = state_;
  while (bytes.size() >= 8) {
    state = Mixed(state, LittleEndianWord(bytes.data()));
    bytes.remove_prefix(8);
  }
  state_ = state;
  if (!bytes.empty()) {
    partial_ = LittleEndianBytes(bytes.data(), bytes.size());
    partial_bytes_ = static_cast<unsigned>(bytes.size());
  }
}

// A line is its words, the last one filled up with zero bytes (and present
// even when empty), then its length: so where lines end counts.
void ChatFingerprint::EndLine() {
  state_ = Mixed(Mixed(state_, partial_), line_length_);
  partial_ = 0;
  partial_bytes_ = 0;
  line_length_ = 0;
}

std::uint64_t ChatFingerprint::Value() const {
  std::uint64_t value = state_;
  value ^= value >> 33;
  value *= 0xFF51AFD7ED558CCDull;
  value ^= value >> 33;
  value *= 0xC4CEB9FE1A85EC53ull;
  value ^= value >> 33;
  return value;
}

std::string FingerprintText(std::uint64_t fingerprint) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(16, '0');
  for (int i = 15; i >= 0; --i, fingerprint >>= 4) text[static_cast<std::size_t>(i)] = kDigits[fingerprint & 15];
  return text;
}

bool ParseFingerprint(std::string_view text, std::uint64_t* fingerprint) {
  if (text.size() != 16) return false;
  std::uint64_t value = 0;
  for (char c : text) {
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else {
      return false;
    }
    value = value << 4 | digit;
  }
  *fingerprint = value;
  return true;
}

}  // namespace wfy::run
