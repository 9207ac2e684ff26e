-- The inpatient prescription list "住院处方" (80402000) and the pickers of charge entry: the
-- list, detail and advanced-query templates by charge state, the item library, the patient
-- and prescription pickers, the agreed-prescription check, the picked-item lines, their
-- dictionaries, the print style "PrescriptionManagement_Print2", flow parameters 70 and 99,
-- demo prescriptions in all four states on the discharged stay 97101, and the rights.

-- Charge lines as the order records define them (this file may load first on a site).
create table if not exists T_Ihp_Advice_Exe (
  id bigint primary key,
  advexeid bigint,
  code varchar(50),
  inid bigint,
  patientid bigint,
  adviceid bigint,
  type int not null default 0,
  itemid bigint,
  feeclassid bigint,
  seqno int not null default 0,
  qt numeric(18,4) not null default 0,
  returnqt numeric(18,4) not null default 0,
  unit varchar(20),
  uprice numeric(18,4) not null default 0,
  rtamt numeric(18,2) not null default 0,
  realamt numeric(18,2) not null default 0,
  state int not null default 0,
  sflag int not null default 0,
  ownerid bigint not null default 0,
  dispenseid bigint not null default 0,
  chargetime datetime,
  opttime datetime,
  opterid bigint,
  droperid bigint,
  dropdate datetime,
  dropmemo nvarchar(200)
);
alter table T_Ihp_Advice_Exe add column advexeid bigint;
alter table T_Ihp_Advice_Exe add column code varchar(50);
alter table T_Ihp_Advice_Exe add column inid bigint;
alter table T_Ihp_Advice_Exe add column patientid bigint;
alter table T_Ihp_Advice_Exe add column adviceid bigint;
alter table T_Ihp_Advice_Exe add column type int not null default 0;
alter table T_Ihp_Advice_Exe add column itemid bigint;
alter table T_Ihp_Advice_Exe add column feeclassid bigint;
alter table T_Ihp_Advice_Exe add column seqno int not null default 0;
alter table T_Ihp_Advice_Exe add column qt numeric(18,4) not null default 0;
alter table T_Ihp_Advice_Exe add column returnqt numeric(18,4) not null default 0;
alter table T_Ihp_Advice_Exe add column unit varchar(20);
alter table T_Ihp_Advice_Exe add column uprice numeric(18,4) not null default 0;
alter table T_Ihp_Advice_Exe add column rtamt numeric(18,2) not null default 0;
alter table T_Ihp_Advice_Exe add column realamt numeric(18,2) not null default 0;
alter table T_Ihp_Advice_Exe add column state int not null default 0;
alter table T_Ihp_Advice_Exe add column sflag int not null default 0;
alter table T_Ihp_Advice_Exe add column ownerid bigint not null default 0;
alter table T_Ihp_Advice_Exe add column dispenseid bigint not null default 0;
alter table T_Ihp_Advice_Exe add column chargetime datetime;
alter table T_Ihp_Advice_Exe add column opttime datetime;
alter table T_Ihp_Advice_Exe add column opterid bigint;
alter table T_Ihp_Advice_Exe add column droperid bigint;
alter table T_Ihp_Advice_Exe add column dropdate datetime;
alter table T_Ihp_Advice_Exe add column dropmemo nvarchar(200);

-- Flow parameters: 70 the change-doctor button, 99 voiding off (0 allows it).
insert into T_Bas_code_detail(classid, code, name, value, memo, orderno)
  select 36, '70', '住院处方更改医生', '1', '', 70 where not exists (select 1 from T_Bas_code_detail where classid = 36 and code = '70');
insert into T_Bas_code_detail(classid, code, name, value, memo, orderno)
  select 36, '99', '住院处方禁止作废', '0', '', 99 where not exists (select 1 from T_Bas_code_detail where classid = 36 and code = '99');

-- Hints of the item library.
insert into T_Sys_Control_Hint(FromName, FromCaption, ControlName, ControlCaption, ControlType,
                               hint, ShortCut, NameCaption)
select 'druginlist', '药品项目库', 'btnSearch', '检索', 'TkivButtonedEdit',
       '输入编号、名称、拼音或五笔检索药品和项目', '', '检索'
where not exists (select 1 from T_Sys_Control_Hint where FromName = 'druginlist'
                  and ControlName = 'btnSearch');

-- Templates of the list, its details and print, the item library and the pickers.
insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('PrescriptionManagement_SG1_sg', 'sg', 'PrescriptionManagement_SG1', '待扣费处方',
   '<sql><title>待扣费处方</title><advCondView>字段名:incode,条件名:i.incode,排序名:i.incode,条件组:advRecipe;字段名:name,条件名:p.name,排序名:p.name,条件组:advRecipe</advCondView><value>select a.id, 0 advexeid, a.inid, i.incode, p.name, a.amount, a.code, case when a.sflag = ''3'' then ''自动扣费'' else ''划价'' end type, i.state instate, u.name docname, w.name wardname, o.name opter, convert(varchar(19), a.optdate, 120) opttime, '''' chargor, '''' chargetime, '''' dropmemo from T_Ihp_Advice a join T_Ihp_Inhospital i on i.id = a.inid left join t_cli_patient p on p.id = i.patientid left join T_Ihp_Bed b on b.id = i.bedid left join T_Bas_Personnel_Files u on u.id = a.docid left join T_Bas_Personnel_Files o on o.id = a.opterid left join T_Ihp_Ward w on w.id = i.wardid where a.sflag = ''2'' and a.state = ''0'' and i.wardid in (select wardId from t_ihp_user_ward where userId = #userid#)</value><dynamic prepend="and"><param property="sdate!=@null">a.optdate &gt;= #sdate#</param></dynamic><dynamic prepend="and"><param property="edate!=@null">a.optdate &lt;= #edate#</param></dynamic><dynamic prepend="and"><param property="advsDate!=@null">a.optdate &gt;= #advsDate#</param></dynamic><dynamic prepend="and"><param property="adveDate!=@null">a.optdate &lt;= #adveDate#</param></dynamic><dynamic prepend="and"><param property="wardid!=@null">i.wardid = #wardid#</param></dynamic><dynamic prepend="and"><param property="docid!=@null">a.docid = #docid#</param></dynamic><dynamic prepend="and"><param property="condition!=@null">(i.incode like ''%'' + #condition# + ''%'' or p.name like ''%'' + #condition# + ''%'' or p.pinyin like #condition# + ''%'' or b.bedno = #condition#)</param></dynamic><dynamic prepend="and"><param property="advRecipe!=@null">$advRecipe$</param></dynamic><value>order by a.optdate desc, a.id desc</value></sql>', 1),
  ('PrescriptionManagement_SG11_sg', 'sg', 'PrescriptionManagement_SG11', '待退费处方',
   '<sql><title>待退费处方</title><advCondView>字段名:incode,条件名:i.incode,排序名:i.incode,条件组:advRecipe;字段名:name,条件名:p.name,排序名:p.name,条件组:advRecipe</advCondView><value>select max(ex.adviceid) id, ex.advexeid, ex.advexeid AdvExeID, max(ex.inid) inid, max(i.incode) incode, max(p.name) name, sum(ex.realamt) amount, max(ex.code) code, max(case when a.sflag = ''3'' then ''自动扣费'' when ex.sflag = 4 then ''退费'' else ''划价'' end) type, max(i.state) instate, max(u.name) docname, max(w.name) wardname, max(o.name) opter, max(convert(varchar(19), ex.opttime, 120)) opttime, max(o.name) chargor, max(convert(varchar(19), ex.chargetime, 120)) chargetime, max(ex.dropmemo) dropmemo from T_Ihp_Advice_Exe ex join T_Ihp_Inhospital i on i.id = ex.inid left join T_Ihp_Advice a on a.id = ex.adviceid left join t_cli_patient p on p.id = i.patientid left join T_Ihp_Bed b on b.id = i.bedid left join T_Bas_Personnel_Files u on u.id = a.docid left join T_Bas_Personnel_Files o on o.id = ex.opterid left join T_Ihp_Ward w on w.id = i.wardid where ex.sflag = 4 and ex.state = 0 and i.wardid in (select wardId from t_ihp_user_ward where userId = #userid#)</value><dynamic prepend="and"><param property="sdate!=@null">ex.opttime &gt;= #sdate#</param></dynamic><dynamic prepend="and"><param property="edate!=@null">ex.opttime &lt;= #edate#</param></dynamic><dynamic prepend="and"><param property="advsDate!=@null">ex.opttime &gt;= #advsDate#</param></dynamic><dynamic prepend="and"><param property="adveDate!=@null">ex.opttime &lt;= #adveDate#</param></dynamic><dynamic prepend="and"><param property="wardid!=@null">i.wardid = #wardid#</param></dynamic><dynamic prepend="and"><param property="docid!=@null">a.docid = #docid#</param></dynamic><dynamic prepend="and"><param property="condition!=@null">(i.incode like ''%'' + #condition# + ''%'' or p.name like ''%'' + #condition# + ''%'' or p.pinyin like #condition# + ''%'' or b.bedno = #condition#)</param></dynamic><dynamic prepend="and"><param property="advRecipe!=@null">$advRecipe$</param></dynamic><value>group by ex.advexeid order by max(ex.opttime) desc, ex.advexeid desc</value></sql>', 2),
  ('PrescriptionManagement_SG12_sg', 'sg', 'PrescriptionManagement_SG12', '已扣费处方',
   '<sql><title>已扣费处方</title><advCondView>字段名:incode,条件名:i.incode,排序名:i.incode,条件组:advRecipe;字段名:name,条件名:p.name,排序名:p.name,条件组:advRecipe</advCondView><value>select max(ex.adviceid) id, ex.advexeid, ex.advexeid AdvExeID, max(ex.inid) inid, max(i.incode) incode, max(p.name) name, sum(ex.realamt) amount, max(ex.code) code, max(case when a.sflag = ''3'' then ''自动扣费'' when ex.sflag = 4 then ''退费'' else ''划价'' end) type, max(i.state) instate, max(u.name) docname, max(w.name) wardname, max(o.name) opter, max(convert(varchar(19), ex.opttime, 120)) opttime, max(o.name) chargor, max(convert(varchar(19), ex.chargetime, 120)) chargetime, max(ex.dropmemo) dropmemo from T_Ihp_Advice_Exe ex join T_Ihp_Inhospital i on i.id = ex.inid left join T_Ihp_Advice a on a.id = ex.adviceid left join t_cli_patient p on p.id = i.patientid left join T_Ihp_Bed b on b.id = i.bedid left join T_Bas_Personnel_Files u on u.id = a.docid left join T_Bas_Personnel_Files o on o.id = ex.opterid left join T_Ihp_Ward w on w.id = i.wardid where ex.state = 1 and i.wardid in (select wardId from t_ihp_user_ward where userId = #userid#)</value><dynamic prepend="and"><param property="sdate!=@null">ex.chargetime &gt;= #sdate#</param></dynamic><dynamic prepend="and"><param property="edate!=@null">ex.chargetime &lt;= #edate#</param></dynamic><dynamic prepend="and"><param property="advsDate!=@null">ex.chargetime &gt;= #advsDate#</param></dynamic><dynamic prepend="and"><param property="adveDate!=@null">ex.chargetime &lt;= #adveDate#</param></dynamic><dynamic prepend="and"><param property="wardid!=@null">i.wardid = #wardid#</param></dynamic><dynamic prepend="and"><param property="docid!=@null">a.docid = #docid#</param></dynamic><dynamic prepend="and"><param property="condition!=@null">(i.incode like ''%'' + #condition# + ''%'' or p.name like ''%'' + #condition# + ''%'' or p.pinyin like #condition# + ''%'' or b.bedno = #condition#)</param></dynamic><dynamic prepend="and"><param property="advRecipe!=@null">$advRecipe$</param></dynamic><value>group by ex.advexeid order by max(ex.chargetime) desc, ex.advexeid desc</value></sql>', 3),
  ('PrescriptionManagement_SG13_sg', 'sg', 'PrescriptionManagement_SG13', '已作废处方',
   '<sql><title>已作废处方</title><advCondView>字段名:incode,条件名:i.incode,排序名:i.incode,条件组:advRecipe;字段名:name,条件名:p.name,排序名:p.name,条件组:advRecipe</advCondView><value>select max(ex.adviceid) id, ex.advexeid, ex.advexeid AdvExeID, max(ex.inid) inid, max(i.incode) incode, max(p.name) name, sum(ex.realamt) amount, max(ex.code) code, max(case when a.sflag = ''3'' then ''自动扣费'' when ex.sflag = 4 then ''退费'' else ''划价'' end) type, max(i.state) instate, max(u.name) docname, max(w.name) wardname, max(o.name) opter, max(convert(varchar(19), ex.opttime, 120)) opttime, max(o.name) chargor, max(convert(varchar(19), ex.chargetime, 120)) chargetime, max(ex.dropmemo) dropmemo from T_Ihp_Advice_Exe ex join T_Ihp_Inhospital i on i.id = ex.inid left join T_Ihp_Advice a on a.id = ex.adviceid left join t_cli_patient p on p.id = i.patientid left join T_Ihp_Bed b on b.id = i.bedid left join T_Bas_Personnel_Files u on u.id = a.docid left join T_Bas_Personnel_Files o on o.id = ex.opterid left join T_Ihp_Ward w on w.id = i.wardid where ex.state = 2 and i.wardid in (select wardId from t_ihp_user_ward where userId = #userid#)</value><dynamic prepend="and"><param property="sdate!=@null">ex.dropdate &gt;= #sdate#</param></dynamic><dynamic prepend="and"><param property="edate!=@null">ex.dropdate &lt;= #edate#</param></dynamic><dynamic prepend="and"><param property="advsDate!=@null">ex.dropdate &gt;= #advsDate#</param></dynamic><dynamic prepend="and"><param property="adveDate!=@null">ex.dropdate &lt;= #adveDate#</param></dynamic><dynamic prepend="and"><param property="wardid!=@null">i.wardid = #wardid#</param></dynamic><dynamic prepend="and"><param property="docid!=@null">a.docid = #docid#</param></dynamic><dynamic prepend="and"><param property="condition!=@null">(i.incode like ''%'' + #condition# + ''%'' or p.name like ''%'' + #condition# + ''%'' or p.pinyin like #condition# + ''%'' or b.bedno = #condition#)</param></dynamic><dynamic prepend="and"><param property="advRecipe!=@null">$advRecipe$</param></dynamic><value>group by ex.advexeid order by max(ex.dropdate) desc, ex.advexeid desc</value></sql>', 4),
  ('PrescriptionManagement_SG2_sg', 'sg', 'PrescriptionManagement_SG2', '处方明细',
   '<sql><title>处方明细</title><value>select d.id, d.adviceid, a.docid docId, u.name docname, coalesce(c.name, f.name) name, coalesce(c.speccode, f.spec) spec, d.qt, d.unit, d.uprice, round(d.qt * d.uprice, 2) amount, fc.name feeclass from T_Ihp_Advice_Detail d join T_Ihp_Advice a on a.id = d.adviceid left join T_Bas_Personnel_Files u on u.id = a.docid left join T_Bas_Commodities_Dict c on d.type = 0 and c.id = d.itemid left join T_Bas_Fee_Dict f on d.type = 1 and f.id = d.itemid left join T_Bas_Fee_Class fc on fc.id = d.feeclassid where d.adviceid = #id# order by d.seqno, d.id</value></sql>', 5),
  ('PrescriptionManagement_SG2_Exe_sg', 'sg', 'PrescriptionManagement_SG2_Exe', '收费单明细',
   '<sql><title>收费单明细</title><value>select ex.id, ex.adviceid, a.docid docId, u.name docname, coalesce(c.name, f.name) name, coalesce(c.speccode, f.spec) spec, ex.qt, ex.unit, ex.uprice, ex.realamt amount, fc.name feeclass from T_Ihp_Advice_Exe ex left join T_Ihp_Advice a on a.id = ex.adviceid left join T_Bas_Personnel_Files u on u.id = a.docid left join T_Bas_Commodities_Dict c on ex.type = 0 and c.id = ex.itemid left join T_Bas_Fee_Dict f on ex.type = 1 and f.id = ex.itemid left join T_Bas_Fee_Class fc on fc.id = ex.feeclassid where ex.advexeid = #advexeid#</value><dynamic prepend="and"><param property="inid!=@null">ex.inid = #inid#</param></dynamic><value>order by ex.seqno, ex.id</value></sql>', 6),
  ('PrescriptionManagement_Print2Sql_1', '1', 'PrescriptionManagement_Print2Sql', '住院处方',
   '<sql><title>住院处方</title><value>select ex.code 处方号, p.name 姓名, i.incode 住院号, coalesce(c.name, f.name) 项目名称, ex.qt 数量, ex.unit 单位, ex.uprice 单价, ex.realamt 金额 from T_Ihp_Advice_Exe ex join T_Ihp_Inhospital i on i.id = ex.inid left join t_cli_patient p on p.id = i.patientid left join T_Bas_Commodities_Dict c on ex.type = 0 and c.id = ex.itemid left join T_Bas_Fee_Dict f on ex.type = 1 and f.id = ex.itemid left join T_Bas_Fee_Class fc on fc.id = ex.feeclassid where ex.advexeid = #advexeid#</value><dynamic prepend="and"><param property="inid!=@null">ex.inid = #inid#</param></dynamic><value>order by ex.seqno, ex.id</value></sql>', 7),
  ('Clibase_drugselect_SQL_sql', 'sql', 'Clibase_drugselect_SQL', '药品分类',
   '<sql><title>药品分类</title><value>select ''n6666'' nodeid, ''0'' pnodeid, ''6666'' id, ''0'' pid, ''费用类别'' name, '''' searchpath union all select ''f'' + convert(varchar(20), id), ''n6666'', convert(varchar(20), id), ''6666'', name, '''' from T_Bas_Fee_Class where state = 0 and sotype = 1 union all select ''n7777'', ''0'', ''7777'', ''0'', ''处方类型'', '''' union all select ''t'' + code, ''n7777'', ''t'' + code, ''7777'', name, '''' from T_Bas_code_detail where classid = 26 and state = 0</value></sql>', 8),
  ('ClibaseXZSearch_sg', 'sg', 'ClibaseXZSearch', '药品库',
   '<sql><title>药品库</title><param property="isCount=0" issub="1"><value>select top #PageSize# d.项目名称id, d.code, d.name, d.spec, d.unit, d.uprice, (select coalesce(sum(s.stocknum), 0) from T_Stk_Stock s where s.goodsid = d.项目名称id and s.dwhId = #srcwhid#) / d.packingratio stocknum, d.feeclassname from (select row_number() over (order by c.code) rownum, c.id 项目名称id, c.code, c.name, c.speccode spec, c.unitcode unit, c.uprice, c.packingratio, fc.name feeclassname from T_Bas_Commodities_Dict c left join T_Bas_Fee_Class fc on fc.id = c.feeclassid where c.state = 0</value><dynamic prepend="and"><param property="feeclassid!=@null">c.feeclassid = #feeclassid#</param></dynamic><dynamic prepend="and"><param property="typecode!=@null">''t'' + convert(varchar(10), c.prescriptiontype) = #typecode#</param></dynamic><dynamic prepend="and"><param property="drugclassid!=@null">c.code like #drugclassid# + ''%''</param></dynamic><dynamic prepend="and"><param property="commoditiesclassid!=@null">c.code like #commoditiesclassid# + ''%''</param></dynamic><dynamic prepend="and"><param property="VALUES!=@null">(c.code like #VALUES# + ''%'' or c.name like ''%'' + #VALUES# + ''%'' or c.pinyin like #VALUES# + ''%'' or c.wb like #VALUES# + ''%'')</param></dynamic><value>) d where rownum &gt; (#PageNumber# - 1) * #PageSize# order by rownum</value></param><param property="isCount=1" issub="1"><value>select count(*) count from T_Bas_Commodities_Dict c left join T_Bas_Fee_Class fc on fc.id = c.feeclassid where c.state = 0</value><dynamic prepend="and"><param property="feeclassid!=@null">c.feeclassid = #feeclassid#</param></dynamic><dynamic prepend="and"><param property="typecode!=@null">''t'' + convert(varchar(10), c.prescriptiontype) = #typecode#</param></dynamic><dynamic prepend="and"><param property="drugclassid!=@null">c.code like #drugclassid# + ''%''</param></dynamic><dynamic prepend="and"><param property="commoditiesclassid!=@null">c.code like #commoditiesclassid# + ''%''</param></dynamic><dynamic prepend="and"><param property="VALUES!=@null">(c.code like #VALUES# + ''%'' or c.name like ''%'' + #VALUES# + ''%'' or c.pinyin like #VALUES# + ''%'' or c.wb like #VALUES# + ''%'')</param></dynamic></param></sql>', 9),
  ('ClibaseXZXMSearch_sg', 'sg', 'ClibaseXZXMSearch', '项目库',
   '<sql><title>项目库</title><param property="isCount=0" issub="1"><value>select top #PageSize# * from (select row_number() over (order by f.code) rownum, f.id 项目名称id, f.code, f.name, f.spec, f.spec unit, f.uprice, null stocknum, fc.name feeclassname from T_Bas_Fee_Dict f left join T_Bas_Fee_Class fc on fc.id = f.feeclassid where f.state = 0 and (f.socode = '''' or f.socode = ''0'' or f.socode = ''4'' or f.socode = #socode# or f.socode = ''2'')</value><dynamic prepend="and"><param property="category!=@null">''k'' + convert(varchar(10), fc.sotype) = #category#</param></dynamic><dynamic prepend="and"><param property="feeclassid!=@null">f.feeclassid = #feeclassid#</param></dynamic><dynamic prepend="and"><param property="VALUES!=@null">(f.code like #VALUES# + ''%'' or f.name like ''%'' + #VALUES# + ''%'' or f.pinyin like #VALUES# + ''%'')</param></dynamic><value>) d where rownum &gt; (#PageNumber# - 1) * #PageSize# order by rownum</value></param><param property="isCount=1" issub="1"><value>select count(*) count from T_Bas_Fee_Dict f left join T_Bas_Fee_Class fc on fc.id = f.feeclassid where f.state = 0 and (f.socode = '''' or f.socode = ''0'' or f.socode = ''4'' or f.socode = #socode# or f.socode = ''2'')</value><dynamic prepend="and"><param property="category!=@null">''k'' + convert(varchar(10), fc.sotype) = #category#</param></dynamic><dynamic prepend="and"><param property="feeclassid!=@null">f.feeclassid = #feeclassid#</param></dynamic><dynamic prepend="and"><param property="VALUES!=@null">(f.code like #VALUES# + ''%'' or f.name like ''%'' + #VALUES# + ''%'' or f.pinyin like #VALUES# + ''%'')</param></dynamic></param></sql>', 10),
  ('fClinDrugXM_sg', 'sg', 'fClinDrugXM', '选择的药品项目',
   '<sql><title>选择的药品项目</title><value>select * from (select c.id 项目名称id, ''0'' 药品项目标志, c.feeclassid 费用种类id, fc.name 费用种类, c.unitcode 单位id, c.packingratio 包装数, case when c.baseunitcode &lt;&gt; c.unitcode then 2 else 1 end uTimes, ''0'' state, ''1'' 数量, ''1'' 原数量, ''0'' xdid, ''0'' feedept, c.name 项目名称, c.speccode 规格, c.unitcode 单位, c.uprice 单价, c.uprice 金额, c.uprice 实收金额, (select coalesce(sum(s.stocknum), 0) from T_Stk_Stock s where s.goodsid = c.id and s.dwhId = #dwhid#) / c.packingratio 库存数量, c.code from T_Bas_Commodities_Dict c left join T_Bas_Fee_Class fc on fc.id = c.feeclassid where c.state = 0 and #type# = ''0'' and charindex('','' + convert(varchar(20), c.id) + '','', '','' + convert(varchar(4000), #drugxmid#) + '','') &gt; 0 union all select f.id, ''1'', f.feeclassid, fc.name, f.spec, 1, 1, ''0'', ''1'', ''1'', ''0'', ''0'', f.name, f.spec, f.spec, f.uprice, f.uprice, f.uprice, null, f.code from T_Bas_Fee_Dict f left join T_Bas_Fee_Class fc on fc.id = f.feeclassid where f.state = 0 and #type# = ''1'' and charindex('','' + convert(varchar(20), f.id) + '','', '','' + convert(varchar(4000), #drugxmid#) + '','') &gt; 0) t order by code</value></sql>', 11),
  ('fWardDeptTV_WardDeptTV', 'WardDeptTV', 'fWardDeptTV', '病区科室',
   '<sql><title>病区科室</title><value>select ''n8888'' nodeid, ''0'' pnodeid, ''8888'' id, ''0'' pid, ''病区'' name union all select ''w'' + convert(varchar(20), w.id), ''n8888'', convert(varchar(20), w.id), ''8888'', w.name from T_Ihp_Ward w where w.state = 0 and exists (select 1 from t_ihp_user_ward u where u.wardId = w.id and u.userId = #userid#) union all select ''n9999'', ''0'', ''9999'', ''0'', ''科室'' union all select ''d'' + convert(varchar(20), d.id), ''n9999'', convert(varchar(20), d.id), ''9999'', d.name from T_Bas_Dept d where d.state = 0 and exists (select 1 from T_Ihp_Inhospital i where i.deptid = d.id and i.state = 1)</value></sql>', 12),
  ('fHospitalPatient_HospitalPatientsg', 'HospitalPatientsg', 'fHospitalPatient', '在院病人',
   '<sql><title>在院病人</title><value>select i.id inid, i.patientid, b.bedno, i.incode, p.name, s.name sexname, dbo.f_getAgeUtil(p.birthday, getdate(), 1) age, w.name wardname, d.name deptname, convert(varchar(19), i.indate, 120) indate from T_Ihp_Inhospital i left join t_cli_patient p on p.id = i.patientid left join T_Bas_code_detail s on s.classid = 13 and s.code = p.sex left join T_Ihp_Bed b on b.id = i.bedid left join T_Ihp_Ward w on w.id = i.wardid left join T_Bas_Dept d on d.id = i.deptid where i.state = 1 and i.wardid in (select wardId from t_ihp_user_ward where userId = #userid#)</value><dynamic prepend="and"><param property="wardid!=@null">i.wardid = #wardid#</param></dynamic><dynamic prepend="and"><param property="deptid!=@null">i.deptid = #deptid#</param></dynamic><dynamic prepend="and"><param property="dtdate!=@null">convert(varchar(10), i.indate, 120) = convert(varchar(10), getdate(), 120)</param></dynamic><dynamic prepend="and"><param property="condition!=@null">((#SearchFlag# = ''1'' and (p.name like ''%'' + #condition# + ''%'' or p.pinyin like #condition# + ''%'' or i.incode like ''%'' + #condition# + ''%'' or b.bedno = #condition#)) or (#SearchFlag# = ''2'' and p.name like ''%'' + #condition# + ''%'') or (#SearchFlag# = ''3'' and i.incode like ''%'' + #condition# + ''%'') or (#SearchFlag# = ''4'' and b.bedno = #condition#))</param></dynamic><value>order by case when #order# = ''0'' then b.bedno else p.name end, i.id</value></sql>', 13),
  ('AdviceCall_fm', 'fm', 'AdviceCall', '已扣费划价处方',
   '<sql><title>已扣费划价处方</title><value>select ex.advexeid, max(ex.code) code, max(ex.inid) inid, max(i.incode) incode, max(p.name) name, sum(ex.realamt) amount, max(u.name) docname, max(convert(varchar(19), ex.chargetime, 120)) chargetime, max(i.state) instate from T_Ihp_Advice_Exe ex join T_Ihp_Advice a on a.id = ex.adviceid and a.sflag = ''2'' join T_Ihp_Inhospital i on i.id = ex.inid left join t_cli_patient p on p.id = i.patientid left join T_Ihp_Bed b on b.id = i.bedid left join T_Bas_Personnel_Files u on u.id = a.docid where ex.state = 1 and ex.sflag &lt;&gt; 4 and i.wardid in (select wardId from t_ihp_user_ward where userId = #userid#)</value><dynamic prepend="and"><param property="sdate!=@null">ex.chargetime &gt;= #sdate#</param></dynamic><dynamic prepend="and"><param property="edate!=@null">ex.chargetime &lt;= #edate#</param></dynamic><dynamic prepend="and"><param property="wardid!=@null">i.wardid = #wardid#</param></dynamic><dynamic prepend="and"><param property="docid!=@null">a.docid = #docid#</param></dynamic><dynamic prepend="and"><param property="condition!=@null">(i.incode like ''%'' + #condition# + ''%'' or p.name like ''%'' + #condition# + ''%'' or p.pinyin like #condition# + ''%'' or b.bedno = #condition#)</param></dynamic><value>group by ex.advexeid order by max(ex.chargetime) desc</value></sql>', 14),
  ('DelAdviceCallDetail_fm', 'fm', 'DelAdviceCallDetail', '处方调用明细',
   '<sql><title>处方调用明细</title><value>select ex.id, coalesce(c.name, f.name) name, coalesce(c.speccode, f.spec) spec, ex.qt, ex.unit, ex.uprice, ex.realamt amount from T_Ihp_Advice_Exe ex left join T_Bas_Commodities_Dict c on ex.type = 0 and c.id = ex.itemid left join T_Bas_Fee_Dict f on ex.type = 1 and f.id = ex.itemid left join T_Bas_Fee_Class fc on fc.id = ex.feeclassid where ex.advexeid = #id# and ex.state = 1 order by ex.seqno, ex.id</value></sql>', 15),
  ('DocStation_AgreePreJudge', 'AgreePreJudge', 'DocStation', '协定处方调用检查',
   '<sql><title>协定处方调用检查</title><value>select x.id, coalesce(c.name, f.name, x.name) name, case when coalesce(c.state, f.state, 0) = 1 then ''1'' else ''0'' end state, case when x.type = 0 then convert(varchar(1), c.prescriptiontype) else ''2'' end DrugType from T_Cli_Xd_Recipe_Detail x left join T_Bas_Commodities_Dict c on x.type = 0 and c.id = x.itemid left join T_Bas_Fee_Dict f on x.type = 1 and f.id = x.itemid where x.recipeid = #recipeid# and x.type in (0, 1) and (coalesce(c.state, f.state, 0) = 1 or (x.type = 0 and not exists (select 1 from T_Stk_Stock s where s.goodsid = x.itemid and s.stocknum &gt; 0 and s.dwhId = case when c.prescriptiontype = 1 then #wstdwhId# else #cstdwhId# end)) or (x.type = 1 and f.socode = ''1''))</value><dynamic prepend="and"><param property="rdids!=@null">charindex('','' + convert(varchar(20), x.id) + '','', '','' + convert(varchar(4000), #rdids#) + '','') &gt; 0</param></dynamic><value>order by x.seqno, x.id</value></sql>', 16);

-- The grids' dictionaries; the item library adds two columns to "处方选择明细".
insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('处方选择明细', '处方选择明细', 7, 70, 'unit', 'varchar', '', '60', '', '', '', '包装单位', '2', '', '', '', '0', '', '', 70, '包装单位', '0', '60', '2'),
  ('处方选择明细', '处方选择明细', 8, 80, 'stocknum', 'numeric', '', '70', '2', '', '', '库存', '2', '', '', '', '1', '', '', 80, '库存', '1', '70', '2'),
  ('PrescriptionManagement_SG1', 'PrescriptionManagement_SG1', 1, 10, 'code', 'varchar', '', '110', '', '', '', '处方号', '2', '', '', '', '0', '', '', 10, '处方号', '0', '110', '2'),
  ('PrescriptionManagement_SG1', 'PrescriptionManagement_SG1', 2, 20, 'incode', 'varchar', '', '90', '', '', '', '住院号', '2', '', '', '', '0', '', '', 20, '住院号', '0', '90', '2'),
  ('PrescriptionManagement_SG1', 'PrescriptionManagement_SG1', 3, 30, 'name', 'varchar', '', '80', '', '', '', '姓名', '2', '', '', '', '0', '', '', 30, '姓名', '0', '80', '2'),
  ('PrescriptionManagement_SG1', 'PrescriptionManagement_SG1', 4, 40, 'amount', 'numeric', '', '80', '2', '', '', '金额', '2', '', '', '', '1', '', '', 40, '金额', '1', '80', '2'),
  ('PrescriptionManagement_SG1', 'PrescriptionManagement_SG1', 5, 50, 'type', 'varchar', '', '80', '', '', '', '来源', '2', '', '', '', '0', '', '', 50, '来源', '0', '80', '2'),
  ('PrescriptionManagement_SG1', 'PrescriptionManagement_SG1', 6, 60, 'docname', 'varchar', '', '80', '', '', '', '处方医生', '2', '', '', '', '0', '', '', 60, '处方医生', '0', '80', '2'),
  ('PrescriptionManagement_SG1', 'PrescriptionManagement_SG1', 7, 70, 'wardname', 'varchar', '', '90', '', '', '', '病区', '2', '', '', '', '0', '', '', 70, '病区', '0', '90', '2'),
  ('PrescriptionManagement_SG1', 'PrescriptionManagement_SG1', 8, 80, 'opter', 'varchar', '', '70', '', '', '', '划价人', '2', '', '', '', '0', '', '', 80, '划价人', '0', '70', '2'),
  ('PrescriptionManagement_SG1', 'PrescriptionManagement_SG1', 9, 90, 'opttime', 'varchar', '', '130', '', '', '', '划价时间', '2', '', '', '', '0', '', '', 90, '划价时间', '0', '130', '2'),
  ('PrescriptionManagement_SG1', 'PrescriptionManagement_SG1', 10, 100, 'chargor', 'varchar', '', '70', '', '', '', '收费人', '2', '', '', '', '0', '', '', 100, '收费人', '0', '70', '2'),
  ('PrescriptionManagement_SG1', 'PrescriptionManagement_SG1', 11, 110, 'chargetime', 'varchar', '', '130', '', '', '', '收费时间', '2', '', '', '', '0', '', '', 110, '收费时间', '0', '130', '2'),
  ('PrescriptionManagement_SG1', 'PrescriptionManagement_SG1', 12, 120, 'dropmemo', 'varchar', '', '140', '', '', '', '作废原因', '2', '', '', '', '0', '', '', 120, '作废原因', '0', '140', '2'),
  ('PrescriptionManagement_SG1', 'PrescriptionManagement_SG1', 13, 130, 'id', 'varchar', '', '0', '', '', '', 'id', '0', '', '', '', '0', '', '', 130, 'id', '0', '0', '0'),
  ('PrescriptionManagement_SG1', 'PrescriptionManagement_SG1', 14, 140, 'advexeid', 'varchar', '', '0', '', '', '', 'advexeid', '0', '', '', '', '0', '', '', 140, 'advexeid', '0', '0', '0'),
  ('PrescriptionManagement_SG1', 'PrescriptionManagement_SG1', 15, 150, 'inid', 'varchar', '', '0', '', '', '', 'inid', '0', '', '', '', '0', '', '', 150, 'inid', '0', '0', '0'),
  ('PrescriptionManagement_SG1', 'PrescriptionManagement_SG1', 16, 160, 'instate', 'varchar', '', '0', '', '', '', 'instate', '0', '', '', '', '0', '', '', 160, 'instate', '0', '0', '0'),
  ('PrescriptionManagement_SGCOM', 'PrescriptionManagement_SGCOM', 1, 10, 'code', 'varchar', '', '110', '', '', '', '处方号', '2', '', '', '', '0', '', '', 10, '处方号', '0', '110', '2'),
  ('PrescriptionManagement_SGCOM', 'PrescriptionManagement_SGCOM', 2, 20, 'incode', 'varchar', '', '90', '', '', '', '住院号', '2', '', '', '', '0', '', '', 20, '住院号', '0', '90', '2'),
  ('PrescriptionManagement_SGCOM', 'PrescriptionManagement_SGCOM', 3, 30, 'name', 'varchar', '', '80', '', '', '', '姓名', '2', '', '', '', '0', '', '', 30, '姓名', '0', '80', '2'),
  ('PrescriptionManagement_SGCOM', 'PrescriptionManagement_SGCOM', 4, 40, 'amount', 'numeric', '', '80', '2', '', '', '金额', '2', '', '', '', '1', '', '', 40, '金额', '1', '80', '2'),
  ('PrescriptionManagement_SGCOM', 'PrescriptionManagement_SGCOM', 5, 50, 'type', 'varchar', '', '80', '', '', '', '来源', '2', '', '', '', '0', '', '', 50, '来源', '0', '80', '2'),
  ('PrescriptionManagement_SGCOM', 'PrescriptionManagement_SGCOM', 6, 60, 'docname', 'varchar', '', '80', '', '', '', '处方医生', '2', '', '', '', '0', '', '', 60, '处方医生', '0', '80', '2'),
  ('PrescriptionManagement_SGCOM', 'PrescriptionManagement_SGCOM', 7, 70, 'wardname', 'varchar', '', '90', '', '', '', '病区', '2', '', '', '', '0', '', '', 70, '病区', '0', '90', '2'),
  ('PrescriptionManagement_SGCOM', 'PrescriptionManagement_SGCOM', 8, 80, 'opter', 'varchar', '', '70', '', '', '', '划价人', '2', '', '', '', '0', '', '', 80, '划价人', '0', '70', '2'),
  ('PrescriptionManagement_SGCOM', 'PrescriptionManagement_SGCOM', 9, 90, 'opttime', 'varchar', '', '130', '', '', '', '划价时间', '2', '', '', '', '0', '', '', 90, '划价时间', '0', '130', '2'),
  ('PrescriptionManagement_SGCOM', 'PrescriptionManagement_SGCOM', 10, 100, 'chargor', 'varchar', '', '70', '', '', '', '收费人', '2', '', '', '', '0', '', '', 100, '收费人', '0', '70', '2'),
  ('PrescriptionManagement_SGCOM', 'PrescriptionManagement_SGCOM', 11, 110, 'chargetime', 'varchar', '', '130', '', '', '', '收费时间', '2', '', '', '', '0', '', '', 110, '收费时间', '0', '130', '2'),
  ('PrescriptionManagement_SGCOM', 'PrescriptionManagement_SGCOM', 12, 120, 'dropmemo', 'varchar', '', '140', '', '', '', '作废原因', '2', '', '', '', '0', '', '', 120, '作废原因', '0', '140', '2'),
  ('PrescriptionManagement_SGCOM', 'PrescriptionManagement_SGCOM', 13, 130, 'id', 'varchar', '', '0', '', '', '', 'id', '0', '', '', '', '0', '', '', 130, 'id', '0', '0', '0'),
  ('PrescriptionManagement_SGCOM', 'PrescriptionManagement_SGCOM', 14, 140, 'advexeid', 'varchar', '', '0', '', '', '', 'advexeid', '0', '', '', '', '0', '', '', 140, 'advexeid', '0', '0', '0'),
  ('PrescriptionManagement_SGCOM', 'PrescriptionManagement_SGCOM', 15, 150, 'inid', 'varchar', '', '0', '', '', '', 'inid', '0', '', '', '', '0', '', '', 150, 'inid', '0', '0', '0'),
  ('PrescriptionManagement_SGCOM', 'PrescriptionManagement_SGCOM', 16, 160, 'instate', 'varchar', '', '0', '', '', '', 'instate', '0', '', '', '', '0', '', '', 160, 'instate', '0', '0', '0'),
  ('PrescriptionManagement_SG2', 'PrescriptionManagement_SG2', 1, 10, 'name', 'varchar', '', '160', '', '', '', '项目名称', '2', '', '', '', '0', '', '', 10, '项目名称', '0', '160', '2'),
  ('PrescriptionManagement_SG2', 'PrescriptionManagement_SG2', 2, 20, 'spec', 'varchar', '', '80', '', '', '', '规格', '2', '', '', '', '0', '', '', 20, '规格', '0', '80', '2'),
  ('PrescriptionManagement_SG2', 'PrescriptionManagement_SG2', 3, 30, 'qt', 'numeric', '', '60', '2', '', '', '数量', '2', '', '', '', '1', '', '', 30, '数量', '1', '60', '2'),
  ('PrescriptionManagement_SG2', 'PrescriptionManagement_SG2', 4, 40, 'unit', 'varchar', '', '50', '', '', '', '单位', '2', '', '', '', '0', '', '', 40, '单位', '0', '50', '2'),
  ('PrescriptionManagement_SG2', 'PrescriptionManagement_SG2', 5, 50, 'uprice', 'numeric', '', '70', '4', '', '', '单价', '2', '', '', '', '1', '', '', 50, '单价', '1', '70', '2'),
  ('PrescriptionManagement_SG2', 'PrescriptionManagement_SG2', 6, 60, 'amount', 'numeric', '', '80', '2', '', '', '金额', '2', '', '', '', '1', '', '', 60, '金额', '1', '80', '2'),
  ('PrescriptionManagement_SG2', 'PrescriptionManagement_SG2', 7, 70, 'feeclass', 'varchar', '', '80', '', '', '', '费用种类', '2', '', '', '', '0', '', '', 70, '费用种类', '0', '80', '2'),
  ('PrescriptionManagement_SG2', 'PrescriptionManagement_SG2', 8, 80, 'docname', 'varchar', '', '80', '', '', '', '处方医生', '2', '', '', '', '0', '', '', 80, '处方医生', '0', '80', '2'),
  ('PrescriptionManagement_SG2', 'PrescriptionManagement_SG2', 9, 90, 'id', 'varchar', '', '0', '', '', '', 'id', '0', '', '', '', '0', '', '', 90, 'id', '0', '0', '0'),
  ('PrescriptionManagement_SG2', 'PrescriptionManagement_SG2', 10, 100, 'adviceid', 'varchar', '', '0', '', '', '', 'adviceid', '0', '', '', '', '0', '', '', 100, 'adviceid', '0', '0', '0'),
  ('PrescriptionManagement_SG2', 'PrescriptionManagement_SG2', 11, 110, 'docId', 'varchar', '', '0', '', '', '', 'docId', '0', '', '', '', '0', '', '', 110, 'docId', '0', '0', '0'),
  ('fHospitalPatientView', 'fHospitalPatientView', 1, 10, 'bedno', 'varchar', '', '50', '', '', '', '床号', '2', '', '', '', '0', '', '', 10, '床号', '0', '50', '2'),
  ('fHospitalPatientView', 'fHospitalPatientView', 2, 20, 'incode', 'varchar', '', '90', '', '', '', '住院号', '2', '', '', '', '0', '', '', 20, '住院号', '0', '90', '2'),
  ('fHospitalPatientView', 'fHospitalPatientView', 3, 30, 'name', 'varchar', '', '80', '', '', '', '姓名', '2', '', '', '', '0', '', '', 30, '姓名', '0', '80', '2'),
  ('fHospitalPatientView', 'fHospitalPatientView', 4, 40, 'sexname', 'varchar', '', '40', '', '', '', '性别', '2', '', '', '', '0', '', '', 40, '性别', '0', '40', '2'),
  ('fHospitalPatientView', 'fHospitalPatientView', 5, 50, 'age', 'varchar', '', '50', '', '', '', '年龄', '2', '', '', '', '0', '', '', 50, '年龄', '0', '50', '2'),
  ('fHospitalPatientView', 'fHospitalPatientView', 6, 60, 'wardname', 'varchar', '', '90', '', '', '', '病区', '2', '', '', '', '0', '', '', 60, '病区', '0', '90', '2'),
  ('fHospitalPatientView', 'fHospitalPatientView', 7, 70, 'deptname', 'varchar', '', '90', '', '', '', '科室', '2', '', '', '', '0', '', '', 70, '科室', '0', '90', '2'),
  ('fHospitalPatientView', 'fHospitalPatientView', 8, 80, 'indate', 'varchar', '', '130', '', '', '', '入院日期', '2', '', '', '', '0', '', '', 80, '入院日期', '0', '130', '2'),
  ('fHospitalPatientView', 'fHospitalPatientView', 9, 90, 'inid', 'varchar', '', '0', '', '', '', 'inid', '0', '', '', '', '0', '', '', 90, 'inid', '0', '0', '0'),
  ('fHospitalPatientView', 'fHospitalPatientView', 10, 100, 'patientid', 'varchar', '', '0', '', '', '', 'patientid', '0', '', '', '', '0', '', '', 100, 'patientid', '0', '0', '0'),
  ('PrescriptionManagement_AdviceCall', 'PrescriptionManagement_AdviceCall', 1, 10, 'code', 'varchar', '', '110', '', '', '', '处方号', '2', '', '', '', '0', '', '', 10, '处方号', '0', '110', '2'),
  ('PrescriptionManagement_AdviceCall', 'PrescriptionManagement_AdviceCall', 2, 20, 'incode', 'varchar', '', '90', '', '', '', '住院号', '2', '', '', '', '0', '', '', 20, '住院号', '0', '90', '2'),
  ('PrescriptionManagement_AdviceCall', 'PrescriptionManagement_AdviceCall', 3, 30, 'name', 'varchar', '', '80', '', '', '', '姓名', '2', '', '', '', '0', '', '', 30, '姓名', '0', '80', '2'),
  ('PrescriptionManagement_AdviceCall', 'PrescriptionManagement_AdviceCall', 4, 40, 'amount', 'numeric', '', '80', '2', '', '', '金额', '2', '', '', '', '1', '', '', 40, '金额', '1', '80', '2'),
  ('PrescriptionManagement_AdviceCall', 'PrescriptionManagement_AdviceCall', 5, 50, 'docname', 'varchar', '', '80', '', '', '', '处方医生', '2', '', '', '', '0', '', '', 50, '处方医生', '0', '80', '2'),
  ('PrescriptionManagement_AdviceCall', 'PrescriptionManagement_AdviceCall', 6, 60, 'chargetime', 'varchar', '', '130', '', '', '', '收费时间', '2', '', '', '', '0', '', '', 60, '收费时间', '0', '130', '2'),
  ('PrescriptionManagement_AdviceCall', 'PrescriptionManagement_AdviceCall', 7, 70, 'advexeid', 'varchar', '', '0', '', '', '', 'advexeid', '0', '', '', '', '0', '', '', 70, 'advexeid', '0', '0', '0'),
  ('PrescriptionManagement_AdviceCall', 'PrescriptionManagement_AdviceCall', 8, 80, 'inid', 'varchar', '', '0', '', '', '', 'inid', '0', '', '', '', '0', '', '', 80, 'inid', '0', '0', '0'),
  ('PrescriptionManagement_AdviceCall', 'PrescriptionManagement_AdviceCall', 9, 90, 'instate', 'varchar', '', '0', '', '', '', 'instate', '0', '', '', '', '0', '', '', 90, 'instate', '0', '0', '0'),
  ('PrescriptionManagement_AdviceDetail', 'PrescriptionManagement_AdviceDetail', 1, 10, 'name', 'varchar', '', '160', '', '', '', '项目名称', '2', '', '', '', '0', '', '', 10, '项目名称', '0', '160', '2'),
  ('PrescriptionManagement_AdviceDetail', 'PrescriptionManagement_AdviceDetail', 2, 20, 'spec', 'varchar', '', '80', '', '', '', '规格', '2', '', '', '', '0', '', '', 20, '规格', '0', '80', '2'),
  ('PrescriptionManagement_AdviceDetail', 'PrescriptionManagement_AdviceDetail', 3, 30, 'qt', 'numeric', '', '60', '2', '', '', '数量', '2', '', '', '', '1', '', '', 30, '数量', '1', '60', '2'),
  ('PrescriptionManagement_AdviceDetail', 'PrescriptionManagement_AdviceDetail', 4, 40, 'unit', 'varchar', '', '50', '', '', '', '单位', '2', '', '', '', '0', '', '', 40, '单位', '0', '50', '2'),
  ('PrescriptionManagement_AdviceDetail', 'PrescriptionManagement_AdviceDetail', 5, 50, 'uprice', 'numeric', '', '70', '4', '', '', '单价', '2', '', '', '', '1', '', '', 50, '单价', '1', '70', '2'),
  ('PrescriptionManagement_AdviceDetail', 'PrescriptionManagement_AdviceDetail', 6, 60, 'amount', 'numeric', '', '80', '2', '', '', '金额', '2', '', '', '', '1', '', '', 60, '金额', '1', '80', '2'),
  ('PrescriptionManagement_AdviceDetail', 'PrescriptionManagement_AdviceDetail', 7, 70, 'id', 'varchar', '', '0', '', '', '', 'id', '0', '', '', '', '0', '', '', 70, 'id', '0', '0', '0');

-- The print style of the list.
insert or ignore into t_sys_app_master(id, appcode, code, name, printName, DictPCode, DetailPCode,
    DetailIDList, type, orderno) values
  ('PrescriptionManagement_Print2_1', 'PrescriptionManagement_Print2', '1', '住院处方', '住院处方.fr3', '',
   'PrescriptionManagement_Print2Sql', '', 0, 1);

-- Demo prescriptions of the discharged stay 97101 (ward 1), one in each state: pending
-- charge, charged, charged with a pending return application, voided.
insert or ignore into T_Ihp_Advice(id, code, patientid, inid, sflag, type, docid, deptid, state,
    opterid, optdate, amount) values
  (8840001, 'CF-DEMO-1', 7002, 97101, '2', '1', 1, 3, '0', 1, datetime('now', 'localtime'), 40),
  (8840002, 'CF-DEMO-2', 7002, 97101, '2', '1', 1, 3, '1', 1, datetime('now', 'localtime'), 80),
  (8840003, 'CF-DEMO-3', 7002, 97101, '2', '1', 1, 3, '1', 1, datetime('now', 'localtime'), 25),
  (8840004, 'CF-DEMO-4', 7002, 97101, '2', '1', 1, 3, '2', 1, datetime('now', 'localtime'), 20);
insert or ignore into T_Ihp_Advice_Detail(id, adviceid, seqno, type, feeclassid, qt, unit,
    packingRatio, uprice, itemid, state) values
  (8840101, 8840001, 1, 1, 7, 2, '次', 1, 20, 100, 0),
  (8840102, 8840002, 1, 1, 4, 1, '次', 1, 80, 101, 1),
  (8840103, 8840003, 1, 1, 5, 2, '次', 1, 12.5, 102, 1),
  (8840104, 8840004, 1, 1, 7, 1, '次', 1, 20, 100, 1);
insert or ignore into T_Ihp_Advice_Exe(id, advexeid, code, inid, patientid, adviceid, type, itemid,
    feeclassid, qt, returnqt, unit, uprice, rtamt, realamt, state, sflag, ownerid, chargetime,
    opttime, opterid, dropdate, dropmemo) values
  (8840201, 88402001, 'CF-DEMO-2', 97101, 7002, 8840002, 1, 101, 4, 1, 0, '次', 80, 80, 80, 1, 1, 0,
   datetime('now', 'localtime'), datetime('now', 'localtime'), 1, null, null),
  (8840202, 88402003, 'CF-DEMO-3', 97101, 7002, 8840003, 1, 102, 5, 2, -1, '次', 12.5, 25, 25, 1, 1,
   0, datetime('now', 'localtime'), datetime('now', 'localtime'), 1, null, null),
  (8840203, 88402004, 'CF-DEMO-3', 97101, 7002, 8840003, 1, 102, 5, -1, 0, '次', 12.5, -12.5, -12.5,
   0, 4, 8840202, null, datetime('now', 'localtime'), 1, null, null),
  (8840204, 88402005, 'CF-DEMO-4', 97101, 7002, 8840004, 1, 100, 7, 1, 0, '次', 20, 20, 20, 2, 1, 0,
   datetime('now', 'localtime'), datetime('now', 'localtime'), 1, datetime('now', 'localtime'),
   '录入错误');

-- The list under the inpatient folder (a menu window) and its action rights (type 2).
insert or ignore into t_sys_privilege(id, code, name, parentid, pcode, appcode, orderno, type) values
  (80402000, 80402000, '住院处方', 80200000, 80200000, 'IHP', 39, 1),
  (80402001, 80402001, '住院计费', 80402000, 80402000, 'IHP', 1, 2),
  (80402002, 80402002, '修改', 80402000, 80402000, 'IHP', 2, 2),
  (80402003, 80402003, '查询', 80402000, 80402000, 'IHP', 3, 2),
  (80402004, 80402004, '删除', 80402000, 80402000, 'IHP', 4, 2),
  (80402005, 80402005, '扣费', 80402000, 80402000, 'IHP', 5, 2),
  (80402006, 80402006, '撤消', 80402000, 80402000, 'IHP', 6, 2),
  (80402007, 80402007, '退费申请', 80402000, 80402000, 'IHP', 7, 2),
  (80402008, 80402008, '处方医生', 80402000, 80402000, 'IHP', 8, 2),
  (80402009, 80402009, '高级查询', 80402000, 80402000, 'IHP', 9, 2),
  (80402010, 80402010, '导出', 80402000, 80402000, 'IHP', 10, 2),
  (80402011, 80402011, '打印', 80402000, 80402000, 'IHP', 11, 2),
  (80402012, 80402012, '设计', 80402000, 80402000, 'IHP', 12, 2);
insert or ignore into t_sys_privilege_menu(id, type) values
  (80402000, 1), (80402001, 2), (80402002, 2), (80402003, 2), (80402004, 2), (80402005, 2),
  (80402006, 2), (80402007, 2), (80402008, 2), (80402009, 2), (80402010, 2), (80402011, 2),
  (80402012, 2);
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag)
  select r.id, p.id, 1 from (select 1 id union all select 2 union all select 3) r,
    t_sys_privilege p where p.id between 80402000 and 80402012;
