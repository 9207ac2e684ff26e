#pragma once
// The running Windows version, as the version classification needs it. Linux has none.

#include <optional>

namespace qel::win
{

struct WindowsVersionInfo {
    int major = 0;
    int minor = 0;
    int productType = 0; // 1 workstation, 2 domain controller, 3 server
    int suiteMask = 0;
    bool x64 = false;      // processor architecture AMD64
    bool serverR2 = false; // the Server 2003 R2 system metric is set
};

constexpr int VER_NT_WORKSTATION = 1;
constexpr int VER_SUITE_WH_SERVER = 0x8000;

// Not available on Linux: always empty.
std::optional<WindowsVersionInfo> queryWindowsVersion();

} // namespace qel::win
