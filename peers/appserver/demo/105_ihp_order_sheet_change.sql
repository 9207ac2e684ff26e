-- The doctor's workstation, continued: stored sheets changed and copied from the window,
-- entrust lines that keep their codes and pages, the prescribing doctor chosen from a
-- list, the cells a site marks for upload, and the examination-request button of an entry
-- line.

-- "开立", "修改" and "保存" are rights of the demo user (the order list's "生成新单" and
-- "调用处方" need none).
insert or ignore into t_sys_privilege(id, code, name, parentid, pcode, appcode, orderno, type) values
  (80601001, 80601001, '开立', 80601000, 80601000, 'IHP', 21, 2),
  (80601002, 80601002, '修改', 80601000, 80601000, 'IHP', 22, 2),
  (80601004, 80601004, '保存', 80601000, 80601000, 'IHP', 24, 2);
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag) values
  (1, 80601001, 1), (1, 80601002, 1), (1, 80601004, 1),
  (3, 80601001, 1), (3, 80601002, 1), (3, 80601004, 1);

-- A stored sheet back into the grids: an entrust line keeps its text's code (itemid) and
-- comes back on the page it was written on (its prescription type: 1 western, 0 herbal,
-- anything else the other orders).
update t_sys_app_detail set content = replace(content,
    '''0'' 嘱托id, ''药品'' 嘱托name',
    'case when d.type = 2 then ''9'' else ''0'' end 嘱托id, case when d.type = 2 then ''嘱托'' else ''药品'' end 嘱托name')
  where appCode = 'adviceModify' and code in ('wst', 'cst');
update t_sys_app_detail set content = replace(content,
    'where d.type = #Type# and d.AdviceType = #adviceType#',
    'where (d.type = #Type# or d.type = 2) and d.AdviceType = #adviceType#')
  where appCode = 'adviceModify' and code in ('wst', 'cst');
update t_sys_app_detail set content = replace(replace(content,
    'case when d.type = 2 then null else d.itemid end itemid', 'd.itemid'),
    'where (d.type = #Type# or d.type = 2)</value>',
    'where (d.type = #Type# or (d.type = 2 and d.AdviceType not in (0, 1)))</value>')
  where appCode = 'adviceModify' and code in ('all', 'newadvice');
update t_sys_app_detail set content = replace(content,
    'end 嘱托id, d.type 类型',
    'end 嘱托id, case d.type when 2 then ''嘱托'' when 1 then ''项目'' else ''药品'' end 嘱托name, d.type 类型')
  where appCode = 'adviceModify' and code = 'newadvice';

-- The prescribing doctor's list: the value is the id, the box shows the doctor; a choice
-- gives the doctor's department ("deptid", "科室"). The workstation asks for the doctors
-- (usertype 3) of the inpatient side (InHospital 1); other callers list every person.
update t_sys_app_detail set content =
   '<sql><title>医生</title><value>select convert(varchar(20), p.id) id, p.code, p.name 医生, d.name 科室, convert(varchar(20), p.deptid) deptid from T_Bas_Personnel_Files p left join T_Bas_Dept d on d.id = p.deptid where p.state = 0</value><dynamic prepend="and"><param property="InHospital!=@null">p.InHospital = #InHospital#</param></dynamic><dynamic prepend="and"><param property="usertype!=@null">p.usertype = #usertype#</param></dynamic><dynamic prepend="and"><param property="condition!=@null">(p.code like ''%'' + #condition# + ''%'' or p.name like ''%'' + #condition# + ''%'' or p.pinyin like #condition# + ''%'')</param></dynamic><value>order by p.code</value></sql>'
  where id = 'adviceDoc_bte';

-- The entry grids' cells marked for upload are written into the order line under their
-- field name: the demo keeps each line's strength and pack size ("规格").
alter table T_Ihp_Advice_Detail add column 规格 nvarchar(100);
update t_sys_DataDict set upFlag = '1'
  where t_Name in ('T_ihp_Docstation_wst', 'T_ihp_Docstation_cst', 'T_ihp_Docstation_All',
    'T_ihp_Docstation_AdvRecord') and f_Name = '规格';

-- Items that need an examination request (executed by a named department) offer the
-- request button of their line.
update t_sys_app_detail set content = replace(content,
    'null dwhid, 0 reportid, f.pinyin',
    'null dwhid, case when f.technoloyflag = 1 then 1 else 0 end reportid, f.pinyin')
  where id = 'adviceItemFee_sg';
update t_sys_app_detail set content = replace(content,
    'null, 0, f.pinyin', 'null, case when f.technoloyflag = 1 then 1 else 0 end, f.pinyin')
  where id = 'adviceItem_sg';
insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('T_ihp_Docstation_All', 'T_ihp_Docstation_All', 48, 205, 'report', 'button', '50', '40', '', '', '', '申请单', '1', '', '', '', '2', '', '', 48, '申请单', '2', '40', '1'),
  ('T_ihp_Docstation_AdvRecord', 'T_ihp_Docstation_AdvRecord', 48, 205, 'report', 'button', '50', '40', '', '', '', '申请单', '1', '', '', '', '2', '', '', 48, '申请单', '2', '40', '1');
