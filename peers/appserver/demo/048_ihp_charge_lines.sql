-- Inpatient charge lines: the stay's account columns that p_Ihp_setAccount keeps, deposits
-- on the payment rows, the laboratory hand-off log, void-reason phrases (class 1098) and
-- prescriptions of charge entry in every state. The charging, return, dispensing and LIS
-- procedures are units of the server (procedures/charge_procedures.h).

-- The stay's account: payments in (inamt), charged lines (feeamt), usable deposit (useamt).
alter table T_Ihp_Inhospital add column inamt money not null default 0;
alter table T_Ihp_Inhospital add column feeamt money not null default 0;
alter table T_Ihp_Inhospital add column useamt money not null default 0;
alter table t_cli_patient_payment add column inid bigint;
create index if not exists ix_cli_patient_payment_inid on t_cli_patient_payment(inid);

-- What the charge lines' procedures need beyond the order tables.
alter table T_Ihp_Advice_Exe add column returnflag int not null default 0;
alter table T_Ihp_Advice_Exe add column dropmemo nvarchar(200);

-- Every call of the laboratory procedures, newest last.
create table if not exists t_lis_call_log (
  id integer primary key autoincrement,
  procname varchar(40) not null,
  arg varchar(100) not null default '',
  place nvarchar(20) not null default '',
  optdate datetime
);

-- Void reasons offered by the void dialog.
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, type, state, orderno)
  values
  (1098, '1', '录入错误', '', '', 1, 0, 100),
  (1098, '2', '病人拒绝', '', '', 1, 0, 100);

-- Deposits of the two stays in bed (payment rows of the stay, sflag 1, type 1).
insert into t_cli_patient_payment(id, patientid, sflag, code, type, payflag, amount, inid,
    opterid, optdate)
  select 9401, '7001', 1, 'YJ260001', 1, '1', 2000, 9001, '1', '2026-12-08 10:00:00'
  where not exists (select 1 from t_cli_patient_payment where id = 9401);
insert into t_cli_patient_payment(id, patientid, sflag, code, type, payflag, amount, inid,
    opterid, optdate)
  select 9402, '7002', 1, 'YJ260002', 1, '1', 500, 9002, '1', '2026-12-09 15:00:00'
  where not exists (select 1 from t_cli_patient_payment where id = 9402);

-- Prescriptions of charge entry (sflag 2): 9301 pending with a drug and a fee item, 9302
-- pending with fee items only, 9303 charged as document 9311 (its drug not dispensed).
insert into T_Ihp_Advice(id, code, patientid, Babyid, inid, sflag, type, docid, deptid, state,
    opterid, optdate, amount)
  select 9301, 'CF260101', 7001, 0, 9001, '2', '1', 1, 3, '0', 1, '2026-12-14 09:00:00', 57.5
  where not exists (select 1 from T_Ihp_Advice where id = 9301);
insert into T_Ihp_Advice(id, code, patientid, Babyid, inid, sflag, type, docid, deptid, state,
    opterid, optdate, amount)
  select 9302, 'CF260102', 7001, 0, 9001, '2', '2', 1, 3, '0', 1, '2026-12-14 09:10:00', 32.5
  where not exists (select 1 from T_Ihp_Advice where id = 9302);
insert into T_Ihp_Advice(id, code, patientid, Babyid, inid, sflag, type, docid, deptid, state,
    opterid, optdate, amount)
  select 9303, 'CF260103', 7002, 0, 9002, '2', '1', 1, 2, '1', 1, '2026-12-14 09:20:00', 22
  where not exists (select 1 from T_Ihp_Advice where id = 9303);
insert or ignore into T_Ihp_Advice_Detail(id, adviceid, seqno, type, feeclassid, AdviceType,
    qt, unit, packingRatio, dwhid, uprice, enddate, state, opterid, xdid, deptid, itemid) values
  (930101, 9301, 1, 0, 1, 1, 2, '盒', 24, 1, 18.5, '2026-12-14 09:00:00', 0, 1, 0, 3, 1001),
  (930102, 9301, 2, 1, 7, 1, 1, '次', 1, null, 20, '2026-12-14 09:00:00', 0, 1, 0, 3, 100),
  (930201, 9302, 1, 1, 5, 2, 2, '次', 1, null, 12.5, '2026-12-14 09:10:00', 0, 1, 0, 3, 102),
  (930202, 9302, 2, 1, 7, 2, 0.375, '次', 1, null, 20, '2026-12-14 09:10:00', 0, 1, 0, 3, 100),
  (930301, 9303, 1, 0, 1, 1, 1, '盒', 20, 1, 22, '2026-12-14 09:20:00', 1, 1, 0, 2, 1002);
insert or ignore into T_Ihp_Advice_Exe(id, advexeid, code, inid, patientid, adviceid,
    advicedetailid, seqno, AdviceType, type, itemid, feeclassid, qt, unit, packingratio,
    uprice, rtamt, realamt, dwhid, deptid, state, sflag, executeflag, chargetime, opttime,
    opterid) values
  (93110001, 9311, 'CF260103', 9002, 7002, 9303, 930301, 1, 1, 0, 1002, 1, 1, '盒', 20, 22,
   22, 22, 1, 2, 1, 1, 0, '2026-12-14 09:30:00', '2026-12-14 09:30:00', 1);

-- The void dialog's document and the change-doctor dialog's doctors (condition: typed text).
insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('fmRecipeInvalid_recipe', 'recipe', 'fmRecipeInvalid', '作废处方',
   '<sql><title>作废处方</title><value>select top 1 ex.inid, ex.code, t.name Type, doc.name docname, (select sum(realamt) from T_Ihp_Advice_Exe where advexeid = #advexeid# and sflag != 4) amount, op.name chargor, convert(varchar(19), ex.chargetime, 120) chargetime from T_Ihp_Advice_Exe ex left join T_Ihp_Advice ad on ad.id = ex.adviceid left join T_Bas_code_detail t on t.classid = 26 and t.code = convert(varchar(10), ad.type) left join V_BAS_Personnel_Files doc on doc.id = ad.docid left join V_BAS_Personnel_Files op on op.id = ex.opterid where ex.sflag != 4 and ex.advexeid = #advexeid# order by ex.id</value></sql>', 1),
  ('adviceDoc_bte', 'bte', 'adviceDoc', '处方医生',
   '<sql><title>医生</title><value>select convert(varchar(20), id) id, code, name from V_BAS_Personnel_Files where state = 0</value><dynamic prepend="and"><param property="condition!=@null">(code like ''%#condition#%'' or name like ''%#condition#%'')</param></dynamic><value>order by code</value></sql>', 1);

-- The void dialog's phrase list.
insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('fUsedLog', 'fUsedLog', 1, 10, 'code', 'varchar', '20', '50', '', '', '',
   '编码', '2', '', '', '', '0', '', '', 10, '编码', '0', '50', '2'),
  ('fUsedLog', 'fUsedLog', 2, 20, 'name', 'nvarchar', '100', '200', '', '', '',
   '常用语', '2', '', '', '', '0', '', '', 20, '常用语', '0', '200', '2');

-- The accounts of the stays in bed as p_Ihp_setAccount keeps them.
update T_Ihp_Inhospital set
  inamt = (select coalesce(sum(amount), 0) from t_cli_patient_payment p
           where p.sflag = 1 and p.inid = T_Ihp_Inhospital.id),
  feeamt = (select coalesce(sum(realamt), 0) from T_Ihp_Advice_Exe e
            where e.state = 1 and e.inid = T_Ihp_Inhospital.id),
  useamt = (select coalesce(sum(amount), 0) from t_cli_patient_payment p
            where p.sflag = 1 and p.inid = T_Ihp_Inhospital.id)
         - (select coalesce(sum(realamt), 0) from T_Ihp_Advice_Exe e
            where e.state = 1 and e.inid = T_Ihp_Inhospital.id)
  where id in (9001, 9002);
