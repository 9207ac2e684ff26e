-- The system menu's extra entries: external programs, the system announcement, a JSON push
-- template, the data-lock privilege, work reminders (p_sys_alert reads T_Sys_WorkAlert),
-- the my-desktop editor's dictionaries and templates, and the contact panel of the top
-- bar's "通讯录" (a layout text, stored scrambled like the other navigation texts).

-- The code list gets the column "type" that the about window's data-time row fills.
alter table T_Bas_code_detail add column type int not null default 0;
-- The installation's initial version, shown by the about window.
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, orderno, type) values
  (1, '3', '初始版本', '3.0.0', '', 101, 3);

-- External programs ("程序扩展"): a program found on PATH and a document beside the client.
-- "$opterCode$" becomes the user's code; code and password also reach the program in its
-- environment (QEL_OPTER_CODE, QEL_OPTER_PASSWORD).
insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('QelvanExeEx_1', '1', 'QelvanExeEx', '外部程序',
   '[{"Name":"计算器","file":"gnome-calculator","param":""}]', 1),
  ('QelvanExeEx_2', '2', 'QelvanExeEx', '外部程序',
   '[{"Name":"演示数据说明","file":"$AppPath$\\demo\\README.md","param":"--user $opterCode$"}]', 2);

-- System announcements per user; unread ones (state 0) make the status picture flash.
create table if not exists T_Sys_Msg_User (
  id bigint primary key,
  userID bigint not null,
  msg nvarchar(1000) not null default '',
  sendTime datetime,
  state int not null default 0
);
create index if not exists ix_sys_msg_user on T_Sys_Msg_User(userID, state);
insert or ignore into T_Sys_Msg_User(id, userID, msg, sendTime, state) values
  (1, 1, '系统已于今晚升级完成。', '2024-01-05 20:00:00', 1);

insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('QelDefine_sys_msg', 'sys_msg', 'QelDefine', '系统公告',
   '<sql><title>系统公告</title><value>select count(*) as times, coalesce(max(msg), '''') as msg from T_Sys_Msg_User where state = 0 and userID = #opterid#</value></sql>', 1),
-- A push of rows: {"AppCodeID":"fPush_Patient","Condition1":"<住院号 or empty>"}.
  ('fPush_Patient', 'Patient', 'fPush', '在院病人推送',
   '<sql><title>N:住院号,F:pid,W:90;N:姓名,F:name,W:80;N:床号,F:bedno,W:60;N:入院时间,F:indate,W:140;</title><value>select pid, name, bedno, indate from t_inp_patient where outdate is null and (''#Condition1#'' = '''' or pid = ''#Condition1#'') order by pid</value></sql>', 1);

-- Menu rights of the system menu: only the administrator may clear other clients' locks.
insert or ignore into t_sys_privilege(id, code, name, parentid, appcode, orderno) values
  (80189002, 80189002, '工作提醒', 80100000, 'SYS', 60),
  (80189004, 80189004, '数据锁管理', 80100000, 'SYS', 61);
insert or ignore into t_sys_privilege_menu(id, type) values (80189002, 2), (80189004, 2);
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag) values
  (1, 80189002, 1), (1, 80189004, 1), (2, 80189002, 0);

-- Work reminders: deptID / userID 0 reach everybody; level 0 normal, 1 reminder, 2 warning.
create table if not exists T_Sys_WorkAlert (
  id bigint primary key,
  deptID bigint not null default 0,
  userID bigint not null default 0,
  title nvarchar(100) not null,
  content nvarchar(500) not null default '',
  alertTime datetime,
  level int not null default 0,
  state int not null default 0
);
insert or ignore into T_Sys_WorkAlert(id, deptID, userID, title, content, alertTime, level, state) values
  (1, 0, 0, '交班记录', '请在下班前完成交班记录。', '2024-01-05 16:30:00', 0, 0),
  (2, 1, 0, '数据备份', '今晚 22:00 数据库备份，期间请勿结账。', '2024-01-05 09:00:00', 1, 0),
  (3, 0, 1, '预交金不足', '3 位在院病人预交金低于 500 元。', '2024-01-05 08:00:00', 2, 0),
  (4, 2, 0, '日结提醒', '请在 17:00 前完成收费日结。', '2024-01-05 15:00:00', 1, 0),
  (5, 0, 0, '已处理的提醒', '不再显示。', '2024-01-04 08:00:00', 2, 1);

insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('p_sys_alert', 'SysWorkWarn', 1, 10, 'title', 'nvarchar', '100', '160', '', '', '',
   '提醒事项', '2', '', '', '', '0', '', '', 10, '提醒事项', '0', '160', '2'),
  ('p_sys_alert', 'SysWorkWarn', 2, 20, 'content', 'nvarchar', '500', '420', '', '', '',
   '内容', '2', '', '', '', '0', '', '', 20, '内容', '0', '420', '2'),
  ('p_sys_alert', 'SysWorkWarn', 3, 30, 'alertTime', 'datetime', '', '160', '', '', '',
   '时间', '2', '', '', '', '2', '', '', 30, '时间', '2', '160', '2'),
  ('p_sys_alert', 'SysWorkWarn', 4, 40, 'level', 'int', '', '50', '', '', '',
   '级别', '2', '', '', '', '1', '', '', 40, '级别', '1', '50', '2'),
  ('v_sys_privilege', 'fSetMyWork', 1, 10, 'name1', 'nvarchar', '100', '120', '', '', '',
   '模块', '2', '', '', '', '0', '', '', 10, '模块', '0', '120', '2'),
  ('v_sys_privilege', 'fSetMyWork', 2, 20, 'name', 'nvarchar', '100', '180', '', '', '',
   '功能', '2', '', '', '', '0', '', '', 20, '功能', '0', '180', '2'),
  ('v_sys_privilege', 'fSetMyWork', 3, 30, 'code', 'bigint', '', '0', '', '', '',
   '编码', '0', '', '', '', '0', '', '', 30, '编码', '0', '0', '0'),
  ('v_sys_privilege', 'fSetMyWork', 4, 40, 'pcode', 'bigint', '', '0', '', '', '',
   '上级', '0', '', '', '', '0', '', '', 40, '上级', '0', '0', '0'),
  ('v_sys_privilege', 'fSetMyWork', 5, 50, 'rifelyflag', 'int', '', '0', '', '', '',
   '类别', '0', '', '', '', '0', '', '', 50, '类别', '0', '0', '0'),
  ('T_Sys_MyWork', 'fSetMyWorkto', 1, 10, 'name', 'nvarchar', '100', '180', '', '', '',
   '我的桌面', '2', '', '', '', '0', '', '', 10, '我的桌面', '0', '180', '2'),
  ('T_Sys_MyWork', 'fSetMyWorkto', 2, 20, 'name1', 'nvarchar', '100', '120', '', '', '',
   '模块', '2', '', '', '', '0', '', '', 20, '模块', '0', '120', '2'),
  ('T_Sys_MyWork', 'fSetMyWorkto', 3, 30, 'code', 'bigint', '', '0', '', '', '',
   '编码', '0', '', '', '', '0', '', '', 30, '编码', '0', '0', '0'),
  ('T_Sys_MyWork', 'fSetMyWorkto', 4, 40, 'pcode', 'bigint', '', '0', '', '', '',
   '上级', '0', '', '', '', '0', '', '', 40, '上级', '0', '0', '0'),
  ('T_Sys_MyWork', 'fSetMyWorkto', 5, 50, 'rifelyflag', 'int', '', '0', '', '', '',
   '类别', '0', '', '', '', '0', '', '', 50, '类别', '0', '0', '0');

-- The my-desktop editor: the user's modules, the windows the user may open (all or of one
-- module; not those already on the desktop), and the desktop in order.
insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('fSetMyWork_Privilege1', 'Privilege1', 'fSetMyWork', '我的模块',
   '<sql><value>select distinct a.appcode as code, a.name from t_sys_app_master a join v_sys_privilege p on p.appcode = a.appcode join T_Sys_Role_Privilege r on r.privilegeid = p.id join T_Bas_Personnel_Files u on u.roleid = r.roleid where u.id = #userid# and p.type = 1 order by a.appcode</value></sql>', 1),
  ('fSetMyWork_Privilege3', 'Privilege3', 'fSetMyWork', '我的功能',
   '<sql><value>select p.code, a.name as name1, p.name, p.pcode, p.rifelyflag from v_sys_privilege p join t_sys_app_master a on a.appcode = p.appcode join T_Sys_Role_Privilege r on r.privilegeid = p.id join T_Bas_Personnel_Files u on u.roleid = r.roleid where u.id = #userID# and p.type = 1 and p.rifelyflag = 0 and (''#checkcode#'' = '''' or p.appcode = ''#checkcode#'') and not exists (select 1 from T_Sys_MyWork w where w.userID = u.id and w.privilegeid = p.id) order by a.appcode, p.orderno</value></sql>', 2),
  ('fSetMyWorkTo_Privilege', 'Privilege', 'fSetMyWorkTo', '我的桌面',
   '<sql><value>select p.code, a.name as name1, p.name, p.pcode, p.rifelyflag from T_Sys_MyWork w join v_sys_privilege p on p.id = w.privilegeid left join t_sys_app_master a on a.appcode = p.appcode where w.userID = #userID# and ''#my#'' = ''1'' order by w.seqno, w.id</value></sql>', 3);

-- The contact panel of the top bar's "通讯录" (a layout text; links open a chat or a page).
insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('sys_通讯录', '通讯录', 'sys', '联系我们', 'SN9tYcTq9sxk5WQBsaieT/TYdAEmiK9tYqpWNsL/YepWSeL/ucT+nsLTucT+9ALTiE2ed1uWq1KVlqabNeLmiKuedx6QsH8j/Yr6LXLmuqfTiqh3dehVuA4ViEmtYqpWNeLOucTZdAYmYcTjdAjmdOMndApWnOYtBuxR7Xruar3WqeLTYcTndAfmiKftdepWSeL/YcT+9sFA0EbWGonWIMued1uWn1NUiE2NdAEWnOhtaRCr5aqgszQrs06QaaSXWcTR9sFTfNJ3YepmYqjsuenXSN9tYcTq9s57mJXCBH6SW/TndAfmiKftdepWSeL/YcT+9sFA0EbWGonWIMued1uWn1NUiE2NdAEWnOhtaRCr5xitTx6ozzCsiEzedvN/0KzLG8ImfBmti/z7G7fD2Zyy0ZkW2SwA0VOHg+Msdm==', 902);
