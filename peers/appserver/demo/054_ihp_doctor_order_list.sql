-- The order list and execution records of the doctor's workstation (80601000): their
-- templates, the columns their grids read, the other order print, the rights of the
-- actions on order lines, and a demo sheet of today with lines in every state the doctor
-- moves, an infusion group and charge lines copied, executed and dispensed.

-- Order list and execution records: every parameter arrives quoted, the state and kind
-- lists ("(0,1)") and the sort ("exe.opttime desc") included.
insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('adviceDetail_fm', 'fm', 'adviceDetail', '医生站医嘱记录',
   '<sql><title>医嘱记录</title><value>select d.id advDtlID, a.id adviceid, a.code, d.groupno, '''' execode, d.state istate, case d.state when 0 then ''草稿'' when 7 then ''已提交'' when 1 then ''已校对'' when 2 then ''已完成'' when 6 then ''已停止'' when 5 then ''已停用'' else '''' end state, a.patientid, d.itemid, d.applyid, '''' applyid_1, '''' lpaint, d.ztMemo itemname, '''' rpaint, p.name patname, doc.name docname, f.name frequencyname, ug.name usage, dp.name deptname, convert(varchar(19), d.startdate, 120) startdate, case d.adviceSflag when 0 then ''长期'' else ''临时'' end qxname, case when d.AdviceType = 0 then convert(varchar(10), d.count) else '''' end fcount, case d.ischarged when 1 then ''已计价'' else '''' end jfname, sd.name stopdocname, case when d.state in (5, 6) then convert(varchar(19), d.enddate, 120) else '''' end enddate from T_Ihp_Advice_Detail d join T_Ihp_Advice a on a.id = d.adviceid left join t_cli_patient p on p.id = a.patientid left join T_Bas_code_detail ug on ug.classid = 1102 and ug.code = d.usage left join T_Bas_Frequency f on f.id = d.frequencyid left join v_sys_User doc on doc.id = a.docid left join v_sys_User sd on sd.id = d.opterid and d.state in (5, 6) left join T_Bas_Dept dp on dp.id = d.deptid where charindex('','' + convert(varchar(10), d.state) + '','', replace(replace(#state#, ''('', '',''), '')'', '','')) &gt; 0 and charindex('','' + convert(varchar(10), d.adviceSflag) + '','', replace(replace(#flag#, ''('', '',''), '')'', '','')) &gt; 0 and d.startdate &gt;= #sdate# and d.startdate &lt;= #edate#</value><dynamic prepend="and"><param property="inid!=@null">a.inid = #inid#</param></dynamic><value>order by a.inid, a.code, d.groupno, d.seqno</value><dynamic><param property="sorderby=asc">, d.startdate asc</param></dynamic></sql>', 1),
  ('fmIhpExeList_fm', 'fm', 'fmIhpExeList', '医生站执行记录',
   '<sql><title>执行记录</title><value>select exe.id exeid, exe.advexeid, adv.id advDtlID, exe.inid, case when i.state in (1, 2) then 1 else 0 end instate, exe.realamt amt, a.code, adv.groupno, exe.code execode, '''' lpaint, adv.ztMemo itemname, '''' rpaint, p.name patname, doc.name docname, f.name frequencyname, ug.name usage, dp.name deptname, convert(varchar(19), adv.startdate, 120) startdate, case adv.adviceSflag when 0 then ''长期'' else ''临时'' end qxname, eo.name eopter, convert(varchar(19), exe.chargetime, 120) eopttime, case exe.state when 1 then ''已执行'' when 2 then ''已作废'' else ''未执行'' end state, '''' fcount, case when exe.dispenseid &gt; 0 then ''已配药'' else '''' end jfname, convert(varchar(19), exe.opttime, 120) exedate, o.name exename, ''0'' report from T_Ihp_Advice_Exe exe join T_Ihp_Advice_Detail adv on adv.id = exe.advicedetailid join T_Ihp_Advice a on a.id = adv.adviceid left join T_Ihp_Inhospital i on i.id = exe.inid left join t_cli_patient p on p.id = a.patientid left join T_Bas_code_detail ug on ug.classid = 1102 and ug.code = adv.usage left join T_Bas_Frequency f on f.id = adv.frequencyid left join v_sys_User doc on doc.id = a.docid left join T_Bas_Dept dp on dp.id = adv.deptid left join v_sys_User eo on eo.id = exe.droperid left join v_sys_User o on o.id = exe.opterid where charindex('','' + convert(varchar(10), adv.adviceSflag) + '','', replace(replace(#type#, ''('', '',''), '')'', '','')) &gt; 0 and exe.opttime &gt;= #sdate# and exe.opttime &lt;= #edate#</value><dynamic prepend="and"><param property="inid!=@null">exe.inid = #inid#</param></dynamic><value>order by case when #sorderby# = ''adv.startdate asc'' then adv.startdate end asc, case when #sorderby# = ''adv.startdate desc'' then adv.startdate end desc, case when #sorderby# = ''exe.opttime asc'' then exe.opttime end asc, exe.opttime desc, exe.code, a.code, adv.groupno, adv.seqno</value></sql>', 2);

-- The other order print: one style over the same filters (its parameters come quoted).
insert or ignore into t_sys_app_master(id, appcode, code, name, printName, DictPCode, DetailPCode,
    DetailIDList, type, orderno) values
  ('ihp_DoctorPrint_other_1', 'ihp_DoctorPrint_other', '1', '医嘱清单', '列表.fr3', '',
   'ihp_DoctorPrint_otherSql', '', 0, 1);
insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('ihp_DoctorPrint_otherSql_1', '1', 'ihp_DoctorPrint_otherSql', '医嘱清单',
   '<sql><title>医嘱清单</title><value>select a.code 医嘱单号, d.ztMemo 医嘱内容, convert(varchar(19), d.startdate, 120) 开始时间 from T_Ihp_Advice_Detail d join T_Ihp_Advice a on a.id = d.adviceid where charindex('','' + convert(varchar(10), d.state) + '','', replace(replace(#state#, ''('', '',''), '')'', '','')) &gt; 0 and charindex('','' + convert(varchar(10), d.adviceSflag) + '','', replace(replace(#flag#, ''('', '',''), '')'', '','')) &gt; 0 and a.inid = #inid# order by a.code, d.groupno, d.seqno</value></sql>', 1);

-- Columns the lists read, after those the workstation's grids already have.
insert or ignore into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('T_ihp_Docstation_Adv', 'T_ihp_Docstation_Adv', 11, 1, 'code', 'varchar', '50', '110', '', '', '', '医嘱单号', '2', '', '', '', '0', '', '', 11, '医嘱单号', '0', '110', '2'),
  ('T_ihp_Docstation_Adv', 'T_ihp_Docstation_Adv', 12, 2, 'patname', 'nvarchar', '50', '70', '', '', '', '姓名', '0', '', '', '', '0', '', '', 12, '姓名', '0', '70', '0'),
  ('T_ihp_Docstation_Adv', 'T_ihp_Docstation_Adv', 13, 3, 'qxname', 'nvarchar', '50', '40', '', '', '', '期效', '2', '', '', '', '0', '', '', 13, '期效', '0', '40', '2'),
  ('T_ihp_Docstation_Adv', 'T_ihp_Docstation_Adv', 14, 4, 'state', 'nvarchar', '50', '56', '', '', '', '状态', '2', '', '', '', '0', '', '', 14, '状态', '0', '56', '2'),
  ('T_ihp_Docstation_Adv', 'T_ihp_Docstation_Adv', 15, 45, 'lpaint', 'varchar', '50', '14', '', '', '', ' ', '2', '', '', '', '0', '', '', 15, ' ', '0', '14', '2'),
  ('T_ihp_Docstation_Adv', 'T_ihp_Docstation_Adv', 16, 55, 'rpaint', 'varchar', '50', '14', '', '', '', ' ', '2', '', '', '', '0', '', '', 16, ' ', '0', '14', '2'),
  ('T_ihp_Docstation_Adv', 'T_ihp_Docstation_Adv', 17, 56, 'usage', 'nvarchar', '50', '70', '', '', '', '用法', '2', '', '', '', '0', '', '', 17, '用法', '0', '70', '2'),
  ('T_ihp_Docstation_Adv', 'T_ihp_Docstation_Adv', 18, 57, 'frequencyname', 'nvarchar', '50', '60', '', '', '', '频次', '2', '', '', '', '0', '', '', 18, '频次', '0', '60', '2'),
  ('T_ihp_Docstation_Adv', 'T_ihp_Docstation_Adv', 19, 58, 'deptname', 'nvarchar', '50', '80', '', '', '', '执行科室', '2', '', '', '', '0', '', '', 19, '执行科室', '0', '80', '2'),
  ('T_ihp_Docstation_Adv', 'T_ihp_Docstation_Adv', 20, 91, 'fcount', 'varchar', '50', '36', '', '', '', '付数', '2', '', '', '', '0', '', '', 20, '付数', '0', '36', '2'),
  ('T_ihp_Docstation_Adv', 'T_ihp_Docstation_Adv', 21, 92, 'jfname', 'nvarchar', '50', '50', '', '', '', '计费', '2', '', '', '', '0', '', '', 21, '计费', '0', '50', '2'),
  ('T_ihp_Docstation_Adv', 'T_ihp_Docstation_Adv', 22, 93, 'groupno', 'bigint', '50', '0', '', '', '', '组号', '-1', '', '', '', '1', '', '', 22, '组号', '1', '0', '-1'),
  ('T_ihp_Docstation_Adv', 'T_ihp_Docstation_Adv', 23, 94, 'execode', 'varchar', '50', '0', '', '', '', '执行单号', '-1', '', '', '', '1', '', '', 23, '执行单号', '1', '0', '-1'),
  ('T_ihp_Docstation_Adv', 'T_ihp_Docstation_Adv', 24, 95, 'patientid', 'bigint', '50', '0', '', '', '', '病人ID', '-1', '', '', '', '1', '', '', 24, '病人ID', '1', '0', '-1'),
  ('T_ihp_Docstation_Adv', 'T_ihp_Docstation_Adv', 25, 96, 'itemid', 'bigint', '50', '0', '', '', '', '项目ID', '-1', '', '', '', '1', '', '', 25, '项目ID', '1', '0', '-1'),
  ('T_ihp_Docstation_Adv', 'T_ihp_Docstation_Adv', 26, 97, 'applyid', 'bigint', '50', '0', '', '', '', '申请ID', '-1', '', '', '', '1', '', '', 26, '申请ID', '1', '0', '-1'),
  ('T_ihp_ExcuteList', 'T_ihp_ExcuteList', 11, 1, 'code', 'varchar', '50', '110', '', '', '', '医嘱单号', '2', '', '', '', '0', '', '', 11, '医嘱单号', '0', '110', '2'),
  ('T_ihp_ExcuteList', 'T_ihp_ExcuteList', 12, 25, 'lpaint', 'varchar', '50', '14', '', '', '', ' ', '2', '', '', '', '0', '', '', 12, ' ', '0', '14', '2'),
  ('T_ihp_ExcuteList', 'T_ihp_ExcuteList', 13, 35, 'rpaint', 'varchar', '50', '14', '', '', '', ' ', '2', '', '', '', '0', '', '', 13, ' ', '0', '14', '2'),
  ('T_ihp_ExcuteList', 'T_ihp_ExcuteList', 14, 36, 'qxname', 'nvarchar', '50', '40', '', '', '', '期效', '2', '', '', '', '0', '', '', 14, '期效', '0', '40', '2'),
  ('T_ihp_ExcuteList', 'T_ihp_ExcuteList', 15, 37, 'usage', 'nvarchar', '50', '70', '', '', '', '用法', '2', '', '', '', '0', '', '', 15, '用法', '0', '70', '2'),
  ('T_ihp_ExcuteList', 'T_ihp_ExcuteList', 16, 38, 'frequencyname', 'nvarchar', '50', '60', '', '', '', '频次', '2', '', '', '', '0', '', '', 16, '频次', '0', '60', '2'),
  ('T_ihp_ExcuteList', 'T_ihp_ExcuteList', 17, 39, 'docname', 'nvarchar', '50', '60', '', '', '', '医生', '2', '', '', '', '0', '', '', 17, '医生', '0', '60', '2'),
  ('T_ihp_ExcuteList', 'T_ihp_ExcuteList', 18, 61, 'state', 'nvarchar', '50', '56', '', '', '', '状态', '2', '', '', '', '0', '', '', 18, '状态', '0', '56', '2'),
  ('T_ihp_ExcuteList', 'T_ihp_ExcuteList', 19, 62, 'amt', 'money', '50', '60', '', '', '', '金额', '2', '', '', '', '0', '', '', 19, '金额', '0', '60', '2'),
  ('T_ihp_ExcuteList', 'T_ihp_ExcuteList', 20, 63, 'execode', 'varchar', '50', '0', '', '', '', '执行单号', '-1', '', '', '', '1', '', '', 20, '执行单号', '1', '0', '-1'),
  ('T_ihp_ExcuteList', 'T_ihp_ExcuteList', 21, 64, 'groupno', 'bigint', '50', '0', '', '', '', '组号', '-1', '', '', '', '1', '', '', 21, '组号', '1', '0', '-1'),
  ('T_ihp_ExcuteList', 'T_ihp_ExcuteList', 22, 65, 'advexeid', 'bigint', '50', '0', '', '', '', '执行ID', '-1', '', '', '', '1', '', '', 22, '执行ID', '1', '0', '-1'),
  ('T_ihp_ExcuteList', 'T_ihp_ExcuteList', 23, 66, 'inid', 'bigint', '50', '0', '', '', '', '住院ID', '-1', '', '', '', '1', '', '', 23, '住院ID', '1', '0', '-1'),
  ('T_ihp_ExcuteList', 'T_ihp_ExcuteList', 24, 67, 'instate', 'int', '50', '0', '', '', '', '在院', '-1', '', '', '', '1', '', '', 24, '在院', '1', '0', '-1');
-- The list shows the state text; the state value stays for the line map.
update t_sys_DataDict set f_UseState = '-1', f_ShowLen = '0'
  where t_Name = 'T_ihp_Docstation_Adv' and f_Name = 'statename';
update t_sys_DataDict set f_UseState = '0'
  where t_Name = 'T_ihp_ExcuteList' and f_Name = 'patname';

-- Flow parameter 69 (1: the execution records sort by the order's start time).
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, orderno) values
  (36, '69', '执行记录按开始时间排序', '0', '', 69);

-- The actions on order lines are rights of the demo user.
insert or ignore into t_sys_privilege(id, code, name, parentid, pcode, appcode, orderno, type) values
  (80601003, 80601003, '撤消', 80601000, 80601000, 'IHP', 25, 2),
  (80601013, 80601013, '停止医嘱', 80601000, 80601000, 'IHP', 26, 2),
  (80601014, 80601014, '校对', 80601000, 80601000, 'IHP', 27, 2),
  (80601015, 80601015, '打印', 80601000, 80601000, 'IHP', 28, 2),
  (80601016, 80601016, '撤销停止', 80601000, 80601000, 'IHP', 29, 2);
insert or ignore into t_sys_privilege_menu(id, type) values
  (80601003, 2), (80601006, 2), (80601013, 2), (80601014, 2), (80601015, 2), (80601016, 2),
  (80602013, 2);
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag) values
  (1, 80601003, 1), (1, 80601013, 1), (1, 80601014, 1), (1, 80601015, 1), (1, 80601016, 1),
  (3, 80601003, 1), (3, 80601013, 1), (3, 80601014, 1), (3, 80601015, 1), (3, 80601016, 1),
  (1, 80602013, 1), (3, 80602013, 1);

-- Sheet 905401 of stay 9005 (ward 2, discharge applied), written today: a draft infusion group of two drugs, a draft,
-- a submitted, a checked (copied), a checked and executed, a checked and dispensed, a
-- stop-pending and a stopped line.
insert into T_Ihp_Advice(id, code, patientid, Babyid, inid, sflag, type, docid, deptid, state,
    opterid, optdate, amount)
  select 905401, 'YZ-D-905401', 7004, 0, 9005, 0, 1, 3, 3, 0, 3,
    strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), 0
  where not exists (select 1 from T_Ihp_Advice where id = 905401);
insert into T_Ihp_Advice_Detail(id, adviceid, seqno, adviceSflag, type, ztMemo, feeclassid,
    AdviceType, qt, unit, packingRatio, jl, usage, frequencyid, dwhid, uprice, startdate, enddate,
    groupno, state, opterid, optdatetime, itemid)
  select v.id, 905401, v.seqno, v.kind, v.type, v.name, 1, v.advtype, 1, '袋', 1, 1, v.usage, 1,
    1, v.price, strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'),
    strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), v.groupno, v.state, 3,
    strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), v.itemid
  from (select 90540101 id, 1 seqno, 0 kind, 0 type, '葡萄糖注射液' name, 1 advtype, '2' usage,
          4.5 price, 95401 groupno, 0 state, 1005 itemid
        union all select 90540102, 2, 0, 0, '阿莫西林胶囊', 1, '2', 18.5, 95401, 0, 1001
        union all select 90540103, 3, 1, 0, '布洛芬缓释胶囊', 1, '1', 22, 95402, 0, 1002
        union all select 90540104, 4, 1, 0, '头孢克肟片', 1, '1', 26.8, 95403, 7, 1003
        union all select 90540105, 5, 0, 0, '复方甘草片', 1, '1', 9.6, 95404, 1, 1004
        union all select 90540106, 6, 0, 0, '阿莫西林胶囊', 1, '1', 18.5, 95405, 1, 1001
        union all select 90540107, 7, 0, 0, '葡萄糖注射液', 1, '2', 4.5, 95406, 1, 1005
        union all select 90540108, 8, 0, 0, '布洛芬缓释胶囊', 1, '1', 22, 95407, 6, 1002
        union all select 90540109, 9, 0, 0, '头孢克肟片', 1, '1', 26.8, 95408, 5, 1003) v
  where not exists (select 1 from T_Ihp_Advice_Detail where id = v.id);
insert into T_Ihp_Advice_Exe(id, advexeid, code, inid, patientid, adviceid, advicedetailid, seqno,
    AdviceType, type, itemid, feeclassid, qt, unit, packingratio, uprice, rtamt, realamt, dwhid,
    deptid, state, sflag, executeflag, dispenseid, opttime, opterid)
  select v.id, v.exe, v.code, 9005, 7004, 905401, v.line, 1, 1, 0, v.itemid, 1, 1, '袋', 1,
    v.price, v.price, v.price, 1, 3, v.state, 0, 1, v.dispense,
    strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'), 3
  from (select 90541001 id, 90542001 exe, 'ZX-D-1' code, 90540105 line, 1004 itemid, 9.6 price,
          0 state, 0 dispense
        union all select 90541002, 90542002, 'ZX-D-2', 90540106, 1001, 18.5, 1, 0
        union all select 90541003, 90542003, 'ZX-D-3', 90540107, 1005, 4.5, 0, 90543001) v
  where not exists (select 1 from T_Ihp_Advice_Exe where id = v.id);
