-- Rights the demo roles lacked around member cards and accounts: the administrator merges
-- duplicate patients as the demo user does, every role that logs in changes its own
-- password (the window's save asks the window's own right), and the clinicians' role
-- (staff S8002 and S8003) opens the ward windows a clinician's menu holds. The doctor
-- scope's entries become texts.

insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag)
  select 1, p.id, 1 from t_sys_privilege p where p.id = 80114018;

insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag)
  select r.id, p.id, 1 from T_Sys_Role r, t_sys_privilege p
  where r.state = 0 and p.id = 80128000;

-- The doctor's and the nurse's workstations with their actions, the order print and the
-- diagnoses, as the demo user holds them.
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag)
  select 5, r.privilegeid, r.rfFlag from T_Sys_Role_Privilege r
  where r.roleid = 3 and (r.privilegeid = 80200000 or r.privilegeid / 100000 = 806);

-- A doctor's scope entries are the ids the scope tree's template gives, numeric or not.
create table if not exists T_Sys_dept_user_Privilege_new (
  id integer primary key autoincrement,
  classuserid bigint not null,
  userId varchar(50) collate QELCI not null
);
insert into T_Sys_dept_user_Privilege_new(id, classuserid, userId)
  select id, classuserid, cast(userId as varchar(50)) from T_Sys_dept_user_Privilege;
drop table T_Sys_dept_user_Privilege;
alter table T_Sys_dept_user_Privilege_new rename to T_Sys_dept_user_Privilege;
create index if not exists ix_sys_dept_user_privilege on T_Sys_dept_user_Privilege(classuserid);
