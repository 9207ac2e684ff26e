-- The doctor's order sources: favourites and their classes (T_Bas_Sf_Recipe) with the tree
-- and the loading templates, the history tree (P_Ihp_DocVHstry), agreed prescriptions
-- loaded into the order grids, outpatient prescriptions and their call dialog, and the
-- rights of "调用门诊处方" (80601017) and the dialog's column settings (80302009).

create table if not exists T_Bas_Sf_Recipe (
  id bigint primary key,
  pid bigint not null default 0,
  rootid bigint not null default 0,
  classType int not null default 0,
  name nvarchar(100) not null default '',
  pinyin varchar(50) collate QELCI not null default '',
  wb varchar(50) collate QELCI not null default '',
  docid bigint,
  deptid bigint,
  opterid bigint,
  opttime datetime,
  type int,
  Itemid bigint,
  DrugType int,
  groupno bigint,
  frequencyid bigint,
  usecode varchar(20),
  jfjz varchar(20),
  psflag varchar(10),
  advDeptID bigint,
  qxcode varchar(10),
  jfcode varchar(20),
  jl numeric(18,4)
);
alter table T_Bas_Sf_Recipe add column pid bigint not null default 0;
alter table T_Bas_Sf_Recipe add column rootid bigint not null default 0;
alter table T_Bas_Sf_Recipe add column classType int not null default 0;
alter table T_Bas_Sf_Recipe add column name nvarchar(100) not null default '';
alter table T_Bas_Sf_Recipe add column pinyin varchar(50) collate QELCI not null default '';
alter table T_Bas_Sf_Recipe add column wb varchar(50) collate QELCI not null default '';
alter table T_Bas_Sf_Recipe add column docid bigint;
alter table T_Bas_Sf_Recipe add column deptid bigint;
alter table T_Bas_Sf_Recipe add column opterid bigint;
alter table T_Bas_Sf_Recipe add column opttime datetime;
alter table T_Bas_Sf_Recipe add column type int;
alter table T_Bas_Sf_Recipe add column Itemid bigint;
alter table T_Bas_Sf_Recipe add column DrugType int;
alter table T_Bas_Sf_Recipe add column groupno bigint;
alter table T_Bas_Sf_Recipe add column frequencyid bigint;
alter table T_Bas_Sf_Recipe add column usecode varchar(20);
alter table T_Bas_Sf_Recipe add column jfjz varchar(20);
alter table T_Bas_Sf_Recipe add column psflag varchar(10);
alter table T_Bas_Sf_Recipe add column advDeptID bigint;
alter table T_Bas_Sf_Recipe add column qxcode varchar(10);
alter table T_Bas_Sf_Recipe add column jfcode varchar(20);
alter table T_Bas_Sf_Recipe add column jl numeric(18,4);
create index if not exists ix_bas_sf_recipe_pid on T_Bas_Sf_Recipe(pid);

-- Roots (101 western, 102 herbal, 103 fee items, 201 agreed prescriptions); classes and
-- favourites of the demo doctor (3) and of the administrator (1), whose entry 9712 sits in a
-- class of the demo doctor.
insert or ignore into T_Bas_Sf_Recipe(id, pid, rootid, classType, name, pinyin, wb, docid,
    deptid, opterid, opttime, type, Itemid, DrugType, groupno, frequencyid, usecode, jfjz,
    psflag, advDeptID, qxcode, jfcode, jl) values
  (101, 0, 101, 1, '西药', 'XY', 'SA', 0, 0, 0, null, null, null, null, 0, null, null, null, null, null, null, null, null),
  (102, 0, 102, 1, '中草药', 'ZCY', 'KAA', 0, 0, 0, null, null, null, null, 0, null, null, null, null, null, null, null, null),
  (103, 0, 103, 1, '检查治疗', 'JCZL', 'SSII', 0, 0, 0, null, null, null, null, 0, null, null, null, null, null, null, null, null),
  (201, 0, 201, 1, '协定处方', 'XDCF', 'FPTA', 0, 0, 0, null, null, null, null, 0, null, null, null, null, null, null, null, null),
  (9701, 101, 101, 1, '抗感染', 'KGR', 'RDW', 3, 3, 3, '2026-01-01 08:00:00', null, null, null, 0, null, null, null, null, null, null, null, null),
  (9702, 103, 103, 1, '常规检查', 'CGJC', 'IFSS', 3, 3, 3, '2026-01-01 08:00:00', null, null, null, 0, null, null, null, null, null, null, null, null),
  (9703, 101, 101, 1, '管理员常用', 'GLYCY', 'TGGI', 1, 1, 1, '2026-01-01 08:00:00', null, null, null, 0, null, null, null, null, null, null, null, null),
  (9711, 9701, 101, 0, '', '', '', 3, 3, 3, '2026-01-01 08:00:00', 0, 1001, 1, 0, 3, '1', null, '', 1, '0', null, 0.5),
  (9712, 9701, 101, 0, '', '', '', 1, 1, 1, '2026-01-01 08:00:00', 0, 1004, 1, 0, 3, '1', null, '', 1, '0', null, 1),
  (9713, 9701, 101, 0, '', '', '', 3, 3, 3, '2026-01-01 08:00:00', 0, 1005, 1, 9750, 3, '1', null, '', 1, '0', null, 250),
  (9714, 9701, 101, 0, '', '', '', 3, 3, 3, '2026-01-01 08:00:00', 0, 1003, 1, 9750, 3, '1', null, '', 1, '0', null, 0.1),
  (9715, 101, 101, 0, '', '', '', 3, 3, 3, '2026-01-01 08:00:00', 0, 1006, 1, 0, 3, '1', null, '', 1, '0', null, 0.5),
  (9721, 102, 102, 0, '', '', '', 3, 3, 3, '2026-01-01 08:00:00', 0, 1101, 0, 0, null, '1', null, '', 2, '0', null, 10),
  (9731, 9702, 103, 0, '', '', '', 3, 3, 3, '2026-01-01 08:00:00', 1, 100, 2, 0, null, null, null, '', 3, '1', null, 1),
  (9732, 9703, 101, 0, '', '', '', 1, 1, 1, '2026-01-01 08:00:00', 0, 1002, 1, 0, 2, '1', null, '', 1, '0', null, 0.3);

-- Outpatient prescriptions (charged in the clinic) with their lines, for the demo patients.
create table if not exists T_Cli_Recipe (
  id bigint primary key,
  code varchar(30),
  patientid bigint,
  docid bigint,
  deptid bigint,
  recipetype int not null default 1,
  state int not null default 0,
  rtamt numeric(18,2) not null default 0,
  recipedate datetime
);
alter table T_Cli_Recipe add column code varchar(30);
alter table T_Cli_Recipe add column patientid bigint;
alter table T_Cli_Recipe add column docid bigint;
alter table T_Cli_Recipe add column deptid bigint;
alter table T_Cli_Recipe add column recipetype int not null default 1;
alter table T_Cli_Recipe add column state int not null default 0;
alter table T_Cli_Recipe add column rtamt numeric(18,2) not null default 0;
alter table T_Cli_Recipe add column recipedate datetime;
create table if not exists T_Cli_Recipe_Detail (
  id bigint primary key,
  recipeid bigint not null,
  seqno int not null default 0,
  itemid bigint,
  type int not null default 0,
  DrugType int,
  name nvarchar(100) not null default '',
  qt numeric(18,4) not null default 0,
  unit varchar(20) not null default '',
  uprice numeric(18,4) not null default 0,
  dose numeric(18,4),
  jlunit varchar(20) not null default '',
  frequencyid bigint,
  usage varchar(20) not null default '',
  groupno bigint
);
alter table T_Cli_Recipe_Detail add column recipeid bigint;
alter table T_Cli_Recipe_Detail add column seqno int not null default 0;
alter table T_Cli_Recipe_Detail add column itemid bigint;
alter table T_Cli_Recipe_Detail add column type int not null default 0;
alter table T_Cli_Recipe_Detail add column DrugType int;
alter table T_Cli_Recipe_Detail add column name nvarchar(100) not null default '';
alter table T_Cli_Recipe_Detail add column qt numeric(18,4) not null default 0;
alter table T_Cli_Recipe_Detail add column unit varchar(20) not null default '';
alter table T_Cli_Recipe_Detail add column uprice numeric(18,4) not null default 0;
alter table T_Cli_Recipe_Detail add column dose numeric(18,4);
alter table T_Cli_Recipe_Detail add column jlunit varchar(20) not null default '';
alter table T_Cli_Recipe_Detail add column frequencyid bigint;
alter table T_Cli_Recipe_Detail add column usage varchar(20) not null default '';
alter table T_Cli_Recipe_Detail add column groupno bigint;
insert or ignore into T_Cli_Recipe(id, code, patientid, docid, deptid, recipetype, state, rtamt, recipedate) values
  (8801, 'MZ0001', 7001, 3, 3, 1, 0, 57, datetime('now', 'start of day', '+8 hours')),
  (8802, 'MZ0002', 7001, 1, 1, 1, 0, 0, datetime('now', 'start of day', '+8 hours')),
  (8803, 'MZ0003', 7001, 3, 3, 1, 1, 26.8, datetime('now', 'start of day', '+8 hours'));
insert or ignore into T_Cli_Recipe_Detail(id, recipeid, seqno, itemid, type, DrugType, name, qt,
    unit, uprice, dose, jlunit, frequencyid, usage, groupno) values
  (880101, 8801, 1, 1001, 0, 1, '阿莫西林胶囊', 2, '盒', 18.5, 0.5, '粒', 3, '1', 88011),
  (880102, 8801, 2, 100, 1, 2, '血常规', 1, '次', 20, null, '', null, '', 88012),
  (880201, 8802, 1, 1004, 0, 1, '复方甘草片', 0, '瓶', 9.6, 1, '片', 3, '1', 88021),
  (880301, 8803, 1, 1003, 0, 1, '头孢克肟片', 1, '盒', 26.8, 0.1, '片', 2, '1', 88031);

-- Temporary rows of "存为协定处方" carry the dosage too.
alter table T_Cli_Xd_Recipe_Detail add column dosage varchar(20);

-- Staff: pinyin and wubi of the names for the doctor search; the demo doctors' accounts.
alter table T_Bas_Personnel_Files add column wb varchar(50) collate QELCI not null default '';
update T_Bas_Personnel_Files set pinyin = 'XTGLY' where id = 1 and pinyin = '';
update T_Bas_Personnel_Files set pinyin = 'YSYH' where id = 3 and pinyin = '';
update T_Bas_user set soCode = '2' where personnelfilesid = 3 and soCode = '';

-- Rights: "调用门诊处方" of the workstation and the call dialog's column settings.
insert or ignore into t_sys_privilege(id, code, name, parentid, pcode, appcode, orderno, type) values
  (80601017, 80601017, '调用门诊处方', 80601000, 80601000, 'IHP', 37, 2),
  (80302009, 80302009, '门诊划价调用设置', 80601000, 80601000, 'IHP', 38, 2);
insert or ignore into t_sys_privilege_menu(id, type) values (80601017, 2), (80302009, 2);
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag) values
  (1, 80601017, 1), (1, 80302009, 1), (3, 80601017, 1), (3, 80302009, 1);

-- Templates of the trees, the loads, the pre-checks and the call dialog.
insert or ignore into t_sys_app_master(id, appcode, name) values
  ('StationPersonalCollect', 'StationPersonalCollect', '常用收藏'),
  ('IhpSFDrug', 'IhpSFDrug', '收藏药品'),
  ('IhpSFXM', 'IhpSFXM', '收藏项目'),
  ('adviceItemDrugHstry', 'adviceItemDrugHstry', '历史药品'),
  ('adviceItemFeeHstry', 'adviceItemFeeHstry', '历史项目'),
  ('TreatyLoad', 'TreatyLoad', '协定处方调入'),
  ('CallMzRecipe', 'CallMzRecipe', '门诊处方调入'),
  ('AgreePreJudge', 'AgreePreJudge', '协定处方调用检查'),
  ('InhCallMzRecipe', 'InhCallMzRecipe', '门诊处方调用检查'),
  ('fPrescriptionCalls', 'fPrescriptionCalls', '门诊划价调用');

insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('StationPersonalCollect_TV', 'TV', 'StationPersonalCollect', '常用收藏树',
   '<sql><value>select * from (select r.id ID, r.pid PID, r.id, r.pid, r.rootid, r.classType, r.groupno, r.Itemid, r.type, case when r.classType = 1 then r.name when r.type = 1 then f.name else c.name + '' '' + isnull(c.speccode, '''') end name, case when r.classType = 1 then r.name when r.type = 1 then f.name else c.name + '' '' + isnull(c.speccode, '''') end ShowText, case when r.type = 1 then isnull(f.spec, '''') else '''' end memo from T_Bas_Sf_Recipe r left join T_Bas_Commodities_Dict c on r.classType = 0 and r.type = 0 and c.id = r.Itemid left join T_Bas_Fee_Dict f on r.classType = 0 and r.type = 1 and f.id = r.Itemid where (r.pid = 0 and (r.id = 201 or charindex('','' + convert(varchar(20), r.id) + '','', '','' + convert(varchar(4000), #mtypes#) + '','') &gt; 0)) or (r.pid &lt;&gt; 0 and charindex('','' + convert(varchar(20), r.rootid) + '','', '','' + convert(varchar(4000), #mtypes#) + '','') &gt; 0 and ((#SearchScope# = 0 and r.opterid = #opterid#) or (#SearchScope# = 1 and r.deptid = #deptid#) or #SearchScope# = 2)) union all select x.id, 201, x.id, 201, 201, 0, 0, null, 2, x.name, x.name, x.memo from T_Cli_Xd_Recipe x where x.state = 0 and x.sflag = 1 and (x.socode = 0 or x.socode = #socode#) and ((x.flag = 0 and x.docid = #opterid#) or (x.flag = 1 and x.deptid = #deptid#) or x.flag = 2)) t where 1 = 1</value><dynamic prepend="and"><param property="condition!=@null">(t.classType = 1 or t.name like ''%'' + #condition# + ''%'')</param></dynamic><value>order by t.classType desc, t.id</value></sql>', 1),
  ('IhpSFDrug_sg', 'sg', 'IhpSFDrug', '收藏药品',
   '<sql><value>select c.id itemid, c.name 名称, c.name itemname, ''0'' 嘱托id, ''药品'' 嘱托name, 0 类型, c.prescriptiontype 处方类型code, case c.prescriptiontype when 0 then ''中草药'' else ''西药'' end 处方类型, c.baseunitcode 剂量单位code, c.baseunitcode 剂量单位, c.unitcode 单位code, c.unitcode 单位, c.packingratio 包装数, w.id 执行科室ID, w.name 执行科室, c.uprice 单价, c.speccode 规格, c.feeclassid 费用种类id, fc.name 费用种类, c.jlxs, isnull(r.qxcode, ''0'') 医嘱期效code, case r.qxcode when ''1'' then ''临时'' else ''长期'' end 医嘱期效, r.jl 剂量, r.frequencyid 频次ID, q.name 频次, r.usecode 用法code, u.name 用法, 1 数量, 1 付数, r.jfcode 煎法code, r.jfjz 煎服脚注code, c.uprice 金额, r.psflag 皮试, r.groupno from T_Bas_Sf_Recipe r join T_Bas_Commodities_Dict c on c.id = r.Itemid and c.state = 0 join T_Bas_Drug_Warehouse w on w.id = #dwhId# and w.type = c.prescriptiontype left join T_Bas_Frequency q on q.id = r.frequencyid left join T_Bas_code_detail u on u.classid = 1102 and u.code = r.usecode left join T_Bas_Fee_Class fc on fc.id = c.feeclassid where r.classType = 0 and r.type = 0 and exists (select 1 from T_Stk_Stock s where s.dwhId = w.id and s.goodsid = c.id and s.stocknum &gt; 0) and (r.id = #repid# or (r.groupno &lt;&gt; 0 and r.pid = (select pid from T_Bas_Sf_Recipe where id = #repid#) and r.groupno = (select groupno from T_Bas_Sf_Recipe where id = #repid#) and r.opterid = (select opterid from T_Bas_Sf_Recipe where id = #repid#))) order by r.id</value></sql>', 2),
  ('IhpSFXM_sg', 'sg', 'IhpSFXM', '收藏项目',
   '<sql><value>select f.id itemid, f.name 名称, f.name itemname, ''1'' 嘱托id, ''项目'' 嘱托name, 1 类型, 2 处方类型code, ''项目'' 处方类型, '''' 剂量单位code, '''' 剂量单位, f.spec 单位code, f.spec 单位, 1 包装数, f.uprice 单价, f.speccode 规格, f.feeclassid 费用种类id, fc.name 费用种类, 1 jlxs, isnull(r.qxcode, ''1'') 医嘱期效code, case r.qxcode when ''0'' then ''长期'' else ''临时'' end 医嘱期效, r.frequencyid 频次ID, q.name 频次, 1 数量, r.advDeptID 执行科室ID, d.name 执行科室, f.uprice 金额, r.groupno from T_Bas_Sf_Recipe r join T_Bas_Fee_Dict f on f.id = r.Itemid and f.state = 0 left join T_Bas_Frequency q on q.id = r.frequencyid left join T_Bas_Dept d on d.id = r.advDeptID left join T_Bas_Fee_Class fc on fc.id = f.feeclassid where r.classType = 0 and r.type = 1 and (r.id = #repid# or (r.groupno &lt;&gt; 0 and r.pid = (select pid from T_Bas_Sf_Recipe where id = #repid#) and r.groupno = (select groupno from T_Bas_Sf_Recipe where id = #repid#) and r.opterid = (select opterid from T_Bas_Sf_Recipe where id = #repid#))) order by r.id</value></sql>', 3),
  ('adviceItemDrugHstry_sg', 'sg', 'adviceItemDrugHstry', '历史药品',
   '<sql><value>select c.id itemid, c.name 名称, c.name itemname, ''0'' 嘱托id, ''药品'' 嘱托name, 0 类型, c.prescriptiontype 处方类型code, case c.prescriptiontype when 0 then ''中草药'' else ''西药'' end 处方类型, c.baseunitcode 剂量单位code, c.baseunitcode 剂量单位, c.unitcode 单位code, c.unitcode 单位, c.packingratio 包装数, w.id 执行科室ID, w.name 执行科室, c.uprice 单价, c.speccode 规格, c.feeclassid 费用种类id, fc.name 费用种类, c.jlxs, '''' 剂量, 1 数量, 1 付数, c.uprice 金额, 0 groupno from T_Bas_Commodities_Dict c join T_Bas_Drug_Warehouse w on charindex('','' + convert(varchar(20), w.id) + '','', '','' + convert(varchar(4000), #dwhId#) + '','') &gt; 0 and w.type = c.prescriptiontype left join T_Bas_Fee_Class fc on fc.id = c.feeclassid where c.id = #itemid# and c.state = 0 and exists (select 1 from T_Stk_Stock s where s.dwhId = w.id and s.goodsid = c.id and s.stocknum &gt; 0)</value><dynamic prepend="and"><param property="drugtype!=@null">c.prescriptiontype = #drugtype#</param></dynamic></sql>', 4),
  ('adviceItemFeeHstry_sg', 'sg', 'adviceItemFeeHstry', '历史项目',
   '<sql><value>select f.id itemid, f.name 名称, f.name itemname, ''1'' 嘱托id, ''项目'' 嘱托name, 1 类型, 2 处方类型code, ''项目'' 处方类型, '''' 剂量单位code, '''' 剂量单位, f.spec 单位code, f.spec 单位, 1 包装数, f.uprice 单价, f.speccode 规格, f.feeclassid 费用种类id, fc.name 费用种类, 1 jlxs, 1 数量, f.uprice 金额, 0 groupno from T_Bas_Fee_Dict f left join T_Bas_Fee_Class fc on fc.id = f.feeclassid where f.id = #itemid# and f.state = 0</value></sql>', 5),
  ('TreatyLoad_newadvice', 'newadvice', 'TreatyLoad', '协定处方调入',
   '<sql><value>select * from (select l.itemid itemid, c.name 名称, c.name itemname, ''0'' 嘱托id, ''药品'' 嘱托name, 0 类型, c.prescriptiontype 处方类型code, case c.prescriptiontype when 0 then ''中草药'' else ''西药'' end 处方类型, convert(varchar(2), isnull(l.sflag, 0)) 医嘱期效code, case isnull(l.sflag, 0) when 1 then ''临时'' else ''长期'' end 医嘱期效, l.dose 剂量, c.baseunitcode 剂量单位code, c.baseunitcode 剂量单位, l.frequencyid 频次ID, q.name 频次, l.usage 用法code, u.name 用法, l.qt * #Mul# 数量, l.unit 单位code, l.unit 单位, case when l.unit = c.unitcode then c.packingratio else 1 end 包装数, case when c.prescriptiontype = 0 then #Mul# else 1 end 付数, l.decoction 煎法code, l.footnote 煎服脚注code, w.id 执行科室ID, w.name 执行科室, l.uprice 单价, round(l.qt * #Mul# * l.uprice, 2) 金额, c.speccode 规格, l.skintestflag 皮试, c.feeclassid 费用种类id, fc.name 费用种类, l.groupno, l.seqno, l.id lid from T_Cli_Xd_Recipe_Detail l join T_Bas_Commodities_Dict c on c.id = l.itemid and c.state = 0 join T_Bas_Drug_Warehouse w on charindex('','' + convert(varchar(20), w.id) + '','', '','' + convert(varchar(4000), #dwh#) + '','') &gt; 0 and w.type = c.prescriptiontype left join T_Bas_Frequency q on q.id = l.frequencyid left join T_Bas_code_detail u on u.classid = 1102 and u.code = l.usage left join T_Bas_Fee_Class fc on fc.id = c.feeclassid where l.type = 0 and l.recipeid = #recipeid# and exists (select 1 from T_Stk_Stock s where s.dwhId = w.id and s.goodsid = c.id and s.stocknum &gt; 0) union all select l.itemid itemid, f.name 名称, f.name itemname, ''1'' 嘱托id, ''项目'' 嘱托name, 1 类型, 2 处方类型code, ''项目'' 处方类型, convert(varchar(2), isnull(l.sflag, 1)) 医嘱期效code, case isnull(l.sflag, 1) when 0 then ''长期'' else ''临时'' end 医嘱期效, null 剂量, '''' 剂量单位code, '''' 剂量单位, l.frequencyid 频次ID, q.name 频次, '''' 用法code, '''' 用法, l.qt * #Mul# 数量, f.spec 单位code, f.spec 单位, 1 包装数, 1 付数, '''' 煎法code, '''' 煎服脚注code, l.deptid 执行科室ID, d.name 执行科室, l.uprice 单价, round(l.qt * #Mul# * l.uprice, 2) 金额, f.speccode 规格, '''' 皮试, f.feeclassid 费用种类id, fc.name 费用种类, l.groupno groupno, l.seqno seqno, l.id lid from T_Cli_Xd_Recipe_Detail l join T_Bas_Fee_Dict f on f.id = l.itemid and f.state = 0 left join T_Bas_Frequency q on q.id = l.frequencyid left join T_Bas_Dept d on d.id = l.deptid left join T_Bas_Fee_Class fc on fc.id = f.feeclassid where l.type = 1 and l.recipeid = #recipeid# union all select null itemid, l.name 名称, l.name itemname, ''9'' 嘱托id, ''嘱托'' 嘱托name, 2 类型, 9 处方类型code, ''嘱托'' 处方类型, convert(varchar(2), isnull(l.sflag, 1)) 医嘱期效code, case isnull(l.sflag, 1) when 0 then ''长期'' else ''临时'' end 医嘱期效, null 剂量, '''' 剂量单位code, '''' 剂量单位, null 频次ID, '''' 频次, '''' 用法code, '''' 用法, 0 数量, '''' 单位code, '''' 单位, 1 包装数, 1 付数, '''' 煎法code, '''' 煎服脚注code, null 执行科室ID, '''' 执行科室, 0 单价, 0 金额, '''' 规格, '''' 皮试, null 费用种类id, '''' 费用种类, l.groupno groupno, l.seqno seqno, l.id lid from T_Cli_Xd_Recipe_Detail l where l.type = 2 and l.recipeid = #recipeid#) t where 1 = 1</value><dynamic prepend="and"><param property="dtlID!=@null">charindex('','' + convert(varchar(20), t.lid) + '','', '','' + convert(varchar(4000), #dtlID#) + '','') > 0</param></dynamic><value>order by t.seqno</value></sql>', 6),
  ('TreatyLoad_cst', 'cst', 'TreatyLoad', '协定处方调入',
   '<sql><value>select * from (select l.itemid itemid, c.name 名称, c.name itemname, ''0'' 嘱托id, ''药品'' 嘱托name, 0 类型, c.prescriptiontype 处方类型code, case c.prescriptiontype when 0 then ''中草药'' else ''西药'' end 处方类型, convert(varchar(2), isnull(l.sflag, 0)) 医嘱期效code, case isnull(l.sflag, 0) when 1 then ''临时'' else ''长期'' end 医嘱期效, l.dose 剂量, c.baseunitcode 剂量单位code, c.baseunitcode 剂量单位, l.frequencyid 频次ID, q.name 频次, l.usage 用法code, u.name 用法, l.qt * #Mul# 数量, l.unit 单位code, l.unit 单位, case when l.unit = c.unitcode then c.packingratio else 1 end 包装数, case when c.prescriptiontype = 0 then #Mul# else 1 end 付数, l.decoction 煎法code, l.footnote 煎服脚注code, w.id 执行科室ID, w.name 执行科室, l.uprice 单价, round(l.qt * #Mul# * l.uprice, 2) 金额, c.speccode 规格, l.skintestflag 皮试, c.feeclassid 费用种类id, fc.name 费用种类, l.groupno, l.seqno, l.id lid from T_Cli_Xd_Recipe_Detail l join T_Bas_Commodities_Dict c on c.id = l.itemid and c.state = 0 join T_Bas_Drug_Warehouse w on charindex('','' + convert(varchar(20), w.id) + '','', '','' + convert(varchar(4000), #dwh#) + '','') &gt; 0 and w.type = c.prescriptiontype left join T_Bas_Frequency q on q.id = l.frequencyid left join T_Bas_code_detail u on u.classid = 1102 and u.code = l.usage left join T_Bas_Fee_Class fc on fc.id = c.feeclassid where l.DrugType = 0 and l.type = 0 and l.recipeid = #recipeid# and exists (select 1 from T_Stk_Stock s where s.dwhId = w.id and s.goodsid = c.id and s.stocknum &gt; 0)) t where 1 = 1</value><dynamic prepend="and"><param property="dtlID!=@null">charindex('','' + convert(varchar(20), t.lid) + '','', '','' + convert(varchar(4000), #dtlID#) + '','') > 0</param></dynamic><value>order by t.seqno</value></sql>', 7),
  ('TreatyLoad_wst', 'wst', 'TreatyLoad', '协定处方调入',
   '<sql><value>select * from (select l.itemid itemid, c.name 名称, c.name itemname, ''0'' 嘱托id, ''药品'' 嘱托name, 0 类型, c.prescriptiontype 处方类型code, case c.prescriptiontype when 0 then ''中草药'' else ''西药'' end 处方类型, convert(varchar(2), isnull(l.sflag, 0)) 医嘱期效code, case isnull(l.sflag, 0) when 1 then ''临时'' else ''长期'' end 医嘱期效, l.dose 剂量, c.baseunitcode 剂量单位code, c.baseunitcode 剂量单位, l.frequencyid 频次ID, q.name 频次, l.usage 用法code, u.name 用法, l.qt * #Mul# 数量, l.unit 单位code, l.unit 单位, case when l.unit = c.unitcode then c.packingratio else 1 end 包装数, case when c.prescriptiontype = 0 then #Mul# else 1 end 付数, l.decoction 煎法code, l.footnote 煎服脚注code, w.id 执行科室ID, w.name 执行科室, l.uprice 单价, round(l.qt * #Mul# * l.uprice, 2) 金额, c.speccode 规格, l.skintestflag 皮试, c.feeclassid 费用种类id, fc.name 费用种类, l.groupno, l.seqno, l.id lid from T_Cli_Xd_Recipe_Detail l join T_Bas_Commodities_Dict c on c.id = l.itemid and c.state = 0 join T_Bas_Drug_Warehouse w on charindex('','' + convert(varchar(20), w.id) + '','', '','' + convert(varchar(4000), #dwh#) + '','') &gt; 0 and w.type = c.prescriptiontype left join T_Bas_Frequency q on q.id = l.frequencyid left join T_Bas_code_detail u on u.classid = 1102 and u.code = l.usage left join T_Bas_Fee_Class fc on fc.id = c.feeclassid where isnull(l.DrugType, 1) &lt;&gt; 0 and l.type = 0 and l.recipeid = #recipeid# and exists (select 1 from T_Stk_Stock s where s.dwhId = w.id and s.goodsid = c.id and s.stocknum &gt; 0)) t where 1 = 1</value><dynamic prepend="and"><param property="dtlID!=@null">charindex('','' + convert(varchar(20), t.lid) + '','', '','' + convert(varchar(4000), #dtlID#) + '','') > 0</param></dynamic><value>order by t.seqno</value></sql>', 8),
  ('TreatyLoad_all', 'all', 'TreatyLoad', '协定处方调入',
   '<sql><value>select * from (select l.itemid itemid, f.name 名称, f.name itemname, ''1'' 嘱托id, ''项目'' 嘱托name, 1 类型, 2 处方类型code, ''项目'' 处方类型, convert(varchar(2), isnull(l.sflag, 1)) 医嘱期效code, case isnull(l.sflag, 1) when 0 then ''长期'' else ''临时'' end 医嘱期效, null 剂量, '''' 剂量单位code, '''' 剂量单位, l.frequencyid 频次ID, q.name 频次, '''' 用法code, '''' 用法, l.qt * #Mul# 数量, f.spec 单位code, f.spec 单位, 1 包装数, 1 付数, '''' 煎法code, '''' 煎服脚注code, l.deptid 执行科室ID, d.name 执行科室, l.uprice 单价, round(l.qt * #Mul# * l.uprice, 2) 金额, f.speccode 规格, '''' 皮试, f.feeclassid 费用种类id, fc.name 费用种类, l.groupno groupno, l.seqno seqno, l.id lid from T_Cli_Xd_Recipe_Detail l join T_Bas_Fee_Dict f on f.id = l.itemid and f.state = 0 left join T_Bas_Frequency q on q.id = l.frequencyid left join T_Bas_Dept d on d.id = l.deptid left join T_Bas_Fee_Class fc on fc.id = f.feeclassid where l.type = 1 and l.recipeid = #recipeid# union all select null itemid, l.name 名称, l.name itemname, ''9'' 嘱托id, ''嘱托'' 嘱托name, 2 类型, 9 处方类型code, ''嘱托'' 处方类型, convert(varchar(2), isnull(l.sflag, 1)) 医嘱期效code, case isnull(l.sflag, 1) when 0 then ''长期'' else ''临时'' end 医嘱期效, null 剂量, '''' 剂量单位code, '''' 剂量单位, null 频次ID, '''' 频次, '''' 用法code, '''' 用法, 0 数量, '''' 单位code, '''' 单位, 1 包装数, 1 付数, '''' 煎法code, '''' 煎服脚注code, null 执行科室ID, '''' 执行科室, 0 单价, 0 金额, '''' 规格, '''' 皮试, null 费用种类id, '''' 费用种类, l.groupno groupno, l.seqno seqno, l.id lid from T_Cli_Xd_Recipe_Detail l where l.type = 2 and l.recipeid = #recipeid#) t where 1 = 1</value><dynamic prepend="and"><param property="dtlID!=@null">charindex('','' + convert(varchar(20), t.lid) + '','', '','' + convert(varchar(4000), #dtlID#) + '','') > 0</param></dynamic><value>order by t.seqno</value></sql>', 9),
  ('CallMzRecipe_newadvice', 'newadvice', 'CallMzRecipe', '门诊处方调入',
   '<sql><value>select * from (select l.itemid itemid, c.name 名称, c.name itemname, ''0'' 嘱托id, ''药品'' 嘱托name, 0 类型, c.prescriptiontype 处方类型code, case c.prescriptiontype when 0 then ''中草药'' else ''西药'' end 处方类型, convert(varchar(2), isnull(1, 0)) 医嘱期效code, case isnull(1, 0) when 1 then ''临时'' else ''长期'' end 医嘱期效, l.dose 剂量, c.baseunitcode 剂量单位code, c.baseunitcode 剂量单位, l.frequencyid 频次ID, q.name 频次, l.usage 用法code, u.name 用法, l.qt * #Mul# 数量, l.unit 单位code, l.unit 单位, case when l.unit = c.unitcode then c.packingratio else 1 end 包装数, case when c.prescriptiontype = 0 then #Mul# else 1 end 付数, '''' 煎法code, '''' 煎服脚注code, w.id 执行科室ID, w.name 执行科室, l.uprice 单价, round(l.qt * #Mul# * l.uprice, 2) 金额, c.speccode 规格, '''' 皮试, c.feeclassid 费用种类id, fc.name 费用种类, l.groupno, l.seqno, l.id lid from T_Cli_Recipe_Detail l join T_Bas_Commodities_Dict c on c.id = l.itemid and c.state = 0 join T_Bas_Drug_Warehouse w on charindex('','' + convert(varchar(20), w.id) + '','', '','' + convert(varchar(4000), #dwh#) + '','') &gt; 0 and w.type = c.prescriptiontype left join T_Bas_Frequency q on q.id = l.frequencyid left join T_Bas_code_detail u on u.classid = 1102 and u.code = l.usage left join T_Bas_Fee_Class fc on fc.id = c.feeclassid where l.type = 0 and l.recipeid = #recipeid# and exists (select 1 from T_Stk_Stock s where s.dwhId = w.id and s.goodsid = c.id and s.stocknum &gt; 0) union all select l.itemid itemid, f.name 名称, f.name itemname, ''1'' 嘱托id, ''项目'' 嘱托name, 1 类型, 2 处方类型code, ''项目'' 处方类型, convert(varchar(2), isnull(1, 1)) 医嘱期效code, case isnull(1, 1) when 0 then ''长期'' else ''临时'' end 医嘱期效, null 剂量, '''' 剂量单位code, '''' 剂量单位, l.frequencyid 频次ID, q.name 频次, '''' 用法code, '''' 用法, l.qt * #Mul# 数量, f.spec 单位code, f.spec 单位, 1 包装数, 1 付数, '''' 煎法code, '''' 煎服脚注code, null 执行科室ID, d.name 执行科室, l.uprice 单价, round(l.qt * #Mul# * l.uprice, 2) 金额, f.speccode 规格, '''' 皮试, f.feeclassid 费用种类id, fc.name 费用种类, l.groupno groupno, l.seqno seqno, l.id lid from T_Cli_Recipe_Detail l join T_Bas_Fee_Dict f on f.id = l.itemid and f.state = 0 left join T_Bas_Frequency q on q.id = l.frequencyid left join T_Bas_Dept d on d.id = null left join T_Bas_Fee_Class fc on fc.id = f.feeclassid where l.type = 1 and l.recipeid = #recipeid# union all select null itemid, l.name 名称, l.name itemname, ''9'' 嘱托id, ''嘱托'' 嘱托name, 2 类型, 9 处方类型code, ''嘱托'' 处方类型, convert(varchar(2), isnull(1, 1)) 医嘱期效code, case isnull(1, 1) when 0 then ''长期'' else ''临时'' end 医嘱期效, null 剂量, '''' 剂量单位code, '''' 剂量单位, null 频次ID, '''' 频次, '''' 用法code, '''' 用法, 0 数量, '''' 单位code, '''' 单位, 1 包装数, 1 付数, '''' 煎法code, '''' 煎服脚注code, null 执行科室ID, '''' 执行科室, 0 单价, 0 金额, '''' 规格, '''' 皮试, null 费用种类id, '''' 费用种类, l.groupno groupno, l.seqno seqno, l.id lid from T_Cli_Recipe_Detail l where l.type = 2 and l.recipeid = #recipeid#) t where 1 = 1</value><value>order by t.seqno</value></sql>', 10),
  ('CallMzRecipe_cst', 'cst', 'CallMzRecipe', '门诊处方调入',
   '<sql><value>select * from (select l.itemid itemid, c.name 名称, c.name itemname, ''0'' 嘱托id, ''药品'' 嘱托name, 0 类型, c.prescriptiontype 处方类型code, case c.prescriptiontype when 0 then ''中草药'' else ''西药'' end 处方类型, convert(varchar(2), isnull(1, 0)) 医嘱期效code, case isnull(1, 0) when 1 then ''临时'' else ''长期'' end 医嘱期效, l.dose 剂量, c.baseunitcode 剂量单位code, c.baseunitcode 剂量单位, l.frequencyid 频次ID, q.name 频次, l.usage 用法code, u.name 用法, l.qt * #Mul# 数量, l.unit 单位code, l.unit 单位, case when l.unit = c.unitcode then c.packingratio else 1 end 包装数, case when c.prescriptiontype = 0 then #Mul# else 1 end 付数, '''' 煎法code, '''' 煎服脚注code, w.id 执行科室ID, w.name 执行科室, l.uprice 单价, round(l.qt * #Mul# * l.uprice, 2) 金额, c.speccode 规格, '''' 皮试, c.feeclassid 费用种类id, fc.name 费用种类, l.groupno, l.seqno, l.id lid from T_Cli_Recipe_Detail l join T_Bas_Commodities_Dict c on c.id = l.itemid and c.state = 0 join T_Bas_Drug_Warehouse w on charindex('','' + convert(varchar(20), w.id) + '','', '','' + convert(varchar(4000), #dwh#) + '','') &gt; 0 and w.type = c.prescriptiontype left join T_Bas_Frequency q on q.id = l.frequencyid left join T_Bas_code_detail u on u.classid = 1102 and u.code = l.usage left join T_Bas_Fee_Class fc on fc.id = c.feeclassid where l.DrugType = 0 and l.type = 0 and l.recipeid = #recipeid# and exists (select 1 from T_Stk_Stock s where s.dwhId = w.id and s.goodsid = c.id and s.stocknum &gt; 0)) t where 1 = 1</value><value>order by t.seqno</value></sql>', 11),
  ('CallMzRecipe_wst', 'wst', 'CallMzRecipe', '门诊处方调入',
   '<sql><value>select * from (select l.itemid itemid, c.name 名称, c.name itemname, ''0'' 嘱托id, ''药品'' 嘱托name, 0 类型, c.prescriptiontype 处方类型code, case c.prescriptiontype when 0 then ''中草药'' else ''西药'' end 处方类型, convert(varchar(2), isnull(1, 0)) 医嘱期效code, case isnull(1, 0) when 1 then ''临时'' else ''长期'' end 医嘱期效, l.dose 剂量, c.baseunitcode 剂量单位code, c.baseunitcode 剂量单位, l.frequencyid 频次ID, q.name 频次, l.usage 用法code, u.name 用法, l.qt * #Mul# 数量, l.unit 单位code, l.unit 单位, case when l.unit = c.unitcode then c.packingratio else 1 end 包装数, case when c.prescriptiontype = 0 then #Mul# else 1 end 付数, '''' 煎法code, '''' 煎服脚注code, w.id 执行科室ID, w.name 执行科室, l.uprice 单价, round(l.qt * #Mul# * l.uprice, 2) 金额, c.speccode 规格, '''' 皮试, c.feeclassid 费用种类id, fc.name 费用种类, l.groupno, l.seqno, l.id lid from T_Cli_Recipe_Detail l join T_Bas_Commodities_Dict c on c.id = l.itemid and c.state = 0 join T_Bas_Drug_Warehouse w on charindex('','' + convert(varchar(20), w.id) + '','', '','' + convert(varchar(4000), #dwh#) + '','') &gt; 0 and w.type = c.prescriptiontype left join T_Bas_Frequency q on q.id = l.frequencyid left join T_Bas_code_detail u on u.classid = 1102 and u.code = l.usage left join T_Bas_Fee_Class fc on fc.id = c.feeclassid where isnull(l.DrugType, 1) &lt;&gt; 0 and l.type = 0 and l.recipeid = #recipeid# and exists (select 1 from T_Stk_Stock s where s.dwhId = w.id and s.goodsid = c.id and s.stocknum &gt; 0)) t where 1 = 1</value><value>order by t.seqno</value></sql>', 12),
  ('CallMzRecipe_all', 'all', 'CallMzRecipe', '门诊处方调入',
   '<sql><value>select * from (select l.itemid itemid, f.name 名称, f.name itemname, ''1'' 嘱托id, ''项目'' 嘱托name, 1 类型, 2 处方类型code, ''项目'' 处方类型, convert(varchar(2), isnull(1, 1)) 医嘱期效code, case isnull(1, 1) when 0 then ''长期'' else ''临时'' end 医嘱期效, null 剂量, '''' 剂量单位code, '''' 剂量单位, l.frequencyid 频次ID, q.name 频次, '''' 用法code, '''' 用法, l.qt * #Mul# 数量, f.spec 单位code, f.spec 单位, 1 包装数, 1 付数, '''' 煎法code, '''' 煎服脚注code, null 执行科室ID, d.name 执行科室, l.uprice 单价, round(l.qt * #Mul# * l.uprice, 2) 金额, f.speccode 规格, '''' 皮试, f.feeclassid 费用种类id, fc.name 费用种类, l.groupno groupno, l.seqno seqno, l.id lid from T_Cli_Recipe_Detail l join T_Bas_Fee_Dict f on f.id = l.itemid and f.state = 0 left join T_Bas_Frequency q on q.id = l.frequencyid left join T_Bas_Dept d on d.id = null left join T_Bas_Fee_Class fc on fc.id = f.feeclassid where l.type = 1 and l.recipeid = #recipeid# union all select null itemid, l.name 名称, l.name itemname, ''9'' 嘱托id, ''嘱托'' 嘱托name, 2 类型, 9 处方类型code, ''嘱托'' 处方类型, convert(varchar(2), isnull(1, 1)) 医嘱期效code, case isnull(1, 1) when 0 then ''长期'' else ''临时'' end 医嘱期效, null 剂量, '''' 剂量单位code, '''' 剂量单位, null 频次ID, '''' 频次, '''' 用法code, '''' 用法, 0 数量, '''' 单位code, '''' 单位, 1 包装数, 1 付数, '''' 煎法code, '''' 煎服脚注code, null 执行科室ID, '''' 执行科室, 0 单价, 0 金额, '''' 规格, '''' 皮试, null 费用种类id, '''' 费用种类, l.groupno groupno, l.seqno seqno, l.id lid from T_Cli_Recipe_Detail l where l.type = 2 and l.recipeid = #recipeid#) t where 1 = 1</value><value>order by t.seqno</value></sql>', 13),
  ('AgreePreJudge_DocStation', 'DocStation', 'AgreePreJudge', '协定处方调用检查',
   '<sql><value>select * from (select l.name name, 1 state, l.DrugType DrugType, l.id lid from T_Cli_Xd_Recipe_Detail l join T_Bas_Commodities_Dict c on c.id = l.itemid where l.type = 0 and c.state &lt;&gt; 0 and l.recipeid = #recipeid# union all select l.name, 1, 2, l.id from T_Cli_Xd_Recipe_Detail l join T_Bas_Fee_Dict f on f.id = l.itemid where l.type = 1 and f.state &lt;&gt; 0 and l.recipeid = #recipeid# union all select l.name, 0, c.prescriptiontype, l.id from T_Cli_Xd_Recipe_Detail l join T_Bas_Commodities_Dict c on c.id = l.itemid where l.type = 0 and c.state = 0 and l.recipeid = #recipeid# and not exists (select 1 from T_Stk_Stock s where s.goodsid = c.id and s.stocknum &gt; 0 and s.dwhId = case c.prescriptiontype when 0 then #cstdwhId# else #wstdwhId# end) union all select l.name, 0, 2, l.id from T_Cli_Xd_Recipe_Detail l join T_Bas_Fee_Dict f on f.id = l.itemid where l.type = 1 and f.state = 0 and f.socode = ''1'' and l.recipeid = #recipeid#) t where 1 = 1</value><dynamic prepend="and"><param property="rdids!=@null">charindex('','' + convert(varchar(20), t.lid) + '','', '','' + convert(varchar(4000), #rdids#) + '','') > 0</param></dynamic></sql>', 14),
  ('InhCallMzRecipe_DocStation', 'DocStation', 'InhCallMzRecipe', '门诊处方调用检查',
   '<sql><value>select * from (select l.name name, 1 state, l.DrugType DrugType, l.id lid from T_Cli_Recipe_Detail l join T_Bas_Commodities_Dict c on c.id = l.itemid where l.type = 0 and c.state &lt;&gt; 0 and l.recipeid = #recipeid# union all select l.name, 1, 2, l.id from T_Cli_Recipe_Detail l join T_Bas_Fee_Dict f on f.id = l.itemid where l.type = 1 and f.state &lt;&gt; 0 and l.recipeid = #recipeid# union all select l.name, 0, c.prescriptiontype, l.id from T_Cli_Recipe_Detail l join T_Bas_Commodities_Dict c on c.id = l.itemid where l.type = 0 and c.state = 0 and l.recipeid = #recipeid# and not exists (select 1 from T_Stk_Stock s where s.goodsid = c.id and s.stocknum &gt; 0 and s.dwhId = case c.prescriptiontype when 0 then #cstdwhId# else #wstdwhId# end) union all select l.name, 0, 2, l.id from T_Cli_Recipe_Detail l join T_Bas_Fee_Dict f on f.id = l.itemid where l.type = 1 and f.state = 0 and f.socode = ''1'' and l.recipeid = #recipeid#) t where 1 = 1</value></sql>', 15),
  ('fPrescriptionCalls_SG', 'fPrescriptionCalls_SG', 'fPrescriptionCalls', '门诊处方',
   '<sql><value>select r.id, r.code 处方号, p.name 姓名, r.patientid, d.name 科室, u.name 医生, r.rtamt, r.rtamt 金额, convert(varchar(19), r.recipedate, 120) 处方时间 from T_Cli_Recipe r left join t_cli_patient p on p.id = r.patientid left join T_Bas_Dept d on d.id = r.deptid left join T_Bas_Personnel_Files u on u.id = r.docid where r.recipedate &gt;= #sdate# and r.recipedate &lt; #edate# and r.state = #state# and charindex('','' + convert(varchar(20), r.recipetype) + '','', '','' + convert(varchar(4000), #recipetype#) + '','') > 0</value><dynamic prepend="and"><param property="deptid!=@null">r.deptid = #deptid#</param></dynamic><dynamic prepend="and"><param property="docid!=@null">r.docid = #docid#</param></dynamic><dynamic prepend="and"><param property="condition!=@null">(r.code like ''%'' + #condition# + ''%'' or p.name like ''%'' + #condition# + ''%'')</param></dynamic><dynamic prepend="and"><param property="CanZYFee!=@null">#CanZYFee# = 1</param></dynamic><value>order by r.recipedate desc, r.id</value></sql>', 16),
  ('fPrescriptionCalls_SGDetail', 'fPrescriptionCalls_SGDetail', 'fPrescriptionCalls', '门诊处方明细',
   '<sql><value>select l.id, l.name 名称, l.qt 数量, l.unit 单位, l.uprice 单价, round(l.qt * l.uprice, 2) 金额 from T_Cli_Recipe_Detail l where l.recipeid = #rrid# order by l.seqno</value></sql>', 17),
  ('ParamSql_btndept', 'btndept', 'ParamSql', '科室',
   '<sql><title>科室</title><value>select id 编号, name 名称, pinyin, wb from T_Bas_Dept where state = 0 order by code</value></sql>', 18);

insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('fPrescriptionCalls', 'fPrescriptionCalls', 1, 10, 'id', 'bigint', '50', '0', '', '', '', 'id', '-1', '', '', '', '0', '', '', 10, 'id', '0', '0', '-1'),
  ('fPrescriptionCalls', 'fPrescriptionCalls', 2, 20, 'patientid', 'bigint', '50', '0', '', '', '', 'patientid', '-1', '', '', '', '0', '', '', 20, 'patientid', '0', '0', '-1'),
  ('fPrescriptionCalls', 'fPrescriptionCalls', 3, 30, 'rtamt', 'money', '50', '0', '', '', '', 'rtamt', '-1', '', '', '', '0', '', '', 30, 'rtamt', '0', '0', '-1'),
  ('fPrescriptionCalls', 'fPrescriptionCalls', 4, 40, '处方号', 'varchar', '50', '90', '', '', '', '处方号', '1', '', '', '', '0', '', '', 40, '处方号', '0', '90', '1'),
  ('fPrescriptionCalls', 'fPrescriptionCalls', 5, 50, '姓名', 'varchar', '50', '70', '', '', '', '姓名', '1', '', '', '', '0', '', '', 50, '姓名', '0', '70', '1'),
  ('fPrescriptionCalls', 'fPrescriptionCalls', 6, 60, '科室', 'varchar', '50', '80', '', '', '', '科室', '1', '', '', '', '0', '', '', 60, '科室', '0', '80', '1'),
  ('fPrescriptionCalls', 'fPrescriptionCalls', 7, 70, '医生', 'varchar', '50', '70', '', '', '', '医生', '1', '', '', '', '0', '', '', 70, '医生', '0', '70', '1'),
  ('fPrescriptionCalls', 'fPrescriptionCalls', 8, 80, '金额', 'money', '50', '70', '', '', '', '金额', '1', '', '', '', '0', '', '', 80, '金额', '0', '70', '1'),
  ('fPrescriptionCalls', 'fPrescriptionCalls', 9, 90, '处方时间', 'varchar', '50', '130', '', '', '', '处方时间', '1', '', '', '', '0', '', '', 90, '处方时间', '0', '130', '1'),
  ('处方收费明细', '处方收费明细', 1, 10, 'id', 'bigint', '50', '0', '', '', '', 'id', '-1', '', '', '', '0', '', '', 10, 'id', '0', '0', '-1'),
  ('处方收费明细', '处方收费明细', 2, 20, '名称', 'varchar', '50', '150', '', '', '', '名称', '1', '', '', '', '0', '', '', 20, '名称', '0', '150', '1'),
  ('处方收费明细', '处方收费明细', 3, 30, '数量', 'numeric', '50', '60', '', '', '', '数量', '1', '', '', '', '0', '', '', 30, '数量', '0', '60', '1'),
  ('处方收费明细', '处方收费明细', 4, 40, '单位', 'varchar', '50', '50', '', '', '', '单位', '1', '', '', '', '0', '', '', 40, '单位', '0', '50', '1'),
  ('处方收费明细', '处方收费明细', 5, 50, '单价', 'money', '50', '70', '', '', '', '单价', '1', '', '', '', '0', '', '', 50, '单价', '0', '70', '1'),
  ('处方收费明细', '处方收费明细', 6, 60, '金额', 'money', '50', '70', '', '', '', '金额', '1', '', '', '', '0', '', '', 60, '金额', '0', '70', '1');
