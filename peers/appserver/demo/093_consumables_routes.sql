-- Consumables, materials and the administration routes: the commodity columns their dialogs
-- write, the route items charged with a route, the code classes of the routes (65 Chinese,
-- 66 Western) and of their execution classes (105), the windows' templates, columns, print
-- styles and rights. Demo rows use ids and codes 1130000-1139999.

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
alter table T_Bas_Commodities_Dict add column speccode nvarchar(60) not null default '';
alter table T_Bas_Commodities_Dict add column stockminnum int not null default 0;
alter table T_Bas_Commodities_Dict add column shelflifeno int not null default 0;
alter table T_Bas_Commodities_Dict add column producearea nvarchar(60) not null default '';
alter table T_Bas_Commodities_Dict add column basecode varchar(30) not null default '';
alter table T_Bas_Commodities_Dict add column tpinyinlist varchar(500) not null default '';
alter table T_Bas_Commodities_Dict add column scode varchar(1) not null default '';
alter table T_Bas_Commodities_Dict add column pinyin varchar(50) collate QELCI not null default '';
alter table T_Bas_Commodities_Dict add column wb varchar(50) collate QELCI not null default '';
alter table T_Bas_Commodities_Dict add column memo nvarchar(1000) not null default '';
alter table T_Bas_Commodities_Dict add column itemtype int not null default 0;
alter table T_Bas_Commodities_Dict add column insertid varchar(20) not null default '';
alter table T_Bas_Commodities_Dict add column uprice numeric(18,4) not null default 0;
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

-- The items charged with a route; qt is the quantity the nurse station's charge reads, num the
-- same as the route window keeps it.
create table if not exists T_Bas_Inject_Price (
  id bigint primary key
);
alter table T_Bas_Inject_Price add column Injectcode varchar(20) not null default '';
alter table T_Bas_Inject_Price add column Injecttype int not null default 1;
alter table T_Bas_Inject_Price add column itemid bigint;
alter table T_Bas_Inject_Price add column qt numeric(18,4) not null default 1;
alter table T_Bas_Inject_Price add column memo nvarchar(200);
alter table T_Bas_Inject_Price add column itemtype int not null default 1;
alter table T_Bas_Inject_Price add column drugtype int;
alter table T_Bas_Inject_Price add column num int not null default 1;
alter table T_Bas_Inject_Price add column uprice numeric(18,4) not null default 0;
alter table T_Bas_Inject_Price add column priceflag varchar(10) not null default '0';

create table if not exists t_bas_code_class (
  id int primary key,
  name nvarchar(50) not null,
  pid int not null default 0,
  type int not null default 1,
  orderno int not null default 0,
  state int not null default 0
);
insert or ignore into t_bas_code_class(id, name, pid, type, orderno) values
  (65, '中药用法', 90001, 1, 65),
  (66, '西药途径', 90001, 1, 66),
  (105, '执行分类', 90001, 1, 105);

-- Units: 7 codes whose value is the unit type (1 consumables, 2 materials, 4 all).
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, pinyin, wb, orderno) values
  (7, '11301', '根', '1', '', 'G', 'S', 1131),
  (7, '11302', '包', '1', '', 'B', 'Q', 1132),
  (7, '11303', '令', '2', '', 'L', 'W', 1133),
  (7, '11304', '桶', '2', '', 'T', 'S', 1134),
  (7, '11305', '贴', '4', '', 'T', 'M', 1135),
  (7, '11306', '袋', '1', '', 'D', 'W', 1136),
  (105, '1', '注射', '', '', 'ZS', 'IT', 1),
  (105, '2', '输液', '', '', 'SY', 'LI', 2),
  (105, '3', '外用', '', '', 'WY', 'QE', 3),
  (65, '1', '水煎服', '1', '', 'SJF', 'IUE', 1),
  (65, '2', '冲服', '3', '', 'CF', 'UE', 2),
  (66, '1', '静脉滴注', '2', '', 'JMDZ', 'GEIJ', 1),
  (66, '2', '肌肉注射', '1', '', 'JRZS', 'EMIT', 2),
  (66, '3', '皮下注射', '1', '', 'PXZS', 'HGIT', 3);

-- A consumable and a material class below the system roots.
insert or ignore into T_Bas_Commodities_Class(id, code, name, parentid, orderno, pinyin, wb,
    searchpath, itemtype, isdir) values
  (1130, '1130', '输液器材', 2, '3', 'SYQC', 'LIKS', '0_2_1130_', 1, '1'),
  (1131, '1131', '清洁用品', 3, '2', 'QJYP', 'IIEK', '0_3_1131_', 2, '1');

insert or ignore into T_Bas_Commodities_Dict(id, code, name, commoditiesclassid, formcode, typecode,
    drugclassid, feeclassid, packingratio, baseunitcode, packingunitcode, dosageunitcode, dosage,
    speccode, producearea, pinyin, wb, itemtype, insertid, tpinyinlist, namelen) values
  (1130001, 'W1130001', '一次性注射器', 21, '1', '1', 1, 5, 100, '11301', '11302', '1', 1, '5ml',
   '江苏', 'YCXZSQ', 'GUTI', 1, '1130001', '一次性注射器', 6),
  (1130002, 'W1130002', '医用纱布', 22, '1', '1', 1, 5, 10, '11302', '11306', '1', 1, '10cm',
   '河南', 'YYSB', 'AEXD', 1, '1130002', '医用纱布', 4),
  (1130003, 'W1130003', '输液贴', 1130, '1', '1', 1, 5, 50, '11305', '11302', '1', 1, '',
   '', 'SYT', 'LIM', 1, '1130003', '输液贴', 3),
  (1130101, 'M1130101', 'A4打印纸', 31, '1', '1', 1, 1, 1, '11303', '11303', '1', 1, '500张',
   '山东', 'A4DYZ', 'ARQX', 2, '1130101', 'A4打印纸', 5),
  (1130102, 'M1130102', '消毒液', 1131, '1', '1', 1, 1, 1, '11305', '11305', '1', 1, '5L',
   '', 'XDY', 'IGI', 2, '1130102', '消毒液', 3);
insert or ignore into T_Bas_Drug_Price(id, drugid, unit, uprice, cprice, packingratio, state, flag) values
  (1130001, 1130001, '11301', 0.8, 0.5, 1, 0, 0),
  (1130002, 1130001, '11302', 80, 50, 100, 1, 1),
  (1130003, 1130002, '11302', 2.5, 1.2, 1, 0, 0),
  (1130004, 1130002, '11306', 25, 12, 10, 1, 1),
  (1130005, 1130003, '11305', 0.2, 0.1, 1, 0, 0),
  (1130006, 1130003, '11302', 10, 5, 50, 1, 1),
  (1130007, 1130101, '11303', 180, 150, 1, 0, 0),
  (1130008, 1130101, '11303', 180, 150, 1, 1, 1),
  (1130009, 1130102, '11305', 35, 20, 1, 0, 0),
  (1130010, 1130102, '11305', 35, 20, 1, 1, 1);

-- The charges of route 66/1 (静脉滴注): a consumable and a fee item; of route 65/1 (水煎服)
-- the decoction fee.
insert or ignore into T_Bas_Fee_Dict(id, code, name, feeclassid, uprice, pinyin, state) values
  (1130902, 'F1130902', '代煎费', 5, 2, 'DJF', 0);
insert or ignore into T_Bas_Inject_Price(id, Injectcode, Injecttype, itemid, qt, itemtype, drugtype,
    num, uprice, priceflag) values
  (1130001, '1', 1, 1130001, 1, 0, 1, 1, 0.8, '0'),
  (1130002, '1', 1, 102, 1, 1, null, 1, 12.5, '0'),
  (1130003, '1', 0, 1130902, 1, 1, null, 1, 2, '0');

insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('fBasCommoditiesDictViewNew_sg', 'sg', 'fBasCommoditiesDictViewNew', '卫材物资列表',
   '<sql><title>卫材物资列表</title><param property="isCount=0" issub="1"><value>select top #PageSize# id, code, name, speccode, classname, baseunitname, packingunitname, packingratio, uprice, cprice, producearea, pinyin, wb, state from (select row_number() over (order by d.code) rownum, d.id, d.code, d.name, d.speccode, c.name classname, b.name baseunitname, k.name packingunitname, d.packingratio, p.uprice, p.cprice, d.producearea, d.pinyin, d.wb, d.state from T_Bas_Commodities_Dict d join T_Bas_Commodities_Class c on c.id = d.commoditiesclassid left join T_Bas_Drug_Price p on p.drugid = d.id and p.flag = 0 left join T_Bas_code_detail b on b.classid = 7 and b.code = d.baseunitcode left join T_Bas_code_detail k on k.classid = 7 and k.code = d.packingunitcode where d.state = #state# and d.itemtype in (1, 2) and (c.searchpath like ''#classid#%'' or c.searchpath like ''0_#classid#_%'')</value><dynamic prepend="and"><param property="condition!=@null">(d.code like ''#condition#%'' or d.name like ''%#condition#%'' or d.pinyin like ''#condition#%'' or d.wb like ''#condition#%'')</param></dynamic><value>) v where rownum &gt; (#PageNumber# - 1) * #PageSize# order by rownum</value></param><param property="isCount=1" issub="1"><value>select count(*) count from T_Bas_Commodities_Dict d join T_Bas_Commodities_Class c on c.id = d.commoditiesclassid where d.state = #state# and d.itemtype in (1, 2) and (c.searchpath like ''#classid#%'' or c.searchpath like ''0_#classid#_%'')</value><dynamic prepend="and"><param property="condition!=@null">(d.code like ''#condition#%'' or d.name like ''%#condition#%'' or d.pinyin like ''#condition#%'' or d.wb like ''#condition#%'')</param></dynamic></param></sql>', 1),
  ('fBasCommoditiesDictView_fm', 'fm', 'fBasCommoditiesDictView', '卫材物资信息',
   '<sql><title>卫材物资信息</title><value>select d.id, d.code, d.name, d.commoditiesclassid, c.name commoditiesclassname, d.packingunitcode, k.name packingunitname, d.baseunitcode, b.name baseunitname, d.feeclassid, f.name feeclassname, d.speccode, d.packingratio, d.basecode, d.shelflifeno, d.stockminnum, d.producearea, p.cprice, p.uprice, d.scode, d.pinyin, d.wb, d.memo from T_Bas_Commodities_Dict d left join T_Bas_Commodities_Class c on c.id = d.commoditiesclassid left join T_Bas_code_detail b on b.classid = 7 and b.code = d.baseunitcode left join T_Bas_code_detail k on k.classid = 7 and k.code = d.packingunitcode left join T_Bas_Fee_Class f on f.id = d.feeclassid left join T_Bas_Drug_Price p on p.drugid = d.id and p.flag = 0 where d.id = #id#</value></sql>', 1),
  ('DrugExist_sg', 'sg', 'DrugExist', '商品已使用',
   '<sql><title>商品已使用</title><value>select (select count(*) from T_Stk_Stock s where s.goodsid = #id#) + (select count(*) from T_Bas_Inject_Price i where i.itemid = #id# and i.itemtype = 0) num</value></sql>', 1),
  ('fMedicationViewSG1_sg', 'sg', 'fMedicationViewSG1', '给药途径',
   '<sql><title>给药途径</title><param property="isCount=0" issub="1"><value>select d.id, d.code, d.name, d.classid typeid, k.name typename, d.value classid, e.name classname, d.pinyin, d.wb, d.state from T_Bas_code_detail d left join t_bas_code_class k on k.id = d.classid left join T_Bas_code_detail e on e.classid = 105 and e.code = d.value where d.classid in (65, 66) and d.state = #state#</value><dynamic prepend="and"><param property="typeid!=@null">d.classid = ''#typeid#''</param></dynamic><dynamic prepend="and"><param property="condition!=@null">(d.name like ''%#condition#%'' or d.pinyin like ''#condition#%'' or d.wb like ''#condition#%'')</param></dynamic><value> order by d.classid, d.orderno, d.code</value></param><param property="isCount=1" issub="1"><value>select count(*) count from T_Bas_code_detail d where d.classid in (65, 66) and d.state = #state#</value><dynamic prepend="and"><param property="typeid!=@null">d.classid = ''#typeid#''</param></dynamic><dynamic prepend="and"><param property="condition!=@null">(d.name like ''%#condition#%'' or d.pinyin like ''#condition#%'' or d.wb like ''#condition#%'')</param></dynamic></param></sql>', 1),
  ('fMedicationViewSG2_SG', 'SG', 'fMedicationViewSG2', '途径收费',
   '<sql><title>途径收费</title><value>select i.itemid 项目名称id, coalesce(c.name, f.name) 项目名称, convert(varchar(10), i.itemtype) 药品项目标志, coalesce(c.speccode, f.speccode) 规格, u.name 单位, convert(varchar(20), i.num) 数量, i.uprice 单价, convert(varchar(20), convert(numeric(18,2), i.num * i.uprice)) 金额, i.priceflag, i.memo from T_Bas_Inject_Price i left join T_Bas_Commodities_Dict c on i.itemtype = 0 and c.id = i.itemid left join T_Bas_Fee_Dict f on i.itemtype = 1 and f.id = i.itemid left join T_Bas_code_detail u on u.classid = 7 and u.code = coalesce(c.baseunitcode, f.unit) where i.Injectcode = ''#injectcode#'' and i.Injecttype = ''#injecttype#'' order by i.itemtype, i.id</value></sql>', 1),
  ('InjectSearch_sg', 'sg', 'InjectSearch', '途径项目',
   '<sql><title>途径项目</title><value>select 项目名称id, 项目名称, 药品项目标志, 规格, 单位, 单价, priceflag, pinyin from (select d.id 项目名称id, d.name 项目名称, ''0'' 药品项目标志, d.speccode 规格, u.name 单位, coalesce(p.uprice, d.uprice) 单价, ''0'' priceflag, d.pinyin, d.wb from T_Bas_Commodities_Dict d left join T_Bas_Drug_Price p on p.drugid = d.id and p.flag = 0 left join T_Bas_code_detail u on u.classid = 7 and u.code = d.baseunitcode where d.state = 0 union all select f.id, f.name, ''1'', f.speccode, u.name, f.uprice, ''0'', f.pinyin, f.wb from T_Bas_Fee_Dict f left join T_Bas_code_detail u on u.classid = 7 and u.code = f.unit where f.state = 0) x where 1 = 1</value><dynamic prepend="and"><param property="VALUES!=@null">(x.项目名称 like ''%#VALUES#%'' or x.pinyin like ''#VALUES#%'' or x.wb like ''#VALUES#%'')</param></dynamic><dynamic prepend="and"><param property="flag=0">x.药品项目标志 = ''0'' and charindex('','' + convert(varchar(20), x.项目名称id) + '','', '',#InjectID#,'') &gt; 0</param></dynamic><dynamic prepend="and"><param property="flag=1">x.药品项目标志 = ''1'' and charindex('','' + convert(varchar(20), x.项目名称id) + '','', '',#InjectID#,'') &gt; 0</param></dynamic><value> order by 药品项目标志, 项目名称</value></sql>', 1);

insert or ignore into t_sys_app_master(id, appcode, code, name, printName, DictPCode, DetailPCode,
    DetailIDList, type, orderno) values
  ('fConsumableViewPrint_1', 'fConsumableViewPrint', '1', '卫材目录', '卫材目录.fr3', '',
   'fBasCommoditiesDictViewNew', '', 0, 1),
  ('fCommoditiesDictViewPrint_1', 'fCommoditiesDictViewPrint', '1', '物资目录', '物资目录.fr3',
   '', 'fBasCommoditiesDictViewNew', '', 0, 1);

insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState)
  select v.column1, v.column1, v.column2, v.column2 * 10, v.column3, v.column4, '', v.column5,
    v.column6, '', '', v.column7, v.column8, '', '', '', v.column9, '', '', v.column2 * 10,
    v.column7, v.column9, v.column5, v.column8
  from (values
    ('T_Bas_Consumable_Dict', 1, 'id', 'bigint', '0', '', 'id', '-1', '1'),
    ('T_Bas_Consumable_Dict', 2, 'code', 'varchar', '80', '', '编号', '2', '0'),
    ('T_Bas_Consumable_Dict', 3, 'name', 'nvarchar', '150', '', '名称', '2', '0'),
    ('T_Bas_Consumable_Dict', 4, 'speccode', 'nvarchar', '80', '', '规格', '2', '0'),
    ('T_Bas_Consumable_Dict', 5, 'classname', 'nvarchar', '90', '', '耗材种类', '2', '0'),
    ('T_Bas_Consumable_Dict', 6, 'baseunitname', 'nvarchar', '60', '', '基本单位', '2', '0'),
    ('T_Bas_Consumable_Dict', 7, 'packingunitname', 'nvarchar', '60', '', '包装单位', '2', '0'),
    ('T_Bas_Consumable_Dict', 8, 'packingratio', 'numeric', '60', '0', '包装数', '2', '2'),
    ('T_Bas_Consumable_Dict', 9, 'uprice', 'money', '70', '4', '单价', '2', '2'),
    ('T_Bas_Consumable_Dict', 10, 'cprice', 'money', '70', '4', '成本价', '2', '2'),
    ('T_Bas_Consumable_Dict', 11, 'producearea', 'nvarchar', '80', '', '产地', '2', '0'),
    ('T_Bas_Consumable_Dict', 12, 'pinyin', 'varchar', '80', '', '拼音', '2', '0'),
    ('T_Bas_Consumable_Dict', 13, 'wb', 'varchar', '80', '', '五笔', '2', '0'),
    ('T_Bas_Commodities_Dict', 1, 'id', 'bigint', '0', '', 'id', '-1', '1'),
    ('T_Bas_Commodities_Dict', 2, 'code', 'varchar', '80', '', '编号', '2', '0'),
    ('T_Bas_Commodities_Dict', 3, 'name', 'nvarchar', '150', '', '名称', '2', '0'),
    ('T_Bas_Commodities_Dict', 4, 'speccode', 'nvarchar', '80', '', '规格', '2', '0'),
    ('T_Bas_Commodities_Dict', 5, 'classname', 'nvarchar', '90', '', '物资种类', '2', '0'),
    ('T_Bas_Commodities_Dict', 6, 'baseunitname', 'nvarchar', '60', '', '单位', '2', '0'),
    ('T_Bas_Commodities_Dict', 7, 'uprice', 'money', '70', '4', '单价', '2', '2'),
    ('T_Bas_Commodities_Dict', 8, 'cprice', 'money', '70', '4', '成本价', '2', '2'),
    ('T_Bas_Commodities_Dict', 9, 'producearea', 'nvarchar', '80', '', '产地', '2', '0'),
    ('T_Bas_Commodities_Dict', 10, 'pinyin', 'varchar', '80', '', '拼音', '2', '0'),
    ('fMedicationView_SG1', 1, 'id', 'bigint', '0', '', 'id', '-1', '1'),
    ('fMedicationView_SG1', 2, 'code', 'varchar', '50', '', '编号', '2', '0'),
    ('fMedicationView_SG1', 3, 'name', 'nvarchar', '120', '', '名称', '2', '0'),
    ('fMedicationView_SG1', 4, 'typeid', 'int', '0', '', 'typeid', '-1', '0'),
    ('fMedicationView_SG1', 5, 'typename', 'nvarchar', '80', '', '类型', '2', '0'),
    ('fMedicationView_SG1', 6, 'classid', 'varchar', '0', '', 'classid', '-1', '0'),
    ('fMedicationView_SG1', 7, 'classname', 'nvarchar', '70', '', '执行分类', '2', '0'),
    ('fMedicationView_SG1', 8, 'pinyin', 'varchar', '70', '', '拼音', '2', '0'),
    ('fMedicationView_SG2', 1, '项目名称id', 'varchar', '0', '', '项目名称id', '-1', '0'),
    ('fMedicationView_SG2', 2, '项目名称', 'search', '180', '', '项目名称', '1', '0'),
    ('fMedicationView_SG2', 3, '药品项目标志', 'varchar', '0', '', '药品项目标志', '-1', '0'),
    ('fMedicationView_SG2', 4, '规格', 'nvarchar', '80', '', '规格', '2', '0'),
    ('fMedicationView_SG2', 5, '单位', 'nvarchar', '50', '', '单位', '2', '0'),
    ('fMedicationView_SG2', 6, '数量', 'int', '60', '', '数量', '1', '2'),
    ('fMedicationView_SG2', 7, '单价', 'numeric', '80', '4', '单价', '1', '2'),
    ('fMedicationView_SG2', 8, '金额', 'money', '80', '2', '金额', '1', '2'),
    ('fMedicationView_SG2', 9, 'priceflag', 'varchar', '0', '', 'priceflag', '-1', '0'),
    ('fMedicationView_SG2', 10, 'memo', 'nvarchar', '120', '', '备注', '1', '0')) v;

-- The windows and their rights, granted to the administrator and the demo role.
insert or ignore into t_sys_privilege(id, code, name, parentid, pcode, appcode, orderno, type)
  select v.column1, v.column1, v.column2, v.column3, v.column3, 'BAS', v.column1 % 1000, 2
  from (values
    (80122001, '卫材新增', 80122000), (80122002, '卫材修改', 80122000),
    (80122003, '卫材停用启用', 80122000), (80122004, '卫材导入', 80122000),
    (80122005, '卫材导出', 80122000), (80122006, '卫材打印', 80122000),
    (80122007, '卫材刷新', 80122000), (80122008, '卫材显示列', 80122000),
    (80110001, '物资新增', 80110000), (80110002, '物资修改', 80110000),
    (80110003, '物资停用启用', 80110000),
    (80106004, '商品导入', 80106000), (80106005, '商品导出', 80106000),
    (80106006, '商品打印', 80106000), (80106007, '商品刷新', 80106000),
    (80106008, '商品显示列', 80106000), (80106101, '商品分类快速新增', 80106000),
    (80140001, '途径新增', 80140000), (80140002, '途径修改', 80140000),
    (80140003, '途径停用启用', 80140000), (80140004, '途径刷新', 80140000),
    (80140005, '途径显示列', 80140000)) v;
update t_sys_privilege set type = 1, parentid = 80100000, pcode = 80100000
  where id in (80122000, 80110000, 80140000) and type <> 1;
insert or ignore into t_sys_privilege_menu(id, type) values
  (80122001, 2), (80122002, 2), (80122003, 2), (80122004, 2), (80122005, 2), (80122006, 2),
  (80122007, 2), (80122008, 2), (80110001, 2), (80110002, 2), (80110003, 2), (80106004, 2),
  (80106005, 2), (80106006, 2), (80106007, 2), (80106008, 2), (80106101, 2), (80140001, 2),
  (80140002, 2), (80140003, 2), (80140004, 2), (80140005, 2);
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag)
  select r.roleid, p.id, 1
  from t_sys_privilege p, (select 1 roleid union all select 3) r
  where p.id in (80100000, 80122000, 80110000, 80140000, 80122001, 80122002, 80122003,
    80122004, 80122005, 80122006, 80122007, 80122008, 80110001, 80110002, 80110003, 80106004,
    80106005, 80106006, 80106007, 80106008, 80106101, 80130009, 80106001, 80140001, 80140002,
    80140003, 80140004, 80140005);
