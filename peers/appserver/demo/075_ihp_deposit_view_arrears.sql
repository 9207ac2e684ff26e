-- Deposit management "押金管理" (80408000) with the pay-type change of a receipt, and the
-- arrears of inpatients "住院欠款" (80422000) with their application and repayment dialogs:
-- the arrears, repayment and prescription tables, the dunning stamp, templates, lookups,
-- dictionaries, prints, document numbers, rights and demo rows (stays below their deposit
-- alert, arrears in every state).

create table if not exists t_cli_arrearage (
  id bigint primary key,
  patientid bigint,
  signedunitid bigint,
  recipeid bigint,
  rrtype varchar(2) not null default '2',
  arramt money not null default 0,
  guarantorid bigint,
  plandatetime datetime,
  memo nvarchar(200) not null default '',
  opterid bigint,
  opterdatetime datetime,
  state int not null default 0,
  checkedid bigint,
  checkeddatetime datetime,
  haircutsamt money not null default 0,
  baddebtamt money not null default 0
);
alter table t_cli_arrearage add column patientid bigint;
alter table t_cli_arrearage add column signedunitid bigint;
alter table t_cli_arrearage add column recipeid bigint;
alter table t_cli_arrearage add column rrtype varchar(2) not null default '2';
alter table t_cli_arrearage add column arramt money not null default 0;
alter table t_cli_arrearage add column guarantorid bigint;
alter table t_cli_arrearage add column plandatetime datetime;
alter table t_cli_arrearage add column memo nvarchar(200) not null default '';
alter table t_cli_arrearage add column opterid bigint;
alter table t_cli_arrearage add column opterdatetime datetime;
alter table t_cli_arrearage add column state int not null default 0;
alter table t_cli_arrearage add column checkedid bigint;
alter table t_cli_arrearage add column checkeddatetime datetime;
alter table t_cli_arrearage add column haircutsamt money not null default 0;
alter table t_cli_arrearage add column baddebtamt money not null default 0;
create index if not exists ix_cli_arrearage_recipe on t_cli_arrearage(recipeid, rrtype);

create table if not exists t_cli_repayment (
  id bigint primary key,
  arrid bigint,
  invoiceno varchar(30) not null default '',
  repamt money not null default 0,
  badamt money not null default 0,
  flag varchar(10) not null default '',
  opterid bigint,
  optdate datetime,
  checkoutid bigint not null default 0,
  memo nvarchar(200) not null default '',
  sflag int not null default 1
);
alter table t_cli_repayment add column arrid bigint;
alter table t_cli_repayment add column invoiceno varchar(30) not null default '';
alter table t_cli_repayment add column repamt money not null default 0;
alter table t_cli_repayment add column badamt money not null default 0;
alter table t_cli_repayment add column flag varchar(10) not null default '';
alter table t_cli_repayment add column opterid bigint;
alter table t_cli_repayment add column optdate datetime;
alter table t_cli_repayment add column checkoutid bigint not null default 0;
alter table t_cli_repayment add column memo nvarchar(200) not null default '';
alter table t_cli_repayment add column sflag int not null default 1;
create index if not exists ix_cli_repayment_arrid on t_cli_repayment(arrid);

-- Outpatient prescriptions as the arrears application reads them (rtid: the charge, 0 while
-- uncharged; ts: the row version the application is guarded by).
create table if not exists t_cli_recipe (
  id bigint primary key,
  patientid bigint,
  rtamt money not null default 0,
  rtid bigint not null default 0,
  state int not null default 0,
  signedunitid bigint,
  optdate datetime,
  ts timestamp
);
alter table t_cli_recipe add column patientid bigint;
alter table t_cli_recipe add column rtamt money not null default 0;
alter table t_cli_recipe add column rtid bigint not null default 0;
alter table t_cli_recipe add column state int not null default 0;
alter table t_cli_recipe add column signedunitid bigint;
alter table t_cli_recipe add column ts timestamp;

-- The dunning stamp, the guarantor lookup's search columns, the payment rows' unit.
alter table T_Ihp_Inhospital add column dpPrintTime datetime;
alter table T_Ihp_Inhospital add column alertamt numeric(18,2) not null default 0;
alter table T_Ihp_Inhospital add column inamt money not null default 0;
alter table T_Ihp_Inhospital add column feeamt money not null default 0;
alter table T_Ihp_Inhospital add column useamt money not null default 0;
alter table T_Bas_Personnel_Files add column pinyin varchar(50);
alter table T_Bas_Personnel_Files add column wb varchar(50);
alter table t_cli_patient_payment add column signedunitid bigint;
alter table t_cli_patient_payment add column inid bigint;
alter table t_cli_patient_payment add column checkoutid bigint not null default 0;
alter table t_Ihp_Inchange_Log add column inid bigint;
alter table t_Ihp_Inchange_Log add column type varchar(10) not null default '';
alter table t_Ihp_Inchange_Log add column memo nvarchar(500) not null default '';
alter table t_Ihp_Inchange_Log add column opterid bigint;
alter table t_yb_result add column rrid bigint;
alter table t_yb_result add column flag int not null default 1;
alter table t_yb_result add column state int not null default 0;

-- Arrears repayment receipt numbers of prescriptions.
insert or ignore into t_sys_ListCode(appCode, name, prefix, noLength) values
  ('80309000', '欠款还款收据号', 'HK', 6);

-- Pay types of repayments: everything but member card, arrears and gift balances.
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, orderno)
  select 14, '1', '现金', '', '', 1
  where not exists (select 1 from T_Bas_code_detail where classid = 14 and code = '1');
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, orderno)
  select 14, '2', '银行卡', '', '', 2
  where not exists (select 1 from T_Bas_code_detail where classid = 14 and code = '2');

insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('T_Ihp_Inhospital_Deposit_sg', 'sg', 'T_Ihp_Inhospital_Deposit', '押金管理病人',
   '<sql><title>押金管理病人</title><advCondView>字段名:incode,条件名:i.incode,排序名:i.incode,条件组:advDep,类型:编号;字段名:patientname,条件名:p.name,排序名:p.name,条件组:advDep;字段名:usableamt,条件名:i.useamt,排序名:i.useamt,条件组:advDep,列组:1,类型:数字</advCondView><value>select i.id, i.incode, p.name patientname, w.name wardname, b.bedno, i.inamt, i.feeamt, i.useamt usableamt, isnull(nullif(i.alertamt, 0), w.alertamt) alertamt, case i.state when 0 then ''待入院'' when 1 then ''在院'' when 2 then ''待出院'' when 3 then ''待接收'' else '''' end statename, convert(varchar(19), i.dpPrintTime, 120) dpPrintTime from T_Ihp_Inhospital i left join t_cli_patient p on p.id = i.patientid left join T_Ihp_Ward w on w.id = i.wardid left join T_Ihp_Bed b on b.id = i.bedid where 1 = 1</value><dynamic prepend="and"><param property="wardid!=@null">i.wardid = #wardid#</param></dynamic><dynamic prepend="and"><param property="iState!=@null">i.state = ''#iState#''</param></dynamic><dynamic prepend="and"><param property="iStateAll!=@null">i.state in (0, 1, 2, 3)</param></dynamic><dynamic prepend="and"><param property="patid!=@null">i.patientid = ''#patid#''</param></dynamic><dynamic prepend="and"><param property="cardno!=@null">p.cardno = ''#cardno#''</param></dynamic><dynamic prepend="and"><param property="DepositMax!=@null">i.useamt &lt; #DepositMax#</param></dynamic><dynamic prepend="and"><param property="flag!=@null">i.useamt &lt; isnull(nullif(i.alertamt, 0), w.alertamt)</param></dynamic><dynamic prepend="and"><param property="chargorid!=@null">(i.opterid = ''#chargorid#'' or exists (select 1 from t_cli_patient_payment pp where pp.inid = i.id and pp.opterid = ''#chargorid#''))</param></dynamic><dynamic prepend="and"><param property="condition!=@null">(p.cardno = ''#condition#'' or i.incode like ''%#condition#%'' or p.name like ''%#condition#%'' or p.pinyin like ''#condition#%'' or p.wb like ''#condition#%'' or b.bedno = ''#condition#'')</param></dynamic><dynamic prepend="and"><param property="advDep!=@null">$advDep$</param></dynamic><value>order by w.name, b.bedno, i.id</value></sql>', 1),
  ('T_Ihp_Charge_Record_sg', 'sg', 'T_Ihp_Charge_Record', '缴费记录',
   '<sql><title>缴费记录</title><value>select pp.id, pp.code, pp.amount, case when pp.type = 1 then ''住院退款'' when pp.type = 2 then ''出院付款'' else ''住院预交'' end type, c.name payname, u.name optname, convert(varchar(19), pp.optdate, 120) optdate, pp.checkoutid from t_cli_patient_payment pp left join T_Bas_code_detail c on c.classid = 14 and c.code = pp.payflag left join v_sys_User u on convert(varchar(20), u.id) = pp.opterid where pp.sflag = 1 and pp.inid = #inid# order by pp.optdate desc, pp.code, pp.id</value></sql>', 1),
  ('fDepositPayModify_fm', 'fm', 'fDepositPayModify', '收据',
   '<sql><title>收据</title><value>select max(pp.checkoutid) checkoutid, convert(varchar(19), min(pp.optdate), 120) optDate, max(pp.patientid) patientid, max(pp.inid) inid, max(pp.opterid) opterid, max(pp.type) type, count(*) rowsnum, max(i.wardid) wardid, max(i.bedid) bedid, max(i.state) state, max(p.id) pid, p.name 姓名, i.incode 住院号, pp.code 收据号, sum(pp.amount) 金额 from t_cli_patient_payment pp left join T_Ihp_Inhospital i on i.id = pp.inid left join t_cli_patient p on p.id = i.patientid where pp.sflag = 1 and pp.code = ''#PayID#'' group by p.name, i.incode, pp.code</value></sql>', 1),
  ('ParamSql_depositArea', 'depositArea', 'ParamSql', '押金病区',
   '<sql><title>押金病区</title><value>select 0 编号, ''全部病区'' 名称 union all select id, name from T_Ihp_Ward where state = 0 and name like ''%{QELHISV3}%''</value></sql>', 1),
  ('ParamSql_depositState', 'depositState', 'ParamSql', '押金病人状态',
   '<sql><title>押金病人状态</title><value>select -1 编号, ''全部'' 名称 union all select 0, ''待入院'' union all select 1, ''在院'' union all select 2, ''待出院'' union all select 3, ''待接收''</value></sql>', 1),
  ('TfIhpArrearage_inwaitoutpatient_qk', 'inwaitoutpatient_qk', 'TfIhpArrearage', '待出院',
   '<sql><title>待出院</title><value>select i.id, 0 arrid, p.name, i.incode, w.name wardname, convert(varchar(19), i.indate, 120) indate, i.feeamt, i.inamt, i.feeamt - i.inamt restamt from T_Ihp_Inhospital i left join t_cli_patient p on p.id = i.patientid left join T_Ihp_Ward w on w.id = i.wardid where i.state in (1, 2, 3) and i.indate &gt;= ''#sdate#'' and i.indate &lt;= ''#edate#'' and (i.incode like ''%#condition#%'' or p.name like ''%#condition#%'' or p.pinyin like ''#condition#%'') order by i.indate, i.id</value></sql>', 1),
  ('TfIhpArrearage_dsh', 'dsh', 'TfIhpArrearage', '未审核',
   '<sql><title>未审核</title><value>select i.id, a.id arrid, 0 repid, p.name, i.incode, p.unitname signname, g.name guarantoridname, a.arramt, a.haircutsamt, a.baddebtamt, convert(varchar(19), a.plandatetime, 120) plandatetime, convert(varchar(19), a.opterdatetime, 120) optdate from t_cli_arrearage a join T_Ihp_Inhospital i on i.id = a.recipeid and a.rrtype = ''2'' left join t_cli_patient p on p.id = a.patientid left join T_Bas_Personnel_Files g on g.id = a.guarantorid where a.state = 0 and a.opterdatetime &gt;= ''#sdate#'' and a.opterdatetime &lt;= ''#edate#'' and (i.incode like ''%#condition#%'' or p.name like ''%#condition#%'' or p.pinyin like ''#condition#%'') order by a.opterdatetime, a.id</value></sql>', 2),
  ('TfIhpArrearage_dhk', 'dhk', 'TfIhpArrearage', '待还款',
   '<sql><title>待还款</title><value>select i.id, a.id arrid, 0 repid, p.name, i.incode, p.unitname signname, g.name guarantoridname, a.arramt, a.haircutsamt, a.baddebtamt, convert(varchar(19), a.plandatetime, 120) plandatetime, convert(varchar(19), a.checkeddatetime, 120) optdate from t_cli_arrearage a join T_Ihp_Inhospital i on i.id = a.recipeid and a.rrtype = ''2'' left join t_cli_patient p on p.id = a.patientid left join T_Bas_Personnel_Files g on g.id = a.guarantorid where a.state = 1 and a.checkeddatetime &gt;= ''#sdate#'' and a.checkeddatetime &lt;= ''#edate#'' and (i.incode like ''%#condition#%'' or p.name like ''%#condition#%'' or p.pinyin like ''#condition#%'') order by a.checkeddatetime, a.id</value></sql>', 3),
  ('TfIhpArrearage_yhk', 'yhk', 'TfIhpArrearage', '已还款',
   '<sql><title>已还款</title><value>select i.id, a.id arrid, r.id repid, p.name, i.incode, p.unitname signname, g.name guarantoridname, a.arramt, r.repamt haircutsamt, r.badamt baddebtamt, convert(varchar(19), a.plandatetime, 120) plandatetime, convert(varchar(19), r.optdate, 120) optdate from t_cli_repayment r join t_cli_arrearage a on a.id = r.arrid join T_Ihp_Inhospital i on i.id = a.recipeid and a.rrtype = ''2'' left join t_cli_patient p on p.id = a.patientid left join T_Bas_Personnel_Files g on g.id = a.guarantorid where a.state = 2 and r.sflag = 1 and r.optdate &gt;= ''#sdate#'' and r.optdate &lt;= ''#edate#'' and (i.incode like ''%#condition#%'' or p.name like ''%#condition#%'' or p.pinyin like ''#condition#%'') order by r.optdate, r.id</value></sql>', 4),
  ('OutHospitalBalance_MX_feesummary', 'feesummary', 'OutHospitalBalance_MX', '费用汇总',
   '<sql><title>费用汇总</title><value>select case a.sflag when ''0'' then ''医嘱'' when ''2'' then ''处方'' when ''3'' then ''自动扣费'' else ''其他'' end typename, count(*) num, sum(a.amount) amount from T_Ihp_Advice a where a.inid = #inid# group by a.sflag order by a.sflag</value></sql>', 9),
  ('fIhpArrearageadd_arrinfo', 'arrinfo', 'fIhpArrearageadd', '欠款病人',
   '<sql><title>欠款病人</title><value>select p.name, convert(varchar(10), datediff(year, p.birthday, getdate())) age, convert(numeric(18,2), i.feeamt - i.inamt) 可欠总额, convert(numeric(18,2), isnull((select sum(a.arramt) from t_cli_arrearage a where a.recipeid = i.id and a.rrtype = ''2'' and a.state in (0, 1, 2)), 0)) 已欠金额, p.unitname signedunitidname, i.patientid, p.signedunitid from T_Ihp_Inhospital i left join t_cli_patient p on p.id = i.patientid where i.id = #inid#</value></sql>', 1),
  ('fIhpArrearageModify_sg', 'sg', 'fIhpArrearageModify', '欠款单',
   '<sql><title>欠款单</title><value>select p.name, convert(varchar(10), datediff(year, p.birthday, getdate())) age, convert(numeric(18,2), i.feeamt - i.inamt) 可欠总额, convert(numeric(18,2), isnull((select sum(o.arramt) from t_cli_arrearage o where o.recipeid = i.id and o.rrtype = ''2'' and o.state in (0, 1, 2) and o.id &lt;&gt; a.id), 0)) 已欠金额, a.arramt, p.unitname signedunitidname, a.guarantorid, g.name guarantoridname, convert(varchar(19), a.plandatetime, 120) plandatetime, a.id arrid, a.patientid, a.signedunitid, a.memo from t_cli_arrearage a join T_Ihp_Inhospital i on i.id = a.recipeid left join t_cli_patient p on p.id = a.patientid left join T_Bas_Personnel_Files g on g.id = a.guarantorid where a.recipeid = #inid# and a.id = #arrid# and a.rrtype = ''2'' and a.state = 0</value></sql>', 1),
  ('fCliArrearageadd_sg', 'sg', 'fCliArrearageadd', '欠款处方',
   '<sql><title>欠款处方</title><value>select p.name, convert(varchar(10), datediff(year, p.birthday, getdate())) age, r.rtamt, r.rtid, p.unitname signedunitidname, isnull((select max(a.id) from t_cli_arrearage a where a.recipeid = r.id and a.rrtype = ''1'' and a.state in (0, 1, 2)), 0) arrid, 0 alrarr, r.patientid, r.signedunitid, dbo.f_varbin2hexstr(r.ts) ts from t_cli_recipe r left join t_cli_patient p on p.id = r.patientid where r.id = #id#</value></sql>', 1),
  ('fCliArrearageModify_sg', 'sg', 'fCliArrearageModify', '欠款处方单',
   '<sql><title>欠款处方单</title><value>select p.name, convert(varchar(10), datediff(year, p.birthday, getdate())) age, r.rtamt, r.rtid, 0 alrarr, a.arramt, p.unitname signedunitidname, a.guarantorid, g.name guarantoridname, convert(varchar(19), a.plandatetime, 120) plandatetime, a.id arrid, a.patientid, a.signedunitid, a.memo, dbo.f_varbin2hexstr(r.ts) ts from t_cli_arrearage a join t_cli_recipe r on r.id = a.recipeid and a.rrtype = ''1'' left join t_cli_patient p on p.id = a.patientid left join T_Bas_Personnel_Files g on g.id = a.guarantorid where r.id = #id# and a.state = 0</value></sql>', 1),
  ('fIhpRepayment_fm', 'fm', 'fIhpRepayment', '还款欠款单',
   '<sql><title>还款欠款单</title><value>select p.cardno, p.name, a.arramt, a.patientid, a.recipeid inid, a.id arrid, a.haircutsamt, a.baddebtamt from t_cli_arrearage a left join t_cli_patient p on p.id = a.patientid where a.id = #id# and a.rrtype = ''2''</value></sql>', 1),
  ('fCliRepayment_fm', 'fm', 'fCliRepayment', '还款处方欠款单',
   '<sql><title>还款处方欠款单</title><value>select p.cardno, p.name, a.arramt, a.patientid, a.recipeid rrid, r.rtid, a.id arrid, a.haircutsamt, a.baddebtamt from t_cli_arrearage a join t_cli_recipe r on r.id = a.recipeid left join t_cli_patient p on p.id = a.patientid where a.id = #id# and a.rrtype = ''1''</value></sql>', 1),
  ('fIhpRepaymentRecord_fm', 'fm', 'fIhpRepaymentRecord', '以往还款',
   '<sql><title>以往还款</title><value>select r.id, r.invoiceno, r.repamt, r.badamt, c.name payname, u.name optname, convert(varchar(19), r.optdate, 120) optdate from t_cli_repayment r left join T_Bas_code_detail c on c.classid = 14 and c.code = r.flag left join v_sys_User u on u.id = r.opterid where r.arrid = #arrid# and r.sflag = 1 order by r.optdate</value></sql>', 1),
  ('fCliRepaymentRecord_fm', 'fm', 'fCliRepaymentRecord', '以往还款',
   '<sql><title>以往还款</title><value>select r.id, r.invoiceno, r.repamt, r.badamt, c.name payname, u.name optname, convert(varchar(19), r.optdate, 120) optdate from t_cli_repayment r left join T_Bas_code_detail c on c.classid = 14 and c.code = r.flag left join v_sys_User u on u.id = r.opterid where r.arrid = #arrid# order by r.optdate</value></sql>', 1),
  ('fCliRepayPayType_btn', 'btn', 'fCliRepayPayType', '还款付款方式',
   '<sql><title>还款付款方式</title><value>select code, name from T_Bas_code_detail where classid = 14 and state = 0 and code not in (''3'', ''6'', ''8'', ''9'') order by orderno, code</value></sql>', 1),
  ('IhpChargeRecordPrintSql_1', '1', 'IhpChargeRecordPrintSql', '住院押金催款单-按病人',
   '<sql><title>催款单</title><value>select i.incode, p.name, w.name wardname, b.bedno, i.inamt, i.feeamt, i.useamt, isnull(nullif(i.alertamt, 0), w.alertamt) alertamt from T_Ihp_Inhospital i left join t_cli_patient p on p.id = i.patientid left join T_Ihp_Ward w on w.id = i.wardid left join T_Ihp_Bed b on b.id = i.bedid where i.id = #inid#</value></sql>', 1),
  ('IhpDepositPatienPrintSql_1', '1', 'IhpDepositPatienPrintSql', '住院押金催款单-按查询',
   '<sql><title>催款单</title><value>select i.incode, p.name, w.name wardname, b.bedno, i.inamt, i.feeamt, i.useamt, isnull(nullif(i.alertamt, 0), w.alertamt) alertamt from T_Ihp_Inhospital i left join t_cli_patient p on p.id = i.patientid left join T_Ihp_Ward w on w.id = i.wardid left join T_Ihp_Bed b on b.id = i.bedid where charindex('','' + convert(varchar(20), i.id) + '','', '',#inids#,'') &gt; 0</value></sql>', 1),
  ('TfIhpArrearage_dhk_PrintSql_1', '1', 'TfIhpArrearage_dhk_PrintSql', '欠款单',
   '<sql><title>欠款单</title><value>select p.name, a.arramt, a.haircutsamt, a.baddebtamt, convert(varchar(19), a.plandatetime, 120) plandatetime, g.name guarantorname from t_cli_arrearage a left join t_cli_patient p on p.id = a.patientid left join T_Bas_Personnel_Files g on g.id = a.guarantorid where a.id = #id#</value></sql>', 1),
  ('TfIhpArrearage_yhk_PrintSql_1', '1', 'TfIhpArrearage_yhk_PrintSql', '还款单',
   '<sql><title>还款单</title><value>select p.name, a.arramt, r.repamt, r.badamt, r.invoiceno, convert(varchar(19), r.optdate, 120) optdate from t_cli_repayment r join t_cli_arrearage a on a.id = r.arrid left join t_cli_patient p on p.id = a.patientid where r.id = #id#</value></sql>', 1);

insert or ignore into t_sys_app_master(id, appcode, code, name, printName, DictPCode, DetailPCode,
    DetailIDList, type, orderno) values
  ('IhpChargeRecordPrint_1', 'IhpChargeRecordPrint', '1', '住院押金催款单-按病人', '收据.fr3', '',
   'IhpChargeRecordPrintSql', '', 0, 1),
  ('IhpDepositPatienPrint_1', 'IhpDepositPatienPrint', '1', '住院押金催款单-按查询', '收据.fr3', '',
   'IhpDepositPatienPrintSql', '', 0, 1),
  ('TfIhpArrearage_dhk_Print_1', 'TfIhpArrearage_dhk_Print', '1', '欠款单', '收据.fr3', '',
   'TfIhpArrearage_dhk_PrintSql', '', 0, 1),
  ('TfIhpArrearage_yhk_Print_1', 'TfIhpArrearage_yhk_Print', '1', '还款单', '收据.fr3', '',
   'TfIhpArrearage_yhk_PrintSql', '', 0, 1);

insert or ignore into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('T_Ihp_Inhospital_Deposit', 'T_Ihp_Inhospital_Deposit', 1, 10, 'id', 'bigint', '20', '0', '', '', '', 'ID', '-1', '', '', '', '0', '', '', 10, 'ID', '0', '0', '-1'),
  ('T_Ihp_Inhospital_Deposit', 'T_Ihp_Inhospital_Deposit', 2, 20, 'incode', 'varchar', '20', '90', '', '', '', '住院号', '1', '', '', '', '0', '', '', 20, '住院号', '0', '90', '1'),
  ('T_Ihp_Inhospital_Deposit', 'T_Ihp_Inhospital_Deposit', 3, 30, 'patientname', 'nvarchar', '20', '80', '', '', '', '姓名', '1', '', '', '', '0', '', '', 30, '姓名', '0', '80', '1'),
  ('T_Ihp_Inhospital_Deposit', 'T_Ihp_Inhospital_Deposit', 4, 40, 'wardname', 'nvarchar', '20', '90', '', '', '', '病区', '1', '', '', '', '0', '', '', 40, '病区', '0', '90', '1'),
  ('T_Ihp_Inhospital_Deposit', 'T_Ihp_Inhospital_Deposit', 5, 50, 'bedno', 'varchar', '20', '50', '', '', '', '床号', '1', '', '', '', '0', '', '', 50, '床号', '0', '50', '1'),
  ('T_Ihp_Inhospital_Deposit', 'T_Ihp_Inhospital_Deposit', 6, 60, 'inamt', 'money', '20', '80', '2', '', '', '预交总额', '1', '', '', '', '1', '', '', 60, '预交总额', '1', '80', '1'),
  ('T_Ihp_Inhospital_Deposit', 'T_Ihp_Inhospital_Deposit', 7, 70, 'feeamt', 'money', '20', '80', '2', '', '', '费用总额', '1', '', '', '', '1', '', '', 70, '费用总额', '1', '80', '1'),
  ('T_Ihp_Inhospital_Deposit', 'T_Ihp_Inhospital_Deposit', 8, 80, 'usableamt', 'money', '20', '80', '2', '', '', '可用押金', '1', '', '', '', '1', '', '', 80, '可用押金', '1', '80', '1'),
  ('T_Ihp_Inhospital_Deposit', 'T_Ihp_Inhospital_Deposit', 9, 90, 'alertamt', 'money', '20', '80', '2', '', '', '押金警示', '1', '', '', '', '1', '', '', 90, '押金警示', '1', '80', '1'),
  ('T_Ihp_Inhospital_Deposit', 'T_Ihp_Inhospital_Deposit', 10, 100, 'statename', 'nvarchar', '20', '70', '', '', '', '状态', '1', '', '', '', '0', '', '', 100, '状态', '0', '70', '1'),
  ('T_Ihp_Inhospital_Deposit', 'T_Ihp_Inhospital_Deposit', 11, 110, 'dpPrintTime', 'varchar', '20', '130', '', '', '', '催款时间', '1', '', '', '', '0', '', '', 110, '催款时间', '0', '130', '1'),
  ('T_Ihp_Charge_Record', 'T_Ihp_Charge_Record', 1, 10, 'id', 'bigint', '20', '0', '', '', '', 'ID', '-1', '', '', '', '0', '', '', 10, 'ID', '0', '0', '-1'),
  ('T_Ihp_Charge_Record', 'T_Ihp_Charge_Record', 2, 20, 'code', 'varchar', '20', '100', '', '', '', '收据号', '1', '', '', '', '0', '', '', 20, '收据号', '0', '100', '1'),
  ('T_Ihp_Charge_Record', 'T_Ihp_Charge_Record', 3, 30, 'amount', 'money', '20', '80', '2', '', '', '金额', '1', '', '', '', '1', '', '', 30, '金额', '1', '80', '1'),
  ('T_Ihp_Charge_Record', 'T_Ihp_Charge_Record', 4, 40, 'type', 'nvarchar', '20', '80', '', '', '', '类型', '1', '', '', '', '0', '', '', 40, '类型', '0', '80', '1'),
  ('T_Ihp_Charge_Record', 'T_Ihp_Charge_Record', 5, 50, 'payname', 'nvarchar', '20', '80', '', '', '', '付款方式', '1', '', '', '', '0', '', '', 50, '付款方式', '0', '80', '1'),
  ('T_Ihp_Charge_Record', 'T_Ihp_Charge_Record', 6, 60, 'optname', 'nvarchar', '20', '70', '', '', '', '收费员', '1', '', '', '', '0', '', '', 60, '收费员', '0', '70', '1'),
  ('T_Ihp_Charge_Record', 'T_Ihp_Charge_Record', 7, 70, 'optdate', 'varchar', '20', '130', '', '', '', '时间', '1', '', '', '', '0', '', '', 70, '时间', '0', '130', '1'),
  ('T_Ihp_Charge_Record', 'T_Ihp_Charge_Record', 8, 80, 'checkoutid', 'bigint', '20', '0', '', '', '', '结账', '-1', '', '', '', '0', '', '', 80, '结账', '0', '0', '-1'),
  ('fPayTypeAlt', 'fPayTypeAlt', 1, 10, 'id', 'bigint', '20', '0', '', '', '', 'ID', '-1', '', '', '', '0', '', '', 10, 'ID', '0', '0', '-1'),
  ('fPayTypeAlt', 'fPayTypeAlt', 2, 20, 'patientid', 'varchar', '20', '0', '', '', '', '病人', '-1', '', '', '', '0', '', '', 20, '病人', '0', '0', '-1'),
  ('fPayTypeAlt', 'fPayTypeAlt', 3, 30, 'payFlag', 'varchar', '20', '0', '', '', '', '编码', '-1', '', '', '', '0', '', '', 30, '编码', '0', '0', '-1'),
  ('fPayTypeAlt', 'fPayTypeAlt', 4, 40, 'inid', 'bigint', '20', '0', '', '', '', '住院', '-1', '', '', '', '0', '', '', 40, '住院', '0', '0', '-1'),
  ('fPayTypeAlt', 'fPayTypeAlt', 5, 50, 'code', 'varchar', '20', '0', '', '', '', '收据号', '-1', '', '', '', '0', '', '', 50, '收据号', '0', '0', '-1'),
  ('fPayTypeAlt', 'fPayTypeAlt', 6, 60, 'type', 'varchar', '20', '0', '', '', '', '类型', '-1', '', '', '', '0', '', '', 60, '类型', '0', '0', '-1'),
  ('fPayTypeAlt', 'fPayTypeAlt', 7, 70, 'signedunitid', 'bigint', '20', '0', '', '', '', '单位', '-1', '', '', '', '0', '', '', 70, '单位', '0', '0', '-1'),
  ('fPayTypeAlt', 'fPayTypeAlt', 8, 80, 'payName', 'nvarchar', '20', '110', '', '', '', '付款方式', '1', '', '', '', '0', '', '', 80, '付款方式', '0', '110', '1'),
  ('fPayTypeAlt', 'fPayTypeAlt', 9, 90, 'amount', 'money', '20', '100', '2', '', '', '原金额', '1', '', '', '', '1', '', '', 90, '原金额', '1', '100', '1'),
  ('fPayTypeAlt', 'fPayTypeAlt', 10, 100, 'NewAmt', 'money', '20', '100', '2', '', '', '新金额', '1', '', '', '', '1', '', '', 100, '新金额', '1', '100', '1'),
  ('fPayTypeAlt', 'fPayTypeAlt', 11, 110, 'cardno', 'varchar', '20', '100', '', '', '', '卡号', '1', '', '', '', '0', '', '', 110, '卡号', '0', '100', '1'),
  ('fPayTypeAlt', 'fPayTypeAlt', 12, 120, 'opterid', 'varchar', '20', '0', '', '', '', '操作员', '-1', '', '', '', '0', '', '', 120, '操作员', '0', '0', '-1'),
  ('fPayTypeAlt', 'fPayTypeAlt', 13, 130, 'optdate', 'varchar', '20', '0', '', '', '', '时间', '-1', '', '', '', '0', '', '', 130, '时间', '0', '0', '-1'),
  ('T_ihp_checkouthospital', 'T_ihp_checkouthospital', 1, 10, 'id', 'bigint', '20', '0', '', '', '', 'ID', '-1', '', '', '', '0', '', '', 10, 'ID', '0', '0', '-1'),
  ('T_ihp_checkouthospital', 'T_ihp_checkouthospital', 2, 20, 'arrid', 'bigint', '20', '0', '', '', '', '欠款', '-1', '', '', '', '0', '', '', 20, '欠款', '0', '0', '-1'),
  ('T_ihp_checkouthospital', 'T_ihp_checkouthospital', 3, 30, 'name', 'nvarchar', '20', '80', '', '', '', '姓名', '1', '', '', '', '0', '', '', 30, '姓名', '0', '80', '1'),
  ('T_ihp_checkouthospital', 'T_ihp_checkouthospital', 4, 40, 'incode', 'varchar', '20', '90', '', '', '', '住院号', '1', '', '', '', '0', '', '', 40, '住院号', '0', '90', '1'),
  ('T_ihp_checkouthospital', 'T_ihp_checkouthospital', 5, 50, 'wardname', 'nvarchar', '20', '90', '', '', '', '病区', '1', '', '', '', '0', '', '', 50, '病区', '0', '90', '1'),
  ('T_ihp_checkouthospital', 'T_ihp_checkouthospital', 6, 60, 'indate', 'varchar', '20', '130', '', '', '', '入院日期', '1', '', '', '', '0', '', '', 60, '入院日期', '0', '130', '1'),
  ('T_ihp_checkouthospital', 'T_ihp_checkouthospital', 7, 70, 'feeamt', 'money', '20', '80', '2', '', '', '费用总额', '1', '', '', '', '1', '', '', 70, '费用总额', '1', '80', '1'),
  ('T_ihp_checkouthospital', 'T_ihp_checkouthospital', 8, 80, 'inamt', 'money', '20', '80', '2', '', '', '预交总额', '1', '', '', '', '1', '', '', 80, '预交总额', '1', '80', '1'),
  ('T_ihp_checkouthospital', 'T_ihp_checkouthospital', 9, 90, 'restamt', 'money', '20', '80', '2', '', '', '应补缴', '1', '', '', '', '1', '', '', 90, '应补缴', '1', '80', '1'),
  ('t_cli_CliArrearage1', 't_cli_CliArrearage1', 1, 10, 'id', 'bigint', '20', '0', '', '', '', 'ID', '-1', '', '', '', '0', '', '', 10, 'ID', '0', '0', '-1'),
  ('t_cli_CliArrearage1', 't_cli_CliArrearage1', 2, 20, 'arrid', 'bigint', '20', '0', '', '', '', '欠款ID', '-1', '', '', '', '0', '', '', 20, '欠款ID', '0', '0', '-1'),
  ('t_cli_CliArrearage1', 't_cli_CliArrearage1', 3, 30, 'repid', 'bigint', '20', '0', '', '', '', '还款ID', '-1', '', '', '', '0', '', '', 30, '还款ID', '0', '0', '-1'),
  ('t_cli_CliArrearage1', 't_cli_CliArrearage1', 4, 40, 'name', 'nvarchar', '20', '80', '', '', '', '欠款人', '1', '', '', '', '0', '', '', 40, '欠款人', '0', '80', '1'),
  ('t_cli_CliArrearage1', 't_cli_CliArrearage1', 5, 50, 'incode', 'varchar', '20', '90', '', '', '', '住院号', '1', '', '', '', '0', '', '', 50, '住院号', '0', '90', '1'),
  ('t_cli_CliArrearage1', 't_cli_CliArrearage1', 6, 60, 'signname', 'nvarchar', '20', '100', '', '', '', '签约单位', '1', '', '', '', '0', '', '', 60, '签约单位', '0', '100', '1'),
  ('t_cli_CliArrearage1', 't_cli_CliArrearage1', 7, 70, 'guarantoridname', 'nvarchar', '20', '70', '', '', '', '担保人', '1', '', '', '', '0', '', '', 70, '担保人', '0', '70', '1'),
  ('t_cli_CliArrearage1', 't_cli_CliArrearage1', 8, 80, 'arramt', 'money', '20', '80', '2', '', '', '欠款金额', '1', '', '', '', '1', '', '', 80, '欠款金额', '1', '80', '1'),
  ('t_cli_CliArrearage1', 't_cli_CliArrearage1', 9, 90, 'haircutsamt', 'money', '20', '80', '2', '', '', '已还金额', '1', '', '', '', '1', '', '', 90, '已还金额', '1', '80', '1'),
  ('t_cli_CliArrearage1', 't_cli_CliArrearage1', 10, 100, 'baddebtamt', 'money', '20', '80', '2', '', '', '坏账金额', '1', '', '', '', '1', '', '', 100, '坏账金额', '1', '80', '1'),
  ('t_cli_CliArrearage1', 't_cli_CliArrearage1', 11, 110, 'plandatetime', 'varchar', '20', '130', '', '', '', '还款日期', '1', '', '', '', '0', '', '', 110, '还款日期', '0', '130', '1'),
  ('t_cli_CliArrearage1', 't_cli_CliArrearage1', 12, 120, 'optdate', 'varchar', '20', '130', '', '', '', '日期', '1', '', '', '', '0', '', '', 120, '日期', '0', '130', '1'),
  ('t_cli_CliArrearage2', 't_cli_CliArrearage2', 1, 10, 'id', 'bigint', '20', '0', '', '', '', 'ID', '-1', '', '', '', '0', '', '', 10, 'ID', '0', '0', '-1'),
  ('t_cli_CliArrearage2', 't_cli_CliArrearage2', 2, 20, 'arrid', 'bigint', '20', '0', '', '', '', '欠款ID', '-1', '', '', '', '0', '', '', 20, '欠款ID', '0', '0', '-1'),
  ('t_cli_CliArrearage2', 't_cli_CliArrearage2', 3, 30, 'repid', 'bigint', '20', '0', '', '', '', '还款ID', '-1', '', '', '', '0', '', '', 30, '还款ID', '0', '0', '-1'),
  ('t_cli_CliArrearage2', 't_cli_CliArrearage2', 4, 40, 'name', 'nvarchar', '20', '80', '', '', '', '欠款人', '1', '', '', '', '0', '', '', 40, '欠款人', '0', '80', '1'),
  ('t_cli_CliArrearage2', 't_cli_CliArrearage2', 5, 50, 'incode', 'varchar', '20', '90', '', '', '', '住院号', '1', '', '', '', '0', '', '', 50, '住院号', '0', '90', '1'),
  ('t_cli_CliArrearage2', 't_cli_CliArrearage2', 6, 60, 'signname', 'nvarchar', '20', '100', '', '', '', '签约单位', '1', '', '', '', '0', '', '', 60, '签约单位', '0', '100', '1'),
  ('t_cli_CliArrearage2', 't_cli_CliArrearage2', 7, 70, 'guarantoridname', 'nvarchar', '20', '70', '', '', '', '担保人', '1', '', '', '', '0', '', '', 70, '担保人', '0', '70', '1'),
  ('t_cli_CliArrearage2', 't_cli_CliArrearage2', 8, 80, 'arramt', 'money', '20', '80', '2', '', '', '欠款金额', '1', '', '', '', '1', '', '', 80, '欠款金额', '1', '80', '1'),
  ('t_cli_CliArrearage2', 't_cli_CliArrearage2', 9, 90, 'haircutsamt', 'money', '20', '80', '2', '', '', '已还金额', '1', '', '', '', '1', '', '', 90, '已还金额', '1', '80', '1'),
  ('t_cli_CliArrearage2', 't_cli_CliArrearage2', 10, 100, 'baddebtamt', 'money', '20', '80', '2', '', '', '坏账金额', '1', '', '', '', '1', '', '', 100, '坏账金额', '1', '80', '1'),
  ('t_cli_CliArrearage2', 't_cli_CliArrearage2', 11, 110, 'plandatetime', 'varchar', '20', '130', '', '', '', '还款日期', '1', '', '', '', '0', '', '', 110, '还款日期', '0', '130', '1'),
  ('t_cli_CliArrearage2', 't_cli_CliArrearage2', 12, 120, 'optdate', 'varchar', '20', '130', '', '', '', '日期', '1', '', '', '', '0', '', '', 120, '日期', '0', '130', '1'),
  ('t_cli_CliArrearage3', 't_cli_CliArrearage3', 1, 10, 'id', 'bigint', '20', '0', '', '', '', 'ID', '-1', '', '', '', '0', '', '', 10, 'ID', '0', '0', '-1'),
  ('t_cli_CliArrearage3', 't_cli_CliArrearage3', 2, 20, 'arrid', 'bigint', '20', '0', '', '', '', '欠款ID', '-1', '', '', '', '0', '', '', 20, '欠款ID', '0', '0', '-1'),
  ('t_cli_CliArrearage3', 't_cli_CliArrearage3', 3, 30, 'repid', 'bigint', '20', '0', '', '', '', '还款ID', '-1', '', '', '', '0', '', '', 30, '还款ID', '0', '0', '-1'),
  ('t_cli_CliArrearage3', 't_cli_CliArrearage3', 4, 40, 'name', 'nvarchar', '20', '80', '', '', '', '欠款人', '1', '', '', '', '0', '', '', 40, '欠款人', '0', '80', '1'),
  ('t_cli_CliArrearage3', 't_cli_CliArrearage3', 5, 50, 'incode', 'varchar', '20', '90', '', '', '', '住院号', '1', '', '', '', '0', '', '', 50, '住院号', '0', '90', '1'),
  ('t_cli_CliArrearage3', 't_cli_CliArrearage3', 6, 60, 'signname', 'nvarchar', '20', '100', '', '', '', '签约单位', '1', '', '', '', '0', '', '', 60, '签约单位', '0', '100', '1'),
  ('t_cli_CliArrearage3', 't_cli_CliArrearage3', 7, 70, 'guarantoridname', 'nvarchar', '20', '70', '', '', '', '担保人', '1', '', '', '', '0', '', '', 70, '担保人', '0', '70', '1'),
  ('t_cli_CliArrearage3', 't_cli_CliArrearage3', 8, 80, 'arramt', 'money', '20', '80', '2', '', '', '欠款金额', '1', '', '', '', '1', '', '', 80, '欠款金额', '1', '80', '1'),
  ('t_cli_CliArrearage3', 't_cli_CliArrearage3', 9, 90, 'haircutsamt', 'money', '20', '80', '2', '', '', '已还金额', '1', '', '', '', '1', '', '', 90, '已还金额', '1', '80', '1'),
  ('t_cli_CliArrearage3', 't_cli_CliArrearage3', 10, 100, 'baddebtamt', 'money', '20', '80', '2', '', '', '坏账金额', '1', '', '', '', '1', '', '', 100, '坏账金额', '1', '80', '1'),
  ('t_cli_CliArrearage3', 't_cli_CliArrearage3', 11, 110, 'plandatetime', 'varchar', '20', '130', '', '', '', '还款日期', '1', '', '', '', '0', '', '', 110, '还款日期', '0', '130', '1'),
  ('t_cli_CliArrearage3', 't_cli_CliArrearage3', 12, 120, 'optdate', 'varchar', '20', '130', '', '', '', '日期', '1', '', '', '', '0', '', '', 120, '日期', '0', '130', '1'),
  ('feesummary', 'feesummary', 1, 10, 'typename', 'nvarchar', '20', '100', '', '', '', '费用类别', '1', '', '', '', '0', '', '', 10, '费用类别', '0', '100', '1'),
  ('feesummary', 'feesummary', 2, 20, 'num', 'int', '20', '60', '', '', '', '数量', '1', '', '', '', '1', '', '', 20, '数量', '1', '60', '1'),
  ('feesummary', 'feesummary', 3, 30, 'amount', 'money', '20', '90', '2', '', '', '金额', '1', '', '', '', '1', '', '', 30, '金额', '1', '90', '1'),
  ('t_cli_repayment', 't_cli_repayment', 1, 10, 'id', 'bigint', '20', '0', '', '', '', 'ID', '-1', '', '', '', '0', '', '', 10, 'ID', '0', '0', '-1'),
  ('t_cli_repayment', 't_cli_repayment', 2, 20, 'invoiceno', 'varchar', '20', '100', '', '', '', '收据号', '1', '', '', '', '0', '', '', 20, '收据号', '0', '100', '1'),
  ('t_cli_repayment', 't_cli_repayment', 3, 30, 'repamt', 'money', '20', '80', '2', '', '', '还款金额', '1', '', '', '', '1', '', '', 30, '还款金额', '1', '80', '1'),
  ('t_cli_repayment', 't_cli_repayment', 4, 40, 'badamt', 'money', '20', '80', '2', '', '', '坏账金额', '1', '', '', '', '1', '', '', 40, '坏账金额', '1', '80', '1'),
  ('t_cli_repayment', 't_cli_repayment', 5, 50, 'payname', 'nvarchar', '20', '80', '', '', '', '付款方式', '1', '', '', '', '0', '', '', 50, '付款方式', '0', '80', '1'),
  ('t_cli_repayment', 't_cli_repayment', 6, 60, 'optname', 'nvarchar', '20', '70', '', '', '', '操作员', '1', '', '', '', '0', '', '', 60, '操作员', '0', '70', '1'),
  ('t_cli_repayment', 't_cli_repayment', 7, 70, 'optdate', 'varchar', '20', '130', '', '', '', '时间', '1', '', '', '', '0', '', '', 70, '时间', '0', '130', '1');

-- Both windows on the inpatient menu with their rights (type 2), granted to the demo roles.
insert or ignore into t_sys_privilege(id, code, name, parentid, pcode, appcode, orderno, type) values
  (80408000, 80408000, '押金管理', 80200000, 80200000, 'IHP', 50, 1),
  (80408001, 80408001, '预交', 80408000, 80408000, 'IHP', 51, 2),
  (80408002, 80408002, '导出', 80408000, 80408000, 'IHP', 52, 2),
  (80408003, 80408003, '列设置', 80408000, 80408000, 'IHP', 53, 2),
  (80408004, 80408004, '打印交款单', 80408000, 80408000, 'IHP', 54, 2),
  (80408005, 80408005, '打印催款单-按病人', 80408000, 80408000, 'IHP', 55, 2),
  (80408006, 80408006, '打印催款单-按查询', 80408000, 80408000, 'IHP', 56, 2),
  (80408007, 80408007, '付款方式更改', 80408000, 80408000, 'IHP', 57, 2),
  (80422000, 80422000, '住院欠款', 80200000, 80200000, 'IHP', 70, 1),
  (80309001, 80309001, '新增', 80422000, 80422000, 'IHP', 71, 2),
  (80309002, 80309002, '修改', 80422000, 80422000, 'IHP', 72, 2),
  (80309003, 80309003, '删除', 80422000, 80422000, 'IHP', 73, 2),
  (80309004, 80309004, '审核', 80422000, 80422000, 'IHP', 74, 2),
  (80309005, 80309005, '还款', 80422000, 80422000, 'IHP', 75, 2),
  (80309006, 80309006, '导出', 80422000, 80422000, 'IHP', 76, 2),
  (80309007, 80309007, '打印', 80422000, 80422000, 'IHP', 77, 2),
  (80309008, 80309008, '列设置', 80422000, 80422000, 'IHP', 78, 2),
  (80309009, 80309009, '还款列设置', 80422000, 80422000, 'IHP', 79, 2),
  (80309010, 80309010, '作废', 80422000, 80422000, 'IHP', 80, 2);
insert or ignore into t_sys_privilege_menu(id, type) values
  (80408000, 1), (80422000, 1),
  (80408001, 2), (80408002, 2), (80408003, 2), (80408004, 2), (80408005, 2), (80408006, 2),
  (80408007, 2), (80309001, 2), (80309002, 2), (80309003, 2), (80309004, 2), (80309005, 2),
  (80309006, 2), (80309007, 2), (80309008, 2), (80309009, 2), (80309010, 2);
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag) values
  (1, 80408000, 1), (1, 80408001, 1), (1, 80408002, 1), (1, 80408003, 1), (1, 80408004, 1),
  (1, 80408005, 1), (1, 80408006, 1), (1, 80408007, 1), (1, 80422000, 1), (1, 80309001, 1),
  (1, 80309002, 1), (1, 80309003, 1), (1, 80309004, 1), (1, 80309005, 1), (1, 80309006, 1),
  (1, 80309007, 1), (1, 80309008, 1), (1, 80309009, 1), (1, 80309010, 1),
  (3, 80408000, 1), (3, 80408001, 1), (3, 80408002, 1), (3, 80408003, 1), (3, 80408004, 1),
  (3, 80408005, 1), (3, 80408006, 1), (3, 80408007, 1), (3, 80422000, 1), (3, 80309001, 1),
  (3, 80309002, 1), (3, 80309003, 1), (3, 80309004, 1), (3, 80309005, 1), (3, 80309006, 1),
  (3, 80309007, 1), (3, 80309008, 1), (3, 80309009, 1), (3, 80309010, 1);

-- Demo rows: a stay whose deposit is below its alert; arrears of stay 9002 in each state,
-- one repaid in full.
update T_Ihp_Inhospital set alertamt = 1000 where id = 9002 and alertamt < 1000;
-- The demo user is no cashier: the list shows the stays that user admitted.
update T_Ihp_Inhospital set opterid = 3 where id in (9002, 9003) and opterid = 1;
insert into t_cli_arrearage(id, patientid, signedunitid, recipeid, rrtype, arramt, guarantorid,
    plandatetime, memo, opterid, opterdatetime, state, checkedid, checkeddatetime, haircutsamt,
    baddebtamt)
  select 93001, 7002, null, 9002, '2', 200, 1, '2027-01-31 00:00:00', '', 1, '2026-12-10 10:00:00',
    0, null, null, 0, 0 where not exists (select 1 from t_cli_arrearage where id = 93001);
insert into t_cli_arrearage(id, patientid, signedunitid, recipeid, rrtype, arramt, guarantorid,
    plandatetime, memo, opterid, opterdatetime, state, checkedid, checkeddatetime, haircutsamt,
    baddebtamt)
  select 93002, 7002, null, 9002, '2', 100, 1, '2027-01-31 00:00:00', '', 1, '2026-12-09 10:00:00',
    1, 1, '2026-12-10 11:00:00', 30, 0 where not exists (select 1 from t_cli_arrearage where id = 93002);
insert into t_cli_arrearage(id, patientid, signedunitid, recipeid, rrtype, arramt, guarantorid,
    plandatetime, memo, opterid, opterdatetime, state, checkedid, checkeddatetime, haircutsamt,
    baddebtamt)
  select 93003, 7002, null, 9002, '2', 50, 1, '2027-01-31 00:00:00', '', 1, '2026-12-08 10:00:00',
    2, 1, '2026-12-08 11:00:00', 50, 0 where not exists (select 1 from t_cli_arrearage where id = 93003);
insert into t_cli_repayment(id, arrid, invoiceno, repamt, badamt, flag, opterid, optdate,
    checkoutid, memo, sflag)
  select 93101, 93002, '0', 30, 0, '1', 1, '2026-12-11 09:00:00', 0, '', 1
  where not exists (select 1 from t_cli_repayment where id = 93101);
insert into t_cli_repayment(id, arrid, invoiceno, repamt, badamt, flag, opterid, optdate,
    checkoutid, memo, sflag)
  select 93102, 93003, '0', 50, 0, '1', 1, '2026-12-12 09:00:00', 0, '', 1
  where not exists (select 1 from t_cli_repayment where id = 93102);
