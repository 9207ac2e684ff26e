-- The class trees of the goods: commodity classes under the three system roots (1 drugs,
-- 2 consumables, 3 materials; isdir empty marks a system class) and the drug classes,
-- whose older tree rows gain the dialog's columns (parentid follows PID). searchpath is
-- "0_" and the ids from the top down, each followed by "_"; the path procedures rebuild it.
create table if not exists T_Bas_Commodities_Class (
  id integer primary key autoincrement,
  code varchar(5) collate QELCI not null,
  name nvarchar(15) collate QELCI not null,
  parentid bigint not null default 0,
  scode varchar(1) not null default '',
  orderno varchar(5) not null default '',
  pinyin varchar(15) collate QELCI not null default '',
  wb varchar(15) collate QELCI not null default '',
  searchpath varchar(200) not null default '',
  itemtype int not null default 0,
  state int not null default 0,
  isdir varchar(1) not null default '1'
);
alter table T_Bas_Commodities_Class add column code varchar(5) collate QELCI not null default '';
alter table T_Bas_Commodities_Class add column name nvarchar(15) collate QELCI not null default '';
alter table T_Bas_Commodities_Class add column parentid bigint not null default 0;
alter table T_Bas_Commodities_Class add column scode varchar(1) not null default '';
alter table T_Bas_Commodities_Class add column orderno varchar(5) not null default '';
alter table T_Bas_Commodities_Class add column pinyin varchar(15) collate QELCI not null default '';
alter table T_Bas_Commodities_Class add column wb varchar(15) collate QELCI not null default '';
alter table T_Bas_Commodities_Class add column searchpath varchar(200) not null default '';
alter table T_Bas_Commodities_Class add column itemtype int not null default 0;
alter table T_Bas_Commodities_Class add column state int not null default 0;
alter table T_Bas_Commodities_Class add column isdir varchar(1) not null default '1';
create unique index if not exists ux_bas_commodities_class_code
  on T_Bas_Commodities_Class(code collate QELCI);

insert or ignore into T_Bas_Commodities_Class(id, code, name, parentid, orderno, pinyin, wb,
    searchpath, itemtype, isdir) values
  (1, '1', '药品', 0, '1', 'YP', 'AK', '0_1_', 0, ''),
  (2, '2', '卫材', 0, '2', 'WC', 'BS', '0_2_', 1, ''),
  (3, '3', '物资', 0, '3', 'WZ', 'TU', '0_3_', 2, ''),
  (11, '11', '西药', 1, '1', 'XY', 'SA', '0_1_11_', 0, '1'),
  (12, '12', '中成药', 1, '2', 'ZCY', 'KDA', '0_1_12_', 0, '1'),
  (13, '13', '中草药', 1, '3', 'ZCY', 'KAA', '0_1_13_', 0, '1'),
  (21, '21', '注射材料', 2, '1', 'ZSCL', 'ITSJ', '0_2_21_', 1, '1'),
  (22, '22', '敷料', 2, '2', 'FL', 'GO', '0_2_22_', 1, '1'),
  (31, '31', '办公用品', 3, '1', 'BGYP', 'LWEK', '0_3_31_', 2, '1');

alter table t_bas_drug_class add column parentid varchar(20) collate QELCI;
alter table t_bas_drug_class add column code varchar(5) collate QELCI;
alter table t_bas_drug_class add column scode varchar(1) not null default '';
alter table t_bas_drug_class add column pinyin varchar(15) collate QELCI not null default '';
alter table t_bas_drug_class add column wb varchar(15) collate QELCI not null default '';
alter table t_bas_drug_class add column searchpath varchar(200) not null default '';
update t_bas_drug_class set parentid = PID where parentid is null;
update t_bas_drug_class set code = ID where code is null;
create unique index if not exists ux_bas_drug_class_code on t_bas_drug_class(code collate QELCI);
update t_bas_drug_class set searchpath = coalesce((with recursive up(id, pid, path) as (
    select c.ID, c.PID, c.ID || '_' from t_bas_drug_class c where c.ID = t_bas_drug_class.ID
    union all
    select p.ID, p.PID, p.ID || '_' || up.path from up join t_bas_drug_class p on p.ID = up.pid
    limit 20)
  select '0_' || path from up where pid = '0'), '')
  where searchpath = '';
