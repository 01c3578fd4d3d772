/*
 * Splits address texts into four 16-bit numbers and picks the own address nearest to a remote one.
 * Parsing cuts the domain off first, then takes the first ":", "/" and "." as boundaries, and
 * converts what lies between them. Comparing parses both texts anew each time, and the choice
 * among slots is left to FirstBestMatch.
 */
#include "config/node_address.h"

#include <algorithm>

#include "text/text_to_number.h"

namespace wfy::config {
namespace {

// Longer parts lose their tail before conversion: 1234567 becomes 12345.
constexpr std::size_t kComponentLength = 5;

// 1-based position of `c`, 0 when absent, as the boundaries below count.
std::size_t Position(const ShortText& text, char c) {
  std::size_t at = text.Find(c);
  return at == std::string::npos ? 0 : at + 1;
}

// The run of characters just after boundary `from` up to boundary `to`.
ShortText Component(const ShortText& text, std::size_t from, std::size_t to) {
  // Also catches boundaries in the wrong order, where the unsigned subtraction below would wrap.
  // In "3:712.5/45" the slash is at 8 and the dot at 6, so the node is empty.
  if (to <= from + 1) return ShortText();
  // A 1-based boundary is also the 0-based index of the character after it.
  return text.Sub(from, to - from - 1).Sub(0, kComponentLength);
}

std::int16_t Convert(const ShortText& component, bool mark_failure) {
  std::int32_t value;
  // `value` has no start value, so the unmarked case (the point) relies on TextToNumber writing it
  // on failure too.
  if (!text::TextToNumber(component.view(), &value) && mark_failure) return -1;
  // Keeps the low 16 bits: 40000 becomes -25536, and 65535 becomes -1, the same as a failed part.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFF));
}

}  // namespace

void StripDomain(ShortText& text) {
  std::size_t at = text.Find('@');
  if (at != std::string::npos) text.Truncate(at);
}

NodeAddress ParseNodeAddress(const ShortText& text) {
  ShortText copy = text;
  StripDomain(copy);
  std::size_t colon = Position(copy, ':');
  std::size_t slash = Position(copy, '/');
  std::size_t dot = Position(copy, '.');
  std::size_t end = copy.size() + 1;
  // Without a dot the node runs to the end and the point is empty.
  if (dot == 0) dot = end;
  // Without a slash the net is empty and fails, and the text after the colon becomes the node:
  // "3:712" gives net -1, node 712.
  if (slash == 0) slash = colon;
  NodeAddress address;
  address.zone = Convert(Component(copy, 0, colon), true);
  address.net = Convert(Component(copy, colon, slash), true);
  address.node = Convert(Component(copy, slash, dot), true);
  address.point = Convert(Component(copy, dot, end), false);
  return address;
}

MatchLevel CompareZoneNet(const ShortText& first, const ShortText& second) {
  NodeAddress a = ParseNodeAddress(first);
  NodeAddress b = ParseNodeAddress(second);
  if (a.zone != b.zone) return kNoMatch;
  return a.net == b.net ? kZoneNetMatch : kZoneMatch;
}

AkaChoice ChooseOwnAka(const AddressTable& own, const ShortText& remote) {
  // The count is a byte and can exceed the 20 slots, so it is limited before it serves as an index
  // range.
  int filled = std::min<int>(own.count, AddressTable::kSlots);
  BestMatch best = FirstBestMatch(filled, [&](int slot) { return CompareZoneNet(remote, own.slots[static_cast<std::size_t>(slot)]); });
  return {best.level, own.slots[best.index < 0 ? 0 : static_cast<std::size_t>(best.index)]};
}

}  // namespace wfy::config
