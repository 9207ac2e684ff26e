-- Order cycle plans: the table t_ihp_advice_tactics (unique code), the list and record
-- templates, the list's columns, the print style, the plan list's rights (80133000, a
-- right here: its window lives in the master-data module) and the layout window
-- "医嘱计划策略" (80603000) under the inpatient folder, for the administrator and the demo
-- user.

create table if not exists t_ihp_advice_tactics (
  id bigint primary key,
  code varchar(5) collate QELCI not null
);
alter table t_ihp_advice_tactics add column name nvarchar(30) not null default '';
alter table t_ihp_advice_tactics add column unit varchar(10) not null default '';
alter table t_ihp_advice_tactics add column freid bigint;
alter table t_ihp_advice_tactics add column exetime varchar(100) not null default '';
alter table t_ihp_advice_tactics add column pinyin varchar(30) collate QELCI not null default '';
alter table t_ihp_advice_tactics add column wb varchar(30) collate QELCI not null default '';
alter table t_ihp_advice_tactics add column state int not null default 0;
-- Two workstations saving one proposed code: the second save fails.
create unique index if not exists ux_ihp_advice_tactics_code on t_ihp_advice_tactics(code collate QELCI);
alter table T_Ihp_Advice_Detail add column tacticsid bigint;

insert or ignore into T_Sys_Pinyin(letter, py1, wb) values
  ('输', 'S', 'LWGJ'), ('液', 'Y', 'IYWY'), ('周', 'Z', 'MFKD'), ('三', 'S', 'DGGG'),
  ('早', 'Z', 'JHNH'), ('晚', 'W', 'JQKQ');

insert into t_ihp_advice_tactics(id, code, name, unit, freid, exetime, pinyin, wb)
  select 6901, '00001', '早晚输液', (select code from T_Bas_code_detail where classid = 59 and name = '天'),
    2, '08h,16h', 'ZWSY', 'JJLI'
  where not exists (select 1 from t_ihp_advice_tactics where id = 6901 or code = '00001');
insert into t_ihp_advice_tactics(id, code, name, unit, freid, exetime, pinyin, wb)
  select 6902, '00002', '每周三次', (select code from T_Bas_code_detail where classid = 59 and name = '周'),
    11, '1w,3w,5w', 'MZSC', 'TMDU'
  where not exists (select 1 from t_ihp_advice_tactics where id = 6902 or code = '00002');

insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('fTacticsView_sg', 'sg', 'fTacticsView', '周期管理',
   '<sql><title>周期管理</title><param property="isCount=0" issub="1"><value>select top #PageSize# id, code, name, unitname, frename, exetime, pinyin, wb from (select row_number() over (order by t.code) rownum, t.id, t.code, t.name, u.name unitname, f.ChineseName frename, t.exetime, t.pinyin, t.wb from t_ihp_advice_tactics t left join T_Bas_code_detail u on u.classid = 59 and u.code = t.unit left join T_Bas_Frequency f on f.id = t.freid where t.state = #state#</value><dynamic prepend="and"><param property="condition!=@null">(convert(varchar(20), t.id) = #condition# or t.name like ''%#condition#%'' or t.pinyin like ''#condition#%'' or t.wb like ''#condition#%'')</param></dynamic><value>) d where rownum &gt; (#PageNumber# - 1) * #PageSize# order by rownum</value></param><param property="isCount=1" issub="1"><value>select count(*) count from t_ihp_advice_tactics t where t.state = #state#</value><dynamic prepend="and"><param property="condition!=@null">(convert(varchar(20), t.id) = #condition# or t.name like ''%#condition#%'' or t.pinyin like ''#condition#%'' or t.wb like ''#condition#%'')</param></dynamic></param></sql>', 1),
  ('fTacticsModify_fm', 'fm', 'fTacticsModify', '周期信息',
   '<sql><title>周期信息</title><value>select id, code, name, unit, freid, exetime, pinyin, wb from t_ihp_advice_tactics where id = #id#</value></sql>', 1),
  ('ftacticsViewPrintSql_1', '1', 'ftacticsViewPrintSql', '周期目录',
   '<sql><title>周期目录</title><value>select t.code 编号, t.name 名称, u.name 周期单位, f.ChineseName 频次, t.exetime 执行时间 from t_ihp_advice_tactics t left join T_Bas_code_detail u on u.classid = 59 and u.code = t.unit left join T_Bas_Frequency f on f.id = t.freid where t.state = #state# order by t.code</value></sql>', 1);

insert or ignore into t_sys_app_master(id, appcode, code, name, printName, DictPCode, DetailPCode,
    DetailIDList, type, orderno) values
  ('ftacticsViewPrint_1', 'ftacticsViewPrint', '1', '周期目录', '周期目录.fr3', '',
   'ftacticsViewPrintSql', '', 0, 1);

insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('T_Bas_tactics', 'T_Bas_tactics', 1, 10, 'id', 'bigint', '', '60', '', '', '', 'id', '2', '', '', '', '1', '', '', 10, 'id', '1', '60', '2'),
  ('T_Bas_tactics', 'T_Bas_tactics', 2, 20, 'code', 'varchar', '5', '60', '', '', '', '编号', '2', '', '', '', '0', '', '', 20, '编号', '0', '60', '2'),
  ('T_Bas_tactics', 'T_Bas_tactics', 3, 30, 'name', 'nvarchar', '30', '120', '', '', '', '名称', '2', '', '', '', '0', '', '', 30, '名称', '0', '120', '2'),
  ('T_Bas_tactics', 'T_Bas_tactics', 4, 40, 'unitname', 'nvarchar', '30', '70', '', '', '', '周期单位', '2', '', '', '', '0', '', '', 40, '周期单位', '0', '70', '2'),
  ('T_Bas_tactics', 'T_Bas_tactics', 5, 50, 'frename', 'nvarchar', '30', '110', '', '', '', '频次', '2', '', '', '', '0', '', '', 50, '频次', '0', '110', '2'),
  ('T_Bas_tactics', 'T_Bas_tactics', 6, 60, 'exetime', 'varchar', '100', '200', '', '', '', '执行时间', '2', '', '', '', '0', '', '', 60, '执行时间', '0', '200', '2'),
  ('T_Bas_tactics', 'T_Bas_tactics', 7, 70, 'pinyin', 'varchar', '30', '80', '', '', '', '拼音', '2', '', '', '', '0', '', '', 70, '拼音', '0', '80', '2'),
  ('T_Bas_tactics', 'T_Bas_tactics', 8, 80, 'wb', 'varchar', '30', '80', '', '', '', '五笔', '2', '', '', '', '0', '', '', 80, '五笔', '0', '80', '2');

insert or ignore into t_sys_privilege(id, code, name, parentid, pcode, appcode, orderno, type) values
  (80603000, 80603000, '医嘱计划策略', 80200000, 80200000, 'IHP', 40, 1),
  (80133000, 80133000, '周期管理', 80100000, 80100000, 'BAS', 133, 2);
insert or ignore into t_sys_privilege_menu(id, type) values (80603000, 1), (80133000, 2);
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag)
  select r.roleid, p.id, 1
  from t_sys_privilege p, (select 1 roleid union all select 3) r
  where p.id in (80603000, 80133000, 80107001, 80107002, 80107003, 80107005, 80107006, 80107007,
    80107008);

-- Skin-test results: one current record per order line (type 1), the dialog's templates
-- (the stored result; the patient panel whose first five fields are hidden), the history
-- grid's columns, and the execution list showing the record and its result.
create table if not exists t_cli_skintest_record (
  id bigint primary key
);
alter table t_cli_skintest_record add column type int not null default 1;
alter table t_cli_skintest_record add column drugid bigint;
alter table t_cli_skintest_record add column patientid bigint;
alter table t_cli_skintest_record add column rdid bigint;
alter table t_cli_skintest_record add column state int not null default 0;
alter table t_cli_skintest_record add column result nvarchar(500) not null default '';
alter table t_cli_skintest_record add column lotno varchar(50) not null default '';
alter table t_cli_skintest_record add column executorid bigint;
alter table t_cli_skintest_record add column executetime datetime;
alter table t_cli_skintest_record add column opterid bigint;
alter table t_cli_skintest_record add column opttime datetime;
create index if not exists ix_cli_skintest_record_rdid on t_cli_skintest_record(rdid, type);

insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('fIhpNurSkinTestResult_fm', 'fm', 'fIhpNurSkinTestResult', '皮试结果',
   '<sql><title>皮试结果</title><value>select state, result, lotno from t_cli_skintest_record where rdid = #advDtlID# and type = 1</value></sql>', 1),
  ('fIhpNurSkinTest_fm', 'fm', 'fIhpNurSkinTest', '皮试病人信息',
   '<sql><title>皮试病人信息</title><value>select d.itemid, a.patientid, d.id advdtlid, d.ztMemo dicname, d.unit speccode, p.name [姓    名], s.name [性    别], i.incode [住 院 号], b.bedno [床    号], d.ztMemo [药    品], convert(varchar(19), d.startdate, 120) [开立时间] from T_Ihp_Advice_Detail d join T_Ihp_Advice a on a.id = d.adviceid left join T_Ihp_Inhospital i on i.id = a.inid left join t_cli_patient p on p.id = a.patientid left join T_Bas_code_detail s on s.classid = 13 and s.code = p.sex left join T_Ihp_Bed b on b.id = i.bedid where d.id = #advDtlID#</value></sql>', 1);

insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('fNurSktLog', 'fNurSktLog', 1, 10, 'result', 'nvarchar', '500', '280', '', '', '', '历史皮试情况', '2', '', '', '', '0', '', '', 10, '历史皮试情况', '0', '280', '2');

-- The execution list carries the line's record and shows its result once there is one.
update t_sys_app_detail set content = replace(replace(content, 'null sktid',
    '(select max(s.id) from t_cli_skintest_record s where s.rdid = d.id and s.type = 1) sktid'),
    'isnull(d.psflag, ''0'') psflag',
    'case when isnull(d.psflag, ''0'') = ''0'' then ''0'' else isnull((select max(case s.state when 1 then ''阳性'' else ''阴性'' end) from t_cli_skintest_record s where s.rdid = d.id and s.type = 1), d.psflag) end psflag')
  where id = 'fNurDone_sg2' and content like '%null sktid%';
