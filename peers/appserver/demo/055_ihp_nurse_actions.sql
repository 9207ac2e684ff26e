-- The nurse's steps on the orders: the columns the copy and the execution write, the copy
-- dialog's template "fmNurAdviceCopy_SG" (its Title node lays the grid out; rows come
-- ordered by stay), the execution-sheet numbers (rule 80602000), the columns the order
-- and execution lists add for the stock check and the deposit check, flow parameter 6
-- (the dispensing check runs) and the deposit alert of ward 1.
-- The copy, execution and delete procedures are units of the server
-- (procedures/nurse_copy_procedures.h, procedures/advice_procedures.h).

-- Order lines: the copier, the completion of temporary orders.
alter table T_Ihp_Advice_Detail add column lastcopyer bigint;
alter table T_Ihp_Advice_Detail add column lastcopytime datetime;
alter table T_Ihp_Advice_Detail add column stopid bigint;
alter table T_Ihp_Advice_Detail add column stopdate datetime;
-- Charge lines as the copy writes them.
alter table T_Ihp_Advice_Exe add column executeflag int not null default 0;
alter table T_Ihp_Advice_Exe add column mtflag int not null default 0;
alter table T_Ihp_Advice_Exe add column ExeDeptID bigint;
alter table T_Ihp_Advice_Exe add column dispenseid bigint not null default 0;
-- Deposit figures of the execution's check: the stay's alert (0: the ward's) and the
-- usable deposit p_Ihp_setAccount keeps.
alter table T_Ihp_Inhospital add column alertamt numeric(18,2) not null default 0;
alter table T_Ihp_Inhospital add column useamt money not null default 0;
alter table T_Ihp_Ward add column alertamt numeric(18,2) not null default 0;
update T_Ihp_Ward set alertamt = 100 where id = 1 and alertamt = 0;

insert into T_Bas_code_detail(classid, code, name, value, memo, orderno)
  select 36, '6', '抄送不检查配药库存', '0', '', 6 where not exists (select 1 from T_Bas_code_detail where classid = 36 and code = '6');

insert or ignore into t_sys_ListCode(appCode, name, prefix, noLength) values
  ('80602000', '执行单', 'ZX', 6);

insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('fmNurAdviceCopy_SG', 'SG', 'fmNurAdviceCopy', '护士抄送明细',
   '<sql><title>HideCol:1|f:inid,w:0;f:advdtlid,w:0;f:ts,w:0;f:adviceid,w:0;f:patientid,w:0;f:seqno,w:0;f:AdviceType,w:0;f:adviceSflag,w:0;f:deptid,w:0;f:type,w:0;f:feeclassid,w:0;f:itemid,w:0;f:patname,n:病人,w:70;f:code,n:医嘱单号,w:100;f:itemname,n:医嘱内容,w:160;f:qt,n:数量,w:50;f:unit,n:单位,w:40;f:packingratio,n:包装,w:40;f:uprice,n:单价,w:60;f:amt,n:金额,w:70</title><value>select a.inid, d.id advdtlid, ''0x'' + dbo.f_varbin2hexstr(d.ts) ts, a.id adviceid, a.patientid, d.seqno, d.AdviceType, d.adviceSflag, isnull(d.dwhid, d.deptid) deptid, d.type, d.feeclassid, d.itemid, p.name patname, a.code, d.ztMemo itemname, convert(varchar(20), d.qt) qt, d.unit, convert(varchar(20), d.packingRatio) packingratio, convert(varchar(20), d.uprice) uprice, '''' amt from T_Ihp_Advice_Detail d join T_Ihp_Advice a on a.id = d.adviceid left join t_cli_patient p on p.id = a.patientid where d.id in (select id from T_ihp_temp_listID where idtype = 0 and optseqid = #optseqid#) order by a.inid, a.id, d.groupno, d.seqno, d.id</value></sql>', 1);

-- The order list gives the stock check its columns; the execution list gives the deposit
-- check the amount and the order sheet of every line.
update t_sys_app_detail set content = replace(content, 'select d.id advdtlid, a.id adviceid, a.inid, d.state istate,', 'select d.id advdtlid, a.id adviceid, a.inid, d.state istate, d.type, d.itemid, isnull(d.dwhid, d.deptid) dwhid, convert(varchar(20), d.qt) qt,')
  where id = 'fNurAdvices_sg1' and content not like '%isnull(d.dwhid, d.deptid) dwhid%';
update t_sys_app_detail set content = replace(content, 'select e.id exeid, e.advexeid, d.id advdtlid,', 'select e.id exeid, e.advexeid, e.adviceid, convert(varchar(20), e.realamt) amt, d.id advdtlid,')
  where id = 'fNurDone_sg2' and content not like '%e.realamt) amt,%';
insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('T_Nur_Advice', 'T_Nur_Advice', 91, 910, 'type', 'bigint', '50', '0', '', '', '', '类型', '-1', '', '', '', '0', '', '', 910, '类型', '0', '0', '-1'),
  ('T_Nur_Advice', 'T_Nur_Advice', 92, 920, 'itemid', 'bigint', '50', '0', '', '', '', '项目ID', '-1', '', '', '', '0', '', '', 920, '项目ID', '0', '0', '-1'),
  ('T_Nur_Advice', 'T_Nur_Advice', 93, 930, 'dwhid', 'bigint', '50', '0', '', '', '', '库房ID', '-1', '', '', '', '0', '', '', 930, '库房ID', '0', '0', '-1'),
  ('T_Nur_Advice', 'T_Nur_Advice', 94, 940, 'qt', 'nvarchar', '50', '0', '', '', '', '数量', '-1', '', '', '', '0', '', '', 940, '数量', '0', '0', '-1'),
  ('T_Nur_ExcuteList', 'T_Nur_ExcuteList', 91, 910, 'adviceid', 'bigint', '50', '0', '', '', '', '医嘱单ID', '-1', '', '', '', '0', '', '', 910, '医嘱单ID', '0', '0', '-1'),
  ('T_Nur_ExcuteList', 'T_Nur_ExcuteList', 92, 920, 'amt', 'nvarchar', '50', '0', '', '', '', '金额', '-1', '', '', '', '0', '', '', 920, '金额', '0', '0', '-1');
