-- The nurse's workstation, continued: stays whose discharge is applied stay on the nurse's
-- list (their discharge medication is checked and executed there), and nurse charges
-- reach only the lines of their own sheet (a group number is unique within a sheet only).

update t_sys_app_detail set content = replace(content,
    'where i.state = 1 and i.wardid in', 'where i.state in (1, 2) and i.wardid in')
  where id = 'fNurStaPats_SG';

-- The charge dialog's proposal: the groups of the marked lines on their sheets, each row
-- with its sheet.
update t_sys_app_detail set content = replace(replace(replace(replace(content,
    'x.groupno in (select groupno from T_Ihp_Advice_Detail where charindex('','' + convert(varchar(20), id) + '','', '',#advicedetailid#,'') &gt; 0) group by x.groupno',
    'exists (select 1 from T_Ihp_Advice_Detail s where charindex('','' + convert(varchar(20), s.id) + '','', '',#advicedetailid#,'') &gt; 0 and s.groupno = x.groupno and s.adviceid = x.adviceid) group by x.adviceid, x.groupno'),
    'c.groupno = d.groupno and c.ischarged = 1',
    'c.groupno = d.groupno and c.adviceid = d.adviceid and c.ischarged = 1'),
    'd.groupno, d.usage Injectcode', 'd.groupno, d.adviceid, d.usage Injectcode'),
    'select p.name, d.groupno, d.usage,', 'select p.name, d.groupno, d.adviceid, d.usage,')
  where id = 'fNurInjectCharge_sg';
-- A nurse charge line joins its group on the sheet the dialog names.
update t_sys_app_detail set content = replace(replace(content,
    'where groupno = #groupno#', 'where groupno = #groupno# and adviceid = #adviceid#'),
    'g.groupno = #groupno#', 'g.groupno = #groupno# and g.adviceid = #adviceid#')
  where id = 'fNurChargeInsert_fm' and content not like '%adviceid = #adviceid#%';
insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('T_Nur_InjectCharge', 'T_Nur_InjectCharge', 14, 140, 'adviceid', 'bigint', '50', '0', '', '', '', '医嘱单ID', '-1', '', '', '', '0', '', '', 140, '医嘱单ID', '0', '0', '-1');
