#pragma once
// The stored procedures and database functions of the system, one small unit each in
// this folder. Each unit has a register function; RegisterServerProcedures calls them
// all when a server is created.

namespace qel::appserver
{

class ProcedureRegistry;

void RegisterServerProcedures(ProcedureRegistry &registry);

} // namespace qel::appserver
