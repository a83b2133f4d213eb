/*
 * Drives the serial port code through pseudo-terminals, so no modem is needed and what the port
 * writes can be read back at the other end. A port is opened, then configured, then written to.
 * Failures are told apart by the code in IoStatus.
 */
#include "platform/serial.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "tests/support/pseudoterminal.h"
#include "tests/support/tempdir.h"

namespace calvenor::platform {
namespace {

using test::PseudoTerminal;

TEST(Serial, DialStringsReachThePort) {
  PseudoTerminal pty;
  ASSERT_FALSE(pty.path().empty());
  SerialPort port;
  ASSERT_TRUE(port.Open(pty.path()).ok());
  EXPECT_TRUE(port.IsOpen());
  ASSERT_TRUE(port.Configure(SerialSettings{}).ok());
  ASSERT_TRUE(port.Write("ATH\r\n").ok());
  ASSERT_TRUE(port.Write("ATDT,95551234\r\n").ok());
  EXPECT_EQ(pty.Received(22), "ATH\r\nATDT,95551234\r\n");  // raw: line ends unchanged
  int lines = -1;
  const IoStatus s = port.ModemStatus(lines);  // a pseudo-terminal has no status lines
  EXPECT_TRUE(s.ok() || s.code == kIoDeviceNotReady) << s.Describe();
  port.Close();
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(port.Write("x").code, kIoFileNotOpen);
}

TEST(Serial, AStalledPortTimesOutInsteadOfBlocking) {
  PseudoTerminal pty;  // nobody reads the other side: the line fills up
  SerialPort port;
  ASSERT_TRUE(port.Open(pty.path()).ok());
  ASSERT_TRUE(port.Configure(SerialSettings{}).ok());
  // 4 << 20 is 4,194,304 bytes, far more than a terminal queue takes, so the write cannot finish
  // and must end by its limit of 100.
  const IoStatus s = port.Write(std::string(4 << 20, 'x'), 100);
  EXPECT_EQ(s.code, kIoDeviceWriteFault);
  EXPECT_EQ(s.sys_error, ETIMEDOUT);
  port.Close(50);  // drops what is still queued
  EXPECT_FALSE(port.IsOpen());
}

TEST(Serial, ProbeNeverHoldsThePortAndRefusesWhatIsNoPort) {
  PseudoTerminal pty;
  IoStatus s;
  EXPECT_FALSE(ProbeModemPort(pty.path(), 500, &s));  // no clear-to-send on a pseudo-terminal
  SerialPort again;
  EXPECT_TRUE(again.Open(pty.path()).ok()) << "the probe kept the port";
  again.Close();

  test::TempDir dir;
  // An existing regular file is refused as not ready despite its port-like name; a path with
  // nothing there is not found.
  const std::string plain = dir.str() + "/COM1";
  std::ofstream(plain) << "x";
  SerialPort port;
  EXPECT_EQ(port.Open(plain).code, kIoDeviceNotReady);
  EXPECT_EQ(port.Open(dir.str() + "/missing").code, kIoFileNotFound);
  EXPECT_FALSE(ProbeModemPort(dir.str() + "/missing", 500, &s));
  EXPECT_EQ(s.code, kIoFileNotFound);
  SerialSettings bad;
  bad.baud = 12345;
  // Opened first, so that the refusal below comes from the baud rate and not from a closed port.
  ASSERT_TRUE(port.Open(pty.path()).ok());
  EXPECT_FALSE(port.Configure(bad).ok());
}

TEST(Serial, CandidatePortsAreSerialDevices) {
  for (const std::string& p : ListModemPorts()) EXPECT_EQ(p.rfind("/dev/tty", 0), 0u) << p;
  // Ports count from 1: with two listed, 0 and 3 give an empty path and 1 gives the first.
  EXPECT_EQ(ModemPortPath(0), "");
  EXPECT_EQ(ModemPortPath(int(ListModemPorts().size()) + 1), "");
  if (!ListModemPorts().empty()) {
    EXPECT_EQ(ModemPortPath(1), ListModemPorts()[0]);
  }
}

}  // namespace
}  // namespace calvenor::platform
