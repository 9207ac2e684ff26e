#pragma once
// The code generator of the dictionary windows:
//   p_genOnlyCode table, column, prefix, flag -> one row (code): prefix + the next number
//   after the largest code of table.column that is prefix + digits, zero-padded to the
//   width of the longest such code (none yet: 8 digits for flag 1, the patient record, and
//   4 for the dictionary windows). The code is a proposal; callers check it on save. Only
//   a table and column of the database are accepted (names of letters, digits and "_",
//   optionally "dbo." and brackets); anything else refuses.

namespace qel::appserver
{

class ProcedureRegistry;

void RegisterGenOnlyCode(ProcedureRegistry &registry);

} // namespace qel::appserver
