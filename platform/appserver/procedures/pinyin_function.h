#pragma once
// dbo.f_getPinyin(text, kind): the initials of a text from the pinyin table T_Sys_Pinyin,
// kind 0 pinyin (py1), 1 wubi (the first letter of wb), upper-case. ASCII letters and
// digits stand for themselves; other characters the table lacks are left out. NULL stays
// NULL.

namespace qel::appserver
{

class ProcedureRegistry;

void RegisterPinyinFunction(ProcedureRegistry &registry);

} // namespace qel::appserver
