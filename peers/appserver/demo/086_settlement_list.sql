-- The settlement list "住院结账" (80404000) with its actions, the settlement's discounts
-- (scheme, lump sum, line edits, confirm and cancel), its receipts and the tax-invoice
-- table. Demo stays 950001 (in bed, with discounted drugs and their stock-out records),
-- 950002 (discharged, settled by the demo user) and 950003 (admission cancelled).

-- Columns the windows rely on (the loader skips those already there).
alter table T_Ihp_Inhospital add column disamt money not null default 0;
alter table T_Ihp_Inhospital add column outdate datetime;
alter table T_Ihp_Inhospital add column Invoicetype varchar(10) not null default '';
alter table T_Ihp_Inhospital add column inamt money not null default 0;
alter table T_Ihp_Advice_Exe add column discount numeric(18,6) not null default 1;
alter table T_Ihp_Advice_Exe add column disamt numeric(18,2) not null default 0;
alter table T_Ihp_Advice_Exe add column DutchDisAmt numeric(18,2) not null default 0;
alter table T_Ihp_Advice_Exe add column compositionnum int not null default 0;
alter table T_Ihp_Advice_Exe add column ownerid bigint not null default 0;
alter table T_Ihp_Balance add column opterid bigint;
alter table T_Ihp_Balance add column optdate datetime;

-- Tax invoices issued for a stay (rtid), voided through operation 4011.
create table if not exists t_yb_invoice (
  id integer primary key autoincrement,
  rtid varchar(30) not null default '',
  sflag int not null default 0,
  flag int not null default 0,
  state int not null default 0,
  invoiceno varchar(50) not null default '',
  optdate datetime
);
alter table t_yb_invoice add column rtid varchar(30) not null default '';
alter table t_yb_invoice add column sflag int not null default 0;
alter table t_yb_invoice add column flag int not null default 0;
alter table t_yb_invoice add column state int not null default 0;
alter table t_yb_invoice add column invoiceno varchar(50) not null default '';
alter table t_yb_invoice add column optdate datetime;

-- Flow parameters: 10 anyone may cancel a discharge settlement, 55 tax invoices for the
-- invoice format, 57 ticks on the in-hospital tab, 71 the discharged tab by discharge date.
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, orderno) values
  (36, '10', '撤销出院不限结账员', '0', '', 10),
  (36, '11', '主治医生按科室', '1', '', 11),
  (36, '45', '护士按病区', '0', '', 45),
  (36, '55', '税务发票', '0', '', 55),
  (36, '57', '结账列表多选', '0', '', 57),
  (36, '61', '包干结算', '0', '', 61),
  (36, '71', '已出院按出院日期', '0', '', 71),
  (2, '40', '出院申请检查未扣床位费', '0', '', 40),
  (119, '1', 'demo', '', '', 1);

-- The list's templates: four tab lists of "TfDepositHospital", wards and patient types.
insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('TfDepositHospital_inhpatient', 'inhpatient', 'TfDepositHospital', '结账在院病人',
   '<sql><title>在院病人</title><advCondView>字段名:incode,条件名:i.incode,排序名:i.incode,条件组:advOhb,类型:编号;字段名:patname,条件名:p.name,排序名:p.name,条件组:advOhb;字段名:inamt,条件名:i.inamt,排序名:i.inamt,条件组:advOhb,列组:1,类型:数字</advCondView><value>select i.id inid, i.incode, p.name patname, isnull(s.name, p.sex) sexname, isnull(convert(varchar(10), datediff(year, p.birthday, getdate())), '''') age, i.patienttype pattype, isnull(t.name, '''') pattname, w.name wardname, b.bedno, convert(varchar(19), i.indate, 120) indate, i.inamt, i.feeamt, i.useamt, i.Invoicetype invoicetype from T_Ihp_Inhospital i left join t_cli_patient p on p.id = i.patientid left join T_Bas_code_detail s on s.classid = 13 and s.code = p.sex left join T_Bas_code_detail t on t.classid = 15 and t.code = i.patienttype left join T_Ihp_Ward w on w.id = i.wardid left join T_Ihp_Bed b on b.id = i.bedid where i.state = 1</value><dynamic prepend="and"><param property="Ward!=@null">i.wardid = ''#Ward#''</param></dynamic><dynamic prepend="and"><param property="pattype!=@null">i.patienttype = ''#pattype#''</param></dynamic><dynamic prepend="and"><param property="InWay!=@null">i.inway = ''#InWay#''</param></dynamic><dynamic prepend="and"><param property="Diet!=@null">i.diet = ''#Diet#''</param></dynamic><dynamic prepend="and"><param property="InZk!=@null">i.inzk = ''#InZk#''</param></dynamic><dynamic prepend="and"><param property="Deptid!=@null">i.deptid = ''#Deptid#''</param></dynamic><dynamic prepend="and"><param property="condition!=@null">(p.cardno = ''#condition#'' or i.incode like ''%#condition#%'' or p.name like ''%#condition#%'' or p.pinyin like ''#condition#%'' or b.bedno = ''#condition#'')</param></dynamic><dynamic prepend="and"><param property="advOhb!=@null">$advOhb$</param></dynamic><value>order by w.name, b.bedno, i.id</value></sql>', 1),
  ('TfDepositHospital_inwaitoutpatient', 'inwaitoutpatient', 'TfDepositHospital', '结账待出院',
   '<sql><title>待出院</title><advCondView>字段名:incode,条件名:i.incode,排序名:i.incode,条件组:advOhb,类型:编号;字段名:patname,条件名:p.name,排序名:p.name,条件组:advOhb;字段名:inamt,条件名:i.inamt,排序名:i.inamt,条件组:advOhb,列组:1,类型:数字</advCondView><value>select i.id inid, i.incode, p.name patname, isnull(s.name, p.sex) sexname, '''' age, i.patienttype pattype, isnull(t.name, '''') pattname, w.name wardname, convert(varchar(19), i.indate, 120) indate, i.inamt, i.feeamt, i.useamt, i.Invoicetype invoicetype from T_Ihp_Inhospital i left join t_cli_patient p on p.id = i.patientid left join T_Bas_code_detail s on s.classid = 13 and s.code = p.sex left join T_Bas_code_detail t on t.classid = 15 and t.code = i.patienttype left join T_Ihp_Ward w on w.id = i.wardid where i.state = 2</value><dynamic prepend="and"><param property="Ward!=@null">i.wardid = ''#Ward#''</param></dynamic><dynamic prepend="and"><param property="pattype!=@null">i.patienttype = ''#pattype#''</param></dynamic><dynamic prepend="and"><param property="patid!=@null">i.patientid = ''#patid#''</param></dynamic><dynamic prepend="and"><param property="cardno!=@null">p.cardno = ''#cardno#''</param></dynamic><dynamic prepend="and"><param property="condition!=@null">(p.cardno = ''#condition#'' or i.incode like ''%#condition#%'' or p.name like ''%#condition#%'' or p.pinyin like ''#condition#%'')</param></dynamic><dynamic prepend="and"><param property="advOhb!=@null">$advOhb$</param></dynamic><value>order by i.id</value></sql>', 2),
  ('TfDepositHospital_inhoutpatient', 'inhoutpatient', 'TfDepositHospital', '结账已出院',
   '<sql><title>已出院</title><advCondView>字段名:incode,条件名:i.incode,排序名:i.incode,条件组:advOhb,类型:编号;字段名:patname,条件名:p.name,排序名:p.name,条件组:advOhb;字段名:inamt,条件名:i.inamt,排序名:i.inamt,条件组:advOhb,列组:1,类型:数字</advCondView><value>select i.id inid, i.incode, p.name patname, isnull(s.name, p.sex) sexname, '''' age, i.patienttype pattype, isnull(t.name, '''') pattname, w.name wardname, convert(varchar(19), i.indate, 120) indate, convert(varchar(19), i.outdate, 120) outdate, i.inamt, i.feeamt, i.Invoicetype invoicetype from T_Ihp_Inhospital i left join t_cli_patient p on p.id = i.patientid left join T_Bas_code_detail s on s.classid = 13 and s.code = p.sex left join T_Bas_code_detail t on t.classid = 15 and t.code = i.patienttype left join T_Ihp_Ward w on w.id = i.wardid where i.state = 4</value><dynamic prepend="and"><param property="Flag!=@null">((''#Flag#'' = ''1'' and i.outdate between ''#sdate#'' and ''#edate#'') or (''#Flag#'' = ''0''))</param></dynamic><dynamic prepend="and"><param property="Ward!=@null">i.wardid = ''#Ward#''</param></dynamic><dynamic prepend="and"><param property="pattype!=@null">i.patienttype = ''#pattype#''</param></dynamic><dynamic prepend="and"><param property="invoicetype!=@null">isnull(i.Invoicetype, '''') in ('''', ''1'')</param></dynamic><dynamic prepend="and"><param property="condition!=@null">(p.cardno = ''#condition#'' or i.incode like ''%#condition#%'' or p.name like ''%#condition#%'')</param></dynamic><dynamic prepend="and"><param property="advOhb!=@null">$advOhb$</param></dynamic><value>order by i.outdate desc, i.id</value></sql>', 3),
  ('TfDepositHospital_canclepatient', 'canclepatient', 'TfDepositHospital', '撤销入院',
   '<sql><title>撤销入院</title><value>select i.id inid, i.incode, p.name patname, w.name wardname, convert(varchar(19), i.indate, 120) indate from T_Ihp_Inhospital i left join t_cli_patient p on p.id = i.patientid left join T_Ihp_Ward w on w.id = i.wardid where i.state = 9</value><dynamic prepend="and"><param property="condition!=@null">(i.incode like ''%#condition#%'' or p.name like ''%#condition#%'')</param></dynamic><value>order by i.id</value></sql>', 4),
  ('fOutHospitalBalance_pattype', 'pattype', 'fOutHospitalBalance', '病人性质',
   '<sql><title>病人性质</title><value>select code, name from T_Bas_code_detail where classid = 15 and state = 0 order by orderno, code</value></sql>', 9),
  ('CancelOutBalance_fm', 'fm', 'CancelOutBalance', '结账操作员',
   '<sql><title>结账操作员</title><value>select top 1 convert(varchar(20), b.opterid) opterid, isnull(u.name, '''') opter, convert(varchar(19), b.optdate, 120) optdate from T_Ihp_Balance b left join v_sys_User u on u.id = b.opterid where b.state = 0 and b.inid = #inid# order by b.balancetime desc, b.id desc</value></sql>', 1),
  ('fRetryPrice_fCheckOutHospital', 'fCheckOutHospital', 'fRetryPrice', '结账重算价格',
   '<sql><title>结账重算价格</title><value>select convert(varchar(20), e.id) ID, convert(varchar(20), e.id) rdid, convert(varchar(20), isnull(e.advicedetailid, 0)) advicedetailid, convert(varchar(20), e.itemid) itemid, convert(varchar(2), e.type) iType, e.code OrderNo, isnull(f.name, '''') item, e.qt, e.unit, e.uprice price, e.rtamt je from T_Ihp_Advice_Exe e left join T_Bas_Fee_Dict f on e.type &lt;&gt; 0 and f.id = e.itemid where e.state = 1 and e.ownerid = 0 and e.sflag &lt;&gt; 9 and e.inid = #inid# order by e.id</value></sql>', 1),
  ('fRetryPrice_fOutHospitalBalance', 'fOutHospitalBalance', 'fRetryPrice', '结账列表重算价格',
   '<sql><title>结账列表重算价格</title><value>select convert(varchar(20), e.id) ID, convert(varchar(20), e.id) rdid, convert(varchar(20), isnull(e.advicedetailid, 0)) advicedetailid, convert(varchar(20), e.itemid) itemid, convert(varchar(2), e.type) iType, e.code OrderNo, isnull(f.name, '''') item, e.qt, e.unit, e.uprice price, e.rtamt je from T_Ihp_Advice_Exe e left join T_Bas_Fee_Dict f on e.type &lt;&gt; 0 and f.id = e.itemid where e.state = 1 and e.ownerid = 0 and e.sflag &lt;&gt; 9 and e.inid = #inid#</value><dynamic prepend="and"><param property="sdate!=@null">coalesce(e.chargetime, e.opttime) &gt;= #sdate#</param></dynamic><dynamic prepend="and"><param property="edate!=@null">coalesce(e.chargetime, e.opttime) &lt;= #edate#</param></dynamic><value>order by e.id</value></sql>', 2);

-- The dialog's fee list with what the discounts need (rates, kinds, the line's own ids).
insert or replace into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('BalanceAcount_T_Ihp_FeeList', 'T_Ihp_FeeList', 'BalanceAcount', '结账费用清单',
   '<sql><title>结账费用清单</title><value>select e.id, e.code, e.inid, e.itemid, e.type, e.feeclassid, c.name feeclassname, coalesce(d.name, f.name, '''') itemname, e.qt, e.unit, e.uprice, e.packingratio, e.rtamt, e.realamt, e.rtamt - e.realamt disamt, e.discount, e.advicedetailid, e.adviceid, e.compositionnum, convert(varchar(19), coalesce(e.chargetime, e.opttime), 120) chargetime from T_Ihp_Advice_Exe e left join T_Bas_Fee_Class c on c.id = e.feeclassid left join t_bas_drug_dict d on e.type = 0 and d.id = e.itemid left join T_Bas_Fee_Dict f on e.type &lt;&gt; 0 and f.id = e.itemid where e.state = 1 and e.sflag &lt;&gt; 9 and e.inid = #inid#</value><dynamic prepend="and"><param property="sdate!=@null">coalesce(e.chargetime, e.opttime) &gt; #sdate#</param></dynamic><dynamic prepend="and"><param property="edate!=@null">coalesce(e.chargetime, e.opttime) &lt;= #edate#</param></dynamic><value>order by e.id</value></sql>', 1),
  ('BalanceAcount_T_Ihp_FeeSummary', 'T_Ihp_FeeSummary', 'BalanceAcount', '结账费用汇总',
   '<sql><title>结账费用汇总</title><value>select e.feeclassid, isnull(c.name, '''') feeclassname, sum(e.rtamt) rtamtsum, sum(e.realamt) realamtsum, sum(e.rtamt - e.realamt) disamtsum, case when sum(e.rtamt) = 0 then 1 else round(sum(e.realamt) / sum(e.rtamt), 4) end discount from T_Ihp_Advice_Exe e left join T_Bas_Fee_Class c on c.id = e.feeclassid where e.state = 1 and e.sflag &lt;&gt; 9 and e.inid = #inid#</value><dynamic prepend="and"><param property="sdate!=@null">coalesce(e.chargetime, e.opttime) &gt; #sdate#</param></dynamic><dynamic prepend="and"><param property="edate!=@null">coalesce(e.chargetime, e.opttime) &lt;= #edate#</param></dynamic><value>group by e.feeclassid, c.name order by e.feeclassid</value></sql>', 2);

-- Receipts: the invoice and the receipt format of a stay.
insert or ignore into t_sys_app_master(id, appcode, code, name, printName, DictPCode, DetailPCode,
    DetailIDList, type, orderno) values
  ('IhpOutPrint_1', 'IhpOutPrint', '1', '住院发票', '住院费用收据.fr3', '', 'IhpOutPrintSql', '', 0, 1),
  ('IhpOutPrint2_1', 'IhpOutPrint2', '1', '住院收据', '收据.fr3', '', 'IhpOutPrint2Sql', '', 0, 1);
insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('IhpOutPrintSql_1', '1', 'IhpOutPrintSql', '住院发票',
   '<sql><title>住院发票</title><value>select i.incode 住院号, p.name 姓名, c.name 费用类别, sum(e.rtamt) 应收, sum(e.realamt) 实收 from T_Ihp_Advice_Exe e join T_Ihp_Inhospital i on i.id = e.inid left join t_cli_patient p on p.id = i.patientid left join T_Bas_Fee_Class c on c.id = e.feeclassid where e.state = 1 and e.inid = #inid# group by i.incode, p.name, c.name</value></sql>', 1),
  ('IhpOutPrint2Sql_1', '1', 'IhpOutPrint2Sql', '住院收据',
   '<sql><title>住院收据</title><value>select i.incode 住院号, p.name 姓名, sum(e.rtamt) 应收, sum(e.realamt) 实收 from T_Ihp_Advice_Exe e join T_Ihp_Inhospital i on i.id = e.inid left join t_cli_patient p on p.id = i.patientid where e.state = 1 and e.inid = #inid# group by i.incode, p.name</value></sql>', 1);

-- Grid dictionaries of the four list tabs and the dialog's discount columns.
insert or ignore into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('T_ihp_balancehospital', 'T_ihp_balancehospital', 1, 10, 'inid', 'bigint', '', '0', '', '', '', '住院ID', '-1', '', '', '', '0', '', '', 10, '住院ID', '0', '0', '-1'),
  ('T_ihp_balancehospital', 'T_ihp_balancehospital', 2, 20, 'incode', 'varchar', '30', '90', '', '', '', '住院号', '1', '', '', '', '0', '', '', 20, '住院号', '0', '90', '1'),
  ('T_ihp_balancehospital', 'T_ihp_balancehospital', 3, 30, 'patname', 'nvarchar', '25', '80', '', '', '', '姓名', '1', '', '', '', '0', '', '', 30, '姓名', '0', '80', '1'),
  ('T_ihp_balancehospital', 'T_ihp_balancehospital', 4, 40, 'sexname', 'nvarchar', '10', '40', '', '', '', '性别', '1', '', '', '', '0', '', '', 40, '性别', '0', '40', '1'),
  ('T_ihp_balancehospital', 'T_ihp_balancehospital', 5, 50, 'pattname', 'nvarchar', '20', '80', '', '', '', '病人性质', '1', '', '', '', '0', '', '', 50, '病人性质', '0', '80', '1'),
  ('T_ihp_balancehospital', 'T_ihp_balancehospital', 6, 60, 'wardname', 'nvarchar', '30', '90', '', '', '', '病区', '1', '', '', '', '0', '', '', 60, '病区', '0', '90', '1'),
  ('T_ihp_balancehospital', 'T_ihp_balancehospital', 7, 70, 'bedno', 'varchar', '10', '50', '', '', '', '床号', '1', '', '', '', '0', '', '', 70, '床号', '0', '50', '1'),
  ('T_ihp_balancehospital', 'T_ihp_balancehospital', 8, 80, 'indate', 'varchar', '19', '130', '', '', '', '入院日期', '1', '', '', '', '0', '', '', 80, '入院日期', '0', '130', '1'),
  ('T_ihp_balancehospital', 'T_ihp_balancehospital', 9, 90, 'inamt', 'money', '', '80', '2', '', '', '押金', '1', '', '', '', '1', '', '', 90, '押金', '1', '80', '1'),
  ('T_ihp_balancehospital', 'T_ihp_balancehospital', 10, 100, 'feeamt', 'money', '', '80', '2', '', '', '费用', '1', '', '', '', '1', '', '', 100, '费用', '1', '80', '1'),
  ('T_ihp_balancehospital', 'T_ihp_balancehospital', 11, 110, 'useamt', 'money', '', '80', '2', '', '', '可用', '1', '', '', '', '1', '', '', 110, '可用', '1', '80', '1'),
  ('T_ihp_checkouthospital', 'T_ihp_checkouthospital', 1, 10, 'inid', 'bigint', '', '0', '', '', '', '住院ID', '-1', '', '', '', '0', '', '', 10, '住院ID', '0', '0', '-1'),
  ('T_ihp_checkouthospital', 'T_ihp_checkouthospital', 2, 20, 'incode', 'varchar', '30', '90', '', '', '', '住院号', '1', '', '', '', '0', '', '', 20, '住院号', '0', '90', '1'),
  ('T_ihp_checkouthospital', 'T_ihp_checkouthospital', 3, 30, 'patname', 'nvarchar', '25', '80', '', '', '', '姓名', '1', '', '', '', '0', '', '', 30, '姓名', '0', '80', '1'),
  ('T_ihp_checkouthospital', 'T_ihp_checkouthospital', 4, 40, 'pattname', 'nvarchar', '20', '80', '', '', '', '病人性质', '1', '', '', '', '0', '', '', 40, '病人性质', '0', '80', '1'),
  ('T_ihp_checkouthospital', 'T_ihp_checkouthospital', 5, 50, 'wardname', 'nvarchar', '30', '90', '', '', '', '病区', '1', '', '', '', '0', '', '', 50, '病区', '0', '90', '1'),
  ('T_ihp_checkouthospital', 'T_ihp_checkouthospital', 6, 60, 'inamt', 'money', '', '80', '2', '', '', '押金', '1', '', '', '', '1', '', '', 60, '押金', '1', '80', '1'),
  ('T_ihp_checkouthospital', 'T_ihp_checkouthospital', 7, 70, 'feeamt', 'money', '', '80', '2', '', '', '费用', '1', '', '', '', '1', '', '', 70, '费用', '1', '80', '1'),
  ('T_ihp_outhospital', 'T_ihp_outhospital', 1, 10, 'inid', 'bigint', '', '0', '', '', '', '住院ID', '-1', '', '', '', '0', '', '', 10, '住院ID', '0', '0', '-1'),
  ('T_ihp_outhospital', 'T_ihp_outhospital', 2, 20, 'incode', 'varchar', '30', '90', '', '', '', '住院号', '1', '', '', '', '0', '', '', 20, '住院号', '0', '90', '1'),
  ('T_ihp_outhospital', 'T_ihp_outhospital', 3, 30, 'patname', 'nvarchar', '25', '80', '', '', '', '姓名', '1', '', '', '', '0', '', '', 30, '姓名', '0', '80', '1'),
  ('T_ihp_outhospital', 'T_ihp_outhospital', 4, 40, 'pattname', 'nvarchar', '20', '80', '', '', '', '病人性质', '1', '', '', '', '0', '', '', 40, '病人性质', '0', '80', '1'),
  ('T_ihp_outhospital', 'T_ihp_outhospital', 5, 50, 'outdate', 'varchar', '19', '130', '', '', '', '出院日期', '1', '', '', '', '0', '', '', 50, '出院日期', '0', '130', '1'),
  ('T_ihp_outhospital', 'T_ihp_outhospital', 6, 60, 'inamt', 'money', '', '80', '2', '', '', '押金', '1', '', '', '', '1', '', '', 60, '押金', '1', '80', '1'),
  ('T_ihp_outhospital', 'T_ihp_outhospital', 7, 70, 'invoicetype', 'varchar', '2', '50', '', '', '', '票据格式', '1', '', '', '', '0', '', '', 70, '票据格式', '0', '50', '1'),
  ('T_ihp_cancelhospital', 'T_ihp_cancelhospital', 1, 10, 'inid', 'bigint', '', '0', '', '', '', '住院ID', '-1', '', '', '', '0', '', '', 10, '住院ID', '0', '0', '-1'),
  ('T_ihp_cancelhospital', 'T_ihp_cancelhospital', 2, 20, 'incode', 'varchar', '30', '90', '', '', '', '住院号', '1', '', '', '', '0', '', '', 20, '住院号', '0', '90', '1'),
  ('T_ihp_cancelhospital', 'T_ihp_cancelhospital', 3, 30, 'patname', 'nvarchar', '25', '80', '', '', '', '姓名', '1', '', '', '', '0', '', '', 30, '姓名', '0', '80', '1'),
  ('T_ihp_cancelhospital', 'T_ihp_cancelhospital', 4, 40, 'wardname', 'nvarchar', '30', '90', '', '', '', '病区', '1', '', '', '', '0', '', '', 40, '病区', '0', '90', '1'),
  ('T_Ihp_FeeList', 'T_Ihp_FeeList', 12, 95, 'discount', 'numeric', '', '60', '4', '', '', '折扣', '2', '', '', '', '1', '', '', 95, '折扣', '1', '60', '2'),
  ('T_Ihp_FeeSummary', 'T_Ihp_FeeSummary', 6, 45, 'discount', 'numeric', '', '60', '4', '', '', '折扣', '2', '', '', '', '1', '', '', 45, '折扣', '1', '60', '2');
-- The summary's amount columns under their summary names (loading again finds both).
delete from t_sys_DataDict where t_Name = 'T_Ihp_FeeSummary' and f_Name = 'rtamt' and exists
  (select 1 from t_sys_DataDict d where d.t_Name = 'T_Ihp_FeeSummary' and d.f_Name = 'rtamtsum');
update t_sys_DataDict set f_Name = 'rtamtsum' where t_Name = 'T_Ihp_FeeSummary' and f_Name = 'rtamt';
delete from t_sys_DataDict where t_Name = 'T_Ihp_FeeSummary' and f_Name = 'realamt' and exists
  (select 1 from t_sys_DataDict d where d.t_Name = 'T_Ihp_FeeSummary' and d.f_Name = 'realamtsum');
update t_sys_DataDict set f_Name = 'realamtsum' where t_Name = 'T_Ihp_FeeSummary' and f_Name = 'realamt';
delete from t_sys_DataDict where t_Name = 'T_Ihp_FeeSummary' and f_Name = 'disamt' and exists
  (select 1 from t_sys_DataDict d where d.t_Name = 'T_Ihp_FeeSummary' and d.f_Name = 'disamtsum');
update t_sys_DataDict set f_Name = 'disamtsum' where t_Name = 'T_Ihp_FeeSummary' and f_Name = 'disamt';

-- The list on the inpatient menu with its rights, granted to the demo roles.
insert or ignore into t_sys_privilege(id, code, name, parentid, pcode, appcode, orderno, type) values
  (80404000, 80404000, '住院结账', 80200000, 80200000, 'IHP', 40, 1),
  (80404001, 80404001, '结算', 80404000, 80404000, 'IHP', 41, 2),
  (80404002, 80404002, '撤销结算', 80404000, 80404000, 'IHP', 42, 2),
  (80404004, 80404004, '导出', 80404000, 80404000, 'IHP', 44, 2),
  (80404006, 80404006, '召回', 80404000, 80404000, 'IHP', 46, 2),
  (80404007, 80404007, '列设置', 80404000, 80404000, 'IHP', 47, 2),
  (80404009, 80404009, '出院', 80404000, 80404000, 'IHP', 49, 2),
  (80404010, 80404010, '打印', 80404000, 80404000, 'IHP', 50, 2),
  (80404011, 80404011, '预览', 80404000, 80404000, 'IHP', 51, 2),
  (80404012, 80404012, '设计', 80404000, 80404000, 'IHP', 52, 2);
insert or ignore into t_sys_privilege_menu(id, type) values
  (80404000, 1), (80404001, 2), (80404002, 2), (80404004, 2), (80404006, 2), (80404007, 2),
  (80404008, 2), (80404009, 2), (80404010, 2), (80404011, 2), (80404012, 2);
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag) values
  (1, 80404000, 1), (1, 80404001, 1), (1, 80404002, 1), (1, 80404004, 1), (1, 80404006, 1),
  (1, 80404007, 1), (1, 80404009, 1), (1, 80404010, 1), (1, 80404011, 1), (1, 80404012, 1),
  (3, 80404000, 1), (3, 80404001, 1), (3, 80404002, 1), (3, 80404004, 1), (3, 80404006, 1),
  (3, 80404007, 1), (3, 80404009, 1), (3, 80404010, 1), (3, 80404011, 1), (3, 80404012, 1);

-- Demo stays: 950001 in bed with two discounted drug lines and their stock-out records,
-- 950002 discharged and settled by the demo user, 950003 admission cancelled.
insert or ignore into T_Ihp_Inhospital(id, patientid, incode, PatientNo, patienttype, iptimes,
    wardid, deptid, bedid, alertamt, feeid, indate, indocid, zsdocid, nurseid, opterid, optdate,
    state, isHavedOut, Invoicetype) values
  (950001, 7001, 'ZY950001', '00950001', '23', 1, 3, 3, null, 500, 104, '2026-12-06 09:00:00',
   1, 1, 3, 1, '2026-12-06 09:00:00', 1, 0, '1'),
  (950002, 7003, 'ZY950002', '00950002', '23', 1, 3, 3, null, 500, 104, '2026-12-07 09:00:00',
   1, 1, 3, 1, '2026-12-07 09:00:00', 4, 1, '1'),
  (950003, 7004, 'ZY950003', '00950003', '23', 1, 3, 3, null, 500, 104, '2026-12-08 09:00:00',
   1, 1, 3, 1, '2026-12-08 09:00:00', 9, 0, '');
update T_Ihp_Inhospital set outdate = '2026-12-09 10:00:00' where id = 950002 and outdate is null;
insert or ignore into t_cli_patient_payment(id, patientid, sflag, code, type, payflag, amount,
    inid, opterid, optdate) values
  (9500011, '7001', 1, 'YJ950001', 0, '1', 500, 950001, '1', '2026-12-06 10:00:00'),
  (9500021, '7003', 1, 'YJ950002', 0, '1', 100, 950002, '1', '2026-12-07 10:00:00');
insert or ignore into T_Ihp_Advice_Exe(id, advexeid, code, inid, patientid, itemid, type,
    feeclassid, qt, unit, packingratio, uprice, rtamt, realamt, discount, disamt, deptid, state,
    sflag, chargetime, opttime, opterid) values
  (950010001, 95001, 'CF950001', 950001, 7001, 104, 1, 8, 3, '日', 1, 20, 60, 60, 1, 0, 3, 1, 1,
   '2026-12-07 08:00:00', '2026-12-07 08:00:00', 1),
  (950010002, 95001, 'CF950001', 950001, 7001, 1, 0, 1, 4, '盒', 1, 12.5, 50, 45, 0.9, 5, 3, 1, 1,
   '2026-12-07 08:00:00', '2026-12-07 08:00:00', 1),
  (950010003, 95001, 'CF950001', 950001, 7001, 2, 0, 1, 2, '盒', 1, 33.33, 66.66, 59.99, 0.9, 6.67, 3,
   1, 1, '2026-12-07 08:00:00', '2026-12-07 08:00:00', 1),
  (950020001, 95002, 'CF950002', 950002, 7003, 104, 1, 8, 1, '日', 1, 100, 100, 100, 1, 0, 3, 1, 1,
   '2026-12-08 08:00:00', '2026-12-08 08:00:00', 1);
insert or ignore into t_cli_clin_outstock_record(id, type, raId, drugid, qt, uprice, discount,
    realamt) values
  (950030001, 1, 950010002, 1, 4, 12.5, 0.9, 45),
  (950030002, 1, 950010003, 2, 2, 33.33, 0.9, 59.99);
insert or ignore into T_Ihp_Balance(id, inid, balancetime, amount, state, type, patientid,
    code, opterid, optdate) values
  (950040001, 950002, '2026-12-09 10:00:00', 100, 0, 1, 7003, 'CY950002', 3,
   '2026-12-09 10:00:00');
update T_Ihp_Inhospital set
  inamt = (select coalesce(sum(amount), 0) from t_cli_patient_payment p where p.sflag = 1 and
           p.inid = T_Ihp_Inhospital.id),
  feeamt = (select coalesce(sum(realamt), 0) from T_Ihp_Advice_Exe e where e.state = 1 and
            e.inid = T_Ihp_Inhospital.id),
  disamt = (select coalesce(sum(rtamt - realamt), 0) from T_Ihp_Advice_Exe e where e.state = 1 and
            e.inid = T_Ihp_Inhospital.id)
  where id between 950001 and 950003;
update T_Ihp_Inhospital set useamt = inamt - feeamt where id between 950001 and 950003;
