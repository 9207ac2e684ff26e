-- Member-type settings: the levels' table (shared with admission and the discount schemes),
-- more levels for the demo settings, the settings list template and columns, and the
-- window 80113000 with its state right for the administrator and the demo user.

create table if not exists T_Bas_Member_Type_Score (
  id bigint primary key,
  insertid bigint not null,
  ClassID varchar(10) not null,
  MarketID varchar(10) not null,
  name nvarchar(50) not null
);
alter table T_Bas_Member_Type_Score add column pinyin varchar(50);
alter table T_Bas_Member_Type_Score add column wb varchar(50);
alter table T_Bas_Member_Type_Score add column scorerate numeric(18,4) not null default 0;
alter table T_Bas_Member_Type_Score add column minscore numeric(18,2) not null default 0;
alter table T_Bas_Member_Type_Score add column maxscore numeric(18,2) not null default 0;
alter table T_Bas_Member_Type_Score add column scorerank int not null default 1;
alter table T_Bas_Member_Type_Score add column state int not null default 0;
alter table T_Bas_Member_Type_Score add column discountid bigint not null default 0;

insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, pinyin, wb, orderno) values
  (93, '0', '就诊卡', '', '', 'jzk', '', 1),
  (93, '1', '会员卡(限优惠)', '', '', 'hyk', '', 2),
  (93, '2', '会员卡', '', '', 'hyk', '', 3),
  (94, '1', '普通会员', '', '', 'pthy', '', 1),
  (94, '2', 'VIP会员', '', '', 'viphy', '', 2),
  (94, '3', '钻石会员', '', '', 'zshy', '', 3);

insert into T_Bas_Member_Type_Score(id, insertid, ClassID, MarketID, name, pinyin, scorerate,
    minscore, maxscore, scorerank, state)
  select v.column1, v.column2, v.column3, v.column4, v.column5, v.column6, v.column7, v.column8,
    v.column9, v.column10, 0
  from (values
    (9001, 9000, '0', '1', '普通', 'pt', 1, 0, 100000, 1),
    (9002, 9000, '0', '1', '银卡', 'yk', 1.5, 1000, 100000, 2),
    (9011, 9010, '1', '2', '金卡', 'jk', 2, 0, 100000, 1),
    (9021, 9020, '2', '2', '银卡', 'yk', 2, 0, 100000, 1),
    (9022, 9020, '2', '2', '金卡', 'jk', 2, 5000, 100000, 2)) v
  where not exists (select 1 from T_Bas_Member_Type_Score s where s.id = v.column1);

-- One row per setting (id = the levels' insertid); a setting is "停用" once its levels are.
insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('fMarketingStrategy_sg', 'sg', 'fMarketingStrategy', '会员类型设置',
   '<sql><title>会员类型设置</title><param property="isCount=0" issub="1"><value>select top #PageSize# id, name, classname, levels from (select row_number() over (order by s.ClassID, s.MarketID) rownum, s.insertid id, isnull(m.name, s.MarketID) name, isnull(c.name, s.ClassID) classname, s.levels from (select insertid, ClassID, MarketID, count(*) levels, min(state) state from T_Bas_Member_Type_Score group by insertid, ClassID, MarketID) s left join T_Bas_code_detail c on c.classid = 93 and c.code = s.ClassID left join T_Bas_code_detail m on m.classid = 94 and m.code = s.MarketID where s.state = #state#</value><dynamic prepend="and"><param property="condition!=@null">(m.name like ''%#condition#%'' or m.pinyin like ''#condition#%'')</param></dynamic><value>) d where rownum &gt; (#PageNumber# - 1) * #PageSize# order by rownum</value></param><param property="isCount=1" issub="1"><value>select count(*) count from (select insertid, MarketID, min(state) state from T_Bas_Member_Type_Score group by insertid, MarketID) s left join T_Bas_code_detail m on m.classid = 94 and m.code = s.MarketID where s.state = #state#</value><dynamic prepend="and"><param property="condition!=@null">(m.name like ''%#condition#%'' or m.pinyin like ''#condition#%'')</param></dynamic></param></sql>', 1);

insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('T_Bas_Member_Type_Score', 'T_Bas_Member_Type_Score', 1, 10, 'id', 'bigint', '', '0', '', '', '',
   'id', '-1', '', '', '', '1', '', '', 10, 'id', '1', '0', '-1'),
  ('T_Bas_Member_Type_Score', 'T_Bas_Member_Type_Score', 2, 20, 'name', 'nvarchar', '50', '120', '', '', '',
   '会员类型', '2', '', '', '', '0', '', '', 20, '会员类型', '0', '120', '2'),
  ('T_Bas_Member_Type_Score', 'T_Bas_Member_Type_Score', 3, 30, 'classname', 'nvarchar', '50', '120', '', '', '',
   '卡类别', '2', '', '', '', '0', '', '', 30, '卡类别', '0', '120', '2'),
  ('T_Bas_Member_Type_Score', 'T_Bas_Member_Type_Score', 4, 40, 'levels', 'int', '', '60', '', '', '',
   '等级数', '2', '', '', '', '2', '', '', 40, '等级数', '2', '60', '2');

insert or ignore into t_sys_app_master(id, appcode, name) values ('BAS', 'BAS', '基础数据');
insert or ignore into t_sys_privilege(id, code, name, parentid, pcode, appcode, orderno, type) values
  (80113000, 80113000, '会员类型设置', 80100000, 80100000, 'BAS', 113, 1),
  (80113101, 80113101, '会员类型停用启用', 80113000, 80113000, 'BAS', 114, 2);
update t_sys_privilege set type = 1, parentid = 80100000, pcode = 80100000
  where id = 80113000 and type <> 1;
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag)
  select r.roleid, p.id, 1
  from t_sys_privilege p, (select 1 roleid union all select 3) r
  where p.id in (80100000, 80113000, 80113101);
