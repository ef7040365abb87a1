#include "Win32SerialChannel.h"

#include <windows.h>

#include <algorithm>
#include <limits>

#include "SystemSerialChannel.h"

namespace pidterm {

namespace {

// Between two bytes and in all, a read waits at most 100 ms. The per-byte multiplier is cleared,
// so that a read of any length ends 100 ms after it began at the latest.
constexpr DWORD kReadTimeoutMs = 100;

// A write that the driver cannot finish in this time (a handshake line held off by a device that
// is not listening) is given up, as a write that failed, instead of freezing the window.
constexpr DWORD kWriteTimeoutMs = 1000;

HANDLE Handle(void* handle) {
    return static_cast<HANDLE>(handle);
}

// A call that failed for any reason but running out of time: the port is gone or broken.
bool PortFailed() {
    const DWORD error = GetLastError();
    return error != ERROR_TIMEOUT && error != ERROR_SEM_TIMEOUT && error != ERROR_COUNTER_TIMEOUT;
}

// 115200 8N1, raw, no flow control of either kind, modem lines ignored. The remaining fields
// (XON/XOFF limits and characters) keep what the driver reported.
void ApplyLineSettings(DCB& dcb) {
    dcb.BaudRate = CBR_115200;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fNull = FALSE;
    // With this set, one framing error would fail every read until the error is cleared, which
    // the channel would take for a vanished device.
    dcb.fAbortOnError = FALSE;
}

}  // namespace

std::unique_ptr<SerialChannel> MakeSystemSerialChannel() {
    return std::make_unique<Win32SerialChannel>();
}

Win32SerialChannel::~Win32SerialChannel() {
    Close();
}

std::string Win32SerialChannel::DevicePath(const std::string& portName) {
    const std::string prefix = "\\\\.\\";
    if (portName.rfind(prefix, 0) == 0) return portName;
    return prefix + portName;
}

SerialChannel::OpenResult Win32SerialChannel::Open(const std::string& portName) {
    Close();
    // No sharing: the port is ours alone until it is closed. No overlapped I/O: every call
    // blocks, bounded by the time-outs set below.
    const HANDLE handle = CreateFileA(DevicePath(portName).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return OpenResult::Busy;
    hComm = handle;
    m_hungUp = false;

    if (!Configure()) return OpenResult::ConfigFailed;
    PurgeAll();
    return OpenResult::Opened;
}

bool Win32SerialChannel::Configure() {
    DCB ComDCB{};
    ComDCB.DCBlength = sizeof(ComDCB);
    GetCommState(Handle(hComm), &ComDCB);  // on failure the settings below still apply
    ApplyLineSettings(ComDCB);
    if (!SetCommState(Handle(hComm), &ComDCB)) return false;

    COMMTIMEOUTS ComTimeouts{};
    GetCommTimeouts(Handle(hComm), &ComTimeouts);
    ComTimeouts.ReadIntervalTimeout = kReadTimeoutMs;
    ComTimeouts.ReadTotalTimeoutConstant = kReadTimeoutMs;
    ComTimeouts.ReadTotalTimeoutMultiplier = 0;
    ComTimeouts.WriteTotalTimeoutConstant = kWriteTimeoutMs;
    ComTimeouts.WriteTotalTimeoutMultiplier = 0;
    SetCommTimeouts(Handle(hComm), &ComTimeouts);  // a refusal leaves the driver's time-outs
    return true;
}

void Win32SerialChannel::Write(const std::uint8_t* bytes, std::size_t count) {
    if (hComm == nullptr || m_hungUp) return;
    const DWORD length =
        static_cast<DWORD>(std::min<std::size_t>(count, std::numeric_limits<DWORD>::max()));
    DWORD written = 0;
    // A write that times out returns with fewer bytes written; those bytes are lost. A write
    // that fails means the port is gone (an unplugged adapter, a line hung up): what follows
    // is read as nothing at once.
    if (!WriteFile(Handle(hComm), bytes, length, &written, nullptr) && PortFailed()) {
        m_hungUp = true;
    }
}

std::size_t Win32SerialChannel::Read(std::uint8_t* buffer, std::size_t count) {
    if (hComm == nullptr || m_hungUp || count == 0) return 0;
    const DWORD length =
        static_cast<DWORD>(std::min<std::size_t>(count, std::numeric_limits<DWORD>::max()));
    DWORD got = 0;
    if (!ReadFile(Handle(hComm), buffer, length, &got, nullptr) && PortFailed()) {
        // The port failed the read (an unplugged adapter's driver fails every call from then
        // on). Every later read delivers nothing at once, so the reply reader runs out of
        // positions without waiting out eleven time-outs.
        m_hungUp = true;
    }
    return got;
}

void Win32SerialChannel::PurgeReceive() {
    if (hComm != nullptr) PurgeComm(Handle(hComm), PURGE_RXCLEAR);
}

void Win32SerialChannel::PurgeAll() {
    if (hComm != nullptr) {
        PurgeComm(Handle(hComm), PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
    }
}

void Win32SerialChannel::Close() {
    if (hComm == nullptr) return;
    CloseHandle(Handle(hComm));
    hComm = nullptr;
}

}  // namespace pidterm
