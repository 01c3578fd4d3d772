// Writes a synthetic chat log for bench/run and prints what it holds.
//
//   wfy_bench_chat_log FILE SIZE DD/MM DAY_CHATS [--all-post] [--short-chats | --many-short-chats]
//
// SIZE takes a K, M or G suffix (powers of 1024). --short-chats writes the
// mix of short chat lines instead of a busy node's, --many-short-chats that of
// many short chats of a few lines each. The figures
// go to standard output as name=value lines.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "chat_log_generator.h"

namespace {

bool ParseSize(const char* text, std::uint64_t* size) {
  char* end = nullptr;
  errno = 0;
  unsigned long long value = std::strtoull(text, &end, 10);
  if (errno != 0 || end == text) return false;
  std::string_view suffix(end);
  if (suffix == "K" || suffix == "k") value <<= 10;
  else if (suffix == "M" || suffix == "m") value <<= 20;
  else if (suffix == "G" || suffix == "g") value <<= 30;
  else if (!suffix.empty()) return false;
  *size = value;
  return true;
}

int Usage() {
  std::fprintf(stderr, "usage: wfy_bench_chat_log FILE SIZE DD/MM DAY_CHATS [--all-post] [--short-chats | "
                       "--many-short-chats]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) return Usage();
  wfy::bench::ChatLogShape shape;
  if (!ParseSize(argv[2], &shape.size)) return Usage();
  if (std::sscanf(argv[3], "%2d/%2d", &shape.chosen_day, &shape.chosen_month) != 2 || shape.chosen_month < 1 ||
      shape.chosen_month > 12 || shape.chosen_day < 1 || shape.chosen_day > 31) {
    return Usage();
  }
  shape.chosen_day_chats = std::atoi(argv[4]);
  for (int i = 5; i < argc; ++i) {
    if (std::strcmp(argv[i], "--all-post") == 0) {
      shape.chosen_day_all_post = true;
    } else if (std::strcmp(argv[i], "--short-chats") == 0) {
      shape.mix = wfy::bench::LineMix::kShortChats;
    } else if (std::strcmp(argv[i], "--many-short-chats") == 0) {
      shape.mix = wfy::bench::LineMix::kManyShortChats;
    } else {
      return Usage();
    }
  }

  std::FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  bool failed = false;
  wfy::bench::ChatLogFigures figures = wfy::bench::GenerateChatLog(shape, [&](std::string_view piece) {
    if (!failed && std::fwrite(piece.data(), 1, piece.size(), file) != piece.size()) failed = true;
  });
  if (std::fclose(file) != 0 || failed) {
    std::perror(argv[1]);
    return 1;
  }
  std::printf("bytes=%llu\nlines=%llu\nseparator_lines=%llu\nchats=%llu\ndays=%d\nday_chats=%d\nday_posts=%d\n",
              static_cast<unsigned long long>(figures.bytes), static_cast<unsigned long long>(figures.lines),
              static_cast<unsigned long long>(figures.separator_lines),
              static_cast<unsigned long long>(figures.chats), figures.days, figures.chosen_day_chats,
              figures.chosen_day_posts);
  return 0;
}
