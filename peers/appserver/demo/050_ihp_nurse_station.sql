-- The nurse's workstation "护士工作站" (80602000): its templates (patients, patient panel,
-- staff pickers, new-order messages, the four order lists and the copy history), the grids'
-- dictionaries, the period codes (class 51), print styles, flow parameters, rights, and
-- demo lines of stay 9001 dated relative to the day the database is made, so that the
-- station's default date range shows them. Lists of ids, kinds and usages are matched as
-- text inside one literal (",9001,9002,"), so a typed value never makes a list of the
-- statement; the window checks them as integers before. The search text goes in quoted.

-- Periods of the order lists: value "0" all, "1" long-term, "2" temporary.
insert into T_Bas_code_detail(classid, code, name, value, memo, orderno)
  select 51, '0', '全部', '', '', 1 where not exists (select 1 from T_Bas_code_detail where classid = 51 and code = '0');
insert into T_Bas_code_detail(classid, code, name, value, memo, orderno)
  select 51, '1', '长期', '', '', 2 where not exists (select 1 from T_Bas_code_detail where classid = 51 and code = '1');
insert into T_Bas_code_detail(classid, code, name, value, memo, orderno)
  select 51, '2', '临时', '', '', 3 where not exists (select 1 from T_Bas_code_detail where classid = 51 and code = '2');

-- Flow parameters the station reads besides those of the doctor's workstation (2, 3, 52).
insert into T_Bas_code_detail(classid, code, name, value, memo, orderno)
  select 36, '3', '医生提交后护士校对', '1', '', 3 where not exists (select 1 from T_Bas_code_detail where classid = 36 and code = '3');
insert into T_Bas_code_detail(classid, code, name, value, memo, orderno)
  select 36, '4', '护士计价', '1', '', 4 where not exists (select 1 from T_Bas_code_detail where classid = 36 and code = '4');
insert into T_Bas_code_detail(classid, code, name, value, memo, orderno)
  select 36, '12', '新医嘱简要提示', '1', '', 12 where not exists (select 1 from T_Bas_code_detail where classid = 36 and code = '12');
insert into T_Bas_code_detail(classid, code, name, value, memo, orderno)
  select 36, '52', '抄送检查可预留库存', '0', '', 52 where not exists (select 1 from T_Bas_code_detail where classid = 36 and code = '52');
insert into T_Bas_code_detail(classid, code, name, value, memo, orderno)
  select 36, '67', '抄送不提示次数', '0', '', 67 where not exists (select 1 from T_Bas_code_detail where classid = 36 and code = '67');
insert into T_Bas_code_detail(classid, code, name, value, memo, orderno)
  select 36, '82', '医嘱单申请时间', '0', '', 82 where not exists (select 1 from T_Bas_code_detail where classid = 36 and code = '82');
insert into T_Bas_code_detail(classid, code, name, value, memo, orderno)
  select 36, '88', '多价格体系重算', '0', '', 88 where not exists (select 1 from T_Bas_code_detail where classid = 36 and code = '88');

insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('fNurseView_ward', 'ward', 'fNurseView', '护士站病区',
   '<sql><title>护士站病区</title><value>select convert(varchar(20), w.id) id, w.name from T_Ihp_Ward w where w.state = 0 and w.id in (select wardId from t_ihp_user_ward where userId = #userid#) order by w.id</value></sql>', 1),
  ('fmNurView_state', 'state', 'fmNurView', '医嘱状态',
   '<sql><title>医嘱状态</title><value>select id, pid, name from (select 1 seq, ''0'' id, ''-1'' pid, ''草稿'' name</value><dynamic><param property="check=@null">union all select 2, ''7'', ''-1'', ''提交''</param></dynamic><value>union all select 3, ''1'', ''-1'', ''校对'' union all select 4, ''2'', ''-1'', ''完成''</value><dynamic><param property="stop=@null">union all select 5, ''5'', ''-1'', ''待停''</param></dynamic><value>union all select 6, ''6'', ''-1'', ''停止'' union all select 7, ''8'', ''-1'', ''作废'') x order by seq</value></sql>', 1),
  ('fmNurView_usg', 'usg', 'fmNurView', '医嘱用法',
   '<sql><title>医嘱用法</title><value>select id, pid, name, advtype from (select 0 seq, ''u'' id, ''-1'' pid, ''全部用法'' name, ''1'' advtype union all select orderno, code, ''u'', name, ''1'' from T_Bas_code_detail where classid = 1102 and state = 0) x order by seq</value></sql>', 1),
  ('fNurStaPats_SG', 'SG', 'fNurStaPats', '护士站病人',
   '<sql><title>护士站病人</title><value>select i.id inid, i.id PID, i.patientid, b.bedno, p.name, s.name sexname, i.incode, u.name docname from T_Ihp_Inhospital i left join t_cli_patient p on p.id = i.patientid left join T_Bas_code_detail s on s.classid = 13 and s.code = p.sex left join T_Ihp_Bed b on b.id = i.bedid left join T_Bas_Personnel_Files u on u.id = i.zsdocid where i.state = 1 and i.wardid in (select wardId from t_ihp_user_ward where userId = #userid#)</value><dynamic prepend="and"><param property="Wardid!=@null">i.wardid = #Wardid#</param></dynamic><dynamic prepend="and"><param property="zsdocid!=@null">i.zsdocid = #zsdocid#</param></dynamic><dynamic prepend="and"><param property="zsnurid!=@null">i.nurseid = #zsnurid#</param></dynamic><dynamic prepend="and"><param property="mynurid!=@null">i.nurseid = #mynurid#</param></dynamic><dynamic prepend="and"><param property="condition!=@null">(p.name like ''%'' + #condition# + ''%'' or p.pinyin like #condition# + ''%'' or i.incode like ''%'' + #condition# + ''%'' or b.bedno = #condition#)</param></dynamic><dynamic prepend="and"><param property="counttype=0">(exists (select 1 from T_Ihp_Advice_Detail d join T_Ihp_Advice a on a.id = d.adviceid where a.inid = i.id and d.state in (0, 7)) or exists (select 1 from T_Ihp_Advice_Detail d join T_Ihp_Advice a on a.id = d.adviceid where a.inid = i.id and d.state = 1) or exists (select 1 from T_Ihp_Advice_Exe e where e.inid = i.id and e.state = 0 and e.advexeid is not null))</param><param property="counttype=1">exists (select 1 from T_Ihp_Advice_Detail d join T_Ihp_Advice a on a.id = d.adviceid where a.inid = i.id and d.state in (0, 7))</param><param property="counttype=2">exists (select 1 from T_Ihp_Advice_Detail d join T_Ihp_Advice a on a.id = d.adviceid where a.inid = i.id and d.state = 1)</param><param property="counttype=3">exists (select 1 from T_Ihp_Advice_Exe e where e.inid = i.id and e.state = 0 and e.advexeid is not null)</param><param property="counttype=4">(exists (select 1 from T_Ihp_Advice_Detail d join T_Ihp_Advice a on a.id = d.adviceid where a.inid = i.id and d.state in (0, 7)) or exists (select 1 from T_Ihp_Advice_Detail d join T_Ihp_Advice a on a.id = d.adviceid where a.inid = i.id and d.state = 1))</param><param property="counttype=5">(exists (select 1 from T_Ihp_Advice_Detail d join T_Ihp_Advice a on a.id = d.adviceid where a.inid = i.id and d.state in (0, 7)) or exists (select 1 from T_Ihp_Advice_Exe e where e.inid = i.id and e.state = 0 and e.advexeid is not null))</param><param property="counttype=6">(exists (select 1 from T_Ihp_Advice_Detail d join T_Ihp_Advice a on a.id = d.adviceid where a.inid = i.id and d.state = 1) or exists (select 1 from T_Ihp_Advice_Exe e where e.inid = i.id and e.state = 0 and e.advexeid is not null))</param></dynamic><value>order by b.bedno, i.id</value></sql>', 1),
  ('fmNurStation_PatientInfo', 'PatientInfo', 'fmNurStation', '护士站病人信息',
   '<sql><title>护士站病人信息</title><value>select i.id inid, i.patientid PatientID, i.wardid, i.deptid, i.bedid, i.zsdocid, i.nurseid, p.name [姓    名], s.name [性    别], i.incode [住 院 号], b.bedno [床    号], w.name [病    区], d.name [科    室], convert(varchar(19), i.indate, 120) [入院日期], u.name [经治医生], n.name [责任护士], convert(varchar(20), convert(numeric(18,2), isnull(i.useamt, 0))) [可用押金] from T_Ihp_Inhospital i left join t_cli_patient p on p.id = i.patientid left join T_Bas_code_detail s on s.classid = 13 and s.code = p.sex left join T_Ihp_Bed b on b.id = i.bedid left join T_Ihp_Ward w on w.id = i.wardid left join T_Bas_Dept d on d.id = i.deptid left join T_Bas_Personnel_Files u on u.id = i.zsdocid left join T_Bas_Personnel_Files n on n.id = i.nurseid where i.id = #inid#</value></sql>', 1),
  ('Persernal_doc', 'doc', 'Persernal', '医生选择',
   '<sql><title>医生选择</title><value>select id, name, code from T_Bas_Personnel_Files where state = 0</value><dynamic prepend="and"><param property="condition!=@null">(name like ''%'' + #condition# + ''%'' or code like #condition# + ''%'')</param></dynamic><value>order by id</value></sql>', 1),
  ('Persernal_nur', 'nur', 'Persernal', '护士选择',
   '<sql><title>护士选择</title><value>select id, name, code from T_Bas_Personnel_Files where state = 0</value><dynamic prepend="and"><param property="condition!=@null">(name like ''%'' + #condition# + ''%'' or code like #condition# + ''%'')</param></dynamic><value>order by id</value></sql>', 1),
  ('fmNurHintMessage_fm', 'fm', 'fmNurHintMessage', '新医嘱提示',
   '<sql><title>新医嘱提示</title><value>select case when count(*) = 0 then '''' else ''有'' + convert(varchar(10), count(*)) + ''条新医嘱'' end message from T_Ihp_Advice_Detail d join T_Ihp_Advice a on a.id = d.adviceid join T_Ihp_Inhospital i on i.id = a.inid where i.wardid in (select wardId from t_ihp_user_ward where userId = #optid#) and d.optdatetime &gt;= #sdate# and d.optdatetime &lt;= #edate# and d.state in (0, 7)</value></sql>', 1),
  ('fmNurHintAllMes_fm', 'fm', 'fmNurHintAllMes', '新医嘱全部提示',
   '<sql><title>新医嘱全部提示</title><value>select case when count(*) = 0 then '''' else ''有'' + convert(varchar(10), count(*)) + ''条新医嘱待校对'' end message from T_Ihp_Advice_Detail d join T_Ihp_Advice a on a.id = d.adviceid join T_Ihp_Inhospital i on i.id = a.inid where i.wardid in (select wardId from t_ihp_user_ward where userId = #optid#) and d.optdatetime &gt;= #sdate# and d.optdatetime &lt;= #edate#</value><dynamic prepend="and"><param property="submit=1">d.state = 7</param><param property="submit=0">d.state = 0</param></dynamic></sql>', 1),
  ('fNurWaitVerify_sg0', 'sg0', 'fNurWaitVerify', '待校对医嘱',
   '<sql><title>待校对医嘱</title><value>select d.id advDtlID, a.id adviceid, a.inid, d.state istate, d.groupno, a.code, p.name patname, '''' lpaint, d.ztMemo itemname, '''' rpaint, case d.adviceSflag when 0 then ''长期'' else ''临时'' end qxname, convert(varchar(20), d.jl) jl, ug.name usage, f.name frequencyname, doc.name docname, convert(varchar(19), d.startdate, 120) startdate, dp.name deptname, case d.state when 0 then ''草稿'' when 7 then ''提交'' when 1 then ''校对'' when 2 then ''完成'' when 5 then ''待停'' when 6 then ''停止'' when 8 then ''作废'' else '''' end state, '''' fcount, case d.ischarged when 1 then ''已计价'' else '''' end jfname from T_Ihp_Advice_Detail d join T_Ihp_Advice a on a.id = d.adviceid left join t_cli_patient p on p.id = a.patientid left join T_Bas_code_detail ug on ug.classid = 1102 and ug.code = d.usage left join T_Bas_Frequency f on f.id = d.frequencyid left join T_Bas_Personnel_Files doc on doc.id = a.docid left join T_Bas_Personnel_Files sd on sd.id = d.opterid and d.state = 6 left join T_Bas_Dept dp on dp.id = d.deptid where charindex('','' + convert(varchar(20), a.inid) + '','', '',#inid#,'') &gt; 0 and d.state = #state# and d.startdate &gt;= #sdate# and d.startdate &lt;= #edate#</value><dynamic prepend="and"><param property="flag!=@null">charindex(convert(varchar(10), d.adviceSflag), ''#flag#'') &gt; 0</param></dynamic><value>order by a.inid, a.code, d.groupno, d.seqno</value></sql>', 1),
  ('fNurAdvices_sg1', 'sg1', 'fNurAdvices', '护士站医嘱单',
   '<sql><title>护士站医嘱单</title><value>select d.id advdtlid, a.id adviceid, a.inid, d.state istate, d.groupno, a.code, p.name patname, '''' lpaint, d.ztMemo itemname, '''' rpaint, case d.adviceSflag when 0 then ''长期'' else ''临时'' end qxname, convert(varchar(20), d.jl) jl, ug.name usage, f.name frequencyname, doc.name docname, convert(varchar(19), d.startdate, 120) startdate, dp.name deptname, case d.state when 0 then ''草稿'' when 7 then ''提交'' when 1 then ''校对'' when 2 then ''完成'' when 5 then ''待停'' when 6 then ''停止'' when 8 then ''作废'' else '''' end state, '''' fcount, case d.ischarged when 1 then ''已计价'' else '''' end jfname, sd.name stopdocname, case when d.state = 6 then convert(varchar(19), d.enddate, 120) else '''' end enddate, case when d.pre_enddate is null then '''' else convert(varchar(19), d.pre_enddate, 120) end [预停止时间], isnull(d.tacticsid, 0) [自动执行ID], '''' [周期名], '''' [周期], d.ischarged from T_Ihp_Advice_Detail d join T_Ihp_Advice a on a.id = d.adviceid left join t_cli_patient p on p.id = a.patientid left join T_Bas_code_detail ug on ug.classid = 1102 and ug.code = d.usage left join T_Bas_Frequency f on f.id = d.frequencyid left join T_Bas_Personnel_Files doc on doc.id = a.docid left join T_Bas_Personnel_Files sd on sd.id = d.opterid and d.state = 6 left join T_Bas_Dept dp on dp.id = d.deptid where charindex('','' + convert(varchar(20), a.inid) + '','', '',#inid#,'') &gt; 0 and d.state in (1, 2, 5, 6)</value><dynamic prepend="and"><param property="sdate!=@null">d.startdate &gt;= #sdate# and d.startdate &lt;= #edate#</param><param property="skdate!=@null">d.optdatetime &gt;= #skdate# and d.optdatetime &lt;= #ekdate#</param><param property="scdate!=@null">exists (select 1 from T_Ihp_Advice_Exe c where c.advicedetailid = d.id and c.opttime &gt;= #scdate# and c.opttime &lt;= #ecdate#)</param><param property="sdate_applydatetime!=@null">d.startdate &gt;= #sdate_applydatetime# and d.startdate &lt;= #edate_applydatetime#</param></dynamic><dynamic prepend="and"><param property="flag!=@null">charindex(convert(varchar(10), d.adviceSflag), ''#flag#'') &gt; 0</param></dynamic><dynamic prepend="and"><param property="docid!=@null">a.docid = #docid#</param></dynamic><dynamic prepend="and"><param property="cstusg!=@null">charindex('','' + d.usage + '','', '',#cstusg#,'') &gt; 0</param><param property="wstusg!=@null">charindex('','' + d.usage + '','', '',#wstusg#,'') &gt; 0</param><param property="cwstusgc!=@null">(charindex('','' + d.usage + '','', '',#cwstusgc#,'') &gt; 0 or charindex('','' + d.usage + '','', '',#cwstusgw#,'') &gt; 0)</param></dynamic><dynamic prepend="and"><param property="copytody=1">exists (select 1 from T_Ihp_Advice_Exe c where c.advicedetailid = d.id and convert(varchar(10), c.opttime, 120) = convert(varchar(10), getdate(), 120))</param></dynamic><dynamic prepend="and"><param property="stopping=1">d.state = 5</param></dynamic><value>order by a.inid, a.code, d.groupno, d.seqno</value></sql>', 1),
  ('fNurDone_sg2', 'sg2', 'fNurDone', '护士站执行单',
   '<sql><title>护士站执行单</title><value>select e.id exeid, e.advexeid, d.id advdtlid, e.inid, e.state estate, null sktid, d.groupno, e.code execode, a.code, p.name patname, '''' lpaint, d.ztMemo itemname, '''' rpaint, case d.adviceSflag when 0 then ''长期'' else ''临时'' end qxname, convert(varchar(20), e.qt) qt, ug.name usage, f.name frequencyname, doc.name docname, convert(varchar(19), d.startdate, 120) startdate, isnull(d.psflag, ''0'') psflag, dp.name deptname, eo.name eopter, convert(varchar(19), e.chargetime, 120) eopttime, case e.state when 1 then ''已执行'' else ''未执行'' end estatename, '''' fcount, '''' jfname from T_Ihp_Advice_Exe e join T_Ihp_Advice_Detail d on d.id = e.advicedetailid join T_Ihp_Advice a on a.id = d.adviceid left join t_cli_patient p on p.id = a.patientid left join T_Bas_code_detail ug on ug.classid = 1102 and ug.code = d.usage left join T_Bas_Frequency f on f.id = d.frequencyid left join T_Bas_Personnel_Files doc on doc.id = a.docid left join T_Bas_Dept dp on dp.id = d.deptid left join T_Bas_Personnel_Files eo on eo.id = e.droperid where e.advexeid is not null and charindex('','' + convert(varchar(20), e.inid) + '','', '',#inid#,'') &gt; 0 and e.state = #state#</value><dynamic prepend="and"><param property="sdate!=@null">e.opttime &gt;= #sdate# and e.opttime &lt;= #edate#</param><param property="sedate!=@null">e.chargetime &gt;= #sedate# and e.chargetime &lt;= #eedate#</param></dynamic><dynamic prepend="and"><param property="flag!=@null">charindex(convert(varchar(10), d.adviceSflag), ''#flag#'') &gt; 0</param></dynamic><dynamic prepend="and"><param property="docid!=@null">a.docid = #docid#</param></dynamic><dynamic prepend="and"><param property="cstusg!=@null">charindex('','' + d.usage + '','', '',#cstusg#,'') &gt; 0</param><param property="wstusg!=@null">charindex('','' + d.usage + '','', '',#wstusg#,'') &gt; 0</param><param property="cwstusgc!=@null">(charindex('','' + d.usage + '','', '',#cwstusgc#,'') &gt; 0 or charindex('','' + d.usage + '','', '',#cwstusgw#,'') &gt; 0)</param></dynamic><dynamic prepend="and"><param property="ispy=0">e.type = 0 and e.dispenseid = 0</param><param property="ispy=1">e.type = 0 and e.dispenseid &lt;&gt; 0</param><param property="ispy=2">e.type &lt;&gt; 0</param><param property="ispy=3">d.state &lt;&gt; 6</param><param property="ispy=4">d.state = 6</param></dynamic><value>order by e.inid, e.code, a.code, d.groupno, d.seqno</value></sql>', 1),
  ('fNurAdviceWhole_sg', 'sg', 'fNurAdviceWhole', '护士站综合查询',
   '<sql><title>护士站综合查询</title><value>select d.id advdtlid, a.id adviceid, a.inid, d.state istate, d.groupno, a.code, p.name patname, '''' lpaint, d.ztMemo itemname, '''' rpaint, case d.adviceSflag when 0 then ''长期'' else ''临时'' end qxname, convert(varchar(20), d.jl) jl, ug.name usage, f.name frequencyname, doc.name docname, convert(varchar(19), d.startdate, 120) startdate, dp.name deptname, case d.state when 0 then ''草稿'' when 7 then ''提交'' when 1 then ''校对'' when 2 then ''完成'' when 5 then ''待停'' when 6 then ''停止'' when 8 then ''作废'' else '''' end state, '''' fcount, case d.ischarged when 1 then ''已计价'' else '''' end jfname, sd.name stopdocname, case when d.state = 6 then convert(varchar(19), d.enddate, 120) else '''' end enddate, case d.AdviceType when 1 then ''药品'' when 9 then ''嘱托'' else ''项目'' end advicetype from T_Ihp_Advice_Detail d join T_Ihp_Advice a on a.id = d.adviceid left join t_cli_patient p on p.id = a.patientid left join T_Bas_code_detail ug on ug.classid = 1102 and ug.code = d.usage left join T_Bas_Frequency f on f.id = d.frequencyid left join T_Bas_Personnel_Files doc on doc.id = a.docid left join T_Bas_Personnel_Files sd on sd.id = d.opterid and d.state = 6 left join T_Bas_Dept dp on dp.id = d.deptid where charindex('','' + convert(varchar(20), a.inid) + '','', '',#inid#,'') &gt; 0 and d.startdate &gt;= #sdate# and d.startdate &lt;= #edate#</value><dynamic prepend="and"><param property="states!=@null">charindex('','' + convert(varchar(10), d.state) + '','', '',#states#,'') &gt; 0</param></dynamic><dynamic prepend="and"><param property="flag!=@null">charindex(convert(varchar(10), d.adviceSflag), ''#flag#'') &gt; 0</param></dynamic><value>order by a.inid, a.code, d.groupno, d.seqno</value></sql>', 1),
  ('fNurCopyList_sg', 'sg', 'fNurCopyList', '抄送记录',
   '<sql><title>抄送记录</title><value>select e.id, e.code execode, convert(varchar(20), e.qt) qt, u.name opter, convert(varchar(19), e.opttime, 120) opttime, case e.state when 1 then ''已执行'' else ''未执行'' end estatename from T_Ihp_Advice_Exe e left join T_Bas_Personnel_Files u on u.id = e.opterid where e.advexeid is not null and e.advicedetailid = #advicedetailid# order by e.opttime desc</value></sql>', 1);

-- Print styles of the execution list and the order sheets.
insert or ignore into t_sys_app_master(id, appcode, code, name, printName, DictPCode, DetailPCode,
    DetailIDList, type, orderno) values
  ('NurViewPrintList_1', 'NurViewPrintList', '1', '执行单打印', '执行单打印.fr3', '', 'NurViewPrintListSql', '', 0, 1),
  ('IhpNurAdviceListPrint_1', 'IhpNurAdviceListPrint', '1', '医嘱单', '医嘱单.fr3', '', 'IhpNurAdviceListPrintSql', '', 0, 1),
  ('IhpNurAdviceListPrintCQ_1', 'IhpNurAdviceListPrintCQ', '1', '长期医嘱单', '长期医嘱单.fr3', '', 'IhpNurAdviceListPrintCQSql', '', 0, 1),
  ('IhpNurAdviceListPrintLS_1', 'IhpNurAdviceListPrintLS', '1', '临时医嘱单', '临时医嘱单.fr3', '', 'IhpNurAdviceListPrintLSSql', '', 0, 1);
insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('NurViewPrintListSql_1', '1', 'NurViewPrintListSql', '执行单打印',
   '<sql><title>执行单打印</title><value>select e.code 执行单号, d.ztMemo 医嘱内容, convert(varchar(20), e.qt) 数量 from T_Ihp_Advice_Exe e join T_Ihp_Advice_Detail d on d.id = e.advicedetailid where charindex('','' + convert(varchar(20), e.id) + '','', '',#sExeIDList#,'') &gt; 0</value></sql>', 1),
  ('IhpNurAdviceListPrintSql_1', '1', 'IhpNurAdviceListPrintSql', '医嘱单',
   '<sql><title>医嘱单</title><value>select a.code 医嘱单号, d.ztMemo 医嘱内容, convert(varchar(19), d.startdate, 120) 开始时间 from T_Ihp_Advice_Detail d join T_Ihp_Advice a on a.id = d.adviceid where charindex('','' + convert(varchar(20), d.id) + '','', '',#advdetailids#,'') &gt; 0</value></sql>', 1),
  ('IhpNurAdviceListPrintCQSql_1', '1', 'IhpNurAdviceListPrintCQSql', '长期医嘱单',
   '<sql><title>长期医嘱单</title><value>select a.code 医嘱单号, d.ztMemo 医嘱内容, convert(varchar(19), d.startdate, 120) 开始时间 from T_Ihp_Advice_Detail d join T_Ihp_Advice a on a.id = d.adviceid where charindex('','' + convert(varchar(20), d.id) + '','', '',#advdetailids#,'') &gt; 0 and d.adviceSflag = #advType#</value></sql>', 1),
  ('IhpNurAdviceListPrintLSSql_1', '1', 'IhpNurAdviceListPrintLSSql', '临时医嘱单',
   '<sql><title>临时医嘱单</title><value>select a.code 医嘱单号, d.ztMemo 医嘱内容, convert(varchar(19), d.startdate, 120) 开始时间 from T_Ihp_Advice_Detail d join T_Ihp_Advice a on a.id = d.adviceid where charindex('','' + convert(varchar(20), d.id) + '','', '',#advdetailids#,'') &gt; 0 and d.adviceSflag = #advType#</value></sql>', 1);

-- The grids' dictionaries.
insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('Ihp_NurStaPatients', 'Ihp_NurStaPatients', 1, 10, 'inid', 'bigint', '50', '0', '', '', '', '住院ID', '-1', '', '', '', '0', '', '', 10, '住院ID', '0', '0', '-1'),
  ('Ihp_NurStaPatients', 'Ihp_NurStaPatients', 2, 20, 'PID', 'bigint', '50', '0', '', '', '', 'PID', '-1', '', '', '', '0', '', '', 20, 'PID', '0', '0', '-1'),
  ('Ihp_NurStaPatients', 'Ihp_NurStaPatients', 3, 30, 'patientid', 'bigint', '50', '0', '', '', '', '病人ID', '-1', '', '', '', '0', '', '', 30, '病人ID', '0', '0', '-1'),
  ('Ihp_NurStaPatients', 'Ihp_NurStaPatients', 4, 40, 'bedno', 'nvarchar', '50', '40', '', '', '', '床号', '2', '', '', '', '0', '', '', 40, '床号', '0', '40', '2'),
  ('Ihp_NurStaPatients', 'Ihp_NurStaPatients', 5, 50, 'name', 'nvarchar', '50', '60', '', '', '', '姓名', '2', '', '', '', '0', '', '', 50, '姓名', '0', '60', '2'),
  ('Ihp_NurStaPatients', 'Ihp_NurStaPatients', 6, 60, 'sexname', 'nvarchar', '50', '32', '', '', '', '性别', '2', '', '', '', '0', '', '', 60, '性别', '0', '32', '2'),
  ('Ihp_NurStaPatients', 'Ihp_NurStaPatients', 7, 70, 'incode', 'nvarchar', '50', '70', '', '', '', '住院号', '2', '', '', '', '0', '', '', 70, '住院号', '0', '70', '2'),
  ('Ihp_NurStaPatients', 'Ihp_NurStaPatients', 8, 80, 'docname', 'nvarchar', '50', '60', '', '', '', '经治医生', '2', '', '', '', '0', '', '', 80, '经治医生', '0', '60', '2'),
  ('T_Nur_WaitVerify', 'T_Nur_WaitVerify', 1, 10, 'advDtlID', 'bigint', '50', '0', '', '', '', '明细ID', '-1', '', '', '', '0', '', '', 10, '明细ID', '0', '0', '-1'),
  ('T_Nur_WaitVerify', 'T_Nur_WaitVerify', 2, 20, 'adviceid', 'bigint', '50', '0', '', '', '', '医嘱ID', '-1', '', '', '', '0', '', '', 20, '医嘱ID', '0', '0', '-1'),
  ('T_Nur_WaitVerify', 'T_Nur_WaitVerify', 3, 30, 'inid', 'bigint', '50', '0', '', '', '', '住院ID', '-1', '', '', '', '0', '', '', 30, '住院ID', '0', '0', '-1'),
  ('T_Nur_WaitVerify', 'T_Nur_WaitVerify', 4, 40, 'istate', 'bigint', '50', '0', '', '', '', '状态值', '-1', '', '', '', '0', '', '', 40, '状态值', '0', '0', '-1'),
  ('T_Nur_WaitVerify', 'T_Nur_WaitVerify', 5, 50, 'groupno', 'bigint', '50', '0', '', '', '', '组号', '-1', '', '', '', '0', '', '', 50, '组号', '0', '0', '-1'),
  ('T_Nur_WaitVerify', 'T_Nur_WaitVerify', 6, 60, 'code', 'nvarchar', '50', '110', '', '', '', '医嘱单号', '2', '', '', '', '0', '', '', 60, '医嘱单号', '0', '110', '2'),
  ('T_Nur_WaitVerify', 'T_Nur_WaitVerify', 7, 70, 'patname', 'nvarchar', '50', '60', '', '', '', '病人', '2', '', '', '', '0', '', '', 70, '病人', '0', '60', '2'),
  ('T_Nur_WaitVerify', 'T_Nur_WaitVerify', 8, 80, 'lpaint', 'nvarchar', '50', '14', '', '', '', ' ', '2', '', '', '', '0', '', '', 80, ' ', '0', '14', '2'),
  ('T_Nur_WaitVerify', 'T_Nur_WaitVerify', 9, 90, 'itemname', 'nvarchar', '50', '150', '', '', '', '医嘱内容', '2', '', '', '', '0', '', '', 90, '医嘱内容', '0', '150', '2'),
  ('T_Nur_WaitVerify', 'T_Nur_WaitVerify', 10, 100, 'rpaint', 'nvarchar', '50', '14', '', '', '', ' ', '2', '', '', '', '0', '', '', 100, ' ', '0', '14', '2'),
  ('T_Nur_WaitVerify', 'T_Nur_WaitVerify', 11, 110, 'qxname', 'nvarchar', '50', '36', '', '', '', '期效', '2', '', '', '', '0', '', '', 110, '期效', '0', '36', '2'),
  ('T_Nur_WaitVerify', 'T_Nur_WaitVerify', 12, 120, 'jl', 'nvarchar', '50', '50', '', '', '', '剂量', '2', '', '', '', '0', '', '', 120, '剂量', '0', '50', '2'),
  ('T_Nur_WaitVerify', 'T_Nur_WaitVerify', 13, 130, 'usage', 'nvarchar', '50', '60', '', '', '', '用法', '2', '', '', '', '0', '', '', 130, '用法', '0', '60', '2'),
  ('T_Nur_WaitVerify', 'T_Nur_WaitVerify', 14, 140, 'frequencyname', 'nvarchar', '50', '60', '', '', '', '频次', '2', '', '', '', '0', '', '', 140, '频次', '0', '60', '2'),
  ('T_Nur_WaitVerify', 'T_Nur_WaitVerify', 15, 150, 'docname', 'nvarchar', '50', '60', '', '', '', '医生', '2', '', '', '', '0', '', '', 150, '医生', '0', '60', '2'),
  ('T_Nur_WaitVerify', 'T_Nur_WaitVerify', 16, 160, 'startdate', 'nvarchar', '50', '130', '', '', '', '开始时间', '2', '', '', '', '0', '', '', 160, '开始时间', '0', '130', '2'),
  ('T_Nur_WaitVerify', 'T_Nur_WaitVerify', 17, 170, 'deptname', 'nvarchar', '50', '60', '', '', '', '科室', '2', '', '', '', '0', '', '', 170, '科室', '0', '60', '2'),
  ('T_Nur_WaitVerify', 'T_Nur_WaitVerify', 18, 180, 'state', 'nvarchar', '50', '40', '', '', '', '状态', '2', '', '', '', '0', '', '', 180, '状态', '0', '40', '2'),
  ('T_Nur_WaitVerify', 'T_Nur_WaitVerify', 19, 190, 'fcount', 'nvarchar', '50', '36', '', '', '', '次数', '2', '', '', '', '0', '', '', 190, '次数', '0', '36', '2'),
  ('T_Nur_WaitVerify', 'T_Nur_WaitVerify', 20, 200, 'jfname', 'nvarchar', '50', '40', '', '', '', '计费', '2', '', '', '', '0', '', '', 200, '计费', '0', '40', '2'),
  ('T_Nur_Advice', 'T_Nur_Advice', 1, 10, 'advdtlid', 'bigint', '50', '0', '', '', '', '明细ID', '-1', '', '', '', '0', '', '', 10, '明细ID', '0', '0', '-1'),
  ('T_Nur_Advice', 'T_Nur_Advice', 2, 20, 'adviceid', 'bigint', '50', '0', '', '', '', '医嘱ID', '-1', '', '', '', '0', '', '', 20, '医嘱ID', '0', '0', '-1'),
  ('T_Nur_Advice', 'T_Nur_Advice', 3, 30, 'inid', 'bigint', '50', '0', '', '', '', '住院ID', '-1', '', '', '', '0', '', '', 30, '住院ID', '0', '0', '-1'),
  ('T_Nur_Advice', 'T_Nur_Advice', 4, 40, 'istate', 'bigint', '50', '0', '', '', '', '状态值', '-1', '', '', '', '0', '', '', 40, '状态值', '0', '0', '-1'),
  ('T_Nur_Advice', 'T_Nur_Advice', 5, 50, 'groupno', 'bigint', '50', '0', '', '', '', '组号', '-1', '', '', '', '0', '', '', 50, '组号', '0', '0', '-1'),
  ('T_Nur_Advice', 'T_Nur_Advice', 6, 60, 'ischarged', 'bigint', '50', '0', '', '', '', '计价', '-1', '', '', '', '0', '', '', 60, '计价', '0', '0', '-1'),
  ('T_Nur_Advice', 'T_Nur_Advice', 7, 70, '自动执行ID', 'bigint', '50', '0', '', '', '', '周期ID', '-1', '', '', '', '0', '', '', 70, '周期ID', '0', '0', '-1'),
  ('T_Nur_Advice', 'T_Nur_Advice', 8, 80, '周期名', 'nvarchar', '50', '0', '', '', '', '周期名', '-1', '', '', '', '0', '', '', 80, '周期名', '0', '0', '-1'),
  ('T_Nur_Advice', 'T_Nur_Advice', 9, 90, 'code', 'nvarchar', '50', '110', '', '', '', '医嘱单号', '2', '', '', '', '0', '', '', 90, '医嘱单号', '0', '110', '2'),
  ('T_Nur_Advice', 'T_Nur_Advice', 10, 100, 'patname', 'nvarchar', '50', '60', '', '', '', '病人', '2', '', '', '', '0', '', '', 100, '病人', '0', '60', '2'),
  ('T_Nur_Advice', 'T_Nur_Advice', 11, 110, 'lpaint', 'nvarchar', '50', '14', '', '', '', ' ', '2', '', '', '', '0', '', '', 110, ' ', '0', '14', '2'),
  ('T_Nur_Advice', 'T_Nur_Advice', 12, 120, 'itemname', 'nvarchar', '50', '150', '', '', '', '医嘱内容', '2', '', '', '', '0', '', '', 120, '医嘱内容', '0', '150', '2'),
  ('T_Nur_Advice', 'T_Nur_Advice', 13, 130, 'rpaint', 'nvarchar', '50', '14', '', '', '', ' ', '2', '', '', '', '0', '', '', 130, ' ', '0', '14', '2'),
  ('T_Nur_Advice', 'T_Nur_Advice', 14, 140, 'qxname', 'nvarchar', '50', '36', '', '', '', '期效', '2', '', '', '', '0', '', '', 140, '期效', '0', '36', '2'),
  ('T_Nur_Advice', 'T_Nur_Advice', 15, 150, 'jl', 'nvarchar', '50', '50', '', '', '', '剂量', '2', '', '', '', '0', '', '', 150, '剂量', '0', '50', '2'),
  ('T_Nur_Advice', 'T_Nur_Advice', 16, 160, 'usage', 'nvarchar', '50', '60', '', '', '', '用法', '2', '', '', '', '0', '', '', 160, '用法', '0', '60', '2'),
  ('T_Nur_Advice', 'T_Nur_Advice', 17, 170, 'frequencyname', 'nvarchar', '50', '60', '', '', '', '频次', '2', '', '', '', '0', '', '', 170, '频次', '0', '60', '2'),
  ('T_Nur_Advice', 'T_Nur_Advice', 18, 180, 'docname', 'nvarchar', '50', '60', '', '', '', '医生', '2', '', '', '', '0', '', '', 180, '医生', '0', '60', '2'),
  ('T_Nur_Advice', 'T_Nur_Advice', 19, 190, 'startdate', 'nvarchar', '50', '130', '', '', '', '开始时间', '2', '', '', '', '0', '', '', 190, '开始时间', '0', '130', '2'),
  ('T_Nur_Advice', 'T_Nur_Advice', 20, 200, 'stopdocname', 'nvarchar', '50', '60', '', '', '', '停止医生', '2', '', '', '', '0', '', '', 200, '停止医生', '0', '60', '2'),
  ('T_Nur_Advice', 'T_Nur_Advice', 21, 210, 'enddate', 'nvarchar', '50', '130', '', '', '', '停止时间', '2', '', '', '', '0', '', '', 210, '停止时间', '0', '130', '2'),
  ('T_Nur_Advice', 'T_Nur_Advice', 22, 220, '预停止时间', 'nvarchar', '50', '130', '', '', '', '预停止时间', '2', '', '', '', '0', '', '', 220, '预停止时间', '0', '130', '2'),
  ('T_Nur_Advice', 'T_Nur_Advice', 23, 230, '周期', 'nvarchar', '50', '60', '', '', '', '周期', '2', '', '', '', '0', '', '', 230, '周期', '0', '60', '2'),
  ('T_Nur_Advice', 'T_Nur_Advice', 24, 240, 'deptname', 'nvarchar', '50', '60', '', '', '', '科室', '2', '', '', '', '0', '', '', 240, '科室', '0', '60', '2'),
  ('T_Nur_Advice', 'T_Nur_Advice', 25, 250, 'state', 'nvarchar', '50', '40', '', '', '', '状态', '2', '', '', '', '0', '', '', 250, '状态', '0', '40', '2'),
  ('T_Nur_Advice', 'T_Nur_Advice', 26, 260, 'fcount', 'nvarchar', '50', '36', '', '', '', '次数', '2', '', '', '', '0', '', '', 260, '次数', '0', '36', '2'),
  ('T_Nur_Advice', 'T_Nur_Advice', 27, 270, 'jfname', 'nvarchar', '50', '40', '', '', '', '计费', '2', '', '', '', '0', '', '', 270, '计费', '0', '40', '2'),
  ('T_Nur_ExcuteList', 'T_Nur_ExcuteList', 1, 10, 'exeid', 'bigint', '50', '0', '', '', '', '计费ID', '-1', '', '', '', '0', '', '', 10, '计费ID', '0', '0', '-1'),
  ('T_Nur_ExcuteList', 'T_Nur_ExcuteList', 2, 20, 'advexeid', 'bigint', '50', '0', '', '', '', '执行单ID', '-1', '', '', '', '0', '', '', 20, '执行单ID', '0', '0', '-1'),
  ('T_Nur_ExcuteList', 'T_Nur_ExcuteList', 3, 30, 'advdtlid', 'bigint', '50', '0', '', '', '', '明细ID', '-1', '', '', '', '0', '', '', 30, '明细ID', '0', '0', '-1'),
  ('T_Nur_ExcuteList', 'T_Nur_ExcuteList', 4, 40, 'inid', 'bigint', '50', '0', '', '', '', '住院ID', '-1', '', '', '', '0', '', '', 40, '住院ID', '0', '0', '-1'),
  ('T_Nur_ExcuteList', 'T_Nur_ExcuteList', 5, 50, 'estate', 'bigint', '50', '0', '', '', '', '执行', '-1', '', '', '', '0', '', '', 50, '执行', '0', '0', '-1'),
  ('T_Nur_ExcuteList', 'T_Nur_ExcuteList', 6, 60, 'sktid', 'bigint', '50', '0', '', '', '', '皮试ID', '-1', '', '', '', '0', '', '', 60, '皮试ID', '0', '0', '-1'),
  ('T_Nur_ExcuteList', 'T_Nur_ExcuteList', 7, 70, 'groupno', 'bigint', '50', '0', '', '', '', '组号', '-1', '', '', '', '0', '', '', 70, '组号', '0', '0', '-1'),
  ('T_Nur_ExcuteList', 'T_Nur_ExcuteList', 8, 80, 'execode', 'nvarchar', '50', '90', '', '', '', '执行单号', '2', '', '', '', '0', '', '', 80, '执行单号', '0', '90', '2'),
  ('T_Nur_ExcuteList', 'T_Nur_ExcuteList', 9, 90, 'code', 'nvarchar', '50', '110', '', '', '', '医嘱单号', '2', '', '', '', '0', '', '', 90, '医嘱单号', '0', '110', '2'),
  ('T_Nur_ExcuteList', 'T_Nur_ExcuteList', 10, 100, 'patname', 'nvarchar', '50', '60', '', '', '', '病人', '2', '', '', '', '0', '', '', 100, '病人', '0', '60', '2'),
  ('T_Nur_ExcuteList', 'T_Nur_ExcuteList', 11, 110, 'lpaint', 'nvarchar', '50', '14', '', '', '', ' ', '2', '', '', '', '0', '', '', 110, ' ', '0', '14', '2'),
  ('T_Nur_ExcuteList', 'T_Nur_ExcuteList', 12, 120, 'itemname', 'nvarchar', '50', '150', '', '', '', '医嘱内容', '2', '', '', '', '0', '', '', 120, '医嘱内容', '0', '150', '2'),
  ('T_Nur_ExcuteList', 'T_Nur_ExcuteList', 13, 130, 'rpaint', 'nvarchar', '50', '14', '', '', '', ' ', '2', '', '', '', '0', '', '', 130, ' ', '0', '14', '2'),
  ('T_Nur_ExcuteList', 'T_Nur_ExcuteList', 14, 140, 'qxname', 'nvarchar', '50', '36', '', '', '', '期效', '2', '', '', '', '0', '', '', 140, '期效', '0', '36', '2'),
  ('T_Nur_ExcuteList', 'T_Nur_ExcuteList', 15, 150, 'qt', 'nvarchar', '50', '40', '', '', '', '数量', '2', '', '', '', '0', '', '', 150, '数量', '0', '40', '2'),
  ('T_Nur_ExcuteList', 'T_Nur_ExcuteList', 16, 160, 'usage', 'nvarchar', '50', '60', '', '', '', '用法', '2', '', '', '', '0', '', '', 160, '用法', '0', '60', '2'),
  ('T_Nur_ExcuteList', 'T_Nur_ExcuteList', 17, 170, 'frequencyname', 'nvarchar', '50', '60', '', '', '', '频次', '2', '', '', '', '0', '', '', 170, '频次', '0', '60', '2'),
  ('T_Nur_ExcuteList', 'T_Nur_ExcuteList', 18, 180, 'docname', 'nvarchar', '50', '60', '', '', '', '医生', '2', '', '', '', '0', '', '', 180, '医生', '0', '60', '2'),
  ('T_Nur_ExcuteList', 'T_Nur_ExcuteList', 19, 190, 'startdate', 'nvarchar', '50', '130', '', '', '', '开始时间', '2', '', '', '', '0', '', '', 190, '开始时间', '0', '130', '2'),
  ('T_Nur_ExcuteList', 'T_Nur_ExcuteList', 20, 200, 'psflag', 'nvarchar', '50', '40', '', '', '', '皮试', '2', '', '', '', '0', '', '', 200, '皮试', '0', '40', '2'),
  ('T_Nur_ExcuteList', 'T_Nur_ExcuteList', 21, 210, 'deptname', 'nvarchar', '50', '60', '', '', '', '科室', '2', '', '', '', '0', '', '', 210, '科室', '0', '60', '2'),
  ('T_Nur_ExcuteList', 'T_Nur_ExcuteList', 22, 220, 'eopter', 'nvarchar', '50', '60', '', '', '', '执行人', '2', '', '', '', '0', '', '', 220, '执行人', '0', '60', '2'),
  ('T_Nur_ExcuteList', 'T_Nur_ExcuteList', 23, 230, 'eopttime', 'nvarchar', '50', '130', '', '', '', '执行时间', '2', '', '', '', '0', '', '', 230, '执行时间', '0', '130', '2'),
  ('T_Nur_ExcuteList', 'T_Nur_ExcuteList', 24, 240, 'estatename', 'nvarchar', '50', '50', '', '', '', '执行状态', '2', '', '', '', '0', '', '', 240, '执行状态', '0', '50', '2'),
  ('T_Nur_ExcuteList', 'T_Nur_ExcuteList', 25, 250, 'fcount', 'nvarchar', '50', '36', '', '', '', '次数', '2', '', '', '', '0', '', '', 250, '次数', '0', '36', '2'),
  ('T_Nur_ExcuteList', 'T_Nur_ExcuteList', 26, 260, 'jfname', 'nvarchar', '50', '40', '', '', '', '计费', '2', '', '', '', '0', '', '', 260, '计费', '0', '40', '2'),
  ('T_Nur_AdviceWhole', 'T_Nur_AdviceWhole', 1, 10, 'advdtlid', 'bigint', '50', '0', '', '', '', '明细ID', '-1', '', '', '', '0', '', '', 10, '明细ID', '0', '0', '-1'),
  ('T_Nur_AdviceWhole', 'T_Nur_AdviceWhole', 2, 20, 'inid', 'bigint', '50', '0', '', '', '', '住院ID', '-1', '', '', '', '0', '', '', 20, '住院ID', '0', '0', '-1'),
  ('T_Nur_AdviceWhole', 'T_Nur_AdviceWhole', 3, 30, 'istate', 'bigint', '50', '0', '', '', '', '状态值', '-1', '', '', '', '0', '', '', 30, '状态值', '0', '0', '-1'),
  ('T_Nur_AdviceWhole', 'T_Nur_AdviceWhole', 4, 40, 'groupno', 'bigint', '50', '0', '', '', '', '组号', '-1', '', '', '', '0', '', '', 40, '组号', '0', '0', '-1'),
  ('T_Nur_AdviceWhole', 'T_Nur_AdviceWhole', 5, 50, 'code', 'nvarchar', '50', '110', '', '', '', '医嘱单号', '2', '', '', '', '0', '', '', 50, '医嘱单号', '0', '110', '2'),
  ('T_Nur_AdviceWhole', 'T_Nur_AdviceWhole', 6, 60, 'lpaint', 'nvarchar', '50', '14', '', '', '', ' ', '2', '', '', '', '0', '', '', 60, ' ', '0', '14', '2'),
  ('T_Nur_AdviceWhole', 'T_Nur_AdviceWhole', 7, 70, 'patname', 'nvarchar', '50', '60', '', '', '', '病人', '2', '', '', '', '0', '', '', 70, '病人', '0', '60', '2'),
  ('T_Nur_AdviceWhole', 'T_Nur_AdviceWhole', 8, 80, 'rpaint', 'nvarchar', '50', '14', '', '', '', ' ', '2', '', '', '', '0', '', '', 80, ' ', '0', '14', '2'),
  ('T_Nur_AdviceWhole', 'T_Nur_AdviceWhole', 9, 90, 'itemname', 'nvarchar', '50', '150', '', '', '', '医嘱内容', '2', '', '', '', '0', '', '', 90, '医嘱内容', '0', '150', '2'),
  ('T_Nur_AdviceWhole', 'T_Nur_AdviceWhole', 10, 100, 'qxname', 'nvarchar', '50', '36', '', '', '', '期效', '2', '', '', '', '0', '', '', 100, '期效', '0', '36', '2'),
  ('T_Nur_AdviceWhole', 'T_Nur_AdviceWhole', 11, 110, 'usage', 'nvarchar', '50', '60', '', '', '', '用法', '2', '', '', '', '0', '', '', 110, '用法', '0', '60', '2'),
  ('T_Nur_AdviceWhole', 'T_Nur_AdviceWhole', 12, 120, 'frequencyname', 'nvarchar', '50', '60', '', '', '', '频次', '2', '', '', '', '0', '', '', 120, '频次', '0', '60', '2'),
  ('T_Nur_AdviceWhole', 'T_Nur_AdviceWhole', 13, 130, 'docname', 'nvarchar', '50', '60', '', '', '', '医生', '2', '', '', '', '0', '', '', 130, '医生', '0', '60', '2'),
  ('T_Nur_AdviceWhole', 'T_Nur_AdviceWhole', 14, 140, 'startdate', 'nvarchar', '50', '130', '', '', '', '开始时间', '2', '', '', '', '0', '', '', 140, '开始时间', '0', '130', '2'),
  ('T_Nur_AdviceWhole', 'T_Nur_AdviceWhole', 15, 150, 'stopdocname', 'nvarchar', '50', '60', '', '', '', '停止医生', '2', '', '', '', '0', '', '', 150, '停止医生', '0', '60', '2'),
  ('T_Nur_AdviceWhole', 'T_Nur_AdviceWhole', 16, 160, 'enddate', 'nvarchar', '50', '130', '', '', '', '停止时间', '2', '', '', '', '0', '', '', 160, '停止时间', '0', '130', '2'),
  ('T_Nur_AdviceWhole', 'T_Nur_AdviceWhole', 17, 170, 'deptname', 'nvarchar', '50', '60', '', '', '', '科室', '2', '', '', '', '0', '', '', 170, '科室', '0', '60', '2'),
  ('T_Nur_AdviceWhole', 'T_Nur_AdviceWhole', 18, 180, 'state', 'nvarchar', '50', '40', '', '', '', '状态', '2', '', '', '', '0', '', '', 180, '状态', '0', '40', '2'),
  ('T_Nur_AdviceWhole', 'T_Nur_AdviceWhole', 19, 190, 'advicetype', 'nvarchar', '50', '50', '', '', '', '类型', '2', '', '', '', '0', '', '', 190, '类型', '0', '50', '2'),
  ('T_Nur_AdviceWhole', 'T_Nur_AdviceWhole', 20, 200, 'fcount', 'nvarchar', '50', '36', '', '', '', '次数', '2', '', '', '', '0', '', '', 200, '次数', '0', '36', '2'),
  ('T_Nur_AdviceWhole', 'T_Nur_AdviceWhole', 21, 210, 'jfname', 'nvarchar', '50', '40', '', '', '', '计费', '2', '', '', '', '0', '', '', 210, '计费', '0', '40', '2'),
  ('T_Nur_CopyList', 'T_Nur_CopyList', 1, 10, 'id', 'bigint', '50', '0', '', '', '', 'ID', '-1', '', '', '', '0', '', '', 10, 'ID', '0', '0', '-1'),
  ('T_Nur_CopyList', 'T_Nur_CopyList', 2, 20, 'execode', 'nvarchar', '50', '90', '', '', '', '执行单号', '2', '', '', '', '0', '', '', 20, '执行单号', '0', '90', '2'),
  ('T_Nur_CopyList', 'T_Nur_CopyList', 3, 30, 'qt', 'nvarchar', '50', '40', '', '', '', '数量', '2', '', '', '', '0', '', '', 30, '数量', '0', '40', '2'),
  ('T_Nur_CopyList', 'T_Nur_CopyList', 4, 40, 'opter', 'nvarchar', '50', '60', '', '', '', '抄送人', '2', '', '', '', '0', '', '', 40, '抄送人', '0', '60', '2'),
  ('T_Nur_CopyList', 'T_Nur_CopyList', 5, 50, 'opttime', 'nvarchar', '50', '130', '', '', '', '抄送时间', '2', '', '', '', '0', '', '', 50, '抄送时间', '0', '130', '2'),
  ('T_Nur_CopyList', 'T_Nur_CopyList', 6, 60, 'estatename', 'nvarchar', '50', '50', '', '', '', '状态', '2', '', '', '', '0', '', '', 60, '状态', '0', '50', '2');

-- The station under the inpatient folder (a menu window) and its action rights (type 2).
insert or ignore into t_sys_privilege(id, code, name, parentid, pcode, appcode, orderno, type) values
  (80602000, 80602000, '护士工作站', 80200000, 80200000, 'IHP', 20, 1),
  (80602001, 80602001, '开立', 80602000, 80602000, 'IHP', 21, 2),
  (80602002, 80602002, '修改', 80602000, 80602000, 'IHP', 22, 2),
  (80602003, 80602003, '校对', 80602000, 80602000, 'IHP', 23, 2),
  (80602004, 80602004, '抄送', 80602000, 80602000, 'IHP', 24, 2),
  (80602005, 80602005, '执行', 80602000, 80602000, 'IHP', 25, 2),
  (80602006, 80602006, '停止', 80602000, 80602000, 'IHP', 26, 2),
  (80602009, 80602009, '刷新', 80602000, 80602000, 'IHP', 27, 2),
  (80602010, 80602010, '打印', 80602000, 80602000, 'IHP', 28, 2),
  (80602011, 80602011, '护士站列设置', 80602000, 80602000, 'IHP', 29, 2),
  (80602012, 80602012, '删除执行单', 80602000, 80602000, 'IHP', 30, 2),
  (80602013, 80602013, '撤销校对', 80602000, 80602000, 'IHP', 31, 2);
insert or ignore into t_sys_privilege_menu(id, type) values
  (80602000, 1),
  (80602001, 2),
  (80602002, 2),
  (80602003, 2),
  (80602004, 2),
  (80602005, 2),
  (80602006, 2),
  (80602009, 2),
  (80602010, 2),
  (80602011, 2),
  (80602012, 2),
  (80602013, 2);
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag) values
  (1, 80602000, 1), (3, 80200000, 1), (3, 80602000, 1),
  (1, 80602001, 1), (3, 80602001, 1),
  (1, 80602002, 1), (3, 80602002, 1),
  (1, 80602003, 1), (3, 80602003, 1),
  (1, 80602004, 1), (3, 80602004, 1),
  (1, 80602005, 1), (3, 80602005, 1),
  (1, 80602006, 1), (3, 80602006, 1),
  (1, 80602009, 1), (3, 80602009, 1),
  (1, 80602010, 1), (3, 80602010, 1),
  (1, 80602011, 1), (3, 80602011, 1),
  (1, 80602012, 1), (3, 80602012, 1),
  (1, 80602013, 1), (3, 80602013, 1);

-- The demo user (3) is the responsible nurse of stay 9001 in ward 1. Sheet 907801 holds
-- two checked groups (three and two lines) and sheet 907802 two draft lines waiting for the
-- check; the three-line group was copied once into execution sheet 907831.
update T_Ihp_Inhospital set nurseid = 3 where id = 9001 and nurseid is null;
insert or ignore into T_Ihp_Advice(id, code, patientid, Babyid, inid, sflag, type, docid, deptid,
    state, opterid, optdate, amount) values
  (907801, 'YZN0001', 7001, 0, 9001, 0, 1, 1, 3, 0, 1, strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-1 day'), 60),
  (907802, 'YZN0002', 7001, 0, 9001, 0, 1, 1, 3, 0, 1, strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-2 hours'), 27);
insert or ignore into T_Ihp_Advice_Detail(id, adviceid, seqno, adviceSflag, type, ztMemo,
    feeclassid, AdviceType, qt, unit, packingRatio, jl, usage, frequencyid, dwhid, uprice,
    startdate, groupno, state, opterid, optdatetime, itemid, psflag) values
  (90780101, 907801, 1, 0, 0, '葡萄糖注射液', 1, 1, 1, '袋', 1, 250, '2', 2, 1, 4.5, strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-1 day'), 907811, 1, 1, strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-1 day'), 1005, '0'),
  (90780102, 907801, 2, 0, 0, '阿莫西林胶囊', 1, 1, 1, '盒', 24, 0.5, '2', 2, 1, 18.5, strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-1 day'), 907811, 1, 1, strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-1 day'), 1001, '皮试'),
  (90780103, 907801, 3, 0, 0, '布洛芬缓释胶囊', 1, 1, 1, '盒', 20, 0.3, '2', 2, 1, 22, strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-1 day'), 907811, 1, 1, strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-1 day'), 1002, '0'),
  (90780104, 907801, 4, 1, 0, '头孢克肟片', 1, 1, 1, '盒', 6, 0.1, '1', 3, 1, 26.8, strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-1 day'), 907812, 1, 1, strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-1 day'), 1003, '0'),
  (90780105, 907801, 5, 1, 0, '复方甘草片', 1, 1, 1, '瓶', 100, 1, '1', 3, 1, 9.6, strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-1 day'), 907812, 1, 1, strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-1 day'), 1004, '0'),
  (90780201, 907802, 1, 0, 0, '葡萄糖注射液', 1, 1, 1, '袋', 1, 250, '2', 1, 1, 4.5, strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-2 hours'), 907821, 0, 1, strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-2 hours'), 1005, '0'),
  (90780202, 907802, 2, 0, 0, '阿莫西林胶囊', 1, 1, 1, '盒', 24, 0.5, '2', 1, 1, 18.5, strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-2 hours'), 907821, 0, 1, strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-2 hours'), 1001, '0');
insert or ignore into T_Ihp_Advice_Exe(id, advexeid, code, inid, patientid, adviceid,
    advicedetailid, seqno, AdviceType, type, itemid, feeclassid, qt, unit, packingratio,
    uprice, rtamt, realamt, dwhid, deptid, state, sflag, executeflag, opttime, opterid) values
  (90783101, 907831, 'ZXN0001', 9001, 7001, 907801, 90780101, 1, 1, 0, 1005, 1, 1, '袋', 1, 4.5, 4.5, 4.5, 1, 3, 0, 0, 0, strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-1 hours'), 3),
  (90783102, 907831, 'ZXN0001', 9001, 7001, 907801, 90780102, 2, 1, 0, 1001, 1, 1, '盒', 24, 18.5, 18.5, 18.5, 1, 3, 0, 0, 0, strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-1 hours'), 3),
  (90783103, 907831, 'ZXN0001', 9001, 7001, 907801, 90780103, 3, 1, 0, 1002, 1, 1, '盒', 20, 22, 22, 22, 1, 3, 0, 0, 0, strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-1 hours'), 3);
