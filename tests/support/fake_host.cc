#include "support/fake_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/io_failure.h"

namespace wfy::testing {
namespace {

using platform::kDosAccessDenied;
using platform::kDosFileNotFound;
using platform::kDosOk;
using platform::kDosPathNotFound;

class FakeInput : public platform::InputFile {
 public:
  FakeInput(std::string bytes, int read_failure) : bytes_(std::move(bytes)), read_failure_(read_failure) {}
  int Read(char* buffer, std::size_t size, std::size_t* got) override {
    *got = 0;
    if (read_failure_ != 0) return read_failure_;
    std::size_t n = std::min(size, bytes_.size() - pos_);
    std::memcpy(buffer, bytes_.data() + pos_, n);
    pos_ += n;
    *got = n;
    return kDosOk;
  }
  int Close() override { return kDosOk; }

 private:
  std::string bytes_;
  std::size_t pos_ = 0;
  int read_failure_;
};

class FakeOutput : public platform::OutputFile {
 public:
  FakeOutput(FakeFileSystem* fs, std::shared_ptr<FakeFileSystem::Entry> entry) : fs_(fs), entry_(std::move(entry)) {}
  int Write(std::string_view bytes) override {
    if (int code = fs_->NextWriteResult(); code != kDosOk) return code;
    entry_->bytes.append(bytes);
    return kDosOk;
  }
  int Close() override { return kDosOk; }

 private:
  FakeFileSystem* fs_;
  std::shared_ptr<FakeFileSystem::Entry> entry_;
};

}  // namespace

std::string FakeFileSystem::Key(std::string_view path) {
  std::string key(path);
  for (char& c : key) {
    if (c == '\\') c = '/';
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  return key;
}

std::string FakeFileSystem::ParentKey(const std::string& key) {
  std::size_t slash = key.find_last_of("/:");
  if (slash == std::string::npos) return "";
  if (key[slash] == ':') return key.substr(0, slash + 1);
  return slash == 0 ? "/" : key.substr(0, slash);
}

bool FakeFileSystem::ParentExists(const std::string& key) const {
  std::string parent = ParentKey(key);
  if (parent.empty() || parent == "/" || parent.back() == ':') return true;
  auto it = entries_.find(parent);
  return it != entries_.end() && it->second->folder;
}

void FakeFileSystem::AddFolder(std::string_view path) {
  std::string key = Key(path);
  for (std::string parent = ParentKey(key); !parent.empty() && parent != "/" && parent.back() != ':';
       parent = ParentKey(parent)) {
    if (!entries_.count(parent)) entries_[parent] = std::make_shared<Entry>(Entry{parent, true, false, {}});
  }
  entries_[key] = std::make_shared<Entry>(Entry{std::string(path), true, false, {}});
}

void FakeFileSystem::AddFile(std::string_view path, std::string_view bytes, bool read_only) {
  std::string key = Key(path);
  std::string parent = ParentKey(key);
  if (!parent.empty() && parent != "/" && parent.back() != ':' && !entries_.count(parent)) AddFolder(parent);
  entries_[key] = std::make_shared<Entry>(Entry{std::string(path), false, read_only, std::string(bytes)});
}

bool FakeFileSystem::Has(std::string_view path) const { return entries_.count(Key(path)) > 0; }

std::string FakeFileSystem::Contents(std::string_view path) const {
  auto it = entries_.find(Key(path));
  if (it == entries_.end() || it->second->folder) {
    ADD_FAILURE() << "no file " << path;
    return "";
  }
  return it->second->bytes;
}

std::vector<std::string> FakeFileSystem::FilesIn(std::string_view folder) const {
  std::string key = Key(folder);
  std::vector<std::string> names;
  for (const auto& [entry_key, entry] : entries_) {
    if (entry->folder || ParentKey(entry_key) != key) continue;
    std::size_t cut = entry->name.find_last_of("/\\:");
    names.push_back(cut == std::string::npos ? entry->name : entry->name.substr(cut + 1));
  }
  return names;
}

int FakeFileSystem::NextWriteResult() {
  if (fail_write_countdown_ == 0) return kDosOk;
  return --fail_write_countdown_ == 0 ? fail_write_code_ : kDosOk;
}

bool FakeFileSystem::FileExists(std::string_view path) {
  auto it = entries_.find(Key(path));
  return it != entries_.end() && !it->second->folder && !it->second->read_only;
}

bool FakeFileSystem::DirectoryExists(std::string_view path) {
  std::string key = Key(path);
  if (key.empty() || key == "/" || (key.size() == 2 && key[1] == ':')) return true;
  auto it = entries_.find(key);
  return it != entries_.end() && it->second->folder;
}

platform::EntryLookup FakeFileSystem::LookupEntry(std::string_view path) {
  std::string key = Key(path);
  if (key.empty()) return platform::EntryLookup::kOtherFailure;
  if (entries_.count(key)) return platform::EntryLookup::kFound;
  return ParentExists(key) ? platform::EntryLookup::kFileNotFound : platform::EntryLookup::kOtherFailure;
}

int FakeFileSystem::OpenRead(std::string_view path, std::unique_ptr<platform::InputFile>* file) {
  std::string key = Key(path);
  if (auto failure = open_failures_.find(key); failure != open_failures_.end()) return failure->second;
  auto it = entries_.find(key);
  if (it == entries_.end()) return ParentExists(key) ? kDosFileNotFound : kDosPathNotFound;
  if (it->second->folder) return kDosAccessDenied;
  auto read_failure = read_failures_.find(key);
  *file = std::make_unique<FakeInput>(it->second->bytes, read_failure == read_failures_.end() ? 0 : read_failure->second);
  return kDosOk;
}

int FakeFileSystem::OpenForWriting(std::string_view path, bool create, bool replace,
                                   std::unique_ptr<platform::OutputFile>* file) {
  std::string key = Key(path);
  if (!ParentExists(key)) return kDosPathNotFound;
  auto it = entries_.find(key);
  if (it != entries_.end()) {
    if (it->second->folder || it->second->read_only) return kDosAccessDenied;
    if (create && !replace) return kDosAccessDenied;
    if (replace) it->second->bytes.clear();
  } else {
    if (!create) return kDosFileNotFound;
    it = entries_.emplace(key, std::make_shared<Entry>(Entry{std::string(path), false, false, {}})).first;
  }
  *file = std::make_unique<FakeOutput>(this, it->second);
  return kDosOk;
}

int FakeFileSystem::CreateNew(std::string_view path, std::unique_ptr<platform::OutputFile>* file) {
  return OpenForWriting(path, true, false, file);
}

int FakeFileSystem::CreateOrReplace(std::string_view path, std::unique_ptr<platform::OutputFile>* file) {
  return OpenForWriting(path, true, true, file);
}

int FakeFileSystem::OpenAppend(std::string_view path, std::unique_ptr<platform::OutputFile>* file) {
  return OpenForWriting(path, false, false, file);
}

int FakeFileSystem::Delete(std::string_view path) {
  std::string key = Key(path);
  auto it = entries_.find(key);
  if (it == entries_.end()) return ParentExists(key) ? kDosFileNotFound : kDosPathNotFound;
  if (it->second->folder || it->second->read_only) return kDosAccessDenied;
  entries_.erase(it);
  return kDosOk;
}

}  // namespace wfy::testing
