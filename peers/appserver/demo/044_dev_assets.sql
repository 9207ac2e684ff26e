-- The equipment module's asset ledger: one row per piece of equipment (T_Dev_Detail) with
-- its state (0 idle 空闲, 1 occupied 占用, 2 fault 故障, 3 in repair 维修, 4 scrapped 报废),
-- the staff view the quick adds rebind to, the ledger's list and entry templates, the
-- named lookups of both equipment windows, the ledger's column dictionary, the print styles
-- of the catalogue and the ledger, the initials of the equipment names' characters, a few
-- keepers and 120 demo assets in three departments.

create table if not exists T_Dev_Detail (
  id integer primary key autoincrement,
  code varchar(20) collate QELCI not null,
  devid bigint not null,
  unit varchar(20) not null default '',
  machinecode varchar(30) collate QELCI not null default '',
  purchasetime datetime,
  purchaser varchar(20) not null default '',
  cprice decimal(18, 2) not null default 0,
  purchaseway varchar(20) not null default '',
  deptid varchar(20) not null default '',
  keeperid varchar(20) not null default '',
  describe nvarchar(100) not null default '',
  memo nvarchar(2000) not null default '',
  producedate datetime,
  maxusemonths varchar(3) not null default '',
  producearea nvarchar(100) not null default '',
  depreciateamt decimal(18, 2) not null default 0,
  value decimal(18, 2) not null default 0,
  depreciateid varchar(20) not null default '',
  sellername nvarchar(20) not null default '',
  sellerInfo nvarchar(20) not null default '',
  sellertel varchar(11) not null default '',
  opter varchar(20) not null default '',
  opttime datetime,
  state int not null default 0
);
-- Of two clients saving the same next code the second is refused.
create unique index if not exists ux_dev_detail_code on T_Dev_Detail(code collate QELCI);
create index if not exists ix_dev_detail_state on T_Dev_Detail(state, deptid);

drop view if exists V_BAS_Personnel_Files;
create view V_BAS_Personnel_Files as
  select p.id, p.code, p.name, p.deptid, d.name as deptname, p.state
  from T_Bas_Personnel_Files p left join T_Bas_Dept d on d.id = p.deptid;

-- Initials of the characters the equipment names use (the catalogue dialog fills pinyin and
-- wubi from them as a name is typed; a character missing here gives no initial).
insert or ignore into T_Sys_Pinyin(letter, py1, wb) values
  ('心', 'X', 'NYNY'), ('电', 'D', 'JNV'), ('图', 'T', 'LTUI'), ('机', 'J', 'SMN'),
  ('监', 'J', 'JTYL'), ('护', 'H', 'RYNT'), ('仪', 'Y', 'WYQY'), ('输', 'S', 'LWGJ'),
  ('液', 'Y', 'IYWY'), ('泵', 'B', 'DIU'), ('呼', 'H', 'KTUH'), ('吸', 'X', 'KEYY'),
  ('计', 'J', 'YFH'), ('算', 'S', 'THAJ'), ('打', 'D', 'RSH'), ('印', 'Y', 'QGBH'),
  ('超', 'C', 'FHVK'), ('器', 'Q', 'KKDK'), ('引', 'Y', 'XHH'), ('血', 'X', 'TLD'),
  ('压', 'Y', 'DFYI'), ('除', 'C', 'BWTY'), ('颤', 'C', 'YLKM');

-- Keepers: staff without a login of their own.
insert or ignore into T_Bas_Personnel_Files(id, code, name, password, roleid, deptid) values
  (811, 'dev811', '李护士', '', null, 3),
  (812, 'dev812', '王医生', '', null, 3),
  (813, 'dev813', '赵工程师', '', null, 1),
  (814, 'dev814', '钱会计', '', null, 2);

-- 120 assets: kinds 1 to 7 in turn, departments 1 to 3, states 0 to 4 in turn.
insert or ignore into T_Dev_Detail(id, code, devid, unit, machinecode, purchasetime, purchaser,
    cprice, purchaseway, deptid, keeperid, producedate, maxusemonths, producearea,
    depreciateamt, value, depreciateid, opter, opttime, state)
  with recursive n(i) as (select 1 union all select i + 1 from n where i < 120)
  select i, cast(i as text), (i - 1) % 7 + 1, '1', 'SN' || substr('00000' || i, -5),
         '2025-' || substr('0' || ((i - 1) % 12 + 1), -2) || '-15 09:00:00', '813',
         1000 + i * 10, '1', cast((i - 1) % 3 + 1 as text),
         case (i - 1) % 3 when 0 then '813' when 1 then '814' else '811' end,
         '2024-06-01 00:00:00', '60', '上海', 0, 1000 + i * 10, '1', '1',
         '2026-01-05 09:00:00', (i - 1) % 5
  from n;

insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  -- The ledger, one page (isCount 0) or the count (isCount 1); state 5 lists all states, an
  -- empty deptid all departments. Both arrive as parsed numbers.
  ('fDevPurchView_sg', 'sg', 'fDevPurchView', '设备购增',
   '<sql><title>设备购增</title><param property="isCount=0" issub="1"><value>select top #PageSize# id, code, devid, name, speccode, unitname, machinecode, cprice, purchasetime, deptid, deptname, keeperid, keepername, purchasername, state, stateid from (select row_number() over (order by d.id) rownum, d.id, d.code, d.devid, m.name, m.speccode, u.name unitname, d.machinecode, d.cprice, d.purchasetime, d.deptid, t.name deptname, d.keeperid, k.name keepername, b.name purchasername, case d.state when 0 then ''空闲'' when 1 then ''占用'' when 2 then ''故障'' when 3 then ''维修'' when 4 then ''报废'' else '''' end state, d.state stateid from T_Dev_Detail d left join T_Dev_Master m on m.id = d.devid left join T_Bas_code_detail u on u.classid = 7 and u.code = d.unit left join T_Bas_Dept t on t.id = d.deptid left join T_Bas_Personnel_Files k on k.id = d.keeperid left join T_Bas_Personnel_Files b on b.id = d.purchaser where (#state# = 5 or d.state = #state#)</value><dynamic prepend="and"><param property="deptid!=@null">d.deptid = #deptid#</param></dynamic><dynamic prepend="and"><param property="condition!=@null">(d.code like ''#condition#%'' or m.name like ''%#condition#%'' or m.pinyin like ''#condition#%'' or d.machinecode like ''#condition#%'')</param></dynamic><value>) d where rownum &gt; (#PageNumber# - 1) * #PageSize# order by rownum</value></param><param property="isCount=1" issub="1"><value>select count(*) count from T_Dev_Detail d left join T_Dev_Master m on m.id = d.devid where (#state# = 5 or d.state = #state#)</value><dynamic prepend="and"><param property="deptid!=@null">d.deptid = #deptid#</param></dynamic><dynamic prepend="and"><param property="condition!=@null">(d.code like ''#condition#%'' or m.name like ''%#condition#%'' or m.pinyin like ''#condition#%'' or d.machinecode like ''#condition#%'')</param></dynamic></param></sql>', 1),
  ('fDevPurchViewModify_fm', 'fm', 'fDevPurchViewModify', '购增信息',
   '<sql><title>购增信息</title><value>select d.id, d.code, d.devid, m.name devname, d.unit, d.machinecode, d.purchasetime, d.purchaser, d.cprice, d.purchaseway, d.deptid, d.keeperid, d.describe, d.memo, d.producedate, d.maxusemonths, d.producearea, d.depreciateamt, d.value, d.depreciateid, d.sellername, d.sellerInfo, d.sellertel, d.state from T_Dev_Detail d left join T_Dev_Master m on m.id = d.devid where d.id = #id#</value></sql>', 1),
  -- Named lookups ("{QELHISV3}": the typed text, quoted by the lookup).
  ('ParamSql_btnstate', 'btnstate', 'ParamSql', '设备状态',
   '<sql><title>设备状态</title><value>select 5 编号, ''全部'' 名称 union all select 0, ''空闲'' union all select 1, ''占用'' union all select 2, ''故障'' union all select 3, ''维修'' union all select 4, ''报废''</value></sql>', 1),
  ('ParamSql_keepdeptid', 'keepdeptid', 'ParamSql', '保管科室',
   '<sql><title>保管科室</title><value>select id 编号, name 名称 from T_Bas_Dept where state = 0 and name like ''%{QELHISV3}%'' order by code</value></sql>', 1),
  ('ParamSql_keeperid', 'keeperid', 'ParamSql', '保管人',
   '<sql><title>保管人</title><value>select id 编号, name 名称 from V_BAS_Personnel_Files where state = 0 and name like ''%{QELHISV3}%'' order by code</value></sql>', 1),
  ('ParamSql_purchaser', 'purchaser', 'ParamSql', '购买人员',
   '<sql><title>购买人员</title><value>select id 编号, name 名称 from V_BAS_Personnel_Files where state = 0 and name like ''%{QELHISV3}%'' order by code</value></sql>', 1),
  ('ParamSql_devname', 'devname', 'ParamSql', '设备名称',
   '<sql><title>设备名称</title><value>select id 编号, name 名称, speccode 规格 from T_Dev_Master where state = 0 and (name like ''%{QELHISV3}%'' or pinyin like ''{QELHISV3}%'' or wb like ''{QELHISV3}%'') order by code</value></sql>', 1);

-- The ledger's columns (stateid and the ids hidden).
insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('T_Dev_Detail', 'T_Dev_Detail', 1, 10, 'id', 'bigint', '', '0', '', '', '',
   '编号', '-1', '', '', '', '1', '', '', 10, '编号', '1', '0', '-1'),
  ('T_Dev_Detail', 'T_Dev_Detail', 2, 20, 'code', 'varchar', '20', '70', '', '', '',
   '设备编码', '2', '', '', '', '0', '', '', 20, '设备编码', '0', '70', '2'),
  ('T_Dev_Detail', 'T_Dev_Detail', 3, 30, 'name', 'nvarchar', '100', '120', '', '', '',
   '设备名称', '2', '', '', '', '0', '', '', 30, '设备名称', '0', '120', '2'),
  ('T_Dev_Detail', 'T_Dev_Detail', 4, 40, 'speccode', 'nvarchar', '200', '100', '', '', '',
   '规格', '2', '', '', '', '0', '', '', 40, '规格', '0', '100', '2'),
  ('T_Dev_Detail', 'T_Dev_Detail', 5, 50, 'unitname', 'nvarchar', '100', '50', '', '', '',
   '单位', '2', '', '', '', '0', '', '', 50, '单位', '0', '50', '2'),
  ('T_Dev_Detail', 'T_Dev_Detail', 6, 60, 'machinecode', 'varchar', '30', '100', '', '', '',
   '机器编码', '2', '', '', '', '0', '', '', 60, '机器编码', '0', '100', '2'),
  ('T_Dev_Detail', 'T_Dev_Detail', 7, 70, 'cprice', 'money', '', '90', '2', '', '',
   '采购金额', '2', '', '', '', '2', '', '', 70, '采购金额', '2', '90', '2'),
  ('T_Dev_Detail', 'T_Dev_Detail', 8, 80, 'purchasetime', 'datetime', '', '150', '', '', '',
   '购置时间', '2', '', '', '', '0', '', '', 80, '购置时间', '0', '150', '2'),
  ('T_Dev_Detail', 'T_Dev_Detail', 9, 90, 'deptid', 'varchar', '20', '0', '', '', '',
   '保管科室编码', '-1', '', '', '', '0', '', '', 90, '保管科室编码', '0', '0', '-1'),
  ('T_Dev_Detail', 'T_Dev_Detail', 10, 100, 'deptname', 'nvarchar', '50', '90', '', '', '',
   '保管科室', '2', '', '', '', '0', '', '', 100, '保管科室', '0', '90', '2'),
  ('T_Dev_Detail', 'T_Dev_Detail', 11, 110, 'keeperid', 'varchar', '20', '0', '', '', '',
   '保管人编码', '-1', '', '', '', '0', '', '', 110, '保管人编码', '0', '0', '-1'),
  ('T_Dev_Detail', 'T_Dev_Detail', 12, 120, 'keepername', 'nvarchar', '50', '80', '', '', '',
   '保管人', '2', '', '', '', '0', '', '', 120, '保管人', '0', '80', '2'),
  ('T_Dev_Detail', 'T_Dev_Detail', 13, 130, 'purchasername', 'nvarchar', '50', '80', '', '', '',
   '购买人员', '2', '', '', '', '0', '', '', 130, '购买人员', '0', '80', '2'),
  ('T_Dev_Detail', 'T_Dev_Detail', 14, 140, 'state', 'varchar', '10', '60', '', '', '',
   '状态', '2', '', '', '', '1', '', '', 140, '状态', '1', '60', '2'),
  ('T_Dev_Detail', 'T_Dev_Detail', 15, 150, 'stateid', 'int', '', '0', '', '', '',
   '状态编码', '-1', '', '', '', '0', '', '', 150, '状态编码', '0', '0', '-1'),
  ('T_Dev_Detail', 'T_Dev_Detail', 16, 160, 'devid', 'bigint', '', '0', '', '', '',
   '设备编号', '-1', '', '', '', '0', '', '', 160, '设备编号', '0', '0', '-1');

-- Print styles: the catalogue's and the ledger's list, each fed by one data source that
-- takes the list's state and search text.
insert or ignore into t_sys_app_master(id, appcode, code, name, printName, DictPCode, DetailPCode,
    DetailIDList, type, orderno) values
  ('fDevMasterViewPrint_1', 'fDevMasterViewPrint', '1', '设备目录', '设备目录.fr3', '',
   'fDevMasterViewPrintSql', '', 0, 1),
  ('fDevPurchViewPrint_1', 'fDevPurchViewPrint', '1', '设备台账', '设备台账.fr3', '',
   'fDevPurchViewPrintSql', '', 0, 1);
insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('fDevMasterViewPrintSql_1', '1', 'fDevMasterViewPrintSql', '设备目录',
   '<sql><title>设备目录</title><value>select m.code 编码, m.name 名称, m.speccode 规格, u.name 单位, c.name 分类 from T_Dev_Master m left join T_Bas_code_detail u on u.classid = 7 and u.code = m.unit left join T_Bas_code_detail c on c.classid = 1088 and c.code = m.classcode where m.state = #state#</value><dynamic prepend="and"><param property="condition!=@null">(m.code like ''#condition#%'' or m.name like ''%#condition#%'' or m.pinyin like ''#condition#%'' or m.wb like ''#condition#%'')</param></dynamic><value> order by m.code</value></sql>', 1),
  ('fDevPurchViewPrintSql_1', '1', 'fDevPurchViewPrintSql', '设备台账',
   '<sql><title>设备台账</title><value>select d.code 编码, m.name 名称, m.speccode 规格, t.name 保管科室, k.name 保管人, d.cprice 金额, case d.state when 0 then ''空闲'' when 1 then ''占用'' when 2 then ''故障'' when 3 then ''维修'' when 4 then ''报废'' else '''' end 状态 from T_Dev_Detail d left join T_Dev_Master m on m.id = d.devid left join T_Bas_Dept t on t.id = d.deptid left join T_Bas_Personnel_Files k on k.id = d.keeperid where (#state# = 5 or d.state = #state#)</value><dynamic prepend="and"><param property="deptid!=@null">d.deptid = #deptid#</param></dynamic><dynamic prepend="and"><param property="condition!=@null">(d.code like ''#condition#%'' or m.name like ''%#condition#%'' or m.pinyin like ''#condition#%'' or d.machinecode like ''#condition#%'')</param></dynamic><value> order by d.id</value></sql>', 1);

-- The ledger's window, its buttons and the dialog's add buttons, for the administrator and
-- the demo user.
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag)
  select r.roleid, p.id, 1
  from t_sys_privilege p, (select 1 roleid union all select 3) r
  where p.id between 81902000 and 81902999;
