-- Admission registration: the columns the admission window writes and reads on tables of
-- other features, the remembered defaults, the insurer's result rows, the code view, the
-- code classes, doctors and nurses, the window's templates and lookup dictionaries, its
-- number rules, flow parameters, a few stays in every state and the window with its rights.
-- The checks p_Ihp_IsSave and p_Ihp_InHospitalGuard, the case-number preview
-- P_Ihp_Get_PatientNo and the functions dbo.f_getAgeUtil and dbo.f_getBirthday are
-- procedure units (procedures/admission_guard.h, procedures/age_functions.h).

alter table t_cli_patient add column cardno varchar(20) collate QELCI not null default ' ';
alter table t_cli_patient add column inhoscode varchar(20);
alter table t_cli_patient add column typeid varchar(20);
alter table t_cli_patient add column iptimes int not null default 0;
alter table t_cli_patient add column patienttype varchar(10);
alter table t_cli_patient add column certificateno varchar(30);
alter table t_cli_patient add column idcardno varchar(18) collate QELCI;
alter table t_cli_patient add column birthday datetime;

alter table T_Bas_Member_Type_Score add column state int not null default 0;

-- Nursing grades are nursing fee items (fee class 8) of kinds 3 and 4; the demo's one
-- nursing item is a grade (other lists count the demo fee items, so no item is added).
alter table T_Bas_Fee_Dict add column socode varchar(10) not null default '';
update T_Bas_Fee_Dict set socode = '3' where id = 104 and socode = '';

-- Staff kinds the doctor and nurse lookups filter on: usertype 3 doctor, 4 nurse; Clinic
-- and InHospital 1 for outpatient and inpatient work.
alter table T_Bas_Personnel_Files add column usertype varchar(10) not null default '';
alter table T_Bas_Personnel_Files add column Clinic int not null default 0;
alter table T_Bas_Personnel_Files add column InHospital int not null default 0;
alter table T_Bas_Personnel_Files add column pinyin varchar(50) collate QELCI not null default '';
insert or ignore into T_Bas_Personnel_Files(id, code, name, roleid, deptid, usertype, Clinic,
    InHospital, pinyin) values
  (6901, 'D6901', '王医生', null, 3, '3', 1, 1, 'wys'),
  (6902, 'D6902', '赵医生', null, 2, '3', 1, 1, 'zys'),
  (6903, 'N6903', '陈护士', null, 3, '4', 0, 1, 'chs'),
  (6904, 'D6904', '刘医生', null, 3, '3', 1, 0, 'lys');

-- The stay columns the window writes (the wards feature made the table with them).
alter table T_Ihp_Inhospital add column Invoicetype varchar(10) not null default '';
alter table T_Ihp_Inhospital add column diet varchar(10) not null default '';
alter table T_Ihp_Inhospital add column OtherDocs varchar(500) not null default '';
alter table T_Ihp_Inhospital add column usableamt money not null default 0;

-- Remembered defaults of the admission window ("ZyAccount" 0), one row per save.
create table if not exists T_Ihp_OptCustom (
  id bigint primary key,
  form varchar(20) not null default '',
  ageunit varchar(10) not null default '',
  sex varchar(10) not null default '',
  inway varchar(10) not null default '',
  wardid bigint,
  inzk varchar(10) not null default '',
  feeid bigint,
  deptid bigint,
  zsdocid bigint,
  nurseid bigint,
  optDatetime datetime
);
create index if not exists ix_ihp_optcustom_form on T_Ihp_OptCustom(form, optDatetime);

-- The movement log (the movements feature owns it; the admission edit logs grade changes).
create table if not exists t_Ihp_Inchange_Log (
  id bigint primary key,
  inid bigint,
  type varchar(10) not null default '',
  memo nvarchar(500) not null default '',
  digest nvarchar(500) not null default '',
  opterid bigint,
  optdate datetime default (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'))
);
alter table t_Ihp_Inchange_Log add column inid bigint;
alter table t_Ihp_Inchange_Log add column type varchar(10) not null default '';
alter table t_Ihp_Inchange_Log add column memo nvarchar(500) not null default '';
alter table t_Ihp_Inchange_Log add column digest nvarchar(500) not null default '';
alter table t_Ihp_Inchange_Log add column opterid bigint;
create index if not exists ix_ihp_inchange_log_inid on t_Ihp_Inchange_Log(inid);

-- The insurer's state of a stay, written by the insurance connectors: rrid the stay, flag 1
-- the current row, state 0 registered, 1 prescriptions uploaded, 2 and 3 settled, 9 void.
create table if not exists t_yb_result (
  id integer primary key autoincrement,
  rrid bigint not null,
  flag int not null default 1,
  state int not null default 0,
  memo nvarchar(200) not null default '',
  optdate datetime
);
alter table t_yb_result add column rrid bigint;
alter table t_yb_result add column flag int not null default 1;
alter table t_yb_result add column state int not null default 0;
alter table t_yb_result add column memo nvarchar(200) not null default '';
alter table t_yb_result add column optdate datetime;
create index if not exists ix_yb_result_rrid on t_yb_result(rrid);

-- The hospital-wide code list as the windows read it for receipt formats and such.
drop view if exists v_bas_code_detail;
create view v_bas_code_detail as
  select classid, code, name, value, memo, pinyin, wb, orderno, state from T_Bas_code_detail;

-- Code classes: 41 condition at admission, 79 admission type, 83 receipt formats, 1096 the
-- captions of the three site-defined fields, 1097 diets (13 sexes, 15 patient types, 22 age
-- units and 40 admission ways are there already).
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, pinyin, wb, orderno) values
  (41, '1', '危', '', '', 'w', '', 1),
  (41, '2', '急', '', '', 'j', '', 2),
  (41, '3', '一般', '', '', 'yb', '', 3),
  (79, '0', '普通入院', '', '', 'ptry', '', 1),
  (79, '1', '担保入院', '', '', 'dbry', '', 2),
  (79, '2', '绿色通道', '', '', 'lstd', '', 3),
  (83, '1', '标准收据', '', '', 'bzsj', '', 1),
  (83, '2', '医保收据', '', '', 'ybsj', '', 2),
  (1096, '1', '工作单位', '', '', 'gzdw', '', 1),
  (1096, '2', '联系人', '', '', 'lxr', '', 2),
  (1096, '3', '病种', '', '', 'bz', '', 3),
  (1097, '1', '普食', '', '', 'ps', '', 1),
  (1097, '2', '半流质', '', '', 'blz', '', 2),
  (1097, '3', '流质', '', '', 'lz', '', 3),
  (15, '1', '自费病人', '', '', 'zfbr', '', 0);
insert or ignore into t_bas_code_class(id, name, pid, type, orderno) values
  (41, '入院状况', 0, 1, 41), (79, '入院类型', 0, 1, 79), (83, '收据格式', 0, 1, 83),
  (1096, '住院登记自定义属性', 0, 1, 1096), (1097, '饮食', 0, 1, 1097);

-- Flow parameters the window reads (class 36); 88 and 89 are there already.
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, orderno) values
  (36, '11', '主治医生按科室', '1', '', 11),
  (36, '35', '再次入院沿用住院号', '1', '', 35),
  (36, '40', '押金警示权限', '0', '', 40),
  (36, '45', '护士按病区', '0', '', 45),
  (36, '51', '门诊号作住院号', '0', '', 51),
  (36, '56', '病种与门诊医师必填', '0', '', 56),
  (36, '76', '病案号可修改', '1', '', 76),
  (36, '87', '身份证必填', '0', '', 87),
  (36, '116', '医保读卡', '1', '', 116);

-- Number rules: admission number and case number.
insert or ignore into t_sys_ListCode(appCode, name, prefix, noLength) values
  ('8040030', '住院号', 'ZY', 4), ('8040031', '病案号', 'BA', 4);

-- Stays in every state (0 waiting for a bed to 5 cancelled), and a patient never admitted.
insert or ignore into t_cli_patient(id, code, name, pinyin, sex, cardno, typeid, birthday,
    patienttype, iptimes, inhoscode, optdate) values
  (6911, 'P6911', '吴敏', 'wm', '2', 'JZ6911', '9001', '1980-05-01 00:00:00', '1', 1,
   'ZY6911', '2026-01-03 09:00:00'),
  (6912, 'P6912', '郑浩', 'zh', '1', 'JZ6912', '9001', '1975-03-12 00:00:00', '1', 1,
   'ZY6912', '2026-01-03 09:10:00'),
  (6913, 'P6913', '冯雪', 'fx', '2', 'JZ6913', '9001', '1990-11-20 00:00:00', '21', 1,
   'ZY6913', '2026-01-03 09:20:00'),
  (6914, 'P6914', '何军', 'hj', '1', 'JZ6914', '9001', '1968-07-08 00:00:00', '1', 1,
   'ZY6914', '2026-01-03 09:30:00'),
  (6915, 'P6915', '许芳', 'xf', '2', 'JZ6915', '9001', '1985-09-09 00:00:00', '1', 1,
   'ZY6915', '2026-01-03 09:40:00'),
  (6916, 'P6916', '曹阳', 'cy', '1', 'JZ6916', '9001', '1959-01-15 00:00:00', '1', 1,
   'ZY6916', '2026-01-03 09:50:00'),
  (6917, 'P6917', '孔亮', 'kl', '1', 'JZ6917', '9001', '1992-08-18 00:00:00', '1', 0,
   null, '2026-01-03 10:00:00');
insert or ignore into T_Ihp_Inhospital(id, patientid, incode, PatientNo, inway, patienttype,
    iptimes, wardid, deptid, alertamt, inzk, feeid, indate, indocid, zsdocid, intype,
    Invoicetype, opterid, optdate, state) values
  (6921, 6911, 'ZY6911', 'BA6911', '1', '1', 1, 1, 3, 500, '3', 104, '2026-01-03 10:00:00',
   6901, 6901, '0', '1', 1, '2026-01-03 10:00:00', 0),
  (6922, 6912, 'ZY6912', 'BA6912', '1', '1', 1, 1, 3, 500, '3', 104, '2026-01-03 10:10:00',
   6901, 6901, '0', '1', 1, '2026-01-03 10:10:00', 1),
  (6923, 6913, 'ZY6913', 'BA6913', '2', '21', 1, 1, 3, 500, '2', 105, '2026-01-03 10:20:00',
   6901, 6901, '0', '1', 1, '2026-01-03 10:20:00', 2),
  (6924, 6914, 'ZY6914', 'BA6914', '1', '1', 1, 2, 2, 1000, '3', 104, '2026-01-03 10:30:00',
   6902, 6902, '0', '1', 1, '2026-01-03 10:30:00', 3),
  (6925, 6915, 'ZY6915', 'BA6915', '1', '1', 1, 2, 2, 1000, '3', 104, '2026-01-03 10:40:00',
   6902, 6902, '0', '1', 1, '2026-01-03 10:40:00', 4),
  (6926, 6916, 'ZY6916', 'BA6916', '1', '1', 1, 1, 3, 500, '3', 104, '2026-01-03 10:50:00',
   6901, 6901, '0', '1', 1, '2026-01-03 10:50:00', 5);

-- The window's templates.
insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('Hospital_fIhospital', 'fIhospital', 'Hospital', '住院登记修改',
   '<sql><title>住院登记修改</title><value>select i.id, i.patientid PatientID, i.incode, i.PatientNo, i.inway, i.wardid, i.alertamt, i.inzk, i.feeid, i.diet, i.indate, i.indocid, d1.name indoc, i.deptid, i.zsdocid, d2.name zsdoc, i.nurseid, d3.name nurse, i.Mzzd, i.Zyzd, i.OtherDocs, i.memo, i.intype, i.guarantorname, i.Guarantortel, i.Guarantorunitname, i.Invoicetype, i.note1, i.note2, i.note3, i.patienttype, i.state from T_Ihp_Inhospital i left join T_Bas_Personnel_Files d1 on d1.id = i.indocid left join T_Bas_Personnel_Files d2 on d2.id = i.zsdocid left join T_Bas_Personnel_Files d3 on d3.id = i.nurseid where i.id = #inid#</value></sql>', 1),
  ('Patient_fIhospital', 'fIhospital', 'Patient', '住院登记病人',
   '<sql><title>住院登记病人</title><value>select p.id, p.code, p.name, p.cardno, p.sex, p.typeid, p.birthday, dbo.f_getAgeUtil(p.birthday, getdate(), 1) age, dbo.f_getAgeUtil(p.birthday, getdate(), 0) AgeUtil, p.patienttype, c.name patienttypename, p.certificateno, p.idcardno, isnull(p.iptimes, 0) iptimes, p.inhoscode incode from t_cli_patient p left join T_Bas_code_detail c on c.classid = 15 and c.code = p.patienttype where 1 = 1</value><dynamic prepend="and"><param property="patid!=@null">p.id = #patid#</param></dynamic><dynamic prepend="and"><param property="cardno!=@null">p.cardno = #cardno#</param></dynamic></sql>', 2),
  ('IniCustom_fIhospital', 'fIhospital', 'IniCustom', '住院登记默认值',
   '<sql><title>住院登记默认值</title><value>select top 1 ageunit, sex, inway, wardid, inzk, feeid, deptid, zsdocid, nurseid from T_Ihp_OptCustom where form = #form# order by optDatetime desc, id desc</value></sql>', 3),
  ('fmInhospital_Docs', 'Docs', 'fmInhospital', '其他医生',
   '<sql><title>其他医生</title><value>select ''D'' + convert(varchar(20), d.id) ID, ''0'' PID, d.name Name, d.code ord from T_Bas_Dept d where exists (select 1 from T_Bas_Personnel_Files f where f.state = 0 and f.usertype = ''3'' and f.deptid = d.id) union all select convert(varchar(20), f.id) ID, case when exists (select 1 from T_Bas_Dept d where d.id = f.deptid) then ''D'' + convert(varchar(20), f.deptid) else ''0'' end PID, f.name Name, ''~'' + f.code ord from T_Bas_Personnel_Files f where f.state = 0 and f.usertype = ''3'' order by ord</value></sql>', 4),
  ('Inh_ward', 'ward', 'Inh', '操作员病区',
   '<sql><title>操作员病区</title><value>select w.id, w.name from T_Ihp_Ward w join t_ihp_user_ward u on u.wardId = w.id where w.state = 0 and u.userId = #userid# order by w.id</value></sql>', 5),
  ('Inh_NursingFee', 'NursingFee', 'Inh', '护理等级',
   '<sql><title>护理等级</title><value>select id, name from T_Bas_Fee_Dict where feeclassid = 8 and socode in (3, 4) and state = 0 order by id</value></sql>', 6),
  ('Inh_dept', 'dept', 'Inh', '病区科室',
   '<sql><title>病区科室</title><value>select d.id, d.name from T_Bas_Dept d join T_Ihp_Ward w on '','' + w.depts + '','' like ''%,'' + convert(varchar(20), d.id) + '',%'' where d.state = 0 and w.id = #wardID# order by d.code</value></sql>', 7),
  ('fInHospital_patient', 'patient', 'fInHospital', '住院登记选病人',
   '<sql><title>住院登记选病人</title><value>select ''0'' id, ''新病人'' name, '''' cardno, '''' sex, '''' incode union all select * from (select top 50 convert(varchar(20), p.id) id, p.name, p.cardno, s.name sex, p.inhoscode incode from t_cli_patient p left join T_Bas_code_detail s on s.classid = 13 and s.code = p.sex where p.state = 0</value><dynamic prepend="and"><param property="condition!=@null">(p.name like ''%#condition#%'' or p.pinyin like ''#condition#%'' or p.cardno = #condition#)</param></dynamic><dynamic prepend="and"><param property="cardtion!=@null">p.cardno like ''#cardtion#%''</param></dynamic><value>order by p.id desc) t</value></sql>', 8),
  ('fInHospital_patient_ufInHospital', 'patient_ufInHospital', 'fInHospital', '住院登记选病人(门诊号)',
   '<sql><title>住院登记选病人(门诊号)</title><value>select ''0'' id, ''新病人'' name, '''' cardno, '''' 门诊号 union all select * from (select top 50 convert(varchar(20), p.id) id, p.name, p.cardno, p.code 门诊号 from t_cli_patient p where p.state = 0</value><dynamic prepend="and"><param property="condition!=@null">(p.name like ''%#condition#%'' or p.pinyin like ''#condition#%'' or p.cardno = #condition#)</param></dynamic><dynamic prepend="and"><param property="cardtion!=@null">p.cardno like ''#cardtion#%''</param></dynamic><value>order by p.id desc) t</value></sql>', 9),
  ('fInHospital_doc', 'doc', 'fInHospital', '住院登记医生护士',
   '<sql><title>住院登记医生护士</title><value>select id, name, code from T_Bas_Personnel_Files where state = 0 and usertype = #usertype#</value><dynamic prepend="and"><param property="Clinic!=@null">Clinic = #Clinic#</param></dynamic><dynamic prepend="and"><param property="InHospital!=@null">InHospital = #InHospital#</param></dynamic><dynamic prepend="and"><param property="deptid!=@null">deptid = #deptid#</param></dynamic><dynamic prepend="and"><param property="condition!=@null">(name like ''%#condition#%'' or pinyin like ''#condition#%'' or code like ''#condition#%'')</param></dynamic><value>order by code</value></sql>', 10),
  ('fInHospital_entity', 'entity', 'fInHospital', '住院登记病种',
   '<sql><title>住院登记病种</title><value>select code id, name from T_Bas_Diagnosis where state = 0</value><dynamic prepend="and"><param property="condition!=@null">(name like ''%#condition#%'' or pinyin like ''#condition#%'' or code like ''#condition#%'')</param></dynamic><value>order by code</value></sql>', 11);

-- The patient lookups' columns: the id hidden, then name, card, sex and admission number
-- (or the outpatient number).
insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('fInHospital_patient', 'fInHospital_patient', 1, 10, 'id', 'varchar', '20', '0', '', '', '',
   '编号', '-1', '', '', '', '0', '', '', 10, '编号', '0', '0', '-1'),
  ('fInHospital_patient', 'fInHospital_patient', 2, 20, 'name', 'nvarchar', '25', '80', '', '', '',
   '姓名', '2', '', '', '', '0', '', '', 20, '姓名', '0', '80', '2'),
  ('fInHospital_patient', 'fInHospital_patient', 3, 30, 'cardno', 'varchar', '20', '100', '', '', '',
   '卡号', '2', '', '', '', '0', '', '', 30, '卡号', '0', '100', '2'),
  ('fInHospital_patient', 'fInHospital_patient', 4, 40, 'sex', 'nvarchar', '10', '40', '', '', '',
   '性别', '2', '', '', '', '0', '', '', 40, '性别', '0', '40', '2'),
  ('fInHospital_patient', 'fInHospital_patient', 5, 50, 'incode', 'varchar', '20', '100', '', '', '',
   '住院号', '2', '', '', '', '0', '', '', 50, '住院号', '0', '100', '2'),
  ('fInHospital_patient_ufInHospital', 'fInHospital_patient_ufInHospital', 1, 10, 'id', 'varchar',
   '20', '0', '', '', '', '编号', '-1', '', '', '', '0', '', '', 10, '编号', '0', '0', '-1'),
  ('fInHospital_patient_ufInHospital', 'fInHospital_patient_ufInHospital', 2, 20, 'name',
   'nvarchar', '25', '80', '', '', '', '姓名', '2', '', '', '', '0', '', '', 20, '姓名', '0', '80', '2'),
  ('fInHospital_patient_ufInHospital', 'fInHospital_patient_ufInHospital', 3, 30, 'cardno',
   'varchar', '20', '100', '', '', '', '卡号', '2', '', '', '', '0', '', '', 30, '卡号', '0', '100', '2'),
  ('fInHospital_patient_ufInHospital', 'fInHospital_patient_ufInHospital', 4, 40, '门诊号',
   'varchar', '20', '100', '', '', '', '门诊号', '2', '', '', '', '0', '', '', 40, '门诊号', '0', '100', '2');

-- The admission window under the inpatient folder, and its rights (type 2): deposit at
-- admission, change of the admission number, of the alert amount, the add-diagnosis buttons.
insert or ignore into t_sys_privilege(id, code, name, parentid, pcode, appcode, orderno, type) values
  (80401017, 80401017, '住院登记', 80200000, 80200000, 'IHP', 5, 1),
  (80401011, 80401011, '入院交押金', 80401017, 80401017, 'IHP', 6, 2),
  (80401015, 80401015, '修改住院号', 80401017, 80401017, 'IHP', 7, 2),
  (80401016, 80401016, '修改押金警示', 80401017, 80401017, 'IHP', 8, 2),
  (80118101, 80118101, '新增诊断', 80401017, 80401017, 'IHP', 9, 2);
-- The patient windows of the master-data module (new 80114001, modify 80114002) decide
-- whether the admission may create or change a patient; until that module is built they
-- are rights only, so no menu offers a window that does not exist.
insert or ignore into t_sys_privilege(id, code, name, parentid, pcode, appcode, orderno, type) values
  (80114001, 80114001, '新增病人', 80401017, 80401017, 'IHP', 10, 2),
  (80114002, 80114002, '修改病人', 80401017, 80401017, 'IHP', 11, 2);
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag) values
  (1, 80401017, 1), (1, 80401011, 1), (1, 80401015, 1), (1, 80401016, 1), (1, 80118101, 1),
  (1, 80114001, 1), (1, 80114002, 1),
  (3, 80401017, 1), (3, 80401011, 1), (3, 80401015, 1), (3, 80401016, 1), (3, 80118101, 1),
  (3, 80114001, 1), (3, 80114002, 1);
