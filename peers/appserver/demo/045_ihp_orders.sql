-- Inpatient orders: order sheets and lines, charge lines, the staging tables of id batches,
-- the goods, warehouses and frequencies the order grids look up, and demo sheets with lines
-- in every state. The procedures that move the lines are units of the server
-- (procedures/advice_procedures.h); dbo.f_getPinyin reads T_Sys_Pinyin.

-- Order sheet (also written by the inpatient register): the columns the order windows use.
create table if not exists T_Ihp_Advice (
  id bigint primary key,
  code varchar(50),
  patientid bigint,
  Babyid bigint not null default 0,
  inid bigint,
  sflag int not null default 0,
  type int not null default 1,
  docid bigint,
  memo nvarchar(500),
  memo2 nvarchar(500),
  deptid bigint,
  state int not null default 0,
  opterid bigint,
  optdate datetime,
  amount numeric(18,2) not null default 0,
  ts timestamp
);
alter table T_Ihp_Advice add column code varchar(50);
alter table T_Ihp_Advice add column patientid bigint;
alter table T_Ihp_Advice add column Babyid bigint not null default 0;
alter table T_Ihp_Advice add column inid bigint;
alter table T_Ihp_Advice add column sflag int not null default 0;
alter table T_Ihp_Advice add column type int not null default 1;
alter table T_Ihp_Advice add column docid bigint;
alter table T_Ihp_Advice add column memo nvarchar(500);
alter table T_Ihp_Advice add column memo2 nvarchar(500);
alter table T_Ihp_Advice add column deptid bigint;
alter table T_Ihp_Advice add column state int not null default 0;
alter table T_Ihp_Advice add column opterid bigint;
alter table T_Ihp_Advice add column optdate datetime;
alter table T_Ihp_Advice add column amount numeric(18,2) not null default 0;
alter table T_Ihp_Advice add column ts timestamp;
create index if not exists ix_ihp_advice_inid on T_Ihp_Advice(inid);

-- Order lines: the doctor's save, the nurse station's copy marks and cycle plans.
create table if not exists T_Ihp_Advice_Detail (
  id bigint primary key,
  adviceid bigint not null,
  seqno int not null default 0,
  adviceSflag int not null default 1,
  type int not null default 0,
  ztMemo nvarchar(200),
  feeclassid bigint not null default 0,
  AdviceType int not null default 1,
  count int,
  ItemDef1 nvarchar(100),
  ItemDef2 nvarchar(100),
  ItemDef3 nvarchar(100),
  qt numeric(18,4) not null default 0,
  unit varchar(20) not null default '0',
  packingRatio numeric(18,4) not null default 0,
  jl numeric(18,4) not null default 0,
  ljunit varchar(20),
  usage varchar(20),
  frequencyid bigint,
  psflag varchar(10),
  footnote varchar(20),
  decoction varchar(20),
  deptid bigint,
  memo nvarchar(200),
  memo1 nvarchar(200),
  xdid bigint not null default 0,
  dwhid bigint,
  InfusionRate varchar(20),
  uprice numeric(18,4) not null default 0,
  startdate datetime,
  enddate datetime,
  groupno bigint,
  state int not null default 0,
  opterid bigint,
  optdatetime datetime,
  itemid bigint,
  applyid bigint,
  lastcopyer bigint,
  tacticsid bigint,
  pre_enddate datetime,
  ischarged int not null default 0,
  ts timestamp
);
create index if not exists ix_ihp_advice_detail_advice on T_Ihp_Advice_Detail(adviceid, state);

-- Charge lines: every field the charging, dispensing, return, discount and settlement
-- windows read and write.
create table if not exists T_Ihp_Advice_Exe (
  id bigint primary key,
  advexeid bigint,
  code varchar(50),
  inid bigint,
  patientid bigint,
  adviceid bigint,
  advicedetailid bigint,
  seqno int not null default 0,
  AdviceType int,
  type int not null default 0,
  itemid bigint,
  feeclassid bigint,
  qt numeric(18,4) not null default 0,
  returnqt numeric(18,4) not null default 0,
  unit varchar(20),
  packingratio numeric(18,4) not null default 1,
  uprice numeric(18,4) not null default 0,
  cprice numeric(18,4) not null default 0,
  rtamt numeric(18,2) not null default 0,
  realamt numeric(18,2) not null default 0,
  discount numeric(18,6) not null default 1,
  disamt numeric(18,2) not null default 0,
  DutchDisAmt numeric(18,2) not null default 0,
  dwhid bigint,
  deptid bigint,
  state int not null default 0,
  sflag int not null default 0,
  ownerid bigint not null default 0,
  executeflag int not null default 0,
  dispenseid bigint not null default 0,
  returnflag int not null default 0,
  returnmemo nvarchar(200),
  ybAllowReturn int not null default 0,
  chargetime datetime,
  opttime datetime,
  opterid bigint,
  droperid bigint,
  dropdate datetime,
  dropmemo nvarchar(200),
  ts timestamp
);
create index if not exists ix_ihp_advice_exe_detail on T_Ihp_Advice_Exe(advicedetailid, state);
create index if not exists ix_ihp_advice_exe_doc on T_Ihp_Advice_Exe(advexeid);
create index if not exists ix_ihp_advice_exe_inid on T_Ihp_Advice_Exe(inid);

-- Batches of ids handed to procedures; optDate is the time of insertion.
create table if not exists T_ihp_temp_listID (
  optseqid bigint not null,
  id bigint not null,
  idtype int not null default 0,
  optDate datetime not null default (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'))
);
create index if not exists ix_ihp_temp_listid on T_ihp_temp_listID(optseqid, idtype);
create table if not exists t_lis_temp_listID (
  optseqid bigint not null,
  id bigint not null,
  optDate datetime not null default (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'))
);
create index if not exists ix_lis_temp_listid on t_lis_temp_listID(optseqid);

-- Examination requests made for order lines.
create table if not exists t_mt_report_main (
  id bigint primary key,
  ExeID bigint,
  sflag int not null default 1,
  state int not null default 0,
  memo nvarchar(200)
);

-- Goods: the drugs D001-D005 are goods 1001-1005; 1006 is a stopped drug, 1101-1102 herbs.
create table if not exists T_Bas_Commodities_Dict (
  id bigint primary key,
  code varchar(20) collate QELCI not null,
  name nvarchar(100) collate QELCI not null,
  speccode nvarchar(60) not null default '',
  jlxs numeric(18,4) not null default 1,
  packingratio numeric(18,4) not null default 1,
  baseunitcode varchar(20) not null default '',
  unitcode varchar(20) not null default '',
  prescriptiontype int not null default 1,
  uprice numeric(18,4) not null default 0,
  feeclassid bigint not null default 1,
  pinyin varchar(50) collate QELCI not null default '',
  wb varchar(50) collate QELCI not null default '',
  state int not null default 0
);
insert or ignore into T_Bas_Commodities_Dict(id, code, name, speccode, jlxs, packingratio,
    baseunitcode, unitcode, prescriptiontype, uprice, feeclassid, pinyin, wb, state) values
  (1001, 'D001', '阿莫西林胶囊', '0.25g*24', 0.25, 24, '粒', '盒', 1, 18.5, 1, 'AMXLJN', 'BAVS', 0),
  (1002, 'D002', '布洛芬缓释胶囊', '0.3g*20', 0.3, 20, '粒', '盒', 1, 22, 1, 'BLFHSJN', 'DIAS', 0),
  (1003, 'D003', '头孢克肟片', '0.1g*6', 0.1, 6, '片', '盒', 1, 26.8, 1, 'TBKWP', 'UEFT', 0),
  (1004, 'D004', '复方甘草片', '100片', 1, 100, '片', '瓶', 1, 9.6, 1, 'FFGCP', 'TYAJ', 0),
  (1005, 'D005', '葡萄糖注射液', '250ml:12.5g', 250, 1, '袋', '袋', 1, 4.5, 1, 'PTTZSY', 'AAOI', 0),
  (1006, 'D006', '安乃近片', '0.5g*10', 0.5, 10, '片', '盒', 1, 3.2, 1, 'ANJP', 'PEAT', 1),
  (1101, 'H001', '当归', '片', 1, 1, 'g', 'g', 0, 0.12, 3, 'DG', 'IJ', 0),
  (1102, 'H002', '黄芪', '片', 1, 1, 'g', 'g', 0, 0.08, 3, 'HQ', 'AA', 0);

-- The stopped-item check reads a fee item's model as speccode, as it reads a drug's.
alter table T_Bas_Fee_Dict add column speccode nvarchar(40) not null default '';
-- A stopped fee item for that check.
insert or ignore into T_Bas_Fee_Dict(id, code, name, spec, feeclassid, uprice, pinyin, state,
    speccode) values
  (105, 'F105', '雾化吸入', '次', 5, 15, 'whxr', 1, '次');

-- Dispensing warehouses: 1 the inpatient western pharmacy, 2 the herbal pharmacy.
create table if not exists T_Bas_Drug_Warehouse (
  id bigint primary key,
  code varchar(20) collate QELCI not null,
  name nvarchar(60) not null,
  type int not null default 1,
  state int not null default 0
);
insert or ignore into T_Bas_Drug_Warehouse(id, code, name, type, state) values
  (1, '01', '住院西药房', 1, 0),
  (2, '02', '中药房', 0, 0);

-- The warehouses a role may dispense from.
create table if not exists T_Sys_Role_Dwh (
  roleid bigint not null,
  dwhid bigint not null,
  primary key (roleid, dwhid)
);
insert or ignore into T_Sys_Role_Dwh(roleid, dwhid) values (1, 1), (1, 2), (3, 1), (3, 2);

-- Dosing frequencies.
create table if not exists T_Bas_Frequency (
  id bigint primary key,
  code varchar(20) collate QELCI not null,
  name nvarchar(40) not null,
  times int not null default 1,
  days int not null default 1,
  pinyin varchar(20) collate QELCI not null default '',
  state int not null default 0
);
insert or ignore into T_Bas_Frequency(id, code, name, times, days, pinyin) values
  (1, 'QD', '每日一次', 1, 1, 'MRYC'),
  (2, 'BID', '每日两次', 2, 1, 'MRLC'),
  (3, 'TID', '每日三次', 3, 1, 'MRSC'),
  (4, 'ST', '立即', 1, 1, 'LJ');

-- Code classes: 26 prescription types, 1101 drug prescription types, 1102 administration
-- routes, 1104 entrust texts; system parameter 48 (one dispensing warehouse for all types
-- when 1).
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, pinyin, wb, orderno) values
  (26, '0', '中草药', '', '', 'ZCY', 'KAA', 1),
  (26, '1', '西药', '', '', 'XY', 'SA', 2),
  (1101, '0', '中草药', '', '', 'ZCY', 'KAA', 1),
  (1101, '1', '西药', '', '', 'XY', 'SA', 2),
  (1102, '1', '口服', '', '', 'KF', 'KE', 1),
  (1102, '2', '静脉滴注', '', '', 'JMDZ', 'IEIU', 2),
  (1102, '3', '肌肉注射', '', '', 'JRZS', 'MMIT', 3),
  (1104, '1', '禁食', '', '', 'JS', 'SW', 1),
  (1104, '2', '卧床休息', '', '', 'WCXX', 'AYWT', 2),
  (2, '48', '配药仓库不分中西药', '0', '', null, null, 48);

insert or ignore into t_sys_ListCode(appCode, name, prefix, noLength) values
  ('80601000', '医嘱单', 'YZ', 4);

-- Sheets of patient 7001's stay 9001 (its stay row belongs to the register's demo rows):
-- 900101 holds one line in every state (a draft, submitted, checked, completed, pending stop,
-- stopped, voided, and the server's states 4 and 3); 900102 a draft infusion group of two drugs and an entrust line.

insert or ignore into T_Ihp_Advice(id, code, patientid, Babyid, inid, sflag, type, docid, deptid,
    state, opterid, optdate, amount) values
  (900101, 'YZ202601010001', 7001, 0, 9001, 0, 1, 1, 3, 0, 1, '2026-01-01 09:00:00', 120.5),
  (900102, 'YZ202601010002', 7001, 0, 9001, 0, 1, 1, 3, 0, 1, '2026-01-01 09:30:00', 9);

insert or ignore into T_Ihp_Advice_Detail(id, adviceid, seqno, adviceSflag, type, ztMemo,
    feeclassid, AdviceType, qt, unit, packingRatio, jl, usage, frequencyid, dwhid, uprice,
    startdate, enddate, groupno, state, opterid, optdatetime, itemid) values
  (90010101, 900101, 1, 0, 0, '阿莫西林胶囊', 1, 1, 1, '盒', 24, 0.5, '1', 3, 1, 18.5,
   '2026-01-01 09:00:00', '2026-01-01 09:00:00', 91001, 0, 1, '2026-01-01 09:00:00', 1001),
  (90010102, 900101, 2, 0, 0, '布洛芬缓释胶囊', 1, 1, 1, '盒', 20, 0.3, '1', 2, 1, 22,
   '2026-01-01 09:00:00', '2026-01-01 09:00:00', 91002, 7, 1, '2026-01-01 09:00:00', 1002),
  (90010103, 900101, 3, 0, 0, '头孢克肟片', 1, 1, 1, '盒', 6, 0.1, '1', 2, 1, 26.8,
   '2026-01-01 09:00:00', '2026-01-01 09:00:00', 91003, 1, 1, '2026-01-01 09:00:00', 1003),
  (90010104, 900101, 4, 1, 1, '血常规', 7, 2, 1, '次', 1, 0, null, null, null, 20,
   '2026-01-01 09:00:00', '2026-01-01 09:00:00', 91004, 2, 1, '2026-01-01 09:00:00', 100),
  (90010105, 900101, 5, 0, 0, '复方甘草片', 1, 1, 1, '瓶', 100, 1, '1', 3, 1, 9.6,
   '2026-01-01 09:00:00', '2026-01-01 09:00:00', 91005, 6, 1, '2026-01-01 09:00:00', 1004),
  (90010106, 900101, 6, 0, 0, '葡萄糖注射液', 1, 1, 1, '袋', 1, 250, '2', 1, 1, 4.5,
   '2026-01-01 09:00:00', '2026-01-01 09:00:00', 91006, 5, 1, '2026-01-01 09:00:00', 1005),
  (90010107, 900101, 7, 1, 1, '胸部X线', 4, 2, 1, '次', 1, 0, null, null, null, 80,
   '2026-01-01 09:00:00', '2026-01-01 09:00:00', 91007, 8, 1, '2026-01-01 09:00:00', 101),
  (90010108, 900101, 8, 1, 2, '禁食', 0, 9, 0, '0', 0, 0, null, null, null, 0,
   '2026-01-01 09:00:00', '2026-01-01 09:00:00', 91008, 4, 1, '2026-01-01 09:00:00', 1),
  (90010109, 900101, 9, 1, 1, '一级护理', 8, 2, 1, '日', 1, 0, null, null, null, 28,
   '2026-01-01 09:00:00', '2026-01-01 09:00:00', 91009, 3, 1, '2026-01-01 09:00:00', 104),
  (90010201, 900102, 1, 0, 0, '葡萄糖注射液', 1, 1, 1, '袋', 1, 250, '2', 1, 1, 4.5,
   '2026-01-01 09:30:00', '2026-01-01 09:30:00', 91011, 0, 1, '2026-01-01 09:30:00', 1005),
  (90010202, 900102, 2, 0, 0, '阿莫西林胶囊', 1, 1, 1, '盒', 24, 0.5, '2', 1, 1, 18.5,
   '2026-01-01 09:30:00', '2026-01-01 09:30:00', 91011, 0, 1, '2026-01-01 09:30:00', 1001),
  (90010203, 900102, 3, 0, 2, '卧床休息', 0, 9, 0, '0', 0, 0, null, null, null, 0,
   '2026-01-01 09:30:00', '2026-01-01 09:30:00', 91012, 0, 1, '2026-01-01 09:30:00', 2);

-- The completed blood test was charged; the checked drug has a pending charge line.
insert or ignore into T_Ihp_Advice_Exe(id, advexeid, code, inid, patientid, adviceid,
    advicedetailid, seqno, AdviceType, type, itemid, feeclassid, qt, unit, packingratio,
    uprice, rtamt, realamt, dwhid, deptid, state, sflag, executeflag, opttime, opterid) values
  (90020001, 90030001, 'ZX0001', 9001, 7001, 900101, 90010104, 1, 2, 1, 100, 7, 1, '次', 1,
   20, 20, 20, null, 3, 1, 1, 1, '2026-01-01 10:00:00', 1),
  (90020002, 90030002, 'ZX0002', 9001, 7001, 900101, 90010103, 1, 1, 0, 1003, 1, 1, '盒', 6,
   26.8, 26.8, 26.8, 1, 3, 0, 0, 1, '2026-01-01 10:00:00', 1);

-- Order-grid templates: the administration-route lookup that a grid column names in its
-- dictionary ("appid=80601000_UsageLookup|classid=1102"), and the re-read of the drugs and
-- fee items of entry rows by their ids (keyed as item + "_" + type; the id lists come as one
-- text ",1,2,", so a typed value never makes a list of the statement).
insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('80601000_UsageLookup', 'UsageLookup', '80601000', '用法查找',
   '<sql><ButtonedEdit>ShowTitle=1|HideColCount=1|ShowIndex=1|DataIndex=0</ButtonedEdit><value>select code, name, pinyin from t_bas_code_detail where state = 0 and classid = #classid#</value><dynamic prepend="and"><param property="condition!=@null">(name like ''%'' + #condition# + ''%'' or pinyin like #condition# + ''%'')</param></dynamic><value>order by orderno, code</value></sql>', 1),
  ('80601000_ItemRefresh', 'ItemRefresh', '80601000', '医嘱项目刷新',
   '<sql><value>select cast(id as varchar(20)) + ''_0'' [_ChangedValue_id], name [名称], speccode [规格], uprice [单价] from T_Bas_Commodities_Dict where charindex('','' + cast(id as varchar(20)) + '','', #drugIDList#) > 0 union all select cast(id as varchar(20)) + ''_1'', name, speccode, uprice from T_Bas_Fee_Dict where charindex('','' + cast(id as varchar(20)) + '','', #feeIDList#) > 0</value></sql>', 2);
