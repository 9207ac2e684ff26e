-- Mends of the inpatient register's demo content (the register, its admission dialog and
-- the lists that reuse its stays).

-- The text messages of an admission (type 5) and a discharge (type 7) are addressed by the
-- stay's id: the patient and the phone come from the stay's patient.
insert or replace into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('fMessageTemplate_sql_5', 'sql_5', 'fMessageTemplate', '入院通知对象',
   '<sql><title>入院通知对象</title><value>select p.id 患者ID, i.incode 住院号, p.name 姓名, coalesce(nullif(p.cellphoneno, ''''), p.hometelno) 联系电话 from T_Ihp_Inhospital i join t_cli_patient p on p.id = i.patientid where i.id = #code#</value></sql>', 2),
  ('fMessageTemplate_sql_7', 'sql_7', 'fMessageTemplate', '出院通知对象',
   '<sql><title>出院通知对象</title><value>select p.id 患者ID, i.incode 住院号, p.name 姓名, coalesce(nullif(p.cellphoneno, ''''), p.hometelno) 联系电话 from T_Ihp_Inhospital i join t_cli_patient p on p.id = i.patientid where i.id = #code# and i.outdate is not null</value></sql>', 3);

-- A patient of the admission demo who can be admitted and has a phone for the message.
update t_cli_patient set cellphoneno = '13900006917' where id = 6917 and coalesce(cellphoneno, '') = '';

-- The lists with an advanced query sort as its sort grid says ("advOrder"), and as before when
-- no direction is chosen.
update t_sys_app_detail set content = replace(content, '<value>order by a.optdate desc, a.id desc</value></sql>',
    '<dynamic><param property="advOrder!=@null">order by $advOrder$</param><param property="advOrder=@null">order by a.optdate desc, a.id desc</param></dynamic></sql>')
  where id = 'PrescriptionManagement_SG1_sg';
update t_sys_app_detail set content = replace(content, '<value>group by ex.advexeid order by max(ex.opttime) desc, ex.advexeid desc</value></sql>',
    '<value>group by ex.advexeid</value><dynamic><param property="advOrder!=@null">order by $advOrder$</param><param property="advOrder=@null">order by max(ex.opttime) desc, ex.advexeid desc</param></dynamic></sql>')
  where id = 'PrescriptionManagement_SG11_sg';
update t_sys_app_detail set content = replace(content, '<value>group by ex.advexeid order by max(ex.chargetime) desc, ex.advexeid desc</value></sql>',
    '<value>group by ex.advexeid</value><dynamic><param property="advOrder!=@null">order by $advOrder$</param><param property="advOrder=@null">order by max(ex.chargetime) desc, ex.advexeid desc</param></dynamic></sql>')
  where id = 'PrescriptionManagement_SG12_sg';
update t_sys_app_detail set content = replace(content, '<value>group by ex.advexeid order by max(ex.dropdate) desc, ex.advexeid desc</value></sql>',
    '<value>group by ex.advexeid</value><dynamic><param property="advOrder!=@null">order by $advOrder$</param><param property="advOrder=@null">order by max(ex.dropdate) desc, ex.advexeid desc</param></dynamic></sql>')
  where id = 'PrescriptionManagement_SG13_sg';
update t_sys_app_detail set content = replace(content, '<value>order by w.name, b.bedno, i.id</value></sql>',
    '<dynamic><param property="advOrder!=@null">order by $advOrder$</param><param property="advOrder=@null">order by w.name, b.bedno, i.id</param></dynamic></sql>')
  where id = 'T_Ihp_Inhospital_Deposit_sg';
update t_sys_app_detail set content = replace(content, '<value>order by w.name, b.bedno, i.id</value></sql>',
    '<dynamic><param property="advOrder!=@null">order by $advOrder$</param><param property="advOrder=@null">order by w.name, b.bedno, i.id</param></dynamic></sql>')
  where id = 'TfDepositHospital_inhpatient';
update t_sys_app_detail set content = replace(content, '<value>order by i.id</value></sql>',
    '<dynamic><param property="advOrder!=@null">order by $advOrder$</param><param property="advOrder=@null">order by i.id</param></dynamic></sql>')
  where id = 'TfDepositHospital_inwaitoutpatient';
update t_sys_app_detail set content = replace(content, '<value>order by i.outdate desc, i.id</value></sql>',
    '<dynamic><param property="advOrder!=@null">order by $advOrder$</param><param property="advOrder=@null">order by i.outdate desc, i.id</param></dynamic></sql>')
  where id = 'TfDepositHospital_inhoutpatient';

-- A patient has one open stay (a state other than 4 and 5) at a time; the register's demo
-- stays belong to 7001-7004, so the settlement demo's stays move to patients of their own
-- (7601 pays with a member card of its own as 7001 does), and the cancelled admission of the
-- settlement list takes the state that means cancelled.
insert or ignore into t_cli_patient(id, code, name, pinyin, sex, cardno, typeid, score, cliamt,
    disamt, optdate) values
  (7601, 'P7601', '欧阳华', 'oyh', '1', 'JZ7601', '9001', 10, 200, 20, '2026-12-01 08:00:00'),
  (7602, 'P7602', '林晓', 'lx', '2', '', '9011', 0, 0, 0, '2026-12-02 08:00:00'),
  (7603, 'P7603', '黄涛', 'ht', '1', '', '9021', 0, 0, 0, '2026-12-03 08:00:00'),
  (7604, 'P7604', '罗琳', 'll', '2', '', '9021', 0, 0, 0, '2026-12-04 08:00:00'),
  (7605, 'P7605', '谢飞', 'xf', '1', '', '9001', 0, 0, 0, '2026-12-06 08:00:00');
insert or ignore into T_Bas_Card(id, cardno, CardClassID, typeid, groupno, amount, cashmt, disamt,
    selfflag, validity, state, patientid, score, optdatetime) values
  (7601, 'JZ7601', '0', '9001', 9760, 220, 200, 0, '1', '0', 1, '7601', 0, '2026-12-01 08:00:00');
update T_Ihp_Inhospital set patientid = 7600 + (id - 97600) where id between 97601 and 97604
  and patientid = 7000 + (id - 97600);
update T_Ihp_Inhospital set patientid = 7605 where id = 950001 and patientid = 7001;
update T_Ihp_Inhospital set state = 5 where id = 950003 and state = 9;
update t_cli_patient_payment set patientid = (select cast(i.patientid as text) from
    T_Ihp_Inhospital i where i.id = t_cli_patient_payment.inid)
  where inid in (97601, 97602, 97603, 97604, 950001) and patientid in ('7001', '7002', '7003',
    '7004');
update T_Ihp_Advice_Exe set patientid = (select i.patientid from T_Ihp_Inhospital i where
    i.id = T_Ihp_Advice_Exe.inid)
  where inid in (97601, 97602, 97603, 97604, 950001) and patientid in (7001, 7002, 7003, 7004);
update t_cli_arrearage set patientid = 7604 where recipeid = 97604 and patientid = 7004;
