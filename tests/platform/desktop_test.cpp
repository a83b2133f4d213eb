/*
 * Checks how addresses and file names become URLs, and what reaches the desktop when one is
 * opened. The URL tests compare finished strings, from Windows-1252 input to percent-encoded
 * UTF-8. The action tests either collect calls in a DesktopRecord, which has to be registered
 * before the calls and taken away before it goes out of scope, or start a real program and watch
 * for the file it makes.
 */
#include "platform/desktop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <utility>

#include "platform/clock.h"
#include "platform/sound.h"
#include "tests/support/tempdir.h"

namespace calvenor::platform {
namespace {

TEST(DesktopUrls, MailtoDraftIsPercentEncoded) {
  const std::pair<std::pair<const char*, const char*>, const char*> cases[] = {
      // The empty-subject draft the contact commands open.
      {{"anna@example.com", " "}, "mailto:anna@example.com?Subject=%20&Body="},
      {{"a.b+c@x.org", "Caf\xE9 & tea?"}, "mailto:a.b+c@x.org?Subject=Caf%C3%A9%20%26%20tea%3F&Body="},
      // An address cannot add header fields or a fragment.
      {{"x@y.z?cc=evil@w.z&bcc=q#f", ""}, "mailto:x@y.z%3Fcc%3Devil@w.z%26bcc%3Dq%23f?Subject=&Body="},
      {{"two@a.b,three@c.d", "100%"}, "mailto:two@a.b,three@c.d?Subject=100%25&Body="},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(MailtoUrl(in.first, in.second, ""), out) << in.first;
  // Bytes are converted to UTF-8 before encoding: 0x80 is the euro sign, which becomes E2 82 AC.
  // The line break stays CR LF as %0D%0A.
  EXPECT_EQ(MailtoUrl("a@b.c", "Bill", "Line 1\r\nLine 2 \x80"),
            "mailto:a@b.c?Subject=Bill&Body=Line%201%0D%0ALine%202%20%E2%82%AC");
}

TEST(DesktopUrls, WebAddressesOnlyAndSafelyEncoded) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://example.com/a?b=c&d=e#f", "http://example.com/a?b=c&d=e#f"},
      {"HTTPS://Example.com", "HTTPS://Example.com"},
      {"  www.example.com/x y  ", "http://www.example.com/x%20y"},
      {"WWW.EXAMPLE.COM", "http://WWW.EXAMPLE.COM"},
      {"http://x.com/caf\xE9", "http://x.com/caf%C3%A9"},
      {"http://x.com/\"<script>\"", "http://x.com/%22%3Cscript%3E%22"},
      {"http://x.com/50%25/100%", "http://x.com/50%25/100%25"},
      {"file:///etc/passwd", ""},
      {"javascript:alert(1)", ""},
      {"/usr/bin/xterm", ""},
      {"ftp://x.com", ""},
      {"", ""},
  };
  // An escape already there is kept and a bare percent sign is encoded, so 50%25/100% ends in
  // 100%25. An empty result means the address was refused, and OpenUrl turns an empty URL down
  // too.
  for (auto [in, out] : cases) EXPECT_EQ(WebUrl(in), out) << in;
}

TEST(DesktopUrls, FileUrlIsAbsoluteAndEncoded) {
  EXPECT_EQ(FileUrl("/data/Letters/Caf\xE9 #1.txt"), "file:///data/Letters/Caf%C3%A9%20%231.txt");
  EXPECT_EQ(FileUrl("/a/b?c"), "file:///a/b%3Fc");
  char buf[4096];
  ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
  const std::string rel = FileUrl("NOTE.TXT");
  EXPECT_EQ(rel.substr(0, 8), "file:///");
  EXPECT_EQ(rel.substr(rel.size() - 9), "/NOTE.TXT");
}

TEST(DesktopActions, RecordedInsteadOfDone) {
  test::TempDir dir;
  const std::string sound = dir.str() + "/ALARM.WAV";
  // The file has to exist, or playing it would count as a beep instead of a sound.
  std::ofstream(sound) << "RIFF";
  DesktopRecord rec;
  RecordDesktopActions(&rec);
  EXPECT_TRUE(OpenUrl(MailtoUrl("a@b.c", " ", "")));
  EXPECT_TRUE(OpenUrl(WebUrl("www.example.com")));
  EXPECT_FALSE(OpenUrl("not a url"));
  EXPECT_FALSE(OpenUrl(""));
  EXPECT_TRUE(OpenDocument("/data/NOTE.TXT"));
  EXPECT_TRUE(StartProgram("/usr/bin/editor", {"a b", "; rm -rf x"}));
  EXPECT_FALSE(StartProgram("", {}));
  PlaySoundFile(sound);
  PlaySoundFile(dir.str() + "/MISSING.WAV");  // falls back to a beep
  Beep();
  RecordDesktopActions(nullptr);
  // OpenDocument is recorded as a file URL; the two refused calls leave no entry.
  EXPECT_EQ(rec.urls, (std::vector<std::string>{"mailto:a@b.c?Subject=%20&Body=", "http://www.example.com",
                                                "file:///data/NOTE.TXT"}));
  ASSERT_EQ(rec.programs.size(), 1u);
  EXPECT_EQ(rec.programs[0], (std::vector<std::string>{"/usr/bin/editor", "a b", "; rm -rf x"}));
  EXPECT_EQ(rec.sounds, std::vector<std::string>{sound});
  // One beep stands for the missing sound file, one for the call to Beep.
  EXPECT_EQ(rec.beeps, 2);
}

TEST(DesktopActions, ProgramGetsItsArgumentsWithoutAShell) {
  test::TempDir dir;
  // A shell would run the second command; the program gets one argument.
  const std::string target = dir.str() + "/a b;touch injected";
  // The third argument is the directory the program runs in, so touch, given a relative name,
  // makes its file there.
  ASSERT_TRUE(StartProgram("/usr/bin/touch", {"a b;touch injected"}, dir.str()));
  // The detached program runs on its own; wait (bounded) for its file.
  for (int i = 0; i < 500 && !std::filesystem::exists(target); ++i) SleepMs(10);
  EXPECT_TRUE(std::filesystem::exists(target));
  EXPECT_FALSE(std::filesystem::exists(dir.str() + "/injected"));
  EXPECT_FALSE(StartProgram(dir.str() + "/no-such-program", {}));
}

}  // namespace
}  // namespace calvenor::platform
