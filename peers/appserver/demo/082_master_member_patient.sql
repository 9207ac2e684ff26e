-- Member-type settings with their levels edited in place, and the patient edit window: the
-- levels' and signed units' tables, the templates and grid columns of both windows, the
-- flow parameter of the required address, a recipe of a demo patient, and the rights
-- (80114001/80114002 open from other windows only; 80114020 is withheld so points show).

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

create table if not exists T_Bas_Signed_Unit (
  id bigint primary key,
  name nvarchar(50) not null
);
alter table T_Bas_Signed_Unit add column code varchar(20);
alter table T_Bas_Signed_Unit add column pinyin varchar(50);
alter table T_Bas_Signed_Unit add column state int not null default 0;
insert or ignore into T_Bas_Signed_Unit(id, name, code, pinyin, state) values
  (9101, '市第一机械厂', '001', 'sdyjxc', 0),
  (9102, '城南小学', '002', 'cnxx', 0);

create table if not exists T_Cli_Recipe (
  id bigint primary key,
  patientid bigint
);
alter table T_Cli_Recipe add column state int not null default 0;
alter table T_Cli_Recipe add column recipedate datetime;

insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, pinyin, wb, orderno) values
  (93, '0', '就诊卡', '', '', 'jzk', '', 1),
  (93, '1', '会员卡(限优惠)', '', '', 'hyk', '', 2),
  (93, '2', '会员卡', '', '', 'hyk', '', 3),
  (94, '1', '普通会员', '', '', 'pthy', '', 1),
  (94, '2', 'VIP会员', '', '', 'viphy', '', 2),
  (94, '3', '钻石会员', '', '', 'zshy', '', 3),
  (1092, '1', '单位编号', '', '', 'dwbh', '', 1),
  (1092, '2', '推荐人', '', '', 'tjr', '', 2),
  (1092, '3', '备注', '', '', 'bz', '', 3),
  (15, '2', '医保病人', '', '', 'ybbr', '', 2),
  (36, '108', '病人家庭地址与职业必填', '0', '', 'brjtdz', '', 108),
  (36, '88', '多价格', '0', '', 'djg', '', 2),
  (36, '89', '病人性质对应项目', '0', '', 'brxz', '', 3);

-- Levels of card class 1 (a visit card setting 9000 and the VIP settings come earlier); a
-- level of the visit card linked to the first discount scheme.
insert into T_Bas_Member_Type_Score(id, insertid, ClassID, MarketID, name, pinyin, scorerate,
    minscore, maxscore, scorerank, state, discountid)
  select v.column1, v.column2, v.column3, v.column4, v.column5, v.column6, v.column7, v.column8,
    v.column9, v.column10, 0, 0
  from (values
    (9001, 9000, '0', '1', '普通', 'pt', 1, 0, 100000, 1),
    (9002, 9000, '0', '1', '银卡', 'yk', 1, 1000, 100000, 2),
    (9011, 9010, '1', '2', '金卡', 'jk', 2, 0, 100000, 1)) v
  where not exists (select 1 from T_Bas_Member_Type_Score s where s.id = v.column1);

-- The settings list: one row per setting (id = the levels' insertid), by class and state.
insert or replace into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('fMarketingStrategy_sg', 'sg', 'fMarketingStrategy', '会员设置',
   '<sql><title>会员设置</title><param property="isCount=0" issub="1"><value>select top #PageSize# id, insertid, classID, marketid, market, name, classname, levels from (select row_number() over (order by s.ClassID, s.MarketID) rownum, s.insertid id, s.insertid, s.ClassID classID, s.MarketID marketid, isnull(m.name, s.MarketID) market, isnull(m.name, s.MarketID) name, isnull(c.name, s.ClassID) classname, s.levels from (select insertid, ClassID, MarketID, count(*) levels, min(state) state from T_Bas_Member_Type_Score group by insertid, ClassID, MarketID) s left join T_Bas_code_detail c on c.classid = 93 and c.code = s.ClassID left join T_Bas_code_detail m on m.classid = 94 and m.code = s.MarketID where s.state = #state#</value><dynamic prepend="and"><param property="classid!=@null">s.ClassID = #classid#</param></dynamic><dynamic prepend="and"><param property="condition!=@null">(m.name like ''%#condition#%'' or m.pinyin like ''#condition#%'')</param></dynamic><value>) d where rownum &gt; (#PageNumber# - 1) * #PageSize# order by rownum</value></param><param property="isCount=1" issub="1"><value>select count(*) count from (select insertid, ClassID, MarketID, min(state) state from T_Bas_Member_Type_Score group by insertid, ClassID, MarketID) s left join T_Bas_code_detail m on m.classid = 94 and m.code = s.MarketID where s.state = #state#</value><dynamic prepend="and"><param property="classid!=@null">s.ClassID = #classid#</param></dynamic><dynamic prepend="and"><param property="condition!=@null">(m.name like ''%#condition#%'' or m.pinyin like ''#condition#%'')</param></dynamic></param></sql>', 1);

insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('fMemberTypeScoreSG1_fm', 'fm', 'fMemberTypeScoreSG1', '会员设置列表',
   '<sql><title>会员设置列表</title><value>select s.insertid, s.ClassID classID, s.MarketID marketid, isnull(m.name, s.MarketID) market, isnull(c.name, s.ClassID) classname from (select insertid, ClassID, MarketID, min(state) state from T_Bas_Member_Type_Score group by insertid, ClassID, MarketID) s left join T_Bas_code_detail c on c.classid = 93 and c.code = s.ClassID left join T_Bas_code_detail m on m.classid = 94 and m.code = s.MarketID where s.state = #state#</value><dynamic prepend="and"><param property="classid!=@null">s.ClassID = #classid#</param></dynamic><dynamic prepend="and"><param property="condition!=@null">(m.name like ''%#condition#%'' or m.pinyin like ''#condition#%'')</param></dynamic></sql>', 1),
  ('fMemberTypeScoreSG2_fm', 'fm', 'fMemberTypeScoreSG2', '会员等级',
   '<sql><title>会员等级</title><value>select a.id, a.name, a.minscore, a.maxscore, a.state, case a.state when 1 then ''停用'' else ''在用'' end statename, a.scorerate, a.discountid, isnull(d.name, '''') discountname from T_Bas_Member_Type_Score a left join t_cli_discount d on d.id = a.discountid where a.insertid = #insertid# order by a.scorerank, a.id</value></sql>', 1),
  ('PatientMemberType_cbb', 'cbb', 'PatientMemberType', '病人会员类型',
   '<sql><title>病人会员类型</title><value>select a.id, isnull(m.name, a.MarketID) + ''-'' + a.name name from T_Bas_Member_Type_Score a left join T_Bas_code_detail m on m.classid = 94 and m.code = a.MarketID where a.state = 0 and a.ClassID = #cardclass# order by a.insertid, a.scorerank</value></sql>', 1),
  ('fPatientViewModify_fm', 'fm', 'fPatientViewModify', '病人信息修改',
   '<sql><title>病人信息修改</title><value>select p.*, p.sex asex from t_cli_patient p where p.id = #id#</value></sql>', 1),
  ('SearchPatRecipe_public', 'public', 'SearchPatRecipe', '病人未收费处方',
   '<sql><title>病人未收费处方</title><value>select id from T_Cli_Recipe where state = 0 and patientid = #patientid#</value></sql>', 1);

-- Grid columns: the settings list keeps the class and member type codes hidden; the levels.
insert into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState)
  select v.column1, v.column1, v.column2, v.column2 * 10, v.column3, v.column4, '', v.column5,
    '', '', '', v.column6, v.column7, v.column8, '', '', v.column9, '', '', v.column2 * 10,
    v.column6, v.column9, v.column5, v.column7
  from (values
    ('T_Bas_Member_Type_Score', 5, 'insertid', 'bigint', '0', 'insertid', '-1', '', '1'),
    ('T_Bas_Member_Type_Score', 6, 'classID', 'varchar', '0', '卡分类编码', '-1', '', '0'),
    ('T_Bas_Member_Type_Score', 7, 'marketid', 'varchar', '0', '会员类型编码', '-1', '', '0'),
    ('T_Bas_Member_Type_Score', 8, 'market', 'nvarchar', '0', '会员类型名称', '-1', '', '0'),
    ('T_Bas_Member_Type_Score_SG2', 1, 'id', 'bigint', '0', 'id', '-1', '', '1'),
    ('T_Bas_Member_Type_Score_SG2', 2, 'name', 'nvarchar', '120', '等级名称', '2', '', '0'),
    ('T_Bas_Member_Type_Score_SG2', 3, 'minscore', 'numeric', '90', '最小积分', '2', '', '2'),
    ('T_Bas_Member_Type_Score_SG2', 4, 'maxscore', 'numeric', '90', '最大积分', '2', '', '2'),
    ('T_Bas_Member_Type_Score_SG2', 5, 'state', 'int', '0', '状态', '-1', '', '1'),
    ('T_Bas_Member_Type_Score_SG2', 6, 'statename', 'nvarchar', '60', '状态', '2',
     ' select 0 state,''在用'' stateName  union all select 1 state,''停用'' stateName ', '0'),
    ('T_Bas_Member_Type_Score_SG2', 7, 'scorerate', 'numeric', '0', '积分率', '-1', '', '2'),
    ('T_Bas_Member_Type_Score_SG2', 8, 'discountid', 'bigint', '0', '优惠策略编号', '-1', '', '1'),
    ('T_Bas_Member_Type_Score_SG2', 9, 'discountname', 'nvarchar', '120', '优惠策略', '2', '', '0'))
    v
  where not exists (select 1 from t_sys_DataDict d where d.t_Name = v.column1
                    and d.f_Name = v.column3);

-- A patient with an unpaid recipe, for the patient-type change warning.
insert or ignore into t_cli_patient(id, code, name, pinyin, sex, birthday, patienttype, cardno,
    typeid, receivemsgflag, receiveqqflag, optdate, state) values
  (9060001, 'P9060001', '方病历', 'fbl', '1', '1980-05-01 00:00:00', '1', ' ', '', '0', '0',
   '2026-01-05 09:00:00', 0);
insert or ignore into T_Cli_Recipe(id, patientid, state, recipedate) values
  (9060101, 9060001, 0, '2026-01-05 09:30:00');

-- Rights: the settings window on the menu; the patient window's ids open only from other
-- windows; the actions and add buttons both windows check.
insert or ignore into t_sys_app_master(id, appcode, name) values ('BAS', 'BAS', '基础数据');
insert or ignore into t_sys_privilege(id, code, name, parentid, pcode, appcode, orderno, type) values
  (80113000, 80113000, '会员设置', 80100000, 80100000, 'BAS', 113, 1),
  (80113101, 80113101, '会员类型设置', 80113000, 80113000, 'BAS', 114, 2),
  (80114000, 80114000, '病人信息', 80100000, 80100000, 'BAS', 114, 1),
  (80114001, 80114001, '病人新增', 80114000, 80114000, 'BAS', 115, 2),
  (80114002, 80114002, '病人修改', 80114000, 80114000, 'BAS', 116, 2),
  (80114020, 80114020, '隐藏会员积分', 80114000, 80114000, 'BAS', 117, 2),
  (80120001, 80120001, '会员卡新增', 80120000, 80120000, 'BAS', 121, 2),
  (80120002, 80120002, '会员卡修改', 80120000, 80120000, 'BAS', 122, 2),
  (80120003, 80120003, '会员卡停用启用', 80120000, 80120000, 'BAS', 123, 2),
  (80120004, 80120004, '会员卡作废', 80120000, 80120000, 'BAS', 124, 2),
  (80120005, 80120005, '会员卡挂失', 80120000, 80120000, 'BAS', 125, 2),
  (80120006, 80120006, '会员卡回收', 80120000, 80120000, 'BAS', 126, 2),
  (80120007, 80120007, '会员卡刷新', 80120000, 80120000, 'BAS', 127, 2),
  (80120008, 80120008, '会员卡列设置', 80120000, 80120000, 'BAS', 128, 2),
  (80102101, 80102101, '签约单位新增', 80102000, 80102000, 'BAS', 102, 2),
  (80109108, 80109108, '媒介来源新增', 80109000, 80109000, 'BAS', 108, 2),
  (80109109, 80109109, '国籍新增', 80109000, 80109000, 'BAS', 109, 2),
  (80109110, 80109110, '民族新增', 80109000, 80109000, 'BAS', 110, 2),
  (80109111, 80109111, '职业新增', 80109000, 80109000, 'BAS', 111, 2),
  (80109112, 80109112, '代码新增', 80109000, 80109000, 'BAS', 112, 2),
  (80109113, 80109113, '代码新增', 80109000, 80109000, 'BAS', 113, 2),
  (80109114, 80109114, '代码新增', 80109000, 80109000, 'BAS', 114, 2),
  (80109115, 80109115, '代码新增', 80109000, 80109000, 'BAS', 115, 2),
  (80109116, 80109116, '会员类型新增', 80109000, 80109000, 'BAS', 116, 2),
  (80109117, 80109117, '区域新增', 80109000, 80109000, 'BAS', 117, 2),
  (80109118, 80109118, '代码新增', 80109000, 80109000, 'BAS', 118, 2),
  (80109119, 80109119, '代码新增', 80109000, 80109000, 'BAS', 119, 2),
  (80109120, 80109120, '代码新增', 80109000, 80109000, 'BAS', 120, 2),
  (80109121, 80109121, '病人属性名称', 80109000, 80109000, 'BAS', 121, 2);
insert or ignore into t_sys_privilege_menu(id, type) values
  (80113101, 2), (80114001, 2), (80114002, 2), (80114020, 2), (80120001, 2), (80120002, 2),
  (80120003, 2), (80120004, 2), (80120005, 2), (80120006, 2), (80120007, 2), (80120008, 2),
  (80102101, 2), (80109108, 2), (80109109, 2), (80109110, 2), (80109111, 2), (80109112, 2),
  (80109113, 2), (80109114, 2), (80109115, 2), (80109116, 2), (80109117, 2), (80109118, 2),
  (80109119, 2), (80109120, 2), (80109121, 2);
update t_sys_privilege_menu set type = 2 where id in (80114001, 80114002);
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag)
  select r.roleid, p.id, 1
  from t_sys_privilege p, (select 1 roleid union all select 3) r
  where p.id in (80100000, 80113000, 80113101, 80114001, 80114002, 80102101)
     or p.id between 80120001 and 80120008 or p.id between 80109108 and 80109121;
