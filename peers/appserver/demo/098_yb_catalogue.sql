-- The interface catalogue windows (QelStartup): the mapping of the hospital's items to an
-- outside interface's catalogue (81101000), the launcher of the interface libraries (81102000
-- upload, 81103000 download, 81104000 query; a modal dialog) and the catalogue itself
-- (81105000). The demo interface is connector 1350001 of type 10 on the test connector library
-- (number 135; record 编号:135,名称:演示目录接口,文件:qelfakeconn.dll,类型:10,报销:0,负担:0,
-- 自负:0), bound to patient type 1351; ./run.sh enables it on the demo workstation.

-- The interface's item catalogue: type 0 drugs, 1 fee items, 2 materials; state 0 in use.
create table if not exists t_yb (
  id integer primary key autoincrement,
  type varchar(2) not null default '',
  sflag varchar(20) collate QELCI not null default '',
  code varchar(50) collate QELCI not null default '',
  name nvarchar(200) collate QELCI not null default '',
  namelen int,
  pinyin varchar(100) collate QELCI,
  wb varchar(100) collate QELCI,
  creatdate datetime default (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime')),
  servicenetcode varchar(50) not null default '',
  invoiceitem varchar(50) not null default '',
  invoicetype varchar(50) not null default '',
  spec nvarchar(100) not null default '',
  form varchar(50) not null default '',
  unit nvarchar(20) not null default '',
  uprice varchar(30) not null default '',
  druglevel varchar(20) not null default '',
  ifybitem varchar(2) not null default '',
  ifrecipe varchar(2) not null default '',
  ifprice varchar(2) not null default '',
  basecode varchar(50) not null default '',
  producearea nvarchar(100) not null default '',
  tname nvarchar(200) not null default '',
  zfbl1 varchar(20) not null default '',
  zfbl2 varchar(20) not null default '',
  zfbl3 varchar(20) not null default '',
  memo nvarchar(200) not null default '',
  memo1 nvarchar(200) not null default '',
  memo2 nvarchar(200) not null default '',
  state int not null default 0
);
create index if not exists ix_yb_sflag_code on t_yb(sflag, code);
create index if not exists ix_yb_wb on t_yb(wb);

-- The interface's code dictionaries, one kind per kindid.
create table if not exists t_yb_codedict (
  id integer primary key autoincrement,
  sflag varchar(20) collate QELCI not null default '',
  kindid varchar(50) collate QELCI not null default '',
  kindname nvarchar(100) collate QELCI not null default '',
  code varchar(50) collate QELCI not null default '',
  name nvarchar(200) collate QELCI not null default '',
  memo1 nvarchar(200) not null default '',
  memo2 nvarchar(200) not null default '',
  memo3 nvarchar(200) not null default '',
  memo4 nvarchar(200) not null default '',
  pinyin varchar(100) collate QELCI,
  wb varchar(100) collate QELCI,
  state int not null default 0
);
create index if not exists ix_yb_codedict on t_yb_codedict(sflag, kindid, code);
create index if not exists ix_yb_codedict_wb on t_yb_codedict(wb);

-- A hospital drug (histype 1) or fee item (2) mapped to a catalogue entry: a copy of the
-- catalogue row's own columns.
create table if not exists t_yb_site (
  id integer primary key autoincrement,
  hisid varchar(20) collate QELCI not null,
  sflag varchar(20) collate QELCI not null default '',
  histype varchar(2) not null default '',
  code varchar(50) collate QELCI not null default '',
  name nvarchar(200) not null default '',
  servicenetcode varchar(50), invoiceitem varchar(50), invoicetype varchar(50),
  invoicetypename nvarchar(100),
  spec nvarchar(100), form varchar(50), unit nvarchar(20), uprice varchar(30),
  druglevel varchar(20), ifybitem varchar(2), ifrecipe varchar(2), ifprice varchar(2),
  basecode varchar(50), producearea nvarchar(100), tname nvarchar(200),
  zfbl1 varchar(20), zfbl2 varchar(20), zfbl3 varchar(20),
  memo nvarchar(200), memo1 nvarchar(200), memo2 nvarchar(200),
  state int
);
create index if not exists ix_yb_site on t_yb_site(hisid, sflag, histype);

-- A hospital code-list entry mapped to an interface code.
create table if not exists T_yb_list_site (
  id integer primary key autoincrement,
  hisid varchar(20) collate QELCI not null,
  sflag varchar(20) collate QELCI not null default '',
  histable varchar(50) collate QELCI not null default '',
  code varchar(50) collate QELCI not null default '',
  name nvarchar(200) not null default ''
);
create index if not exists ix_yb_list_site on T_yb_list_site(hisid, sflag, histable);

-- The demo interface and the patient type bound to it.
insert or ignore into t_sys_Connector(ID, pid, name, type, param, Explain) values
  (1350001, 1, '演示目录接口', 1,
   'WlctTqLTYsnWmrDsTAxI7f5QTircHi7qHzLWsWSJrAFT2oT14oaM4VzD0PwU0+mWmde9sqLTYc/T5YrtdApWDi5BLsLmiu6nDiLtYp==',
   '接口目录的演示接口（类型10），接口号1000、3000、3001、3005；测试连接库 libqelfakeconn.so');
insert or ignore into T_Bas_code_detail(classid, code, name, value, memo, orderno) values
  (15, '1351', '目录接口病人', '1350001', '', 1351);

-- The demo catalogue of interface type 10: code kinds, drugs, fee items, one material.
insert or ignore into t_yb_codedict(id, sflag, kindid, kindname, code, name, pinyin, wb) values
  (1350101, '10', 'feeclass', '收费类别', '01', '西药费', 'XYF', 'SAX'),
  (1350102, '10', 'feeclass', '收费类别', '02', '检查费', 'JCF', 'SSX'),
  (1350103, '10', 'invoicetype', '发票类型', 'A', '药品', 'YP', 'AK'),
  (1350104, '10', 'invoicetype', '发票类型', 'B', '诊疗', 'ZL', 'YU'),
  (1350105, '10', 'servicenetcode', '中心目录大类', '1', '甲类', 'JL', 'LO'),
  (1350106, '10', 'servicenetcode', '中心目录大类', '2', '乙类', 'YL', 'NO'),
  (1350107, '10', 'form', '剂型', 'J', '胶囊', 'JN', 'EG'),
  (1350108, '10', 'form', '剂型', 'P', '片剂', 'PJ', 'TY'),
  (1350109, '10', 'dept', '科室', 'K01', '内科', 'NK', 'MT'),
  (1350110, '10', 'dept', '科室', 'K02', '外科', 'WK', 'QT');
insert or ignore into t_yb(id, type, sflag, code, name, namelen, pinyin, wb, servicenetcode,
    invoiceitem, invoicetype, spec, form, unit, uprice, ifybitem, state) values
  (1350001, '0', '10', 'YB135001', '阿莫西林胶囊', 6, 'AMXLJN', 'BAVS', '1', '01', 'A', '0.25g*24', 'J', '盒', '12.5', 'Y', 0),
  (1350002, '0', '10', 'YB135002', '布洛芬缓释胶囊', 7, 'BLFHSJN', 'DIAS', '2', '01', 'A', '0.3g*20', 'J', '盒', '18', 'Y', 0),
  (1350003, '0', '10', 'YB135003', '头孢克肟片', 5, 'TBKWP', 'UEFT', '2', '01', 'A', '0.1g*6', 'P', '盒', '25', 'Y', 0),
  (1350004, '1', '10', 'YB135004', '血常规', 3, 'XCG', 'TIF', '1', '02', 'B', '', '', '次', '20', 'Y', 0),
  (1350005, '1', '10', 'YB135005', '胸部X线', 4, 'XBX', 'EUX', '1', '02', 'B', '', '', '次', '80', 'Y', 0),
  (1350006, '2', '10', 'YB135006', '一次性注射器', 6, null, null, '2', '02', 'B', '5ml', '', '支', '0.8', 'N', 0);
insert or ignore into t_yb_site(id, hisid, sflag, histype, code, name, servicenetcode,
    invoiceitem, invoicetype, invoicetypename, spec, form, unit, uprice, state)
  select 1350201, cast(d.id as varchar(20)), '10', '1', 'YB135001', '阿莫西林胶囊', '1', '01',
    'A', '药品', '0.25g*24', 'J', '盒', '12.5', 0
  from t_bas_drug_dict d where d.code = 'D001' and d.id is not null;

-- The tabs of the mapping window (the generic ones: no interface has tabs of its own) with
-- the hospital's rows, and the catalogue lists; the catalogue window's tabs; the combos; the
-- site's synchronisations.
insert or replace into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('t_yb_drugdict', 'drugdict', 't_yb', '药品',
   '<sql><title>f:id,n:编号,w:0;f:histype,w:0;f:interfaceid,w:0;f:code,n:编码,w:80,state:2;f:name,n:名称,w:180,state:2;f:spec,n:规格,w:100,state:2;f:uprice,n:售价,w:70,state:2;f:interfacecode,n:接口编码,w:100,state:2;f:interfacename,n:接口名称,w:180,state:2;f:invoicetypename,n:发票类型,w:80,state:2;f:moreuprice,n:病人类型价格,w:100,dt:decimal</title><value>select cast(d.id as varchar(20)) id, ''1'' histype, y.id interfaceid, d.code, d.name, d.spec, d.uprice, s.code interfacecode, s.name interfacename, s.invoicetypename, m.uprice moreuprice from t_bas_drug_dict d left join t_yb_site s on s.hisid = cast(d.id as varchar(20)) and s.histype = ''1'' and s.sflag = ''#sflag#'' left join t_yb y on y.sflag = s.sflag and y.code = s.code left join t_bas_moreprice m on m.itemid = cast(d.id as varchar(20)) and m.type = ''1'' and m.sflag = ''#sflag#'' where d.id is not null and d.state = ''#state#'' and (d.name like ''%#Condition#%'' or d.code like ''#Condition#%'' or d.pinyin like ''#Condition#%'')</value><param property="contrast=1">and s.hisid is not null</param><param property="contrast=0">and s.hisid is null</param><param property="feeclass!=@null">and d.feeclassid = ''#feeclass#''</param><value> order by d.code</value></sql>', 13501),
  ('t_yb_feedict', 'feedict', 't_yb', '项目',
   '<sql><title>f:id,n:编号,w:0;f:histype,w:0;f:interfaceid,w:0;f:code,n:编码,w:80,state:2;f:name,n:名称,w:180,state:2;f:spec,n:单位,w:100,state:2;f:uprice,n:售价,w:70,state:2;f:interfacecode,n:接口编码,w:100,state:2;f:interfacename,n:接口名称,w:180,state:2;f:invoicetypename,n:发票类型,w:80,state:2;f:moreuprice,n:病人类型价格,w:100,dt:decimal</title><value>select cast(f.id as varchar(20)) id, ''2'' histype, y.id interfaceid, f.code, f.name, f.spec, f.uprice, s.code interfacecode, s.name interfacename, s.invoicetypename, m.uprice moreuprice from T_Bas_Fee_Dict f left join t_yb_site s on s.hisid = cast(f.id as varchar(20)) and s.histype = ''2'' and s.sflag = ''#sflag#'' left join t_yb y on y.sflag = s.sflag and y.code = s.code left join t_bas_moreprice m on m.itemid = cast(f.id as varchar(20)) and m.type = ''2'' and m.sflag = ''#sflag#'' where f.state = ''#state#'' and (f.name like ''%#Condition#%'' or f.code like ''#Condition#%'' or f.pinyin like ''#Condition#%'')</value><param property="contrast=1">and s.hisid is not null</param><param property="contrast=0">and s.hisid is null</param><param property="feeclass!=@null">and f.feeclassid = ''#feeclass#''</param><value> order by f.code</value></sql>', 13502),
  ('t_yb_codedict_dept', 'dept', 't_yb_codedict', '科室',
   '<sql><title>f:id,n:编号,w:0;f:interfaceid,w:0;f:code,n:编码,w:80,state:2;f:name,n:名称,w:180,state:2;f:interfacecode,n:接口编码,w:100,state:2;f:interfacename,n:接口名称,w:180,state:2</title><value>select cast(d.id as varchar(20)) id, y.id interfaceid, d.code, d.name, s.code interfacecode, s.name interfacename from T_Bas_Dept d left join T_yb_list_site s on s.hisid = cast(d.id as varchar(20)) and s.histable = ''dept'' and s.sflag = ''#sflag#'' left join t_yb_codedict y on y.sflag = s.sflag and y.kindid = ''dept'' and y.code = s.code where d.state = ''#state#'' and (d.name like ''%#Condition#%'' or d.code like ''#Condition#%'')</value><param property="contrast=1">and s.hisid is not null</param><param property="contrast=0">and s.hisid is null</param><value> order by d.code</value></sql>', 13503),
  ('ContrastFrom_t_yb', 't_yb', 'ContrastFrom', '接口药品项目',
   '<sql><title>f:id,w:0;f:code,n:中心编码,w:100;f:name,n:中心名称,w:180;f:spec,n:规格,w:100;f:unit,n:单位,w:50;f:uprice,n:价格,w:70;f:invoicetype,n:发票类型,w:70;f:typename,n:目录大类,w:70</title><value>select id, code, name, spec, unit, uprice, invoicetype, case type when ''0'' then ''药品'' when ''1'' then ''项目'' when ''2'' then ''卫材'' else '''' end typename from t_yb where sflag = ''#sflag#'' and state = ''#state#''</value><param property="SearchFlag=1">and (name like ''%#Condition#%'' or pinyin like ''#Condition#%'' or wb like ''#Condition#%'')</param><param property="SearchFlag=2">and code like ''#Condition#%''</param><value> order by code</value></sql>', 13504),
  ('ContrastFrom_t_yb_codedict', 't_yb_codedict', 'ContrastFrom', '接口代码',
   '<sql><title>f:id,w:0;f:code,n:中心编码,w:100;f:name,n:中心名称,w:180;f:invoicetype,w:0</title><value>select id, code, name, '''' invoicetype from t_yb_codedict where sflag = ''#sflag#'' and kindid = ''#kindid#'' and state = ''#state#''</value><param property="SearchFlag=1">and (name like ''%#Condition#%'' or pinyin like ''#Condition#%'' or wb like ''#Condition#%'')</param><param property="SearchFlag=2">and code like ''#Condition#%''</param><value> order by code</value></sql>', 13505),
  ('yb_show', 'show', 'yb', '显示状态',
   '<sql><title>显示状态</title><value>select ''1'' code, ''已对应'' name union all select ''0'', ''未对应'' union all select ''2'', ''全部''</value></sql>', 13506),
  ('yb_state', 'state', 'yb', '在用状态',
   '<sql><title>在用状态</title><value>select ''0'' code, ''在用'' name union all select ''1'', ''停用''</value></sql>', 13507),
  ('yb_searchflag', 'searchflag', 'yb', '检索字段',
   '<sql><title>检索字段</title><value>select ''1'' code, ''名称'' name union all select ''2'', ''编码''</value></sql>', 13508),
  ('yb_deleteset', 'deleteset', 'yb', '删除对应',
   '<sql><value>delete from t_yb_site where sflag = ''#sflag#'' and not exists (select 1 from t_yb y where y.sflag = t_yb_site.sflag and y.code = t_yb_site.code)</value></sql>', 13509),
  ('yb_sameset', 'sameset', 'yb', '数据同步',
   '<sql><value>update t_yb_site set name = (select min(y.name) from t_yb y where y.sflag = t_yb_site.sflag and y.code = t_yb_site.code), invoicetype = (select min(y.invoicetype) from t_yb y where y.sflag = t_yb_site.sflag and y.code = t_yb_site.code) where sflag = ''#sflag#'' and exists (select 1 from t_yb y where y.sflag = t_yb_site.sflag and y.code = t_yb_site.code)</value></sql>', 13510),
  ('yb_invoicetype', 'invoicetype', 'yb', '类型同步',
   '<sql><value>update t_yb_site set invoicetypename = isnull((select min(c.name) from t_yb_codedict c where c.sflag = t_yb_site.sflag and c.kindid = ''invoicetype'' and c.code = t_yb_site.invoicetype), '''') where id in (select top $topnum$ id from t_yb_site where invoicetypename is null and sflag = ''#sflag#'')</value></sql>', 13511),
  ('yb_syncDrugFee', 'syncDrugFee', 'yb', '药品项目同步',
   '<sql><value>update t_yb_site set uprice = (select min(y.uprice) from t_yb y where y.sflag = t_yb_site.sflag and y.code = t_yb_site.code) where sflag = ''#sflag#'' and exists (select 1 from t_yb y where y.sflag = t_yb_site.sflag and y.code = t_yb_site.code)</value></sql>', 13512),
  ('Contents_t_yb', 't_yb', 'Contents', '药品项目目录',
   '<sql><title>f:id,n:id,w:0;f:type,w:0;f:typename,n:目录大类,w:70;f:code,n:中心编码,w:100;f:name,n:中心名称,w:160;f:servicenetcode,w:0;f:servicenetcodename,n:中心目录大类,w:90;f:invoiceitem,w:0;f:invoiceitemname,n:收费类别,w:80;f:invoicetype,w:0;f:invoicetypename,n:发票类型,w:80;f:spec,n:规格,w:90;f:form,w:0;f:formname,n:剂型,w:60;f:unit,n:单位,w:50;f:uprice,n:价格,w:70;f:druglevel,n:药品等级,w:60;f:ifybitem,n:医保项目,w:60;f:ifrecipe,n:处方药,w:50;f:ifprice,n:限价,w:50;f:basecode,n:本位码,w:90;f:producearea,n:产地,w:90;f:tname,n:通用名,w:90;f:zfbl1,n:自付比例1,w:60;f:zfbl2,n:自付比例2,w:60;f:zfbl3,n:自付比例3,w:60;f:memo,n:备注,w:80;f:memo1,w:0;f:memo2,w:0;f:statename,n:状态,w:50,state:2</title><value>select y.id, y.type, case y.type when ''0'' then ''药品'' when ''1'' then ''项目'' when ''2'' then ''卫材'' else '''' end typename, y.code, y.name, y.servicenetcode, isnull(n.name, y.servicenetcode) servicenetcodename, y.invoiceitem, isnull(i.name, y.invoiceitem) invoiceitemname, y.invoicetype, isnull(t.name, y.invoicetype) invoicetypename, y.spec, y.form, isnull(f.name, y.form) formname, y.unit, y.uprice, y.druglevel, y.ifybitem, y.ifrecipe, y.ifprice, y.basecode, y.producearea, y.tname, y.zfbl1, y.zfbl2, y.zfbl3, y.memo, y.memo1, y.memo2, case y.state when 0 then ''在用'' else ''停用'' end statename from t_yb y left join t_yb_codedict n on n.sflag = y.sflag and n.kindid = ''servicenetcode'' and n.code = y.servicenetcode left join t_yb_codedict i on i.sflag = y.sflag and i.kindid = ''feeclass'' and i.code = y.invoiceitem left join t_yb_codedict t on t.sflag = y.sflag and t.kindid = ''invoicetype'' and t.code = y.invoicetype left join t_yb_codedict f on f.sflag = y.sflag and f.kindid = ''form'' and f.code = y.form where y.sflag = ''#sflag#'' and y.state = ''#state#''</value><param property="Class!=@null">and y.type = ''#Class#''</param><param property="SearchFlag=1">and (y.name like ''%#Condition#%'' or y.pinyin like ''#Condition#%'' or y.wb like ''#Condition#%'')</param><param property="SearchFlag=2">and y.code like ''#Condition#%''</param><value> order by y.code</value></sql>', 13513),
  ('Contents_t_yb_codedict', 't_yb_codedict', 'Contents', '代码目录',
   '<sql><title>f:id,n:id,w:0;f:kindid,n:分类代码,w:90;f:kindname,n:分类名称,w:100;f:code,n:中心编码,w:100;f:name,n:中心名称,w:160;f:memo1,n:备注1,w:80;f:memo2,n:备注2,w:80;f:memo3,n:备注3,w:80;f:memo4,n:备注4,w:80;f:statename,n:状态,w:50,state:2</title><value>select id, kindid, kindname, code, name, memo1, memo2, memo3, memo4, case state when 0 then ''在用'' else ''停用'' end statename from t_yb_codedict where sflag = ''#sflag#'' and state = ''#state#''</value><param property="Class!=@null">and kindid = ''#Class#''</param><param property="SearchFlag=1">and (name like ''%#Condition#%'' or pinyin like ''#Condition#%'' or wb like ''#Condition#%'')</param><param property="SearchFlag=2">and code like ''#Condition#%''</param><value> order by kindid, code</value></sql>', 13514);

-- The windows under the system folder with their rights, granted to the administrator and the
-- demo user.
insert or ignore into t_sys_privilege(id, code, name, parentid, pcode, appcode, orderno, type,
    rifelyflag) values
  (81101000, 81101000, '接口数据对应', 80100000, 80100000, 'SYS', 1351, 1, 0),
  (81101001, 81101001, '保存对应', 81101000, 81101000, 'SYS', 1352, 2, 0),
  (81101002, 81101002, '导出对应', 81101000, 81101000, 'SYS', 1353, 2, 0),
  (81101003, 81101003, '对应维护', 81101000, 81101000, 'SYS', 1354, 2, 0),
  (81102000, 81102000, '目录上传', 80100000, 80100000, 'SYS', 1355, 1, 0),
  (81103000, 81103000, '目录下载', 80100000, 80100000, 'SYS', 1356, 1, 0),
  (81104000, 81104000, '接口相关查询', 80100000, 80100000, 'SYS', 1357, 1, 0),
  (81105000, 81105000, '接口目录修改', 80100000, 80100000, 'SYS', 1358, 1, 0),
  (81105001, 81105001, '新增目录', 81105000, 81105000, 'SYS', 1359, 2, 0),
  (81105002, 81105002, '修改目录', 81105000, 81105000, 'SYS', 1360, 2, 0),
  (81105003, 81105003, '保存目录', 81105000, 81105000, 'SYS', 1361, 2, 0),
  (81105004, 81105004, '删除目录', 81105000, 81105000, 'SYS', 1362, 2, 0);
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag)
  select r.roleid, p.id, 1
  from t_sys_privilege p, (select 1 roleid union all select 3) r
  where p.id between 81101000 and 81101003 or p.id in (81102000, 81103000, 81104000)
     or p.id between 81105000 and 81105004;
