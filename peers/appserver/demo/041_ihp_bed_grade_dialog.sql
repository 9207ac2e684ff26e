-- The bed grade dialog and its item picker: the grade and its fee rows as the dialog loads
-- them, the fee grid's item lookup, the picker's class tree and paged item list, their
-- dictionaries and the picker's control hints.

-- Template codes are looked up without regard to case: the grade dialog's single grade is
-- "grade" and its fee rows "fees", beside the grade list's "sg" of the same scenes.
insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('T_Ihp_BadLevelView_SG1_grade', 'grade', 'T_Ihp_BadLevelView_SG1', '床位等级',
   '<sql><title>床位等级</title><value>select id, bedrandname, memo Memo, Groupboxid, state from T_Ihp_Bed_Rank where id = #id#</value></sql>', 2),
  ('T_Ihp_BadLevelView_SG2_fees', 'fees', 'T_Ihp_BadLevelView_SG2', '床位等级费用明细',
   '<sql><title>床位等级费用明细</title><value>select p.freeid id, f.code, f.name, f.spec, p.num, p.uprice, round(p.num * p.uprice, 2) sumamt, p.priceflag upriceflag, p.memo from T_Ihp_Bed_Price p left join T_Bas_Fee_Dict f on f.id = p.freeid where p.bedrankid = #id# order by p.id</value></sql>', 2),
  -- The fee grid's item lookup: VALUES is the typed text.
  ('T_Ihp_BadLevelView_Search_sg', 'sg', 'T_Ihp_BadLevelView_Search', '床位等级项目检索',
   '<sql><title>床位等级项目检索</title><value>select f.id, f.code, f.name, f.spec, 1 num, f.uprice, f.uprice sumamt, ''0'' upriceflag from T_Bas_Fee_Dict f where f.state = 0 and (f.code like ''#VALUES#%'' or f.name like ''%#VALUES#%'' or f.pinyin like ''#VALUES#%'') order by f.code</value></sql>', 1),
  -- The chosen items as fee rows: feexmid is the comma-separated list of their ids.
  ('fIhpFeeDict_sg', 'sg', 'fIhpFeeDict', '住院项目明细',
   '<sql><title>住院项目明细</title><value>select f.id, f.code, f.name, f.spec, 1 num, f.uprice, f.uprice sumamt, ''0'' upriceflag, '''' memo from T_Bas_Fee_Dict f where charindex('','' + convert(varchar(20), f.id) + '','', '','' + convert(varchar(4000), #feexmid#) + '','') &gt; 0 order by f.code</value></sql>', 1),
  -- The picker's page (isCount 0) or its count (isCount 1). category is a node under 8888
  -- (an item kind: "k" + the fee class's sotype), feeclassid a fee class under 9999, socode
  -- the kind the caller asks for (1: fee items), srcwhid the dispensing store (drugs only).
  ('fIhpFeeDict_fm', 'fm', 'fIhpFeeDict', '住院项目',
   '<sql><title>住院项目</title><param property="isCount=0" issub="1"><value>select top #PageSize# 项目名称id, code, name, spec, uprice, feeclassname from (select row_number() over (order by f.code) rownum, f.id 项目名称id, f.code, f.name, f.spec, f.uprice, c.name feeclassname from T_Bas_Fee_Dict f left join T_Bas_Fee_Class c on c.id = f.feeclassid where f.state = 0</value><dynamic prepend="and"><param property="category!=@null">''k'' + convert(varchar, c.sotype) = #category#</param></dynamic><dynamic prepend="and"><param property="feeclassid!=@null">f.feeclassid = #feeclassid#</param></dynamic><dynamic prepend="and"><param property="VALUES!=@null">(f.code like ''#VALUES#%'' or f.name like ''%#VALUES#%'' or f.pinyin like ''#VALUES#%'')</param></dynamic><value>) d where rownum &gt; (#PageNumber# - 1) * #PageSize# order by rownum</value></param><param property="isCount=1" issub="1"><value>select count(*) count from T_Bas_Fee_Dict f left join T_Bas_Fee_Class c on c.id = f.feeclassid where f.state = 0</value><dynamic prepend="and"><param property="category!=@null">''k'' + convert(varchar, c.sotype) = #category#</param></dynamic><dynamic prepend="and"><param property="feeclassid!=@null">f.feeclassid = #feeclassid#</param></dynamic><dynamic prepend="and"><param property="VALUES!=@null">(f.code like ''#VALUES#%'' or f.name like ''%#VALUES#%'' or f.pinyin like ''#VALUES#%'')</param></dynamic></param></sql>', 2),
  -- The picker's class tree: item kinds under 8888, fee classes under 9999.
  ('Clibase_XMselect_SQL_sql', 'sql', 'Clibase_XMselect_SQL', '项目分类',
   '<sql><title>项目分类</title><value>select ''8888'' id, ''0'' pid, ''项目类别'' name union all select ''k1'', ''8888'', ''药品类'' union all select ''k2'', ''8888'', ''诊疗类'' union all select ''9999'', ''0'', ''费用类别'' union all select convert(varchar, id), ''9999'', name from T_Bas_Fee_Class where state = 0 and sotype = 2</value></sql>', 1);

-- The grade dialog's fee grid; "name" looks the item up (T_Ihp_BadLevelView_BE is its list).
insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('T_Ihp_BadLevelView_SG', 'T_Ihp_BadLevelView_SG', 1, 10, 'name', 'search', '100', '150', '', '', '',
   '项目名称', '1', '', '', '', '0', '', '', 10, '项目名称', '0', '150', '1'),
  ('T_Ihp_BadLevelView_SG', 'T_Ihp_BadLevelView_SG', 2, 20, 'code', 'varchar', '20', '70', '', '', '',
   '编码', '2', '', '', '', '0', '', '', 20, '编码', '0', '70', '2'),
  ('T_Ihp_BadLevelView_SG', 'T_Ihp_BadLevelView_SG', 3, 30, 'spec', 'nvarchar', '40', '50', '', '', '',
   '单位', '2', '', '', '', '0', '', '', 30, '单位', '0', '50', '2'),
  ('T_Ihp_BadLevelView_SG', 'T_Ihp_BadLevelView_SG', 4, 40, 'num', 'numeric', '', '60', '2', '', '1',
   '数量', '1', '', '', '', '1', '', '', 40, '数量', '1', '60', '1'),
  ('T_Ihp_BadLevelView_SG', 'T_Ihp_BadLevelView_SG', 5, 50, 'uprice', 'numeric', '', '70', '2', '', '0',
   '单价', '1', '', '', '', '1', '', '', 50, '单价', '1', '70', '1'),
  ('T_Ihp_BadLevelView_SG', 'T_Ihp_BadLevelView_SG', 6, 60, 'sumamt', 'money', '', '70', '2', '', '0',
   '金额', '2', '', '', '', '1', '', '', 60, '金额', '1', '70', '2'),
  ('T_Ihp_BadLevelView_SG', 'T_Ihp_BadLevelView_SG', 7, 70, 'memo', 'nvarchar', '50', '110', '', '', '',
   '备注', '1', '', '', '', '0', '', '', 70, '备注', '0', '110', '1'),
  ('T_Ihp_BadLevelView_SG', 'T_Ihp_BadLevelView_SG', 8, 80, 'id', 'int', '', '0', '', '', '',
   '项目编号', '-1', '', '', '', '1', '', '', 80, '项目编号', '1', '0', '-1'),
  ('T_Ihp_BadLevelView_SG', 'T_Ihp_BadLevelView_SG', 9, 90, 'upriceflag', 'varchar', '1', '0', '', '', '',
   '单价修改', '-1', '', '', '', '0', '', '', 90, '单价修改', '0', '0', '-1'),
  -- The item lookup's list.
  ('T_Ihp_BadLevelView_BE', 'T_Ihp_BadLevelView_BE', 1, 10, 'code', 'varchar', '20', '70', '', '', '',
   '编码', '2', '', '', '', '0', '', '', 10, '编码', '0', '70', '2'),
  ('T_Ihp_BadLevelView_BE', 'T_Ihp_BadLevelView_BE', 2, 20, 'name', 'nvarchar', '100', '150', '', '', '',
   '项目名称', '2', '', '', '', '0', '', '', 20, '项目名称', '0', '150', '2'),
  ('T_Ihp_BadLevelView_BE', 'T_Ihp_BadLevelView_BE', 3, 30, 'spec', 'nvarchar', '40', '50', '', '', '',
   '单位', '2', '', '', '', '0', '', '', 30, '单位', '0', '50', '2'),
  ('T_Ihp_BadLevelView_BE', 'T_Ihp_BadLevelView_BE', 4, 40, 'uprice', 'money', '', '70', '2', '', '',
   '单价', '2', '', '', '', '1', '', '', 40, '单价', '1', '70', '2'),
  -- The picker's item list, and the same columns under the name its settings dialog edits.
  ('t_ihp_bed_feedict', 't_ihp_bed_feedict', 1, 10, '项目名称id', 'int', '', '0', '', '', '',
   '项目编号', '-1', '', '', '', '1', '', '', 10, '项目编号', '1', '0', '-1'),
  ('t_ihp_bed_feedict', 't_ihp_bed_feedict', 2, 20, 'code', 'varchar', '20', '80', '', '', '',
   '编码', '2', '', '', '', '0', '', '', 20, '编码', '0', '80', '2'),
  ('t_ihp_bed_feedict', 't_ihp_bed_feedict', 3, 30, 'name', 'nvarchar', '100', '160', '', '', '',
   '项目名称', '2', '', '', '', '0', '', '', 30, '项目名称', '0', '160', '2'),
  ('t_ihp_bed_feedict', 't_ihp_bed_feedict', 4, 40, 'spec', 'nvarchar', '40', '60', '', '', '',
   '单位', '2', '', '', '', '0', '', '', 40, '单位', '0', '60', '2'),
  ('t_ihp_bed_feedict', 't_ihp_bed_feedict', 5, 50, 'uprice', 'money', '', '80', '2', '', '',
   '单价', '2', '', '', '', '1', '', '', 50, '单价', '1', '80', '2'),
  ('t_ihp_bed_feedict', 't_ihp_bed_feedict', 6, 60, 'feeclassname', 'nvarchar', '50', '100', '', '', '',
   '费用类别', '2', '', '', '', '0', '', '', 60, '费用类别', '0', '100', '2'),
  ('处方选择明细', '处方选择明细', 1, 10, '项目名称id', 'int', '', '0', '', '', '',
   '项目编号', '-1', '', '', '', '1', '', '', 10, '项目编号', '1', '0', '-1'),
  ('处方选择明细', '处方选择明细', 2, 20, 'code', 'varchar', '20', '80', '', '', '',
   '编码', '2', '', '', '', '0', '', '', 20, '编码', '0', '80', '2'),
  ('处方选择明细', '处方选择明细', 3, 30, 'name', 'nvarchar', '100', '160', '', '', '',
   '项目名称', '2', '', '', '', '0', '', '', 30, '项目名称', '0', '160', '2'),
  ('处方选择明细', '处方选择明细', 4, 40, 'spec', 'nvarchar', '40', '60', '', '', '',
   '单位', '2', '', '', '', '0', '', '', 40, '单位', '0', '60', '2'),
  ('处方选择明细', '处方选择明细', 5, 50, 'uprice', 'money', '', '80', '2', '', '',
   '单价', '2', '', '', '', '1', '', '', 50, '单价', '1', '80', '2'),
  ('处方选择明细', '处方选择明细', 6, 60, 'feeclassname', 'nvarchar', '50', '100', '', '', '',
   '费用类别', '2', '', '', '', '0', '', '', 60, '费用类别', '0', '100', '2');

-- The picker's control hints.
insert into T_Sys_Control_Hint(FromName, FromCaption, ControlName, ControlCaption, ControlType,
                               hint, ShortCut, NameCaption)
select 'druginlist', '住院项目', 'bteSearch', '检索', 'TkivButtonedEdit',
       '输入编号、名称、拼音或五笔检索项目', '', '检索'
where not exists (select 1 from T_Sys_Control_Hint where FromName = 'druginlist'
                  and ControlName = 'bteSearch');
insert into T_Sys_Control_Hint(FromName, FromCaption, ControlName, ControlCaption, ControlType,
                               hint, ShortCut, NameCaption)
select 'druginlist', '住院项目', 'btnSelect', '选择', 'TkivBitBtn',
       '把打勾的项目带回床位等级', 'F5', '选择'
where not exists (select 1 from T_Sys_Control_Hint where FromName = 'druginlist'
                  and ControlName = 'btnSelect');
