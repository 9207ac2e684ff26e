-- The comprehensive statistics window of privilege 8038001: the structure scene (the whole
-- hospital, inpatient and outpatient, the departments under inpatient, with the stays of the
-- time range as figures) and its two detail scenes (stays and deposits of the chosen node).
-- A department's query gets its parent's code as id1 and its own as id2. The window is on
-- the report menu of the administrator (016) and of the demo user.

insert or replace into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('8038001_Multiple', 'Multiple', '8038001', '医院结构图',
   '<sql><title>医院结构图</title><value>select ''R'' ID, ''0'' PID, ''全院'' Name, ''全院 ('' + cast((select count(*) from T_Ihp_Inhospital where indate between ''#sDate#'' and ''#eDate#'') as varchar(10)) + ''人)'' ShowText, ''0'' code, 0 ImageIndex, '''' fieldName, ''8038001_Stays,8038001_Deposits'' rpName, ''统计范围'' ShowName, ''全院'' ShowValue union all select ''I'', ''R'', ''住院'', ''住院 ('' + cast((select count(*) from T_Ihp_Inhospital where indate between ''#sDate#'' and ''#eDate#'') as varchar(10)) + ''人)'', ''I'', 1, '''', ''8038001_Stays,8038001_Deposits'', ''类别'', ''住院'' union all select ''O'', ''R'', ''门诊'', ''门诊'', ''O'', 1, '''', '''', ''类别'', ''门诊'' union all select ''D'' + cast(d.id as varchar(10)), ''I'', d.name, d.name + '' ('' + cast(count(i.id) as varchar(10)) + ''人)'', cast(d.id as varchar(20)), 2, '''', ''8038001_Stays,8038001_Deposits'', ''科室'', d.name from T_Bas_Dept d left join T_Ihp_Inhospital i on i.deptid = d.id and i.indate between ''#sDate#'' and ''#eDate#'' where d.state = 0 group by d.id, d.name</value></sql>', 1),
  ('8038001_Stays', 'Stays', '8038001', '住院病人',
   '<sql><title>f:incode,n:住院号,w:90;f:name,n:姓名,w:80;f:deptname,n:科室,w:90;f:indate,n:入院时间,w:140;</title><value>select i.incode, p.name, d.name deptname, i.indate from T_Ihp_Inhospital i left join t_cli_patient p on p.id = i.patientid left join T_Bas_Dept d on d.id = i.deptid where i.indate between ''#sDate#'' and ''#eDate#''</value><dynamic prepend="and"><param property="id1!=@null" prepend="and">''#id1#'' = ''I''</param><param property="id2!=@null" prepend="and">i.deptid = #id2#</param></dynamic><value> order by i.indate, i.id</value></sql>', 2),
  ('8038001_Deposits', 'Deposits', '8038001', '预交金',
   '<sql><title>f:code,n:单号,w:100;f:incode,n:住院号,w:90;f:name,n:姓名,w:80;f:amount,n:金额,w:90,dt:money;f:optdate,n:时间,w:140;</title><value>select y.code, i.incode, p.name, y.amount, y.optdate from t_cli_patient_payment y join T_Ihp_Inhospital i on i.id = y.inid left join t_cli_patient p on p.id = i.patientid where y.sflag = 1 and y.optdate between ''#sDate#'' and ''#eDate#''</value><dynamic prepend="and"><param property="id1!=@null" prepend="and">''#id1#'' = ''I''</param><param property="id2!=@null" prepend="and">i.deptid = #id2#</param></dynamic><value> order by y.optdate, y.id</value></sql>', 3);

-- A statistics window of report kind 2 (its basic parameter "pri_8038001" carries "rf" 2).
update t_sys_privilege set rifelyflag = 2 where id = 8038001 and rifelyflag <> 2;
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag) values
  (1, 8038001, 2), (3, 8038001, 2);
