// Node addresses: parsing, comparing, and choosing the own AKA.
//
// Input: the number of filled slots (one byte, any value), the remote address
// as the first "\n"-ended line, then one line per slot of the address table.
#include <cstdint>
#include <string_view>

#include "config/node_address.h"
#include "fuzz_input.h"

namespace {

using wfy::ShortText;
using wfy::config::AddressTable;
using wfy::config::MatchLevel;
using wfy::fuzz::Expect;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  wfy::fuzz::FuzzInput in(data, size);
  AddressTable own;
  // The count and the slots are filled independently, so the count can be as high as 255 and can
  // cover slots whose text is empty.
  own.count = in.TakeByte();
  ShortText remote(in.TakeLine());
  for (int slot = 0; slot < AddressTable::kSlots && !in.empty(); ++slot) own.slots[static_cast<std::size_t>(slot)] = ShortText(in.TakeLine());

  // StripDomain edits its argument, so it works on a copy and `remote` stays whole for the checks
  // that follow.
  ShortText stripped = remote;
  wfy::config::StripDomain(stripped);
  Expect(stripped.Find('@') == std::string_view::npos, "no domain after StripDomain");
  Expect(remote.StartsWith(stripped.view()), "StripDomain keeps the start");
  Expect(wfy::config::ParseNodeAddress(remote) == wfy::config::ParseNodeAddress(stripped),
         "the domain does not take part in parsing");

  // Limits the loops below to slots that exist: a count of 200 is treated as kSlots, and a count
  // of 0 skips them.
  int filled = own.count < AddressTable::kSlots ? own.count : AddressTable::kSlots;
  for (int slot = 0; slot < filled; ++slot) {
    MatchLevel there = wfy::config::CompareZoneNet(remote, own.slots[static_cast<std::size_t>(slot)]);
    MatchLevel back = wfy::config::CompareZoneNet(own.slots[static_cast<std::size_t>(slot)], remote);
    Expect(there == back, "comparing is symmetric");
  }
  // This holds for whatever text the line carried, not just for well-formed addresses.
  Expect(wfy::config::CompareZoneNet(remote, remote) == wfy::config::kZoneNetMatch, "an address matches itself");

  wfy::config::AkaChoice choice = wfy::config::ChooseOwnAka(own, remote);
  MatchLevel level = choice.level;
  const ShortText& chosen = choice.address;
  Expect(level <= wfy::config::kZoneNetMatch, "a known match level");
  // Slot 1 is index 0, and it is expected here even when the count is 0 or that slot is empty.
  if (level == wfy::config::kNoMatch) {
    Expect(chosen == own.slots[0], "no match falls back to slot 1");
  } else {
    // Looks at filled slots only, so a text that stands solely in a slot past the count fails the
    // check.
    bool from_table = false;
    for (int slot = 0; slot < filled; ++slot) from_table = from_table || chosen == own.slots[static_cast<std::size_t>(slot)];
    Expect(from_table, "the choice is a filled slot");
    // Compares again with the chosen text, so a level taken from one slot and an address from
    // another would show up.
    Expect(wfy::config::CompareZoneNet(remote, chosen) == level, "the choice matches as reported");
  }
  return 0;
}
