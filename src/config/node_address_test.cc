/*
 * Pins down how address texts are cut, parsed, compared and matched, odd input included. The
 * parser tests fix the exact numbers that bad, missing or oversized parts turn into, and the
 * comparison tests then show which of those numbers count as equal. The choice of an own address
 * is tested on small tables built by a helper, and the walk beneath it on bare lists of match
 * levels, where the number of candidates looked at can be counted.
 */
#include "config/node_address.h"

#include <gtest/gtest.h>

#include <vector>

namespace wfy::config {
namespace {

TEST(StripDomain, CutsFromTheFirstAt) {
  const struct {
    const char* name;
    const char* text;
    const char* result;
  } kCases[] = {
      {"domain", "2:5020/1.5@fidonet", "2:5020/1.5"},
      {"no domain", "2:5020/1", "2:5020/1"},
      {"two ats", "2:5020/1@a@b", "2:5020/1"},
      {"at first", "@fidonet", ""},
      {"empty", "", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ShortText text(c.text);
    StripDomain(text);
    EXPECT_EQ(ShortText(c.result), text);
  }
}

// In "3:712.4" the missing slash falls back on the colon, so the net is empty (-1), the node is
// 712 and the point 4. In "3:712.5/45" the net text is "712.5", the node's boundaries are
// reversed, and the point text is "5/45": net and node give -1, the point 0.
TEST(ParseNodeAddress, SplitsIntoFourParts) {
  const struct {
    const char* name;
    const char* text;
    // A -1 has two sources: a part that did not convert, and 65535 wrapped to 16 bits. In the
    // point it can only be the latter, as a bad point gives 0.
    NodeAddress address;
  } kCases[] = {
      {"full with domain", "3:712/45.2@fidonet", {3, 712, 45, 2}},
      {"full", "3:712/45.2", {3, 712, 45, 2}},
      {"no point", "3:712/45", {3, 712, 45, 0}},
      {"bad point is 0", "3:712/45.x", {3, 712, 45, 0}},
      {"no slash", "3:712", {3, -1, 712, 0}},
      {"no slash with point", "3:712.4", {3, -1, 712, 4}},
      {"no colon", "712/45", {-1, 712, 45, 0}},
      {"empty", "", {-1, -1, -1, 0}},
      {"only a domain", "@fidonet", {-1, -1, -1, 0}},
      {"node cut to five characters", "3:712/1234567", {3, 712, 12345, 0}},
      {"net wraps to 16 bits", "3:40000/1", {3, -25536, 1, 0}},
      {"65535 looks like a failure", "3:65535/1", {3, -1, 1, 0}},
      {"point wraps to 16 bits", "3:712/45.65535", {3, 712, 45, -1}},
      {"leading blank", " 3:712/45", {3, 712, 45, 0}},
      {"trailing blank", "3:712/45 ", {3, 712, -1, 0}},
      {"hex net", "3:$2C8/45", {3, 712, 45, 0}},
      {"empty zone", ":712/45", {-1, 712, 45, 0}},
      {"empty node", "3:712/", {3, 712, -1, 0}},
      {"point before slash", "3:712.5/45", {3, -1, -1, 0}},
      {"letters", "abc", {-1, -1, -1, 0}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    NodeAddress got = ParseNodeAddress(c.text);
    // Compared part by part, so that a failure names the part that differs.
    EXPECT_EQ(c.address.zone, got.zone);
    EXPECT_EQ(c.address.net, got.net);
    EXPECT_EQ(c.address.node, got.node);
    EXPECT_EQ(c.address.point, got.point);
  }
}

// Failed parts are ordinary values here. "abc" and "xyz" both parse to zone -1 and net -1 and so
// match fully; "3:712" has no slash, so its net is -1, just what 65535 wraps to. Hex $2C8 is 712.
TEST(CompareZoneNet, LooksAtZoneAndNetOnly) {
  const struct {
    const char* name;
    const char* first;
    const char* second;
    MatchLevel level;
  } kCases[] = {
      {"same zone and net", "2:5020/1", "2:5020/999.3@fidonet", kZoneNetMatch},
      {"same zone", "2:5020/1", "2:5030/1", kZoneMatch},
      {"other zone", "2:5020/1", "3:5020/1", kNoMatch},
      {"both unparsable", "abc", "xyz", kZoneNetMatch},
      {"failed net equals 65535", "3:712", "3:65535/1", kZoneNetMatch},
      {"decimal and hex", "3:712/1", "3:$2C8/2", kZoneNetMatch},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.level, CompareZoneNet(c.first, c.second));
    // Swapping the two addresses must not change the level.
    EXPECT_EQ(c.level, CompareZoneNet(c.second, c.first));
  }
}

// Fills the slots from index 0 and raises the count with each one. The index is not checked, so at
// most 20 addresses may be given.
AddressTable Table(std::initializer_list<const char*> addresses) {
  AddressTable table;
  for (const char* address : addresses) table.slots[table.count++] = address;
  return table;
}

TEST(ChooseOwnAka, PicksTheSlotThatSuitsTheRemote) {
  // Slots 2 and 3 share zone 2, so remote 2:999/1 has two zone matches and must get the lower
  // slot, while 2:461/77 must pass over slot 2 for the net match in slot 3.
  const AddressTable three = Table({"3:712/45", "2:460/58", "2:461/1.5@fidonet"});
  const AddressTable twins = Table({"1:1/1", "2:5020/1.1", "2:5020/2@fidonet"});
  // Slot 1 matches remote 2:5020/9 by zone only, slot 2 by zone and net: the better match wins
  // over the earlier slot.
  const AddressTable zone_first = Table({"2:1/1", "2:5020/3"});
  // The count stays 0 although slot 1 is filled. Nothing is compared then, so slot 1 is returned
  // with kNoMatch even for a remote of the same zone and net.
  AddressTable unset;
  unset.slots[0] = "2:5020/1";
  const struct {
    const char* name;
    const AddressTable& own;
    const char* remote;
    MatchLevel level;
    const char* chosen;
  } kCases[] = {
      {"zone and net", three, "2:461/77", kZoneNetMatch, "2:461/1.5@fidonet"},
      {"first zone-only slot", three, "2:999/1", kZoneMatch, "2:460/58"},
      {"nothing matches", three, "1:234/5", kNoMatch, "3:712/45"},
      {"remote domain ignored", three, "2:461/77@fidonet", kZoneNetMatch, "2:461/1.5@fidonet"},
      {"lower of two exact slots", twins, "2:5020/77", kZoneNetMatch, "2:5020/1.1"},
      {"exact slot beats earlier zone slot", zone_first, "2:5020/9", kZoneNetMatch, "2:5020/3"},
      {"count 0 uses slot 1", unset, "2:5020/9", kNoMatch, "2:5020/1"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    AkaChoice choice = ChooseOwnAka(c.own, c.remote);
    EXPECT_EQ(c.level, choice.level);
    EXPECT_EQ(ShortText(c.chosen), choice.address);
  }
}

TEST(ChooseOwnAka, IgnoresSlotsBeyondTheCount) {
  AddressTable table = Table({"3:712/45"});
  // Would match the remote by zone and net, but lies beyond the count of 1 and must not be looked
  // at.
  table.slots[1] = "2:5020/1";
  AkaChoice choice = ChooseOwnAka(table, "2:5020/9");
  EXPECT_EQ(kNoMatch, choice.level);
  EXPECT_EQ(ShortText("3:712/45"), choice.address);
}

TEST(FirstBestMatch, FirstExactElseFirstZoneMatch) {
  const struct {
    const char* name;
    std::vector<MatchLevel> levels;
    MatchLevel level;
    int index;
    // How many candidates the walk asks about: a zone match does not end it, since a full match
    // may follow, while the first full match does.
    std::size_t looked_at;
  } kCases[] = {
      {"none", {}, kNoMatch, -1, 0},
      {"no match at all", {kNoMatch, kNoMatch}, kNoMatch, -1, 2},
      {"first zone match", {kNoMatch, kZoneMatch, kZoneMatch}, kZoneMatch, 1, 3},
      {"later exact match wins", {kZoneMatch, kNoMatch, kZoneNetMatch}, kZoneNetMatch, 2, 3},
      {"first exact match ends the walk", {kZoneNetMatch, kZoneNetMatch, kZoneMatch}, kZoneNetMatch, 0, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::size_t looked_at = 0;
    BestMatch best = FirstBestMatch(static_cast<int>(c.levels.size()), [&](int i) {
      ++looked_at;
      // at() throws for an index outside the list, so a walk past the count would fail the test.
      return c.levels.at(static_cast<std::size_t>(i));
    });
    EXPECT_EQ(c.level, best.level);
    EXPECT_EQ(c.index, best.index);
    EXPECT_EQ(c.looked_at, looked_at);
  }
}

}  // namespace
}  // namespace wfy::config
