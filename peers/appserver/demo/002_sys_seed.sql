-- Seed rows of the core tables: one template, the operation-log dictionary, code lists.

insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('sgSysOptlog_sg', 'sg', 'sgSysOptlog', '操作日志列表',
   '<sql><text>select optdate, optcode, opterid, message, mcode from T_Sys_Opt_Log where optdate between :bdate and :edate order by optdate desc</text></sql>', 1);

insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
                           f_Length, f_ShowLen, f_DisplayName, f_UseState, f_Align) values
  ('T_Sys_Opt_Log', 'T_Sys_Opt_Log', 1, 1, 'optdate', 'datetime', '', '150', '时间', '2', '0'),
  ('T_Sys_Opt_Log', 'T_Sys_Opt_Log', 2, 2, 'opterid', 'int', '', '80', '操作员', '2', '1'),
  ('T_Sys_Opt_Log', 'T_Sys_Opt_Log', 3, 3, 'message', 'varchar', '500', '350', '消息', '2', '0'),
  ('T_Sys_Opt_Log', 'T_Sys_Opt_Log', 4, 4, 'mcode', 'varchar', '50', '80', '系统', '2', '0');

insert or ignore into t_code_detail(classid, code, name, pinyin, wb, orderno) values
  (1, '1', '男', 'N', 'L', 1),
  (1, '2', '女', 'N', 'V', 2),
  (1, '9', '未知', 'WZ', 'FT', 3);
