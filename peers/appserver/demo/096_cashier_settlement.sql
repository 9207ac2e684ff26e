-- The cashier's hand-over: settlements of outpatient receipts (80311000), inpatient deposits
-- (80412000) and member payments (80150016) with their query windows (80311010, 80412100,
-- 80150017): the settlement table t_cli_recipe_jz, the settled mark (checkoutid) and the
-- states the settlement reads on receipts, prescription lines and payments, code class 120
-- (the default cut-off), the numbering rules of the three settlement windows, the summary,
-- report, query, memo and payer lookup scenes, the query grids' dictionaries, the voucher
-- and reconciliation print styles, demo takings of two cashiers (2 clerk, 3 demo) over two
-- days with some settled, and the rights, granted to the administrator and the demo user.
-- The guard p_cli_CheckJz is a procedure unit (procedures/cli_check_jz.cpp).

create table if not exists t_cli_recipe_jz (
  id bigint primary key,
  code varchar(30) not null default '',
  type int not null default 1,
  opterId bigint,
  startInvoiceNo varchar(30) not null default '',
  endInvoiceNo varchar(30) not null default '',
  qt int not null default 0,
  reqt int not null default 0,
  nullifyQt int not null default 0,
  amount money not null default 0,
  reAmount money not null default 0,
  nullifyAmt money not null default 0,
  payerid bigint,
  startDateTime datetime,
  endDateTime datetime,
  jzDateTime datetime
);
alter table t_cli_recipe_jz add column code varchar(30) not null default '';
alter table t_cli_recipe_jz add column type int not null default 1;
alter table t_cli_recipe_jz add column opterId bigint;
alter table t_cli_recipe_jz add column startInvoiceNo varchar(30) not null default '';
alter table t_cli_recipe_jz add column endInvoiceNo varchar(30) not null default '';
alter table t_cli_recipe_jz add column qt int not null default 0;
alter table t_cli_recipe_jz add column reqt int not null default 0;
alter table t_cli_recipe_jz add column nullifyQt int not null default 0;
alter table t_cli_recipe_jz add column amount money not null default 0;
alter table t_cli_recipe_jz add column reAmount money not null default 0;
alter table t_cli_recipe_jz add column nullifyAmt money not null default 0;
alter table t_cli_recipe_jz add column payerid bigint;
alter table t_cli_recipe_jz add column startDateTime datetime;
alter table t_cli_recipe_jz add column endDateTime datetime;
alter table t_cli_recipe_jz add column jzDateTime datetime;
create index if not exists ix_cli_recipe_jz_payer on t_cli_recipe_jz(type, payerid, jzDateTime);

-- Receipts: state 0 in force (settleable), others voided; checkoutid the settlement, 0 none.
create table if not exists t_cli_receipt (
  id bigint primary key
);
alter table t_cli_receipt add column state int not null default 0;
alter table t_cli_receipt add column checkoutid bigint not null default 0;
alter table t_cli_receipt add column rtcode varchar(30);
alter table t_cli_receipt add column realAmount money not null default 0;
alter table t_cli_receipt add column opterId varchar(20);
alter table t_cli_receipt add column optdate datetime;
create index if not exists ix_cli_receipt_checkout on t_cli_receipt(checkoutid);
create index if not exists ix_cli_receipt_opter on t_cli_receipt(opterId, optdate);

-- Prescription lines: rtid their receipt; state 3 and 4 wait to be voided.
create table if not exists t_cli_recipe_detail (
  id bigint primary key,
  recipeid bigint not null
);
alter table t_cli_recipe_detail add column rtid bigint;
alter table t_cli_recipe_detail add column state int not null default 0;

alter table t_cli_patient_payment add column checkoutid bigint not null default 0;
create index if not exists ix_cli_patient_payment_checkout on t_cli_patient_payment(checkoutid);

-- Code class 120: the default cut-off. name non-zero: the server's date at the time in value;
-- 0 (the demo): the server's time.
insert or ignore into t_bas_code_class(id, name, pid, type, orderno) values
  (120, '结账截止时间', 0, 0, 120);
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, orderno, state) values
  (120, '1', '0', '18:00:00', '名称非0时按当天该时刻截止', 1, 0);

-- Settlement numbers of the three settlement windows.
insert or ignore into t_sys_ListCode(appCode, name, prefix, noLength) values
  ('80311000', '门诊结账单号', 'MZJZ', 4),
  ('80412000', '押金结账单号', 'YJJZ', 4),
  ('80150016', '会员结账单号', 'HYJZ', 4);

-- Scenes: the summaries (one row), the reports' further sources, the note shown on summaries
-- that cannot be settled, the payer lookup, the query lists, the vouchers and reconciliations.
insert or replace into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('fCliReceiptjz_jzInfo', 'jzInfo', 'fCliReceiptjz', '门诊结账汇总',
   '<sql><value>select convert(varchar(19), min(case when r.state = 0 then r.optdate end), 120) 起始日期, isnull(#EndDate#, '''') 终止日期, convert(varchar(19), getdate(), 120) 缴款日期, isnull(#userid#, '''') userid, isnull((select u.name from v_sys_User u where u.id = #userid#), '''') username, isnull(min(case when r.state = 0 then r.rtcode end), '''') 起始单号, isnull(max(case when r.state = 0 then r.rtcode end), '''') 终止单号, isnull(sum(case when r.state = 0 then 1 else 0 end), 0) 合计张数, isnull(sum(case when r.state = 0 and r.realAmount &gt;= 0 then 1 else 0 end), 0) 收费张数, convert(varchar(30), cast(isnull(sum(case when r.state = 0 and r.realAmount &gt;= 0 then r.realAmount else 0 end), 0) as numeric(18,2))) 收费金额, isnull(sum(case when r.state = 0 and r.realAmount &lt; 0 then 1 else 0 end), 0) 退费张数, convert(varchar(30), cast(isnull(sum(case when r.state = 0 and r.realAmount &lt; 0 then -r.realAmount else 0 end), 0) as numeric(18,2))) 退费金额, isnull(sum(case when r.state &lt;&gt; 0 then 1 else 0 end), 0) 作废张数, convert(varchar(30), cast(isnull(sum(case when r.state &lt;&gt; 0 then r.realAmount else 0 end), 0) as numeric(18,2))) 作废金额, convert(varchar(30), cast(isnull(sum(case when r.state = 0 then r.realAmount else 0 end), 0) as numeric(18,2))) 合计金额 from t_cli_receipt r where r.checkoutid = 0 and r.opterId = #userid# and r.optdate &lt;= #EndDate#</value></sql>', 1),
  ('fCliReceiptjz_jzInfo_2', 'jzInfo_2', 'fCliReceiptjz', '押金结账汇总',
   '<sql><value>select convert(varchar(19), min(p.optdate), 120) 起始日期, isnull(#EndDate#, '''') 终止日期, convert(varchar(19), getdate(), 120) 缴款日期, isnull(#userid#, '''') userid, isnull((select u.name from v_sys_User u where u.id = #userid#), '''') username, isnull(min(p.code), '''') 起始单号, isnull(max(p.code), '''') 终止单号, count(p.id) 合计张数, isnull(sum(case when p.amount &gt;= 0 then 1 else 0 end), 0) 押金张数, convert(varchar(30), cast(isnull(sum(case when p.amount &gt;= 0 then p.amount else 0 end), 0) as numeric(18,2))) 押金金额, isnull(sum(case when p.amount &lt; 0 then 1 else 0 end), 0) 结账张数, convert(varchar(30), cast(isnull(sum(case when p.amount &lt; 0 then -p.amount else 0 end), 0) as numeric(18,2))) 结账金额, convert(varchar(30), cast(isnull(sum(p.amount), 0) as numeric(18,2))) 合计金额 from t_cli_patient_payment p where p.sflag = 1 and p.checkoutid = 0 and p.opterid = #userid# and p.optdate &lt;= #EndDate#</value></sql>', 2),
  ('fCliReceiptjz_jzInfo_3', 'jzInfo_3', 'fCliReceiptjz', '会员结账汇总',
   '<sql><value>select convert(varchar(19), min(p.optdate), 120) 起始日期, isnull(#EndDate#, '''') 终止日期, convert(varchar(19), getdate(), 120) 缴款日期, isnull(#userid#, '''') userid, isnull((select u.name from v_sys_User u where u.id = #userid#), '''') username, isnull(min(p.code), '''') 起始单号, isnull(max(p.code), '''') 终止单号, count(p.id) 合计张数, convert(varchar(30), cast(isnull(sum(p.amount), 0) as numeric(18,2))) 合计金额, isnull(sum(case when p.amount &lt; 0 then 1 else 0 end), 0) 退款张数, convert(varchar(30), cast(isnull(sum(case when p.amount &lt; 0 then -p.amount else 0 end), 0) as numeric(18,2))) 退款金额 from t_cli_patient_payment p where p.sflag = 3 and p.checkoutid = 0 and p.opterid = #userid# and p.optdate &lt;= #EndDate#</value></sql>', 3),
  ('fCliReceiptjz_memo', 'memo', 'fCliReceiptjz', '结账说明',
   '未选择缴款员：汇总仅供查看，不能结账。请选择缴款员后点【计算】。', 4),
  ('fCliReceiptjz_edtSearch', 'edtSearch', 'fCliReceiptjz', '缴款员',
   '<sql><title>HideCol:1|f:id,n:编号,w:0;f:name,n:姓名,w:90;f:code,n:工号,w:70;</title><value>select convert(varchar(20), u.id) id, u.name, u.code from v_sys_User u where 1 = 1</value><dynamic prepend="and"><param property="condition!=@null">(u.code like ''%#condition#%'' or u.name like ''%#condition#%'')</param></dynamic><value>order by u.code</value></sql>', 5),
  ('fCliReceiptjz_Print_1', '1', 'fCliReceiptjz_Print', '门诊结账明细',
   '<sql><value>select r.rtcode 单号, convert(varchar(19), r.optdate, 120) 时间, convert(varchar(30), cast(r.realAmount as numeric(18,2))) 金额, case when r.state = 0 then ''正常'' else ''作废'' end 状态 from t_cli_receipt r where r.checkoutid = 0 and r.opterId = #userid# and r.optdate &lt;= #eDate#</value><dynamic prepend="and"><param property="sDate!=@null">r.optdate &gt;= #sDate#</param></dynamic><value>order by r.optdate, r.id</value></sql>', 1),
  ('fCliReceiptjz_Print_2_1', '1', 'fCliReceiptjz_Print_2', '押金结账明细',
   '<sql><value>select p.code 单号, convert(varchar(19), p.optdate, 120) 时间, convert(varchar(30), cast(p.amount as numeric(18,2))) 金额, case when p.amount &lt; 0 then ''退'' else ''收'' end 状态 from t_cli_patient_payment p where p.sflag = 1 and p.checkoutid = 0 and p.opterid = #userid# and p.optdate &lt;= #eDate#</value><dynamic prepend="and"><param property="sDate!=@null">p.optdate &gt;= #sDate#</param></dynamic><value>order by p.optdate, p.id</value></sql>', 1),
  ('fCliReceiptjz_Print_3_1', '1', 'fCliReceiptjz_Print_3', '会员结账明细',
   '<sql><value>select p.code 单号, convert(varchar(19), p.optdate, 120) 时间, convert(varchar(30), cast(p.amount as numeric(18,2))) 金额, case when p.amount &lt; 0 then ''退'' else ''收'' end 状态 from t_cli_patient_payment p where p.sflag = 3 and p.checkoutid = 0 and p.opterid = #userid# and p.optdate &lt;= #eDate#</value><dynamic prepend="and"><param property="sDate!=@null">p.optdate &gt;= #sDate#</param></dynamic><value>order by p.optdate, p.id</value></sql>', 1),
  ('fCliReceiptjzView_SG', 'SG', 'fCliReceiptjzView', '门诊结账查询',
   '<sql><title>门诊结账查询</title><value>select convert(varchar(20), j.id) ID, convert(varchar(20), j.payerid) PayerId, j.code 编号, isnull(pu.name, '''') payername, isnull(ou.name, '''') optername, convert(varchar(19), j.startDateTime, 120) 起始日期, convert(varchar(19), j.endDateTime, 120) 终止日期, convert(varchar(19), j.jzDateTime, 120) jzDateTime, j.startInvoiceNo, j.endInvoiceNo, j.qt, j.amount, j.reqt, j.reAmount, j.nullifyQt, j.nullifyAmt from t_cli_recipe_jz j left join v_sys_User pu on pu.id = j.payerid left join v_sys_User ou on ou.id = j.opterId where j.type = 1 and j.jzDateTime between #sDate# and #eDate#</value><dynamic prepend="and"><param property="payerId!=@null">j.payerid = #payerId#</param></dynamic><value>order by j.jzDateTime</value></sql>', 1),
  ('fCliReceiptjzView_SG_2', 'SG_2', 'fCliReceiptjzView', '押金结账查询',
   '<sql><title>押金结账查询</title><value>select convert(varchar(20), j.id) ID, convert(varchar(20), j.payerid) PayerId, j.code 编号, isnull(pu.name, '''') payername, isnull(ou.name, '''') optername, convert(varchar(19), j.startDateTime, 120) 起始日期, convert(varchar(19), j.endDateTime, 120) 终止日期, convert(varchar(19), j.jzDateTime, 120) jzDateTime, j.startInvoiceNo, j.endInvoiceNo, j.qt, j.amount, j.reqt, j.reAmount, j.nullifyQt, j.nullifyAmt from t_cli_recipe_jz j left join v_sys_User pu on pu.id = j.payerid left join v_sys_User ou on ou.id = j.opterId where j.type = 2 and j.jzDateTime between #sDate# and #eDate#</value><dynamic prepend="and"><param property="payerId!=@null">j.payerid = #payerId#</param></dynamic><value>order by j.jzDateTime</value></sql>', 2),
  ('fCliReceiptjzView_SG_3', 'SG_3', 'fCliReceiptjzView', '会员结账查询',
   '<sql><title>会员结账查询</title><value>select convert(varchar(20), j.id) ID, convert(varchar(20), j.payerid) PayerId, j.code 编号, isnull(pu.name, '''') payername, isnull(ou.name, '''') optername, convert(varchar(19), j.startDateTime, 120) 起始日期, convert(varchar(19), j.endDateTime, 120) 终止日期, convert(varchar(19), j.jzDateTime, 120) jzDateTime, j.startInvoiceNo, j.endInvoiceNo, j.qt, j.amount, j.reqt, j.reAmount, j.nullifyQt, j.nullifyAmt from t_cli_recipe_jz j left join v_sys_User pu on pu.id = j.payerid left join v_sys_User ou on ou.id = j.opterId where j.type = 3 and j.jzDateTime between #sDate# and #eDate#</value><dynamic prepend="and"><param property="payerId!=@null">j.payerid = #payerId#</param></dynamic><value>order by j.jzDateTime</value></sql>', 3),
  ('fCliReceiptjzJZSql_1', '1', 'fCliReceiptjzJZSql', '结账凭证',
   '<sql><value>select j.code 编号, case j.type when 1 then ''门诊收费'' when 2 then ''住院押金'' else ''会员收款'' end 类别, isnull(pu.name, '''') 缴款员, isnull(ou.name, '''') 结账人, convert(varchar(19), j.startDateTime, 120) 起始日期, convert(varchar(19), j.endDateTime, 120) 终止日期, convert(varchar(19), j.jzDateTime, 120) 结账时间, j.startInvoiceNo 起始单号, j.endInvoiceNo 终止单号, j.qt 张数, convert(varchar(30), cast(j.amount as numeric(18,2))) 金额, j.reqt 退张数, convert(varchar(30), cast(j.reAmount as numeric(18,2))) 退金额, j.nullifyQt 作废张数, convert(varchar(30), cast(j.nullifyAmt as numeric(18,2))) 作废金额 from t_cli_recipe_jz j left join v_sys_User pu on pu.id = j.payerid left join v_sys_User ou on ou.id = j.opterId where j.id = #JZid#</value></sql>', 1),
  ('fCliReceiptjzCheckSql_1', '1', 'fCliReceiptjzCheckSql', '门诊对账',
   '<sql><value>select r.rtcode 单号, convert(varchar(19), r.optdate, 120) 时间, convert(varchar(30), cast(r.realAmount as numeric(18,2))) 金额, case when r.state = 0 then ''正常'' else ''作废'' end 状态 from t_cli_receipt r where r.opterId = #userid# and r.optdate between #sdate# and #edate# order by r.optdate, r.id</value></sql>', 1),
  ('fCliReceiptjzCheckSql_2_1', '1', 'fCliReceiptjzCheckSql_2', '押金对账',
   '<sql><value>select p.code 单号, convert(varchar(19), p.optdate, 120) 时间, convert(varchar(30), cast(p.amount as numeric(18,2))) 金额, case when p.amount &lt; 0 then ''退'' else ''收'' end 状态 from t_cli_patient_payment p where p.sflag = 1 and p.opterid = #userid# and p.optdate between #sdate# and #edate# order by p.optdate, p.id</value></sql>', 1),
  ('fCliReceiptjzCheckSql_3_1', '1', 'fCliReceiptjzCheckSql_3', '会员对账',
   '<sql><value>select p.code 单号, convert(varchar(19), p.optdate, 120) 时间, convert(varchar(30), cast(p.amount as numeric(18,2))) 金额, case when p.amount &lt; 0 then ''退'' else ''收'' end 状态 from t_cli_patient_payment p where p.sflag = 3 and p.opterid = #userid# and p.optdate between #sdate# and #edate# order by p.optdate, p.id</value></sql>', 1);

-- Print styles: one voucher style per kind (the settlement window's "fCliReceiptjz_jz" and the
-- query window's "fCliReceiptjz_JZ" name the same application code) and one reconciliation.
insert or ignore into t_sys_app_master(id, appcode, code, name, printName, DictPCode, DetailPCode,
    DetailIDList, type, orderno) values
  ('fCliReceiptjz_jz_1', 'fCliReceiptjz_jz', '1', '门诊结账凭证', '结账凭证.fr3', '', 'fCliReceiptjzJZSql', '', 0, 1),
  ('fCliReceiptjz_jz_2_1', 'fCliReceiptjz_jz_2', '1', '押金结账凭证', '结账凭证.fr3', '', 'fCliReceiptjzJZSql', '', 0, 1),
  ('fCliReceiptjz_jz_3_1', 'fCliReceiptjz_jz_3', '1', '会员结账凭证', '结账凭证.fr3', '', 'fCliReceiptjzJZSql', '', 0, 1),
  ('fCliReceiptjz_check_1', 'fCliReceiptjz_check', '1', '门诊对账单', '结账对账单.fr3', '', 'fCliReceiptjzCheckSql', '', 0, 1),
  ('fCliReceiptjz_check_2_1', 'fCliReceiptjz_check_2', '1', '押金对账单', '结账对账单.fr3', '', 'fCliReceiptjzCheckSql_2', '', 0, 1),
  ('fCliReceiptjz_check_3_1', 'fCliReceiptjz_check_3', '1', '会员对账单', '结账对账单.fr3', '', 'fCliReceiptjzCheckSql_3', '', 0, 1);

-- The query grids' columns by kind.
insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('fCliReceiptjzView_SG', 'fCliReceiptjzView_SG', 1, 10, 'ID', 'bigint', '', '0', '', '', '', '结账ID', '-1', '', '', '', '0', '', '', 10, '结账ID', '0', '0', '-1'),
  ('fCliReceiptjzView_SG', 'fCliReceiptjzView_SG', 2, 20, 'PayerId', 'bigint', '', '0', '', '', '', '缴款员ID', '-1', '', '', '', '0', '', '', 20, '缴款员ID', '0', '0', '-1'),
  ('fCliReceiptjzView_SG', 'fCliReceiptjzView_SG', 3, 30, '编号', 'varchar', '', '110', '', '', '', '编号', '1', '', '', '', '0', '', '', 30, '编号', '0', '110', '1'),
  ('fCliReceiptjzView_SG', 'fCliReceiptjzView_SG', 4, 40, 'payername', 'nvarchar', '', '70', '', '', '', '缴款员', '1', '', '', '', '0', '', '', 40, '缴款员', '0', '70', '1'),
  ('fCliReceiptjzView_SG', 'fCliReceiptjzView_SG', 5, 50, 'optername', 'nvarchar', '', '70', '', '', '', '结账人', '1', '', '', '', '0', '', '', 50, '结账人', '0', '70', '1'),
  ('fCliReceiptjzView_SG', 'fCliReceiptjzView_SG', 6, 60, '起始日期', 'varchar', '', '130', '', '', '', '起始日期', '1', '', '', '', '0', '', '', 60, '起始日期', '0', '130', '1'),
  ('fCliReceiptjzView_SG', 'fCliReceiptjzView_SG', 7, 70, '终止日期', 'varchar', '', '130', '', '', '', '终止日期', '1', '', '', '', '0', '', '', 70, '终止日期', '0', '130', '1'),
  ('fCliReceiptjzView_SG', 'fCliReceiptjzView_SG', 8, 80, 'jzDateTime', 'varchar', '', '130', '', '', '', '结账时间', '1', '', '', '', '0', '', '', 80, '结账时间', '0', '130', '1'),
  ('fCliReceiptjzView_SG', 'fCliReceiptjzView_SG', 9, 90, 'startInvoiceNo', 'varchar', '', '90', '', '', '', '起始单号', '1', '', '', '', '0', '', '', 90, '起始单号', '0', '90', '1'),
  ('fCliReceiptjzView_SG', 'fCliReceiptjzView_SG', 10, 100, 'endInvoiceNo', 'varchar', '', '90', '', '', '', '终止单号', '1', '', '', '', '0', '', '', 100, '终止单号', '0', '90', '1'),
  ('fCliReceiptjzView_SG', 'fCliReceiptjzView_SG', 11, 110, 'qt', 'int', '', '60', '', '', '', '收费张数', '1', '', '', '', '1', '', '', 110, '收费张数', '1', '60', '1'),
  ('fCliReceiptjzView_SG', 'fCliReceiptjzView_SG', 12, 120, 'amount', 'money', '', '80', '2', '', '', '收费金额', '1', '', '', '', '1', '', '', 120, '收费金额', '1', '80', '1'),
  ('fCliReceiptjzView_SG', 'fCliReceiptjzView_SG', 13, 130, 'reqt', 'int', '', '60', '', '', '', '退费张数', '1', '', '', '', '1', '', '', 130, '退费张数', '1', '60', '1'),
  ('fCliReceiptjzView_SG', 'fCliReceiptjzView_SG', 14, 140, 'reAmount', 'money', '', '80', '2', '', '', '退费金额', '1', '', '', '', '1', '', '', 140, '退费金额', '1', '80', '1'),
  ('fCliReceiptjzView_SG', 'fCliReceiptjzView_SG', 15, 150, 'nullifyQt', 'int', '', '60', '', '', '', '作废张数', '1', '', '', '', '1', '', '', 150, '作废张数', '1', '60', '1'),
  ('fCliReceiptjzView_SG', 'fCliReceiptjzView_SG', 16, 160, 'nullifyAmt', 'money', '', '80', '2', '', '', '作废金额', '1', '', '', '', '1', '', '', 160, '作废金额', '1', '80', '1'),
  ('fCliReceiptjzView_inPayment', 'fCliReceiptjzView_inPayment', 1, 10, 'ID', 'bigint', '', '0', '', '', '', '结账ID', '-1', '', '', '', '0', '', '', 10, '结账ID', '0', '0', '-1'),
  ('fCliReceiptjzView_inPayment', 'fCliReceiptjzView_inPayment', 2, 20, 'PayerId', 'bigint', '', '0', '', '', '', '缴款员ID', '-1', '', '', '', '0', '', '', 20, '缴款员ID', '0', '0', '-1'),
  ('fCliReceiptjzView_inPayment', 'fCliReceiptjzView_inPayment', 3, 30, '编号', 'varchar', '', '110', '', '', '', '编号', '1', '', '', '', '0', '', '', 30, '编号', '0', '110', '1'),
  ('fCliReceiptjzView_inPayment', 'fCliReceiptjzView_inPayment', 4, 40, 'payername', 'nvarchar', '', '70', '', '', '', '缴款员', '1', '', '', '', '0', '', '', 40, '缴款员', '0', '70', '1'),
  ('fCliReceiptjzView_inPayment', 'fCliReceiptjzView_inPayment', 5, 50, 'optername', 'nvarchar', '', '70', '', '', '', '结账人', '1', '', '', '', '0', '', '', 50, '结账人', '0', '70', '1'),
  ('fCliReceiptjzView_inPayment', 'fCliReceiptjzView_inPayment', 6, 60, '起始日期', 'varchar', '', '130', '', '', '', '起始日期', '1', '', '', '', '0', '', '', 60, '起始日期', '0', '130', '1'),
  ('fCliReceiptjzView_inPayment', 'fCliReceiptjzView_inPayment', 7, 70, '终止日期', 'varchar', '', '130', '', '', '', '终止日期', '1', '', '', '', '0', '', '', 70, '终止日期', '0', '130', '1'),
  ('fCliReceiptjzView_inPayment', 'fCliReceiptjzView_inPayment', 8, 80, 'jzDateTime', 'varchar', '', '130', '', '', '', '结账时间', '1', '', '', '', '0', '', '', 80, '结账时间', '0', '130', '1'),
  ('fCliReceiptjzView_inPayment', 'fCliReceiptjzView_inPayment', 9, 90, 'startInvoiceNo', 'varchar', '', '90', '', '', '', '起始单号', '1', '', '', '', '0', '', '', 90, '起始单号', '0', '90', '1'),
  ('fCliReceiptjzView_inPayment', 'fCliReceiptjzView_inPayment', 10, 100, 'endInvoiceNo', 'varchar', '', '90', '', '', '', '终止单号', '1', '', '', '', '0', '', '', 100, '终止单号', '0', '90', '1'),
  ('fCliReceiptjzView_inPayment', 'fCliReceiptjzView_inPayment', 11, 110, 'qt', 'int', '', '60', '', '', '', '押金张数', '1', '', '', '', '1', '', '', 110, '押金张数', '1', '60', '1'),
  ('fCliReceiptjzView_inPayment', 'fCliReceiptjzView_inPayment', 12, 120, 'amount', 'money', '', '80', '2', '', '', '押金金额', '1', '', '', '', '1', '', '', 120, '押金金额', '1', '80', '1'),
  ('fCliReceiptjzView_inPayment', 'fCliReceiptjzView_inPayment', 13, 130, 'reqt', 'int', '', '60', '', '', '', '结账张数', '1', '', '', '', '1', '', '', 130, '结账张数', '1', '60', '1'),
  ('fCliReceiptjzView_inPayment', 'fCliReceiptjzView_inPayment', 14, 140, 'reAmount', 'money', '', '80', '2', '', '', '结账金额', '1', '', '', '', '1', '', '', 140, '结账金额', '1', '80', '1'),
  ('fCliReceiptjzView_VIP', 'fCliReceiptjzView_VIP', 1, 10, 'ID', 'bigint', '', '0', '', '', '', '结账ID', '-1', '', '', '', '0', '', '', 10, '结账ID', '0', '0', '-1'),
  ('fCliReceiptjzView_VIP', 'fCliReceiptjzView_VIP', 2, 20, 'PayerId', 'bigint', '', '0', '', '', '', '缴款员ID', '-1', '', '', '', '0', '', '', 20, '缴款员ID', '0', '0', '-1'),
  ('fCliReceiptjzView_VIP', 'fCliReceiptjzView_VIP', 3, 30, '编号', 'varchar', '', '110', '', '', '', '编号', '1', '', '', '', '0', '', '', 30, '编号', '0', '110', '1'),
  ('fCliReceiptjzView_VIP', 'fCliReceiptjzView_VIP', 4, 40, 'payername', 'nvarchar', '', '70', '', '', '', '缴款员', '1', '', '', '', '0', '', '', 40, '缴款员', '0', '70', '1'),
  ('fCliReceiptjzView_VIP', 'fCliReceiptjzView_VIP', 5, 50, 'optername', 'nvarchar', '', '70', '', '', '', '结账人', '1', '', '', '', '0', '', '', 50, '结账人', '0', '70', '1'),
  ('fCliReceiptjzView_VIP', 'fCliReceiptjzView_VIP', 6, 60, '起始日期', 'varchar', '', '130', '', '', '', '起始日期', '1', '', '', '', '0', '', '', 60, '起始日期', '0', '130', '1'),
  ('fCliReceiptjzView_VIP', 'fCliReceiptjzView_VIP', 7, 70, '终止日期', 'varchar', '', '130', '', '', '', '终止日期', '1', '', '', '', '0', '', '', 70, '终止日期', '0', '130', '1'),
  ('fCliReceiptjzView_VIP', 'fCliReceiptjzView_VIP', 8, 80, 'jzDateTime', 'varchar', '', '130', '', '', '', '结账时间', '1', '', '', '', '0', '', '', 80, '结账时间', '0', '130', '1'),
  ('fCliReceiptjzView_VIP', 'fCliReceiptjzView_VIP', 9, 90, 'startInvoiceNo', 'varchar', '', '90', '', '', '', '起始单号', '1', '', '', '', '0', '', '', 90, '起始单号', '0', '90', '1'),
  ('fCliReceiptjzView_VIP', 'fCliReceiptjzView_VIP', 10, 100, 'endInvoiceNo', 'varchar', '', '90', '', '', '', '终止单号', '1', '', '', '', '0', '', '', 100, '终止单号', '0', '90', '1'),
  ('fCliReceiptjzView_VIP', 'fCliReceiptjzView_VIP', 11, 110, 'qt', 'int', '', '60', '', '', '', '合计张数', '1', '', '', '', '1', '', '', 110, '合计张数', '1', '60', '1'),
  ('fCliReceiptjzView_VIP', 'fCliReceiptjzView_VIP', 12, 120, 'amount', 'money', '', '80', '2', '', '', '合计金额', '1', '', '', '', '1', '', '', 120, '合计金额', '1', '80', '1'),
  ('fCliReceiptjzView_VIP', 'fCliReceiptjzView_VIP', 13, 130, 'reqt', 'int', '', '60', '', '', '', '退款张数', '1', '', '', '', '1', '', '', 130, '退款张数', '1', '60', '1'),
  ('fCliReceiptjzView_VIP', 'fCliReceiptjzView_VIP', 14, 140, 'reAmount', 'money', '', '80', '2', '', '', '退款金额', '1', '', '', '', '1', '', '', 140, '退款金额', '1', '80', '1');

-- Demo takings of the clerk (2) and the demo user (3) on two days. The clerk's first day is
-- settled (outpatient 1325901, deposits 1325902, member payments 1325903); the rest is open.
insert or ignore into t_cli_receipt(id, rtcode, patientid, realAmount, qelAmount, state, checkoutid,
    opterId, optdate) values
  (1325001, 'MZ1320001', null, 50, 50, 0, 1325901, '2', '2026-12-13 09:10:00'),
  (1325002, 'MZ1320002', null, 30, 30, 0, 1325901, '2', '2026-12-13 10:00:00'),
  (1325003, 'MZ1320003', null, 80, 80, 0, 0, '3', '2026-12-13 11:00:00'),
  (1325004, 'MZ1320004', null, -20, -20, 0, 0, '3', '2026-12-14 09:30:00'),
  (1325005, 'MZ1320005', null, 15, 15, 1, 0, '3', '2026-12-14 10:00:00'),
  (1325006, 'MZ1320006', null, 60, 60, 0, 0, '2', '2026-12-14 14:00:00');
insert or ignore into t_cli_recipe_detail(id, recipeid, rtid, state) values
  (1325101, 1325100, 1325003, 0),
  (1325102, 1325100, 1325006, 0);
insert or ignore into t_cli_patient_payment(id, patientid, sflag, code, type, payflag, amount,
    checkoutid, memo, opterid, optdate, cardno) values
  (1325201, '', 1, 'YJ1320001', 0, '1', 1000, 1325902, '', '2', '2026-12-13 09:20:00', ''),
  (1325202, '', 1, 'YJ1320002', 0, '1', 500, 0, '', '3', '2026-12-13 11:30:00', ''),
  (1325203, '', 1, 'YJ1320003', 1, '1', -200, 0, '', '3', '2026-12-14 10:30:00', ''),
  (1325204, '', 1, 'YJ1320004', 0, '1', 300, 0, '', '2', '2026-12-14 15:00:00', ''),
  (1325301, '', 3, 'HY1320001', 0, '1', 200, 0, '', '3', '2026-12-13 12:00:00', ''),
  (1325302, '', 3, 'HY1320002', 1, '1', -50, 0, '', '3', '2026-12-14 11:00:00', ''),
  (1325303, '', 3, 'HY1320003', 0, '1', 100, 1325903, '', '2', '2026-12-13 13:00:00', '');
insert or ignore into t_cli_recipe_jz(id, code, type, opterId, startInvoiceNo, endInvoiceNo, qt, reqt,
    nullifyQt, amount, reAmount, nullifyAmt, payerid, startDateTime, endDateTime, jzDateTime) values
  (1325901, 'MZJZ1320001', 1, 1, 'MZ1320001', 'MZ1320002', 2, 0, 0, 80, 0, 0, 2,
   '2026-12-13 09:10:00', '2026-12-13 18:00:00', '2026-12-13 18:00:00'),
  (1325902, 'YJJZ1320001', 2, 1, 'YJ1320001', 'YJ1320001', 1, 0, 0, 1000, 0, 0, 2,
   '2026-12-13 09:20:00', '2026-12-13 18:00:00', '2026-12-13 18:00:00'),
  (1325903, 'HYJZ1320001', 3, 1, 'HY1320003', 'HY1320003', 1, 0, 0, 100, 0, 0, 2,
   '2026-12-13 13:00:00', '2026-12-13 18:00:00', '2026-12-13 18:00:00');

-- Rights: the outpatient windows in a folder of their own, the deposit windows under the
-- inpatient menu, the member windows under the system menu; reconciliation and reversal are
-- rights inside the query windows.
insert or ignore into t_sys_privilege(id, code, name, parentid, pcode, appcode, orderno, type) values
  (80300000, 80300000, '门诊管理', 0, 0, 'CLI', 3, 0),
  (80311000, 80311000, '门诊结账', 80300000, 80300000, 'CLI', 11, 1),
  (80311010, 80311010, '门诊结账查询', 80300000, 80300000, 'CLI', 12, 1),
  (80311011, 80311011, '门诊对账', 80311010, 80311010, 'CLI', 13, 2),
  (80311012, 80311012, '门诊反结账', 80311010, 80311010, 'CLI', 14, 2),
  (80412000, 80412000, '住院押金结账', 80200000, 80200000, 'IHP', 60, 1),
  (80412100, 80412100, '押金结账查询', 80200000, 80200000, 'IHP', 61, 1),
  (80412101, 80412101, '押金对账', 80412100, 80412100, 'IHP', 62, 2),
  (80412102, 80412102, '押金反结账', 80412100, 80412100, 'IHP', 63, 2),
  (80150016, 80150016, '会员结账', 80100000, 80100000, 'BAS', 166, 1),
  (80150017, 80150017, '会员结账查询', 80100000, 80100000, 'BAS', 167, 1),
  (80150018, 80150018, '会员对账', 80150017, 80150017, 'BAS', 168, 2),
  (80150019, 80150019, '会员反结账', 80150017, 80150017, 'BAS', 169, 2);
insert or ignore into t_sys_app_master(id, appcode, name) values ('CLI', 'CLI', '门诊管理');
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag)
  select r.roleid, p.id, 1
  from t_sys_privilege p, (select 1 roleid union all select 3) r
  where p.id in (80300000, 80200000, 80100000, 80311000, 80311010, 80311011, 80311012, 80412000,
    80412100, 80412101, 80412102)
    or p.id between 80150016 and 80150019;
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag) values (1, 80189006, 0);
