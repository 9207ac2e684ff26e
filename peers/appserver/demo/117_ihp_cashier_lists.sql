-- What the cashier's lists show of a stay, and what the demo's cashier may open.
--
-- The fee tabs of the settlement list and of the register ("OutHospitalBalance_MX") read
-- the stay's charge lines, so the nurse's charges and the daily fees show with the orders
-- and prescriptions (an order sheet's own amount stays 0 for the daily fee, and nothing
-- marks a sheet charged when the nurse executes it). The deposit tab reads the stay's
-- payment rows as the deposit dialog and the settlement write them: type 0 deposit, 1
-- refund, 3 settlement payment, 4 insurance part.
update t_sys_app_detail set content =
   '<sql><title>费用明细</title><value>select e.id, e.code, case when e.sflag = 9 then ''包干优惠'' else case a.sflag when ''0'' then ''医嘱'' when ''2'' then ''处方'' when ''3'' then ''自动扣费'' else ''其他'' end end typename, coalesce(d.name, f.name, '''') itemname, e.realamt amount, case e.state when 1 then ''已计费'' else ''未计费'' end chargename, convert(varchar(19), coalesce(e.chargetime, e.opttime), 120) optdate from T_Ihp_Advice_Exe e left join T_Ihp_Advice a on a.id = e.adviceid left join t_bas_drug_dict d on e.type = 0 and d.id = e.itemid left join T_Bas_Fee_Dict f on e.type &lt;&gt; 0 and f.id = e.itemid where e.state = 1 and e.inid = #inid#</value><dynamic prepend="and"><param property="sdate!=@null">coalesce(e.chargetime, e.opttime) &gt;= ''#sdate#''</param></dynamic><dynamic prepend="and"><param property="edate!=@null">coalesce(e.chargetime, e.opttime) &lt;= ''#edate#''</param></dynamic><value>order by coalesce(e.chargetime, e.opttime), e.id</value></sql>'
  where id = 'OutHospitalBalance_MX_IhpFeeList';
update t_sys_app_detail set content =
   '<sql><title>费用汇总</title><value>select case when e.sflag = 9 then ''包干优惠'' else case a.sflag when ''0'' then ''医嘱'' when ''2'' then ''处方'' when ''3'' then ''自动扣费'' else ''其他'' end end typename, count(*) num, sum(e.realamt) amount from T_Ihp_Advice_Exe e left join T_Ihp_Advice a on a.id = e.adviceid where e.state = 1 and e.inid = #inid#</value><dynamic prepend="and"><param property="sdate!=@null">coalesce(e.chargetime, e.opttime) &gt;= ''#sdate#''</param></dynamic><dynamic prepend="and"><param property="edate!=@null">coalesce(e.chargetime, e.opttime) &lt;= ''#edate#''</param></dynamic><value>group by case when e.sflag = 9 then ''包干优惠'' else case a.sflag when ''0'' then ''医嘱'' when ''2'' then ''处方'' when ''3'' then ''自动扣费'' else ''其他'' end end order by 1</value></sql>'
  where id = 'OutHospitalBalance_MX_IhpFeeSumList';
update t_sys_app_detail set content =
   '<sql><title>押金明细</title><value>select pp.id, case pp.type when 0 then ''住院押金'' when 1 then ''住院退款'' when 3 then ''出院付款'' when 4 then ''医保支付'' else '''' end type, isnull(c.name, pp.payflag) payname, pp.amount, pp.code, pp.memo, convert(varchar(19), pp.optdate, 120) optdate from t_cli_patient_payment pp left join T_Bas_code_detail c on c.classid = 14 and c.code = pp.payflag where pp.sflag = 1 and pp.inid = #inid#</value><dynamic prepend="and"><param property="sdate!=@null">pp.optdate &gt;= ''#sdate#''</param></dynamic><dynamic prepend="and"><param property="edate!=@null">pp.optdate &lt;= ''#edate#''</param></dynamic><value>order by pp.optdate, pp.id</value></sql>'
  where id = 'OutHospitalBalance_MX_IhpDeposit';
-- The fee list and fee sum prints of those tabs read the same lines (the list's "清单不打印
-- 退费记录" leaves out the return lines).
update t_sys_app_detail set content =
   '<sql><title>住院费用明细</title><value>select p.name 姓名, i.incode 住院号, e.code 单号, e.realamt 金额, convert(varchar(19), coalesce(e.chargetime, e.opttime), 120) 日期 from T_Ihp_Advice_Exe e join T_Ihp_Inhospital i on i.id = e.inid left join t_cli_patient p on p.id = i.patientid where e.state = 1 and charindex('','' + convert(varchar(20), e.inid) + '','', '',#inid#,'') &gt; 0</value><dynamic prepend="and"><param property="limited!=@null">e.ownerid = 0</param></dynamic><dynamic prepend="and"><param property="sdate!=@null">coalesce(e.chargetime, e.opttime) &gt;= ''#sdate#''</param></dynamic><dynamic prepend="and"><param property="edate!=@null">coalesce(e.chargetime, e.opttime) &lt;= ''#edate#''</param></dynamic><value>order by i.id, coalesce(e.chargetime, e.opttime), e.id</value></sql>'
  where id = 'IhpFeeListPrintSql_1';
update t_sys_app_detail set content =
   '<sql><title>住院费用汇总</title><value>select p.name 姓名, i.incode 住院号, count(e.id) 单数, isnull(sum(e.realamt), 0) 金额 from T_Ihp_Inhospital i left join T_Ihp_Advice_Exe e on e.inid = i.id and e.state = 1 left join t_cli_patient p on p.id = i.patientid where charindex('','' + convert(varchar(20), i.id) + '','', '',#inid#,'') &gt; 0 group by p.name, i.incode</value></sql>'
  where id = 'IhpFeeSumListPrintSql_1';

-- The arrears list's fee summary (also a detail tab) totals the lines by fee class.
update t_sys_app_detail set name = '费用分类', content =
   '<sql><title>费用分类</title><value>select isnull(c.name, ''其他'') typename, count(*) num, sum(e.realamt) amount from T_Ihp_Advice_Exe e left join T_Bas_Fee_Class c on c.id = e.feeclassid where e.state = 1 and e.inid = #inid# group by c.name order by c.name</value></sql>'
  where id = 'OutHospitalBalance_MX_feesummary';

insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('IhpFeeList', 'IhpFeeList', 7, 35, 'itemname', 'nvarchar', '100', '160', '', '', '', '项目',
   '2', '', '', '', '0', '', '', 35, '项目', '0', '160', '2'),
  ('IhpDeposit', 'IhpDeposit', 6, 25, 'payname', 'nvarchar', '20', '80', '', '', '', '付款方式',
   '2', '', '', '', '0', '', '', 25, '付款方式', '0', '80', '2'),
  ('IhpDeposit', 'IhpDeposit', 7, 35, 'code', 'varchar', '30', '100', '', '', '', '收据号',
   '2', '', '', '', '0', '', '', 35, '收据号', '0', '100', '2');

-- The inpatient cashier (role 2, account clerk) opens the register, the settlement list,
-- the deposit list and the arrears list with their rights, and the settlement's connector
-- actions; the cashier's and the administrator's own batches of settlement receipt numbers
-- (each cashier a range of the "ZY" numbers of their own).
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag)
  select 2, p.id, 1 from t_sys_privilege p
  where p.id in (80401000, 80404000, 80408000, 80422000, 81108000, 81108001, 81108002)
     or p.parentid in (80401000, 80404000, 80408000, 80422000);
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag) values
  (2, 80404000, 1), (2, 80408000, 1), (2, 80401000, 1), (2, 80408008, 1);
insert or ignore into t_cli_invoice_record(id, userid, sotype, CurrNo, Startno, Endno, iLength,
    prefix, Suffix, state, type, opterid, Num) values
  (11701, 2, '11', '10001', 10001, 19999, 5, 'ZY', '', 0, '0', 1, 9999),
  (11702, 2, '12', '10001', 10001, 19999, 5, 'ZY', '', 0, '0', 1, 9999),
  (11703, 1, '11', '20001', 20001, 29999, 5, 'ZY', '', 0, '0', 1, 9999),
  (11704, 1, '12', '20001', 20001, 29999, 5, 'ZY', '', 0, '0', 1, 9999);
