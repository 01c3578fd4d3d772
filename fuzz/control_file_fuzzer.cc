// The control-file reader over any file and any keyword.
//
// Input: the occurrence (one byte), a keyword choice (one byte: below the
// number of known keywords picks one of them, else the keyword is the next
// "\n"-ended line), then the control file's bytes.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "config/control_file.h"
#include "fuzz_input.h"
#include "text/ascii_text.h"
#include "support/fake_host.h"

namespace {

using wfy::ShortText;
using wfy::fuzz::Expect;

constexpr std::string_view kControlPath = "C:\\TMAIL\\T-MAIL.CTL";
constexpr std::array<std::string_view, 10> kKeywords = {
    "SysOp", "Mail_In", "Address", "AKA", "AddressAliases", "Chat_Log", "BBSname", "Phone", "Mail_Out", "sysop"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  wfy::fuzz::FuzzInput in(data, size);
  std::uint8_t occurrence = in.TakeByte();
  std::uint8_t pick = in.TakeByte();
  ShortText keyword = pick < kKeywords.size() ? ShortText(kKeywords[pick]) : ShortText(in.TakeLine());

  wfy::support::FakeFileSystem fs;
  fs.AddFile(kControlPath, in.Rest());
  wfy::config::ControlValues alone;
  const std::string_view asked[] = {keyword.view()};
  wfy::config::ReadControlFile(alone, fs, kControlPath, asked);
  ShortText value = wfy::config::ControlValue(alone, keyword.view(), occurrence);

  Expect(occurrence != 0 || value.empty(), "occurrence 0 matches nothing");
  Expect(value.Find(';') == std::string_view::npos, "a comment is cut off");
  Expect(value.Find('\t') == std::string_view::npos, "tabs become blanks");
  Expect(value.Find('\r') == std::string_view::npos, "a value stays within its line");
  Expect(value.empty() || (value[0] != ' ' && value.back() != ' '), "a value is trimmed");
  std::array<std::string_view, kKeywords.size() + 1> all{};
  std::copy(kKeywords.begin(), kKeywords.end(), all.begin());
  all.back() = keyword.view();
  wfy::config::ControlValues together;
  wfy::config::ReadControlFile(together, fs, kControlPath, all);
  Expect(wfy::config::ControlValue(together, keyword.view(), occurrence) == value,
         "reading other keywords with it changes nothing");
  Expect(wfy::config::ControlValue(alone, wfy::text::UpperText(keyword).view(), occurrence) == value,
         "the keyword ignores ASCII letter case");
  return 0;
}
