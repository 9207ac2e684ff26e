#include "platform/win/os_version.h"

namespace qel::win
{

std::optional<WindowsVersionInfo> queryWindowsVersion()
{
    return std::nullopt;
}

} // namespace qel::win
