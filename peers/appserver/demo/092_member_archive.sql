-- The member archive and its card actions: members holding cards in every state, a shared
-- card with persons, card validity, cash with its journal and points; the levels of one
-- member type for the upgrade; the templates, grid columns and print style of the archive,
-- card maintenance, persons on a card and the level upgrade; the rights, all granted to the
-- demo user's role. Card PINs are digests salted with the card number: 1110001 "111111",
-- 1110002 "222222".

alter table T_Bas_Card add column validity varchar(1) not null default '0';
alter table T_Bas_Card add column enddate datetime;
alter table T_Bas_Card add column score numeric(18,2) not null default 0;
alter table T_Bas_Card add column cashmt money not null default 0;
alter table T_Bas_Card add column amount money not null default 0;
alter table t_cli_patient add column score numeric(18,2) not null default 0;
alter table t_cli_patient add column cliamt money not null default 0;
alter table t_cli_patient add column typeid varchar(20);
alter table T_Bas_Card_pat add column Memo nvarchar(200) not null default '';
alter table T_Bas_Card_pat add column opterID varchar(20);

-- One member type of card class 2 with three levels: 0-1000, 1000-5000, 5000 upward.
insert into T_Bas_Member_Type_Score(id, insertid, ClassID, MarketID, name, pinyin, scorerate,
    minscore, maxscore, scorerank, state, discountid)
  select v.column1, 1110200, '2', '1', v.column2, v.column3, 1, v.column4, v.column5, v.column6, 0, 0
  from (values
    (1110201, '普卡', 'pk', 0, 1000, 1),
    (1110202, '银卡', 'yk', 1000, 5000, 2),
    (1110203, '金卡', 'jk', 5000, -1, 3)) v
  where not exists (select 1 from T_Bas_Member_Type_Score s where s.id = v.column1);

insert or ignore into t_cli_patient(id, code, name, pinyin, sex, birthday, patienttype, cardno,
    typeid, score, cliamt, disamt, cellphoneno, receivemsgflag, receiveqqflag, optdate, state) values
  (1110001, 'P1110001', '韩会员', 'hhy', '1', '1975-03-02 00:00:00', '1', '1110001', '1110201', 1200, 300, 0, '13900001111', '0', '0', '2026-01-05 09:00:00', 0),
  (1110002, 'P1110002', '冯会员', 'fhy', '2', '1982-07-12 00:00:00', '1', '1110002', '1110201', 200, 0, 0, '13900002222', '0', '0', '2026-01-05 09:00:00', 0),
  (1110003, 'P1110003', '褚作废', 'czf', '1', '1990-01-01 00:00:00', '1', '1110003', '1110201', 0, 0, 0, '', '0', '0', '2026-01-05 09:00:00', 0),
  (1110004, 'P1110004', '卫挂失', 'wgs', '2', '1991-01-01 00:00:00', '1', '1110004', '1110202', 6000, 0, 0, '', '0', '0', '2026-01-05 09:00:00', 0),
  (1110005, 'P1110005', '蒋回收', 'jhs', '1', '1992-01-01 00:00:00', '1', '1110005', '1110203', 300, 0, 0, '', '0', '0', '2026-01-05 09:00:00', 0),
  (1110006, 'P1110006', '沈无卡', 'swk', '2', '1993-01-01 00:00:00', '1', ' ', '', 0, 0, 0, '', '0', '0', '2026-01-05 09:00:00', 0),
  (1110007, 'P1110007', '韩小一', 'hxy', '1', '2010-01-01 00:00:00', '1', ' ', '', 0, 0, 0, '', '0', '0', '2026-01-05 09:00:00', 0),
  (1110008, 'P1110008', '韩小二', 'hxe', '2', '2012-01-01 00:00:00', '1', ' ', '', 0, 0, 0, '', '0', '0', '2026-01-05 09:00:00', 0);

insert or ignore into T_Bas_Card(cardno, CardClassID, typeid, groupno, amount, cashmt, disamt,
    selfflag, validity, startdate, enddate, state, patientid, password, passErrTimes, score,
    optdatetime) values
  ('1110001', '2', '1110201', 0, 300, 300, 0, '1', '1', '2026-01-01 00:00:00', '2027-01-01 00:00:00', 1, '1110001',
   'pbkdf2$3b59c2f6aff0000533d6813849470beb28438713eede7d279ea4ed165e06ca77', 0, 1200, '2026-01-05 09:00:00'),
  ('1110002', '2', '1110201', 0, 0, 0, 0, '1', '0', '2026-01-01 00:00:00', null, 1, '1110002',
   'pbkdf2$51c339d003335012053b4a52294099251bbf424a849e6acd663d14cfe50a98f3', 0, 200, '2026-01-05 09:00:00'),
  ('1110003', '2', '1110201', 0, 0, 0, 0, '1', '0', null, null, 2, '1110003', '', 0, 0, '2026-01-05 09:00:00'),
  ('1110004', '2', '1110202', 0, 0, 0, 0, '1', '0', null, null, 3, '1110004', '', 0, 6000, '2026-01-05 09:00:00'),
  ('1110005', '2', '1110203', 0, 0, 0, 0, '1', '0', null, null, 4, '1110005', '', 0, 300, '2026-01-05 09:00:00'),
  ('1110009', '2', '1110201', 0, 0, 0, 0, '1', '0', null, null, 0, '', '', 0, 0, '2026-01-05 09:00:00');

-- The cash of 1110001 with its journal, and the persons sharing it.
insert or ignore into t_cli_patient_payment(id, code, patientid, sflag, type, payflag, amount,
    checkoutid, memo, opterid, optdate, cardno) values
  (1110101, '1110101', '1110001', 3, 0, '3', 300, 0, '会员预存', '1', '2026-01-05 09:10:00', '1110001');
insert or ignore into T_Bas_Card_pat(cardno, PatientID, Memo, opterID) values
  ('1110001', '1110007', '儿子', '1'),
  ('1110001', '1110008', '女儿', '1');

insert or replace into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('fMembersView_sg', 'sg', 'fMembersView', '会员档案',
   '<sql><title>会员档案</title><param property="isCount=0" issub="1"><value>select top #PageSize# id, code, name, sexname, cardno, cardclassname, typename, cardstatename, cliamt, disamt, score, enddate, cellphoneno from (select row_number() over (order by p.cardno, p.id) rownum, p.id, p.code, p.name, case p.sex when ''1'' then ''男'' when ''2'' then ''女'' else '''' end sexname, p.cardno, isnull(k.name, '''') cardclassname, isnull(t.name, '''') typename, case c.state when 0 then ''未发行'' when 1 then ''已发行'' when 2 then ''作废'' when 3 then ''挂失'' when 4 then ''回收'' else '''' end cardstatename, p.cliamt, p.disamt, p.score, c.enddate, p.cellphoneno from t_cli_patient p left join T_Bas_Card c on c.cardno = p.cardno and c.patientid = cast(p.id as varchar(20)) left join T_Bas_code_detail k on k.classid = 93 and k.code = c.CardClassID left join T_Bas_Member_Type_Score t on cast(t.id as varchar(20)) = p.typeid where p.state = #state#</value><dynamic prepend="and"><param property="condition!=@null" prepend="and">(p.name like ''%#condition#%'' or p.pinyin like ''#condition#%'' or p.cardno like ''#condition#%'' or p.cellphoneno like ''#condition#%'' or p.code like ''#condition#%'')</param><param property="patientid!=@null" prepend="and">p.id = $patientid$</param><param property="CardNO!=@null" prepend="and">p.cardno = $CardNO$</param></dynamic><value>) d where rownum &gt; (#PageNumber# - 1) * #PageSize# order by rownum</value></param><param property="isCount=1" issub="1"><value>select count(*) count from t_cli_patient p left join T_Bas_Card c on c.cardno = p.cardno and c.patientid = cast(p.id as varchar(20)) left join T_Bas_code_detail k on k.classid = 93 and k.code = c.CardClassID left join T_Bas_Member_Type_Score t on cast(t.id as varchar(20)) = p.typeid where p.state = #state#</value><dynamic prepend="and"><param property="condition!=@null" prepend="and">(p.name like ''%#condition#%'' or p.pinyin like ''#condition#%'' or p.cardno like ''#condition#%'' or p.cellphoneno like ''#condition#%'' or p.code like ''#condition#%'')</param><param property="patientid!=@null" prepend="and">p.id = $patientid$</param><param property="CardNO!=@null" prepend="and">p.cardno = $CardNO$</param></dynamic></param></sql>', 1),
  ('fMembersViewPrintSql_1', '1', 'fMembersViewPrintSql', '会员档案',
   '<sql><title>会员档案</title><value>select p.code 病历号, p.name 姓名, p.cardno 卡号, p.cliamt 现金余额, p.score 积分 from t_cli_patient p where p.state = #state#</value><dynamic prepend="and"><param property="condition!=@null" prepend="and">(p.name like ''%#condition#%'' or p.cardno like ''#condition#%'')</param></dynamic><value> order by p.cardno, p.id</value></sql>', 1),
  ('fCardPatient_Info', 'Info', 'fCardPatient', '会员信息',
   '<sql><title>会员信息</title><value>select c.patientid, isnull(p.typeid, c.typeid) typeid, c.cardno 会员卡, isnull(p.name, '''') 姓名, case c.state when 0 then ''未发行'' when 1 then ''已发行'' when 2 then ''作废'' when 3 then ''挂失'' when 4 then ''回收'' else '''' end 卡状态, isnull(t.name, '''') 会员等级, case when c.CardClassID = ''1'' then c.cashmt else isnull(p.cliamt, 0) end 现金余额, case when c.CardClassID = ''0'' then isnull(p.score, 0) else c.score end 积分, c.enddate 有效期至 from T_Bas_Card c left join t_cli_patient p on cast(p.id as varchar(20)) = c.patientid left join T_Bas_Member_Type_Score t on cast(t.id as varchar(20)) = isnull(p.typeid, c.typeid) where c.cardno = ''#cardno#'' order by c.id</value></sql>', 1),
  ('fCardPatient_Check', 'Check', 'fCardPatient', '卡检查',
   '<sql><title>卡检查</title><value>select c.cardno, c.state, c.validity, case when c.CardClassID = ''1'' then c.cashmt else isnull(p.cliamt, 0) end cliamt, case when c.CardClassID = ''0'' then isnull(p.score, 0) else c.score end score from T_Bas_Card c left join t_cli_patient p on cast(p.id as varchar(20)) = c.patientid where c.cardno = ''#cardno#'' and c.state = ''#state#'' order by c.id</value></sql>', 1),
  ('fBasCardpat_fm', 'fm', 'fBasCardpat', '卡下属病人',
   '<sql><title>卡下属病人</title><value>select a.PatientID id, p.name, p.code, a.Memo memo from T_Bas_Card_pat a left join t_cli_patient p on cast(p.id as varchar(20)) = a.PatientID where a.cardno = ''#cardno#'' order by a.id</value></sql>', 1),
  ('CardPatient_Search_sg', 'sg', 'CardPatient_Search', '病人查找',
   '<sql><title>id,姓名,病历号,卡号</title><value>select top 50 id, name, code, cardno from t_cli_patient where state = 0 and (name like ''%#VALUES#%'' or pinyin like ''#VALUES#%'' or code like ''#VALUES#%'') order by code</value></sql>', 1),
  ('fMemberUpgrade_cbeType', 'cbeType', 'fMemberUpgrade', '会员类型',
   '<sql><title>会员类型</title><value>select s.insertid id, isnull(k.name, s.ClassID) + ''-'' + isnull(m.name, s.MarketID) name from (select distinct insertid, ClassID, MarketID from T_Bas_Member_Type_Score where state = 0) s left join T_Bas_code_detail k on k.classid = 93 and k.code = s.ClassID left join T_Bas_code_detail m on m.classid = 94 and m.code = s.MarketID order by s.insertid</value></sql>', 1),
  ('fMemberUpgrade_sgType', 'sgType', 'fMemberUpgrade', '会员等级信息',
   '<sql><title>f:ID,n:ID,w:0,state:0;f:Name,n:等级名称,w:120,state:2;f:minscore,n:最小积分,w:90,state:2;f:maxscore,n:最大积分,w:90,state:2;f:pminscore,n:下限,w:0,state:0</title><value>select l.id ID, l.name Name, l.minscore, l.maxscore, case when l.scorerank = (select min(scorerank) from T_Bas_Member_Type_Score f where f.insertid = l.insertid and f.state = 0) then -1 else l.minscore end pminscore from T_Bas_Member_Type_Score l where l.state = 0 and l.insertid = ''#insertid#'' order by l.scorerank, l.id</value></sql>', 1),
  ('fMemberUpgrade_SG', 'SG', 'fMemberUpgrade', '病人信息',
   '<sql><title>f:id,n:id,w:0,state:0;f:code,n:病历号,w:80,state:2;f:name,n:姓名,w:80,state:2;f:cardno,n:卡号,w:90,state:2;f:typeidname,n:当前等级,w:90,state:2;f:totalscore,n:累计积分,w:80,state:2;f:suggestleve,n:建议等级,w:90,state:2;f:suggestLeveID,n:建议等级ID,w:0,state:0</title><value>select p.id, p.code, p.name, p.cardno, t.name typeidname, p.score totalscore, '''' suggestleve, '''' suggestLeveID from t_cli_patient p join T_Bas_Member_Type_Score t on cast(t.id as varchar(20)) = p.typeid where p.state = 0 and t.insertid = ''#insertid#'' and ((''#LeveType#'' like ''%2%'' and t.maxscore &gt;= 0 and p.score &gt;= t.maxscore) or (''#LeveType#'' like ''%1%'' and p.score &lt; t.minscore)) order by p.code</value></sql>', 1);

insert or ignore into t_sys_app_master(id, appcode, code, name, printName, DictPCode, DetailPCode,
    DetailIDList, type, orderno) values
  ('fMembersViewPrint_1', 'fMembersViewPrint', '1', '会员档案', '会员档案.fr3', '',
   'fMembersViewPrintSql', '', 0, 1);

-- Grid columns of the archive and of the persons on a card.
delete from t_sys_DataDict where t_Name = 'T_Cli_CardMembers';
insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('T_Cli_CardMembers', 'T_Cli_CardMembers', 1, 10, 'id', 'bigint', '', '0', '', '', '',
   'id', '-1', '', '', '', '1', '', '', 10, 'id', '1', '0', '-1'),
  ('T_Cli_CardMembers', 'T_Cli_CardMembers', 2, 20, 'code', 'varchar', '', '80', '', '', '',
   '病历号', '2', '', '', '', '0', '', '', 20, '病历号', '0', '80', '2'),
  ('T_Cli_CardMembers', 'T_Cli_CardMembers', 3, 30, 'name', 'nvarchar', '', '80', '', '', '',
   '姓名', '2', '', '', '', '0', '', '', 30, '姓名', '0', '80', '2'),
  ('T_Cli_CardMembers', 'T_Cli_CardMembers', 4, 40, 'sexname', 'nvarchar', '', '40', '', '', '',
   '性别', '2', '', '', '', '0', '', '', 40, '性别', '0', '40', '2'),
  ('T_Cli_CardMembers', 'T_Cli_CardMembers', 5, 50, 'cardno', 'varchar', '', '90', '', '', '',
   '卡号', '2', '', '', '', '0', '', '', 50, '卡号', '0', '90', '2'),
  ('T_Cli_CardMembers', 'T_Cli_CardMembers', 6, 60, 'cardclassname', 'nvarchar', '', '90', '', '', '',
   '卡类别', '2', '', '', '', '0', '', '', 60, '卡类别', '0', '90', '2'),
  ('T_Cli_CardMembers', 'T_Cli_CardMembers', 7, 70, 'typename', 'nvarchar', '', '90', '', '', '',
   '会员等级', '2', '', '', '', '0', '', '', 70, '会员等级', '0', '90', '2'),
  ('T_Cli_CardMembers', 'T_Cli_CardMembers', 8, 80, 'cardstatename', 'nvarchar', '', '60', '', '', '',
   '卡状态', '2', '', '', '', '0', '', '', 80, '卡状态', '0', '60', '2'),
  ('T_Cli_CardMembers', 'T_Cli_CardMembers', 9, 90, 'cliamt', 'money', '', '80', '', '', '',
   '现金余额', '2', '', '', '', '1', '', '', 90, '现金余额', '1', '80', '2'),
  ('T_Cli_CardMembers', 'T_Cli_CardMembers', 10, 100, 'disamt', 'money', '', '80', '', '', '',
   '赠送余额', '2', '', '', '', '1', '', '', 100, '赠送余额', '1', '80', '2'),
  ('T_Cli_CardMembers', 'T_Cli_CardMembers', 11, 110, 'score', 'numeric', '', '70', '', '', '',
   '积分', '2', '', '', '', '1', '', '', 110, '积分', '1', '70', '2'),
  ('T_Cli_CardMembers', 'T_Cli_CardMembers', 12, 120, 'enddate', 'datetime', '', '90', '', '', '',
   '有效期至', '2', '', '', '', '0', '', '', 120, '有效期至', '0', '90', '2'),
  ('T_Cli_CardMembers', 'T_Cli_CardMembers', 13, 130, 'cellphoneno', 'varchar', '', '100', '', '', '',
   '手机', '2', '', '', '', '0', '', '', 130, '手机', '0', '100', '2');
delete from t_sys_DataDict where t_Name = 'T_Cli_CardPatient';
insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('T_Cli_CardPatient', 'T_Cli_CardPatient', 1, 10, 'id', 'bigint', '', '0', '', '', '',
   'id', '-1', '', '', '', '1', '', '', 10, 'id', '1', '0', '-1'),
  ('T_Cli_CardPatient', 'T_Cli_CardPatient', 2, 20, 'name', 'nvarchar', '', '120', '', '', '',
   '姓名', '2', '', '', '', '0', '', '', 20, '姓名', '0', '120', '2'),
  ('T_Cli_CardPatient', 'T_Cli_CardPatient', 3, 30, 'code', 'varchar', '', '100', '', '', '',
   '病历号', '2', '', '', '', '0', '', '', 30, '病历号', '0', '100', '2'),
  ('T_Cli_CardPatient', 'T_Cli_CardPatient', 4, 40, 'memo', 'nvarchar', '', '200', '', '', '',
   '备注', '2', '', '', '', '0', '', '', 40, '备注', '0', '200', '2');

-- Rights: the archive on the menu; its actions, the level upgrade and card replacement.
insert or ignore into t_sys_app_master(id, appcode, name) values ('BAS', 'BAS', '基础数据');
insert or ignore into t_sys_privilege(id, code, name, parentid, pcode, appcode, orderno, type) values
  (80150000, 80150000, '会员档案', 80100000, 80100000, 'BAS', 150, 1),
  (80150001, 80150001, '会员新增', 80150000, 80150000, 'BAS', 151, 2),
  (80150002, 80150002, '会员修改', 80150000, 80150000, 'BAS', 152, 2),
  (80150003, 80150003, '会员停用启用', 80150000, 80150000, 'BAS', 153, 2),
  (80150004, 80150004, '会员卡维护', 80150000, 80150000, 'BAS', 154, 2),
  (80150005, 80150005, '卡下属', 80150000, 80150000, 'BAS', 155, 2),
  (80150006, 80150006, '会员卡密码', 80150000, 80150000, 'BAS', 156, 2),
  (80150007, 80150007, '会员卡密码重置', 80150000, 80150000, 'BAS', 157, 2),
  (80150008, 80150008, '会员预存', 80150000, 80150000, 'BAS', 158, 2),
  (80150009, 80150009, '会员退款', 80150000, 80150000, 'BAS', 159, 2),
  (80150010, 80150010, '会员积分', 80150000, 80150000, 'BAS', 160, 2),
  (80150011, 80150011, '会员查询', 80150000, 80150000, 'BAS', 161, 2),
  (80150012, 80150012, '会员导出', 80150000, 80150000, 'BAS', 162, 2),
  (80150013, 80150013, '会员打印', 80150000, 80150000, 'BAS', 163, 2),
  (80150014, 80150014, '会员刷新', 80150000, 80150000, 'BAS', 164, 2),
  (80150015, 80150015, '会员列设置', 80150000, 80150000, 'BAS', 165, 2),
  (80150020, 80150020, '更新会员等级', 80150000, 80150000, 'BAS', 170, 2),
  (80114012, 80114012, '换卡', 80114000, 80114000, 'BAS', 118, 2);
update t_sys_privilege set type = 1, parentid = 80100000, pcode = 80100000
  where id = 80150000 and type <> 1;
insert or ignore into t_sys_privilege_menu(id, type) values
  (80150000, 1), (80150001, 2), (80150002, 2), (80150003, 2), (80150004, 2), (80150005, 2),
  (80150006, 2), (80150007, 2), (80150008, 2), (80150009, 2), (80150010, 2), (80150011, 2),
  (80150012, 2), (80150013, 2), (80150014, 2), (80150015, 2), (80150020, 2), (80114012, 2);
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag)
  select r.roleid, p.id, 1
  from t_sys_privilege p, (select 1 roleid union all select 3) r
  where p.id in (80100000, 80150000, 80150020, 80114012) or p.id between 80150001 and 80150015;
