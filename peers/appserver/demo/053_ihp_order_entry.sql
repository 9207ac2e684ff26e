-- The doctor's order entry: the frequencies' times and periods behind quantities from
-- dose, the fee items' executing rule, drug usage defaults and the doctor's remembered
-- usage, package contents, the lookup templates of the entry grids and the herbal header,
-- the four entry grids' dictionaries and the fee-class grid's class columns.

-- Times per period and the period in hours (a 12-hour frequency doubles a day's need).
alter table T_Bas_Frequency add column ctimes int not null default 1;
alter table T_Bas_Frequency add column conversionclength numeric(18,4) not null default 24;
update T_Bas_Frequency set ctimes = times where id in (1, 2, 3, 4);
insert into T_Bas_Frequency(id, code, name, times, days, pinyin, ctimes, conversionclength)
  select 5, 'Q12H', '每12小时一次', 1, 1, 'M12XSYC', 1, 12
  where not exists (select 1 from T_Bas_Frequency where id = 5);

-- How a fee item is executed: 0 untracked, 1 by its departments (T_Bas_Fee_Dept), 2 by
-- the prescribing department, 3 by the operator's department.
alter table T_Bas_Fee_Dict add column technoloyflag int not null default 0;
alter table T_Bas_Fee_Dict add column speccode nvarchar(40) not null default '';
update T_Bas_Fee_Dict set technoloyflag = 1 where id = 101;
update T_Bas_Fee_Dict set technoloyflag = 2 where id = 102;
create table if not exists T_Bas_Fee_Dept (
  id integer primary key autoincrement,
  feeid bigint not null,
  feedept bigint not null
);
alter table T_Bas_Fee_Dept add column feeid bigint;
alter table T_Bas_Fee_Dept add column feedept bigint;
insert into T_Bas_Fee_Dept(feeid, feedept) select 101, (select min(id) from T_Bas_Dept)
  where not exists (select 1 from T_Bas_Fee_Dept where feeid = 101);

-- Package contents of fee items (the package hint over item names).
create table if not exists T_Bas_Fee_Package (
  id integer primary key autoincrement,
  feeid bigint not null,
  name nvarchar(200) not null
);
insert into T_Bas_Fee_Package(feeid, name) select 100, '白细胞计数,红细胞计数,血红蛋白,血小板计数'
  where not exists (select 1 from T_Bas_Fee_Package where feeid = 100);

-- Usage defaults of drugs ("ZYDefaultType" 1).
create table if not exists T_Bas_Drug_Usage (
  drugid bigint primary key,
  usage varchar(20),
  frequencyid bigint,
  footnote varchar(20),
  dosage varchar(20),
  skintestflag varchar(2)
);
insert or ignore into T_Bas_Drug_Usage(drugid, usage, frequencyid, footnote, dosage, skintestflag) values
  (1001, '1', 3, '', '0.5', '1'),
  (1002, '1', 2, '', '0.3', '0'),
  (1003, '1', 2, '', '0.1', '0'),
  (1005, '2', 1, '', '250', '0'),
  (1101, '1', 1, '1', '10', '0'),
  (1102, '1', 1, '1', '15', '0');

-- The doctor's remembered usage per drug ("ZYDefaultType" 2); the save writes it.
create table if not exists t_ihp_docoptcustom (
  id bigint primary key,
  opterid bigint,
  drugid bigint,
  iIhpCli int not null default 1
);
alter table t_ihp_docoptcustom add column opterid bigint;
alter table t_ihp_docoptcustom add column drugid bigint;
alter table t_ihp_docoptcustom add column iIhpCli int not null default 1;
alter table t_ihp_docoptcustom add column usage varchar(20);
alter table t_ihp_docoptcustom add column frequencyid bigint;
alter table t_ihp_docoptcustom add column footnote varchar(20);
alter table t_ihp_docoptcustom add column dosage varchar(20);
alter table t_ihp_docoptcustom add column dosagecode varchar(20);
alter table t_ihp_docoptcustom add column skintestflag varchar(2);

-- Flow parameters 16 (1: quantities ignore the frequency) and 44 (1: whole packages only);
-- system parameters 10 and 11 (0: fee-item or drug prices may be edited in the grids).
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, orderno) values
  (36, '16', '医嘱数量不按频次计算', '0', '', 16),
  (36, '44', '医嘱数量取整', '1', '', 44),
  (2, '10', '项目单价不可修改', '1', '', 10),
  (2, '11', '药品单价不可修改', '1', '', 11);

-- The order actions' rights: 编辑, 成组 and 解组.
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag) values
  (1, 80601007, 1), (1, 80601009, 1), (1, 80601010, 1),
  (3, 80601007, 1), (3, 80601009, 1), (3, 80601010, 1);

insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('adviceItemDrug_sg', 'sg', 'adviceItemDrug', '医嘱药品',
   '<sql><value>select * from (select c.id itemid, 0 类型, c.prescriptiontype 处方类型code, c.unitcode 单位code, c.uprice 单价, c.feeclassid 费用种类id, fc.name 费用种类, c.baseunitcode 剂量单位code, c.packingratio 包装数, w.id dwhid, 0 reportid, c.pinyin, c.jlxs, c.name 名称, c.speccode 规格, c.unitcode 单位, c.baseunitcode 剂量单位 from T_Bas_Commodities_Dict c join T_Bas_Drug_Warehouse w on w.id = #dwhid# and w.type = c.prescriptiontype left join T_Bas_Fee_Class fc on fc.id = c.feeclassid where c.state = 0) t where 1 = 1</value><dynamic prepend="and"><param property="condition!=@null">(名称 like ''%'' + #condition# + ''%'' or pinyin like #condition# + ''%'')</param></dynamic><value>order by 名称</value></sql>', 1),
  ('adviceItemFee_sg', 'sg', 'adviceItemFee', '医嘱项目',
   '<sql><value>select * from (select f.id itemid, 1 类型, 2 处方类型code, f.spec 单位code, f.uprice 单价, f.feeclassid 费用种类id, fc.name 费用种类, '''' 剂量单位code, 1 包装数, null dwhid, 0 reportid, f.pinyin, 1 jlxs, f.technoloyflag, f.name 名称, f.speccode 规格, f.spec 单位 from T_Bas_Fee_Dict f left join T_Bas_Fee_Class fc on fc.id = f.feeclassid where f.state = 0) t where 1 = 1</value><dynamic prepend="and"><param property="condition!=@null">(名称 like ''%'' + #condition# + ''%'' or pinyin like #condition# + ''%'')</param></dynamic><value>order by 名称</value></sql>', 2),
  ('adviceItem_sg', 'sg', 'adviceItem', '医嘱药品项目',
   '<sql><value>select * from (select c.id itemid, 0 类型, c.prescriptiontype 处方类型code, c.unitcode 单位code, c.uprice 单价, c.feeclassid 费用种类id, fc.name 费用种类, c.baseunitcode 剂量单位code, c.packingratio 包装数, case c.prescriptiontype when 0 then 2 else 1 end dwhid, 0 reportid, c.pinyin, c.jlxs, '''' wb, '''' memo, 0 technoloyflag, c.name 名称, c.speccode 规格, c.unitcode 单位 from T_Bas_Commodities_Dict c left join T_Bas_Fee_Class fc on fc.id = c.feeclassid where c.state = 0 union all select f.id, 1, 2, f.spec, f.uprice, f.feeclassid, fc.name, '''', 1, null, 0, f.pinyin, 1, '''', '''', f.technoloyflag, f.name, f.speccode, f.spec from T_Bas_Fee_Dict f left join T_Bas_Fee_Class fc on fc.id = f.feeclassid where f.state = 0) t where 1 = 1</value><dynamic prepend="and"><param property="condition!=@null">(名称 like ''%'' + #condition# + ''%'' or pinyin like #condition# + ''%'')</param></dynamic><value>order by 类型, 名称</value></sql>', 3),
  ('adviceWh_sg', 'sg', 'adviceWh', '执行药房',
   '<sql><value>select id 执行科室ID, name 执行科室 from T_Bas_Drug_Warehouse where state = 0</value><dynamic prepend="and"><param property="condition!=@null">name like ''%'' + #condition# + ''%''</param></dynamic><value>order by id</value></sql>', 4),
  ('adviceJFJZ_sg', 'sg', 'adviceJFJZ', '煎服脚注',
   '<sql><value>select code 煎服脚注code, name 煎服脚注 from T_Bas_code_detail where classid = 1106 and state = 0</value><dynamic prepend="and"><param property="condition!=@null">(name like ''%'' + #condition# + ''%'' or pinyin like #condition# + ''%'')</param></dynamic><value>order by orderno</value></sql>', 5),
  ('adviceFrequency_sg', 'sg', 'adviceFrequency', '频次',
   '<sql><value>select id 频次ID, name 频次 from T_Bas_Frequency where state = 0</value><dynamic prepend="and"><param property="condition!=@null">(name like ''%'' + #condition# + ''%'' or code like #condition# + ''%'' or pinyin like #condition# + ''%'')</param></dynamic><value>order by id</value></sql>', 6),
  ('adviceYFWST_sg', 'sg', 'adviceYFWST', '西药用法',
   '<sql><value>select code 用法code, name 用法 from T_Bas_code_detail where classid = 1102 and state = 0</value><dynamic prepend="and"><param property="condition!=@null">(name like ''%'' + #condition# + ''%'' or pinyin like #condition# + ''%'')</param></dynamic><value>order by orderno</value></sql>', 7),
  ('adviceYFCST_sg', 'sg', 'adviceYFCST', '中药用法',
   '<sql><value>select code 用法code, name 用法 from T_Bas_code_detail where classid = 1102 and state = 0</value><dynamic prepend="and"><param property="condition!=@null">(name like ''%'' + #condition# + ''%'' or pinyin like #condition# + ''%'')</param></dynamic><value>order by orderno</value></sql>', 8),
  ('adviceYF_sg', 'sg', 'adviceYF', '用法',
   '<sql><value>select code 用法code, name 用法 from T_Bas_code_detail where classid = 1102 and state = 0</value><dynamic prepend="and"><param property="condition!=@null">(name like ''%'' + #condition# + ''%'' or pinyin like #condition# + ''%'')</param></dynamic><value>order by orderno</value></sql>', 9),
  ('adviceUnit_sg', 'sg', 'adviceUnit', '单位',
   '<sql><value>select unitcode 单位code, packingratio 包装数, uprice 单价, unitcode 单位 from T_Bas_Commodities_Dict where id = #drugid# union all select baseunitcode, 1, round(uprice / packingratio, 4), baseunitcode from T_Bas_Commodities_Dict where id = #drugid# and baseunitcode &lt;&gt; unitcode</value></sql>', 10),
  ('adviceType_sg', 'sg', 'adviceType', '处方类型',
   '<sql><value>select code 处方类型code, name 处方类型 from T_Bas_code_detail where classid = 1101 and state = 0 order by orderno</value></sql>', 11),
  ('adviceQX_sg', 'sg', 'adviceQX', '医嘱期效',
   '<sql><value>select ''0'' 医嘱期效code, ''长'' 医嘱期效 union all select ''1'', ''临''</value></sql>', 12),
  ('adviceJlUnit_sg', 'sg', 'adviceJlUnit', '剂量单位',
   '<sql><value>select baseunitcode 剂量单位code, baseunitcode 剂量单位 from T_Bas_Commodities_Dict group by baseunitcode</value></sql>', 13),
  ('AdviceZTType_sg', 'sg', 'AdviceZTType', '医嘱类别',
   '<sql><value>select ''0'' 嘱托id, ''药品'' 嘱托name where #type# in (''0'', ''1'', ''3'') union all select ''1'', ''项目'' where #type# in (''2'', ''3'') union all select ''9'', ''嘱托''</value></sql>', 14),
  ('adviceJF_sg', 'sg', 'adviceJF', '煎法',
   '<sql><value>select code 煎法code, name 煎法 from T_Bas_code_detail where classid = 1105 and state = 0</value><dynamic prepend="and"><param property="condition!=@null">(name like ''%'' + #condition# + ''%'' or pinyin like #condition# + ''%'')</param></dynamic><value>order by orderno</value></sql>', 15),
  ('InfusionRate_CliDocStation', 'CliDocStation', 'InfusionRate', '滴速',
   '<sql><value>select ''40'' code, ''40滴/分'' 滴速 union all select ''60'', ''60滴/分'' union all select ''80'', ''80滴/分''</value></sql>', 16),
  ('DrugItemMemo_sg', 'sg', 'DrugItemMemo', '项目说明',
   '<sql><value>select name, '''' memo from T_Bas_Commodities_Dict where #type# = ''0'' and id = #itemid# union all select name, spec from T_Bas_Fee_Dict where #type# = ''1'' and id = #itemid#</value></sql>', 17),
  ('PsRecord_Ihp_SQL', 'Ihp_SQL', 'PsRecord', '皮试记录',
   '<sql><value>select memo name from T_Ihp_Advice_Detail where itemid = #itemid# and 1 = 0</value></sql>', 18),
  ('DrugUsage_fmIhp', 'fmIhp', 'DrugUsage', '药品默认用法',
   '<sql><value>select u.usage, uc.name usagename, u.usage wayid, uc.name wayname, u.frequencyid, f.name frename, u.footnote, '''' jfjzname, u.dosage, c.baseunitcode dosagecode, c.baseunitcode dosagename, u.skintestflag from T_Bas_Drug_Usage u join T_Bas_Commodities_Dict c on c.id = u.drugid left join T_Bas_Frequency f on f.id = u.frequencyid left join T_Bas_code_detail uc on uc.classid = 1102 and uc.code = u.usage where u.drugid = #DrugID#</value></sql>', 19),
  ('OptUsage_fmIhp', 'fmIhp', 'OptUsage', '医生用法习惯',
   '<sql><value>select top 1 o.usage, uc.name usagename, o.usage wayid, uc.name wayname, o.frequencyid, f.name frename, o.footnote, '''' jfjzname, o.dosage, o.dosagecode, o.dosagecode dosagename, o.skintestflag from t_ihp_docoptcustom o left join T_Bas_Frequency f on f.id = o.frequencyid left join T_Bas_code_detail uc on uc.classid = 1102 and uc.code = o.usage where o.drugid = #drugid# and o.opterid = #opterID# and o.iIhpCli = 1 order by o.id desc</value></sql>', 20),
  ('Frequency_IhpDocStation', 'IhpDocStation', 'Frequency', 'Frequency',
   '<sql><title>频次</title><value>select id, code 编码, name 名称 from T_Bas_Frequency where state = 0</value><dynamic prepend="and"><param property="condition!=@null">(name like ''%'' + #condition# + ''%'' or pinyin like #condition# + ''%'')</param></dynamic><value>order by id</value></sql>', 21),
  ('Usage_IhpDocStation', 'IhpDocStation', 'Usage', 'Usage',
   '<sql><title>用法</title><value>select code id, code 编码, name 名称 from T_Bas_code_detail where classid = 1102 and state = 0</value><dynamic prepend="and"><param property="condition!=@null">(name like ''%'' + #condition# + ''%'' or pinyin like #condition# + ''%'')</param></dynamic><value>order by orderno</value></sql>', 22),
  ('FriedFrance_IhpDocStation', 'IhpDocStation', 'FriedFrance', 'FriedFrance',
   '<sql><title>煎法</title><value>select code id, code 编码, name 名称 from T_Bas_code_detail where classid = 1105 and state = 0</value><dynamic prepend="and"><param property="condition!=@null">(name like ''%'' + #condition# + ''%'' or pinyin like #condition# + ''%'')</param></dynamic><value>order by orderno</value></sql>', 23),
  ('ExeDept_IhpDocStation', 'IhpDocStation', 'ExeDept', 'ExeDept',
   '<sql><title>仓库</title><value>select id, code 编码, name 名称 from T_Bas_Drug_Warehouse where state = 0 and type = 0</value><dynamic prepend="and"><param property="condition!=@null">name like ''%'' + #condition# + ''%''</param></dynamic><value>order by id</value></sql>', 24),
  ('FeeDictDetail_fm', 'fm', 'FeeDictDetail', '套餐内容',
   '<sql><value>select name from T_Bas_Fee_Package where feeid = #itemid# and #type# = ''1''</value></sql>', 25);

-- The entry grids' dictionaries (placeholders until the entry existed) and the fee-class
-- grid's class columns.
delete from t_sys_DataDict where t_Name in ('T_ihp_Docstation_wst', 'T_ihp_Docstation_cst',
  'T_ihp_Docstation_All', 'T_ihp_Docstation_AdvRecord');
delete from t_sys_DataDict where t_Name = 'T_ihp_Docstation_FeeClass' and f_Name = 'feeclass';
insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('T_ihp_Docstation_FeeClass', 'T_ihp_Docstation_FeeClass', 3, 5, 'feeclassid', 'bigint', '50', '0', '', '', '', '费用种类ID', '-1', '', '', '', '1', '', '', 5, '费用种类ID', '1', '0', '-1'),
  ('T_ihp_Docstation_FeeClass', 'T_ihp_Docstation_FeeClass', 4, 8, 'feeclassname', 'nvarchar', '50', '90', '', '', '', '费用种类', '2', '', '', '', '0', '', '', 8, '费用种类', '0', '90', '2'),
  ('T_ihp_Docstation_wst', 'T_ihp_Docstation_wst', 1, 10, '名称', 'search', '50', '180', '', '', '', '名称', '1', '', '', '', '0', '', '', 10, '名称', '0', '180', '1'),
  ('T_ihp_Docstation_wst', 'T_ihp_Docstation_wst', 2, 20, '嘱托name', 'search', '50', '60', '', '', '', '类别', '1', '', '', '', '0', '', '', 20, '类别', '0', '60', '1'),
  ('T_ihp_Docstation_wst', 'T_ihp_Docstation_wst', 3, 30, '处方类型', 'search', '50', '60', '', '', '', '处方类型', '1', '', '', '', '0', '', '', 30, '处方类型', '0', '60', '1'),
  ('T_ihp_Docstation_wst', 'T_ihp_Docstation_wst', 4, 40, '医嘱期效', 'search', '50', '40', '', '', '', '期效', '1', '', '', '', '0', '', '', 40, '期效', '0', '40', '1'),
  ('T_ihp_Docstation_wst', 'T_ihp_Docstation_wst', 5, 50, '剂量', 'numeric', '50', '50', '2', '', '', '剂量', '1', '', '', '', '1', '', '', 50, '剂量', '1', '50', '1'),
  ('T_ihp_Docstation_wst', 'T_ihp_Docstation_wst', 6, 60, '剂量单位', 'search', '50', '50', '', '', '', '剂量单位', '1', '', '', '', '0', '', '', 60, '剂量单位', '0', '50', '1'),
  ('T_ihp_Docstation_wst', 'T_ihp_Docstation_wst', 7, 70, '频次', 'search', '50', '70', '', '', '', '频次', '1', '', '', '', '0', '', '', 70, '频次', '0', '70', '1'),
  ('T_ihp_Docstation_wst', 'T_ihp_Docstation_wst', 8, 80, '用法', 'search', '50', '70', '', '', '', '用法', '1', '', '', '', '0', '', '', 80, '用法', '0', '70', '1'),
  ('T_ihp_Docstation_wst', 'T_ihp_Docstation_wst', 9, 90, '数量', 'numeric', '50', '50', '2', '', '', '数量', '1', '', '', '', '1', '', '', 90, '数量', '1', '50', '1'),
  ('T_ihp_Docstation_wst', 'T_ihp_Docstation_wst', 10, 100, '单位', 'search', '50', '40', '', '', '', '单位', '1', '', '', '', '0', '', '', 100, '单位', '0', '40', '1'),
  ('T_ihp_Docstation_wst', 'T_ihp_Docstation_wst', 11, 110, '付数', 'numeric', '50', '40', '2', '', '', '付数', '1', '', '', '', '1', '', '', 110, '付数', '1', '40', '1'),
  ('T_ihp_Docstation_wst', 'T_ihp_Docstation_wst', 12, 120, '煎法', 'search', '50', '60', '', '', '', '煎法', '1', '', '', '', '0', '', '', 120, '煎法', '0', '60', '1'),
  ('T_ihp_Docstation_wst', 'T_ihp_Docstation_wst', 13, 130, '煎服脚注', 'search', '50', '60', '', '', '', '煎服脚注', '1', '', '', '', '0', '', '', 130, '煎服脚注', '0', '60', '1'),
  ('T_ihp_Docstation_wst', 'T_ihp_Docstation_wst', 14, 140, '执行科室', 'search', '50', '90', '', '', '', '执行科室', '1', '', '', '', '0', '', '', 140, '执行科室', '0', '90', '1'),
  ('T_ihp_Docstation_wst', 'T_ihp_Docstation_wst', 15, 150, '开始时间', 'varchar', '50', '110', '', '', '', '开始时间', '1', '', '', '', '0', '', '', 150, '开始时间', '0', '110', '1'),
  ('T_ihp_Docstation_wst', 'T_ihp_Docstation_wst', 16, 160, '单价', 'money', '50', '60', '2', '', '', '单价', '1', '', '', '', '1', '', '', 160, '单价', '1', '60', '1'),
  ('T_ihp_Docstation_wst', 'T_ihp_Docstation_wst', 17, 170, '金额', 'money', '50', '70', '2', '', '', '金额', '1', '', '', '', '1', '', '', 170, '金额', '1', '70', '1'),
  ('T_ihp_Docstation_wst', 'T_ihp_Docstation_wst', 18, 180, '规格', 'varchar', '50', '80', '', '', '', '规格', '1', '', '', '', '0', '', '', 180, '规格', '0', '80', '1'),
  ('T_ihp_Docstation_wst', 'T_ihp_Docstation_wst', 19, 190, '皮试', 'varchar', '50', '40', '', '', '', '皮试', '1', '', '', '', '0', '', '', 190, '皮试', '0', '40', '1'),
  ('T_ihp_Docstation_wst', 'T_ihp_Docstation_wst', 20, 200, '滴速', 'search', '50', '50', '', '', '', '滴速', '1', '', '', '', '0', '', '', 200, '滴速', '0', '50', '1'),
  ('T_ihp_Docstation_wst', 'T_ihp_Docstation_wst', 21, 210, '费用种类', 'varchar', '50', '70', '', '', '', '费用种类', '1', '', '', '', '0', '', '', 210, '费用种类', '0', '70', '1'),
  ('T_ihp_Docstation_wst', 'T_ihp_Docstation_wst', 22, 220, '备注', 'varchar', '50', '80', '', '', '', '备注', '1', '', '', '', '0', '', '', 220, '备注', '0', '80', '1'),
  ('T_ihp_Docstation_wst', 'T_ihp_Docstation_wst', 23, 230, 'itemid', 'varchar', '50', '0', '', '', '', 'itemid', '-1', '', '', '', '0', '', '', 230, 'itemid', '0', '0', '-1'),
  ('T_ihp_Docstation_wst', 'T_ihp_Docstation_wst', 24, 240, '嘱托id', 'varchar', '50', '0', '', '', '', '嘱托id', '-1', '', '', '', '0', '', '', 240, '嘱托id', '0', '0', '-1'),
  ('T_ihp_Docstation_wst', 'T_ihp_Docstation_wst', 25, 250, '类型', 'varchar', '50', '0', '', '', '', '类型', '-1', '', '', '', '0', '', '', 250, '类型', '0', '0', '-1'),
  ('T_ihp_Docstation_wst', 'T_ihp_Docstation_wst', 26, 260, '处方类型code', 'varchar', '50', '0', '', '', '', '处方类型code', '-1', '', '', '', '0', '', '', 260, '处方类型code', '0', '0', '-1'),
  ('T_ihp_Docstation_wst', 'T_ihp_Docstation_wst', 27, 270, '医嘱期效code', 'varchar', '50', '0', '', '', '', '医嘱期效code', '-1', '', '', '', '0', '', '', 270, '医嘱期效code', '0', '0', '-1'),
  ('T_ihp_Docstation_wst', 'T_ihp_Docstation_wst', 28, 280, '单位code', 'varchar', '50', '0', '', '', '', '单位code', '-1', '', '', '', '0', '', '', 280, '单位code', '0', '0', '-1'),
  ('T_ihp_Docstation_wst', 'T_ihp_Docstation_wst', 29, 290, '包装数', 'varchar', '50', '0', '', '', '', '包装数', '-1', '', '', '', '0', '', '', 290, '包装数', '0', '0', '-1'),
  ('T_ihp_Docstation_wst', 'T_ihp_Docstation_wst', 30, 300, '剂量单位code', 'varchar', '50', '0', '', '', '', '剂量单位code', '-1', '', '', '', '0', '', '', 300, '剂量单位code', '0', '0', '-1'),
  ('T_ihp_Docstation_wst', 'T_ihp_Docstation_wst', 31, 310, '频次ID', 'varchar', '50', '0', '', '', '', '频次ID', '-1', '', '', '', '0', '', '', 310, '频次ID', '0', '0', '-1'),
  ('T_ihp_Docstation_wst', 'T_ihp_Docstation_wst', 32, 320, '用法code', 'varchar', '50', '0', '', '', '', '用法code', '-1', '', '', '', '0', '', '', 320, '用法code', '0', '0', '-1'),
  ('T_ihp_Docstation_wst', 'T_ihp_Docstation_wst', 33, 330, '执行科室ID', 'varchar', '50', '0', '', '', '', '执行科室ID', '-1', '', '', '', '0', '', '', 330, '执行科室ID', '0', '0', '-1'),
  ('T_ihp_Docstation_wst', 'T_ihp_Docstation_wst', 34, 340, '煎服脚注code', 'varchar', '50', '0', '', '', '', '煎服脚注code', '-1', '', '', '', '0', '', '', 340, '煎服脚注code', '0', '0', '-1'),
  ('T_ihp_Docstation_wst', 'T_ihp_Docstation_wst', 35, 350, '煎法code', 'varchar', '50', '0', '', '', '', '煎法code', '-1', '', '', '', '0', '', '', 350, '煎法code', '0', '0', '-1'),
  ('T_ihp_Docstation_wst', 'T_ihp_Docstation_wst', 36, 360, '费用种类id', 'varchar', '50', '0', '', '', '', '费用种类id', '-1', '', '', '', '0', '', '', 360, '费用种类id', '0', '0', '-1'),
  ('T_ihp_Docstation_wst', 'T_ihp_Docstation_wst', 37, 370, 'groupno', 'varchar', '50', '0', '', '', '', 'groupno', '-1', '', '', '', '0', '', '', 370, 'groupno', '0', '0', '-1'),
  ('T_ihp_Docstation_wst', 'T_ihp_Docstation_wst', 38, 380, 'id', 'varchar', '50', '0', '', '', '', 'id', '-1', '', '', '', '0', '', '', 380, 'id', '0', '0', '-1'),
  ('T_ihp_Docstation_wst', 'T_ihp_Docstation_wst', 39, 390, 'xdid', 'varchar', '50', '0', '', '', '', 'xdid', '-1', '', '', '', '0', '', '', 390, 'xdid', '0', '0', '-1'),
  ('T_ihp_Docstation_wst', 'T_ihp_Docstation_wst', 40, 400, 'memo', 'varchar', '50', '0', '', '', '', 'memo', '-1', '', '', '', '0', '', '', 400, 'memo', '0', '0', '-1'),
  ('T_ihp_Docstation_wst', 'T_ihp_Docstation_wst', 41, 410, 'sflag', 'varchar', '50', '0', '', '', '', 'sflag', '-1', '', '', '', '0', '', '', 410, 'sflag', '0', '0', '-1'),
  ('T_ihp_Docstation_wst', 'T_ihp_Docstation_wst', 42, 420, 'reportid', 'varchar', '50', '0', '', '', '', 'reportid', '-1', '', '', '', '0', '', '', 420, 'reportid', '0', '0', '-1'),
  ('T_ihp_Docstation_wst', 'T_ihp_Docstation_wst', 43, 430, 'DicMemo', 'varchar', '50', '0', '', '', '', 'DicMemo', '-1', '', '', '', '0', '', '', 430, 'DicMemo', '0', '0', '-1'),
  ('T_ihp_Docstation_wst', 'T_ihp_Docstation_wst', 44, 440, 'PsRecord', 'varchar', '50', '0', '', '', '', 'PsRecord', '-1', '', '', '', '0', '', '', 440, 'PsRecord', '0', '0', '-1'),
  ('T_ihp_Docstation_wst', 'T_ihp_Docstation_wst', 45, 450, '原数量', 'varchar', '50', '0', '', '', '', '原数量', '-1', '', '', '', '0', '', '', 450, '原数量', '0', '0', '-1'),
  ('T_ihp_Docstation_wst', 'T_ihp_Docstation_wst', 46, 460, '套餐内容', 'varchar', '50', '0', '', '', '', '套餐内容', '-1', '', '', '', '0', '', '', 460, '套餐内容', '0', '0', '-1'),
  ('T_ihp_Docstation_wst', 'T_ihp_Docstation_wst', 47, 470, '_qtclamp', 'varchar', '50', '0', '', '', '', '_qtclamp', '-1', '', '', '', '0', '', '', 470, '_qtclamp', '0', '0', '-1'),
  ('T_ihp_Docstation_cst', 'T_ihp_Docstation_cst', 1, 10, '名称', 'search', '50', '180', '', '', '', '名称', '1', '', '', '', '0', '', '', 10, '名称', '0', '180', '1'),
  ('T_ihp_Docstation_cst', 'T_ihp_Docstation_cst', 2, 20, '嘱托name', 'search', '50', '60', '', '', '', '类别', '1', '', '', '', '0', '', '', 20, '类别', '0', '60', '1'),
  ('T_ihp_Docstation_cst', 'T_ihp_Docstation_cst', 3, 30, '处方类型', 'search', '50', '60', '', '', '', '处方类型', '1', '', '', '', '0', '', '', 30, '处方类型', '0', '60', '1'),
  ('T_ihp_Docstation_cst', 'T_ihp_Docstation_cst', 4, 40, '医嘱期效', 'search', '50', '40', '', '', '', '期效', '1', '', '', '', '0', '', '', 40, '期效', '0', '40', '1'),
  ('T_ihp_Docstation_cst', 'T_ihp_Docstation_cst', 5, 50, '剂量', 'numeric', '50', '50', '2', '', '', '剂量', '1', '', '', '', '1', '', '', 50, '剂量', '1', '50', '1'),
  ('T_ihp_Docstation_cst', 'T_ihp_Docstation_cst', 6, 60, '剂量单位', 'search', '50', '50', '', '', '', '剂量单位', '1', '', '', '', '0', '', '', 60, '剂量单位', '0', '50', '1'),
  ('T_ihp_Docstation_cst', 'T_ihp_Docstation_cst', 7, 70, '频次', 'search', '50', '70', '', '', '', '频次', '1', '', '', '', '0', '', '', 70, '频次', '0', '70', '1'),
  ('T_ihp_Docstation_cst', 'T_ihp_Docstation_cst', 8, 80, '用法', 'search', '50', '70', '', '', '', '用法', '1', '', '', '', '0', '', '', 80, '用法', '0', '70', '1'),
  ('T_ihp_Docstation_cst', 'T_ihp_Docstation_cst', 9, 90, '数量', 'numeric', '50', '50', '2', '', '', '数量', '1', '', '', '', '1', '', '', 90, '数量', '1', '50', '1'),
  ('T_ihp_Docstation_cst', 'T_ihp_Docstation_cst', 10, 100, '单位', 'search', '50', '40', '', '', '', '单位', '1', '', '', '', '0', '', '', 100, '单位', '0', '40', '1'),
  ('T_ihp_Docstation_cst', 'T_ihp_Docstation_cst', 11, 110, '付数', 'numeric', '50', '40', '2', '', '', '付数', '1', '', '', '', '1', '', '', 110, '付数', '1', '40', '1'),
  ('T_ihp_Docstation_cst', 'T_ihp_Docstation_cst', 12, 120, '煎法', 'search', '50', '60', '', '', '', '煎法', '1', '', '', '', '0', '', '', 120, '煎法', '0', '60', '1'),
  ('T_ihp_Docstation_cst', 'T_ihp_Docstation_cst', 13, 130, '煎服脚注', 'search', '50', '60', '', '', '', '煎服脚注', '1', '', '', '', '0', '', '', 130, '煎服脚注', '0', '60', '1'),
  ('T_ihp_Docstation_cst', 'T_ihp_Docstation_cst', 14, 140, '执行科室', 'search', '50', '90', '', '', '', '执行科室', '1', '', '', '', '0', '', '', 140, '执行科室', '0', '90', '1'),
  ('T_ihp_Docstation_cst', 'T_ihp_Docstation_cst', 15, 150, '开始时间', 'varchar', '50', '110', '', '', '', '开始时间', '1', '', '', '', '0', '', '', 150, '开始时间', '0', '110', '1'),
  ('T_ihp_Docstation_cst', 'T_ihp_Docstation_cst', 16, 160, '单价', 'money', '50', '60', '2', '', '', '单价', '1', '', '', '', '1', '', '', 160, '单价', '1', '60', '1'),
  ('T_ihp_Docstation_cst', 'T_ihp_Docstation_cst', 17, 170, '金额', 'money', '50', '70', '2', '', '', '金额', '1', '', '', '', '1', '', '', 170, '金额', '1', '70', '1'),
  ('T_ihp_Docstation_cst', 'T_ihp_Docstation_cst', 18, 180, '规格', 'varchar', '50', '80', '', '', '', '规格', '1', '', '', '', '0', '', '', 180, '规格', '0', '80', '1'),
  ('T_ihp_Docstation_cst', 'T_ihp_Docstation_cst', 19, 190, '皮试', 'varchar', '50', '40', '', '', '', '皮试', '1', '', '', '', '0', '', '', 190, '皮试', '0', '40', '1'),
  ('T_ihp_Docstation_cst', 'T_ihp_Docstation_cst', 20, 200, '滴速', 'search', '50', '50', '', '', '', '滴速', '1', '', '', '', '0', '', '', 200, '滴速', '0', '50', '1'),
  ('T_ihp_Docstation_cst', 'T_ihp_Docstation_cst', 21, 210, '费用种类', 'varchar', '50', '70', '', '', '', '费用种类', '1', '', '', '', '0', '', '', 210, '费用种类', '0', '70', '1'),
  ('T_ihp_Docstation_cst', 'T_ihp_Docstation_cst', 22, 220, '备注', 'varchar', '50', '80', '', '', '', '备注', '1', '', '', '', '0', '', '', 220, '备注', '0', '80', '1'),
  ('T_ihp_Docstation_cst', 'T_ihp_Docstation_cst', 23, 230, 'itemid', 'varchar', '50', '0', '', '', '', 'itemid', '-1', '', '', '', '0', '', '', 230, 'itemid', '0', '0', '-1'),
  ('T_ihp_Docstation_cst', 'T_ihp_Docstation_cst', 24, 240, '嘱托id', 'varchar', '50', '0', '', '', '', '嘱托id', '-1', '', '', '', '0', '', '', 240, '嘱托id', '0', '0', '-1'),
  ('T_ihp_Docstation_cst', 'T_ihp_Docstation_cst', 25, 250, '类型', 'varchar', '50', '0', '', '', '', '类型', '-1', '', '', '', '0', '', '', 250, '类型', '0', '0', '-1'),
  ('T_ihp_Docstation_cst', 'T_ihp_Docstation_cst', 26, 260, '处方类型code', 'varchar', '50', '0', '', '', '', '处方类型code', '-1', '', '', '', '0', '', '', 260, '处方类型code', '0', '0', '-1'),
  ('T_ihp_Docstation_cst', 'T_ihp_Docstation_cst', 27, 270, '医嘱期效code', 'varchar', '50', '0', '', '', '', '医嘱期效code', '-1', '', '', '', '0', '', '', 270, '医嘱期效code', '0', '0', '-1'),
  ('T_ihp_Docstation_cst', 'T_ihp_Docstation_cst', 28, 280, '单位code', 'varchar', '50', '0', '', '', '', '单位code', '-1', '', '', '', '0', '', '', 280, '单位code', '0', '0', '-1'),
  ('T_ihp_Docstation_cst', 'T_ihp_Docstation_cst', 29, 290, '包装数', 'varchar', '50', '0', '', '', '', '包装数', '-1', '', '', '', '0', '', '', 290, '包装数', '0', '0', '-1'),
  ('T_ihp_Docstation_cst', 'T_ihp_Docstation_cst', 30, 300, '剂量单位code', 'varchar', '50', '0', '', '', '', '剂量单位code', '-1', '', '', '', '0', '', '', 300, '剂量单位code', '0', '0', '-1'),
  ('T_ihp_Docstation_cst', 'T_ihp_Docstation_cst', 31, 310, '频次ID', 'varchar', '50', '0', '', '', '', '频次ID', '-1', '', '', '', '0', '', '', 310, '频次ID', '0', '0', '-1'),
  ('T_ihp_Docstation_cst', 'T_ihp_Docstation_cst', 32, 320, '用法code', 'varchar', '50', '0', '', '', '', '用法code', '-1', '', '', '', '0', '', '', 320, '用法code', '0', '0', '-1'),
  ('T_ihp_Docstation_cst', 'T_ihp_Docstation_cst', 33, 330, '执行科室ID', 'varchar', '50', '0', '', '', '', '执行科室ID', '-1', '', '', '', '0', '', '', 330, '执行科室ID', '0', '0', '-1'),
  ('T_ihp_Docstation_cst', 'T_ihp_Docstation_cst', 34, 340, '煎服脚注code', 'varchar', '50', '0', '', '', '', '煎服脚注code', '-1', '', '', '', '0', '', '', 340, '煎服脚注code', '0', '0', '-1'),
  ('T_ihp_Docstation_cst', 'T_ihp_Docstation_cst', 35, 350, '煎法code', 'varchar', '50', '0', '', '', '', '煎法code', '-1', '', '', '', '0', '', '', 350, '煎法code', '0', '0', '-1'),
  ('T_ihp_Docstation_cst', 'T_ihp_Docstation_cst', 36, 360, '费用种类id', 'varchar', '50', '0', '', '', '', '费用种类id', '-1', '', '', '', '0', '', '', 360, '费用种类id', '0', '0', '-1'),
  ('T_ihp_Docstation_cst', 'T_ihp_Docstation_cst', 37, 370, 'groupno', 'varchar', '50', '0', '', '', '', 'groupno', '-1', '', '', '', '0', '', '', 370, 'groupno', '0', '0', '-1'),
  ('T_ihp_Docstation_cst', 'T_ihp_Docstation_cst', 38, 380, 'id', 'varchar', '50', '0', '', '', '', 'id', '-1', '', '', '', '0', '', '', 380, 'id', '0', '0', '-1'),
  ('T_ihp_Docstation_cst', 'T_ihp_Docstation_cst', 39, 390, 'xdid', 'varchar', '50', '0', '', '', '', 'xdid', '-1', '', '', '', '0', '', '', 390, 'xdid', '0', '0', '-1'),
  ('T_ihp_Docstation_cst', 'T_ihp_Docstation_cst', 40, 400, 'memo', 'varchar', '50', '0', '', '', '', 'memo', '-1', '', '', '', '0', '', '', 400, 'memo', '0', '0', '-1'),
  ('T_ihp_Docstation_cst', 'T_ihp_Docstation_cst', 41, 410, 'sflag', 'varchar', '50', '0', '', '', '', 'sflag', '-1', '', '', '', '0', '', '', 410, 'sflag', '0', '0', '-1'),
  ('T_ihp_Docstation_cst', 'T_ihp_Docstation_cst', 42, 420, 'reportid', 'varchar', '50', '0', '', '', '', 'reportid', '-1', '', '', '', '0', '', '', 420, 'reportid', '0', '0', '-1'),
  ('T_ihp_Docstation_cst', 'T_ihp_Docstation_cst', 43, 430, 'DicMemo', 'varchar', '50', '0', '', '', '', 'DicMemo', '-1', '', '', '', '0', '', '', 430, 'DicMemo', '0', '0', '-1'),
  ('T_ihp_Docstation_cst', 'T_ihp_Docstation_cst', 44, 440, 'PsRecord', 'varchar', '50', '0', '', '', '', 'PsRecord', '-1', '', '', '', '0', '', '', 440, 'PsRecord', '0', '0', '-1'),
  ('T_ihp_Docstation_cst', 'T_ihp_Docstation_cst', 45, 450, '原数量', 'varchar', '50', '0', '', '', '', '原数量', '-1', '', '', '', '0', '', '', 450, '原数量', '0', '0', '-1'),
  ('T_ihp_Docstation_cst', 'T_ihp_Docstation_cst', 46, 460, '套餐内容', 'varchar', '50', '0', '', '', '', '套餐内容', '-1', '', '', '', '0', '', '', 460, '套餐内容', '0', '0', '-1'),
  ('T_ihp_Docstation_cst', 'T_ihp_Docstation_cst', 47, 470, '_qtclamp', 'varchar', '50', '0', '', '', '', '_qtclamp', '-1', '', '', '', '0', '', '', 470, '_qtclamp', '0', '0', '-1'),
  ('T_ihp_Docstation_All', 'T_ihp_Docstation_All', 1, 10, '名称', 'search', '50', '180', '', '', '', '名称', '1', '', '', '', '0', '', '', 10, '名称', '0', '180', '1'),
  ('T_ihp_Docstation_All', 'T_ihp_Docstation_All', 2, 20, '嘱托name', 'search', '50', '60', '', '', '', '类别', '1', '', '', '', '0', '', '', 20, '类别', '0', '60', '1'),
  ('T_ihp_Docstation_All', 'T_ihp_Docstation_All', 3, 30, '处方类型', 'search', '50', '60', '', '', '', '处方类型', '1', '', '', '', '0', '', '', 30, '处方类型', '0', '60', '1'),
  ('T_ihp_Docstation_All', 'T_ihp_Docstation_All', 4, 40, '医嘱期效', 'search', '50', '40', '', '', '', '期效', '1', '', '', '', '0', '', '', 40, '期效', '0', '40', '1'),
  ('T_ihp_Docstation_All', 'T_ihp_Docstation_All', 5, 50, '剂量', 'numeric', '50', '50', '2', '', '', '剂量', '1', '', '', '', '1', '', '', 50, '剂量', '1', '50', '1'),
  ('T_ihp_Docstation_All', 'T_ihp_Docstation_All', 6, 60, '剂量单位', 'search', '50', '50', '', '', '', '剂量单位', '1', '', '', '', '0', '', '', 60, '剂量单位', '0', '50', '1'),
  ('T_ihp_Docstation_All', 'T_ihp_Docstation_All', 7, 70, '频次', 'search', '50', '70', '', '', '', '频次', '1', '', '', '', '0', '', '', 70, '频次', '0', '70', '1'),
  ('T_ihp_Docstation_All', 'T_ihp_Docstation_All', 8, 80, '用法', 'search', '50', '70', '', '', '', '用法', '1', '', '', '', '0', '', '', 80, '用法', '0', '70', '1'),
  ('T_ihp_Docstation_All', 'T_ihp_Docstation_All', 9, 90, '数量', 'numeric', '50', '50', '2', '', '', '数量', '1', '', '', '', '1', '', '', 90, '数量', '1', '50', '1'),
  ('T_ihp_Docstation_All', 'T_ihp_Docstation_All', 10, 100, '单位', 'search', '50', '40', '', '', '', '单位', '1', '', '', '', '0', '', '', 100, '单位', '0', '40', '1'),
  ('T_ihp_Docstation_All', 'T_ihp_Docstation_All', 11, 110, '付数', 'numeric', '50', '40', '2', '', '', '付数', '1', '', '', '', '1', '', '', 110, '付数', '1', '40', '1'),
  ('T_ihp_Docstation_All', 'T_ihp_Docstation_All', 12, 120, '煎法', 'search', '50', '60', '', '', '', '煎法', '1', '', '', '', '0', '', '', 120, '煎法', '0', '60', '1'),
  ('T_ihp_Docstation_All', 'T_ihp_Docstation_All', 13, 130, '煎服脚注', 'search', '50', '60', '', '', '', '煎服脚注', '1', '', '', '', '0', '', '', 130, '煎服脚注', '0', '60', '1'),
  ('T_ihp_Docstation_All', 'T_ihp_Docstation_All', 14, 140, '执行科室', 'search', '50', '90', '', '', '', '执行科室', '1', '', '', '', '0', '', '', 140, '执行科室', '0', '90', '1'),
  ('T_ihp_Docstation_All', 'T_ihp_Docstation_All', 15, 150, '开始时间', 'varchar', '50', '110', '', '', '', '开始时间', '1', '', '', '', '0', '', '', 150, '开始时间', '0', '110', '1'),
  ('T_ihp_Docstation_All', 'T_ihp_Docstation_All', 16, 160, '单价', 'money', '50', '60', '2', '', '', '单价', '1', '', '', '', '1', '', '', 160, '单价', '1', '60', '1'),
  ('T_ihp_Docstation_All', 'T_ihp_Docstation_All', 17, 170, '金额', 'money', '50', '70', '2', '', '', '金额', '1', '', '', '', '1', '', '', 170, '金额', '1', '70', '1'),
  ('T_ihp_Docstation_All', 'T_ihp_Docstation_All', 18, 180, '规格', 'varchar', '50', '80', '', '', '', '规格', '1', '', '', '', '0', '', '', 180, '规格', '0', '80', '1'),
  ('T_ihp_Docstation_All', 'T_ihp_Docstation_All', 19, 190, '皮试', 'varchar', '50', '40', '', '', '', '皮试', '1', '', '', '', '0', '', '', 190, '皮试', '0', '40', '1'),
  ('T_ihp_Docstation_All', 'T_ihp_Docstation_All', 20, 200, '滴速', 'search', '50', '50', '', '', '', '滴速', '1', '', '', '', '0', '', '', 200, '滴速', '0', '50', '1'),
  ('T_ihp_Docstation_All', 'T_ihp_Docstation_All', 21, 210, '费用种类', 'varchar', '50', '70', '', '', '', '费用种类', '1', '', '', '', '0', '', '', 210, '费用种类', '0', '70', '1'),
  ('T_ihp_Docstation_All', 'T_ihp_Docstation_All', 22, 220, '备注', 'varchar', '50', '80', '', '', '', '备注', '1', '', '', '', '0', '', '', 220, '备注', '0', '80', '1'),
  ('T_ihp_Docstation_All', 'T_ihp_Docstation_All', 23, 230, 'itemid', 'varchar', '50', '0', '', '', '', 'itemid', '-1', '', '', '', '0', '', '', 230, 'itemid', '0', '0', '-1'),
  ('T_ihp_Docstation_All', 'T_ihp_Docstation_All', 24, 240, '嘱托id', 'varchar', '50', '0', '', '', '', '嘱托id', '-1', '', '', '', '0', '', '', 240, '嘱托id', '0', '0', '-1'),
  ('T_ihp_Docstation_All', 'T_ihp_Docstation_All', 25, 250, '类型', 'varchar', '50', '0', '', '', '', '类型', '-1', '', '', '', '0', '', '', 250, '类型', '0', '0', '-1'),
  ('T_ihp_Docstation_All', 'T_ihp_Docstation_All', 26, 260, '处方类型code', 'varchar', '50', '0', '', '', '', '处方类型code', '-1', '', '', '', '0', '', '', 260, '处方类型code', '0', '0', '-1'),
  ('T_ihp_Docstation_All', 'T_ihp_Docstation_All', 27, 270, '医嘱期效code', 'varchar', '50', '0', '', '', '', '医嘱期效code', '-1', '', '', '', '0', '', '', 270, '医嘱期效code', '0', '0', '-1'),
  ('T_ihp_Docstation_All', 'T_ihp_Docstation_All', 28, 280, '单位code', 'varchar', '50', '0', '', '', '', '单位code', '-1', '', '', '', '0', '', '', 280, '单位code', '0', '0', '-1'),
  ('T_ihp_Docstation_All', 'T_ihp_Docstation_All', 29, 290, '包装数', 'varchar', '50', '0', '', '', '', '包装数', '-1', '', '', '', '0', '', '', 290, '包装数', '0', '0', '-1'),
  ('T_ihp_Docstation_All', 'T_ihp_Docstation_All', 30, 300, '剂量单位code', 'varchar', '50', '0', '', '', '', '剂量单位code', '-1', '', '', '', '0', '', '', 300, '剂量单位code', '0', '0', '-1'),
  ('T_ihp_Docstation_All', 'T_ihp_Docstation_All', 31, 310, '频次ID', 'varchar', '50', '0', '', '', '', '频次ID', '-1', '', '', '', '0', '', '', 310, '频次ID', '0', '0', '-1'),
  ('T_ihp_Docstation_All', 'T_ihp_Docstation_All', 32, 320, '用法code', 'varchar', '50', '0', '', '', '', '用法code', '-1', '', '', '', '0', '', '', 320, '用法code', '0', '0', '-1'),
  ('T_ihp_Docstation_All', 'T_ihp_Docstation_All', 33, 330, '执行科室ID', 'varchar', '50', '0', '', '', '', '执行科室ID', '-1', '', '', '', '0', '', '', 330, '执行科室ID', '0', '0', '-1'),
  ('T_ihp_Docstation_All', 'T_ihp_Docstation_All', 34, 340, '煎服脚注code', 'varchar', '50', '0', '', '', '', '煎服脚注code', '-1', '', '', '', '0', '', '', 340, '煎服脚注code', '0', '0', '-1'),
  ('T_ihp_Docstation_All', 'T_ihp_Docstation_All', 35, 350, '煎法code', 'varchar', '50', '0', '', '', '', '煎法code', '-1', '', '', '', '0', '', '', 350, '煎法code', '0', '0', '-1'),
  ('T_ihp_Docstation_All', 'T_ihp_Docstation_All', 36, 360, '费用种类id', 'varchar', '50', '0', '', '', '', '费用种类id', '-1', '', '', '', '0', '', '', 360, '费用种类id', '0', '0', '-1'),
  ('T_ihp_Docstation_All', 'T_ihp_Docstation_All', 37, 370, 'groupno', 'varchar', '50', '0', '', '', '', 'groupno', '-1', '', '', '', '0', '', '', 370, 'groupno', '0', '0', '-1'),
  ('T_ihp_Docstation_All', 'T_ihp_Docstation_All', 38, 380, 'id', 'varchar', '50', '0', '', '', '', 'id', '-1', '', '', '', '0', '', '', 380, 'id', '0', '0', '-1'),
  ('T_ihp_Docstation_All', 'T_ihp_Docstation_All', 39, 390, 'xdid', 'varchar', '50', '0', '', '', '', 'xdid', '-1', '', '', '', '0', '', '', 390, 'xdid', '0', '0', '-1'),
  ('T_ihp_Docstation_All', 'T_ihp_Docstation_All', 40, 400, 'memo', 'varchar', '50', '0', '', '', '', 'memo', '-1', '', '', '', '0', '', '', 400, 'memo', '0', '0', '-1'),
  ('T_ihp_Docstation_All', 'T_ihp_Docstation_All', 41, 410, 'sflag', 'varchar', '50', '0', '', '', '', 'sflag', '-1', '', '', '', '0', '', '', 410, 'sflag', '0', '0', '-1'),
  ('T_ihp_Docstation_All', 'T_ihp_Docstation_All', 42, 420, 'reportid', 'varchar', '50', '0', '', '', '', 'reportid', '-1', '', '', '', '0', '', '', 420, 'reportid', '0', '0', '-1'),
  ('T_ihp_Docstation_All', 'T_ihp_Docstation_All', 43, 430, 'DicMemo', 'varchar', '50', '0', '', '', '', 'DicMemo', '-1', '', '', '', '0', '', '', 430, 'DicMemo', '0', '0', '-1'),
  ('T_ihp_Docstation_All', 'T_ihp_Docstation_All', 44, 440, 'PsRecord', 'varchar', '50', '0', '', '', '', 'PsRecord', '-1', '', '', '', '0', '', '', 440, 'PsRecord', '0', '0', '-1'),
  ('T_ihp_Docstation_All', 'T_ihp_Docstation_All', 45, 450, '原数量', 'varchar', '50', '0', '', '', '', '原数量', '-1', '', '', '', '0', '', '', 450, '原数量', '0', '0', '-1'),
  ('T_ihp_Docstation_All', 'T_ihp_Docstation_All', 46, 460, '套餐内容', 'varchar', '50', '0', '', '', '', '套餐内容', '-1', '', '', '', '0', '', '', 460, '套餐内容', '0', '0', '-1'),
  ('T_ihp_Docstation_All', 'T_ihp_Docstation_All', 47, 470, '_qtclamp', 'varchar', '50', '0', '', '', '', '_qtclamp', '-1', '', '', '', '0', '', '', 470, '_qtclamp', '0', '0', '-1'),
  ('T_ihp_Docstation_AdvRecord', 'T_ihp_Docstation_AdvRecord', 1, 10, '名称', 'search', '50', '180', '', '', '', '名称', '1', '', '', '', '0', '', '', 10, '名称', '0', '180', '1'),
  ('T_ihp_Docstation_AdvRecord', 'T_ihp_Docstation_AdvRecord', 2, 20, '嘱托name', 'search', '50', '60', '', '', '', '类别', '1', '', '', '', '0', '', '', 20, '类别', '0', '60', '1'),
  ('T_ihp_Docstation_AdvRecord', 'T_ihp_Docstation_AdvRecord', 3, 30, '处方类型', 'search', '50', '60', '', '', '', '处方类型', '1', '', '', '', '0', '', '', 30, '处方类型', '0', '60', '1'),
  ('T_ihp_Docstation_AdvRecord', 'T_ihp_Docstation_AdvRecord', 4, 40, '医嘱期效', 'search', '50', '40', '', '', '', '期效', '1', '', '', '', '0', '', '', 40, '期效', '0', '40', '1'),
  ('T_ihp_Docstation_AdvRecord', 'T_ihp_Docstation_AdvRecord', 5, 50, '剂量', 'numeric', '50', '50', '2', '', '', '剂量', '1', '', '', '', '1', '', '', 50, '剂量', '1', '50', '1'),
  ('T_ihp_Docstation_AdvRecord', 'T_ihp_Docstation_AdvRecord', 6, 60, '剂量单位', 'search', '50', '50', '', '', '', '剂量单位', '1', '', '', '', '0', '', '', 60, '剂量单位', '0', '50', '1'),
  ('T_ihp_Docstation_AdvRecord', 'T_ihp_Docstation_AdvRecord', 7, 70, '频次', 'search', '50', '70', '', '', '', '频次', '1', '', '', '', '0', '', '', 70, '频次', '0', '70', '1'),
  ('T_ihp_Docstation_AdvRecord', 'T_ihp_Docstation_AdvRecord', 8, 80, '用法', 'search', '50', '70', '', '', '', '用法', '1', '', '', '', '0', '', '', 80, '用法', '0', '70', '1'),
  ('T_ihp_Docstation_AdvRecord', 'T_ihp_Docstation_AdvRecord', 9, 90, '数量', 'numeric', '50', '50', '2', '', '', '数量', '1', '', '', '', '1', '', '', 90, '数量', '1', '50', '1'),
  ('T_ihp_Docstation_AdvRecord', 'T_ihp_Docstation_AdvRecord', 10, 100, '单位', 'search', '50', '40', '', '', '', '单位', '1', '', '', '', '0', '', '', 100, '单位', '0', '40', '1'),
  ('T_ihp_Docstation_AdvRecord', 'T_ihp_Docstation_AdvRecord', 11, 110, '付数', 'numeric', '50', '40', '2', '', '', '付数', '1', '', '', '', '1', '', '', 110, '付数', '1', '40', '1'),
  ('T_ihp_Docstation_AdvRecord', 'T_ihp_Docstation_AdvRecord', 12, 120, '煎法', 'search', '50', '60', '', '', '', '煎法', '1', '', '', '', '0', '', '', 120, '煎法', '0', '60', '1'),
  ('T_ihp_Docstation_AdvRecord', 'T_ihp_Docstation_AdvRecord', 13, 130, '煎服脚注', 'search', '50', '60', '', '', '', '煎服脚注', '1', '', '', '', '0', '', '', 130, '煎服脚注', '0', '60', '1'),
  ('T_ihp_Docstation_AdvRecord', 'T_ihp_Docstation_AdvRecord', 14, 140, '执行科室', 'search', '50', '90', '', '', '', '执行科室', '1', '', '', '', '0', '', '', 140, '执行科室', '0', '90', '1'),
  ('T_ihp_Docstation_AdvRecord', 'T_ihp_Docstation_AdvRecord', 15, 150, '开始时间', 'varchar', '50', '110', '', '', '', '开始时间', '1', '', '', '', '0', '', '', 150, '开始时间', '0', '110', '1'),
  ('T_ihp_Docstation_AdvRecord', 'T_ihp_Docstation_AdvRecord', 16, 160, '单价', 'money', '50', '60', '2', '', '', '单价', '1', '', '', '', '1', '', '', 160, '单价', '1', '60', '1'),
  ('T_ihp_Docstation_AdvRecord', 'T_ihp_Docstation_AdvRecord', 17, 170, '金额', 'money', '50', '70', '2', '', '', '金额', '1', '', '', '', '1', '', '', 170, '金额', '1', '70', '1'),
  ('T_ihp_Docstation_AdvRecord', 'T_ihp_Docstation_AdvRecord', 18, 180, '规格', 'varchar', '50', '80', '', '', '', '规格', '1', '', '', '', '0', '', '', 180, '规格', '0', '80', '1'),
  ('T_ihp_Docstation_AdvRecord', 'T_ihp_Docstation_AdvRecord', 19, 190, '皮试', 'varchar', '50', '40', '', '', '', '皮试', '1', '', '', '', '0', '', '', 190, '皮试', '0', '40', '1'),
  ('T_ihp_Docstation_AdvRecord', 'T_ihp_Docstation_AdvRecord', 20, 200, '滴速', 'search', '50', '50', '', '', '', '滴速', '1', '', '', '', '0', '', '', 200, '滴速', '0', '50', '1'),
  ('T_ihp_Docstation_AdvRecord', 'T_ihp_Docstation_AdvRecord', 21, 210, '费用种类', 'varchar', '50', '70', '', '', '', '费用种类', '1', '', '', '', '0', '', '', 210, '费用种类', '0', '70', '1'),
  ('T_ihp_Docstation_AdvRecord', 'T_ihp_Docstation_AdvRecord', 22, 220, '备注', 'varchar', '50', '80', '', '', '', '备注', '1', '', '', '', '0', '', '', 220, '备注', '0', '80', '1'),
  ('T_ihp_Docstation_AdvRecord', 'T_ihp_Docstation_AdvRecord', 23, 230, 'itemid', 'varchar', '50', '0', '', '', '', 'itemid', '-1', '', '', '', '0', '', '', 230, 'itemid', '0', '0', '-1'),
  ('T_ihp_Docstation_AdvRecord', 'T_ihp_Docstation_AdvRecord', 24, 240, '嘱托id', 'varchar', '50', '0', '', '', '', '嘱托id', '-1', '', '', '', '0', '', '', 240, '嘱托id', '0', '0', '-1'),
  ('T_ihp_Docstation_AdvRecord', 'T_ihp_Docstation_AdvRecord', 25, 250, '类型', 'varchar', '50', '0', '', '', '', '类型', '-1', '', '', '', '0', '', '', 250, '类型', '0', '0', '-1'),
  ('T_ihp_Docstation_AdvRecord', 'T_ihp_Docstation_AdvRecord', 26, 260, '处方类型code', 'varchar', '50', '0', '', '', '', '处方类型code', '-1', '', '', '', '0', '', '', 260, '处方类型code', '0', '0', '-1'),
  ('T_ihp_Docstation_AdvRecord', 'T_ihp_Docstation_AdvRecord', 27, 270, '医嘱期效code', 'varchar', '50', '0', '', '', '', '医嘱期效code', '-1', '', '', '', '0', '', '', 270, '医嘱期效code', '0', '0', '-1'),
  ('T_ihp_Docstation_AdvRecord', 'T_ihp_Docstation_AdvRecord', 28, 280, '单位code', 'varchar', '50', '0', '', '', '', '单位code', '-1', '', '', '', '0', '', '', 280, '单位code', '0', '0', '-1'),
  ('T_ihp_Docstation_AdvRecord', 'T_ihp_Docstation_AdvRecord', 29, 290, '包装数', 'varchar', '50', '0', '', '', '', '包装数', '-1', '', '', '', '0', '', '', 290, '包装数', '0', '0', '-1'),
  ('T_ihp_Docstation_AdvRecord', 'T_ihp_Docstation_AdvRecord', 30, 300, '剂量单位code', 'varchar', '50', '0', '', '', '', '剂量单位code', '-1', '', '', '', '0', '', '', 300, '剂量单位code', '0', '0', '-1'),
  ('T_ihp_Docstation_AdvRecord', 'T_ihp_Docstation_AdvRecord', 31, 310, '频次ID', 'varchar', '50', '0', '', '', '', '频次ID', '-1', '', '', '', '0', '', '', 310, '频次ID', '0', '0', '-1'),
  ('T_ihp_Docstation_AdvRecord', 'T_ihp_Docstation_AdvRecord', 32, 320, '用法code', 'varchar', '50', '0', '', '', '', '用法code', '-1', '', '', '', '0', '', '', 320, '用法code', '0', '0', '-1'),
  ('T_ihp_Docstation_AdvRecord', 'T_ihp_Docstation_AdvRecord', 33, 330, '执行科室ID', 'varchar', '50', '0', '', '', '', '执行科室ID', '-1', '', '', '', '0', '', '', 330, '执行科室ID', '0', '0', '-1'),
  ('T_ihp_Docstation_AdvRecord', 'T_ihp_Docstation_AdvRecord', 34, 340, '煎服脚注code', 'varchar', '50', '0', '', '', '', '煎服脚注code', '-1', '', '', '', '0', '', '', 340, '煎服脚注code', '0', '0', '-1'),
  ('T_ihp_Docstation_AdvRecord', 'T_ihp_Docstation_AdvRecord', 35, 350, '煎法code', 'varchar', '50', '0', '', '', '', '煎法code', '-1', '', '', '', '0', '', '', 350, '煎法code', '0', '0', '-1'),
  ('T_ihp_Docstation_AdvRecord', 'T_ihp_Docstation_AdvRecord', 36, 360, '费用种类id', 'varchar', '50', '0', '', '', '', '费用种类id', '-1', '', '', '', '0', '', '', 360, '费用种类id', '0', '0', '-1'),
  ('T_ihp_Docstation_AdvRecord', 'T_ihp_Docstation_AdvRecord', 37, 370, 'groupno', 'varchar', '50', '0', '', '', '', 'groupno', '-1', '', '', '', '0', '', '', 370, 'groupno', '0', '0', '-1'),
  ('T_ihp_Docstation_AdvRecord', 'T_ihp_Docstation_AdvRecord', 38, 380, 'id', 'varchar', '50', '0', '', '', '', 'id', '-1', '', '', '', '0', '', '', 380, 'id', '0', '0', '-1'),
  ('T_ihp_Docstation_AdvRecord', 'T_ihp_Docstation_AdvRecord', 39, 390, 'xdid', 'varchar', '50', '0', '', '', '', 'xdid', '-1', '', '', '', '0', '', '', 390, 'xdid', '0', '0', '-1'),
  ('T_ihp_Docstation_AdvRecord', 'T_ihp_Docstation_AdvRecord', 40, 400, 'memo', 'varchar', '50', '0', '', '', '', 'memo', '-1', '', '', '', '0', '', '', 400, 'memo', '0', '0', '-1'),
  ('T_ihp_Docstation_AdvRecord', 'T_ihp_Docstation_AdvRecord', 41, 410, 'sflag', 'varchar', '50', '0', '', '', '', 'sflag', '-1', '', '', '', '0', '', '', 410, 'sflag', '0', '0', '-1'),
  ('T_ihp_Docstation_AdvRecord', 'T_ihp_Docstation_AdvRecord', 42, 420, 'reportid', 'varchar', '50', '0', '', '', '', 'reportid', '-1', '', '', '', '0', '', '', 420, 'reportid', '0', '0', '-1'),
  ('T_ihp_Docstation_AdvRecord', 'T_ihp_Docstation_AdvRecord', 43, 430, 'DicMemo', 'varchar', '50', '0', '', '', '', 'DicMemo', '-1', '', '', '', '0', '', '', 430, 'DicMemo', '0', '0', '-1'),
  ('T_ihp_Docstation_AdvRecord', 'T_ihp_Docstation_AdvRecord', 44, 440, 'PsRecord', 'varchar', '50', '0', '', '', '', 'PsRecord', '-1', '', '', '', '0', '', '', 440, 'PsRecord', '0', '0', '-1'),
  ('T_ihp_Docstation_AdvRecord', 'T_ihp_Docstation_AdvRecord', 45, 450, '原数量', 'varchar', '50', '0', '', '', '', '原数量', '-1', '', '', '', '0', '', '', 450, '原数量', '0', '0', '-1'),
  ('T_ihp_Docstation_AdvRecord', 'T_ihp_Docstation_AdvRecord', 46, 460, '套餐内容', 'varchar', '50', '0', '', '', '', '套餐内容', '-1', '', '', '', '0', '', '', 460, '套餐内容', '0', '0', '-1'),
  ('T_ihp_Docstation_AdvRecord', 'T_ihp_Docstation_AdvRecord', 47, 470, '_qtclamp', 'varchar', '50', '0', '', '', '', '_qtclamp', '-1', '', '', '', '0', '', '', 470, '_qtclamp', '0', '0', '-1');
