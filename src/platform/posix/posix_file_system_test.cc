#include "platform/posix/posix_file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <signal.h>

#include "platform/interruption.h"
#include "platform/io_failure.h"
#include "support/interruption_scope.h"

namespace wfy::platform {
namespace {

namespace fs = std::filesystem;

/// A fresh folder that stands for drive C: for the duration of one test.
class PosixFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "wfy-fs-XXXXXX").string();
    ASSERT_NE(nullptr, ::mkdtemp(pattern.data()));
    root_ = pattern;
    const char* old = std::getenv("WFY_DRIVE_C");
    if (old != nullptr) old_drive_ = old;
    ::setenv("WFY_DRIVE_C", root_.c_str(), 1);
    ::unsetenv("WFY_DRIVE_Q");
  }
  void TearDown() override {
    if (old_drive_) {
      ::setenv("WFY_DRIVE_C", old_drive_->c_str(), 1);
    } else {
      ::unsetenv("WFY_DRIVE_C");
    }
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  std::string Host(const std::string& relative) const { return (fs::path(root_) / relative).string(); }
  void MakeFolder(const std::string& relative) { fs::create_directories(Host(relative)); }
  void MakeFile(const std::string& relative, const std::string& bytes) {
    fs::create_directories(fs::path(Host(relative)).parent_path());
    std::ofstream(Host(relative), std::ios::binary) << bytes;
  }
  std::string Bytes(const std::string& relative) const {
    std::ifstream in(Host(relative), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  std::string Read(std::string_view dos_path) {
    std::string bytes;
    EXPECT_EQ(DosError::kNone, ReadWholeFile(fs_, dos_path, &bytes, 1 << 20)) << dos_path;
    return bytes;
  }

  std::string root_;
  std::optional<std::string> old_drive_;
  PosixFileSystem fs_;
};

TEST_F(PosixFileSystemTest, FindsNamesWrittenInAnyLetterCase) {
  MakeFile("FIDO/NETMAIL/LASTREAD", "last");
  MakeFile("FIDO/NETMAIL/5.MSG", "five");
  MakeFile("LOG/Chat.Log", "chat");
  EXPECT_EQ("last", Read("C:\\fido\\netmail\\lastread"));
  EXPECT_EQ("five", Read("c:\\Fido\\NetMail\\5.msg"));
  EXPECT_EQ("chat", Read("C:LOG\\CHAT.LOG"));
  EXPECT_TRUE(fs_.FileExists("c:\\log\\chat.log"));
  EXPECT_EQ(EntryLookup::kFound, fs_.LookupEntry("C:\\FIDO\\NETMAIL\\5.msg"));
  EXPECT_TRUE(fs_.DirectoryExists("C:\\fido\\netmail\\"));
  // The host path given directly works too.
  EXPECT_EQ("chat", Read(Host("LOG/Chat.Log")));
}

TEST_F(PosixFileSystemTest, ExactNameWinsThenFirstInByteOrder) {
  MakeFile("DUP/chat.log", "lower");
  MakeFile("DUP/Chat.log", "mixed");
  MakeFile("DUP/CHAT.LOG", "upper");
  EXPECT_EQ("lower", Read("C:\\DUP\\chat.log"));
  EXPECT_EQ("mixed", Read("C:\\DUP\\Chat.log"));
  EXPECT_EQ("upper", Read("C:\\DUP\\Chat.Log"));  // "CHAT.LOG" < "Chat.log" < "chat.log"
}

TEST_F(PosixFileSystemTest, ShortNamesFindTheFirstSpellingInByteOrder) {
  MakeFile("SHORT/5.mSg", "later");
  MakeFile("SHORT/5.Msg", "first");
  EXPECT_EQ("first", Read("C:\\SHORT\\5.msg"));  // "5.Msg" < "5.mSg"
  EXPECT_TRUE(fs_.FileExists("C:\\SHORT\\5.MSG"));
  EXPECT_FALSE(fs_.FileExists("C:\\SHORT\\6.msg"));
  const std::string long_name = std::string(70, 'x') + ".msg";  // more letters than a shift has bits
  MakeFile("SHORT/" + std::string(70, 'X') + ".MSG", "capitals");
  EXPECT_EQ("capitals", Read("C:\\SHORT\\" + long_name));
  MakeFile("SHORT/12", "digits only");
  EXPECT_EQ("digits only", Read("C:\\short\\12"));
}

TEST_F(PosixFileSystemTest, WithoutACapitalsSpellingTheFolderDecides) {
  MakeFile("MIX/chat.LOG", "second");
  MakeFile("MIX/Chat.log", "first");
  EXPECT_EQ("first", Read("C:\\MIX\\CHAT.log"));  // "Chat.log" < "chat.LOG"
}

TEST_F(PosixFileSystemTest, FileWithoutWriteBitIsReadOnlyEvenForRoot) {
  MakeFile("LOG/WFY.LOG", "old\r\n");
  ASSERT_TRUE(fs_.FileExists("C:\\LOG\\WFY.LOG"));
  ::chmod(Host("LOG/WFY.LOG").c_str(), 0444);
  EXPECT_FALSE(fs_.FileExists("C:\\LOG\\WFY.LOG"));
  std::unique_ptr<OutputFile> out;
  EXPECT_EQ(DosError::kAccessDenied, fs_.OpenAppend("C:\\LOG\\WFY.LOG", &out));
  EXPECT_EQ(DosError::kAccessDenied, fs_.CreateNew("C:\\LOG\\WFY.LOG", &out));
  EXPECT_EQ(DosError::kAccessDenied, fs_.Delete("C:\\LOG\\WFY.LOG"));
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ("old\r\n", Bytes("LOG/WFY.LOG"));
  // Reading a read-only file is fine.
  EXPECT_EQ("old\r\n", Read("C:\\LOG\\WFY.LOG"));

  ::chmod(Host("LOG/WFY.LOG").c_str(), 0200);  // one write bit is enough
  EXPECT_TRUE(fs_.FileExists("C:\\LOG\\WFY.LOG"));
}

TEST_F(PosixFileSystemTest, FileExistsIsFalseForFoldersAndMissingPaths) {
  MakeFolder("LOG");
  EXPECT_FALSE(fs_.FileExists("C:\\LOG"));
  EXPECT_FALSE(fs_.FileExists("C:\\LOG\\NONE.LOG"));
  EXPECT_FALSE(fs_.FileExists("C:\\NONE\\WFY.LOG"));
  EXPECT_FALSE(fs_.FileExists("Q:\\WFY.LOG"));
  EXPECT_FALSE(fs_.FileExists(""));
}

TEST_F(PosixFileSystemTest, CreateNewKeepsTheNameAsWrittenInTheResolvedFolder) {
  MakeFolder("FIDO/NETMAIL");
  mode_t mask = ::umask(027);
  std::unique_ptr<OutputFile> out;
  ASSERT_EQ(DosError::kNone, fs_.CreateNew("C:\\fido\\netmail\\4.msg", &out));
  ::umask(mask);
  ASSERT_EQ(DosError::kNone, out->Write("AREA"));
  // No buffering: the bytes are in the file before it is closed.
  EXPECT_EQ("AREA", Bytes("FIDO/NETMAIL/4.msg"));
  ASSERT_EQ(DosError::kNone, out->Write(std::string("\0\r\n", 3)));
  EXPECT_EQ(DosError::kNone, out->Close());
  EXPECT_EQ(DosError::kFileNotOpen, out->Write("late"));
  EXPECT_EQ(DosError::kFileNotOpen, out->Close());
  EXPECT_EQ(std::string("AREA\0\r\n", 7), Bytes("FIDO/NETMAIL/4.msg"));
  EXPECT_FALSE(fs::exists(Host("fido/netmail/4.msg")));

  struct stat info;
  ASSERT_EQ(0, ::stat(Host("FIDO/NETMAIL/4.msg").c_str(), &info));
  EXPECT_EQ(0640u, info.st_mode & 0777u);
}

TEST_F(PosixFileSystemTest, CreateNewNeverReplacesAFileInAnyLetterCase) {
  MakeFile("NETMAIL/3.MSG", "keep");
  MakeFolder("NETMAIL/SUB");
  std::unique_ptr<OutputFile> out;
  EXPECT_EQ(DosError::kAccessDenied, fs_.CreateNew("C:\\NETMAIL\\3.MSG", &out));
  EXPECT_EQ(DosError::kAccessDenied, fs_.CreateNew("C:\\netmail\\3.msg", &out));
  EXPECT_EQ(DosError::kAccessDenied, fs_.CreateNew("C:\\NETMAIL\\sub", &out));
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ("keep", Bytes("NETMAIL/3.MSG"));
  EXPECT_FALSE(fs::exists(Host("NETMAIL/3.msg")));
}

TEST_F(PosixFileSystemTest, CreateFailsWithPathNotFoundWhenTheFolderIsMissing) {
  MakeFile("FILE", "x");
  const char* kPaths[] = {"C:\\NONE\\1.MSG", "Q:\\NETMAIL\\1.MSG", "Q:1.MSG", "C:\\FILE\\1.MSG"};
  for (const char* path : kPaths) {
    SCOPED_TRACE(path);
    std::unique_ptr<OutputFile> out;
    EXPECT_EQ(DosError::kPathNotFound, fs_.CreateNew(path, &out));
    EXPECT_EQ(nullptr, out);
  }
  EXPECT_EQ(1, std::distance(fs::directory_iterator(root_), fs::directory_iterator()));
}

TEST_F(PosixFileSystemTest, LookupEntryTellsTheThreeOutcomesApart) {
  MakeFile("NETMAIL/1.MSG", "x");
  MakeFolder("NETMAIL/OLD");
  const struct {
    const char* name;
    const char* path;
    EntryLookup outcome;
  } kCases[] = {
      {"file", "C:\\NETMAIL\\1.MSG", EntryLookup::kFound},
      {"file in other case", "C:\\netmail\\1.msg", EntryLookup::kFound},
      {"folder", "C:\\NETMAIL\\OLD", EntryLookup::kFound},
      {"drive root", "C:\\", EntryLookup::kFound},
      {"missing in existing folder", "C:\\NETMAIL\\2.MSG", EntryLookup::kFileNotFound},
      {"missing in folder of other case", "C:\\netmail\\2.msg", EntryLookup::kFileNotFound},
      {"missing parent", "C:\\NONE\\2.MSG", EntryLookup::kOtherFailure},
      {"parent is a file", "C:\\NETMAIL\\1.MSG\\2.MSG", EntryLookup::kOtherFailure},
      {"unresolved drive", "Q:\\NETMAIL\\1.MSG", EntryLookup::kOtherFailure},
      {"empty text", "", EntryLookup::kOtherFailure},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.outcome, fs_.LookupEntry(c.path));
  }
}

TEST_F(PosixFileSystemTest, DirectoryExistsLeavesTheWorkingDirectoryAlone) {
  MakeFolder("FIDO/NETMAIL");
  MakeFile("FIDO/T-MAIL.CTL", "x");
  char before[4096];
  ASSERT_NE(nullptr, ::getcwd(before, sizeof before));
  const struct {
    const char* name;
    const char* path;
    bool exists;
  } kCases[] = {
      {"folder", "C:\\FIDO\\NETMAIL", true},
      {"folder in other case, trailing backslash", "c:\\fido\\netmail\\", true},
      {"drive", "C:", true},
      {"empty text", "", true},
      {"file", "C:\\FIDO\\T-MAIL.CTL", false},
      {"missing", "C:\\FIDO\\NONE", false},
      {"unresolved drive", "Q:\\FIDO", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.exists, fs_.DirectoryExists(c.path));
  }
  if (::geteuid() != 0) {  // the super-user may enter any folder
    ::chmod(Host("FIDO/NETMAIL").c_str(), 0600);
    EXPECT_FALSE(fs_.DirectoryExists("C:\\FIDO\\NETMAIL"));
    ::chmod(Host("FIDO/NETMAIL").c_str(), 0700);
  }
  char after[4096];
  ASSERT_NE(nullptr, ::getcwd(after, sizeof after));
  EXPECT_STREQ(before, after);
}

TEST_F(PosixFileSystemTest, OpenAppendWritesAtTheEnd) {
  MakeFile("WFY.LOG", "first\r\n");
  std::unique_ptr<OutputFile> out;
  ASSERT_EQ(DosError::kNone, fs_.OpenAppend("c:\\wfy.log", &out));
  ASSERT_EQ(DosError::kNone, out->Write("second\r\n"));
  EXPECT_EQ("first\r\nsecond\r\n", Bytes("WFY.LOG"));
  EXPECT_EQ(DosError::kNone, out->Close());

  EXPECT_EQ(DosError::kFileNotFound, fs_.OpenAppend("C:\\NONE.LOG", &out));
  EXPECT_EQ(DosError::kPathNotFound, fs_.OpenAppend("C:\\NONE\\WFY.LOG", &out));
  EXPECT_EQ(DosError::kPathNotFound, fs_.OpenAppend("Q:\\WFY.LOG", &out));
}

TEST_F(PosixFileSystemTest, OpenReadTellsMissingFileFromMissingFolder) {
  MakeFolder("NETMAIL");
  std::unique_ptr<InputFile> in;
  EXPECT_EQ(DosError::kFileNotFound, fs_.OpenRead("C:\\NETMAIL\\LASTREAD", &in));
  EXPECT_EQ(DosError::kPathNotFound, fs_.OpenRead("C:\\NONE\\LASTREAD", &in));
  EXPECT_EQ(DosError::kPathNotFound, fs_.OpenRead("Q:\\LASTREAD", &in));
  EXPECT_EQ(DosError::kAccessDenied, fs_.OpenRead("C:\\NETMAIL", &in));
  EXPECT_EQ(nullptr, in);

  MakeFile("NETMAIL/LASTREAD", "ab");
  ASSERT_EQ(DosError::kNone, fs_.OpenRead("C:\\NETMAIL\\LASTREAD", &in));
  char buffer[8];
  std::size_t got = 0;
  EXPECT_EQ(DosError::kNone, in->Read(buffer, sizeof buffer, &got));
  EXPECT_EQ(2u, got);
  EXPECT_EQ(DosError::kNone, in->Read(buffer, sizeof buffer, &got));
  EXPECT_EQ(0u, got);
  EXPECT_EQ(DosError::kNone, in->Close());
  EXPECT_EQ(DosError::kFileNotOpen, in->Read(buffer, sizeof buffer, &got));
}

TEST_F(PosixFileSystemTest, DeleteRemovesTheFileInAnyLetterCase) {
  MakeFile("$$$.$$$", "x");
  MakeFolder("SUB");
  EXPECT_EQ(DosError::kNone, fs_.Delete("C:\\$$$.$$$"));
  EXPECT_FALSE(fs::exists(Host("$$$.$$$")));
  EXPECT_EQ(DosError::kFileNotFound, fs_.Delete("C:\\$$$.$$$"));
  EXPECT_EQ(DosError::kPathNotFound, fs_.Delete("C:\\NONE\\$$$.$$$"));
  EXPECT_EQ(DosError::kAccessDenied, fs_.Delete("C:\\SUB"));
  EXPECT_TRUE(fs::is_directory(Host("SUB")));

  MakeFile("TEMP.TXT", "x");
  EXPECT_EQ(DosError::kNone, fs_.Delete("C:\\temp.txt"));
  EXPECT_FALSE(fs::exists(Host("TEMP.TXT")));
}


const struct {
  const char* name;
  TemporaryFiles kind;
} kTemporaryFileKinds[] = {{"unnamed files", TemporaryFiles::kUnnamedWhereSupported},
                           {"named files (fallback)", TemporaryFiles::kNamedOnly}};

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(PosixFileSystemTest, AsideFileShowsOnlyWhenPublishedAndThenWhole) {
  for (const auto& kind : kTemporaryFileKinds) {
    SCOPED_TRACE(kind.name);
    fs::remove_all(Host("NETMAIL"));
    MakeFolder("NETMAIL");
    PosixFileSystem real(ProcessEnvironment(), kind.kind);
    mode_t mask = ::umask(027);
    std::unique_ptr<AsideFile> aside;
    ASSERT_EQ(DosError::kNone, real.CreateAside("C:\\netmail\\", &aside));
    ::umask(mask);
    ASSERT_EQ(DosError::kNone, aside->Write("header"));
    ASSERT_EQ(DosError::kNone, aside->Write(std::string("\0body\r\n", 7)));
    std::vector<std::string> while_written = Names(Host("NETMAIL"));
    if (kind.kind == TemporaryFiles::kNamedOnly) {
      // One file that no "*.msg" pattern matches.
      ASSERT_EQ(1u, while_written.size());
      EXPECT_TRUE(while_written[0].starts_with(".wfy-")) << while_written[0];
      EXPECT_TRUE(while_written[0].ends_with(".tmp")) << while_written[0];
    } else {
      EXPECT_EQ(std::vector<std::string>{}, while_written);
    }
    bool taken = true;
    ASSERT_EQ(DosError::kNone, aside->Publish("C:\\netmail\\1.msg", &taken));
    EXPECT_FALSE(taken);
    EXPECT_EQ(std::vector<std::string>{"1.msg"}, Names(Host("NETMAIL")));
    EXPECT_EQ(std::string("header\0body\r\n", 13), Bytes("NETMAIL/1.msg"));
    struct stat info;
    ASSERT_EQ(0, ::stat(Host("NETMAIL/1.msg").c_str(), &info));
    EXPECT_EQ(0640u, info.st_mode & 0777u);
    EXPECT_EQ(DosError::kFileNotOpen, aside->Write("late"));
    EXPECT_EQ(DosError::kFileNotOpen, aside->Publish("C:\\netmail\\2.msg", &taken));
  }
}

TEST_F(PosixFileSystemTest, PublishNeverReplacesANameInAnyLetterCase) {
  for (const auto& kind : kTemporaryFileKinds) {
    SCOPED_TRACE(kind.name);
    fs::remove_all(Host("NETMAIL"));
    MakeFile("NETMAIL/2.MSG", "keep");
    MakeFile("NETMAIL/3.msg", "keep too");
    PosixFileSystem real(ProcessEnvironment(), kind.kind);
    std::unique_ptr<AsideFile> aside;
    ASSERT_EQ(DosError::kNone, real.CreateAside("C:\\NETMAIL", &aside));
    ASSERT_EQ(DosError::kNone, aside->Write("mine"));
    for (const char* taken_name : {"C:\\NETMAIL\\2.msg", "C:\\NETMAIL\\3.msg"}) {
      bool taken = false;
      ASSERT_EQ(DosError::kNone, aside->Publish(taken_name, &taken));
      EXPECT_TRUE(taken) << taken_name;
    }
    bool taken = true;
    ASSERT_EQ(DosError::kNone, aside->Publish("C:\\NETMAIL\\4.msg", &taken));
    EXPECT_FALSE(taken);
    EXPECT_EQ("keep", Bytes("NETMAIL/2.MSG"));
    EXPECT_EQ("keep too", Bytes("NETMAIL/3.msg"));
    EXPECT_EQ("mine", Bytes("NETMAIL/4.msg"));
    EXPECT_EQ((std::vector<std::string>{"2.MSG", "3.msg", "4.msg"}), Names(Host("NETMAIL")));
  }
}

TEST_F(PosixFileSystemTest, DroppedAsideFileLeavesNothing) {
  MakeFolder("NETMAIL");
  for (const auto& kind : kTemporaryFileKinds) {
    SCOPED_TRACE(kind.name);
    PosixFileSystem real(ProcessEnvironment(), kind.kind);
    std::unique_ptr<AsideFile> aside;
    ASSERT_EQ(DosError::kNone, real.CreateAside("C:\\NETMAIL", &aside));
    ASSERT_EQ(DosError::kNone, aside->Write("half a message"));
    aside.reset();
    EXPECT_EQ(std::vector<std::string>{}, Names(Host("NETMAIL")));
    std::unique_ptr<AsideFile> none;
    EXPECT_EQ(DosError::kPathNotFound, real.CreateAside("C:\\NONE", &none));
    EXPECT_EQ(DosError::kPathNotFound, real.CreateAside("Q:\\NETMAIL", &none));
    EXPECT_EQ(nullptr, none);
  }
}

TEST_F(PosixFileSystemTest, ScratchFileIsReadBackAndHasNoName) {
  char before[4096];
  ASSERT_NE(nullptr, ::getcwd(before, sizeof before));
  ASSERT_EQ(0, ::chdir(root_.c_str()));
  MakeFile("$$$.$$$", "someone else's");
  for (const auto& kind : kTemporaryFileKinds) {
    SCOPED_TRACE(kind.name);
    PosixFileSystem real(ProcessEnvironment(), kind.kind);
    std::unique_ptr<ScratchFile> scratch;
    ASSERT_EQ(DosError::kNone, real.CreateScratch(&scratch));
    EXPECT_EQ(std::vector<std::string>{"$$$.$$$"}, Names(root_));
    ASSERT_EQ(DosError::kNone, scratch->Write("line one\r\n"));
    ASSERT_EQ(DosError::kNone, scratch->Write("---\r\n"));
    ASSERT_EQ(DosError::kNone, scratch->Rewind());
    std::string back;
    char buffer[4];
    for (std::size_t got = 1; got != 0;) {
      ASSERT_EQ(DosError::kNone, scratch->Read(buffer, sizeof buffer, &got));
      back.append(buffer, got);
    }
    EXPECT_EQ("line one\r\n---\r\n", back);
    EXPECT_EQ(DosError::kNone, scratch->Close());
    EXPECT_EQ(DosError::kFileNotOpen, scratch->Write("late"));
    EXPECT_EQ(std::vector<std::string>{"$$$.$$$"}, Names(root_));
    EXPECT_EQ("someone else's", Bytes("$$$.$$$"));
  }
  ASSERT_EQ(0, ::chdir(before));
}

TEST_F(PosixFileSystemTest, AppendFollowsOnlyOurOwnLink) {
  MakeFile("REAL.LOG", "real\r\n");
  ASSERT_EQ(0, ::symlink(Host("REAL.LOG").c_str(), Host("OWN.LOG").c_str()));
  std::unique_ptr<OutputFile> out;
  ASSERT_EQ(DosError::kNone, fs_.OpenAppend("C:\\OWN.LOG", &out));
  ASSERT_EQ(DosError::kNone, out->Write("ours\r\n"));
  EXPECT_EQ("real\r\nours\r\n", Bytes("REAL.LOG"));

  ASSERT_EQ(0, ::symlink(Host("REAL.LOG").c_str(), Host("THEIRS.LOG").c_str()));
  if (::lchown(Host("THEIRS.LOG").c_str(), 65534, 65534) != 0) GTEST_SKIP() << "cannot give a link away";
  out.reset();
  EXPECT_EQ(DosError::kAccessDenied, fs_.OpenAppend("C:\\THEIRS.LOG", &out));
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ("real\r\nours\r\n", Bytes("REAL.LOG"));
}

TEST_F(PosixFileSystemTest, FolderThatCannotBeFlushedIsADiskWriteError) {
  MakeFile("FILE", "not a folder");
  for (const char* folder : {"C:\\NONE", "C:\\FILE", "Q:\\NETMAIL"}) {
    SCOPED_TRACE(folder);
    EXPECT_EQ(DosError::kDiskWriteError, fs_.FlushFolder(folder));
  }
}

TEST_F(PosixFileSystemTest, PendingInterruptionStopsTheNextOperationOnce) {
  MakeFile("NETMAIL/LASTREAD", "ab");
  std::unique_ptr<InputFile> in;
  ASSERT_EQ(DosError::kNone, fs_.OpenRead("C:\\NETMAIL\\LASTREAD", &in));
  testing::InterruptionScope sigterm(SIGTERM);
  char buffer[2];
  std::size_t got = 0;
  try {
    (void)in->Read(buffer, sizeof buffer, &got);
    ADD_FAILURE() << "no Interrupted";
  } catch (const Interrupted& interruption) {
    EXPECT_EQ(SIGTERM, interruption.signal);
  }
  // The run's clean-up goes on undisturbed.
  EXPECT_EQ(DosError::kNone, in->Read(buffer, sizeof buffer, &got));
  EXPECT_TRUE(fs_.FileExists("C:\\NETMAIL\\LASTREAD"));
  EXPECT_EQ(SIGTERM, InterruptionSignal());
}

TEST(PosixFileSystem, TakesTheDriveTableFromTheGivenEnvironment) {
  std::string pattern = (fs::temp_directory_path() / "wfy-env-XXXXXX").string();
  ASSERT_NE(nullptr, ::mkdtemp(pattern.data()));
  std::ofstream(pattern + "/X.TXT") << "x";
  PosixFileSystem with_d([&](const char* name) -> const char* {
    return std::string_view(name) == "WFY_DRIVE_D" ? pattern.c_str() : nullptr;
  });
  EXPECT_TRUE(with_d.FileExists("D:\\x.txt"));
  EXPECT_FALSE(with_d.FileExists("C:\\x.txt"));
  fs::remove_all(pattern);
}

}  // namespace
}  // namespace wfy::platform
