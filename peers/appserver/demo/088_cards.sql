-- Making member cards and the card list "制卡管理" (80120000): the card columns the making
-- dialogs write, the salesmen, organisers and areas (code classes 62, 63, 64), flow
-- parameter 106 (limit fields for card class "1"), the list, batch and edit templates with
-- their grid columns and print style, demo cards of classes 0, 1 and 2 in several batches
-- and states, and the window with its rights granted to the demo roles.

create table if not exists T_Bas_Card (
  id integer primary key autoincrement,
  cardno varchar(20) collate QELCI not null,
  CardClassID varchar(10) collate QELCI not null default '0'
);
alter table T_Bas_Card add column typeid varchar(20);
alter table T_Bas_Card add column groupno bigint;
alter table T_Bas_Card add column amount money not null default 0;
alter table T_Bas_Card add column cashmt money not null default 0;
alter table T_Bas_Card add column disamt money not null default 0;
alter table T_Bas_Card add column salemanid varchar(10);
alter table T_Bas_Card add column areaid varchar(10);
alter table T_Bas_Card add column organizerid varchar(10);
alter table T_Bas_Card add column opterid varchar(20);
alter table T_Bas_Card add column selfflag varchar(1) not null default '0';
alter table T_Bas_Card add column validity varchar(1) not null default '0';
alter table T_Bas_Card add column startdate datetime;
alter table T_Bas_Card add column enddate datetime;
alter table T_Bas_Card add column limitType varchar(1) not null default '0';
alter table T_Bas_Card add column MaxDisTimeS int not null default 0;
alter table T_Bas_Card add column MaxDisAmt int not null default 0;
alter table T_Bas_Card add column state int not null default 0;
alter table T_Bas_Card add column patientid varchar(20) not null default '';
create unique index if not exists ux_bas_card_class_no
  on T_Bas_Card(CardClassID collate QELCI, cardno collate QELCI);

insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, pinyin, wb, orderno) values
  (62, '2', '王业务', '', '', 'wyw', '', 2),
  (63, '1', '市场部', '', '', 'scb', '', 1),
  (63, '2', '客服部', '', '', 'kfb', '', 2),
  (36, '106', '会员卡限制优惠', '1', '', 'hykxzyh', '', 106);

insert or replace into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('fBasCardNew_sg', 'sg', 'fBasCardNew', '会员卡', '<sql><title>会员卡</title><param property="isCount=0" issub="1"><value>select top #PageSize# * from (select row_number() over (order by c.cardno, c.id) rownum, c.id, c.cardno, c.CardClassID, isnull(k.name, c.CardClassID) classname, c.typeid, coalesce(m.name + ''-'' + t.name, t.name, c.typeid) typename, c.state, case c.state when 0 then ''未发行'' when 1 then ''已发行'' when 2 then ''作废'' when 3 then ''挂失'' when 4 then ''回收'' else null end statename, c.amount, c.cashmt, c.disamt, p.name patientname, c.startdate, c.enddate, c.groupno from T_Bas_Card c left join T_Bas_code_detail k on k.classid = 93 and k.code = c.CardClassID left join T_Bas_Member_Type_Score t on cast(t.id as varchar(20)) = c.typeid left join T_Bas_code_detail m on m.classid = 94 and m.code = t.MarketID left join t_cli_patient p on cast(p.id as varchar(20)) = c.patientid where 1 = 1</value><dynamic prepend="and"><param property="state!=@null">charindex('','' + cast(c.state as varchar(2)) + '','', '',#state#,'') &gt; 0</param></dynamic><dynamic prepend="and"><param property="type!=@null">c.typeid = ''#type#''</param></dynamic><dynamic prepend="and"><param property="cardclass!=@null">c.CardClassID = ''#cardclass#''</param></dynamic><dynamic prepend="and"><param property="condition!=@null">c.cardno like ''%#condition#%''</param></dynamic><value>) d where rownum &gt; (#PageNumber# - 1) * #PageSize# order by rownum</value></param><param property="isCount=1" issub="1"><value>select count(*) count from T_Bas_Card c where 1 = 1</value><dynamic prepend="and"><param property="state!=@null">charindex('','' + cast(c.state as varchar(2)) + '','', '',#state#,'') &gt; 0</param></dynamic><dynamic prepend="and"><param property="type!=@null">c.typeid = ''#type#''</param></dynamic><dynamic prepend="and"><param property="cardclass!=@null">c.CardClassID = ''#cardclass#''</param></dynamic><dynamic prepend="and"><param property="condition!=@null">c.cardno like ''%#condition#%''</param></dynamic></param></sql>', 1),
  ('fBasCardBatchNew_sg', 'sg', 'fBasCardBatchNew', '制卡批次', '<sql><title>制卡批次</title><param property="isCount=0" issub="1"><value>select top #PageSize# * from (select row_number() over (order by c.groupno) rownum, c.groupno, min(isnull(k.name, c.CardClassID)) classname, min(coalesce(m.name + ''-'' + t.name, t.name, c.typeid)) typename, min(c.cardno) begincardno, max(c.cardno) endcardno, count(*) cardcount, sum(c.disamt) disamt, min(o.name) optername from T_Bas_Card c left join T_Bas_code_detail k on k.classid = 93 and k.code = c.CardClassID left join T_Bas_Member_Type_Score t on cast(t.id as varchar(20)) = c.typeid left join T_Bas_code_detail m on m.classid = 94 and m.code = t.MarketID left join T_Bas_Personnel_Files o on cast(o.id as varchar(20)) = c.opterid where 1 = 1</value><dynamic prepend="and"><param property="type!=@null">c.typeid = ''#type#''</param></dynamic><dynamic prepend="and"><param property="cardclass!=@null">c.CardClassID = ''#cardclass#''</param></dynamic><dynamic prepend="and"><param property="condition!=@null">c.cardno like ''%#condition#%''</param></dynamic><value> group by c.groupno) d where rownum &gt; (#PageNumber# - 1) * #PageSize# order by rownum</value></param><param property="isCount=1" issub="1"><value>select count(*) count from (select c.groupno from T_Bas_Card c where 1 = 1</value><dynamic prepend="and"><param property="type!=@null">c.typeid = ''#type#''</param></dynamic><dynamic prepend="and"><param property="cardclass!=@null">c.CardClassID = ''#cardclass#''</param></dynamic><dynamic prepend="and"><param property="condition!=@null">c.cardno like ''%#condition#%''</param></dynamic><value> group by c.groupno) g</value></param></sql>', 1),
  ('fBasCard_fm', 'fm', 'fBasCard', '会员卡修改', '<sql><title>会员卡</title><value>select c.*, coalesce(m.name + ''-'' + t.name, t.name, c.typeid) typename from T_Bas_Card c left join T_Bas_Member_Type_Score t on cast(t.id as varchar(20)) = c.typeid left join T_Bas_code_detail m on m.classid = 94 and m.code = t.MarketID where c.id = #id#</value></sql>', 1),
  ('fVIPCardViewPrintSql_1', '1', 'fVIPCardViewPrintSql', '会员卡打印', '<sql><title>会员卡打印</title><value>select c.id, c.cardno, c.CardClassID, isnull(k.name, c.CardClassID) classname, c.typeid, coalesce(m.name + ''-'' + t.name, t.name, c.typeid) typename, c.state, case c.state when 0 then ''未发行'' when 1 then ''已发行'' when 2 then ''作废'' when 3 then ''挂失'' when 4 then ''回收'' else null end statename, c.amount, c.cashmt, c.disamt, p.name patientname, c.startdate, c.enddate, c.groupno from T_Bas_Card c left join T_Bas_code_detail k on k.classid = 93 and k.code = c.CardClassID left join T_Bas_Member_Type_Score t on cast(t.id as varchar(20)) = c.typeid left join T_Bas_code_detail m on m.classid = 94 and m.code = t.MarketID left join t_cli_patient p on cast(p.id as varchar(20)) = c.patientid where 1 = 1</value><dynamic prepend="and"><param property="state!=@null">charindex('','' + cast(c.state as varchar(2)) + '','', '',#state#,'') &gt; 0</param></dynamic><dynamic prepend="and"><param property="type!=@null">c.typeid = ''#type#''</param></dynamic><dynamic prepend="and"><param property="cardclass!=@null">c.CardClassID = ''#cardclass#''</param></dynamic><dynamic prepend="and"><param property="condition!=@null">c.cardno like ''%#condition#%''</param></dynamic><value> order by c.cardno</value></sql>', 1);

insert or ignore into t_sys_app_master(id, appcode, code, name, printName, DictPCode, DetailPCode,
    DetailIDList, type, orderno) values
  ('fVIPCardViewPrint_1', 'fVIPCardViewPrint', '1', '会员卡列表', '列表.fr3', '', 'fVIPCardViewPrintSql', '', 0, 1);

delete from t_sys_DataDict where t_DisplayName in ('T_Bas_Card_Batch', 'T_Bas_card', 'T_Bas_card_Browse');
insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('T_Bas_Card_Batch', 'T_Bas_Card_Batch', 1, 10, 'groupno', 'bigint', '', '0', '', '', '', '批号', '-1', '', '', '', '0', '', '', 10, '批号', '0', '0', '-1'),
  ('T_Bas_Card_Batch', 'T_Bas_Card_Batch', 2, 20, 'classname', 'nvarchar', '', '90', '', '', '', '卡分类', '2', '', '', '', '0', '', '', 20, '卡分类', '0', '90', '2'),
  ('T_Bas_Card_Batch', 'T_Bas_Card_Batch', 3, 30, 'typename', 'nvarchar', '', '130', '', '', '', '会员类型', '2', '', '', '', '0', '', '', 30, '会员类型', '0', '130', '2'),
  ('T_Bas_Card_Batch', 'T_Bas_Card_Batch', 4, 40, 'begincardno', 'varchar', '', '110', '', '', '', '起始卡号', '2', '', '', '', '0', '', '', 40, '起始卡号', '0', '110', '2'),
  ('T_Bas_Card_Batch', 'T_Bas_Card_Batch', 5, 50, 'endcardno', 'varchar', '', '110', '', '', '', '结束卡号', '2', '', '', '', '0', '', '', 50, '结束卡号', '0', '110', '2'),
  ('T_Bas_Card_Batch', 'T_Bas_Card_Batch', 6, 60, 'cardcount', 'int', '', '60', '', '', '', '张数', '2', '', '', '', '1', '', '', 60, '张数', '1', '60', '2'),
  ('T_Bas_Card_Batch', 'T_Bas_Card_Batch', 7, 70, 'disamt', 'money', '', '80', '', '', '', '赠送金额', '2', '', '', '', '1', '', '', 70, '赠送金额', '1', '80', '2'),
  ('T_Bas_Card_Batch', 'T_Bas_Card_Batch', 8, 80, 'optername', 'nvarchar', '', '80', '', '', '', '制卡人', '2', '', '', '', '0', '', '', 80, '制卡人', '0', '80', '2'),
  ('T_Bas_card', 'T_Bas_card', 1, 10, 'id', 'bigint', '', '0', '', '', '', 'ID', '-1', '', '', '', '0', '', '', 10, 'ID', '0', '0', '-1'),
  ('T_Bas_card', 'T_Bas_card', 2, 20, 'cardno', 'varchar', '', '110', '', '', '', '卡号', '2', '', '', '', '0', '', '', 20, '卡号', '0', '110', '2'),
  ('T_Bas_card', 'T_Bas_card', 3, 30, 'CardClassID', 'varchar', '', '0', '', '', '', '卡分类编码', '-1', '', '', '', '0', '', '', 30, '卡分类编码', '0', '0', '-1'),
  ('T_Bas_card', 'T_Bas_card', 4, 40, 'classname', 'nvarchar', '', '90', '', '', '', '卡分类', '2', '', '', '', '0', '', '', 40, '卡分类', '0', '90', '2'),
  ('T_Bas_card', 'T_Bas_card', 5, 50, 'typeid', 'varchar', '', '0', '', '', '', '会员类型编码', '-1', '', '', '', '0', '', '', 50, '会员类型编码', '0', '0', '-1'),
  ('T_Bas_card', 'T_Bas_card', 6, 60, 'typename', 'nvarchar', '', '130', '', '', '', '会员类型', '2', '', '', '', '0', '', '', 60, '会员类型', '0', '130', '2'),
  ('T_Bas_card', 'T_Bas_card', 7, 70, 'state', 'int', '', '0', '', '', '', '状态编码', '-1', '', '', '', '1', '', '', 70, '状态编码', '1', '0', '-1'),
  ('T_Bas_card', 'T_Bas_card', 8, 80, 'statename', 'nvarchar', '', '60', '', '', '', '状态', '2', '', '', '', '0', '', '', 80, '状态', '0', '60', '2'),
  ('T_Bas_card', 'T_Bas_card', 9, 90, 'amount', 'money', '', '80', '', '', '', '余额', '2', '', '', '', '1', '', '', 90, '余额', '1', '80', '2'),
  ('T_Bas_card', 'T_Bas_card', 10, 100, 'cashmt', 'money', '', '80', '', '', '', '现金', '2', '', '', '', '1', '', '', 100, '现金', '1', '80', '2'),
  ('T_Bas_card', 'T_Bas_card', 11, 110, 'disamt', 'money', '', '80', '', '', '', '赠送金额', '2', '', '', '', '1', '', '', 110, '赠送金额', '1', '80', '2'),
  ('T_Bas_card', 'T_Bas_card', 12, 120, 'patientname', 'nvarchar', '', '80', '', '', '', '持卡人', '2', '', '', '', '0', '', '', 120, '持卡人', '0', '80', '2'),
  ('T_Bas_card', 'T_Bas_card', 13, 130, 'startdate', 'datetime', '', '130', '', '', '', '起始日期', '2', '', '', '', '0', '', '', 130, '起始日期', '0', '130', '2'),
  ('T_Bas_card', 'T_Bas_card', 14, 140, 'enddate', 'datetime', '', '130', '', '', '', '结束日期', '2', '', '', '', '0', '', '', 140, '结束日期', '0', '130', '2'),
  ('T_Bas_card', 'T_Bas_card', 15, 150, 'groupno', 'bigint', '', '0', '', '', '', '批号', '-1', '', '', '', '0', '', '', 150, '批号', '0', '0', '-1'),
  ('T_Bas_card_Browse', 'T_Bas_card_Browse', 1, 10, 'cardno', 'varchar', '', '110', '', '', '', '卡号', '2', '', '', '', '0', '', '', 10, '卡号', '0', '110', '2'),
  ('T_Bas_card_Browse', 'T_Bas_card_Browse', 2, 20, 'typename', 'nvarchar', '', '130', '', '', '', '会员类型', '2', '', '', '', '0', '', '', 20, '会员类型', '0', '130', '2'),
  ('T_Bas_card_Browse', 'T_Bas_card_Browse', 3, 30, 'disamt', 'money', '', '80', '', '', '', '赠送金额', '2', '', '', '', '1', '', '', 30, '赠送金额', '1', '80', '2'),
  ('T_Bas_card_Browse', 'T_Bas_card_Browse', 4, 40, 'startdate', 'datetime', '', '130', '', '', '', '起始日期', '2', '', '', '', '0', '', '', 40, '起始日期', '0', '130', '2'),
  ('T_Bas_card_Browse', 'T_Bas_card_Browse', 5, 50, 'enddate', 'datetime', '', '130', '', '', '', '结束日期', '2', '', '', '', '0', '', '', 50, '结束日期', '0', '130', '2'),
  ('T_Bas_card_Browse', 'T_Bas_card_Browse', 6, 60, 'saleman', 'nvarchar', '', '70', '', '', '', '业务员', '2', '', '', '', '0', '', '', 60, '业务员', '0', '70', '2'),
  ('T_Bas_card_Browse', 'T_Bas_card_Browse', 7, 70, 'area', 'nvarchar', '', '70', '', '', '', '区域', '2', '', '', '', '0', '', '', 70, '区域', '0', '70', '2'),
  ('T_Bas_card_Browse', 'T_Bas_card_Browse', 8, 80, 'organizer', 'nvarchar', '', '70', '', '', '', '组织人', '2', '', '', '', '0', '', '', 80, '组织人', '0', '70', '2'),
  ('T_Bas_card_Browse', 'T_Bas_card_Browse', 9, 90, 'selfflag', 'varchar', '', '60', '', '', '', '本人使用', '2', '', '', '', '0', '', '', 90, '本人使用', '0', '60', '2');

-- Demo cards: a visit-card batch, a member batch of class 1 with a gift and limited
-- validity, single cards of class 2, in every state.
insert or ignore into T_Bas_Card(id, cardno, CardClassID, typeid, groupno, amount, cashmt, disamt,
    salemanid, areaid, organizerid, opterid, selfflag, validity, startdate, enddate, limitType,
    MaxDisTimeS, MaxDisAmt, state, patientid) values
  (1070001, '107A001', '0', '9001', 1070100, 0, 0, 0, '1', '1', '1', '1', '1', '0', null, null, '0', 0, 0, 0, ''),
  (1070002, '107A002', '0', '9001', 1070100, 0, 0, 0, '1', '1', '1', '1', '1', '0', null, null, '0', 0, 0, 0, ''),
  (1070003, '107A003', '0', '9001', 1070100, 0, 0, 0, '1', '1', '1', '1', '1', '0', null, null, '0', 0, 0, 4, ''),
  (1070004, '107A004', '0', '9001', 1070100, 0, 0, 0, '1', '1', '1', '1', '1', '0', null, null, '0', 0, 0, 3, ''),
  (1070011, '107B001', '1', '9011', 1070101, 50, 0, 50, '2', '2', '2', '1', '0', '1', '2026-01-01 00:00:00', '2027-01-01 00:00:00', '1', 10, 0, 0, ''),
  (1070012, '107B002', '1', '9011', 1070101, 50, 0, 50, '2', '2', '2', '1', '0', '1', '2026-01-01 00:00:00', '2027-01-01 00:00:00', '1', 10, 0, 0, ''),
  (1070013, '107B003', '1', '9011', 1070101, 50, 0, 50, '2', '2', '2', '1', '0', '1', '2026-01-01 00:00:00', '2027-01-01 00:00:00', '1', 10, 0, 2, ''),
  (1070021, '107C001', '2', '9021', 1070102, 0, 0, 0, '1', '1', '1', '1', '1', '0', null, null, '0', 0, 0, 0, ''),
  (1070022, '107C002', '2', '9022', 1070103, 0, 0, 0, '1', '1', '1', '1', '1', '0', null, null, '0', 0, 0, 4, '');

insert or ignore into t_sys_privilege_menu(id, type) values (80120000, 1);
update t_sys_privilege set type = 1 where id = 80120000;
insert or ignore into t_sys_privilege_menu(id, type) values
  (80120001, 2), (80120002, 2), (80120003, 2), (80120004, 2), (80120005, 2), (80120006, 2),
  (80120007, 2), (80120008, 2), (80109116, 2), (80109117, 2), (80109118, 2);
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag)
  select r.roleid, p.id, 1
  from t_sys_privilege p, (select 1 roleid union all select 3) r
  where p.id between 80120000 and 80120008 or p.id between 80109116 and 80109118;
