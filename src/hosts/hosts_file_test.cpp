#include "hosts/hosts_file.h"

#include <gtest/gtest.h>

namespace halvane::hosts {
namespace {

TEST(HostsFileTest, FormatWritesCrLfAndKeepsWhatIsNotAnEntry) {
  struct Case {
    const char* in;
    const char* want;
  } const kCases[] = {
      {"", ""},
      {"127.0.0.1 localhost\n", "127.0.0.1 localhost\r\n"},
      {"127.0.0.1 localhost\r\n::1 localhost", "127.0.0.1 localhost\r\n::1 localhost\r\n"},
      {"\xEF\xBB\xBF# first\r\n", "# first\r\n"},
      // Only a leading mark is one; elsewhere it is text.
      {"# a \xEF\xBB\xBF\n", "# a \xEF\xBB\xBF\r\n"},
      {"  \t# indented\tcomment  \n\n   \n", "  \t# indented\tcomment  \r\n\r\n   \r\n"},
      {"127.0.0.1\ta  \t b\t\n", "127.0.0.1 a b\r\n"},
      {"127.0.0.1 a #  the  comment \n", "127.0.0.1 a #  the  comment \r\n"},
      {"127.0.0.1 a#tight\n", "127.0.0.1 a #tight\r\n"},
      {"127.0.0.1 a #\n", "127.0.0.1 a #\r\n"},
      // An address without names is no entry and stays as it was.
      {"127.0.0.1 \t# alone\n", "127.0.0.1 \t# alone\r\n"},
      {"a\r\r\nb", "a\r\r\nb\r\n"},
  };
  for (const Case& c : kCases) EXPECT_EQ(c.want, HostsFile::Parse(c.in).Format()) << c.in;
}

TEST(HostsFileTest, HasMatchesAddressAndNameByteForByte) {
  struct Case {
    const char* content;
    bool want;
  } const kCases[] = {
      {"127.0.0.1 a.test\n", true},
      {"127.0.0.1 localhost a.test # x\n", true},
      {"\t127.0.0.1\tother\ta.test\r\n", true},
      {"# 127.0.0.1 a.test\n", false},
      {"127.0.0.1 localhost # a.test\n", false},
      {"127.0.0.2 a.test\n", false},
      {"127.0.0.1 A.test\n", false},
      {"127.0.0.1 a.test.\n", false},
      {"", false},
  };
  for (const Case& c : kCases)
    EXPECT_EQ(c.want, HostsFile::Parse(c.content).Has("127.0.0.1", "a.test")) << c.content;
}

TEST(HostsFileTest, AddAppendsToFirstLineOfAddressOrAddsLastLine) {
  HostsFile file = HostsFile::Parse("10.0.0.1 x\n127.0.0.1 localhost #c\n127.0.0.1 second\n");
  ASSERT_TRUE(file.Add("127.0.0.1", "a.test").ok());
  ASSERT_TRUE(file.Add("::1", "b.test").ok());
  ASSERT_TRUE(file.Add("::1", "c.test").ok());
  EXPECT_TRUE(file.Has("127.0.0.1", "a.test"));
  EXPECT_EQ("10.0.0.1 x\r\n127.0.0.1 localhost a.test #c\r\n127.0.0.1 second\r\n::1 b.test c.test\r\n",
            file.Format());
}

TEST(HostsFileTest, AddRefusesWhatWouldNotReadBackAsOneField) {
  for (const char* name : {"", "a b", "a\tb", "a#b", "a\nb", "a\r"}) {
    HostsFile file = HostsFile::Parse("127.0.0.1 localhost\n");
    base::Status status = file.Add("127.0.0.1", name);
    EXPECT_FALSE(status.ok()) << name;
    EXPECT_EQ("127.0.0.1 localhost\r\n", file.Format()) << name;
  }
  HostsFile file;
  EXPECT_EQ("invalid address \"\"", file.Add("", "a.test").text());
  EXPECT_EQ("invalid host name \"a b\"", file.Add("127.0.0.1", "a b").text());
}

TEST(HostsFileTest, RemoveTakesTheNameOffEveryLineOfTheAddressOnly) {
  struct Case {
    const char* in;
    bool removed;
    const char* want;
  } const kCases[] = {
      {"127.0.0.1 localhost a.test\n", true, "127.0.0.1 localhost\r\n"},
      {"127.0.0.1 a.test # ours\n::1 localhost\n", true, "::1 localhost\r\n"},
      {"127.0.0.1 a.test x\n127.0.0.1 a.test\n", true, "127.0.0.1 x\r\n"},
      // Another address, a comment, another letter case: not ours to take.
      {"10.0.0.1 a.test\n# 127.0.0.1 a.test\n127.0.0.1 A.test\n", false,
       "10.0.0.1 a.test\r\n# 127.0.0.1 a.test\r\n127.0.0.1 A.test\r\n"},
  };
  for (const Case& c : kCases) {
    HostsFile file = HostsFile::Parse(c.in);
    EXPECT_EQ(c.removed, file.Remove("127.0.0.1", "a.test")) << c.in;
    EXPECT_EQ(c.want, file.Format()) << c.in;
  }
}

}  // namespace
}  // namespace halvane::hosts
