/*
 * Checks that texts are indexed by the counted NULs of a file, and that a load which fails or
 * finds no text leaves the table empty. Most tests put bytes into a fake file system, load them
 * into a table that lives for one test, and then ask for texts by number. Loading good bytes
 * before bad ones on the same table shows that old texts do not survive. A second file system,
 * whose file never ends, measures how far the loader reads.
 */
#include "config/language_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/io_failure.h"
#include "support/fake_host.h"

namespace wfy::config {
namespace {

using namespace std::string_literals;

constexpr char kLng[] = "C:\\FIDO\\t-mail.lng";

class LanguageTableTest : public ::testing::Test {
 protected:
  // Cases call this again and again for the same path, so they count on AddFile replacing the
  // bytes stored there before.
  std::uint16_t Load(const std::string& bytes) {
    fs_.AddFile(kLng, bytes);
    return LoadLanguageFile(table_, fs_, kLng);
  }
  // Asks for text 1 as well as looking at the fields, since a stale offset or count could still
  // give a text.
  void ExpectEmpty() {
    EXPECT_EQ(0, table_.count);
    EXPECT_EQ(0u, table_.size);
    EXPECT_TRUE(table_.block.empty());
    EXPECT_TRUE(table_.offsets.empty());
    EXPECT_EQ(ShortText(), LanguageString(table_, 1));
  }

  support::FakeFileSystem fs_;
  LanguageTable table_;
};

// The bound is the size less 2. "A\0B\0" has 4 bytes, so only bytes 0 and 1 are searched: the NUL
// at 1 ends text 1, while the one at 3 is passed over and "B" gets no number.
TEST_F(LanguageTableTest, IndexesTexts) {
  // 2 + 32,764 + 3 bytes make 32,769, so the bound is 32,767, the largest signed 16-bit number.
  // The second NUL sits at byte 32,766, the last one searched.
  const std::string x_run(32764, 'x');
  const struct {
    const char* name;
    std::string file;
    std::vector<std::string> texts;  // texts 1 to count; one more is asked and must be empty
  } kCases[] = {
      {"last two bytes are no text end", "A\0B\0C\0\r\n"s, {"A", "B", "C"}},
      {"NUL among the last two bytes is not counted", "A\0B\0"s, {"A"}},
      {"NULs in a row give empty texts", "A\0\0B\0xx"s, {"A", "", "B"}},
      {"text cut to 255 bytes", std::string(300, 'z') + "\0\r\n"s, {std::string(255, 'z')}},
      {"bytes pass unchanged", "\x80\xA0 \x1A\r\n\0--"s, {"\x80\xA0 \x1A\r\n"}},
      {"32,769 bytes are indexed", "A\0"s + x_run + "\0yy"s, {"A", std::string(255, 'x')}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.texts.size(), Load(c.file));
    EXPECT_EQ(c.file.size(), table_.size);
    for (std::size_t n = 1; n <= c.texts.size(); ++n) {
      EXPECT_EQ(ShortText(c.texts[n - 1]), LanguageString(table_, static_cast<std::uint16_t>(n))) << "text " << n;
    }
    EXPECT_EQ(ShortText(), LanguageString(table_, static_cast<std::uint16_t>(c.texts.size() + 1)));
    // Text n has its start at index n - 1, so number 0 has no entry and must give an empty text.
    EXPECT_EQ(ShortText(), LanguageString(table_, 0));
  }
}

// Sizes 0 and 1 put the bound below zero, and size 2 makes it 0. "ABC\0\0" has a bound of 3, just
// short of its first NUL. At 65,535 and 65,536 bytes the bounds 65,533 and 65,534 read as -3 and
// -2 in signed 16 bits.
TEST_F(LanguageTableTest, LoadsNothingOutsideTheCountedSizes) {
  // One byte more than the largest indexed file: the bound becomes 32,768, which no signed 16-bit
  // number holds, so even the NUL at byte 1 gives no text.
  const std::string x_run(32765, 'x');
  const struct {
    const char* name;
    std::string file;
  } kCases[] = {
      {"empty file", ""},
      {"one NUL", "\0"s},
      {"two NULs", "\0\0"s},
      {"no NUL in range", "ABC\0\0"s},
      {"32,770 bytes", "A\0"s + x_run + "\0yy"s},
      {"65,535 bytes", "A\0"s + std::string(65533, 'x')},
      {"65,536 bytes", "A\0"s + std::string(65534, 'x')},
      // Would wrap back to a bound of 1 in 16 bits.
      {"65,539 bytes", "\0"s + std::string(65538, 'x')},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Fills the table with one text first; a load that merely left the table alone would then fail
    // the check.
    Load("Old\0\r\n"s);
    EXPECT_EQ(0, Load(c.file));
    ExpectEmpty();
  }
}

TEST_F(LanguageTableTest, FindsTheChatMarkers) {
  std::string file;
  // The NUL is added as a character. As the string literal "\0" it would count as an empty C
  // string and add nothing.
  for (int n = 1; n <= 130; ++n) file += "Text " + std::to_string(n) + '\0';
  // Two bytes after the last NUL keep it inside the bound; without them text 130 would not be
  // counted.
  file += "\r\n";
  ASSERT_EQ(130, Load(file));
  EXPECT_EQ(ShortText("Text 120"), LanguageString(table_, 120));
  EXPECT_EQ(ShortText("Text 126"), LanguageString(table_, 126));
}

TEST_F(LanguageTableTest, SecondLoadReplacesTheFirst) {
  ASSERT_EQ(2, Load("One\0Two\0\r\n"s));
  fs_.AddFile("C:\\FIDO\\other.lng", "Eins\0\r\n"s);
  EXPECT_EQ(1, LoadLanguageFile(table_, fs_, "C:\\FIDO\\other.lng"));
  EXPECT_EQ(ShortText("Eins"), LanguageString(table_, 1));
  // The second file has one text only, so a leftover offset of the first would show up here.
  EXPECT_EQ(ShortText(), LanguageString(table_, 2));
}

TEST_F(LanguageTableTest, FailedLoadEmptiesTheTable) {
  ASSERT_EQ(2, Load("One\0Two\0\r\n"s));
  EXPECT_EQ(0, LoadLanguageFile(table_, fs_, "C:\\FIDO\\missing.lng"));
  ExpectEmpty();

  // Loaded again because the failure above has already emptied the table.
  ASSERT_EQ(2, Load("One\0Two\0\r\n"s));
  fs_.FailRead(kLng, platform::DosError::kAccessDenied);
  EXPECT_EQ(0, LoadLanguageFile(table_, fs_, kLng));
  ExpectEmpty();

  ASSERT_EQ(0, LoadLanguageFile(table_, fs_, "C:\\NOWHERE\\t-mail.lng"));
  ExpectEmpty();
}

TEST_F(LanguageTableTest, FreeEmptiesTheTable) {
  ASSERT_EQ(2, Load("One\0Two\0\r\n"s));
  FreeLanguageFile(table_);
  ExpectEmpty();
}

// A language file that never ends (a device, a file still growing) is read
// only as far as its size can tell: one byte past the largest block.
class EndlessFileSystem : public support::FakeFileSystem {
 public:
  // Kept in the file system because the opened file belongs to the loader and may be gone when the
  // test looks at the sum.
  std::size_t bytes_read = 0;

 protected:
  platform::IoStatus DoOpenRead(std::string_view, std::unique_ptr<platform::InputFile>* file) override {
    *file = std::make_unique<Endless>(&bytes_read);
    return platform::IoStatus();
  }

 private:
  // Fills each request completely and never reports an end, so only the loader's own limit can
  // stop the reading.
  class Endless : public platform::InputFile {
   public:
    explicit Endless(std::size_t* counter) : counter_(counter) {}
    platform::IoStatus Read(char* buffer, std::size_t size, std::size_t* got) override {
      // Every byte is a NUL, so a count of 0 must come from the size and not from a lack of text
      // ends.
      std::memset(buffer, 0, size);
      *got = size;
      *counter_ += size;
      return platform::IoStatus();
    }
    platform::IoStatus Close() override { return platform::IoStatus(); }

   private:
    std::size_t* counter_;
  };
};

TEST(LanguageFileSize, ReadsNoFurtherThanTheSizeThatDecides) {
  EndlessFileSystem fs;
  LanguageTable table;
  EXPECT_EQ(0, LoadLanguageFile(table, fs, kLng));
  // 65,536 bytes are just enough to tell that the file is longer than 65,535; the sum is checked,
  // so the size of the single reads does not matter.
  EXPECT_EQ(65536u, fs.bytes_read);
}

}  // namespace
}  // namespace wfy::config
