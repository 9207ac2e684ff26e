-- Suppliers and signed units with their contacts, the commodity record's unit, usage and
-- stock-floor rows, and the warehouses of the master-data module: tables (codes unique),
-- supplier types (code class 61), warehouse types (98), the list and record templates, the
-- column dictionaries, the print styles, and the windows 80101000, 80102000 and 80105000
-- with their buttons for the administrator and the demo user.

create table if not exists T_Bas_Suppliers (
  id integer primary key autoincrement,
  code varchar(5) collate QELCI not null,
  name nvarchar(50) collate QELCI not null default '',
  state int not null default 0
);
alter table T_Bas_Suppliers add column name nvarchar(50) collate QELCI not null default '';
alter table T_Bas_Suppliers add column address nvarchar(50) not null default '';
alter table T_Bas_Suppliers add column class varchar(10) not null default '';
alter table T_Bas_Suppliers add column scode varchar(1) not null default '';
alter table T_Bas_Suppliers add column orderno varchar(2) not null default '';
alter table T_Bas_Suppliers add column pinyin varchar(50) collate QELCI not null default '';
alter table T_Bas_Suppliers add column wb varchar(50) collate QELCI not null default '';
alter table T_Bas_Suppliers add column insertid varchar(20) not null default '';
alter table T_Bas_Suppliers add column state int not null default 0;
create unique index if not exists ux_bas_suppliers_code on T_Bas_Suppliers(code collate QELCI);
create index if not exists ix_bas_suppliers_insertid on T_Bas_Suppliers(insertid);

create table if not exists T_Bas_Suppliers_linkman (
  id integer primary key autoincrement,
  suppliersid bigint not null default 0
);
alter table T_Bas_Suppliers_linkman add column name nvarchar(25) not null default '';
alter table T_Bas_Suppliers_linkman add column sex varchar(10) not null default '';
alter table T_Bas_Suppliers_linkman add column phoneno varchar(30) not null default '';
alter table T_Bas_Suppliers_linkman add column cellphoneno varchar(30) not null default '';
alter table T_Bas_Suppliers_linkman add column email varchar(50) not null default '';
alter table T_Bas_Suppliers_linkman add column fax varchar(30) not null default '';
alter table T_Bas_Suppliers_linkman add column memo nvarchar(60) not null default '';
alter table T_Bas_Suppliers_linkman add column flag varchar(1) not null default '0';
create index if not exists ix_bas_suppliers_linkman on T_Bas_Suppliers_linkman(suppliersid);

create table if not exists T_Bas_Signed_Unit (
  id integer primary key autoincrement,
  code varchar(6) collate QELCI not null,
  name nvarchar(50) collate QELCI not null default '',
  state int not null default 0
);
alter table T_Bas_Signed_Unit add column name nvarchar(50) collate QELCI not null default '';
alter table T_Bas_Signed_Unit add column scode varchar(1) not null default '';
alter table T_Bas_Signed_Unit add column address nvarchar(50) not null default '';
alter table T_Bas_Signed_Unit add column bank nvarchar(25) not null default '';
alter table T_Bas_Signed_Unit add column account varchar(23) not null default '';
alter table T_Bas_Signed_Unit add column email varchar(25) not null default '';
alter table T_Bas_Signed_Unit add column orderno varchar(2) not null default '';
alter table T_Bas_Signed_Unit add column pinyin varchar(50) collate QELCI not null default '';
alter table T_Bas_Signed_Unit add column wb varchar(50) collate QELCI not null default '';
alter table T_Bas_Signed_Unit add column memo nvarchar(60) not null default '';
alter table T_Bas_Signed_Unit add column insertid varchar(20) not null default '';
alter table T_Bas_Signed_Unit add column state int not null default 0;
create unique index if not exists ux_bas_signed_unit_code on T_Bas_Signed_Unit(code collate QELCI);
create index if not exists ix_bas_signed_unit_insertid on T_Bas_Signed_Unit(insertid);

create table if not exists T_Bas_Signed_Unit_linkman (
  id integer primary key autoincrement,
  signedunitid bigint not null default 0
);
alter table T_Bas_Signed_Unit_linkman add column name nvarchar(25) not null default '';
alter table T_Bas_Signed_Unit_linkman add column phoneno varchar(30) not null default '';
alter table T_Bas_Signed_Unit_linkman add column job nvarchar(25) not null default '';
alter table T_Bas_Signed_Unit_linkman add column memo nvarchar(60) not null default '';
alter table T_Bas_Signed_Unit_linkman add column flag varchar(1) not null default '0';
create index if not exists ix_bas_signed_unit_linkman on T_Bas_Signed_Unit_linkman(signedunitid);

-- The commodity record (one row per drug, consumable or material) and its child rows.
create table if not exists T_Bas_Commodities_Dict (
  id bigint primary key,
  code varchar(20) collate QELCI not null,
  name nvarchar(100) collate QELCI not null,
  state int not null default 0
);
alter table T_Bas_Commodities_Dict add column namelen int not null default 0;
alter table T_Bas_Commodities_Dict add column commoditiesclassid bigint not null default 0;
alter table T_Bas_Commodities_Dict add column formcode varchar(10) not null default '';
alter table T_Bas_Commodities_Dict add column typecode varchar(10) not null default '';
alter table T_Bas_Commodities_Dict add column drugclassid bigint not null default 0;
alter table T_Bas_Commodities_Dict add column feeclassid bigint not null default 1;
alter table T_Bas_Commodities_Dict add column packingratio numeric(18,4) not null default 1;
alter table T_Bas_Commodities_Dict add column baseunitcode varchar(20) not null default '';
alter table T_Bas_Commodities_Dict add column packingunitcode varchar(20) not null default '';
alter table T_Bas_Commodities_Dict add column dosageunitcode varchar(20) not null default '';
alter table T_Bas_Commodities_Dict add column dosage numeric(18,4) not null default 1;
alter table T_Bas_Commodities_Dict add column jlxs numeric(18,4) not null default 1;
alter table T_Bas_Commodities_Dict add column speccode nvarchar(60) not null default '';
alter table T_Bas_Commodities_Dict add column stockminnum int not null default 0;
alter table T_Bas_Commodities_Dict add column shelflifeno int not null default 0;
alter table T_Bas_Commodities_Dict add column producearea nvarchar(30) not null default '';
alter table T_Bas_Commodities_Dict add column EBL nvarchar(60) not null default '';
alter table T_Bas_Commodities_Dict add column DQS nvarchar(60) not null default '';
alter table T_Bas_Commodities_Dict add column GMP nvarchar(60) not null default '';
alter table T_Bas_Commodities_Dict add column Other nvarchar(60) not null default '';
alter table T_Bas_Commodities_Dict add column socode varchar(10) not null default '';
alter table T_Bas_Commodities_Dict add column basecode varchar(30) not null default '';
alter table T_Bas_Commodities_Dict add column baseflag varchar(1) not null default '0';
alter table T_Bas_Commodities_Dict add column otcflag varchar(1) not null default '0';
alter table T_Bas_Commodities_Dict add column zzyflag varchar(1) not null default '0';
alter table T_Bas_Commodities_Dict add column tx varchar(1) not null default '0';
alter table T_Bas_Commodities_Dict add column tnamelist nvarchar(500) not null default '';
alter table T_Bas_Commodities_Dict add column tpinyinlist varchar(500) not null default '';
alter table T_Bas_Commodities_Dict add column twblist varchar(500) not null default '';
alter table T_Bas_Commodities_Dict add column scode varchar(1) not null default '';
alter table T_Bas_Commodities_Dict add column pinyin varchar(50) collate QELCI not null default '';
alter table T_Bas_Commodities_Dict add column wb varchar(50) collate QELCI not null default '';
alter table T_Bas_Commodities_Dict add column memo nvarchar(1000) not null default '';
alter table T_Bas_Commodities_Dict add column itemtype int not null default 0;
alter table T_Bas_Commodities_Dict add column insertid varchar(20) not null default '';
alter table T_Bas_Commodities_Dict add column mzdj varchar(20) not null default '';
alter table T_Bas_Commodities_Dict add column gzypdj varchar(20) not null default '';
alter table T_Bas_Commodities_Dict add column sjdj varchar(20) not null default '';
alter table T_Bas_Commodities_Dict add column kssdj varchar(20) not null default '';
alter table T_Bas_Commodities_Dict add column kjypcf varchar(20) not null default '';
alter table T_Bas_Commodities_Dict add column kjypjl varchar(20) not null default '';
alter table T_Bas_Commodities_Dict add column state int not null default 0;
create index if not exists ix_bas_commodities_dict_insertid on T_Bas_Commodities_Dict(insertid);

create table if not exists T_Bas_Drug_Price (
  id integer primary key autoincrement,
  drugid bigint not null default 0
);
alter table T_Bas_Drug_Price add column unit varchar(20) not null default '';
alter table T_Bas_Drug_Price add column uprice numeric(18,4) not null default 0;
alter table T_Bas_Drug_Price add column cprice numeric(18,4) not null default 0;
alter table T_Bas_Drug_Price add column mprice numeric(18,4) not null default 0;
alter table T_Bas_Drug_Price add column packingratio numeric(18,4) not null default 1;
alter table T_Bas_Drug_Price add column state int not null default 0;
alter table T_Bas_Drug_Price add column producearea nvarchar(30) not null default '';
alter table T_Bas_Drug_Price add column approvalno nvarchar(60) not null default '';
alter table T_Bas_Drug_Price add column permitmentno nvarchar(60) not null default '';
alter table T_Bas_Drug_Price add column memo nvarchar(100) not null default '';
alter table T_Bas_Drug_Price add column flag int not null default 0;
alter table T_Bas_Drug_Price add column insertid varchar(20) not null default '';
create index if not exists ix_bas_drug_price_drug on T_Bas_Drug_Price(drugid);
create index if not exists ix_bas_drug_price_insertid on T_Bas_Drug_Price(insertid);
drop view if exists V_Bas_Drug_Price;
create view V_Bas_Drug_Price as
  select p.id, p.drugid, p.unit, u.name unitname, p.uprice, p.cprice, p.mprice, p.packingratio,
    p.state, p.producearea, p.approvalno, p.permitmentno, p.memo, p.flag, p.insertid
  from T_Bas_Drug_Price p left join T_Bas_code_detail u on u.classid = 7 and u.code = p.unit;

create table if not exists T_Bas_Drug_Usage (
  drugid bigint primary key
);
alter table T_Bas_Drug_Usage add column skintestflag varchar(2);
alter table T_Bas_Drug_Usage add column usage varchar(20);
alter table T_Bas_Drug_Usage add column wayid varchar(20);
alter table T_Bas_Drug_Usage add column footnote varchar(20);
alter table T_Bas_Drug_Usage add column frequencyid bigint;
alter table T_Bas_Drug_Usage add column orderno varchar(10) not null default '0';
alter table T_Bas_Drug_Usage add column insertid varchar(20) not null default '';

create table if not exists T_Bas_Drug_Warehouse_Stockminnum (
  id integer primary key autoincrement,
  goodsid bigint not null default 0
);
alter table T_Bas_Drug_Warehouse_Stockminnum add column Warehouse bigint not null default 0;
alter table T_Bas_Drug_Warehouse_Stockminnum add column Stockminnum numeric(18,4) not null default 0;
alter table T_Bas_Drug_Warehouse_Stockminnum add column StockConstant numeric(18,4) not null default 0;
alter table T_Bas_Drug_Warehouse_Stockminnum add column insertid varchar(20) not null default '';
create index if not exists ix_bas_drug_wh_stockminnum on T_Bas_Drug_Warehouse_Stockminnum(goodsid);

-- Warehouses: the id of a new one is a key of the host (the table has no identity column).
create table if not exists T_Bas_Drug_Warehouse (
  id bigint primary key,
  code varchar(20) collate QELCI not null,
  name nvarchar(60) not null,
  state int not null default 0
);
alter table T_Bas_Drug_Warehouse add column name nvarchar(60) not null default '';
alter table T_Bas_Drug_Warehouse add column scode varchar(1) not null default '';
alter table T_Bas_Drug_Warehouse add column orderno varchar(5) not null default '';
alter table T_Bas_Drug_Warehouse add column itemtype int not null default 0;
alter table T_Bas_Drug_Warehouse add column recipetype varchar(10) not null default '9';
alter table T_Bas_Drug_Warehouse add column lotnoflag int not null default 0;
alter table T_Bas_Drug_Warehouse add column negativeflag int not null default 1;
alter table T_Bas_Drug_Warehouse add column classlist varchar(500) not null default '';
alter table T_Bas_Drug_Warehouse add column supplierlist varchar(500) not null default '';
alter table T_Bas_Drug_Warehouse add column pinyin varchar(50) collate QELCI not null default '';
alter table T_Bas_Drug_Warehouse add column wb varchar(60) collate QELCI not null default '';
alter table T_Bas_Drug_Warehouse add column state int not null default 0;
create unique index if not exists ux_bas_drug_warehouse_code on T_Bas_Drug_Warehouse(code collate QELCI);
drop view if exists V_Bas_Drug_Warehouse;
create view V_Bas_Drug_Warehouse as
  select w.id, w.code, w.name, w.scode, w.orderno, w.itemtype, k.name itemtypename,
    w.recipetype, case when w.recipetype = '9' then '全部' else r.name end recipetypename,
    w.lotnoflag, w.negativeflag, w.classlist, w.supplierlist, w.pinyin, w.wb, w.state
  from T_Bas_Drug_Warehouse w
  left join T_Bas_code_detail k on k.classid = 98 and k.code = cast(w.itemtype as varchar(10))
  left join T_Bas_code_detail r on r.classid = 26 and r.code = w.recipetype;

create table if not exists T_Sys_Role_Dwh (
  roleid bigint not null,
  dwhid bigint not null,
  primary key (roleid, dwhid)
);

insert or ignore into T_Sys_Pinyin(letter, py1, wb) values
  ('供', 'G', 'WAWY'), ('应', 'Y', 'YID'), ('商', 'S', 'UMWK'), ('医', 'Y', 'ATDI'),
  ('药', 'Y', 'AXQY'), ('公', 'G', 'WCU'), ('司', 'S', 'NGKD'), ('器', 'Q', 'KKDK'),
  ('械', 'X', 'SAAH'), ('签', 'Q', 'TWGI'), ('约', 'Y', 'XQYY'), ('单', 'D', 'UJFJ'),
  ('位', 'W', 'WUG'), ('保', 'B', 'WKSY'), ('险', 'X', 'BWGI'), ('仓', 'C', 'WBB'),
  ('库', 'K', 'YLK'), ('材', 'C', 'SFTT'), ('物', 'W', 'TRQR'), ('资', 'Z', 'UQWM'),
  ('西', 'X', 'SGHG'), ('房', 'F', 'YNYV');

-- Under the general group, where the code-list file puts every class of its own.
insert or ignore into t_bas_code_class(id, name, pid, type, orderno) values
  (61, '供应商类型', 90001, 1, 61),
  (98, '仓库类型', 90001, 1, 98);
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, pinyin, wb, orderno) values
  (13, '1', '男', '', '', 'N', 'L', 1),
  (13, '2', '女', '', '', 'N', 'V', 2),
  (61, '1', '药品供应商', '', '', 'YPGYS', 'AKWYU', 1),
  (61, '2', '器械供应商', '', '', 'QXGYS', 'KSWYU', 2),
  (98, '0', '药品仓库', '', '', 'YPCK', 'AKWY', 1),
  (98, '1', '卫材仓库', '', '', 'WCCK', 'BSWY', 2),
  (98, '2', '物资仓库', '', '', 'WZCK', 'TUWY', 3),
  (26, '0', '中草药', '', '', 'ZCY', 'KAA', 1),
  (26, '1', '西药', '', '', 'XY', 'SA', 2);

insert into T_Bas_Suppliers(code, name, address, class, scode, orderno, pinyin, wb, insertid)
  select * from (values
    ('00001', '华东医药公司', '杭州', '1', 'H', '1', 'HDYYGS', '', ''),
    ('00002', '康泰器械公司', '上海', '2', 'K', '2', 'KTQXGS', '', '')) v
  where not exists (select 1 from T_Bas_Suppliers s where s.code = v.column1);
insert into T_Bas_Suppliers_linkman(suppliersid, name, sex, phoneno, cellphoneno, email, fax, memo,
    flag)
  select s.id, '王经理', '1', '13800000001', '0571-0000001', '', '', '', '1'
  from T_Bas_Suppliers s where s.code = '00001'
    and not exists (select 1 from T_Bas_Suppliers_linkman l where l.suppliersid = s.id);
insert into T_Bas_Signed_Unit(code, name, scode, address, bank, account, email, orderno, pinyin, wb,
    memo, insertid)
  select * from (values
    ('000001', '平安保险公司', 'P', '深圳', '工商银行', '6222 0000 0000 0001', '', '1', 'PABXGS', '',
     '', '')) v
  where not exists (select 1 from T_Bas_Signed_Unit s where s.code = v.column1);

-- Warehouses of the three kinds; warehouse 1 holds stock.
update T_Bas_Drug_Warehouse set itemtype = 0, classlist = '1,11,12,13', supplierlist = '1,'
  where id = 1 and supplierlist = '';
insert or ignore into T_Bas_Drug_Warehouse(id, code, name, itemtype, recipetype, lotnoflag,
    negativeflag, classlist, supplierlist, pinyin, wb, state) values
  (3, '03', '卫材库', 1, '9', 0, 1, '2,21,22', '2,', 'WCK', '', 0),
  (4, '04', '物资库', 2, '9', 1, 1, '3,31', '', 'WZK', '', 0);
insert or ignore into T_Sys_Role_Dwh(roleid, dwhid) values (1, 3), (1, 4), (3, 3), (3, 4);

insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('fSupplierView_sg', 'sg', 'fSupplierView', '供应商家',
   '<sql><title>供应商家</title><param property="isCount=0" issub="1"><value>select top #PageSize# id, code, name, classname, linkname, phoneno, cellphoneno, address, scode, orderno, pinyin, wb from (select row_number() over (order by s.orderno, s.code) rownum, s.id, s.code, s.name, c.name classname, l.name linkname, l.phoneno, l.cellphoneno, s.address, s.scode, s.orderno, s.pinyin, s.wb from T_Bas_Suppliers s left join T_Bas_code_detail c on c.classid = 61 and c.code = s.class left join T_Bas_Suppliers_linkman l on l.suppliersid = s.id and l.flag = ''1'' where s.state = #state#</value><dynamic prepend="and"><param property="condition!=@null">(s.code like ''#condition#%'' or s.name like ''%#condition#%'' or s.pinyin like ''#condition#%'' or s.wb like ''#condition#%'')</param></dynamic><value>) d where rownum &gt; (#PageNumber# - 1) * #PageSize# order by rownum</value></param><param property="isCount=1" issub="1"><value>select count(*) count from T_Bas_Suppliers s where s.state = #state#</value><dynamic prepend="and"><param property="condition!=@null">(s.code like ''#condition#%'' or s.name like ''%#condition#%'' or s.pinyin like ''#condition#%'' or s.wb like ''#condition#%'')</param></dynamic></param></sql>', 1),
  ('fSupplierModifyEdt_fm', 'fm', 'fSupplierModifyEdt', '供应商信息',
   '<sql><title>供应商信息</title><value>select id, code, name, scode, orderno, address, class, wb, pinyin from T_Bas_Suppliers where id = #id#</value></sql>', 1),
  ('fSupplierModifyDef_fm', 'fm', 'fSupplierModifyDef', '供应商联系人',
   '<sql><title>供应商联系人</title><value>select name, email, fax, memo, cellphoneno, phoneno, sex sexcode from T_Bas_Suppliers_linkman where suppliersid = #id# and flag = ''1'' order by id</value></sql>', 1),
  ('fSupplierModifySG_fm', 'fm', 'fSupplierModifySG', '供应商联系人列表',
   '<sql><title>供应商联系人列表</title><value>select l.id, l.name, l.sex sexcode, s.name sexname, l.phoneno, l.cellphoneno, l.email, l.fax, l.memo, l.flag from T_Bas_Suppliers_linkman l left join T_Bas_code_detail s on s.classid = 13 and s.code = l.sex where l.suppliersid = #id# and l.flag &lt;&gt; ''1'' order by l.id</value></sql>', 1),
  ('fSignedUnitView_sg', 'sg', 'fSignedUnitView', '签约单位',
   '<sql><title>签约单位</title><param property="isCount=0" issub="1"><value>select top #PageSize# id, code, name, address, bank, account, email, linkman, linkphoneno, scode, orderno, pinyin, wb, memo from (select row_number() over (order by u.orderno, u.code) rownum, u.id, u.code, u.name, u.address, u.bank, u.account, u.email, (select top 1 l.name from T_Bas_Signed_Unit_linkman l where l.signedunitid = u.id order by l.flag, l.id) linkman, (select top 1 l.phoneno from T_Bas_Signed_Unit_linkman l where l.signedunitid = u.id order by l.flag, l.id) linkphoneno, u.scode, u.orderno, u.pinyin, u.wb, u.memo from T_Bas_Signed_Unit u where u.state = #state#</value><dynamic prepend="and"><param property="condition!=@null">(u.code like ''#condition#%'' or u.name like ''%#condition#%'' or u.pinyin like ''#condition#%'' or u.wb like ''#condition#%'')</param></dynamic><value>) d where rownum &gt; (#PageNumber# - 1) * #PageSize# order by rownum</value></param><param property="isCount=1" issub="1"><value>select count(*) count from T_Bas_Signed_Unit u where u.state = #state#</value><dynamic prepend="and"><param property="condition!=@null">(u.code like ''#condition#%'' or u.name like ''%#condition#%'' or u.pinyin like ''#condition#%'' or u.wb like ''#condition#%'')</param></dynamic></param></sql>', 1),
  ('fSignedUnitView_fm', 'fm', 'fSignedUnitView', '签约单位信息',
   '<sql><title>签约单位信息</title><value>select u.id, u.code, u.name, u.scode, u.address, u.bank, u.account, u.email, u.orderno, u.pinyin, u.wb, u.memo, isnull(l.name, '''') linkman, isnull(l.job, '''') linkjob, isnull(l.phoneno, '''') linkphoneno, isnull(l.memo, '''') linkmemo from T_Bas_Signed_Unit u left join T_Bas_Signed_Unit_linkman l on l.id = (select min(id) from T_Bas_Signed_Unit_linkman where signedunitid = u.id and flag = ''0'') where u.id = #id#</value></sql>', 1),
  ('fSignedUnitlinkmanView_sg', 'sg', 'fSignedUnitlinkmanView', '签约单位联系人',
   '<sql><title>签约单位联系人</title><value>select id, name, phoneno, job, memo, flag from T_Bas_Signed_Unit_linkman where signedunitid = #id# and id &lt;&gt; isnull((select min(id) from T_Bas_Signed_Unit_linkman where signedunitid = #id# and flag = ''0''), 0) order by id</value></sql>', 1),
  ('fSupplierViewPrintSql_1', '1', 'fSupplierViewPrintSql', '供应商目录',
   '<sql><title>供应商目录</title><value>select s.code 编号, s.name 名称, s.address 地址 from T_Bas_Suppliers s where s.state = #state# order by s.orderno, s.code</value></sql>', 1),
  ('fSignedUnitViewPrintSql_1', '1', 'fSignedUnitViewPrintSql', '签约单位目录',
   '<sql><title>签约单位目录</title><value>select u.code 编号, u.name 名称, u.bank 开户银行, u.account 银行账号 from T_Bas_Signed_Unit u where u.state = #state# order by u.orderno, u.code</value></sql>', 1),
  ('fDrugWhView_sg', 'sg', 'fDrugWhView', '仓库管理',
   '<sql><title>仓库管理</title><param property="isCount=0" issub="1"><value>select top #PageSize# id, code, name, itemtypename, recipetypename, lotnoname, negativename, scode, orderno, pinyin, wb from (select row_number() over (order by w.orderno, w.code) rownum, w.id, w.code, w.name, w.itemtypename, w.recipetypename, case when w.lotnoflag = 0 then ''是'' else ''否'' end lotnoname, case when w.negativeflag = 0 then ''是'' else ''否'' end negativename, w.scode, w.orderno, w.pinyin, w.wb from V_Bas_Drug_Warehouse w where w.state = #state# and w.itemtype = #ItemType#</value><dynamic prepend="and"><param property="condition!=@null">(w.code like ''#condition#%'' or w.name like ''%#condition#%'' or w.pinyin like ''#condition#%'' or w.wb like ''#condition#%'')</param></dynamic><value>) d where rownum &gt; (#PageNumber# - 1) * #PageSize# order by rownum</value></param><param property="isCount=1" issub="1"><value>select count(*) count from V_Bas_Drug_Warehouse w where w.state = #state# and w.itemtype = #ItemType#</value><dynamic prepend="and"><param property="condition!=@null">(w.code like ''#condition#%'' or w.name like ''%#condition#%'' or w.pinyin like ''#condition#%'' or w.wb like ''#condition#%'')</param></dynamic></param></sql>', 1),
  ('fDrugWhModify_fm', 'fm', 'fDrugWhModify', '仓库信息',
   '<sql><title>仓库信息</title><value>select id, code, name, scode, orderno, itemtype, recipetype, lotnoflag, negativeflag, classlist, supplierlist, pinyin, wb from T_Bas_Drug_Warehouse where id = #id#</value></sql>', 1),
  ('fWarehouseClass_sql', 'sql', 'fWarehouseClass', '仓库在用分类',
   '<sql><title>仓库在用分类</title><value>select top 1 s.goodsid from T_Stk_Stock s join T_Bas_Commodities_Dict c on c.id = s.goodsid where s.dwhId = #dwhid# and c.commoditiesclassid = #commoditiesclassid#</value></sql>', 1),
  ('fDrugWhViewPrintSql_1', '1', 'fDrugWhViewPrintSql', '仓库目录',
   '<sql><title>仓库目录</title><value>select w.code 编号, w.name 名称, w.itemtypename 类型 from V_Bas_Drug_Warehouse w where w.state = #state# and w.itemtype = #ItemType# order by w.orderno, w.code</value></sql>', 1);

insert or ignore into t_sys_app_master(id, appcode, code, name, printName, DictPCode, DetailPCode,
    DetailIDList, type, orderno) values
  ('fSupplierViewPrint_1', 'fSupplierViewPrint', '1', '供应商目录', '列表.fr3', '',
   'fSupplierViewPrintSql', '', 0, 1),
  ('fSignedUnitViewPrint_1', 'fSignedUnitViewPrint', '1', '签约单位目录', '列表.fr3', '',
   'fSignedUnitViewPrintSql', '', 0, 1),
  ('fDrugWhViewPrint_1', 'fDrugWhViewPrint', '1', '仓库目录', '列表.fr3', '',
   'fDrugWhViewPrintSql', '', 0, 1);

-- Column dictionaries: (table, order, field, type, length, width, caption, use state, SQL,
-- align). Use state -1 hidden, 1 editable, 2 shown.
insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name,
    f_DataType, f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState,
    f_SQL, f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState)
  select v.column1, v.column1, v.column2, v.column2 * 10, v.column3, v.column4, v.column5,
    v.column6, '', '', '', v.column7, v.column8, v.column9, '', '', v.column10, '', '',
    v.column2 * 10, v.column7, v.column10, v.column6, v.column8
  from (values
    ('T_Bas_Suppliers', 1, 'id', 'bigint', '', '0', 'id', '-1', '', '1'),
    ('T_Bas_Suppliers', 2, 'code', 'varchar', '5', '60', '编号', '2', '', '0'),
    ('T_Bas_Suppliers', 3, 'name', 'nvarchar', '50', '160', '名称', '2', '', '0'),
    ('T_Bas_Suppliers', 4, 'classname', 'nvarchar', '30', '90', '类型', '2', '', '0'),
    ('T_Bas_Suppliers', 5, 'linkname', 'nvarchar', '25', '70', '联系人', '2', '', '0'),
    ('T_Bas_Suppliers', 6, 'phoneno', 'varchar', '30', '100', '移动电话', '2', '', '0'),
    ('T_Bas_Suppliers', 7, 'cellphoneno', 'varchar', '30', '100', '固定电话', '2', '', '0'),
    ('T_Bas_Suppliers', 8, 'address', 'nvarchar', '50', '140', '地址', '2', '', '0'),
    ('T_Bas_Suppliers', 9, 'scode', 'varchar', '1', '40', '简码', '2', '', '0'),
    ('T_Bas_Suppliers', 10, 'orderno', 'varchar', '2', '50', '排序号', '2', '', '0'),
    ('T_Bas_Suppliers', 11, 'pinyin', 'varchar', '50', '80', '拼音', '2', '', '0'),
    ('T_Bas_Suppliers', 12, 'wb', 'varchar', '50', '80', '五笔', '2', '', '0'),
    ('T_Bas_Suppliers_linkman', 1, 'id', 'bigint', '', '0', 'id', '-1', '', '1'),
    ('T_Bas_Suppliers_linkman', 2, 'name', 'nvarchar', '25', '80', '联系人', '1', '', '0'),
    ('T_Bas_Suppliers_linkman', 3, 'sexcode', 'varchar', '10', '0', '性别编号', '-1', '', '0'),
    ('T_Bas_Suppliers_linkman', 4, 'sexname', 'nvarchar', '10', '50', '性别', '1',
     'select code sexcode,name sexname from  t_bas_code_detail where classid =13 and state =0', '0'),
    ('T_Bas_Suppliers_linkman', 5, 'phoneno', 'varchar', '30', '100', '移动电话', '1', '', '0'),
    ('T_Bas_Suppliers_linkman', 6, 'cellphoneno', 'varchar', '30', '100', '固定电话', '1', '', '0'),
    ('T_Bas_Suppliers_linkman', 7, 'email', 'varchar', '50', '110', '邮件', '1', '', '0'),
    ('T_Bas_Suppliers_linkman', 8, 'fax', 'varchar', '30', '90', '传真', '1', '', '0'),
    ('T_Bas_Suppliers_linkman', 9, 'memo', 'nvarchar', '60', '120', '说明', '1', '', '0'),
    ('T_Bas_Suppliers_linkman', 10, 'flag', 'varchar', '1', '50', '默认', '1', '', '2'),
    ('T_Bas_Signed_Unit', 1, 'id', 'bigint', '', '0', 'id', '-1', '', '1'),
    ('T_Bas_Signed_Unit', 2, 'code', 'varchar', '6', '60', '编号', '2', '', '0'),
    ('T_Bas_Signed_Unit', 3, 'name', 'nvarchar', '50', '160', '单位名称', '2', '', '0'),
    ('T_Bas_Signed_Unit', 4, 'address', 'nvarchar', '50', '140', '地址', '2', '', '0'),
    ('T_Bas_Signed_Unit', 5, 'bank', 'nvarchar', '25', '100', '开户银行', '2', '', '0'),
    ('T_Bas_Signed_Unit', 6, 'account', 'varchar', '23', '160', '银行账号', '2', '', '0'),
    ('T_Bas_Signed_Unit', 7, 'linkman', 'nvarchar', '25', '70', '联系人', '2', '', '0'),
    ('T_Bas_Signed_Unit', 8, 'linkphoneno', 'varchar', '30', '100', '联系电话', '2', '', '0'),
    ('T_Bas_Signed_Unit', 9, 'email', 'varchar', '25', '110', '电子邮件', '2', '', '0'),
    ('T_Bas_Signed_Unit', 10, 'scode', 'varchar', '1', '40', '简码', '2', '', '0'),
    ('T_Bas_Signed_Unit', 11, 'orderno', 'varchar', '2', '50', '排序号', '2', '', '0'),
    ('T_Bas_Signed_Unit', 12, 'pinyin', 'varchar', '50', '80', '拼音', '2', '', '0'),
    ('T_Bas_Signed_Unit', 13, 'memo', 'nvarchar', '60', '120', '说明', '2', '', '0'),
    ('T_Bas_Signed_Unit_linkman', 1, 'id', 'bigint', '', '0', 'id', '-1', '', '1'),
    ('T_Bas_Signed_Unit_linkman', 2, 'name', 'nvarchar', '25', '90', '联系人', '1', '', '0'),
    ('T_Bas_Signed_Unit_linkman', 3, 'phoneno', 'varchar', '30', '110', '联系电话', '1', '', '0'),
    ('T_Bas_Signed_Unit_linkman', 4, 'job', 'nvarchar', '25', '90', '职务', '1', '', '0'),
    ('T_Bas_Signed_Unit_linkman', 5, 'memo', 'nvarchar', '60', '150', '联系备注', '1', '', '0'),
    ('T_Bas_Signed_Unit_linkman', 6, 'flag', 'varchar', '1', '50', '标志', '1', '', '2'),
    ('T_Bas_Drug_Warehouse', 1, 'id', 'bigint', '', '0', 'id', '-1', '', '1'),
    ('T_Bas_Drug_Warehouse', 2, 'code', 'varchar', '5', '60', '编号', '2', '', '0'),
    ('T_Bas_Drug_Warehouse', 3, 'name', 'nvarchar', '15', '120', '名称', '2', '', '0'),
    ('T_Bas_Drug_Warehouse', 4, 'itemtypename', 'nvarchar', '20', '80', '仓库类型', '2', '', '0'),
    ('T_Bas_Drug_Warehouse', 5, 'recipetypename', 'nvarchar', '20', '80', '类型', '2', '', '0'),
    ('T_Bas_Drug_Warehouse', 6, 'lotnoname', 'nvarchar', '2', '110', '批号/有效期/产地', '2', '', '2'),
    ('T_Bas_Drug_Warehouse', 7, 'negativename', 'nvarchar', '2', '80', '负库存', '2', '', '2'),
    ('T_Bas_Drug_Warehouse', 8, 'scode', 'varchar', '1', '40', '简码', '2', '', '0'),
    ('T_Bas_Drug_Warehouse', 9, 'orderno', 'varchar', '5', '50', '排序号', '2', '', '0'),
    ('T_Bas_Drug_Warehouse', 10, 'pinyin', 'varchar', '15', '80', '拼音', '2', '', '0'),
    ('fDrugWhSG', 1, 'id', 'bigint', '', '40', 'id', '2', '', '1'),
    ('fDrugWhSG', 2, 'code', 'varchar', '5', '60', '编号', '2', '', '0'),
    ('fDrugWhSG', 3, 'name', 'nvarchar', '50', '180', '供应商', '2', '', '0')) v;

-- The windows under "系统管理" and their buttons (rights checked inside them).
insert or ignore into t_sys_app_master(id, appcode, name) values ('BAS', 'BAS', '基础数据');
insert or ignore into t_sys_privilege(id, code, name, parentid, pcode, appcode, orderno, type) values
  (80101000, 80101000, '供应商家', 80100000, 80100000, 'BAS', 101, 1),
  (80101001, 80101001, '供应商新增', 80101000, 80101000, 'BAS', 102, 2),
  (80101002, 80101002, '供应商修改', 80101000, 80101000, 'BAS', 103, 2),
  (80101003, 80101003, '供应商停用启用', 80101000, 80101000, 'BAS', 104, 2),
  (80101004, 80101004, '供应商导入', 80101000, 80101000, 'BAS', 105, 2),
  (80101005, 80101005, '供应商导出', 80101000, 80101000, 'BAS', 106, 2),
  (80101006, 80101006, '供应商打印', 80101000, 80101000, 'BAS', 107, 2),
  (80101007, 80101007, '供应商刷新', 80101000, 80101000, 'BAS', 108, 2),
  (80101008, 80101008, '供应商显示列', 80101000, 80101000, 'BAS', 109, 2),
  (80101101, 80101101, '仓库快捷增加供应商', 80105000, 80105000, 'BAS', 110, 2),
  (80102000, 80102000, '签约单位', 80100000, 80100000, 'BAS', 111, 1),
  (80102001, 80102001, '签约单位新增', 80102000, 80102000, 'BAS', 112, 2),
  (80102002, 80102002, '签约单位修改', 80102000, 80102000, 'BAS', 113, 2),
  (80102003, 80102003, '签约单位停用启用', 80102000, 80102000, 'BAS', 114, 2),
  (80102004, 80102004, '签约单位导入', 80102000, 80102000, 'BAS', 115, 2),
  (80102005, 80102005, '签约单位导出', 80102000, 80102000, 'BAS', 116, 2),
  (80102006, 80102006, '签约单位打印', 80102000, 80102000, 'BAS', 117, 2),
  (80102007, 80102007, '签约单位刷新', 80102000, 80102000, 'BAS', 118, 2),
  (80102008, 80102008, '签约单位显示列', 80102000, 80102000, 'BAS', 119, 2),
  (80102101, 80102101, '快捷增加签约单位', 80102000, 80102000, 'BAS', 120, 2),
  (80105000, 80105000, '仓库管理', 80100000, 80100000, 'BAS', 121, 1),
  (80105001, 80105001, '仓库新增', 80105000, 80105000, 'BAS', 122, 2),
  (80105002, 80105002, '仓库修改', 80105000, 80105000, 'BAS', 123, 2),
  (80105003, 80105003, '仓库停用启用', 80105000, 80105000, 'BAS', 124, 2),
  (80105004, 80105004, '仓库导入', 80105000, 80105000, 'BAS', 125, 2),
  (80105005, 80105005, '仓库导出', 80105000, 80105000, 'BAS', 126, 2),
  (80105006, 80105006, '仓库打印', 80105000, 80105000, 'BAS', 127, 2),
  (80105007, 80105007, '仓库刷新', 80105000, 80105000, 'BAS', 128, 2),
  (80105008, 80105008, '仓库显示列', 80105000, 80105000, 'BAS', 129, 2),
  (80124101, 80124101, '仓库快捷增加分类', 80105000, 80105000, 'BAS', 130, 2);
update t_sys_privilege set type = 1, parentid = 80100000, pcode = 80100000
  where id in (80101000, 80102000, 80105000) and type <> 1;
update t_sys_privilege set type = 2
  where id in (80101101, 80102101, 80124101) and type <> 2;
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag)
  select r.roleid, p.id, 1
  from t_sys_privilege p, (select 1 roleid union all select 3) r
  where p.id in (80100000, 80101000, 80101001, 80101002, 80101003, 80101004, 80101005, 80101006,
    80101007, 80101008, 80101101, 80102000, 80102001, 80102002, 80102003, 80102004, 80102005,
    80102006, 80102007, 80102008, 80102101, 80105000, 80105001, 80105002, 80105003, 80105004,
    80105005, 80105006, 80105007, 80105008, 80124101);
