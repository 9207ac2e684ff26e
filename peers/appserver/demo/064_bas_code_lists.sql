-- Code lists and measurement units of the master-data module: the class tree of the code
-- list window on three levels (groups, classes, subclasses), the unit types (class 92) and
-- typed units (class 7), a few more code lists, the second code table t_his_code_record,
-- the unit columns of goods and fee items that the unit type guard reads, the list and
-- record templates, the column dictionaries, the print styles, and the windows 80109000
-- and 80130000 with their buttons for the administrator and the demo user.

create table if not exists t_bas_code_class (
  id int primary key,
  name nvarchar(50) not null,
  pid int not null default 0,
  type int not null default 1,
  orderno int not null default 0
);
alter table t_bas_code_class add column name nvarchar(50) not null default '';
alter table t_bas_code_class add column pid int not null default 0;
alter table t_bas_code_class add column type int not null default 1;
alter table t_bas_code_class add column orderno int not null default 0;

-- Groups at the top; the classes sit under them, so their codes may be kept.
insert or ignore into t_bas_code_class(id, name, pid, type, orderno) values
  (90001, '通用字典', 0, 1, 1),
  (90002, '医疗字典', 0, 1, 2),
  (90003, '药品物资', 0, 1, 3),
  (8, '剂型', 0, 1, 8),
  (9, '药品类型', 0, 1, 9),
  (10, '单号格式', 0, 1, 10),
  (11, '职称', 0, 1, 11),
  (12, '单号重置方式', 0, 1, 12),
  (13, '性别', 0, 1, 13),
  (92, '单位类型', 0, 1, 92),
  (90004, '编号示例', 90001, 1, 99),
  (9901, '混合编号', 90004, 1, 1);
update t_bas_code_class set pid = 90003
  where pid = 0 and type = 1 and id in (7, 8, 9, 92, 1088, 1089, 1090);
update t_bas_code_class set pid = 90002
  where pid = 0 and type = 1 and id in (6, 41, 48, 57, 79, 80, 1096, 1097);
update t_bas_code_class set pid = 90001
  where pid = 0 and type = 1 and id < 90000;

-- Unit types: 0 drugs, 1 consumables, 2 materials (item types of goods), 3 fee items,
-- 4 all of them.
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, pinyin, wb, orderno) values
  (92, '0', '药品单位', '', '', 'YPDW', 'ANUW', 1),
  (92, '1', '耗材单位', '', '', 'HCDW', 'DSUW', 2),
  (92, '2', '物资单位', '', '', 'WZDW', 'TUUW', 3),
  (92, '3', '收费单位', '', '', 'SFDW', 'NXUW', 4),
  (92, '4', '通用单位', '', '', 'TYDW', 'CEUW', 5);
-- Units of every type; those without one are for all.
update T_Bas_code_detail set value = '4' where classid = 7 and value = '';
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, pinyin, wb, orderno) values
  (7, '11', '片', '0', '', 'P', 'THG', 11),
  (7, '12', '粒', '0', '', 'L', 'OUG', 12),
  (7, '13', '支', '1', '', 'Z', 'FC', 13),
  (7, '14', '卷', '2', '', 'J', 'UDB', 14),
  (7, '15', '次', '3', '', 'C', 'UQW', 15),
  (7, '16', '日', '3', '', 'R', 'JJJ', 16),
  (7, '17', '盒', '4', '', 'H', 'WGK', 17),
  (7, '18', '瓶', '4', '', 'P', 'UAG', 18);
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, pinyin, wb, orderno) values
  (8, '1', '片剂', '', '', 'PJ', 'THJ', 1),
  (8, '2', '胶囊', '', '', 'JN', 'EGK', 2),
  (8, '3', '注射液', '', '', 'ZSY', 'ITI', 3),
  (9, '1', '西药', '', '', 'XY', 'SA', 1),
  (9, '2', '中成药', '', '', 'ZCY', 'KDA', 2),
  (9, '3', '中草药', '', '', 'ZCY', 'KAA', 3),
  (10, '1', 'yyyymmdd', '', '', 'YYYYMMDD', '', 1),
  (10, '2', 'yymmdd', '', '', 'YYMMDD', '', 2),
  (10, '3', 'yyyymm', '', '', 'YYYYMM', '', 3),
  (11, '1', '主任医师', '', '', 'ZRYS', 'YWAJ', 1),
  (11, '2', '副主任医师', '', '', 'FZRYS', 'GYWA', 2),
  (11, '3', '主治医师', '', '', 'ZZYS', 'YIAJ', 3),
  (11, '4', '住院医师', '', '', 'ZYYS', 'WBAJ', 4),
  (12, '1', '按日', '', '', 'AR', 'RJ', 1),
  (12, '2', '按月', '', '', 'AY', 'RE', 2),
  (12, '3', '按年', '', '', 'AN', 'RR', 3),
  (12, '4', '不重置', '', '', 'BCZ', 'GTL', 4),
  -- Codes that are no plain numbers: the next code proposed here is 8.
  (9901, '1e3', '指数', '', '', 'ZS', '', 1),
  (9901, '$', '货币符', '', '', 'HBF', '', 2),
  (9901, '1.5', '小数', '', '', 'XS', '', 3),
  (9901, 'A1', '字母', '', '', 'ZM', '', 4),
  (9901, '7', '数字', '', '', 'SZ', '', 5);
-- A site-wide default for the number reset type (a basic parameter keyed by the class).
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, orderno) values
  (2, '12', '单号重置方式默认值', 'I:1,N:按日', '', 12);

-- The second code table: codes of named classes.
create table if not exists t_his_code_record (
  id integer primary key autoincrement,
  classcode varchar(30) collate QELCI not null,
  code varchar(20) collate QELCI not null,
  name nvarchar(60) not null default '',
  pinyin varchar(30) collate QELCI not null default '',
  wb varchar(30) collate QELCI not null default '',
  orderno int not null default 0,
  state int not null default 0
);
alter table t_his_code_record add column classcode varchar(30) collate QELCI not null default '';
alter table t_his_code_record add column code varchar(20) collate QELCI not null default '';
alter table t_his_code_record add column name nvarchar(60) not null default '';
alter table t_his_code_record add column pinyin varchar(30) collate QELCI not null default '';
alter table t_his_code_record add column wb varchar(30) collate QELCI not null default '';
alter table t_his_code_record add column orderno int not null default 0;
alter table t_his_code_record add column state int not null default 0;
create unique index if not exists ux_his_code_record on t_his_code_record(classcode, code);
insert or ignore into t_his_code_record(classcode, code, name, pinyin, orderno) values
  ('abo', '1', 'A型', 'AX', 1), ('abo', '2', 'B型', 'BX', 2), ('abo', '3', 'O型', 'OX', 3),
  ('abo', '4', 'AB型', 'ABX', 4),
  ('rh', '1', '阴性', 'YX', 1), ('rh', '2', '阳性', 'YX', 2),
  ('mj', '1', '公民', 'GM', 1), ('mj', '2', '外籍', 'WJ', 2),
  ('zjlx', '1', '居民身份证', 'JMSFZ', 1), ('zjlx', '2', '护照', 'HZ', 2),
  ('zjlx', '3', '军官证', 'JGZ', 3),
  ('education', '1', '本科', 'BK', 1), ('education', '2', '硕士', 'SS', 2),
  ('education', '3', '博士', 'BS', 3),
  ('identity', '1', '干部', 'GB', 1), ('identity', '2', '工人', 'GR', 2),
  ('identity', '3', '农民', 'NM', 3),
  ('practiceLV', '1', '执业医师', 'ZYYS', 1), ('practiceLV', '2', '执业助理医师', 'ZYZLYS', 2),
  ('gzypdj', '1', '一般', 'YB', 1), ('gzypdj', '2', '贵重', 'GZ', 2),
  ('kjypcf', '1', '非限制使用', 'FXZSY', 1), ('kjypcf', '2', '限制使用', 'XZSY', 2),
  ('kjypjl', '1', '一级', 'YJ', 1), ('kjypjl', '2', '二级', 'EJ', 2),
  ('kssdj', '1', '非限制级', 'FXZJ', 1), ('kssdj', '2', '限制级', 'XZJ', 2),
  ('kssdj', '3', '特殊级', 'TSJ', 3),
  ('mzdj', '1', '麻醉药品', 'MZYP', 1), ('mzdj', '2', '精神一类', 'JSYL', 2),
  ('jsypdj', '1', '第一类', 'DYL', 1), ('jsypdj', '2', '第二类', 'DEL', 2);

-- The unit columns the unit type guard reads: goods by item type and their three units,
-- fee items by their unit (unit codes of class 7).
alter table T_Bas_Commodities_Dict add column itemtype int not null default 0;
alter table T_Bas_Commodities_Dict add column baseunitcode varchar(20) not null default '';
alter table T_Bas_Commodities_Dict add column dosageunitcode varchar(20) not null default '';
alter table T_Bas_Commodities_Dict add column packingunitcode varchar(20) not null default '';
alter table T_Bas_Fee_Dict add column unit varchar(20) not null default '';
update T_Bas_Commodities_Dict set dosageunitcode = '11' where id = 1004 and dosageunitcode = '';
update T_Bas_Commodities_Dict set packingunitcode = '17' where id = 1001 and packingunitcode = '';
-- A consumable and a material (stopped, so no picker offers them) that use units.
insert or ignore into T_Bas_Commodities_Dict(id, code, name, speccode, baseunitcode, unitcode,
    itemtype, dosageunitcode, packingunitcode, pinyin, wb, state) values
  (1201, 'C001', '一次性注射器', '5ml', '13', '13', 1, '', '17', 'YCXZSQ', 'GUQI', 1),
  (1202, 'M001', '医用胶布', '1.25cm', '14', '14', 2, '', '', 'YYJB', 'AEED', 1);
update T_Bas_Fee_Dict set unit = '15' where id = 100 and unit = '';
update T_Bas_Fee_Dict set unit = '16' where id = 103 and unit = '';

insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  -- The codes of the selected class, one page or the count.
  ('fCodeView_sg', 'sg', 'fCodeView', '参数管理',
   '<sql><title>参数管理</title><param property="isCount=0" issub="1"><value>select top #PageSize# id, code, name, value, memo, pinyin, wb, orderno from (select row_number() over (order by d.orderno, d.code) rownum, d.id, d.code, d.name, d.value, d.memo, d.pinyin, d.wb, d.orderno from t_bas_code_detail d where d.classid = #classid# and d.state = #state#</value><dynamic prepend="and"><param property="condition!=@null">(d.code like ''#condition#%'' or d.name like ''%#condition#%'' or d.pinyin like ''#condition#%'' or d.wb like ''#condition#%'')</param></dynamic><value>) a where rownum &gt; (#PageNumber# - 1) * #PageSize# order by rownum</value></param><param property="isCount=1" issub="1"><value>select count(*) count from t_bas_code_detail d where d.classid = #classid# and d.state = #state#</value><dynamic prepend="and"><param property="condition!=@null">(d.code like ''#condition#%'' or d.name like ''%#condition#%'' or d.pinyin like ''#condition#%'' or d.wb like ''#condition#%'')</param></dynamic></param></sql>', 1),
  -- The units with their type, filtered by type ("9": all).
  ('fUnitsManagerView_sg', 'sg', 'fUnitsManagerView', '单位管理',
   '<sql><title>单位管理</title><param property="isCount=0" issub="1"><value>select top #PageSize# id, code, name, typeid, typename, orderno, pinyin, wb from (select row_number() over (order by d.orderno, d.code) rownum, d.id, d.code, d.name, d.value typeid, t.name typename, d.orderno, d.pinyin, d.wb from t_bas_code_detail d left join t_bas_code_detail t on t.classid = 92 and t.code = d.value where d.classid = 7 and d.state = #state# and (''#Typeid#'' = ''9'' or d.value = ''#Typeid#'')</value><dynamic prepend="and"><param property="condition!=@null">(d.code like ''#condition#%'' or d.name like ''%#condition#%'' or d.pinyin like ''#condition#%'' or d.wb like ''#condition#%'')</param></dynamic><value>) a where rownum &gt; (#PageNumber# - 1) * #PageSize# order by rownum</value></param><param property="isCount=1" issub="1"><value>select count(*) count from t_bas_code_detail d where d.classid = 7 and d.state = #state# and (''#Typeid#'' = ''9'' or d.value = ''#Typeid#'')</value><dynamic prepend="and"><param property="condition!=@null">(d.code like ''#condition#%'' or d.name like ''%#condition#%'' or d.pinyin like ''#condition#%'' or d.wb like ''#condition#%'')</param></dynamic></param></sql>', 1),
  ('fUnitsManagerView_fm', 'fm', 'fUnitsManagerView', '单位信息',
   '<sql><title>单位信息</title><value>select id, name, code, value typeid, orderno Orderno, pinyin, wb from t_bas_code_detail where classid = 7 and id = #id#</value></sql>', 1),
  ('fCodeViewPrintSql_1', '1', 'fCodeViewPrintSql', '参数目录',
   '<sql><title>参数目录</title><value>select d.code 编号, d.name 名称, d.value 值, d.memo 备注 from t_bas_code_detail d where d.classid = #classid# and d.state = #state#</value><dynamic prepend="and"><param property="condition!=@null">(d.code like ''#condition#%'' or d.name like ''%#condition#%'' or d.pinyin like ''#condition#%'')</param></dynamic><value> order by d.orderno, d.code</value></sql>', 1),
  ('fUnitsManagerViewPrintSql_1', '1', 'fUnitsManagerViewPrintSql', '单位目录',
   '<sql><title>单位目录</title><value>select d.code 编号, d.name 名称, t.name 类型 from t_bas_code_detail d left join t_bas_code_detail t on t.classid = 92 and t.code = d.value where d.classid = 7 and d.state = #state# and (''#Typeid#'' = ''9'' or d.value = ''#Typeid#'')</value><dynamic prepend="and"><param property="condition!=@null">(d.code like ''#condition#%'' or d.name like ''%#condition#%'' or d.pinyin like ''#condition#%'')</param></dynamic><value> order by d.orderno, d.code</value></sql>', 1);

insert or ignore into t_sys_app_master(id, appcode, code, name, printName, DictPCode, DetailPCode,
    DetailIDList, type, orderno) values
  ('fCodeViewPrint_1', 'fCodeViewPrint', '1', '参数目录', '参数目录.fr3', '',
   'fCodeViewPrintSql', '', 0, 1),
  ('fUnitsManagerViewPrint_1', 'fUnitsManagerViewPrint', '1', '单位目录', '单位目录.fr3', '',
   'fUnitsManagerViewPrintSql', '', 0, 1);

-- The lists' columns.
insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('t_Bas_code_detail', 't_Bas_code_detail', 1, 10, 'id', 'bigint', '', '0', '', '', '',
   'id', '-1', '', '', '', '1', '', '', 10, 'id', '1', '0', '-1'),
  ('t_Bas_code_detail', 't_Bas_code_detail', 2, 20, 'code', 'varchar', '50', '70', '', '', '',
   '编号', '2', '', '', '', '0', '', '', 20, '编号', '0', '70', '2'),
  ('t_Bas_code_detail', 't_Bas_code_detail', 3, 30, 'name', 'nvarchar', '100', '140', '', '', '',
   '名称', '2', '', '', '', '0', '', '', 30, '名称', '0', '140', '2'),
  ('t_Bas_code_detail', 't_Bas_code_detail', 4, 40, 'value', 'nvarchar', '200', '100', '', '', '',
   '值', '2', '', '', '', '0', '', '', 40, '值', '0', '100', '2'),
  ('t_Bas_code_detail', 't_Bas_code_detail', 5, 50, 'memo', 'nvarchar', '200', '120', '', '', '',
   '备注', '2', '', '', '', '0', '', '', 50, '备注', '0', '120', '2'),
  ('t_Bas_code_detail', 't_Bas_code_detail', 6, 60, 'pinyin', 'varchar', '50', '80', '', '', '',
   '拼音', '2', '', '', '', '0', '', '', 60, '拼音', '0', '80', '2'),
  ('t_Bas_code_detail', 't_Bas_code_detail', 7, 70, 'wb', 'varchar', '50', '80', '', '', '',
   '五笔', '2', '', '', '', '0', '', '', 70, '五笔', '0', '80', '2'),
  ('t_Bas_code_detail', 't_Bas_code_detail', 8, 80, 'orderno', 'int', '', '60', '', '', '',
   '排序号', '2', '', '', '', '2', '', '', 80, '排序号', '2', '60', '2'),
  ('T_Bas_UnitsManager', 'T_Bas_UnitsManager', 1, 10, 'id', 'bigint', '', '0', '', '', '',
   'id', '-1', '', '', '', '1', '', '', 10, 'id', '1', '0', '-1'),
  ('T_Bas_UnitsManager', 'T_Bas_UnitsManager', 2, 20, 'code', 'varchar', '5', '70', '', '', '',
   '编号', '2', '', '', '', '0', '', '', 20, '编号', '0', '70', '2'),
  ('T_Bas_UnitsManager', 'T_Bas_UnitsManager', 3, 30, 'name', 'nvarchar', '15', '110', '', '', '',
   '名称', '2', '', '', '', '0', '', '', 30, '名称', '0', '110', '2'),
  ('T_Bas_UnitsManager', 'T_Bas_UnitsManager', 4, 40, 'typeid', 'varchar', '10', '0', '', '', '',
   '类型编号', '-1', '', '', '', '0', '', '', 40, '类型编号', '0', '0', '-1'),
  ('T_Bas_UnitsManager', 'T_Bas_UnitsManager', 5, 50, 'typename', 'nvarchar', '30', '90', '', '', '',
   '类型', '2', '', '', '', '0', '', '', 50, '类型', '0', '90', '2'),
  ('T_Bas_UnitsManager', 'T_Bas_UnitsManager', 6, 60, 'orderno', 'int', '', '60', '', '', '',
   '排序号', '2', '', '', '', '2', '', '', 60, '排序号', '2', '60', '2'),
  ('T_Bas_UnitsManager', 'T_Bas_UnitsManager', 7, 70, 'pinyin', 'varchar', '15', '80', '', '', '',
   '拼音', '2', '', '', '', '0', '', '', 70, '拼音', '0', '80', '2'),
  ('T_Bas_UnitsManager', 'T_Bas_UnitsManager', 8, 80, 'wb', 'varchar', '15', '80', '', '', '',
   '五笔', '2', '', '', '', '0', '', '', 80, '五笔', '0', '80', '2');

-- The windows under "系统管理" (menu entries) and their buttons (rights checked inside).
insert or ignore into t_sys_app_master(id, appcode, name) values ('BAS', 'BAS', '基础数据');
insert or ignore into t_sys_privilege(id, code, name, parentid, pcode, appcode, orderno, type) values
  (80109000, 80109000, '参数管理', 80100000, 80100000, 'BAS', 109, 1),
  (80109001, 80109001, '参数新增', 80109000, 80109000, 'BAS', 110, 2),
  (80109002, 80109002, '参数修改', 80109000, 80109000, 'BAS', 111, 2),
  (80109003, 80109003, '参数停用启用', 80109000, 80109000, 'BAS', 112, 2),
  (80109004, 80109004, '参数刷新', 80109000, 80109000, 'BAS', 113, 2),
  (80109005, 80109005, '参数显示列', 80109000, 80109000, 'BAS', 114, 2),
  (80130000, 80130000, '单位管理', 80100000, 80100000, 'BAS', 130, 1),
  (80130001, 80130001, '单位新增', 80130000, 80130000, 'BAS', 131, 2),
  (80130002, 80130002, '单位修改', 80130000, 80130000, 'BAS', 132, 2),
  (80130003, 80130003, '单位停用启用', 80130000, 80130000, 'BAS', 133, 2),
  (80130004, 80130004, '单位查询', 80130000, 80130000, 'BAS', 134, 2),
  (80130005, 80130005, '单位导出', 80130000, 80130000, 'BAS', 135, 2),
  (80130006, 80130006, '单位打印', 80130000, 80130000, 'BAS', 136, 2),
  (80130007, 80130007, '单位刷新', 80130000, 80130000, 'BAS', 137, 2),
  (80130008, 80130008, '单位显示列', 80130000, 80130000, 'BAS', 138, 2),
  (80130009, 80130009, '单位快速新增', 80130000, 80130000, 'BAS', 139, 2);
update t_sys_privilege set type = 1, parentid = 80100000, pcode = 80100000
  where id in (80109000, 80130000) and type <> 1;
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag)
  select r.roleid, p.id, 1
  from t_sys_privilege p, (select 1 roleid union all select 3) r
  where p.id = 80100000 or p.id between 80109000 and 80109005
    or p.id between 80130000 and 80130009;
