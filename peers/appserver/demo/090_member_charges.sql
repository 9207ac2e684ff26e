-- Charging the visit card and record book from a member balance, card replacement and
-- points redemption: the charge's recipe, detail, receipt and payment columns, the
-- replacement journal T_Cli_ChangeCard, the receipt rule "803001", payment methods 1 and 3,
-- the fee items 1 ("000") and 2 ("001"), the templates and column dictionaries of the three
-- dialogs, and their rights under 80114000 (80114014, negative points, stays withheld).

create table if not exists t_cli_receipt (
  id bigint primary key
);
alter table t_cli_receipt add column rtcode varchar(30);
alter table t_cli_receipt add column patientid bigint;
alter table t_cli_receipt add column qelAmount money not null default 0;
alter table t_cli_receipt add column realAmount money not null default 0;
alter table t_cli_receipt add column discountAmt money not null default 0;
alter table t_cli_receipt add column discount numeric(18,4) not null default 1;
alter table t_cli_receipt add column checkamt money not null default 0;
alter table t_cli_receipt add column oddchangeamt money not null default 0;
alter table t_cli_receipt add column calculateamt money not null default 0;
alter table t_cli_receipt add column invoicetype int not null default 1;
alter table t_cli_receipt add column opterId varchar(20);
alter table t_cli_receipt add column patienttype varchar(10);
alter table t_cli_receipt add column optdate datetime;
alter table t_cli_receipt add column sflag int not null default 0;
-- Completed by p_cli_Update_receipt from the receipt's rows.
alter table t_cli_receipt add column payamt money not null default 0;
alter table t_cli_receipt add column detailamt money not null default 0;
alter table t_cli_receipt add column rtstate int not null default 0;

create table if not exists t_cli_recipe (
  id bigint primary key,
  patientid bigint
);
alter table t_cli_recipe add column patientid bigint;
alter table t_cli_recipe add column regID bigint not null default 0;
alter table t_cli_recipe add column deptid bigint;
alter table t_cli_recipe add column docid bigint;
alter table t_cli_recipe add column type int not null default 1;
alter table t_cli_recipe add column treat datetime;
alter table t_cli_recipe add column state int not null default 0;
alter table t_cli_recipe add column sflag int not null default 0;
alter table t_cli_recipe add column opterId varchar(20);
alter table t_cli_recipe add column optdate datetime;
alter table t_cli_recipe add column amount money not null default 0;

create table if not exists t_cli_recipe_detail (
  id bigint primary key,
  recipeid bigint not null
);
alter table t_cli_recipe_detail add column recipeid bigint;
alter table t_cli_recipe_detail add column seqno int not null default 0;
alter table t_cli_recipe_detail add column feeClassId bigint;
alter table t_cli_recipe_detail add column ItemID bigint;
alter table t_cli_recipe_detail add column unit varchar(20) not null default '';
alter table t_cli_recipe_detail add column uprice numeric(18,4) not null default 0;
alter table t_cli_recipe_detail add column cprice numeric(18,4) not null default 0;
alter table t_cli_recipe_detail add column qelAmt money not null default 0;
alter table t_cli_recipe_detail add column realAmt money not null default 0;
alter table t_cli_recipe_detail add column qelID bigint;
alter table t_cli_recipe_detail add column packingratio numeric(18,4) not null default 1;
alter table t_cli_recipe_detail add column qt numeric(18,4) not null default 0;
alter table t_cli_recipe_detail add column type int not null default 0;
alter table t_cli_recipe_detail add column discount numeric(18,4) not null default 1;
alter table t_cli_recipe_detail add column recipeqt numeric(18,4) not null default 0;
alter table t_cli_recipe_detail add column rtdate datetime;
create index if not exists ix_cli_recipe_detail_qelid on t_cli_recipe_detail(qelID);

alter table t_cli_patient_payment add column inid bigint;
create index if not exists ix_cli_patient_payment_code on t_cli_patient_payment(code);

create table if not exists T_Cli_ChangeCard (
  id bigint primary key,
  patientid varchar(20) not null default '',
  oldCardNo varchar(20) not null default '',
  NewCardNo varchar(20) not null default '',
  Memo nvarchar(200) not null default '',
  opterid varchar(20),
  optdate datetime
);
alter table T_Cli_ChangeCard add column patientid varchar(20) not null default '';
alter table T_Cli_ChangeCard add column oldCardNo varchar(20) not null default '';
alter table T_Cli_ChangeCard add column NewCardNo varchar(20) not null default '';
alter table T_Cli_ChangeCard add column Memo nvarchar(200) not null default '';
alter table T_Cli_ChangeCard add column opterid varchar(20);
alter table T_Cli_ChangeCard add column optdate datetime;
create index if not exists ix_cli_changecard_patient on T_Cli_ChangeCard(patientid);

-- Paid in cash or from the member balance.
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, pinyin, wb, orderno) values
  (14, '1', '现金', '', '', 'xj', 'gq', 1),
  (14, '3', '会员卡', '', '', 'hyk', 'whh', 5);

-- The visit card and the record book: fixed items of the fee dictionary, read by id and
-- code. Kept out of the lists of items in use (state 1): the demo's lists start at item 100.
insert or ignore into T_Bas_Fee_Dict(id, code, name, feeclassid, uprice, pinyin, state) values
  (1, '000', '就诊卡', 5, 5, 'jzk', 1),
  (2, '001', '病历本', 5, 2, 'blb', 1);

insert or ignore into t_sys_ListCode(appCode, name, prefix, noLength) values
  ('803001', '会员扣费收据号', 'SF', 6);

-- Two made visit cards not yet issued, for a replacement.
insert or ignore into T_Bas_Card(id, cardno, CardClassID, typeid, amount, cashmt, disamt,
    selfflag, validity, state, patientid, score) values
  (1090001, '1090001', '0', '9001', 0, 0, 0, '1', '0', 0, '', 0),
  (1090002, '1090002', '0', '9001', 10, 0, 10, '1', '0', 0, '', 0);

insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('Search_UserDept', 'UserDept', 'Search', '医生',
   '<sql><title>医生</title><value>select p.id, p.deptid, p.code 编码, p.name 名称, d.name 科室 from T_Bas_Personnel_Files p left join T_Bas_Dept d on d.id = p.deptid where p.state = 0 order by p.code</value></sql>', 1),
  ('T_Cli_ChangeCard_SG', 'SG', 'T_Cli_ChangeCard', '换卡记录',
   '<sql><title>换卡记录</title><value>select c.id, c.oldCardNo, c.NewCardNo, c.Memo, o.name optername, convert(varchar(19), c.optdate, 120) optdate from T_Cli_ChangeCard c left join T_Bas_Personnel_Files o on cast(o.id as varchar(20)) = c.opterid where c.patientid = ''#patientid#'' order by c.optdate desc, c.id desc</value></sql>', 1),
  ('fIntegralConsume_PatientInfo', 'PatientInfo', 'fIntegralConsume', '积分会员',
   '<sql><title>积分会员</title><value>select p.id patientid, isnull(c.CardClassID, ''0'') classid, p.typeid, isnull(s.scorerate, 1) scorerate, case when isnull(c.CardClassID, ''0'') = ''0'' then isnull(p.score, 0) else isnull(c.score, 0) end score, p.name 姓名, p.cardno 卡号, s.name 会员类型, case when isnull(c.CardClassID, ''0'') = ''0'' then isnull(p.score, 0) else isnull(c.score, 0) end 可用积分 from t_cli_patient p left join T_Bas_Card c on c.cardno = p.cardno and c.patientid = cast(p.id as varchar(20)) left join T_Bas_Member_Type_Score s on cast(s.id as varchar(20)) = p.typeid where 1 = 1</value><dynamic prepend="and"><param property="PatientID!=@null" prepend="and">p.id = #PatientID#</param><param property="cardno!=@null" prepend="and">p.cardno = ''#cardno#''</param></dynamic></sql>', 1),
  ('fIntegralConsume_SG', 'SG', 'fIntegralConsume', '积分记录',
   '<sql><title>积分记录</title><value>select j.id, j.cardno, j.jifen, j.Memo, o.name optername, convert(varchar(19), j.optdate, 120) optdate from T_Bas_Jifen_Record j left join T_Bas_Personnel_Files o on cast(o.id as varchar(20)) = j.opterID where 1 = 1</value><dynamic prepend="and"><param property="PatientID!=@null" prepend="and">j.PatientID = ''#PatientID#''</param><param property="cardno!=@null" prepend="and">j.cardno = ''#cardno#''</param></dynamic><value> order by j.optdate desc, j.id desc</value></sql>', 1),
  -- The card switch. state 0: the old number without a card row gets one carrying the
  -- patient's balances (issued to him); 1: the new card was made (balances of the old card
  -- added to it); 2: the new card is made here with the old card's class and balances.
  -- A patient without an old card brings his own cash and gift. Then the old card is voided with
  -- nothing left on it and the patient carries the new number.
  ('ChangeCard_SQL', 'SQL', 'ChangeCard', '换卡',
   '<sql><title>换卡</title><param property="state=0" issub="1"><value>insert into T_Bas_Card(cardno, CardClassID, typeid, amount, cashmt, disamt, selfflag, validity, state, patientid, score, opterid, Issueer, Issuedate) select ''#OleCardNo#'', ''0'', p.typeid, isnull(p.cliamt, 0) + isnull(p.disamt, 0), isnull(p.cliamt, 0), isnull(p.disamt, 0), ''1'', ''0'', 1, ''#patientid#'', 0, ''#opterid#'', ''#opterid#'', getdate() from t_cli_patient p where p.id = #patientid#</value></param><param property="state=1" issub="1"><value>update T_Bas_Card set amount = amount + case when ''#OleCardNo#'' = '''' then isnull((select isnull(p.cliamt, 0) + isnull(p.disamt, 0) from t_cli_patient p where p.id = #patientid#), 0) else isnull((select sum(o.amount) from T_Bas_Card o where o.cardno = ''#OleCardNo#'' and o.state in (1, 3)), 0) end, cashmt = cashmt + case when ''#OleCardNo#'' = '''' then isnull((select isnull(p.cliamt, 0) from t_cli_patient p where p.id = #patientid#), 0) else isnull((select sum(o.cashmt) from T_Bas_Card o where o.cardno = ''#OleCardNo#'' and o.state in (1, 3)), 0) end, disamt = disamt + case when ''#OleCardNo#'' = '''' then isnull((select isnull(p.disamt, 0) from t_cli_patient p where p.id = #patientid#), 0) else isnull((select sum(o.disamt) from T_Bas_Card o where o.cardno = ''#OleCardNo#'' and o.state in (1, 3)), 0) end, score = score + isnull((select sum(o.score) from T_Bas_Card o where o.cardno = ''#OleCardNo#'' and o.state in (1, 3)), 0), state = 1, patientid = ''#patientid#'', Issueer = ''#opterid#'', Issuedate = getdate() where cardno = ''#NewCardNo#'' and state = 0; update T_Bas_Card set state = 2, amount = 0, cashmt = 0, disamt = 0, score = 0 where cardno = ''#OleCardNo#'' and state in (1, 3) and ''#OleCardNo#'' &lt;&gt; ''''; update t_cli_patient set cardno = ''#NewCardNo#'' where id = #patientid#</value></param><param property="state=2" issub="1"><value>insert into T_Bas_Card(cardno, CardClassID, typeid, amount, cashmt, disamt, selfflag, validity, state, patientid, score, opterid, Issueer, Issuedate) select ''#NewCardNo#'', o.CardClassID, o.typeid, o.amount, o.cashmt, o.disamt, o.selfflag, o.validity, 1, ''#patientid#'', o.score, ''#opterid#'', ''#opterid#'', getdate() from T_Bas_Card o where o.cardno = ''#OleCardNo#'' and o.state in (1, 3); insert into T_Bas_Card(cardno, CardClassID, typeid, amount, cashmt, disamt, selfflag, validity, state, patientid, score, opterid, Issueer, Issuedate) select ''#NewCardNo#'', ''0'', p.typeid, isnull(p.cliamt, 0) + isnull(p.disamt, 0), isnull(p.cliamt, 0), isnull(p.disamt, 0), ''1'', ''0'', 1, ''#patientid#'', 0, ''#opterid#'', ''#opterid#'', getdate() from t_cli_patient p where p.id = #patientid# and not exists (select 1 from T_Bas_Card n where n.cardno = ''#NewCardNo#''); update T_Bas_Card set state = 2, amount = 0, cashmt = 0, disamt = 0, score = 0 where cardno = ''#OleCardNo#'' and state in (1, 3) and ''#OleCardNo#'' &lt;&gt; ''''; update t_cli_patient set cardno = ''#NewCardNo#'' where id = #patientid#</value></param></sql>', 1);

delete from t_sys_DataDict where t_DisplayName in ('T_Cli_ChangeCard', 'T_Cli_IntegralConsume');
insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('T_Cli_ChangeCard', 'T_Cli_ChangeCard', 1, 10, 'id', 'bigint', '', '0', '', '', '', 'ID', '-1', '', '', '', '0', '', '', 10, 'ID', '0', '0', '-1'),
  ('T_Cli_ChangeCard', 'T_Cli_ChangeCard', 2, 20, 'oldCardNo', 'varchar', '', '90', '', '', '', '旧卡号', '2', '', '', '', '0', '', '', 20, '旧卡号', '0', '90', '2'),
  ('T_Cli_ChangeCard', 'T_Cli_ChangeCard', 3, 30, 'NewCardNo', 'varchar', '', '90', '', '', '', '新卡号', '2', '', '', '', '0', '', '', 30, '新卡号', '0', '90', '2'),
  ('T_Cli_ChangeCard', 'T_Cli_ChangeCard', 4, 40, 'Memo', 'nvarchar', '', '200', '', '', '', '更换原因', '2', '', '', '', '0', '', '', 40, '更换原因', '0', '200', '2'),
  ('T_Cli_ChangeCard', 'T_Cli_ChangeCard', 5, 50, 'optername', 'nvarchar', '', '70', '', '', '', '操作员', '2', '', '', '', '0', '', '', 50, '操作员', '0', '70', '2'),
  ('T_Cli_ChangeCard', 'T_Cli_ChangeCard', 6, 60, 'optdate', 'varchar', '', '130', '', '', '', '更换时间', '2', '', '', '', '0', '', '', 60, '更换时间', '0', '130', '2'),
  ('T_Cli_IntegralConsume', 'T_Cli_IntegralConsume', 1, 10, 'id', 'bigint', '', '0', '', '', '', 'ID', '-1', '', '', '', '0', '', '', 10, 'ID', '0', '0', '-1'),
  ('T_Cli_IntegralConsume', 'T_Cli_IntegralConsume', 2, 20, 'cardno', 'varchar', '', '90', '', '', '', '卡号', '2', '', '', '', '0', '', '', 20, '卡号', '0', '90', '2'),
  ('T_Cli_IntegralConsume', 'T_Cli_IntegralConsume', 3, 30, 'jifen', 'numeric', '', '70', '2', '', '', '积分', '2', '', '', '', '1', '', '', 30, '积分', '1', '70', '2'),
  ('T_Cli_IntegralConsume', 'T_Cli_IntegralConsume', 4, 40, 'Memo', 'nvarchar', '', '200', '', '', '', '备注', '2', '', '', '', '0', '', '', 40, '备注', '0', '200', '2'),
  ('T_Cli_IntegralConsume', 'T_Cli_IntegralConsume', 5, 50, 'optername', 'nvarchar', '', '70', '', '', '', '操作员', '2', '', '', '', '0', '', '', 50, '操作员', '0', '70', '2'),
  ('T_Cli_IntegralConsume', 'T_Cli_IntegralConsume', 6, 60, 'optdate', 'varchar', '', '130', '', '', '', '时间', '2', '', '', '', '0', '', '', 60, '时间', '0', '130', '2');

-- Rights of the patient list's charge, replacement and redemption, for roles 1 and 3;
-- 80114014 (negative points) exists but no role holds it.
insert or ignore into t_sys_privilege(id, code, name, parentid, pcode, appcode, orderno, type) values
  (80114010, 80114010, '会员扣费', 80114000, 80114000, 'BAS', 118, 2),
  (80114012, 80114012, '更换卡号', 80114000, 80114000, 'BAS', 119, 2),
  (80114013, 80114013, '积分消费', 80114000, 80114000, 'BAS', 120, 2),
  (80114014, 80114014, '积分增加', 80114000, 80114000, 'BAS', 121, 2);
insert or ignore into t_sys_privilege_menu(id, type) values
  (80114010, 2), (80114012, 2), (80114013, 2), (80114014, 2);
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag)
  select r.roleid, p.id, 1 from t_sys_privilege p, (select 1 roleid union all select 3) r
  where p.id in (80114010, 80114012, 80114013);
