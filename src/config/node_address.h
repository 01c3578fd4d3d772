// FidoNet node addresses: parsing, comparing, and choosing the node's own AKA.
#ifndef WFY_CONFIG_NODE_ADDRESS_H_
#define WFY_CONFIG_NODE_ADDRESS_H_

#include <array>
#include <cstdint>

#include "platform/short_text.h"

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

/// Replaces `address` (a remote address) with the own address that suits it:
/// the first slot with the same zone and net, else the first with the same
/// zone, else slot 1. The slot's text is taken whole.
MatchLevel ChooseOwnAka(const AddressTable& own, ShortText& address);

}  // namespace wfy::config

#endif  // WFY_CONFIG_NODE_ADDRESS_H_
