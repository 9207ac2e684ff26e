-- Inpatient wards: wards with the users' rights on them, the beds and stays the inpatient
-- windows read and write (the bed, admission and movement features fill them), the ward
-- list's templates and dictionary, and the ward window with its rights in the menu.

-- Wards (state 0 in use, 1 disabled). Groupboxid links the rights rows a save writes in the
-- same transaction to a ward whose id the database assigns.
create table if not exists T_Ihp_Ward (
  id integer primary key autoincrement,
  name nvarchar(50) collate QELCI not null default '',
  pinyin varchar(50) collate QELCI not null default '',
  wb varchar(50) collate QELCI not null default '',
  depts varchar(500) not null default '',
  alertamt numeric(18,2) not null default 0,
  Groupboxid bigint,
  state int not null default 0
);
create index if not exists ix_ihp_ward_name on T_Ihp_Ward(name collate QELCI);
create index if not exists ix_ihp_ward_groupbox on T_Ihp_Ward(Groupboxid);

-- The users who may work on a ward: one row per ward and user.
create table if not exists t_ihp_user_ward (
  id integer primary key autoincrement,
  wardId bigint not null default 0,
  userId bigint not null,
  Groupboxid bigint
);
create unique index if not exists ux_ihp_user_ward on t_ihp_user_ward(wardId, userId);
create index if not exists ix_ihp_user_ward_groupbox on t_ihp_user_ward(Groupboxid);

-- Beds (state 0 free, 1 used by the stay in inid, 2 under repair, 3 scrapped).
create table if not exists T_Ihp_Bed (
  id integer primary key autoincrement,
  wardid bigint not null default 0,
  bedno varchar(15) collate QELCI not null default '',
  roomno varchar(15) not null default '',
  deptid bigint,
  type varchar(10) not null default '',
  orderno int not null default 0,
  bedrankid bigint,
  state int not null default 0,
  inid bigint
);
create index if not exists ix_ihp_bed_ward on T_Ihp_Bed(wardid, state);
create index if not exists ix_ihp_bed_inid on T_Ihp_Bed(inid);

-- Stays (state 0 waiting for a bed, 1 in a bed, 2 discharge applied, 3 handed to the
-- ward, 4 discharged and settled, 5 admission cancelled).
create table if not exists T_Ihp_Inhospital (
  id bigint primary key,
  patientid bigint,
  incode varchar(30) collate QELCI not null default '',
  PatientNo varchar(30) collate QELCI not null default '',
  inway varchar(10) not null default '',
  patienttype varchar(10) not null default '',
  iptimes int not null default 0,
  wardid bigint,
  deptid bigint,
  bedid bigint,
  alertamt numeric(18,2) not null default 0,
  inzk varchar(10) not null default '',
  feeid bigint,
  indate datetime,
  indocid bigint,
  zsdocid bigint,
  nurseid bigint,
  OtherDocs varchar(500) not null default '',
  Mzzd nvarchar(500) not null default '',
  Zyzd nvarchar(500) not null default '',
  memo nvarchar(500) not null default '',
  intype varchar(10) not null default '',
  guarantorname nvarchar(50) not null default '',
  Guarantortel varchar(30) not null default '',
  Guarantorunitname nvarchar(100) not null default '',
  Invoicetype varchar(10) not null default '',
  note1 nvarchar(100) not null default '',
  note2 nvarchar(100) not null default '',
  note3 nvarchar(100) not null default '',
  diet varchar(10) not null default '',
  opterid bigint,
  optdate datetime,
  state int not null default 0,
  isHavedOut int not null default 0,
  IhpBedTime datetime,
  admdate datetime,
  admid bigint,
  auditexplantion nvarchar(50) not null default '',
  cytype varchar(10) not null default '',
  cyzd nvarchar(500) not null default '',
  cyqk varchar(10) not null default '',
  followindicator varchar(1) not null default '0',
  followinterval varchar(2) not null default '',
  outdeptid bigint,
  outbedid bigint,
  outdate datetime,
  calculateamt money
);
create index if not exists ix_ihp_inhospital_state on T_Ihp_Inhospital(state, wardid);
create index if not exists ix_ihp_inhospital_patient on T_Ihp_Inhospital(patientid);

-- Three wards, the third disabled; the demo accounts may work on the first two.
insert or ignore into T_Ihp_Ward(id, name, pinyin, wb, depts, alertamt, Groupboxid, state) values
  (1, '内科一病区', 'NKYBQ', 'MTGU', '3', 500, 1001, 0),
  (2, '外科病区', 'WKBQ', 'QTUA', '2,3', 1000, 1002, 0),
  (3, '老年病区', 'LNBQ', 'FRUA', '3', 300, 1003, 1);
insert or ignore into t_ihp_user_ward(wardId, userId, Groupboxid) values
  (1, 1, 1001), (1, 2, 1001), (1, 3, 1001), (2, 1, 1002), (2, 3, 1002), (3, 1, 1003);

-- Ward list (state: the tab, condition: the search text), one ward, the departments.
insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('fWard_sgward', 'sgward', 'fWard', '病区列表',
   '<sql><title>病区列表</title><value>select id, name, pinyin, wb, alertamt, depts, Groupboxid, state from T_Ihp_Ward where state = #state#</value><dynamic prepend="and"><param property="condition!=@null">(convert(varchar(20), id) = ''#condition#'' or name like ''%#condition#%'' or pinyin like ''#condition#%'' or wb like ''#condition#%'')</param></dynamic><value>order by id</value></sql>', 1),
  ('fWard_ward', 'ward', 'fWard', '病区',
   '<sql><title>病区</title><value>select id, name, alertamt, Groupboxid, depts from T_Ihp_Ward where id = #id#</value></sql>', 2),
  ('Inh_WardDept', 'WardDept', 'Inh', '病区关联科室',
   '<sql><title>病区关联科室</title><value>select convert(varchar(20), id) id, ''0'' pid, name from T_Bas_Dept where state = 0 order by code</value></sql>', 1);

insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('T_Ihp_Ward', 'T_Ihp_Ward', 1, 10, 'id', 'int', '', '60', '', '', '',
   '编号', '2', '', '', '', '1', '', '', 10, '编号', '1', '60', '2'),
  ('T_Ihp_Ward', 'T_Ihp_Ward', 2, 20, 'name', 'nvarchar', '50', '160', '', '', '',
   '病区名称', '2', '', '', '', '0', '', '', 20, '病区名称', '0', '160', '2'),
  ('T_Ihp_Ward', 'T_Ihp_Ward', 3, 30, 'pinyin', 'varchar', '50', '80', '', '', '',
   '拼音', '2', '', '', '', '0', '', '', 30, '拼音', '0', '80', '2'),
  ('T_Ihp_Ward', 'T_Ihp_Ward', 4, 40, 'wb', 'varchar', '50', '80', '', '', '',
   '五笔', '2', '', '', '', '0', '', '', 40, '五笔', '0', '80', '2'),
  ('T_Ihp_Ward', 'T_Ihp_Ward', 5, 50, 'alertamt', 'numeric', '', '90', '2', '', '0',
   '押金警示', '2', '', '', '', '1', '', '', 50, '押金警示', '1', '90', '2'),
  ('T_Ihp_Ward', 'T_Ihp_Ward', 6, 60, 'depts', 'varchar', '500', '0', '', '', '',
   '关联科室', '-1', '', '', '', '0', '', '', 60, '关联科室', '0', '0', '-1'),
  ('T_Ihp_Ward', 'T_Ihp_Ward', 7, 70, 'Groupboxid', 'bigint', '', '0', '', '', '',
   '关联键', '-1', '', '', '', '1', '', '', 70, '关联键', '1', '0', '-1'),
  ('T_Ihp_Ward', 'T_Ihp_Ward', 8, 80, 'state', 'int', '', '0', '', '', '',
   '状态', '-1', '', '', '', '1', '', '', 80, '状态', '1', '0', '-1');

-- The ward window under the inpatient folder, and its rights (type 2: checked inside the
-- window, never a menu entry): add, modify, disable, settings, enable.
insert or ignore into t_sys_privilege(id, code, name, parentid, pcode, appcode, orderno, type) values
  (80405000, 80405000, '病区管理', 80200000, 80200000, 'IHP', 10, 1),
  (80405001, 80405001, '新增病区', 80405000, 80405000, 'IHP', 11, 2),
  (80405002, 80405002, '修改病区', 80405000, 80405000, 'IHP', 12, 2),
  (80405003, 80405003, '停用病区', 80405000, 80405000, 'IHP', 13, 2),
  (80405004, 80405004, '病区列设置', 80405000, 80405000, 'IHP', 14, 2),
  (80405005, 80405005, '启用病区', 80405000, 80405000, 'IHP', 15, 2);
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag) values
  (1, 80405000, 1), (1, 80405001, 1), (1, 80405002, 1), (1, 80405003, 1), (1, 80405004, 1),
  (1, 80405005, 1),
  (3, 80200000, 1), (3, 80405000, 1), (3, 80405001, 1), (3, 80405002, 1), (3, 80405003, 1),
  (3, 80405004, 1), (3, 80405005, 1);
