-- Text keys and lookup columns compare as the client's SQL compares them: ignoring case
-- and trailing blanks (collation QELCI, which the server registers on every connection).
-- The rewritten lookups ("code collate QELCI = 'x'") are served by indexes declared with
-- the same collation, and unique ones refuse keys that differ only in case.
create unique index if not exists ux_sys_app_detail_id on t_sys_app_detail(id collate QELCI);
create index if not exists ix_sys_app_detail_app_ci on t_sys_app_detail(appCode collate QELCI,
  code collate QELCI);
create index if not exists ix_sys_datadict_name_ci on t_sys_DataDict(t_DisplayName collate QELCI, f_ShowOrder);
create index if not exists ix_code_detail_code on t_code_detail(classid, code collate QELCI);
create index if not exists ix_bas_code_detail_code on T_Bas_code_detail(classid, code collate QELCI);
create unique index if not exists ux_bas_personnel_code on T_Bas_Personnel_Files(code collate QELCI);
create unique index if not exists ux_sys_app_master_code on t_sys_app_master(appcode collate QELCI);
create unique index if not exists ux_sys_listcode_app on t_sys_ListCode(appCode collate QELCI);
create index if not exists ix_sys_control_hint_ci on T_Sys_Control_Hint(FromName collate QELCI,
  ControlName collate QELCI);
