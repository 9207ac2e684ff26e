-- The equipment orders: turnover (T_Dev_Turnover), repair (T_Dev_Repair) and scrap
-- (T_Dev_Scrap), one row per asset line of an order sharing the order number in code;
-- state 0 draft (repair: under repair), 1 audited (repair: received), 2 deleted. Their
-- number codes, line searches, lists, modify and receive templates, named lookups, column
-- dictionaries, print styles, privileges, and a draft and a finished order of each kind
-- over the ledger's demo assets.

create table if not exists T_Dev_Turnover (
  id integer primary key autoincrement,
  code varchar(30) collate QELCI not null,
  assetid bigint not null,
  outdeptid varchar(20),
  outid varchar(20),
  indeptid varchar(20),
  inid varchar(20),
  turnoverdate datetime,
  opterid varchar(20),
  optdate datetime,
  keeperid varchar(20),
  state int not null default 0,
  comfirmerid varchar(20),
  comfirmtime datetime,
  delid varchar(20),
  deltime datetime
);
alter table T_Dev_Turnover add column outdeptid varchar(20);
alter table T_Dev_Turnover add column outid varchar(20);
alter table T_Dev_Turnover add column indeptid varchar(20);
alter table T_Dev_Turnover add column inid varchar(20);
alter table T_Dev_Turnover add column turnoverdate datetime;
alter table T_Dev_Turnover add column opterid varchar(20);
alter table T_Dev_Turnover add column optdate datetime;
alter table T_Dev_Turnover add column keeperid varchar(20);
alter table T_Dev_Turnover add column state int not null default 0;
alter table T_Dev_Turnover add column comfirmerid varchar(20);
alter table T_Dev_Turnover add column comfirmtime datetime;
alter table T_Dev_Turnover add column delid varchar(20);
alter table T_Dev_Turnover add column deltime datetime;
create index if not exists ix_dev_turnover_code on T_Dev_Turnover(code collate QELCI);
create index if not exists ix_dev_turnover_state on T_Dev_Turnover(state, optdate);

create table if not exists T_Dev_Repair (
  id integer primary key autoincrement,
  code varchar(30) collate QELCI not null,
  assetid bigint not null,
  repairdept varchar(20),
  keeperid varchar(20),
  repairer nvarchar(50),
  repairtime datetime,
  repairunit nvarchar(100),
  repairfee money,
  telno bigint,
  repairperiod nvarchar(50),
  repairnotes nvarchar(200),
  opterid varchar(20),
  optdate datetime,
  state int not null default 0,
  type varchar(20),
  backdeptid varchar(20),
  backerid varchar(20),
  receivenotes nvarchar(2000),
  realamt money,
  delid varchar(20),
  deltime datetime
);
alter table T_Dev_Repair add column repairdept varchar(20);
alter table T_Dev_Repair add column keeperid varchar(20);
alter table T_Dev_Repair add column repairer nvarchar(50);
alter table T_Dev_Repair add column repairtime datetime;
alter table T_Dev_Repair add column repairunit nvarchar(100);
alter table T_Dev_Repair add column repairfee money;
alter table T_Dev_Repair add column telno bigint;
alter table T_Dev_Repair add column repairperiod nvarchar(50);
alter table T_Dev_Repair add column repairnotes nvarchar(200);
alter table T_Dev_Repair add column opterid varchar(20);
alter table T_Dev_Repair add column optdate datetime;
alter table T_Dev_Repair add column state int not null default 0;
alter table T_Dev_Repair add column type varchar(20);
alter table T_Dev_Repair add column backdeptid varchar(20);
alter table T_Dev_Repair add column backerid varchar(20);
alter table T_Dev_Repair add column receivenotes nvarchar(2000);
alter table T_Dev_Repair add column realamt money;
alter table T_Dev_Repair add column delid varchar(20);
alter table T_Dev_Repair add column deltime datetime;
create index if not exists ix_dev_repair_code on T_Dev_Repair(code collate QELCI);
create index if not exists ix_dev_repair_state on T_Dev_Repair(state, optdate);

create table if not exists T_Dev_Scrap (
  id integer primary key autoincrement,
  code varchar(30) collate QELCI not null,
  assetid bigint not null,
  scraptype varchar(20),
  opterid varchar(20),
  optertime datetime,
  reason nvarchar(100),
  depreciationamt varchar(20),
  recoveramt varchar(20),
  state int not null default 0,
  confirmerid varchar(20),
  confirmdate datetime,
  delid varchar(20),
  deltime datetime
);
alter table T_Dev_Scrap add column scraptype varchar(20);
alter table T_Dev_Scrap add column opterid varchar(20);
alter table T_Dev_Scrap add column optertime datetime;
alter table T_Dev_Scrap add column reason nvarchar(100);
alter table T_Dev_Scrap add column depreciationamt varchar(20);
alter table T_Dev_Scrap add column recoveramt varchar(20);
alter table T_Dev_Scrap add column state int not null default 0;
alter table T_Dev_Scrap add column confirmerid varchar(20);
alter table T_Dev_Scrap add column confirmdate datetime;
alter table T_Dev_Scrap add column delid varchar(20);
alter table T_Dev_Scrap add column deltime datetime;
create index if not exists ix_dev_scrap_code on T_Dev_Scrap(code collate QELCI);
create index if not exists ix_dev_scrap_state on T_Dev_Scrap(state, optertime);

insert or ignore into t_sys_ListCode(appCode, name, prefix, noLength) values
  ('8190301', '设备调配单号', 'DP', 4), ('8190401', '设备维修单号', 'WX', 4),
  ('8190501', '设备报废单号', 'BF', 4);

-- Receive types of a repair (class 1121: 0 back idle, 1 fault, others stay in repair) and
-- the destinations of a scrapped asset (class 1122).
insert or ignore into t_bas_code_class(id, name, pid, type, orderno) values
  (1121, '维修接收类型', 0, 1, 1121), (1122, '资产去向', 0, 1, 1122);
insert into T_Bas_code_detail(classid, code, name, orderno, state)
  select * from (values (1121, '0', '已修复', 1, 0), (1121, '1', '故障', 2, 0),
    (1121, '2', '返厂', 3, 0), (1122, '1', '变卖', 1, 0), (1122, '2', '捐赠', 2, 0),
    (1122, '3', '销毁', 3, 0)) v
  where not exists (select 1 from T_Bas_code_detail c where c.classid = v.column1
    and c.code = v.column2);

-- Templates. Typed search texts arrive quoted inside the literals; department ids as parsed
-- numbers; order numbers only inside literals.
insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('TfDevTurnoverSearch_sgsearch', 'sgsearch', 'TfDevTurnoverSearch', '调配设备检索',
   '<sql><title>调配设备检索</title><value>select d.id 资产id, d.code 设备编号, m.name 设备名称, m.speccode 规格, t.name 保管科室 from T_Dev_Detail d left join T_Dev_Master m on m.id = d.devid left join T_Bas_Dept t on t.id = d.deptid where d.state = 0</value><dynamic prepend="and"><param property="deptid!=@null">d.deptid = #deptid#</param></dynamic><value> and (d.code like ''#condition#%'' or m.name like ''%#condition#%'' or m.pinyin like ''#condition#%'') order by d.id</value></sql>', 1),
  ('TfDevTurnoverkeeperid_sgsearch', 'sgsearch', 'TfDevTurnoverkeeperid', '保管人检索',
   '<sql><title>保管人检索</title><value>select id 保管人id, name 保管人 from V_BAS_Personnel_Files where state = 0</value><dynamic prepend="and"><param property="deptid!=@null">deptid = #deptid#</param></dynamic><value> and name like ''%#condition#%'' order by code</value></sql>', 1),
  ('TfDevTurnoverView_sg1', 'sg1', 'TfDevTurnoverView', '设备调配',
   '<sql><title>设备调配</title><value>select t.code, max(t.outdeptid) outdeptid, max(o.name) outdeptname, max(t.indeptid) indeptid, max(i.name) indeptname, max(p.name) optername, max(t.optdate) optdate, count(*) lines from T_Dev_Turnover t left join T_Bas_Dept o on o.id = t.outdeptid left join T_Bas_Dept i on i.id = t.indeptid left join T_Bas_Personnel_Files p on p.id = t.opterid where t.state = #state# and t.optdate between ''#begindate#'' and ''#enddate#''</value><dynamic prepend="and"><param property="outdeptid!=@null">t.outdeptid = #outdeptid#</param></dynamic><dynamic prepend="and"><param property="indeptid!=@null">t.indeptid = #indeptid#</param></dynamic><dynamic prepend="and"><param property="condition!=@null">t.code like ''%#condition#%''</param></dynamic><value> group by t.code order by max(t.optdate) desc, t.code desc</value></sql>', 1),
  ('TfDevTurnoverView2_sg2', 'sg2', 'TfDevTurnoverView2', '设备调配明细',
   '<sql><title>设备调配明细</title><value>select t.assetid, d.code bcode, m.name devname, t.keeperid akeeperid, k.name keepername, t.indeptid, case d.state when 0 then ''空闲'' when 1 then ''占用'' when 2 then ''故障'' when 3 then ''维修'' when 4 then ''报废'' else '''' end state from T_Dev_Turnover t left join T_Dev_Detail d on d.id = t.assetid left join T_Dev_Master m on m.id = d.devid left join T_Bas_Personnel_Files k on k.id = t.keeperid where t.code = ''#code#'' and t.state in (0, 1) order by t.id</value></sql>', 1),
  ('TfDevTurnoverViewModifysg_fm', 'fm', 'TfDevTurnoverViewModifysg', '调配信息',
   '<sql><title>调配信息</title><value>select t.assetid 资产id, d.code 设备编号, m.name 设备名称, k.name 保管人, t.keeperid 保管人id from T_Dev_Turnover t left join T_Dev_Detail d on d.id = t.assetid left join T_Dev_Master m on m.id = d.devid left join T_Bas_Personnel_Files k on k.id = t.keeperid where t.code = ''#code#'' and t.state in (0, 1) order by t.id</value></sql>', 1),
  ('TfDevTurnoverViewuse_fm', 'fm', 'TfDevTurnoverViewuse', '调配设备',
   '<sql><title>调配设备</title><value>select d.id 资产id, d.code 设备编号, m.name 设备名称 from T_Dev_Detail d left join T_Dev_Master m on m.id = d.devid where d.id = #assetid#</value></sql>', 1),
  ('TfDevRepairSearch_sgsearch', 'sgsearch', 'TfDevRepairSearch', '维修设备检索',
   '<sql><title>维修设备检索</title><value>select d.id 资产id, d.code 设备编号, d.code code, m.name 设备名称, d.keeperid 保管人id, m.speccode 规格 from T_Dev_Detail d left join T_Dev_Master m on m.id = d.devid where d.state = 0</value><dynamic prepend="and"><param property="deptid!=@null">d.deptid = #deptid#</param></dynamic><value> and (d.code like ''#condition#%'' or m.name like ''%#condition#%'' or m.pinyin like ''#condition#%'') order by d.id</value></sql>', 1),
  ('TfDevrepairer_sgsearch', 'sgsearch', 'TfDevrepairer', '送修人员检索',
   '<sql><title>送修人员检索</title><value>select id, name 送修人员 from V_BAS_Personnel_Files where state = 0</value><dynamic prepend="and"><param property="deptid!=@null">deptid = #deptid#</param></dynamic><value> and name like ''%#condition#%'' order by code</value></sql>', 1),
  ('fDevRepairView_sg1', 'sg1', 'fDevRepairView', '设备维修',
   '<sql><title>设备维修</title><value>select r.code, max(r.repairdept) repairdept, max(o.name) repairdeptname, max(r.backdeptid) backdeptid, max(b.name) backdeptname, max(r.repairnotes) repairnotes, max(p.name) optername, max(r.optdate) optdate from T_Dev_Repair r left join T_Bas_Dept o on o.id = r.repairdept left join T_Bas_Dept b on b.id = r.backdeptid left join T_Bas_Personnel_Files p on p.id = r.opterid where r.state = #state# and r.optdate between ''#begindate#'' and ''#enddate#''</value><dynamic prepend="and"><param property="repairdept!=@null">r.repairdept = #repairdept#</param></dynamic><dynamic prepend="and"><param property="backdeptid!=@null">r.backdeptid = #backdeptid#</param></dynamic><dynamic prepend="and"><param property="condition!=@null">r.code like ''%#condition#%''</param></dynamic><value> group by r.code order by max(r.optdate) desc, r.code desc</value></sql>', 1),
  ('fDevRepairView2_sg2', 'sg2', 'fDevRepairView2', '设备维修明细',
   '<sql><title>设备维修明细</title><value>select r.assetid, d.code bcode, m.name devname, r.repairer, r.repairfee, r.repairunit, c.name typename, k.name backername, r.realamt, case d.state when 0 then ''空闲'' when 1 then ''占用'' when 2 then ''故障'' when 3 then ''维修'' when 4 then ''报废'' else '''' end state from T_Dev_Repair r left join T_Dev_Detail d on d.id = r.assetid left join T_Dev_Master m on m.id = d.devid left join T_Bas_code_detail c on c.classid = 1121 and c.code = r.type left join T_Bas_Personnel_Files k on k.id = r.backerid where r.code = ''#code#'' and r.state in (0, 1) order by r.id</value></sql>', 1),
  ('fDevRepairRecieve_fm', 'fm', 'fDevRepairRecieve', '接收信息',
   '<sql><title>接收信息</title><value>select m.name devname, r.assetid id, '''' typecode, '''' type, r.repairdept, r.keeperid akeeperrid, r.repairfee realamt from T_Dev_Repair r left join T_Dev_Detail d on d.id = r.assetid left join T_Dev_Master m on m.id = d.devid where r.code = ''#code#'' and r.state = 0 order by r.id</value></sql>', 1),
  ('TfDevtype_sgsearch', 'sgsearch', 'TfDevtype', '接收类型',
   '<sql><title>接收类型</title><value>select code typecode, name type from T_Bas_code_detail where classid = 1121 and state = 0 order by orderno</value></sql>', 1),
  ('TfDevScrapSearch_sgsearch', 'sgsearch', 'TfDevScrapSearch', '报废设备检索',
   '<sql><title>报废设备检索</title><value>select d.id 资产id, d.code 设备编号, m.name 设备名称, d.keeperid keeperid, d.value 折旧后余额, m.speccode 规格 from T_Dev_Detail d left join T_Dev_Master m on m.id = d.devid where d.state = 0 and (d.code like ''#condition#%'' or m.name like ''%#condition#%'' or m.pinyin like ''#condition#%'') order by d.id</value></sql>', 1),
  ('TfDevscraptypeSearch_sgsearch', 'sgsearch', 'TfDevscraptypeSearch', '资产去向',
   '<sql><title>资产去向</title><value>select code 资产去向id, name 资产去向 from T_Bas_code_detail where classid = 1122 and state = 0 order by orderno</value></sql>', 1),
  ('fDevScrapView_sg1', 'sg1', 'fDevScrapView', '设备报废',
   '<sql><title>设备报废</title><value>select s.code acode, max(s.reason) reason, max(p.name) optername, max(s.optertime) optertime, count(*) lines from T_Dev_Scrap s left join T_Bas_Personnel_Files p on p.id = s.opterid where s.state = #state# and s.optertime between ''#begindate#'' and ''#enddate#''</value><dynamic prepend="and"><param property="condition!=@null">s.code like ''%#condition#%''</param></dynamic><value> group by s.code order by max(s.optertime) desc, s.code desc</value></sql>', 1),
  ('fDevScrapView2_sg2', 'sg2', 'fDevScrapView2', '设备报废明细',
   '<sql><title>设备报废明细</title><value>select s.assetid, d.code bcode, m.name devname, c.name scrapname, s.depreciationamt, s.recoveramt, case d.state when 0 then ''空闲'' when 1 then ''占用'' when 2 then ''故障'' when 3 then ''维修'' when 4 then ''报废'' else '''' end state from T_Dev_Scrap s left join T_Dev_Detail d on d.id = s.assetid left join T_Dev_Master m on m.id = d.devid left join T_Bas_code_detail c on c.classid = 1122 and c.code = s.scraptype where s.code = ''#code#'' and s.state in (0, 1) order by s.id</value></sql>', 1),
  ('TfDevScrapViewModify_fm', 'fm', 'TfDevScrapViewModify', '报废信息',
   '<sql><title>报废信息</title><value>select s.assetid 资产id, d.code 设备编号, m.name 设备名称, c.name 资产去向, s.scraptype 资产去向id, s.depreciationamt 折旧后余额, s.recoveramt 实际回收金额, d.keeperid keeperid from T_Dev_Scrap s left join T_Dev_Detail d on d.id = s.assetid left join T_Dev_Master m on m.id = d.devid left join T_Bas_code_detail c on c.classid = 1122 and c.code = s.scraptype where s.code = ''#code#'' and s.state in (0, 1) order by s.id</value></sql>', 1),
  -- Named lookups of the headers and of the list filters (the filters start at "all").
  ('ParamSql_btnoutdept', 'btnoutdept', 'ParamSql', '调出部门',
   '<sql><title>调出部门</title><value>select id 编号, name 名称 from T_Bas_Dept where state = 0 and name like ''%{QELHISV3}%'' order by code</value></sql>', 1),
  ('ParamSql_btnindept', 'btnindept', 'ParamSql', '调入部门',
   '<sql><title>调入部门</title><value>select id 编号, name 名称 from T_Bas_Dept where state = 0 and name like ''%{QELHISV3}%'' order by code</value></sql>', 1),
  ('ParamSql_btnrepairdept', 'btnrepairdept', 'ParamSql', '送修部门',
   '<sql><title>送修部门</title><value>select id 编号, name 名称 from T_Bas_Dept where state = 0 and name like ''%{QELHISV3}%'' order by code</value></sql>', 1),
  ('ParamSql_btnoutdept1', 'btnoutdept1', 'ParamSql', '调出部门',
   '<sql><title>调出部门</title><value>select '''' 编号, ''全部部门'' 名称 union all select id, name from T_Bas_Dept where state = 0 and name like ''%{QELHISV3}%''</value></sql>', 1),
  ('ParamSql_btnindept1', 'btnindept1', 'ParamSql', '调入部门',
   '<sql><title>调入部门</title><value>select '''' 编号, ''全部部门'' 名称 union all select id, name from T_Bas_Dept where state = 0 and name like ''%{QELHISV3}%''</value></sql>', 1),
  ('ParamSql_btnrepairdept1', 'btnrepairdept1', 'ParamSql', '送修部门',
   '<sql><title>送修部门</title><value>select '''' 编号, ''全部科室'' 名称 union all select id, name from T_Bas_Dept where state = 0 and name like ''%{QELHISV3}%''</value></sql>', 1),
  ('ParamSql_btnbackdeptid', 'btnbackdeptid', 'ParamSql', '接收科室',
   '<sql><title>接收科室</title><value>select '''' 编号, ''全部科室'' 名称 union all select id, name from T_Bas_Dept where state = 0 and name like ''%{QELHISV3}%''</value></sql>', 1);

-- Print styles: the turnover list's, and the repair list's, which the scrap list prints with
-- too (its source reads both tables by order number).
insert or ignore into t_sys_app_master(id, appcode, code, name, printName, DictPCode, DetailPCode,
    DetailIDList, type, orderno) values
  ('TfDevTurnoverViewPrint_1', 'TfDevTurnoverViewPrint', '1', '设备调配单', '设备调配单.fr3', '',
   'TfDevTurnoverViewPrintSql', '', 0, 1),
  ('TfDevRepairViewPrint_1', 'TfDevRepairViewPrint', '1', '设备维修单', '设备维修单.fr3', '',
   'TfDevRepairViewPrintSql', '', 0, 1);
insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('TfDevTurnoverViewPrintSql_1', '1', 'TfDevTurnoverViewPrintSql', '设备调配单',
   '<sql><title>设备调配单</title><value>select t.code 单号, d.code 设备编号, m.name 设备名称, o.name 调出部门, i.name 调入部门, k.name 保管人 from T_Dev_Turnover t left join T_Dev_Detail d on d.id = t.assetid left join T_Dev_Master m on m.id = d.devid left join T_Bas_Dept o on o.id = t.outdeptid left join T_Bas_Dept i on i.id = t.indeptid left join T_Bas_Personnel_Files k on k.id = t.keeperid where t.code = ''#code#'' and t.state = #state# order by t.id</value></sql>', 1),
  ('TfDevRepairViewPrintSql_1', '1', 'TfDevRepairViewPrintSql', '设备维修单',
   '<sql><title>设备维修单</title><value>select r.code 单号, d.code 设备编号, m.name 设备名称, r.repairnotes 摘要, r.repairfee 金额 from T_Dev_Repair r left join T_Dev_Detail d on d.id = r.assetid left join T_Dev_Master m on m.id = d.devid where r.code = ''#code#'' and r.state = #state# union all select s.code, d.code, m.name, s.reason, s.recoveramt from T_Dev_Scrap s left join T_Dev_Detail d on d.id = s.assetid left join T_Dev_Master m on m.id = d.devid where s.code = ''#code#'' and s.state = #state#</value></sql>', 1);

-- The three order lists, their buttons and the dialogs' buttons; granted to the
-- administrator and the demo user.
insert or ignore into t_sys_privilege(id, code, name, parentid, pcode, appcode, orderno, type) values
  (81903000, 81903000, '设备调配', 81900000, 81900000, 'DEV', 85, 1),
  (81903001, 81903001, '调配新增', 81903000, 81903000, 'DEV', 86, 2),
  (81903002, 81903002, '调配修改', 81903000, 81903000, 'DEV', 87, 2),
  (81903003, 81903003, '调配删除', 81903000, 81903000, 'DEV', 88, 2),
  (81903004, 81903004, '调配审核', 81903000, 81903000, 'DEV', 89, 2),
  (81903005, 81903005, '调配保存', 81903000, 81903000, 'DEV', 90, 2),
  (81903006, 81903006, '调配导出', 81903000, 81903000, 'DEV', 91, 2),
  (81903007, 81903007, '调配打印', 81903000, 81903000, 'DEV', 92, 2),
  (81903008, 81903008, '调配刷新', 81903000, 81903000, 'DEV', 93, 2),
  (81903009, 81903009, '调配显示列', 81903000, 81903000, 'DEV', 94, 2),
  (81903010, 81903010, '调配调用', 81903000, 81903000, 'DEV', 95, 2),
  (81903011, 81903011, '调配设备', 81903000, 81903000, 'DEV', 96, 2),
  (81904000, 81904000, '设备维修', 81900000, 81900000, 'DEV', 97, 1),
  (81904001, 81904001, '维修新增', 81904000, 81904000, 'DEV', 98, 2),
  (81904002, 81904002, '维修修改', 81904000, 81904000, 'DEV', 99, 2),
  (81904003, 81904003, '维修删除', 81904000, 81904000, 'DEV', 100, 2),
  (81904004, 81904004, '维修接收', 81904000, 81904000, 'DEV', 101, 2),
  (81904005, 81904005, '维修保存', 81904000, 81904000, 'DEV', 102, 2),
  (81904006, 81904006, '维修导出', 81904000, 81904000, 'DEV', 103, 2),
  (81904007, 81904007, '维修打印', 81904000, 81904000, 'DEV', 104, 2),
  (81904008, 81904008, '维修刷新', 81904000, 81904000, 'DEV', 105, 2),
  (81904009, 81904009, '维修显示列', 81904000, 81904000, 'DEV', 106, 2),
  (81905000, 81905000, '设备报废', 81900000, 81900000, 'DEV', 107, 1),
  (81905001, 81905001, '报废新增', 81905000, 81905000, 'DEV', 108, 2),
  (81905002, 81905002, '报废修改', 81905000, 81905000, 'DEV', 109, 2),
  (81905003, 81905003, '报废删除', 81905000, 81905000, 'DEV', 110, 2),
  (81905004, 81905004, '报废审核', 81905000, 81905000, 'DEV', 111, 2),
  (81905005, 81905005, '报废保存', 81905000, 81905000, 'DEV', 112, 2),
  (81905006, 81905006, '报废导出', 81905000, 81905000, 'DEV', 113, 2),
  (81905007, 81905007, '报废打印', 81905000, 81905000, 'DEV', 114, 2),
  (81905008, 81905008, '报废刷新', 81905000, 81905000, 'DEV', 115, 2),
  (81905009, 81905009, '报废显示列', 81905000, 81905000, 'DEV', 116, 2);
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag)
  select r.roleid, p.id, 1
  from t_sys_privilege p, (select 1 roleid union all select 3) r
  where p.id between 81903000 and 81905999;

-- A draft and a finished order of each kind (the finished ones left their assets as the
-- ledger's demo rows show them: 7 occupied, 11 idle, 5 scrapped; 4 is in repair).
insert or ignore into T_Dev_Turnover(id, code, assetid, outdeptid, outid, indeptid, inid,
    turnoverdate, opterid, optdate, keeperid, state, comfirmerid, comfirmtime) values
  (1, 'DP0001', 1, '1', '1', '3', '1', datetime('now', 'localtime'), '1',
   datetime('now', 'localtime'), '811', 0, null, null),
  (2, 'DP0001', 16, '1', '1', '3', '1', datetime('now', 'localtime'), '1',
   datetime('now', 'localtime'), '812', 0, null, null),
  (3, 'DP0002', 7, '2', '1', '1', '1', datetime('now', 'localtime'), '1',
   datetime('now', 'localtime'), '813', 1, '1', datetime('now', 'localtime'));
insert or ignore into T_Dev_Repair(id, code, assetid, repairdept, keeperid, repairer, repairtime,
    repairunit, repairfee, telno, repairperiod, repairnotes, opterid, optdate, state, type,
    backdeptid, backerid, receivenotes, realamt) values
  (1, 'WX0001', 4, '1', '813', '张师傅', datetime('now', 'localtime'), '维修中心', 200,
   13800000000, '3天', '屏幕不亮', '1', datetime('now', 'localtime'), 0, null, null, null, null,
   null),
  (2, 'WX0002', 11, '2', '814', '张师傅', datetime('now', 'localtime'), '维修中心', 150,
   13800000000, '1天', '开机报错', '1', datetime('now', 'localtime'), 1, '0', '2', '814',
   '已修好', 150);
insert or ignore into T_Dev_Scrap(id, code, assetid, scraptype, opterid, optertime, reason,
    depreciationamt, recoveramt, state, confirmerid, confirmdate) values
  (1, 'BF0001', 21, '1', '1', datetime('now', 'localtime'), '老化', '100', '50', 0, null, null),
  (2, 'BF0002', 5, '3', '1', datetime('now', 'localtime'), '损坏', '0', '0', 1, '1',
   datetime('now', 'localtime'));

-- Column dictionaries of the order grids (search columns carry a placeholder query; the
-- windows give each search its own).
insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('T_Dev_Detailsearch', 'T_Dev_Detailsearch', 1, 10, '资产id', 'bigint', '', '0', '', '', '', '资产id', '-1', '', '', '', '0', '', '', 10, '资产id', '0', '0', '-1'),
  ('T_Dev_Detailsearch', 'T_Dev_Detailsearch', 2, 20, '设备编号', 'varchar', '', '80', '', '', '', '设备编号', '2', '', '', '', '0', '', '', 20, '设备编号', '0', '80', '2'),
  ('T_Dev_Detailsearch', 'T_Dev_Detailsearch', 3, 30, '设备名称', 'nvarchar', '', '160', '', '', '', '设备名称', '1', 'select 1 where 1 = 0', '', '', '0', '', '', 30, '设备名称', '0', '160', '1'),
  ('T_Dev_Detailsearch', 'T_Dev_Detailsearch', 4, 40, '保管人', 'nvarchar', '', '100', '', '', '', '保管人', '1', 'select 1 where 1 = 0', '', '', '0', '', '', 40, '保管人', '0', '100', '1'),
  ('T_Dev_Detailsearch', 'T_Dev_Detailsearch', 5, 50, '保管人id', 'varchar', '', '0', '', '', '', '保管人id', '-1', '', '', '', '0', '', '', 50, '保管人id', '0', '0', '-1'),
  ('T_Dev_Repair3', 'T_Dev_Repair3', 1, 10, '资产id', 'bigint', '', '0', '', '', '', '资产id', '-1', '', '', '', '0', '', '', 10, '资产id', '0', '0', '-1'),
  ('T_Dev_Repair3', 'T_Dev_Repair3', 2, 20, '设备编号', 'varchar', '', '80', '', '', '', '设备编号', '2', '', '', '', '0', '', '', 20, '设备编号', '0', '80', '2'),
  ('T_Dev_Repair3', 'T_Dev_Repair3', 3, 30, 'code', 'varchar', '', '0', '', '', '', 'code', '-1', '', '', '', '0', '', '', 30, 'code', '0', '0', '-1'),
  ('T_Dev_Repair3', 'T_Dev_Repair3', 4, 40, '设备名称', 'nvarchar', '', '150', '', '', '', '设备名称', '1', 'select 1 where 1 = 0', '', '', '0', '', '', 40, '设备名称', '0', '150', '1'),
  ('T_Dev_Repair3', 'T_Dev_Repair3', 5, 50, '保管人id', 'varchar', '', '0', '', '', '', '保管人id', '-1', '', '', '', '0', '', '', 50, '保管人id', '0', '0', '-1'),
  ('T_Dev_Repair3', 'T_Dev_Repair3', 6, 60, '送修人员', 'nvarchar', '', '80', '', '', '', '送修人员', '1', '', '', '', '0', '', '', 60, '送修人员', '0', '80', '1'),
  ('T_Dev_Repair3', 'T_Dev_Repair3', 7, 70, '维修人员', 'nvarchar', '', '80', '', '', '', '维修人员', '1', '', '', '', '0', '', '', 70, '维修人员', '0', '80', '1'),
  ('T_Dev_Repair3', 'T_Dev_Repair3', 8, 80, '维修费用', 'money', '', '80', '', '', '', '维修费用', '1', '', '', '', '2', '', '', 80, '维修费用', '2', '80', '1'),
  ('T_Dev_Repair3', 'T_Dev_Repair3', 9, 90, '维修电话', 'int', '', '100', '', '', '', '维修电话', '1', '', '', '', '0', '', '', 90, '维修电话', '0', '100', '1'),
  ('T_Dev_Repair3', 'T_Dev_Repair3', 10, 100, '维修单位', 'nvarchar', '', '120', '', '', '', '维修单位', '1', '', '', '', '0', '', '', 100, '维修单位', '0', '120', '1'),
  ('T_Dev_Repair3', 'T_Dev_Repair3', 11, 110, '维修耗时', 'nvarchar', '', '80', '', '', '', '维修耗时', '1', '', '', '', '0', '', '', 110, '维修耗时', '0', '80', '1'),
  ('T_Dev_Scrap_sg', 'T_Dev_Scrap_sg', 1, 10, '资产id', 'bigint', '', '0', '', '', '', '资产id', '-1', '', '', '', '0', '', '', 10, '资产id', '0', '0', '-1'),
  ('T_Dev_Scrap_sg', 'T_Dev_Scrap_sg', 2, 20, '设备编号', 'varchar', '', '80', '', '', '', '设备编号', '2', '', '', '', '0', '', '', 20, '设备编号', '0', '80', '2'),
  ('T_Dev_Scrap_sg', 'T_Dev_Scrap_sg', 3, 30, '设备名称', 'nvarchar', '', '150', '', '', '', '设备名称', '1', 'select 1 where 1 = 0', '', '', '0', '', '', 30, '设备名称', '0', '150', '1'),
  ('T_Dev_Scrap_sg', 'T_Dev_Scrap_sg', 4, 40, '资产去向', 'nvarchar', '', '100', '', '', '', '资产去向', '1', 'select 1 where 1 = 0', '', '', '0', '', '', 40, '资产去向', '0', '100', '1'),
  ('T_Dev_Scrap_sg', 'T_Dev_Scrap_sg', 5, 50, '资产去向id', 'varchar', '', '0', '', '', '', '资产去向id', '-1', '', '', '', '0', '', '', 50, '资产去向id', '0', '0', '-1'),
  ('T_Dev_Scrap_sg', 'T_Dev_Scrap_sg', 6, 60, '折旧后余额', 'varchar', '', '90', '', '', '', '折旧后余额', '1', '', '', '', '0', '', '', 60, '折旧后余额', '0', '90', '1'),
  ('T_Dev_Scrap_sg', 'T_Dev_Scrap_sg', 7, 70, '实际回收金额', 'varchar', '', '100', '', '', '', '实际回收金额', '1', '', '', '', '0', '', '', 70, '实际回收金额', '0', '100', '1'),
  ('T_Dev_Scrap_sg', 'T_Dev_Scrap_sg', 8, 80, 'keeperid', 'varchar', '', '0', '', '', '', 'keeperid', '-1', '', '', '', '0', '', '', 80, 'keeperid', '0', '0', '-1'),
  ('T_Dev_Turnover', 'T_Dev_Turnover', 1, 10, 'code', 'varchar', '', '140', '', '', '', '调配单号', '2', '', '', '', '0', '', '', 10, '调配单号', '0', '140', '2'),
  ('T_Dev_Turnover', 'T_Dev_Turnover', 2, 20, 'outdeptname', 'nvarchar', '', '100', '', '', '', '调出部门', '2', '', '', '', '0', '', '', 20, '调出部门', '0', '100', '2'),
  ('T_Dev_Turnover', 'T_Dev_Turnover', 3, 30, 'indeptname', 'nvarchar', '', '100', '', '', '', '调入部门', '2', '', '', '', '0', '', '', 30, '调入部门', '0', '100', '2'),
  ('T_Dev_Turnover', 'T_Dev_Turnover', 4, 40, 'optername', 'nvarchar', '', '80', '', '', '', '操作员', '2', '', '', '', '0', '', '', 40, '操作员', '0', '80', '2'),
  ('T_Dev_Turnover', 'T_Dev_Turnover', 5, 50, 'optdate', 'datetime', '', '150', '', '', '', '调配时间', '2', '', '', '', '0', '', '', 50, '调配时间', '0', '150', '2'),
  ('T_Dev_Turnover', 'T_Dev_Turnover', 6, 60, 'lines', 'int', '', '60', '', '', '', '设备数', '2', '', '', '', '0', '', '', 60, '设备数', '0', '60', '2'),
  ('T_Dev_Turnover2', 'T_Dev_Turnover2', 1, 10, 'assetid', 'bigint', '', '0', '', '', '', '资产id', '-1', '', '', '', '0', '', '', 10, '资产id', '0', '0', '-1'),
  ('T_Dev_Turnover2', 'T_Dev_Turnover2', 2, 20, 'bcode', 'varchar', '', '80', '', '', '', '设备编号', '2', '', '', '', '0', '', '', 20, '设备编号', '0', '80', '2'),
  ('T_Dev_Turnover2', 'T_Dev_Turnover2', 3, 30, 'devname', 'nvarchar', '', '150', '', '', '', '设备名称', '2', '', '', '', '0', '', '', 30, '设备名称', '0', '150', '2'),
  ('T_Dev_Turnover2', 'T_Dev_Turnover2', 4, 40, 'akeeperid', 'varchar', '', '0', '', '', '', '保管人id', '-1', '', '', '', '0', '', '', 40, '保管人id', '0', '0', '-1'),
  ('T_Dev_Turnover2', 'T_Dev_Turnover2', 5, 50, 'keepername', 'nvarchar', '', '80', '', '', '', '保管人', '2', '', '', '', '0', '', '', 50, '保管人', '0', '80', '2'),
  ('T_Dev_Turnover2', 'T_Dev_Turnover2', 6, 60, 'indeptid', 'varchar', '', '0', '', '', '', '调入部门id', '-1', '', '', '', '0', '', '', 60, '调入部门id', '0', '0', '-1'),
  ('T_Dev_Turnover2', 'T_Dev_Turnover2', 7, 70, 'state', 'varchar', '', '60', '', '', '', '设备状态', '2', '', '', '', '0', '', '', 70, '设备状态', '0', '60', '2'),
  ('T_Dev_Repair', 'T_Dev_Repair', 1, 10, 'code', 'varchar', '', '140', '', '', '', '维修单号', '2', '', '', '', '0', '', '', 10, '维修单号', '0', '140', '2'),
  ('T_Dev_Repair', 'T_Dev_Repair', 2, 20, 'repairdeptname', 'nvarchar', '', '100', '', '', '', '送修部门', '2', '', '', '', '0', '', '', 20, '送修部门', '0', '100', '2'),
  ('T_Dev_Repair', 'T_Dev_Repair', 3, 30, 'backdeptname', 'nvarchar', '', '100', '', '', '', '接收科室', '2', '', '', '', '0', '', '', 30, '接收科室', '0', '100', '2'),
  ('T_Dev_Repair', 'T_Dev_Repair', 4, 40, 'repairnotes', 'nvarchar', '', '200', '', '', '', '维修摘要', '2', '', '', '', '0', '', '', 40, '维修摘要', '0', '200', '2'),
  ('T_Dev_Repair', 'T_Dev_Repair', 5, 50, 'optername', 'nvarchar', '', '80', '', '', '', '操作员', '2', '', '', '', '0', '', '', 50, '操作员', '0', '80', '2'),
  ('T_Dev_Repair', 'T_Dev_Repair', 6, 60, 'optdate', 'datetime', '', '150', '', '', '', '送修时间', '2', '', '', '', '0', '', '', 60, '送修时间', '0', '150', '2'),
  ('T_Dev_Repair2', 'T_Dev_Repair2', 1, 10, 'assetid', 'bigint', '', '0', '', '', '', '资产id', '-1', '', '', '', '0', '', '', 10, '资产id', '0', '0', '-1'),
  ('T_Dev_Repair2', 'T_Dev_Repair2', 2, 20, 'bcode', 'varchar', '', '80', '', '', '', '设备编号', '2', '', '', '', '0', '', '', 20, '设备编号', '0', '80', '2'),
  ('T_Dev_Repair2', 'T_Dev_Repair2', 3, 30, 'devname', 'nvarchar', '', '150', '', '', '', '设备名称', '2', '', '', '', '0', '', '', 30, '设备名称', '0', '150', '2'),
  ('T_Dev_Repair2', 'T_Dev_Repair2', 4, 40, 'repairer', 'nvarchar', '', '80', '', '', '', '维修人员', '2', '', '', '', '0', '', '', 40, '维修人员', '0', '80', '2'),
  ('T_Dev_Repair2', 'T_Dev_Repair2', 5, 50, 'repairfee', 'money', '', '80', '', '', '', '维修费用', '2', '', '', '', '2', '', '', 50, '维修费用', '2', '80', '2'),
  ('T_Dev_Repair2', 'T_Dev_Repair2', 6, 60, 'repairunit', 'nvarchar', '', '120', '', '', '', '维修单位', '2', '', '', '', '0', '', '', 60, '维修单位', '0', '120', '2'),
  ('T_Dev_Repair2', 'T_Dev_Repair2', 7, 70, 'state', 'varchar', '', '60', '', '', '', '设备状态', '2', '', '', '', '0', '', '', 70, '设备状态', '0', '60', '2'),
  ('T_Dev_Repaired', 'T_Dev_Repaired', 1, 10, 'assetid', 'bigint', '', '0', '', '', '', '资产id', '-1', '', '', '', '0', '', '', 10, '资产id', '0', '0', '-1'),
  ('T_Dev_Repaired', 'T_Dev_Repaired', 2, 20, 'bcode', 'varchar', '', '80', '', '', '', '设备编号', '2', '', '', '', '0', '', '', 20, '设备编号', '0', '80', '2'),
  ('T_Dev_Repaired', 'T_Dev_Repaired', 3, 30, 'devname', 'nvarchar', '', '150', '', '', '', '设备名称', '2', '', '', '', '0', '', '', 30, '设备名称', '0', '150', '2'),
  ('T_Dev_Repaired', 'T_Dev_Repaired', 4, 40, 'typename', 'nvarchar', '', '80', '', '', '', '接收类型', '2', '', '', '', '0', '', '', 40, '接收类型', '0', '80', '2'),
  ('T_Dev_Repaired', 'T_Dev_Repaired', 5, 50, 'backername', 'nvarchar', '', '80', '', '', '', '接收人', '2', '', '', '', '0', '', '', 50, '接收人', '0', '80', '2'),
  ('T_Dev_Repaired', 'T_Dev_Repaired', 6, 60, 'realamt', 'money', '', '80', '', '', '', '实付金额', '2', '', '', '', '2', '', '', 60, '实付金额', '2', '80', '2'),
  ('T_Dev_Repaired', 'T_Dev_Repaired', 7, 70, 'state', 'varchar', '', '60', '', '', '', '设备状态', '2', '', '', '', '0', '', '', 70, '设备状态', '0', '60', '2'),
  ('T_Dev_Scrap', 'T_Dev_Scrap', 1, 10, 'acode', 'varchar', '', '140', '', '', '', '报废单号', '2', '', '', '', '0', '', '', 10, '报废单号', '0', '140', '2'),
  ('T_Dev_Scrap', 'T_Dev_Scrap', 2, 20, 'reason', 'nvarchar', '', '200', '', '', '', '报废理由', '2', '', '', '', '0', '', '', 20, '报废理由', '0', '200', '2'),
  ('T_Dev_Scrap', 'T_Dev_Scrap', 3, 30, 'optername', 'nvarchar', '', '80', '', '', '', '操作员', '2', '', '', '', '0', '', '', 30, '操作员', '0', '80', '2'),
  ('T_Dev_Scrap', 'T_Dev_Scrap', 4, 40, 'optertime', 'datetime', '', '150', '', '', '', '报废时间', '2', '', '', '', '0', '', '', 40, '报废时间', '0', '150', '2'),
  ('T_Dev_Scrap', 'T_Dev_Scrap', 5, 50, 'lines', 'int', '', '60', '', '', '', '设备数', '2', '', '', '', '0', '', '', 50, '设备数', '0', '60', '2'),
  ('T_Dev_Scrap1', 'T_Dev_Scrap1', 1, 10, 'assetid', 'bigint', '', '0', '', '', '', '资产id', '-1', '', '', '', '0', '', '', 10, '资产id', '0', '0', '-1'),
  ('T_Dev_Scrap1', 'T_Dev_Scrap1', 2, 20, 'bcode', 'varchar', '', '80', '', '', '', '设备编号', '2', '', '', '', '0', '', '', 20, '设备编号', '0', '80', '2'),
  ('T_Dev_Scrap1', 'T_Dev_Scrap1', 3, 30, 'devname', 'nvarchar', '', '150', '', '', '', '设备名称', '2', '', '', '', '0', '', '', 30, '设备名称', '0', '150', '2'),
  ('T_Dev_Scrap1', 'T_Dev_Scrap1', 4, 40, 'scrapname', 'nvarchar', '', '100', '', '', '', '资产去向', '2', '', '', '', '0', '', '', 40, '资产去向', '0', '100', '2'),
  ('T_Dev_Scrap1', 'T_Dev_Scrap1', 5, 50, 'depreciationamt', 'varchar', '', '90', '', '', '', '折旧后余额', '2', '', '', '', '0', '', '', 50, '折旧后余额', '0', '90', '2'),
  ('T_Dev_Scrap1', 'T_Dev_Scrap1', 6, 60, 'recoveramt', 'varchar', '', '100', '', '', '', '实际回收金额', '2', '', '', '', '0', '', '', 60, '实际回收金额', '0', '100', '2'),
  ('T_Dev_Scrap1', 'T_Dev_Scrap1', 7, 70, 'state', 'varchar', '', '60', '', '', '', '设备状态', '2', '', '', '', '0', '', '', 70, '设备状态', '0', '60', '2'),
  ('T_Dev_Recieve', 'T_Dev_Recieve', 1, 10, 'devname', 'nvarchar', '', '150', '', '', '', '设备名称', '2', '', '', '', '0', '', '', 10, '设备名称', '0', '150', '2'),
  ('T_Dev_Recieve', 'T_Dev_Recieve', 2, 20, 'id', 'bigint', '', '0', '', '', '', '资产id', '-1', '', '', '', '0', '', '', 20, '资产id', '0', '0', '-1'),
  ('T_Dev_Recieve', 'T_Dev_Recieve', 3, 30, 'typecode', 'varchar', '', '0', '', '', '', 'typecode', '-1', '', '', '', '0', '', '', 30, 'typecode', '0', '0', '-1'),
  ('T_Dev_Recieve', 'T_Dev_Recieve', 4, 40, 'type', 'nvarchar', '', '100', '', '', '', '接收类型', '1', 'select 1 where 1 = 0', '', '', '0', '', '', 40, '接收类型', '0', '100', '1'),
  ('T_Dev_Recieve', 'T_Dev_Recieve', 5, 50, 'repairdept', 'varchar', '', '0', '', '', '', 'repairdept', '-1', '', '', '', '0', '', '', 50, 'repairdept', '0', '0', '-1'),
  ('T_Dev_Recieve', 'T_Dev_Recieve', 6, 60, 'akeeperrid', 'varchar', '', '0', '', '', '', 'akeeperrid', '-1', '', '', '', '0', '', '', 60, 'akeeperrid', '0', '0', '-1'),
  ('T_Dev_Recieve', 'T_Dev_Recieve', 7, 70, 'realamt', 'money', '', '90', '', '', '', '实付金额', '1', '', '', '', '2', '', '', 70, '实付金额', '2', '90', '1');

-- The turnover's asset picker: idle assets of a keeping department.
insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('TfDevTurnoverUseViewsg_sg', 'sg', 'TfDevTurnoverUseViewsg', '设备信息',
   '<sql><title>设备信息</title><value>select d.id 资产id, d.code 设备编号, m.name 设备名称, m.speccode 规格, t.name 保管科室, k.name 保管人 from T_Dev_Detail d left join T_Dev_Master m on m.id = d.devid left join T_Bas_Dept t on t.id = d.deptid left join T_Bas_Personnel_Files k on k.id = d.keeperid where d.state = 0</value><dynamic prepend="and"><param property="deptid!=@null">d.deptid = #deptid#</param></dynamic><value> and (d.code like ''#condition#%'' or m.name like ''%#condition#%'' or m.pinyin like ''#condition#%'') order by d.id</value></sql>', 1);
insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('T_Dev_Turnover_Use', 'T_Dev_Turnover_Use', 1, 10, '资产id', 'bigint', '', '0', '', '', '', '资产id', '-1', '', '', '', '0', '', '', 10, '资产id', '0', '0', '-1'),
  ('T_Dev_Turnover_Use', 'T_Dev_Turnover_Use', 2, 20, '设备编号', 'varchar', '', '80', '', '', '', '设备编号', '2', '', '', '', '0', '', '', 20, '设备编号', '0', '80', '2'),
  ('T_Dev_Turnover_Use', 'T_Dev_Turnover_Use', 3, 30, '设备名称', 'nvarchar', '', '150', '', '', '', '设备名称', '2', '', '', '', '0', '', '', 30, '设备名称', '0', '150', '2'),
  ('T_Dev_Turnover_Use', 'T_Dev_Turnover_Use', 4, 40, '规格', 'nvarchar', '', '100', '', '', '', '规格', '2', '', '', '', '0', '', '', 40, '规格', '0', '100', '2'),
  ('T_Dev_Turnover_Use', 'T_Dev_Turnover_Use', 5, 50, '保管科室', 'nvarchar', '', '100', '', '', '', '保管科室', '2', '', '', '', '0', '', '', 50, '保管科室', '0', '100', '2'),
  ('T_Dev_Turnover_Use', 'T_Dev_Turnover_Use', 6, 60, '保管人', 'nvarchar', '', '80', '', '', '', '保管人', '2', '', '', '', '0', '', '', 60, '保管人', '0', '80', '2');
-- The turnover's recall picker: the list's orders and lines under names of their own.
insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState)
  select case t_DisplayName when 'T_Dev_Turnover' then 'T_Dev_Turnover_callsg1'
           else 'T_Dev_Turnover2_callsg2' end,
         case t_DisplayName when 'T_Dev_Turnover' then 'T_Dev_Turnover_callsg1'
           else 'T_Dev_Turnover2_callsg2' end,
         f_Order, f_ShowOrder, f_Name, f_DataType, f_Length, f_ShowLen, f_Scale, f_Required,
         f_Default, f_DisplayName, f_UseState, f_SQL, f_DataIndex, f_ShowIndex, f_Align, f_Tag,
         explain, f_DefaultOrder, f_DefaultName, f_DefaultAlign, f_Len, f_DefaultState
  from t_sys_DataDict where t_DisplayName in ('T_Dev_Turnover', 'T_Dev_Turnover2');
