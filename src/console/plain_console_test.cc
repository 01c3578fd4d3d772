/*
 * Checks what the plain console sends to its two sinks. The fixture collects both streams in
 * strings; tests that need a failing sink, UTF-8 or a terminal build a console of their own.
 * Together they show that screen text goes to standard output only, that failure and stop lines go
 * to standard error, and that a failed write there is swallowed while an interruption passes
 * through.
 */
#include "console/plain_console.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "platform/interruption.h"
#include "platform/io_failure.h"
#include "support/cp866_tables.h"
#include "support/interruption_scope.h"

namespace wfy::console {
namespace {

class PlainConsoleTest : public ::testing::Test {
 protected:
  std::string out_;
  std::string errors_;
  // Declared after the two strings, so they are built before the sinks that append to them and
  // destroyed after them.
  PlainConsole console_{[this](std::string_view bytes) { out_ += bytes; },
                        [this](std::string_view bytes) { errors_ += bytes; }, GlyphTable::PassThrough(),
                        PlainConsole::Output::kNotTerminal};
};

// Mixes text with reset, colour, window and cursor calls, which must leave no trace: the cursor
// move before "OK!" neither breaks the line nor adds a byte.
TEST_F(PlainConsoleTest, SendsExactlyTheTextWithLfLineEnds) {
  console_.ResetScreen();
  console_.SetBackgroundColor(0);
  console_.SetTextColor(14);
  console_.Write(" \xB3[-------=\xF0\xB3 Wordferry");
  console_.WriteLineEnd();
  console_.SetWindow(2, 4, 80, 23);
  console_.SetTextColor(9);
  console_.Write("Checking date... ");
  console_.Write("");
  console_.GotoXY(1, 3);
  console_.Write("OK!");
  console_.WriteLineEnd();
  const std::string long_line(200, 'x');  // never wrapped
  console_.Write(long_line);
  console_.WriteLineEnd();
  console_.WriteLineEnd();
  console_.Finish();
  EXPECT_EQ(" \xB3[-------=\xF0\xB3 Wordferry\nChecking date... OK!\n" + long_line + "\n\n", out_);
  EXPECT_EQ(std::string::npos, out_.find('\x1b'));
  EXPECT_EQ("", errors_);
}

// The text holds a terminal sequence that sets the window title. Without its escape and BEL bytes
// it is only text. The LF inside the text becomes "?" as well, since only WriteLineEnd may end a
// line.
TEST_F(PlainConsoleTest, ControlBytesBecomeQuestionMarks) {
  console_.Write("Vasya\x1b]0;owned\x07 says\rhi\nthere\x7f");
  EXPECT_EQ("Vasya?]0;owned? says?hi?there?", out_);
}

TEST_F(PlainConsoleTest, IoFailureGoesToStandardErrorOnly) {
  console_.Write("Creating MSG... ");
  console_.ReportIoFailure("I/O error 5 (access denied) creating C:\\FIDO\\NETMAIL\\3.msg");
  // The line begun on standard output stays open; the report adds neither text nor a line end to
  // it.
  EXPECT_EQ("Creating MSG... ", out_);
  EXPECT_EQ("I/O error 5 (access denied) creating C:\\FIDO\\NETMAIL\\3.msg\n", errors_);
}

TEST(PlainConsole, ConvertsToUtf8WhenAsked) {
  std::string out;
  PlainConsole console([&](std::string_view bytes) { out += bytes; }, [](std::string_view) {},
                       GlyphTable::Utf8(), PlainConsole::Output::kTerminal);
  console.Write("\x80\xB3");
  // Two bytes in give five bytes out, 2 for the letter and 3 for the box line, or one "?" each
  // when the system cannot convert them.
  EXPECT_EQ(support::SystemHasCp866Tables() ? "\xD0\x90\xE2\x94\x82" : "??", out);
}

// Both calls end in the same write to standard error, whose sink throws here. The console must be
// set to kNotTerminal, or CopyToStandardError would return before it reaches the sink.
TEST(PlainConsole, ReportIoFailureSwallowsAFailingStandardError) {
  PlainConsole console([](std::string_view) {},
                       [](std::string_view) {
                         throw platform::IoFailure(platform::DosError::kDiskWriteError, "writing", "standard error");
                       },
                       GlyphTable::PassThrough(), PlainConsole::Output::kNotTerminal);
  EXPECT_NO_THROW(console.ReportIoFailure("I/O error 101 (disk write error) writing WFY.LOG"));
  EXPECT_NO_THROW(console.CopyToStandardError("Cannot find t-mail language file!"));
}

// A signal that arrives while standard error waits for room (a pipe nobody
// reads) is thrown there, as the host's sink does: it must end the run, not
// be taken for a failed write.
TEST(PlainConsole, InterruptionWhileWritingToStandardErrorGoesOn) {
  const struct {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing; the console is
    // passed in, as each case builds its own.
    void (*write)(PlainConsole&);
  } kCases[] = {
      {"a stop line", [](PlainConsole& console) { console.CopyToStandardError("Error! :("); }},
      {"an I/O failure line", [](PlainConsole& console) { console.ReportIoFailure("I/O error 5 (access denied)"); }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    support::InterruptionScope interruption;
    PlainConsole console([](std::string_view) {},
                         [](std::string_view) {
                           // These two calls make the sink throw Interrupted while WriteError is
                           // inside its try block. It gets out because only IoFailure is caught
                           // there; a wider handler would break this test.
                           platform::SimulateInterruption(SIGTERM);
                           platform::CheckInterrupted();
                         },
                         GlyphTable::PassThrough(), PlainConsole::Output::kNotTerminal);
    try {
      c.write(console);
      // Reached only when the write returned normally, that is, when the exception got lost on the
      // way.
      ADD_FAILURE() << "the interruption was swallowed";
    } catch (const platform::Interrupted& interrupted) {
      EXPECT_EQ(SIGTERM, interrupted.signal);
    }
  }
}

// A scheduler that drops standard output still records the line; a reader
// of a terminal already sees it there.
TEST(PlainConsole, StopLinesReachStandardErrorOnlyWhenOutputIsNoTerminal) {
  for (auto output : {PlainConsole::Output::kNotTerminal, PlainConsole::Output::kTerminal}) {
    SCOPED_TRACE(output == PlainConsole::Output::kTerminal ? "terminal" : "not a terminal");
    std::string out, errors;
    PlainConsole console([&](std::string_view bytes) { out += bytes; },
                         [&](std::string_view bytes) { errors += bytes; }, GlyphTable::PassThrough(), output);
    console.Write("Cannot find t-mail language file!");
    console.WriteLineEnd();
    // The caller has already put the line on the screen, so this call must not send it to standard
    // output again: `out` holds it once in both cases.
    console.CopyToStandardError("Cannot find t-mail language file!");
    EXPECT_EQ("Cannot find t-mail language file!\n", out);
    // The line end in the copy is added by the console, not by the caller.
    EXPECT_EQ(output == PlainConsole::Output::kTerminal ? "" : "Cannot find t-mail language file!\n", errors);
  }
}

}  // namespace
}  // namespace wfy::console
