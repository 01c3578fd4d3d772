// A "new" run: every day not yet posted, each exactly as its dd/mm run.
#include "run/catch_up.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <stdexcept>

#include "platform/io_failure.h"
#include "run/passes.h"

namespace wfy::run {
namespace {

constexpr const char* kNodeKey = "node ";
constexpr const char* kPostedKey = "posted ";
// A record is a few lines; anything much longer is not one of ours.
constexpr std::size_t kMostRecordBytes = 4096;

// The node's path on one line of the record, whatever bytes it holds.
std::string OneLine(std::string_view text) {
  std::string line(text);
  for (char& c : line) {
    if (c == '\r' || c == '\n') c = '?';
  }
  return line;
}

// FNV-1a: the same name on every host and in every build.
std::uint64_t NameHash(std::string_view text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string BaseName(std::string_view node) {
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(NameHash(node)));
  return std::string("node-") + hex;
}

// What a "new" run works with once the node's record is found and locked.
class CatchUp {
 public:
  explicit CatchUp(Run& run) : run_(run), report_(run.report) {
    if (run.host.records == nullptr) throw std::logic_error("a catch-up run without record files");
  }

  void Go() {
    FindRecord();
    TakeLock();
    const dates::Day yesterday = dates::DaysAfter(dates::DayOf(run_.settings.Now), -1);
    std::optional<dates::Day> last = ReadRecord();
    if (!last) {
      Say("No catch-up record yet: starting with yesterday.");
      last = dates::DaysAfter(yesterday, -1);
      Record(*last);
    }
    const int missing = dates::DaysFrom(*last, yesterday);
    if (missing < 0) {
      Say("Nothing to post: the record says every day up to " + dates::DayText(*last) +
          " is posted, after yesterday (" + dates::DayText(yesterday) + "). Is the clock right?");
      return;
    }
    if (missing == 0) {
      Say("Nothing to post: every day up to " + dates::DayText(yesterday) + " is posted.");
      return;
    }
    dates::Day first = dates::DaysAfter(*last, 1);
    if (missing > kMostDaysPerRun) {
      first = dates::DaysAfter(yesterday, 1 - kMostDaysPerRun);
      Say("More than " + std::to_string(kMostDaysPerRun) + " days to post: the " +
          std::to_string(missing - kMostDaysPerRun) + " days before " + dates::DayText(first).str() +
          " are passed over.");
      Record(dates::DaysAfter(first, -1));
    }
    for (dates::Day day = first; dates::DaysFrom(day, yesterday) >= 0; day = dates::DaysAfter(day, 1)) {
      PostDay(day);
    }
  }

 private:
  void Say(const ShortText& line) {
    report_.SetTextColor(report::kLightBlue);
    report_.WriteLineBoth(line);
  }

  void FindRecord() {
    platform::RecordFiles& records = *run_.host.records;
    if (records.Folder().empty()) report_.FatalStop("No folder for the catch-up record: set WFY_STATE_DIR!");
    platform::CheckIo(records.MakeFolder(), "creating", records.Folder());
    std::string node;
    platform::CheckIo(records.ResolveNode(run_.settings.ControlPath, &node), "finding",
                      run_.settings.ControlPath.view());
    node_ = OneLine(node);
    record_ = RecordName(node_);
    lock_name_ = LockName(node_);
    record_path_ = records.PathOf(record_);
    Say("Catch-up record: " + ShortText(record_path_));
  }

  void TakeLock() {
    platform::RecordFiles& records = *run_.host.records;
    const std::string lock_path = records.PathOf(lock_name_);
    bool held = false;
    platform::CheckIo(records.TakeLock(lock_name_, std::chrono::milliseconds(0), &lock_, &held), "locking",
                      lock_path);
    if (!held) return;
    report_.SetTextColor(report::kLightBlue);
    report_.WriteBoth("Another run is posting for this node: waiting up to " + std::to_string(kLockWaitSeconds) +
                      " seconds... ");
    platform::CheckIo(records.TakeLock(lock_name_, std::chrono::seconds(kLockWaitSeconds), &lock_, &held),
                      "locking", lock_path);
    if (held) {
      report_.WriteLineBoth("Timed out!");
      report_.FatalStop("Catch-up record " + ShortText(record_path_) + " is held by another run!");
    }
    report_.WriteLineBoth("OK!");
  }

  std::optional<dates::Day> ReadRecord() {
    std::string text;
    platform::IoStatus status = run_.host.records->Read(record_, &text, kMostRecordBytes + 1);
    if (status == platform::DosError::kFileNotFound) return std::nullopt;
    platform::CheckIo(status, "reading", record_path_);
    std::optional<dates::Day> day;
    if (text.size() <= kMostRecordBytes) day = ReadRecordText(text, node_);
    if (!day) {
      report_.FatalStop("Catch-up record " + ShortText(record_path_) + " is damaged! Correct or delete it.");
    }
    return day;
  }

  void Record(dates::Day day) {
    platform::CheckIo(run_.host.records->Replace(record_, RecordText(node_, day)), "writing", record_path_);
  }

  // The day's dd/mm pass; the day is recorded only when it posted everything.
  void PostDay(dates::Day day) {
    RunSettings& s = run_.settings;
    report_.SetTextColor(report::kLightCyan);
    report_.WriteLineBoth("Posting the chats of " + dates::DayText(day) + ":");
    s.DateText = dates::DayMonthText(day);
    s.MessageYear = static_cast<int>(day.year());
    s.ChatLogMissing = false;
    RunChatLogPass(run_);
    // The next run starts again with this day: what was posted of it is
    // then posted a second time, but nothing is lost.
    const char* cut_short = s.ChatLogMissing ? "A chat log was not found: "
                            : report_.message_not_written() ? "A message was not written: "
                                                            : nullptr;
    if (cut_short != nullptr) {
      report_.FatalStop(cut_short + dates::DayText(day) + " is not recorded as posted, the next run posts it again!");
    }
    Record(day);
  }

  Run& run_;
  report::Reporter& report_;
  std::string node_;
  std::string record_;
  std::string lock_name_;
  std::string record_path_;
  std::unique_ptr<platform::HeldLock> lock_;  // held to the end of the run
};

}  // namespace

std::string RecordName(std::string_view node) { return BaseName(node) + ".record"; }

std::string LockName(std::string_view node) { return BaseName(node) + ".lock"; }

std::string RecordText(std::string_view node, dates::Day last_posted) {
  return "# Wordferry catch-up record. \"wfy <control file> new\" posts the chats of\n"
         "# the days after the day below, up to yesterday. Set another day to post\n"
         "# again from the day after it; delete this file to start with yesterday.\n" +
         std::string(kNodeKey) + OneLine(node) + "\n" + kPostedKey + dates::IsoDayText(last_posted) + "\n";
}

std::optional<dates::Day> ReadRecordText(std::string_view text, std::string_view node) {
  bool node_seen = false;
  std::optional<dates::Day> posted;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);  // edited on Windows
    if (line.empty() || line.starts_with('#')) continue;
    if (line.starts_with(kNodeKey) && !node_seen) {
      if (line.substr(std::string_view(kNodeKey).size()) != OneLine(node)) return std::nullopt;
      node_seen = true;
    } else if (line.starts_with(kPostedKey) && !posted) {
      posted = dates::ParseIsoDay(line.substr(std::string_view(kPostedKey).size()));
      if (!posted) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  if (!node_seen) return std::nullopt;
  return posted;
}

void RunCatchUp(Run& run) { CatchUp(run).Go(); }

}  // namespace wfy::run
