// The hot inner steps of a chat log pass, one by one, over a synthetic log
// held in memory, and reading and writing a ledger of posted chats: where a
// run's time goes, without the disk.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "chat_log_generator.h"
#include "config/node_address.h"
#include "platform/dos_text.h"
#include "platform/file_system.h"
#include "platform/io_failure.h"
#include "run/chat_log_pass.h"
#include "run/sent_ledger.h"

namespace {

using wfy::ShortText;

class MemoryInput : public wfy::platform::InputFile {
 public:
  explicit MemoryInput(std::string_view bytes) : bytes_(bytes) {}
  wfy::platform::IoStatus Read(char* buffer, std::size_t size, std::size_t* got) override {
    *got = std::min(size, bytes_.size() - pos_);
    std::memcpy(buffer, bytes_.data() + pos_, *got);
    pos_ += *got;
    return wfy::platform::IoStatus();
  }
  wfy::platform::IoStatus Close() override { return wfy::platform::IoStatus(); }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

std::string MakeLog(wfy::bench::LineMix mix) {
  std::string bytes;
  wfy::bench::ChatLogShape shape;
  shape.size = 32u << 20;
  shape.mix = mix;
  wfy::bench::GenerateChatLog(shape, [&](std::string_view piece) { bytes.append(piece); });
  return bytes;
}

const std::string& Log() {
  static const std::string log = MakeLog(wfy::bench::LineMix::kBusyNode);
  return log;
}

const std::string& ManyShortChatsLog() {
  static const std::string log = MakeLog(wfy::bench::LineMix::kManyShortChats);
  return log;
}

// The floor: finding the line ends with memchr.
void BM_MemchrLineEnds(benchmark::State& state) {
  const std::string& log = Log();
  for (auto _ : state) {
    std::size_t lines = 0;
    for (const char* at = log.data(); (at = static_cast<const char*>(std::memchr(at, '\r', log.data() + log.size() - at)));
         ++at) {
      ++lines;
    }
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * log.size()));
}
BENCHMARK(BM_MemchrLineEnds)->Unit(benchmark::kMillisecond);

void BM_ReadLine(benchmark::State& state) {
  const std::string& log = Log();
  for (auto _ : state) {
    MemoryInput input(log);
    wfy::platform::DosTextReader reader(input, "CHAT.LOG");
    std::size_t lines = 0;
    while (!reader.AtEnd()) {
      ShortText line = reader.ReadLine();
      benchmark::DoNotOptimize(line);
      ++lines;
    }
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * log.size()));
}
BENCHMARK(BM_ReadLine)->Unit(benchmark::kMillisecond);

// The header search of a pass: every line read, tested as a header, and its
// date compared.
void BM_SeekHeaders(benchmark::State& state) {
  const std::string& log = Log();
  const ShortText suffix("end of chat");
  const ShortText date("14/06");
  for (auto _ : state) {
    MemoryInput input(log);
    wfy::platform::DosTextReader reader(input, "CHAT.LOG");
    std::size_t matches = 0;
    while (!reader.AtEnd()) {
      ShortText line = reader.ReadLine();
      if (wfy::run::IsChatHeader(line, suffix) && line.Sub(4, 5) == date) ++matches;
    }
    benchmark::DoNotOptimize(matches);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * log.size()));
}
BENCHMARK(BM_SeekHeaders)->Unit(benchmark::kMillisecond);

// Only lines that begin with "---" are read; the others are passed over in
// bulk.
void BM_SkipToSeparators(benchmark::State& state) {
  const std::string& log = Log();
  const ShortText suffix("end of chat");
  const ShortText date("14/06");
  ShortText line;
  for (auto _ : state) {
    MemoryInput input(log);
    wfy::platform::DosTextReader reader(input, "CHAT.LOG");
    std::size_t matches = 0;
    while (reader.SkipToLineStartingWith("---")) {
      reader.ReadLine(line);
      if (wfy::run::IsChatHeader(line, suffix) && line.Sub(4, 5) == date) ++matches;
    }
    benchmark::DoNotOptimize(matches);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * log.size()));
}
BENCHMARK(BM_SkipToSeparators)->Unit(benchmark::kMillisecond);

// The header search as a pass does it: separator lines of other days are
// judged by their date in place; only the chosen day's are read. Arguments:
// the line search (0 bytes one by one, 1 SSE2, 2 AVX2) and the log (0 a busy
// node's, 1 many short chats).
void BM_SkipToDayHeaders(benchmark::State& state) {
  const auto search = static_cast<wfy::platform::LineSearch>(state.range(0));
  const std::vector<wfy::platform::LineSearch> available = wfy::platform::AvailableLineSearches();
  if (std::find(available.begin(), available.end(), search) == available.end()) {
    state.SkipWithError("the processor lacks this line search");
    return;
  }
  wfy::platform::UseLineSearch(search);
  const std::string& log = state.range(1) == 0 ? Log() : ManyShortChatsLog();
  const ShortText suffix("end of chat");
  const ShortText date("14/06");
  ShortText line;
  for (auto _ : state) {
    MemoryInput input(log);
    wfy::platform::DosTextReader reader(input, "CHAT.LOG");
    std::size_t matches = 0;
    while (reader.SkipToLineStartingWith("---", {4, 5}, date.view())) {
      reader.ReadLine(line);
      if (wfy::run::IsChatHeader(line, suffix)) ++matches;
    }
    benchmark::DoNotOptimize(matches);
  }
  wfy::platform::UseLineSearch(available.back());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * log.size()));
}
BENCHMARK(BM_SkipToDayHeaders)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"search", "log"})
    ->Unit(benchmark::kMillisecond);

void BM_IsChatHeader(benchmark::State& state) {
  const std::vector<ShortText> lines = {
      "--- 14/06 09:15 Chat with: Pavel Orlov, 2:5020/1234.0", "--- 14/06 09:21 end of chat",
      "[Sergey Lebedev]", "The nodelist update failed twice last night.", " * Chat requested by Pavel Orlov", ""};
  const ShortText suffix("end of chat");
  for (auto _ : state) {
    for (const ShortText& line : lines) benchmark::DoNotOptimize(wfy::run::IsChatHeader(line, suffix));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * lines.size()));
}
BENCHMARK(BM_IsChatHeader);

void BM_ExtractChatPartner(benchmark::State& state) {
  const ShortText line("--- 14/06 09:15 Chat with: Pavel Orlov, 2:5020/1234.0");
  const ShortText marker("Chat with:");
  ShortText name, address;
  for (auto _ : state) {
    wfy::run::ExtractChatPartner(line, marker, name, address);
    benchmark::DoNotOptimize(name);
    benchmark::DoNotOptimize(address);
  }
}
BENCHMARK(BM_ExtractChatPartner);

void BM_ParseNodeAddress(benchmark::State& state) {
  const std::vector<ShortText> addresses = {"2:5020/1234.0", "2:463/77@fidonet", "1:234/500", "2:5020/9999.1@fidonet"};
  for (auto _ : state) {
    for (const ShortText& address : addresses) benchmark::DoNotOptimize(wfy::config::ParseNodeAddress(address));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * addresses.size()));
}
BENCHMARK(BM_ParseNodeAddress);

// A ledger of `chats` posted chats over the days of a year, as a run writes it.
std::string LedgerText(std::int64_t chats) {
  wfy::run::SentLedger ledger;
  const wfy::clock::Day first = wfy::clock::Day{std::chrono::year{2024}, std::chrono::January, std::chrono::day{1}};
  ledger.PutLog(wfy::run::LedgerLog{"CHAT.LOG", first, std::nullopt});
  std::uint64_t fingerprint = 0x243F6A8885A308D3ull;
  for (std::int64_t i = 0; i < chats; ++i) {
    fingerprint = fingerprint * 0x9E3779B97F4A7C15ull + 1;
    ledger.PutChat(wfy::run::LedgerChat{.fingerprint = fingerprint,
                                        .day = wfy::clock::DaysAfter(first, static_cast<int>(i % 366)),
                                        .time = "14:35",
                                        .state = wfy::run::LedgerState::kPosted,
                                        .message = "C:\\TMAIL\\NETMAIL\\" + std::to_string(i + 1) + ".MSG",
                                        .partner = "Pavel Orlov"});
  }
  std::string text;
  ledger.Write([&text](std::string_view bytes) { text.append(bytes); });
  return text;
}

// Reading a ledger whole, as a run begins: its lines parsed and its chats
// indexed by fingerprint. Argument: the chats it holds.
void BM_ReadLedger(benchmark::State& state) {
  const std::string text = LedgerText(state.range(0));
  for (auto _ : state) {
    MemoryInput input(text);
    wfy::platform::DosTextReader reader(input, "WFYSENT.DAT");
    wfy::run::SentLedger ledger;
    benchmark::DoNotOptimize(ledger.Read(reader));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadLedger)->Arg(50000)->Unit(benchmark::kMillisecond);

// Writing it whole, as a run does once it has put its chats in.
void BM_WriteLedger(benchmark::State& state) {
  const std::string text = LedgerText(state.range(0));
  MemoryInput input(text);
  wfy::platform::DosTextReader reader(input, "WFYSENT.DAT");
  wfy::run::SentLedger ledger;
  ledger.Read(reader);
  for (auto _ : state) {
    std::size_t bytes = 0;
    ledger.Write([&bytes](std::string_view piece) { bytes += piece.size(); });
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WriteLedger)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
