/*
 * Gives the consoles their port calls on top of SerialDevice: bool results with German error
 * strings, names resolved through SerialDeviceName, and a demo mode in which opening, writing and
 * reading succeed without a device. Open validates the parameters and opens the device; Write,
 * Read and the setting changes then act on it and keep its status in lastStatus_. StartMonitor
 * runs a SerialEventThread whose handler posts one message per event bit. Close stops that thread
 * before closing the device, because the device must stay open while the thread waits on it.
 */
#include "platform/SerialPort.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "platform/SerialDeviceName.h"
#include "platform/SerialMessages.h"

namespace inkbridge {

namespace {

// The order in which one wake-up's events are posted; the place is the message's offset.
constexpr unsigned kEventOrder[] = {
    kSerialEventBreak,    kSerialEventCts,      kSerialEventDsr,
    kSerialEventLineError, kSerialEventRing,    kSerialEventCarrier,
    kSerialEventReceived, kSerialEventFlagChar, kSerialEventTransmitEmpty};

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

SerialPort::SerialPort(std::string applicationFolder, bool demoMode, Clock& clock)
    : applicationFolder_(std::move(applicationFolder)),
      demoMode_(demoMode),
      clock_(clock),
      device_(clock) {}

SerialPort::~SerialPort() { Close(); }

// The place in kEventOrder gives the message. Break gives kMsgSerialFirst (0x83e8), and Received
// at place 6 gives 0x83ee, which is kMsgSerialReceived. A bit not in the list, or several bits at
// once, give 0.
unsigned SerialPort::EventMessage(unsigned eventBit) {
  for (unsigned i = 0; i < std::size(kEventOrder); ++i) {
    if (kEventOrder[i] == eventBit) return kMsgSerialFirst + i;
  }
  return 0;
}

bool SerialPort::Validate(const std::string& name, int baudRate, const std::string& parity,
                          int dataBits, int stopBits, std::string& error) const {
  // Only 7 or 8 data bits, 1 or 2 stop bits and one parity letter from NEOMS pass. Any rate of at
  // least 75 passes here; the device checks the rate itself when it opens.
  const bool valid = !name.empty() && !parity.empty() && baudRate >= 75 &&
                     (dataBits == 7 || dataBits == 8) && (stopBits == 1 || stopBits == 2) &&
                     parity.size() == 1 && std::string_view("NEOMS").find(parity[0]) != std::string_view::npos;
  if (!valid) {
    error = "Fehlerhafter Parameter in ('" + name + "'," + std::to_string(baudRate) + "," + parity +
            "," + std::to_string(dataBits) + "," + std::to_string(stopBits) + ")";
  }
  return valid;
}

bool SerialPort::Open(const std::string& name, int baudRate, const std::string& parity,
                      int dataBits, int stopBits, std::string& error, bool ctsFlow, bool dsrFlow,
                      int /*queueSize*/) {
  error.clear();
  // In demo mode this reports success and opens nothing.
  if (demoMode_) return true;
  if (open_) {
    error = "Schnittstelle '" + name + "' ist bereits initialisert !!!";
    return false;
  }
  const std::string upperParity = Upper(parity);
  // name_ is set before validation and stays set even when this open fails.
  name_ = name;
  if (!Validate(name, baudRate, upperParity, dataBits, stopBits, error)) return false;

  SerialLineSettings settings;
  settings.baudRate = baudRate;
  // Validate has made sure parity is exactly one letter.
  settings.parity = upperParity[0];
  settings.dataBits = dataBits;
  settings.stopBits = stopBits;
  settings.ctsFlow = ctsFlow;
  settings.dsrFlow = dsrFlow;
  // DTR and RTS keep the SerialLineSettings defaults, and the connect time-out is the device's
  // default.
  lastStatus_ = device_.Open(SerialDeviceName::Resolve(name, applicationFolder_), settings);
  // A setting the device refuses gets its own message. Every other failure, whether a missing
  // device, a lock or a network refusal, gets the message that the port is probably in use.
  if (lastStatus_ == SerialStatus::BadSettings) {
    error = "Device-Control Block für '" + name + "' konnte nicht verbunden werden !!!";
    return false;
  }
  if (lastStatus_ != SerialStatus::Ok) {
    error = "Handle für '" + name + "' konnte nicht erzeugt werden !!!\nVermutlich ist der Port in Gebrauch !";
    return false;
  }
  open_ = true;
  return true;
}

bool SerialPort::OpenNoDsrSensitivity(const std::string& name, int baudRate,
                                      const std::string& parity, int dataBits, int stopBits,
                                      std::string& error, bool ctsFlow, bool dsrFlow,
                                      int queueSize) {
  return Open(name, baudRate, parity, dataBits, stopBits, error, ctsFlow, dsrFlow, queueSize);
}

void SerialPort::Close() {
  // The monitor waits on the device, so it is stopped before the device closes.
  monitor_.Stop();
  device_.Close();
  name_.clear();
  open_ = false;
  received_.clear();
}

bool SerialPort::IsOpen() const { return demoMode_ || open_; }

std::int64_t SerialPort::WriteTimeoutMs(std::size_t length) const {
  const SerialLineSettings& line = device_.Settings();
  // A byte is a start bit, the data bits, a parity bit unless 'N', and the stop bits. For 8N1 at
  // 9600 baud that is 10 bits, so 100 bytes take 100*10*1000/9600 = 104 ms before kWriteMarginMs
  // is added. max keeps a zero rate from dividing by zero.
  const std::int64_t bitsPerByte = 1 + line.dataBits + (line.parity == 'N' ? 0 : 1) + line.stopBits;
  const std::int64_t onLineMs =
      static_cast<std::int64_t>(length) * bitsPerByte * 1000 / std::max(line.baudRate, 1);
  return onLineMs + kWriteMarginMs;
}

bool SerialPort::Write(const std::uint8_t* data, std::size_t length, std::string& error) {
  error.clear();
  if (demoMode_) {
    // In demo mode every byte counts as written.
    lastWritten_ = length;
    return true;
  }
  if (!open_) {
    error = "Schnittstelle '" + name_ + "' ist nicht initialisert !!!";
    return false;
  }
  std::size_t written = 0;
  lastStatus_ = device_.Write(data, length, written, WriteTimeoutMs(length));
  lastWritten_ = written;
  if (lastStatus_ == SerialStatus::Ok) return true;
  // A time-out reports how many of the bytes went out; any other failure quotes the system's text
  // for the OS error.
  if (lastStatus_ == SerialStatus::TimedOut) {
    error = "Es konnten " + std::to_string(written) + " von " + std::to_string(length) + " über " +
            name_ + " versandt werden !!!";
  } else {
    error = "Fehler '" + SerialErrorText(lastStatus_, device_.LastOsError()) + "' beim Zugriff auf '" +
            name_ + "'";
  }
  return false;
}

bool SerialPort::WriteText(std::string_view text) {
  std::string ignored;
  return Write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), ignored);
}

bool SerialPort::Read(int wanted, int& got, int timeoutMs, bool byteWise) {
  got = 0;
  if (demoMode_) return true;
  // A negative time-out is refused. A wanted count of zero or less succeeds with nothing read.
  if (!open_ || timeoutMs < 0) return false;
  if (wanted <= 0) return true;

  received_.assign(static_cast<std::size_t>(wanted), 0);
  std::size_t have = 0;
  const std::int64_t deadline = clock_.SteadyMs() + timeoutMs;
  lastStatus_ = SerialStatus::Ok;
  while (have < received_.size()) {
    // A byte-wise read asks for one byte at a time and gives each the full timeoutMs, so the total
    // can reach wanted times timeoutMs. Otherwise each read waits only for what is left until the
    // shared deadline.
    const std::size_t room = byteWise ? 1 : received_.size() - have;
    const std::int64_t waitMs = byteWise ? timeoutMs : std::max<std::int64_t>(deadline - clock_.SteadyMs(), 0);
    std::size_t n = 0;
    lastStatus_ = device_.Read(received_.data() + have, room, n, waitMs);
    have += n;
    // Stops on an error, a time-out or an empty read; bytes already taken are kept.
    if (lastStatus_ != SerialStatus::Ok || n == 0) break;
  }
  // received_ keeps exactly the bytes read. The result is true when at least one byte came, even
  // if fewer than wanted did.
  received_.resize(have);
  got = static_cast<int>(have);
  return got > 0;
}

int SerialPort::BytesWaiting() { return open_ ? device_.BytesWaiting() : -1; }

void SerialPort::Discard() {
  const int waiting = BytesWaiting();
  if (waiting <= 0) return;
  int got = 0;
  // Reads as many bytes as the queue reports, one at a time with 1 ms each, so bytes that arrive
  // meanwhile may stay behind.
  Read(waiting, got, 1, true);
}

void SerialPort::PurgeInput() {
  if (open_) lastStatus_ = device_.Purge(true, false);
}

bool SerialPort::ApplySettings(const SerialLineSettings& settings) {
  if (!open_) return false;
  lastStatus_ = device_.Configure(settings);
  return lastStatus_ == SerialStatus::Ok;
}

bool SerialPort::SetBaudRate(int baudRate) {
  // An unchanged rate returns false, the same as a closed port, and nothing goes to the device.
  if (!open_ || device_.Settings().baudRate == baudRate) return false;
  SerialLineSettings settings = device_.Settings();
  settings.baudRate = baudRate;
  return ApplySettings(settings);
}

bool SerialPort::SetDtrRts(bool changeDtr, bool dtrOn, bool changeRts, bool rtsOn) {
  // The current settings are read even when the port is closed; ApplySettings then returns false.
  SerialLineSettings settings = device_.Settings();
  if (changeDtr) settings.dtrOn = dtrOn;
  if (changeRts) settings.rtsOn = rtsOn;
  return ApplySettings(settings);
}

bool SerialPort::SetOutputFlow(bool changeDsr, bool dsrOn, bool changeCts, bool ctsOn) {
  SerialLineSettings settings = device_.Settings();
  // dsrFlow is only recorded; SerialLineSettings notes that POSIX terminals have no DSR output
  // flow.
  if (changeDsr) settings.dsrFlow = dsrOn;
  if (changeCts) settings.ctsFlow = ctsOn;
  return ApplySettings(settings);
}

bool SerialPort::SetRtsEnableDtrHandshake() {
  SerialLineSettings settings = device_.Settings();
  settings.rtsOn = true;
  settings.dtrOn = true;
  return ApplySettings(settings);
}

bool SerialPort::SetFullHardwareFlow() {
  SerialLineSettings settings = device_.Settings();
  settings.ctsFlow = true;
  settings.dsrFlow = true;
  return ApplySettings(settings);
}

bool SerialPort::Reconfigure(const std::string& name, int baudRate, const std::string& parity,
                             int dataBits, int stopBits) {
  if (demoMode_) return true;
  if (!open_) return false;
  std::string error;
  // Validation sees the uppercased parity, and its error text is dropped here.
  if (!Validate(name, baudRate, Upper(parity), dataBits, stopBits, error)) return false;
  SerialLineSettings settings = device_.Settings();
  settings.baudRate = baudRate;
  settings.parity = Upper(parity)[0];
  settings.dataBits = dataBits;
  settings.stopBits = stopBits;
  // The same port with identical settings returns false without touching the line.
  if (name == name_ && settings == device_.Settings()) return false;
  // In both remaining cases the monitor stops and is not restarted here, so StartMonitor must be
  // called again.
  monitor_.Stop();
  if (name == name_) return ApplySettings(settings);
  // Another name means closing and opening anew, with the flow flags carried over. DTR and RTS
  // return to their defaults on the new port.
  Close();
  return Open(name, settings.baudRate, parity, dataBits, stopBits, error, settings.ctsFlow,
              settings.dsrFlow, 0);
}

bool SerialPort::StartMonitor(SerialPost owner) {
  if (demoMode_) return true;
  if (!open_) return false;
  // Every event bit is watched. The handler posts each set bit in kEventOrder order with wParam 0,
  // and may run on either of the monitor's threads.
  monitor_.Start(device_, kSerialEventAll, [owner = std::move(owner)](unsigned events) {
    for (unsigned bit : kEventOrder) {
      if ((events & bit) != 0 && owner) owner(EventMessage(bit), 0);
    }
  });
  return true;
}

bool SerialPort::StopMonitor() {
  const bool ran = monitor_.Stop();
  // True only when a monitor was running and the port is open.
  return open_ && ran;
}

}  // namespace inkbridge
