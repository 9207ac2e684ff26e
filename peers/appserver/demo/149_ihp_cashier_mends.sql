-- Mends of the cashier's demo rows.
--
-- The demo stay's WeChat deposit (146) is the payment of a deposit: module 4, as the deposit
-- dialog writes it, so it can be paid back to the payer through the service.
update T_Bas_ThirdPartyPay_Record set module = 4 where ID = 1460311 and module <> 4;

-- The arrears list's stays awaiting discharge (tab "待出院") share the dictionary
-- T_ihp_checkouthospital with the settlement list: the template gives that list's columns
-- too (inid, patname, pattname), and the arrears list's own name column, which the window
-- reads, stays in the rows out of sight, so no title is shown twice or over an empty column.
insert or replace into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('TfIhpArrearage_inwaitoutpatient_qk', 'inwaitoutpatient_qk', 'TfIhpArrearage', '待出院',
   '<sql><title>待出院</title><value>select i.id, i.id inid, 0 arrid, p.name, p.name patname, isnull(t.name, '''') pattname, i.incode, w.name wardname, convert(varchar(19), i.indate, 120) indate, i.feeamt, i.inamt, i.feeamt - i.inamt restamt from T_Ihp_Inhospital i left join t_cli_patient p on p.id = i.patientid left join T_Bas_code_detail t on t.classid = 15 and t.code = i.patienttype left join T_Ihp_Ward w on w.id = i.wardid where i.state in (1, 2, 3) and i.indate &gt;= ''#sdate#'' and i.indate &lt;= ''#edate#'' and (i.incode like ''%#condition#%'' or p.name like ''%#condition#%'' or p.pinyin like ''#condition#%'') order by i.indate, i.id</value></sql>', 1);
update t_sys_DataDict set f_UseState = '-1', f_ShowLen = '0', f_DefaultState = '-1', f_Len = '0'
  where t_DisplayName = 'T_ihp_checkouthospital' and f_Name = 'name';
