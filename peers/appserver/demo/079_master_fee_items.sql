-- Fee items of the master-data module: the columns the fee item window edits on
-- T_Bas_Fee_Dict, the executing department, the versioned compositions and material
-- mappings (a version is written whole; its number is unique per item, so two editors
-- never share one), the report templates, two packages, the
-- code classes 6, 68, 69 and 103, flow parameter 93 (the material page), the templates,
-- the column dictionaries, the print style and the window 80111000 with its rights.

create table if not exists T_Bas_Fee_Class (
  id bigint primary key,
  name nvarchar(50) not null,
  sotype int not null default 0,
  state int not null default 0
);
alter table T_Bas_Fee_Class add column sotype int not null default 0;
alter table T_Bas_Fee_Class add column state int not null default 0;
alter table T_Bas_Fee_Class add column category varchar(10) not null default '';
alter table T_Bas_Fee_Class add column pinyin varchar(50) collate QELCI not null default '';
alter table T_Bas_Fee_Class add column wb varchar(50) collate QELCI not null default '';

create table if not exists T_Bas_Fee_Dict (
  id bigint primary key,
  code varchar(20) collate QELCI not null,
  name nvarchar(100) collate QELCI not null,
  feeclassid bigint not null,
  uprice money not null default 0,
  state int not null default 0
);
alter table T_Bas_Fee_Dict add column namelen int not null default 0;
alter table T_Bas_Fee_Dict add column speccode nvarchar(40) not null default '';
alter table T_Bas_Fee_Dict add column connotation nvarchar(150) not null default '';
alter table T_Bas_Fee_Dict add column uprice money not null default 0;
alter table T_Bas_Fee_Dict add column scode varchar(1) not null default '';
alter table T_Bas_Fee_Dict add column maxamt money not null default 0;
alter table T_Bas_Fee_Dict add column minamt money not null default 0;
alter table T_Bas_Fee_Dict add column pinyin varchar(50) collate QELCI not null default '';
alter table T_Bas_Fee_Dict add column wb varchar(50) collate QELCI not null default '';
alter table T_Bas_Fee_Dict add column memo nvarchar(500) not null default '';
alter table T_Bas_Fee_Dict add column socode varchar(10) not null default '';
alter table T_Bas_Fee_Dict add column unit varchar(20) not null default '';
alter table T_Bas_Fee_Dict add column category varchar(10) not null default '0';
alter table T_Bas_Fee_Dict add column reportingperiod int not null default 0;
alter table T_Bas_Fee_Dict add column basecode varchar(50) not null default '';
alter table T_Bas_Fee_Dict add column baseflag varchar(1) not null default '0';
alter table T_Bas_Fee_Dict add column disposalofproperty varchar(10) not null default '1';
alter table T_Bas_Fee_Dict add column execlass varchar(10) not null default '1';
alter table T_Bas_Fee_Dict add column technoloyflag int not null default 0;
alter table T_Bas_Fee_Dict add column insertid bigint;
alter table T_Bas_Fee_Dict add column ReportId bigint;
alter table T_Bas_Fee_Dict add column applyid bigint;
alter table T_Bas_Fee_Dict add column Sample varchar(10) not null default '';
alter table T_Bas_Fee_Dict add column compositionnum int not null default 0;
alter table T_Bas_Fee_Dict add column tx int not null default 0;
alter table T_Bas_Fee_Dict add column state int not null default 0;
-- Two workstations saving the same proposed code: the second is refused.
create unique index if not exists ux_bas_fee_dict_code on T_Bas_Fee_Dict(code collate QELCI);
create index if not exists ix_bas_fee_dict_class on T_Bas_Fee_Dict(feeclassid);
create index if not exists ix_bas_fee_dict_insertid on T_Bas_Fee_Dict(insertid);

create table if not exists T_Bas_Fee_Dept (
  id integer primary key autoincrement,
  feeid bigint not null,
  feedept bigint not null
);
alter table T_Bas_Fee_Dept add column feeid bigint;
alter table T_Bas_Fee_Dept add column feedept bigint;
create index if not exists ix_bas_fee_dept_feeid on T_Bas_Fee_Dept(feeid);

-- One row per component of one version; the item's compositionnum names its current one.
create table if not exists T_Bas_Fee_Composition (
  id integer primary key autoincrement,
  feeid bigint not null,
  detailfeeid bigint not null default 0,
  uprice money not null default 0,
  qt int not null default 0,
  amount money not null default 0,
  rate money not null default 0,
  compositionnum int not null default 0
);
alter table T_Bas_Fee_Composition add column detailfeeid bigint not null default 0;
alter table T_Bas_Fee_Composition add column uprice money not null default 0;
alter table T_Bas_Fee_Composition add column qt int not null default 0;
alter table T_Bas_Fee_Composition add column amount money not null default 0;
alter table T_Bas_Fee_Composition add column rate money not null default 0;
alter table T_Bas_Fee_Composition add column compositionnum int not null default 0;
create unique index if not exists ux_bas_fee_composition_version
  on T_Bas_Fee_Composition(feeid, compositionnum, detailfeeid);

-- One row per mapped material of one version; the newest version is the current one.
create table if not exists T_Bas_Fee_CSPD (
  id integer primary key autoincrement,
  type varchar(10) not null default '0',
  feeid bigint not null,
  detailfeeid bigint not null default 0,
  uprice money not null default 0,
  qt int not null default 0,
  CSPDNum int not null default 0
);
alter table T_Bas_Fee_CSPD add column type varchar(10) not null default '0';
alter table T_Bas_Fee_CSPD add column detailfeeid bigint not null default 0;
alter table T_Bas_Fee_CSPD add column uprice money not null default 0;
alter table T_Bas_Fee_CSPD add column qt int not null default 0;
alter table T_Bas_Fee_CSPD add column CSPDNum int not null default 0;
create unique index if not exists ux_bas_fee_cspd_version
  on T_Bas_Fee_CSPD(feeid, CSPDNum, type, detailfeeid);

-- Report templates of the medical-technology module: type 1 with sflag 0 a result report,
-- sflag 1 an application form.
create table if not exists T_MT_Report_Templet (
  id bigint primary key,
  name nvarchar(100) not null,
  type int not null default 1,
  sflag int not null default 0,
  state int not null default 0,
  webname varchar(200),
  pinyin varchar(50) collate QELCI not null default '',
  wb varchar(50) collate QELCI not null default ''
);
insert or ignore into T_MT_Report_Templet(id, name, type, sflag, state, webname, pinyin, wb) values
  (1, '超声检查报告', 1, 0, 0, 'report/us.html', 'CSJCBG', 'FFSSTR'),
  (2, '检查申请单', 1, 1, 0, 'apply/exam.html', 'JCSQD', 'SSJYU');

-- Code classes: 6 service objects (already there), 68 disposal kinds, 69 execution
-- classes, 103 lab specimens; flow parameter 93 shows the material page.
insert or ignore into t_bas_code_class(id, name, pid, type, orderno) values
  (68, '处置性质', 90002, 1, 68),
  (69, '执行分类', 90002, 1, 69),
  (103, '检验标本', 90002, 1, 103);
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, pinyin, wb, orderno) values
  (68, '1', '一般处置', '', '', 'YBCZ', 'GTTT', 1),
  (68, '2', '手术处置', '', '', 'SSCZ', 'RSTT', 2),
  (69, '1', '普通执行', '', '', 'PTZX', 'UCRR', 1),
  (69, '2', '医技执行', '', '', 'YJZX', 'ARRR', 2),
  (103, '1', '血液', '', '', 'XY', 'TII', 1),
  (103, '2', '尿液', '', '', 'NY', 'NII', 2),
  (36, '93', '物质对照', '1', '', 'WZDZ', 'TUCJ', 93);

-- Fee classes for fee items get a category.
update T_Bas_Fee_Class set category = '1' where id = 4 and category = '';
update T_Bas_Fee_Class set category = '2' where id = 7 and category = '';

-- Two packages with compositions. (The system items 1 to 11 are a site's own: the demo's
-- fee lists start at item 100, and other windows' tests rely on that.)
insert or ignore into T_Bas_Fee_Dict(id, code, name, feeclassid, uprice, pinyin, wb, socode,
    unit, namelen, state) values
  (130, 'F130', '入院检查套餐', 4, 100, 'RYJCTC', 'TBSSDP', '2', '15', 6, 0),
  (131, 'F131', '输液套餐', 5, 15, 'SYTC', 'LIDP', '2', '15', 4, 0);
update T_Bas_Fee_Dict set compositionnum = 1 where id in (130, 131) and compositionnum = 0;
update T_Bas_Fee_Dict set technoloyflag = 1 where id = 130 and technoloyflag = 0;
insert or ignore into T_Bas_Fee_Composition(feeid, detailfeeid, uprice, qt, amount, rate,
    compositionnum) values
  (130, 100, 20, 1, 20, 0.2, 1),
  (130, 101, 80, 1, 80, 0.8, 1),
  (131, 102, 12.5, 1, 12.5, 0.83, 1),
  (131, 7201, 2.5, 1, 2.5, 0.17, 1);
insert or ignore into T_Bas_Fee_CSPD(type, feeid, detailfeeid, uprice, qt, CSPDNum) values
  ('1', 131, 1005, 4.5, 1, 1);
insert into T_Bas_Fee_Dept(feeid, feedept)
  select 130, 0 where not exists (select 1 from T_Bas_Fee_Dept where feeid = 130);

insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('genOnlyCode_SQL', 'SQL', 'genOnlyCode', '生成编号',
   '<sql><title>生成编号</title><value>exec p_genOnlyCode ''#table#'',''code'','''',0</value></sql>', 1),
  ('ffeeViewCateGory_CommBox', 'CommBox', 'ffeeViewCateGory', '项目类别',
   '<sql><title>项目类别</title><value>select ''0'' code, ''普通'' name union all select ''1'', ''检查'' union all select ''2'', ''检验'' union all select ''3'', ''治疗''</value></sql>', 1),
  -- One page (isCount 0) or the count (isCount 1) of the items of a class (classid 0: all).
  ('fFeeView_sg', 'sg', 'fFeeView', '项目字典',
   '<sql><title>项目字典</title><param property="isCount=0" issub="1"><value>select top #PageSize# id, code, name, speccode, uprice, unitname, feeclassname, socodename, tx, txname, pinyin, wb from (select row_number() over (order by d.code) rownum, d.id, d.code, d.name, d.speccode, d.uprice, u.name unitname, c.name feeclassname, s.name socodename, d.tx, case when d.tx = 1 then ''屏蔽'' else '''' end txname, d.pinyin, d.wb from T_Bas_Fee_Dict d left join T_Bas_Fee_Class c on c.id = d.feeclassid left join T_Bas_code_detail u on u.classid = 7 and u.code = d.unit left join T_Bas_code_detail s on s.classid = 6 and s.code = d.socode where d.state = #state# and (#classid# = 0 or d.feeclassid = #classid#)</value><dynamic prepend="and"><param property="condition!=@null">(d.code like ''#condition#%'' or d.name like ''%#condition#%'' or d.pinyin like ''#condition#%'' or d.wb like ''#condition#%'')</param></dynamic><value>) v where rownum &gt; (#PageNumber# - 1) * #PageSize# order by rownum</value></param><param property="isCount=1" issub="1"><value>select count(*) count from T_Bas_Fee_Dict d where d.state = #state# and (#classid# = 0 or d.feeclassid = #classid#)</value><dynamic prepend="and"><param property="condition!=@null">(d.code like ''#condition#%'' or d.name like ''%#condition#%'' or d.pinyin like ''#condition#%'' or d.wb like ''#condition#%'')</param></dynamic></param></sql>', 1),
  ('ffeeModify_fm', 'fm', 'ffeeModify', '项目信息',
   '<sql><title>项目信息</title><value>select d.id, d.code, d.name, d.speccode, d.connotation, d.uprice, d.scode, d.maxamt, d.minamt, d.pinyin, d.wb, d.memo, d.socode, s.name socodename, d.feeclassid, c.name feeclassname, d.unit, u.name unitname, d.category, d.reportingperiod, d.basecode, d.disposalofproperty, p.name disposalofpropertyname, d.execlass, e.name execlassname, d.technoloyflag, d.ReportId, r.name reportname, d.applyid, a.name applyname, d.Sample, m.name samplename, d.compositionnum from T_Bas_Fee_Dict d left join T_Bas_Fee_Class c on c.id = d.feeclassid left join T_Bas_code_detail s on s.classid = 6 and s.code = d.socode left join T_Bas_code_detail u on u.classid = 7 and u.code = d.unit left join T_Bas_code_detail p on p.classid = 68 and p.code = d.disposalofproperty left join T_Bas_code_detail e on e.classid = 69 and e.code = d.execlass left join T_Bas_code_detail m on m.classid = 103 and m.code = d.Sample left join T_MT_Report_Templet r on r.id = d.ReportId left join T_MT_Report_Templet a on a.id = d.applyid where d.id = #id#</value></sql>', 1),
  -- The current composition of an item (the version its compositionnum names).
  ('Tffee_FeeDept_SG', 'SG', 'Tffee_FeeDept', '项目组成',
   '<sql><title>项目组成</title><value>select f.name 名称, c.detailfeeid, c.qt 数量, c.uprice 单价, c.amount 金额, f.state, c.compositionnum from T_Bas_Fee_Composition c join T_Bas_Fee_Dict d on d.id = c.feeid and d.compositionnum = c.compositionnum join T_Bas_Fee_Dict f on f.id = c.detailfeeid where c.feeid = #id# order by c.id</value></sql>', 1),
  -- The newest material mapping of an item.
  ('Tffee_CSPD_SG', 'SG', 'Tffee_CSPD', '物质对照',
   '<sql><title>物质对照</title><value>select m.name 名称, c.type, c.detailfeeid, c.qt 数量, c.uprice 单价, c.CSPDNum from T_Bas_Fee_CSPD c join T_Bas_Commodities_Dict m on m.id = c.detailfeeid where c.feeid = #id# and c.CSPDNum = (select max(CSPDNum) from T_Bas_Fee_CSPD where feeid = #id#) order by c.id</value></sql>', 1),
  -- Components: fee items in use other than the item itself.
  ('FeeSearch_sgSearch', 'sgSearch', 'FeeSearch', '项目检索',
   '<sql><title>detailfeeid,state,名称,单价,数量,金额,编号</title><value>select top 50 convert(varchar(20), id) detailfeeid, convert(varchar(10), state) state, name 名称, uprice 单价, 1 数量, uprice 金额, code 编号 from T_Bas_Fee_Dict where state = 0 and id &lt;&gt; #selfcode#</value><dynamic prepend="and"><param property="condition!=@null">(code like ''#condition#%'' or name like ''%#condition#%'' or pinyin like ''#condition#%'' or wb like ''#condition#%'')</param></dynamic><value> order by code</value></sql>', 1),
  -- Materials: commodities in use (type = their item type).
  ('FeeCSPDSearch_sg', 'sg', 'FeeCSPDSearch', '物质检索',
   '<sql><title>detailfeeid,type,名称,单价,数量,规格</title><value>select top 50 convert(varchar(20), id) detailfeeid, convert(varchar(10), itemtype) type, name 名称, uprice 单价, 1 数量, speccode 规格 from T_Bas_Commodities_Dict where state = 0</value><dynamic prepend="and"><param property="condition!=@null">(code like ''#condition#%'' or name like ''%#condition#%'' or pinyin like ''#condition#%'' or wb like ''#condition#%'')</param></dynamic><value> order by code</value></sql>', 1),
  ('fFeeViewPrintSql_1', '1', 'fFeeViewPrintSql', '项目目录',
   '<sql><title>项目目录</title><value>select d.code 编号, d.name 名称, d.speccode 规格, d.uprice 单价, c.name 费用种类 from T_Bas_Fee_Dict d left join T_Bas_Fee_Class c on c.id = d.feeclassid where d.state = #state# and (#classid# = 0 or d.feeclassid = #classid#) order by d.code</value></sql>', 1);

insert or ignore into t_sys_app_master(id, appcode, code, name, printName, DictPCode, DetailPCode,
    DetailIDList, type, orderno) values
  ('fFeeViewPrint_1', 'fFeeViewPrint', '1', '项目目录', '项目目录.fr3', '', 'fFeeViewPrintSql',
   '', 0, 1);

-- The list's columns, the composition's and the material mapping's.
insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('T_Bas_Fee_Dict', 'T_Bas_Fee_Dict', 1, 10, 'id', 'bigint', '', '0', '', '', '',
   'id', '-1', '', '', '', '1', '', '', 10, 'id', '1', '0', '-1'),
  ('T_Bas_Fee_Dict', 'T_Bas_Fee_Dict', 2, 20, 'code', 'varchar', '20', '70', '', '', '',
   '编号', '2', '', '', '', '0', '', '', 20, '编号', '0', '70', '2'),
  ('T_Bas_Fee_Dict', 'T_Bas_Fee_Dict', 3, 30, 'name', 'nvarchar', '100', '150', '', '', '',
   '名称', '2', '', '', '', '0', '', '', 30, '名称', '0', '150', '2'),
  ('T_Bas_Fee_Dict', 'T_Bas_Fee_Dict', 4, 40, 'speccode', 'nvarchar', '40', '80', '', '', '',
   '规格', '2', '', '', '', '0', '', '', 40, '规格', '0', '80', '2'),
  ('T_Bas_Fee_Dict', 'T_Bas_Fee_Dict', 5, 50, 'uprice', 'money', '', '70', '2', '', '',
   '单价', '2', '', '', '', '2', '', '', 50, '单价', '2', '70', '2'),
  ('T_Bas_Fee_Dict', 'T_Bas_Fee_Dict', 6, 60, 'unitname', 'nvarchar', '20', '50', '', '', '',
   '单位', '2', '', '', '', '0', '', '', 60, '单位', '0', '50', '2'),
  ('T_Bas_Fee_Dict', 'T_Bas_Fee_Dict', 7, 70, 'feeclassname', 'nvarchar', '50', '90', '', '',
   '', '费用种类', '2', '', '', '', '0', '', '', 70, '费用种类', '0', '90', '2'),
  ('T_Bas_Fee_Dict', 'T_Bas_Fee_Dict', 8, 80, 'socodename', 'nvarchar', '20', '70', '', '', '',
   '服务对象', '2', '', '', '', '0', '', '', 80, '服务对象', '0', '70', '2'),
  ('T_Bas_Fee_Dict', 'T_Bas_Fee_Dict', 9, 90, 'tx', 'int', '', '0', '', '', '',
   'tx', '-1', '', '', '', '0', '', '', 90, 'tx', '0', '0', '-1'),
  ('T_Bas_Fee_Dict', 'T_Bas_Fee_Dict', 10, 100, 'txname', 'nvarchar', '10', '50', '', '', '',
   '屏蔽', '2', '', '', '', '0', '', '', 100, '屏蔽', '0', '50', '2'),
  ('T_Bas_Fee_Dict', 'T_Bas_Fee_Dict', 11, 110, 'pinyin', 'varchar', '50', '80', '', '', '',
   '拼音', '2', '', '', '', '0', '', '', 110, '拼音', '0', '80', '2'),
  ('T_Bas_Fee_Dict', 'T_Bas_Fee_Dict', 12, 120, 'wb', 'varchar', '50', '80', '', '', '',
   '五笔', '2', '', '', '', '0', '', '', 120, '五笔', '0', '80', '2'),
  ('T_Bas_Fee_Composition', 'T_Bas_Fee_Composition', 1, 10, '名称', 'search', '100', '180', '',
   '', '', '名称', '1', '', '', '', '0', '', '', 10, '名称', '0', '180', '1'),
  ('T_Bas_Fee_Composition', 'T_Bas_Fee_Composition', 2, 20, 'detailfeeid', 'varchar', '20', '0',
   '', '', '', 'detailfeeid', '-1', '', '', '', '0', '', '', 20, 'detailfeeid', '0', '0', '-1'),
  ('T_Bas_Fee_Composition', 'T_Bas_Fee_Composition', 3, 30, '数量', 'int', '', '60', '', '', '',
   '数量', '1', '', '', '', '2', '', '', 30, '数量', '2', '60', '1'),
  ('T_Bas_Fee_Composition', 'T_Bas_Fee_Composition', 4, 40, '单价', 'numeric', '', '80', '4', '',
   '', '单价', '2', '', '', '', '2', '', '', 40, '单价', '2', '80', '2'),
  ('T_Bas_Fee_Composition', 'T_Bas_Fee_Composition', 5, 50, '金额', 'money', '', '80', '4', '',
   '', '金额', '1', '', '', '', '2', '', '', 50, '金额', '2', '80', '1'),
  ('T_Bas_Fee_Composition', 'T_Bas_Fee_Composition', 6, 60, 'state', 'varchar', '10', '0', '',
   '', '', 'state', '-1', '', '', '', '0', '', '', 60, 'state', '0', '0', '-1'),
  ('T_Bas_Fee_CSPD', 'T_Bas_Fee_CSPD', 1, 10, '名称', 'search', '100', '180', '', '', '',
   '名称', '1', '', '', '', '0', '', '', 10, '名称', '0', '180', '1'),
  ('T_Bas_Fee_CSPD', 'T_Bas_Fee_CSPD', 2, 20, 'type', 'varchar', '10', '0', '', '', '',
   'type', '-1', '', '', '', '0', '', '', 20, 'type', '0', '0', '-1'),
  ('T_Bas_Fee_CSPD', 'T_Bas_Fee_CSPD', 3, 30, 'detailfeeid', 'varchar', '20', '0', '', '', '',
   'detailfeeid', '-1', '', '', '', '0', '', '', 30, 'detailfeeid', '0', '0', '-1'),
  ('T_Bas_Fee_CSPD', 'T_Bas_Fee_CSPD', 4, 40, '数量', 'int', '', '60', '', '', '',
   '数量', '1', '', '', '', '2', '', '', 40, '数量', '2', '60', '1'),
  ('T_Bas_Fee_CSPD', 'T_Bas_Fee_CSPD', 5, 50, '单价', 'money', '', '80', '4', '', '',
   '单价', '2', '', '', '', '2', '', '', 50, '单价', '2', '80', '2');

-- The window under "系统管理" (a menu entry) and its rights; the quick adds of a fee class
-- and a unit, and the report-template window of the medical-technology module (no window
-- here), are rights too. The fee-class modify right (80103002) lets chk1 rewrite a class.
insert or ignore into t_sys_app_master(id, appcode, name) values ('BAS', 'BAS', '基础数据');
insert or ignore into t_sys_privilege(id, code, name, parentid, pcode, appcode, orderno, type) values
  (80111000, 80111000, '项目字典', 80100000, 80100000, 'BAS', 111, 1),
  (80111001, 80111001, '项目新增', 80111000, 80111000, 'BAS', 112, 2),
  (80111002, 80111002, '项目修改', 80111000, 80111000, 'BAS', 113, 2),
  (80111003, 80111003, '项目停用启用', 80111000, 80111000, 'BAS', 114, 2),
  (80111004, 80111004, '项目删除', 80111000, 80111000, 'BAS', 115, 2),
  (80111005, 80111005, '项目导出', 80111000, 80111000, 'BAS', 116, 2),
  (80111006, 80111006, '项目打印', 80111000, 80111000, 'BAS', 117, 2),
  (80111007, 80111007, '项目刷新', 80111000, 80111000, 'BAS', 118, 2),
  (80111008, 80111008, '项目显示列', 80111000, 80111000, 'BAS', 119, 2),
  (80103002, 80103002, '费用种类修改', 80100000, 80100000, 'BAS', 104, 2),
  (80103101, 80103101, '费用种类快速新增', 80111000, 80111000, 'BAS', 120, 2),
  (80130009, 80130009, '单位快速新增', 80111000, 80111000, 'BAS', 121, 2),
  (82101009, 82101009, '医技报告模板', 80111000, 80111000, 'BAS', 122, 2);
update t_sys_privilege set type = 1, parentid = 80100000, pcode = 80100000
  where id = 80111000 and type <> 1;
insert or ignore into t_sys_privilege_menu(id, type) values
  (80111001, 2), (80111002, 2), (80111003, 2), (80111004, 2), (80111005, 2), (80111006, 2),
  (80111007, 2), (80111008, 2), (80103101, 2), (80130009, 2), (82101009, 2);
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag)
  select r.roleid, p.id, 1
  from t_sys_privilege p, (select 1 roleid union all select 3) r
  where p.id in (80100000, 80111000, 80111001, 80111002, 80111003, 80111004, 80111005,
    80111006, 80111007, 80111008, 80103002, 80103101, 80130009, 82101009);
