-- Print styles of the print dialog: styles per application code (t_sys_app_master,
-- id = appCode + "_" + code), each operator's default style, the print log, the data
-- sources of the demo code and flow parameter 105 (0: print in the client, 1: through
-- the local print service).
--
-- The application master held one row per code until now; styles need several rows of
-- one code, so the table gets the style columns and is rebuilt with the code column in its
-- key (the columns come first, so the copy keeps every column when the file runs again).
alter table t_sys_app_master add column id varchar(100) collate QELCI;
alter table t_sys_app_master add column code varchar(50) not null default '';
alter table t_sys_app_master add column printName nvarchar(200) not null default '';
alter table t_sys_app_master add column DictPCode varchar(50) not null default '';
alter table t_sys_app_master add column DetailPCode varchar(50) not null default '';
alter table t_sys_app_master add column DetailIDList varchar(1000) not null default '';
alter table t_sys_app_master add column condition nvarchar(1000) not null default '';
alter table t_sys_app_master add column type int not null default 0;
alter table t_sys_app_master add column orderno int not null default 0;
update t_sys_app_master set id = appcode where id is null;
create table if not exists t_sys_app_master_new (
  id varchar(100) collate QELCI,
  appcode varchar(50) not null,
  code varchar(50) not null default '',
  name nvarchar(100) not null,
  printName nvarchar(200) not null default '',
  DictPCode varchar(50) not null default '',
  DetailPCode varchar(50) not null default '',
  DetailIDList varchar(1000) not null default '',
  condition nvarchar(1000) not null default '',
  type int not null default 0,
  orderno int not null default 0,
  state int not null default 0
);
insert into t_sys_app_master_new(id, appcode, code, name, printName, DictPCode, DetailPCode,
    DetailIDList, condition, type, orderno, state)
  select id, appcode, code, name, printName, DictPCode, DetailPCode, DetailIDList, condition,
         type, orderno, state from t_sys_app_master;
drop index if exists ux_sys_app_master_code;
drop table t_sys_app_master;
alter table t_sys_app_master_new rename to t_sys_app_master;
create unique index if not exists ux_sys_app_master_code on t_sys_app_master(appcode collate QELCI,
  code collate QELCI);
create index if not exists ix_sys_app_master_id on t_sys_app_master(id collate QELCI);

create table if not exists T_Sys_App_Master_Def (
  id integer primary key autoincrement,
  AppMasterID varchar(100) collate QELCI not null,
  userID bigint not null,
  appcode varchar(50) collate QELCI not null
);
create index if not exists ix_sys_app_master_def on T_Sys_App_Master_Def(userID, appcode);

create table if not exists T_MT_Inchange_Log (
  id varchar(30) not null primary key,
  ExeID varchar(50),
  type varchar(10),
  digest nvarchar(100),
  memo nvarchar(500),
  opterId bigint,
  optdate datetime,
  sflag varchar(10)
);
create index if not exists ix_mt_inchange_log_exe on T_MT_Inchange_Log(ExeID collate QELCI);

-- The demo code: a charge list (printed alone) and a charge receipt (may be printed in
-- bulk), both fed by the two data sources of "IhpChargePrintSql".
insert or ignore into t_sys_app_master(id, appcode, code, name, printName, DictPCode, DetailPCode,
    DetailIDList, type, orderno) values
  ('IhpChargePrint_1', 'IhpChargePrint', '1', '住院费用清单', '住院费用清单.fr3', '',
   'IhpChargePrintSql', '', 0, 1),
  ('IhpChargePrint_2', 'IhpChargePrint', '2', '住院费用收据', '住院费用收据.fr3', '',
   'IhpChargePrintSql', 'IhpChargePrintSql_1,IhpChargePrintSql_2', 2, 2);

insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('IhpChargePrintSql_1', '1', 'IhpChargePrintSql', '费用明细',
   '<sql><title>费用明细</title><value>select chargeday 日期, itemname 项目, qty 数量, amount 金额 from t_inp_charge where pid = #pid# order by id</value></sql>', 1),
  ('IhpChargePrintSql_2', '2', 'IhpChargePrintSql', '病人信息',
   '<sql><title fieldflag="0">病人信息</title><value>select ''姓名'' name, name value from t_inp_patient where pid = #pid# union all select ''住院号'', pid from t_inp_patient where pid = #pid#</value></sql>', 2);

insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, orderno) values
  (36, '105', '打印服务队列', '0', '', 105);
