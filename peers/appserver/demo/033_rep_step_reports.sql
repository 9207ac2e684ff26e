-- Step reports (QelStartup): the five drill-down windows 8039001..8039005. Their
-- definitions are rows read through two scenes: fStepReportForm_MainData (main-grid links,
-- T_StepRep_Main, and their tabs, T_StepRep_Tag) and fStepReportTag_BottomData (link columns
-- of a tab page, T_StepRep_Field). Each user's grid height and page layouts are kept in
-- T_StepRep_MainControl and T_StepRep_BottomControl.
--
-- The demo fees of T_StepRep_Fee carry a day offset: the view v_StepRep_Fee dates them back
-- from today, so the windows' default dates (today) always find rows. The department window
-- has a tab of every kind (grid, report, grid with chart, master above and beside detail), a
-- drill-down link and link columns opening the doctor, patient and fee windows.

create table if not exists T_StepRep_MainControl (
  Code int not null,
  UserID bigint not null,
  SGHeight int not null default 200
);
create unique index if not exists ux_steprep_maincontrol on T_StepRep_MainControl(Code, UserID);

create table if not exists T_StepRep_BottomControl (
  Code int not null,
  BottomTagID bigint not null,
  UserID bigint not null,
  SearchShow int not null default 1,
  ChartType int,
  FLDWidth int,
  FLDShow int,
  SG1Height int,
  SG1Width int
);
create unique index if not exists ux_steprep_bottomcontrol
  on T_StepRep_BottomControl(Code, BottomTagID, UserID);

-- Links of the main grids (one row per MID) and the tabs they own.
create table if not exists T_StepRep_Main (
  MID varchar(20) not null primary key,
  MCode varchar(10) not null,
  MRow int not null default 0,
  MDictFName varchar(50) not null default '',
  MHint nvarchar(100) not null default '',
  MTraParams varchar(200) not null default '',
  MOrder int not null default 0
);
create table if not exists T_StepRep_Tag (
  BTID varchar(20) not null primary key,
  MID varchar(20) not null,
  BTTagName nvarchar(50) not null,
  BTTagShow int not null default 0,
  BTTagNature int not null default 0,
  BTOrderNo int not null default 0,
  BTType int not null default 0,
  BTConditionAngle nvarchar(200) not null default '',
  BTApp01 varchar(500) not null default '',
  BTApp02 varchar(500) not null default '',
  BTConditionApp varchar(500) not null default '',
  BTIsSum1 int not null default 1,
  BTIsSum2 int not null default 1,
  BTIsMoreSearch int not null default 1,
  BTDictApp01 varchar(500) not null default '',
  BTDictApp02 varchar(500) not null default ''
);
create index if not exists ix_steprep_tag_mid on T_StepRep_Tag(MID, BTOrderNo);
create table if not exists T_StepRep_Field (
  BFID varchar(20) not null primary key,
  BTID varchar(20) not null,
  BFDictFName varchar(50) not null default '',
  BFLinkCode int not null default 0,
  BFHint nvarchar(100) not null default '',
  BFDictFName2 varchar(50) not null default '',
  BFLinkCode2 int not null default 0,
  BFHint2 nvarchar(100) not null default '',
  BFTraParams varchar(200) not null default '',
  BFTraParams2 varchar(200) not null default ''
);
create index if not exists ix_steprep_field_btid on T_StepRep_Field(BTID);

-- Demo fees: typeid 1 outpatient, 2 inpatient; dayoff days before today.
create table if not exists T_StepRep_Fee (
  id integer primary key,
  dayoff int not null default 0,
  typeid int not null,
  deptid bigint not null,
  deptname nvarchar(50) not null,
  docid bigint not null,
  docname nvarchar(50) not null,
  patientid varchar(20) not null,
  patientname nvarchar(50) not null,
  feeclassid int not null,
  feeclassname nvarchar(50) not null,
  amount money not null default 0
);
drop view if exists v_StepRep_Fee;
create view v_StepRep_Fee as
  select id, typeid, deptid, deptname, docid, docname, patientid, patientname, feeclassid,
         feeclassname, amount, date('now', 'localtime', '-' || dayoff || ' days') as rq
  from T_StepRep_Fee;

insert or ignore into T_StepRep_Fee(id, dayoff, typeid, deptid, deptname, docid, docname, patientid,
    patientname, feeclassid, feeclassname, amount) values
  (1, 0, 1, 3, '内科', 101, '王建国', 'P001', '张明', 1, '西药费', 86.5),
  (2, 0, 1, 3, '内科', 101, '王建国', 'P001', '张明', 2, '检查费', 120),
  (3, 0, 2, 3, '内科', 102, '李秀英', 'P002', '李华', 4, '床位费', 50),
  (4, 0, 2, 3, '内科', 102, '李秀英', 'P002', '李华', 1, '西药费', 230.4),
  (5, 0, 2, 3, '内科', 102, '李秀英', 'P002', '李华', 3, '治疗费', 88),
  (6, 0, 1, 4, '外科', 103, '赵志强', 'P003', '王芳', 2, '检查费', 260),
  (7, 0, 2, 4, '外科', 103, '赵志强', 'P004', '赵强', 3, '治疗费', 410),
  (8, 0, 2, 4, '外科', 103, '赵志强', 'P004', '赵强', 5, '材料费', 35.8),
  (9, 0, 1, 5, '儿科', 104, '钱丽华', 'P005', '孙丽', 1, '西药费', 42.6),
  (10, 0, 1, 5, '儿科', 104, '钱丽华', 'P006', '周杰', 2, '检查费', 75),
  (11, 0, 2, 3, '内科', 101, '王建国', 'P001', '张明', 4, '床位费', 50),
  (12, 0, 1, 3, '内科', 102, '李秀英', 'P003', '王芳', 1, '西药费', 66.2),
  (13, 1, 2, 3, '内科', 102, '李秀英', 'P002', '李华', 4, '床位费', 50),
  (14, 1, 2, 4, '外科', 103, '赵志强', 'P004', '赵强', 4, '床位费', 50),
  (15, 1, 1, 3, '内科', 101, '王建国', 'P005', '孙丽', 2, '检查费', 180),
  (16, 1, 1, 5, '儿科', 104, '钱丽华', 'P006', '周杰', 1, '西药费', 38.9),
  (17, 2, 2, 3, '内科', 102, '李秀英', 'P002', '李华', 1, '西药费', 156.3),
  (18, 2, 2, 4, '外科', 103, '赵志强', 'P004', '赵强', 3, '治疗费', 320),
  (19, 2, 1, 3, '内科', 101, '王建国', 'P001', '张明', 3, '治疗费', 45),
  (20, 3, 1, 5, '儿科', 104, '钱丽华', 'P005', '孙丽', 2, '检查费', 90),
  (21, 3, 2, 4, '外科', 103, '赵志强', 'P004', '赵强', 1, '西药费', 210.7),
  (22, 4, 1, 3, '内科', 101, '王建国', 'P003', '王芳', 1, '西药费', 58.8),
  (23, 5, 2, 3, '内科', 102, '李秀英', 'P002', '李华', 5, '材料费', 22.5),
  (24, 6, 1, 4, '外科', 103, '赵志强', 'P003', '王芳', 3, '治疗费', 130);

-- The windows in the report folder, the chart zoom right of the chart pages, and the grants:
-- the demo user (role 3) and the administrator.
insert or ignore into t_sys_privilege(id, code, name, parentid, appcode, helpFile, orderno) values
  (8039002, 8039002, '病人相关查询', 8039000, 'RPT', '', 25),
  (8039003, 8039003, '科室相关查询', 8039000, 'RPT', '', 26),
  (8039004, 8039004, '医生相关查询', 8039000, 'RPT', '', 27),
  (8039005, 8039005, '费用相关查询', 8039000, 'RPT', '', 28),
  (80109117, 80109117, '逐级报表图表缩放', 8039000, 'RPT', '', 29);
update t_sys_privilege set pcode = parentid where id in (8039002, 8039003, 8039004, 8039005, 80109117)
  and pcode is null;
update t_sys_privilege set type = 2 where id = 80109117 and type <> 2;
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag) values
  (1, 8039002, 0), (1, 8039003, 0), (1, 8039004, 0), (1, 8039005, 0), (1, 80109117, 0),
  (3, 8039000, 0), (3, 8039001, 0), (3, 8039002, 0), (3, 8039003, 0), (3, 8039004, 0),
  (3, 8039005, 0), (3, 80109117, 0);

insert or ignore into t_sys_app_master(id, appcode, name) values
  ('StepReport', 'StepReport', '逐级报表'),
  ('StepReport80010', 'StepReport80010', '逐级报表'),
  ('StepReport80020', 'StepReport80020', '逐级报表'),
  ('StepReport80030', 'StepReport80030', '逐级报表'),
  ('StepReport80040', 'StepReport80040', '逐级报表'),
  ('StepReport80050', 'StepReport80050', '逐级报表'),
  ('fStepReportDean', 'fStepReportDean', '逐级报表'),
  ('fStepReportDept', 'fStepReportDept', '逐级报表'),
  ('fStepReportDoc', 'fStepReportDoc', '逐级报表'),
  ('fStepReportFee', 'fStepReportFee', '逐级报表'),
  ('fStepReportForm', 'fStepReportForm', '逐级报表'),
  ('fStepReportPatientRelate', 'fStepReportPatientRelate', '逐级报表'),
  ('fStepReportTag', 'fStepReportTag', '逐级报表');

insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('StepReport_80010_Condition', '80010_Condition', 'StepReport', '逐级报表检索条件',
   '<conditions><condition name="sdate" caption="开始时间" type="qeldatetime" IsNotNULL="1"/><condition name="edate" caption="结束时间" type="qeldatetime" IsNotNULL="1"/></conditions>', 1),
  ('StepReport_80020_Condition', '80020_Condition', 'StepReport', '逐级报表检索条件',
   '<conditions><condition name="sdate" caption="开始时间" type="qeldatetime" IsNotNULL="1"/><condition name="edate" caption="结束时间" type="qeldatetime" IsNotNULL="1"/></conditions>', 2),
  ('StepReport_80030_Condition', '80030_Condition', 'StepReport', '逐级报表检索条件',
   '<conditions><condition name="sdate" caption="开始时间" type="qeldatetime" IsNotNULL="1"/><condition name="edate" caption="结束时间" type="qeldatetime" IsNotNULL="1"/></conditions>', 3),
  ('StepReport_80040_Condition', '80040_Condition', 'StepReport', '逐级报表检索条件',
   '<conditions><condition name="sdate" caption="开始时间" type="qeldatetime" IsNotNULL="1"/><condition name="edate" caption="结束时间" type="qeldatetime" IsNotNULL="1"/></conditions>', 4),
  ('StepReport_80050_Condition', '80050_Condition', 'StepReport', '逐级报表检索条件',
   '<conditions><condition name="sdate" caption="开始时间" type="qeldatetime" IsNotNULL="1"/><condition name="edate" caption="结束时间" type="qeldatetime" IsNotNULL="1"/></conditions>', 5),
  ('fStepReportForm_MainData', 'MainData', 'fStepReportForm', '逐级报表主表定义',
   '<sql><value>select m.MID, m.MCode, m.MRow, m.MDictFName, m.MHint, m.MTraParams, t.BTID, t.BTTagName, t.BTTagShow, t.BTTagNature, t.BTOrderNo, t.BTType, t.BTConditionAngle, t.BTApp01, t.BTApp02, t.BTConditionApp, t.BTIsSum1, t.BTIsSum2, t.BTIsMoreSearch, t.BTDictApp01, t.BTDictApp02 from T_StepRep_Main m left join T_StepRep_Tag t on t.MID = m.MID where m.MCode = #sCode# order by m.MOrder, m.MID, t.BTOrderNo, t.BTID</value></sql>', 1),
  ('fStepReportTag_BottomData', 'BottomData', 'fStepReportTag', '逐级报表辅页链接列',
   '<sql><value>select BFID, BFDictFName, BFLinkCode, BFHint, BFDictFName2, BFLinkCode2, BFHint2, BFTraParams, BFTraParams2 from T_StepRep_Field where BTID = #BTID# order by BFID</value></sql>', 1),
  ('fStepReportDean_SG', 'SG', 'fStepReportDean', '院长相关查询',
   '<sql><title>f:ID,n:ID,w:0;f:Flag,n:Flag,w:0;f:item1,n:项目,w:110;f:类目值1,n:类目值,w:110;f:item2,n:项目,w:110;f:类目值2,n:类目值,w:110;f:item3,n:项目,w:110;f:类目值3,n:类目值,w:110;</title><value>select ID, Flag, item1, [类目值1], item2, [类目值2], item3, [类目值3] from (select 1 seq, 0 ID, 1 Flag, ''收入概况'' item1, '''' [类目值1], '''' item2, '''' [类目值2], '''' item3, '''' [类目值3] union all select 2, 1, 0, ''总收入'', convert(varchar(20), convert(numeric(18,2), isnull(sum(amount), 0))), ''门诊收入'', convert(varchar(20), convert(numeric(18,2), isnull(sum(case when typeid = 1 then amount else 0 end), 0))), ''住院收入'', convert(varchar(20), convert(numeric(18,2), isnull(sum(case when typeid = 2 then amount else 0 end), 0))) from v_StepRep_Fee where rq between left(#sdate#, 10) and left(#edate#, 10) union all select 3, 2, 2, ''西药费'', convert(varchar(20), convert(numeric(18,2), isnull(sum(case when feeclassid = 1 then amount else 0 end), 0))), ''检查费'', convert(varchar(20), convert(numeric(18,2), isnull(sum(case when feeclassid = 2 then amount else 0 end), 0))), ''治疗费'', convert(varchar(20), convert(numeric(18,2), isnull(sum(case when feeclassid = 3 then amount else 0 end), 0))) from v_StepRep_Fee where rq between left(#sdate#, 10) and left(#edate#, 10) union all select 4, 3, 2, ''床位费'', convert(varchar(20), convert(numeric(18,2), isnull(sum(case when feeclassid = 4 then amount else 0 end), 0))), ''材料费'', convert(varchar(20), convert(numeric(18,2), isnull(sum(case when feeclassid = 5 then amount else 0 end), 0))), ''就诊人次'', convert(varchar(20), count(distinct patientid)) from v_StepRep_Fee where rq between left(#sdate#, 10) and left(#edate#, 10) union all select 5, 0, 1, ''科室收入'', '''', '''', '''', '''', '''' union all select 6, 0, 3, ''科室'', ''收入'', '''', ''人次'', '''', '''' union all select 7, deptid, 0, deptname, convert(varchar(20), convert(numeric(18,2), isnull(sum(amount), 0))), '''', convert(varchar(20), count(distinct patientid)), '''', '''' from v_StepRep_Fee where rq between left(#sdate#, 10) and left(#edate#, 10) group by deptid, deptname union all select 8, 0, 0, ''全院合计'', convert(varchar(20), convert(numeric(18,2), isnull(sum(amount), 0))), '''', convert(varchar(20), count(distinct patientid)), '''', '''' from v_StepRep_Fee where rq between left(#sdate#, 10) and left(#edate#, 10)) x order by seq, ID</value></sql>', 1),
  ('StepReport80010_Detail', 'Detail', 'StepReport80010', '收入明细（院长）',
   '<sql><title>f:deptname,n:科室,w:100;f:feeclassname,n:费用类别,w:100;f:amount,n:金额,w:100,dt:money;f:cnt,n:笔数,w:60;</title><value>select deptname, feeclassname, sum(amount) amount, count(*) cnt from v_StepRep_Fee where rq between left(#sdate#, 10) and left(#edate#, 10)</value><value>group by deptname, feeclassname order by deptname, feeclassname</value></sql>', 2),
  ('StepReport80030_DeptSum', 'DeptSum', 'StepReport80030', '科室收入',
   '<sql><title>f:deptid,n:科室编号,w:0;f:deptname,n:科室,w:120;f:mz,n:门诊收入,w:100,dt:money;f:zy,n:住院收入,w:100,dt:money;f:amount,n:合计,w:100,dt:money;f:cnt,n:人次,w:60;</title><value>select deptid, deptname, sum(case when typeid = 1 then amount else 0 end) mz, sum(case when typeid = 2 then amount else 0 end) zy, sum(amount) amount, count(distinct patientid) cnt from v_StepRep_Fee where rq between left(#sdate#, 10) and left(#edate#, 10)</value><value>group by deptid, deptname order by deptid</value></sql>', 3),
  ('fStepReportDept_SG', 'SG', 'fStepReportDept', '科室相关查询',
   '<sql><title>f:deptid,n:科室编号,w:0;f:deptname,n:科室,w:120;f:mz,n:门诊收入,w:100,dt:money;f:zy,n:住院收入,w:100,dt:money;f:amount,n:合计,w:100,dt:money;f:cnt,n:人次,w:60;</title><value>select deptid, deptname, sum(case when typeid = 1 then amount else 0 end) mz, sum(case when typeid = 2 then amount else 0 end) zy, sum(amount) amount, count(distinct patientid) cnt from v_StepRep_Fee where rq between left(#sdate#, 10) and left(#edate#, 10)</value><param property="deptid!=@null">and deptid = #deptid#</param><value>group by deptid, deptname order by deptid</value></sql>', 1),
  ('fStepReportPatientRelate_SG', 'SG', 'fStepReportPatientRelate', '病人相关查询',
   '<sql><title>f:patientid,n:病人编号,w:80;f:patientname,n:姓名,w:90;f:cnt,n:笔数,w:60;f:amount,n:费用合计,w:100,dt:money;</title><value>select patientid, patientname, count(*) cnt, sum(amount) amount from v_StepRep_Fee where rq between left(#sdate#, 10) and left(#edate#, 10)</value><param property="patientid!=@null">and patientid = #patientid#</param><param property="docid!=@null">and docid = #docid#</param><param property="deptid!=@null">and deptid = #deptid#</param><value>group by patientid, patientname order by patientid</value></sql>', 1),
  ('fStepReportDoc_SG', 'SG', 'fStepReportDoc', '医生相关查询',
   '<sql><title>f:docid,n:医生编号,w:0;f:docname,n:医生,w:90;f:deptname,n:科室,w:90;f:amount,n:收入,w:100,dt:money;f:cnt,n:人次,w:60;</title><value>select docid, docname, deptname, sum(amount) amount, count(distinct patientid) cnt from v_StepRep_Fee where rq between left(#sdate#, 10) and left(#edate#, 10)</value><param property="docid!=@null">and docid = #docid#</param><param property="deptid!=@null">and deptid = #deptid#</param><value>group by docid, docname, deptname order by docid</value></sql>', 1),
  ('fStepReportFee_SG', 'SG', 'fStepReportFee', '费用相关查询',
   '<sql><value>select feeclassid, feeclassname, sum(case when typeid = 1 then amount else 0 end) mz, sum(case when typeid = 2 then amount else 0 end) zy, sum(amount) amount, count(*) cnt from v_StepRep_Fee where rq between left(#sdate#, 10) and left(#edate#, 10)</value><param property="feeclassid!=@null">and feeclassid = #feeclassid#</param><value>group by feeclassid, feeclassname order by feeclassid</value></sql>', 1),
  ('fStepReportFee_Dict', 'Dict', 'fStepReportFee', '费用相关查询列',
   '<sql><value>select * from t_DataDict where t_DisplayName = ''StepReportFee'' order by f_ShowOrder</value></sql>', 2),
  ('StepReport80020_Fees', 'Fees', 'StepReport80020', '病人费用明细',
   '<sql><title>f:rq,n:日期,w:90;f:deptname,n:科室,w:80;f:docname,n:医生,w:80;f:patientid,n:病人编号,w:0;f:patientname,n:病人,w:80;f:feeclassname,n:费用类别,w:80;f:amount,n:金额,w:90,dt:money;</title><value>select rq, deptname, docname, patientid, patientname, feeclassname, amount from v_StepRep_Fee where rq between left(#sdate#, 10) and left(#edate#, 10)</value><param property="patientid!=@null">and patientid = #patientid#</param><value>order by rq, id</value></sql>', 2),
  ('StepReport80020_Class', 'Class', 'StepReport80020', '病人类别汇总',
   '<sql><title>f:feeclassname,n:费用类别,w:100;f:amount,n:金额,w:100,dt:money;</title><value>select feeclassname, sum(amount) amount from v_StepRep_Fee where rq between left(#sdate#, 10) and left(#edate#, 10)</value><param property="patientid!=@null">and patientid = #patientid#</param><param property="docid!=@null">and docid = #docid#</param><param property="deptid!=@null">and deptid = #deptid#</param><value>group by feeclassid, feeclassname order by feeclassid</value></sql>', 3),
  ('StepReport80030_ClassSum', 'ClassSum', 'StepReport80030', '按类别',
   '<sql><title>f:feeclassid,n:类别编号,w:0;f:feeclassname,n:费用类别,w:100;f:amount,n:金额,w:100,dt:money;f:cnt,n:笔数,w:60;</title><value>select feeclassid, feeclassname, sum(amount) amount, count(*) cnt from v_StepRep_Fee where rq between left(#sdate#, 10) and left(#edate#, 10)</value><param property="docname!=@null">and docname = #docname#</param><value>group by feeclassid, feeclassname order by feeclassid</value></sql>', 4),
  ('StepReport80030_DaySum', 'DaySum', 'StepReport80030', '按日期',
   '<sql><title>f:rq,n:日期,w:100;f:amount,n:金额,w:100,dt:money;f:cnt,n:笔数,w:60;</title><value>select rq, sum(amount) amount, count(*) cnt from v_StepRep_Fee where rq between left(#sdate#, 10) and left(#edate#, 10)</value><param property="docname!=@null">and docname = #docname#</param><value>group by rq order by rq</value></sql>', 5),
  ('StepReport80030_Cond', 'Cond', 'StepReport80030', '科室页条件',
   '<conditions><condition name="docname" caption="医生" type="qelEdit"/></conditions>', 6),
  ('StepReport80030_CondDate', 'CondDate', 'StepReport80030', '趋势页条件',
   '<conditions><condition name="sdate" caption="开始时间" type="qeldatetime" IsNotNULL="1"/><condition name="edate" caption="结束时间" type="qeldatetime" IsNotNULL="1"/></conditions>', 7),
  ('StepReport80030_RepDept', 'RepDept', 'StepReport80030', '科室报表数据',
   '<sql><title>N:科室,F:deptname;N:门诊收入,F:mz;N:住院收入,F:zy;N:合计,F:amount;</title><value>select deptname, sum(case when typeid = 1 then amount else 0 end) mz, sum(case when typeid = 2 then amount else 0 end) zy, sum(amount) amount from v_StepRep_Fee where rq between left(#sdate#, 10) and left(#edate#, 10)</value><value>group by deptid, deptname order by deptid</value></sql>', 8),
  ('StepReport80030_RepTotal', 'RepTotal', 'StepReport80030', '科室报表汇总',
   '<sql><title fieldflag="0">汇总</title><value>select ''收入合计'' name, convert(varchar(20), convert(numeric(18,2), isnull(sum(amount), 0))) value from v_StepRep_Fee where rq between left(#sdate#, 10) and left(#edate#, 10)</value></sql>', 9),
  ('StepReport80030_ChartDay', 'ChartDay', 'StepReport80030', '趋势图数据',
   '<sql><title>N:日期,F:rq;N:金额,F:amount;</title><value>select rq, sum(amount) amount from v_StepRep_Fee where rq between left(#sdate#, 10) and left(#edate#, 10)</value><param property="deptid!=@null">and deptid = #deptid#</param><param property="feeclassid!=@null">and feeclassid = #feeclassid#</param><value>group by rq order by rq</value></sql>', 10),
  ('StepReport80030_ChartClass', 'ChartClass', 'StepReport80030', '类别图数据',
   '<sql><title>N:类别,F:feeclassname;N:金额,F:amount;</title><value>select feeclassname, sum(amount) amount from v_StepRep_Fee where rq between left(#sdate#, 10) and left(#edate#, 10)</value><param property="deptid!=@null">and deptid = #deptid#</param><value>group by feeclassid, feeclassname order by feeclassid</value></sql>', 11),
  ('StepReport80030_Docs', 'Docs', 'StepReport80030', '医生费用',
   '<sql><title>f:ID,n:医生编号,w:0;f:docid,n:医生编号,w:0;f:docname,n:医生,w:90;f:amount,n:收入,w:100,dt:money;</title><value>select docid ID, docid, docname, sum(amount) amount from v_StepRep_Fee where rq between left(#sdate#, 10) and left(#edate#, 10)</value><value>group by docid, docname order by docid</value></sql>', 12),
  ('StepReport80030_DocClass', 'DocClass', 'StepReport80030', '医生类别',
   '<sql><title>f:feeclassid,n:类别编号,w:0;f:feeclassname,n:费用类别,w:100;f:amount,n:金额,w:100,dt:money;</title><value>select feeclassid, feeclassname, sum(amount) amount from v_StepRep_Fee where rq between left(#sdate#, 10) and left(#edate#, 10)</value><param property="docid!=@null">and docid = #docid#</param><value>group by feeclassid, feeclassname order by feeclassid</value></sql>', 13),
  ('StepReport80030_DeptDocs', 'DeptDocs', 'StepReport80030', '本科医生',
   '<sql><title>f:docid,n:医生编号,w:0;f:docname,n:医生,w:90;f:deptname,n:科室,w:90;f:amount,n:收入,w:100,dt:money;f:cnt,n:人次,w:60;</title><value>select docid, docname, deptname, sum(amount) amount, count(distinct patientid) cnt from v_StepRep_Fee where rq between left(#sdate#, 10) and left(#edate#, 10)</value><param property="deptid!=@null">and deptid = #deptid#</param><value>group by docid, docname, deptname order by docid</value></sql>', 14),
  ('StepReport80030_DeptPatients', 'DeptPatients', 'StepReport80030', '本科病人',
   '<sql><title>f:ID,n:病人编号,w:80;f:patientid,n:病人编号,w:0;f:patientname,n:病人,w:90;f:amount,n:费用,w:100,dt:money;</title><value>select patientid ID, patientid, patientname, sum(amount) amount from v_StepRep_Fee where rq between left(#sdate#, 10) and left(#edate#, 10)</value><param property="deptid!=@null">and deptid = #deptid#</param><value>group by patientid, patientname order by patientid</value></sql>', 15),
  ('StepReport80030_PatientFees', 'PatientFees', 'StepReport80030', '病人费用',
   '<sql><title>f:rq,n:日期,w:90;f:deptname,n:科室,w:80;f:docname,n:医生,w:80;f:patientid,n:病人编号,w:0;f:patientname,n:病人,w:80;f:feeclassname,n:费用类别,w:80;f:amount,n:金额,w:90,dt:money;</title><value>select rq, deptname, docname, patientid, patientname, feeclassname, amount from v_StepRep_Fee where rq between left(#sdate#, 10) and left(#edate#, 10) and patientid = #ID#</value><param property="deptid!=@null">and deptid = #deptid#</param><value>order by rq, id</value></sql>', 16),
  ('StepReport80040_DocPatients', 'DocPatients', 'StepReport80040', '医生病人',
   '<sql><title>f:patientid,n:病人编号,w:80;f:patientname,n:姓名,w:90;f:cnt,n:笔数,w:60;f:amount,n:费用合计,w:100,dt:money;</title><value>select patientid, patientname, count(*) cnt, sum(amount) amount from v_StepRep_Fee where rq between left(#sdate#, 10) and left(#edate#, 10)</value><param property="docid!=@null">and docid = #docid#</param><value>group by patientid, patientname order by patientid</value></sql>', 2),
  ('StepReport80040_Class', 'Class', 'StepReport80040', '医生类别',
   '<sql><title>f:feeclassid,n:类别编号,w:0;f:feeclassname,n:费用类别,w:100;f:amount,n:金额,w:100,dt:money;f:cnt,n:笔数,w:60;</title><value>select feeclassid, feeclassname, sum(amount) amount, count(*) cnt from v_StepRep_Fee where rq between left(#sdate#, 10) and left(#edate#, 10)</value><param property="docid!=@null">and docid = #docid#</param><param property="deptid!=@null">and deptid = #deptid#</param><value>group by feeclassid, feeclassname order by feeclassid</value></sql>', 3),
  ('StepReport80050_Detail', 'Detail', 'StepReport80050', '类别明细',
   '<sql><title>f:rq,n:日期,w:90;f:deptid,n:科室编号,w:0;f:deptname,n:科室,w:80;f:docname,n:医生,w:80;f:patientid,n:病人编号,w:0;f:patientname,n:病人,w:80;f:feeclassname,n:费用类别,w:80;f:amount,n:金额,w:90,dt:money;</title><value>select rq, deptid, deptname, docname, patientid, patientname, feeclassname, amount from v_StepRep_Fee where rq between left(#sdate#, 10) and left(#edate#, 10)</value><param property="feeclassid!=@null">and feeclassid = #feeclassid#</param><value>order by rq, id</value></sql>', 2),
  ('StepReport80050_Dept', 'Dept', 'StepReport80050', '类别科室分布',
   '<sql><title>f:deptid,n:科室编号,w:0;f:deptname,n:科室,w:100;f:amount,n:金额,w:100,dt:money;</title><value>select deptid, deptname, sum(amount) amount from v_StepRep_Fee where rq between left(#sdate#, 10) and left(#edate#, 10)</value><param property="feeclassid!=@null">and feeclassid = #feeclassid#</param><value>group by deptid, deptname order by deptid</value></sql>', 3);

-- Columns of the fee window, from its dictionary scene.
insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('T_StepRep_Fee', 'StepReportFee', 1, 10, 'feeclassid', 'int', '', '0', '', '', '',
   '类别编号', '0', '', '', '', '1', '', '', 10, '类别编号', '1', '0', '0'),
  ('T_StepRep_Fee', 'StepReportFee', 2, 20, 'feeclassname', 'nvarchar', '50', '110', '', '', '',
   '费用类别', '1', '', '', '', '0', '', '', 20, '费用类别', '0', '110', '1'),
  ('T_StepRep_Fee', 'StepReportFee', 3, 30, 'mz', 'money', '', '100', '2', '', '',
   '门诊收入', '1', '', '', '', '1', '', '', 30, '门诊收入', '1', '100', '1'),
  ('T_StepRep_Fee', 'StepReportFee', 4, 40, 'zy', 'money', '', '100', '2', '', '',
   '住院收入', '1', '', '', '', '1', '', '', 40, '住院收入', '1', '100', '1'),
  ('T_StepRep_Fee', 'StepReportFee', 5, 50, 'amount', 'money', '', '100', '2', '', '',
   '合计', '1', '', '', '', '1', '', '', 50, '合计', '1', '100', '1'),
  ('T_StepRep_Fee', 'StepReportFee', 6, 60, 'cnt', 'int', '', '60', '', '', '',
   '笔数', '1', '', '', '', '1', '', '', 60, '笔数', '1', '60', '1');

insert or ignore into T_StepRep_Main(MID, MCode, MRow, MDictFName, MHint, MTraParams, MOrder) values
  ('801001', '80010', 0, '类目值1', '查看收入明细', '', 1),
  ('802001', '80020', 0, 'patientname', '查看病人费用明细', 'patientid=', 1),
  ('803001', '80030', 0, 'deptname', '查看本科室医生与病人', 'deptid=', 1),
  ('804001', '80040', 0, 'docname', '查看医生的病人', 'docid=', 1),
  ('805001', '80050', 0, 'feeclassname', '查看类别明细', 'feeclassid=', 1);

insert or ignore into T_StepRep_Tag(BTID, MID, BTTagName, BTTagShow, BTTagNature, BTOrderNo, BTType,
    BTConditionAngle, BTApp01, BTApp02, BTConditionApp, BTIsSum1, BTIsSum2, BTIsMoreSearch,
    BTDictApp01, BTDictApp02) values
  ('8010010', '801001', '科室收入', 0, 0, 1, 0, '', 'StepReport80030_DeptSum', '', '', 0, 1, 1, '', ''),
  ('8010011', '801001', '收入明细', 0, 1, 2, 0, '', 'StepReport80010_Detail', '', '', 0, 1, 1, '', ''),
  ('8020010', '802001', '类别汇总', 0, 0, 1, 0, '', 'StepReport80020_Class', '', '', 0, 1, 1, '', ''),
  ('8020011', '802001', '费用明细', 0, 1, 2, 0, '', 'StepReport80020_Fees', '', '', 0, 1, 1, '', ''),
  ('8030010', '803001', '收入类别', 0, 0, 1, 0, '按类别|按日期', 'StepReport80030_ClassSum|StepReport80030_DaySum', '', 'StepReport80030_Cond|StepReport80030_Cond', 0, 1, 0, '', ''),
  ('8030011', '803001', '科室报表', 0, 0, 2, 1, '', 'StepReport80030_RepDept,StepReport80030_RepTotal', '', '', 1, 1, 1, '', ''),
  ('8030012', '803001', '收入趋势', 0, 0, 3, 2, '', 'StepReport80030_DaySum', 'StepReport80030_ChartDay,StepReport80030_ChartClass', 'StepReport80030_CondDate', 0, 1, 1, '', ''),
  ('8030013', '803001', '医生费用', 0, 0, 4, 4, '', 'StepReport80030_Docs', 'StepReport80030_DocClass', '', 0, 0, 1, '', ''),
  ('8030014', '803001', '本科医生', 0, 1, 5, 0, '', 'StepReport80030_DeptDocs', '', '', 0, 1, 1, '', ''),
  ('8030015', '803001', '本科病人', 0, 1, 6, 3, '', 'StepReport80030_DeptPatients', 'StepReport80030_PatientFees', '', 0, 0, 1, '', ''),
  ('8040010', '804001', '费用类别', 0, 0, 1, 0, '', 'StepReport80040_Class', '', '', 0, 1, 1, '', ''),
  ('8040011', '804001', '医生病人', 0, 1, 2, 0, '', 'StepReport80040_DocPatients', '', '', 0, 1, 1, '', ''),
  ('8050010', '805001', '科室分布', 0, 0, 1, 0, '', 'StepReport80050_Dept', '', '', 0, 1, 1, '', ''),
  ('8050011', '805001', '类别明细', 0, 1, 2, 0, '', 'StepReport80050_Detail', '', '', 0, 1, 1, '', '');

insert or ignore into T_StepRep_Field(BFID, BTID, BFDictFName, BFLinkCode, BFHint, BFDictFName2,
    BFLinkCode2, BFHint2, BFTraParams, BFTraParams2) values
  ('80100101', '8010010', 'deptname', 80030, '打开科室相关查询', '', 0, '', 'deptid=', ''),
  ('80200111', '8020011', 'docname', 80040, '打开医生相关查询', '', 0, '', 'docid=', ''),
  ('80300101', '8030010', 'feeclassname', 80050, '打开费用相关查询', '', 0, '', 'feeclassid=', ''),
  ('80300131', '8030013', 'docname', 80040, '打开医生相关查询', 'feeclassname', 80050, '打开费用相关查询', 'docid=', 'feeclassid='),
  ('80300141', '8030014', 'docname', 80040, '打开医生相关查询', '', 0, '', 'docid=,deptid=', ''),
  ('80300151', '8030015', 'patientname', 80020, '打开病人相关查询', '', 0, '', 'patientid=', ''),
  ('80400111', '8040011', 'patientname', 80020, '打开病人相关查询', '', 0, '', 'patientid=', ''),
  ('80500111', '8050011', 'deptname', 80030, '打开科室相关查询', '', 0, '', 'deptid=', '');

