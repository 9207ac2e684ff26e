-- The drug dictionary: the drug columns of the commodity record and its unit, usage and
-- stock-floor rows, the usages (65 Chinese-medicine, 66 Western routes), the decoction
-- footnotes (67), the service objects of drugs (123), the drug grades, fifty drugs with
-- prices, usages and floors (ids 1010000-1010049), a prescription waiting to be dispensed
-- that keeps drug 1010000 in use, the templates, the column dictionaries, the print style
-- and the window 80121000 with its rights.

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

alter table T_Bas_Drug_Warehouse add column itemtype int not null default 0;
alter table T_Bas_Frequency add column type varchar(10) not null default '1';
alter table T_Bas_Fee_Class add column sotype int not null default 0;
alter table T_Bas_Commodities_Class add column searchpath varchar(200) not null default '';
alter table T_Bas_Commodities_Class add column itemtype int not null default 0;
alter table t_bas_drug_class add column parentid varchar(20) collate QELCI;
alter table t_bas_drug_class add column searchpath varchar(200) not null default '';

-- Prescriptions waiting to be dispensed: a drug on one of them keeps its packing ratio.
create table if not exists T_Cli_Recipe_StayDispense (
  id integer primary key autoincrement,
  recipeid bigint not null default 0,
  itemid bigint not null default 0,
  qt numeric(18,4) not null default 0,
  dispensed int not null default 0
);
create index if not exists ix_cli_recipe_stay_item on T_Cli_Recipe_StayDispense(itemid);

-- Code classes: 65 Chinese-medicine usages, 66 Western routes, 67 footnotes, 123 service
-- objects of drugs (the units of drugs, value 0, and of everything, 4, are there already).
insert or ignore into t_bas_code_class(id, name, pid, type, orderno) values
  (65, '中药用法', 90002, 1, 65),
  (66, '西药用法', 90002, 1, 66),
  (67, '煎法脚注', 90002, 1, 67),
  (123, '药品服务对象', 90002, 1, 123);
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, pinyin, wb, orderno) values
  (65, '1', '水煎服', '', '', 'SJF', 'IUE', 1),
  (65, '2', '冲服', '', '', 'CF', 'UE', 2),
  (66, '1', '口服', '', '', 'KF', 'KE', 1),
  (66, '2', '静脉滴注', '', '', 'JMDZ', 'GEIA', 2),
  (66, '3', '肌肉注射', '', '', 'JRZS', 'EMIT', 3),
  (67, '1', '先煎', '', '', 'XJ', 'TU', 1),
  (67, '2', '后下', '', '', 'HX', 'RG', 2),
  (123, '1', '门诊', '', '', 'MZ', 'UY', 1),
  (123, '2', '住院', '', '', 'ZY', 'WB', 2),
  (123, '3', '通用', '', '', 'TY', 'CE', 3);
insert or ignore into t_his_code_record(classcode, code, name, pinyin, orderno) values
  ('sjdj', '1', '精神一类', 'JSYL', 1), ('sjdj', '2', '精神二类', 'JSEL', 2),
  ('mzdj', '3', '普通', 'PT', 3), ('gzypdj', '3', '特贵', 'TG', 3);

-- A drug kind of its own below the drug top class.
insert or ignore into T_Bas_Commodities_Class(id, code, name, parentid, orderno, pinyin, wb,
    searchpath, itemtype, isdir) values
  (1010001, '10101', '生物制品', 1, '4', 'SWZP', 'TTRK', '0_1_1010001_', 0, '1');

-- Fifty drugs: ten medicines in five strengths, in the kinds 西药 (11), 中成药 (12) and
-- 生物制品, by 片 (11) packed in 盒 (17), fee class 西药费 (1). (瓶, 18, stays unused: the
-- unit list's tests change its type.)
insert or ignore into T_Bas_Commodities_Dict(id, code, name, namelen, commoditiesclassid,
    formcode, typecode, drugclassid, feeclassid, packingratio, baseunitcode, packingunitcode,
    dosageunitcode, dosage, jlxs, speccode, stockminnum, producearea, socode, pinyin, wb,
    itemtype, insertid, state)
with recursive n(i) as (select 0 union all select i + 1 from n where i < 49),
names(k, name, py) as (
  select 0, '阿司匹林肠溶片', 'ASPLCRP' union all select 1, '二甲双胍片', 'EJSGP'
  union all select 2, '硝苯地平缓释片', 'XBDPHSP' union all select 3, '氯雷他定片', 'LLTDP'
  union all select 4, '奥美拉唑肠溶胶囊', 'AMLZCRJN' union all select 5, '维生素C片', 'WSSCP'
  union all select 6, '板蓝根颗粒', 'BLGKL' union all select 7, '感冒灵颗粒', 'GMLKL'
  union all select 8, '银翘解毒片', 'YQJDP' union all select 9, '人血白蛋白', 'RXBDB')
select 1010000 + n.i, '101' || printf('%03d', n.i + 1), names.name, length(names.name),
  case when names.k between 6 and 8 then 12 when names.k = 9 then 1010001 else 11 end,
  '1', case when names.k between 6 and 8 then '2' else '1' end,
  case when names.k = 4 then '111' else '12' end, 1,
  (n.i / 10 + 1) * 10, '11', '17', '11', 1, 1,
  (n.i / 10 + 1) || '0mg*' || ((n.i / 10 + 1) * 10), 0, '演示制药厂', '3', names.py, '', 0, '',
  0
from n join names on names.k = n.i % 10;
-- Base and packing prices: the base price 0.5 + 0.1 per drug, the packing row by the ratio.
insert into T_Bas_Drug_Price(drugid, unit, uprice, cprice, mprice, packingratio, state,
    producearea, flag)
select d.id, '11', 0.5 + (d.id - 1010000) * 0.1, 0.4 + (d.id - 1010000) * 0.08, 0, 1, 1,
  '演示制药厂', 0
from T_Bas_Commodities_Dict d
where d.id between 1010000 and 1010049
  and not exists (select 1 from T_Bas_Drug_Price p where p.drugid = d.id);
insert into T_Bas_Drug_Price(drugid, unit, uprice, cprice, mprice, packingratio, state,
    producearea, flag)
select d.id, d.packingunitcode, b.uprice * d.packingratio, b.cprice * d.packingratio, 0,
  d.packingratio, 0, '演示制药厂', 1
from T_Bas_Commodities_Dict d join T_Bas_Drug_Price b on b.drugid = d.id and b.flag = 0
where d.id between 1010000 and 1010049
  and not exists (select 1 from T_Bas_Drug_Price p where p.drugid = d.id and p.flag = 1);
insert or ignore into T_Bas_Drug_Usage(drugid, skintestflag, usage, wayid, footnote,
    frequencyid, orderno)
select d.id, '0', case when d.typecode = '2' then '2' else null end,
  case when d.typecode = '2' then null else '1' end, null, 1, '0'
from T_Bas_Commodities_Dict d where d.id between 1010000 and 1010049;
insert into T_Bas_Drug_Warehouse_Stockminnum(goodsid, Warehouse, Stockminnum, StockConstant)
select d.id, 1, 10, 50 from T_Bas_Commodities_Dict d
where d.id between 1010000 and 1010049
  and not exists (select 1 from T_Bas_Drug_Warehouse_Stockminnum s where s.goodsid = d.id);
insert into T_Cli_Recipe_StayDispense(recipeid, itemid, qt, dispensed)
select 1010001, 1010000, 2, 0
where not exists (select 1 from T_Cli_Recipe_StayDispense where itemid = 1010000);

-- System parameters 4 (retail = cost x), 83 and 84 (locks of a drug in use) and flow
-- parameter 88, where missing.
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, orderno) values
  (2, '4', '药品字典 零售价=成本价× ', '1.15', '', 4),
  (2, '83', '库存启用药品字典系数不可修改', '1', '', 83),
  (2, '84', '库存启用药品字典单价不可修改', '0', '', 84),
  (36, '88', '多价格', '0', '', 88);
insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('genOnlyCode_SQL', 'SQL', 'genOnlyCode', '生成编号',
   '<sql><title>生成编号</title><value>exec p_genOnlyCode ''#table#'',''code'','''',0</value></sql>', 1),
  -- One page (isCount 0) or the count (isCount 1) of the drugs of a kind; the kind's
  -- search path is compared as a prefix (classid 0 or 1: every kind).
  ('fBasCommoditiesDictViewNew_sg', 'sg', 'fBasCommoditiesDictViewNew', '药品字典',
   '<sql><title>药品字典</title><param property="isCount=0" issub="1"><value>select top #PageSize# id, code, name, speccode, formname, typename, packingunit, packingratio, baseunit, uprice, cprice, drugclassname, kindname, producearea, tnamelist, tx, txname, pinyin, wb from (select row_number() over (order by d.code) rownum, d.id, d.code, d.name, d.speccode, f.name formname, t.name typename, pu.name packingunit, cast(d.packingratio as int) packingratio, bu.name baseunit, p.uprice, p.cprice, dc.Name drugclassname, k.name kindname, d.producearea, d.tnamelist, d.tx, case when d.tx = ''1'' then ''屏蔽'' else '''' end txname, d.pinyin, d.wb from T_Bas_Commodities_Dict d left join T_Bas_Commodities_Class k on k.id = d.commoditiesclassid left join T_Bas_code_detail f on f.classid = 8 and f.code = d.formcode left join T_Bas_code_detail t on t.classid = 9 and t.code = d.typecode left join T_Bas_code_detail pu on pu.classid = 7 and pu.code = d.packingunitcode left join T_Bas_code_detail bu on bu.classid = 7 and bu.code = d.baseunitcode left join T_Bas_Drug_Price p on p.drugid = d.id and p.flag = 0 left join T_Bas_Drug_Class dc on dc.ID = d.drugclassid where d.itemtype = 0 and d.state = #state# and (''#classid#'' in (''0'', ''1'') or left(isnull(k.searchpath, ''''), len(''#classid#'')) = ''#classid#'')</value><dynamic prepend="and"><param property="condition!=@null">(d.code like ''#condition#%'' or d.name like ''%#condition#%'' or d.pinyin like ''#condition#%'' or d.wb like ''#condition#%'' or d.tnamelist like ''%#condition#%'')</param><param property="typecode!=@null">d.typecode = ''#typecode#''</param><param property="formcode!=@null">d.formcode = ''#formcode#''</param><param property="drugclassid!=@null">(''#drugclassid#'' = ''0'' or d.drugclassid = ''#drugclassid#'' or exists (select 1 from T_Bas_Drug_Class c where c.ID = d.drugclassid and c.parentid = ''#drugclassid#''))</param></dynamic><value>) a where rownum &gt; (#PageNumber# - 1) * #PageSize# order by rownum</value></param><param property="isCount=1" issub="1"><value>select count(*) count from T_Bas_Commodities_Dict d left join T_Bas_Commodities_Class k on k.id = d.commoditiesclassid left join T_Bas_code_detail f on f.classid = 8 and f.code = d.formcode left join T_Bas_code_detail t on t.classid = 9 and t.code = d.typecode left join T_Bas_code_detail pu on pu.classid = 7 and pu.code = d.packingunitcode left join T_Bas_code_detail bu on bu.classid = 7 and bu.code = d.baseunitcode left join T_Bas_Drug_Price p on p.drugid = d.id and p.flag = 0 left join T_Bas_Drug_Class dc on dc.ID = d.drugclassid where d.itemtype = 0 and d.state = #state# and (''#classid#'' in (''0'', ''1'') or left(isnull(k.searchpath, ''''), len(''#classid#'')) = ''#classid#'')</value><dynamic prepend="and"><param property="condition!=@null">(d.code like ''#condition#%'' or d.name like ''%#condition#%'' or d.pinyin like ''#condition#%'' or d.wb like ''#condition#%'' or d.tnamelist like ''%#condition#%'')</param><param property="typecode!=@null">d.typecode = ''#typecode#''</param><param property="formcode!=@null">d.formcode = ''#formcode#''</param><param property="drugclassid!=@null">(''#drugclassid#'' = ''0'' or d.drugclassid = ''#drugclassid#'' or exists (select 1 from T_Bas_Drug_Class c where c.ID = d.drugclassid and c.parentid = ''#drugclassid#''))</param></dynamic></param></sql>', 1),
  ('fBasCommoditiesDictView_fm', 'fm', 'fBasCommoditiesDictView', '药品信息',
   '<sql><title>药品信息</title><value>select d.id, d.code, d.name, d.commoditiesclassid, k.name commoditiesclass, d.drugclassid, dc.Name drugclassname, d.typecode, t.name typename, d.formcode, f.name formname, d.packingunitcode, pu.name packingunit, d.packingratio, d.baseunitcode, bu.name baseunit, isnull(p.uprice, 0) Uprice, isnull(p.cprice, 0) cprice, d.feeclassid, fc.name feeclassname, d.speccode, d.basecode, d.stockminnum, d.dosage, d.jlxs, d.dosageunitcode, du.name dosageunit, d.scode, d.pinyin, d.wb, d.memo, d.producearea, d.socode, d.EBL, d.DQS, d.GMP, d.Other, p.approvalno Approvalno, p.permitmentno Permitmentno, d.shelflifeno Shelflifeno, d.mzdj, d.gzypdj, d.sjdj, d.kssdj, d.kjypcf, d.kjypjl, u.wayid, u.usage, u.footnote, u.frequencyid, fr.name frequencyname, d.tx, d.otcflag Otcflag, d.zzyflag, u.skintestflag SkintestFlag, d.tnamelist from T_Bas_Commodities_Dict d left join T_Bas_Commodities_Class k on k.id = d.commoditiesclassid left join T_Bas_Drug_Class dc on dc.ID = d.drugclassid left join T_Bas_code_detail t on t.classid = 9 and t.code = d.typecode left join T_Bas_code_detail f on f.classid = 8 and f.code = d.formcode left join T_Bas_code_detail pu on pu.classid = 7 and pu.code = d.packingunitcode left join T_Bas_code_detail bu on bu.classid = 7 and bu.code = d.baseunitcode left join T_Bas_code_detail du on du.classid = 7 and du.code = d.dosageunitcode left join T_Bas_Fee_Class fc on fc.id = d.feeclassid left join T_Bas_Drug_Price p on p.drugid = d.id and p.flag = 0 left join T_Bas_Drug_Usage u on u.drugid = d.id left join T_Bas_Frequency fr on fr.id = u.frequencyid where d.id = #id# and d.itemtype = 0</value></sql>', 1),
  ('fBasDrugPrice_sg', 'sg', 'fBasDrugPrice', '药品价格',
   '<sql><title>药品价格</title><value>select p.unit, u.name unitname, ''1'' num, ''='' Equal, p.packingratio, b.name jbunit, p.uprice, p.cprice, p.mprice, p.state, p.flag, case p.flag when 0 then ''基本单位'' when 1 then ''包装单位'' else '''' end type, p.approvalno, p.permitmentno, p.producearea, p.memo from T_Bas_Drug_Price p join T_Bas_Commodities_Dict d on d.id = p.drugid left join T_Bas_code_detail u on u.classid = 7 and u.code = p.unit left join T_Bas_code_detail b on b.classid = 7 and b.code = d.baseunitcode where p.drugid = #id# order by p.flag, p.id</value></sql>', 1),
  ('fDrugDwhStknum_fm', 'fm', 'fDrugDwhStknum', '库存底数',
   '<sql><title>库存底数</title><value>select w.id, w.name, s.Stockminnum, s.StockConstant from T_Bas_Drug_Warehouse w left join T_Bas_Drug_Warehouse_Stockminnum s on s.Warehouse = w.id and s.goodsid = #goodsid# where w.itemtype = 0 order by w.id</value></sql>', 1),
  ('DrugExist_sg', 'sg', 'DrugExist', '药品使用',
   '<sql><title>药品使用</title><value>select (select count(*) from T_Stk_Stock where goodsid = #id#) + (select count(*) from T_Cli_Recipe_StayDispense where itemid = #id# and dispensed = 0) num</value></sql>', 1),
  ('fRecipeStayDispense_sql', 'sql', 'fRecipeStayDispense', '待发药处方',
   '<sql><title>待发药处方</title><value>select id, recipeid, qt from T_Cli_Recipe_StayDispense where itemid = #itemid# and dispensed = 0</value></sql>', 1),
  ('fDrugDictViewPrintSql_1', '1', 'fDrugDictViewPrintSql', '药品目录',
   '<sql><title>药品目录</title><value>select d.code 编号, d.name 名称, d.speccode 规格, p.uprice 单价, bu.name 单位 from T_Bas_Commodities_Dict d left join T_Bas_Drug_Price p on p.drugid = d.id and p.flag = 0 left join T_Bas_code_detail bu on bu.classid = 7 and bu.code = d.baseunitcode where d.itemtype = 0 and d.state = #state# order by d.code</value></sql>', 1);

insert or ignore into t_sys_app_master(id, appcode, code, name, printName, DictPCode, DetailPCode,
    DetailIDList, type, orderno) values
  ('fDrugDictViewPrint_1', 'fDrugDictViewPrint', '1', '药品目录', '药品目录.fr3', '',
   'fDrugDictViewPrintSql', '', 0, 1);

-- The list's columns, the unit grid's (its cell rights go by column: the line number, unit,
-- unit name, 1, =, ratio, base unit, then the prices from column 7), the trade names' and
-- the stock floors'.
insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('T_Bas_Drug_Dict', 'T_Bas_Drug_Dict', 1, 10, 'id', 'bigint', '', '0', '', '', '', 'id', '-1', '', '', '', '0', '', '', 10, 'id', '0', '0', '-1'),
  ('T_Bas_Drug_Dict', 'T_Bas_Drug_Dict', 2, 20, 'code', 'varchar', '20', '70', '', '', '', '编号', '2', '', '', '', '0', '', '', 20, '编号', '0', '70', '2'),
  ('T_Bas_Drug_Dict', 'T_Bas_Drug_Dict', 3, 30, 'name', 'nvarchar', '100', '150', '', '', '', '名称', '2', '', '', '', '0', '', '', 30, '名称', '0', '150', '2'),
  ('T_Bas_Drug_Dict', 'T_Bas_Drug_Dict', 4, 40, 'speccode', 'nvarchar', '60', '90', '', '', '', '规格', '2', '', '', '', '0', '', '', 40, '规格', '0', '90', '2'),
  ('T_Bas_Drug_Dict', 'T_Bas_Drug_Dict', 5, 50, 'formname', 'nvarchar', '20', '60', '', '', '', '剂型', '2', '', '', '', '0', '', '', 50, '剂型', '0', '60', '2'),
  ('T_Bas_Drug_Dict', 'T_Bas_Drug_Dict', 6, 60, 'typename', 'nvarchar', '20', '60', '', '', '', '类型', '2', '', '', '', '0', '', '', 60, '类型', '0', '60', '2'),
  ('T_Bas_Drug_Dict', 'T_Bas_Drug_Dict', 7, 70, 'packingunit', 'nvarchar', '20', '50', '', '', '', '包装单位', '2', '', '', '', '0', '', '', 70, '包装单位', '0', '50', '2'),
  ('T_Bas_Drug_Dict', 'T_Bas_Drug_Dict', 8, 80, 'packingratio', 'numeric', '', '50', '0', '', '', '包装数', '2', '', '', '', '2', '', '', 80, '包装数', '2', '50', '2'),
  ('T_Bas_Drug_Dict', 'T_Bas_Drug_Dict', 9, 90, 'baseunit', 'nvarchar', '20', '50', '', '', '', '基本单位', '2', '', '', '', '0', '', '', 90, '基本单位', '0', '50', '2'),
  ('T_Bas_Drug_Dict', 'T_Bas_Drug_Dict', 10, 100, 'uprice', 'money', '', '70', '4', '', '', '单价', '2', '', '', '', '2', '', '', 100, '单价', '2', '70', '2'),
  ('T_Bas_Drug_Dict', 'T_Bas_Drug_Dict', 11, 110, 'cprice', 'money', '', '70', '4', '', '', '成本价', '2', '', '', '', '2', '', '', 110, '成本价', '2', '70', '2'),
  ('T_Bas_Drug_Dict', 'T_Bas_Drug_Dict', 12, 120, 'drugclassname', 'nvarchar', '50', '90', '', '', '', '药品分类', '2', '', '', '', '0', '', '', 120, '药品分类', '0', '90', '2'),
  ('T_Bas_Drug_Dict', 'T_Bas_Drug_Dict', 13, 130, 'kindname', 'nvarchar', '20', '70', '', '', '', '药品种类', '2', '', '', '', '0', '', '', 130, '药品种类', '0', '70', '2'),
  ('T_Bas_Drug_Dict', 'T_Bas_Drug_Dict', 14, 140, 'producearea', 'nvarchar', '30', '90', '', '', '', '产地', '2', '', '', '', '0', '', '', 140, '产地', '0', '90', '2'),
  ('T_Bas_Drug_Dict', 'T_Bas_Drug_Dict', 15, 150, 'tnamelist', 'nvarchar', '500', '120', '', '', '', '商品名', '2', '', '', '', '0', '', '', 150, '商品名', '0', '120', '2'),
  ('T_Bas_Drug_Dict', 'T_Bas_Drug_Dict', 16, 160, 'tx', 'varchar', '1', '0', '', '', '', 'tx', '-1', '', '', '', '0', '', '', 160, 'tx', '0', '0', '-1'),
  ('T_Bas_Drug_Dict', 'T_Bas_Drug_Dict', 17, 170, 'txname', 'nvarchar', '10', '40', '', '', '', '屏蔽', '2', '', '', '', '0', '', '', 170, '屏蔽', '0', '40', '2'),
  ('T_Bas_Drug_Dict', 'T_Bas_Drug_Dict', 18, 180, 'pinyin', 'varchar', '50', '80', '', '', '', '拼音', '2', '', '', '', '0', '', '', 180, '拼音', '0', '80', '2'),
  ('T_Bas_Drug_Dict', 'T_Bas_Drug_Dict', 19, 190, 'wb', 'varchar', '50', '80', '', '', '', '五笔', '2', '', '', '', '0', '', '', 190, '五笔', '0', '80', '2'),
  ('T_Bas_Drug_Price', 'T_Bas_Drug_Price', 1, 10, 'unit', 'varchar', '20', '0', '', '', '', 'unit', '2', '', '', '', '0', '', '', 10, 'unit', '0', '0', '2'),
  ('T_Bas_Drug_Price', 'T_Bas_Drug_Price', 2, 20, 'unitname', 'search', '20', '70', '', '', '', '单位', '1', '', '', '', '0', '', '', 20, '单位', '0', '70', '1'),
  ('T_Bas_Drug_Price', 'T_Bas_Drug_Price', 3, 30, 'num', 'varchar', '5', '30', '', '', '', '数量', '2', '', '', '', '0', '', '', 30, '数量', '0', '30', '2'),
  ('T_Bas_Drug_Price', 'T_Bas_Drug_Price', 4, 40, 'Equal', 'varchar', '2', '20', '', '', '', '=', '2', '', '', '', '0', '', '', 40, '=', '0', '20', '2'),
  ('T_Bas_Drug_Price', 'T_Bas_Drug_Price', 5, 50, 'packingratio', 'numeric', '', '50', '0', '', '', '包装数', '1', '', '', '', '2', '', '', 50, '包装数', '2', '50', '1'),
  ('T_Bas_Drug_Price', 'T_Bas_Drug_Price', 6, 60, 'jbunit', 'nvarchar', '20', '60', '', '', '', '基本单位', '2', '', '', '', '0', '', '', 60, '基本单位', '0', '60', '2'),
  ('T_Bas_Drug_Price', 'T_Bas_Drug_Price', 7, 70, 'uprice', 'numeric', '', '70', '4', '', '', '单价', '1', '', '', '', '2', '', '', 70, '单价', '2', '70', '1'),
  ('T_Bas_Drug_Price', 'T_Bas_Drug_Price', 8, 80, 'cprice', 'numeric', '', '70', '4', '', '', '成本价', '1', '', '', '', '2', '', '', 80, '成本价', '2', '70', '1'),
  ('T_Bas_Drug_Price', 'T_Bas_Drug_Price', 9, 90, 'mprice', 'numeric', '', '70', '4', '', '', '会员价', '1', '', '', '', '2', '', '', 90, '会员价', '2', '70', '1'),
  ('T_Bas_Drug_Price', 'T_Bas_Drug_Price', 10, 100, 'state', 'varchar', '1', '40', '', '', '', '默认', '1', '', '', '', '0', '', '', 100, '默认', '0', '40', '1'),
  ('T_Bas_Drug_Price', 'T_Bas_Drug_Price', 11, 110, 'flag', 'varchar', '1', '0', '', '', '', 'flag', '-1', '', '', '', '0', '', '', 110, 'flag', '0', '0', '-1'),
  ('T_Bas_Drug_Price', 'T_Bas_Drug_Price', 12, 120, 'type', 'nvarchar', '10', '60', '', '', '', '类型', '2', '', '', '', '0', '', '', 120, '类型', '0', '60', '2'),
  ('T_Bas_Drug_Price', 'T_Bas_Drug_Price', 13, 130, 'approvalno', 'nvarchar', '60', '90', '', '', '', '国药准字', '1', '', '', '', '0', '', '', 130, '国药准字', '0', '90', '1'),
  ('T_Bas_Drug_Price', 'T_Bas_Drug_Price', 14, 140, 'permitmentno', 'nvarchar', '60', '90', '', '', '', '批准文号', '1', '', '', '', '0', '', '', 140, '批准文号', '0', '90', '1'),
  ('T_Bas_Drug_Price', 'T_Bas_Drug_Price', 15, 150, 'producearea', 'nvarchar', '30', '80', '', '', '', '产地', '2', '', '', '', '0', '', '', 150, '产地', '0', '80', '2'),
  ('T_Bas_Drug_Price', 'T_Bas_Drug_Price', 16, 160, 'memo', 'nvarchar', '100', '100', '', '', '', '备注', '1', '', '', '', '0', '', '', 160, '备注', '0', '100', '1'),
  ('T_Bas_Commodities_Dict_tnamelist', 'T_Bas_Commodities_Dict_tnamelist', 1, 10, 'tnamelist', 'nvarchar', '60', '200', '', '', '', '商品名', '1', '', '', '', '0', '', '', 10, '商品名', '0', '200', '1'),
  ('T_Bas_Drug_Warehouse_Stockminnum', 'T_Bas_Drug_Warehouse_Stockminnum', 1, 10, 'id', 'bigint', '', '0', '', '', '', 'id', '-1', '', '', '', '0', '', '', 10, 'id', '0', '0', '-1'),
  ('T_Bas_Drug_Warehouse_Stockminnum', 'T_Bas_Drug_Warehouse_Stockminnum', 2, 20, 'name', 'nvarchar', '60', '150', '', '', '', '仓库', '2', '', '', '', '0', '', '', 20, '仓库', '0', '150', '2'),
  ('T_Bas_Drug_Warehouse_Stockminnum', 'T_Bas_Drug_Warehouse_Stockminnum', 3, 30, 'Stockminnum', 'numeric', '', '80', '0', '', '', '库存下限', '1', '', '', '', '2', '', '', 30, '库存下限', '2', '80', '1'),
  ('T_Bas_Drug_Warehouse_Stockminnum', 'T_Bas_Drug_Warehouse_Stockminnum', 4, 40, 'StockConstant', 'numeric', '', '80', '0', '', '', '库存上限', '1', '', '', '', '2', '', '', 40, '库存上限', '2', '80', '1');

-- The window under "系统管理" (a menu entry), its rights and the quick adds' rights.
insert or ignore into t_sys_app_master(id, appcode, name) values ('BAS', 'BAS', '基础数据');
insert or ignore into t_sys_privilege(id, code, name, parentid, pcode, appcode, orderno, type) values
  (80121000, 80121000, '药品字典', 80100000, 80100000, 'BAS', 121, 1),
  (80121001, 80121001, '药品新增', 80121000, 80121000, 'BAS', 122, 2),
  (80121002, 80121002, '药品修改', 80121000, 80121000, 'BAS', 123, 2),
  (80121003, 80121003, '药品停用启用', 80121000, 80121000, 'BAS', 124, 2),
  (80121004, 80121004, '药品导入', 80121000, 80121000, 'BAS', 125, 2),
  (80121005, 80121005, '药品导出', 80121000, 80121000, 'BAS', 126, 2),
  (80121006, 80121006, '药品打印', 80121000, 80121000, 'BAS', 127, 2),
  (80121007, 80121007, '药品刷新', 80121000, 80121000, 'BAS', 128, 2),
  (80121008, 80121008, '药品显示列', 80121000, 80121000, 'BAS', 129, 2),
  (80106101, 80106101, '商品分类快速新增', 80121000, 80121000, 'BAS', 130, 2),
  (80109102, 80109102, '药品类型快速新增', 80121000, 80121000, 'BAS', 131, 2),
  (80109103, 80109103, '剂型快速新增', 80121000, 80121000, 'BAS', 132, 2),
  (80109106, 80109106, '煎法脚注快速新增', 80121000, 80121000, 'BAS', 133, 2),
  (80103101, 80103101, '费用种类快速新增', 80121000, 80121000, 'BAS', 134, 2),
  (80130009, 80130009, '单位快速新增', 80121000, 80121000, 'BAS', 135, 2),
  (80107101, 80107101, '频次快速新增', 80121000, 80121000, 'BAS', 136, 2);
update t_sys_privilege set type = 1, parentid = 80100000, pcode = 80100000
  where id = 80121000 and type <> 1;
insert or ignore into t_sys_privilege_menu(id, type) values
  (80121001, 2), (80121002, 2), (80121003, 2), (80121004, 2), (80121005, 2), (80121006, 2),
  (80121007, 2), (80121008, 2), (80106101, 2), (80109102, 2), (80109103, 2), (80109106, 2),
  (80103101, 2), (80130009, 2), (80107101, 2);
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag)
  select r.roleid, p.id, 1
  from t_sys_privilege p, (select 1 roleid union all select 3) r
  where p.id in (80100000, 80121000, 80121001, 80121002, 80121003, 80121004, 80121005,
    80121006, 80121007, 80121008, 80106101, 80109102, 80109103, 80109106, 80103101, 80130009,
    80107101);
