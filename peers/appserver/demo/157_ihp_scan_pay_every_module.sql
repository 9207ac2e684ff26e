-- Scan-code payments of every module that took money without their business row.
--
-- A payment's business row is the row of t_cli_patient_payment its record names in
-- relationid: a deposit's payment row (module 4), a member-card prepayment's cash row
-- (module 0), and the same for any other caller of the payment dialog. A paid payment without
-- one, not paid back in whole, is money the hospital holds for nothing: it is listed for the
-- cashier whatever its module, until it is paid back.
drop view if exists v_Bas_ThirdPartyPay_Unsettled;
create view v_Bas_ThirdPartyPay_Unsettled as
  select r.* from T_Bas_ThirdPartyPay_Record r
  where r.status in (0, 4)
     or r.refundno <> ''
     or (r.status = 1 and r.refundmoney < r.paymoney
         and not exists (select 1 from t_cli_patient_payment p where p.id = r.relationid));

-- The page's rows name what was not written: the deposit, the member card, or (another
-- module) nothing in particular.
insert or replace into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('fScanPayUnsettled_sg', 'sg', 'fScanPayUnsettled', '扫码支付核对',
   '<sql><title>扫码支付核对</title><value>select r.ID id, convert(varchar(19), r.optdate, 120) optdate, case r.paycode when ''101'' then ''微信支付'' when ''102'' then ''支付宝'' else r.paycode end payname, r.paymoney, r.refundmoney, case when r.refundno &lt;&gt; '''' then ''退款结果未知'' when r.status = 0 then ''支付结果未知'' when r.status = 4 then ''撤销结果未知'' when r.refundmoney &gt; 0 and r.module = 4 then ''已部分退款，押金未入账'' when r.refundmoney &gt; 0 and r.module = 0 then ''已部分退款，会员卡未入账'' when r.refundmoney &gt; 0 then ''已部分退款，未入账'' when r.module = 4 then ''已收款，押金未入账'' when r.module = 0 then ''已收款，会员卡未入账'' else ''已收款，未入账'' end problem, isnull(p.name, '''') patientname, isnull(u.name, '''') optname, r.outtradeno, case when datediff(second, r.optdate, getdate()) &lt; 180 or (r.status = 4 and datediff(second, r.retdatetime, getdate()) &lt; 180) then 1 else 0 end young from v_Bas_ThirdPartyPay_Unsettled r left join t_cli_patient p on p.id = r.patientid left join v_sys_User u on u.id = r.opterid order by r.optdate, r.ID</value></sql>', 1);

-- Room for the longest of those words (a width a site set stays).
update t_sys_DataDict set f_ShowLen = '190'
  where t_Name = 'fScanPayUnsettled' and f_Name = 'problem' and f_ShowLen = '130';
update t_sys_DataDict set f_Len = '190'
  where t_Name = 'fScanPayUnsettled' and f_Name = 'problem' and f_Len = '130';
