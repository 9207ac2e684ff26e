-- Inpatient charge entry "住院计费" (80410000) and its charge-item lines: the fee-item view
-- and price limits, the line and fee-class dictionaries, the item, unit, department,
-- stock, price-limit, agreed-prescription and history templates, the patient, stay and
-- doctor searches, the prescription head and lines for modifying, the print style
-- "IhpAdvicePrint", the parameters the window reads, the document numbers and the rights.

-- Executing departments of fee items (also written by order entry and agreed prescriptions).
create table if not exists T_Bas_Fee_Dept (
  id integer primary key autoincrement,
  feeid bigint not null,
  feedept bigint not null
);
alter table T_Bas_Fee_Dept add column feeid bigint;
alter table T_Bas_Fee_Dept add column feedept bigint;

-- Price limits of fee items; 0 is no limit.
alter table T_Bas_Fee_Dict add column maxamt money not null default 0;
alter table T_Bas_Fee_Dict add column minamt money not null default 0;
update T_Bas_Fee_Dict set maxamt = 30, minamt = 10 where id = 102 and maxamt = 0;

-- Fee items as the pricing windows read them.
create view if not exists v_bas_fee_dict as
  select id, code, name, spec, feeclassid, uprice, pinyin, state, maxamt, minamt
  from T_Bas_Fee_Dict;

-- Prescription types (26) the window offers.
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, pinyin, wb, orderno) values
  (26, '0', '中草药', '', '', 'ZCY', 'KAA', 1),
  (26, '1', '西药', '', '', 'XY', 'SA', 2);

-- System parameters (class 2): price and amount edit rights (10, 11, 12), duplicates
-- allowed (19), package hints (20), stock check (32), price limits (38), type change
-- (49), the operator as doctor (53), fee items by type (55).
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, orderno) values
  (2, '10', '项目单价不可修改', '1', '', 10),
  (2, '11', '药品单价不可修改', '1', '', 11),
  (2, '12', '实收金额不可修改', '1', '', 12),
  (2, '19', '允许重复项目', '0', '', 19),
  (2, '20', '不显示套餐内容', '1', '', 20),
  (2, '32', '划价检查库存', '1', '', 32),
  (2, '38', '不检查价格上下限', '0', '', 38),
  (2, '49', '更改处方类型不清空', '1', '', 49),
  (2, '53', '操作员为处方医生', '1', '', 53),
  (2, '55', '项目区分处方类型', '0', '', 55);

-- Flow parameters (class 36) of charge entry.
insert into T_Bas_code_detail(classid, code, name, value, memo, orderno)
  select 36, '12', '新医嘱简要提示', '1', '', 12 where not exists (select 1 from T_Bas_code_detail where classid = 36 and code = '12');
insert into T_Bas_code_detail(classid, code, name, value, memo, orderno)
  select 36, '23', '处方明细备注', '0', '', 23 where not exists (select 1 from T_Bas_code_detail where classid = 36 and code = '23');
insert into T_Bas_code_detail(classid, code, name, value, memo, orderno)
  select 36, '38', '点号切换药品项目', '1', '', 38 where not exists (select 1 from T_Bas_code_detail where classid = 36 and code = '38');
insert into T_Bas_code_detail(classid, code, name, value, memo, orderno)
  select 36, '52', '抄送检查可预留库存', '0', '', 52 where not exists (select 1 from T_Bas_code_detail where classid = 36 and code = '52');
insert into T_Bas_code_detail(classid, code, name, value, memo, orderno)
  select 36, '85', '保险处方预审', '0', '', 85 where not exists (select 1 from T_Bas_code_detail where classid = 36 and code = '85');
insert into T_Bas_code_detail(classid, code, name, value, memo, orderno)
  select 36, '88', '多价格体系重算', '0', '', 88 where not exists (select 1 from T_Bas_code_detail where classid = 36 and code = '88');
insert into T_Bas_code_detail(classid, code, name, value, memo, orderno)
  select 36, '89', '病人性质检查', '0', '', 89 where not exists (select 1 from T_Bas_code_detail where classid = 36 and code = '89');

-- Document numbers of prescriptions.
insert or ignore into t_sys_ListCode(appCode, name, prefix, noLength) values
  ('80402000', '住院处方', 'CF', 4);

-- The line grid and the fee-class summary.
insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('处方划价明细', '处方划价明细', 1, 10, '项目名称', 'search', '100', '180', '', '', '', '项目名称', '1', '', '', '', '0', '', '', 10, '项目名称', '0', '180', '1'),
  ('处方划价明细', '处方划价明细', 2, 20, '规格', 'varchar', '', '90', '', '', '', '规格', '2', '', '', '', '0', '', '', 20, '规格', '0', '90', '2'),
  ('处方划价明细', '处方划价明细', 3, 30, '数量', 'numeric', '', '60', '2', '', '', '数量', '1', '', '', '', '1', '', '', 30, '数量', '1', '60', '1'),
  ('处方划价明细', '处方划价明细', 4, 40, '单位', 'search', '', '50', '', '', '', '单位', '1', '', '', '', '0', '', '', 40, '单位', '0', '50', '1'),
  ('处方划价明细', '处方划价明细', 5, 50, '单价', 'numeric', '', '70', '4', '', '', '单价', '1', '', '', '', '1', '', '', 50, '单价', '1', '70', '1'),
  ('处方划价明细', '处方划价明细', 6, 60, '金额', 'numeric', '', '80', '2', '', '', '金额', '2', '', '', '', '1', '', '', 60, '金额', '1', '80', '2'),
  ('处方划价明细', '处方划价明细', 7, 70, '实收金额', 'numeric', '', '80', '2', '', '', '实收金额', '1', '', '', '', '1', '', '', 70, '实收金额', '1', '80', '1'),
  ('处方划价明细', '处方划价明细', 8, 80, '折扣', 'numeric', '', '60', '6', '', '', '折扣', '1', '', '', '', '1', '', '', 80, '折扣', '1', '60', '1'),
  ('处方划价明细', '处方划价明细', 9, 90, '优惠金额', 'numeric', '', '70', '2', '', '', '优惠金额', '2', '', '', '', '1', '', '', 90, '优惠金额', '1', '70', '2'),
  ('处方划价明细', '处方划价明细', 10, 100, '费用种类', 'varchar', '', '70', '', '', '', '费用种类', '2', '', '', '', '0', '', '', 100, '费用种类', '0', '70', '2'),
  ('处方划价明细', '处方划价明细', 11, 110, '执行科室', 'search', '', '80', '', '', '', '执行科室', '2', '', '', '', '0', '', '', 110, '执行科室', '0', '80', '2'),
  ('处方划价明细', '处方划价明细', 12, 120, '库存数量', 'numeric', '', '70', '2', '', '', '库存数量', '2', '', '', '', '1', '', '', 120, '库存数量', '1', '70', '2'),
  ('处方划价明细', '处方划价明细', 13, 130, 'memo', 'varchar', '', '120', '', '', '', '备注', '1', '', '', '', '0', '', '', 130, '备注', '0', '120', '1'),
  ('处方划价明细', '处方划价明细', 14, 140, '套餐内容', 'varchar', '', '120', '', '', '', '套餐内容', '0', '', '', '', '0', '', '', 140, '套餐内容', '0', '120', '0'),
  ('处方划价汇总', '处方划价汇总', 1, 10, 'name', 'varchar', '', '90', '', '', '', '费用种类', '2', '', '', '', '0', '', '', 10, '费用种类', '0', '90', '2'),
  ('处方划价汇总', '处方划价汇总', 2, 20, 'amount', 'numeric', '', '80', '2', '', '', '金额', '2', '', '', '', '1', '', '', 20, '金额', '1', '80', '2'),
  ('处方划价汇总', '处方划价汇总', 3, 30, 'name1', 'varchar', '', '90', '', '', '', '费用种类', '2', '', '', '', '0', '', '', 30, '费用种类', '0', '90', '2'),
  ('处方划价汇总', '处方划价汇总', 4, 40, 'amount1', 'numeric', '', '80', '2', '', '', '金额', '2', '', '', '', '1', '', '', 40, '金额', '1', '80', '2');

insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  -- The item search: 18 hidden columns, then the name. The warehouse's drugs unless dwhid
  -- is -1, fee items with type 1; DrugID/feeID load given ids.
  ('ClinSearch_sg', 'sg', 'ClinSearch', '划价项目检索',
   '<sql><value>select * from (select c.id 项目名称id, ''0'' 药品项目标志, c.feeclassid 费用种类id, fc.name 费用种类, c.unitcode 单位id, c.packingratio 包装数, case when c.baseunitcode &lt;&gt; c.unitcode then 2 else 1 end uTimes, ''0'' state, ''1'' 数量, ''1'' 原数量, ''0'' xdid, '''' 套餐内容, c.pinyin, c.wb, c.code, ''0'' feedept, '''' memo, c.prescriptiontype ptype, c.name 项目名称, c.speccode 规格, c.unitcode 单位, c.uprice 单价, (select coalesce(sum(s.stocknum), 0) from T_Stk_Stock s where s.goodsid = c.id and s.dwhId = #dwhid#) / c.packingratio 库存数量 from T_Bas_Commodities_Dict c left join T_Bas_Fee_Class fc on fc.id = c.feeclassid where c.state = 0 and #dwhid# &lt;&gt; ''-1'' union all select f.id, ''1'', f.feeclassid, fc.name, f.spec, 1, 1, ''0'', ''1'', ''1'', ''0'', '''', f.pinyin, '''', f.code, ''0'', '''', 1, f.name, f.spec, f.spec, f.uprice, null from v_bas_fee_dict f left join T_Bas_Fee_Class fc on fc.id = f.feeclassid where f.state = 0 and #type# = ''1'') t where 1 = 1</value><dynamic prepend="and"><param property="DrugID!=@null">((药品项目标志 = ''0'' and charindex('','' + convert(varchar(20), 项目名称id) + '','', '','' + convert(varchar(4000), #DrugID#) + '','') &gt; 0) or (药品项目标志 = ''1'' and charindex('','' + convert(varchar(20), 项目名称id) + '','', '','' + convert(varchar(4000), #feeID#) + '','') &gt; 0))</param></dynamic><dynamic prepend="and"><param property="VALUES!=@null">(项目名称 like ''%'' + #VALUES# + ''%'' or pinyin like #VALUES# + ''%'' or code like #VALUES# + ''%'')</param></dynamic><value>order by 药品项目标志, code</value></sql>', 1),
  ('ClinUnitSearch_sg', 'sg', 'ClinUnitSearch', '药品单位',
   '<sql><value>select unitcode 单位id, packingratio 包装数, uprice 单价, unitcode 单位 from T_Bas_Commodities_Dict where id = #drugid# union all select baseunitcode, 1, round(uprice / packingratio, 4), baseunitcode from T_Bas_Commodities_Dict where id = #drugid# and baseunitcode &lt;&gt; unitcode</value></sql>', 2),
  ('ClinDeptSearch_sg', 'sg', 'ClinDeptSearch', '执行科室',
   '<sql><value>select name 执行科室, id feedept from T_Bas_Dept where state = 0</value><dynamic prepend="and"><param property="VALUES!=@null">name like ''%'' + #VALUES# + ''%''</param></dynamic><value>order by code</value></sql>', 3),
  ('DocStation_AgainStock', 'AgainStock', 'DocStation', '药品库存',
   '<sql><value>select c.id goodsid, coalesce(sum(s.stocknum), 0) / c.packingratio packnum, coalesce(sum(s.stocknum), 0) stocknum from T_Bas_Commodities_Dict c left join T_Stk_Stock s on s.goodsid = c.id and s.dwhId = #dwhid# where charindex('','' + convert(varchar(20), c.id) + '','', '','' + convert(varchar(4000), #goodsid#) + '','') &gt; 0 and exists (select 1 from T_Stk_Stock k where k.goodsid = c.id and k.dwhId = #dwhid#) group by c.id, c.packingratio</value></sql>', 4),
  ('frmPricing_price', 'price', 'frmPricing', '项目价格上下限',
   '<sql><value>select id, maxamt, minamt from v_bas_fee_dict where charindex('','' + convert(varchar(20), id) + '','', '','' + convert(varchar(4000), #xmid#) + '','') &gt; 0</value></sql>', 5),
  ('ClintTreatyLoad_sg', 'sg', 'ClintTreatyLoad', '协定处方划价',
   '<sql><value>select x.itemid 项目名称id, convert(varchar(1), x.type) 药品项目标志, coalesce(c.feeclassid, f.feeclassid) 费用种类id, fc.name 费用种类, x.unit 单位id, x.packingratio 包装数, 1 uTimes, ''0'' state, x.qt * #Mul# 数量, x.qt 原数量, x.recipeid xdid, coalesce(c.name, f.name) 项目名称, coalesce(c.speccode, f.spec) 规格, x.unit 单位, coalesce(c.uprice, f.uprice) 单价, round(x.qt * #Mul# * coalesce(c.uprice, f.uprice), 2) 金额 from T_Cli_Xd_Recipe_Detail x left join T_Bas_Commodities_Dict c on x.type = 0 and c.id = x.itemid left join T_Bas_Fee_Dict f on x.type = 1 and f.id = x.itemid left join T_Bas_Fee_Class fc on fc.id = coalesce(c.feeclassid, f.feeclassid) where x.recipeid = #recipeid# and x.type in (0, 1) order by x.seqno</value></sql>', 6),
  ('frmPricing_history', 'history', 'frmPricing', '划价操作历史',
   '<sql><value>select top #topNum# d.itemid, d.type, max(coalesce(c.name, f.name)) name, count(*) times, max(d.optdatetime) lasttime from T_Ihp_Advice_Detail d join T_Ihp_Advice a on a.id = d.adviceid and a.sflag = 2 left join T_Bas_Commodities_Dict c on d.type = 0 and c.id = d.itemid left join T_Bas_Fee_Dict f on d.type = 1 and f.id = d.itemid where d.opterid = #opterid#</value><dynamic prepend="and"><param property="condition!=@null">coalesce(c.name, f.name) like ''%'' + #condition# + ''%''</param></dynamic><value>group by d.itemid, d.type</value><dynamic><param property="orderBy=1">order by count(*) desc</param><param property="orderBy=0">order by max(d.optdatetime) desc</param></dynamic></sql>', 8),
  ('frmPricing_xd', 'xd', 'frmPricing', '划价协定处方',
   '<sql><value>select r.id, r.name from T_Cli_Xd_Recipe r where r.state = 0 and r.sflag = 0 and (r.socode = 0 or r.socode = #socode#) and r.type = #type#</value><dynamic prepend="and"><param property="condition!=@null">(r.name like ''%'' + #condition# + ''%'' or r.pinyin like #condition# + ''%'' or r.wb like #condition# + ''%'')</param></dynamic><value>order by r.custcode</value></sql>', 9),
  ('frmPricing_checkXd', 'checkXd', 'frmPricing', '协定处方停用项目',
   '<sql><value>select '''' name where 1 = 0</value></sql>', 10),
  ('fHospitalPricingmanagement_InpatientInfo', 'InpatientInfo', 'fHospitalPricingmanagement', '计费病人检索',
   '<sql><value>select i.id inid, i.patientid, i.deptid, i.zsdocid, i.state, p.pinyin, p.wb, b.bedno, i.incode 住院号, p.name 姓名, s.name 性别, b.bedno 床号, d.name 科室 from T_Ihp_Inhospital i left join t_cli_patient p on p.id = i.patientid left join T_Bas_code_detail s on s.classid = 13 and s.code = p.sex left join T_Ihp_Bed b on b.id = i.bedid left join T_Bas_Dept d on d.id = i.deptid where ((#instate# = ''0'' and i.state = 1) or (#instate# = ''1'' and i.state in (1, 2)))</value><dynamic prepend="and"><param property="condition!=@null">(p.name like ''%'' + #condition# + ''%'' or p.pinyin like #condition# + ''%'' or p.wb like #condition# + ''%'' or i.incode like ''%'' + #condition# + ''%'' or b.bedno = #condition#)</param></dynamic><value>order by i.id</value></sql>', 11),
  ('fmPricing_InpatientInfo', 'InpatientInfo', 'fmPricing', '计费病人信息',
   '<sql><value>select i.id inid, i.patientid, i.deptid, i.zsdocid, i.patienttype pattype, p.name patname, s.name sex, dbo.f_getAgeUtil(p.birthday, getdate(), 1) age, i.useamt usbamt, i.state, i.wardid, i.bedid, u.name 经治医生, i.incode, i.incode 住院号, p.name 姓名, d.name 科室, b.bedno 床号, convert(varchar(19), i.indate, 120) 入院日期 from T_Ihp_Inhospital i left join t_cli_patient p on p.id = i.patientid left join T_Bas_code_detail s on s.classid = 13 and s.code = p.sex left join T_Bas_Personnel_Files u on u.id = i.zsdocid left join T_Bas_Dept d on d.id = i.deptid left join T_Ihp_Bed b on b.id = i.bedid where i.id = #inid#</value></sql>', 12),
  ('fIhpPricingDocSearch_bte', 'bte', 'fIhpPricingDocSearch', '处方医生',
   '<sql><value>select id, name, code from T_Bas_Personnel_Files where state = 0</value><dynamic prepend="and"><param property="condition!=@null">(name like ''%'' + #condition# + ''%'' or code like #condition# + ''%'')</param></dynamic><value>order by id</value></sql>', 13),
  ('PrescriptionManagement_fm_sg', 'sg', 'PrescriptionManagement_fm', '处方头',
   '<sql><value>select a.id, a.inid, a.patientid, a.type, a.docid, u.name docname, a.memo, a.state, i.incode from T_Ihp_Advice a left join T_Ihp_Inhospital i on i.id = a.inid left join T_Bas_Personnel_Files u on u.id = a.docid where a.sflag = 2 and a.id = #id#</value></sql>', 14),
  ('PrescriptionManagement_SG_sg', 'sg', 'PrescriptionManagement_SG', '处方明细',
   '<sql><value>select d.itemid 项目名称id, convert(varchar(1), d.type) 药品项目标志, d.feeclassid 费用种类id, fc.name 费用种类, d.unit 单位id, d.packingRatio 包装数, 1 uTimes, ''0'' state, d.qt 数量, d.qt 原数量, d.xdid, d.deptid feedept, coalesce(c.name, f.name) 项目名称, coalesce(c.speccode, f.spec) 规格, d.unit 单位, d.uprice 单价, round(d.qt * d.uprice, 2) 金额, round(d.qt * d.uprice, 2) 实收金额 from T_Ihp_Advice_Detail d left join T_Bas_Commodities_Dict c on d.type = 0 and c.id = d.itemid left join T_Bas_Fee_Dict f on d.type = 1 and f.id = d.itemid left join T_Bas_Fee_Class fc on fc.id = d.feeclassid where d.adviceid = #id# order by d.seqno</value></sql>', 15),
  ('IhpAdvicePrintSql_1', '1', 'IhpAdvicePrintSql', '住院处方',
   '<sql><title>住院处方</title><value>select a.code 处方号, p.name 姓名, coalesce(c.name, f.name) 项目名称, d.qt 数量, d.unit 单位, d.uprice 单价, round(d.qt * d.uprice, 2) 金额 from T_Ihp_Advice_Detail d join T_Ihp_Advice a on a.id = d.adviceid left join t_cli_patient p on p.id = a.patientid left join T_Bas_Commodities_Dict c on d.type = 0 and c.id = d.itemid left join T_Bas_Fee_Dict f on d.type = 1 and f.id = d.itemid where a.id = #adviceid# order by d.seqno</value></sql>', 16);

-- The print style of a prescription.
insert or ignore into t_sys_app_master(id, appcode, code, name, printName, DictPCode, DetailPCode,
    DetailIDList, type, orderno) values
  ('IhpAdvicePrint_1', 'IhpAdvicePrint', '1', '住院处方', '住院处方.fr3', '', 'IhpAdvicePrintSql', '', 0, 1);

-- The window under the inpatient folder (a menu window) and its action rights (type 2).
insert or ignore into t_sys_privilege(id, code, name, parentid, pcode, appcode, orderno, type) values
  (80410000, 80410000, '住院计费', 80200000, 80200000, 'IHP', 40, 1),
  (80410001, 80410001, '新增', 80410000, 80410000, 'IHP', 41, 2),
  (80410002, 80410002, '保存', 80410000, 80410000, 'IHP', 42, 2),
  (80410003, 80410003, '扣费', 80410000, 80410000, 'IHP', 43, 2),
  (80410004, 80410004, '倍数', 80410000, 80410000, 'IHP', 44, 2),
  (80410005, 80410005, '协定处方', 80410000, 80410000, 'IHP', 45, 2),
  (80410006, 80410006, '选择', 80410000, 80410000, 'IHP', 46, 2),
  (80410007, 80410007, '病人', 80410000, 80410000, 'IHP', 47, 2);
insert or ignore into t_sys_privilege_menu(id, type) values
  (80410000, 1), (80410001, 2), (80410002, 2), (80410003, 2), (80410004, 2), (80410005, 2),
  (80410006, 2), (80410007, 2);
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag) values
  (1, 80410000, 1), (3, 80410000, 1),
  (1, 80410001, 1), (3, 80410001, 1),
  (1, 80410002, 1), (3, 80410002, 1),
  (1, 80410003, 1), (3, 80410003, 1),
  (1, 80410004, 1), (3, 80410004, 1),
  (1, 80410005, 1), (3, 80410005, 1),
  (1, 80410006, 1), (3, 80410006, 1),
  (1, 80410007, 1), (3, 80410007, 1);

-- The insurer's prescription pre-check (flow parameter 85): connector 3000 of the connector
-- list, the test connector library answering operations 6001 and 6002 from its script;
-- param is the scrambled record
-- 编号:3000,名称:保险处方预审,文件:qelfakeconn.dll,类型:1,报销:0,负担:0,自负:0.
insert or ignore into t_sys_Connector(ID, pid, name, type, param, Explain) values
  (3000, 1, '保险处方预审', 1,
   'WlctTqLsYepmiYRXWJ4tWgRRB0S1aX7nFYvsiYXEHR3tfoNW21Kx2ouH013D2+TWiYehOYOtYS/T5YrtdApWDi5BLsLmiu6nDiLtYp==',
   '住院计费的保险预审，接口号6001、6002；测试连接库 libqelfakeconn.so');
