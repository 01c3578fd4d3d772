// One owner for a Windows file handle.
#ifndef WFY_PLATFORM_WINDOWS_WINDOWS_HANDLE_H_
#define WFY_PLATFORM_WINDOWS_WINDOWS_HANDLE_H_

#include <windows.h>

#include <utility>

#include "platform/io_failure.h"
#include "platform/windows/windows_error.h"

namespace wfy::platform {

/// Files are opened sharing everything, as DOS programs expect: others may
/// read, write, rename and delete them meanwhile.
inline constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

/// Owns an open handle and closes it on destruction; never copied.
class Handle {
 public:
  explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
  ~Handle() {
    if (is_open()) ::CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  HANDLE get() const { return handle_; }
  bool is_open() const { return handle_ != INVALID_HANDLE_VALUE; }
  /// Closes the handle; kFileNotOpen when none is held. It is gone
  /// afterwards whatever the result.
  IoStatus Close() {
    if (!is_open()) return DosError::kFileNotOpen;
    BOOL closed = ::CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE));
    return closed ? IoStatus() : LastError(DosError::kDiskWriteError);
  }
  HANDLE release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }

 private:
  HANDLE handle_;
};

/// A path separator of a wide path.
inline bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

}  // namespace wfy::platform

#endif  // WFY_PLATFORM_WINDOWS_WINDOWS_HANDLE_H_
