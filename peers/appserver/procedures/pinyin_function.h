#pragma once
// dbo.f_getPinyin(text, kind): the initials of a text from the pinyin table T_Sys_Pinyin,
// kind 0 the pinyin column (py1), 1 the wubi column (wb), each character's whole value,
// upper-case; a character the table lacks (ASCII included) adds nothing. The same as the
// session's getPinyin, which dialogs use for a name typed, so a rebuilt row and a typed one
// are found by the same search. NULL stays NULL.

namespace qel::appserver
{

class ProcedureRegistry;

void RegisterPinyinFunction(ProcedureRegistry &registry);

} // namespace qel::appserver
