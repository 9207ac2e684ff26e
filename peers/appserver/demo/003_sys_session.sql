-- What the session object reads at login: departments, staff and their login accounts,
-- roles and role privileges, privileges and applications, the hospital-wide code list
-- (system and flow parameters, account privileges, connector bindings), connectors,
-- control hints, pinyin codes, document-number rules, a few templates and an override.
-- Passwords are stored as digests ("pbkdf2$" + hex), never in clear.

create table if not exists T_Bas_Dept (
  id bigint primary key,
  code varchar(20) not null,
  name nvarchar(50) not null,
  state int not null default 0
);

create table if not exists T_Sys_Role (
  id bigint primary key,
  name nvarchar(50) not null,
  state int not null default 0
);

create table if not exists T_Bas_Personnel_Files (
  id bigint primary key,
  code varchar(20) not null unique,
  name nvarchar(50) not null,
  password varchar(100) not null default '',
  roleid bigint,
  deptid bigint,
  state int not null default 0
);

drop view if exists v_sys_User;
create view v_sys_User as
  select p.id, p.code, p.name, p.password, p.roleid, p.deptid, d.name as deptname
  from T_Bas_Personnel_Files p left join T_Bas_Dept d on d.id = p.deptid
  where p.state = 0;

create table if not exists t_sys_app_master (
  appcode varchar(50) primary key,
  name nvarchar(100) not null,
  state int not null default 0
);

create table if not exists t_sys_privilege (
  id bigint primary key,
  code bigint not null,
  name nvarchar(100) not null,
  parentid bigint not null default 0,
  appcode varchar(50),
  helpFile nvarchar(200) not null default '',
  orderno int not null default 0,
  state int not null default 0
);

drop view if exists v_sys_privilege;
create view v_sys_privilege as
  select id, code, name, parentid, appcode, helpFile, orderno
  from t_sys_privilege where state = 0;

-- rfFlag: the role's reading right of the privilege, read by forms as "rf".
create table if not exists T_Sys_Role_Privilege (
  id integer primary key autoincrement,
  roleid bigint not null,
  privilegeid bigint not null,
  rfFlag int not null default 0
);
create index if not exists ix_sys_role_privilege on T_Sys_Role_Privilege(roleid, privilegeid);

-- The hospital-wide code list. Classes the session reads: 2 system parameters,
-- 15 patient types bound to connectors (value = connector id), 36 flow parameters,
-- 86..90 and 108 account privileges (name = user code), 91 cash privilege.
create table if not exists T_Bas_code_detail (
  id integer primary key autoincrement,
  classid int not null,
  code varchar(50) not null,
  name nvarchar(100) not null default '',
  value nvarchar(200) not null default '',
  memo nvarchar(200) not null default '',
  pinyin varchar(50),
  wb varchar(50),
  orderno int not null default 0,
  state int not null default 0
);
create index if not exists ix_bas_code_detail_class on T_Bas_code_detail(classid, orderno, code);

-- param: a scrambled record text such as "类型:YB,..."
create table if not exists t_sys_Connector (
  ID bigint primary key,
  name nvarchar(100) not null,
  dllName varchar(100) not null default '',
  param nvarchar(2000) not null default '',
  state int not null default 0
);

create table if not exists T_Sys_Control_Hint (
  id integer primary key autoincrement,
  FromName varchar(100) not null,
  FromCaption nvarchar(100),
  ControlName varchar(100) not null,
  ControlCaption nvarchar(100),
  ControlType varchar(50),
  hint nvarchar(500),
  ShortCut varchar(50),
  NameCaption nvarchar(100)
);
create index if not exists ix_sys_control_hint on T_Sys_Control_Hint(FromName, ControlName);

create table if not exists T_Sys_Pinyin (
  letter nvarchar(1) primary key,
  py1 varchar(10) not null,
  wb varchar(10) not null default ''
);
drop view if exists V_Sys_Pinyin;
create view V_Sys_Pinyin as select letter, py1, wb from T_Sys_Pinyin;

-- Document numbers: prefix + date (yyyymmdd) + serial of noLength digits, per day.
create table if not exists t_sys_ListCode (
  appCode varchar(50) primary key,
  name nvarchar(100),
  prefix varchar(20) not null default '',
  noLength int not null default 4,
  lastDate varchar(8) not null default '',
  lastNo int not null default 0
);

insert or ignore into T_Bas_Dept(id, code, name) values
  (1, '01', '信息科'), (2, '02', '住院处'), (3, '03', '内科');

insert or ignore into T_Sys_Role(id, name) values (1, '系统管理员'), (2, '住院收费员');

-- admin / admin123 and clerk / clerk123
insert or ignore into T_Bas_Personnel_Files(id, code, name, password, roleid, deptid) values
  (1, 'admin', '系统管理员',
   'pbkdf2$6876da0b495eed10c656ccb26d10af5a75152b892a55841b69bc7ad2b71d951b', 1, 1),
  (2, 'clerk', '张三',
   'pbkdf2$0bd40546ad8d697edce4f25acb24b280ca03574b1118124b6df5975e79c3cdc9', 2, 2);

insert or ignore into t_sys_app_master(appcode, name) values
  ('SYS', '系统管理'), ('IHP', '住院管理'), ('BAS', '基础数据');

insert or ignore into t_sys_privilege(id, code, name, parentid, appcode, helpFile, orderno) values
  (80100000, 80100000, '系统管理', 0, 'SYS', '', 1),
  (80101001, 80101001, '操作日志', 80100000, 'SYS', 'help\optlog.htm', 2),
  (80114017, 80114017, '查看病人隐私', 80100000, 'SYS', '', 3),
  (80200000, 80200000, '住院管理', 0, 'IHP', '', 4),
  (80201001, 80201001, '入院登记', 80200000, 'IHP', 'help\admission.htm', 5),
  (80201002, 80201002, '预交金', 80200000, 'IHP', '', 6);

insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag) values
  (1, 80100000, 1), (1, 80101001, 1), (1, 80114017, 1),
  (1, 80200000, 1), (1, 80201001, 1), (1, 80201002, 1),
  (2, 80200000, 0), (2, 80201001, 0), (2, 80201002, 2);

insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, orderno) values
  (2, '1', '日结时间', '00:00:00', '', 1),
  (2, '2', '现金舍入方式', '0', '', 2),
  (2, '29', '现金舍入方向', '1', '', 3),
  (2, '39', '时钟允许误差(分钟)', '5', '', 4),
  (36, '79', '日期范围预设', '1', '今天,昨天,前天,近一周,上个月,本月,近一月', 1),
  (36, '88', '多价格', '0', '', 2),
  (36, '89', '病人性质对应项目', '0', '', 3),
  (36, '119', '日期权限预设数', '3', '', 4),
  (86, '1', 'clerk', '1', '收费权限', 1),
  (90, '1', 'clerk', '3', '报表范围', 2),
  (87, '2', 'admin', '1', '日期权限', 3),
  (90, '2', 'admin', '2', '报表范围', 4),
  (108, '2', 'admin', '1', '病人范围', 5),
  (91, '1', '现金', '', '', 1);

insert or ignore into T_Sys_Control_Hint(FromName, FromCaption, ControlName, ControlCaption, ControlType,
                               hint, ShortCut, NameCaption) values
  ('fInpRegister', '入院登记', 'edtName', '姓名', 'TkivEdit', '请输入病人姓名', '', '姓名'),
  ('fInpRegister', '入院登记', 'btnSave', '保存', 'TkivBitBtn', '保存登记信息', 'F2', '保存'),
  ('fSysOptLog', '操作日志', 'btnQuery', '查询', 'TkivBitBtn', '按条件查询日志', 'F5', '查询');

insert or ignore into T_Sys_Pinyin(letter, py1, wb) values
  ('张', 'Z', 'XTAY'), ('三', 'S', 'DGGG'), ('李', 'L', 'SBF'), ('四', 'S', 'LHNG'),
  ('王', 'W', 'GGGG'), ('刘', 'L', 'YJH'), ('陈', 'C', 'BAIY'), ('杨', 'Y', 'SNRT'),
  ('赵', 'Z', 'FHQ'), ('黄', 'H', 'AMWU'), ('周', 'Z', 'MFKD'), ('吴', 'W', 'KGDU'),
  ('医', 'Y', 'ATDI'), ('院', 'Y', 'BPFQ'), ('病', 'B', 'UGMW'), ('人', 'R', 'WWWW'),
  ('药', 'Y', 'AXQY'), ('费', 'F', 'XJMU'), ('科', 'K', 'TUFH'), ('内', 'N', 'MWI'),
  ('外', 'W', 'QHY'), ('男', 'N', 'LLB'), ('女', 'N', 'VVVV'), ('住', 'Z', 'WYGG'),
  ('收', 'S', 'NHTY'), ('入', 'R', 'TYI'), ('出', 'C', 'BMK'), ('床', 'C', 'YSI');

insert or ignore into t_sys_ListCode(appCode, name, prefix, noLength) values
  ('ZYDJ', '住院登记号', 'ZY', 4), ('YJJ', '预交金收据号', 'YJ', 5);

insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('SYS_User', 'User', 'SYS', '本科室人员',
   '<sql><title>本科室人员</title><value>select id, code, name from v_sys_User where deptid = $m_deptID$ order by code</value></sql>', 1),
  ('SYS_Privilege', 'Privilege', 'SYS', '本角色权限',
   '<sql><title>本角色权限</title><value>select p.code, p.name, r.rfFlag from T_Sys_Role_Privilege r join v_sys_privilege p on p.id = r.privilegeid where r.roleid = $m_roleid$ order by p.orderno</value></sql>', 2),
  ('SYS_CodeDetail', 'CodeDetail', 'SYS', '代码明细',
   '<sql><value>select code, name, value from T_Bas_code_detail where state = 0 and classid = #classid# order by orderno</value></sql>', 3),
  ('SYS_Dept', 'Dept', 'SYS', '科室列表',
   '<sql><title>科室列表</title><value>select id, code, name from T_Bas_Dept where state = 0 order by code</value></sql>', 4);

-- A site override of the department list: only active clinical departments.
insert into t_sys_appDetail_Def(appDetailID, content)
  select 'SYS_Dept', '<sql><title>临床科室</title><value>select id, code, name from T_Bas_Dept where state = 0 and code &gt;= ''03'' order by code</value></sql>'
  where not exists (select 1 from t_sys_appDetail_Def where appDetailID = 'SYS_Dept' and userID is null);
