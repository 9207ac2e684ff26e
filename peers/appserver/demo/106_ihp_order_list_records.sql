-- The doctor's order list, continued: the execution records of the current line under the
-- list, and the examination request of a line opened from its "申请" button.

-- One line's execution records: when and by whom, its report and request, its skin test.
insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('adviceExeRecord_sg', 'sg', 'adviceExeRecord', '医嘱执行记录',
   '<sql><title>医嘱执行记录</title><value>select e.id, d.id advDtlID, d.itemid, convert(varchar(19), e.opttime, 120) exedate, o.name exename, case e.state when 1 then ''已执行'' when 2 then ''已作废'' else ''未执行'' end exestate, ''0'' reportid, case when isnull(d.applyid, 0) = 0 then ''0'' else convert(varchar(20), d.applyid) end applyid, case when isnull(d.psflag, ''0'') = ''0'' then ''0'' else isnull((select max(case s.state when 1 then ''阳性'' else ''阴性'' end) from t_cli_skintest_record s where s.rdid = d.id and s.type = 1), d.psflag) end psflag, (select max(s.id) from t_cli_skintest_record s where s.rdid = d.id and s.type = 1) sktid from T_Ihp_Advice_Exe e join T_Ihp_Advice_Detail d on d.id = e.advicedetailid left join v_sys_User o on o.id = e.opterid where e.advicedetailid = #detailid# order by e.opttime, e.id</value></sql>', 1);
insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('T_ihp_advice_exe_Record', 'T_ihp_advice_exe_Record', 7, 35, 'exestate', 'nvarchar', '50', '56', '', '', '', '状态', '2', '', '', '', '0', '', '', 35, '状态', '0', '56', '2'),
  ('T_ihp_advice_exe_Record', 'T_ihp_advice_exe_Record', 8, 70, 'advDtlID', 'bigint', '50', '0', '', '', '', '明细ID', '-1', '', '', '', '1', '', '', 70, '明细ID', '1', '0', '-1'),
  ('T_ihp_advice_exe_Record', 'T_ihp_advice_exe_Record', 9, 80, 'sktid', 'bigint', '50', '0', '', '', '', '皮试ID', '-1', '', '', '', '1', '', '', 80, '皮试ID', '1', '0', '-1'),
  ('T_ihp_advice_exe_Record', 'T_ihp_advice_exe_Record', 10, 90, 'itemid', 'bigint', '50', '0', '', '', '', '项目ID', '-1', '', '', '', '1', '', '', 90, '项目ID', '1', '0', '-1'),
  -- The request button of a line that has a request.
  ('T_ihp_Docstation_Adv', 'T_ihp_Docstation_Adv', 27, 98, 'applyid_1', 'button', '50', '40', '', '', '', '申请单', '1', '', '', '', '2', '', '', 27, '申请单', '2', '40', '1');
