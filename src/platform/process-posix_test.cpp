/*
 * Runs fake programs from a temporary directory to check the POSIX side of RunProgram, OpenAddress
 * and MakeOwnerExecutable. The fakes end with a chosen status or signal, and FakeProgramCalls
 * gives back the arguments they received. Some tests change PATH or a signal's disposition, which
 * belong to the whole process, so each change is confined to a scope or undone.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

#include "platform/file_status.h"
#include "platform/process.h"
#include "support/fake_program.h"

// Execute bits, signals and the default handler found on PATH: what running
// programs means on POSIX only.

namespace halvane::platform {
namespace {

using support::FakeProgramCalls;
using support::ScopedEnv;
using support::TempDir;
using support::WriteFakeProgram;

TEST(RunProgramTest, ProgramWithoutExecuteBitOrKilledBySignal) {
  TempDir dir;
  std::string not_executable = dir.File("plain");
  // A file made by ofstream gets no execute bit, so the start itself fails.
  std::ofstream(not_executable) << "data";
  std::string killed = dir.File("killed");
  WriteFakeProgram(killed, 0, {.raise_signal = 9});  // SIGKILL

  struct Case {
    std::string program;
    std::string want;
  };
  const Case cases[] = {
      {not_executable, "cannot start " + not_executable + ": Permission denied"},
      {killed, "signal: Killed"},
  };
  for (const Case& c : cases) {
    base::Status s = RunProgram(c.program, {});
    EXPECT_FALSE(s.ok()) << c.program;
    EXPECT_EQ(s.text(), c.want) << c.program;
  }
}

TEST(RunProgramTest, LooksUpBareNamesOnPathAndStartsWithDefaultSignals) {
  TempDir dir;
  // A child that inherited an ignored SIGTERM would survive its own kill and exit 0.
  WriteFakeProgram(dir.File("halvane-fake-tool"), 0, {.raise_signal = SIGTERM, .sleep = std::chrono::seconds(1)});
  ScopedEnv path("PATH", dir.Path() + ":/usr/bin:/bin");
  // An ignored signal stays ignored across exec, so this shows that RunProgram resets it in the
  // child.
  signal(SIGTERM, SIG_IGN);
  base::Status s = RunProgram("halvane-fake-tool", {"x"});
  // Restored before the checks, so that the test process can be terminated again.
  signal(SIGTERM, SIG_DFL);
  EXPECT_EQ(s.text(), "signal: Terminated");
  EXPECT_EQ(FakeProgramCalls(dir.File("halvane-fake-tool")), std::vector<std::string>{"[x]"});
}

TEST(OpenAddressTest, HandsTheAddressToTheDefaultHandler) {
  TempDir dir;
  WriteFakeProgram(dir.File("xdg-open"), 0);
  {
    ScopedEnv path("PATH", dir.Path() + ":/usr/bin:/bin");
    // The "|" characters would split the address into a pipeline if a shell saw it.
    EXPECT_TRUE(OpenAddress("bistroportal://webstart|A1|x9").ok());
    EXPECT_EQ(FakeProgramCalls(dir.File("xdg-open")), std::vector<std::string>{"[bistroportal://webstart|A1|x9]"});
  }
  // The directory does not exist, so the lookup fails although a fake xdg-open is still in `dir`.
  ScopedEnv empty_path("PATH", dir.File("nothing-here"));
  base::Status s = OpenAddress("http://www.example/");
  EXPECT_EQ(s.text(), "cannot start xdg-open: No such file or directory");
}

TEST(MakeOwnerExecutableTest, AddsTheOwnersExecuteBit) {
  TempDir dir;
  std::string program = dir.File("program");
  std::ofstream(program) << "#!/bin/sh\nexit 0\n";
  // Fails for want of the execute bit alone: the same file runs two lines further on.
  EXPECT_FALSE(RunProgram(program, {}).ok());
  ASSERT_TRUE(MakeOwnerExecutable(program).ok());
  EXPECT_TRUE(RunProgram(program, {}).ok());
  EXPECT_FALSE(MakeOwnerExecutable(dir.File("missing")).ok());
}

}  // namespace
}  // namespace halvane::platform
