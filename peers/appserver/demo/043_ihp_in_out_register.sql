-- The inpatient register "入出管理" (80401000): order heads (T_Ihp_Advice, extended by the
-- order and billing features), newborns (t_ihp_baby), the movement log, the register's
-- templates, dictionaries, fee-detail tabs, print styles and rights, and demo stays in every
-- state the register shows.

-- Order heads: one row per order sheet or prescription of a stay. Babyid names the newborn
-- the orders are for (0: the patient); sflag the origin (0 doctor, 2 charge entry, 3
-- automatic daily fee); ischarged marks heads whose charge lines exist.
create table if not exists T_Ihp_Advice (
  id bigint primary key,
  code varchar(30) collate QELCI not null default '',
  patientid bigint,
  Babyid bigint not null default 0,
  inid bigint,
  sflag varchar(10) not null default '0',
  type varchar(10) not null default '1',
  docid bigint,
  memo nvarchar(200) not null default '',
  memo2 nvarchar(200) not null default '',
  deptid bigint,
  state varchar(10) not null default '0',
  opterid bigint,
  optdate datetime,
  amount money not null default 0,
  ischarged int not null default 0,
  chargeid bigint,
  ts timestamp
);
alter table T_Ihp_Advice add column code varchar(30) collate QELCI not null default '';
alter table T_Ihp_Advice add column patientid bigint;
alter table T_Ihp_Advice add column Babyid bigint not null default 0;
alter table T_Ihp_Advice add column inid bigint;
alter table T_Ihp_Advice add column sflag varchar(10) not null default '0';
alter table T_Ihp_Advice add column type varchar(10) not null default '1';
alter table T_Ihp_Advice add column docid bigint;
alter table T_Ihp_Advice add column memo nvarchar(200) not null default '';
alter table T_Ihp_Advice add column memo2 nvarchar(200) not null default '';
alter table T_Ihp_Advice add column deptid bigint;
alter table T_Ihp_Advice add column state varchar(10) not null default '0';
alter table T_Ihp_Advice add column opterid bigint;
alter table T_Ihp_Advice add column optdate datetime;
alter table T_Ihp_Advice add column amount money not null default 0;
alter table T_Ihp_Advice add column ischarged int not null default 0;
alter table T_Ihp_Advice add column chargeid bigint;
alter table T_Ihp_Advice add column ts timestamp;
create index if not exists ix_ihp_advice_inid on T_Ihp_Advice(inid, Babyid);

-- Newborns of a stay (the mother's), replaced as a whole by each save of the newborn dialog.
create table if not exists t_ihp_baby (
  id bigint primary key,
  inid bigint not null,
  SeqNO int not null default 0,
  Parity int not null default 1,
  name nvarchar(50) not null default '',
  sex varchar(10) not null default '',
  birthday datetime,
  weight varchar(20) not null default '',
  height varchar(20) not null default '',
  memo nvarchar(200) not null default ''
);
create index if not exists ix_ihp_baby_inid on t_ihp_baby(inid);

-- The movement log of stays (1 bed, 2 nursing, 3 discharge application, 5 recall, 6
-- admission stopped, 9 money corrections); the server stamps the time.
create table if not exists t_Ihp_Inchange_Log (
  id bigint primary key,
  inid bigint,
  type varchar(10) not null default '',
  memo nvarchar(500) not null default '',
  digest nvarchar(200) not null default '',
  opterid bigint,
  optdate datetime default (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'))
);
alter table t_Ihp_Inchange_Log add column inid bigint;
alter table t_Ihp_Inchange_Log add column type varchar(10) not null default '';
alter table t_Ihp_Inchange_Log add column memo nvarchar(500) not null default '';
alter table t_Ihp_Inchange_Log add column digest nvarchar(200) not null default '';
alter table t_Ihp_Inchange_Log add column opterid bigint;
alter table t_Ihp_Inchange_Log add column optdate datetime;
create index if not exists ix_ihp_inchange_log_inid on t_Ihp_Inchange_Log(inid);

-- Insurance registrations of stays (rrid = the stay; flag 1 inpatient; state 9 cancelled).
create table if not exists t_yb_result (
  id bigint primary key,
  rrid bigint,
  flag int not null default 0,
  state int not null default 0
);
alter table t_yb_result add column rrid bigint;
alter table t_yb_result add column flag int not null default 0;
alter table t_yb_result add column state int not null default 0;
create index if not exists ix_yb_result_rrid on t_yb_result(rrid);

-- System parameters 56 (0: a bed needs both the doctor and the nurse of the stay) and 40
-- (0: a discharge application first checks uncharged bed-fee days); flow parameters 54
-- (1: the register's registration filter shows) and 78 (1: the patient record opens after
-- an admission).
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, orderno) values
  (2, '40', '出院申请检查未扣床位费', '0', '', 40),
  (2, '56', '分床只需经治医生', '0', '', 56),
  (36, '54', '入出管理显示医保登记筛选', '1', '', 54),
  (36, '78', '登记后打开病人信息', '0', '', 78);

-- Demo stays: two in bed (ward 1 bed 02, ward 2 bed 02; the second below its deposit
-- alert), two waiting for a bed (the second without doctor and nurse), one with its
-- discharge applied, one discharged and one cancelled. Each has its own case number and the
-- admission way, condition and nursing grade the admission dialog requires, so the register
-- modifies any of them as they stand.
insert or ignore into T_Ihp_Inhospital(id, patientid, incode, PatientNo, patienttype, iptimes,
    wardid, deptid, bedid, alertamt, feeid, indate, indocid, zsdocid, nurseid, opterid, optdate,
    state, isHavedOut, IhpBedTime, calculateamt, inway, inzk) values
  (9001, 7001, 'ZY260001', '00000001', '', 1, 1, 3, 2, 500, 104, '2026-12-08 09:30:00', 1, 1, 3,
   1, '2026-12-08 09:30:00', 1, 1, '2026-12-08 10:00:00', 1800, '1', '3'),
  (9002, 7002, 'ZY260002', '00000002', '', 1, 2, 2, 8, 1000, 104, '2026-12-09 14:00:00', 1, 1, 3,
   1, '2026-12-09 14:00:00', 1, 1, '2026-12-09 15:00:00', 320.5, '2', '2'),
  (9003, 7003, 'ZY260003', '00000003', '', 1, 1, 3, null, 500, 104, '2026-12-13 08:20:00', 1, 1,
   3, 1, '2026-12-13 08:20:00', 0, 0, null, 0, '1', '3'),
  (9004, 7005, 'ZY260004', '00000005', '', 1, 1, 3, null, 500, 104, '2026-12-13 11:05:00', 1,
   null, null, 1, '2026-12-13 11:05:00', 0, 0, null, 0, '1', '3'),
  (9005, 7004, 'ZY260005', '00000004', '', 2, 2, 2, null, 1000, 104, '2026-12-01 10:00:00', 1, 1,
   3, 1, '2026-12-01 10:00:00', 2, 1, '2026-12-01 11:00:00', 150, '1', '3'),
  (9006, 7001, 'ZY250031', '00000006', '', 1, 1, 3, null, 500, 104, '2026-06-01 10:00:00', 1, 1,
   3, 1, '2026-06-01 10:00:00', 4, 1, '2026-06-01 11:00:00', 0, '1', '3'),
  (9007, 7002, 'ZY260006', '00000007', '', 2, 2, 2, null, 1000, 104, '2026-12-05 10:00:00', 1,
   1, 3, 1, '2026-12-05 10:00:00', 5, 0, null, 0, '2', '2');
update T_Ihp_Bed set inid = 9001 where id = 2 and inid is null;
update T_Ihp_Bed set inid = 9002 where id = 8 and inid is null;

insert or ignore into t_Ihp_Inchange_Log(id, inid, type, memo, digest, opterid, optdate) values
  (9101, 9001, '1', '分配床位：【内科一病区】02床', '', 1, '2026-12-08 10:00:00'),
  (9102, 9001, '2', '护理等级：【一级护理】', '', 1, '2026-12-08 10:01:00'),
  (9103, 9002, '1', '分配床位：【外科病区】02床', '', 1, '2026-12-09 15:00:00'),
  (9104, 9005, '3', '申请出院', '', 1, '2026-12-13 16:00:00');

-- Order heads of the stays in bed: an uncharged automatic bed fee of 9002 and a charged
-- doctor's sheet of 9001.
insert or ignore into T_Ihp_Advice(id, code, patientid, Babyid, inid, sflag, type, docid, deptid,
    state, opterid, optdate, amount, ischarged) values
  (9201, 'CF260001', 7001, 0, 9001, '0', '1', 1, 3, '0', 1, '2026-12-08 11:00:00', 86.5, 1),
  (9202, 'ZD260001', 7002, 0, 9002, '3', '1', 1, 2, '0', 1, '2026-12-12 00:00:00', 50, 0);

-- The register's templates. Wardid is the ward list ("1,2"), matched as text so that it
-- stays one literal; condition is the typed search text.
insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('Ihp_WardInOut', 'WardInOut', 'Ihp', '入出管理病区树',
   '<sql><title>病区</title><value>select ID, PID, Name from (select 0 seq, ''0'' ID, ''-1'' PID, ''所有病区'' Name union all select w.id seq, convert(varchar(20), w.id) ID, ''0'' PID, w.name Name from T_Ihp_Ward w where w.state = 0 and w.id in (select wardId from t_ihp_user_ward where userId = #userid#)) x order by seq</value></sql>', 1),
  ('Ihp_WardBedCount', 'WardBedCount', 'Ihp', '病区床位数',
   '<sql><title>床位数</title><value>select isnull(sum(case when b.state = 1 then 1 else 0 end), 0) usednum, isnull(sum(case when b.state = 0 then 1 else 0 end), 0) emptynum from T_Ihp_Bed b join T_Ihp_Ward w on w.id = b.wardid and w.state = 0 where b.wardid in (select wardId from t_ihp_user_ward where userId = #userid#)</value></sql>', 2),
  ('fInOutHospitalView_InpatientInfo', 'InpatientInfo', 'fInOutHospitalView', '住院病人信息',
   '<sql><title>住院病人信息</title><value>select i.id, i.patientid, i.state, i.bedid, i.wardid, i.deptid, i.zsdocid, i.nurseid, i.patienttype, p.name [姓    名], s.name [性    别], i.incode [住 院 号], b.bedno [床    号], w.name [病    区], d.name [科    室], convert(varchar(19), i.indate, 120) [入院日期], u.name [经治医生], n.name [责任护士], f.name [护理等级], convert(varchar(20), convert(numeric(18,2), isnull(i.useamt, 0))) [可用押金], case i.state when 0 then ''待入院'' when 1 then ''在院'' when 2 then ''待出院'' when 3 then ''待接收'' when 4 then ''已出院'' when 5 then ''已撤销'' else '''' end [状    态] from T_Ihp_Inhospital i left join t_cli_patient p on p.id = i.patientid left join T_Bas_code_detail s on s.classid = 13 and s.code = p.sex left join T_Ihp_Bed b on b.id = i.bedid left join T_Ihp_Ward w on w.id = i.wardid left join T_Bas_Dept d on d.id = i.deptid left join v_sys_User u on u.id = i.zsdocid left join v_sys_User n on n.id = i.nurseid left join T_Bas_Fee_Dict f on f.id = i.feeid where i.id = #inid#</value></sql>', 1),
  ('fInOutHospitalView_WaitInHospital', 'WaitInHospital', 'fInOutHospitalView', '待入院',
   '<sql><title>待入院</title><value>select i.id inid, i.patientid, i.state, p.name, s.name sexname, i.incode, b.bedno, w.name wardname, d.name deptname, convert(varchar(19), i.indate, 120) indate, case i.state when 0 then ''待入院'' when 3 then ''待接收'' else '''' end statename from T_Ihp_Inhospital i left join t_cli_patient p on p.id = i.patientid left join T_Bas_code_detail s on s.classid = 13 and s.code = p.sex left join T_Ihp_Bed b on b.id = i.bedid left join T_Ihp_Ward w on w.id = i.wardid left join T_Bas_Dept d on d.id = i.deptid where i.state in (0, 3) and charindex('','' + convert(varchar(20), i.wardid) + '','', '',#Wardid#,'') &gt; 0 and i.wardid in (select wardId from t_ihp_user_ward where userId = #userid#)</value><dynamic prepend="and"><param property="condition!=@null">(p.cardno = ''#condition#'' or i.incode like ''%#condition#%'' or p.name like ''%#condition#%'' or p.pinyin like ''#condition#%'' or p.wb like ''#condition#%'' or b.bedno = ''#condition#'')</param></dynamic><value>order by i.indate, i.id</value></sql>', 2),
  ('fInOutHospitalView_WaitOutHospital', 'WaitOutHospital', 'fInOutHospitalView', '待出院',
   '<sql><title>待出院</title><value>select i.id inid, i.patientid, i.state, p.name, s.name sexname, i.incode, b.bedno, w.name wardname, d.name deptname, convert(varchar(19), i.indate, 120) indate, ''待出院'' statename from T_Ihp_Inhospital i left join t_cli_patient p on p.id = i.patientid left join T_Bas_code_detail s on s.classid = 13 and s.code = p.sex left join T_Ihp_Bed b on b.id = i.bedid left join T_Ihp_Ward w on w.id = i.wardid left join T_Bas_Dept d on d.id = i.deptid where i.state = 2 and charindex('','' + convert(varchar(20), i.wardid) + '','', '',#Wardid#,'') &gt; 0 and i.wardid in (select wardId from t_ihp_user_ward where userId = #userid#)</value><dynamic prepend="and"><param property="condition!=@null">(p.cardno = ''#condition#'' or i.incode like ''%#condition#%'' or p.name like ''%#condition#%'' or p.pinyin like ''#condition#%'' or p.wb like ''#condition#%'' or b.bedno = ''#condition#'')</param></dynamic><value>order by i.indate, i.id</value></sql>', 3),
  ('fInOutHospitalView_card', 'card', 'fInOutHospitalView', '床位卡片',
   '<sql><title>床位</title><value>select b.id bedid, b.bedno, b.state bstate, b.wardid, w.name wardname, i.id inid, i.patientid, i.state, p.name, s.name sexname, i.incode, d.name deptname, u.name docname, convert(varchar(19), i.indate, 120) indate, i.useamt [可用押金], i.alertamt [押金警示], case when f.name like ''%一级%'' then 1 when f.name like ''%二级%'' then 2 when f.name like ''%三级%'' then 3 else 0 end nurselevel, case when i.id is null then ''空床'' when i.state = 2 then ''待出院'' else ''在床'' end statename from T_Ihp_Bed b join T_Ihp_Ward w on w.id = b.wardid left join T_Ihp_Inhospital i on i.id = b.inid and i.state in (1, 2) left join t_cli_patient p on p.id = i.patientid left join T_Bas_code_detail s on s.classid = 13 and s.code = p.sex left join T_Bas_Dept d on d.id = i.deptid left join v_sys_User u on u.id = i.zsdocid left join T_Bas_Fee_Dict f on f.id = i.feeid where b.state in (0, 1) and charindex('','' + convert(varchar(20), b.wardid) + '','', '',#Wardid#,'') &gt; 0 and b.wardid in (select wardId from t_ihp_user_ward where userId = #userid#)</value><dynamic prepend="and"><param property="state!=@null">b.state = #state#</param></dynamic><dynamic prepend="and"><param property="dtdate=1">convert(varchar(10), i.indate, 120) = convert(varchar(10), getdate(), 120)</param></dynamic><dynamic prepend="and"><param property="register=已登记">exists (select 1 from t_yb_result y where y.rrid = i.id and y.flag = 1 and y.state != 9)</param><param property="register=未登记">i.id is not null and not exists (select 1 from t_yb_result y where y.rrid = i.id and y.flag = 1 and y.state != 9)</param></dynamic><dynamic prepend="and"><param property="condition!=@null">((#SearchFlag# = 1 and (p.name like ''%#condition#%'' or p.pinyin like ''#condition#%'' or i.incode like ''%#condition#%'' or b.bedno like ''%#condition#%'' or p.cardno = ''#condition#'')) or (#SearchFlag# = 2 and (p.name like ''%#condition#%'' or p.pinyin like ''#condition#%'')) or (#SearchFlag# = 3 and i.incode like ''%#condition#%'') or (#SearchFlag# = 4 and b.bedno like ''%#condition#%''))</param></dynamic><dynamic><param property="order=1">order by case when p.name is null then 1 else 0 end, p.name, b.wardid, b.orderno, b.bedno</param><param property="order=0">order by b.wardid, b.orderno, b.bedno</param></dynamic></sql>', 4),
  ('fInOutHospitalView_InOutSearchFlag', 'InOutSearchFlag', 'fInOutHospitalView', '检索方式',
   '<sql><title>检索方式</title><value>select ''1'' code, ''全部'' name union all select ''2'', ''姓名'' union all select ''3'', ''住院号'' union all select ''4'', ''床号''</value></sql>', 5),
  ('fInOutHosRs_SQL', 'SQL', 'fInOutHosRs', '病区床位统计',
   '<sql><title>病区床位统计</title><value>select ''空床'' name, count(*) value from T_Ihp_Bed where state = 0 and charindex('','' + convert(varchar(20), wardid) + '','', '',#wardid#,'') &gt; 0 union all select ''占用'', count(*) from T_Ihp_Bed where state = 1 and charindex('','' + convert(varchar(20), wardid) + '','', '',#wardid#,'') &gt; 0 union all select ''待入院'', count(*) from T_Ihp_Inhospital where state in (0, 3) and charindex('','' + convert(varchar(20), wardid) + '','', '',#wardid#,'') &gt; 0 union all select ''待出院'', count(*) from T_Ihp_Inhospital where state = 2 and charindex('','' + convert(varchar(20), wardid) + '','', '',#wardid#,'') &gt; 0</value></sql>', 1),
  ('fAutoFeeView_AutoFeeDate', 'AutoFeeDate', 'fAutoFeeView', '未扣床位费日期',
   '<sql><title>未扣床位费</title><value>select a.inid, p.name patname, i.incode, w.name wardname, b.bedno, convert(varchar(10), a.optdate, 120) InhospitalDate, a.amount sumamt, convert(varchar(10), a.optdate, 120) feedate, a.amount from T_Ihp_Advice a join T_Ihp_Inhospital i on i.id = a.inid left join t_cli_patient p on p.id = i.patientid left join T_Ihp_Ward w on w.id = i.wardid left join T_Ihp_Bed b on b.id = i.bedid where a.sflag = ''3'' and a.ischarged = 0</value><dynamic prepend="and"><param property="inid!=@null">a.inid = #inid#</param></dynamic><dynamic prepend="and"><param property="userid!=@null">i.wardid in (select wardId from t_ihp_user_ward where userId = #userid#)</param></dynamic><dynamic prepend="and"><param property="Wardid!=@null">i.wardid = #Wardid#</param></dynamic><dynamic prepend="and"><param property="sdate!=@null">a.optdate &gt;= ''#sdate#''</param></dynamic><dynamic prepend="and"><param property="edate!=@null">a.optdate &lt;= ''#edate#''</param></dynamic><dynamic prepend="and"><param property="condition!=@null">(i.incode like ''%#condition#%'' or p.name like ''%#condition#%'')</param></dynamic><value>order by a.inid, a.optdate</value></sql>', 1);

-- The fee-detail tabs of the register's bed list: one template per tab (caption = name,
-- its dictionary = its code); sdate and edate only when the date box is checked.
insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('OutHospitalBalance_MX_IhpFeeList', 'IhpFeeList', 'OutHospitalBalance_MX', '费用明细',
   '<sql><title>费用明细</title><value>select a.id, a.code, case a.sflag when ''0'' then ''医嘱'' when ''2'' then ''处方'' when ''3'' then ''自动扣费'' else '''' end typename, a.amount, case a.ischarged when 1 then ''已计费'' else ''未计费'' end chargename, convert(varchar(19), a.optdate, 120) optdate from T_Ihp_Advice a where a.inid = #inid#</value><dynamic prepend="and"><param property="sdate!=@null">a.optdate &gt;= ''#sdate#''</param></dynamic><dynamic prepend="and"><param property="edate!=@null">a.optdate &lt;= ''#edate#''</param></dynamic><value>order by a.optdate, a.id</value></sql>', 1),
  ('OutHospitalBalance_MX_IhpFeeSumList', 'IhpFeeSumList', 'OutHospitalBalance_MX', '费用汇总',
   '<sql><title>费用汇总</title><value>select case a.sflag when ''0'' then ''医嘱'' when ''2'' then ''处方'' when ''3'' then ''自动扣费'' else ''其他'' end typename, count(*) num, sum(a.amount) amount from T_Ihp_Advice a where a.inid = #inid#</value><dynamic prepend="and"><param property="sdate!=@null">a.optdate &gt;= ''#sdate#''</param></dynamic><dynamic prepend="and"><param property="edate!=@null">a.optdate &lt;= ''#edate#''</param></dynamic><value>group by a.sflag order by a.sflag</value></sql>', 2),
  ('OutHospitalBalance_MX_IhpDeposit', 'IhpDeposit', 'OutHospitalBalance_MX', '押金明细',
   '<sql><title>押金明细</title><value>select pp.id, case pp.type when 1 then ''住院押金'' when 2 then ''住院退款'' when 3 then ''出院付款'' else '''' end type, pp.amount, pp.memo, convert(varchar(19), pp.optdate, 120) optdate from t_cli_patient_payment pp where pp.sflag = 2 and pp.patientid = (select convert(varchar(20), patientid) from T_Ihp_Inhospital where id = #inid#)</value><dynamic prepend="and"><param property="sdate!=@null">pp.optdate &gt;= ''#sdate#''</param></dynamic><dynamic prepend="and"><param property="edate!=@null">pp.optdate &lt;= ''#edate#''</param></dynamic><value>order by pp.optdate, pp.id</value></sql>', 3),
  ('OutHospitalBalance_MX_IhpBaby', 'IhpBaby', 'OutHospitalBalance_MX', '婴儿信息',
   '<sql><title>婴儿信息</title><value>select b.id, b.SeqNO, b.name, s.name sexname, convert(varchar(19), b.birthday, 120) birthday, b.weight from t_ihp_baby b left join T_Bas_code_detail s on s.classid = 13 and s.code = b.sex where b.inid = #inid# order by b.SeqNO</value></sql>', 4),
  ('OutHospitalBalance_MX_IhpChangeLog', 'IhpChangeLog', 'OutHospitalBalance_MX', '变动记录',
   '<sql><title>变动记录</title><value>select l.id, case l.type when ''1'' then ''床位'' when ''2'' then ''护理'' when ''3'' then ''出院申请'' when ''5'' then ''召回'' when ''6'' then ''撤销住院'' when ''9'' then ''费用更正'' else l.type end typename, l.memo, l.digest, u.name optname, convert(varchar(19), l.optdate, 120) optdate from t_Ihp_Inchange_Log l left join v_sys_User u on u.id = l.opterid where l.inid = #inid#</value><dynamic prepend="and"><param property="sdate!=@null">l.optdate &gt;= ''#sdate#''</param></dynamic><dynamic prepend="and"><param property="edate!=@null">l.optdate &lt;= ''#edate#''</param></dynamic><value>order by l.optdate, l.id</value></sql>', 5),
  ('OutHospitalBalance_MX_IhpBedChg', 'IhpBedChg', 'OutHospitalBalance_MX', '床位变动',
   '<sql><title>床位变动</title><value>select l.id, l.memo, l.digest, u.name optname, convert(varchar(19), l.optdate, 120) optdate from t_Ihp_Inchange_Log l left join v_sys_User u on u.id = l.opterid where l.type = ''1'' and l.inid = #inid#</value><dynamic prepend="and"><param property="sdate!=@null">l.optdate &gt;= ''#sdate#''</param></dynamic><dynamic prepend="and"><param property="edate!=@null">l.optdate &lt;= ''#edate#''</param></dynamic><value>order by l.optdate, l.id</value></sql>', 6),
  ('OutHospitalBalance_MX_IhpHlChg', 'IhpHlChg', 'OutHospitalBalance_MX', '护理变动',
   '<sql><title>护理变动</title><value>select l.id, l.memo, l.digest, u.name optname, convert(varchar(19), l.optdate, 120) optdate from t_Ihp_Inchange_Log l left join v_sys_User u on u.id = l.opterid where l.type = ''2'' and l.inid = #inid#</value><dynamic prepend="and"><param property="sdate!=@null">l.optdate &gt;= ''#sdate#''</param></dynamic><dynamic prepend="and"><param property="edate!=@null">l.optdate &lt;= ''#edate#''</param></dynamic><value>order by l.optdate, l.id</value></sql>', 7);

-- Print styles of the register (the print dialog lists the styles of a code) and their
-- data: the stay's summary, and the lists of the bed list's checked stays (inid: the ids
-- joined by ",", matched as text so the list stays one literal).
insert or ignore into t_sys_app_master(id, appcode, code, name, printName, DictPCode, DetailPCode,
    DetailIDList, type, orderno) values
  ('fInHospitalInfo_print_1', 'fInHospitalInfo_print', '1', '住院病人信息', '住院病人信息.fr3', '',
   'fInHospitalInfo_printSql', '', 0, 1),
  ('IhpFeeListPrint_1', 'IhpFeeListPrint', '1', '住院费用明细', '住院费用明细.fr3', '',
   'IhpFeeListPrintSql', '', 0, 1),
  ('IhpFeeSumListPrint_1', 'IhpFeeSumListPrint', '1', '住院费用汇总', '住院费用汇总.fr3', '',
   'IhpFeeSumListPrintSql', '', 0, 1),
  ('IhpBedChgPrint_1', 'IhpBedChgPrint', '1', '床位变动记录', '床位变动记录.fr3', '',
   'IhpBedChgPrintSql', '', 0, 1),
  ('IhpHlChgPrint_1', 'IhpHlChgPrint', '1', '护理变动记录', '护理变动记录.fr3', '',
   'IhpHlChgPrintSql', '', 0, 1);
insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('fInHospitalInfo_printSql_1', '1', 'fInHospitalInfo_printSql', '住院病人信息',
   '<sql><title>住院病人信息</title><value>select i.incode 住院号, p.name 姓名, w.name 病区, b.bedno 床号, d.name 科室, convert(varchar(19), i.indate, 120) 入院日期 from T_Ihp_Inhospital i left join t_cli_patient p on p.id = i.patientid left join T_Ihp_Ward w on w.id = i.wardid left join T_Ihp_Bed b on b.id = i.bedid left join T_Bas_Dept d on d.id = i.deptid where charindex('','' + convert(varchar(20), i.id) + '','', '',#inid#,'') &gt; 0</value></sql>', 1),
  ('IhpFeeListPrintSql_1', '1', 'IhpFeeListPrintSql', '住院费用明细',
   '<sql><title>住院费用明细</title><value>select p.name 姓名, i.incode 住院号, a.code 单号, a.amount 金额, convert(varchar(19), a.optdate, 120) 日期 from T_Ihp_Advice a join T_Ihp_Inhospital i on i.id = a.inid left join t_cli_patient p on p.id = i.patientid where charindex('','' + convert(varchar(20), a.inid) + '','', '',#inid#,'') &gt; 0 order by i.id, a.optdate</value></sql>', 1),
  ('IhpFeeSumListPrintSql_1', '1', 'IhpFeeSumListPrintSql', '住院费用汇总',
   '<sql><title>住院费用汇总</title><value>select p.name 姓名, i.incode 住院号, count(a.id) 单数, isnull(sum(a.amount), 0) 金额 from T_Ihp_Inhospital i left join T_Ihp_Advice a on a.inid = i.id left join t_cli_patient p on p.id = i.patientid where charindex('','' + convert(varchar(20), i.id) + '','', '',#inid#,'') &gt; 0 group by p.name, i.incode</value></sql>', 1),
  ('IhpBedChgPrintSql_1', '1', 'IhpBedChgPrintSql', '床位变动记录',
   '<sql><title>床位变动记录</title><value>select p.name 姓名, l.memo 内容, convert(varchar(19), l.optdate, 120) 时间 from t_Ihp_Inchange_Log l join T_Ihp_Inhospital i on i.id = l.inid left join t_cli_patient p on p.id = i.patientid where l.type = ''1'' and charindex('','' + convert(varchar(20), l.inid) + '','', '',#inid#,'') &gt; 0 order by l.optdate</value></sql>', 1),
  ('IhpHlChgPrintSql_1', '1', 'IhpHlChgPrintSql', '护理变动记录',
   '<sql><title>护理变动记录</title><value>select p.name 姓名, l.memo 内容, convert(varchar(19), l.optdate, 120) 时间 from t_Ihp_Inchange_Log l join T_Ihp_Inhospital i on i.id = l.inid left join t_cli_patient p on p.id = i.patientid where l.type = ''2'' and charindex('','' + convert(varchar(20), l.inid) + '','', '',#inid#,'') &gt; 0 order by l.optdate</value></sql>', 1);

-- The register under the inpatient folder, its action rights and the rights of the other
-- windows' actions it carries (type 2: checked inside the window).
insert or ignore into t_sys_privilege(id, code, name, parentid, pcode, appcode, orderno, type) values
  (80401000, 80401000, '入出管理', 80200000, 80200000, 'IHP', 1, 1),
  (80401001, 80401001, '住院登记', 80401000, 80401000, 'IHP', 2, 2),
  (80401002, 80401002, '住院修改', 80401000, 80401000, 'IHP', 3, 2),
  (80401003, 80401003, '护理', 80401000, 80401000, 'IHP', 4, 2),
  (80401004, 80401004, '分床', 80401000, 80401000, 'IHP', 5, 2),
  (80401005, 80401005, '撤销住院', 80401000, 80401000, 'IHP', 6, 2),
  (80401006, 80401006, '出院', 80401000, 80401000, 'IHP', 7, 2),
  (80401007, 80401007, '召回', 80401000, 80401000, 'IHP', 8, 2),
  (80401008, 80401008, '打印预览', 80401000, 80401000, 'IHP', 9, 2),
  (80401009, 80401009, '打印设计', 80401000, 80401000, 'IHP', 10, 2),
  (80401010, 80401010, '病人信息', 80401000, 80401000, 'IHP', 11, 2),
  (80401011, 80401011, '押金', 80401000, 80401000, 'IHP', 12, 2),
  (80401012, 80401012, '打印', 80401000, 80401000, 'IHP', 13, 2),
  (80401013, 80401013, '入出管理列设置', 80401000, 80401000, 'IHP', 14, 2),
  (80401014, 80401014, '婴儿登记', 80401000, 80401000, 'IHP', 15, 2),
  (81106000, 81106000, '医保接口', 80401000, 80401000, 'IHP', 16, 2),
  (81106001, 81106001, '医保撤销', 81106000, 81106000, 'IHP', 17, 2),
  (81106002, 81106002, '医保修改', 81106000, 81106000, 'IHP', 18, 2);
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag) values
  (1, 80401000, 1), (1, 80401001, 1), (1, 80401002, 1), (1, 80401003, 1), (1, 80401004, 1),
  (1, 80401005, 1), (1, 80401006, 1), (1, 80401007, 1), (1, 80401008, 1), (1, 80401009, 1),
  (1, 80401010, 1), (1, 80401011, 1), (1, 80401012, 1), (1, 80401013, 1), (1, 80401014, 1),
  (1, 81106000, 1), (1, 81106001, 1), (1, 81106002, 1),
  (3, 80200000, 1), (3, 80401000, 1), (3, 80401001, 1), (3, 80401002, 1), (3, 80401003, 1),
  (3, 80401004, 1), (3, 80401005, 1), (3, 80401006, 1), (3, 80401007, 1), (3, 80401008, 1),
  (3, 80401009, 1), (3, 80401010, 1), (3, 80401011, 1), (3, 80401012, 1), (3, 80401013, 1),
  (3, 80401014, 1), (3, 81106000, 1), (3, 81106001, 1), (3, 81106002, 1);

-- The grids' dictionaries: the two waiting lists, the bed list, the fee-detail tabs (by
-- their codes) and the newborn grid.
insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('Ihp_WaitInHospital', 'Ihp_WaitInHospital', 1, 10, 'inid', 'bigint', '', '0', '', '', '',
   '住院ID', '-1', '', '', '', '1', '', '', 10, '住院ID', '1', '0', '-1'),
  ('Ihp_WaitInHospital', 'Ihp_WaitInHospital', 2, 20, 'patientid', 'bigint', '', '0', '', '', '',
   '病人ID', '-1', '', '', '', '1', '', '', 20, '病人ID', '1', '0', '-1'),
  ('Ihp_WaitInHospital', 'Ihp_WaitInHospital', 3, 30, 'state', 'int', '', '0', '', '', '',
   '状态', '-1', '', '', '', '1', '', '', 30, '状态', '1', '0', '-1'),
  ('Ihp_WaitInHospital', 'Ihp_WaitInHospital', 4, 40, 'name', 'nvarchar', '50', '70', '', '', '',
   '姓名', '2', '', '', '', '0', '', '', 40, '姓名', '0', '70', '2'),
  ('Ihp_WaitInHospital', 'Ihp_WaitInHospital', 5, 50, 'sexname', 'nvarchar', '50', '36', '', '', '',
   '性别', '2', '', '', '', '0', '', '', 50, '性别', '0', '36', '2'),
  ('Ihp_WaitInHospital', 'Ihp_WaitInHospital', 6, 60, 'incode', 'varchar', '50', '80', '', '', '',
   '住院号', '2', '', '', '', '0', '', '', 60, '住院号', '0', '80', '2'),
  ('Ihp_WaitInHospital', 'Ihp_WaitInHospital', 7, 70, 'bedno', 'varchar', '50', '46', '', '', '',
   '床号', '2', '', '', '', '0', '', '', 70, '床号', '0', '46', '2'),
  ('Ihp_WaitInHospital', 'Ihp_WaitInHospital', 8, 80, 'wardname', 'nvarchar', '50', '80', '', '', '',
   '病区', '2', '', '', '', '0', '', '', 80, '病区', '0', '80', '2'),
  ('Ihp_WaitInHospital', 'Ihp_WaitInHospital', 9, 90, 'deptname', 'nvarchar', '50', '70', '', '', '',
   '科室', '2', '', '', '', '0', '', '', 90, '科室', '0', '70', '2'),
  ('Ihp_WaitInHospital', 'Ihp_WaitInHospital', 10, 100, 'indate', 'datetime', '', '120', '', '', '',
   '入院日期', '2', '', '', '', '0', '', '', 100, '入院日期', '0', '120', '2'),
  ('Ihp_WaitInHospital', 'Ihp_WaitInHospital', 11, 110, 'statename', 'nvarchar', '50', '60', '', '', '',
   '状态', '2', '', '', '', '0', '', '', 110, '状态', '0', '60', '2'),
  ('Ihp_WaitOutHospital', 'Ihp_WaitOutHospital', 1, 10, 'inid', 'bigint', '', '0', '', '', '',
   '住院ID', '-1', '', '', '', '1', '', '', 10, '住院ID', '1', '0', '-1'),
  ('Ihp_WaitOutHospital', 'Ihp_WaitOutHospital', 2, 20, 'patientid', 'bigint', '', '0', '', '', '',
   '病人ID', '-1', '', '', '', '1', '', '', 20, '病人ID', '1', '0', '-1'),
  ('Ihp_WaitOutHospital', 'Ihp_WaitOutHospital', 3, 30, 'state', 'int', '', '0', '', '', '',
   '状态', '-1', '', '', '', '1', '', '', 30, '状态', '1', '0', '-1'),
  ('Ihp_WaitOutHospital', 'Ihp_WaitOutHospital', 4, 40, 'name', 'nvarchar', '50', '70', '', '', '',
   '姓名', '2', '', '', '', '0', '', '', 40, '姓名', '0', '70', '2'),
  ('Ihp_WaitOutHospital', 'Ihp_WaitOutHospital', 5, 50, 'sexname', 'nvarchar', '50', '36', '', '', '',
   '性别', '2', '', '', '', '0', '', '', 50, '性别', '0', '36', '2'),
  ('Ihp_WaitOutHospital', 'Ihp_WaitOutHospital', 6, 60, 'incode', 'varchar', '50', '80', '', '', '',
   '住院号', '2', '', '', '', '0', '', '', 60, '住院号', '0', '80', '2'),
  ('Ihp_WaitOutHospital', 'Ihp_WaitOutHospital', 7, 70, 'bedno', 'varchar', '50', '46', '', '', '',
   '床号', '2', '', '', '', '0', '', '', 70, '床号', '0', '46', '2'),
  ('Ihp_WaitOutHospital', 'Ihp_WaitOutHospital', 8, 80, 'wardname', 'nvarchar', '50', '80', '', '', '',
   '病区', '2', '', '', '', '0', '', '', 80, '病区', '0', '80', '2'),
  ('Ihp_WaitOutHospital', 'Ihp_WaitOutHospital', 9, 90, 'deptname', 'nvarchar', '50', '70', '', '', '',
   '科室', '2', '', '', '', '0', '', '', 90, '科室', '0', '70', '2'),
  ('Ihp_WaitOutHospital', 'Ihp_WaitOutHospital', 10, 100, 'indate', 'datetime', '', '120', '', '', '',
   '入院日期', '2', '', '', '', '0', '', '', 100, '入院日期', '0', '120', '2'),
  ('Ihp_WaitOutHospital', 'Ihp_WaitOutHospital', 11, 110, 'statename', 'nvarchar', '50', '60', '', '', '',
   '状态', '2', '', '', '', '0', '', '', 110, '状态', '0', '60', '2'),
  ('fInOutHospitalView', 'fInOutHospitalView', 1, 10, 'inid', 'bigint', '', '0', '', '', '',
   '住院ID', '-1', '', '', '', '1', '', '', 10, '住院ID', '1', '0', '-1'),
  ('fInOutHospitalView', 'fInOutHospitalView', 2, 20, 'bedid', 'bigint', '', '0', '', '', '',
   '床位ID', '-1', '', '', '', '1', '', '', 20, '床位ID', '1', '0', '-1'),
  ('fInOutHospitalView', 'fInOutHospitalView', 3, 30, 'patientid', 'bigint', '', '0', '', '', '',
   '病人ID', '-1', '', '', '', '1', '', '', 30, '病人ID', '1', '0', '-1'),
  ('fInOutHospitalView', 'fInOutHospitalView', 4, 40, 'state', 'int', '', '0', '', '', '',
   '状态', '-1', '', '', '', '1', '', '', 40, '状态', '1', '0', '-1'),
  ('fInOutHospitalView', 'fInOutHospitalView', 5, 50, 'bedno', 'varchar', '50', '46', '', '', '',
   '床号', '2', '', '', '', '0', '', '', 50, '床号', '0', '46', '2'),
  ('fInOutHospitalView', 'fInOutHospitalView', 6, 60, 'name', 'nvarchar', '50', '70', '', '', '',
   '姓名', '2', '', '', '', '0', '', '', 60, '姓名', '0', '70', '2'),
  ('fInOutHospitalView', 'fInOutHospitalView', 7, 70, 'sexname', 'nvarchar', '50', '36', '', '', '',
   '性别', '2', '', '', '', '0', '', '', 70, '性别', '0', '36', '2'),
  ('fInOutHospitalView', 'fInOutHospitalView', 8, 80, 'incode', 'varchar', '50', '80', '', '', '',
   '住院号', '2', '', '', '', '0', '', '', 80, '住院号', '0', '80', '2'),
  ('fInOutHospitalView', 'fInOutHospitalView', 9, 90, 'wardname', 'nvarchar', '50', '80', '', '', '',
   '病区', '2', '', '', '', '0', '', '', 90, '病区', '0', '80', '2'),
  ('fInOutHospitalView', 'fInOutHospitalView', 10, 100, 'deptname', 'nvarchar', '50', '70', '', '', '',
   '科室', '2', '', '', '', '0', '', '', 100, '科室', '0', '70', '2'),
  ('fInOutHospitalView', 'fInOutHospitalView', 11, 110, 'docname', 'nvarchar', '50', '60', '', '', '',
   '经治医生', '2', '', '', '', '0', '', '', 110, '经治医生', '0', '60', '2'),
  ('fInOutHospitalView', 'fInOutHospitalView', 12, 120, 'indate', 'datetime', '', '120', '', '', '',
   '入院日期', '2', '', '', '', '0', '', '', 120, '入院日期', '0', '120', '2'),
  ('fInOutHospitalView', 'fInOutHospitalView', 13, 130, '可用押金', 'money', '', '70', '2', '', '',
   '可用押金', '2', '', '', '', '1', '', '', 130, '可用押金', '1', '70', '2'),
  ('fInOutHospitalView', 'fInOutHospitalView', 14, 140, '押金警示', 'money', '', '70', '2', '', '',
   '押金警示', '2', '', '', '', '1', '', '', 140, '押金警示', '1', '70', '2'),
  ('fInOutHospitalView', 'fInOutHospitalView', 15, 150, 'statename', 'nvarchar', '50', '60', '', '', '',
   '状态', '2', '', '', '', '0', '', '', 150, '状态', '0', '60', '2'),
  ('IhpFeeList', 'IhpFeeList', 1, 10, 'id', 'bigint', '', '0', '', '', '',
   'ID', '-1', '', '', '', '1', '', '', 10, 'ID', '1', '0', '-1'),
  ('IhpFeeList', 'IhpFeeList', 2, 20, 'code', 'varchar', '50', '90', '', '', '',
   '单号', '2', '', '', '', '0', '', '', 20, '单号', '0', '90', '2'),
  ('IhpFeeList', 'IhpFeeList', 3, 30, 'typename', 'nvarchar', '50', '60', '', '', '',
   '类别', '2', '', '', '', '0', '', '', 30, '类别', '0', '60', '2'),
  ('IhpFeeList', 'IhpFeeList', 4, 40, 'amount', 'money', '', '80', '2', '', '',
   '金额', '2', '', '', '', '1', '', '', 40, '金额', '1', '80', '2'),
  ('IhpFeeList', 'IhpFeeList', 5, 50, 'chargename', 'nvarchar', '50', '60', '', '', '',
   '计费', '2', '', '', '', '0', '', '', 50, '计费', '0', '60', '2'),
  ('IhpFeeList', 'IhpFeeList', 6, 60, 'optdate', 'datetime', '', '130', '', '', '',
   '日期', '2', '', '', '', '0', '', '', 60, '日期', '0', '130', '2'),
  ('IhpFeeSumList', 'IhpFeeSumList', 1, 10, 'typename', 'nvarchar', '50', '90', '', '', '',
   '类别', '2', '', '', '', '0', '', '', 10, '类别', '0', '90', '2'),
  ('IhpFeeSumList', 'IhpFeeSumList', 2, 20, 'num', 'int', '', '50', '', '', '',
   '单数', '2', '', '', '', '1', '', '', 20, '单数', '1', '50', '2'),
  ('IhpFeeSumList', 'IhpFeeSumList', 3, 30, 'amount', 'money', '', '90', '2', '', '',
   '金额', '2', '', '', '', '1', '', '', 30, '金额', '1', '90', '2'),
  ('IhpDeposit', 'IhpDeposit', 1, 10, 'id', 'bigint', '', '0', '', '', '',
   'ID', '-1', '', '', '', '1', '', '', 10, 'ID', '1', '0', '-1'),
  ('IhpDeposit', 'IhpDeposit', 2, 20, 'type', 'nvarchar', '50', '80', '', '', '',
   'type', '2', '', '', '', '0', '', '', 20, 'type', '0', '80', '2'),
  ('IhpDeposit', 'IhpDeposit', 3, 30, 'amount', 'money', '', '80', '2', '', '',
   '金额', '2', '', '', '', '1', '', '', 30, '金额', '1', '80', '2'),
  ('IhpDeposit', 'IhpDeposit', 4, 40, 'memo', 'nvarchar', '50', '120', '', '', '',
   '备注', '2', '', '', '', '0', '', '', 40, '备注', '0', '120', '2'),
  ('IhpDeposit', 'IhpDeposit', 5, 50, 'optdate', 'datetime', '', '130', '', '', '',
   '日期', '2', '', '', '', '0', '', '', 50, '日期', '0', '130', '2'),
  ('IhpBaby', 'IhpBaby', 1, 10, 'id', 'bigint', '', '0', '', '', '',
   'ID', '-1', '', '', '', '1', '', '', 10, 'ID', '1', '0', '-1'),
  ('IhpBaby', 'IhpBaby', 2, 20, 'SeqNO', 'int', '', '40', '', '', '',
   '序号', '2', '', '', '', '1', '', '', 20, '序号', '1', '40', '2'),
  ('IhpBaby', 'IhpBaby', 3, 30, 'name', 'nvarchar', '50', '80', '', '', '',
   '姓名', '2', '', '', '', '0', '', '', 30, '姓名', '0', '80', '2'),
  ('IhpBaby', 'IhpBaby', 4, 40, 'sexname', 'nvarchar', '50', '40', '', '', '',
   '性别', '2', '', '', '', '0', '', '', 40, '性别', '0', '40', '2'),
  ('IhpBaby', 'IhpBaby', 5, 50, 'birthday', 'datetime', '', '130', '', '', '',
   '出生时间', '2', '', '', '', '0', '', '', 50, '出生时间', '0', '130', '2'),
  ('IhpBaby', 'IhpBaby', 6, 60, 'weight', 'varchar', '50', '60', '', '', '',
   '体重', '2', '', '', '', '0', '', '', 60, '体重', '0', '60', '2'),
  ('IhpChangeLog', 'IhpChangeLog', 1, 10, 'id', 'bigint', '', '0', '', '', '',
   'ID', '-1', '', '', '', '1', '', '', 10, 'ID', '1', '0', '-1'),
  ('IhpChangeLog', 'IhpChangeLog', 2, 20, 'typename', 'nvarchar', '50', '80', '', '', '',
   '类别', '2', '', '', '', '0', '', '', 20, '类别', '0', '80', '2'),
  ('IhpChangeLog', 'IhpChangeLog', 3, 30, 'memo', 'nvarchar', '50', '200', '', '', '',
   '内容', '2', '', '', '', '0', '', '', 30, '内容', '0', '200', '2'),
  ('IhpChangeLog', 'IhpChangeLog', 4, 40, 'digest', 'nvarchar', '50', '120', '', '', '',
   '备注', '2', '', '', '', '0', '', '', 40, '备注', '0', '120', '2'),
  ('IhpChangeLog', 'IhpChangeLog', 5, 50, 'optname', 'nvarchar', '50', '60', '', '', '',
   '操作员', '2', '', '', '', '0', '', '', 50, '操作员', '0', '60', '2'),
  ('IhpChangeLog', 'IhpChangeLog', 6, 60, 'optdate', 'datetime', '', '130', '', '', '',
   '时间', '2', '', '', '', '0', '', '', 60, '时间', '0', '130', '2'),
  ('IhpBedChg', 'IhpBedChg', 1, 10, 'id', 'bigint', '', '0', '', '', '',
   'ID', '-1', '', '', '', '1', '', '', 10, 'ID', '1', '0', '-1'),
  ('IhpBedChg', 'IhpBedChg', 2, 20, 'memo', 'nvarchar', '50', '220', '', '', '',
   '床位变动', '2', '', '', '', '0', '', '', 20, '床位变动', '0', '220', '2'),
  ('IhpBedChg', 'IhpBedChg', 3, 30, 'digest', 'nvarchar', '50', '120', '', '', '',
   '备注', '2', '', '', '', '0', '', '', 30, '备注', '0', '120', '2'),
  ('IhpBedChg', 'IhpBedChg', 4, 40, 'optname', 'nvarchar', '50', '60', '', '', '',
   '操作员', '2', '', '', '', '0', '', '', 40, '操作员', '0', '60', '2'),
  ('IhpBedChg', 'IhpBedChg', 5, 50, 'optdate', 'datetime', '', '130', '', '', '',
   '时间', '2', '', '', '', '0', '', '', 50, '时间', '0', '130', '2'),
  ('IhpHlChg', 'IhpHlChg', 1, 10, 'id', 'bigint', '', '0', '', '', '',
   'ID', '-1', '', '', '', '1', '', '', 10, 'ID', '1', '0', '-1'),
  ('IhpHlChg', 'IhpHlChg', 2, 20, 'memo', 'nvarchar', '50', '220', '', '', '',
   '护理变动', '2', '', '', '', '0', '', '', 20, '护理变动', '0', '220', '2'),
  ('IhpHlChg', 'IhpHlChg', 3, 30, 'digest', 'nvarchar', '50', '120', '', '', '',
   '备注', '2', '', '', '', '0', '', '', 30, '备注', '0', '120', '2'),
  ('IhpHlChg', 'IhpHlChg', 4, 40, 'optname', 'nvarchar', '50', '60', '', '', '',
   '操作员', '2', '', '', '', '0', '', '', 40, '操作员', '0', '60', '2'),
  ('IhpHlChg', 'IhpHlChg', 5, 50, 'optdate', 'datetime', '', '130', '', '', '',
   '时间', '2', '', '', '', '0', '', '', 50, '时间', '0', '130', '2'),
  ('fmBabyReg', 'fmBabyReg', 1, 10, 'id', 'bigint', '', '0', '', '', '',
   'ID', '-1', '', '', '', '1', '', '', 10, 'ID', '1', '0', '-1'),
  ('fmBabyReg', 'fmBabyReg', 2, 20, 'sex', 'varchar', '50', '0', '', '', '',
   '性别code', '-1', '', '', '', '0', '', '', 20, '性别code', '0', '0', '-1'),
  ('fmBabyReg', 'fmBabyReg', 3, 30, 'name', 'nvarchar', '50', '90', '', '', '',
   '姓名', '1', '', '', '', '0', '', '', 30, '姓名', '0', '90', '1'),
  ('fmBabyReg', 'fmBabyReg', 4, 40, 'sexname', 'nvarchar', '50', '60', '', '', '',
   '性别', '1', '', '', '', '0', '', '', 40, '性别', '0', '60', '1'),
  ('fmBabyReg', 'fmBabyReg', 5, 50, 'birthday', 'datetime', '', '140', '', '', '',
   '出生时间', '1', '', '', '', '0', '', '', 50, '出生时间', '0', '140', '1'),
  ('fmBabyReg', 'fmBabyReg', 6, 60, 'weight', 'varchar', '50', '60', '', '', '',
   '体重(克)', '1', '', '', '', '0', '', '', 60, '体重(克)', '0', '60', '1'),
  ('fmBabyReg', 'fmBabyReg', 7, 70, 'height', 'varchar', '50', '60', '', '', '',
   '身长(厘米)', '1', '', '', '', '0', '', '', 70, '身长(厘米)', '0', '60', '1'),
  ('fmBabyReg', 'fmBabyReg', 8, 80, 'memo', 'nvarchar', '50', '150', '', '', '',
   '备注', '1', '', '', '', '0', '', '', 80, '备注', '0', '150', '1'),
  ('fmBabyReg', 'fmBabyReg', 9, 90, 'Parity', 'int', '', '0', '', '', '',
   '胎次', '-1', '', '', '', '1', '', '', 90, '胎次', '1', '0', '-1');
