-- Core system tables: SQL template store, data dictionary, code lists, operation log.
-- SQLite text with SQL Server type names, so that results carry the types the client
-- expects (varchar(n), numeric(p,s), datetime, int, bit).

create table if not exists t_sys_app_detail (
  id varchar(100) primary key,
  code varchar(50) not null default '',
  appCode varchar(50) not null default '',
  name nvarchar(100),
  content ntext,
  orderno int not null default 0,
  state int not null default 0
);
create index if not exists ix_sys_app_detail_app on t_sys_app_detail(appCode, code);

create table if not exists t_sys_appDetail_Def (
  id integer primary key autoincrement,
  appDetailID varchar(100) not null,
  userID int,
  content ntext,
  state int not null default 0
);

create table if not exists t_sys_DataDict (
  id integer primary key autoincrement,
  t_Name varchar(100),
  t_DisplayName varchar(100) not null,
  f_Order int,
  f_ShowOrder int,
  f_Name varchar(100),
  f_DataType varchar(30),
  f_Length varchar(10),
  f_ShowLen varchar(10),
  f_Scale varchar(10),
  f_Required varchar(10),
  f_Default nvarchar(200),
  f_DisplayName nvarchar(100),
  f_UseState varchar(10),
  f_SQL nvarchar(2000),
  f_DataIndex varchar(10),
  f_ShowIndex varchar(10),
  f_Align varchar(10),
  f_Tag nvarchar(200),
  explain nvarchar(200),
  f_DefaultOrder int,
  f_DefaultName nvarchar(100),
  f_DefaultAlign varchar(10),
  f_Len varchar(10),
  f_DefaultState varchar(10)
);
create index if not exists ix_sys_datadict_name on t_sys_DataDict(t_DisplayName, f_ShowOrder);

create table if not exists t_code_detail (
  id integer primary key autoincrement,
  classid int not null,
  code varchar(20) not null,
  name nvarchar(100) not null,
  pinyin varchar(50),
  wb varchar(50),
  orderno int not null default 0,
  state int not null default 0
);
create index if not exists ix_code_detail_class on t_code_detail(classid, orderno);

create table if not exists T_Sys_Opt_Log (
  id integer primary key autoincrement,
  optdate datetime not null,
  optcode bigint,
  opterid bigint,
  message nvarchar(500),
  mcode varchar(50),
  loglevel int not null default 0,
  dblog nvarchar(2500)
);
create index if not exists ix_sys_opt_log_date on T_Sys_Opt_Log(optdate);
