// The fingerprint of a chat: what the ledger of posted chats knows it by.
#ifndef WFY_RUN_CHAT_FINGERPRINT_H_
#define WFY_RUN_CHAT_FINGERPRINT_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace wfy::run {

/// A 64-bit hash of a chat's lines, the same on every host and in every
/// build: the header line and each line after it, each whole, without its
/// line end (so a log whose CR LF became LF gives the same fingerprint).
/// A line may be added in pieces; where it is cut makes no difference, where
/// one line ends and the next begins does.
class ChatFingerprint {
 public:
  /// Adds bytes of the current line.
  void Add(std::string_view bytes);
  /// Ends the current line (an empty line is a line too).
  void EndLine();
  /// The fingerprint of the lines ended so far.
  std::uint64_t Value() const;

 private:
  void Mix(std::uint64_t word);

  std::uint64_t state_ = 0x243F6A8885A308D3ull;
  std::uint64_t partial_ = 0;  // bytes of a word not yet full, the first lowest
  unsigned partial_bytes_ = 0;
  std::uint64_t line_length_ = 0;
};

/// 16 lowercase hexadecimal digits, as the ledger writes a fingerprint.
std::string FingerprintText(std::uint64_t fingerprint);
/// The fingerprint of such a text; false when it is anything else.
bool ParseFingerprint(std::string_view text, std::uint64_t* fingerprint);

}  // namespace wfy::run

#endif  // WFY_RUN_CHAT_FINGERPRINT_H_
