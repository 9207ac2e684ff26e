-- Privileges carry their menu columns themselves, as the privilege windows and the report
-- export read them: pcode (the parent privilege's code, the same value as parentid),
-- type (0 folder, 1 window, 2 a right checked inside a window: never a main or report
-- menu entry), rifelyflag (0 function, 1 general report, 2 statistics window), groupNo
-- (menu group) and memo. t_sys_privilege_menu becomes a view over them, so whatever
-- still writes it writes the privilege; v_sys_privilege answers as before.

alter table t_sys_privilege add column pcode bigint;
alter table t_sys_privilege add column type int not null default 1;
alter table t_sys_privilege add column rifelyflag int not null default 0;
alter table t_sys_privilege add column groupNo int not null default 0;
alter table t_sys_privilege add column memo nvarchar(200) not null default '';
update t_sys_privilege set pcode = parentid where pcode is null;
update t_sys_privilege set
    type = (select m.type from t_sys_privilege_menu m where m.id = t_sys_privilege.id),
    rifelyflag = (select m.rifelyflag from t_sys_privilege_menu m where m.id = t_sys_privilege.id),
    groupNo = (select m.groupNo from t_sys_privilege_menu m where m.id = t_sys_privilege.id),
    memo = (select m.memo from t_sys_privilege_menu m where m.id = t_sys_privilege.id)
  where exists (select 1 from t_sys_privilege_menu m where m.id = t_sys_privilege.id);
create index if not exists ix_sys_privilege_pcode on t_sys_privilege(pcode, orderno);

-- The report module's rows: a folder and its report windows of both kinds.
update t_sys_privilege set type = 0 where id = 8039000;
update t_sys_privilege set rifelyflag = 1 where id = 8039101;
update t_sys_privilege set rifelyflag = 2 where id = 8038001;

drop view if exists v_sys_privilege;
drop view if exists v_sys_main_report;
drop table if exists t_sys_privilege_menu;
drop view if exists t_sys_privilege_menu;
create view t_sys_privilege_menu as
  select id, type, rifelyflag, groupNo, memo from t_sys_privilege;
create trigger if not exists tr_sys_privilege_menu_insert instead of insert on t_sys_privilege_menu
begin
  update t_sys_privilege set type = coalesce(new.type, 1),
    rifelyflag = coalesce(new.rifelyflag, 0), groupNo = coalesce(new.groupNo, 0),
    memo = coalesce(new.memo, '') where id = new.id;
end;
create trigger if not exists tr_sys_privilege_menu_update instead of update on t_sys_privilege_menu
begin
  update t_sys_privilege set type = coalesce(new.type, 1),
    rifelyflag = coalesce(new.rifelyflag, 0), groupNo = coalesce(new.groupNo, 0),
    memo = coalesce(new.memo, '') where id = old.id;
end;
create trigger if not exists tr_sys_privilege_menu_delete instead of delete on t_sys_privilege_menu
begin
  update t_sys_privilege set type = 1, rifelyflag = 0, groupNo = 0, memo = '' where id = old.id;
end;

create view v_sys_privilege as
  select p.id, p.code, p.name, p.parentid, p.appcode, p.helpFile, p.orderno,
         coalesce(p.pcode, p.parentid) as pcode, p.appcode as moduleid, p.memo, p.type,
         p.rifelyflag, p.groupNo
  from t_sys_privilege p
  where p.state = 0;

-- Report rows of a module (pcode: the first three digits of the module's code) and the
-- user's desktop entries (pcode "MyWork").
create view v_sys_main_report as
  select u.id as userID, substr(cast(p.code as text), 1, 3) as pcode, p.name, p.code,
         p.orderno as seq
  from T_Bas_Personnel_Files u
  join T_Sys_Role_Privilege r on r.roleid = u.roleid
  join t_sys_privilege p on p.id = r.privilegeid
  where p.state = 0 and p.rifelyflag in (1, 2) and p.type > 0
  union all
  select w.userID, 'MyWork', p.name, p.code, 100000 + w.seqno
  from T_Sys_MyWork w join t_sys_privilege p on p.id = w.privilegeid
  where p.state = 0;
