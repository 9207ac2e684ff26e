-- The equipment module: the catalogue of equipment kinds (T_Dev_Master) with its paged list
-- template (fDevView_sg: state, condition, PageNumber, PageSize, isCount), its column
-- dictionary and entry template, the code classes it reads (7 units, 1088 equipment
-- classes, 1089 ways of purchase, 1090 sources of funds), and the module's menu: the folder
-- 81900000 with the catalogue (81901000) and the asset ledger (81902000), their buttons and
-- the dialogs' add buttons, for the administrator and the demo user.

-- Kinds of equipment (state 0 in use, 1 disabled). A code is unique, so of two clients that
-- save the same next code the second is refused.
create table if not exists T_Dev_Master (
  id integer primary key autoincrement,
  code varchar(30) collate QELCI not null,
  name nvarchar(100) collate QELCI not null default '',
  speccode nvarchar(200) collate QELCI not null default '',
  unit varchar(20) not null default '',
  pinyin varchar(100) collate QELCI not null default '',
  wb varchar(100) collate QELCI not null default '',
  classcode varchar(20) not null default '',
  state int not null default 0,
  creattime datetime
);
create unique index if not exists ux_dev_master_code on T_Dev_Master(code collate QELCI);

insert or ignore into t_bas_code_class(id, name, pid, type, orderno) values
  (7, '单位', 0, 1, 7),
  (1088, '设备分类', 0, 1, 1088),
  (1089, '购置方式', 0, 1, 1089),
  (1090, '资金来源', 0, 1, 1090);
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, pinyin, wb, orderno) values
  (7, '1', '台', '', '', 'T', 'C', 1),
  (7, '2', '套', '', '', 'T', 'D', 2),
  (7, '3', '件', '', '', 'J', 'W', 3),
  (7, '4', '个', '', '', 'G', 'W', 4),
  (1088, '1', '医疗设备', '', '', 'YLSB', 'AUYT', 1),
  (1088, '2', '办公设备', '', '', 'BGSB', 'LWYT', 2),
  (1088, '3', '后勤设备', '', '', 'HQSB', 'RAYT', 3),
  (1089, '1', '采购', '', '', 'CG', 'EA', 1),
  (1089, '2', '捐赠', '', '', 'JZ', 'RM', 2),
  (1089, '3', '调拨', '', '', 'DB', 'YR', 3),
  (1090, '1', '财政拨款', '', '', 'CZBK', 'MAR', 1),
  (1090, '2', '自筹资金', '', '', 'ZCZJ', 'TTU', 2);

insert or ignore into T_Dev_Master(id, code, name, speccode, unit, pinyin, wb, classcode, state,
    creattime) values
  (1, '1', '心电图机', 'ECG-1200', '1', 'XDTJ', 'NJLS', '1', 0, '2026-01-05 09:00:00'),
  (2, '2', '监护仪', 'PM-8000', '1', 'JHY', 'JRW', '1', 0, '2026-01-05 09:00:00'),
  (3, '3', '输液泵', 'SP-500', '1', 'SYB', 'LIT', '1', 0, '2026-01-05 09:00:00'),
  (4, '4', '呼吸机', 'VT-300', '1', 'HXJ', 'KKS', '1', 0, '2026-01-05 09:00:00'),
  (5, '5', '病床', '电动三摇', '4', 'BC', 'UY', '3', 0, '2026-01-05 09:00:00'),
  (6, '6', '计算机', 'i5/16G', '2', 'JSJ', 'YTS', '2', 0, '2026-01-05 09:00:00'),
  (7, '7', '打印机', 'A4激光', '1', 'DYJ', 'RQS', '2', 0, '2026-01-05 09:00:00'),
  (8, '8', 'B超机', '便携式', '1', 'BCJ', 'BFS', '1', 1, '2026-01-05 09:00:00');

insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  -- The catalogue, one page (isCount 0) or the count (isCount 1), with the unit's and the
  -- class's names.
  ('fDevView_sg', 'sg', 'fDevView', '设备目录',
   '<sql><title>设备目录</title><param property="isCount=0" issub="1"><value>select top #PageSize# id, code, name, speccode, unit, unitname, classcode, classname, pinyin, wb, state, creattime from (select row_number() over (order by m.code) rownum, m.id, m.code, m.name, m.speccode, m.unit, u.name unitname, m.classcode, c.name classname, m.pinyin, m.wb, m.state, m.creattime from T_Dev_Master m left join T_Bas_code_detail u on u.classid = 7 and u.code = m.unit left join T_Bas_code_detail c on c.classid = 1088 and c.code = m.classcode where m.state = #state#</value><dynamic prepend="and"><param property="condition!=@null">(m.code like ''#condition#%'' or m.name like ''%#condition#%'' or m.pinyin like ''#condition#%'' or m.wb like ''#condition#%'')</param></dynamic><value>) d where rownum &gt; (#PageNumber# - 1) * #PageSize# order by rownum</value></param><param property="isCount=1" issub="1"><value>select count(*) count from T_Dev_Master m where m.state = #state#</value><dynamic prepend="and"><param property="condition!=@null">(m.code like ''#condition#%'' or m.name like ''%#condition#%'' or m.pinyin like ''#condition#%'' or m.wb like ''#condition#%'')</param></dynamic></param></sql>', 1),
  ('fDevViewModify_fm', 'fm', 'fDevViewModify', '设备信息',
   '<sql><title>设备信息</title><value>select id, code, name, speccode, unit, pinyin, wb, classcode from T_Dev_Master where id = #id#</value></sql>', 1);

-- The catalogue's columns.
insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('T_Dev_Master', 'T_Dev_Master', 1, 10, 'id', 'bigint', '', '0', '', '', '',
   '编号', '-1', '', '', '', '1', '', '', 10, '编号', '1', '0', '-1'),
  ('T_Dev_Master', 'T_Dev_Master', 2, 20, 'code', 'varchar', '30', '70', '', '', '',
   '设备编码', '2', '', '', '', '0', '', '', 20, '设备编码', '0', '70', '2'),
  ('T_Dev_Master', 'T_Dev_Master', 3, 30, 'name', 'nvarchar', '100', '150', '', '', '',
   '设备名称', '2', '', '', '', '0', '', '', 30, '设备名称', '0', '150', '2'),
  ('T_Dev_Master', 'T_Dev_Master', 4, 40, 'speccode', 'nvarchar', '200', '120', '', '', '',
   '规格', '2', '', '', '', '0', '', '', 40, '规格', '0', '120', '2'),
  ('T_Dev_Master', 'T_Dev_Master', 5, 50, 'unit', 'varchar', '20', '0', '', '', '',
   '单位编码', '-1', '', '', '', '0', '', '', 50, '单位编码', '0', '0', '-1'),
  ('T_Dev_Master', 'T_Dev_Master', 6, 60, 'unitname', 'nvarchar', '100', '60', '', '', '',
   '单位', '2', '', '', '', '0', '', '', 60, '单位', '0', '60', '2'),
  ('T_Dev_Master', 'T_Dev_Master', 7, 70, 'classcode', 'varchar', '20', '0', '', '', '',
   '分类编码', '-1', '', '', '', '0', '', '', 70, '分类编码', '0', '0', '-1'),
  ('T_Dev_Master', 'T_Dev_Master', 8, 80, 'classname', 'nvarchar', '100', '100', '', '', '',
   '分类', '2', '', '', '', '0', '', '', 80, '分类', '0', '100', '2'),
  ('T_Dev_Master', 'T_Dev_Master', 9, 90, 'pinyin', 'varchar', '100', '80', '', '', '',
   '拼音', '2', '', '', '', '0', '', '', 90, '拼音', '0', '80', '2'),
  ('T_Dev_Master', 'T_Dev_Master', 10, 100, 'wb', 'varchar', '100', '80', '', '', '',
   '五笔', '2', '', '', '', '0', '', '', 100, '五笔', '0', '80', '2'),
  ('T_Dev_Master', 'T_Dev_Master', 11, 110, 'creattime', 'datetime', '', '140', '', '', '',
   '创建时间', '2', '', '', '', '0', '', '', 110, '创建时间', '0', '140', '2');

-- The module's folder and windows (type 1 menu entries), the windows' buttons and the
-- dialogs' add buttons (type 2: rights checked inside the windows).
insert or ignore into t_sys_app_master(id, appcode, name) values ('DEV', 'DEV', '设备管理');
insert or ignore into t_sys_privilege(id, code, name, parentid, pcode, appcode, orderno, type) values
  (81900000, 81900000, '设备管理', 0, 0, 'DEV', 60, 0),
  (81901000, 81901000, '设备管理', 81900000, 81900000, 'DEV', 61, 1),
  (81901001, 81901001, '设备新增', 81901000, 81901000, 'DEV', 62, 2),
  (81901002, 81901002, '设备修改', 81901000, 81901000, 'DEV', 63, 2),
  (81901003, 81901003, '设备停用', 81901000, 81901000, 'DEV', 64, 2),
  (81901004, 81901004, '设备导出', 81901000, 81901000, 'DEV', 65, 2),
  (81901005, 81901005, '设备刷新', 81901000, 81901000, 'DEV', 66, 2),
  (81901006, 81901006, '设备启用', 81901000, 81901000, 'DEV', 67, 2),
  (81901007, 81901007, '设备打印', 81901000, 81901000, 'DEV', 68, 2),
  (81901008, 81901008, '设备显示列', 81901000, 81901000, 'DEV', 69, 2),
  (81901101, 81901101, '设备单位新增', 81901000, 81901000, 'DEV', 70, 2),
  (81902000, 81902000, '设备购增', 81900000, 81900000, 'DEV', 71, 1),
  (81902001, 81902001, '购增新增', 81902000, 81902000, 'DEV', 72, 2),
  (81902002, 81902002, '购增修改', 81902000, 81902000, 'DEV', 73, 2),
  (81902003, 81902003, '购增复制', 81902000, 81902000, 'DEV', 74, 2),
  (81902004, 81902004, '购增导出', 81902000, 81902000, 'DEV', 75, 2),
  (81902005, 81902005, '购增打印', 81902000, 81902000, 'DEV', 76, 2),
  (81902006, 81902006, '购增刷新', 81902000, 81902000, 'DEV', 77, 2),
  (81902007, 81902007, '购增显示列', 81902000, 81902000, 'DEV', 78, 2),
  (81902101, 81902101, '购增设备新增', 81902000, 81902000, 'DEV', 79, 2),
  (81902102, 81902102, '购增单位新增', 81902000, 81902000, 'DEV', 80, 2),
  (81902103, 81902103, '购增科室新增', 81902000, 81902000, 'DEV', 81, 2),
  (81902104, 81902104, '购增保管人新增', 81902000, 81902000, 'DEV', 82, 2),
  (81902105, 81902105, '购增采购人新增', 81902000, 81902000, 'DEV', 83, 2),
  (81902106, 81902106, '购增购置方式新增', 81902000, 81902000, 'DEV', 84, 2);
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag)
  select r.roleid, p.id, 1
  from t_sys_privilege p, (select 1 roleid union all select 3) r
  where p.id between 81900000 and 81901999;
