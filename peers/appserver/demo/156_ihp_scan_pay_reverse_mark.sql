-- Scan-code payments the cashier settles by hand, as reverses and refunds made elsewhere
-- leave them.
--
-- A reverse marks its payment's row first (status 4, retdatetime the time of the mark); a row
-- left at 4 is an order whose outcome is unknown, like one at 0. A deposit payment the
-- service paid back only in part, with no deposit row for it, leaves its rest with the
-- hospital: it is listed until that rest is paid back.
drop view if exists v_Bas_ThirdPartyPay_Unsettled;
create view v_Bas_ThirdPartyPay_Unsettled as
  select r.* from T_Bas_ThirdPartyPay_Record r
  where r.status in (0, 4)
     or r.refundno <> ''
     or (r.status = 1 and r.refundmoney < r.paymoney and r.module = 4
         and not exists (select 1 from t_cli_patient_payment p where p.id = r.relationid));

-- The page's rows: what each waits for; a row whose reverse was asked less than three
-- minutes ago is young like a fresh order (its reverse may still be on its way).
insert or replace into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('fScanPayUnsettled_sg', 'sg', 'fScanPayUnsettled', '扫码支付核对',
   '<sql><title>扫码支付核对</title><value>select r.ID id, convert(varchar(19), r.optdate, 120) optdate, case r.paycode when ''101'' then ''微信支付'' when ''102'' then ''支付宝'' else r.paycode end payname, r.paymoney, r.refundmoney, case when r.refundno &lt;&gt; '''' then ''退款结果未知'' when r.status = 0 then ''支付结果未知'' when r.status = 4 then ''撤销结果未知'' when r.refundmoney &gt; 0 then ''已部分退款，押金未入账'' else ''已收款，押金未入账'' end problem, isnull(p.name, '''') patientname, isnull(u.name, '''') optname, r.outtradeno, case when datediff(second, r.optdate, getdate()) &lt; 180 or (r.status = 4 and datediff(second, r.retdatetime, getdate()) &lt; 180) then 1 else 0 end young from v_Bas_ThirdPartyPay_Unsettled r left join t_cli_patient p on p.id = r.patientid left join v_sys_User u on u.id = r.opterid order by r.optdate, r.ID</value></sql>', 1);
