-- Drug classes as a tree for the tree view and the tree drop-down edit: rows linked by ID
-- and parent ID (PID '0' is the top level), ShowText with font markup for trees that draw
-- their captions themselves. Rows are added only where missing.
create table if not exists t_bas_drug_class (
  ID varchar(20) collate QELCI not null primary key,
  PID varchar(20) collate QELCI not null default '0',
  Name nvarchar(50) not null,
  ShowText nvarchar(100),
  orderno int not null default 0,
  state int not null default 0
);
create index if not exists ix_bas_drug_class_pid on t_bas_drug_class(PID collate QELCI);

insert or ignore into t_bas_drug_class(ID, PID, Name, ShowText, orderno) values
  ('1', '0', '西药', null, 1),
  ('11', '1', '抗微生物药', '抗微生物药$$FontColor=255,FontBold=1$(限制使用)$$', 1),
  ('111', '11', '青霉素类', null, 1),
  ('112', '11', '头孢菌素类', null, 2),
  ('12', '1', '解热镇痛药', null, 2),
  ('2', '0', '中成药', null, 2),
  ('21', '2', '清热剂', null, 1),
  ('22', '2', '止咳平喘剂', null, 2),
  ('3', '0', '生物制品', null, 3);
