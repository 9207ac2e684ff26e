-- Order-sheet printing "医嘱单打印" (80413000 under 住院, 80604000 for the workstations'
-- menu), the death record and the past history of a stay (T_Ihp_Die_record,
-- T_His_allergy_record, T_His_diagnosis, T_Cli_OtherFields), the diagnosis view
-- "病人诊断信息" (80605000), and flow parameters 39 (print-time group of the order sheet)
-- and 84 (its 停止医嘱 box).

create table if not exists T_Ihp_Die_record (
  id integer primary key autoincrement,
  inid bigint,
  patientid bigint,
  ihpcode varchar(50),
  Insituation nvarchar(1000),
  dp nvarchar(1000),
  Diereason nvarchar(1000),
  Diediagnosis nvarchar(50),
  Memo nvarchar(50),
  Dietime datetime,
  State varchar(2) not null default '0',
  Modtime datetime
);
alter table T_Ihp_Die_record add column inid bigint;
alter table T_Ihp_Die_record add column patientid bigint;
alter table T_Ihp_Die_record add column ihpcode varchar(50);
alter table T_Ihp_Die_record add column Insituation nvarchar(1000);
alter table T_Ihp_Die_record add column dp nvarchar(1000);
alter table T_Ihp_Die_record add column Diereason nvarchar(1000);
alter table T_Ihp_Die_record add column Diediagnosis nvarchar(50);
alter table T_Ihp_Die_record add column Memo nvarchar(50);
alter table T_Ihp_Die_record add column Dietime datetime;
alter table T_Ihp_Die_record add column State varchar(2) not null default '0';
alter table T_Ihp_Die_record add column Modtime datetime;
create index if not exists ix_ihp_die_record_inid on T_Ihp_Die_record(inid);

create table if not exists T_His_allergy_record (
  id integer primary key autoincrement,
  PatientID bigint,
  inid bigint,
  sflag int not null default 2,
  allergy nvarchar(100),
  symptomcode varchar(50),
  symptomName nvarchar(100),
  symptomtime varchar(30),
  allergycode varchar(50),
  allergyname nvarchar(100),
  allergydrugname nvarchar(100),
  statecode varchar(50),
  code varchar(50),
  state int not null default 0,
  CreatTime datetime,
  ModTime datetime
);
alter table T_His_allergy_record add column PatientID bigint;
alter table T_His_allergy_record add column inid bigint;
alter table T_His_allergy_record add column sflag int not null default 2;
alter table T_His_allergy_record add column allergy nvarchar(100);
alter table T_His_allergy_record add column symptomcode varchar(50);
alter table T_His_allergy_record add column symptomName nvarchar(100);
alter table T_His_allergy_record add column symptomtime varchar(30);
alter table T_His_allergy_record add column allergycode varchar(50);
alter table T_His_allergy_record add column allergyname nvarchar(100);
alter table T_His_allergy_record add column allergydrugname nvarchar(100);
alter table T_His_allergy_record add column statecode varchar(50);
alter table T_His_allergy_record add column code varchar(50);
alter table T_His_allergy_record add column state int not null default 0;
alter table T_His_allergy_record add column CreatTime datetime;
alter table T_His_allergy_record add column ModTime datetime;

create table if not exists T_His_diagnosis (
  id integer primary key autoincrement,
  PatientID bigint,
  inid bigint,
  sflag int not null default 2,
  xdiagcode varchar(50),
  xdiagname nvarchar(100),
  zdiagcode varchar(50),
  zdiagname nvarchar(100),
  code varchar(50),
  Name nvarchar(100),
  describe nvarchar(200),
  diagtime varchar(30),
  diagttype varchar(20),
  basis nvarchar(200),
  brzghxkdm varchar(20),
  day varchar(20),
  seqno int not null default 0,
  state int not null default 0,
  CreatTime datetime,
  ModTime datetime
);
alter table T_His_diagnosis add column PatientID bigint;
alter table T_His_diagnosis add column inid bigint;
alter table T_His_diagnosis add column sflag int not null default 2;
alter table T_His_diagnosis add column xdiagcode varchar(50);
alter table T_His_diagnosis add column xdiagname nvarchar(100);
alter table T_His_diagnosis add column zdiagcode varchar(50);
alter table T_His_diagnosis add column zdiagname nvarchar(100);
alter table T_His_diagnosis add column code varchar(50);
alter table T_His_diagnosis add column Name nvarchar(100);
alter table T_His_diagnosis add column describe nvarchar(200);
alter table T_His_diagnosis add column diagtime varchar(30);
alter table T_His_diagnosis add column diagttype varchar(20);
alter table T_His_diagnosis add column basis nvarchar(200);
alter table T_His_diagnosis add column brzghxkdm varchar(20);
alter table T_His_diagnosis add column day varchar(20);
alter table T_His_diagnosis add column seqno int not null default 0;
alter table T_His_diagnosis add column state int not null default 0;
alter table T_His_diagnosis add column CreatTime datetime;
alter table T_His_diagnosis add column ModTime datetime;

create table if not exists T_Cli_OtherFields (
  id integer primary key autoincrement,
  PatientID bigint,
  inid bigint,
  sflag int not null default 2,
  seqno int not null default 0,
  AttackTime varchar(30),
  DBP varchar(20),
  SBP varchar(20),
  AnimalHeat varchar(20),
  opterid bigint,
  state int not null default 0,
  CreatTime datetime,
  ModTime datetime
);
alter table T_Cli_OtherFields add column PatientID bigint;
alter table T_Cli_OtherFields add column inid bigint;
alter table T_Cli_OtherFields add column sflag int not null default 2;
alter table T_Cli_OtherFields add column seqno int not null default 0;
alter table T_Cli_OtherFields add column AttackTime varchar(30);
alter table T_Cli_OtherFields add column DBP varchar(20);
alter table T_Cli_OtherFields add column SBP varchar(20);
alter table T_Cli_OtherFields add column AnimalHeat varchar(20);
alter table T_Cli_OtherFields add column opterid bigint;
alter table T_Cli_OtherFields add column state int not null default 0;
alter table T_Cli_OtherFields add column CreatTime datetime;
alter table T_Cli_OtherFields add column ModTime datetime;

-- The earlier, discharged stay 9006 of patient 7001 carries a past history to copy from.
insert into T_His_allergy_record(PatientID, inid, sflag, allergy, symptomName, symptomtime,
    allergyname, allergydrugname, state, CreatTime, ModTime)
  select 7001, 9006, 2, '药物过敏', '皮疹', '2026-06-02 10:00:00', '青霉素类', '青霉素钠', 0,
         '2026-06-02 10:00:00', '2026-06-02 10:00:00'
  where not exists (select 1 from T_His_allergy_record where inid = 9006);
insert into T_His_diagnosis(PatientID, inid, sflag, xdiagcode, xdiagname, code, Name, diagtime,
    seqno, state, CreatTime, ModTime)
  select 7001, 9006, 2, 'J18.9', '肺炎', 'J18.9', '肺炎', '2026-06-01 11:00:00', 10, 0,
         '2026-06-01 11:00:00', '2026-06-01 11:00:00'
  where not exists (select 1 from T_His_diagnosis where inid = 9006);

insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, orderno) values
  (36, '39', '医嘱单打印设置打印时间', '0', '', 39),
  (36, '84', '医嘱单打印显示停止医嘱', '0', '', 84);

-- Order-sheet templates. The patient list's title is also its column dictionary
-- "PrintAdvice_Patient" (template ids ignore case). Wardid, zsdocid, zsnurid: box values,
-- '' for all; condition: the typed search text; orders of the sheet by adviceSflag (0
-- long-term, 1 temporary).
insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('PrintAdvice_ward', 'ward', 'PrintAdvice', '病区',
   '<sql><title>病区</title><value>select '''' id, ''全部'' name union all select convert(varchar(20), w.id), w.name from T_Ihp_Ward w where w.state = 0 and w.id in (select wardId from t_ihp_user_ward where userId = #userid#)</value></sql>', 1),
  ('PrintAdvice_doc', 'doc', 'PrintAdvice', '医生',
   '<sql><title>医生</title><value>select '''' id, ''全部'' name union all select distinct convert(varchar(20), u.id), u.name from T_Ihp_Inhospital i join v_sys_User u on u.id = i.zsdocid where i.state in (1, 2)</value></sql>', 2),
  ('PrintAdvice_nur', 'nur', 'PrintAdvice', '护士',
   '<sql><title>护士</title><value>select '''' id, ''全部'' name union all select distinct convert(varchar(20), u.id), u.name from T_Ihp_Inhospital i join v_sys_User u on u.id = i.nurseid where i.state in (1, 2)</value></sql>', 3),
  ('PrintAdvice_patient', 'patient', 'PrintAdvice', '在院病人',
   '<sql><title>|f:bedno,n:床号,w:46;f:name,n:姓名,w:70;f:incode,n:住院号,w:80;f:wardname,n:病区,w:80;f:inid,n:inid,w:0</title><value>select i.id inid, i.patientid, b.bedno, p.name, i.incode, w.name wardname from T_Ihp_Inhospital i left join t_cli_patient p on p.id = i.patientid left join T_Ihp_Bed b on b.id = i.bedid left join T_Ihp_Ward w on w.id = i.wardid where i.state in (1, 2) and (''#Wardid#'' = '''' or convert(varchar(20), i.wardid) = ''#Wardid#'') and (''#zsdocid#'' = '''' or convert(varchar(20), i.zsdocid) = ''#zsdocid#'') and (''#zsnurid#'' = '''' or convert(varchar(20), i.nurseid) = ''#zsnurid#'')</value><dynamic prepend="and"><param property="deptid!=@null">convert(varchar(20), i.deptid) = ''#deptid#''</param></dynamic><dynamic prepend="and"><param property="condition!=@null">(p.name like ''%#condition#%'' or p.pinyin like ''#condition#%'' or p.wb like ''#condition#%'' or p.cardno = ''#condition#'' or i.incode like ''%#condition#%'' or b.bedno = ''#condition#'')</param></dynamic><value>order by i.wardid, b.bedno, i.id</value></sql>', 4),
  ('PrintAdvice_InpatientInfo', 'InpatientInfo', 'PrintAdvice', '病人信息',
   '<sql><title>病人信息</title><value>select i.id, i.patientid, i.state, i.bedid, i.wardid, i.deptid, i.zsdocid, i.nurseid, i.patienttype, p.name [姓    名], i.incode [住 院 号], b.bedno [床    号], w.name [病    区], d.name [科    室], convert(varchar(19), i.indate, 120) [入院日期] from T_Ihp_Inhospital i left join t_cli_patient p on p.id = i.patientid left join T_Ihp_Bed b on b.id = i.bedid left join T_Ihp_Ward w on w.id = i.wardid left join T_Bas_Dept d on d.id = i.deptid where i.id = #inid#</value></sql>', 5),
  ('PrintAdvice_AdviceCQ', 'AdviceCQ', 'PrintAdvice', '长期医嘱单',
   '<sql><title>|f:startdate,n:开始时间,w:120;f:ztMemo,n:医嘱内容,w:220;f:jl,n:剂量,w:60;f:docname,n:医生,w:70;f:enddate,n:停止时间,w:120;f:state,n:状态,w:40</title><value>select d.id, convert(varchar(16), d.startdate, 120) startdate, d.ztMemo, d.jl, u.name docname, case when d.state = 5 then convert(varchar(16), d.enddate, 120) else '''' end enddate, d.state from T_Ihp_Advice_Detail d join T_Ihp_Advice a on a.id = d.adviceid left join v_sys_User u on u.id = a.docid where a.inid = #inid# and d.adviceSflag = 0 and convert(varchar(20), a.Babyid) = ''#Babyid#''</value><dynamic prepend="and"><param property="SelectTime!=@null">d.startdate &lt;= ''#SelectTime#''</param></dynamic><dynamic prepend="and"><param property="limited=1">not (exists (select 1 from T_Ihp_Advice_Exe e where e.advicedetailid = d.id) and not exists (select 1 from T_Ihp_Advice_Exe e where e.advicedetailid = d.id and e.returnflag = 0))</param></dynamic><dynamic prepend="and"><param property="type!=@null">charindex('','' + convert(varchar(10), d.type) + '','', '',#type#,'') &gt; 0</param></dynamic><dynamic prepend="and"><param property="stopstate!=@null">d.state &lt;&gt; #stopstate#</param></dynamic><value>order by d.startdate, a.id, d.seqno</value></sql>', 6),
  ('PrintAdvice_AdviceLS', 'AdviceLS', 'PrintAdvice', '临时医嘱单',
   '<sql><title>|f:startdate,n:开始时间,w:120;f:ztMemo,n:医嘱内容,w:220;f:jl,n:剂量,w:60;f:docname,n:医生,w:70;f:state,n:状态,w:40</title><value>select d.id, convert(varchar(16), d.startdate, 120) startdate, d.ztMemo, d.jl, u.name docname, d.state from T_Ihp_Advice_Detail d join T_Ihp_Advice a on a.id = d.adviceid left join v_sys_User u on u.id = a.docid where a.inid = #inid# and d.adviceSflag = 1 and convert(varchar(20), a.Babyid) = ''#Babyid#''</value><dynamic prepend="and"><param property="limited=1">not (exists (select 1 from T_Ihp_Advice_Exe e where e.advicedetailid = d.id) and not exists (select 1 from T_Ihp_Advice_Exe e where e.advicedetailid = d.id and e.returnflag = 0))</param></dynamic><dynamic prepend="and"><param property="type!=@null">charindex('','' + convert(varchar(10), d.type) + '','', '',#type#,'') &gt; 0</param></dynamic><value>order by d.startdate, a.id, d.seqno</value></sql>', 7),
  ('PrintAdvice_Advice', 'Advice', 'PrintAdvice_Dict', '医嘱单打印医嘱列',
   '<sql><title>|f:startdate,n:开始时间,w:120;f:ztMemo,n:医嘱内容,w:220;f:jl,n:剂量,w:60;f:docname,n:医生,w:70</title><value>select 1</value></sql>', 2),
  ('fIhpBaby_cb', 'cb', 'fIhpBaby', '病人及新生儿',
   '<sql><title>处方对象</title><value>select ''0'' id, isnull(p.name, '''') + ''(本人)'' name, 0 seq from T_Ihp_Inhospital i left join t_cli_patient p on p.id = i.patientid where i.id = #Inid# union all select convert(varchar(20), b.id), b.name, b.SeqNO from t_ihp_baby b where b.inid = #Inid# order by seq</value></sql>', 1),
  ('fIhpDiedEdit_patient', 'patient', 'fIhpDiedEdit', '死亡登记病人信息',
   '<sql><title>病人信息</title><HideCount>3</HideCount><value>select i.id Inid, i.patientid, i.incode, p.name 姓名, i.incode 住院号, w.name 病区, b.bedno 床号, convert(varchar(19), i.indate, 120) 入院日期 from T_Ihp_Inhospital i left join t_cli_patient p on p.id = i.patientid left join T_Ihp_Ward w on w.id = i.wardid left join T_Ihp_Bed b on b.id = i.bedid where i.id = #inid#</value></sql>', 1);

-- The windows under the inpatient folder, granted to the demo user's role; 80501021 and
-- 80404013 are rights checked inside the workstations (type 2).
insert or ignore into t_sys_privilege(id, code, name, parentid, pcode, appcode, orderno, type) values
  (80413000, 80413000, '医嘱单打印', 80200000, 80200000, 'IHP', 30, 1),
  (80604000, 80604000, '医嘱单打印', 80200000, 80200000, 'IHP', 31, 1),
  (80605000, 80605000, '病人诊断信息', 80200000, 80200000, 'IHP', 32, 1),
  (80501021, 80501021, '医嘱单打印权限', 80200000, 80200000, 'IHP', 33, 2),
  (80404013, 80404013, '结账医嘱单打印', 80200000, 80200000, 'IHP', 34, 2);
insert or ignore into t_sys_privilege_menu(id, type) values
  (80413000, 1), (80604000, 1), (80605000, 1), (80501021, 2), (80404013, 2);
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag) values
  (1, 80413000, 1), (1, 80604000, 1), (1, 80605000, 1), (1, 80501021, 1), (1, 80404013, 1),
  (3, 80413000, 1), (3, 80604000, 1), (3, 80605000, 1), (3, 80501021, 1), (3, 80404013, 1);

-- Past history: the stay's records of each tab (their titles lay the grids out; ID hidden),
-- the patient's stays with records (ID = the stay), and the allergy lookup lists.
insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('fPatientRecord_patient', 'patient', 'fPatientRecord', '过往史病人信息',
   '<sql><title>病人信息</title><HideCount>2</HideCount><value>select i.id Inid, i.patientid, p.name 姓名, i.incode 住院号, convert(varchar(19), i.indate, 120) 入院日期 from T_Ihp_Inhospital i left join t_cli_patient p on p.id = i.patientid where i.id = #inid#</value></sql>', 1),
  ('fPatientRecord_allergy_record', 'allergy_record', 'fPatientRecord', '过敏史',
   '<sql><title>|f:ID,n:ID,w:0;f:allergy,n:过敏类型,w:80;f:symptomName,n:症状,w:80;f:symptomtime,n:发生时间,w:130;f:allergyname,n:过敏源,w:90;f:allergydrugname,n:过敏药物,w:100;f:code,n:编码,w:60</title><value>select id ID, allergy, symptomName, symptomtime, allergyname, allergydrugname, code, symptomcode, allergycode, statecode from T_His_allergy_record where state = 0 and sflag = #sflag# and PatientID = #PatientID# and inid = #inid# order by id</value></sql>', 2),
  ('fPatientRecord_diagnosis_record', 'diagnosis_record', 'fPatientRecord', '诊断记录',
   '<sql><title>|f:ID,n:ID,w:0;f:xdiagname,n:西医诊断,w:100;f:zdiagname,n:中医诊断,w:100;f:ICDCode,n:ICD编码,w:70;f:ICDName,n:ICD名称,w:100;f:diagtime,n:诊断时间,w:130;f:describe,n:描述,w:120</title><value>select id ID, xdiagcode, xdiagname, zdiagcode, zdiagname, code ICDCode, Name ICDName, diagtime, describe, diagttype, basis, brzghxkdm, day from T_His_diagnosis where state = 0 and sflag = #sflag# and PatientID = #PatientID# and inid = #inid# order by seqno, id</value></sql>', 3),
  ('fPatientRecord_OtherFields_record', 'OtherFields_record', 'fPatientRecord', '其它字段',
   '<sql><title>|f:ID,n:ID,w:0;f:AttackTime,n:发病时间,w:130;f:DBP,n:舒张压,w:60;f:SBP,n:收缩压,w:60;f:AnimalHeat,n:体温,w:60</title><value>select id ID, AttackTime, DBP, SBP, AnimalHeat from T_Cli_OtherFields where state = 0 and sflag = #sflag# and PatientID = #PatientID# and inid = #inid# order by seqno, id</value></sql>', 4),
  ('fPatientRecord_allergy_History', 'allergy_History', 'fPatientRecord', '历史过敏',
   '<sql><title>|f:ID,n:ID,w:0;f:incode,n:住院号,w:90;f:indate,n:入院日期,w:130;f:num,n:条数,w:50</title><value>select h.inid ID, i.incode, convert(varchar(19), i.indate, 120) indate, count(*) num from T_His_allergy_record h join T_Ihp_Inhospital i on i.id = h.inid where h.state = 0 and h.sflag = #sflag# and h.PatientID = #PatientID# group by h.inid, i.incode, i.indate order by i.indate desc</value></sql>', 5),
  ('fPatientRecord_diagnosis_history', 'diagnosis_history', 'fPatientRecord', '历史诊断',
   '<sql><title>|f:ID,n:ID,w:0;f:incode,n:住院号,w:90;f:indate,n:入院日期,w:130;f:num,n:条数,w:50</title><value>select h.inid ID, i.incode, convert(varchar(19), i.indate, 120) indate, count(*) num from T_His_diagnosis h join T_Ihp_Inhospital i on i.id = h.inid where h.state = 0 and h.sflag = #sflag# and h.PatientID = #PatientID# group by h.inid, i.incode, i.indate order by i.indate desc</value></sql>', 6),
  ('fPatientRecord_OtherFields_history', 'OtherFields_history', 'fPatientRecord', '历史其它字段',
   '<sql><title>|f:ID,n:ID,w:0;f:incode,n:住院号,w:90;f:AttackTime,n:发病时间,w:130;f:AnimalHeat,n:体温,w:60</title><value>select h.inid ID, i.incode, h.AttackTime, h.AnimalHeat from T_Cli_OtherFields h join T_Ihp_Inhospital i on i.id = h.inid where h.state = 0 and h.sflag = #sflag# and h.PatientID = #PatientID# order by i.indate desc, h.seqno</value></sql>', 7),
  ('fPatientRecord_allergy_Dropdown', 'allergy_Dropdown', 'fPatientRecord', '过往史下拉',
   '<sql><title>|f:code,n:code,w:0;f:name,n:名称,w:120</title><value>select code, name from T_Bas_code_detail where classid = 13 and ''#FieldName#'' &lt;&gt; ''''</value><dynamic prepend="and"><param property="condition!=@null">name like ''%#condition#%''</param></dynamic></sql>', 8);
