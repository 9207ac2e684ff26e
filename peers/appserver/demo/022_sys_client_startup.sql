-- The client's start-up: the standing status text, push and navigation parameters, and
-- the demo account of `./run.sh`, which is granted exactly the windows the demo program
-- folder can open (every feature adds its windows here with the windows).

insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('fHisMain_TcpLog', 'TcpLog', 'fHisMain', '状态栏常驻信息',
   '<sql><title>状态栏常驻信息</title><value>select ''演示数据库，数据仅供练习'' as name</value></sql>', 1);

-- System parameter 34: push delivery period in minutes (0: only when pushed).
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, orderno) values
  (2, '34', '消息推送周期(分钟)', '0', '', 5);

-- Flow parameters: 7 top bar from the navigation text (0), 27 punctuation keys kept (0),
-- 42 data locks (1; they need a server of version 1.0.18.113 or later).
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, orderno) values
  (36, '7', '隐藏顶部导航', '0', '', 5),
  (36, '27', '屏蔽标点键', '0', '', 6),
  (36, '42', '数据锁', '1', '', 7);

insert or ignore into T_Sys_Role(id, name) values (3, '演示用户');

-- demo / demo123
insert or ignore into T_Bas_Personnel_Files(id, code, name, password, roleid, deptid) values
  (3, 'demo', '演示用户',
   'pbkdf2$8cadbc381eaadf05335b96103cd1cc08c15c7c91a3ff95b1bd808dcb48db7f6e', 3, 1);

insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag) values
  (3, 89990000, 1), (3, 89990001, 1), (3, 89990002, 1);

-- The system menu's windows: update wizard (its right), work reminders and data locks. The
-- update wizard's and the data-lock list's rights also let a user replace or delete files
-- others uploaded and clear other clients' locks on the server: the administrator's only.
insert or ignore into t_sys_privilege(id, code, name, parentid, appcode, orderno) values
  (80189003, 80189003, '检查升级', 80100000, 'SYS', 62);
insert or ignore into t_sys_privilege_menu(id, type) values (80189003, 2);
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag) values
  (1, 80189003, 1), (3, 80189002, 1);
