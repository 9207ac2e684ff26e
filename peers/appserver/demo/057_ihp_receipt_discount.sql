-- Receipt numbers, re-pricing by patient type and discount schemes.
--
-- Receipt numbers: code class 112 switches numbering per receipt type (state 0 on); a batch
-- of t_cli_invoice_record is handed to an operator for a type, and t_cli_receipt_invoice
-- records which number went to which receipt (state 0 valid, 1 withdrawn). The batch row
-- carries a version, so a second operator confirming from one batch meanwhile is refused,
-- and a number is unique within its batch.

create table if not exists t_cli_invoice_record (
  id bigint primary key,
  userid bigint not null default 0,
  sotype varchar(10) not null default '',
  CurrNo varchar(20) not null default '',
  Startno int not null default 1,
  Endno int not null default 9999,
  iLength int,
  prefix varchar(10) not null default '',
  Suffix varchar(10) not null default '',
  state int not null default 0,
  ts timestamp
);
alter table t_cli_invoice_record add column userid bigint not null default 0;
alter table t_cli_invoice_record add column sotype varchar(10) not null default '';
alter table t_cli_invoice_record add column CurrNo varchar(20) not null default '';
alter table t_cli_invoice_record add column Startno int not null default 1;
alter table t_cli_invoice_record add column Endno int not null default 9999;
alter table t_cli_invoice_record add column iLength int;
alter table t_cli_invoice_record add column prefix varchar(10) not null default '';
alter table t_cli_invoice_record add column Suffix varchar(10) not null default '';
alter table t_cli_invoice_record add column state int not null default 0;

create table if not exists t_cli_receipt_invoice (
  id bigint primary key,
  sotype varchar(10) not null default '',
  sflag varchar(2) not null default '0',
  rtid bigint not null default 0,
  invoiceID bigint not null default 0,
  currNo int not null default 0,
  invoiceno varchar(50) not null default '',
  explain nvarchar(50) not null default '',
  opterid bigint,
  optdate datetime,
  state int not null default 0,
  DelExplain nvarchar(50),
  Delerid bigint,
  Deltime datetime
);
alter table t_cli_receipt_invoice add column sotype varchar(10) not null default '';
alter table t_cli_receipt_invoice add column sflag varchar(2) not null default '0';
alter table t_cli_receipt_invoice add column rtid bigint not null default 0;
alter table t_cli_receipt_invoice add column invoiceID bigint not null default 0;
alter table t_cli_receipt_invoice add column currNo int not null default 0;
alter table t_cli_receipt_invoice add column invoiceno varchar(50) not null default '';
alter table t_cli_receipt_invoice add column explain nvarchar(50) not null default '';
alter table t_cli_receipt_invoice add column opterid bigint;
alter table t_cli_receipt_invoice add column state int not null default 0;
alter table t_cli_receipt_invoice add column DelExplain nvarchar(50);
alter table t_cli_receipt_invoice add column Delerid bigint;
alter table t_cli_receipt_invoice add column Deltime datetime;
create unique index if not exists ux_cli_receipt_invoice_no on t_cli_receipt_invoice(invoiceID, currNo);
create index if not exists ix_cli_receipt_invoice_rtid on t_cli_receipt_invoice(rtid, sflag, state);

create table if not exists t_cli_receipt (
  id bigint primary key,
  invoiceID bigint
);
alter table t_cli_receipt add column invoiceID bigint;
alter table T_Ihp_Inhospital add column invoiceID bigint;

insert or ignore into T_Bas_code_detail(classid, code, name, type, state, orderno) values
  (112, '11', '住院结算票据(格式一)', 1, 0, 1),
  (112, '12', '住院结算票据(格式二)', 1, 0, 2);

-- The demo user's (3) batches for both settlement receipt types.
insert or ignore into t_cli_invoice_record(id, userid, sotype, CurrNo, Startno, Endno, iLength,
    prefix, Suffix, state) values
  (5701, 3, '11', '0001', 1, 9999, 4, 'ZY', '', 0),
  (5702, 3, '12', '0001', 1, 9999, 4, 'ZY', '', 0);

insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('fSetReceiptInvoiceNO_GetCurrNo', 'GetCurrNo', 'fSetReceiptInvoiceNO', '票据号领用批次',
   '<sql><title>票据号领用批次</title><value>select top 1 id, CurrNo currNo, iLength, prefix, Suffix, Startno, Endno, dbo.f_varbin2hexstr(ts) ts from t_cli_invoice_record where 1 = 1</value><dynamic prepend="and"><param property="Invoiceid!=@null">id = #Invoiceid#</param><param property="userid!=@null">userid = #userid# and sotype = ''#sotype#'' and state = 0</param></dynamic><value>order by id</value></sql>', 1),
  ('fRetryPrice_MorePriceList', 'MorePriceList', 'fRetryPrice', '病人性质价格',
   '<sql><title>病人性质价格</title><value>select itemid id, type, uprice from t_bas_moreprice where patienttype = ''#patienttype#'' and '',#ids#,'' like ''%,'' + itemid + '',%''</value></sql>', 1);

-- Patient-type prices the re-pricing demo uses (type 21).
insert into t_bas_moreprice(itemid, patienttype, sflag, type, uprice)
  select '100', '21', 'YB', '2', 18
  where not exists (select 1 from t_bas_moreprice where itemid = '100' and patienttype = '21');

-- Discount schemes: a header per scheme, rows per fee class (1), drug (2), fee item (3), or
-- one row of level 0 for a whole-bill scheme. Member types point at one by discountid.
create table if not exists t_cli_discount (
  id bigint primary key,
  name nvarchar(20) collate QELCI not null,
  sflag int not null default 0,
  startdatetime datetime,
  enddatetime datetime,
  type int not null default 0,
  pinyin varchar(50),
  wb varchar(50),
  state int not null default 0,
  memo nvarchar(50),
  controltype varchar(500) not null default '0'
);
alter table t_cli_discount add column sflag int not null default 0;
alter table t_cli_discount add column startdatetime datetime;
alter table t_cli_discount add column enddatetime datetime;
alter table t_cli_discount add column type int not null default 0;
alter table t_cli_discount add column pinyin varchar(50);
alter table t_cli_discount add column wb varchar(50);
alter table t_cli_discount add column state int not null default 0;
alter table t_cli_discount add column memo nvarchar(50);
alter table t_cli_discount add column controltype varchar(500) not null default '0';
create unique index if not exists ux_cli_discount_name on t_cli_discount(name collate QELCI);

create table if not exists t_cli_discount_detail (
  id integer primary key autoincrement,
  discountid bigint not null,
  itemid varchar(20) not null default '0',
  discount numeric(18,6) not null default 1,
  level int not null default 0
);
alter table t_cli_discount_detail add column itemid varchar(20) not null default '0';
alter table t_cli_discount_detail add column discount numeric(18,6) not null default 1;
alter table t_cli_discount_detail add column level int not null default 0;
create index if not exists ix_cli_discount_detail on t_cli_discount_detail(discountid);

alter table T_Bas_Member_Type_Score add column discountid bigint;

insert or ignore into t_cli_discount(id, name, sflag, startdatetime, enddatetime, type, pinyin,
    wb, state, memo, controltype) values
  (5711, '整单八五折', 0, '2020-01-01 00:00:00', '2099-12-31 23:59:59', 0, 'ZDBWZ', '', 0,
   '全部费用八五折', '0'),
  (5712, '项目优惠', 2, '2020-01-01 00:00:00', '2099-12-31 23:59:59', 1, 'XMYH', '', 0,
   '化验九折,血常规五折,阿莫西林八折', '0'),
  (5713, '停用方案', 0, '2020-01-01 00:00:00', '2099-12-31 23:59:59', 0, 'TYFA', '', 1,
   '', '0');
insert into t_cli_discount_detail(discountid, itemid, discount, level)
  select * from (values (5711, '0', 0.85, 0), (5712, '7', 0.9, 1), (5712, '100', 0.5, 3),
                        (5712, '1001', 0.8, 2), (5713, '0', 0.5, 0)) v
  where not exists (select 1 from t_cli_discount_detail d where d.discountid = v.column1
                    and d.itemid = v.column2 and d.level = v.column4);
update T_Bas_Member_Type_Score set discountid = 5711 where id = 9011 and discountid is null;

insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('TfclidiscountView_sg', 'sg', 'TfclidiscountView', '优惠策略',
   '<sql><title>优惠策略</title><value>select convert(varchar(20), id) id, name, case type when 0 then ''整单优惠'' else ''费用项目优惠'' end typename, convert(varchar(19), startdatetime, 120) startdatetime, convert(varchar(19), enddatetime, 120) enddatetime, memo, controltype from t_cli_discount where state = #state#</value><dynamic prepend="and"><param property="sflag!=@null">(sflag = 0 or #sflag# = 0 or sflag = #sflag#)</param><param prepend="and" property="condition!=@null">(name like ''%#condition#%'' or pinyin like ''%#condition#%'')</param><param prepend="and" property="invalid=@null">enddatetime &gt; getdate()</param></dynamic><value>order by name</value></sql>', 1),
  ('fDiscountSearch_sgMX', 'sgMX', 'fDiscountSearch', '优惠策略明细',
   '<sql><title>优惠策略明细</title><value>select h.name, h.sflag, h.type 类型编号, convert(varchar(19), h.startdatetime, 120) startdatetime, convert(varchar(19), h.enddatetime, 120) enddatetime, h.memo, h.controltype 权限科室, d.itemid 项目编号, case d.level when 0 then ''整单优惠'' when 1 then (select name from T_Bas_Fee_Class where id = d.itemid) when 2 then (select name from T_Bas_Commodities_Dict where id = d.itemid) else (select name from T_Bas_Fee_Dict where id = d.itemid) end 项目名称, case d.level when 0 then ''整单'' when 1 then ''费用类别'' when 2 then ''药品'' else ''费用项目'' end 级别, convert(varchar(2), d.level) level, d.discount 打折系数, case d.level when 2 then (select uprice from T_Bas_Commodities_Dict where id = d.itemid) when 3 then (select uprice from T_Bas_Fee_Dict where id = d.itemid) else 0 end 金额, 0 优惠金额, 0 实收金额 from t_cli_discount h join t_cli_discount_detail d on d.discountid = h.id where h.id = #id# order by d.level desc, d.id</value></sql>', 1),
  ('fDiscountSearch_Level', 'Level', 'fDiscountSearch', '优惠级别',
   '<sql><title>级别</title><value>select level, name from (select ''1'' level, ''费用类别'' name union all select ''2'', ''药品'' union all select ''3'', ''费用项目'') v where 1 = 1</value><dynamic prepend="and"><param property="condition!=@null">name like ''%#condition#%''</param></dynamic></sql>', 1),
  ('fDiscountSearch_sgsearch', 'sgsearch', 'fDiscountSearch', '优惠项目',
   '<sql><title>项目</title><value>select id, uprice, name from (select convert(varchar(20), id) id, 0 uprice, name, 1 lv from T_Bas_Fee_Class where state = 0 union all select convert(varchar(20), id), uprice, name, 2 from T_Bas_Commodities_Dict union all select convert(varchar(20), id), uprice, name, 3 from T_Bas_Fee_Dict where state = 0) v where lv = #flag#</value><dynamic prepend="and"><param property="condition!=@null">name like ''%#condition#%''</param></dynamic><value>order by id</value></sql>', 1);

insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('TfRetryPrice', 'TfRetryPrice', 1, 10, 'ID', 'varchar', '', '0', '', '', '',
   'ID', '-1', '', '', '', '0', '', '', 10, 'ID', '0', '0', '-1'),
  ('TfRetryPrice', 'TfRetryPrice', 2, 20, 'itemid', 'varchar', '', '0', '', '', '',
   '项目ID', '-1', '', '', '', '0', '', '', 20, '项目ID', '0', '0', '-1'),
  ('TfRetryPrice', 'TfRetryPrice', 3, 30, 'iType', 'varchar', '', '0', '', '', '',
   '类别', '-1', '', '', '', '0', '', '', 30, '类别', '0', '0', '-1'),
  ('TfRetryPrice', 'TfRetryPrice', 4, 40, 'name', 'nvarchar', '', '160', '', '', '',
   '名称', '2', '', '', '', '0', '', '', 40, '名称', '0', '160', '2'),
  ('TfRetryPrice', 'TfRetryPrice', 5, 50, 'qt', 'numeric', '', '60', '2', '', '',
   '数量', '2', '', '', '', '1', '', '', 50, '数量', '1', '60', '2'),
  ('TfRetryPrice', 'TfRetryPrice', 6, 60, 'uprice', 'money', '', '70', '4', '', '',
   '原单价', '2', '', '', '', '1', '', '', 60, '原单价', '1', '70', '2'),
  ('TfRetryPrice', 'TfRetryPrice', 7, 70, 'je', 'money', '', '70', '2', '', '',
   '原金额', '2', '', '', '', '1', '', '', 70, '原金额', '1', '70', '2'),
  ('TfRetryPrice', 'TfRetryPrice', 8, 80, 'reprice', 'money', '', '70', '4', '', '',
   '新单价', '2', '', '', '', '1', '', '', 80, '新单价', '1', '70', '2'),
  ('TfRetryPrice', 'TfRetryPrice', 9, 90, 'reje', 'money', '', '70', '2', '', '',
   '新金额', '2', '', '', '', '1', '', '', 90, '新金额', '1', '70', '2');

insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('t_cli_discount', 't_cli_discount', 1, 10, 'id', 'varchar', '', '0', '', '', '',
   '编号', '-1', '', '', '', '0', '', '', 10, '编号', '0', '0', '-1'),
  ('t_cli_discount', 't_cli_discount', 2, 20, 'name', 'nvarchar', '', '140', '', '', '',
   '名称', '2', '', '', '', '0', '', '', 20, '名称', '0', '140', '2'),
  ('t_cli_discount', 't_cli_discount', 3, 30, 'typename', 'nvarchar', '', '90', '', '', '',
   '类型', '2', '', '', '', '0', '', '', 30, '类型', '0', '90', '2'),
  ('t_cli_discount', 't_cli_discount', 4, 40, 'startdatetime', 'varchar', '', '130', '', '', '',
   '开始时间', '2', '', '', '', '0', '', '', 40, '开始时间', '0', '130', '2'),
  ('t_cli_discount', 't_cli_discount', 5, 50, 'enddatetime', 'varchar', '', '130', '', '', '',
   '结束时间', '2', '', '', '', '0', '', '', 50, '结束时间', '0', '130', '2'),
  ('t_cli_discount', 't_cli_discount', 6, 60, 'memo', 'nvarchar', '', '150', '', '', '',
   '说明', '2', '', '', '', '0', '', '', 60, '说明', '0', '150', '2');

insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('t_Discount_detail_mx', 't_Discount_detail_mx', 1, 10, '级别', 'search', '', '80', '', '', '',
   '级别', '1', '', '', '', '0', '', '', 10, '级别', '0', '80', '1'),
  ('t_Discount_detail_mx', 't_Discount_detail_mx', 2, 20, '项目名称', 'search', '', '160', '', '', '',
   '项目名称', '1', '', '', '', '0', '', '', 20, '项目名称', '0', '160', '1'),
  ('t_Discount_detail_mx', 't_Discount_detail_mx', 3, 30, '项目编号', 'varchar', '', '70', '', '', '',
   '项目编号', '2', '', '', '', '0', '', '', 30, '项目编号', '0', '70', '2'),
  ('t_Discount_detail_mx', 't_Discount_detail_mx', 4, 40, 'level', 'varchar', '', '0', '', '', '',
   'level', '-1', '', '', '', '0', '', '', 40, 'level', '0', '0', '-1'),
  ('t_Discount_detail_mx', 't_Discount_detail_mx', 5, 50, '打折系数', 'numeric', '', '70', '5', '', '',
   '打折系数', '1', '', '', '', '1', '', '', 50, '打折系数', '1', '70', '1'),
  ('t_Discount_detail_mx', 't_Discount_detail_mx', 6, 60, '金额', 'money', '', '70', '2', '', '',
   '金额', '2', '', '', '', '1', '', '', 60, '金额', '1', '70', '2'),
  ('t_Discount_detail_mx', 't_Discount_detail_mx', 7, 70, '优惠金额', 'money', '', '70', '2', '', '',
   '优惠金额', '1', '', '', '', '1', '', '', 70, '优惠金额', '1', '70', '1'),
  ('t_Discount_detail_mx', 't_Discount_detail_mx', 8, 80, '实收金额', 'money', '', '70', '2', '', '',
   '实收金额', '2', '', '', '', '1', '', '', 80, '实收金额', '1', '70', '2');

-- The discount editor's rights (no menu entry: the settlement and the member settings open
-- it). Granted to the administrator, the inpatient cashier and the demo user.
insert or ignore into t_sys_privilege(id, code, name, parentid, pcode, appcode, orderno, type) values
  (80306000, 80306000, '优惠策略', 80300000, 80300000, 'IHP', 60, 2),
  (80306001, 80306001, '新增', 80306000, 80306000, 'IHP', 61, 2),
  (80306002, 80306002, '修改', 80306000, 80306000, 'IHP', 62, 2),
  (80306003, 80306003, '停用', 80306000, 80306000, 'IHP', 63, 2),
  (80306004, 80306004, '调用', 80306000, 80306000, 'IHP', 64, 2),
  (80306005, 80306005, '保存', 80306000, 80306000, 'IHP', 65, 2),
  (80306006, 80306006, '设置', 80306000, 80306000, 'IHP', 66, 2),
  (80306007, 80306007, '导出', 80306000, 80306000, 'IHP', 67, 2);
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag)
  select r.column1, p.id, 1 from (values (1), (2), (3)) r
  join t_sys_privilege p on p.id between 80306000 and 80306007;
