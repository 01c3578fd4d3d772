// Messages from our writer, read by a real FidoNet tosser (Debian package
// "crashmail"): it exports them from a *.MSG netmail folder into type-2
// packets, and what it logged and packed must show our names, subject,
// addresses (points included) and text unchanged.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "netmail/chat_transcript.h"
#include "netmail/msg_header.h"
#include "netmail/netmail_writer.h"
#include "platform/dos_text.h"
#include "support/fake_host.h"

namespace wfy::netmail {
namespace {

namespace fs = std::filesystem;
using e2e::ReadFile;
using e2e::TempDir;
using e2e::WriteFile;

constexpr const char* kNetmailFolder = "C:\\FIDO\\NETMAIL";
// Code page 866 for "Иван", to show the bytes travel untouched.
constexpr const char* kPartnerName = "Sergey \x88\xA2\xA0\xAD";

std::string FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (dir.empty()) continue;
    fs::path candidate = fs::path(dir) / program;
    if (::access(candidate.c_str(), X_OK) == 0 && fs::is_regular_file(candidate)) return candidate.string();
  }
  return "";
}

std::uint16_t Word(const std::string& bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes.at(offset)) |
                                    static_cast<unsigned char>(bytes.at(offset + 1)) << 8);
}

// One message of a type-2 packet, with the packet header's addresses.
struct PackedMessage {
  std::uint16_t packet_dest_zone, packet_dest_net, packet_dest_node, packet_dest_point;
  std::uint16_t orig_node, dest_node, orig_net, dest_net, attribute;
  std::string date, to_name, from_name, subject, text;
};

// Reads a type-2 packet: a 58-byte header, then packed messages (type 2, six
// words, then null-terminated date, to, from, subject and text) up to a zero word.
std::vector<PackedMessage> ReadPacket(const std::string& bytes) {
  std::vector<PackedMessage> messages;
  if (bytes.size() < 58) {
    ADD_FAILURE() << "packet shorter than its header";
    return messages;
  }
  std::size_t pos = 58;
  auto cstring = [&](std::string* out) {
    std::size_t end = bytes.find('\0', pos);
    if (end == std::string::npos) throw std::runtime_error("unterminated string in packet");
    *out = bytes.substr(pos, end - pos);
    pos = end + 1;
  };
  while (pos + 2 <= bytes.size() && Word(bytes, pos) == 2) {
    PackedMessage m{};
    m.packet_dest_net = Word(bytes, 22);
    m.packet_dest_node = Word(bytes, 2);
    m.packet_dest_zone = Word(bytes, 48);
    m.packet_dest_point = Word(bytes, 52);
    m.orig_node = Word(bytes, pos + 2);
    m.dest_node = Word(bytes, pos + 4);
    m.orig_net = Word(bytes, pos + 6);
    m.dest_net = Word(bytes, pos + 8);
    m.attribute = Word(bytes, pos + 10);
    pos += 14;
    cstring(&m.date);
    cstring(&m.to_name);
    cstring(&m.from_name);
    cstring(&m.subject);
    cstring(&m.text);
    messages.push_back(m);
  }
  EXPECT_EQ(std::string(2, '\0'), bytes.substr(pos, 2)) << "packet end";
  return messages;
}

struct Tossed {
  std::string log;                     // crashmail's log
  std::vector<PackedMessage> packed;   // every message of every packet it wrote
};

// Puts the messages into a *.MSG netmail area as 2.msg, 3.msg, ... (the
// tosser never exports 1.msg), and has crashmail export them into packets.
// The messages must carry the Local bit, or it leaves them alone.
Tossed Toss(const fs::path& root, const std::vector<std::string>& messages) {
  Tossed result;
  const std::string crashmail = FindOnPath("crashmail");
  EXPECT_FALSE(crashmail.empty()) << "crashmail is not installed (Debian package \"crashmail\")";
  if (crashmail.empty()) return result;
  for (const char* dir : {"netmail", "bad", "in", "out", "tmp", "pkt"}) fs::create_directory(root / dir);
  for (std::size_t i = 0; i < messages.size(); ++i)
    WriteFile(root / "netmail" / (std::to_string(i + 2) + ".msg"), messages[i]);

  // The tosser's own address is one no message goes to, so it packs them all
  // instead of keeping them; the filter logs how it read each header.
  const std::string r = root.string();
  std::ofstream prefs(root / "crashmail.prefs");
  prefs << "SYSOP \"Interop Test\"\n"
        << "LOGFILE \"" << r << "/crashmail.log\"\n"
        << "LOGLEVEL 6\n"
        << "DUPEFILE \"" << r << "/dupes\" 200\n"
        << "STATSFILE \"" << r << "/stats\"\n"
        << "INBOUND \"" << r << "/in\"\n"
        << "OUTBOUND \"" << r << "/out\"\n"
        << "TEMPDIR \"" << r << "/tmp\"\n"
        << "CREATEPKTDIR \"" << r << "/tmp\"\n"
        << "PACKETDIR \"" << r << "/pkt\"\n"
        << "AKA 9:9999/9999.0\n"
        << "DOMAIN \"FidoNet\"\n"
        << "ROUTE \"*:*/*.*\" \"*:*/*.*\" 9:9999/9999.0\n"
        << "FILTER TYPE=NETMAIL and SOURCE=EXPORTED\n"
        << "WRITELOG \"WFY|%f|%o|%t|%d|%s|%x|\"\n"
        << "NETMAIL \"NETMAIL\" 9:9999/9999.0 MSG \"" << r << "/netmail\"\n"
        << "AREA \"BAD\" 9:9999/9999.0 MSG \"" << r << "/bad\"\n";
  prefs.close();

  const std::string command = "'" + crashmail + "' SETTINGS '" + r + "/crashmail.prefs' SCAN > '" + r +
                              "/stdout.txt' 2>&1";
  EXPECT_EQ(0, std::system(command.c_str())) << ReadFile(root / "stdout.txt");
  result.log = ReadFile(root / "crashmail.log");
  // Mail for another zone goes to a sibling outbound ("out.001"); unpacked
  // netmail packets end in ".out".
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".out") continue;
    for (const PackedMessage& m : ReadPacket(ReadFile(entry.path()))) result.packed.push_back(m);
  }
  return result;
}

TEST(CrashmailInterop, TosserExportsOurMessagesUnchanged) {
  // Two messages into the fake folder: lastread 1 makes them 2.msg and 3.msg,
  // since the tosser never exports 1.msg.
  support::FakeFileSystem memory;
  memory.AddFolder(kNetmailFolder);
  memory.AddFile("C:\\FIDO\\NETMAIL\\lastread", std::string("\x01\x00", 2));

  memory.AddFile("chat.txt", "Hello, Ivan!\r\n * note line\r\n\r\n[09:01] bye\r\n---\r\n");
  auto chat_input = platform::OpenForReading(memory, "chat.txt");
  platform::DosTextReader chat(*chat_input, "chat.txt");
  MessageNumbers numbers;
  ASSERT_EQ(0, PostChatTranscript(memory, numbers, kNetmailFolder,
                                  {.partner_name = kPartnerName,
                                   .partner_address = "2:461/77.9",
                                   .sysop_name = "Ivan Sysop",
                                   .own_aka = "2:461/1.3",
                                   .date_text = "05/11",
                                   .chat_time = "14:22:00",
                                   .year = 2026},
                                  chat));

  std::unique_ptr<MessageText> notice =
      CreateNetmail(memory, numbers, kNetmailFolder,
                    {.from_name = "Wordferry v6.0", .from_address = "2:461/77", .to_name = "Wordferry Robot",
                     .to_address = "1:32767/1", .subject = "New User!", .date_text = "05/11", .time_text = "09:05:07",
                     .year = 2026, .attribute = 257});
  ASSERT_NE(nullptr, notice);
  notice->WriteLine("Sysop: Ivan Sysop");
  notice->WriteLine("--- Wordferry v6.0");
  ASSERT_TRUE(notice->PublishUnderFreeNumber());

  std::string chat_msg = memory.Contents("C:\\FIDO\\NETMAIL\\2.msg");
  std::string notice_msg = memory.Contents("C:\\FIDO\\NETMAIL\\3.msg");
  ASSERT_GT(chat_msg.size(), kMsgHeaderSize);
  ASSERT_GT(notice_msg.size(), kMsgHeaderSize);
  // The tosser exports only local messages; a chat transcript is private only.
  chat_msg[187] = static_cast<char>(chat_msg[187] | 1);

  TempDir temp;
  const Tossed tossed = Toss(temp.path(), {chat_msg, notice_msg});
  const std::string& log = tossed.log;
  // How the tosser read each header: from name, origin, to name, destination,
  // subject and date.
  std::map<std::string, std::string> seen;  // from name -> the rest of the line
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    std::size_t at = line.find("WFY|");
    if (at == std::string::npos) continue;
    std::string fields = line.substr(at + 4);
    std::size_t bar = fields.find('|');
    seen[fields.substr(0, bar)] = fields.substr(bar + 1);
  }
  EXPECT_EQ((std::map<std::string, std::string>{
                {kPartnerName, "2:461/77.9|Ivan Sysop|2:461/1.3|T-Mail Chat|05 Nov 26  14:22:00|"},
                {"Wordferry v6.0", "2:461/77|Wordferry Robot|1:32767/1|New User!|05 Nov 26  09:05:07|"}}),
            seen)
      << log;

  // What it packed: the same names and subject, the nets and nodes of our
  // header, the destination zone and point in the packet header, and our
  // whole text part followed only by its own kludge lines.
  std::map<std::string, PackedMessage> packed;  // by to name
  for (const PackedMessage& m : tossed.packed) packed[m.to_name] = m;
  ASSERT_EQ(2u, packed.size()) << log;

  const PackedMessage& to_sysop = packed["Ivan Sysop"];
  EXPECT_EQ(kPartnerName, to_sysop.from_name);
  EXPECT_EQ("T-Mail Chat", to_sysop.subject);
  EXPECT_EQ("05 Nov 26  14:22:00", to_sysop.date);
  EXPECT_EQ(461, to_sysop.orig_net);
  EXPECT_EQ(77, to_sysop.orig_node);
  EXPECT_EQ(461, to_sysop.dest_net);
  EXPECT_EQ(1, to_sysop.dest_node);
  EXPECT_EQ(1, to_sysop.attribute & 1) << "private";
  EXPECT_EQ(2, to_sysop.packet_dest_zone);
  EXPECT_EQ(3, to_sysop.packet_dest_point);

  const PackedMessage& to_robot = packed["Wordferry Robot"];
  EXPECT_EQ("Wordferry v6.0", to_robot.from_name);
  EXPECT_EQ("New User!", to_robot.subject);
  EXPECT_EQ(461, to_robot.orig_net);
  EXPECT_EQ(77, to_robot.orig_node);
  EXPECT_EQ(32767, to_robot.dest_net);
  EXPECT_EQ(1, to_robot.dest_node);
  EXPECT_EQ(1, to_robot.packet_dest_zone);
  EXPECT_EQ(0, to_robot.packet_dest_point);

  const struct {
    const char* name;
    const PackedMessage& packed;
    std::string ours;
  } kTexts[] = {
      {"chat transcript", to_sysop,
       "\x01INTL 2:461/1 2:461/77\r\n\x01TOPT 3\r\n\x01" "FMPT 9\r\n\x01PID: Wordferry v6.0\r\n"
       "\r\nHello, Ivan!\r\n * note line\r\n\r\n[09:01] bye\r\n\r\n--- Wordferry v6.0\r\n"},
      {"notice", to_robot,
       "\x01INTL 1:32767/1 2:461/77\r\n\x01PID: Wordferry v6.0\r\nSysop: Ivan Sysop\r\n--- Wordferry v6.0\r\n"},
  };
  for (const auto& t : kTexts) {
    SCOPED_TRACE(t.name);
    ASSERT_EQ(t.ours, t.packed.text.substr(0, t.ours.size()));
    std::istringstream added(t.packed.text.substr(t.ours.size()));
    for (std::string line; std::getline(added, line, '\r');) {
      if (!line.empty()) {
        EXPECT_EQ('\x01', line[0]) << "the tosser added more than a kludge: " << line;
      }
    }
  }
}

// A whole run of the program on the bundled example node: the messages it
// leaves in the inbound folder are read by the tosser with the right names,
// addresses and text.
TEST(CrashmailInterop, TosserReadsAWholeExampleRun) {
  TempDir temp;
  const fs::path node = fs::path(temp.path()) / "c";
  fs::copy(std::string(WFY_SOURCE_DIR) + "/examples/node", node, fs::copy_options::recursive);
  e2e::RunResult run = e2e::RunWfy(temp.path(), {"C:\\TMAIL\\T-MAIL.CTL", "14/06"},
                                   {{"WFY_DRIVE_C", node.string()}, {"LC_ALL", "C"}});
  ASSERT_EQ(0, run.exit_status) << run.out << run.err;

  std::vector<std::string> messages;
  for (const char* name : {"1.msg", "2.msg"}) {
    std::string message = ReadFile(node / "TMAIL" / "NETMAIL" / name);
    ASSERT_GT(message.size(), kMsgHeaderSize) << name;
    EXPECT_EQ(1, message[186]) << name << ": private";
    message[187] = static_cast<char>(message[187] | 1);  // local, so that it is exported
    messages.push_back(message);
  }
  EXPECT_FALSE(fs::exists(node / "TMAIL" / "NETMAIL" / "3.msg"));

  fs::create_directory(temp / "toss");
  const Tossed tossed = Toss(temp / "toss", messages);
  std::map<std::string, PackedMessage> packed;  // by from name
  for (const PackedMessage& m : tossed.packed) packed[m.from_name] = m;
  ASSERT_EQ(2u, packed.size()) << tossed.log;

  const struct {
    const char* from;
    int orig_net, orig_node, dest_net, dest_node;
    std::string text;
  } kExpected[] = {
      {"Pavel Orlov", 5020, 1234, 5020, 9999,
       "\x01INTL 2:5020/9999 2:5020/1234\r\n\x01PID: Wordferry v6.0\r\n\r\n"
       "Morning, Pavel. What's up?\r\n[Pavel Orlov]\r\nThe nodelist update failed twice last night.\r\n"
       "Could you check the outbound for 2:5020/1234?\r\n[Sergey Lebedev]\r\nWill do after lunch.\r\n\r\n"
       "--- Wordferry v6.0\r\n"},
      {"Olga Vetrova", 463, 77, 463, 211,
       "\x01INTL 2:463/211 2:463/77\r\n\x01PID: Wordferry v6.0\r\n\r\n"
       "Hi Sergey, you seem to be away.\r\nPlease hold the echomail for my point while I move house.\r\n"
       "Thanks!\r\n\r\n--- Wordferry v6.0\r\n"},
  };
  for (const auto& e : kExpected) {
    SCOPED_TRACE(e.from);
    ASSERT_EQ(1u, packed.count(e.from));
    const PackedMessage& m = packed[e.from];
    EXPECT_EQ("Sergey Lebedev", m.to_name);
    EXPECT_EQ("T-Mail Chat", m.subject);
    EXPECT_EQ(e.orig_net, m.orig_net);
    EXPECT_EQ(e.orig_node, m.orig_node);
    EXPECT_EQ(e.dest_net, m.dest_net);
    EXPECT_EQ(e.dest_node, m.dest_node);
    EXPECT_EQ(2, m.packet_dest_zone);
    EXPECT_EQ(e.text, m.text.substr(0, e.text.size()));
  }
}

}  // namespace
}  // namespace wfy::netmail
