-- Login and update: the sites with the lowest program version each may log in with, the
-- installation's data time and site code (code class 1), the log of applied update
-- scripts, the update server's package list, and the update wizard's texts.

create table if not exists t_sys_site (
  id integer primary key autoincrement,
  code varchar(20) collate QELCI not null,
  name nvarchar(100) not null default '',
  version varchar(30) not null default '',
  optdate datetime
);

-- A program older than a site's version is refused at login.
insert or ignore into t_sys_site(code, name, version, optdate) values
  ('0001', '演示医院', '0.0.0.0', '2026-01-01 00:00:00');

-- Code class 1: code 2 the data time (the optDate of the newest update script applied),
-- code "SiteCode" this installation's site code (selects the site's own update scripts;
-- databases made before the shared-rows file had it under code 3, the initial version's).
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, orderno) values
  (1, '2', '数据时间', '2014-06-12', '', 100),
  (1, 'SiteCode', '站点编码', '0001', '', 102);

create table if not exists t_sys_UpdateSql (
  ID bigint primary key,
  secode varchar(40) not null default '',
  sql ntext not null default '',
  execMemo nvarchar(300) not null default '',
  state int not null default 0,
  optdate datetime not null default (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'))
);
create index if not exists ix_sys_updatesql_optdate on t_sys_UpdateSql(optdate);

-- The update server's packages (this server also serves as the demo's update server).
create table if not exists t_upgrade_record (
  id integer primary key autoincrement,
  name nvarchar(100) collate QELCI not null,
  versions varchar(30) not null default '',
  spath nvarchar(260) not null default '',
  optdate datetime
);
insert or ignore into t_upgrade_record(name, versions, spath, optdate) values
  ('QelvanHisV3', '0.0.0.0', '\Packages\qelvan.pak', '2026-01-01 00:00:00');

-- "fCheckUpdate_URL" (scrambled record): 服务器:127.0.0.1,端口:6608,项目名称:QelvanHisV3,
insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('fCheckUpdate_URL', 'URL', 'fCheckUpdate', '升级服务器',
   'arXdJf07dAE/u/3miApDYS/V/XrgdA4VYehWsQXEHJRXWJ4tnoNWG1KDS+MsNAYW', 910),
  ('fCheckUpdate_Memo0', 'Memo0', 'fCheckUpdate', '检查数据库版本',
   '检查数据库版本：选择更新包，只执行其中比本机数据时间新的数据库脚本，不提交程序文件。', 911),
  ('fCheckUpdate_Memo1', 'Memo1', 'fCheckUpdate', '本地导入更新包',
   '本地导入更新包：选择本机上的更新包(*.pak)，检查后执行数据库脚本并把程序文件提交到服务器，各客户端下次启动时自动升级。', 912),
  ('fCheckUpdate_Memo2', 'Memo2', 'fCheckUpdate', '在线检查升级包',
   '在线检查升级包：从升级服务器下载本项目的最新更新包，检查后执行数据库脚本并提交程序文件。', 913);
