-- The inpatient doctor's workstation "住院医生工作站" (80601000): its patient cards and
-- list, patient search and header, the newborns of a stay, doctor and diagnoses, the
-- search types and wards of the patient page, the grids' dictionaries, the menu entry with
-- its action rights, and a newborn on demo stay 9001.

-- Examination requests are found by order line and patient.
alter table t_mt_report_main add column patientid bigint;

-- Typed search text reaches these templates only as a quoted parameter (#condition#
-- inside quotes); ids are composed by the window as integers.
insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('fIhpStationView_cardPat', 'cardPat', 'fIhpStationView', '医生站病人',
   '<sql><title>我的病人</title><value>select i.id inid, i.patientid, p.name patname, s.name sexname, b.bedno, i.incode, w.name wardname, d.name deptname, u.name docname, convert(varchar(19), i.indate, 120) indate, i.state from T_Ihp_Inhospital i left join t_cli_patient p on p.id = i.patientid left join T_Bas_code_detail s on s.classid = 13 and s.code = p.sex left join T_Ihp_Bed b on b.id = i.bedid left join T_Ihp_Ward w on w.id = i.wardid left join T_Bas_Dept d on d.id = i.deptid left join v_sys_User u on u.id = i.zsdocid where i.state in (1, 2) and i.wardid in (select wardId from t_ihp_user_ward where userId = #userid#)</value><dynamic prepend="and"><param property="zsdocid!=@null">i.zsdocid = #zsdocid#</param></dynamic><dynamic prepend="and"><param property="optdept!=@null">i.deptid = #optdept#</param></dynamic><dynamic prepend="and"><param property="wardid!=@null">i.wardid = #wardid#</param></dynamic><dynamic prepend="and"><param property="condition!=@null">((#SearchFlag# = 1 and (p.name like ''%#condition#%'' or p.pinyin like ''#condition#%'' or i.incode like ''%#condition#%'' or b.bedno like ''%#condition#%'')) or (#SearchFlag# = 2 and (p.name like ''%#condition#%'' or p.pinyin like ''#condition#%'')) or (#SearchFlag# = 3 and i.incode like ''%#condition#%'') or (#SearchFlag# = 4 and b.bedno like ''%#condition#%''))</param></dynamic><dynamic><param property="order=1">order by p.name, i.id</param><param property="order=0">order by i.wardid, b.orderno, b.bedno, i.id</param></dynamic></sql>', 1),
  ('fIhpStationView_card', 'card', 'fIhpStationView', '医生站病人卡片',
   'CL:0,H:96,W:120,Gap:4;CL:1,ID:bedno,IT:0,L:6,T:6,R:60,B:24;CL:1,ID:sex,IT:0,L:64,T:6,R:114,B:24;CL:1,ID:name,IT:0,L:6,T:28,R:114,B:48;CL:1,ID:line,IT:2,L:6,T:52,R:114,B:52;CL:1,ID:incode,IT:0,L:6,T:56,R:114,B:74;CL:1,ID:doc,IT:0,L:6,T:76,R:114,B:94;CL:2,ID:bedno,TX:bedno,I:1,FB:1;CL:2,ID:sex,TX:sexname,I:1;CL:2,ID:name,TX:patname,I:1,FB:1,FH:11;CL:2,ID:line,TX:-;CL:2,ID:incode,TX:incode,I:1;CL:2,ID:doc,TX:docname,I:1;', 2),
  ('fIhpDocView_edtSearch', 'edtSearch', 'fIhpDocView', '医生站病人检索',
   '<sql><title>病人检索</title><value>select i.id inid, i.patientid, p.name 姓名, i.incode 住院号, b.bedno 床号 from T_Ihp_Inhospital i left join t_cli_patient p on p.id = i.patientid left join T_Ihp_Bed b on b.id = i.bedid where i.state in (1, 2) and i.wardid in (select wardId from t_ihp_user_ward where userId = #userid#) and ((lower(''#py#'') = ''true'' and p.pinyin like ''#condition#%'') or (lower(''#wb#'') = ''true'' and p.wb like ''#condition#%'') or (lower(''#kh#'') = ''true'' and p.cardno = ''#condition#'') or (lower(''#xm#'') = ''true'' and p.name like ''%#condition#%'') or (lower(''#zyh#'') = ''true'' and i.incode like ''%#condition#%'')) order by i.id</value></sql>', 3),
  ('fIhpDocView_PatientInfo', 'PatientInfo', 'fIhpDocView', '医生站病人信息',
   '<sql><title>病人信息</title><value>select i.id inid, i.patientid, i.patienttype, i.state, i.deptid, p.name [姓    名], s.name [性    别], i.incode [住 院 号], b.bedno [床    号], w.name [病    区], d.name [科    室], u.name [经治医生], convert(varchar(19), i.indate, 120) [入院日期] from T_Ihp_Inhospital i left join t_cli_patient p on p.id = i.patientid left join T_Bas_code_detail s on s.classid = 13 and s.code = p.sex left join T_Ihp_Bed b on b.id = i.bedid left join T_Ihp_Ward w on w.id = i.wardid left join T_Bas_Dept d on d.id = i.deptid left join v_sys_User u on u.id = i.zsdocid where i.id = #Inid#</value></sql>', 4),
  ('fIhpBaby_cb', 'cb', 'fIhpBaby', '处方对象',
   '<sql><title>处方对象</title><value>select 0 id, ''本人'' name, 0 SeqNO union all select b.id, b.name, b.SeqNO from t_ihp_baby b where b.inid = #Inid# order by SeqNO</value></sql>', 5),
  ('fInhDocZd_fm', 'fm', 'fInhDocZd', '经治医生与诊断',
   '<sql><title>经治医生与诊断</title><value>select i.zsdocid, u.name, i.deptid, d.name deptName, i.Mzzd mzzd, i.Zyzd zyzd from T_Ihp_Inhospital i left join v_sys_User u on u.id = i.zsdocid left join T_Bas_Dept d on d.id = i.deptid where i.id = #inid#</value></sql>', 6),
  ('fmIhpDocView_IhpSearchFlag', 'IhpSearchFlag', 'fmIhpDocView', '医生站检索方式',
   '<sql><title>检索方式</title><value>select ''1'' code, ''全部'' name union all select ''2'', ''姓名'' union all select ''3'', ''住院号'' union all select ''4'', ''床号''</value></sql>', 7),
  ('fOutHospitalBalance_ward', 'ward', 'fOutHospitalBalance', '操作员病区',
   '<sql><title>病区</title><value>select w.id, w.name from T_Ihp_Ward w where w.state = 0 and w.id in (select wardId from t_ihp_user_ward where userId = #userid#) order by w.id</value></sql>', 8);

-- Flow parameters the workstation reads, at their defaults: 2 (0: the doctor's stop is a
-- request), 3 (0: the doctor submits), 49 (1: the execution details sort by title), 52
-- (stock rule of the item lookups), 60 (1: "其它打印"), 66 (1: the reason box), 88 (1: "重算
-- 价格"), 89 (1: the patient type may change), 118 (1: the herbal warehouse is chosen).
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, orderno) values
  (36, '2', '医生停止需护士确认', '1', '', 2),
  (36, '3', '医生医嘱需校对', '1', '', 3),
  (36, '49', '执行明细可按标题排序', '0', '', 49),
  (36, '52', '项目检索库存规则', '0', '', 52),
  (36, '60', '医生站其它打印', '0', '', 60),
  (36, '66', '医嘱原因', '0', '', 66),
  (36, '88', '医生站重算价格', '0', '', 88),
  (36, '89', '医生站可改病人性质', '0', '', 89),
  (36, '118', '中药仓库可选', '0', '', 118);

-- Diagnoses of the demo stays in bed, the demo user attending 9001, and a newborn of 9001.
update T_Ihp_Inhospital set Mzzd = '发热待查', Zyzd = '社区获得性肺炎' where id = 9001 and Mzzd = '';
-- The demo user (3) attends 9001, so that "个人" shows a patient at the demo's first opening.
update T_Ihp_Inhospital set zsdocid = 3 where id = 9001 and zsdocid = 1;
update T_Ihp_Inhospital set Mzzd = '腹痛', Zyzd = '急性阑尾炎' where id = 9002 and Mzzd = '';
insert into t_ihp_baby(id, inid, SeqNO, name, sex, birthday)
  select 9301, 9001, 1, '钱进之子', '1', '2026-12-10 08:00:00'
  where not exists (select 1 from t_ihp_baby where id = 9301);

-- The workstation under the inpatient folder; its actions are rights checked inside it.
insert or ignore into t_sys_privilege(id, code, name, parentid, pcode, appcode, orderno, type) values
  (80601000, 80601000, '住院医生工作站', 80200000, 80200000, 'IHP', 20, 1),
  (80601005, 80601005, '病人', 80601000, 80601000, 'IHP', 21, 2),
  (80601006, 80601006, '出院申请', 80601000, 80601000, 'IHP', 22, 2),
  (80601011, 80601011, '刷新', 80601000, 80601000, 'IHP', 23, 2),
  (80601012, 80601012, '医生站列设置', 80601000, 80601000, 'IHP', 24, 2);
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag) values
  (1, 80601000, 1), (1, 80601005, 1), (1, 80601006, 1), (1, 80601011, 1), (1, 80601012, 1),
  (3, 80601000, 1), (3, 80601005, 1), (3, 80601006, 1), (3, 80601011, 1), (3, 80601012, 1);

-- The grids' dictionaries: the patient list, the fee classes, the execution and order
-- lists, and the four order grids (empty at opening; their entry comes later).
insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('sgIhpDocViewPatients', 'sgIhpDocViewPatients', 1, 10, 'inid', 'bigint', '50', '0', '', '', '', '住院ID', '-1', '', '', '', '1', '', '', 10, '住院ID', '1', '0', '-1'),
  ('sgIhpDocViewPatients', 'sgIhpDocViewPatients', 2, 20, 'patientid', 'bigint', '50', '0', '', '', '', '病人ID', '-1', '', '', '', '1', '', '', 20, '病人ID', '1', '0', '-1'),
  ('sgIhpDocViewPatients', 'sgIhpDocViewPatients', 3, 30, 'bedno', 'varchar', '50', '46', '', '', '', '床号', '2', '', '', '', '0', '', '', 30, '床号', '0', '46', '2'),
  ('sgIhpDocViewPatients', 'sgIhpDocViewPatients', 4, 40, 'patname', 'nvarchar', '50', '70', '', '', '', '姓名', '2', '', '', '', '0', '', '', 40, '姓名', '0', '70', '2'),
  ('sgIhpDocViewPatients', 'sgIhpDocViewPatients', 5, 50, 'sexname', 'nvarchar', '50', '36', '', '', '', '性别', '2', '', '', '', '0', '', '', 50, '性别', '0', '36', '2'),
  ('sgIhpDocViewPatients', 'sgIhpDocViewPatients', 6, 60, 'incode', 'varchar', '50', '80', '', '', '', '住院号', '2', '', '', '', '0', '', '', 60, '住院号', '0', '80', '2'),
  ('sgIhpDocViewPatients', 'sgIhpDocViewPatients', 7, 70, 'wardname', 'nvarchar', '50', '80', '', '', '', '病区', '2', '', '', '', '0', '', '', 70, '病区', '0', '80', '2'),
  ('sgIhpDocViewPatients', 'sgIhpDocViewPatients', 8, 80, 'docname', 'nvarchar', '50', '70', '', '', '', '经治医生', '2', '', '', '', '0', '', '', 80, '经治医生', '0', '70', '2'),
  ('sgIhpDocViewPatients', 'sgIhpDocViewPatients', 9, 90, 'indate', 'varchar', '50', '130', '', '', '', '入院日期', '2', '', '', '', '0', '', '', 90, '入院日期', '0', '130', '2'),
  ('T_ihp_Docstation_FeeClass', 'T_ihp_Docstation_FeeClass', 1, 10, 'feeclass', 'nvarchar', '50', '90', '', '', '', '费用种类', '2', '', '', '', '0', '', '', 10, '费用种类', '0', '90', '2'),
  ('T_ihp_Docstation_FeeClass', 'T_ihp_Docstation_FeeClass', 2, 20, 'amount', 'money', '50', '80', '', '', '', '金额', '2', '', '', '', '0', '', '', 20, '金额', '0', '80', '2'),
  ('T_ihp_ExcuteList', 'T_ihp_ExcuteList', 1, 10, 'advDtlID', 'bigint', '50', '0', '', '', '', '明细ID', '-1', '', '', '', '1', '', '', 10, '明细ID', '1', '0', '-1'),
  ('T_ihp_ExcuteList', 'T_ihp_ExcuteList', 2, 20, 'patname', 'nvarchar', '50', '70', '', '', '', '姓名', '2', '', '', '', '0', '', '', 20, '姓名', '0', '70', '2'),
  ('T_ihp_ExcuteList', 'T_ihp_ExcuteList', 3, 30, 'itemname', 'nvarchar', '50', '200', '', '', '', '医嘱内容', '2', '', '', '', '0', '', '', 30, '医嘱内容', '0', '200', '2'),
  ('T_ihp_ExcuteList', 'T_ihp_ExcuteList', 4, 40, 'exedate', 'varchar', '50', '130', '', '', '', '执行时间', '2', '', '', '', '0', '', '', 40, '执行时间', '0', '130', '2'),
  ('T_ihp_ExcuteList', 'T_ihp_ExcuteList', 5, 50, 'exename', 'nvarchar', '50', '70', '', '', '', '执行人', '2', '', '', '', '0', '', '', 50, '执行人', '0', '70', '2'),
  ('T_ihp_ExcuteList', 'T_ihp_ExcuteList', 6, 60, 'report', 'varchar', '50', '40', '', '', '', '报告', '2', '', '', '', '0', '', '', 60, '报告', '0', '40', '2'),
  ('T_ihp_Docstation_Adv', 'T_ihp_Docstation_Adv', 1, 10, 'advDtlID', 'bigint', '50', '0', '', '', '', '明细ID', '-1', '', '', '', '1', '', '', 10, '明细ID', '1', '0', '-1'),
  ('T_ihp_Docstation_Adv', 'T_ihp_Docstation_Adv', 2, 20, 'adviceid', 'bigint', '50', '0', '', '', '', '医嘱单ID', '-1', '', '', '', '1', '', '', 20, '医嘱单ID', '1', '0', '-1'),
  ('T_ihp_Docstation_Adv', 'T_ihp_Docstation_Adv', 3, 30, 'istate', 'int', '50', '0', '', '', '', '状态值', '-1', '', '', '', '1', '', '', 30, '状态值', '1', '0', '-1'),
  ('T_ihp_Docstation_Adv', 'T_ihp_Docstation_Adv', 4, 40, 'statename', 'nvarchar', '50', '60', '', '', '', '状态', '2', '', '', '', '0', '', '', 40, '状态', '0', '60', '2'),
  ('T_ihp_Docstation_Adv', 'T_ihp_Docstation_Adv', 5, 50, 'itemname', 'nvarchar', '50', '220', '', '', '', '医嘱内容', '2', '', '', '', '0', '', '', 50, '医嘱内容', '0', '220', '2'),
  ('T_ihp_Docstation_Adv', 'T_ihp_Docstation_Adv', 6, 60, 'startdate', 'varchar', '50', '130', '', '', '', '开始时间', '2', '', '', '', '0', '', '', 60, '开始时间', '0', '130', '2'),
  ('T_ihp_Docstation_Adv', 'T_ihp_Docstation_Adv', 7, 70, 'docname', 'nvarchar', '50', '70', '', '', '', '医生', '2', '', '', '', '0', '', '', 70, '医生', '0', '70', '2'),
  ('T_ihp_Docstation_Adv', 'T_ihp_Docstation_Adv', 8, 80, 'stopdocname', 'nvarchar', '50', '70', '', '', '', '停止医生', '2', '', '', '', '0', '', '', 80, '停止医生', '0', '70', '2'),
  ('T_ihp_Docstation_Adv', 'T_ihp_Docstation_Adv', 9, 90, 'enddate', 'varchar', '50', '130', '', '', '', '停止时间', '2', '', '', '', '0', '', '', 90, '停止时间', '0', '130', '2'),
  ('T_ihp_advice_exe_Record', 'T_ihp_advice_exe_Record', 1, 10, 'id', 'bigint', '50', '0', '', '', '', 'ID', '-1', '', '', '', '1', '', '', 10, 'ID', '1', '0', '-1'),
  ('T_ihp_advice_exe_Record', 'T_ihp_advice_exe_Record', 2, 20, 'exedate', 'varchar', '50', '130', '', '', '', '执行时间', '2', '', '', '', '0', '', '', 20, '执行时间', '0', '130', '2'),
  ('T_ihp_advice_exe_Record', 'T_ihp_advice_exe_Record', 3, 30, 'exename', 'nvarchar', '50', '70', '', '', '', '执行人', '2', '', '', '', '0', '', '', 30, '执行人', '0', '70', '2'),
  ('T_ihp_advice_exe_Record', 'T_ihp_advice_exe_Record', 4, 40, 'reportid', 'varchar', '50', '40', '', '', '', '报告', '2', '', '', '', '0', '', '', 40, '报告', '0', '40', '2'),
  ('T_ihp_advice_exe_Record', 'T_ihp_advice_exe_Record', 5, 50, 'applyid', 'varchar', '50', '40', '', '', '', '申请', '2', '', '', '', '0', '', '', 50, '申请', '0', '40', '2'),
  ('T_ihp_advice_exe_Record', 'T_ihp_advice_exe_Record', 6, 60, 'psflag', 'varchar', '50', '40', '', '', '', '皮试', '2', '', '', '', '0', '', '', 60, '皮试', '0', '40', '2'),
  ('T_ihp_Docstation_wst', 'T_ihp_Docstation_wst', 1, 10, 'itemid', 'bigint', '50', '0', '', '', '', '项目ID', '-1', '', '', '', '1', '', '', 10, '项目ID', '1', '0', '-1'),
  ('T_ihp_Docstation_wst', 'T_ihp_Docstation_wst', 2, 20, 'itemname', 'nvarchar', '50', '200', '', '', '', '药品名称', '2', '', '', '', '0', '', '', 20, '药品名称', '0', '200', '2'),
  ('T_ihp_Docstation_wst', 'T_ihp_Docstation_wst', 3, 30, 'speccode', 'nvarchar', '50', '90', '', '', '', '规格', '2', '', '', '', '0', '', '', 30, '规格', '0', '90', '2'),
  ('T_ihp_Docstation_wst', 'T_ihp_Docstation_wst', 4, 40, 'dosage', 'varchar', '50', '60', '', '', '', '用量', '2', '', '', '', '0', '', '', 40, '用量', '0', '60', '2'),
  ('T_ihp_Docstation_wst', 'T_ihp_Docstation_wst', 5, 50, 'usagename', 'nvarchar', '50', '80', '', '', '', '用法', '2', '', '', '', '0', '', '', 50, '用法', '0', '80', '2'),
  ('T_ihp_Docstation_wst', 'T_ihp_Docstation_wst', 6, 60, 'freqname', 'nvarchar', '50', '70', '', '', '', '频次', '2', '', '', '', '0', '', '', 60, '频次', '0', '70', '2'),
  ('T_ihp_Docstation_wst', 'T_ihp_Docstation_wst', 7, 70, 'num', 'varchar', '50', '50', '', '', '', '数量', '2', '', '', '', '0', '', '', 70, '数量', '0', '50', '2'),
  ('T_ihp_Docstation_cst', 'T_ihp_Docstation_cst', 1, 10, 'itemid', 'bigint', '50', '0', '', '', '', '项目ID', '-1', '', '', '', '1', '', '', 10, '项目ID', '1', '0', '-1'),
  ('T_ihp_Docstation_cst', 'T_ihp_Docstation_cst', 2, 20, 'itemname', 'nvarchar', '50', '160', '', '', '', '药品名称', '2', '', '', '', '0', '', '', 20, '药品名称', '0', '160', '2'),
  ('T_ihp_Docstation_cst', 'T_ihp_Docstation_cst', 3, 30, 'dosage', 'varchar', '50', '60', '', '', '', '用量', '2', '', '', '', '0', '', '', 30, '用量', '0', '60', '2'),
  ('T_ihp_Docstation_cst', 'T_ihp_Docstation_cst', 4, 40, 'unitname', 'nvarchar', '50', '50', '', '', '', '单位', '2', '', '', '', '0', '', '', 40, '单位', '0', '50', '2'),
  ('T_ihp_Docstation_All', 'T_ihp_Docstation_All', 1, 10, 'itemid', 'bigint', '50', '0', '', '', '', '项目ID', '-1', '', '', '', '1', '', '', 10, '项目ID', '1', '0', '-1'),
  ('T_ihp_Docstation_All', 'T_ihp_Docstation_All', 2, 20, 'itemname', 'nvarchar', '50', '220', '', '', '', '项目名称', '2', '', '', '', '0', '', '', 20, '项目名称', '0', '220', '2'),
  ('T_ihp_Docstation_All', 'T_ihp_Docstation_All', 3, 30, 'num', 'varchar', '50', '50', '', '', '', '数量', '2', '', '', '', '0', '', '', 30, '数量', '0', '50', '2'),
  ('T_ihp_Docstation_All', 'T_ihp_Docstation_All', 4, 40, 'price', 'money', '50', '70', '', '', '', '单价', '2', '', '', '', '0', '', '', 40, '单价', '0', '70', '2'),
  ('T_ihp_Docstation_All', 'T_ihp_Docstation_All', 5, 50, 'execdeptname', 'nvarchar', '50', '90', '', '', '', '执行科室', '2', '', '', '', '0', '', '', 50, '执行科室', '0', '90', '2'),
  ('T_ihp_Docstation_AdvRecord', 'T_ihp_Docstation_AdvRecord', 1, 10, 'itemid', 'bigint', '50', '0', '', '', '', '项目ID', '-1', '', '', '', '1', '', '', 10, '项目ID', '1', '0', '-1'),
  ('T_ihp_Docstation_AdvRecord', 'T_ihp_Docstation_AdvRecord', 2, 20, 'kind', 'varchar', '50', '40', '', '', '', '长/临', '2', '', '', '', '0', '', '', 20, '长/临', '0', '40', '2'),
  ('T_ihp_Docstation_AdvRecord', 'T_ihp_Docstation_AdvRecord', 3, 30, 'itemname', 'nvarchar', '50', '220', '', '', '', '医嘱内容', '2', '', '', '', '0', '', '', 30, '医嘱内容', '0', '220', '2'),
  ('T_ihp_Docstation_AdvRecord', 'T_ihp_Docstation_AdvRecord', 4, 40, 'dosage', 'varchar', '50', '60', '', '', '', '用量', '2', '', '', '', '0', '', '', 40, '用量', '0', '60', '2'),
  ('T_ihp_Docstation_AdvRecord', 'T_ihp_Docstation_AdvRecord', 5, 50, 'usagename', 'nvarchar', '50', '80', '', '', '', '用法', '2', '', '', '', '0', '', '', 50, '用法', '0', '80', '2'),
  ('T_ihp_Docstation_AdvRecord', 'T_ihp_Docstation_AdvRecord', 6, 60, 'freqname', 'nvarchar', '50', '70', '', '', '', '频次', '2', '', '', '', '0', '', '', 60, '频次', '0', '70', '2');
