-- The main window: the privilege menu's columns (type 0 folder, above 0 window, 2 only in
-- module menus; rifelyflag 1/2 report rows; groupNo separates groups), use counts, the
-- report list with the my-desktop entries and the go-live code row (the navigation texts,
-- stored scrambled, are in the connector script).

-- Menu columns of a privilege; a privilege without a row here is a window of group 0.
create table if not exists t_sys_privilege_menu (
  id bigint primary key,
  type int not null default 1,
  rifelyflag int not null default 0,
  groupNo int not null default 0,
  memo nvarchar(200) not null default ''
);

drop view if exists v_sys_privilege;
create view v_sys_privilege as
  select p.id, p.code, p.name, p.parentid, p.appcode, p.helpFile, p.orderno,
         p.parentid as pcode, p.appcode as moduleid, coalesce(m.memo, '') as memo,
         coalesce(m.type, 1) as type, coalesce(m.rifelyflag, 0) as rifelyflag,
         coalesce(m.groupNo, 0) as groupNo
  from t_sys_privilege p left join t_sys_privilege_menu m on m.id = p.id
  where p.state = 0;

-- Folders, and rights checked inside windows rather than menu entries.
insert or ignore into t_sys_privilege_menu(id, type) values
  (80100000, 0), (80200000, 0), (80114017, 2), (80101011, 2);

insert or ignore into t_sys_app_master(id, appcode, name) values ('DEMO', 'DEMO', '演示模块');

insert or ignore into t_sys_privilege(id, code, name, parentid, appcode, orderno) values
  (89990000, 89990000, '演示模块', 0, 'DEMO', 20),
  (89990001, 89990001, '演示病人列表', 89990000, 'DEMO', 21),
  (89990002, 89990002, '演示对话框', 89990000, 'DEMO', 22),
  (89990003, 89990003, '演示拒绝窗口', 89990000, 'DEMO', 23),
  (80990009, 80990009, '演示模块内菜单', 89990000, 'DEMO', 24),
  (80189000, 80189000, '系统设置', 0, 'SYS', 30),
  (80990500, 80990500, '演示报表', 1, 'DEMO', 40),
  (80990501, 80990501, '演示日报', 80990500, 'DEMO', 41),
  (80990502, 80990502, '演示综合统计', 80990500, 'DEMO', 42),
  (80198003, 80198003, '反启用', 80100000, 'SYS', 50);
insert or ignore into t_sys_privilege_menu(id, type, rifelyflag, groupNo) values
  (89990000, 0, 0, 0), (89990001, 1, 0, 1), (89990002, 1, 0, 1), (89990003, 1, 0, 2),
  (80990009, 2, 0, 2), (80189000, 0, 0, 0), (80990500, 0, 1, 0), (80990501, 1, 1, 0),
  (80990502, 1, 2, 0), (80198003, 1, 0, 3);

insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag) values
  (1, 89990000, 1), (1, 89990001, 1), (1, 89990002, 1), (1, 89990003, 1), (1, 80990009, 1),
  (1, 80189000, 1), (1, 80990500, 1), (1, 80990501, 1), (1, 80990502, 1), (1, 80198003, 1),
  (2, 89990000, 0), (2, 89990001, 0);

create table if not exists T_Sys_Privilege_UseTimes (
  userID bigint not null,
  PrivilegeID bigint not null,
  lastDate datetime,
  Times int not null default 0,
  primary key (userID, PrivilegeID)
);

create table if not exists T_Sys_MyWork (
  id bigint primary key,
  userID bigint not null,
  seqno int not null default 0,
  privilegeid bigint not null
);
create index if not exists ix_sys_mywork_user on T_Sys_MyWork(userID, seqno);
insert or ignore into T_Sys_MyWork(id, userID, seqno, privilegeid) values
  (1, 1, 1, 89990001), (2, 1, 2, 89990002);

-- Report rows of a module (pcode: the first three digits of the module's code) and the
-- user's desktop entries (pcode "MyWork").
drop view if exists v_sys_main_report;
create view v_sys_main_report as
  select u.id as userID, substr(cast(p.code as text), 1, 3) as pcode, p.name, p.code,
         p.orderno as seq
  from T_Bas_Personnel_Files u
  join T_Sys_Role_Privilege r on r.roleid = u.roleid
  join t_sys_privilege p on p.id = r.privilegeid
  join t_sys_privilege_menu m on m.id = p.id
  where p.state = 0 and m.rifelyflag in (1, 2) and m.type > 0
  union all
  select w.userID, 'MyWork', p.name, p.code, 100000 + w.seqno
  from T_Sys_MyWork w join t_sys_privilege p on p.id = w.privilegeid
  where p.state = 0;

insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('fHisMain_Report', 'Report', 'fHisMain', '报表中心与我的桌面',
   '<sql><title>报表中心与我的桌面</title><value>select pcode, name, code from v_sys_main_report where userID = $userID$ order by seq</value></sql>', 1);

-- Go-live state of the system (0 in use: every module shows on the navigation desk).
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, orderno, state) values
  (1, 'XTCSH', '系统初始化', 'MD_XTCSH', '', 1, 0);
