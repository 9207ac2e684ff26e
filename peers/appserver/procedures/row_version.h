#pragma once
// Row versions as the clients read them:
//   dbo.f_varbin2hexstr(binary) -> the bytes as upper-case hexadecimal text without "0x"
//   (a `timestamp` column's 8 bytes give 16 digits); NULL stays NULL.
// The versions themselves are kept by the schema loader's triggers (demo_loader.h).

namespace qel::appserver
{

class ProcedureRegistry;

void RegisterRowVersionFunctions(ProcedureRegistry &registry);

} // namespace qel::appserver
