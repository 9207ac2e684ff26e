-- The patient list (relate, disable, returned card numbers, money actions), the merge of
-- duplicate patients and the physical check-ups: their tables, templates, grid columns,
-- print styles, demo rows (patients 1100001-1100009 with open and closed stays, two
-- duplicate registrations, check-ups) and the rights of both windows.

create table if not exists T_Cli_Patient_Merge (
  id integer primary key autoincrement,
  patientid bigint not null
);
alter table T_Cli_Patient_Merge add column mergepatientid bigint;
alter table T_Cli_Patient_Merge add column name nvarchar(25);
alter table T_Cli_Patient_Merge add column code varchar(18);
alter table T_Cli_Patient_Merge add column cardno varchar(20);
alter table T_Cli_Patient_Merge add column optdate datetime;
create index if not exists ix_cli_patient_merge on T_Cli_Patient_Merge(patientid);

create table if not exists T_Cli_PhysicalCheckUp (
  id integer primary key autoincrement,
  PatientID bigint
);
alter table T_Cli_PhysicalCheckUp add column code varchar(20);
alter table T_Cli_PhysicalCheckUp add column sDate datetime;
alter table T_Cli_PhysicalCheckUp add column memo nvarchar(200);
alter table T_Cli_PhysicalCheckUp add column opterID varchar(20);
alter table T_Cli_PhysicalCheckUp add column state int not null default 0;
create index if not exists ix_cli_physicalcheckup_patient on T_Cli_PhysicalCheckUp(PatientID);

insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, pinyin, wb, orderno) values
  (93, '0', '就诊卡', '', '', 'jzk', '', 1);

-- ---- templates

insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('fPatientView_sg', 'sg', 'fPatientView', '病人管理',
   '<sql><title>病人管理</title><param property="isCount=0" issub="1"><value>select top #PageSize# id, code, name, sexname, birthday, cardno, typename, cellphoneno, hometelno, cliamt, disamt, score, idcardno, homeaddr, optdate from (select row_number() over (order by p.optdate desc, p.id desc) rownum, p.id, p.code, p.name, s.name sexname, convert(varchar(10), p.birthday, 120) birthday, p.cardno, isnull(m.name, '''') typename, p.cellphoneno, p.hometelno, p.cliamt, p.disamt, p.score, p.idcardno, p.homeaddr, convert(varchar(19), p.optdate, 120) optdate from t_cli_patient p left join T_Bas_code_detail s on s.classid = 13 and s.code = p.sex left join T_Bas_Member_Type_Score m on cast(m.id as varchar(20)) = p.typeid where p.state = #state#</value><dynamic prepend="and"><param property="patientid!=@null" prepend="and">p.id = #patientid#</param><param property="CardNO!=@null" prepend="and">p.cardno = ''#CardNO#''</param><param property="typeid!=@null" prepend="and">p.typeid = ''#typeid#''</param><param property="sdate!=@null" prepend="and">p.optdate &gt;= ''#sdate#''</param><param property="edate!=@null" prepend="and">p.optdate &lt;= ''#edate#''</param><param property="condition!=@null" prepend="and">(p.code like ''#condition#%'' or p.name like ''%#condition#%'' or p.pinyin like ''#condition#%'' or p.wb like ''#condition#%'' or p.cardno like ''#condition#%'' or p.cellphoneno like ''#condition#%'')</param></dynamic><value>) d where rownum &gt; (#PageNumber# - 1) * #PageSize# order by rownum</value></param><param property="isCount=1" issub="1"><value>select count(*) count from t_cli_patient p where p.state = #state#</value><dynamic prepend="and"><param property="patientid!=@null" prepend="and">p.id = #patientid#</param><param property="CardNO!=@null" prepend="and">p.cardno = ''#CardNO#''</param><param property="typeid!=@null" prepend="and">p.typeid = ''#typeid#''</param><param property="sdate!=@null" prepend="and">p.optdate &gt;= ''#sdate#''</param><param property="edate!=@null" prepend="and">p.optdate &lt;= ''#edate#''</param><param property="condition!=@null" prepend="and">(p.code like ''#condition#%'' or p.name like ''%#condition#%'' or p.pinyin like ''#condition#%'' or p.wb like ''#condition#%'' or p.cardno like ''#condition#%'' or p.cellphoneno like ''#condition#%'')</param></dynamic></param></sql>', 1),
  -- Frees the card number of one patient; the card's own state is card maintenance's.
  ('fPatientReturnCard_SQL', 'SQL', 'fPatientReturnCard', '退会卡号',
   '<sql><title>退会卡号</title><value>update t_cli_patient set cardno = '' '' where cardno = ''#CardNo#''</value><dynamic prepend="and"><param property="patientid!=@null" prepend="and">id = #patientid#</param></dynamic></sql>', 1),
  ('fPatientViewMerge_SG', 'SG', 'fPatientViewMerge', '病人合并',
   '<sql><title>病人合并</title><param property="id!=@null" issub="1"><value>select p.id, p.code, p.name, p.Cardno, s.name sexname, convert(varchar(10), p.birthday, 120) birthday, p.idcardno, p.cellphoneno, p.homeaddr, p.cliamt, p.disamt from t_cli_patient p left join T_Bas_code_detail s on s.classid = 13 and s.code = p.sex where p.id = #id#</value></param><param property="patientid!=@null" issub="1"><value>select top 200 p.id, p.code, p.name, p.Cardno, s.name sexname, convert(varchar(10), p.birthday, 120) birthday, p.idcardno, p.cellphoneno, p.homeaddr, p.cliamt, p.disamt from t_cli_patient p left join T_Bas_code_detail s on s.classid = 13 and s.code = p.sex where p.state = 0 and p.id &lt;&gt; #patientid#</value><dynamic prepend="and"><param property="condition!=@null" prepend="and">(p.code like ''#condition#%'' or p.name like ''%#condition#%'' or p.pinyin like ''#condition#%'' or p.wb like ''#condition#%'')</param></dynamic><value> order by p.name, p.id</value></param></sql>', 1),
  ('fPatientViewMerge_Merge', 'Merge', 'fPatientViewMerge', '病人合并',
   '<sql><title>病人合并</title><param property="PatIDList!=@null" issub="1"><value>exec p_cli_PatientMerge #patientid#, ''#PatIDList#''</value></param><param property="PatIDList=@null" issub="1"><value>exec p_cli_PatientMerge #patientid#, ''''</value></param></sql>', 1),
  ('fPhysicalCheckUp_sg', 'sg', 'fPhysicalCheckUp', '体检录入',
   '<sql><title>体检录入</title><param property="isCount=0" issub="1"><value>select top #PageSize# id, code, name, patientcode, cardno, sdate, memo, optername from (select row_number() over (order by c.sDate desc, c.id desc) rownum, c.id, c.code, p.name, p.code patientcode, p.cardno, convert(varchar(19), c.sDate, 120) sdate, c.memo, f.name optername from T_Cli_PhysicalCheckUp c left join t_cli_patient p on p.id = c.PatientID left join T_Bas_Personnel_Files f on cast(f.id as varchar(20)) = c.opterID where c.state = #state#</value><dynamic prepend="and"><param property="sdate!=@null" prepend="and">c.sDate &gt;= ''#sdate#''</param><param property="edate!=@null" prepend="and">c.sDate &lt;= ''#edate#''</param><param property="condition!=@null" prepend="and">(c.code like ''#condition#%'' or p.name like ''%#condition#%'' or p.pinyin like ''#condition#%'' or p.cardno like ''#condition#%'')</param></dynamic><value>) d where rownum &gt; (#PageNumber# - 1) * #PageSize# order by rownum</value></param><param property="isCount=1" issub="1"><value>select count(*) count from T_Cli_PhysicalCheckUp c left join t_cli_patient p on p.id = c.PatientID where c.state = #state#</value><dynamic prepend="and"><param property="sdate!=@null" prepend="and">c.sDate &gt;= ''#sdate#''</param><param property="edate!=@null" prepend="and">c.sDate &lt;= ''#edate#''</param><param property="condition!=@null" prepend="and">(c.code like ''#condition#%'' or p.name like ''%#condition#%'' or p.pinyin like ''#condition#%'' or p.cardno like ''#condition#%'')</param></dynamic></param></sql>', 1),
  ('T_Cli_PhysicalCheckUp_sg', 'sg', 'T_Cli_PhysicalCheckUp', '体检记录',
   '<sql><title>体检记录</title><param property="chpid!=@null" issub="1"><value>select id, code, Memo, convert(varchar(19), sDate, 120) sdate, PatientID patientid from T_Cli_PhysicalCheckUp where id = #chpid#</value></param><param property="patientid!=@null" issub="1"><value>select c.id, c.code, p.name, p.code patientcode, p.cardno, convert(varchar(19), c.sDate, 120) sdate, c.memo, f.name optername from T_Cli_PhysicalCheckUp c left join t_cli_patient p on p.id = c.PatientID left join T_Bas_Personnel_Files f on cast(f.id as varchar(20)) = c.opterID where c.state = 0 and c.PatientID = #patientid# order by c.sDate desc, c.id desc</value></param></sql>', 1),
  ('fIntegralConsume_PatientInfo', 'PatientInfo', 'fIntegralConsume', '会员信息',
   '<sql><title>会员信息</title><value>select p.id, p.code, p.cardno, p.name 姓名, isnull(s.name, '''') 性别, convert(varchar(10), p.birthday, 120) 出生日期, p.cardno 卡号, isnull(m.name, '''') 会员类型, p.cellphoneno 手机, p.cliamt 现金余额, p.disamt 赠送余额, p.score 积分 from t_cli_patient p left join T_Bas_code_detail s on s.classid = 13 and s.code = p.sex left join T_Bas_Member_Type_Score m on cast(m.id as varchar(20)) = p.typeid where p.id = #PatientID#</value></sql>', 1),
  ('fRegisterViewNameSearch_fm', 'fm', 'fRegisterViewNameSearch', '病人检索',
   '<sql><title>病人检索</title><value>select top 50 p.id, p.name 姓名, p.code 编号, p.cardno 卡号, p.cellphoneno 手机 from t_cli_patient p where p.state = 0 and (p.name like ''%#condition#%'' or p.pinyin like ''#condition#%'' or p.cardno like ''#condition#%'' or p.code like ''#condition#%'') order by p.name, p.id</value></sql>', 1),
  ('fPatientViewPrintSql_1', '1', 'fPatientViewPrintSql', '病人清单',
   '<sql><title>病人清单</title><value>select p.code 编号, p.name 姓名, p.cardno 卡号, p.cliamt 现金余额, p.disamt 赠送余额 from t_cli_patient p where p.state = #state# order by p.optdate desc</value></sql>', 1),
  ('fPhysicalCheckUpPrintSql_1', '1', 'fPhysicalCheckUpPrintSql', '体检清单',
   '<sql><title>体检清单</title><value>select c.code 体检单号, p.name 姓名, convert(varchar(19), c.sDate, 120) 体检日期, c.memo 备注 from T_Cli_PhysicalCheckUp c left join t_cli_patient p on p.id = c.PatientID where c.state = #state# order by c.sDate desc</value></sql>', 1);

-- The card-password lookup compared the card number bare: a number of digits went in as a
-- number and failed against the other cards' text. It is a literal now.
update t_sys_app_detail set content = replace(content, 'c.cardno = #cardno#',
    'c.cardno = ''#cardno#''') where id = 'fSetPassword_fm';

insert or ignore into t_sys_app_master(id, appcode, code, name, printName, DictPCode, DetailPCode,
    DetailIDList, type, orderno) values
  ('fPatientViewPrint_1', 'fPatientViewPrint', '1', '病人清单', '清单.fr3', '',
   'fPatientViewPrintSql', '', 0, 1),
  ('fPhysicalCheckUpPrint_1', 'fPhysicalCheckUpPrint', '1', '体检清单', '清单.fr3', '',
   'fPhysicalCheckUpPrintSql', '', 0, 1);

-- ---- grid columns

insert into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState)
  select v.column1, v.column1, v.column2, v.column2 * 10, v.column3, v.column4, '', v.column5,
    '', '', '', v.column6, v.column7, '', '', '', v.column8, '', '', v.column2 * 10,
    v.column6, v.column8, v.column5, v.column7
  from (values
    ('t_cli_patient', 1, 'id', 'bigint', '0', 'id', '-1', '1'),
    ('t_cli_patient', 2, 'code', 'varchar', '90', '编号', '2', '0'),
    ('t_cli_patient', 3, 'name', 'nvarchar', '80', '姓名', '2', '0'),
    ('t_cli_patient', 4, 'sexname', 'nvarchar', '40', '性别', '2', '0'),
    ('t_cli_patient', 5, 'birthday', 'varchar', '90', '出生日期', '2', '0'),
    ('t_cli_patient', 6, 'cardno', 'varchar', '100', '卡号', '2', '0'),
    ('t_cli_patient', 7, 'typename', 'nvarchar', '100', '会员类型', '2', '0'),
    ('t_cli_patient', 8, 'cellphoneno', 'varchar', '100', '手机', '2', '0'),
    ('t_cli_patient', 9, 'hometelno', 'varchar', '100', '家庭电话', '2', '0'),
    ('t_cli_patient', 10, 'cliamt', 'money', '80', '现金余额', '2', '2'),
    ('t_cli_patient', 11, 'disamt', 'money', '80', '赠送余额', '2', '2'),
    ('t_cli_patient', 12, 'score', 'numeric', '70', '积分', '2', '2'),
    ('t_cli_patient', 13, 'idcardno', 'varchar', '140', '身份证号', '2', '0'),
    ('t_cli_patient', 14, 'homeaddr', 'nvarchar', '160', '家庭地址', '2', '0'),
    ('t_cli_patient', 15, 'optdate', 'varchar', '140', '建档时间', '2', '0'),
    ('t_cli_patient_Merge', 1, 'id', 'bigint', '0', 'id', '-1', '1'),
    ('t_cli_patient_Merge', 2, 'code', 'varchar', '90', '编号', '2', '0'),
    ('t_cli_patient_Merge', 3, 'name', 'nvarchar', '80', '姓名', '2', '0'),
    ('t_cli_patient_Merge', 4, 'Cardno', 'varchar', '100', '卡号', '2', '0'),
    ('t_cli_patient_Merge', 5, 'sexname', 'nvarchar', '40', '性别', '2', '0'),
    ('t_cli_patient_Merge', 6, 'birthday', 'varchar', '90', '出生日期', '2', '0'),
    ('t_cli_patient_Merge', 7, 'idcardno', 'varchar', '140', '身份证号', '2', '0'),
    ('t_cli_patient_Merge', 8, 'cellphoneno', 'varchar', '100', '手机', '2', '0'),
    ('t_cli_patient_Merge', 9, 'homeaddr', 'nvarchar', '160', '家庭地址', '2', '0'),
    ('T_Cli_PhysicalCheckUp', 1, 'id', 'bigint', '0', 'id', '-1', '1'),
    ('T_Cli_PhysicalCheckUp', 2, 'code', 'varchar', '110', '体检单号', '2', '0'),
    ('T_Cli_PhysicalCheckUp', 3, 'name', 'nvarchar', '80', '姓名', '2', '0'),
    ('T_Cli_PhysicalCheckUp', 4, 'patientcode', 'varchar', '90', '病人编号', '2', '0'),
    ('T_Cli_PhysicalCheckUp', 5, 'cardno', 'varchar', '100', '卡号', '2', '0'),
    ('T_Cli_PhysicalCheckUp', 6, 'sdate', 'varchar', '140', '体检日期', '2', '0'),
    ('T_Cli_PhysicalCheckUp', 7, 'memo', 'nvarchar', '240', '备注', '2', '0'),
    ('T_Cli_PhysicalCheckUp', 8, 'optername', 'nvarchar', '80', '操作员', '2', '0')) v
  where not exists (select 1 from t_sys_DataDict d where d.t_Name = v.column1
                    and d.f_Name = v.column3);

-- ---- demo rows: open (state 1) and closed (state 4) stays, two duplicate registrations of
-- 宋佳, a visit card 1100001 not yet issued with a gift for relating, check-ups.

insert or ignore into t_cli_patient(id, code, name, pinyin, sex, birthday, patienttype, cardno,
    typeid, cellphoneno, hometelno, receivemsgflag, receiveqqflag, optdate, state) values
  (1100001, 'P1100001', '宋佳', 'sj', '2', '1988-04-02 00:00:00', '1', '1100101', '9001',
   '13911000001', '02011000001', '0', '0', datetime('now', 'localtime', '-2 days'), 0),
  (1100002, 'P1100002', '宋佳', 'sj', '2', '1988-04-02 00:00:00', '1', ' ', '',
   '13911000001', '', '0', '0', datetime('now', 'localtime', '-1 days'), 0),
  (1100003, 'P1100003', '宋 佳', 'sj', '2', '1988-04-02 00:00:00', '1', ' ', '',
   '13911000001', '', '0', '0', datetime('now', 'localtime', '-1 days'), 0),
  (1100004, 'P1100004', '韩冬', 'hd', '1', '1972-10-10 00:00:00', '1', ' ', '',
   '13911000004', '', '0', '0', datetime('now', 'localtime', '-3 days'), 0),
  (1100005, 'P1100005', '魏兰', 'wl', '2', '1965-06-06 00:00:00', '1', ' ', '',
   '13911000005', '', '0', '0', datetime('now', 'localtime', '-4 days'), 0);
insert or ignore into T_Bas_Card(id, cardno, CardClassID, typeid, amount, cashmt, disamt,
    selfflag, validity, state, patientid, score) values
  (1100101, '1100101', '0', '9001', 0, 0, 0, '1', '0', 1, '1100001', 0),
  (1100102, '1100102', '0', '9001', 12.5, 0, 12.5, '1', '0', 0, '', 0);
insert or ignore into T_Ihp_Inhospital(id, patientid, incode, PatientNo, iptimes, indate,
    opterid, optdate, state) values
  (1100201, 1100004, 'ZY1100004', 'BA1100004', 1, datetime('now', 'localtime', '-2 days'), 1,
   datetime('now', 'localtime', '-2 days'), 1),
  (1100202, 1100005, 'ZY1100005', 'BA1100005', 1, '2026-01-02 09:00:00', 1,
   '2026-01-02 09:00:00', 4);
insert or ignore into T_Cli_PhysicalCheckUp(id, PatientID, code, sDate, memo, opterID, state)
  values
  (1100301, 1100001, '1100301', datetime('now', 'localtime', '-1 days'), '年度体检', '1', 0),
  (1100302, 1100004, '1100302', datetime('now', 'localtime', '-2 days'), '入职体检', '1', 0);

-- ---- rights: both windows on the menu, their actions (80114014 withheld, 80114017 is
-- granted in the session rights), all granted to the demo user's role.

insert or ignore into t_sys_privilege(id, code, name, parentid, pcode, appcode, orderno, type) values
  (80114000, 80114000, '病人信息', 80100000, 80100000, 'BAS', 114, 1),
  (80132000, 80132000, '体检录入', 80100000, 80100000, 'BAS', 132, 1),
  (80114003, 80114003, '病人停用启用', 80114000, 80114000, 'BAS', 1, 2),
  (80114004, 80114004, '病人导入', 80114000, 80114000, 'BAS', 2, 2),
  (80114005, 80114005, '病人导出', 80114000, 80114000, 'BAS', 3, 2),
  (80114006, 80114006, '病人打印', 80114000, 80114000, 'BAS', 4, 2),
  (80114007, 80114007, '病人刷新', 80114000, 80114000, 'BAS', 5, 2),
  (80114008, 80114008, '病人列设置', 80114000, 80114000, 'BAS', 6, 2),
  (80114009, 80114009, '会员退款', 80114000, 80114000, 'BAS', 7, 2),
  (80114010, 80114010, '会员扣费', 80114000, 80114000, 'BAS', 8, 2),
  (80114011, 80114011, '会员充值', 80114000, 80114000, 'BAS', 9, 2),
  (80114012, 80114012, '会员换卡', 80114000, 80114000, 'BAS', 10, 2),
  (80114013, 80114013, '积分消费', 80114000, 80114000, 'BAS', 11, 2),
  (80114015, 80114015, '设置密码', 80114000, 80114000, 'BAS', 12, 2),
  (80114016, 80114016, '密码重置', 80114000, 80114000, 'BAS', 13, 2),
  (80114018, 80114018, '病人合并', 80114000, 80114000, 'BAS', 14, 2),
  (80114019, 80114019, '退会卡号', 80114000, 80114000, 'BAS', 15, 2),
  (80132001, 80132001, '体检新增', 80132000, 80132000, 'BAS', 1, 2),
  (80132002, 80132002, '体检修改', 80132000, 80132000, 'BAS', 2, 2),
  (80132003, 80132003, '体检停用启用', 80132000, 80132000, 'BAS', 3, 2),
  (80132004, 80132004, '体检导出打印', 80132000, 80132000, 'BAS', 4, 2),
  (80132005, 80132005, '体检刷新', 80132000, 80132000, 'BAS', 5, 2),
  (80132006, 80132006, '体检列设置', 80132000, 80132000, 'BAS', 6, 2);
update t_sys_privilege set type = 1 where id in (80114000, 80132000);
update t_sys_privilege set type = 2
  where id between 80114001 and 80114019 or id between 80132001 and 80132006;
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag)
  select 3, p.id, 1 from t_sys_privilege p
  where p.id in (80114000, 80132000) or p.id between 80132001 and 80132006
     or (p.id between 80114001 and 80114019 and p.id not in (80114014, 80114017));
