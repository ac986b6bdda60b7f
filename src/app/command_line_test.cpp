/*
 * Checks the command line parser from its public function alone: the outcome, the Options it fills
 * and the text it leaves for the user. Two tests run tables of argument lists for the option forms
 * and the installer's actions, and one runs a table of exact error texts. Each case starts from
 * fresh Options, so a refused line must show the defaults.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

namespace halvane::app {
namespace {

// Covers one and two dashes, a bare option, "=" with good and bad words, help, and the two ways
// the options end.
TEST(CommandLineTest, OptionForms) {
  struct Case {
    std::vector<std::string> args;
    ParseOutcome outcome;
    bool disabled;
  } const kCases[] = {
      {{}, ParseOutcome::kRun, false},
      {{"-disable-update-check"}, ParseOutcome::kRun, true},
      {{"--disable-update-check"}, ParseOutcome::kRun, true},
      {{"-disable-update-check=false"}, ParseOutcome::kRun, false},
      {{"--disable-update-check=T"}, ParseOutcome::kRun, true},
      {{"-disable-update-check=0"}, ParseOutcome::kRun, false},
      {{"-disable-update-check=maybe"}, ParseOutcome::kError, false},
      {{"-disable-update-check="}, ParseOutcome::kError, false},
      {{"-disable-update-check=yes"}, ParseOutcome::kError, false},
      {{"-verbose"}, ParseOutcome::kError, false},
      {{"---disable-update-check"}, ParseOutcome::kError, false},
      {{"-h"}, ParseOutcome::kHelp, false},
      {{"-help"}, ParseOutcome::kHelp, false},
      {{"--help"}, ParseOutcome::kHelp, false},
      // The first argument that is no option ends the options.
      {{"file", "-disable-update-check"}, ParseOutcome::kRun, false},
      {{"--", "-verbose"}, ParseOutcome::kRun, false},
  };
  for (const Case& c : kCases) {
    Options options;
    std::string message;
    std::string shown = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(c.outcome, ParseCommandLine("halvane", c.args, &options, &message)) << shown;
    // For help and errors this expects false, the default, because the parser fills the options
    // only on kRun.
    EXPECT_EQ(c.disabled, options.disable_update_check) << shown;
    if (c.outcome != ParseOutcome::kRun) {
      EXPECT_NE(std::string::npos, message.find("Usage of halvane")) << shown;
    }
  }
}

// These texts are matched by callers, so they are compared word for word. An unknown option is
// shown with one dash and without its value: "--verbose=1" gives "-verbose".
TEST(CommandLineTest, ErrorTextsKeepTheirWordsAndEndWithTheUsage) {
  struct Case {
    std::string arg, first_line;
  } const kCases[] = {
      {"-verbose", "flag provided but not defined: -verbose"},
      {"--verbose=1", "flag provided but not defined: -verbose"},
      {"-disable-update-check=maybe", "invalid boolean value \"maybe\" for -disable-update-check: parse error"},
      {"-disable-update-check=", "invalid boolean value \"\" for -disable-update-check: parse error"},
      {"---x", "bad flag syntax: ---x"},
      {"-=1", "bad flag syntax: -=1"},
  };
  for (const Case& c : kCases) {
    Options options;
    std::string message;
    EXPECT_EQ(ParseOutcome::kError, ParseCommandLine("halvane", {c.arg}, &options, &message)) << c.arg;
    // The 19 characters are "\nUsage of halvane:\n": 17 for the words and colon, and one for each
    // newline. The option list after them is left out of the comparison.
    EXPECT_EQ(c.first_line + "\nUsage of halvane:\n", message.substr(0, c.first_line.size() + 19)) << c.arg;
  }
}

// The service flag must reach its own field without touching the update check, appear in the
// usage, and be refused next to a hosts action.
TEST(CommandLineTest, UpdateServiceIsAnOptionOfItsOwn) {
  Options options;
  std::string message;
  EXPECT_EQ(ParseOutcome::kRun, ParseCommandLine("halvane", {"--update-service"}, &options, &message));
  EXPECT_TRUE(options.update_service);
  EXPECT_FALSE(options.disable_update_check);
  EXPECT_EQ(ParseOutcome::kHelp, ParseCommandLine("halvane", {"-h"}, &options, &message));
  EXPECT_NE(std::string::npos, message.find("-update-service")) << message;
  EXPECT_EQ(ParseOutcome::kError,
            ParseCommandLine("halvane", {"--update-service", "--add-hosts-entries"}, &options, &message));
}

// The hosts flags are judged by their last values: an add that "=0" takes back no longer clashes
// with a remove.
TEST(CommandLineTest, InstallerHostsOptions) {
  struct Case {
    std::vector<std::string> args;
    ParseOutcome outcome;
    HostsAction action;
  } const kCases[] = {
      {{}, ParseOutcome::kRun, HostsAction::kNone},
      {{"--add-hosts-entries"}, ParseOutcome::kRun, HostsAction::kAdd},
      {{"-remove-hosts-entries"}, ParseOutcome::kRun, HostsAction::kRemove},
      {{"--add-hosts-entries=false"}, ParseOutcome::kRun, HostsAction::kNone},
      {{"--add-hosts-entries", "--add-hosts-entries=0", "--remove-hosts-entries"},
       ParseOutcome::kRun,
       HostsAction::kRemove},
      {{"--add-hosts-entries", "--remove-hosts-entries"}, ParseOutcome::kError, HostsAction::kNone},
      {{"--remove-hosts-entries=later"}, ParseOutcome::kError, HostsAction::kNone},
  };
  for (const Case& c : kCases) {
    Options options;
    std::string message;
    // The last argument labels the case here, since several lists share the same first one.
    std::string shown = c.args.empty() ? "(none)" : c.args.back();
    EXPECT_EQ(c.outcome, ParseCommandLine("halvane", c.args, &options, &message)) << shown;
    EXPECT_EQ(c.action, options.hosts_action) << shown;
  }
}

}  // namespace
}  // namespace halvane::app
