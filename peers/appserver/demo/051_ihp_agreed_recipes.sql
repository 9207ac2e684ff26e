-- Agreed prescriptions (协定处方, 80307000): headers with a unique number, their rows, the
-- remembered list range per user, the executing departments of fee items, the frequency
-- columns the quantity needs, the window's templates and dictionaries, three demo
-- prescriptions and the window's rights (no menu entry: its callers open it).

create table if not exists T_Cli_Xd_Recipe (
  id bigint primary key,
  custcode varchar(10) collate QELCI not null,
  name nvarchar(30) collate QELCI not null,
  flag int not null default 0,
  docid bigint,
  deptid bigint,
  type int not null default 1,
  jfid varchar(20),
  sflag int not null default 0,
  state int not null default 0,
  opterid bigint,
  optdatetime datetime,
  pinyin varchar(30) collate QELCI not null default '',
  wb varchar(30) collate QELCI not null default '',
  memo nvarchar(50) not null default '',
  socode int not null default 0
);
-- Two clients proposing the same number: the second save fails here.
create unique index if not exists ux_cli_xd_recipe_custcode on T_Cli_Xd_Recipe(custcode);

create table if not exists T_Cli_Xd_Recipe_Detail (
  id bigint primary key,
  recipeid bigint not null,
  name nvarchar(100) not null default '',
  groupno bigint,
  qt numeric(18,4) not null default 0,
  type int not null default 0,
  ztMemo nvarchar(200) not null default '0',
  Memo nvarchar(100) not null default '',
  sflag int,
  seqno int not null default 0,
  priceflag int,
  skintestflag varchar(10) not null default '',
  uprice numeric(18,4) not null default 0,
  frequencyid bigint,
  usage varchar(20) not null default '',
  dose numeric(18,4),
  jlunit varchar(20) not null default '',
  footnote varchar(20) not null default '',
  deptid bigint,
  unit varchar(20) not null default '',
  packingratio numeric(18,4) not null default 1,
  DrugType int,
  decoction varchar(20) not null default '',
  days numeric(18,4) not null default 1,
  itemid bigint
);
create index if not exists ix_cli_xd_recipe_detail_recipe on T_Cli_Xd_Recipe_Detail(recipeid, seqno);

create table if not exists T_Cli_OptCustom (
  id bigint primary key,
  code varchar(20) not null,
  optid bigint not null,
  xdflag varchar(10) not null default ''
);

-- Executing departments of fee items (also written by order entry).
create table if not exists T_Bas_Fee_Dept (
  id integer primary key autoincrement,
  feeid bigint not null,
  feedept bigint not null
);
alter table T_Bas_Fee_Dept add column feeid bigint;
alter table T_Bas_Fee_Dept add column feedept bigint;
insert into T_Bas_Fee_Dept(feeid, feedept)
  select 100, 3 where not exists (select 1 from T_Bas_Fee_Dept where feeid = 100);

-- Times per cycle and the cycle's length in hours.
alter table T_Bas_Frequency add column ctimes int;
alter table T_Bas_Frequency add column conversionclength numeric(18,4);
update T_Bas_Frequency set ctimes = times where ctimes is null;
update T_Bas_Frequency set conversionclength = 24 * days where conversionclength is null;

-- Decoction methods (1105) and footnotes (1106); the entrust texts are class 1104.
-- (The validity list reads class 1102, which the demo keeps as administration routes.)
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, pinyin, wb, orderno) values
  (1105, '1', '先煎', '', '', 'XJ', 'TU', 1),
  (1105, '2', '后下', '', '', 'HX', 'RG', 2),
  (1106, '1', '水煎服', '', '', 'SJF', 'IUE', 1);

insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('optCustom_fm', 'fm', 'optCustom', '协定处方范围',
   '<sql><value>select xdflag from T_Cli_OptCustom where code = #code# and optid = #optid#</value></sql>', 1),
  -- The list: range 0 the user's own, 1 the department's, 2 the hospital's, 3 all of them.
  ('ftreatyrecipeview_sg', 'sg', 'ftreatyrecipeview', '协定处方列表',
   '<sql><value>select r.id, r.custcode 编号, r.name 名称, case r.type when 0 then ''中药处方'' else ''西药处方'' end 类型, r.memo 摘要 from T_Cli_Xd_Recipe r where r.state = #state# and r.sflag = #sflag# and (r.socode = 0 or #socode# = 0 or r.socode = #socode#) and ((#flag# in (0, 3) and r.flag = 0 and r.docid = #opterid#) or (#flag# in (1, 3) and r.flag = 1 and r.deptid = #deptid#) or (#flag# in (2, 3) and r.flag = 2))</value><dynamic prepend="and"><param property="condition!=@null">(r.name like ''%'' + #condition# + ''%'' or r.custcode like #condition# + ''%'' or r.pinyin like #condition# + ''%'')</param></dynamic><dynamic prepend="and"><param property="type!=@null">r.type = #type#</param></dynamic><value>order by r.custcode</value></sql>', 1),
  ('fTreatyRecipe_sg', 'sg', 'fTreatyRecipe', '协定处方',
   '<sql><value>select r.name 处方名称, r.custcode 处方编号, r.memo 摘要, r.flag 所属, case r.state when 1 then ''停用'' else ''在用'' end 处方状态, r.state rstate, d.name 科室, r.deptid 科室id, r.type 处方类型, u.name 操作员, convert(varchar(19), r.optdatetime, 120) 操作时间, r.socode, r.opterid 操作员id from T_Cli_Xd_Recipe r left join T_Bas_Dept d on d.id = r.deptid left join v_sys_User u on u.id = r.opterid where r.id = #id#</value></sql>', 2),
  ('TmpTreatyLoad_fm', 'fm', 'TmpTreatyLoad', '协定处方明细',
   '<sql><value>select x.id, x.name 名称, x.itemid, x.type 类型, case when x.type = 2 then 9 when x.type = 1 then 2 else isnull(x.DrugType, c.prescriptiontype) end 处方类型code, case when x.type = 2 then ''嘱托'' when x.type = 1 then ''项目'' when isnull(x.DrugType, c.prescriptiontype) = 0 then ''中草药'' else ''西药'' end 处方类型, x.sflag 医嘱期效code, case x.sflag when 1 then ''临'' else ''长'' end 医嘱期效, x.groupno, x.qt 数量, x.unit 单位code, x.unit 单位, case when x.type = 0 and x.unit = c.unitcode and c.baseunitcode &lt;&gt; c.unitcode then c.packingratio else 1 end 单位换算系数, x.dose 剂量, x.jlunit 剂量单位code, x.jlunit 剂量单位, x.frequencyid 频次ID, f.name 频次, x.usage 用法code, u.name 用法, x.decoction 煎法code, x.footnote 煎服脚注code, x.deptid 执行科室ID, isnull(w.name, dp.name) 执行科室, x.days 天数, x.uprice 单价, round(x.uprice * x.qt, 2) 金额, x.skintestflag 皮试, case x.priceflag when 1 then 0 when 0 then 1 end priceflag, x.packingratio, x.Memo, x.seqno from T_Cli_Xd_Recipe_Detail x left join T_Bas_Commodities_Dict c on x.type = 0 and c.id = x.itemid left join T_Bas_Frequency f on f.id = x.frequencyid left join T_Bas_code_detail u on u.classid = 1102 and u.code = x.usage left join T_Bas_Drug_Warehouse w on x.type = 0 and w.id = x.deptid left join T_Bas_Dept dp on x.type = 1 and dp.id = x.deptid where x.recipeid = #RecipeID# order by x.seqno</value></sql>', 3),
  -- The drug and item picker: 12 hidden columns then the name.
  ('ftreatyrecipedrug_sg', 'sg', 'ftreatyrecipedrug', '协定处方药品项目',
   '<sql><value>select * from (select c.id itemid, 0 类型, c.prescriptiontype 处方类型code, c.unitcode 单位code, c.unitcode 单位, c.uprice 单价, c.packingratio, w.id dwhID, c.baseunitcode 剂量单位code, c.baseunitcode 剂量单位, case when c.baseunitcode &lt;&gt; c.unitcode then c.packingratio else 1 end 单位换算系数, c.pinyin, c.name 名称 from T_Bas_Commodities_Dict c left join T_Bas_Drug_Warehouse w on w.id = #dwhid# where c.state = 0 union all select f.id, 1, 2, f.spec, f.spec, f.uprice, 1, null, '''', '''', 1, f.pinyin, f.name from T_Bas_Fee_Dict f where f.state = 0) t where 1 = 1</value><dynamic prepend="and"><param property="type!=@null">(处方类型code = #type# or (#type# = ''2'' and 类型 = 1))</param></dynamic><dynamic prepend="and"><param property="condition!=@null">(名称 like ''%'' + #condition# + ''%'' or pinyin like #condition# + ''%'')</param></dynamic></sql>', 4),
  ('ftreatyrecipejfjz_sg', 'sg', 'ftreatyrecipejfjz', '煎服脚注',
   '<sql><value>select code 煎服脚注code, name 煎服脚注 from T_Bas_code_detail where classid = 1106 and state = 0 order by orderno</value></sql>', 5),
  ('ftreatyrecipejf_sg', 'sg', 'ftreatyrecipejf', '煎法',
   '<sql><value>select code 煎法code, name 煎法 from T_Bas_code_detail where classid = 1105 and state = 0 order by orderno</value></sql>', 6),
  ('XDuse_sg', 'sg', 'XDuse', '用法',
   '<sql><value>select code 用法code, name 用法 from T_Bas_code_detail where classid = 1102 and state = 0 and code &lt;&gt; ''0'' order by orderno</value></sql>', 7),
  ('cstuse_sg', 'sg', 'cstuse', '中药用法',
   '<sql><value>select code 用法code, name 用法 from T_Bas_code_detail where classid = 1102 and state = 0 and code = ''1'' order by orderno</value></sql>', 8),
  ('wstuse_sg', 'sg', 'wstuse', '西药用法',
   '<sql><value>select code 用法code, name 用法 from T_Bas_code_detail where classid = 1102 and state = 0 and code &lt;&gt; ''0'' order by orderno</value></sql>', 9),
  ('Frequency_CliDocStation', 'CliDocStation', 'Frequency', '频次',
   '<sql><value>select id 频次ID, name 频次 from T_Bas_Frequency where state = 0</value><dynamic prepend="and"><param property="condition!=@null">(name like ''%'' + #condition# + ''%'' or code like #condition# + ''%'' or pinyin like #condition# + ''%'')</param></dynamic><value>order by id</value></sql>', 10),
  ('fTreatyRecipeView_UnitSearch', 'UnitSearch', 'fTreatyRecipeView', '单位',
   '<sql><value>select unitcode 单位code, case when baseunitcode &lt;&gt; unitcode then packingratio else 1 end 单位换算系数, unitcode 单位 from T_Bas_Commodities_Dict where id = #drugid# union all select baseunitcode, 1, baseunitcode from T_Bas_Commodities_Dict where id = #drugid# and baseunitcode &lt;&gt; unitcode</value></sql>', 11),
  ('adviceMemo_sg', 'sg', 'adviceMemo', '嘱托',
   '<sql><value>select code itemid, name 名称 from T_Bas_code_detail where classid = 1104 and state = 0</value><dynamic prepend="and"><param property="condition!=@null">(name like ''%'' + #condition# + ''%'' or pinyin like #condition# + ''%'')</param></dynamic><value>order by orderno, code</value></sql>', 14),
  ('ftreatyrecipedept_sg', 'sg', 'ftreatyrecipedept', '执行科室',
   '<sql><value>select id 执行科室ID, name 执行科室 from T_Bas_Dept where state = 0</value><dynamic prepend="and"><param property="condition!=@null">name like ''%'' + #condition# + ''%''</param></dynamic><value>order by code</value></sql>', 15),
  ('ParamSql_recipestyle', 'recipestyle', 'ParamSql', '所属',
   '<sql><title>所属</title><value>select ''0'' 编号, ''个人'' 名称 union all select ''1'', ''本科室'' union all select ''2'', ''全院''</value></sql>', 12),
  ('ParamSql_recipestate', 'recipestate', 'ParamSql', '状态',
   '<sql><title>状态</title><value>select ''0'' 编号, ''在用'' 名称 union all select ''1'', ''停用''</value></sql>', 13);

insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('T_Xd_Recipe_Detail_Wst', 'T_Xd_Recipe_Detail_Wst', 1, 10, '名称', 'search', '', '160', '', '', '',
   '名称', '1', '', '', '', '0', '', '', 10, '名称', '0', '160', '1'),
  ('T_Xd_Recipe_Detail_Wst', 'T_Xd_Recipe_Detail_Wst', 2, 20, '处方类型', 'search', '', '70', '', '', '',
   '处方类型', '1', '', '', '', '0', '', '', 20, '处方类型', '0', '70', '1'),
  ('T_Xd_Recipe_Detail_Wst', 'T_Xd_Recipe_Detail_Wst', 3, 30, '医嘱期效', 'search', '', '50', '', '', '',
   '期效', '1', '', '', '', '0', '', '', 30, '期效', '0', '50', '1'),
  ('T_Xd_Recipe_Detail_Wst', 'T_Xd_Recipe_Detail_Wst', 4, 40, '剂量', 'numeric', '', '60', '2', '', '',
   '剂量', '1', '', '', '', '1', '', '', 40, '剂量', '1', '60', '1'),
  ('T_Xd_Recipe_Detail_Wst', 'T_Xd_Recipe_Detail_Wst', 5, 50, '剂量单位', 'varchar', '', '60', '', '', '',
   '剂量单位', '2', '', '', '', '0', '', '', 50, '剂量单位', '0', '60', '2'),
  ('T_Xd_Recipe_Detail_Wst', 'T_Xd_Recipe_Detail_Wst', 6, 60, '频次', 'search', '', '70', '', '', '',
   '频次', '1', '', '', '', '0', '', '', 60, '频次', '0', '70', '1'),
  ('T_Xd_Recipe_Detail_Wst', 'T_Xd_Recipe_Detail_Wst', 7, 70, '用法', 'search', '', '80', '', '', '',
   '用法', '1', '', '', '', '0', '', '', 70, '用法', '0', '80', '1'),
  ('T_Xd_Recipe_Detail_Wst', 'T_Xd_Recipe_Detail_Wst', 8, 80, '天数', 'numeric', '', '50', '2', '', '',
   '天数', '1', '', '', '', '1', '', '', 80, '天数', '1', '50', '1'),
  ('T_Xd_Recipe_Detail_Wst', 'T_Xd_Recipe_Detail_Wst', 9, 90, '付数', 'numeric', '', '50', '2', '', '',
   '付数', '1', '', '', '', '1', '', '', 90, '付数', '1', '50', '1'),
  ('T_Xd_Recipe_Detail_Wst', 'T_Xd_Recipe_Detail_Wst', 10, 100, '数量', 'numeric', '', '60', '2', '', '',
   '数量', '1', '', '', '', '1', '', '', 100, '数量', '1', '60', '1'),
  ('T_Xd_Recipe_Detail_Wst', 'T_Xd_Recipe_Detail_Wst', 11, 110, '单位', 'search', '', '50', '', '', '',
   '单位', '1', '', '', '', '0', '', '', 110, '单位', '0', '50', '1'),
  ('T_Xd_Recipe_Detail_Wst', 'T_Xd_Recipe_Detail_Wst', 12, 120, '单价', 'numeric', '', '60', '2', '', '',
   '单价', '2', '', '', '', '1', '', '', 120, '单价', '1', '60', '2'),
  ('T_Xd_Recipe_Detail_Wst', 'T_Xd_Recipe_Detail_Wst', 13, 130, '金额', 'money', '', '70', '2', '', '',
   '金额', '2', '', '', '', '1', '', '', 130, '金额', '1', '70', '2'),
  ('T_Xd_Recipe_Detail_Wst', 'T_Xd_Recipe_Detail_Wst', 14, 140, '执行科室', 'search', '', '100', '', '', '',
   '执行科室', '1', '', '', '', '0', '', '', 140, '执行科室', '0', '100', '1'),
  ('T_Xd_Recipe_Detail_Wst', 'T_Xd_Recipe_Detail_Wst', 15, 150, '煎法', 'search', '', '60', '', '', '',
   '煎法', '1', '', '', '', '0', '', '', 150, '煎法', '0', '60', '1'),
  ('T_Xd_Recipe_Detail_Wst', 'T_Xd_Recipe_Detail_Wst', 16, 160, '煎服脚注', 'search', '', '70', '', '', '',
   '煎服脚注', '1', '', '', '', '0', '', '', 160, '煎服脚注', '0', '70', '1'),
  ('T_Xd_Recipe_Detail_Wst', 'T_Xd_Recipe_Detail_Wst', 17, 170, '皮试', 'varchar', '', '40', '', '', '',
   '皮试', '1', '', '', '', '0', '', '', 170, '皮试', '0', '40', '1'),
  ('T_Xd_Recipe_Detail_Wst', 'T_Xd_Recipe_Detail_Wst', 18, 180, 'Memo', 'nvarchar', '', '100', '', '', '',
   '备注', '1', '', '', '', '0', '', '', 180, '备注', '0', '100', '1'),
  ('T_Xd_Recipe_Detail_Wst', 'T_Xd_Recipe_Detail_Wst', 19, 190, 'id', 'varchar', '', '0', '', '', '',
   'id', '-1', '', '', '', '0', '', '', 190, 'id', '0', '0', '-1'),
  ('T_Xd_Recipe_Detail_Wst', 'T_Xd_Recipe_Detail_Wst', 20, 200, 'itemid', 'varchar', '', '0', '', '', '',
   'itemid', '-1', '', '', '', '0', '', '', 200, 'itemid', '0', '0', '-1'),
  ('T_Xd_Recipe_Detail_Wst', 'T_Xd_Recipe_Detail_Wst', 21, 210, '类型', 'varchar', '', '0', '', '', '',
   '类型', '-1', '', '', '', '0', '', '', 210, '类型', '0', '0', '-1'),
  ('T_Xd_Recipe_Detail_Wst', 'T_Xd_Recipe_Detail_Wst', 22, 220, '处方类型code', 'varchar', '', '0', '', '', '',
   '处方类型code', '-1', '', '', '', '0', '', '', 220, '处方类型code', '0', '0', '-1'),
  ('T_Xd_Recipe_Detail_Wst', 'T_Xd_Recipe_Detail_Wst', 23, 230, '医嘱期效code', 'varchar', '', '0', '', '', '',
   '医嘱期效code', '-1', '', '', '', '0', '', '', 230, '医嘱期效code', '0', '0', '-1'),
  ('T_Xd_Recipe_Detail_Wst', 'T_Xd_Recipe_Detail_Wst', 24, 240, 'groupno', 'varchar', '', '0', '', '', '',
   'groupno', '-1', '', '', '', '0', '', '', 240, 'groupno', '0', '0', '-1'),
  ('T_Xd_Recipe_Detail_Wst', 'T_Xd_Recipe_Detail_Wst', 25, 250, '单位code', 'varchar', '', '0', '', '', '',
   '单位code', '-1', '', '', '', '0', '', '', 250, '单位code', '0', '0', '-1'),
  ('T_Xd_Recipe_Detail_Wst', 'T_Xd_Recipe_Detail_Wst', 26, 260, '单位换算系数', 'varchar', '', '0', '', '', '',
   '单位换算系数', '-1', '', '', '', '0', '', '', 260, '单位换算系数', '0', '0', '-1'),
  ('T_Xd_Recipe_Detail_Wst', 'T_Xd_Recipe_Detail_Wst', 27, 270, '剂量单位code', 'varchar', '', '0', '', '', '',
   '剂量单位code', '-1', '', '', '', '0', '', '', 270, '剂量单位code', '0', '0', '-1'),
  ('T_Xd_Recipe_Detail_Wst', 'T_Xd_Recipe_Detail_Wst', 28, 280, '频次ID', 'varchar', '', '0', '', '', '',
   '频次ID', '-1', '', '', '', '0', '', '', 280, '频次ID', '0', '0', '-1'),
  ('T_Xd_Recipe_Detail_Wst', 'T_Xd_Recipe_Detail_Wst', 29, 290, '用法code', 'varchar', '', '0', '', '', '',
   '用法code', '-1', '', '', '', '0', '', '', 290, '用法code', '0', '0', '-1'),
  ('T_Xd_Recipe_Detail_Wst', 'T_Xd_Recipe_Detail_Wst', 30, 300, '煎法code', 'varchar', '', '0', '', '', '',
   '煎法code', '-1', '', '', '', '0', '', '', 300, '煎法code', '0', '0', '-1'),
  ('T_Xd_Recipe_Detail_Wst', 'T_Xd_Recipe_Detail_Wst', 31, 310, '煎服脚注code', 'varchar', '', '0', '', '', '',
   '煎服脚注code', '-1', '', '', '', '0', '', '', 310, '煎服脚注code', '0', '0', '-1'),
  ('T_Xd_Recipe_Detail_Wst', 'T_Xd_Recipe_Detail_Wst', 32, 320, '执行科室ID', 'varchar', '', '0', '', '', '',
   '执行科室ID', '-1', '', '', '', '0', '', '', 320, '执行科室ID', '0', '0', '-1'),
  ('T_Xd_Recipe_Detail_Wst', 'T_Xd_Recipe_Detail_Wst', 33, 330, 'priceflag', 'varchar', '', '0', '', '', '',
   'priceflag', '-1', '', '', '', '0', '', '', 330, 'priceflag', '0', '0', '-1'),
  ('T_Xd_Recipe_Detail_Wst', 'T_Xd_Recipe_Detail_Wst', 34, 340, 'packingratio', 'varchar', '', '0', '', '', '',
   'packingratio', '-1', '', '', '', '0', '', '', 340, 'packingratio', '0', '0', '-1'),
  ('T_Xd_Recipe_Detail_Wst', 'T_Xd_Recipe_Detail_Wst', 35, 350, 'dwhID', 'varchar', '', '0', '', '', '',
   'dwhID', '-1', '', '', '', '0', '', '', 350, 'dwhID', '0', '0', '-1'),
  ('T_Xd_Recipe_Detail_Wst', 'T_Xd_Recipe_Detail_Wst', 36, 360, '开始时间', 'varchar', '', '0', '', '', '',
   '开始时间', '-1', '', '', '', '0', '', '', 360, '开始时间', '0', '0', '-1'),
  ('T_Xd_Recipe_Detail_Wst', 'T_Xd_Recipe_Detail_Wst', 37, 370, 'sflag', 'varchar', '', '0', '', '', '',
   'sflag', '-1', '', '', '', '0', '', '', 370, 'sflag', '0', '0', '-1'),
  ('T_Xd_Recipe_Detail_Wst', 'T_Xd_Recipe_Detail_Wst', 38, 380, 'dosage_', 'varchar', '', '0', '', '', '',
   'dosage_', '-1', '', '', '', '0', '', '', 380, 'dosage_', '0', '0', '-1'),
  ('T_Xd_Recipe_Detail_Wst', 'T_Xd_Recipe_Detail_Wst', 39, 390, 'Ctimes_', 'varchar', '', '0', '', '', '',
   'Ctimes_', '-1', '', '', '', '0', '', '', 390, 'Ctimes_', '0', '0', '-1'),
  ('T_Xd_Recipe_Detail_Wst', 'T_Xd_Recipe_Detail_Wst', 40, 400, 'Conversionclength_', 'varchar', '', '0', '', '', '',
   'Conversionclength_', '-1', '', '', '', '0', '', '', 400, 'Conversionclength_', '0', '0', '-1'),
  ('T_Xd_Recipe_Detail_Wst', 'T_Xd_Recipe_Detail_Wst', 41, 410, 'UtilID_', 'varchar', '', '0', '', '', '',
   'UtilID_', '-1', '', '', '', '0', '', '', 410, 'UtilID_', '0', '0', '-1'),
  ('T_Cli_Xd_Recipe_Normal', 'T_Cli_Xd_Recipe_Normal', 1, 10, '名称', 'search', '', '180', '', '', '',
   '名称', '1', '', '', '', '0', '', '', 10, '名称', '0', '180', '1'),
  ('T_Cli_Xd_Recipe_Normal', 'T_Cli_Xd_Recipe_Normal', 2, 20, '数量', 'numeric', '', '60', '2', '', '',
   '数量', '1', '', '', '', '1', '', '', 20, '数量', '1', '60', '1'),
  ('T_Cli_Xd_Recipe_Normal', 'T_Cli_Xd_Recipe_Normal', 3, 30, '单位', 'search', '', '50', '', '', '',
   '单位', '1', '', '', '', '0', '', '', 30, '单位', '0', '50', '1'),
  ('T_Cli_Xd_Recipe_Normal', 'T_Cli_Xd_Recipe_Normal', 4, 40, '单价', 'numeric', '', '60', '2', '', '',
   '单价', '2', '', '', '', '1', '', '', 40, '单价', '1', '60', '2'),
  ('T_Cli_Xd_Recipe_Normal', 'T_Cli_Xd_Recipe_Normal', 5, 50, '金额', 'money', '', '70', '2', '', '',
   '金额', '2', '', '', '', '1', '', '', 50, '金额', '1', '70', '2'),
  ('T_Cli_Xd_Recipe_Normal', 'T_Cli_Xd_Recipe_Normal', 6, 60, '执行科室', 'search', '', '100', '', '', '',
   '执行科室', '1', '', '', '', '0', '', '', 60, '执行科室', '0', '100', '1'),
  ('T_Cli_Xd_Recipe_Normal', 'T_Cli_Xd_Recipe_Normal', 7, 70, 'Memo', 'nvarchar', '', '100', '', '', '',
   '备注', '1', '', '', '', '0', '', '', 70, '备注', '0', '100', '1'),
  ('T_Cli_Xd_Recipe_Normal', 'T_Cli_Xd_Recipe_Normal', 8, 80, 'id', 'varchar', '', '0', '', '', '',
   'id', '-1', '', '', '', '0', '', '', 80, 'id', '0', '0', '-1'),
  ('T_Cli_Xd_Recipe_Normal', 'T_Cli_Xd_Recipe_Normal', 9, 90, 'itemid', 'varchar', '', '0', '', '', '',
   'itemid', '-1', '', '', '', '0', '', '', 90, 'itemid', '0', '0', '-1'),
  ('T_Cli_Xd_Recipe_Normal', 'T_Cli_Xd_Recipe_Normal', 10, 100, '类型', 'varchar', '', '0', '', '', '',
   '类型', '-1', '', '', '', '0', '', '', 100, '类型', '0', '0', '-1'),
  ('T_Cli_Xd_Recipe_Normal', 'T_Cli_Xd_Recipe_Normal', 11, 110, '处方类型', 'varchar', '', '0', '', '', '',
   '处方类型', '-1', '', '', '', '0', '', '', 110, '处方类型', '0', '0', '-1'),
  ('T_Cli_Xd_Recipe_Normal', 'T_Cli_Xd_Recipe_Normal', 12, 120, '处方类型code', 'varchar', '', '0', '', '', '',
   '处方类型code', '-1', '', '', '', '0', '', '', 120, '处方类型code', '0', '0', '-1'),
  ('T_Cli_Xd_Recipe_Normal', 'T_Cli_Xd_Recipe_Normal', 13, 130, '医嘱期效code', 'varchar', '', '0', '', '', '',
   '医嘱期效code', '-1', '', '', '', '0', '', '', 130, '医嘱期效code', '0', '0', '-1'),
  ('T_Cli_Xd_Recipe_Normal', 'T_Cli_Xd_Recipe_Normal', 14, 140, 'groupno', 'varchar', '', '0', '', '', '',
   'groupno', '-1', '', '', '', '0', '', '', 140, 'groupno', '0', '0', '-1'),
  ('T_Cli_Xd_Recipe_Normal', 'T_Cli_Xd_Recipe_Normal', 15, 150, '单位code', 'varchar', '', '0', '', '', '',
   '单位code', '-1', '', '', '', '0', '', '', 150, '单位code', '0', '0', '-1'),
  ('T_Cli_Xd_Recipe_Normal', 'T_Cli_Xd_Recipe_Normal', 16, 160, '单位换算系数', 'varchar', '', '0', '', '', '',
   '单位换算系数', '-1', '', '', '', '0', '', '', 160, '单位换算系数', '0', '0', '-1'),
  ('T_Cli_Xd_Recipe_Normal', 'T_Cli_Xd_Recipe_Normal', 17, 170, '剂量', 'varchar', '', '0', '', '', '',
   '剂量', '-1', '', '', '', '0', '', '', 170, '剂量', '0', '0', '-1'),
  ('T_Cli_Xd_Recipe_Normal', 'T_Cli_Xd_Recipe_Normal', 18, 180, '频次ID', 'varchar', '', '0', '', '', '',
   '频次ID', '-1', '', '', '', '0', '', '', 180, '频次ID', '0', '0', '-1'),
  ('T_Cli_Xd_Recipe_Normal', 'T_Cli_Xd_Recipe_Normal', 19, 190, '执行科室ID', 'varchar', '', '0', '', '', '',
   '执行科室ID', '-1', '', '', '', '0', '', '', 190, '执行科室ID', '0', '0', '-1'),
  ('T_Cli_Xd_Recipe_Normal', 'T_Cli_Xd_Recipe_Normal', 20, 200, 'priceflag', 'varchar', '', '0', '', '', '',
   'priceflag', '-1', '', '', '', '0', '', '', 200, 'priceflag', '0', '0', '-1'),
  ('T_Cli_Xd_Recipe_Normal', 'T_Cli_Xd_Recipe_Normal', 21, 210, 'packingratio', 'varchar', '', '0', '', '', '',
   'packingratio', '-1', '', '', '', '0', '', '', 210, 'packingratio', '0', '0', '-1'),
  ('T_Cli_Xd_Recipe_Normal', 'T_Cli_Xd_Recipe_Normal', 22, 220, 'dwhID', 'varchar', '', '0', '', '', '',
   'dwhID', '-1', '', '', '', '0', '', '', 220, 'dwhID', '0', '0', '-1'),
  ('T_Cli_Xd_Recipe_Normal', 'T_Cli_Xd_Recipe_Normal', 23, 230, 'sflag', 'varchar', '', '0', '', '', '',
   'sflag', '-1', '', '', '', '0', '', '', 230, 'sflag', '0', '0', '-1'),
  ('T_Cli_Xd_Recipe_Normal', 'T_Cli_Xd_Recipe_Normal', 24, 240, 'dosage_', 'varchar', '', '0', '', '', '',
   'dosage_', '-1', '', '', '', '0', '', '', 240, 'dosage_', '0', '0', '-1'),
  ('T_Cli_Xd_Recipe_Normal', 'T_Cli_Xd_Recipe_Normal', 25, 250, 'Ctimes_', 'varchar', '', '0', '', '', '',
   'Ctimes_', '-1', '', '', '', '0', '', '', 250, 'Ctimes_', '0', '0', '-1'),
  ('T_Cli_Xd_Recipe_Normal', 'T_Cli_Xd_Recipe_Normal', 26, 260, 'Conversionclength_', 'varchar', '', '0', '', '', '',
   'Conversionclength_', '-1', '', '', '', '0', '', '', 260, 'Conversionclength_', '0', '0', '-1'),
  ('T_Cli_Xd_Recipe_Normal', 'T_Cli_Xd_Recipe_Normal', 27, 270, 'UtilID_', 'varchar', '', '0', '', '', '',
   'UtilID_', '-1', '', '', '', '0', '', '', 270, 'UtilID_', '0', '0', '-1'),
  ('T_Cli_Xd_Recipe', 'T_Cli_Xd_Recipe', 1, 10, '编号', 'varchar', '', '60', '', '', '',
   '编号', '2', '', '', '', '0', '', '', 10, '编号', '0', '60', '2'),
  ('T_Cli_Xd_Recipe', 'T_Cli_Xd_Recipe', 2, 20, '名称', 'nvarchar', '', '140', '', '', '',
   '名称', '2', '', '', '', '0', '', '', 20, '名称', '0', '140', '2'),
  ('T_Cli_Xd_Recipe', 'T_Cli_Xd_Recipe', 3, 30, '类型', 'varchar', '', '70', '', '', '',
   '类型', '2', '', '', '', '0', '', '', 30, '类型', '0', '70', '2'),
  ('T_Cli_Xd_Recipe', 'T_Cli_Xd_Recipe', 4, 40, '摘要', 'nvarchar', '', '120', '', '', '',
   '摘要', '2', '', '', '', '0', '', '', 40, '摘要', '0', '120', '2'),
  ('T_Cli_Xd_Recipe', 'T_Cli_Xd_Recipe', 5, 50, 'id', 'varchar', '', '0', '', '', '',
   'id', '-1', '', '', '', '0', '', '', 50, 'id', '0', '0', '-1');

-- The demo prescriptions: a clinical western one (a TID drug, a fee item and an entrust
-- note), a clinical herbal one and a plain one, all the hospital's.
insert or ignore into T_Cli_Xd_Recipe(id, custcode, name, flag, docid, deptid, type, sflag,
    state, opterid, optdatetime, pinyin, wb, memo, socode) values
  (8030701, '1', '上感西药', 2, 1, 3, 1, 1, 0, 1, '2026-01-01 08:00:00', 'SGXY', '', '上呼吸道感染', 0),
  (8030702, '2', '补气养血', 2, 1, 3, 0, 1, 0, 1, '2026-01-01 08:00:00', 'BQYX', '', '', 0),
  (8030703, '3', '入院检查', 2, 1, 3, 1, 0, 0, 1, '2026-01-01 08:00:00', 'RYJC', '', '', 0);
insert or ignore into T_Cli_Xd_Recipe_Detail(id, recipeid, name, groupno, qt, type, ztMemo,
    sflag, seqno, priceflag, uprice, frequencyid, usage, dose, jlunit, deptid, unit,
    packingratio, DrugType, days, itemid) values
  (803070101, 8030701, '阿莫西林胶囊', 80307011, 6, 0, '阿莫西林胶囊', 0, 1, 1, 18.5, 3, '1', 0.5, '粒', 1, '粒', 24, 1, 1, 1001),
  (803070102, 8030701, '血常规', 80307012, 1, 1, '血常规', 1, 2, 1, 20, null, '', null, '', 3, '次', 1, null, 1, 100),
  (803070103, 8030701, '禁食', 80307013, 0, 2, '禁食', 1, 3, null, 0, null, '', null, '', null, '', 1, 1, 1, 1),
  (803070201, 8030702, '当归', 80307021, 10, 0, '当归', 0, 1, 1, 0.12, null, '1', 10, 'g', 2, 'g', 1, 0, 1, 1101),
  (803070202, 8030702, '黄芪', 80307021, 15, 0, '黄芪', 0, 2, 1, 0.08, null, '1', 15, 'g', 2, 'g', 1, 0, 1, 1102),
  (803070301, 8030703, '血常规', 80307031, 1, 1, '血常规', 1, 1, 1, 20, null, '', null, '', 3, '次', 1, null, 1, 100),
  (803070302, 8030703, '阿莫西林胶囊', 80307032, 1, 0, '阿莫西林胶囊', 1, 2, 1, 18.5, null, '', null, '', 1, '盒', 24, 1, 1, 1001);

-- The window and its action rights, all checked inside it (type 2: no menu entry).
insert or ignore into t_sys_privilege(id, code, name, parentid, pcode, appcode, orderno, type) values
  (80307000, 80307000, '协定处方', 80200000, 80200000, 'IHP', 70, 2),
  (80307001, 80307001, '协定处方新增', 80307000, 80307000, 'IHP', 71, 2),
  (80307002, 80307002, '协定处方修改', 80307000, 80307000, 'IHP', 72, 2),
  (80307003, 80307003, '协定处方保存', 80307000, 80307000, 'IHP', 73, 2),
  (80307004, 80307004, '协定处方停用', 80307000, 80307000, 'IHP', 74, 2),
  (80307005, 80307005, '协定处方调用', 80307000, 80307000, 'IHP', 75, 2),
  (80307006, 80307006, '协定处方刷新', 80307000, 80307000, 'IHP', 76, 2),
  (80307007, 80307007, '协定处方设置', 80307000, 80307000, 'IHP', 77, 2),
  (80307008, 80307008, '协定处方导出', 80307000, 80307000, 'IHP', 78, 2),
  (80307009, 80307009, '协定处方取消', 80307000, 80307000, 'IHP', 79, 2),
  (80307010, 80307010, '协定处方所属修改', 80307000, 80307000, 'IHP', 80, 2),
  (80307011, 80307011, '修改他人协定处方', 80307000, 80307000, 'IHP', 81, 2);
insert or ignore into t_sys_privilege_menu(id, type) values
  (80307000, 2), (80307001, 2), (80307002, 2), (80307003, 2), (80307004, 2), (80307005, 2),
  (80307006, 2), (80307007, 2), (80307008, 2), (80307009, 2), (80307010, 2), (80307011, 2);
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag) values
  (1, 80307000, 1), (1, 80307001, 1), (1, 80307002, 1), (1, 80307003, 1), (1, 80307004, 1),
  (1, 80307005, 1), (1, 80307006, 1), (1, 80307007, 1), (1, 80307008, 1), (1, 80307009, 1),
  (1, 80307010, 1), (1, 80307011, 1);
