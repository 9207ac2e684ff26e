-- The nurse's charges per administration route: the schemes of T_Bas_Inject_Price (two
-- routes of the demo), the charge dialog's templates and columns, the item lookup, the
-- nurse station's re-pricing template, and the doctor's execution list carrying the
-- skin-test flag and record of each line.

create table if not exists T_Bas_Inject_Price (
  id bigint primary key
);
alter table T_Bas_Inject_Price add column Injectcode varchar(20) not null default '';
alter table T_Bas_Inject_Price add column Injecttype int not null default 1;
alter table T_Bas_Inject_Price add column itemid bigint;
alter table T_Bas_Inject_Price add column qt numeric(18,4) not null default 1;
alter table T_Bas_Inject_Price add column memo nvarchar(200);
create index if not exists ix_bas_inject_price_route on T_Bas_Inject_Price(Injectcode, Injecttype);
alter table T_Ihp_Advice_Detail add column ischarged int not null default 0;
alter table T_Bas_Fee_Dict add column unit varchar(20) not null default '';
alter table T_Bas_Fee_Dict add column packingratio numeric(18,4) not null default 1;

insert or ignore into T_Bas_Fee_Dict(id, code, name, spec, feeclassid, uprice, pinyin) values
  (7201, 'F7201', '一次性输液器', '套', 5, 2.5, 'ycxsyq'),
  (7202, 'F7202', '肌肉注射费', '次', 5, 3, 'jrzsf');
insert or ignore into T_Bas_Inject_Price(id, Injectcode, Injecttype, itemid, qt) values
  (7201, '2', 1, 102, 1), (7202, '2', 1, 7201, 1), (7203, '3', 1, 7202, 1);

-- The dialog's proposal per group (one row per group of the marked lines): its current
-- nurse charges, else its route's scheme, else an empty row for the group.
insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('fNurInjectCharge_sg', 'sg', 'fNurInjectCharge', '给药途径计价',
   '<sql><title>给药途径计价</title><value>select p.name patname, d.groupno, d.usage Injectcode, ug.name usage, d.AdviceType type, case d.AdviceType when 1 then ''药品'' else ''项目'' end advicetype, c.ztMemo itemname, c.itemid, convert(varchar(20), c.qt) qt, convert(varchar(20), c.uprice) uprice, convert(varchar(20), round(c.qt * c.uprice, 2)) rtamt, c.unit unitcode, convert(varchar(20), c.packingRatio) packingratio from T_Ihp_Advice_Detail d join T_Ihp_Advice a on a.id = d.adviceid left join t_cli_patient p on p.id = a.patientid left join T_Bas_code_detail ug on ug.classid = 1102 and ug.code = d.usage join T_Ihp_Advice_Detail c on c.groupno = d.groupno and c.ischarged = 1 and c.seqno = 999 and c.state &lt;&gt; 5 where d.id in (select min(x.id) from T_Ihp_Advice_Detail x where x.ischarged = 0 and x.groupno in (select groupno from T_Ihp_Advice_Detail where charindex('','' + convert(varchar(20), id) + '','', '',#advicedetailid#,'') &gt; 0) group by x.groupno) union all select p.name, d.groupno, d.usage, ug.name, d.AdviceType, case d.AdviceType when 1 then ''药品'' else ''项目'' end, f.name, f.id, convert(varchar(20), pr.qt), convert(varchar(20), f.uprice), convert(varchar(20), round(pr.qt * f.uprice, 2)), f.unit, convert(varchar(20), f.packingratio) from T_Ihp_Advice_Detail d join T_Ihp_Advice a on a.id = d.adviceid left join t_cli_patient p on p.id = a.patientid left join T_Bas_code_detail ug on ug.classid = 1102 and ug.code = d.usage join T_Bas_Inject_Price pr on pr.Injectcode = d.usage and pr.Injecttype = d.AdviceType join T_Bas_Fee_Dict f on f.id = pr.itemid where d.id in (select min(x.id) from T_Ihp_Advice_Detail x where x.ischarged = 0 and x.groupno in (select groupno from T_Ihp_Advice_Detail where charindex('','' + convert(varchar(20), id) + '','', '',#advicedetailid#,'') &gt; 0) group by x.groupno) and not exists (select 1 from T_Ihp_Advice_Detail c where c.groupno = d.groupno and c.ischarged = 1 and c.seqno = 999 and c.state &lt;&gt; 5) union all select p.name, d.groupno, d.usage, ug.name, d.AdviceType, case d.AdviceType when 1 then ''药品'' else ''项目'' end, '''', null, '''', '''', '''', '''', '''' from T_Ihp_Advice_Detail d join T_Ihp_Advice a on a.id = d.adviceid left join t_cli_patient p on p.id = a.patientid left join T_Bas_code_detail ug on ug.classid = 1102 and ug.code = d.usage where d.id in (select min(x.id) from T_Ihp_Advice_Detail x where x.ischarged = 0 and x.groupno in (select groupno from T_Ihp_Advice_Detail where charindex('','' + convert(varchar(20), id) + '','', '',#advicedetailid#,'') &gt; 0) group by x.groupno) and not exists (select 1 from T_Ihp_Advice_Detail c where c.groupno = d.groupno and c.ischarged = 1 and c.seqno = 999 and c.state &lt;&gt; 5) and not exists (select 1 from T_Bas_Inject_Price pr where pr.Injectcode = d.usage and pr.Injecttype = d.AdviceType) order by 2</value></sql>', 1),
  -- A nurse charge line: the order line in the group (ischarged 1, seqno 999, checked like
  -- the group) and its charge line, on the pending execution sheet when it has one.
  ('fNurChargeInsert_fm', 'fm', 'fNurChargeInsert', '护士计价写入',
   '<sql><title>护士计价写入</title><value>insert into T_Ihp_Advice_Detail(id, adviceid, seqno, adviceSflag, type, ztMemo, feeclassid, AdviceType, qt, unit, packingRatio, usage, frequencyid, deptid, uprice, startdate, groupno, state, opterid, optdatetime, itemid, ischarged) values (#keyID#, (select max(adviceid) from T_Ihp_Advice_Detail where groupno = #groupno#), 999, (select max(adviceSflag) from T_Ihp_Advice_Detail where groupno = #groupno# and ischarged = 0), #type#, (select name from T_Bas_Fee_Dict where id = #itemid#), (select feeclassid from T_Bas_Fee_Dict where id = #itemid#), 2, #qt#, #unit#, #packingratio#, (select max(usage) from T_Ihp_Advice_Detail where groupno = #groupno# and ischarged = 0), (select max(frequencyid) from T_Ihp_Advice_Detail where groupno = #groupno# and ischarged = 0), (select max(deptid) from T_Ihp_Advice_Detail where groupno = #groupno# and ischarged = 0), #uprice#, (select min(startdate) from T_Ihp_Advice_Detail where groupno = #groupno# and ischarged = 0), #groupno#, 1, #opterid#, getdate(), #itemid#, 1)
insert into T_Ihp_Advice_Exe(id, advexeid, code, inid, patientid, adviceid, advicedetailid, seqno, AdviceType, type, itemid, feeclassid, qt, unit, packingratio, uprice, rtamt, realamt, discount, disamt, dwhid, deptid, state, sflag, executeflag, opttime, opterid) values (#exeID#, (select max(e.advexeid) from T_Ihp_Advice_Exe e join T_Ihp_Advice_Detail g on g.id = e.advicedetailid where g.groupno = #groupno# and g.ischarged = 0 and e.state = 0), (select max(e.code) from T_Ihp_Advice_Exe e join T_Ihp_Advice_Detail g on g.id = e.advicedetailid where g.groupno = #groupno# and g.ischarged = 0 and e.state = 0), (select a.inid from T_Ihp_Advice a where a.id = (select adviceid from T_Ihp_Advice_Detail where id = #keyID#)), (select a.patientid from T_Ihp_Advice a where a.id = (select adviceid from T_Ihp_Advice_Detail where id = #keyID#)), (select adviceid from T_Ihp_Advice_Detail where id = #keyID#), #keyID#, 999, 2, #type#, #itemid#, (select feeclassid from T_Bas_Fee_Dict where id = #itemid#), #qt#, #unit#, #packingratio#, #uprice#, #rtamt#, #rtamt#, 1, 0, (select max(deptid) from T_Ihp_Advice_Detail where groupno = #groupno# and ischarged = 0), (select max(deptid) from T_Ihp_Advice_Detail where groupno = #groupno# and ischarged = 0), 0, (select max(adviceSflag) from T_Ihp_Advice_Detail where groupno = #groupno# and ischarged = 0), 1, getdate(), #opterid#)</value></sql>', 1),
  ('fmNurChargeFee_SG', 'SG', 'fmNurChargeFee', '计价项目检索',
   '<sql><title>计价项目检索</title><value>select f.name itemname, f.id itemid, convert(varchar(20), f.uprice) uprice, f.unit unitcode, convert(varchar(20), f.packingratio) packingratio, f.code, f.spec from T_Bas_Fee_Dict f where f.state = 0</value><dynamic prepend="and"><param property="VALUES!=@null">(f.code like ''#VALUES#%'' or f.name like ''%#VALUES#%'' or f.pinyin like ''#VALUES#%'')</param></dynamic><value>order by f.code</value></sql>', 1),
  -- The nurse station re-pricing rows: order lines (Model 0) or charge lines not yet
  -- executed (Model 1, so an account already charged never changes under it).
  ('fRetryPrice_fNurseView', 'fNurseView', 'fRetryPrice', '护士站重算价格',
   '<sql><title>护士站重算价格</title><dynamic><param property="Model=0" issub="1"><value>select d.id ID, d.id rdid, d.itemid, case d.type when 0 then ''0'' else ''1'' end iType, d.ztMemo name, convert(varchar(20), d.qt) qt, convert(varchar(20), d.uprice) uprice, convert(varchar(20), round(d.qt * d.uprice, 2)) je from T_Ihp_Advice_Detail d where charindex('','' + convert(varchar(20), d.id) + '','', '',#Ids#,'') &gt; 0 order by d.id</value></param><param property="Model=1" issub="1"><value>select e.id ID, e.id rdid, e.itemid, case e.type when 0 then ''0'' else ''1'' end iType, d.ztMemo name, convert(varchar(20), e.qt) qt, convert(varchar(20), e.uprice) uprice, convert(varchar(20), e.rtamt) je from T_Ihp_Advice_Exe e join T_Ihp_Advice_Detail d on d.id = e.advicedetailid where charindex('','' + convert(varchar(20), e.id) + '','', '',#Ids#,'') &gt; 0 and e.state = 0 order by e.id</value></param></dynamic></sql>', 1);

insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('T_Nur_InjectCharge', 'T_Nur_InjectCharge', 1, 10, 'patname', 'nvarchar', '50', '70', '', '', '', '姓名', '2', '', '', '', '0', '', '', 10, '姓名', '0', '70', '2'),
  ('T_Nur_InjectCharge', 'T_Nur_InjectCharge', 2, 20, 'groupno', 'bigint', '50', '0', '', '', '', '组号', '-1', '', '', '', '1', '', '', 20, '组号', '1', '0', '-1'),
  ('T_Nur_InjectCharge', 'T_Nur_InjectCharge', 3, 30, 'Injectcode', 'varchar', '20', '0', '', '', '', '途径编码', '-1', '', '', '', '0', '', '', 30, '途径编码', '0', '0', '-1'),
  ('T_Nur_InjectCharge', 'T_Nur_InjectCharge', 4, 40, 'usage', 'nvarchar', '50', '80', '', '', '', '给药途径', '2', '', '', '', '0', '', '', 40, '给药途径', '0', '80', '2'),
  ('T_Nur_InjectCharge', 'T_Nur_InjectCharge', 5, 50, 'type', 'int', '10', '0', '', '', '', '类型编码', '-1', '', '', '', '0', '', '', 50, '类型编码', '0', '0', '-1'),
  ('T_Nur_InjectCharge', 'T_Nur_InjectCharge', 6, 60, 'advicetype', 'nvarchar', '20', '50', '', '', '', '类型', '2', '', '', '', '0', '', '', 60, '类型', '0', '50', '2'),
  ('T_Nur_InjectCharge', 'T_Nur_InjectCharge', 7, 70, 'itemname', 'search', '100', '180', '', '', '', '计价项目', '1', '', '', '', '0', '', '', 70, '计价项目', '0', '180', '1'),
  ('T_Nur_InjectCharge', 'T_Nur_InjectCharge', 8, 80, 'itemid', 'bigint', '50', '0', '', '', '', '项目ID', '-1', '', '', '', '0', '', '', 80, '项目ID', '0', '0', '-1'),
  ('T_Nur_InjectCharge', 'T_Nur_InjectCharge', 9, 90, 'qt', 'numeric', '18', '60', '2', '', '', '数量', '1', '', '', '', '1', '', '', 90, '数量', '1', '60', '1'),
  ('T_Nur_InjectCharge', 'T_Nur_InjectCharge', 10, 100, 'uprice', 'money', '18', '70', '4', '', '', '单价', '2', '', '', '', '1', '', '', 100, '单价', '1', '70', '2'),
  ('T_Nur_InjectCharge', 'T_Nur_InjectCharge', 11, 110, 'rtamt', 'money', '18', '70', '2', '', '', '金额', '2', '', '', '', '1', '', '', 110, '金额', '1', '70', '2'),
  ('T_Nur_InjectCharge', 'T_Nur_InjectCharge', 12, 120, 'unitcode', 'varchar', '20', '0', '', '', '', '单位', '-1', '', '', '', '0', '', '', 120, '单位', '0', '0', '-1'),
  ('T_Nur_InjectCharge', 'T_Nur_InjectCharge', 13, 130, 'packingratio', 'numeric', '18', '0', '', '', '', '包装', '-1', '', '', '', '1', '', '', 130, '包装', '1', '0', '-1'),
  ('T_Ihp_NurChargeFee', 'T_Ihp_NurChargeFee', 1, 10, 'itemname', 'nvarchar', '100', '160', '', '', '', '项目名称', '2', '', '', '', '0', '', '', 10, '项目名称', '0', '160', '2'),
  ('T_Ihp_NurChargeFee', 'T_Ihp_NurChargeFee', 2, 20, 'itemid', 'bigint', '50', '0', '', '', '', '项目ID', '-1', '', '', '', '0', '', '', 20, '项目ID', '0', '0', '-1'),
  ('T_Ihp_NurChargeFee', 'T_Ihp_NurChargeFee', 3, 30, 'uprice', 'money', '18', '70', '4', '', '', '单价', '2', '', '', '', '1', '', '', 30, '单价', '1', '70', '2'),
  ('T_Ihp_NurChargeFee', 'T_Ihp_NurChargeFee', 4, 40, 'unitcode', 'varchar', '20', '0', '', '', '', '单位', '-1', '', '', '', '0', '', '', 40, '单位', '0', '0', '-1'),
  ('T_Ihp_NurChargeFee', 'T_Ihp_NurChargeFee', 5, 50, 'packingratio', 'numeric', '18', '0', '', '', '', '包装', '-1', '', '', '', '1', '', '', 50, '包装', '1', '0', '-1'),
  ('T_Ihp_NurChargeFee', 'T_Ihp_NurChargeFee', 6, 60, 'code', 'varchar', '20', '70', '', '', '', '编码', '2', '', '', '', '0', '', '', 60, '编码', '0', '70', '2'),
  ('T_Ihp_NurChargeFee', 'T_Ihp_NurChargeFee', 7, 70, 'spec', 'nvarchar', '40', '50', '', '', '', '规格', '2', '', '', '', '0', '', '', 70, '规格', '0', '50', '2'),
  ('TfRetryPrice', 'TfRetryPrice', 20, 200, 'rdid', 'varchar', '', '0', '', '', '', 'rdid', '-1', '', '', '', '0', '', '', 200, 'rdid', '0', '0', '-1'),
  ('T_Nur_WaitVerify', 'T_Nur_WaitVerify', 95, 950, 'type', 'bigint', '50', '0', '', '', '', '类型', '-1', '', '', '', '0', '', '', 950, '类型', '0', '0', '-1'),
  ('T_Nur_ExcuteList', 'T_Nur_ExcuteList', 95, 950, 'type', 'bigint', '50', '0', '', '', '', '类型', '-1', '', '', '', '0', '', '', 950, '类型', '0', '0', '-1');

-- The wait list and the execution list give re-pricing each line's kind.
update t_sys_app_detail set content = replace(content, 'd.state istate, d.groupno,', 'd.state istate, d.type, d.groupno,')
  where id = 'fNurWaitVerify_sg0' and content not like '%d.state istate, d.type,%';
update t_sys_app_detail set content = replace(content, 'e.state estate,', 'e.state estate, e.type,')
  where id = 'fNurDone_sg2' and content not like '%e.state estate, e.type,%';

-- The doctor's execution list carries each line's skin-test flag and record: the cell opens
-- the recorded result for viewing.
update t_sys_app_detail set content = replace(content, '''0'' report from T_Ihp_Advice_Exe exe', 'case when isnull(adv.psflag, ''0'') = ''0'' then ''0'' else isnull((select max(case s.state when 1 then ''阳性'' else ''阴性'' end) from t_cli_skintest_record s where s.rdid = adv.id and s.type = 1), adv.psflag) end psflag, (select max(s.id) from t_cli_skintest_record s where s.rdid = adv.id and s.type = 1) sktid, ''0'' report from T_Ihp_Advice_Exe exe')
  where id = 'fmIhpExeList_fm' and content not like '%sktid%';
insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('T_ihp_ExcuteList', 'T_ihp_ExcuteList', 31, 68, 'psflag', 'varchar', '50', '40', '', '', '', '皮试', '2', '', '', '', '0', '', '', 31, '皮试', '0', '40', '2'),
  ('T_ihp_ExcuteList', 'T_ihp_ExcuteList', 32, 69, 'sktid', 'bigint', '50', '0', '', '', '', '皮试ID', '-1', '', '', '', '1', '', '', 32, '皮试ID', '1', '0', '-1');
