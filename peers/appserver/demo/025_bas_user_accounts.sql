-- Login accounts: one row of T_Bas_user per staff record that may log in, holding the
-- password digest; the login code is the staff record's code and the role its roleid.
-- v_sys_User, which the login reads, joins the two and gives deptid as text (the ward
-- user tree composes 'dept_' + deptid). The staff rows keep no password of their own.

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
create unique index if not exists ux_bas_user_personnel on T_Bas_user(personnelfilesid);

-- Every staff record with a password becomes an account (service object 4: every kind).
insert into T_Bas_user(personnelfilesid, soCode, password, state)
  select p.id, '4', p.password, p.state from T_Bas_Personnel_Files p
  where p.password <> ''
    and not exists (select 1 from T_Bas_user u where u.personnelfilesid = p.id);
update T_Bas_Personnel_Files set password = ''
  where password <> '' and exists
    (select 1 from T_Bas_user u where u.personnelfilesid = T_Bas_Personnel_Files.id);

drop view if exists v_sys_User;
create view v_sys_User as
  select p.id, p.code, p.name, u.password, p.roleid, cast(p.deptid as varchar(20)) as deptid,
         d.name as deptname
  from T_Bas_Personnel_Files p
  join T_Bas_user u on u.personnelfilesid = p.id
  left join T_Bas_Dept d on d.id = p.deptid
  where p.state = 0 and u.state = 0;
