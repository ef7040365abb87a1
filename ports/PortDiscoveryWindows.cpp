// PortDiscovery.h on Windows: the serial port driver stack lists every port as one value of
// HKLM\HARDWARE\DEVICEMAP\SERIALCOMM, whose data is the port name (COM1, ...).

#include <cstdint>

#include "PortDiscovery.h"
#include "SerialCommValues.h"

#include <windows.h>

namespace pidterm {

namespace {

// Holds the open key and closes it on every way out, also when adding to or sorting the list
// throws. RegCloseKey's result tells nothing we could act on.
class OpenRegistryKey {
public:
    explicit OpenRegistryKey(HKEY key) : m_key(key) {}
    ~OpenRegistryKey() { RegCloseKey(m_key); }
    OpenRegistryKey(const OpenRegistryKey&) = delete;
    OpenRegistryKey& operator=(const OpenRegistryKey&) = delete;

    HKEY Get() const { return m_key; }

private:
    HKEY m_key;
};

bool ReadValue(HKEY key, std::uint32_t index, char* name, std::uint32_t& nameSize, char* data,
               std::uint32_t& dataSize) {
    DWORD nameLength = nameSize;
    DWORD dataLength = dataSize;
    DWORD type = 0;  // the data is taken as a name whatever type it claims
    const LONG result = RegEnumValueA(key, index, name, &nameLength, nullptr, &type,
                                      reinterpret_cast<LPBYTE>(data), &dataLength);
    nameSize = nameLength;
    dataSize = dataLength;
    return result == ERROR_SUCCESS;
}

}  // namespace

void FillCommPortsList(CommPortsList& list, const PortDiscoveryOptions& options,
                       PortDiscoveryFailure& failure) {
    if (!TryFillCommPortsList(list, options)) {
        failure.ShowMessage("Cann't open registry!", "Regisry Error!");
        failure.Exit(1);
    }
}

bool TryFillCommPortsList(CommPortsList& list, const PortDiscoveryOptions& /*options*/) {
    HKEY opened = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ,
                      &opened) != ERROR_SUCCESS) {
        return false;
    }
    const OpenRegistryKey key(opened);
    ReadSerialCommValues(list, [&key](std::uint32_t index, char* name, std::uint32_t& nameSize,
                                      char* data, std::uint32_t& dataSize) {
        return ReadValue(key.Get(), index, name, nameSize, data, dataSize);
    });
    list.Sort();
    return true;
}

}  // namespace pidterm
