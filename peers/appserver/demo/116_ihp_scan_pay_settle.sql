-- Scan-code payments the cashier settles by hand, and room for the merchants' settings.
--
-- The code lists' memo holds a payment merchant's packed settings (flow parameters 103 and
-- 104: ids, a 32-character API key, key file names), which pass 200 characters: the column
-- is widened. The table is rebuilt with its columns and keys as they stand; views that read
-- it keep their text (the rename leaves them alone).
pragma legacy_alter_table = on;
create table T_Bas_code_detail_wide (
  id integer primary key autoincrement,
  classid int not null,
  code varchar(50) not null,
  name nvarchar(100) not null default '',
  value nvarchar(200) not null default '',
  memo nvarchar(4000) not null default '',
  pinyin varchar(50),
  wb varchar(50),
  orderno int not null default 0,
  state int not null default 0,
  type int not null default 0
);
insert into T_Bas_code_detail_wide(id, classid, code, name, value, memo, pinyin, wb, orderno,
    state, type)
  select id, classid, code, name, value, memo, pinyin, wb, orderno, state, type
  from T_Bas_code_detail;
drop table T_Bas_code_detail;
alter table T_Bas_code_detail_wide rename to T_Bas_code_detail;
pragma legacy_alter_table = off;
create index if not exists ix_bas_code_detail_class on T_Bas_code_detail(classid, orderno, code);
create index if not exists ix_bas_code_detail_code on T_Bas_code_detail(classid, code collate QELCI);
create unique index if not exists ux_bas_code_detail_code
  on T_Bas_code_detail(classid, code collate QELCI);
create unique index if not exists ux_bas_code_detail_class_code
  on T_Bas_code_detail(classid, code collate QELCI, type);

-- A refund marks its payment's row before the service is asked: the refund's number, its
-- amount and the deposit row written for it (0: none). The mark goes when the answer is
-- recorded; one left behind is a refund whose outcome is unknown.
alter table T_Bas_ThirdPartyPay_Record add column refundno varchar(32) not null default '';
alter table T_Bas_ThirdPartyPay_Record add column refundpending money not null default 0;
alter table T_Bas_ThirdPartyPay_Record add column refundrelationid bigint not null default 0;

-- Payments to settle by hand: asked and never known, refunds never known, or paid for a
-- deposit that was neither written nor refunded.
drop view if exists v_Bas_ThirdPartyPay_Unsettled;
create view v_Bas_ThirdPartyPay_Unsettled as
  select r.* from T_Bas_ThirdPartyPay_Record r
  where r.status = 0
     or r.refundno <> ''
     or (r.status = 1 and r.refundmoney = 0 and r.module = 4
         and not exists (select 1 from t_cli_patient_payment p where p.id = r.relationid));

-- The deposit list's page of them ("扫码支付核对", right 80408008): what each row waits
-- for, in the cashier's words. Rows younger than three minutes may still be in a payment
-- dialog and are shown but not settled (young = 1).
insert or replace into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('fScanPayUnsettled_sg', 'sg', 'fScanPayUnsettled', '扫码支付核对',
   '<sql><title>扫码支付核对</title><value>select r.ID id, convert(varchar(19), r.optdate, 120) optdate, case r.paycode when ''101'' then ''微信支付'' when ''102'' then ''支付宝'' else r.paycode end payname, r.paymoney, r.refundmoney, case when r.refundno &lt;&gt; '''' then ''退款结果未知'' when r.status = 0 then ''支付结果未知'' else ''已收款，押金未入账'' end problem, isnull(p.name, '''') patientname, isnull(u.name, '''') optname, r.outtradeno, case when datediff(second, r.optdate, getdate()) &lt; 180 then 1 else 0 end young from v_Bas_ThirdPartyPay_Unsettled r left join t_cli_patient p on p.id = r.patientid left join v_sys_User u on u.id = r.opterid order by r.optdate, r.ID</value></sql>', 1);

insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('fScanPayUnsettled', 'fScanPayUnsettled', 1, 10, 'id', 'bigint', '', '0', '', '', '', '编号',
   '-1', '', '', '', '1', '', '', 10, '编号', '1', '0', '-1'),
  ('fScanPayUnsettled', 'fScanPayUnsettled', 2, 20, 'optdate', 'varchar', '19', '130', '', '', '',
   '支付时间', '2', '', '', '', '0', '', '', 20, '支付时间', '0', '130', '2'),
  ('fScanPayUnsettled', 'fScanPayUnsettled', 3, 30, 'payname', 'nvarchar', '20', '80', '', '', '',
   '支付方式', '2', '', '', '', '0', '', '', 30, '支付方式', '0', '80', '2'),
  ('fScanPayUnsettled', 'fScanPayUnsettled', 4, 40, 'paymoney', 'money', '', '80', '2', '', '',
   '支付金额', '2', '', '', '', '1', '', '', 40, '支付金额', '1', '80', '2'),
  ('fScanPayUnsettled', 'fScanPayUnsettled', 5, 50, 'refundmoney', 'money', '', '80', '2', '', '',
   '已退金额', '2', '', '', '', '1', '', '', 50, '已退金额', '1', '80', '2'),
  ('fScanPayUnsettled', 'fScanPayUnsettled', 6, 60, 'problem', 'nvarchar', '20', '130', '', '', '',
   '待核对', '2', '', '', '', '0', '', '', 60, '待核对', '0', '130', '2'),
  ('fScanPayUnsettled', 'fScanPayUnsettled', 7, 70, 'patientname', 'nvarchar', '20', '80', '', '',
   '', '病人', '2', '', '', '', '0', '', '', 70, '病人', '0', '80', '2'),
  ('fScanPayUnsettled', 'fScanPayUnsettled', 8, 80, 'optname', 'nvarchar', '20', '80', '', '', '',
   '收款员', '2', '', '', '', '0', '', '', 80, '收款员', '0', '80', '2'),
  ('fScanPayUnsettled', 'fScanPayUnsettled', 9, 90, 'outtradeno', 'varchar', '32', '240', '', '',
   '', '商户订单号', '2', '', '', '', '0', '', '', 90, '商户订单号', '0', '240', '2'),
  ('fScanPayUnsettled', 'fScanPayUnsettled', 10, 100, 'young', 'int', '', '0', '', '', '', '进行中',
   '-1', '', '', '', '1', '', '', 100, '进行中', '1', '0', '-1');

insert or ignore into t_sys_privilege(id, code, name, parentid, pcode, appcode, orderno, type) values
  (80408008, 80408008, '扫码支付核对', 80408000, 80408000, 'IHP', 58, 2);
insert or ignore into t_sys_privilege_menu(id, type) values (80408008, 2);
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag) values
  (1, 80408008, 1), (2, 80408008, 1), (3, 80408008, 1);
