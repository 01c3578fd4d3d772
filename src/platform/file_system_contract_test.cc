// The host-layer contract: one table of cases run against every FileSystem
// implementation. A new implementation joins by adding one line to
// kImplementations; the setup uses std::filesystem, and the system's own
// calls only where it has no word (a FIFO, a file's time to the nanosecond).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/host_file_system.h"
#include "support/fake_host.h"
#include "text/ascii_text.h"

#ifdef _WIN32
#include <windows.h>

#else
#include <fcntl.h>
#include <sys/stat.h>

#endif

namespace wfy::platform {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

constexpr std::int64_t kSecondsPerDay = 86'400;

/// The date and time of `seconds` since 1970-01-01 by the Gregorian
/// calendar, with no time zone.
DateTime CalendarOf(std::int64_t seconds) {
  // Division rounds toward zero, so a moment before 1970 leaves a negative rest. For -1 the
  // quotient is 0 and the rest -1; the correction below makes that day -1 and second 86399, which
  // is 1969-12-31 23:59:59.
  std::int64_t days = seconds / kSecondsPerDay;
  std::int64_t rest = seconds % kSecondsPerDay;
  if (rest < 0) {
    rest += kSecondsPerDay;
    --days;
  }
  const std::int64_t shifted = days + 719'468;  // from 0000-03-01
  // An era is 400 years, 146097 days. The subtraction turns truncation into rounding down for days
  // before the year 0: shifted -1 gives era -1 and day_of_era 146096, so day_of_era stays within 0
  // to 146096.
  const std::int64_t era = (shifted >= 0 ? shifted : shifted - 146'096) / 146'097;
  const std::int64_t day_of_era = shifted - era * 146'097;
  // Takes the leap days out before dividing by 365. The last term matters on the final day of an
  // era alone: 146096 - 100 + 4 - 1 is 145999, giving year 399, where 146000 would give year 400.
  const std::int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36'524 - day_of_era / 146'096) / 365;
  const std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  // Years start in March here, so the leap day comes last and the month lengths follow a fixed
  // pattern of 153 days in five months. Day 30 gives 152 / 153 = 0, still March; day 31 gives 157
  // / 153 = 1, April.
  const std::int64_t month_index = (5 * day_of_year + 2) / 153;  // March is 0
  const std::int64_t month = month_index < 10 ? month_index + 3 : month_index - 9;
  // January and February belong to the year that began the March before, hence the added 1. For
  // 1970-01-01 shifted is 719468, era 4, day_of_era 135080, year_of_era 369 and day_of_year 306,
  // so month_index is 10, month 1 and year 369 + 1600 + 1.
  const std::int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
  return DateTime{static_cast<int>(year),        static_cast<int>(month),
                  static_cast<int>(day_of_year - (153 * month_index + 2) / 5 + 1),
                  static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60),
                  static_cast<int>(rest % 60)};
}

/// The seconds since 1970-01-01 of a date and time with no time zone.
std::int64_t SecondsOf(const DateTime& t) {
  // The reverse of CalendarOf, with the same years that start in March: January 1970 counts as
  // month 10 of 1969.
  const std::int64_t year = t.month <= 2 ? t.year - 1 : t.year;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t year_of_era = year - era * 400;
  // The day within the year that starts in March, counted from 0. For 1970-01-01 it is (153 * 10 +
  // 2) / 5 + 1 - 1 = 306; with era 4 and year_of_era 369 the day count below comes to 584388 +
  // 135080 - 719468 = 0.
  const std::int64_t day_of_year = (153 * (t.month > 2 ? t.month - 3 : t.month + 9) + 2) / 5 + t.day - 1;
  const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  const std::int64_t days = era * 146'097 + day_of_era - 719'468;
  return days * kSecondsPerDay + t.hour * 3600 + t.minute * 60 + t.second;
}

// Gives a date as text, so that a failed comparison prints two readable moments. A year of four
// digits takes 19 characters, and snprintf would cut a longer text at the buffer's end rather than
// run over it.
std::string Text(const DateTime& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return text;
}

// The kinds of entry the layout can hold. kSpecial is a FIFO on the host; it is the one kind a
// subject may be unable to make, which Subject::Has reports.
enum class Kind { kFolder, kFile, kReadOnlyFile, kSpecial };

// The same layout for every implementation, in DOS path texts on drive C.
const struct {
  // A folder must stand before the entries inside it, because HostSubject creates the entries in
  // table order and does not make a file's parent folder. The spelling and letter case here are
  // also what Lacks and HostPath rely on.
  const char* path;
  Kind kind;
  // The content for the two file kinds; folders and the FIFO leave it empty and it is not read for
  // them.
  const char* bytes;
} kLayout[] = {
    {"C:\\FIDO", Kind::kFolder, ""},
    {"C:\\FIDO\\NETMAIL", Kind::kFolder, ""},
    {"C:\\FIDO\\NETMAIL\\5.MSG", Kind::kFile, "five"},
    {"C:\\FIDO\\Chat.Log", Kind::kFile, "0123456789"},
    {"C:\\FIDO\\RO.TXT", Kind::kReadOnlyFile, "kept"},
    {"C:\\FIDO\\PIPE", Kind::kSpecial, ""},
};

/// One implementation with the layout in place.
class Subject {
 public:
  // Tests own their subject through a pointer to this base, so the destructor must be virtual for
  // HostSubject to clear away its folder.
  virtual ~Subject() = default;
  // The implementation under test. The other methods of this class look at or change the same
  // entries without going through its verbs, so that a verb is not checked by itself.
  virtual FileSystem& files() = 0;
  /// Names (as created) of the files directly in a folder, sorted.
  virtual std::vector<std::string> Names(const std::string& folder) = 0;
  /// False when this implementation cannot lay out that kind of entry.
  virtual bool Has(Kind) const { return true; }
  /// The regular files directly in a folder: Names without the FIFO.
  std::vector<std::string> RegularFiles(const std::string& folder) {
    std::vector<std::string> names = Names(folder);
    // HostSubject's Names already leaves a FIFO out, and erasing a name that is not in the list
    // changes nothing, so both subjects give the same answer here.
    std::erase(names, "PIPE");
    return names;
  }
  /// The path text to give the implementation for a DOS path text of the
  /// table: C: is where the layout is, Q: a drive that is not there.
  virtual std::string Path(std::string_view dos) const { return std::string(dos); }
  /// Deletes a file of the table's drive C as another program would.
  virtual void RemoveFile(const std::string& dos) = 0;
  /// Sets a file's last modification to `seconds` since 1970-01-01 UTC.
  virtual void SetModified(const std::string& dos, std::int64_t seconds) = 0;
  /// The local time that the stamps of this implementation give for
  /// `seconds` since 1970-01-01 UTC, a moment within the last minutes.
  virtual DateTime LocalTimeOf(std::int64_t seconds) = 0;
};

// The in-memory subject: it builds the layout in a FakeFileSystem of its own, and no entry of it
// is on the disk. Its methods pass the table's DOS paths on as they are.
class FakeSubject : public Subject {
 public:
  FakeSubject() {
    for (const auto& e : kLayout) {
      switch (e.kind) {
        case Kind::kFolder: fake_.AddFolder(e.path); break;
        case Kind::kFile: fake_.AddFile(e.path, e.bytes); break;
        case Kind::kReadOnlyFile: fake_.AddFile(e.path, e.bytes, true); break;
        case Kind::kSpecial: fake_.AddSpecial(e.path); break;
      }
    }
  }
  FileSystem& files() override { return fake_; }
  std::vector<std::string> Names(const std::string& folder) override {
    std::vector<std::string> names = fake_.FilesIn(folder);
    // Tests compare against lists written in sorted order, so the order in which the fake gives
    // its names must not matter.
    std::sort(names.begin(), names.end());
    return names;
  }
  void RemoveFile(const std::string& dos) override { fake_.Remove(dos); }
  // The fake's times have no zone: its local time is the UTC one.
  void SetModified(const std::string& dos, std::int64_t seconds) override {
    fake_.SetModified(dos, CalendarOf(seconds));
  }
  DateTime LocalTimeOf(std::int64_t seconds) override { return CalendarOf(seconds); }

 private:
  support::FakeFileSystem fake_;
};

#ifdef _WIN32
constexpr const char* kHostName = "Windows";
#else
constexpr const char* kHostName = "Posix";
#endif

// The host's own file system in a fresh temporary folder that is drive C
// (WFY_DRIVE_C). Windows has drives of its own: there the table's Q: becomes
// a drive letter the system does not have.
class HostSubject : public Subject {
 public:
  // The folder name joins the test seed and this object's address, which keeps subjects alive at
  // the same time in one process apart. The drive lookup is made here already, but it reads
  // root_text_ only when called.
  explicit HostSubject(TemporaryFiles temporary_files = TemporaryFiles::kUnnamedWhereSupported)
      : root_(fs::temp_directory_path() / ("wfy-contract-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                                           std::to_string(reinterpret_cast<std::uintptr_t>(this)))),
        host_(MakeHostFileSystem(Drives(), temporary_files)) {
    // An address can come round again in a later run, so a folder left under the same name is
    // removed before the layout is built; otherwise old files would show up in the name lists.
    fs::remove_all(root_);
    fs::create_directories(root_);
    // The text must be set before the first path on drive C is mapped, and must not change
    // afterwards: the lookup hands out a pointer into it.
    root_text_ = root_.string();
    for (const auto& e : kLayout) {
      fs::path host = HostPath(e.path);
      switch (e.kind) {
        case Kind::kFolder: fs::create_directories(host); break;
        case Kind::kFile:
        case Kind::kReadOnlyFile: {
          // The stream is a temporary, closed at the end of this statement, so the bytes are in
          // the file before its write permission is taken away below.
          std::ofstream(host, std::ios::binary) << e.bytes;
          if (e.kind == Kind::kReadOnlyFile) {
            fs::permissions(host, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                            fs::perm_options::remove);
          }
          break;
        }
        case Kind::kSpecial:
#ifndef _WIN32
          // When the FIFO cannot be made, special_ stays false and the cases that need it are
          // skipped through Lacks instead of failing.
          special_ = ::mkfifo(host.string().c_str(), 0666) == 0;
#endif
          break;
      }
    }
  }
  ~HostSubject() override {
    // Errors are collected and dropped, because a destructor must not throw and a remnant in the
    // temporary folder is no test result.
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(root_, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
      // Write permission is given back first: Windows refuses to delete a read-only file, so
      // RO.TXT would otherwise keep the whole folder from being removed.
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(root_, ignored);
  }
  FileSystem& files() override { return *host_; }
  std::vector<std::string> Names(const std::string& folder) override {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(HostPath(folder))) {
      // Only regular files count, so folders such as NETMAIL and the FIFO stay out. The name is
      // taken from the directory itself, which shows the letter case the file was created in.
      if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  bool Has(Kind kind) const override { return kind != Kind::kSpecial || special_; }
  void RemoveFile(const std::string& dos) override {
    fs::path host = HostPath(dos);
#ifdef _WIN32
    // Windows 10 takes a deleted file's name away at once, even while others
    // hold the file open; wine keeps it until the last handle is closed. The
    // file is moved away first, so that its name goes as on Windows.
    fs::path away = host;
    away += ".gone";
    fs::rename(host, away);
    host = away;
#endif
    fs::remove(host);
  }
  void SetModified(const std::string& dos, std::int64_t seconds) override {
#ifdef _WIN32
    // FILETIME: 100 ns steps since 1601-01-01.
    const std::uint64_t ticks = static_cast<std::uint64_t>(seconds) * 10'000'000 + 116'444'736'000'000'000;
    // FILETIME holds the tick count as two 32-bit halves, the low one first; the first cast keeps
    // the low half and the shift brings down the high one.
    const FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    // The right to write attributes is enough to set a time, and sharing everything lets the call
    // work while the implementation under test has the file open.
    HANDLE file = ::CreateFileW(HostPath(dos).c_str(), FILE_WRITE_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                nullptr);
    // A fatal assertion leaves just this function. The calling test is marked as failed but goes
    // on, so what it reports next may follow from this.
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    EXPECT_TRUE(::SetFileTime(file, nullptr, nullptr, &time));
    ::CloseHandle(file);
#else
    // The first entry is the access time, which UTIME_OMIT leaves alone; the second sets the
    // modification time with zero nanoseconds, so that a stamp can be compared exactly.
    const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), 0}};
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, HostPath(dos).c_str(), times, 0));
#endif
  }
  // The host's offset from UTC now, from a reading of each clock, in whole
  // minutes; the moment is recent, so no change of summer time lies between.
  DateTime LocalTimeOf(std::int64_t seconds) override {
    const std::int64_t utc =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    const std::int64_t local = SecondsOf(SystemClock().Now());
    // The clocks are read one after the other, so the difference may be a second or so off.
    // Rounding to minutes removes that: 7201 seconds is 120.02 minutes, which becomes 120 and so
    // 7200 seconds.
    const std::int64_t offset = std::llround(static_cast<double>(local - utc) / 60) * 60;
    return CalendarOf(seconds + offset);
  }
#ifdef _WIN32
  std::string Path(std::string_view dos) const override {
    // Clearing bit 0x20 makes a small letter a capital, so q: and Q: are both replaced. Any other
    // text, also one too short to hold a drive, passes unchanged; Q:1.MSG keeps its drive-relative
    // form and changes its letter alone.
    if (dos.size() < 2 || dos[1] != ':' || (dos[0] & ~0x20) != 'Q') return std::string(dos);
    return std::string(1, MissingDrive()) + std::string(dos.substr(1));
  }
#endif

 private:
#ifdef _WIN32
  static char MissingDrive() {
    DWORD drives = ::GetLogicalDrives();
    for (char letter = 'Q'; letter <= 'Z'; ++letter) {
      // Bit 0 of the mask stands for drive A, so Q is bit 16. The first letter whose bit is clear
      // is a drive the system does not have.
      if ((drives & (1u << (letter - 'A'))) == 0) return letter;
    }
    return 'B';
  }
#endif

  fs::path HostPath(std::string dos) const {
    std::replace(dos.begin(), dos.end(), '\\', '/');
    // Needs a full path on the layout's drive: C:\FIDO\RO.TXT becomes FIDO/RO.TXT below root_, and
    // a text shorter than three characters makes substr throw. Letter case is kept, so on a
    // case-sensitive host the path must be spelled as the entry was created.
    return root_ / dos.substr(3);  // after "C:\"
  }

  /// Drive C is the temporary folder.
  EnvironmentLookup Drives() {
    // The lookup captures this object, which must therefore stay where it is for as long as host_
    // may call it. Any name but WFY_DRIVE_C gives null, which is what leaves drive Q unmapped in
    // the tables.
    return [this](const char* name) -> const char* {
      return std::string_view(name) == "WFY_DRIVE_C" ? root_text_.c_str() : nullptr;
    };
  }

  fs::path root_;
  // Declared before host_, so it is constructed earlier and destroyed later than the file system
  // whose drive lookup reads it.
  std::string root_text_;
  std::unique_ptr<FileSystem> host_;
  // True once the FIFO of the layout exists; on Windows nothing sets it.
  bool special_ = false;
};

// Every implementation of the contract, in one place.
const struct Implementation {
  // Ends up in the test names, so it must be unique in this table and made of letters and digits,
  // as GoogleTest requires of parameter names.
  const char* name;
  // A factory rather than a finished subject, because each test changes its files and must start
  // from an untouched layout.
  std::function<std::unique_ptr<Subject>()> make;
} kImplementations[] = {
    {"Fake", [] { return std::make_unique<FakeSubject>(); }},
    {kHostName, [] { return std::make_unique<HostSubject>(); }},
#ifndef _WIN32
    // Where unnamed files cannot be made, named ones aside stand in.
    {"PosixNamedTemporaryFiles", [] { return std::make_unique<HostSubject>(TemporaryFiles::kNamedOnly); }},
#endif
};

// Runs each test below once for each entry of kImplementations. SetUp builds a new subject, and
// the test reaches the implementation through files(), turning its DOS paths into the subject's
// own with P.
class FileSystemContract : public ::testing::TestWithParam<Implementation> {
 protected:
  void SetUp() override { subject_ = GetParam().make(); }
  FileSystem& files() { return subject_->files(); }
  // True for a layout entry that this subject could not create, so that the case can be skipped.
  // The comparison is by exact text: a case that names the FIFO must spell it as kLayout does. A
  // path outside the layout is never lacking.
  bool Lacks(const char* path) {
    for (const auto& e : kLayout) {
      if (std::string_view(e.path) == path && !subject_->Has(e.kind)) return true;
    }
    return false;
  }
  /// The path text for the implementation under test.
  std::string P(std::string_view dos) const { return subject_->Path(dos); }
  std::unique_ptr<Subject> subject_;
};

// What separates the two failures is the folder: a missing name in an existing folder is
// kFileNotFound, while a missing folder, a file used as a folder, an unmapped drive or an empty
// text is kOtherFailure. Callers can thus tell a free name from a place that is not there.
TEST_P(FileSystemContract, LookupEntryTellsThreeOutcomes) {
  const struct {
    const char* path;
    EntryLookup expected;
  } kCases[] = {
      {"C:\\FIDO\\NETMAIL", EntryLookup::kFound},
      {"c:\\fido\\netmail\\5.msg", EntryLookup::kFound},
      {"C:\\FIDO\\PIPE", EntryLookup::kFound},
      {"C:", EntryLookup::kFound},  // the drive's root folder
      {"C:\\", EntryLookup::kFound},
      {"C:\\FIDO\\NONE.MSG", EntryLookup::kFileNotFound},
      {"c:\\fido\\netmail\\none.msg", EntryLookup::kFileNotFound},  // in a folder of another letter case
      {"C:\\NONE\\1.MSG", EntryLookup::kOtherFailure},
      {"C:\\FIDO\\RO.TXT\\1.MSG", EntryLookup::kOtherFailure},
      {"Q:\\FIDO", EntryLookup::kOtherFailure},  // no folder for drive Q
      {"Q:", EntryLookup::kOtherFailure},
      {"", EntryLookup::kOtherFailure},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    if (Lacks(c.path)) continue;
    EXPECT_EQ(c.expected, files().LookupEntry(P(c.path)));
  }
}

// Covers the spellings a path may come in as well as the kinds of entry: forward slashes, another
// letter case, and a drive-relative C:FIDO, which is found from the root of the mapped drive. A
// read-only file exists but counts as absent, since it could not be opened for writing.
TEST_P(FileSystemContract, FileExistsOnlyForWritableRegularFiles) {
  const struct {
    const char* path;
    bool expected;
  } kCases[] = {
      {"C:\\FIDO\\NETMAIL\\5.MSG", true},  {"c:\\fido\\netmail\\5.msg", true}, {"C:/FIDO/CHAT.LOG", true},
      {"C:\\FIDO\\RO.TXT", false},         {"C:\\FIDO\\NETMAIL", false},        {"C:\\FIDO\\PIPE", false},
      {"C:\\FIDO\\NONE.MSG", false},       {"Q:\\FIDO\\CHAT.LOG", false},       {"", false},
      {"C:\\NONE\\CHAT.LOG", false},       {"C:FIDO\\CHAT.LOG", true},        {"Q:CHAT.LOG", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    if (Lacks(c.path)) continue;
    EXPECT_EQ(c.expected, files().FileExists(P(c.path)));
  }
}

TEST_P(FileSystemContract, DirectoryExistsForFoldersAndMappedDrives) {
  const struct {
    const char* path;
    bool expected;
  } kCases[] = {
      {"", true},          {"C:", true},           {"C:\\", true},           {"C:\\fido\\NetMail", true},
      {"Q:", false},       {"Q:\\FIDO", false},    {"C:\\FIDO\\RO.TXT", false}, {"C:\\NONE", false},
      {"C:FIDO", true},    {"c:\\fido\\netmail\\", true},
  };
  // The current folder belongs to the whole process, so a check that tried a folder by entering it
  // would be noticed by every other relative path.
  const fs::path before = fs::current_path();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.expected, files().DirectoryExists(P(c.path)));
  }
  EXPECT_EQ(before, fs::current_path()) << "looking never enters a folder";
}

TEST_P(FileSystemContract, OpenReadGivesTheBytesInShortReads) {
  std::unique_ptr<InputFile> file;
  ASSERT_TRUE(files().OpenRead(P("c:\\fido\\CHAT.LOG"), &file).ok());
  std::string bytes;
  // Smaller than the ten bytes of the file, so the content has to come in several reads and the
  // position must move on between them. How many bytes each read gives is left open, as long as 0
  // means the end.
  char buffer[3];
  for (;;) {
    // Starts at a value no read into this buffer can give, so a Read that succeeds without setting
    // the count fails the check below.
    std::size_t got = 99;
    ASSERT_TRUE(file->Read(buffer, sizeof buffer, &got).ok());
    ASSERT_LE(got, sizeof buffer);
    if (got == 0) break;
    bytes.append(buffer, got);
  }
  EXPECT_EQ("0123456789", bytes);
  EXPECT_TRUE(file->Close().ok());
  std::size_t got = 0;
  EXPECT_EQ(file->Read(buffer, sizeof buffer, &got), DosError::kFileNotOpen);
  EXPECT_EQ(file->Close(), DosError::kFileNotOpen);  // a second close fails
}

// Pins the error code for each way a path can be unfit. A missing name in an existing folder is
// kFileNotFound, a missing folder or drive is kPathNotFound, and an entry of the wrong kind or one
// in the way is kAccessDenied. The one kNone row shows that read-only files can still be read.
TEST_P(FileSystemContract, EveryVerbRefusesWhatIsNoWritableFile) {
  enum Verb { kOpenRead, kCreateNew, kOpenAppend };
  const struct {
    const char* name;
    Verb verb;
    const char* path;
    DosError expected;
  } kCases[] = {
      {"read a missing file", kOpenRead, "C:\\FIDO\\NONE.TXT", DosError::kFileNotFound},
      {"read in a missing folder", kOpenRead, "C:\\NONE\\X.TXT", DosError::kPathNotFound},
      {"read on an unmapped drive", kOpenRead, "Q:\\X.TXT", DosError::kPathNotFound},
      {"read a folder", kOpenRead, "C:\\FIDO\\NETMAIL", DosError::kAccessDenied},
      {"read a FIFO", kOpenRead, "C:\\FIDO\\PIPE", DosError::kAccessDenied},
      {"read a read-only file", kOpenRead, "C:\\FIDO\\RO.TXT", DosError::kNone},
      {"create over a file", kCreateNew, "C:\\FIDO\\NETMAIL\\5.MSG", DosError::kAccessDenied},
      {"create over a file in another case", kCreateNew, "C:\\FIDO\\NETMAIL\\5.msg", DosError::kAccessDenied},
      {"create over a read-only file", kCreateNew, "C:\\FIDO\\RO.TXT", DosError::kAccessDenied},
      {"create over a folder", kCreateNew, "C:\\FIDO\\NETMAIL", DosError::kAccessDenied},
      {"create over a FIFO", kCreateNew, "C:\\FIDO\\PIPE", DosError::kAccessDenied},
      {"create in a missing folder", kCreateNew, "C:\\NONE\\1.MSG", DosError::kPathNotFound},
      {"create under a file", kCreateNew, "C:\\FIDO\\RO.TXT\\1.MSG", DosError::kPathNotFound},
      {"create on an unmapped drive", kCreateNew, "Q:\\1.MSG", DosError::kPathNotFound},
      {"create drive-relative on an unmapped drive", kCreateNew, "Q:1.MSG", DosError::kPathNotFound},
      {"append to a missing file", kOpenAppend, "C:\\FIDO\\NONE.LOG", DosError::kFileNotFound},
      {"append in a missing folder", kOpenAppend, "C:\\NONE\\X.LOG", DosError::kPathNotFound},
      {"append on an unmapped drive", kOpenAppend, "Q:\\X.LOG", DosError::kPathNotFound},
      {"append to a read-only file", kOpenAppend, "C:\\FIDO\\RO.TXT", DosError::kAccessDenied},
      {"append to a folder", kOpenAppend, "C:\\FIDO\\NETMAIL", DosError::kAccessDenied},
      {"append to a FIFO", kOpenAppend, "C:\\FIDO\\PIPE", DosError::kAccessDenied},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    if (Lacks(c.path)) continue;
    std::unique_ptr<InputFile> in;
    std::unique_ptr<OutputFile> out;
    IoStatus status;
    switch (c.verb) {
      case kOpenRead: status = files().OpenRead(P(c.path), &in); break;
      case kCreateNew: status = files().CreateNew(P(c.path), &out); break;
      case kOpenAppend: status = files().OpenAppend(P(c.path), &out); break;
    }
    EXPECT_EQ(status, c.expected);
    // An open file must be handed out exactly when the call succeeded: a refused verb leaves both
    // pointers null, and the successful read sets one of them.
    EXPECT_EQ(c.expected == DosError::kNone, in != nullptr || out != nullptr);
  }
  // Nothing refused was touched.
  EXPECT_EQ((std::vector<std::string>{"5.MSG"}), subject_->Names("C:\\FIDO\\NETMAIL"));
  std::string kept;
  // The refused creates and appends aimed at these files, so their content is read back to show
  // that none was emptied or added to on the way to its error.
  EXPECT_TRUE(ReadWholeFile(files(), P("C:\\FIDO\\RO.TXT"), &kept, 100).ok());
  EXPECT_EQ("kept", kept);
  EXPECT_TRUE(ReadWholeFile(files(), P("C:\\FIDO\\NETMAIL\\5.MSG"), &kept, 100).ok());
  EXPECT_EQ("five", kept);
}

TEST_P(FileSystemContract, CreatedFilesKeepTheirNameAndBytes) {
  std::unique_ptr<OutputFile> out;
  ASSERT_TRUE(files().CreateNew(P("c:\\fido\\netmail\\New.Msg"), &out).ok());
  // The length is given because the text holds a zero byte, which must be written and read back
  // like any other byte.
  ASSERT_TRUE(out->Write(std::string("a\0", 2)).ok());
  std::string bytes;
  // No buffering: the bytes are in the file before it is closed.
  ASSERT_TRUE(ReadWholeFile(files(), P("C:\\FIDO\\NETMAIL\\New.Msg"), &bytes, 100).ok());
  EXPECT_EQ(std::string("a\0", 2), bytes);
  ASSERT_TRUE(out->Close().ok());
  EXPECT_EQ(out->Write("x"), DosError::kFileNotOpen);
  EXPECT_EQ(out->Close(), DosError::kFileNotOpen);  // a second close fails
  // Opened under a third spelling, the file is still the one created as New.Msg. The name list at
  // the end shows that appending neither renames it nor makes a second file beside it.
  ASSERT_TRUE(files().OpenAppend(P("C:\\FIDO\\NETMAIL\\NEW.MSG"), &out).ok());
  ASSERT_TRUE(out->Write("cd").ok());
  ASSERT_TRUE(ReadWholeFile(files(), P("C:\\FIDO\\NETMAIL\\new.msg"), &bytes, 100).ok());
  EXPECT_EQ(std::string("a\0cd", 4), bytes);
  ASSERT_TRUE(out->Close().ok());
  EXPECT_EQ((std::vector<std::string>{"5.MSG", "New.Msg"}), subject_->Names("C:\\FIDO\\NETMAIL"));
}

// What makes a log line and a message's name last: flushing a written file,
// and the folder a name was just given in.
TEST_P(FileSystemContract, WrittenFileAndFolderAreFlushed) {
  std::unique_ptr<OutputFile> out;
  ASSERT_TRUE(files().CreateNew(P("C:\\FIDO\\WFY.LOG"), &out).ok());
  ASSERT_TRUE(out->Write("line\r\n").ok());
  EXPECT_TRUE(out->Sync().ok());
  ASSERT_TRUE(out->Close().ok());
  EXPECT_EQ(out->Sync(), DosError::kFileNotOpen);
  // The folder is given with and without its trailing backslash, in another letter case, and as a
  // bare drive, which means the drive's root.
  for (const char* folder : {"C:\\FIDO\\NETMAIL", "c:\\fido\\netmail\\", "C:"}) {
    SCOPED_TRACE(folder);
    EXPECT_TRUE(files().FlushFolder(P(folder)).ok());
  }
  for (const char* no_folder : {"C:\\NONE", "C:\\FIDO\\Chat.Log", "Q:\\FIDO"}) {
    SCOPED_TRACE(no_folder);
    // A missing folder, a file and an unmapped drive all give the one code for a failed flush,
    // unlike the other verbs, which would tell these cases apart.
    EXPECT_EQ(files().FlushFolder(P(no_folder)), DosError::kDiskWriteError);
  }
}

// Runs that overlap share one log: the one that created it must not write
// over the lines another appended meanwhile.
TEST_P(FileSystemContract, CreatedFileIsAppendedToEvenWhenAnotherWriterAppends) {
  std::unique_ptr<OutputFile> creator, other;
  ASSERT_TRUE(files().CreateNew(P("C:\\FIDO\\WFY.LOG"), &creator).ok());
  ASSERT_TRUE(creator->Write("header\r\n").ok());
  ASSERT_TRUE(files().OpenAppend(P("C:\\FIDO\\WFY.LOG"), &other).ok());
  ASSERT_TRUE(other->Write("other run\r\n").ok());
  // Room and turn for the next line, taken before something it tells of:
  // nothing shows in the file, and the other writer still gets its turn.
  ASSERT_TRUE(creator->ReserveNextWrite(512).ok());
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(files(), P("C:\\FIDO\\WFY.LOG"), &bytes, 1000).ok());
  EXPECT_EQ("header\r\nother run\r\n", bytes);
  // The creator's own earlier write ended at byte 8, after "header". Writing there again would
  // cover the other run's line, so each write has to go to the end the file has by then.
  ASSERT_TRUE(creator->Write("this run\r\n").ok());
  // The creator's turn ended with its write. Were it kept any longer, this writer would find the
  // log still taken.
  ASSERT_TRUE(other->Write("other again\r\n").ok());
  ASSERT_TRUE(other->Close().ok());
  EXPECT_EQ(DosError::kFileNotOpen, other->ReserveNextWrite(16));
  ASSERT_TRUE(creator->Close().ok());
  ASSERT_TRUE(ReadWholeFile(files(), P("C:\\FIDO\\WFY.LOG"), &bytes, 1000).ok());
  EXPECT_EQ("header\r\nother run\r\nthis run\r\nother again\r\n", bytes);
  FileStamp stamp;
  ASSERT_TRUE(files().StampOf(P("C:\\FIDO\\WFY.LOG"), &stamp).ok());
  // The four lines come to 8 + 11 + 10 + 13 = 42 bytes. The 512 bytes reserved before must not
  // count, or an appending writer would leave a gap.
  EXPECT_EQ(bytes.size(), stamp.size) << "the room set aside is not part of the file";
}

TEST_P(FileSystemContract, AsideFileIsPublishedWholeAndReplacesNothing) {
  std::unique_ptr<AsideFile> aside;
  ASSERT_TRUE(files().CreateAside(P("C:\\FIDO\\NETMAIL"), &aside).ok());
  ASSERT_TRUE(aside->Write("head").ok());
  ASSERT_TRUE(aside->Write(std::string("\0body", 5)).ok());
  // While it is written, no name a mailer looks for shows it.
  for (const std::string& name : subject_->Names("C:\\FIDO\\NETMAIL")) {
    // A host may have to give the unfinished file a temporary name. That is allowed as long as the
    // name does not end in .MSG in any letter case.
    EXPECT_TRUE(name == "5.MSG" || !text::UpperText(name).EndsWith(".MSG")) << name;
  }
  for (const char* name : {"C:\\FIDO\\NETMAIL\\5.MSG", "C:\\FIDO\\NETMAIL\\5.msg"}) {
    SCOPED_TRACE(name);
    // Set to the opposite of the expected answer here and again before the publication that
    // succeeds, so that a Publish which never touches the flag is caught.
    bool taken = false;
    // A taken name is no error: the status is ok and the flag tells it. The same aside file is
    // then offered under the next name, which works only because a refusal leaves it open with its
    // content.
    ASSERT_TRUE(aside->Publish(P(name), &taken).ok());
    EXPECT_TRUE(taken);  // as it is, or in another letter case
  }
  bool taken = true;
  ASSERT_TRUE(aside->Publish(P("C:\\FIDO\\NETMAIL\\6.msg"), &taken).ok());
  EXPECT_FALSE(taken);
  EXPECT_EQ(aside->Write("late"), DosError::kFileNotOpen);
  EXPECT_EQ(aside->Publish(P("C:\\FIDO\\NETMAIL\\7.msg"), &taken), DosError::kFileNotOpen);
  EXPECT_EQ((std::vector<std::string>{"5.MSG", "6.msg"}), subject_->Names("C:\\FIDO\\NETMAIL"));
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(files(), P("C:\\FIDO\\NETMAIL\\6.MSG"), &bytes, 100).ok());
  EXPECT_EQ(std::string("head\0body", 9), bytes);
  ASSERT_TRUE(ReadWholeFile(files(), P("C:\\FIDO\\NETMAIL\\5.MSG"), &bytes, 100).ok());
  EXPECT_EQ("five", bytes);

  // Dropped unpublished, it leaves nothing.
  ASSERT_TRUE(files().CreateAside(P("C:\\FIDO\\NETMAIL\\"), &aside).ok());
  ASSERT_TRUE(aside->Write("half a message").ok());
  // Dropping the pointer is what discards the file. It also leaves aside null for the failure
  // cases below, which check that a refused CreateAside hands out nothing.
  aside.reset();
  EXPECT_EQ((std::vector<std::string>{"5.MSG", "6.msg"}), subject_->Names("C:\\FIDO\\NETMAIL"));

  for (const char* folder : {"C:\\NONE", "Q:\\FIDO"}) {
    SCOPED_TRACE(folder);
    EXPECT_EQ(files().CreateAside(P(folder), &aside), DosError::kPathNotFound);
    EXPECT_EQ(nullptr, aside);
  }
}

TEST_P(FileSystemContract, ScratchFileIsReadBackFromAnyOffsetAndLeavesNothing) {
  // Lists the real current folder with std::filesystem, because the scratch file is created there
  // and not on the table's drive C. Comparing the list before and after shows whether a file was
  // left.
  auto current_folder = [] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::current_path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> before = current_folder();
  std::unique_ptr<ScratchFile> scratch;
  ASSERT_TRUE(files().CreateScratch(&scratch).ok());
  ASSERT_TRUE(scratch->Write("line one\r\n").ok());
  ASSERT_TRUE(scratch->Write("---\r\n").ok());
  // Reads from the offset to the end, four bytes at a time. It leaves the shared position at the
  // end or beyond it, so a write that follows needs a Seek of its own.
  auto read_from = [&scratch](std::uint64_t offset) {
    std::string back;
    EXPECT_TRUE(scratch->Seek(offset).ok());
    char buffer[4];
    // Starts at 1 only to enter the loop; a read that gives 0 bytes ends it. A failed read breaks
    // out, since the count cannot be relied on then.
    for (std::size_t got = 1; got != 0;) {
      if (!scratch->Read(buffer, sizeof buffer, &got).ok()) {
        ADD_FAILURE() << "read failed";
        break;
      }
      back.append(buffer, got);
    }
    return back;
  };
  EXPECT_EQ("line one\r\n---\r\n", read_from(0));
  EXPECT_EQ("one\r\n---\r\n", read_from(5));
  // The two lines written hold 10 + 5 bytes, so 15 is the first offset with nothing behind it.
  EXPECT_EQ("", read_from(15)) << "the end";
  EXPECT_EQ("", read_from(100)) << "past the end";
  // Writing goes on from the offset too.
  ASSERT_TRUE(scratch->Seek(5).ok());
  // Overwrites the three bytes at offsets 5 to 7 in place and leaves the rest. The position is
  // then 8, so without the next Seek the new line would land in the middle of the old text.
  ASSERT_TRUE(scratch->Write("ONE").ok());
  ASSERT_TRUE(scratch->Seek(15).ok());
  ASSERT_TRUE(scratch->Write("two\r\n").ok());
  EXPECT_EQ("line ONE\r\n---\r\ntwo\r\n", read_from(0));
  EXPECT_TRUE(scratch->Close().ok());
  // Seek and Write follow the same rule as Read on a closed file: they report kFileNotOpen and do
  // not open it again.
  EXPECT_EQ(scratch->Seek(0), DosError::kFileNotOpen);
  EXPECT_EQ(scratch->Write("late"), DosError::kFileNotOpen);
  scratch.reset();
  EXPECT_EQ(before, current_folder());
}

TEST_P(FileSystemContract, ListFolderNamesEveryEntryOrFails) {
  std::vector<std::string> names;
  IoStatus status = files().ListFolder(P("c:\\fido"), &names);
  ASSERT_TRUE(status.ok()) << "every implementation here lists folders";
  std::sort(names.begin(), names.end());
  std::vector<std::string> expected = {"Chat.Log", "NETMAIL", "RO.TXT"};
  // A FIFO is an entry like any other and must be listed, but only where the layout has one. It is
  // added before the sort, so its place in the list does not matter.
  if (subject_->Has(Kind::kSpecial)) expected.push_back("PIPE");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, names);
  // Emptied here so that the last check is about the failed calls: neither may leave a name
  // behind.
  names.clear();
  EXPECT_FALSE(files().ListFolder(P("C:\\NONE"), &names).ok());
  EXPECT_FALSE(files().ListFolder(P("Q:\\FIDO"), &names).ok());
  EXPECT_EQ(std::vector<std::string>{}, names);
}

TEST_P(FileSystemContract, CutPathsNeverReachAFile) {
  // The folder text has 16 characters, and with 250 more the path comes to 266, which is 11 over
  // the 255 that a ShortText keeps. The assertion below makes sure that the case is a cut path at
  // all.
  ShortText cut = ShortText(P("C:\\FIDO\\NETMAIL\\")) + std::string(250, 'x');
  ASSERT_TRUE(cut.cut());
  // One call for each verb that takes a path, and two for CreateReplacement, since either of its
  // paths may be the cut one. A new path verb needs a line here; CreateScratch has none because it
  // takes no path.
  const std::vector<std::function<void()>> kVerbs = {
      [&] { std::ignore = files().FileExists(cut); },
      [&] { std::ignore = files().DirectoryExists(cut); },
      [&] { std::ignore = files().LookupEntry(cut); },
      [&] {
        std::unique_ptr<InputFile> in;
        std::ignore = files().OpenRead(cut, &in);
      },
      [&] {
        std::unique_ptr<OutputFile> out;
        std::ignore = files().CreateNew(cut, &out);
      },
      [&] {
        std::unique_ptr<OutputFile> out;
        std::ignore = files().OpenAppend(cut, &out);
      },
      [&] {
        FileStamp stamp;
        std::ignore = files().StampOf(cut, &stamp);
      },
      [&] {
        std::unique_ptr<FileLock> lock;
        bool held = false;
        std::ignore = files().LockFile(cut, milliseconds(0), &lock, &held);
      },
      [&] {
        std::unique_ptr<ReplacementFile> file;
        std::ignore = files().CreateReplacement(cut, P("C:\\FIDO\\NETMAIL\\X.NEW"), &file);
      },
      [&] {
        std::unique_ptr<ReplacementFile> file;
        std::ignore = files().CreateReplacement(P("C:\\FIDO\\NETMAIL\\X.DAT"), cut, &file);
      },
      [&] {
        std::unique_ptr<AsideFile> aside;
        std::ignore = files().CreateAside(cut, &aside);
      },
      [&] {
        std::vector<std::string> names;
        std::ignore = files().ListFolder(cut, &names);
      },
      [&] { std::ignore = files().FlushFolder(cut); },
  };
  for (std::size_t i = 0; i < kVerbs.size(); ++i) {
    SCOPED_TRACE(i);
    try {
      kVerbs[i]();
      // Reached when a verb returned at all. An error status would not do either: a cut path must
      // end in an exception, which a caller cannot overlook as it can a status.
      ADD_FAILURE() << "a cut path was used";
    } catch (const IoFailure& failure) {
      EXPECT_EQ(DosError::kPathNotFound, failure.code);
      // The failure names the path as far as it was kept, which is the same shortened text that
      // the caller holds.
      EXPECT_EQ(cut.str(), failure.path);
    }
  }
  // The cut text begins with this folder, so a file created under the shortened name would show up
  // here.
  EXPECT_EQ((std::vector<std::string>{"5.MSG"}), subject_->Names("C:\\FIDO\\NETMAIL"));
}

TEST_P(FileSystemContract, StampTellsSizeAndLastModification) {
  // A whole second of the last minute: every system keeps that exactly.
  const std::int64_t seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count() -
      7;
  // Takes the table's own spelling and not P, because the subject maps the path itself.
  subject_->SetModified("C:\\FIDO\\Chat.Log", seconds);
  FileStamp stamp;
  ASSERT_TRUE(files().StampOf(P("c:\\fido\\CHAT.LOG"), &stamp).ok());
  EXPECT_EQ(10u, stamp.size);
  EXPECT_EQ(seconds * 1'000'000'000, stamp.modified);
  // Compared as text against the subject's own idea of local time: UTC for the fake, the host's
  // present offset for the real file system.
  EXPECT_EQ(Text(subject_->LocalTimeOf(seconds)), Text(stamp.modified_local));
  FileStamp again;
  ASSERT_TRUE(files().StampOf(P("C:\\FIDO\\Chat.Log"), &again).ok());
  EXPECT_EQ(stamp, again);

  std::unique_ptr<OutputFile> out;
  ASSERT_TRUE(files().OpenAppend(P("C:\\FIDO\\Chat.Log"), &out).ok());
  ASSERT_TRUE(out->Write("a").ok());
  ASSERT_TRUE(out->Close().ok());
  ASSERT_TRUE(files().StampOf(P("C:\\FIDO\\Chat.Log"), &again).ok());
  EXPECT_EQ(11u, again.size);
  // The size has gone from 10 to 11, so the stamps differ even on a system whose clock steps are
  // too coarse to show a new modification time.
  EXPECT_FALSE(stamp == again) << "an appended file has another stamp";

  ASSERT_TRUE(files().StampOf(P("C:\\FIDO\\RO.TXT"), &stamp).ok()) << "a read-only file has a stamp too";
  EXPECT_EQ(4u, stamp.size);

  const struct {
    const char* path;
    DosError expected;
  } kFailures[] = {
      {"C:\\FIDO\\NONE.TXT", DosError::kFileNotFound},
      {"C:\\NONE\\X.TXT", DosError::kPathNotFound},
      {"Q:\\X.TXT", DosError::kPathNotFound},
      {"C:\\FIDO\\NETMAIL", DosError::kAccessDenied},
      {"C:\\FIDO\\PIPE", DosError::kAccessDenied},
  };
  for (const auto& c : kFailures) {
    SCOPED_TRACE(c.path);
    if (Lacks(c.path)) continue;
    EXPECT_EQ(files().StampOf(P(c.path), &stamp), c.expected);
  }
}

TEST_P(FileSystemContract, LockFileHasOneHolderWhileItsFileIsAtThePath) {
  const std::string path = P("C:\\FIDO\\WFYSENT.LCK");
  std::unique_ptr<FileLock> first, second;
  // Starts as true, so the check after the first call shows that LockFile itself set it to false.
  bool held = true;
  ASSERT_TRUE(files().LockFile(path, milliseconds(0), &first, &held).ok());
  EXPECT_FALSE(held);
  ASSERT_NE(nullptr, first);
  EXPECT_TRUE(first->StillHeld());
  // A second lock of the same file, in any letter case, is another holder,
  // as a second run's would be.
  ASSERT_TRUE(files().LockFile(P("c:\\fido\\wfysent.lck"), milliseconds(0), &second, &held).ok());
  // Being kept out is an answer and not an error: the status is ok, the flag is set and no lock is
  // handed out. With a wait of 0 milliseconds the call reports this without waiting for the
  // holder.
  EXPECT_TRUE(held);
  EXPECT_EQ(nullptr, second);
  EXPECT_TRUE(first->StillHeld());
  // The lock is let go by destroying it; there is no separate unlock call. The next try must then
  // succeed at once.
  first.reset();
  ASSERT_TRUE(files().LockFile(path, milliseconds(0), &second, &held).ok());
  EXPECT_FALSE(held) << "dropped, the lock is free";
  ASSERT_NE(nullptr, second);
  // The lock file stays after its first lock was dropped. Removing it on release would let one
  // process lock the deleted file while another locks a new one of the same name.
  EXPECT_EQ((std::vector<std::string>{"Chat.Log", "RO.TXT", "WFYSENT.LCK"}), subject_->RegularFiles("C:\\FIDO"));
  std::string bytes = "?";
  ASSERT_TRUE(ReadWholeFile(files(), path, &bytes, 100).ok());
  EXPECT_EQ("", bytes) << "an empty lock file, kept";

  // Deleted while locked, the file keeps nobody out: the lock says so, and
  // the next lock is taken on a new file.
  subject_->RemoveFile("C:\\FIDO\\WFYSENT.LCK");
  // The lock object still exists, but the path no longer leads to its file, so another run could
  // create and lock a new one. A holder has to ask StillHeld to learn this.
  EXPECT_FALSE(second->StillHeld());
  second.reset();
  ASSERT_TRUE(files().LockFile(path, milliseconds(0), &first, &held).ok());
  EXPECT_FALSE(held);
  ASSERT_NE(nullptr, first);
  EXPECT_TRUE(first->StillHeld());
  // The lock file was deleted above, so finding it now shows that LockFile created it anew.
  EXPECT_EQ(EntryLookup::kFound, files().LookupEntry(path));

  // Opened for reading only: a read-only lock file is locked all the same.
  ASSERT_TRUE(files().LockFile(P("C:\\FIDO\\RO.TXT"), milliseconds(0), &second, &held).ok());
  EXPECT_FALSE(held);
  // Read while the lock on it is still held: the lock keeps out other lockers, not readers, and
  // taking it has not changed the content.
  ASSERT_TRUE(ReadWholeFile(files(), P("C:\\FIDO\\RO.TXT"), &bytes, 100).ok());
  EXPECT_EQ("kept", bytes);

  const struct {
    const char* path;
    DosError expected;
  } kFailures[] = {
      {"C:\\NONE\\X.LCK", DosError::kPathNotFound},
      {"Q:\\X.LCK", DosError::kPathNotFound},
      {"C:\\FIDO\\NETMAIL", DosError::kAccessDenied},
      {"C:\\FIDO\\PIPE", DosError::kAccessDenied},
  };
  for (const auto& c : kFailures) {
    SCOPED_TRACE(c.path);
    if (Lacks(c.path)) continue;
    std::unique_ptr<FileLock> lock;
    EXPECT_EQ(files().LockFile(P(c.path), milliseconds(0), &lock, &held), c.expected);
    EXPECT_EQ(nullptr, lock);
  }
  // LockFile creates a missing lock file but not a missing folder.
  EXPECT_EQ(EntryLookup::kFileNotFound, files().LookupEntry(P("C:\\NONE"))) << "nothing was made";
}

TEST_P(FileSystemContract, ReplacementTakesThePlaceOfTheFileWhole) {
  const std::string target = P("C:\\FIDO\\WFYSENT.DAT");
  const std::string aside = P("C:\\FIDO\\WFYSENT.NEW");
  // Names are compared in capitals because the replacement below uses small letters, and which
  // spelling the file has afterwards is left to the implementation.
  auto upper_names = [this] {
    std::vector<std::string> names = subject_->RegularFiles("C:\\FIDO");
    for (std::string& name : names) name = text::UpperText(name).str();
    return names;
  };
  auto contents = [this, &target] {
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(files(), target, &bytes, 100).ok());
    return bytes;
  };
  const std::vector<std::string> kWithTarget = {"CHAT.LOG", "RO.TXT", "WFYSENT.DAT"};

  // Where there is none yet.
  std::unique_ptr<ReplacementFile> file;
  ASSERT_TRUE(files().CreateReplacement(target, aside, &file).ok());
  // The first content takes 19 + 15 = 34 bytes and the next one 8. Had the old file been
  // overwritten in place, 26 bytes of it would remain at the end, and the later comparison would
  // show them.
  ASSERT_TRUE(file->Write("first, and longer\r\n").ok());
  ASSERT_TRUE(file->Write("than the next\r\n").ok());
  EXPECT_EQ((std::vector<std::string>{"CHAT.LOG", "RO.TXT", "WFYSENT.NEW"}), upper_names()) << "aside meanwhile";
  ASSERT_TRUE(file->Commit().ok());
  EXPECT_EQ(file->Write("late"), DosError::kFileNotOpen);
  EXPECT_EQ(file->Commit(), DosError::kFileNotOpen);
  // Dropping the object after its commit must leave the new file alone; the removal on dropping is
  // for a copy that was not committed.
  file.reset();
  EXPECT_EQ("first, and longer\r\nthan the next\r\n", contents());
  EXPECT_EQ(kWithTarget, upper_names());

  // Over the file, in another letter case, past a copy a killed run left.
  std::unique_ptr<OutputFile> left;
  // Stands for the copy left by a run that was killed. CreateReplacement has to remove it before
  // it can create its own file exclusively, and none of its text may reach the target.
  ASSERT_TRUE(files().CreateNew(aside, &left).ok());
  ASSERT_TRUE(left->Write("left by a killed run").ok());
  ASSERT_TRUE(left->Close().ok());
  ASSERT_TRUE(files().CreateReplacement(P("c:\\fido\\wfysent.dat"), P("c:\\fido\\wfysent.new"), &file).ok());
  ASSERT_TRUE(file->Write("second\r\n").ok());
  ASSERT_TRUE(file->Commit().ok());
  file.reset();
  EXPECT_EQ("second\r\n", contents());
  // The same three names as before: the target was replaced and not doubled under its other
  // spelling, and no copy is left aside.
  EXPECT_EQ(kWithTarget, upper_names());

  // Dropped before its commit, it changes nothing and leaves nothing.
  ASSERT_TRUE(files().CreateReplacement(target, aside, &file).ok());
  ASSERT_TRUE(file->Write("never\r\n").ok());
  // Dropped without a commit, so the rename never happens: the target keeps its content and the
  // copy aside goes away.
  file.reset();
  EXPECT_EQ("second\r\n", contents());
  EXPECT_EQ(kWithTarget, upper_names());

  const struct {
    const char* path;
    const char* aside;
    // The missing folder and the unmapped drive give kPathNotFound. In the last row the folder
    // itself is fine, but the aside path names a folder, which may not be cleared out of the way
    // as a leftover file would be.
    DosError expected;
  } kFailures[] = {
      {"C:\\NONE\\X.DAT", "C:\\NONE\\X.NEW", DosError::kPathNotFound},
      {"Q:\\X.DAT", "Q:\\X.NEW", DosError::kPathNotFound},
      {"C:\\FIDO\\X.DAT", "C:\\FIDO\\NETMAIL", DosError::kAccessDenied},
  };
  for (const auto& c : kFailures) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(files().CreateReplacement(P(c.path), P(c.aside), &file), c.expected);
    // The pointer was emptied before the loop, so this shows that a refused call does not hand out
    // a file.
    EXPECT_EQ(nullptr, file);
  }
  EXPECT_EQ((std::vector<std::string>{"5.MSG"}), subject_->Names("C:\\FIDO\\NETMAIL")) << "the folder is left alone";
}

// Makes one copy of each test for each implementation and ends its name with the entry's own, such
// as Fake, so that a failure tells which implementation broke the contract.
INSTANTIATE_TEST_SUITE_P(Implementations, FileSystemContract, ::testing::ValuesIn(kImplementations),
                         [](const ::testing::TestParamInfo<Implementation>& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace wfy::platform
