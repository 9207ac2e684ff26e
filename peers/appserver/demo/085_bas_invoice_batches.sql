-- Invoice-number batches "票据号领用管理" (80134000): the batch columns the dialog writes,
-- the switchboard's types of code class 112 (state 0: batches needed), the list, lookup
-- and type templates, the list's dictionary, a used batch, and the rights granted to the
-- demo roles. Then the invoice print layout "票据设置" (80131000) below.

alter table t_cli_invoice_record add column type varchar(2) not null default '0';
alter table t_cli_invoice_record add column opterid bigint;
alter table t_cli_invoice_record add column Num int not null default 0;

insert or ignore into T_Bas_code_detail(classid, code, name, orderno, state, type) values
  (112, '13', '门诊收费票据', 3, 1, 1),
  (112, '14', '会员预存票据', 4, 1, 1);

insert or replace into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('fSetInvoiceSotype_SG', 'SG', 'fSetInvoiceSotype', '票据类型',
   '<sql><title>f:code,n:编号,w:60,state:2;f:name,n:票据类型,w:220,state:2;f:state,n:状态,w:0,state:0</title><value>select code, name, state from T_Bas_code_detail where classid = 112</value><dynamic prepend="and"><param property="state!=@null" prepend="and">state = #state#</param></dynamic><value> order by orderno, code</value></sql>', 1),
  ('fInvoiceView_SG', 'SG', 'fInvoiceView', '票据领用列表',
   '<sql><title>票据领用列表</title><value>select i.id, i.sotype, c.name sotypename, i.userid, p.name userName, i.prefix Prefix, i.Startno, i.Endno endno, i.Suffix suffix, i.Num, i.CurrNo, i.iLength, i.state, o.name optername, dbo.f_varbin2hexstr(i.ts) ts from t_cli_invoice_record i left join T_Bas_code_detail c on c.classid = 112 and c.code = i.sotype left join T_Bas_Personnel_Files p on p.id = i.userid left join T_Bas_Personnel_Files o on o.id = i.opterid where 1 = 1</value><dynamic prepend="and"><param property="invoiceid!=@null" prepend="and">i.id = #invoiceid#</param><param property="Sotype!=@null" prepend="and">i.sotype = ''#Sotype#''</param><param property="state!=@null" prepend="and">i.state = #state#</param><param property="userid!=@null" prepend="and">i.userid = #userid#</param></dynamic><value> order by i.sotype, i.id</value></sql>', 1),
  ('fInvoiceView_Uesr', 'Uesr', 'fInvoiceView', '领用人',
   '<sql><title>领用人</title><value>select p.id, p.name, p.code from T_Bas_Personnel_Files p where p.state = 0 and exists (select 1 from T_Bas_user u where u.personnelfilesid = p.id)</value><dynamic prepend="and"><param property="condition!=@null" prepend="and">(p.name like ''%#condition#%'' or p.code like ''#condition#%'')</param></dynamic><value> order by p.code</value></sql>', 2);

delete from t_sys_DataDict where t_DisplayName = 'fInvoiceView_sg';
insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('fInvoiceView_sg', 'fInvoiceView_sg', 1, 10, 'id', 'bigint', '', '0', '', '', '', 'ID', '-1', '', '', '', '0', '', '', 10, 'ID', '0', '0', '-1'),
  ('fInvoiceView_sg', 'fInvoiceView_sg', 2, 20, 'sotypename', 'nvarchar', '', '150', '', '', '', '票据类型', '2', '', '', '', '0', '', '', 20, '票据类型', '0', '150', '2'),
  ('fInvoiceView_sg', 'fInvoiceView_sg', 3, 30, 'userName', 'nvarchar', '', '80', '', '', '', '领用人', '2', '', '', '', '0', '', '', 30, '领用人', '0', '80', '2'),
  ('fInvoiceView_sg', 'fInvoiceView_sg', 4, 40, 'Prefix', 'varchar', '', '60', '', '', '', '前缀', '2', '', '', '', '0', '', '', 40, '前缀', '0', '60', '2'),
  ('fInvoiceView_sg', 'fInvoiceView_sg', 5, 50, 'Startno', 'varchar', '', '70', '', '', '', '起始号', '2', '', '', '', '1', '', '', 50, '起始号', '1', '70', '2'),
  ('fInvoiceView_sg', 'fInvoiceView_sg', 6, 60, 'endno', 'varchar', '', '70', '', '', '', '结束号', '2', '', '', '', '1', '', '', 60, '结束号', '1', '70', '2'),
  ('fInvoiceView_sg', 'fInvoiceView_sg', 7, 70, 'suffix', 'varchar', '', '60', '', '', '', '后缀', '2', '', '', '', '0', '', '', 70, '后缀', '0', '60', '2'),
  ('fInvoiceView_sg', 'fInvoiceView_sg', 8, 80, 'Num', 'int', '', '60', '', '', '', '张数', '2', '', '', '', '1', '', '', 80, '张数', '1', '60', '2'),
  ('fInvoiceView_sg', 'fInvoiceView_sg', 9, 90, 'CurrNo', 'varchar', '', '80', '', '', '', '当前编号', '2', '', '', '', '1', '', '', 90, '当前编号', '1', '80', '2'),
  ('fInvoiceView_sg', 'fInvoiceView_sg', 10, 100, 'optername', 'nvarchar', '', '80', '', '', '', '发放人', '2', '', '', '', '0', '', '', 100, '发放人', '0', '80', '2');

-- The demo batches carry their form counts; batch 5703 (another cashier's) has printed two.
update t_cli_invoice_record set Num = Endno - Startno + 1, opterid = 1 where id in (5701, 5702) and Num = 0;
insert or ignore into t_cli_invoice_record(id, userid, sotype, CurrNo, Startno, Endno, iLength, prefix, Suffix, state, type, opterid, Num) values
  (5703, 2, '12', '0003', 1, 500, 4, 'MZ', '', 0, '0', 1, 500);
insert or ignore into t_cli_receipt_invoice(id, sotype, sflag, rtid, invoiceID, currNo, invoiceno, explain, opterid, optdate, state) values
  (5711, '12', '1', 0, 5703, 1, 'MZ0001', '', 2, '2026-01-05 09:00:00', 0),
  (5712, '12', '1', 0, 5703, 2, 'MZ0002', '', 2, '2026-01-05 09:30:00', 0);

insert or ignore into t_sys_privilege(id, code, name, parentid, pcode, appcode, orderno, type) values
  (80134001, 80134001, '新增', 80134000, 80134000, 'SYS', 1, 2),
  (80134002, 80134002, '修改', 80134000, 80134000, 'SYS', 2, 2),
  (80134003, 80134003, '刷新', 80134000, 80134000, 'SYS', 3, 2),
  (80134004, 80134004, '配置', 80134000, 80134000, 'SYS', 4, 2),
  (80134005, 80134005, '导出', 80134000, 80134000, 'SYS', 5, 2),
  (80134006, 80134006, '打印', 80134000, 80134000, 'SYS', 6, 2),
  (80134007, 80134007, '停用', 80134000, 80134000, 'SYS', 7, 2),
  (80134008, 80134008, '启用', 80134000, 80134000, 'SYS', 8, 2);
insert or ignore into t_sys_privilege_menu(id, type) values
  (80134000, 1), (80131000, 1),
  (80134001, 2), (80134002, 2), (80134003, 2), (80134004, 2), (80134005, 2), (80134006, 2),
  (80134007, 2), (80134008, 2);
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag) values
  (1, 80134000, 1), (3, 80134000, 1),
  (1, 80134001, 1), (3, 80134001, 1), (1, 80134002, 1), (3, 80134002, 1),
  (1, 80134003, 1), (3, 80134003, 1), (1, 80134004, 1), (3, 80134004, 1),
  (1, 80134005, 1), (3, 80134005, 1), (1, 80134006, 1), (3, 80134006, 1),
  (1, 80134007, 1), (3, 80134007, 1), (1, 80134008, 1), (3, 80134008, 1);

-- ---- the invoice print layout "票据设置" (80131000): each invoice type's amount lines as
-- formulas of type 2 over fee classes, and the print styles the designer opens.

insert or replace into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('Invoices_SG', 'SG', 'Invoices', '票据分类',
   '<sql><title>票据分类</title><value>select code, name, ''InvoicePrint'' + code appcode from T_Bas_code_detail where classid = 112 order by orderno, code</value></sql>', 1),
  ('Invoices_Formula_SG', 'SG', 'Invoices_Formula', '票据公式',
   '<sql><title>票据公式</title><value>select f.code, f.name, f.seqno, dbo.f_FormulaFeeClassIds(f.code) Formula, dbo.f_FormulaFeeClassNames(f.code) FormulaName from t_sys_Formula f where f.type = 2 and f.pcode = ''#Invoices#'' order by f.seqno, f.code</value></sql>', 1),
  ('Invoice_FeeClass_SG', 'SG', 'Invoice_FeeClass', '费用分类',
   '<sql><title>费用分类</title><value>select id, name from T_Bas_Fee_Class where state = 0 and charindex('','' + cast(id as varchar(20)) + '','', '',#FeeClassIdList#,'') = 0</value><dynamic prepend="and"><param property="condition!=@null" prepend="and">name like ''%#condition#%''</param></dynamic><value> order by id</value></sql>', 1),
  ('Invoice_NotFeeClass_SQl', 'SQl', 'Invoice_NotFeeClass', '未设置的费用分类',
   '<sql><title>未设置的费用分类</title><value>select dbo.f_FeeClassIdsNotIn(''#FeeClassIdList#'') id</value></sql>', 1);

delete from t_sys_DataDict where t_DisplayName in ('Invoices_Class', 'Invoices_Formula', 'Invoices_Fee');
insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('Invoices_Class', 'Invoices_Class', 1, 10, 'code', 'varchar', '', '50', '', '', '', '编号', '2', '', '', '', '0', '', '', 10, '编号', '0', '50', '2'),
  ('Invoices_Class', 'Invoices_Class', 2, 20, 'name', 'nvarchar', '', '170', '', '', '', '票据分类', '2', '', '', '', '0', '', '', 20, '票据分类', '0', '170', '2'),
  ('Invoices_Class', 'Invoices_Class', 3, 30, 'appcode', 'varchar', '', '0', '', '', '', '打印代码', '-1', '', '', '', '0', '', '', 30, '打印代码', '0', '0', '-1'),
  ('Invoices_Formula', 'Invoices_Formula', 1, 10, 'seqno', 'int', '', '50', '', '', '', '序号', '1', '', '', '', '1', '', '', 10, '序号', '1', '50', '1'),
  ('Invoices_Formula', 'Invoices_Formula', 2, 20, 'name', 'nvarchar', '50', '140', '', '', '', '名称', '1', '', '', '', '0', '', '', 20, '名称', '0', '140', '1'),
  ('Invoices_Formula', 'Invoices_Formula', 3, 30, 'FormulaName', 'nvarchar', '', '380', '', '', '', '费用分类', '2', '', '', '', '0', '', '', 30, '费用分类', '0', '380', '2'),
  ('Invoices_Formula', 'Invoices_Formula', 4, 40, 'Formula', 'varchar', '', '0', '', '', '', '分类ID', '-1', '', '', '', '0', '', '', 40, '分类ID', '0', '0', '-1'),
  ('Invoices_Formula', 'Invoices_Formula', 5, 50, 'code', 'varchar', '', '0', '', '', '', '公式号', '-1', '', '', '', '0', '', '', 50, '公式号', '0', '0', '-1'),
  ('Invoices_Fee', 'Invoices_Fee', 1, 10, 'id', 'bigint', '', '50', '', '', '', 'ID', '2', '', '', '', '0', '', '', 10, 'ID', '0', '50', '2'),
  ('Invoices_Fee', 'Invoices_Fee', 2, 20, 'name', 'nvarchar', '', '200', '', '', '', '费用分类', '2', '', '', '', '0', '', '', 20, '费用分类', '0', '200', '2');

insert or ignore into t_sys_Formula(code, PCode, name, groupNo, type, seqno, sysFlag, listFlag) values
  ('8513101', '11', '药品费', 0, 2, 1, 1, 0),
  ('8513102', '11', '检查治疗费', 0, 2, 2, 1, 0),
  ('8513103', '11', '床位护理费', 0, 2, 3, 1, 0);
insert into t_sys_Formula_param(FormulaCode, feeClassID, type, itemID)
  select v.c, v.f, '2', 0 from (select '8513101' c, 1 f union all select '8513101', 2
    union all select '8513101', 3 union all select '8513102', 4 union all select '8513102', 5
    union all select '8513103', 6 union all select '8513103', 8) v
  where not exists (select 1 from t_sys_Formula_param p where p.FormulaCode = v.c and p.feeClassID = v.f);

insert or ignore into t_sys_app_master(id, appcode, code, name, printName, DictPCode, DetailPCode,
    DetailIDList, type, orderno) values
  ('InvoicePrint11_1', 'InvoicePrint11', '1', '住院结算票据(格式一)', '收据.fr3', '', 'InvoicePrintSql', '', 0, 1),
  ('InvoicePrint12_1', 'InvoicePrint12', '1', '住院结算票据(格式二)', '收据.fr3', '', 'InvoicePrintSql', '', 0, 1);
insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('InvoicePrintSql_1', '1', 'InvoicePrintSql', '票据公式金额',
   '<sql><title>票据公式金额</title><value>select f.name, f.seqno from t_sys_Formula f where f.type = 2 order by f.seqno</value></sql>', 1);

insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag) values
  (1, 80131000, 1), (3, 80131000, 1);
