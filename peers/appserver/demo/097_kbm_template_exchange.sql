-- The template library of the knowledge-base server and the window that downloads from it
-- ("用户使用", 80129001). `./run.sh` starts a second stand-in server for the knowledge base on
-- its own database, filled by these same files; its file store gets the documents,
-- thumbnails and packages the rows of t_mould name (data/kbm, copied by run-demo.sh).
-- Code classes of t_code_detail: 11 modules, 12 publication states (code "3": not
-- published, cannot be downloaded), 13 tags. The two receipt print styles the template
-- export lists ("TfRecipeView2Print_fr3", "TfRecipeView2Print2_fr3").
-- Ids of this file: 1355000..1359999.

create table if not exists t_mould (
  id bigint primary key,
  code varchar(20) collate QELCI not null default '',
  name nvarchar(100) not null,
  mouldid varchar(20) collate QELCI not null default '',
  markid varchar(20) collate QELCI not null default '',
  roleid varchar(20) collate QELCI not null default '',
  document nvarchar(260) not null default '',
  thumbnail nvarchar(260) not null default '',
  templatepack nvarchar(260) not null default '',
  state bigint not null default 0,
  memo nvarchar(200) not null default '',
  orderno int not null default 0
);

insert or ignore into t_code_detail(id, classid, code, name, pinyin, wb, orderno, state) values
  (1355011, 11, '1', '住院管理', 'ZYGL', '', 1, 0),
  (1355012, 11, '2', '统计报表', 'TJBB', '', 2, 0),
  (1355013, 11, '3', '票据打印', 'PJDY', '', 3, 0),
  (1355021, 12, '1', '已发布', 'YFB', '', 1, 0),
  (1355023, 12, '3', '未发布', 'WFB', '', 3, 0),
  (1355031, 13, '1', '日报', 'RB', '', 1, 0),
  (1355032, 13, '2', '票据', 'PJ', '', 2, 0),
  (1355033, 13, '3', '工作量', 'GZL', '', 3, 0);

insert or ignore into t_mould(id, code, name, mouldid, markid, roleid, document, thumbnail,
    templatepack, state, memo, orderno) values
  (1355101, 'M1355101', '住院收入日报表', '1355012', '1355031', '1',
   'KBM\mould\1355101\readme.txt', 'KBM\mould\1355101\thumb.png',
   'KBM\mould\1355101\daily.rDB', 1355021, '按项目统计每日住院收入', 1),
  (1355102, 'M1355102', '住院收费票据', '1355013', '1355032', '1',
   'KBM\mould\1355102\readme.txt', 'KBM\mould\1355102\thumb.png', '', 1355023,
   '尚未发布', 2),
  (1355103, 'M1355103', '科室工作量', '1355012', '1355033', '3', '',
   'KBM\mould\1355103\thumb.png', '', 1355021, '只有缩略图', 3);

-- The list of the download window: its columns in the title, its query on t_mould.
insert or replace into t_sys_app_detail(id, code, appCode, name, content, orderno) values
  ('fUserToUse_sgMould', 'sgMould', 'fUserToUse', '知识库模板列表',
   '<sql><title>N:ID,F:ID,W:0;N:模板名称,F:name,W:160;N:缩略图,F:thumbnail,W:90,DT:image;N:模块,F:mouldname,W:90;N:状态,F:statename,W:70;N:说明,F:memo,W:200;N:文档,F:document,W:0;N:模版包,F:templatepack,W:0;N:预览,F:documenttmp,W:60;N:下载,F:templatepacktmp,W:60</title><value>select m.id ID, m.name, m.thumbnail, md.name mouldname, st.name statename, m.memo, m.document, m.templatepack, '''' documenttmp, '''' templatepacktmp from t_mould m left join t_code_detail md on md.id = m.mouldid left join t_code_detail st on st.id = m.state where 1 = 1</value><dynamic prepend="and"><param property="condition!=@null" prepend="and">m.name like ''%#condition#%''</param><param property="mouldid!=@null" prepend="and">m.mouldid = ''#mouldid#''</param><param property="markid!=@null" prepend="and">m.markid = ''#markid#''</param><param property="roleid!=@null" prepend="and">m.roleid = ''#roleid#''</param></dynamic><value> order by m.orderno, m.id</value></sql>',
   1);

-- The prescription print styles the template export offers beside the inpatient receipts.
insert or ignore into t_sys_app_master(id, appcode, code, name, printName, DictPCode,
    DetailPCode, DetailIDList, condition, type, orderno) values
  ('TfRecipeView2Print_fr3', 'TfRecipeView2Print', 'fr3', '处方笺', '住院处方.fr3', '', '',
   '', '', 0, 1),
  ('TfRecipeView2Print2_fr3', 'TfRecipeView2Print2', 'fr3', '处方笺(续)', '处方笺续.fr3', '',
   '', '', '', 0, 1);

-- The window under the system menu, for the administrator and the demo user.
insert or ignore into t_sys_privilege(id, code, name, parentid, pcode, appcode, orderno, type,
    rifelyflag) values
  (80129001, 80129001, '用户使用', 80100000, 80100000, 'SYS', 66, 1, 0);
insert or ignore into T_Sys_Role_Privilege(roleid, privilegeid, rfFlag) values
  (1, 80129001, 1), (3, 80129001, 1);

-- The template export reads the kind of each app-detail row it packs.
alter table t_sys_app_detail add column type int not null default 0;
