#include "run/chat_fingerprint.h"

namespace wfy::run {
namespace {

constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;

// Bytes as a little-endian word whatever the processor: the fingerprint is
// kept in a file that another build may read.
std::uint64_t LittleEndianWord(const char* bytes) {
  std::uint64_t word = 0;
  for (int i = 7; i >= 0; --i) word = word << 8 | static_cast<unsigned char>(bytes[i]);
  return word;
}

}  // namespace

void ChatFingerprint::Mix(std::uint64_t word) {
  state_ = (state_ ^ word) * kMultiplier;
  state_ ^= state_ >> 29;
}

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
  while (bytes.size() >= 8) {
    Mix(LittleEndianWord(bytes.data()));
    bytes.remove_prefix(8);
  }
  for (char c : bytes) partial_ |= std::uint64_t{static_cast<unsigned char>(c)} << (8 * partial_bytes_++);
}

// A line is its words, the last one filled up with zero bytes (and present
// even when empty), then its length: so where lines end counts.
void ChatFingerprint::EndLine() {
  Mix(partial_);
  Mix(line_length_);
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
