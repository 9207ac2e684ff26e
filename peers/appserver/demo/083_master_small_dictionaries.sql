-- Five small dictionaries of the master-data module: departments (the list over the
-- department dialog), diagnoses with each user's personal library (T_Bas_Diagnosis_Pro),
-- the document-number rules (t_sys_ListCode with its rule fields and the running sequence
-- t_sys_listcode_seqno), drug-class incompatibility groups (T_Bas_Drug_Incompatibility)
-- and registration fees (T_Bas_Reg_Fee); their templates, column dictionaries, print
-- styles, code classes 97 (registration modes), system parameters 8 and 33, and the five
-- windows with their rights for the administrator and the demo user.

-- Departments: the list of departments in use other windows pick from.
create view if not exists V_bas_dept as
  select id, code, name, pinyin, wb, orderno, state from T_Bas_Dept;

-- Personal diagnosis libraries: one row per user and diagnosis.
create table if not exists T_Bas_Diagnosis_Pro (
  id integer primary key autoincrement,
  diagnosisid bigint not null,
  userid bigint not null
);
alter table T_Bas_Diagnosis_Pro add column diagnosisid bigint not null default 0;
alter table T_Bas_Diagnosis_Pro add column userid bigint not null default 0;
-- Two workstations adding the same diagnosis for one user: the second is refused.
create unique index if not exists ux_bas_diagnosis_pro on T_Bas_Diagnosis_Pro(userid, diagnosisid);
insert or ignore into T_Bas_Diagnosis(id, code, name, class, pinyin, wb) values
  (4, 'K29.7', '胃炎', '1', 'WY', 'LO'),
  (5, 'R50.9', '发热', '1', 'FR', 'VR');
insert into T_Bas_Diagnosis_Pro(diagnosisid, userid)
  select 1, 1 where not exists (select 1 from T_Bas_Diagnosis_Pro where userid = 1 and diagnosisid = 1);

-- Document-number rules. The older columns (appCode, prefix, noLength, lastDate, lastNo)
-- stay, so the files that wrote rules that way still load; every rule gets its rule id,
-- prefix, date format (a name of code class 10), sequence length, short-code switch and
-- reset type (a code of class 12), and its running number moves to t_sys_listcode_seqno.
alter table t_sys_ListCode add column id varchar(50) collate QELCI;
alter table t_sys_ListCode add column value varchar(8) not null default '';
alter table t_sys_ListCode add column format varchar(20) not null default '';
alter table t_sys_ListCode add column length int not null default 6;
alter table t_sys_ListCode add column userjm int not null default 0;
alter table t_sys_ListCode add column loop varchar(10) not null default '';
alter table t_sys_ListCode add column pinyin varchar(50) collate QELCI not null default '';
alter table t_sys_ListCode add column wb varchar(50) collate QELCI not null default '';
alter table t_sys_ListCode add column state int not null default 0;
create table if not exists t_sys_listcode_seqno (
  listID varchar(50) collate QELCI not null primary key,
  seqno bigint not null default 0,
  tmpvalue varchar(19) not null default ''
);
alter table t_sys_listcode_seqno add column seqno bigint not null default 0;
alter table t_sys_listcode_seqno add column tmpvalue varchar(19) not null default '';

insert or ignore into t_sys_ListCode(appCode, name, prefix, noLength) values
  ('CFDH', '处方单号', 'CF', 5),
  ('TFDH', '退费单号', 'TF', 4),
  ('JSDH', '结算单号', 'JS', 6),
  ('GHDH', '挂号单号', 'GH', 4);
update t_sys_ListCode set format = 'yyyymm', loop = '2' where appCode = 'JSDH' and id is null;
update t_sys_ListCode set userjm = 1 where appCode = 'GHDH' and id is null;

-- The carry-over: the running number of the day into the sequence row, then the fields.
insert into t_sys_listcode_seqno(listID, seqno, tmpvalue)
  select l.appCode, l.lastNo,
    substr(l.lastDate, 1, 4) || '-' || substr(l.lastDate, 5, 2) || '-' || substr(l.lastDate, 7, 2)
      || ' 00:00:00'
  from t_sys_ListCode l
  where l.id is null and length(l.lastDate) = 8
    and not exists (select 1 from t_sys_listcode_seqno s where s.listID = l.appCode);
update t_sys_ListCode set id = appCode, value = prefix, length = noLength,
    format = case when format = '' then 'yyyymmdd' else format end,
    loop = case when loop = '' then '1' else loop end
  where id is null;
create unique index if not exists ux_sys_listcode_id on t_sys_ListCode(id collate QELCI);
-- A rule written later the older way is carried over as it lands.
create trigger if not exists tr_sys_listcode_carry after insert on t_sys_ListCode
  when new.id is null
begin
  update t_sys_ListCode set id = new.appCode, value = new.prefix, length = new.noLength,
      format = case when format = '' then 'yyyymmdd' else format end,
      loop = case when loop = '' then '1' else loop end
    where rowid = new.rowid;
end;
update t_sys_ListCode set pinyin = 'ZYDJH', wb = '' where id = 'ZYDJ' and pinyin = '';
update t_sys_ListCode set pinyin = 'YJJSJH', wb = '' where id = 'YJJ' and pinyin = '';

-- Drug-class incompatibility groups: the full cross product of two sides under one number.
create table if not exists T_Bas_Drug_Incompatibility (
  id integer primary key autoincrement,
  classid varchar(20) not null default '0',
  drugclassid varchar(20) collate QELCI not null,
  cdrugclassid varchar(20) collate QELCI not null,
  result nvarchar(500) not null default '',
  groupno bigint not null,
  state int not null default 0
);
alter table T_Bas_Drug_Incompatibility add column classid varchar(20) not null default '0';
alter table T_Bas_Drug_Incompatibility add column drugclassid varchar(20) collate QELCI not null default '';
alter table T_Bas_Drug_Incompatibility add column cdrugclassid varchar(20) collate QELCI not null default '';
alter table T_Bas_Drug_Incompatibility add column result nvarchar(500) not null default '';
alter table T_Bas_Drug_Incompatibility add column groupno bigint not null default 0;
alter table T_Bas_Drug_Incompatibility add column state int not null default 0;
create index if not exists ix_bas_drug_incompat_group on T_Bas_Drug_Incompatibility(groupno);
insert into T_Bas_Drug_Incompatibility(classid, drugclassid, cdrugclassid, result, groupno)
  select '1', '11', '12', '合用增加肾毒性', 830001
  where not exists (select 1 from T_Bas_Drug_Incompatibility where groupno = 830001);

-- Registration fees by department, title (code class 11) and mode (code class 97).
create table if not exists T_Bas_Reg_Fee (
  id integer primary key autoincrement,
  code varchar(5) collate QELCI not null,
  state int not null default 0
);
alter table T_Bas_Reg_Fee add column flag varchar(10) not null default '0';
alter table T_Bas_Reg_Fee add column deptid bigint not null default 0;
alter table T_Bas_Reg_Fee add column paramcode varchar(10) not null default '';
alter table T_Bas_Reg_Fee add column name nvarchar(30) not null default '';
alter table T_Bas_Reg_Fee add column regfee numeric(18,2) not null default 0;
alter table T_Bas_Reg_Fee add column confee numeric(18,2) not null default 0;
alter table T_Bas_Reg_Fee add column orderno int not null default 0;
alter table T_Bas_Reg_Fee add column pinyin varchar(15) collate QELCI not null default '';
alter table T_Bas_Reg_Fee add column wb varchar(15) collate QELCI not null default '';
alter table T_Bas_Reg_Fee add column memo nvarchar(15) not null default '';
alter table T_Bas_Reg_Fee add column Setdefault int not null default 0;
alter table T_Bas_Reg_Fee add column state int not null default 0;
create unique index if not exists ux_bas_reg_fee_code on T_Bas_Reg_Fee(code collate QELCI);
insert or ignore into T_Bas_Reg_Fee(id, code, flag, deptid, paramcode, name, regfee, confee,
    orderno, pinyin, wb, Setdefault) values
  (1, '00001', '1', 3, '1', '主任医师', 10, 30, 1, 'ZRYS', 'YWAJ', 1),
  (2, '00002', '1', 3, '3', '主治医师', 5, 15, 2, 'ZZYS', 'YIAJ', 1);

insert or ignore into t_bas_code_class(id, name, pid, type, orderno) values
  (97, '挂号模式', 90001, 1, 97);
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, pinyin, wb, orderno) values
  (97, '0', '按科室挂号', '', '', 'AKSGH', '', 1),
  (97, '1', '按医生挂号', '', '', 'AYSGH', '', 2),
  (10, '4', 'yyyy', '', '', 'YYYY', '', 4),
  (10, '5', 'yymm', '', '', 'YYMM', '', 5);
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, orderno) values
  -- System parameters: 8 one title may carry several registration fees (0), 33 registration
  -- by doctor (0 on).
  (2, '8', '同职称可设多个挂号费', '1', '', 8),
  (2, '33', '按医生挂号', '1', '', 33);

insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('fDiagnosisView_sg', 'sg', 'fDiagnosisView', '诊断列表',
   '<sql><title>诊断列表</title><param property="isCount=0" issub="1"><value>select top #PageSize# id, code, name, classname, pinyin, wb from (select row_number() over (order by d.code) rownum, d.id, d.code, d.name, c.name classname, d.pinyin, d.wb from T_Bas_Diagnosis d left join T_Bas_code_detail c on c.classid = 57 and c.code = d.class where d.state = #state#</value><dynamic prepend="and"><param property="opterid!=@null">d.id in (select diagnosisid from T_Bas_Diagnosis_Pro where userid = #opterid#)</param></dynamic><dynamic prepend="and"><param property="condition!=@null">(d.code like ''#condition#%'' or d.name like ''%#condition#%'' or d.pinyin like ''#condition#%'' or d.wb like ''#condition#%'')</param></dynamic><value>) d where rownum &gt; (#PageNumber# - 1) * #PageSize# order by rownum</value></param><param property="isCount=1" issub="1"><value>select count(*) count from T_Bas_Diagnosis d where d.state = #state#</value><dynamic prepend="and"><param property="opterid!=@null">d.id in (select diagnosisid from T_Bas_Diagnosis_Pro where userid = #opterid#)</param></dynamic><dynamic prepend="and"><param property="condition!=@null">(d.code like ''#condition#%'' or d.name like ''%#condition#%'' or d.pinyin like ''#condition#%'' or d.wb like ''#condition#%'')</param></dynamic></param></sql>', 1),
  ('fListCodeView_sg', 'sg', 'fListCodeView', '单号规则',
   '<sql><title>单号规则</title><param property="isCount=0" issub="1"><value>select top #PageSize# id, name, value, format, length, userjm, loopname, seqno from (select row_number() over (order by l.id) rownum, l.id, l.name, l.value, l.format, l.length, l.userjm, lo.name loopname, s.seqno from t_sys_ListCode l left join T_Bas_code_detail lo on lo.classid = 12 and lo.code = l.loop left join t_sys_listcode_seqno s on s.listID = l.id where l.state = #state#</value><dynamic prepend="and"><param property="condition!=@null">(l.id like ''#condition#%'' or l.name like ''%#condition#%'' or l.pinyin like ''#condition#%'' or l.wb like ''#condition#%'')</param></dynamic><value>) d where rownum &gt; (#PageNumber# - 1) * #PageSize# order by rownum</value></param><param property="isCount=1" issub="1"><value>select count(*) count from t_sys_ListCode l where l.state = #state#</value><dynamic prepend="and"><param property="condition!=@null">(l.id like ''#condition#%'' or l.name like ''%#condition#%'' or l.pinyin like ''#condition#%'' or l.wb like ''#condition#%'')</param></dynamic></param></sql>', 1),
  -- The groups of the chosen top-level class: a prefix compare of the search path, since
  -- "_" in a path would be a wildcard of like.
  ('fBasDrugIncompatibility_sg', 'sg', 'fBasDrugIncompatibility', '配伍禁忌',
   '<sql><title>配伍禁忌</title><param property="isCount=0" issub="1"><value>select top #PageSize# id, groupno, drugclass, cdrugclass, result from (select row_number() over (order by i.groupno, i.id) rownum, i.id, i.groupno, a.name drugclass, b.name cdrugclass, i.result from T_Bas_Drug_Incompatibility i left join t_bas_drug_class a on a.ID = i.drugclassid left join t_bas_drug_class b on b.ID = i.cdrugclassid where i.state = #state# and (''#classid#'' = ''0'' or left(isnull(a.searchpath, ''''), len(''#classid#'')) = ''#classid#'')</value><dynamic prepend="and"><param property="condition!=@null">(a.name like ''%#condition#%'' or b.name like ''%#condition#%'' or i.result like ''%#condition#%'')</param></dynamic><value>) d where rownum &gt; (#PageNumber# - 1) * #PageSize# order by rownum</value></param><param property="isCount=1" issub="1"><value>select count(*) count from T_Bas_Drug_Incompatibility i left join t_bas_drug_class a on a.ID = i.drugclassid left join t_bas_drug_class b on b.ID = i.cdrugclassid where i.state = #state# and (''#classid#'' = ''0'' or left(isnull(a.searchpath, ''''), len(''#classid#'')) = ''#classid#'')</value><dynamic prepend="and"><param property="condition!=@null">(a.name like ''%#condition#%'' or b.name like ''%#condition#%'' or i.result like ''%#condition#%'')</param></dynamic></param></sql>', 1),
  ('fBasDrugIncompatibility_fm', 'fm', 'fBasDrugIncompatibility', '配伍禁忌',
   '<sql><title>配伍禁忌</title><value>select top 1 i.classid, isnull(c.name, '''') ClassName, i.result from T_Bas_Drug_Incompatibility i left join t_bas_drug_class c on c.ID = i.classid where i.groupno = #groupno#</value></sql>', 1),
  ('fRegFeeView_sg', 'sg', 'fRegFeeView', '挂号设置',
   '<sql><title>挂号设置</title><param property="isCount=0" issub="1"><value>select top #PageSize# id, code, flagname, deptname, name, regfee, confee, Setdefault, orderno, pinyin, wb, memo from (select row_number() over (order by r.orderno, r.code) rownum, r.id, r.code, m.name flagname, isnull(d.name, '''') deptname, r.name, r.regfee, r.confee, r.Setdefault, r.orderno, r.pinyin, r.wb, r.memo from T_Bas_Reg_Fee r left join T_Bas_Dept d on d.id = r.deptid left join T_Bas_code_detail m on m.classid = 97 and m.code = r.flag where r.state = #state#</value><dynamic prepend="and"><param property="condition!=@null">(d.name like ''%#condition#%'' or r.name like ''%#condition#%'' or r.pinyin like ''#condition#%'' or r.wb like ''#condition#%'')</param></dynamic><value>) d where rownum &gt; (#PageNumber# - 1) * #PageSize# order by rownum</value></param><param property="isCount=1" issub="1"><value>select count(*) count from T_Bas_Reg_Fee r left join T_Bas_Dept d on d.id = r.deptid where r.state = #state#</value><dynamic prepend="and"><param property="condition!=@null">(d.name like ''%#condition#%'' or r.name like ''%#condition#%'' or r.pinyin like ''#condition#%'' or r.wb like ''#condition#%'')</param></dynamic></param></sql>', 1),
  ('fRegFeeModify_fm', 'fm', 'fRegFeeModify', '挂号设置',
   '<sql><title>挂号设置</title><value>select r.id, r.code, r.flag, r.deptid, isnull(d.name, '''') deptname, r.paramcode, r.name, r.regfee, r.confee, r.orderno, r.pinyin, r.wb, r.memo, r.Setdefault from T_Bas_Reg_Fee r left join T_Bas_Dept d on d.id = r.deptid where r.id = #id#</value></sql>', 1),
  ('fDeptViewPrintSql_1', '1', 'fDeptViewPrintSql', '科室目录',
   '<sql><title>科室目录</title><value>select code 编号, name 名称, pinyin 拼音 from T_Bas_Dept where state = #state# order by code</value></sql>', 1),
  ('fDiagnosisViewPrintSql_1', '1', 'fDiagnosisViewPrintSql', '诊断目录',
   '<sql><title>诊断目录</title><value>select code 编码, name 名称, pinyin 拼音 from T_Bas_Diagnosis where state = #state# order by code</value></sql>', 1),
  ('fListCodeViewPrintSql_1', '1', 'fListCodeViewPrintSql', '单号规则',
   '<sql><title>单号规则</title><value>select id 规则, name 名称, value 前缀, format 格式, length 长度 from t_sys_ListCode order by id</value></sql>', 1),
  ('fDrugIncompatibilityViewPrintSql_1', '1', 'fDrugIncompatibilityViewPrintSql', '配伍禁忌',
   '<sql><title>配伍禁忌</title><value>select a.name 药品分类, b.name 配伍分类, i.result 配伍结果 from T_Bas_Drug_Incompatibility i left join t_bas_drug_class a on a.ID = i.drugclassid left join t_bas_drug_class b on b.ID = i.cdrugclassid where i.state = #state# order by i.groupno</value></sql>', 1),
  ('fRegFeeViewPrintSql_1', '1', 'fRegFeeViewPrintSql', '挂号设置',
   '<sql><title>挂号设置</title><value>select r.code 编号, isnull(d.name, '''') 科室, r.name 职称, r.regfee 挂号费, r.confee 诊金 from T_Bas_Reg_Fee r left join T_Bas_Dept d on d.id = r.deptid where r.state = #state# order by r.orderno, r.code</value></sql>', 1);

insert or ignore into t_sys_app_master(id, appcode, code, name, printName, DictPCode, DetailPCode,
    DetailIDList, type, orderno) values
  ('fDeptViewPrint_1', 'fDeptViewPrint', '1', '科室目录', '科室目录.fr3', '', 'fDeptViewPrintSql', '', 0, 1),
  ('fDiagnosisViewPrint_1', 'fDiagnosisViewPrint', '1', '诊断目录', '诊断目录.fr3', '',
   'fDiagnosisViewPrintSql', '', 0, 1),
  ('fListCodeViewPrint_1', 'fListCodeViewPrint', '1', '单号规则', '单号规则.fr3', '',
   'fListCodeViewPrintSql', '', 0, 1),
  ('fDrugIncompatibilityViewPrint_1', 'fDrugIncompatibilityViewPrint', '1', '配伍禁忌',
   '配伍禁忌.fr3', '', 'fDrugIncompatibilityViewPrintSql', '', 0, 1),
  ('fRegFeeViewPrint_1', 'fRegFeeViewPrint', '1', '挂号设置', '挂号设置.fr3', '',
   'fRegFeeViewPrintSql', '', 0, 1);

-- The lists' columns (visible ones with their caption and width; id hidden).
insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState)
  select v.column1, v.column1, v.column2, v.column2 * 10, v.column3, v.column4, '', v.column6, '',
    '', '', v.column5, case when v.column6 = '0' then '-1' else '2' end, '', '', '', v.column7, '',
    '', v.column2 * 10, v.column5, v.column7, v.column6,
    case when v.column6 = '0' then '-1' else '2' end
  from (values
    ('t_bas_Diagnosis', 1, 'id', 'bigint', 'id', '0', '1'),
    ('t_bas_Diagnosis', 2, 'code', 'varchar', '编码', '80', '0'),
    ('t_bas_Diagnosis', 3, 'name', 'nvarchar', '名称', '180', '0'),
    ('t_bas_Diagnosis', 4, 'classname', 'nvarchar', '分类', '90', '0'),
    ('t_bas_Diagnosis', 5, 'pinyin', 'varchar', '拼音', '80', '0'),
    ('t_bas_Diagnosis', 6, 'wb', 'varchar', '五笔', '80', '0'),
    ('t_ListCode', 1, 'id', 'varchar', '规则', '80', '0'),
    ('t_ListCode', 2, 'name', 'nvarchar', '名称', '140', '0'),
    ('t_ListCode', 3, 'value', 'varchar', '前缀', '60', '0'),
    ('t_ListCode', 4, 'format', 'varchar', '格式', '80', '0'),
    ('t_ListCode', 5, 'length', 'int', '长度', '50', '2'),
    ('t_ListCode', 6, 'userjm', 'int', '用户简码', '60', '2'),
    ('t_ListCode', 7, 'loopname', 'nvarchar', '类型', '60', '0'),
    ('t_ListCode', 8, 'seqno', 'bigint', '当前流水号', '80', '2'),
    ('T_Bas_Drug_Incompatibility', 1, 'id', 'bigint', 'id', '0', '1'),
    ('T_Bas_Drug_Incompatibility', 2, 'groupno', 'bigint', '组号', '90', '2'),
    ('T_Bas_Drug_Incompatibility', 3, 'drugclass', 'nvarchar', '药品分类', '120', '0'),
    ('T_Bas_Drug_Incompatibility', 4, 'cdrugclass', 'nvarchar', '配伍分类', '120', '0'),
    ('T_Bas_Drug_Incompatibility', 5, 'result', 'nvarchar', '配伍结果', '220', '0'),
    ('T_Bas_Reg_Fee', 1, 'id', 'bigint', 'id', '0', '1'),
    ('T_Bas_Reg_Fee', 2, 'code', 'varchar', '编号', '60', '0'),
    ('T_Bas_Reg_Fee', 3, 'flagname', 'nvarchar', '挂号模式', '80', '0'),
    ('T_Bas_Reg_Fee', 4, 'deptname', 'nvarchar', '科室', '90', '0'),
    ('T_Bas_Reg_Fee', 5, 'name', 'nvarchar', '职称', '90', '0'),
    ('T_Bas_Reg_Fee', 6, 'regfee', 'numeric', '挂号费用', '70', '2'),
    ('T_Bas_Reg_Fee', 7, 'confee', 'numeric', '诊金', '70', '2'),
    ('T_Bas_Reg_Fee', 8, 'Setdefault', 'int', '默认', '40', '2'),
    ('T_Bas_Reg_Fee', 9, 'orderno', 'int', '排序号', '50', '2'),
    ('T_Bas_Reg_Fee', 10, 'pinyin', 'varchar', '拼音', '70', '0'),
    ('T_Bas_Reg_Fee', 11, 'wb', 'varchar', '五笔', '70', '0'),
    ('T_Bas_Reg_Fee', 12, 'memo', 'nvarchar', '说明', '100', '0')) v;

-- The five windows under "系统管理" and their rights, for the administrator and the demo user.
insert or ignore into t_sys_privilege(id, code, name, parentid, pcode, appcode, orderno, type)
  select v.column1, v.column1, v.column2, 80100000, 80100000, 'BAS', v.column1 % 1000000 / 1000, 1
  from (values (80104000, '科室管理'), (80112000, '挂号费用'), (80117000, '单据编号'),
    (80118000, '诊断管理'), (80123000, '配伍禁忌')) v;
update t_sys_privilege set type = 1, parentid = 80100000, pcode = 80100000
  where id in (80104000, 80112000, 80117000, 80118000, 80123000) and type <> 1;
insert or ignore into t_sys_privilege(id, code, name, parentid, pcode, appcode, orderno, type)
  select w.column1 + r.column1, w.column1 + r.column1, w.column2 || r.column2, w.column1,
    w.column1, 'BAS', (w.column1 + r.column1) % 1000000, 2
  from (values (80104000, '科室'), (80118000, '诊断'), (80123000, '配伍禁忌'),
    (80112000, '挂号设置')) w,
    (values (1, '新增'), (2, '修改'), (3, '停用启用'), (4, '导入'), (5, '导出'), (6, '打印'),
      (7, '刷新'), (8, '显示列')) r;
insert or ignore into t_sys_privilege(id, code, name, parentid, pcode, appcode, orderno, type) values
  (80117001, 80117001, '单号修改', 80117000, 80117000, 'BAS', 117001, 2),
  (80104101, 80104101, '快速新增科室', 80104000, 80104000, 'BAS', 104101, 2),
  (80109115, 80109115, '快速新增职称', 80109000, 80109000, 'BAS', 109115, 2);
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag)
  select r.roleid, p.id, 1
  from t_sys_privilege p, (select 1 roleid union all select 3) r
  where p.id in (80100000, 80104000, 80112000, 80117000, 80117001, 80118000, 80123000, 80104101,
      80109115)
    or (p.id between 80104001 and 80104008) or (p.id between 80118001 and 80118008)
    or (p.id between 80123001 and 80123008) or (p.id between 80112001 and 80112008);
