-- Settlement of a stay (period and discharge settlement): the columns the settlement
-- writes on shared tables, the insurance and tax-invoice records it reads, the templates
-- and grid dictionaries of the settlement dialog, its pay types, flow parameters and
-- rights, a settling insurance connector and the tax-invoice connector on the test
-- connector library, and demo stays: plain, insured, over-deposited and with arrears.

alter table T_Ihp_Balance add column patientid bigint;
alter table T_Ihp_Balance add column code varchar(30) not null default '';
alter table T_Ihp_Balance add column type int;
alter table T_Ihp_Balance add column balancedeposit money not null default 0;
alter table T_Ihp_Balance add column balancefees money not null default 0;
alter table T_Ihp_Balance add column calculateamt money not null default 0;
alter table T_Ihp_Balance add column balancetime datetime;
alter table T_Ihp_Balance add column state int not null default 0;
alter table T_Ihp_Balance add column cancelid bigint;
alter table T_Ihp_Balance add column canceldate datetime;
alter table T_Ihp_Balance add column cancelreason nvarchar(50) not null default '';
alter table T_Ihp_Balance add column opterid bigint;
alter table T_Ihp_Balance add column optdate datetime;

alter table T_Ihp_Inhospital add column checkamt money not null default 0;
alter table T_Ihp_Inhospital add column outamt money not null default 0;
alter table T_Ihp_Inhospital add column InvoiceNo varchar(50) not null default '';
alter table T_Ihp_Inhospital add column Invoicetype varchar(10) not null default '';
alter table T_Ihp_Inhospital add column calculateamt money;
alter table T_Ihp_Inhospital add column outdate datetime;
alter table T_Ihp_Inhospital add column inamt money not null default 0;

alter table t_cli_arrearage add column cyjz int not null default 0;
alter table t_cli_patient add column signedunitid bigint;
alter table t_cli_patient_payment add column inid bigint;
alter table t_cli_patient_payment add column signedunitid bigint;

-- The insurer's result of a stay (rrid the stay, flag 1; state 9 void).
create table if not exists t_yb_result (
  id integer primary key autoincrement,
  rrid bigint,
  flag int not null default 1,
  state int not null default 0
);
alter table t_yb_result add column rrid bigint;
alter table t_yb_result add column flag int not null default 1;
alter table t_yb_result add column state int not null default 0;

-- Tax invoices issued for a stay (rtid the stay, state 0, sflag 30, flag 1).
create table if not exists t_yb_invoice (
  id integer primary key autoincrement,
  rtid bigint,
  state int not null default 0,
  sflag int not null default 30,
  flag int not null default 1
);
alter table t_yb_invoice add column rtid bigint;
alter table t_yb_invoice add column state int not null default 0;
alter table t_yb_invoice add column sflag int not null default 30;
alter table t_yb_invoice add column flag int not null default 1;
create index if not exists ix_yb_invoice_rtid on t_yb_invoice(rtid);

-- Pay types the insurer's parts are booked under (code class 14; not offered for typing,
-- state 1), the settling insurance patient type 27 (class 15, bound to connector 18).
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, pinyin, wb, orderno,
    state) values
  (14, '11', '医保统筹', '', '', 'ybtc', '', 11, 1),
  (14, '12', '医院负担', '', '', 'yyfd', '', 12, 1);
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, pinyin, wb, orderno) values
  (15, '27', '医保结算病人', '18', '', 'ybjsbr', '', 7);

-- Flow parameters: 37 the invoice number is typed at settlement, 61 lump sums, 77 the
-- discharge time is fixed, 86 no cash fill.
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, orderno) values
  (36, '37', '结账录入发票号', '0', '', 37),
  (36, '61', '包干结算', '0', '', 61),
  (36, '77', '出院时间不可修改', '0', '', 77),
  (36, '86', '结账不自动填充现金', '0', '', 86);

-- Connectors on the test connector library: 18 settles insured stays (patient type 27;
-- records 编号:18,名称:结算医保接口,文件:qelfakeconn.dll,类型:11,报销:11,负担:12,自负:0),
-- 9000 issues and voids tax invoices (编号:9000,名称:税务发票接口,文件:qelfakeconn.dll,
-- 类型:30). Workstations enable them by number.
insert or ignore into t_sys_Connector(ID, pid, name, type, param, Explain) values
  (18, 1, '结算医保接口', 1,
   'WlctTqLTdcseQXR+dx7y/QRSH0+AHGdrVPsdTisQdvKM0+2ygVNA0VwDi1IW0csp3ueudAETii+LsrLtYqEWDi5BLsLTYPsZBiPtdAp=',
   '住院结账的医保结算，接口号2500至2511、5001；测试连接库 libqelfakeconn.so'),
  (9000, 1, '税务发票接口', 1,
   'WlctTqLwYepmiYRXWJ4t/XedJ0lPTx+zOXrgiYXEHR3tfoNW21Kx2ouH013D2+TWiYehOYOtYspW',
   '住院结账的税务发票，接口号4010、4011；测试连接库 libqelfakeconn.so');

-- Rights: the settlement (the settlement list's id, which opens the dialog), its connector
-- actions and arrears.
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag) values
  (1, 80404000, 1), (3, 80404000, 1),
  (1, 81108000, 1), (3, 81108000, 1),
  (1, 81108001, 1), (3, 81108001, 1),
  (1, 81108002, 1), (3, 81108002, 1);

insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('fmIhpCheckOutPayFlag_fm', 'fm', 'fmIhpCheckOutPayFlag', '结账付款方式',
   '<sql><title>结账付款方式</title><value>select code, name from T_Bas_code_detail where classid = 14 and state = 0 and code not in (''101'', ''102'') order by orderno, code</value></sql>', 1),
  ('chkOutHp_rchedt', 'rchedt', 'chkOutHp', '结账金额',
   '<sql><title>结账金额</title><value>select (select isnull(sum(amount), 0) from t_cli_patient_payment where sflag = 1 and type in (0, 1) and inid = #inid#) [全部押金], (select isnull(sum(rtamt), 0) from T_Ihp_Advice_Exe where state = 1 and inid = #inid#) [应收金额], (select isnull(sum(rtamt - realamt), 0) from T_Ihp_Advice_Exe where state = 1 and inid = #inid#) [优惠金额], (select isnull(sum(amount), 0) from t_cli_patient_payment where sflag = 1 and type in (3, 4) and inid = #inid#) [已结金额], (select isnull(sum(realamt), 0) from T_Ihp_Advice_Exe where state = 1 and inid = #inid#) [实际费用]</value></sql>', 1),
  ('BalanceAcount_T_Ihp_FeeList', 'T_Ihp_FeeList', 'BalanceAcount', '结账费用清单',
   '<sql><title>结账费用清单</title><value>select e.id, e.code, e.feeclassid, c.name feeclassname, coalesce(d.name, f.name, '''') itemname, e.qt, e.unit, e.uprice, e.rtamt, e.realamt, e.rtamt - e.realamt disamt, convert(varchar(19), coalesce(e.chargetime, e.opttime), 120) chargetime from T_Ihp_Advice_Exe e left join T_Bas_Fee_Class c on c.id = e.feeclassid left join t_bas_drug_dict d on e.type = 0 and d.id = e.itemid left join T_Bas_Fee_Dict f on e.type &lt;&gt; 0 and f.id = e.itemid where e.state = 1 and e.inid = #inid#</value><dynamic prepend="and"><param property="sdate!=@null">coalesce(e.chargetime, e.opttime) &gt; #sdate#</param></dynamic><dynamic prepend="and"><param property="edate!=@null">coalesce(e.chargetime, e.opttime) &lt;= #edate#</param></dynamic><value>order by coalesce(e.chargetime, e.opttime), e.id</value></sql>', 1),
  ('BalanceAcount_T_Ihp_FeeSummary', 'T_Ihp_FeeSummary', 'BalanceAcount', '结账费用汇总',
   '<sql><title>结账费用汇总</title><value>select e.feeclassid, isnull(c.name, '''') feeclassname, sum(e.rtamt) rtamt, sum(e.realamt) realamt, sum(e.rtamt - e.realamt) disamt from T_Ihp_Advice_Exe e left join T_Bas_Fee_Class c on c.id = e.feeclassid where e.state = 1 and e.inid = #inid#</value><dynamic prepend="and"><param property="sdate!=@null">coalesce(e.chargetime, e.opttime) &gt; #sdate#</param></dynamic><dynamic prepend="and"><param property="edate!=@null">coalesce(e.chargetime, e.opttime) &lt;= #edate#</param></dynamic><value>group by e.feeclassid, c.name order by e.feeclassid</value></sql>', 1),
  ('BalanceView_accountlist', 'accountlist', 'BalanceView', '结账押金清单',
   '<sql><title>结账押金清单</title><value>select p.id, p.code, isnull(c.name, p.payflag) payname, p.amount, case p.type when 0 then ''预交'' when 1 then ''预交'' else ''结算'' end typename, convert(varchar(19), p.optdate, 120) optdate from t_cli_patient_payment p left join T_Bas_code_detail c on c.classid = 14 and c.code = p.payflag where p.sflag = 1 and p.type in (0, 1) and p.inid = #inid# order by p.optdate, p.id</value></sql>', 1);

insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('T_Ihp_FeeList', 'T_Ihp_FeeList', 1, 10, 'id', 'bigint', '', '0', '', '', '', '编号', '-1', '', '', '', '1', '', '', 10, '编号', '1', '0', '-1'),
  ('T_Ihp_FeeList', 'T_Ihp_FeeList', 2, 20, 'code', 'varchar', '30', '90', '', '', '', '单号', '2', '', '', '', '0', '', '', 20, '单号', '0', '90', '2'),
  ('T_Ihp_FeeList', 'T_Ihp_FeeList', 3, 30, 'feeclassname', 'nvarchar', '30', '80', '', '', '', '费用类别', '2', '', '', '', '0', '', '', 30, '费用类别', '0', '80', '2'),
  ('T_Ihp_FeeList', 'T_Ihp_FeeList', 4, 40, 'itemname', 'nvarchar', '100', '160', '', '', '', '项目名称', '2', '', '', '', '0', '', '', 40, '项目名称', '0', '160', '2'),
  ('T_Ihp_FeeList', 'T_Ihp_FeeList', 5, 50, 'qt', 'numeric', '', '60', '2', '', '', '数量', '2', '', '', '', '1', '', '', 50, '数量', '1', '60', '2'),
  ('T_Ihp_FeeList', 'T_Ihp_FeeList', 6, 60, 'unit', 'varchar', '20', '50', '', '', '', '单位', '2', '', '', '', '0', '', '', 60, '单位', '0', '50', '2'),
  ('T_Ihp_FeeList', 'T_Ihp_FeeList', 7, 70, 'uprice', 'money', '', '70', '4', '', '', '单价', '2', '', '', '', '1', '', '', 70, '单价', '1', '70', '2'),
  ('T_Ihp_FeeList', 'T_Ihp_FeeList', 8, 80, 'rtamt', 'money', '', '80', '2', '', '', '应收金额', '2', '', '', '', '1', '', '', 80, '应收金额', '1', '80', '2'),
  ('T_Ihp_FeeList', 'T_Ihp_FeeList', 9, 90, 'realamt', 'money', '', '80', '2', '', '', '实收金额', '2', '', '', '', '1', '', '', 90, '实收金额', '1', '80', '2'),
  ('T_Ihp_FeeList', 'T_Ihp_FeeList', 10, 100, 'disamt', 'money', '', '70', '2', '', '', '优惠金额', '2', '', '', '', '1', '', '', 100, '优惠金额', '1', '70', '2'),
  ('T_Ihp_FeeList', 'T_Ihp_FeeList', 11, 110, 'chargetime', 'varchar', '19', '130', '', '', '', '计费时间', '2', '', '', '', '0', '', '', 110, '计费时间', '0', '130', '2'),
  ('T_Ihp_FeeSummary', 'T_Ihp_FeeSummary', 1, 10, 'feeclassid', 'bigint', '', '0', '', '', '', '类别编号', '-1', '', '', '', '1', '', '', 10, '类别编号', '1', '0', '-1'),
  ('T_Ihp_FeeSummary', 'T_Ihp_FeeSummary', 2, 20, 'feeclassname', 'nvarchar', '30', '120', '', '', '', '费用类别', '2', '', '', '', '0', '', '', 20, '费用类别', '0', '120', '2'),
  ('T_Ihp_FeeSummary', 'T_Ihp_FeeSummary', 3, 30, 'rtamt', 'money', '', '90', '2', '', '', '应收金额', '2', '', '', '', '1', '', '', 30, '应收金额', '1', '90', '2'),
  ('T_Ihp_FeeSummary', 'T_Ihp_FeeSummary', 4, 40, 'realamt', 'money', '', '90', '2', '', '', '实收金额', '2', '', '', '', '1', '', '', 40, '实收金额', '1', '90', '2'),
  ('T_Ihp_FeeSummary', 'T_Ihp_FeeSummary', 5, 50, 'disamt', 'money', '', '90', '2', '', '', '优惠金额', '2', '', '', '', '1', '', '', 50, '优惠金额', '1', '90', '2'),
  ('accountlist', 'accountlist', 1, 10, 'id', 'bigint', '', '0', '', '', '', '编号', '-1', '', '', '', '1', '', '', 10, '编号', '1', '0', '-1'),
  ('accountlist', 'accountlist', 2, 20, 'code', 'varchar', '30', '100', '', '', '', '收据号', '2', '', '', '', '0', '', '', 20, '收据号', '0', '100', '2'),
  ('accountlist', 'accountlist', 3, 30, 'payname', 'nvarchar', '20', '90', '', '', '', '付款方式', '2', '', '', '', '0', '', '', 30, '付款方式', '0', '90', '2'),
  ('accountlist', 'accountlist', 4, 40, 'amount', 'money', '', '90', '2', '', '', '金额', '2', '', '', '', '1', '', '', 40, '金额', '1', '90', '2'),
  ('accountlist', 'accountlist', 5, 50, 'typename', 'nvarchar', '10', '60', '', '', '', '类型', '2', '', '', '', '0', '', '', 50, '类型', '0', '60', '2'),
  ('accountlist', 'accountlist', 6, 60, 'optdate', 'varchar', '19', '130', '', '', '', '缴款时间', '2', '', '', '', '0', '', '', 60, '缴款时间', '0', '130', '2');

-- Demo stays settled by the dialog (ward 3, listed after the wards in use): 97601 plain
-- (fees above its deposit), 97602
-- insured through connector 18 (patient type 27), 97603 over-deposited, 97604 with an
-- approved arrears row. Their discharge is applied and their beds already freed.
insert or ignore into T_Ihp_Inhospital(id, patientid, incode, PatientNo, patienttype, iptimes,
    wardid, deptid, bedid, alertamt, feeid, indate, indocid, zsdocid, nurseid, opterid, optdate,
    state, isHavedOut, IhpBedTime, calculateamt) values
  (97601, 7001, 'ZY269761', '00009761', '23', 1, 3, 3, null, 500, 104, '2026-12-01 09:00:00',
   1, 1, 3, 1, '2026-12-01 09:00:00', 2, 0, '2026-12-01 09:30:00', 0),
  (97602, 7002, 'ZY269762', '00009762', '27', 1, 3, 3, null, 500, 104, '2026-12-02 09:00:00',
   1, 1, 3, 1, '2026-12-02 09:00:00', 2, 0, '2026-12-02 09:30:00', 0),
  (97603, 7003, 'ZY269763', '00009763', '23', 1, 3, 3, null, 500, 104, '2026-12-03 09:00:00',
   1, 1, 3, 1, '2026-12-03 09:00:00', 2, 0, '2026-12-03 09:30:00', 0),
  (97604, 7004, 'ZY269764', '00009764', '23', 1, 3, 3, null, 500, 104, '2026-12-04 09:00:00',
   1, 1, 3, 1, '2026-12-04 09:00:00', 2, 0, '2026-12-04 09:30:00', 0);
insert or ignore into t_cli_patient_payment(id, patientid, sflag, code, type, payflag, amount,
    inid, opterid, optdate) values
  (9760101, '7001', 1, 'YJ976001', 0, '1', 300, 97601, '1', '2026-12-01 10:00:00'),
  (9760201, '7002', 1, 'YJ976002', 0, '1', 200, 97602, '1', '2026-12-02 10:00:00'),
  (9760301, '7003', 1, 'YJ976003', 0, '1', 600, 97603, '1', '2026-12-03 10:00:00'),
  (9760401, '7004', 1, 'YJ976004', 0, '1', 100, 97604, '1', '2026-12-04 10:00:00');
insert or ignore into T_Ihp_Advice_Exe(id, advexeid, code, inid, patientid, itemid, type,
    feeclassid, qt, unit, packingratio, uprice, rtamt, realamt, deptid, state, sflag,
    chargetime, opttime, opterid) values
  (976010001, 976010, 'CF976001', 97601, 7001, 104, 1, 8, 10, '日', 1, 20, 200, 200, 3, 1, 1,
   '2026-12-05 08:00:00', '2026-12-05 08:00:00', 1),
  (976010002, 976010, 'CF976001', 97601, 7001, 100, 1, 7, 1, '次', 1, 250.29, 250.29, 250.29,
   3, 1, 1, '2026-12-05 08:00:00', '2026-12-05 08:00:00', 1),
  (976020001, 976020, 'CF976002', 97602, 7002, 100, 1, 7, 1, '次', 1, 1000, 1000, 1000, 3, 1, 1,
   '2026-12-05 08:00:00', '2026-12-05 08:00:00', 1),
  (976030001, 976030, 'CF976003', 97603, 7003, 100, 1, 7, 1, '次', 1, 500, 500, 500, 3, 1, 1,
   '2026-12-05 08:00:00', '2026-12-05 08:00:00', 1),
  (976040001, 976040, 'CF976004', 97604, 7004, 100, 1, 7, 1, '次', 1, 700, 700, 700, 3, 1, 1,
   '2026-12-05 08:00:00', '2026-12-05 08:00:00', 1);
insert or ignore into t_cli_arrearage(id, patientid, recipeid, rrtype, arramt, state, cyjz,
    opterid, opterdatetime) values
  (976041, 7004, 97604, '2', 300, 1, 0, 1, '2026-12-05 09:00:00');
insert into t_yb_result(rrid, flag, state)
  select 97602, 1, 0 where not exists (select 1 from t_yb_result where rrid = 97602);
update T_Ihp_Inhospital set
  inamt = (select coalesce(sum(amount), 0) from t_cli_patient_payment p
           where p.sflag = 1 and p.inid = T_Ihp_Inhospital.id),
  feeamt = (select coalesce(sum(realamt), 0) from T_Ihp_Advice_Exe e
            where e.state = 1 and e.inid = T_Ihp_Inhospital.id),
  useamt = (select coalesce(sum(amount), 0) from t_cli_patient_payment p
            where p.sflag = 1 and p.inid = T_Ihp_Inhospital.id)
         - (select coalesce(sum(realamt), 0) from T_Ihp_Advice_Exe e
            where e.state = 1 and e.inid = T_Ihp_Inhospital.id)
  where id in (97601, 97602, 97603, 97604);
