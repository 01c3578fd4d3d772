#include "platform/windows/windows_log_lock.h"

namespace wfy::platform {
namespace {

/// The byte of the log's lock, far past any end a log reaches (and below
/// 2^63, which file systems and wine take as an offset).
OVERLAPPED LogTurnByte() {
  OVERLAPPED turn{};
  turn.Offset = 0xFFFFFFFE;
  turn.OffsetHigh = 0x7FFFFFFF;
  return turn;
}

}  // namespace

bool TryLockLogTurn(HANDLE file) {
  OVERLAPPED turn = LogTurnByte();
  return ::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &turn) != 0;
}

void UnlockLogTurn(HANDLE file) {
  OVERLAPPED turn = LogTurnByte();
  ::UnlockFileEx(file, 0, 1, 0, &turn);
}

}  // namespace wfy::platform
