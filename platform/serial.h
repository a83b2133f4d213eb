#pragma once
// Serial ports for the modem: finding candidate ports, probing a port for a
// modem by its clear-to-send line, and writing dial strings. Nothing here can
// hang the program: every open, write and wait is bounded by a timeout, and a
// probe holds a port only for the moment of the call.

#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace calvenor::platform {

// The serial devices that may hold a modem: USB modems (/dev/ttyACM*,
// /dev/ttyUSB*) first, then the built-in ports (/dev/ttyS*) that have a
// serial chip behind them; each kind in the order of its number.
std::vector<std::string> ListModemPorts();

// Port number n (1 = the first of ListModemPorts); empty when there is no
// such port.
std::string ModemPortPath(int number);

// Bits of the modem status lines.
enum ModemLine : int {
  kModemCts = 1,   // clear to send
  kModemDsr = 2,   // data set ready
  kModemDcd = 4,   // carrier detect
  kModemRing = 8,  // ring indicator
};

struct SerialSettings {
  int baud = 9600;
  int data_bits = 8;     // 5..8
  char parity = 'N';     // 'N', 'E' or 'O'
  int stop_bits = 1;     // 1 or 2
  bool rts_cts = false;  // hardware flow control
};

class SerialPort {
 public:
  SerialPort() = default;
  ~SerialPort() { Close(0); }
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Opens the port without waiting for a carrier, without making it the
  // controlling terminal and exclusively (other programs cannot open it
  // while it is held). An open that does not return within timeout_ms is
  // given up with kIoDeviceNotReady. A path that is not a serial device gives
  // kIoDeviceNotReady too.
  IoStatus Open(std::string_view path, int timeout_ms = 1000, bool for_writing = true);
  // Raw mode with the given line settings.
  IoStatus Configure(const SerialSettings& settings);
  // Writes all of `data`; what the port does not take within timeout_ms is
  // dropped with kIoDeviceWriteFault.
  IoStatus Write(std::string_view data, int timeout_ms = 2000);
  // Waits until everything written has left the port, at most timeout_ms.
  IoStatus WaitSent(int timeout_ms);
  // Appends what the port receives to `out` until `done` holds for it or
  // timeout_ms has passed (then kIoDeviceNotReady with ETIMEDOUT).
  IoStatus ReadUntil(std::string& out, int timeout_ms, bool (*done)(std::string_view received));
  // The modem status lines as ModemLine bits.
  IoStatus ModemStatus(int& lines);
  // Gives what was written up to drain_timeout_ms to leave the port, drops
  // the rest and closes.
  void Close(int drain_timeout_ms = 1000);
  bool IsOpen() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Opens the port, reads its status lines and closes it again: true when
// clear-to-send is on (a modem is there and ready).
bool ProbeModemPort(std::string_view path, int timeout_ms = 500, IoStatus* status = nullptr);

}  // namespace calvenor::platform
