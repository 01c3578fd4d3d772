// The floor of delivering messages: one process creating COUNT new files of
// SIZE bytes each in an empty folder, each created exclusively, written in one
// call and closed; with --fsync each file is flushed before its close and the
// folder after it, so that its name is on the disk too, as a posted message's.
//
//   wfy_bench_delivery_floor FOLDER COUNT SIZE --fsync|--no-fsync
//
// FOLDER must exist and be empty. Prints the wall time in seconds.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/posix/posix_write.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: wfy_bench_delivery_floor FOLDER COUNT SIZE --fsync|--no-fsync\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return Usage();
  const std::string folder = argv[1];
  const long count = std::atol(argv[2]);
  const long size = std::atol(argv[3]);
  const std::string mode = argv[4];
  if (count <= 0 || size < 0 || (mode != "--fsync" && mode != "--no-fsync")) return Usage();
  const bool sync = mode == "--fsync";
  const std::string bytes(static_cast<std::size_t>(size), 'x');

  auto start = std::chrono::steady_clock::now();
  int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd < 0) {
    std::perror(folder.c_str());
    return 1;
  }
  for (long i = 1; i <= count; ++i) {
    std::string path = folder + "/" + std::to_string(i) + ".msg";
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 || wfy::platform::WriteAll(fd, bytes) != 0 || (sync && ::fsync(fd) != 0) || ::close(fd) != 0 ||
        (sync && ::fsync(folder_fd) != 0)) {
      std::perror(path.c_str());
      return 1;
    }
  }
  std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  ::close(folder_fd);
  std::printf("%.3f\n", wall.count());
  return 0;
}
