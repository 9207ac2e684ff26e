-- Deposit entry and scan-code payments: the payment record of WeChat Pay and Alipay with its
-- reconciliation view, the deposit columns of the payment rows, the pay types of deposits,
-- print formats, the dialog's templates and dictionary, receipt numbers and flow parameters.
-- p_Ihp_CheckDeposit is a unit of the server (procedures/deposit_check.h).

-- One row per scan-code payment, written (status 0) before the service is asked for money:
-- 0 asked, 1 paid, 2 closed unpaid, 3 reversed; refundmoney once refunded.
create table if not exists T_Bas_ThirdPartyPay_Record (
  ID bigint primary key,
  opterid bigint,
  optIP varchar(50) not null default '',
  optPort int not null default 0,
  optComputer nvarchar(100) not null default '',
  module int not null default 0,
  patientid bigint,
  relationid bigint,
  paycode varchar(10) not null default '',
  status int not null default 0,
  paymoney money not null default 0,
  refundmoney money not null default 0,
  micropayin ntext,
  micropayout ntext,
  optdate datetime,
  retdatetime datetime,
  refundin ntext,
  refundout ntext
);
alter table T_Bas_ThirdPartyPay_Record add column outtradeno varchar(32) not null default '';
alter table T_Bas_ThirdPartyPay_Record add column transactionid varchar(64) not null default '';
create index if not exists ix_bas_thirdpartypay_relation on T_Bas_ThirdPartyPay_Record(relationid);

-- Payments to settle by hand: asked and never known, or paid for a deposit that was neither
-- written nor refunded.
drop view if exists v_Bas_ThirdPartyPay_Unsettled;
create view v_Bas_ThirdPartyPay_Unsettled as
  select r.* from T_Bas_ThirdPartyPay_Record r
  where r.status = 0
     or (r.status = 1 and r.refundmoney = 0 and r.module = 4
         and not exists (select 1 from t_cli_patient_payment p where p.id = r.relationid));

-- The deposit columns of the payment rows.
alter table t_cli_patient_payment add column inid bigint;
alter table t_cli_patient_payment add column memo2 nvarchar(200) not null default '';
alter table t_cli_patient_payment add column checkoutid bigint not null default 0;

-- Pay types of deposits (class 14): member prepaid card and WeChat Pay beside the others.
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, pinyin, wb, orderno)
  select 14, '3', '会员卡', '', '', 'hyk', 'wpb', 5
  where not exists (select 1 from T_Bas_code_detail where classid = 14 and code = '3');
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, pinyin, wb, orderno)
  select 14, '101', '微信支付', '', '', 'wxzf', 'tyfw', 6
  where not exists (select 1 from T_Bas_code_detail where classid = 14 and code = '101');
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, pinyin, wb, orderno)
  select 14, '102', '支付宝', '', '', 'zfb', 'fwp', 4
  where not exists (select 1 from T_Bas_code_detail where classid = 14 and code = '102');

-- Deposit receipt print formats (class 83).
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, orderno)
  select 83, '1', '押金收据(格式一)', '', '', 1
  where not exists (select 1 from T_Bas_code_detail where classid = 83 and code = '1');
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, orderno)
  select 83, '2', '押金收据(格式二)', '', '', 2
  where not exists (select 1 from T_Bas_code_detail where classid = 83 and code = '2');

-- Flow parameters: 21 memo typed by hand (1), 31 and 53 the pay-type list, 64 the second
-- memo box; 103 and 104 the WeChat Pay and Alipay merchants, packed JSON (AppID, MchID,
-- AppKey, PemFile, KeyFile, ProductBody; Alipay also PublicKeyFile). The demo merchants
-- carry no API key: a site writes its own.
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, orderno)
  select 36, '21', '押金摘要手工录入', '1', '', 21
  where not exists (select 1 from T_Bas_code_detail where classid = 36 and code = '21');
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, orderno)
  select 36, '31', '押金付款方式列表2', '0', '', 31
  where not exists (select 1 from T_Bas_code_detail where classid = 36 and code = '31');
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, orderno)
  select 36, '53', '押金付款方式列表3', '0', '', 53
  where not exists (select 1 from T_Bas_code_detail where classid = 36 and code = '53');
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, orderno)
  select 36, '64', '押金显示备注', '0', '', 64
  where not exists (select 1 from T_Bas_code_detail where classid = 36 and code = '64');
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, orderno)
  select 36, '103', '微信支付参数', '1',
    'eJyrVnIsKPB0UbJSKq9IMUg1SDSAA0MlHSXf5AywpKGlJUIQqMM7tRIoCmQHpOa6ZeakAjkFiZUFqalF+uWpyRmJJfqJBZnJOZmpeSXxyalFJXoFqblA1UBthFRnp1ZCFQcU5aeUJpc45aeA7Lq+8Mqui7v2flCqBQCREjwb', 103
  where not exists (select 1 from T_Bas_code_detail where classid = 36 and code = '103');
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, orderno)
  select 36, '104', '支付宝支付参数', '1',
    'eJyrVnIsKPB0UbJSMjIwMjRAAEMlHSXf5AywFJAJVOWdWglhB6TmumXmpAI5BYmVBampRfqJOZlApn5iQUF8QVFmWWJJanx2aqVeQWouUDlQH1Q5SG9pUk5mMkIIzYR0oNbyxMr4ArAyJEMCivJTSpNLnPJTQI64vvDKrou79n5QqgUAs4xBNQ==', 104
  where not exists (select 1 from T_Bas_code_detail where classid = 36 and code = '104');

-- Deposit receipt numbers.
insert or ignore into t_sys_ListCode(appCode, name, prefix, noLength) values
  ('80408000', '住院押金收据号', 'YJ', 6);

-- The deposit dialog's templates: the pay types of a direction (ControlType chooses the
-- list: 1 every deposit pay type, 2 without bank cards, 3 cash and scan codes only) and the
-- stay's patient panel with its usable deposit and alert amount. Insurance cards, arrears and
-- gift balances are no way to pay a deposit.
insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('uDeposit_HospitalPayment', 'HospitalPayment', 'uDeposit', '押金付款方式',
   '<sql><title>押金付款方式</title><value>select code, name, '''' summary from T_Bas_code_detail where classid = 14 and state = 0 and code not in (''2'', ''6'', ''9'') and (#paytype# = ''0'' or code &lt;&gt; ''7'') and (#ControlType# = ''1'' or (#ControlType# = ''2'' and code &lt;&gt; ''7'') or (#ControlType# = ''3'' and code in (''1'', ''101'', ''102''))) order by orderno, code</value></sql>', 1),
  ('fmDepositView_deposit', 'deposit', 'fmDepositView', '押金病人',
   '<sql><title>押金病人</title><value>select inh.id, inh.patientid, inh.state, inh.wardid, inh.bedid, p.cardno, inh.useamt 可用押金, isnull(nullif(inh.alertamt, 0), w.alertamt) alertamt, inh.inamt, p.name "姓    名", inh.PatientNo 住院号, w.name 病区, b.bedno 床号, inh.inamt 预交合计, inh.feeamt 费用合计 from T_Ihp_Inhospital inh left join t_cli_patient p on p.id = inh.patientid left join T_Ihp_Ward w on w.id = inh.wardid left join T_Ihp_Bed b on b.id = inh.bedid where inh.id = #inid#</value></sql>', 1);

insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('T_Ihp_PayType', 'T_Ihp_PayType', 1, 10, 'code', 'varchar', '10', '0', '', '', '',
   '编码', '-1', '', '', '', '0', '', '', 10, '编码', '0', '0', '-1'),
  ('T_Ihp_PayType', 'T_Ihp_PayType', 2, 20, 'name', 'nvarchar', '20', '120', '', '', '',
   '付款方式', '2', '', '', '', '0', '', '', 20, '付款方式', '0', '120', '2'),
  ('T_Ihp_PayType', 'T_Ihp_PayType', 3, 30, 'summary', 'varchar', '20', '120', '2', '', '',
   '金额', '1', '', '', '', '1', '', '', 30, '金额', '1', '120', '1');

-- The deposit receipts (print styles of the two formats) and their data: the payment rows
-- of the ids printed (payid: the ids joined by ",", matched as text so the list stays one
-- literal).
insert or ignore into t_sys_app_master(id, appcode, code, name, printName, DictPCode, DetailPCode,
    DetailIDList, type, orderno) values
  ('IhpDepositPrint1_1', 'IhpDepositPrint1', '1', '押金收据(格式一)', '收据.fr3', '',
   'IhpDepositPrint1Sql', '', 0, 1),
  ('IhpDepositPrint2_1', 'IhpDepositPrint2', '1', '押金收据(格式二)', '收据.fr3', '',
   'IhpDepositPrint2Sql', '', 0, 1);
insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('IhpDepositPrint1Sql_1', '1', 'IhpDepositPrint1Sql', '押金收据(格式一)',
   '<sql><title>押金收据</title><value>select pp.code, pp.amount, pp.memo, c.name payname, p.name, convert(varchar(19), pp.optdate, 120) optdate from t_cli_patient_payment pp left join t_cli_patient p on convert(varchar(20), p.id) = pp.patientid left join T_Bas_code_detail c on c.classid = 14 and c.code = pp.payflag where charindex('','' + convert(varchar(20), pp.id) + '','', '',#payid#,'') &gt; 0</value></sql>', 1),
  ('IhpDepositPrint2Sql_1', '1', 'IhpDepositPrint2Sql', '押金收据(格式二)',
   '<sql><title>押金收据</title><value>select pp.code, pp.amount, pp.memo, pp.memo2, c.name payname, p.name, convert(varchar(19), pp.optdate, 120) optdate from t_cli_patient_payment pp left join t_cli_patient p on convert(varchar(20), p.id) = pp.patientid left join T_Bas_code_detail c on c.classid = 14 and c.code = pp.payflag where charindex('','' + convert(varchar(20), pp.id) + '','', '',#payid#,'') &gt; 0</value></sql>', 1);
