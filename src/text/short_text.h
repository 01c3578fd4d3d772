// A byte string of at most 255 bytes, as every text of the program is.
#ifndef WFY_TEXT_SHORT_TEXT_H_
#define WFY_TEXT_SHORT_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace wfy {

/// Code page 866 bytes, 0 to 255 of them. Every assignment and every
/// concatenation keeps the first 255 bytes, so that a text built as
/// "Searching for " + path + "... " is cut exactly where a DOS string is.
/// A text that lost bytes that way remembers it (cut()), and so does every
/// text made from it, so that a cut path is never used as a file name.
class ShortText {
 public:
  static constexpr std::size_t kMaxLength = 255;

  ShortText() = default;
  ShortText(std::string_view bytes) : bytes_(bytes.substr(0, kMaxLength)), cut_(bytes.size() > kMaxLength) {}
  ShortText(const char* bytes) : ShortText(std::string_view(bytes)) {}
  ShortText(const std::string& bytes) : ShortText(std::string_view(bytes)) {}

  std::string_view view() const { return bytes_; }
  const std::string& str() const { return bytes_; }
  std::size_t size() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }
  /// True when bytes were lost on the way to this text.
  bool cut() const { return cut_; }
  unsigned char operator[](std::size_t i) const { return static_cast<unsigned char>(bytes_[i]); }
  unsigned char back() const { return static_cast<unsigned char>(bytes_.back()); }

  /// Up to `count` bytes from the 0-based `pos`; nothing when pos is past the end.
  ShortText Sub(std::size_t pos, std::size_t count = kMaxLength) const {
    ShortText part = pos >= bytes_.size() ? ShortText() : ShortText(std::string_view(bytes_).substr(pos, count));
    part.cut_ = cut_;
    return part;
  }
  bool StartsWith(std::string_view prefix) const { return view().starts_with(prefix); }
  bool EndsWith(std::string_view suffix) const { return view().ends_with(suffix); }
  /// 0-based position of the first `needle`, or npos.
  std::size_t Find(std::string_view needle) const { return bytes_.find(needle); }
  std::size_t Find(char c) const { return bytes_.find(c); }

  /// Replaces the bytes, reusing the storage already held.
  void Assign(std::string_view bytes) {
    bytes_.assign(bytes.substr(0, kMaxLength));
    cut_ = bytes.size() > kMaxLength;
  }
  void Clear() {
    bytes_.clear();
    cut_ = false;
  }
  /// Marks the text as having lost bytes (a line read in part).
  void MarkCut() { cut_ = true; }
  void PopBack() { bytes_.pop_back(); }
  void Replace(std::size_t pos, char c) { bytes_[pos] = c; }
  void Erase(std::size_t pos, std::size_t count) { bytes_.erase(pos, count); }
  /// Keeps at most the first `length` bytes (for fields declared shorter than 255).
  void Truncate(std::size_t length) {
    if (bytes_.size() > length) bytes_.resize(length);
  }
  void Push(char c) {
    if (bytes_.size() < kMaxLength) {
      bytes_.push_back(c);
    } else {
      cut_ = true;
    }
  }

  ShortText& operator+=(std::string_view more) {
    std::size_t room = kMaxLength - bytes_.size();
    if (more.size() > room) cut_ = true;
    bytes_.append(more.substr(0, room));
    return *this;
  }
  ShortText& operator+=(const ShortText& more) {
    *this += more.view();
    cut_ = cut_ || more.cut_;
    return *this;
  }
  ShortText& operator+=(const char* more) { return *this += std::string_view(more); }
  friend ShortText operator+(ShortText left, const ShortText& right) { return left += right; }

  /// Compares the bytes only.
  friend bool operator==(const ShortText& a, const ShortText& b) { return a.bytes_ == b.bytes_; }

 private:
  std::string bytes_;
  bool cut_ = false;
};

}  // namespace wfy

#endif  // WFY_TEXT_SHORT_TEXT_H_
