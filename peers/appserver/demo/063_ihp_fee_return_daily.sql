-- Fee return and automatic daily fees "自动扣费" (80409000): the mark of
-- a daily-fee head's day, the day numbers the missed-day list counts with, the templates,
-- dictionaries, code lists, parameters, document numbers, print styles and rights.

-- A daily-fee head (sflag 3) keeps the day it charges; the day counts as charged while the
-- head has charged lines (a void moves them to state 2 and the day is missed again).
alter table T_Ihp_Advice add column autofeedate varchar(10);
create index if not exists ix_ihp_advice_autofee on T_Ihp_Advice(inid, autofeedate);
alter table T_Ihp_Advice add column ischarged int not null default 0;
alter table T_Ihp_Inhospital add column alertamt numeric(18,2) not null default 0;
alter table T_Ihp_Inhospital add column useamt money not null default 0;

-- Day offsets 0..999 from the admission day.
create table if not exists t_ihp_day_no (n int primary key);
insert or ignore into t_ihp_day_no(n)
  select a.n * 100 + b.n * 10 + c.n from
    (select 0 n union all select 1 union all select 2 union all select 3 union all select 4
     union all select 5 union all select 6 union all select 7 union all select 8
     union all select 9) a,
    (select 0 n union all select 1 union all select 2 union all select 3 union all select 4
     union all select 5 union all select 6 union all select 7 union all select 8
     union all select 9) b,
    (select 0 n union all select 1 union all select 2 union all select 3 union all select 4
     union all select 5 union all select 6 union all select 7 union all select 8
     union all select 9) c;

-- Condition types of fee return (82), deposit mode of supplementary charges (91: 0 none,
-- 1 warn, 2 forbid; the row kept by name), return reasons (1100).
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, orderno) values
  (82, '0', '按处方', '', '', 1),
  (82, '1', '按费用种类', '', '', 2),
  (82, '2', '按病人', '', '', 3),
  (82, '3', '按项目汇总', '', '', 4),
  (1100, '1', '医嘱取消', '', '', 1),
  (1100, '2', '计费错误', '', '', 2),
  (1100, '3', '病人拒绝', '', '', 3);

-- System parameters: 85 the list's extension flag, 93 the other missed-day list.
insert into T_Bas_code_detail(classid, code, name, value, memo, orderno)
  select 2, '85', '退费明细扩展', '1', '', 85 where not exists (select 1 from T_Bas_code_detail where classid = 2 and code = '85');
insert into T_Bas_code_detail(classid, code, name, value, memo, orderno)
  select 2, '93', '漏扣清单按床位日', '1', '', 93 where not exists (select 1 from T_Bas_code_detail where classid = 2 and code = '93');

-- Return document numbers.
insert or ignore into t_sys_ListCode(appCode, name, prefix, noLength) values
  ('80402001', '住院退费', 'TF', 4);

insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('PrescriptionManagement_Return', 'PrescriptionManagement_Return', 1, 10, 'code', 'varchar', '', '110', '', '', '', '处方号', '2', '', '', '', '0', '', '', 10, '处方号', '0', '110', '2'),
  ('PrescriptionManagement_Return', 'PrescriptionManagement_Return', 2, 20, 'name', 'varchar', '', '160', '', '', '', '项目名称', '2', '', '', '', '0', '', '', 20, '项目名称', '0', '160', '2'),
  ('PrescriptionManagement_Return', 'PrescriptionManagement_Return', 3, 30, 'spec', 'varchar', '', '80', '', '', '', '规格', '2', '', '', '', '0', '', '', 30, '规格', '0', '80', '2'),
  ('PrescriptionManagement_Return', 'PrescriptionManagement_Return', 4, 40, 'unit', 'varchar', '', '50', '', '', '', '单位', '2', '', '', '', '0', '', '', 40, '单位', '0', '50', '2'),
  ('PrescriptionManagement_Return', 'PrescriptionManagement_Return', 5, 50, 'uprice', 'numeric', '', '70', '4', '', '', '单价', '2', '', '', '', '1', '', '', 50, '单价', '1', '70', '2'),
  ('PrescriptionManagement_Return', 'PrescriptionManagement_Return', 6, 60, 'returnqt', 'numeric', '', '70', '2', '', '', '可退数量', '2', '', '', '', '1', '', '', 60, '可退数量', '1', '70', '2'),
  ('PrescriptionManagement_Return', 'PrescriptionManagement_Return', 7, 70, 'qt', 'numeric', '', '70', '2', '', '', '退费数量', '1', '', '', '', '1', '', '', 70, '退费数量', '1', '70', '1'),
  ('PrescriptionManagement_Return', 'PrescriptionManagement_Return', 8, 80, 'rtAmt', 'numeric', '', '80', '2', '', '', '退费金额', '2', '', '', '', '1', '', '', 80, '退费金额', '1', '80', '2'),
  ('PrescriptionManagement_Return', 'PrescriptionManagement_Return', 9, 90, 'realamt', 'numeric', '', '80', '2', '', '', '实退金额', '2', '', '', '', '1', '', '', 90, '实退金额', '1', '80', '2'),
  ('PrescriptionManagement_Return', 'PrescriptionManagement_Return', 10, 100, 'Discount', 'numeric', '', '60', '4', '', '', '折扣', '2', '', '', '', '1', '', '', 100, '折扣', '1', '60', '2'),
  ('PrescriptionManagement_Return', 'PrescriptionManagement_Return', 11, 110, 'feeclass', 'varchar', '', '80', '', '', '', '费用种类', '2', '', '', '', '0', '', '', 110, '费用种类', '0', '80', '2'),
  ('PrescriptionManagement_Return', 'PrescriptionManagement_Return', 12, 120, 'chargetime', 'varchar', '', '130', '', '', '', '收费时间', '2', '', '', '', '0', '', '', 120, '收费时间', '0', '130', '2'),
  ('PrescriptionManagement_Return', 'PrescriptionManagement_Return', 13, 130, 'id', 'varchar', '', '0', '', '', '', 'id', '0', '', '', '', '0', '', '', 130, 'id', '0', '0', '0'),
  ('PrescriptionManagement_Return', 'PrescriptionManagement_Return', 14, 140, 'itemid', 'varchar', '', '0', '', '', '', 'itemid', '0', '', '', '', '0', '', '', 140, 'itemid', '0', '0', '0'),
  ('PrescriptionManagement_Return', 'PrescriptionManagement_Return', 15, 150, 'adtype', 'varchar', '', '0', '', '', '', 'adtype', '0', '', '', '', '0', '', '', 150, 'adtype', '0', '0', '0'),
  ('PrescriptionManagement_Return', 'PrescriptionManagement_Return', 16, 160, 'feeclassid', 'varchar', '', '0', '', '', '', 'feeclassid', '0', '', '', '', '0', '', '', 160, 'feeclassid', '0', '0', '0'),
  ('PrescriptionManagement_Return', 'PrescriptionManagement_Return', 17, 170, 'unitid', 'varchar', '', '0', '', '', '', 'unitid', '0', '', '', '', '0', '', '', 170, 'unitid', '0', '0', '0'),
  ('PrescriptionManagement_Return', 'PrescriptionManagement_Return', 18, 180, 'packingratio', 'numeric', '', '0', '4', '', '', 'packingratio', '0', '', '', '', '1', '', '', 180, 'packingratio', '1', '0', '0'),
  ('PrescriptionManagement_ReturnSum', 'PrescriptionManagement_ReturnSum', 1, 10, 'name', 'varchar', '', '160', '', '', '', '项目名称', '2', '', '', '', '0', '', '', 10, '项目名称', '0', '160', '2'),
  ('PrescriptionManagement_ReturnSum', 'PrescriptionManagement_ReturnSum', 2, 20, 'spec', 'varchar', '', '80', '', '', '', '规格', '2', '', '', '', '0', '', '', 20, '规格', '0', '80', '2'),
  ('PrescriptionManagement_ReturnSum', 'PrescriptionManagement_ReturnSum', 3, 30, 'unit', 'varchar', '', '50', '', '', '', '单位', '2', '', '', '', '0', '', '', 30, '单位', '0', '50', '2'),
  ('PrescriptionManagement_ReturnSum', 'PrescriptionManagement_ReturnSum', 4, 40, 'uprice', 'numeric', '', '70', '4', '', '', '单价', '2', '', '', '', '1', '', '', 40, '单价', '1', '70', '2'),
  ('PrescriptionManagement_ReturnSum', 'PrescriptionManagement_ReturnSum', 5, 50, 'returnqt', 'numeric', '', '70', '2', '', '', '可退数量', '2', '', '', '', '1', '', '', 50, '可退数量', '1', '70', '2'),
  ('PrescriptionManagement_ReturnSum', 'PrescriptionManagement_ReturnSum', 6, 60, 'qt', 'numeric', '', '70', '2', '', '', '退费数量', '1', '', '', '', '1', '', '', 60, '退费数量', '1', '70', '1'),
  ('PrescriptionManagement_ReturnSum', 'PrescriptionManagement_ReturnSum', 7, 70, 'rtAmt', 'numeric', '', '80', '2', '', '', '退费金额', '2', '', '', '', '1', '', '', 70, '退费金额', '1', '80', '2'),
  ('PrescriptionManagement_ReturnSum', 'PrescriptionManagement_ReturnSum', 8, 80, 'realamt', 'numeric', '', '80', '2', '', '', '实退金额', '2', '', '', '', '1', '', '', 80, '实退金额', '1', '80', '2'),
  ('PrescriptionManagement_ReturnSum', 'PrescriptionManagement_ReturnSum', 9, 90, 'Discount', 'numeric', '', '60', '4', '', '', '折扣', '2', '', '', '', '1', '', '', 90, '折扣', '1', '60', '2'),
  ('PrescriptionManagement_ReturnSum', 'PrescriptionManagement_ReturnSum', 10, 100, 'feeclass', 'varchar', '', '80', '', '', '', '费用种类', '2', '', '', '', '0', '', '', 100, '费用种类', '0', '80', '2'),
  ('PrescriptionManagement_ReturnSum', 'PrescriptionManagement_ReturnSum', 11, 110, 'itemid', 'varchar', '', '0', '', '', '', 'itemid', '0', '', '', '', '0', '', '', 110, 'itemid', '0', '0', '0'),
  ('PrescriptionManagement_ReturnSum', 'PrescriptionManagement_ReturnSum', 12, 120, 'adtype', 'varchar', '', '0', '', '', '', 'adtype', '0', '', '', '', '0', '', '', 120, 'adtype', '0', '0', '0'),
  ('PrescriptionManagement_ReturnSum', 'PrescriptionManagement_ReturnSum', 13, 130, 'feeclassid', 'varchar', '', '0', '', '', '', 'feeclassid', '0', '', '', '', '0', '', '', 130, 'feeclassid', '0', '0', '0'),
  ('PrescriptionManagement_ReturnSum', 'PrescriptionManagement_ReturnSum', 14, 140, 'unitid', 'varchar', '', '0', '', '', '', 'unitid', '0', '', '', '', '0', '', '', 140, 'unitid', '0', '0', '0'),
  ('PrescriptionManagement_ReturnSum', 'PrescriptionManagement_ReturnSum', 15, 150, 'packingratio', 'numeric', '', '0', '4', '', '', 'packingratio', '0', '', '', '', '1', '', '', 150, 'packingratio', '1', '0', '0'),
  ('fAutoFeeViewCharge', 'fAutoFeeViewCharge', 1, 10, 'code', 'varchar', '', '110', '', '', '', '单据号', '2', '', '', '', '0', '', '', 10, '单据号', '0', '110', '2'),
  ('fAutoFeeViewCharge', 'fAutoFeeViewCharge', 2, 20, 'patname', 'varchar', '', '80', '', '', '', '姓名', '2', '', '', '', '0', '', '', 20, '姓名', '0', '80', '2'),
  ('fAutoFeeViewCharge', 'fAutoFeeViewCharge', 3, 30, 'incode', 'varchar', '', '90', '', '', '', '住院号', '2', '', '', '', '0', '', '', 30, '住院号', '0', '90', '2'),
  ('fAutoFeeViewCharge', 'fAutoFeeViewCharge', 4, 40, 'wardname', 'varchar', '', '80', '', '', '', '病区', '2', '', '', '', '0', '', '', 40, '病区', '0', '80', '2'),
  ('fAutoFeeViewCharge', 'fAutoFeeViewCharge', 5, 50, 'InhospitalDate', 'varchar', '', '90', '', '', '', '费用日期', '2', '', '', '', '0', '', '', 50, '费用日期', '0', '90', '2'),
  ('fAutoFeeViewCharge', 'fAutoFeeViewCharge', 6, 60, 'sumamt', 'numeric', '', '80', '2', '', '', '金额', '2', '', '', '', '1', '', '', 60, '金额', '1', '80', '2'),
  ('fAutoFeeViewCharge', 'fAutoFeeViewCharge', 7, 70, 'opttime', 'varchar', '', '130', '', '', '', '扣费时间', '2', '', '', '', '0', '', '', 70, '扣费时间', '0', '130', '2'),
  ('fAutoFeeViewCharge', 'fAutoFeeViewCharge', 8, 80, 'id', 'varchar', '', '0', '', '', '', 'id', '0', '', '', '', '0', '', '', 80, 'id', '0', '0', '0'),
  ('fAutoFeeViewCharge', 'fAutoFeeViewCharge', 9, 90, 'advexeid', 'varchar', '', '0', '', '', '', 'advexeid', '0', '', '', '', '0', '', '', 90, 'advexeid', '0', '0', '0'),
  ('fAutoFeeViewCharge', 'fAutoFeeViewCharge', 10, 100, 'inid', 'varchar', '', '0', '', '', '', 'inid', '0', '', '', '', '0', '', '', 100, 'inid', '0', '0', '0'),
  ('fAutoFeeViewDate', 'fAutoFeeViewDate', 1, 10, 'patname', 'varchar', '', '80', '', '', '', '姓名', '2', '', '', '', '0', '', '', 10, '姓名', '0', '80', '2'),
  ('fAutoFeeViewDate', 'fAutoFeeViewDate', 2, 20, 'incode', 'varchar', '', '90', '', '', '', '住院号', '2', '', '', '', '0', '', '', 20, '住院号', '0', '90', '2'),
  ('fAutoFeeViewDate', 'fAutoFeeViewDate', 3, 30, 'wardname', 'varchar', '', '80', '', '', '', '病区', '2', '', '', '', '0', '', '', 30, '病区', '0', '80', '2'),
  ('fAutoFeeViewDate', 'fAutoFeeViewDate', 4, 40, 'bedno', 'varchar', '', '50', '', '', '', '床号', '2', '', '', '', '0', '', '', 40, '床号', '0', '50', '2'),
  ('fAutoFeeViewDate', 'fAutoFeeViewDate', 5, 50, 'InhospitalDate', 'varchar', '', '90', '', '', '', '漏扣日期', '2', '', '', '', '0', '', '', 50, '漏扣日期', '0', '90', '2'),
  ('fAutoFeeViewDate', 'fAutoFeeViewDate', 6, 60, 'sumamt', 'numeric', '', '80', '2', '', '', '金额', '2', '', '', '', '1', '', '', 60, '金额', '1', '80', '2'),
  ('fAutoFeeViewDate', 'fAutoFeeViewDate', 7, 70, 'inid', 'varchar', '', '0', '', '', '', 'inid', '0', '', '', '', '0', '', '', 70, 'inid', '0', '0', '0'),
  ('AutoFeeList', 'AutoFeeList', 1, 10, 'name', 'varchar', '', '140', '', '', '', '项目名称', '2', '', '', '', '0', '', '', 10, '项目名称', '0', '140', '2'),
  ('AutoFeeList', 'AutoFeeList', 2, 20, 'qt', 'numeric', '', '60', '2', '', '', '数量', '2', '', '', '', '1', '', '', 20, '数量', '1', '60', '2'),
  ('AutoFeeList', 'AutoFeeList', 3, 30, 'uprice', 'numeric', '', '70', '4', '', '', '单价', '2', '', '', '', '1', '', '', 30, '单价', '1', '70', '2'),
  ('AutoFeeList', 'AutoFeeList', 4, 40, 'amount', 'numeric', '', '80', '2', '', '', '金额', '2', '', '', '', '1', '', '', 40, '金额', '1', '80', '2'),
  ('AutoFeeList', 'AutoFeeList', 5, 50, 'feeclass', 'varchar', '', '80', '', '', '', '费用种类', '2', '', '', '', '0', '', '', 50, '费用种类', '0', '80', '2'),
  ('AutoFeeSum', 'AutoFeeSum', 1, 10, 'name', 'varchar', '', '140', '', '', '', '项目名称', '2', '', '', '', '0', '', '', 10, '项目名称', '0', '140', '2'),
  ('AutoFeeSum', 'AutoFeeSum', 2, 20, 'qt', 'numeric', '', '60', '2', '', '', '数量', '2', '', '', '', '1', '', '', 20, '数量', '1', '60', '2'),
  ('AutoFeeSum', 'AutoFeeSum', 3, 30, 'amount', 'numeric', '', '80', '2', '', '', '金额', '2', '', '', '', '1', '', '', 30, '金额', '1', '80', '2'),
  ('AutoFeeClass', 'AutoFeeClass', 1, 10, 'feeclass', 'varchar', '', '120', '', '', '', '费用种类', '2', '', '', '', '0', '', '', 10, '费用种类', '0', '120', '2'),
  ('AutoFeeClass', 'AutoFeeClass', 2, 20, 'amount', 'numeric', '', '80', '2', '', '', '金额', '2', '', '', '', '1', '', '', 20, '金额', '1', '80', '2');

-- The patient card of fee return is the charge entry's.
insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno)
  select 'fmPricingReturn_InpatientInfo', 'InpatientInfo', 'fmPricingReturn', '退费病人信息', content, 1
  from t_sys_app_detail where id = 'fmPricing_InpatientInfo';

insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('fIhpRecipeReturn_detail', 'detail', 'fIhpRecipeReturn', '可退费明细',
   '<sql><value>select ex.id, ex.advexeid, ex.code, ex.itemid, ex.type adtype, ex.feeclassid, fc.name feeclass, ex.unit unitid, ex.unit, ex.packingratio, ex.uprice, ex.discount Discount, ex.qt + ex.returnqt returnqt, '''' qt, 0 rtAmt, 0 realamt, coalesce(c.name, f.name) name, coalesce(c.speccode, f.spec) spec, convert(varchar(19), ex.chargetime, 120) chargetime from T_Ihp_Advice_Exe ex left join T_Bas_Commodities_Dict c on ex.type = 0 and c.id = ex.itemid left join T_Bas_Fee_Dict f on ex.type = 1 and f.id = ex.itemid left join T_Bas_Fee_Class fc on fc.id = ex.feeclassid where ex.inid = #inid# and ex.state = 1 and ex.ybAllowReturn = 0 and ex.qt + ex.returnqt &gt; 0 and (ex.ownerid = 0 or ex.ownerid is null)</value><dynamic prepend="and"><param property="advExeID!=@null">ex.advexeid = #advExeID#</param></dynamic><dynamic prepend="and"><param property="feeclassid!=@null">ex.feeclassid = #feeclassid#</param></dynamic><value>order by ex.chargetime desc, ex.id desc</value></sql>', 1),
  ('fIhpRecipeReturn_summary', 'summary', 'fIhpRecipeReturn', '可退费项目汇总',
   '<sql><value>select ex.itemid, ex.type adtype, ex.feeclassid, max(fc.name) feeclass, ex.unit unitid, ex.unit, ex.packingratio, ex.uprice, ex.discount Discount, sum(ex.qt + ex.returnqt) returnqt, '''' qt, 0 rtAmt, 0 realamt, max(coalesce(c.name, f.name)) name, max(coalesce(c.speccode, f.spec)) spec from T_Ihp_Advice_Exe ex left join T_Bas_Commodities_Dict c on ex.type = 0 and c.id = ex.itemid left join T_Bas_Fee_Dict f on ex.type = 1 and f.id = ex.itemid left join T_Bas_Fee_Class fc on fc.id = ex.feeclassid where ex.inid = #inid# and ex.state = 1 and ex.ybAllowReturn = 0 and ex.qt + ex.returnqt &gt; 0 and (ex.ownerid = 0 or ex.ownerid is null)</value><dynamic prepend="and"><param property="itemid!=@null">ex.itemid = #itemid#</param></dynamic><value>group by ex.itemid, ex.type, ex.feeclassid, ex.unit, ex.packingratio, ex.uprice, ex.discount</value></sql>', 2),
  ('fIhpRecipeReturn_code', 'code', 'fIhpRecipeReturn', '按处方',
   '<sql><value>select ex.advexeid, max(ex.code) code, max(convert(varchar(19), ex.chargetime, 120)) chargetime from T_Ihp_Advice_Exe ex where ex.inid = #inid# and ex.state = 1 and ex.sflag &lt;&gt; 4 and ex.qt + ex.returnqt &gt; 0</value><dynamic prepend="and"><param property="condition!=@null">ex.code like ''%#condition#%''</param></dynamic><value>group by ex.advexeid order by max(ex.chargetime) desc</value></sql>', 3),
  ('fIhpRecipeReturn_Itme', 'Itme', 'fIhpRecipeReturn', '按费用种类',
   '<sql><value>select ex.feeclassid, max(fc.id) code, max(fc.name) name from T_Ihp_Advice_Exe ex left join T_Bas_Fee_Class fc on fc.id = ex.feeclassid where ex.inid = #inid# and ex.state = 1 and ex.sflag &lt;&gt; 4 and ex.qt + ex.returnqt &gt; 0</value><dynamic prepend="and"><param property="condition!=@null">fc.name like ''%#condition#%''</param></dynamic><value>group by ex.feeclassid</value></sql>', 4),
  ('fIhpRecipeReturn_ItemSum', 'ItemSum', 'fIhpRecipeReturn', '按项目汇总',
   '<sql><value>select ex.itemid, max(coalesce(c.code, f.code)) code, max(coalesce(c.name, f.name)) name from T_Ihp_Advice_Exe ex left join T_Bas_Commodities_Dict c on ex.type = 0 and c.id = ex.itemid left join T_Bas_Fee_Dict f on ex.type = 1 and f.id = ex.itemid where ex.inid = #inid# and ex.state = 1 and ex.sflag &lt;&gt; 4 and ex.qt + ex.returnqt &gt; 0</value><dynamic prepend="and"><param property="condition!=@null">coalesce(c.name, f.name) like ''%#condition#%''</param></dynamic><value>group by ex.itemid</value></sql>', 5),
  ('fAutoFeeView_AutoFee', 'AutoFee', 'fAutoFeeView', '已扣床位费',
   '<sql><value>select a.id, max(ex.advexeid) advexeid, max(ex.code) code, a.inid, max(p.name) patname, max(i.incode) incode, max(w.name) wardname, a.autofeedate InhospitalDate, sum(ex.realamt) sumamt, max(convert(varchar(19), ex.chargetime, 120)) opttime from T_Ihp_Advice a join T_Ihp_Advice_Exe ex on ex.adviceid = a.id and ex.state = 1 and ex.sflag &lt;&gt; 4 join T_Ihp_Inhospital i on i.id = a.inid left join t_cli_patient p on p.id = i.patientid left join T_Ihp_Ward w on w.id = i.wardid where a.sflag = ''3'' and a.ischarged = 1 and a.state = ''1'' and i.wardid in (select wardId from t_ihp_user_ward where userId = #userid#)</value><dynamic prepend="and"><param property="Wardid!=@null">i.wardid = #Wardid#</param></dynamic><dynamic prepend="and"><param property="sdate!=@null">ex.chargetime &gt;= ''#sdate#''</param></dynamic><dynamic prepend="and"><param property="edate!=@null">ex.chargetime &lt;= ''#edate#''</param></dynamic><dynamic prepend="and"><param property="condition!=@null">(i.incode like ''%#condition#%'' or p.name like ''%#condition#%'')</param></dynamic><value>group by a.id, a.inid, a.autofeedate order by a.autofeedate desc, a.id desc</value></sql>', 2),
  ('fAutoFeeView_AutoFeeDateDCY', 'AutoFeeDateDCY', 'fAutoFeeView', '未扣床位费日期(床位日)', '', 3),
  ('AutoFeeDetail_AutoFeeList', 'AutoFeeList', 'AutoFeeDetail', '费用清单',
   '<sql><value>select coalesce(c.name, f.name) name, ex.qt, ex.uprice, ex.realamt amount, fc.name feeclass from T_Ihp_Advice_Exe ex left join T_Bas_Commodities_Dict c on ex.type = 0 and c.id = ex.itemid left join T_Bas_Fee_Dict f on ex.type = 1 and f.id = ex.itemid left join T_Bas_Fee_Class fc on fc.id = ex.feeclassid where ex.adviceid = #adviceid# and ex.state = #state# order by ex.seqno</value></sql>', 1),
  ('AutoFeeDetail_AutoFeeSum', 'AutoFeeSum', 'AutoFeeDetail', '费用汇总',
   '<sql><value>select max(coalesce(c.name, f.name)) name, sum(ex.qt) qt, sum(ex.realamt) amount from T_Ihp_Advice_Exe ex left join T_Bas_Commodities_Dict c on ex.type = 0 and c.id = ex.itemid left join T_Bas_Fee_Dict f on ex.type = 1 and f.id = ex.itemid where ex.adviceid = #adviceid# and ex.state = #state# group by ex.itemid, ex.type</value></sql>', 2),
  ('AutoFeeDetail_AutoFeeClass', 'AutoFeeClass', 'AutoFeeDetail', '费用种类',
   '<sql><value>select max(fc.name) feeclass, sum(ex.realamt) amount from T_Ihp_Advice_Exe ex left join T_Bas_Fee_Class fc on fc.id = ex.feeclassid where ex.adviceid = #adviceid# and ex.state = #state# group by ex.feeclassid</value></sql>', 3),
  ('AutoFeeNotCharge_AutoFeeList', 'AutoFeeList', 'AutoFeeNotCharge', '费用清单',
   '<sql><value>select f.name, bp.num qt, bp.uprice, bp.num * bp.uprice amount, fc.name feeclass from T_Ihp_Inhospital i join T_Ihp_Bed b on b.id = i.bedid join T_Ihp_Bed_Price bp on bp.bedrankid = b.bedrankid left join T_Bas_Fee_Dict f on f.id = bp.freeid left join T_Bas_Fee_Class fc on fc.id = f.feeclassid where i.id = #inid# order by bp.id</value></sql>', 1),
  ('AutoFeeNotCharge_AutoFeeSum', 'AutoFeeSum', 'AutoFeeNotCharge', '费用汇总',
   '<sql><value>select f.name, sum(bp.num) qt, sum(bp.num * bp.uprice) amount from T_Ihp_Inhospital i join T_Ihp_Bed b on b.id = i.bedid join T_Ihp_Bed_Price bp on bp.bedrankid = b.bedrankid left join T_Bas_Fee_Dict f on f.id = bp.freeid where i.id = #inid# group by f.id, f.name</value></sql>', 2),
  ('AutoFeeNotCharge_AutoFeeClass', 'AutoFeeClass', 'AutoFeeNotCharge', '费用种类',
   '<sql><value>select fc.name feeclass, sum(bp.num * bp.uprice) amount from T_Ihp_Inhospital i join T_Ihp_Bed b on b.id = i.bedid join T_Ihp_Bed_Price bp on bp.bedrankid = b.bedrankid left join T_Bas_Fee_Dict f on f.id = bp.freeid left join T_Bas_Fee_Class fc on fc.id = f.feeclassid where i.id = #inid# group by fc.name</value></sql>', 3),
  ('IhpRecipePrintSql_1', '1', 'IhpRecipePrintSql', '住院退费单',
   '<sql><title>住院退费单</title><value>select ex.code 退费单号, p.name 姓名, coalesce(c.name, f.name) 项目名称, ex.qt 数量, ex.unit 单位, ex.uprice 单价, ex.rtamt 金额, ex.realamt 实收金额 from T_Ihp_Advice_Exe ex left join t_cli_patient p on p.id = ex.patientid left join T_Bas_Commodities_Dict c on ex.type = 0 and c.id = ex.itemid left join T_Bas_Fee_Dict f on ex.type = 1 and f.id = ex.itemid where ex.sflag = 4 and ex.advexeid = #advexeid# order by ex.seqno</value></sql>', 1),
  ('fAutoFeeViewPrintSql_1', '1', 'fAutoFeeViewPrintSql', '床位费清单',
   '<sql><title>床位费清单</title><value>select coalesce(c.name, f.name) 项目名称, ex.qt 数量, ex.uprice 单价, ex.realamt 金额 from T_Ihp_Advice_Exe ex left join T_Bas_Commodities_Dict c on ex.type = 0 and c.id = ex.itemid left join T_Bas_Fee_Dict f on ex.type = 1 and f.id = ex.itemid where ex.adviceid = #adviceid# and ex.state = 1 order by ex.seqno</value></sql>', 1);

-- The missed days by bed day (system parameter 93 at 1): every day from the admission day up
-- to yesterday of a stay in a bed with no charged daily-fee head of that day, filtered by
-- stay, ward, text and dates. "AutoFeeDate" keeps the pending daily-fee heads.
update t_sys_app_detail set content =
   '<sql><value>select i.id inid, p.name patname, i.incode, w.name wardname, b.bedno, convert(varchar(10), dateadd(day, n.n, i.indate), 120) InhospitalDate, (select sum(bp.num * bp.uprice) from T_Ihp_Bed_Price bp where bp.bedrankid = b.bedrankid) sumamt from T_Ihp_Inhospital i join T_Ihp_Bed b on b.id = i.bedid join t_ihp_day_no n on n.n &lt; datediff(day, i.indate, getdate()) left join t_cli_patient p on p.id = i.patientid left join T_Ihp_Ward w on w.id = i.wardid where i.state = 1 and not exists (select 1 from T_Ihp_Advice a join T_Ihp_Advice_Exe ax on ax.adviceid = a.id and ax.state = 1 and ax.sflag &lt;&gt; 4 where a.inid = i.id and a.sflag = ''3'' and a.autofeedate = convert(varchar(10), dateadd(day, n.n, i.indate), 120))</value><dynamic prepend="and"><param property="inid!=@null">i.id = #inid#</param></dynamic><dynamic prepend="and"><param property="userid!=@null">i.wardid in (select wardId from t_ihp_user_ward where userId = #userid#)</param></dynamic><dynamic prepend="and"><param property="Wardid!=@null">i.wardid = #Wardid#</param></dynamic><dynamic prepend="and"><param property="sdate!=@null">convert(varchar(10), dateadd(day, n.n, i.indate), 120) &gt;= substring(''#sdate#'', 1, 10)</param></dynamic><dynamic prepend="and"><param property="edate!=@null">convert(varchar(10), dateadd(day, n.n, i.indate), 120) &lt;= substring(''#edate#'', 1, 10)</param></dynamic><dynamic prepend="and"><param property="condition!=@null">(i.incode like ''%#condition#%'' or p.name like ''%#condition#%'')</param></dynamic><value>order by i.id, n.n</value></sql>'
  where id = 'fAutoFeeView_AutoFeeDateDCY';

-- Print styles.
insert or ignore into t_sys_app_master(id, appcode, code, name, printName, DictPCode, DetailPCode,
    DetailIDList, type, orderno) values
  ('IhpRecipePrint_1', 'IhpRecipePrint', '1', '住院退费单', '住院处方.fr3', '', 'IhpRecipePrintSql', '', 0, 1),
  ('fAutoFeeViewPrint_1', 'fAutoFeeViewPrint', '1', '床位费清单', '住院处方.fr3', '', 'fAutoFeeViewPrintSql', '', 0, 1);

-- The daily-fee window under the inpatient folder (a menu window).
insert or ignore into t_sys_privilege(id, code, name, parentid, pcode, appcode, orderno, type) values
  (80409000, 80409000, '自动扣费', 80200000, 80200000, 'IHP', 55, 1);
insert or ignore into t_sys_privilege_menu(id, type) values (80409000, 1);
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag) values
  (1, 80409000, 1), (3, 80409000, 1);
