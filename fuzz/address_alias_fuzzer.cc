// The address alias file over any file and any partner address.
//
// Input: the partner's address as the first "\n"-ended line, then the alias
// file's bytes.
#include <cstdint>
#include <string_view>

#include "config/address_alias.h"
#include "fuzz_input.h"
#include "support/fake_host.h"

namespace {

using wfy::ShortText;
using wfy::fuzz::Expect;

constexpr std::string_view kAliasPath = "C:\\TMAIL\\ALIASES.TXT";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  wfy::fuzz::FuzzInput in(data, size);
  ShortText original(in.TakeLine());
  wfy::support::FakeFileSystem fs;
  fs.AddFile(kAliasPath, in.Rest());

  ShortText address = original;
  wfy::config::ResolveAlias(fs, kAliasPath, address);
  if (address != original) {
    Expect(address.Find(' ') == std::string_view::npos && address.Find('\t') == std::string_view::npos,
           "a replacement is one word");
    Expect(address.Find('\r') == std::string_view::npos, "a replacement stays within its line");
  }
  ShortText again = original;
  wfy::config::ResolveAlias(fs, kAliasPath, again);
  Expect(again == address, "the file is read anew with the same result");
  return 0;
}
