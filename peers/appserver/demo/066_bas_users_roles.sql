-- Staff, accounts, roles and what a role may use: the staff columns the staff dialog writes,
-- the role's kind, description, initials and system flag, the doctors' data scopes, the
-- privilege window 80116000 with its rights, every QelMaster window in the privilege tree
-- (granted to the administrator), the operators' business rows (classes 86-90 and 108,
-- one code per class: two saves at once cannot write one code twice), the templates and
-- column dictionaries of the privilege and doctor-scope windows.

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
create index if not exists ix_bas_personnel_role on T_Bas_Personnel_Files(roleid);

alter table T_Sys_Role add column type varchar(10) not null default '0';
alter table T_Sys_Role add column memo nvarchar(200) not null default '';
alter table T_Sys_Role add column pinyin varchar(50) collate QELCI not null default '';
alter table T_Sys_Role add column wb varchar(50) collate QELCI not null default '';
alter table T_Sys_Role add column flag int not null default 0;

create table if not exists T_Bas_Drug_Warehouse (
  id bigint primary key,
  code varchar(20) collate QELCI not null,
  name nvarchar(60) not null,
  state int not null default 0
);
alter table T_Bas_Drug_Warehouse add column name nvarchar(60) not null default '';
alter table T_Bas_Drug_Warehouse add column state int not null default 0;

create table if not exists T_Sys_Role_Dwh (
  roleid bigint not null,
  dwhid bigint not null,
  primary key (roleid, dwhid)
);

-- classuserid: the doctor; userId: an entry of the scope tree he may see.
create table if not exists T_Sys_dept_user_Privilege (
  id integer primary key autoincrement,
  classuserid bigint not null,
  userId bigint not null
);
create index if not exists ix_sys_dept_user_privilege on T_Sys_dept_user_Privilege(classuserid);

-- One operator row per class and code: the privilege window numbers its rows before its
-- transaction, and the second of two saves at once is refused here and numbers again.
create unique index if not exists ux_bas_code_detail_class_code
  on T_Bas_code_detail(classid, code collate QELCI, type);

-- Roles: the administrator is a system role; role 3 is the demo user's.
update T_Sys_Role set flag = 1 where id = 1 and flag <> 1;
insert or ignore into T_Sys_Role(id, name, type, memo, pinyin, wb, flag) values
  (4, '医生', '0', '临床医生', 'YS', 'AT', 0);
update T_Sys_Role set pinyin = 'XTGLY' where id = 1 and pinyin = '';
update T_Sys_Role set pinyin = 'ZYSFY' where id = 2 and pinyin = '';
update T_Sys_Role set pinyin = 'YSYH' where id = 3 and pinyin = '';

-- System parameter 42: new accounts get their default parameter rights ("0": on).
-- Flow parameter 48: doctors may be given other departments' data ("多科室").
insert into T_Bas_code_detail(classid, code, name, value, memo, orderno)
  select 2, '42', '新增用户时默认开启参数权限', '0', '', 42
  where not exists (select 1 from T_Bas_code_detail where classid = 2 and code = '42');
insert into T_Bas_code_detail(classid, code, name, value, memo, orderno)
  select 36, '48', '医生多科室权限', '1', '', 48
  where not exists (select 1 from T_Bas_code_detail where classid = 36 and code = '48');

-- The demo user's business rows: own reports, whole-hospital patients.
insert into T_Bas_code_detail(classid, code, name, value, memo, orderno)
  select 90, cast((select coalesce(max(cast(code as int)), 0) + 1 from T_Bas_code_detail
      where classid = 90) as varchar(10)), 'demo', '3', '1 全部 2 科室 其他 个人', 0
  where not exists (select 1 from T_Bas_code_detail where classid = 90 and name = 'demo');
insert into T_Bas_code_detail(classid, code, name, value, memo, orderno)
  select 108, cast((select coalesce(max(cast(code as int)), 0) + 1 from T_Bas_code_detail
      where classid = 108) as varchar(10)), 'demo', '1', '1 全部 2 科室 其他 个人', 0
  where not exists (select 1 from T_Bas_code_detail where classid = 108 and name = 'demo');

-- The doctor scope of the demo user: the staff of the first department.
insert into T_Sys_dept_user_Privilege(classuserid, userId)
  select 3, 1 where not exists (select 1 from T_Sys_dept_user_Privilege where classuserid = 3);

-- The privilege tree: QelMaster's windows under "系统管理", the privilege window's rights.
insert or ignore into t_sys_app_master(appcode, name) values ('BAS', '基础数据');
insert or ignore into t_sys_privilege(id, code, name, parentid, pcode, appcode, orderno, type)
  select v.column1, v.column1, v.column2, 80100000, 80100000, 'BAS', v.column1 % 1000000 / 1000, 1
  from (values
    (80101000, '供应商'), (80102000, '签约单位'), (80103000, '费用类别'), (80104000, '科室管理'),
    (80105000, '药库管理'), (80106000, '商品分类'), (80107000, '频次管理'), (80108000, '用户管理'),
    (80109000, '代码管理'), (80110000, '商品字典'), (80111000, '收费项目'), (80112000, '挂号费用'),
    (80113000, '营销策略'), (80114000, '病人信息'), (80116000, '权限管理'), (80117000, '单据编号'),
    (80118000, '诊断管理'), (80119000, '人事档案'), (80120000, '会员卡管理'),
    (80121000, '药品字典'), (80122000, '耗材字典'), (80123000, '配伍禁忌'), (80124000, '药品分类'),
    (80125000, '操作日志查询'), (80126000, '系统设置'), (80127000, '参数设置'),
    (80128000, '修改密码'), (80130000, '单位管理'), (80131000, '发票管理'),
    (80132000, '体检项目'), (80133000, '执行策略'), (80134000, '发票设置'),
    (80140000, '用药管理'), (80150000, '会员管理'), (80180000, '短信模板'),
    (80190000, '短信管理')) v;
insert or ignore into t_sys_privilege(id, code, name, parentid, pcode, appcode, orderno, type)
  select v.column1, v.column1, v.column2, v.column3, v.column3, 'BAS', v.column1 % 1000, 2
  from (values
    (80114001, '病人新增', 80114000), (80114002, '病人修改', 80114000),
    (80114011, '会员充值', 80114000),
    (80116001, '新增角色', 80116000), (80116002, '修改角色', 80116000),
    (80116003, '删除角色', 80116000), (80116004, '保存权限', 80116000),
    (80116101, '快速新增角色', 80116000)) v;
-- 80101001 was a stand-in; it is the supplier window's add right (its help file stays).
update t_sys_privilege set name = '供应商新增', parentid = 80101000, pcode = 80101000, type = 2,
    appcode = 'BAS'
  where id = 80101001 and name <> '供应商新增';
update t_sys_privilege set type = 1 where id = 80116000 and type <> 1;
update t_sys_privilege set type = 2
  where id in (80116001, 80116002, 80116003, 80116004, 80116101) and type <> 2;

insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag)
  select 1, p.id, 1 from t_sys_privilege p
  where (p.id between 80100000 and 80199999) and (p.id % 1000 = 0 or p.id / 1000 = 80116)
    and not exists (select 1 from T_Sys_Role_Privilege r where r.roleid = 1 and r.privilegeid = p.id);
insert into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag)
  select 3, p.id, 1 from t_sys_privilege p
  where p.id in (80100000, 80116000, 80116001, 80116002, 80116003, 80116004)
    and not exists (select 1 from T_Sys_Role_Privilege r where r.roleid = 3 and r.privilegeid = p.id);

-- Operators of a role with their business rights: Cash (86), Date (87), Cprice (88) as
-- check boxes, the report (90) and patient (108) scopes as name and number ("3": own).
insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('fRoleModify_fm', 'fm', 'fRoleModify', '角色信息',
   '<sql><title>角色信息</title><value>select id ,name ,memo,type from t_sys_role  where state = 0 and id = #id#</value></sql>', 1),
  ('OptRole_sg', 'sg', 'OptRole', '角色操作员',
   '<sql><title>t_role_SG1</title><value>select p.id, p.code, p.name, case when exists (select 1 from T_Bas_code_detail c where c.classid = 86 and c.name = p.code) then ''1'' else ''0'' end Cash, case when exists (select 1 from T_Bas_code_detail c where c.classid = 87 and c.name = p.code) then ''1'' else ''0'' end Date, case when exists (select 1 from T_Bas_code_detail c where c.classid = 88 and c.name = p.code) then ''1'' else ''0'' end Cprice, isnull((select top 1 c.value from T_Bas_code_detail c where c.classid = 90 and c.name = p.code), ''3'') Reportid, case isnull((select top 1 c.value from T_Bas_code_detail c where c.classid = 90 and c.name = p.code), ''3'') when ''1'' then ''全院'' when ''2'' then ''科室'' else ''个人'' end Report, isnull((select top 1 c.value from T_Bas_code_detail c where c.classid = 108 and c.name = p.code), ''3'') PatViewID, case isnull((select top 1 c.value from T_Bas_code_detail c where c.classid = 108 and c.name = p.code), ''3'') when ''1'' then ''全院'' when ''2'' then ''科室'' else ''个人'' end PatView from T_Bas_Personnel_Files p join T_Bas_user u on u.personnelfilesid = p.id where p.state = 0 and u.state = 0 and p.roleid = #Roleid#</value><dynamic prepend="and"><param property="condition!=@null">(p.code like ''#condition#%'' or p.name like ''%#condition#%'' or p.pinyin like ''#condition#%'' or p.wb like ''#condition#%'')</param></dynamic><value>order by p.code</value></sql>', 1),
  ('DocDeptPrivilege_SG', 'SG', 'DocDeptPrivilege', '医生列表',
   '<sql><title>t_dept_user</title><value>select p.id docid, p.code, p.name doc, d.name deptname from T_Bas_Personnel_Files p join T_Bas_user u on u.personnelfilesid = p.id left join T_Bas_Dept d on d.id = p.deptid where p.state = 0 and u.state = 0</value><dynamic prepend="and"><param property="condition!=@null">(p.code like ''#condition#%'' or p.name like ''%#condition#%'' or p.pinyin like ''#condition#%'' or p.wb like ''#condition#%'')</param></dynamic><value>order by p.code</value></sql>', 1),
  -- Departments are the groups (pid 0); the entries below them are their staff.
  ('DocDeptPrivilege_TV', 'TV', 'DocDeptPrivilege', '科室人员树',
   '<sql><value>select ''d'' + convert(varchar(20), d.id) id, d.name, ''0'' pid from T_Bas_Dept d where d.state = 0 union all select convert(varchar(20), p.id) id, p.name, ''d'' + convert(varchar(20), p.deptid) pid from T_Bas_Personnel_Files p where p.state = 0 and p.deptid in (select id from T_Bas_Dept where state = 0)</value></sql>', 1);

insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('t_role', 't_role', 1, 10, 'id', 'bigint', '', '50', '', '', '', '编号', '2', '', '', '',
   '1', '', '', 10, '编号', '1', '50', '2'),
  ('t_role', 't_role', 2, 20, 'name', 'nvarchar', '50', '140', '', '', '', '角色名称', '2', '',
   '', '', '0', '', '', 20, '角色名称', '0', '140', '2'),
  ('t_role', 't_role', 3, 30, 'flag', 'int', '', '40', '', '', '', '系统', '-1', '', '', '',
   '1', '', '', 30, '系统', '1', '40', '-1'),
  ('t_role_SG1', 't_role_SG1', 1, 10, 'id', 'bigint', '', '50', '', '', '', 'id', '-1', '', '',
   '', '1', '', '', 10, 'id', '1', '50', '-1'),
  ('t_role_SG1', 't_role_SG1', 2, 20, 'code', 'varchar', '20', '70', '', '', '', '工号', '2', '',
   '', '', '0', '', '', 20, '工号', '0', '70', '2'),
  ('t_role_SG1', 't_role_SG1', 3, 30, 'name', 'nvarchar', '30', '90', '', '', '', '姓名', '2', '',
   '', '', '0', '', '', 30, '姓名', '0', '90', '2'),
  ('t_role_SG1', 't_role_SG1', 4, 40, 'Cash', 'bit', '', '60', '', '', '0', '收费', '1', '', '',
   '', '2', '', '', 40, '收费', '2', '60', '1'),
  ('t_role_SG1', 't_role_SG1', 5, 50, 'Date', 'bit', '', '60', '', '', '0', '日期', '1', '', '',
   '', '2', '', '', 50, '日期', '2', '60', '1'),
  ('t_role_SG1', 't_role_SG1', 6, 60, 'Cprice', 'bit', '', '60', '', '', '0', '改价', '1', '', '',
   '', '2', '', '', 60, '改价', '2', '60', '1'),
  ('t_role_SG1', 't_role_SG1', 7, 70, 'Report', 'nvarchar', '10', '80', '', '', '', '报表范围',
   '1', 'select 1 Reportid,''全院'' Report union all select 2 Reportid,''科室'' Report union all select 3 Reportid,''个人'' Report',
   '0', '1', '0', '', '', 70, '报表范围', '0', '80', '1'),
  ('t_role_SG1', 't_role_SG1', 8, 80, 'Reportid', 'varchar', '10', '40', '', '', '', '报表', '-1',
   '', '', '', '1', '', '', 80, '报表', '1', '40', '-1'),
  ('t_role_SG1', 't_role_SG1', 9, 90, 'PatView', 'nvarchar', '10', '80', '', '', '', '病人范围',
   '1', 'select 1 PatViewID,''全院'' PatView union all select 2 PatViewID,''科室'' PatView union all select 3 PatViewID,''个人'' PatView',
   '0', '1', '0', '', '', 90, '病人范围', '0', '80', '1'),
  ('t_role_SG1', 't_role_SG1', 10, 100, 'PatViewID', 'varchar', '10', '40', '', '', '', '病人',
   '-1', '', '', '', '1', '', '', 100, '病人', '1', '40', '-1'),
  ('t_dept_user', 't_dept_user', 1, 10, 'docid', 'bigint', '', '50', '', '', '', 'id', '-1', '',
   '', '', '1', '', '', 10, 'id', '1', '50', '-1'),
  ('t_dept_user', 't_dept_user', 2, 20, 'code', 'varchar', '20', '70', '', '', '', '工号', '2', '',
   '', '', '0', '', '', 20, '工号', '0', '70', '2'),
  ('t_dept_user', 't_dept_user', 3, 30, 'doc', 'nvarchar', '30', '90', '', '', '', '姓名', '2', '',
   '', '', '0', '', '', 30, '姓名', '0', '90', '2'),
  ('t_dept_user', 't_dept_user', 4, 40, 'deptname', 'nvarchar', '50', '100', '', '', '', '科室',
   '2', '', '', '', '0', '', '', 40, '科室', '0', '100', '2');
