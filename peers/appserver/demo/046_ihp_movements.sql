-- Movements of a stay: bed and nursing changes, discharge application, cancel of a
-- settlement or a discharge, recall. The movement log, the settlements, the discharge
-- diagnoses, the columns these dialogs read on shared tables, their templates, grid
-- dictionaries, code classes 48 and 80, flow parameters 5 and 80, the numbering rule of
-- discharge payments and one settled demo stay.

create table if not exists t_Ihp_Inchange_Log (
  id bigint primary key,
  inid bigint not null,
  type int not null default 0,
  memo nvarchar(500) not null default '',
  digest nvarchar(500) not null default '',
  opterid bigint,
  optdate datetime default (datetime('now', 'localtime'))
);
alter table t_Ihp_Inchange_Log add column inid bigint;
alter table t_Ihp_Inchange_Log add column type int not null default 0;
alter table t_Ihp_Inchange_Log add column memo nvarchar(500) not null default '';
alter table t_Ihp_Inchange_Log add column digest nvarchar(500) not null default '';
alter table t_Ihp_Inchange_Log add column opterid bigint;
alter table t_Ihp_Inchange_Log add column optdate datetime;
create index if not exists ix_ihp_inchange_log_inid on t_Ihp_Inchange_Log(inid);

create table if not exists T_Ihp_Balance (
  id bigint primary key,
  inid bigint not null,
  balancetime datetime,
  amount money not null default 0,
  state int not null default 0,
  type int,
  cancelid bigint,
  canceldate datetime,
  cancelreason nvarchar(50) not null default ''
);
create index if not exists ix_ihp_balance_inid on T_Ihp_Balance(inid);

create table if not exists T_Ihp_Diagnosis (
  id bigint primary key,
  patientid bigint,
  diagnosistype int not null default 0,
  sflag int not null default 0,
  rrid bigint not null,
  optid bigint,
  optdate datetime,
  diagnosisno int not null default 0,
  diseaseno varchar(20) collate QELCI not null default '',
  diagnosis bigint,
  treatresult varchar(10)
);
create index if not exists ix_ihp_diagnosis_rrid on T_Ihp_Diagnosis(rrid);

-- Insurance results of a stay; admission builds the table, the cancel reads these columns.
create table if not exists t_yb_result (
  id integer primary key autoincrement,
  rrid bigint,
  flag int not null default 0,
  state int not null default 0
);
alter table t_yb_result add column rrid bigint;
alter table t_yb_result add column flag int not null default 0;
alter table t_yb_result add column state int not null default 0;

alter table T_Ihp_Inhospital add column inamt money not null default 0;
alter table T_Ihp_Inhospital add column feeamt money not null default 0;
alter table T_Ihp_Inhospital add column useamt money not null default 0;
alter table t_cli_patient_payment add column inid bigint;
alter table t_cli_patient_payment add column signedunitid bigint;
alter table t_cli_patient_payment add column amount1 money not null default 0;
create index if not exists ix_cli_patient_payment_inid on t_cli_patient_payment(inid);
alter table T_Bas_Fee_Dict add column socode varchar(10) not null default '';

-- Nursing levels: fee class 8, socode 3 or 4; the fee items' 一级护理 (104) is one.
update T_Bas_Fee_Dict set socode = '3' where id = 104 and socode = '';
insert or ignore into T_Bas_Fee_Dict(id, code, name, spec, feeclassid, uprice, pinyin, socode) values
  (171, 'HL01', '特级护理', '日', 8, 40, 'tjhl', '3'),
  (173, 'HL03', '二级护理', '日', 8, 12, 'ejhl', '4'),
  (174, 'HL04', '三级护理', '日', 8, 6, 'sjhl', '4');

insert or ignore into t_bas_code_class(id, name, pid, type, orderno) values
  (48, '出院方式', 0, 1, 48),
  (80, '出院情况', 0, 1, 80);
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, pinyin, wb, orderno) values
  (48, '1', '医嘱离院', '', '', 'yzly', '', 1),
  (48, '2', '医嘱转院', '', '', 'yzzy', '', 2),
  (48, '3', '非医嘱离院', '', '', 'fyzly', '', 3),
  (48, '4', '死亡', '', '', 'sw', '', 4),
  (48, '9', '其他', '', '', 'qt', '', 9),
  (80, '1', '治愈', '', '', 'zy', '', 1),
  (80, '2', '好转', '', '', 'hz', '', 2),
  (80, '3', '未愈', '', '', 'wy', '', 3),
  (80, '4', '死亡', '', '', 'sw', '', 4),
  (80, '9', '其他', '', '', 'qt', '', 9);

-- Flow parameters: 5 the bed stays used until the settlement (1) or is freed at the
-- discharge application (0); 80 a cancelled discharge returns member-card payments to the
-- card balance (1).
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, orderno) values
  (36, '5', '出院申请后保留床位', '1', '', 5),
  (36, '80', '撤消出院退回会员卡余额', '1', '', 80);

insert or ignore into t_sys_ListCode(appCode, name, prefix, noLength) values
  ('80404000', '出院缴款单号', 'CY', 5);

-- The right of the settlement list's discharge cancel (the dialogs save under their
-- opener's id; the register's rights are the register's).
insert or ignore into t_sys_privilege(id, code, name, parentid, pcode, appcode, orderno, type) values
  (80404008, 80404008, '撤销出院', 80404000, 80404000, 'IHP', 8, 2);
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag) values
  (1, 80401003, 1), (1, 80401004, 1), (1, 80401006, 1), (1, 80401007, 1), (1, 80404008, 1),
  (2, 80404008, 1),
  (3, 80401003, 1), (3, 80401004, 1), (3, 80401006, 1), (3, 80401007, 1), (3, 80404008, 1);

insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('Inh_ward', 'ward', 'Inh', '操作员病区',
   '<sql><title>操作员病区</title><value>select w.id, w.name from T_Ihp_Ward w where w.state = 0 and exists (select 1 from t_ihp_user_ward u where u.wardId = w.id and u.userId = #userid#) order by w.id</value></sql>', 1),
  ('Ward_Ihp', 'Ihp', 'Ward', '可分床病区',
   '<sql><title>可分床病区</title><value>select w.id, w.name from T_Ihp_Ward w where w.state = 0 and exists (select 1 from t_ihp_user_ward u where u.wardId = w.id and u.userId = #userid#) and exists (select 1 from T_Ihp_Bed b where b.wardid = w.id and b.state = 0) order by w.id</value></sql>', 1),
  ('bed_Ihp', 'Ihp', 'bed', '空床',
   '<sql><title>HideCol:1|f:id,w:0;f:bedno,n:床号,w:60;f:roomno,n:房间,w:60;f:rankname,n:等级,w:80</title><value>select b.id, b.bedno, b.roomno, r.bedrandname rankname from T_Ihp_Bed b left join T_Ihp_Bed_Rank r on r.id = b.bedrankid where b.state = 0</value><dynamic prepend="and"><param property="wardid!=@null">b.wardid = #wardid#</param></dynamic><dynamic prepend="and"><param property="condition!=@null">(b.bedno like ''%#condition#%'' or b.roomno like ''%#condition#%'')</param></dynamic><value>order by b.orderno, b.bedno</value></sql>', 1),
  ('Inh_NursingFee', 'NursingFee', 'Inh', '护理等级',
   '<sql><title>护理等级</title><value>select id, name, code from T_Bas_Fee_Dict where feeclassid = 8 and socode in (3, 4) and state = 0 order by code</value></sql>', 2),
  ('ApplyLeavHospitalDiagnosis_Inh', 'Inh', 'ApplyLeavHospitalDiagnosis', '出院诊断',
   '<sql><title>出院诊断</title><value>select d.diagnosis id, g.name diagnosis, d.diseaseno ICD, d.treatresult, c.name cyqk from T_Ihp_Diagnosis d left join T_Bas_Diagnosis g on g.id = d.diagnosis left join T_Bas_code_detail c on c.classid = 80 and c.code = d.treatresult where d.diagnosistype = 1 and d.sflag = 1 and d.rrid = #inid# order by d.diagnosisno</value></sql>', 1),
  ('ApplyOutHospitalView_PatientInfo', 'PatientInfo', 'ApplyOutHospitalView', '出院申请病人',
   '<sql><title>出院申请病人</title><value>select inh.id, inh.patientid, inh.cyzd, inh.cyqk, inh.cytype, inh.followindicator, inh.followinterval, inh.auditexplantion, p.name "姓    名", inh.PatientNo 住院号, w.name 病区, b.bedno 床号, convert(varchar(16), inh.indate, 120) 入院时间 from T_Ihp_Inhospital inh left join t_cli_patient p on p.id = inh.patientid left join T_Ihp_Ward w on w.id = inh.wardid left join T_Ihp_Bed b on b.id = inh.bedid where inh.id = #inid#</value></sql>', 1),
  ('T_Ihp_Diagnosis_Search_sg', 'sg', 'T_Ihp_Diagnosis_Search', '出院诊断检索',
   '<sql><title>出院诊断检索</title><value>select id, code ICD, name diagnosis from T_Bas_Diagnosis where state = 0</value><dynamic prepend="and"><param property="VALUES!=@null">(name like ''%'' + #VALUES# + ''%'' or code like #VALUES# + ''%'' or pinyin like #VALUES# + ''%'')</param></dynamic><value>order by code</value></sql>', 1),
  ('T_Ihp_Treatresult_Search_sg', 'sg', 'T_Ihp_Treatresult_Search', '治疗结果检索',
   '<sql><title>治疗结果检索</title><value>select code treatresult, name cyqk from T_Bas_code_detail where classid = 80 and state = 0</value><dynamic prepend="and"><param property="VALUES!=@null">(name like ''%'' + #VALUES# + ''%'' or pinyin like #VALUES# + ''%'')</param></dynamic><value>order by orderno, code</value></sql>', 1),
  ('chkOutCanCelHp_dg', 'dg', 'chkOutCanCelHp', '撤消结算病人',
   '<sql><title>撤消结算病人</title><value>select inh.bedid, p.cardno, p.name 病人姓名, p.cardno 卡号, inh.PatientNo 住院号, w.name 病区, b.bedno 床号, convert(varchar(19), bl.balancetime, 120) 结算时间, bl.amount 结算金额 from T_Ihp_Inhospital inh left join t_cli_patient p on p.id = inh.patientid left join T_Ihp_Ward w on w.id = inh.wardid left join T_Ihp_Bed b on b.id = inh.bedid left join T_Ihp_Balance bl on bl.id = #balanceid# where inh.id = #inid#</value></sql>', 1),
  ('OutPayFlag_fm', 'fm', 'OutPayFlag', '出院缴款',
   '<sql><title>出院缴款</title><value>select pay.payflag, c.name pay, -sum(pay.amount) amount from t_cli_patient_payment pay left join T_Bas_code_detail c on c.classid = 14 and c.code = pay.payflag where pay.type = 3 and pay.sflag = 1 and pay.inid = #inid# group by pay.payflag, c.name having abs(sum(pay.amount)) > 0.001 order by pay.payflag</value></sql>', 1),
  ('fRecallChanges_patientinfo', 'patientinfo', 'fRecallChanges', '召回病人',
   '<sql><title>召回病人</title><value>select inh.id, inh.patientid, inh.bedid, inh.wardid, inh.state, convert(varchar(19), inh.admdate, 120) admdate, convert(varchar(19), inh.outdate, 120) outdate, p.name "姓    名", inh.PatientNo 住院号, w.name 病区, b.bedno 原床号 from T_Ihp_Inhospital inh left join t_cli_patient p on p.id = inh.patientid left join T_Ihp_Ward w on w.id = inh.wardid left join T_Ihp_Bed b on b.id = inh.bedid where inh.id = #inid#</value></sql>', 1);

insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('ApplyLeavHospital', 'ApplyLeavHospital', 1, 10, 'diagnosis', 'nvarchar', '100', '200', '', '', '',
   '出院诊断', '1', '', '', '', '0', '', '', 10, '出院诊断', '0', '200', '1'),
  ('ApplyLeavHospital', 'ApplyLeavHospital', 2, 20, 'ICD', 'varchar', '20', '80', '', '', '',
   'ICD编码', '2', '', '', '', '0', '', '', 20, 'ICD编码', '0', '80', '2'),
  ('ApplyLeavHospital', 'ApplyLeavHospital', 3, 30, 'cyqk', 'nvarchar', '20', '90', '', '', '',
   '治疗结果', '1', '', '', '', '0', '', '', 30, '治疗结果', '0', '90', '1'),
  ('ApplyLeavHospital', 'ApplyLeavHospital', 4, 40, 'id', 'bigint', '', '0', '', '', '',
   '诊断ID', '-1', '', '', '', '1', '', '', 40, '诊断ID', '1', '0', '-1'),
  ('ApplyLeavHospital', 'ApplyLeavHospital', 5, 50, 'treatresult', 'varchar', '10', '0', '', '', '',
   '治疗结果编码', '-1', '', '', '', '0', '', '', 50, '治疗结果编码', '0', '0', '-1'),
  ('T_Ihp_Diagnosis_Search', 'T_Ihp_Diagnosis_Search', 1, 10, 'id', 'bigint', '', '0', '', '', '',
   '编号', '-1', '', '', '', '1', '', '', 10, '编号', '1', '0', '-1'),
  ('T_Ihp_Diagnosis_Search', 'T_Ihp_Diagnosis_Search', 2, 20, 'ICD', 'varchar', '20', '80', '', '', '',
   'ICD编码', '2', '', '', '', '0', '', '', 20, 'ICD编码', '0', '80', '2'),
  ('T_Ihp_Diagnosis_Search', 'T_Ihp_Diagnosis_Search', 3, 30, 'diagnosis', 'nvarchar', '100', '240', '', '', '',
   '诊断名称', '2', '', '', '', '0', '', '', 30, '诊断名称', '0', '240', '2'),
  ('T_Ihp_Treatresult_Search', 'T_Ihp_Treatresult_Search', 1, 10, 'treatresult', 'varchar', '10', '0', '', '', '',
   '编码', '-1', '', '', '', '0', '', '', 10, '编码', '0', '0', '-1'),
  ('T_Ihp_Treatresult_Search', 'T_Ihp_Treatresult_Search', 2, 20, 'cyqk', 'nvarchar', '20', '90', '', '', '',
   '治疗结果', '2', '', '', '', '0', '', '', 20, '治疗结果', '0', '90', '2'),
  ('T_Ihp_OutPay', 'T_Ihp_OutPay', 1, 10, 'payflag', 'varchar', '10', '0', '', '', '',
   '付款方式编码', '-1', '', '', '', '0', '', '', 10, '付款方式编码', '0', '0', '-1'),
  ('T_Ihp_OutPay', 'T_Ihp_OutPay', 2, 20, 'pay', 'nvarchar', '20', '100', '', '', '',
   '付款方式', '2', '', '', '', '0', '', '', 20, '付款方式', '0', '100', '2'),
  ('T_Ihp_OutPay', 'T_Ihp_OutPay', 3, 30, 'amount', 'money', '', '100', '2', '', '',
   '退款金额', '2', '', '', '', '1', '', '', 30, '退款金额', '1', '100', '2');

-- A settled stay (patient 7002, ward 1) with its discharge payments (cash and member card,
-- type 3), the prepaid rows summed on cancel (type 4) and a void insurance result.
insert or ignore into T_Ihp_Inhospital(id, patientid, PatientNo, wardid, deptid, bedid, feeid,
    indate, state, isHavedOut, IhpBedTime, admdate, admid, cytype, cyqk, outdeptid, outbedid,
    outdate, calculateamt, inamt)
  values (97101, 7002, 'ZY9001', 1, 3, null, 104, '2026-11-20 09:30:00', 4, 1,
    '2026-11-20 10:00:00', '2026-11-27 09:00:00', 1, '1', '2', 3, 5, '2026-11-27 15:00:00',
    1260, 1000);
insert or ignore into T_Ihp_Balance(id, inid, balancetime, amount, state) values
  (97101, 97101, '2026-11-27 15:00:00', 1260, 0);
insert or ignore into t_cli_patient_payment(id, patientid, sflag, code, type, payflag, amount,
    amount1, checkoutid, opterid, optdate, inid) values
  (9710101, '7002', 1, 'YJ00001', 4, '1', 1000, 1000, 97101, '1', '2026-11-20 09:40:00', 97101),
  (9710102, '7002', 1, 'CY00001', 3, '1', 200, 0, 97101, '1', '2026-11-27 15:00:00', 97101),
  (9710103, '7002', 1, 'CY00001', 3, '9', 60, 0, 97101, '1', '2026-11-27 15:00:00', 97101);
insert into t_yb_result(rrid, flag, state)
  select 97101, 1, 9 where not exists (select 1 from t_yb_result where rrid = 97101);
