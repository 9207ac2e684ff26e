-- Beds of the demo wards with their grades, the bed register's and the grade list's
-- templates, dictionaries, card and rights.
-- Bed states: 0 free, 1 used, 2 under repair, 3 scrapped.

-- Bed grades (state 0 in use, 1 disabled) and the fee items each grade charges per day
-- (quantity and unit price; priceflag '1' for a price edited in the grade dialog). A save
-- writes its price rows with bedrankid 0 and resolves them through the grade's Groupboxid
-- in the same transaction.
create table if not exists T_Ihp_Bed_Rank (
  id integer primary key autoincrement,
  bedrandname nvarchar(10) collate QELCI not null default '',
  memo nvarchar(20) not null default '',
  Groupboxid bigint,
  state int not null default 0
);
create index if not exists ix_ihp_bed_rank_groupbox on T_Ihp_Bed_Rank(Groupboxid);
create table if not exists T_Ihp_Bed_Price (
  id integer primary key autoincrement,
  bedrankid bigint not null default 0,
  freeid bigint not null,
  num numeric(18,2) not null default 1,
  uprice money not null default 0,
  priceflag varchar(1) not null default '0',
  memo nvarchar(50) not null default '',
  Groupboxid bigint
);
create index if not exists ix_ihp_bed_price_rank on T_Ihp_Bed_Price(bedrankid);
create index if not exists ix_ihp_bed_price_groupbox on T_Ihp_Bed_Price(Groupboxid);

insert or ignore into T_Ihp_Bed_Rank(id, bedrandname, memo, Groupboxid, state) values
  (1, '普通病床', '', 2001, 0),
  (2, '双人间', '', 2002, 0),
  (3, '单人间', '含空调', 2003, 0),
  (4, '旧病房', '已停用', 2004, 1);
insert or ignore into T_Ihp_Bed_Price(id, bedrankid, freeid, num, uprice, priceflag, Groupboxid) values
  (1, 1, 103, 1, 30, '1', 2001),
  (2, 2, 103, 1, 60, '1', 2002),
  (3, 3, 103, 1, 100, '1', 2003),
  (4, 3, 104, 1, 20, '1', 2003),
  (5, 4, 103, 1, 20, '1', 2004);

-- Bed types (code class 78).
insert or ignore into T_Bas_code_detail(classid, code, name, orderno, state) values
  (78, '1', '普通床', 1, 0), (78, '2', '加床', 2, 0), (78, '3', '监护床', 3, 0);

-- Beds of every state in the two wards in use.
insert or ignore into T_Ihp_Bed(id, wardid, bedno, roomno, deptid, type, orderno, bedrankid, state) values
  (1, 1, '01', '101', 3, '1', 1, 1, 0),
  (2, 1, '02', '101', 3, '1', 2, 1, 1),
  (3, 1, '03', '102', 3, '1', 3, 2, 2),
  (4, 1, '04', '102', 3, '1', 4, 2, 3),
  (5, 1, '05', '103', 3, '1', 5, 3, 0),
  (6, 1, '06A', '103', 3, '2', 0, 1, 0),
  (7, 2, '01', '201', 2, '1', 1, 1, 0),
  (8, 2, '02', '201', 2, '1', 2, 2, 1),
  (9, 2, '03', '202', 2, '3', 3, 3, 2);

-- Template codes are looked up without regard to case, so the single bed is "bed" beside
-- the list's "sg".
-- The bed list: state is the tab (0 all, 1 not scrapped, 2 free, 3 used, 4 under repair,
-- 5 scrapped), wardid the ward (absent: all wards), condition the search text.
insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('BedView_sg', 'sg', 'BedView', '床位列表',
   '<sql><title>床位列表</title><value>select b.id, b.bedno, b.roomno, b.wardid, w.name wardname, b.bedrankid, r.bedrandname rankname, (select sum(p.num * p.uprice) from T_Ihp_Bed_Price p where p.bedrankid = b.bedrankid) rankamt, b.type, t.name typename, b.orderno, b.state bstate, case b.state when 0 then ''空床'' when 1 then ''占用'' when 2 then ''修缮'' when 3 then ''报废'' else '''' end statename, b.inid from T_Ihp_Bed b left join T_Ihp_Ward w on w.id = b.wardid left join T_Ihp_Bed_Rank r on r.id = b.bedrankid left join T_Bas_code_detail t on t.classid = 78 and t.code = b.type where 1 = 1</value><dynamic prepend="and"><param property="state=1">b.state &lt;&gt; 3</param><param property="state=2">b.state = 0</param><param property="state=3">b.state = 1</param><param property="state=4">b.state = 2</param><param property="state=5">b.state = 3</param></dynamic><dynamic prepend="and"><param property="wardid!=@null">b.wardid = #wardid#</param></dynamic><dynamic prepend="and"><param property="condition!=@null">(b.bedno like ''%#condition#%'' or b.roomno like ''%#condition#%'' or r.bedrandname like ''%#condition#%'' )</param></dynamic><value>order by b.wardid, b.orderno, b.bedno</value></sql>', 1),
  ('BedView_bed', 'bed', 'BedView', '床位',
   '<sql><title>床位</title><value>select id, wardid, bedno, roomno, deptid, type, bedrankid, OrderNo, state from T_Ihp_Bed where id = #id#</value></sql>', 2),
  ('BedView_card', 'card', 'BedView', '床位卡片',
   'CL:0,H:96,W:110,Gap:4;CL:1,ID:bedno,IT:0,L:6,T:6,R:104,B:30;CL:1,ID:line,IT:2,L:6,T:34,R:104,B:34;CL:1,ID:rank,IT:0,L:6,T:40,R:104,B:60;CL:1,ID:state,IT:0,L:6,T:64,R:104,B:86;CL:2,ID:bedno,TX:bedno,I:1,FB:1,FH:12,C:clBlue,PM:bstate=0;CL:2,ID:bedno,TX:bedno,I:1,FB:1,FH:12,C:clRed,PM:bstate=2;CL:2,ID:bedno,TX:bedno,I:1,FB:1,FH:12,C:clGray,PM:bstate=3;CL:2,ID:bedno,TX:bedno,I:1,FB:1,FH:12;CL:2,ID:line,TX:-;CL:2,ID:rank,TX:rankname,I:1;CL:2,ID:state,TX:statename,I:1,C:clBlue,PM:bstate=0;CL:2,ID:state,TX:statename,I:1,C:clRed,PM:bstate=2;CL:2,ID:state,TX:statename,I:1,C:clGray,PM:bstate=3;CL:2,ID:state,TX:statename,I:1;', 3);

insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('t_Ihp_bed', 't_Ihp_bed', 1, 10, 'id', 'int', '', '0', '', '', '',
   '编号', '-1', '', '', '', '1', '', '', 10, '编号', '1', '0', '-1'),
  ('t_Ihp_bed', 't_Ihp_bed', 2, 20, 'bedno', 'varchar', '15', '70', '', '', '',
   '床位号', '2', '', '', '', '0', '', '', 20, '床位号', '0', '70', '2'),
  ('t_Ihp_bed', 't_Ihp_bed', 3, 30, 'roomno', 'varchar', '15', '70', '', '', '',
   '房间号', '2', '', '', '', '0', '', '', 30, '房间号', '0', '70', '2'),
  ('t_Ihp_bed', 't_Ihp_bed', 4, 40, 'wardname', 'nvarchar', '50', '120', '', '', '',
   '病区', '2', '', '', '', '0', '', '', 40, '病区', '0', '120', '2'),
  ('t_Ihp_bed', 't_Ihp_bed', 5, 50, 'rankname', 'nvarchar', '50', '100', '', '', '',
   '床位等级', '2', '', '', '', '0', '', '', 50, '床位等级', '0', '100', '2'),
  ('t_Ihp_bed', 't_Ihp_bed', 6, 60, 'rankamt', 'numeric', '', '80', '2', '', '0',
   '床位费', '2', '', '', '', '1', '', '', 60, '床位费', '1', '80', '2'),
  ('t_Ihp_bed', 't_Ihp_bed', 7, 70, 'typename', 'nvarchar', '50', '80', '', '', '',
   '床位类型', '2', '', '', '', '0', '', '', 70, '床位类型', '0', '80', '2'),
  ('t_Ihp_bed', 't_Ihp_bed', 8, 80, 'orderno', 'int', '', '60', '', '', '',
   '排序号', '2', '', '', '', '1', '', '', 80, '排序号', '1', '60', '2'),
  ('t_Ihp_bed', 't_Ihp_bed', 9, 90, 'statename', 'nvarchar', '10', '60', '', '', '',
   '状态', '2', '', '', '', '0', '', '', 90, '状态', '0', '60', '2'),
  ('t_Ihp_bed', 't_Ihp_bed', 10, 100, 'bstate', 'int', '', '0', '', '', '',
   '状态码', '-1', '', '', '', '1', '', '', 100, '状态码', '1', '0', '-1'),
  ('t_Ihp_bed', 't_Ihp_bed', 11, 110, 'wardid', 'int', '', '0', '', '', '',
   '病区编号', '-1', '', '', '', '1', '', '', 110, '病区编号', '1', '0', '-1');

-- The bed register under the inpatient folder, and its rights (type 2: checked inside the
-- window): add, modify, scrap, repair, free, settings, reuse.
insert or ignore into t_sys_privilege(id, code, name, parentid, pcode, appcode, orderno, type) values
  (80406000, 80406000, '床位管理', 80200000, 80200000, 'IHP', 20, 1),
  (80406001, 80406001, '新增床位', 80406000, 80406000, 'IHP', 21, 2),
  (80406002, 80406002, '修改床位', 80406000, 80406000, 'IHP', 22, 2),
  (80406003, 80406003, '报废床位', 80406000, 80406000, 'IHP', 23, 2),
  (80406004, 80406004, '修缮床位', 80406000, 80406000, 'IHP', 24, 2),
  (80406005, 80406005, '空床', 80406000, 80406000, 'IHP', 25, 2),
  (80406006, 80406006, '床位列设置', 80406000, 80406000, 'IHP', 26, 2),
  (80406007, 80406007, '撤销报废', 80406000, 80406000, 'IHP', 27, 2);
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag) values
  (1, 80406000, 1), (1, 80406001, 1), (1, 80406002, 1), (1, 80406003, 1), (1, 80406004, 1),
  (1, 80406005, 1), (1, 80406006, 1), (1, 80406007, 1),
  (3, 80406000, 1), (3, 80406001, 1), (3, 80406002, 1), (3, 80406003, 1), (3, 80406004, 1),
  (3, 80406005, 1), (3, 80406006, 1), (3, 80406007, 1);

-- The grade list (state: the tab, condition: the search text) and the fee rows of a grade.
insert or ignore into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('T_Ihp_BadLevelView_SG1_sg', 'sg', 'T_Ihp_BadLevelView_SG1', '床位等级列表',
   '<sql><title>床位等级列表</title><value>select r.id, r.bedrandname, r.memo, (select sum(p.num * p.uprice) from T_Ihp_Bed_Price p where p.bedrankid = r.id) sumamt, r.state from T_Ihp_Bed_Rank r where r.state = #state#</value><dynamic prepend="and"><param property="condition!=@null">r.bedrandname like ''%#condition#%''</param></dynamic><value>order by r.id</value></sql>', 1),
  ('T_Ihp_BadLevelView_SG2_sg', 'sg', 'T_Ihp_BadLevelView_SG2', '床位等级费用',
   '<sql><title>床位等级费用</title><value>select p.freeid id, f.code, f.name, f.spec, p.num, p.uprice, p.num * p.uprice sumamt, p.priceflag upriceflag, p.memo from T_Ihp_Bed_Price p left join T_Bas_Fee_Dict f on f.id = p.freeid where p.bedrankid = #ID# order by p.id</value></sql>', 1);

insert or replace into t_sys_DataDict(t_Name, t_DisplayName, f_Order, f_ShowOrder, f_Name, f_DataType,
    f_Length, f_ShowLen, f_Scale, f_Required, f_Default, f_DisplayName, f_UseState, f_SQL,
    f_DataIndex, f_ShowIndex, f_Align, f_Tag, explain, f_DefaultOrder, f_DefaultName,
    f_DefaultAlign, f_Len, f_DefaultState) values
  ('T_Ihp_BadLevelView_SG1', 'T_Ihp_BadLevelView_SG1', 1, 10, 'id', 'int', '', '60', '', '', '',
   '编号', '2', '', '', '', '1', '', '', 10, '编号', '1', '60', '2'),
  ('T_Ihp_BadLevelView_SG1', 'T_Ihp_BadLevelView_SG1', 2, 20, 'bedrandname', 'nvarchar', '10', '120', '', '', '',
   '床位等级', '2', '', '', '', '0', '', '', 20, '床位等级', '0', '120', '2'),
  ('T_Ihp_BadLevelView_SG1', 'T_Ihp_BadLevelView_SG1', 3, 30, 'sumamt', 'money', '', '80', '2', '', '0',
   '费用合计', '2', '', '', '', '1', '', '', 30, '费用合计', '1', '80', '2'),
  ('T_Ihp_BadLevelView_SG1', 'T_Ihp_BadLevelView_SG1', 4, 40, 'memo', 'nvarchar', '20', '140', '', '', '',
   '备注', '2', '', '', '', '0', '', '', 40, '备注', '0', '140', '2'),
  ('T_Ihp_BadLevelView_SG2', 'T_Ihp_BadLevelView_SG2', 1, 10, 'code', 'varchar', '20', '70', '', '', '',
   '编码', '2', '', '', '', '0', '', '', 10, '编码', '0', '70', '2'),
  ('T_Ihp_BadLevelView_SG2', 'T_Ihp_BadLevelView_SG2', 2, 20, 'name', 'nvarchar', '100', '140', '', '', '',
   '项目名称', '2', '', '', '', '0', '', '', 20, '项目名称', '0', '140', '2'),
  ('T_Ihp_BadLevelView_SG2', 'T_Ihp_BadLevelView_SG2', 3, 30, 'spec', 'nvarchar', '40', '50', '', '', '',
   '单位', '2', '', '', '', '0', '', '', 30, '单位', '0', '50', '2'),
  ('T_Ihp_BadLevelView_SG2', 'T_Ihp_BadLevelView_SG2', 4, 40, 'num', 'numeric', '', '60', '2', '', '0',
   '数量', '2', '', '', '', '1', '', '', 40, '数量', '1', '60', '2'),
  ('T_Ihp_BadLevelView_SG2', 'T_Ihp_BadLevelView_SG2', 5, 50, 'uprice', 'money', '', '70', '2', '', '0',
   '单价', '2', '', '', '', '1', '', '', 50, '单价', '1', '70', '2'),
  ('T_Ihp_BadLevelView_SG2', 'T_Ihp_BadLevelView_SG2', 6, 60, 'sumamt', 'money', '', '70', '2', '', '0',
   '金额', '2', '', '', '', '1', '', '', 60, '金额', '1', '70', '2'),
  ('T_Ihp_BadLevelView_SG2', 'T_Ihp_BadLevelView_SG2', 7, 70, 'memo', 'nvarchar', '50', '100', '', '', '',
   '备注', '2', '', '', '', '0', '', '', 70, '备注', '0', '100', '2');

-- The grade window and its rights: add, modify, disable, enable, settings.
insert or ignore into t_sys_privilege(id, code, name, parentid, pcode, appcode, orderno, type) values
  (80407000, 80407000, '床位等级', 80200000, 80200000, 'IHP', 30, 1),
  (80407001, 80407001, '新增床位等级', 80407000, 80407000, 'IHP', 31, 2),
  (80407002, 80407002, '修改床位等级', 80407000, 80407000, 'IHP', 32, 2),
  (80407003, 80407003, '停用床位等级', 80407000, 80407000, 'IHP', 33, 2),
  (80407004, 80407004, '启用床位等级', 80407000, 80407000, 'IHP', 34, 2),
  (80407005, 80407005, '床位等级列设置', 80407000, 80407000, 'IHP', 35, 2);
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag) values
  (1, 80407000, 1), (1, 80407001, 1), (1, 80407002, 1), (1, 80407003, 1), (1, 80407004, 1),
  (1, 80407005, 1),
  (3, 80407000, 1), (3, 80407001, 1), (3, 80407002, 1), (3, 80407003, 1), (3, 80407004, 1),
  (3, 80407005, 1);
