-- What the client shell and its host data module read: the go-live switch (code class 1),
-- the patient-type templates with the item bindings they check, report privileges whose
-- kind ("rf" of "pri_" + id) picks the window of the reports module, and the windows of the
-- demo module library.

-- Code class 1: system switches. State 0 of "MD_XTCSH": the system has gone live.
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, orderno, state) values
  (1, 'MD_XTCSH', '系统启用', 'MD_XTCSH', '', 1, 0);

-- Which drugs (type 1) and other items (type 2) suit patients of a connector type.
create table if not exists t_bas_PatType_Item (
  id integer primary key autoincrement,
  portType varchar(20) collate QELCI not null,
  type varchar(2) not null,
  itemid bigint not null
);
create index if not exists ix_bas_pattype_item on t_bas_PatType_Item(portType, type, itemid);

-- Members of a charge group (sfid) and of an agreed prescription (xdrdid; detailid is the
-- prescription's line; "Xdrdids" lists the lines ordered, comma-separated, empty for all).
create table if not exists t_bas_Fee_Group_Item (
  id integer primary key autoincrement,
  sfid bigint not null,
  type varchar(2) not null,
  itemid bigint not null
);
create table if not exists t_bas_Treaty_Item (
  id integer primary key autoincrement,
  xdrdid bigint not null,
  detailid bigint not null,
  type varchar(2) not null,
  itemid bigint not null
);

insert or ignore into t_bas_PatType_Item(portType, type, itemid) values
  ('YB', '1', 1001), ('YB', '1', 1002), ('YB', '2', 2001), ('NH', '1', 1001);
insert or ignore into t_bas_Fee_Group_Item(sfid, type, itemid) values
  (501, '1', 1001), (501, '2', 2001), (502, '1', 1001), (502, '1', 1003);
insert or ignore into t_bas_Treaty_Item(xdrdid, detailid, type, itemid) values
  (601, 1, '1', 1001), (601, 2, '1', 1002), (602, 1, '1', 1001), (602, 2, '2', 2002);

insert or ignore into t_sys_app_master(appcode, name) values ('PatientType', '病人性质对应');

insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('PatientType_MatchJudge', 'MatchJudge', 'PatientType', '项目是否对应病人性质',
   '<sql><value>select itemid from t_bas_PatType_Item where portType = #PortSflag# and type = #type# and itemid = #itemid#</value></sql>', 1),
  ('PatientType_MatchJudgeList', 'MatchJudgeList', 'PatientType', '成组中不对应病人性质的项目',
   '<sql><value>select g.itemid from t_bas_Fee_Group_Item g where g.sfid = #sfid# and not exists (select 1 from t_bas_PatType_Item p where p.portType = #PortSflag# and p.type = g.type and p.itemid = g.itemid)</value></sql>', 2),
  ('PatientType_MatchJudgeTreaty', 'MatchJudgeTreaty', 'PatientType', '协定处方中不对应病人性质的项目',
   '<sql><value>select t.itemid from t_bas_Treaty_Item t where t.xdrdid = #Xdrdid# and ('',#Xdrdids#,'' = '',,'' or charindex('','' + convert(varchar(20), t.detailid) + '','', '',#Xdrdids#,'') &gt; 0) and not exists (select 1 from t_bas_PatType_Item p where p.portType = #PortSflag# and p.type = t.type and p.itemid = t.itemid)</value></sql>', 3);

-- Reports (QelStartup): fixed report windows, a general report (kind 1) and the
-- comprehensive statistics (kind 2). The demo module's windows are in the menu script.
insert or ignore into t_sys_app_master(appcode, name) values ('RPT', '报表统计');

insert or ignore into t_sys_privilege(id, code, name, parentid, appcode, helpFile, orderno) values
  (8039000, 8039000, '报表统计', 0, 'RPT', '', 20),
  (8039001, 8039001, '院长相关查询', 8039000, 'RPT', '', 21),
  (8039020, 8039020, '分类报表', 8039000, 'RPT', '', 22),
  (8039101, 8039101, '住院收入日报', 8039000, 'RPT', '', 23),
  (8038001, 8038001, '大综合统计报表', 8039000, 'RPT', '', 24);

insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag) values
  (1, 8039000, 0), (1, 8039001, 0), (1, 8039020, 0), (1, 8039101, 1), (1, 8038001, 2);
