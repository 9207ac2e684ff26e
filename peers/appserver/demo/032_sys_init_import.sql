-- Initial data import ("数据导入", 80198001) and the go-live switch ("系统启用" 80198002,
-- "系统反启用" 80198003): the import gate, two demo data types with their import rules and
-- grid dictionaries, the switch's explanations, and the rights.

-- Which dictionary fields an import writes (1) and which only help to find ids.
alter table t_sys_DataDict add column upFlag varchar(10);

insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name,
    f_DataType, f_Length, f_ShowLen, f_DisplayName, f_UseState, f_Align, upFlag) values
  ('T_Bas_Dept', 'fInitImp_Dept', 1, 10, 'id', 'bigint', '20', '150', '科室ID', '0', '0', '1'),
  ('T_Bas_Dept', 'fInitImp_Dept', 2, 20, 'code', 'varchar', '20', '100', '*科室编码', '1', '0', '1'),
  ('T_Bas_Dept', 'fInitImp_Dept', 3, 30, 'name', 'nvarchar', '50', '180', '*科室名称', '1', '0', '1'),
  ('T_Bas_Personnel_Files', 'fInitImp_Staff', 1, 10, 'id', 'bigint', '20', '150', '人员ID', '0', '0', '1'),
  ('T_Bas_Personnel_Files', 'fInitImp_Staff', 2, 20, 'code', 'varchar', '20', '100', '*工号', '1', '0', '1'),
  ('T_Bas_Personnel_Files', 'fInitImp_Staff', 3, 30, 'name', 'nvarchar', '50', '120', '*姓名', '1', '0', '1'),
  ('T_Bas_Personnel_Files', 'fInitImp_Staff', 4, 40, 'deptname', 'nvarchar', '50', '160', '*科室名称', '1', '0', '0'),
  ('T_Bas_Personnel_Files', 'fInitImp_Staff', 5, 50, 'deptid', 'bigint', '20', '150', '科室ID', '0', '0', '1');

-- The gate: no rows while import is allowed; a site closes it with the code row below.
insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('fInitImp1_can', 'can', 'fInitImp1', '数据导入是否允许',
   'select name as Name from T_Bas_code_detail where classid = 1 and code = ''InitImpLock'' and state = 0', 1);

-- The data types: caption and import rule (sheet "科室" and sheet "人员" of a workbook).
insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('fInitImp_Dept', 'Dept', 'fInitImp', '科室',
   '<import><main type="0" table="T_Bas_Dept" sheetname="科室" dictname="fInitImp_Dept" keyIDFName=""/>'
   || '<setKeyID><key SGFNameByID="id" SGValueByID="$KEYID$" isEmpty="0"/></setKeyID>'
   || '<CheckEmpty><e SGFNameList="code" errHit="科室编码不能为空"/><e SGFNameList="name" errHit="科室名称不能为空"/></CheckEmpty>'
   || '<CheckRepeat><r SGFNameList="code" DBFNameList="code" errHit="科室编码重复">select code from T_Bas_Dept</r>'
   || '<r SGFNameList="name" DBFNameList="name" errHit="科室名称重复">select name from T_Bas_Dept</r></CheckRepeat>'
   || '</import>', 1),
  ('fInitImp_Staff', 'Staff', 'fInitImp', '人员',
   '<import><main type="0" table="T_Bas_Personnel_Files" sheetname="人员" dictname="fInitImp_Staff" keyIDFName=""/>'
   || '<setKeyID><key SGFNameList="deptname" SGFNameByID="deptid" DBFNameList="name" DBFNameByID="id">select id, name from T_Bas_Dept where state = 0</key>'
   || '<key SGFNameByID="id" SGValueByID="$KEYID$" isEmpty="0"/></setKeyID>'
   || '<CheckEmpty><e SGFNameList="code" errHit="工号不能为空"/><e SGFNameList="name" errHit="姓名不能为空"/>'
   || '<e SGFNameList="deptname" errHit="科室名称不能为空"/></CheckEmpty>'
   || '<CheckRepeat><r SGFNameList="code" DBFNameList="code" errHit="工号重复">select code from T_Bas_Personnel_Files</r></CheckRepeat>'
   || '<InsertValue><v SGFNameList="deptname" SGFNameByID="deptid" errHit="以下科室在系统中还没有">'
   || 'insert into T_Bas_Dept(id, code, name, state) select isnull(max(id), 0) + 1, isnull(max(id), 0) + 1, #deptname#, 0 from T_Bas_Dept'
   || '</v></InsertValue></import>', 2);

-- What the switch does, shown in its window.
insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('fIniEnabled_EnExplain', 'EnExplain', 'fIniEnabled', '系统启用说明',
   '系统启用后,初始数据导入结束,各业务模块开始正式使用。' || char(13)
   || '启用前请确认科室、人员等基础数据已导入并核对无误。', 1),
  ('fIniEnabled_unEnExplain', 'unEnExplain', 'fIniEnabled', '系统反启用说明',
   '系统反启用后,系统回到初始化状态,可以重新导入基础数据。' || char(13)
   || '反启用期间业务模块不在导航中显示,请在非工作时间操作。', 2);

insert or ignore into t_sys_privilege(id, code, name, parentid, pcode, appcode, orderno, type,
    groupNo) values
  (80198001, 80198001, '数据导入', 80100000, 80100000, 'SYS', 48, 1, 3),
  (80198002, 80198002, '系统启用', 80100000, 80100000, 'SYS', 49, 1, 3);

insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag) values
  (1, 80198001, 1), (1, 80198002, 1), (1, 80198003, 1),
  (3, 80100000, 1), (3, 80198001, 1), (3, 80198002, 1), (3, 80198003, 1);
