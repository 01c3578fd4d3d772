// FidoNet node addresses: parsing, comparing, and choosing the node's own AKA.
#ifndef WFY_CONFIG_NODE_ADDRESS_H_
#define WFY_CONFIG_NODE_ADDRESS_H_

#include <array>
#include <cstdint>

#include "text/short_text.h"

namespace wfy::config {

/// zone:net/node.point; -1 in zone, net or node marks a part that did not
/// convert. The point is 0 when missing or bad.
struct NodeAddress {
  std::int16_t zone = -1;
  std::int16_t net = -1;
  std::int16_t node = -1;
  std::int16_t point = 0;
  friend bool operator==(const NodeAddress&, const NodeAddress&) = default;
};

enum MatchLevel : std::uint8_t { kNoMatch = 0, kZoneMatch = 1, kZoneNetMatch = 2 };

/// The node's own addresses: slot 1 (index 0) is Address, then the AKAs in
/// file order, stored as read (domain included).
struct AddressTable {
  static constexpr int kSlots = 20;
  std::array<ShortText, kSlots> slots;
  std::uint8_t count = 0;
};

/// Removes everything from the first "@" on.
void StripDomain(ShortText& text);

/// Splits an address text; nothing is validated (see NodeAddress).
NodeAddress ParseNodeAddress(const ShortText& text);

/// Compares by zone and net only; -1 compares like any other value.
MatchLevel CompareZoneNet(const ShortText& first, const ShortText& second);

/// The first of candidates 0 to count-1 whose level is kZoneNetMatch, else the
/// first with kZoneMatch; `index` is -1 (and `level` kNoMatch) when none
/// matches. No candidate is looked at after the first kZoneNetMatch.
struct BestMatch {
  MatchLevel level = kNoMatch;
  int index = -1;
};
template <typename LevelOf>
BestMatch FirstBestMatch(int count, LevelOf level_of) {
  BestMatch zone_only;
  for (int i = 0; i < count; ++i) {
    MatchLevel level = level_of(i);
    if (level == kZoneNetMatch) return {kZoneNetMatch, i};
    if (level == kZoneMatch && zone_only.index < 0) zone_only = {kZoneMatch, i};
  }
  return zone_only;
}

/// The own address chosen for a remote one, and how well it matches it.
struct AkaChoice {
  MatchLevel level = kNoMatch;
  ShortText address;
};

/// The own address that suits `remote`: the first slot with the same zone and
/// net, else the first with the same zone, else slot 1 (kNoMatch). The slot's
/// text is taken whole, domain included.
AkaChoice ChooseOwnAka(const AddressTable& own, const ShortText& remote);

}  // namespace wfy::config

#endif  // WFY_CONFIG_NODE_ADDRESS_H_
