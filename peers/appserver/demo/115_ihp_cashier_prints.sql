-- The cashier's prints with data that fits their layouts: the settlement receipt in both
-- formats ("住院结账票据.fr3": A0 the fee classes, A1 the stay, its receipt number and its
-- money), the deposit receipt ("住院押金收据.fr3": A0 the pay types of the receipt, A1 its
-- head), the dunning note by patient and by query ("住院押金催款单.fr3"), the arrears and
-- repayment notes ("住院欠款单.fr3", "住院还款单.fr3") and the deposit tab of the settlement
-- list ("IhpDepositPrint", 押金明细). Each style's sources are listed in the order of its
-- data sets A0, A1.

update t_sys_app_master set printName = '住院结账票据.fr3',
    DetailIDList = 'IhpOutPrintSql_1,IhpOutPrintSql_2'
  where id = 'IhpOutPrint_1';
update t_sys_app_master set printName = '住院结账票据.fr3',
    DetailIDList = 'IhpOutPrint2Sql_1,IhpOutPrint2Sql_2'
  where id = 'IhpOutPrint2_1';
update t_sys_app_detail set content =
   '<sql><title>住院发票</title><value>select isnull(c.name, ''其他'') 项目, sum(e.realamt) 金额 from T_Ihp_Advice_Exe e left join T_Bas_Fee_Class c on c.id = e.feeclassid where e.state = 1 and e.inid = #inid# group by c.name order by c.name</value></sql>'
  where id = 'IhpOutPrintSql_1';
update t_sys_app_detail set content =
   '<sql><title>住院收据</title><value>select isnull(c.name, ''其他'') 项目, sum(e.realamt) 金额 from T_Ihp_Advice_Exe e left join T_Bas_Fee_Class c on c.id = e.feeclassid where e.state = 1 and e.inid = #inid# group by c.name order by c.name</value></sql>'
  where id = 'IhpOutPrint2Sql_1';
insert or replace into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('IhpOutPrintSql_2', '2', 'IhpOutPrintSql', '住院发票结算',
   '<sql><title>住院发票结算</title><value>select ''住院发票'' 票据名称, i.incode 住院号, p.name 姓名, isnull(d.name, '''') 科室, convert(varchar(10), i.indate, 120) 入院日期, isnull(convert(varchar(10), i.outdate, 120), '''') 出院日期, isnull((select top 1 r.invoiceno from t_cli_receipt_invoice r where r.rtid = i.id and r.state = 0 and r.sotype in (''11'', ''12'') order by r.id desc), '''') 票号, (select isnull(sum(e.rtamt), 0) from T_Ihp_Advice_Exe e where e.state = 1 and e.inid = i.id) 费用合计, (select isnull(sum(e.rtamt - e.realamt), 0) from T_Ihp_Advice_Exe e where e.state = 1 and e.inid = i.id) 优惠金额, (select isnull(sum(pp.amount), 0) from t_cli_patient_payment pp where pp.sflag = 1 and pp.type in (0, 1) and pp.inid = i.id) 预交押金, (select isnull(sum(pp.amount), 0) from t_cli_patient_payment pp where pp.sflag = 1 and pp.type in (3, 4) and pp.inid = i.id) 结算金额 from T_Ihp_Inhospital i left join t_cli_patient p on p.id = i.patientid left join T_Bas_Dept d on d.id = i.deptid where i.id = #inid#</value></sql>', 2),
  ('IhpOutPrint2Sql_2', '2', 'IhpOutPrint2Sql', '住院收据结算',
   '<sql><title>住院收据结算</title><value>select ''住院收据'' 票据名称, i.incode 住院号, p.name 姓名, isnull(d.name, '''') 科室, convert(varchar(10), i.indate, 120) 入院日期, isnull(convert(varchar(10), i.outdate, 120), '''') 出院日期, isnull((select top 1 r.invoiceno from t_cli_receipt_invoice r where r.rtid = i.id and r.state = 0 and r.sotype in (''11'', ''12'') order by r.id desc), '''') 票号, (select isnull(sum(e.rtamt), 0) from T_Ihp_Advice_Exe e where e.state = 1 and e.inid = i.id) 费用合计, (select isnull(sum(e.rtamt - e.realamt), 0) from T_Ihp_Advice_Exe e where e.state = 1 and e.inid = i.id) 优惠金额, (select isnull(sum(pp.amount), 0) from t_cli_patient_payment pp where pp.sflag = 1 and pp.type in (0, 1) and pp.inid = i.id) 预交押金, (select isnull(sum(pp.amount), 0) from t_cli_patient_payment pp where pp.sflag = 1 and pp.type in (3, 4) and pp.inid = i.id) 结算金额 from T_Ihp_Inhospital i left join t_cli_patient p on p.id = i.patientid left join T_Bas_Dept d on d.id = i.deptid where i.id = #inid#</value></sql>', 2);

-- The deposit receipt of the payment rows printed (payid: their ids joined by ",").
update t_sys_app_master set printName = '住院押金收据.fr3',
    DetailIDList = 'IhpDepositPrint1Sql_1,IhpDepositPrint1Sql_2'
  where id = 'IhpDepositPrint1_1';
update t_sys_app_master set printName = '住院押金收据.fr3',
    DetailIDList = 'IhpDepositPrint2Sql_1,IhpDepositPrint2Sql_2'
  where id = 'IhpDepositPrint2_1';
update t_sys_app_detail set content =
   '<sql><title>押金收据</title><value>select isnull(c.name, pp.payflag) 付款方式, pp.amount 金额 from t_cli_patient_payment pp left join T_Bas_code_detail c on c.classid = 14 and c.code = pp.payflag where charindex('','' + convert(varchar(20), pp.id) + '','', '',#payid#,'') &gt; 0 order by pp.id</value></sql>'
  where id in ('IhpDepositPrint1Sql_1', 'IhpDepositPrint2Sql_1');
insert or replace into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('IhpDepositPrint1Sql_2', '2', 'IhpDepositPrint1Sql', '押金收据表头',
   '<sql><title>押金收据表头</title><value>select top 1 case when pp.type = 1 then ''住院押金退款收据'' else ''住院押金收据'' end 票据名称, pp.code 收据号, isnull(i.incode, '''') 住院号, isnull(p.name, '''') 姓名, isnull(w.name, '''') 病区, convert(varchar(19), pp.optdate, 120) 日期, isnull(pp.memo, '''') 摘要, '''' 备注 from t_cli_patient_payment pp left join T_Ihp_Inhospital i on i.id = pp.inid left join t_cli_patient p on p.id = i.patientid left join T_Ihp_Ward w on w.id = i.wardid where charindex('','' + convert(varchar(20), pp.id) + '','', '',#payid#,'') &gt; 0 order by pp.id</value></sql>', 2),
  ('IhpDepositPrint2Sql_2', '2', 'IhpDepositPrint2Sql', '押金收据表头',
   '<sql><title>押金收据表头</title><value>select top 1 case when pp.type = 1 then ''住院押金退款收据'' else ''住院押金收据'' end 票据名称, pp.code 收据号, isnull(i.incode, '''') 住院号, isnull(p.name, '''') 姓名, isnull(w.name, '''') 病区, convert(varchar(19), pp.optdate, 120) 日期, isnull(pp.memo, '''') 摘要, isnull(pp.memo2, '''') 备注 from t_cli_patient_payment pp left join T_Ihp_Inhospital i on i.id = pp.inid left join t_cli_patient p on p.id = i.patientid left join T_Ihp_Ward w on w.id = i.wardid where charindex('','' + convert(varchar(20), pp.id) + '','', '',#payid#,'') &gt; 0 order by pp.id</value></sql>', 2);

-- Dunning notes: one block per stay.
update t_sys_app_master set printName = '住院押金催款单.fr3'
  where id in ('IhpChargeRecordPrint_1', 'IhpDepositPatienPrint_1');
update t_sys_app_detail set content =
   '<sql><title>催款单</title><value>select i.incode 住院号, p.name 姓名, isnull(w.name, '''') 病区, isnull(b.bedno, '''') 床号, i.inamt 预交合计, i.feeamt 费用合计, i.useamt 可用押金, isnull(nullif(i.alertamt, 0), isnull(w.alertamt, 0)) 押金警示, case when i.useamt &lt; isnull(nullif(i.alertamt, 0), isnull(w.alertamt, 0)) then isnull(nullif(i.alertamt, 0), isnull(w.alertamt, 0)) - i.useamt else 0 end 建议缴纳 from T_Ihp_Inhospital i left join t_cli_patient p on p.id = i.patientid left join T_Ihp_Ward w on w.id = i.wardid left join T_Ihp_Bed b on b.id = i.bedid where i.id = #inid#</value></sql>'
  where id = 'IhpChargeRecordPrintSql_1';
update t_sys_app_detail set content =
   '<sql><title>催款单</title><value>select i.incode 住院号, p.name 姓名, isnull(w.name, '''') 病区, isnull(b.bedno, '''') 床号, i.inamt 预交合计, i.feeamt 费用合计, i.useamt 可用押金, isnull(nullif(i.alertamt, 0), isnull(w.alertamt, 0)) 押金警示, case when i.useamt &lt; isnull(nullif(i.alertamt, 0), isnull(w.alertamt, 0)) then isnull(nullif(i.alertamt, 0), isnull(w.alertamt, 0)) - i.useamt else 0 end 建议缴纳 from T_Ihp_Inhospital i left join t_cli_patient p on p.id = i.patientid left join T_Ihp_Ward w on w.id = i.wardid left join T_Ihp_Bed b on b.id = i.bedid where charindex('','' + convert(varchar(20), i.id) + '','', '',#inids#,'') &gt; 0 order by w.name, b.bedno, i.id</value></sql>'
  where id = 'IhpDepositPatienPrintSql_1';

-- Arrears and repayment notes.
update t_sys_app_master set printName = '住院欠款单.fr3' where id = 'TfIhpArrearage_dhk_Print_1';
update t_sys_app_master set printName = '住院还款单.fr3' where id = 'TfIhpArrearage_yhk_Print_1';
update t_sys_app_detail set content =
   '<sql><title>欠款单</title><value>select isnull(p.name, '''') 姓名, a.arramt 欠款金额, isnull(a.haircutsamt, 0) 已还金额, isnull(a.baddebtamt, 0) 坏账金额, convert(varchar(10), a.plandatetime, 120) 还款日期, isnull(g.name, '''') 担保人 from t_cli_arrearage a left join t_cli_patient p on p.id = a.patientid left join T_Bas_Personnel_Files g on g.id = a.guarantorid where a.id = #id#</value></sql>'
  where id = 'TfIhpArrearage_dhk_PrintSql_1';
update t_sys_app_detail set content =
   '<sql><title>还款单</title><value>select isnull(p.name, '''') 姓名, a.arramt 欠款金额, r.repamt 本次还款, r.badamt 坏账金额, isnull(c.name, r.flag) 付款方式, convert(varchar(19), r.optdate, 120) 还款时间 from t_cli_repayment r join t_cli_arrearage a on a.id = r.arrid left join t_cli_patient p on p.id = a.patientid left join T_Bas_code_detail c on c.classid = 14 and c.code = r.flag where r.id = #id#</value></sql>'
  where id = 'TfIhpArrearage_yhk_PrintSql_1';

-- The deposit tab of the settlement list prints the stay's deposits.
insert or ignore into t_sys_app_master(id, appcode, code, name, printName, DictPCode, DetailPCode,
    DetailIDList, type, orderno) values
  ('IhpDepositPrint_1', 'IhpDepositPrint', '1', '押金明细', '住院押金明细.fr3', '',
   'IhpDepositPrintSql', 'IhpDepositPrintSql_1,IhpDepositPrintSql_2', 0, 1);
insert or replace into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('IhpDepositPrintSql_1', '1', 'IhpDepositPrintSql', '押金明细',
   '<sql><title>押金明细</title><value>select pp.code 收据号, case pp.type when 0 then ''住院押金'' when 1 then ''住院退款'' when 3 then ''出院付款'' else ''其他'' end 类型, isnull(c.name, pp.payflag) 付款方式, convert(varchar(19), pp.optdate, 120) 日期, pp.amount 金额 from t_cli_patient_payment pp left join T_Bas_code_detail c on c.classid = 14 and c.code = pp.payflag where pp.sflag = 1 and pp.inid = #inid# order by pp.optdate, pp.id</value></sql>', 1),
  ('IhpDepositPrintSql_2', '2', 'IhpDepositPrintSql', '押金明细病人',
   '<sql><title>押金明细病人</title><value>select i.incode 住院号, isnull(p.name, '''') 姓名 from T_Ihp_Inhospital i left join t_cli_patient p on p.id = i.patientid where i.id = #inid#</value></sql>', 2);
