-- Beds of the demo wards with their grades and the bed register's templates, dictionary,
-- card and rights. Bed states: 0 free, 1 used, 2 under repair, 3 scrapped.

-- Bed grades (state 0 in use, 1 disabled) and the fee rows each grade charges per day.
-- Groupboxid links the fee rows a save writes in the same transaction to a grade whose id
-- the database assigns.
create table if not exists T_Ihp_Bed_Rank (
  id integer primary key autoincrement,
  bedrandname nvarchar(50) collate QELCI not null default '',
  pinyin varchar(50) collate QELCI not null default '',
  wb varchar(50) collate QELCI not null default '',
  amt numeric(18,2) not null default 0,
  memo nvarchar(200) not null default '',
  Groupboxid bigint,
  state int not null default 0
);
create index if not exists ix_ihp_bed_rank_groupbox on T_Ihp_Bed_Rank(Groupboxid);
create table if not exists T_Ihp_Bed_Price (
  id integer primary key autoincrement,
  bedrankid bigint not null default 0,
  feeid bigint not null,
  num numeric(18,2) not null default 1,
  price numeric(18,4) not null default 0,
  amt numeric(18,2) not null default 0,
  Groupboxid bigint
);
create index if not exists ix_ihp_bed_price_rank on T_Ihp_Bed_Price(bedrankid);

insert or ignore into T_Ihp_Bed_Rank(id, bedrandname, pinyin, wb, amt, Groupboxid, state) values
  (1, '普通病床', 'PTBC', 'UCUY', 30, 2001, 0),
  (2, '双人间', 'SRJ', 'CWU', 60, 2002, 0),
  (3, '单人间', 'DRJ', 'UWU', 120, 2003, 0);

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
   '<sql><title>床位列表</title><value>select b.id, b.bedno, b.roomno, b.wardid, w.name wardname, b.bedrankid, r.bedrandname rankname, r.amt rankamt, b.type, t.name typename, b.orderno, b.state bstate, case b.state when 0 then ''空床'' when 1 then ''占用'' when 2 then ''修缮'' when 3 then ''报废'' else '''' end statename, b.inid from T_Ihp_Bed b left join T_Ihp_Ward w on w.id = b.wardid left join T_Ihp_Bed_Rank r on r.id = b.bedrankid left join T_Bas_code_detail t on t.classid = 78 and t.code = b.type where 1 = 1</value><dynamic prepend="and"><param property="state=1">b.state &lt;&gt; 3</param><param property="state=2">b.state = 0</param><param property="state=3">b.state = 1</param><param property="state=4">b.state = 2</param><param property="state=5">b.state = 3</param></dynamic><dynamic prepend="and"><param property="wardid!=@null">b.wardid = #wardid#</param></dynamic><dynamic prepend="and"><param property="condition!=@null">(b.bedno like ''%#condition#%'' or b.roomno like ''%#condition#%'' or r.bedrandname like ''%#condition#%'' or r.pinyin like ''#condition#%'' or r.wb like ''#condition#%'')</param></dynamic><value>order by b.wardid, b.orderno, b.bedno</value></sql>', 1),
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
