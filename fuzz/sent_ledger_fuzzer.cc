// The ledger of posted chats over any file: a sysop may edit it by hand.
//
// Input: the ledger's bytes.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "platform/dos_text.h"
#include "run/sent_ledger.h"
#include "support/fake_host.h"

namespace {

using wfy::fuzz::Expect;
using wfy::run::SentLedger;

constexpr std::string_view kLedgerPath = "C:\\TMAIL\\WFYSENT.DAT";

// Reads `bytes` as the ledger file.
SentLedger::ReadOutcome Read(SentLedger& ledger, std::string_view bytes) {
  wfy::support::FakeFileSystem fs;
  fs.AddFile(kLedgerPath, bytes);
  auto file = wfy::platform::OpenForReading(fs, kLedgerPath);
  wfy::platform::DosTextReader text(*file, std::string(kLedgerPath));
  return ledger.Read(text);
}

std::string Written(const SentLedger& ledger) {
  std::string text;
  ledger.Write([&text](std::string_view bytes) { text += bytes; });
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  SentLedger ledger;
  const SentLedger::ReadOutcome outcome = Read(ledger, bytes);
  if (outcome.result != SentLedger::ReadResult::kRead) {
    Expect(ledger.ChatCount() == 0 && ledger.Logs().empty(), "a ledger not read holds nothing");
    return 0;
  }
  // What the program writes it reads back as it was, and writes alike.
  const std::string text = Written(ledger);
  SentLedger again;
  Expect(Read(again, text).result == SentLedger::ReadResult::kRead, "a written ledger reads");
  Expect(again.ChatCount() == ledger.ChatCount(), "every chat comes back");
  Expect(Written(again) == text, "a written ledger is written alike");
  return 0;
}
