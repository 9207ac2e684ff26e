-- Staff records, login accounts and the own password change: the staff and account columns
-- the two dialogs write, one account per staff record, the department and staff views the
-- account dialog reads, the code classes of the staff dialog's lookups, demo staff in three
-- departments (the demo's own accounts in 信息科 and 住院处, these in 内科; 752 the system's
-- default account; S8004 without an account), the list,
-- modify, search and print templates, the two lists' columns and the three windows with
-- their rights, granted to the demo user's role. Account passwords are digests: the demo
-- staff log in with staff123.

alter table T_Bas_Personnel_Files add column pinyin varchar(50) collate QELCI not null default '';
alter table T_Bas_Personnel_Files add column wb varchar(50) collate QELCI not null default '';
alter table T_Bas_Personnel_Files add column sex varchar(10) not null default '';
alter table T_Bas_Personnel_Files add column birthday datetime;
alter table T_Bas_Personnel_Files add column maritalsts varchar(10) not null default '';
alter table T_Bas_Personnel_Files add column household nvarchar(40) not null default '';
alter table T_Bas_Personnel_Files add column adress nvarchar(40) not null default '';
alter table T_Bas_Personnel_Files add column nativeplace varchar(10) not null default '';
alter table T_Bas_Personnel_Files add column family nvarchar(50) not null default '';
alter table T_Bas_Personnel_Files add column phoneno varchar(20) not null default '';
alter table T_Bas_Personnel_Files add column cellphoneno varchar(20) not null default '';
alter table T_Bas_Personnel_Files add column education varchar(10) not null default '';
alter table T_Bas_Personnel_Files add column experience nvarchar(50) not null default '';
alter table T_Bas_Personnel_Files add column idcardno varchar(18) not null default '';
alter table T_Bas_Personnel_Files add column identitycode varchar(10) not null default '';
alter table T_Bas_Personnel_Files add column practiceLV varchar(10) not null default '';
alter table T_Bas_Personnel_Files add column worktime datetime;
alter table T_Bas_Personnel_Files add column entryday datetime;
alter table T_Bas_Personnel_Files add column convday datetime;
alter table T_Bas_Personnel_Files add column certid varchar(30) not null default '';
alter table T_Bas_Personnel_Files add column major nvarchar(10) not null default '';
alter table T_Bas_Personnel_Files add column usertype varchar(10) not null default '';
alter table T_Bas_Personnel_Files add column insertid varchar(20) not null default '';
alter table T_Bas_Personnel_Files add column quittime datetime;
alter table T_Bas_Personnel_Files add column roleid bigint;
alter table T_Bas_Personnel_Files add column deptid bigint;
alter table T_Bas_Personnel_Files add column state int not null default 0;
create index if not exists ix_bas_personnel_insertid on T_Bas_Personnel_Files(insertid);

create table if not exists T_Bas_user (
  id integer primary key autoincrement,
  personnelfilesid bigint not null,
  soCode varchar(10) not null default '',
  scode varchar(10) not null default '',
  password varchar(100) not null default '',
  recipelevel varchar(10) not null default '',
  preciouslevel varchar(10) not null default '',
  anesthesialevel varchar(10) not null default '',
  druglevel varchar(10) not null default '',
  nervelevel varchar(10) not null default '',
  titles varchar(10) not null default '',
  state int not null default 0
);
alter table T_Bas_user add column soCode varchar(10) not null default '';
alter table T_Bas_user add column scode varchar(10) not null default '';
alter table T_Bas_user add column password varchar(100) not null default '';
alter table T_Bas_user add column recipelevel varchar(10) not null default '';
alter table T_Bas_user add column preciouslevel varchar(10) not null default '';
alter table T_Bas_user add column anesthesialevel varchar(10) not null default '';
alter table T_Bas_user add column druglevel varchar(10) not null default '';
alter table T_Bas_user add column nervelevel varchar(10) not null default '';
alter table T_Bas_user add column titles varchar(10) not null default '';
alter table T_Bas_user add column state int not null default 0;
-- One account per staff record: of two windows adding one at once the second is refused.
create unique index if not exists ux_bas_user_personnel on T_Bas_user(personnelfilesid);

drop view if exists v_bas_dept;
create view v_bas_dept as
  select id, code, name, state from T_Bas_Dept;

-- Code classes of the staff and account dialogs: titles 11, sex 13, native place 56, staff
-- type 96, education 1020, drug levels 1083-1087 (service object 6 and marital status 20
-- are the system's).
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, pinyin, wb, orderno) values
  (6, '1', '门诊', '', '', 'mz', '', 1), (6, '2', '住院', '', '', 'zy', '', 2),
  (6, '4', '通用', '', '', 'ty', '', 4),
  (11, '1', '主任医师', '', '', 'zrys', '', 1), (11, '2', '副主任医师', '', '', 'fzrys', '', 2),
  (11, '3', '主治医师', '', '', 'zzys', '', 3), (11, '4', '护师', '', '', 'hs', '', 4),
  (13, '1', '男', '', '', 'n', 'l', 1), (13, '2', '女', '', '', 'n', 'v', 2),
  (20, '1', '未婚', '', '', 'wh', '', 1), (20, '2', '已婚', '', '', 'yh', '', 2),
  (56, '1', '北京', '', '', 'bj', '', 1), (56, '2', '上海', '', '', 'sh', '', 2),
  (56, '3', '广东', '', '', 'gd', '', 3),
  (96, '1', '行政', '', '', 'xz', '', 1), (96, '2', '财务', '', '', 'cw', '', 2),
  (96, '3', '医生', '', '', 'ys', '', 3), (96, '4', '护士', '', '', 'hs', '', 4),
  (1020, '1', '大专', '', '', 'dz', '', 1), (1020, '2', '本科', '', '', 'bk', '', 2),
  (1020, '3', '硕士', '', '', 'ss', '', 3),
  (1083, '0', '无', '', '', 'w', '', 1), (1083, '1', '贵重', '', '', 'gz', '', 2),
  (1084, '0', '无', '', '', 'w', '', 1), (1084, '1', '麻醉', '', '', 'mz', '', 2),
  (1085, '0', '无', '', '', 'w', '', 1), (1085, '1', '毒品', '', '', 'dp', '', 2),
  (1086, '0', '无', '', '', 'w', '', 1), (1086, '1', '精神', '', '', 'js', '', 2),
  (1087, '0', '普通', '', '', 'pt', '', 1), (1087, '1', '高级', '', '', 'gj', '', 2);
insert or ignore into t_his_code_record(classcode, code, name, pinyin, orderno) values
  ('identity', '1', '干部', 'GB', 1), ('identity', '2', '工人', 'GR', 2),
  ('practiceLV', '1', '执业医师', 'ZYYS', 1), ('practiceLV', '2', '执业助理医师', 'ZYZLYS', 2);

-- New accounts get their default parameter rights ("0": on).
insert into T_Bas_code_detail(classid, code, name, value, memo, orderno)
  select 2, '42', '新增用户时默认开启参数权限', '0', '', 42
  where not exists (select 1 from T_Bas_code_detail where classid = 2 and code = '42');

-- The demo staff's own role, so that lists of other roles' operators stay as they were.
insert or ignore into T_Sys_Role(id, name) values (5, '临床人员');
insert or ignore into T_Bas_Personnel_Files(id, code, name, roleid, deptid, sex, birthday,
    usertype, entryday, convday, worktime, pinyin, state) values
  (8001, '752', '系统默认', 1, 3, '1', '1980-01-01 00:00:00', '1', '2010-01-01 00:00:00',
   '2010-02-01 00:00:00', '2005-07-01 00:00:00', 'XTMR', 0),
  (8002, 'S8002', '周医生', 5, 3, '1', '1982-05-06 00:00:00', '3', '2012-03-01 00:00:00',
   '2012-04-01 00:00:00', '2008-07-01 00:00:00', 'ZYS', 0),
  (8003, 'S8003', '吴护士', 5, 3, '2', '1990-09-12 00:00:00', '4', '2015-08-01 00:00:00',
   '2015-09-01 00:00:00', '2012-07-01 00:00:00', 'WHS', 0),
  (8004, 'S8004', '郑会计', 0, 1, '2', '1988-11-20 00:00:00', '2', '2018-06-01 00:00:00',
   '2018-07-01 00:00:00', '2011-07-01 00:00:00', 'ZKJ', 0);
insert or ignore into T_Bas_user(personnelfilesid, soCode, password, recipelevel, titles, state)
  values
  (8001, '4', 'pbkdf2$be0c59e1e2f8b42cccee1af4edaf0e2543baa4de543bcbcb29b65b35e71d9db1', '0', '1', 0),
  (8002, '1', 'pbkdf2$7b557ae7095fb23d77c15d61f38f94462ceafc1c97ab0644a2204331438c6b46', '1', '3', 0),
  (8003, '2', 'pbkdf2$a81c8194b737d109fcda2f001bf70ea03bc1cba09270cd3fbb936a72a2b0224c', '0', '4', 0);

insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('fPersonnelFilesView_sg', 'sg', 'fPersonnelFilesView', '人事档案',
   '<sql><title>人事档案</title><param property="isCount=0" issub="1"><value>select top #PageSize# id, code, name, sexname, deptname, birthday, usertypename, cellphoneno, entryday, isuser, quittime, pinyin from (select row_number() over (order by p.code) rownum, p.id, p.code, p.name, s.name sexname, d.name deptname, convert(varchar(10), p.birthday, 120) birthday, t.name usertypename, p.cellphoneno, convert(varchar(19), p.entryday, 120) entryday, case when exists (select 1 from T_Bas_user u where u.personnelfilesid = p.id) then ''是'' else '''' end isuser, convert(varchar(19), p.quittime, 120) quittime, p.pinyin from T_Bas_Personnel_Files p left join T_Bas_code_detail s on s.classid = 13 and s.code = p.sex left join T_Bas_code_detail t on t.classid = 96 and t.code = p.usertype left join T_Bas_Dept d on d.id = p.deptid where p.state = #state#</value><dynamic prepend="and"><param property="condition!=@null">(p.code like ''#condition#%'' or p.name like ''%#condition#%'' or p.pinyin like ''#condition#%'' or p.wb like ''#condition#%'')</param></dynamic><value>) x where rownum &gt; (#PageNumber# - 1) * #PageSize# order by rownum</value></param><param property="isCount=1" issub="1"><value>select count(*) count from T_Bas_Personnel_Files p where p.state = #state#</value><dynamic prepend="and"><param property="condition!=@null">(p.code like ''#condition#%'' or p.name like ''%#condition#%'' or p.pinyin like ''#condition#%'' or p.wb like ''#condition#%'')</param></dynamic></param></sql>', 1),
  ('fPersonnelFilesViewModify_fm', 'fm', 'fPersonnelFilesViewModify', '人事档案',
   '<sql><title>人事档案</title><value>select p.id, p.code, p.name, p.pinyin, p.wb, p.sex, convert(varchar(19), p.birthday, 120) birthday, p.maritalsts, p.household, p.adress, p.nativeplace, p.family, p.phoneno, p.cellphoneno, p.education, p.experience, p.idcardno, p.identitycode, p.practiceLV, convert(varchar(19), p.worktime, 120) worktime, p.deptid, d.name deptname, convert(varchar(19), p.entryday, 120) entryday, convert(varchar(19), p.convday, 120) convday, p.certid, p.major, p.usertype, p.roleid, r.name rolename, p.state from T_Bas_Personnel_Files p left join T_Bas_Dept d on d.id = p.deptid left join T_Sys_Role r on r.id = p.roleid where p.id = #id#</value></sql>', 1),
  ('fPersonnelFilesViewPrintSql_1', '1', 'fPersonnelFilesViewPrintSql', '人事档案',
   '<sql><title>人事档案</title><value>select p.code 工号, p.name 姓名, s.name 性别, d.name 科室, convert(varchar(10), p.birthday, 120) 出生年月, p.cellphoneno 手机 from T_Bas_Personnel_Files p left join T_Bas_code_detail s on s.classid = 13 and s.code = p.sex left join T_Bas_code_detail t on t.classid = 96 and t.code = p.usertype left join T_Bas_Dept d on d.id = p.deptid where p.state = #state#</value><dynamic prepend="and"><param property="condition!=@null">(p.code like ''#condition#%'' or p.name like ''%#condition#%'' or p.pinyin like ''#condition#%'' or p.wb like ''#condition#%'')</param></dynamic><value> order by p.code</value></sql>', 1),
  ('fUserView_sg', 'sg', 'fUserView', '用户管理',
   '<sql><title>用户管理</title><param property="isCount=0" issub="1"><value>select top #PageSize# id, personnelfilesid, code, name, deptidname, socodename, rolename, titlesname from (select row_number() over (order by p.code) rownum, u.id, u.personnelfilesid, p.code, p.name, d.name deptidname, so.name socodename, r.name rolename, ti.name titlesname from T_Bas_user u join T_Bas_Personnel_Files p on p.id = u.personnelfilesid left join T_Bas_Dept d on d.id = p.deptid left join T_Bas_code_detail so on so.classid = 6 and so.code = u.soCode left join T_Bas_code_detail ti on ti.classid = 11 and ti.code = u.titles left join T_Sys_Role r on r.id = p.roleid where u.state = #state# and (''#classid#'' = ''0'' or convert(varchar(20), p.deptid) = ''#classid#'')</value><dynamic prepend="and"><param property="condition!=@null">(p.code like ''#condition#%'' or p.name like ''%#condition#%'' or p.pinyin like ''#condition#%'' or p.wb like ''#condition#%'')</param></dynamic><value>) x where rownum &gt; (#PageNumber# - 1) * #PageSize# order by rownum</value></param><param property="isCount=1" issub="1"><value>select count(*) count from T_Bas_user u join T_Bas_Personnel_Files p on p.id = u.personnelfilesid where u.state = #state# and (''#classid#'' = ''0'' or convert(varchar(20), p.deptid) = ''#classid#'')</value><dynamic prepend="and"><param property="condition!=@null">(p.code like ''#condition#%'' or p.name like ''%#condition#%'' or p.pinyin like ''#condition#%'' or p.wb like ''#condition#%'')</param></dynamic></param></sql>', 1),
  ('fUserViewPrintSql_1', '1', 'fUserViewPrintSql', '用户管理',
   '<sql><title>用户管理</title><value>select p.code 账户名称, p.name 姓名, d.name 科室, so.name 服务对象, r.name 角色 from T_Bas_user u join T_Bas_Personnel_Files p on p.id = u.personnelfilesid left join T_Bas_Dept d on d.id = p.deptid left join T_Bas_code_detail so on so.classid = 6 and so.code = u.soCode left join T_Bas_code_detail ti on ti.classid = 11 and ti.code = u.titles left join T_Sys_Role r on r.id = p.roleid where u.state = #state# and (''#classid#'' = ''0'' or convert(varchar(20), p.deptid) = ''#classid#'')</value><dynamic prepend="and"><param property="condition!=@null">(p.code like ''#condition#%'' or p.name like ''%#condition#%'' or p.pinyin like ''#condition#%'' or p.wb like ''#condition#%'')</param></dynamic><value> order by p.code</value></sql>', 1),
  -- Staff in service without an account, for the account dialog's name lookup.
  ('fuser_Search', 'Search', 'fuser', '人员',
   '<sql><title>人员</title><value>select p.id, p.code 编号, p.name 姓名, d.name 科室 from T_Bas_Personnel_Files p left join T_Bas_Dept d on d.id = p.deptid where p.state = 0 and not exists (select 1 from T_Bas_user u where u.personnelfilesid = p.id)</value><dynamic prepend="and"><param property="condition!=@null">(p.code like ''#condition#%'' or p.name like ''%#condition#%'' or p.pinyin like ''#condition#%'')</param></dynamic><value>order by p.code</value></sql>', 1),
  -- One account by its staff id; the password is not among the columns.
  ('fuser_fm', 'fm', 'fuser', '用户管理',
   '<sql><title>用户管理</title><value>select p.id, p.code, p.name, d.name dept, p.deptid, u.soCode socode, u.scode, u.recipelevel, u.preciouslevel, u.anesthesialevel, u.druglevel, u.nervelevel, u.titles, p.roleid, r.name rolename from T_Bas_user u join T_Bas_Personnel_Files p on p.id = u.personnelfilesid left join T_Bas_Dept d on d.id = p.deptid left join T_Sys_Role r on r.id = p.roleid where u.personnelfilesid = #id#</value></sql>', 2);

insert or ignore into t_sys_app_master(id, appcode, code, name, printName, DictPCode, DetailPCode,
    DetailIDList, type, orderno) values
  ('fPersonnelFilesViewPrint_1', 'fPersonnelFilesViewPrint', '1', '人事档案', '人事档案.fr3', '',
   'fPersonnelFilesViewPrintSql', '', 0, 1),
  ('fUserViewPrint_1', 'fUserViewPrint', '1', '用户管理', '用户管理.fr3', '',
   'fUserViewPrintSql', '', 0, 1);

insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name,
    f_DataType, f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState,
    f_SQL, f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('T_Bas_Personnel_Files', 'T_Bas_Personnel_Files', 1, 10, 'id', 'bigint', '', '0', '', '', '', 'id', '-1', '', '', '', '1', '', '', 10, 'id', '1', '0', '-1'),
  ('T_Bas_Personnel_Files', 'T_Bas_Personnel_Files', 2, 20, 'code', 'varchar', '8', '70', '', '', '', '工号', '2', '', '', '', '0', '', '', 20, '工号', '0', '70', '2'),
  ('T_Bas_Personnel_Files', 'T_Bas_Personnel_Files', 3, 30, 'name', 'nvarchar', '15', '90', '', '', '', '姓名', '2', '', '', '', '0', '', '', 30, '姓名', '0', '90', '2'),
  ('T_Bas_Personnel_Files', 'T_Bas_Personnel_Files', 4, 40, 'sexname', 'nvarchar', '10', '50', '', '', '', '性别', '2', '', '', '', '0', '', '', 40, '性别', '0', '50', '2'),
  ('T_Bas_Personnel_Files', 'T_Bas_Personnel_Files', 5, 50, 'deptname', 'nvarchar', '50', '100', '', '', '', '科室', '2', '', '', '', '0', '', '', 50, '科室', '0', '100', '2'),
  ('T_Bas_Personnel_Files', 'T_Bas_Personnel_Files', 6, 60, 'birthday', 'varchar', '10', '90', '', '', '', '出生年月', '2', '', '', '', '0', '', '', 60, '出生年月', '0', '90', '2'),
  ('T_Bas_Personnel_Files', 'T_Bas_Personnel_Files', 7, 70, 'usertypename', 'nvarchar', '30', '80', '', '', '', '员工类型', '2', '', '', '', '0', '', '', 70, '员工类型', '0', '80', '2'),
  ('T_Bas_Personnel_Files', 'T_Bas_Personnel_Files', 8, 80, 'cellphoneno', 'varchar', '20', '100', '', '', '', '手机', '2', '', '', '', '0', '', '', 80, '手机', '0', '100', '2'),
  ('T_Bas_Personnel_Files', 'T_Bas_Personnel_Files', 9, 90, 'entryday', 'varchar', '19', '130', '', '', '', '入职时间', '2', '', '', '', '0', '', '', 90, '入职时间', '0', '130', '2'),
  ('T_Bas_Personnel_Files', 'T_Bas_Personnel_Files', 10, 100, 'isuser', 'nvarchar', '4', '60', '', '', '', '操作员', '2', '', '', '', '0', '', '', 100, '操作员', '0', '60', '2'),
  ('T_Bas_Personnel_Files', 'T_Bas_Personnel_Files', 11, 110, 'quittime', 'varchar', '19', '130', '', '', '', '离职时间', '2', '', '', '', '0', '', '', 110, '离职时间', '0', '130', '2'),
  ('T_Bas_Personnel_Files', 'T_Bas_Personnel_Files', 12, 120, 'pinyin', 'varchar', '15', '80', '', '', '', '拼音', '2', '', '', '', '0', '', '', 120, '拼音', '0', '80', '2');

insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name,
    f_DataType, f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState,
    f_SQL, f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('T_Bas_User', 'T_Bas_User', 1, 10, 'id', 'bigint', '', '0', '', '', '', 'id', '-1', '', '', '', '1', '', '', 10, 'id', '1', '0', '-1'),
  ('T_Bas_User', 'T_Bas_User', 2, 20, 'personnelfilesid', 'bigint', '', '0', '', '', '', 'personnelfilesid', '-1', '', '', '', '1', '', '', 20, 'personnelfilesid', '1', '0', '-1'),
  ('T_Bas_User', 'T_Bas_User', 3, 30, 'code', 'varchar', '8', '80', '', '', '', '账户名称', '2', '', '', '', '0', '', '', 30, '账户名称', '0', '80', '2'),
  ('T_Bas_User', 'T_Bas_User', 4, 40, 'name', 'nvarchar', '15', '90', '', '', '', '姓名', '2', '', '', '', '0', '', '', 40, '姓名', '0', '90', '2'),
  ('T_Bas_User', 'T_Bas_User', 5, 50, 'deptidname', 'nvarchar', '50', '100', '', '', '', '科室', '2', '', '', '', '0', '', '', 50, '科室', '0', '100', '2'),
  ('T_Bas_User', 'T_Bas_User', 6, 60, 'socodename', 'nvarchar', '20', '80', '', '', '', '服务对象', '2', '', '', '', '0', '', '', 60, '服务对象', '0', '80', '2'),
  ('T_Bas_User', 'T_Bas_User', 7, 70, 'rolename', 'nvarchar', '50', '100', '', '', '', '角色', '2', '', '', '', '0', '', '', 70, '角色', '0', '100', '2'),
  ('T_Bas_User', 'T_Bas_User', 8, 80, 'titlesname', 'nvarchar', '20', '80', '', '', '', '职称', '2', '', '', '', '0', '', '', 80, '职称', '0', '80', '2');

-- The three windows as menu entries and their rights (checked inside the windows), all
-- granted to the administrator and the demo user's role.
insert or ignore into t_sys_privilege(id, code, name, parentid, pcode, appcode, orderno, type)
  select v.column1, v.column1, v.column2, 80100000, 80100000, 'BAS', v.column1 % 1000000 / 1000, 1
  from (values (80108000, '用户管理'), (80119000, '人事档案'), (80128000, '修改密码')) v;
insert or ignore into t_sys_privilege(id, code, name, parentid, pcode, appcode, orderno, type)
  select v.column1, v.column1, v.column2, v.column3, v.column3, 'BAS', v.column1 % 1000, 2
  from (values
    (80108001, '用户新增', 80108000), (80108002, '用户修改', 80108000),
    (80108003, '用户停用启用', 80108000), (80108004, '用户密码', 80108000),
    (80108005, '用户导出', 80108000), (80108006, '用户打印', 80108000),
    (80108007, '用户刷新', 80108000), (80108008, '用户显示列', 80108000),
    (80108009, '用户密码清空', 80108000),
    (80119001, '人事新增', 80119000), (80119002, '人事修改', 80119000),
    (80119003, '人事停用启用', 80119000), (80119004, '人事导入', 80119000),
    (80119005, '人事导出', 80119000), (80119006, '人事打印', 80119000),
    (80119007, '人事刷新', 80119000), (80119008, '人事显示列', 80119000),
    (80119009, '离职复职', 80119000), (80119010, '快速新增人事', 80119000),
    (80104101, '快速新增科室', 80119000), (80109112, '快速新增籍贯', 80119000),
    (80109113, '快速新增学历', 80119000), (80116101, '快速新增角色', 80116000)) v;
insert or ignore into t_sys_privilege_menu(id, type)
  select p.id, 2 from t_sys_privilege p
  where p.id in (80108001, 80108002, 80108003, 80108004, 80108005, 80108006, 80108007, 80108008,
    80108009, 80119001, 80119002, 80119003, 80119004, 80119005, 80119006, 80119007, 80119008,
    80119009, 80119010, 80104101, 80109112, 80109113, 80116101);
insert or ignore into t_sys_privilege_menu(id, type) values
  (80108000, 1), (80119000, 1), (80128000, 1);
insert into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag)
  select r.roleid, p.id, 1
  from t_sys_privilege p, (select 1 roleid union all select 3) r
  where (p.id in (80100000, 80108000, 80119000, 80128000, 80104101, 80109112, 80109113, 80116101)
      or p.id between 80108001 and 80108009 or p.id between 80119001 and 80119010)
    and not exists (select 1 from T_Sys_Role_Privilege x
      where x.roleid = r.roleid and x.privilegeid = p.id);
